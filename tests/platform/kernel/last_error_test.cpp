#include <fw/last_error.h>
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

namespace {

// A text belongs to the error it was set with: a later error, with no text of its own, is told by its
// code's text, never by the stale one.
TEST(LastError, TextGoesWithItsErrorOnly) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(fw_LastErrorText(), "");
    fw_SetLastErrorText(ERROR_ACCESS_DENIED, "COM9: the port is in use by another process");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(fw_LastErrorText(), "COM9: the port is in use by another process");
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(fw_LastErrorText(), "access denied");
    EXPECT_EQ(fw_ErrorText(123456), "error 123456");

    EXPECT_EQ(
        CreateFileA("\\\\.\\COM97", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(fw_LastErrorText(), "COM97 is not mapped by a port or pair line");
}

// Every code the platform sets has words of its own: a user is never shown "error 10057".
TEST(LastError, EveryCodeHasItsWords) {
    const DWORD codes[] = {
        ERROR_ACCESS_DENIED,
        ERROR_ALREADY_EXISTS,
        ERROR_BUFFER_OVERFLOW,
        ERROR_COUNTER_TIMEOUT,
        ERROR_DEVICE_NOT_CONNECTED,
        ERROR_FILE_NOT_FOUND,
        ERROR_GEN_FAILURE,
        ERROR_HANDLE_EOF,
        ERROR_INSUFFICIENT_BUFFER,
        ERROR_INVALID_HANDLE,
        ERROR_INVALID_NAME,
        ERROR_INVALID_PARAMETER,
        ERROR_IO_INCOMPLETE,
        ERROR_IO_PENDING,
        ERROR_NOT_ENOUGH_MEMORY,
        ERROR_NOT_SUPPORTED,
        ERROR_NO_MORE_FILES,
        ERROR_OPEN_FAILED,
        ERROR_OPERATION_ABORTED,
        ERROR_PATH_NOT_FOUND,
        ERROR_RESOURCE_DATA_NOT_FOUND,
        ERROR_RESOURCE_NAME_NOT_FOUND,
        ERROR_RESOURCE_TYPE_NOT_FOUND,
        ERROR_SHARING_VIOLATION,
        WSAEACCES,
        WSAEADDRINUSE,
        WSAEADDRNOTAVAIL,
        WSAEAFNOSUPPORT,
        WSAEALREADY,
        WSAEBADF,
        WSAECONNABORTED,
        WSAECONNREFUSED,
        WSAECONNRESET,
        WSAEDESTADDRREQ,
        WSAEFAULT,
        WSAEHOSTUNREACH,
        WSAEINPROGRESS,
        WSAEINTR,
        WSAEINVAL,
        WSAEISCONN,
        WSAEMFILE,
        WSAEMSGSIZE,
        WSAENETDOWN,
        WSAENETRESET,
        WSAENETUNREACH,
        WSAENOBUFS,
        WSAENOPROTOOPT,
        WSAENOTCONN,
        WSAENOTSOCK,
        WSAEOPNOTSUPP,
        WSAEPFNOSUPPORT,
        WSAEPROTONOSUPPORT,
        WSAEPROTOTYPE,
        WSAESHUTDOWN,
        WSAESOCKTNOSUPPORT,
        WSAETIMEDOUT,
        WSAEWOULDBLOCK,
        WSAHOST_NOT_FOUND,
        WSANOTINITIALISED,
        WSANO_DATA,
        WSANO_RECOVERY,
        WSASYSNOTREADY,
        WSATRY_AGAIN,
        WSAVERNOTSUPPORTED,
    };
    for (DWORD code : codes)
        EXPECT_NE(fw_ErrorText(code).rfind("error ", 0), 0u) << code << ": " << fw_ErrorText(code);
}

// A clean-up between a failing call and the one who reports it does not change the reason.
TEST(LastError, AKeptErrorSurvivesACleanUp) {
    fw_SetLastErrorText(WSAHOST_NOT_FOUND, "nosuch.invalid: name or service not known");
    {
        fw::KeepLastError keep;
        SetLastError(WSAENOTCONN);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAHOST_NOT_FOUND));
    EXPECT_EQ(fw_LastErrorText(), "nosuch.invalid: name or service not known");
}

} // namespace
