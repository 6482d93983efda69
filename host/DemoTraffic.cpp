#include "host/DemoTraffic.h"

#include "common/IDataStream.h"

#include <string>
#include <windows.h>

namespace host {

namespace {

// Shows received bytes on one log line.
std::string Printable(const char* data, size_t length) {
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\r')
            continue;
        // A line end shows as a visible \n and the carriage return is dropped, so each message
        // stays on one log line.
        if (c == '\n')
            text += "\\n";
        else if (c < 32 || c > 126)
            text += '.';
        else
            text += static_cast<char>(c);
    }
    return text;
}

} // namespace

void DemoTraffic::Start() {
    // Stop must come before a second Start: assigning to a thread that is still joinable ends the
    // process.
    m_stop = false;
    m_thread = std::thread([this] {
        // Nothing the demo throws may end the host.
        try {
            Run();
        } catch (const std::exception& e) {
            m_log.Info(std::string("demo: stopped: ") + e.what());
        } catch (...) {
            m_log.Info("demo: stopped");
        }
    });
}

void DemoTraffic::Stop() {
    {
        // Set under the mutex, so the change cannot fall between Run's check of the flag and its
        // wait and miss the wake-up.
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void DemoTraffic::Run() {
    HANDLE port =
        CreateFileA("\\\\.\\COM11", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        m_log.Info("demo: cannot open COM11");
        return;
    }
    // These values make ReadFile return at once with whatever has arrived, even nothing, and limit
    // a write to one second.
    COMMTIMEOUTS immediate{MAXDWORD, 0, 0, 0, 1000};
    SetCommTimeouts(port, &immediate);
    CRefPtr<IDataStream> client = GetDataStreamFactory()->CreateStream("tcp:127.0.0.1:5555");

    for (int tick = 1;; ++tick) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The wait is also the loop's pace, and a stop ends it early.
            if (m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_stop; }))
                break;
        }
        const std::string line = "line " + std::to_string(tick) + " from the device on COM11\r\n";
        DWORD written = 0;
        WriteFile(port, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);

        // Opening is tried again on each tick, so the server may come up later than the demo.
        if (!client->IsOpen() && !client->Open()) {
            m_log.Info("demo: no TcpServer on 127.0.0.1:5555 yet");
            continue;
        }
        char buffer[4096];
        int n;
        // Takes what is there now; data still on its way is logged on a later tick.
        while ((n = client->Read(buffer, sizeof(buffer))) > 0)
            m_log.Info("demo: TCP client received \"" + Printable(buffer, static_cast<size_t>(n)) + "\"");
        const std::string reply = "reply " + std::to_string(tick) + " from the TCP client\r\n";
        client->Write(reply.data(), static_cast<int>(reply.size()));

        DWORD got = 0;
        if (ReadFile(port, buffer, sizeof(buffer), &got, nullptr) && got > 0)
            m_log.Info("demo: COM11 received \"" + Printable(buffer, got) + "\"");
    }
    client->Close();
    CloseHandle(port);
}

} // namespace host
