// Address texts and host names.
#include "sockets/winsock_internal.h"

#include <cctype>
#include <fw/last_error.h>
#include <string>
#include <vector>

using namespace fw;

u_long inet_addr(const char* text) {
    uint32_t address;
    if (!fw::bsd::ParseAddress(text, &address))
        return INADDR_NONE;
    return address;
}

char* inet_ntoa(in_addr address) {
    // One buffer per thread, as on Windows: valid until the thread's next call.
    thread_local char text[16];
    std::string formatted = fw::bsd::FormatAddress(address.s_addr);
    // std::string::copy writes no terminator, so the next statement adds one, at the end of the
    // text or in the last byte if the text was cut.
    formatted.copy(text, sizeof(text) - 1);
    text[formatted.size() < sizeof(text) ? formatted.size() : sizeof(text) - 1] = '\0';
    return text;
}

hostent* gethostbyname(const char* name) {
    if (!SocketsStarted()) {
        WSASetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    if (!name) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    // Owns everything the returned hostent points to; the caller must not free any of it.
    struct Result {
        std::string name;
        std::vector<uint32_t> addresses;
        std::vector<char*> addressList;
        char* noAliases[1] = {nullptr};
        hostent entry{};
    };
    // One result per thread, valid until the thread's next call.
    thread_local Result result;
    std::string canonical;
    std::vector<uint32_t> addresses;
    std::string reason;
    // Resolves into locals first, so a failed lookup leaves the thread's previous result intact.
    const fw::bsd::ResolveFailure failure = fw::bsd::Resolve(name, &canonical, &addresses, &reason);
    if (failure != fw::bsd::ResolveFailure::None) {
        const int code = failure == fw::bsd::ResolveFailure::TryAgain     ? WSATRY_AGAIN
                         : failure == fw::bsd::ResolveFailure::NoRecovery ? WSANO_RECOVERY
                                                                          : WSAHOST_NOT_FOUND;
        // The resolver's words, in lower case as the platform's other reasons read.
        if (!reason.empty())
            reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        fw_SetLastErrorText(static_cast<DWORD>(code),
                            reason.empty() ? std::string() : name + (": " + reason));
        return nullptr;
    }
    result.name = canonical;
    result.addresses = addresses;
    result.addressList.clear();
    // Iterates by reference because the list must point at the stored elements, not at copies. It
    // is rebuilt after each assignment, which may have moved the vector's storage.
    for (uint32_t& address : result.addresses)
        result.addressList.push_back(reinterpret_cast<char*>(&address));
    // The null entry ends the list for callers, and it has to be added before data() is taken
    // below, since growing the vector can move it.
    result.addressList.push_back(nullptr);
    result.entry.h_name = result.name.data();
    result.entry.h_aliases = result.noAliases;
    result.entry.h_addrtype = AF_INET;
    // The size in bytes of one IPv4 address.
    result.entry.h_length = 4;
    result.entry.h_addr_list = result.addressList.data();
    return &result.entry;
}
