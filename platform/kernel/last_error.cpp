// The thread's last error and the words for it.
#include <fw/last_error.h>
#include <winsock2.h>

#include <string>

namespace {

thread_local DWORD tLastError = 0;
// Trivial, so SetLastError stays a plain store; the text is looked at only when this says it holds.
thread_local bool tHasText = false;

std::string& LastText() {
    thread_local std::string text;
    return text;
}

} // namespace

DWORD GetLastError() {
    return tLastError;
}

void SetLastError(DWORD error) {
    tLastError = error;
    tHasText = false;
}

void fw_SetLastErrorText(DWORD error, const std::string& text) {
    tLastError = error;
    LastText() = text;
    tHasText = !text.empty();
}

std::string fw_LastErrorText() {
    if (tLastError == 0)
        return std::string();
    return tHasText ? LastText() : fw_ErrorText(tLastError);
}

std::string fw_ErrorText(DWORD error) {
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
        {ERROR_GEN_FAILURE, "the device does not work"},
        {ERROR_SHARING_VIOLATION, "in use by another process"},
        {ERROR_NOT_SUPPORTED, "not supported"},
        {ERROR_INVALID_PARAMETER, "invalid parameter"},
        {ERROR_OPEN_FAILED, "cannot open it"},
        {ERROR_ALREADY_EXISTS, "already exists"},
        {ERROR_OPERATION_ABORTED, "the operation was cancelled"},
        {ERROR_DEVICE_NOT_CONNECTED, "the device is not connected"},
        {WSAEACCES, "permission denied"},
        {WSAEINVAL, "invalid argument"},
        {WSAEMFILE, "too many open files"},
        {WSAEWOULDBLOCK, "the operation would block"},
        {WSAENOTSOCK, "not a socket"},
        {WSAEADDRINUSE, "address already in use"},
        {WSAEADDRNOTAVAIL, "the address is not one of this machine's"},
        {WSAENETUNREACH, "network unreachable"},
        {WSAECONNRESET, "connection reset by peer"},
        {WSAETIMEDOUT, "connection timed out"},
        {WSAECONNREFUSED, "connection refused"},
        {WSAEHOSTUNREACH, "no route to host"},
        {WSANOTINITIALISED, "the sockets library is not started"},
        {WSAHOST_NOT_FOUND, "unknown host"},
    };
    for (const auto& entry : kTexts)
        if (entry.code == error)
            return entry.text;
    return "error " + std::to_string(error);
}
