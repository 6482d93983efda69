#include "plugin/CStoppablePortWrite.h"

namespace {

// A write still going this long after Stop asked is taken to be one that nobody drains.
constexpr DWORD kWakeWritesAfterMs = 1000;

} // namespace

bool CStoppablePortWrite::Write(CCommPort& port, const void* data, DWORD count) {
    EnterCriticalSection(&port.m_writeLock);
    const HANDLE handle = port.m_hPort;
    m_writing = handle;
    DWORD written = 0;
    const BOOL ok = WriteFile(handle, data, count, &written, nullptr);
    m_writing = nullptr;
    LeaveCriticalSection(&port.m_writeLock);
    return ok && written == count;
}

void CStoppablePortWrite::Wake() {
    // A handle that was closed meanwhile is never reused, so a late close fails harmlessly.
    if (HANDLE stuck = m_writing.load())
        CloseHandle(stuck);
}

void WaitWakingWrites(const std::function<bool()>& running,
                      std::initializer_list<CStoppablePortWrite*> writes, DWORD intervalMs) {
    DWORD waitStart = GetTickCount();
    while (running()) {
        if (GetTickCount() - waitStart >= kWakeWritesAfterMs) {
            for (CStoppablePortWrite* write : writes)
                write->Wake();
            waitStart = GetTickCount();
        }
        Sleep(intervalMs);
    }
}
