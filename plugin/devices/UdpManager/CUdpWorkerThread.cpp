/*
 * Keeps one thread handle: Start stores what _beginthreadex returns, null on failure, and Join
 * waits, closes and clears it, so a second Join returns at once.
 */
#include "plugin/devices/UdpManager/CUdpWorkerThread.h"

#include <process.h>

bool CUdpWorkerThread::Start(ThreadFunction function, void* argument) {
    m_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, function, argument, 0, nullptr));
    return m_thread != nullptr;
}

void CUdpWorkerThread::Join() {
    if (!m_thread)
        return;
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
}
