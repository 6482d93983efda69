// The thread's last error and the words for it.
#include <fw/last_error.h>
#include <winsock2.h>

#include <string>

namespace {

// Each thread has its own code, so a failure on one thread never overwrites what another is about
// to read.
thread_local DWORD tLastError = 0;
// Trivial, so SetLastError stays a plain store; the text is looked at only when this says it holds.
thread_local bool tHasText = false;

// The string is built on a thread's first call here, so a thread that never stores or reads a text
// never constructs it. The reference is to the calling thread's own string and must not be handed
// to another thread.
std::string& LastText() {
    thread_local std::string text;
    return text;
}

} // namespace

DWORD GetLastError() {
    return tLastError;
}

// Drops any stored text by clearing the flag alone. The old words stay in LastText, unread, until
// fw_SetLastErrorText replaces them, so a text can never be reported with a later code.
void SetLastError(DWORD error) {
    tLastError = error;
    tHasText = false;
}

// Stores a code with words more exact than the general ones. An empty text leaves the flag false,
// and fw_LastErrorText then falls back to the words for the code. The next SetLastError on this
// thread discards the text, so nothing that sets an error may run between this call and the
// reading of it.
void fw_SetLastErrorText(DWORD error, const std::string& text) {
    tLastError = error;
    LastText() = text;
    tHasText = !text.empty();
}

// Gives an empty string when the code is 0, even if a text was stored with it, whereas
// fw_ErrorText(0) answers "no error". Otherwise the stored text wins over the table. Neither the
// code nor the text is changed, so it can be read repeatedly.
std::string fw_LastErrorText() {
    if (tLastError == 0)
        return std::string();
    return tHasText ? LastText() : fw_ErrorText(tLastError);
}

// Looks a code up in a fixed table and does not touch the thread's last error.
std::string fw_ErrorText(DWORD error) {
    // Built once and shared by all threads, which is sound because it is const. The array takes
    // its size from its entries, so a new code needs only a new row.
    static const struct {
        DWORD code;
        const char* text;
    } kTexts[] = {
        {ERROR_SUCCESS, "no error"},
        {ERROR_FILE_NOT_FOUND, "no such file"},
        {ERROR_PATH_NOT_FOUND, "no such folder"},
        {ERROR_ACCESS_DENIED, "access denied"},
        {ERROR_INVALID_HANDLE, "invalid handle"},
        {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
        {ERROR_NO_MORE_FILES, "no more files"},
        {ERROR_GEN_FAILURE, "the device does not work"},
        {ERROR_SHARING_VIOLATION, "in use by another process"},
        {ERROR_HANDLE_EOF, "the end of the file"},
        {ERROR_NOT_SUPPORTED, "not supported"},
        {ERROR_INVALID_PARAMETER, "invalid parameter"},
        {ERROR_OPEN_FAILED, "cannot open it"},
        {ERROR_BUFFER_OVERFLOW, "the name is too long"},
        {ERROR_INSUFFICIENT_BUFFER, "the buffer is too small"},
        {ERROR_INVALID_NAME, "the name is not valid"},
        {ERROR_ALREADY_EXISTS, "already exists"},
        {ERROR_OPERATION_ABORTED, "the operation was cancelled"},
        {ERROR_IO_INCOMPLETE, "the operation has not finished"},
        {ERROR_IO_PENDING, "the operation is under way"},
        {ERROR_COUNTER_TIMEOUT, "the operation timed out"},
        {ERROR_DEVICE_NOT_CONNECTED, "the device is not connected"},
        {ERROR_RESOURCE_DATA_NOT_FOUND, "no such resource data"},
        {ERROR_RESOURCE_TYPE_NOT_FOUND, "no such resource type"},
        {ERROR_RESOURCE_NAME_NOT_FOUND, "no such resource name"},
        {WSAEINTR, "the call was interrupted"},
        {WSAEBADF, "bad file descriptor"},
        {WSAEACCES, "permission denied"},
        {WSAEFAULT, "bad address"},
        {WSAEINVAL, "invalid argument"},
        {WSAEMFILE, "too many open files"},
        {WSAEWOULDBLOCK, "the operation would block"},
        {WSAEINPROGRESS, "an operation is in progress"},
        {WSAEALREADY, "an operation is already in progress"},
        {WSAENOTSOCK, "not a socket"},
        {WSAEDESTADDRREQ, "a destination address is needed"},
        {WSAEMSGSIZE, "the message is too long"},
        {WSAEPROTOTYPE, "the protocol does not suit the socket"},
        {WSAENOPROTOOPT, "no such protocol option"},
        {WSAEPROTONOSUPPORT, "the protocol is not supported"},
        {WSAESOCKTNOSUPPORT, "the socket type is not supported"},
        {WSAEOPNOTSUPP, "the operation is not supported"},
        {WSAEPFNOSUPPORT, "the protocol family is not supported"},
        {WSAEAFNOSUPPORT, "the address family is not supported"},
        {WSAEADDRINUSE, "address already in use"},
        {WSAEADDRNOTAVAIL, "the address is not one of this machine's"},
        {WSAENETDOWN, "the network is down"},
        {WSAENETUNREACH, "network unreachable"},
        {WSAENETRESET, "the network dropped the connection"},
        {WSAECONNABORTED, "the connection was aborted"},
        {WSAECONNRESET, "connection reset by peer"},
        {WSAENOBUFS, "no buffer space left"},
        {WSAEISCONN, "the socket is already connected"},
        {WSAENOTCONN, "the socket is not connected"},
        {WSAESHUTDOWN, "the socket was shut down"},
        {WSAETIMEDOUT, "connection timed out"},
        {WSAECONNREFUSED, "connection refused"},
        {WSAEHOSTUNREACH, "no route to host"},
        {WSASYSNOTREADY, "the network is not ready"},
        {WSAVERNOTSUPPORTED, "the sockets version is not supported"},
        {WSANOTINITIALISED, "the sockets library is not started"},
        {WSAHOST_NOT_FOUND, "unknown host"},
        {WSATRY_AGAIN, "the name server did not answer; try again"},
        {WSANO_RECOVERY, "the name server failed"},
        {WSANO_DATA, "the name has no address"},
    };
    // A linear scan in which the first match wins: a second row with the same code would never be
    // reached.
    for (const auto& entry : kTexts)
        if (entry.code == error)
            return entry.text;
    // Unlisted codes still give something to report: 12345 becomes "error 12345".
    return "error " + std::to_string(error);
}
