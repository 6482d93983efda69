// A Serial Redirector made through the plug-in's factory, between two virtual null-modem pairs whose
// far ends the test holds.
#pragma once

#include "common/IPelkDevice.h"
#include "plugin/PluginEntry.h"
#include "support/RecordingHost.h"
#include "support/Wait.h"

#include <fw/ports.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace redirectortest {

// A serial record whose RTS and DTR are raised at open.
constexpr const char* kRecordLinesUp = "v001,115200,8,0,0,1,1,10,0,0,0,0";
// A serial record that leaves RTS and DTR down at open.
constexpr const char* kRecordLinesDown = "v001,115200,8,0,0,0,0,10,0,0,0,0";

// COM numbers unique within the process (ports are process-wide); each call reserves `count`.
inline int ReservePortNumbers(int count) {
    static std::atomic<int> next{200};
    return next.fetch_add(count);
}

inline std::string ComName(int number) {
    return "COM" + std::to_string(number);
}

inline std::string SettingsText(int port1, const std::string& record1, int port2, const std::string& record2,
                                const char* mirroring = nullptr) {
    std::string text = std::to_string(port1) + ";" + record1 + ";" + std::to_string(port2) + ";" + record2;
    if (mirroring)
        text += std::string(";") + mirroring;
    return text;
}

// The test's end of a virtual pair, opened raw.
class PeerEnd {
public:
    explicit PeerEnd(const std::string& name) {
        m_handle =
            CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // A read waits at most 20 ms for what it asks and returns what came.
        COMMTIMEOUTS timeouts{0, 0, 20, 0, 0};
        if (ok())
            SetCommTimeouts(m_handle, &timeouts);
    }
    ~PeerEnd() {
        if (ok())
            CloseHandle(m_handle);
    }
    PeerEnd(const PeerEnd&) = delete;
    PeerEnd& operator=(const PeerEnd&) = delete;

    bool ok() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return m_handle; }

    bool Write(const std::string& data) {
        DWORD written = 0;
        return WriteFile(m_handle, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
               written == data.size();
    }
    // Reads until `size` bytes arrived or the deadline passed.
    std::string Read(size_t size, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        std::string data;
        std::vector<char> buffer(65536);
        fwtest::WaitUntil(
            [&] {
                DWORD wanted = static_cast<DWORD>(std::min(buffer.size(), size - data.size()));
                DWORD read = 0;
                if (wanted && ReadFile(m_handle, buffer.data(), wanted, &read, nullptr))
                    data.append(buffer.data(), read);
                return data.size() >= size;
            },
            deadline);
        return data;
    }
    DWORD ModemStatus() const {
        DWORD status = 0;
        GetCommModemStatus(m_handle, &status);
        return status;
    }
    void Escape(DWORD function) { EscapeCommFunction(m_handle, function); }
    DWORD Queued() const {
        COMSTAT status{};
        DWORD errors = 0;
        return ClearCommError(m_handle, &errors, &status) ? status.cbInQue : MAXDWORD;
    }

private:
    HANDLE m_handle;
};

// One buffer a spy was told of.
struct SpyRecord {
    int direction;
    std::string label;
    std::string data;
};

class RecordingSpy : public IDeviceSpyInterface {
public:
    void OnSpyData(IPelkDevice*, const unsigned char* data, int length, int direction, int reserved,
                   const char* label) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_records.push_back({direction, label ? label : "",
                             std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length))});
        m_reservedSeen |= reserved != 0;
    }
    std::vector<SpyRecord> Records() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_records;
    }
    // Every byte reported with the direction, in order; false in `labelsOk` when a label did not match.
    std::string DataOf(int direction, const std::string& label, bool& labelsOk) const {
        std::string data;
        for (const SpyRecord& record : Records()) {
            if (record.direction != direction)
                continue;
            labelsOk = labelsOk && record.label == label;
            data += record.data;
        }
        return data;
    }
    bool ReservedSeen() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_reservedSeen;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<SpyRecord> m_records;
    bool m_reservedSeen = false;
};

// A device from factory 2, and two pairs: the test's A end joined to the device's port 1, the test's
// B end joined to its port 2.
class RedirectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        IPelkDeviceFactory* factory = GetPluginFactory(&host, 2);
        ASSERT_NE(factory, nullptr);
        IPelkDevice* made = nullptr;
        factory->CreateDevice(&made);
        ASSERT_NE(made, nullptr);
        device = CRefPtr<IPelkDevice>::Adopt(made);
        const int first = ReservePortNumbers(4);
        peerA = first;
        port1 = first + 1;
        peerB = first + 2;
        port2 = first + 3;
    }
    void TearDown() override {
        if (device)
            device->Stop();
        device.Reset();
        a.reset();
        b.reset();
        for (int number : {peerA, port1, peerB, port2})
            fw_RemovePort(ComName(number).c_str());
    }
    // Makes both pairs and opens the test's ends.
    void MakePairs() {
        ASSERT_TRUE(fw_CreateVirtualPair(ComName(peerA).c_str(), ComName(port1).c_str()));
        ASSERT_TRUE(fw_CreateVirtualPair(ComName(peerB).c_str(), ComName(port2).c_str()));
        a = std::make_unique<PeerEnd>(ComName(peerA));
        b = std::make_unique<PeerEnd>(ComName(peerB));
        ASSERT_TRUE(a->ok());
        ASSERT_TRUE(b->ok());
    }
    // Configures the device for the pairs and starts it.
    void StartDevice(const std::string& record = kRecordLinesDown, const char* mirroring = nullptr) {
        ASSERT_TRUE(device->SetSettings(SettingsText(port1, record, port2, record, mirroring).c_str()));
        ASSERT_TRUE(device->Start());
    }
    // Sends a marker one way and waits for it at the other end: proof that the thread went round.
    void PassThrough(PeerEnd& from, PeerEnd& to, const std::string& marker) {
        ASSERT_TRUE(from.Write(marker));
        ASSERT_EQ(to.Read(marker.size()), marker);
    }

    fwtest::RecordingHost host;
    CRefPtr<IPelkDevice> device;
    int peerA = 0, port1 = 0, peerB = 0, port2 = 0;
    std::unique_ptr<PeerEnd> a;
    std::unique_ptr<PeerEnd> b;
};

} // namespace redirectortest
