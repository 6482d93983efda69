// A loopback listener of the test's own, on a port the system picks; a listening stream on a port
// of its own.
#pragma once

#include "common/IDataStream.h"
#include "support/PosixPorts.h"

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fwtest {

struct LoopbackListener {
    LoopbackListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(fd, 4);
        socklen_t l = sizeof(a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
        port = ntohs(a.sin_port);
    }
    ~LoopbackListener() { ::close(fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int fd;
    int port;
};

// An open "tcp-listen:127.0.0.1:PORT" stream and its port: a stream must be told its port before it
// listens, so a port another program took after it was picked is replaced by a fresh one, a few times.
// The catcher, when given, is attached before the stream opens. Null when it does not open.
inline CRefPtr<IDataStream>
OpenListeningStream(int* port, LumicUtilities::IDataStreamMessageCatcher* catcher = nullptr) {
    for (int attempt = 0; attempt < kPortTries; ++attempt) {
        *port = FreeLoopbackPort();
        CRefPtr<IDataStream> stream =
            GetDataStreamFactory()->CreateStream(("tcp-listen:127.0.0.1:" + std::to_string(*port)).c_str());
        if (!stream)
            break;
        if (catcher)
            stream->SetMessageCatcher(catcher);
        if (stream->Open())
            return stream;
        if (catcher)
            stream->SetMessageCatcher(nullptr);
    }
    return CRefPtr<IDataStream>();
}

} // namespace fwtest
