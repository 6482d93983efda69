#include "plugin/CComPortReader.h"

#include <cstring>
#include <utility>

namespace {

constexpr DWORD kQueryFailed = 4294967295u;
constexpr DWORD kReadWaitMs = 10000;
constexpr DWORD kReopenPauseMs = 1000;
// How soon the pause before a reopen sees the owner stopping.
constexpr DWORD kStopCheckMs = 10;

} // namespace

CComPortReader::CComPortReader(CCommPort* port, const std::atomic<bool>* stop, std::string deviceName)
    : m_lineChars{'0', '1', '2', '3', '4', '5'},
      m_firstPass(true), m_currentLines{0, 0, 0}, m_previousLines{0, 0, 0}, m_count(0), m_stop(stop),
      m_port(port), m_recovery(*port, std::move(deviceName)) {
    m_port->GetModemLines(m_currentLines);
    std::memcpy(m_previousLines, m_currentLines, sizeof m_previousLines);
}

DWORD CComPortReader::QueuedCount() {
    if (m_port->m_hPort == INVALID_HANDLE_VALUE)
        return 0;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(m_port->m_hPort, &errors, &status))
        return kQueryFailed;
    return status.cbInQue;
}

bool CComPortReader::ReadComPort() {
    m_buffer.clear();
    for (;;) {
        if (m_stop->load())
            break;
        Sleep(1);
        if (m_port->m_hPort == INVALID_HANDLE_VALUE) {
            // A lost port is tried again once a second for as long as the device runs.
            if (m_recovery.Retry())
                continue;
            break;
        }
        DWORD queued = QueuedCount();
        if (queued == kQueryFailed) {
            Reopen(GetLastError());
            return false;
        }
        if (queued == 0)
            break;
        const DWORD wanted = queued;
        // The chunk is read straight into the buffer, which keeps its storage from pass to pass.
        m_buffer.resize(wanted);

        EnterCriticalSection(&m_port->m_readLock);
        const DWORD start = GetTickCount();
        bool retry = false;
        for (;;) {
            // A failing query counts as enough: the read then fails and the next pass reopens.
            if (QueuedCount() >= wanted) {
                DWORD read = 0;
                BOOL ok = ReadFile(m_port->m_hPort, m_buffer.data(), wanted, &read, nullptr);
                LeaveCriticalSection(&m_port->m_readLock);
                m_buffer.resize(ok ? read : 0);
                retry = !ok;
                break;
            }
            if (GetTickCount() - start > kReadWaitMs) {
                LeaveCriticalSection(&m_port->m_readLock);
                m_buffer.clear();
                retry = true;
                break;
            }
        }
        if (!retry)
            break;
    }
    m_count = static_cast<DWORD>(m_buffer.size());
    return m_count != 0;
}

void CComPortReader::Reopen(DWORD error) {
    // The old handle stays through the pause: a port that failed only once loses no write meanwhile.
    const DWORD start = GetTickCount();
    while (!m_stop->load() && GetTickCount() - start < kReopenPauseMs)
        Sleep(kStopCheckMs);
    // Stopping, the device closes the port itself.
    if (!m_stop->load())
        m_recovery.Reopen(error);
}

void CComPortReader::WatchPort() {
    if (m_port->m_hPort == INVALID_HANDLE_VALUE) {
        m_recovery.Retry();
        return;
    }
    if (QueuedCount() == kQueryFailed)
        Reopen(GetLastError());
}

void CComPortReader::ApplyLineCommands(const BYTE* data, int length) {
    for (int i = 0; i < length; ++i) {
        const char c = static_cast<char>(data[i]);
        // Characters act in order and the last one for a line wins: "23" leaves DTR on. Other
        // bytes are ignored.
        if (c == m_lineChars[0])
            m_port->SetRTS(false);
        else if (c == m_lineChars[1])
            m_port->SetRTS(true);
        else if (c == m_lineChars[2] || c == m_lineChars[4])
            m_port->SetDTR(false);
        else if (c == m_lineChars[3] || c == m_lineChars[5])
            m_port->SetDTR(true);
    }
}

// On the first pass with all lines off the text is "204"; if only DCD then rises, the next is "3".
// A failed read returns before m_firstPass is cleared, so the full text is still due.
bool CComPortReader::BuildLineChangeText(std::string& text) {
    text.clear();
    std::memcpy(m_previousLines, m_currentLines, sizeof m_previousLines);
    if (!m_port->GetModemLines(m_currentLines))
        return false;
    // Order of the text: DCD ("2"/"3"), CTS ("0"/"1"), DSR ("4"/"5").
    static const int kOffCharacter[3] = {2, 0, 4};
    for (int line = 0; line < 3; ++line)
        if (m_firstPass || m_currentLines[line] != m_previousLines[line])
            text.push_back(m_lineChars[kOffCharacter[line] + (m_currentLines[line] ? 1 : 0)]);
    m_firstPass = false;
    return !text.empty();
}
