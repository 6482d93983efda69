// A socket manager for tests that records every event and line it reports.
#pragma once

#include "platform/sockets/SocketTestSupport.h"
#include "utilities/CSocketManager.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sockettest {

using LumicUtilities::CSocketManager;
using LumicUtilities::SocketEvent;

struct Event {
    int code;
    int index;
    int value;
    DWORD thread;
    std::string data;
    // For Disconnected: whether the entry still named a socket during the call.
    bool socketListed;
};

// Registers what it is allowed to and records every event.
class RecordingManager : public CSocketManager {
public:
    // Closes while this class's overrides and members still exist. Left to the base destructor, an
    // event could no longer reach the override below.
    ~RecordingManager() override { CloseAll(); }
    bool OnSocketEvent(int event, int index, INT_PTR value, int, const char* data) override {
        Event e{event, index, static_cast<int>(value), GetCurrentThreadId(), "", false};
        // For received data the value is the byte count, so zero bytes within it are kept. Other
        // events carry a C string or null.
        if (event == SocketEvent::DataReceived)
            e.data.assign(data, static_cast<size_t>(value));
        else if (data)
            e.data = data;
        if (event == SocketEvent::Disconnected) {
            // The list lock ends with this block, before mutex_ is taken, so this method never
            // holds both and sets no order between them.
            ListLock lock(*this);
            e.socketListed = m_clients.at(static_cast<size_t>(index)).socket != INVALID_SOCKET;
        }
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Recorded before the answer is chosen, so a refused AcceptQuery is listed too.
            events_.push_back(e);
        }
        if (event == SocketEvent::AcceptQuery)
            return accept_.load();
        // For Accepted the value is the new socket. A negative result from AddSocket means it was
        // not registered and is not counted.
        if (event == SocketEvent::Accepted && AddSocket(static_cast<SOCKET>(value), 0, nullptr) >= 0)
            ++registered_;
        return true;
    }
    std::vector<Event> Events(int code) {
        std::lock_guard<std::mutex> guard(mutex_);
        std::vector<Event> found;
        for (const Event& e : events_)
            if (e.code == code)
                found.push_back(e);
        return found;
    }
    size_t Clients() {
        ListLock lock(*this);
        return m_clients.size();
    }
    std::string Received() {
        std::string all;
        // Joins the data of all clients in the order it was recorded, so with several clients
        // their bytes may be mixed. Events() takes the lock itself.
        for (const Event& e : Events(SocketEvent::DataReceived))
            all += e.data;
        return all;
    }
    u_short Start() {
        // Port 0 lets the system pick a free port, which is then read back from the socket for the
        // caller to connect to.
        SOCKET listener = CreateListenSocket(0, "127.0.0.1");
        EXPECT_NE(listener, INVALID_SOCKET);
        u_short port = fwtest::LocalPort(listener);
        EXPECT_TRUE(StartAccept(listener));
        EXPECT_TRUE(StartReceive());
        return port;
    }
    void OnNotice(int level, const char* text) override {
        std::lock_guard<std::mutex> guard(mutex_);
        notices_.push_back({level, text});
    }
    std::vector<std::pair<int, std::string>> Notices() {
        std::lock_guard<std::mutex> guard(mutex_);
        return notices_;
    }
    // Atomic because a test may change it while another thread is reporting an event.
    std::atomic<bool> accept_{true};
    // Clients registered so far, those gone since included.
    std::atomic<size_t> registered_{0};

private:
    std::mutex mutex_;
    std::vector<Event> events_;
    std::vector<std::pair<int, std::string>> notices_;
};

// Reads up to `size` bytes `piece` at a time, pausing after each read, until the connection ends.
inline std::string ReadSlowly(SOCKET s, size_t size, size_t piece, std::chrono::microseconds pause) {
    std::string got;
    std::vector<char> buffer(piece);
    while (got.size() < size) {
        const int n = recv(s, buffer.data(), static_cast<int>(buffer.size()), 0);
        // An orderly end, an error and a read time-out all stop the loop, and the caller gets what
        // came so far.
        if (n <= 0)
            break;
        got.append(buffer.data(), static_cast<size_t>(n));
        std::this_thread::sleep_for(pause);
    }
    return got;
}

inline std::string Pattern(size_t size) {
    std::string data(size, '\0');
    // The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is
    // (7936 + 1) & 0xff = 1. A lost block of 256 bytes therefore shows up in a comparison.
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + i / 251) & 0xff);
    return data;
}

} // namespace sockettest
