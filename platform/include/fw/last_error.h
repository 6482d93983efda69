// The last error in words: what a failing call says about its error, for a host to show a user.
#pragma once

#include "win/kernel.h"

#include <string>

extern "C++" {
// Sets the thread's last error together with a text that says what it means here
// ("COM5 is not mapped by a port or pair line"). The next SetLastError drops the text.
FW_API void fw_SetLastErrorText(DWORD error, const std::string& text);
// The thread's last error in words: the text set with it, else its code's text; empty when there is none.
FW_API std::string fw_LastErrorText();
// A code's own text ("address already in use"), or "error N" for a code that has none.
FW_API std::string fw_ErrorText(DWORD error);
}

// Keeps the thread's last error, with its text, across a clean-up whose calls set their own (a
// shutdown of a socket that never connected fails): the reason of the call that failed is shown.
namespace fw {
class KeepLastError {
public:
    KeepLastError() : m_error(GetLastError()), m_text(fw_LastErrorText()) {}
    ~KeepLastError() { fw_SetLastErrorText(m_error, m_text); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD m_error;
    std::string m_text;
};
} // namespace fw
