#include "streams/StreamSettings.h"

#include "streams/FileStream.h"
#include "streams/InvalidStream.h"
#include "streams/MemoryStream.h"
#include "streams/TcpClientStream.h"
#include "streams/TcpListenStream.h"

namespace streams {

namespace {

template <class T, class... Args> CRefPtr<IDataStream> Make(Args&&... args) {
    return CRefPtr<IDataStream>(new T(std::forward<Args>(args)...));
}

bool ReadPort(const std::string& text, uint16_t* port) {
    // At most five digits keeps stoul from throwing, and digits alone rule out signs and blanks;
    // 99999 gets past this test and is stopped by the range check.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(text);
    if (value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

bool StartsWith(const std::string& text, const char* prefix, std::string* rest) {
    const std::string p(prefix);
    if (text.compare(0, p.size(), p) != 0)
        return false;
    *rest = text.substr(p.size());
    return true;
}

} // namespace

CRefPtr<IDataStream> MakeStreamFromSettings(const std::string& settings) {
    if (settings.find_first_of(";,") != std::string::npos)
        return Make<InvalidStream>(settings, "\";\" and \",\" cannot stand in stream settings");
    std::string rest;
    if (StartsWith(settings, "tcp-listen:", &rest)) {
        const size_t colon = rest.rfind(':');
        const std::string address = colon == std::string::npos ? std::string() : rest.substr(0, colon);
        uint16_t port = 0;
        if (!ReadPort(colon == std::string::npos ? rest : rest.substr(colon + 1), &port))
            return Make<InvalidStream>(settings, "the port is not a number from 0 to 65535");
        return Make<TcpListenStream>(address, port);
    }
    if (StartsWith(settings, "tcp:", &rest)) {
        const size_t colon = rest.rfind(':');
        uint16_t port = 0;
        if (colon == std::string::npos || colon == 0)
            return Make<InvalidStream>(settings, "expected tcp:HOST:PORT");
        if (!ReadPort(rest.substr(colon + 1), &port) || port == 0)
            return Make<InvalidStream>(settings, "the port is not a number from 1 to 65535");
        return Make<TcpClientStream>(rest.substr(0, colon), port);
    }
    if (StartsWith(settings, "file:", &rest)) {
        if (rest.empty())
            return Make<InvalidStream>(settings, "the file has no path");
        return Make<FileStream>(rest);
    }
    if (StartsWith(settings, "memory:", &rest)) {
        if (rest.empty())
            return Make<InvalidStream>(settings, "the pipe has no name");
        return Make<MemoryStream>(rest);
    }
    const std::string kind = settings.substr(0, settings.find(':'));
    return Make<InvalidStream>(settings,
                               "unknown stream kind \"" + kind + "\" (tcp:, tcp-listen:, file:, memory:)");
}

} // namespace streams
