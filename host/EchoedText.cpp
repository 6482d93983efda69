#include "host/EchoedText.h"

namespace host {

namespace {
constexpr size_t kEchoLimit = 200;
}

std::string EchoedText(const std::string& text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = byte >= 0x20 && byte < 0x7F;
        // An escape is never split.
        if (out.size() + (plain ? 1 : 4) > kEchoLimit)
            return out + "...";
        if (plain) {
            out += c;
            continue;
        }
        out += "\\x";
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0F];
    }
    return out;
}

} // namespace host
