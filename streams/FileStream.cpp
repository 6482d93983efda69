#include "streams/FileStream.h"

#include "streams/OpenFailure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace streams {

struct FileStream::Descriptor {
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor() { ::close(fd); }
    int fd;
};

bool FileStream::OpenChannel() {
    int fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return FailOpen(std::strerror(errno), m_path);
    m_file = std::make_shared<Descriptor>(fd);
    return true;
}

bool FileStream::Send(const unsigned char* data, size_t count) {
    // Send keeps its own reference, taken under the lock, so a CloseChannel meanwhile cannot close
    // the descriptor in the middle of a write.
    std::shared_ptr<Descriptor> file;
    {
        std::lock_guard<std::mutex> guard(m_channelMutex);
        file = m_file;
    }
    while (file && count > 0) {
        ssize_t n = ::write(file->fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // write may take fewer bytes than asked: after 300 of 1000 the loop goes on with the other
        // 700.
        data += n;
        count -= static_cast<size_t>(n);
    }
    return file != nullptr;
}

} // namespace streams
