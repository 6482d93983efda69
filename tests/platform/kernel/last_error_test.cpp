#include <fw/last_error.h>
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

} // namespace
