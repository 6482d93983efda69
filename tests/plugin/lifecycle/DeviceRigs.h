// One rig per device type: what a device of that type needs around it to move data (virtual serial
// pairs, loopback sockets, in-process pipes), its settings texts, and a way to push one marker
// through it and see it arrive on the far side.
#pragma once

#include "platform/sockets/SocketTestSupport.h"
#include "common/IPelkDevice.h"
#include "plugin/PluginEntry.h"
#include "plugin/bridge/StreamTestPeer.h"
#include "plugin/tcpclient/TcpClientFixture.h"
#include "plugin/udp/UdpFixture.h"
#include "support/RecordingHost.h"
#include "support/Wait.h"
#include "utilities/CCommPort.h"

#include <fw/ports.h>
#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace lifecycletest {

using namespace std::chrono_literals;

// A serial record without the lines raised at open.
constexpr const char* kRecord = "v001,115200,8,0,0,0,0,10,0,0,0,0";

class Rig {
public:
    virtual ~Rig() = default;
    // Variant 0 starts the device; 1 and 2 are given to it while it runs.
    virtual std::string Text(int variant) = 0;
    // After a successful Start: whatever must connect before data can move.
    virtual bool Attach(IPelkDevice&) { return true; }
    // Pushes the marker through the running device; true once it arrived whole on the far side.
    virtual bool Move(const std::string& marker) = 0;
    // The other way, from the far side to the serial port; true where the type has no such way.
    virtual bool MoveBack(const std::string&) { return true; }
    // Sends the marker from the far side toward the serial port without waiting for it.
    virtual void Push(const std::string&) {}
    // The serial port a test may take away (a fake port), when the rig was made with one.
    virtual fw::FakePort* LosablePort() { return nullptr; }
    // Input on every serial port that the device reads, without waiting for it to go anywhere.
    virtual void FeedSerial(const std::string&) {}
};

// The test's end of a virtual null-modem pair whose other end a device opens; or, made as a fake, the
// fake port the device opens, which the test feeds, drains and can take away.
class SerialPeer {
public:
    explicit SerialPeer(bool makeFake = false) {
        static std::atomic<int> next{500};
        number = next.fetch_add(2);
        if (makeFake) {
            fake = fw_CreateFakePort(DeviceName().c_str());
            paired = opened = fake != nullptr;
            return;
        }
        const std::string peer = "COM" + std::to_string(number + 1);
        paired = fw_CreateVirtualPair(DeviceName().c_str(), peer.c_str());
        CommPortSettings settings;
        settings.PortName = peer;
        settings.DtrOnOpen = settings.RtsOnOpen = false;
        // A read gives up after 100 ms, so it never waits for bytes that do not come.
        settings.Timeouts = {10, 0, 100, 0, 0};
        opened = paired && port.Open(settings);
    }
    ~SerialPeer() {
        port.Close();
        fw_RemovePort(DeviceName().c_str());
        fw_RemovePort(("COM" + std::to_string(number + 1)).c_str());
    }
    SerialPeer(const SerialPeer&) = delete;
    SerialPeer& operator=(const SerialPeer&) = delete;

    std::string DeviceName() const { return "COM" + std::to_string(number); }
    bool Write(const std::string& data) {
        if (fake) {
            fake->Feed(data);
            return true;
        }
        return port.Write(data.data(), static_cast<DWORD>(data.size()));
    }
    bool ReadExactly(const std::string& expected) {
        std::string got;
        if (fake) {
            fwtest::WaitUntil([&] {
                const std::vector<uint8_t> output = fake->TakeOutput();
                got.append(output.begin(), output.end());
                return got.size() >= expected.size();
            });
            return got == expected;
        }
        std::vector<char> buffer(expected.size());
        fwtest::WaitUntil([&] {
            DWORD read = 0;
            if (ReadFile(port.m_hPort, buffer.data(), static_cast<DWORD>(expected.size() - got.size()), &read,
                         nullptr))
                got.append(buffer.data(), read);
            return got.size() >= expected.size();
        });
        return got == expected;
    }

    int number = 0;
    bool paired = false;
    bool opened = false;
    CCommPort port;
    std::shared_ptr<fw::FakePort> fake;
};

// A rig whose device works on one serial port, which the rig can make a fake port.
class SerialRig : public Rig {
public:
    explicit SerialRig(bool fakeSerial) : m_serial(fakeSerial) {}
    bool MoveBack(const std::string& marker) override {
        Push(marker);
        return m_serial.ReadExactly(marker);
    }
    fw::FakePort* LosablePort() override { return m_serial.fake.get(); }
    void FeedSerial(const std::string& data) override { m_serial.Write(data); }

protected:
    SerialPeer m_serial;
};

inline bool ReceiveExactly(SOCKET s, const std::string& expected) {
    return tcpclienttest::ReadFromSocket(s, expected.size()) == expected;
}

// Datagrams until the bytes add up to the expected text (a serial chunk may go as several).
inline bool ReceiveDatagrams(SOCKET s, const std::string& expected) {
    std::string got;
    while (got.size() < expected.size()) {
        const std::string datagram = udptest::ReceiveDatagram(s);
        if (datagram.empty())
            return false;
        got += datagram;
    }
    return got == expected;
}

// Serial port to the one data client.
class TcpServerRig : public SerialRig {
public:
    explicit TcpServerRig(bool fakeSerial = false, bool writeOnly = false)
        : SerialRig(fakeSerial), m_port(fwtest::FreePort()), m_writeOnly(writeOnly) {}
    ~TcpServerRig() override {
        if (m_client != INVALID_SOCKET)
            closesocket(m_client);
    }
    std::string Text(int variant) override {
        return std::to_string(m_port + variant) + ";" + std::to_string(m_serial.number + 2 * variant) + ";" +
               kRecord + ";0;127.0.0.1;0;" + (m_writeOnly ? "1" : "0") + ";0";
    }
    bool Attach(IPelkDevice& device) override {
        m_client = fwtest::ConnectToLoopback(m_port);
        return m_client != INVALID_SOCKET &&
               fwtest::WaitUntil([&] { return device.GetActiveLinkCount() == 1; });
    }
    bool Move(const std::string& marker) override {
        return m_writeOnly || (m_serial.Write(marker) && ReceiveExactly(m_client, marker));
    }
    void Push(const std::string& marker) override {
        send(m_client, marker.data(), static_cast<int>(marker.size()), 0);
    }

private:
    u_short m_port;
    bool m_writeOnly;
    SOCKET m_client = INVALID_SOCKET;
};

// Serial port to the data connection the device makes.
class TcpClientRig : public SerialRig {
public:
    explicit TcpClientRig(bool fakeSerial = false, bool writeOnly = false)
        : SerialRig(fakeSerial), m_writeOnly(writeOnly) {}
    std::string Text(int variant) override {
        // Variants change what waits for the next Start and what the threads take on their next pass
        // (line flag, read time-out), but not the control port.
        static const char* const kHosts[] = {"127.0.0.1", "localhost", "127.0.0.2"};
        return std::string(kHosts[variant]) + ";" + std::to_string(m_listener.Port() + variant) + ";" +
               std::to_string(m_serial.number + 2 * variant) + ";" + kRecord + ";" +
               std::to_string(variant % 2) + ";" + std::to_string(variant * 30) + ";;0;" +
               (m_writeOnly ? "1" : "0") + ";0";
    }
    bool Attach(IPelkDevice&) override {
        m_connection = m_listener.Accept();
        return m_connection != INVALID_SOCKET;
    }
    bool Move(const std::string& marker) override {
        return m_writeOnly || (m_serial.Write(marker) && ReceiveExactly(m_connection, marker));
    }
    void Push(const std::string& marker) override {
        send(m_connection, marker.data(), static_cast<int>(marker.size()), 0);
    }

private:
    bool m_writeOnly;
    tcpclienttest::Listener m_listener;
    SOCKET m_connection = INVALID_SOCKET;
};

// First port to second port.
class RedirectorRig : public Rig {
public:
    explicit RedirectorRig(bool fakeSerial = false) : m_first(fakeSerial), m_second(fakeSerial) {}
    std::string Text(int variant) override {
        return std::to_string(m_first.number + 4 * variant) + ";" + kRecord + ";" +
               std::to_string(m_second.number + 4 * variant) + ";" + kRecord + ";" +
               std::to_string(variant % 2);
    }
    bool Move(const std::string& marker) override {
        return m_first.Write(marker) && m_second.ReadExactly(marker);
    }
    bool MoveBack(const std::string& marker) override {
        return m_second.Write(marker) && m_first.ReadExactly(marker);
    }
    void Push(const std::string& marker) override { m_second.Write(marker); }
    fw::FakePort* LosablePort() override { return m_first.fake.get(); }
    void FeedSerial(const std::string& data) override {
        m_first.Write(data);
        m_second.Write(data);
    }

private:
    SerialPeer m_first;
    SerialPeer m_second;
};

// Serial port to the one remote host, as datagrams.
class UdpManagerRig : public SerialRig {
public:
    explicit UdpManagerRig(bool fakeSerial = false)
        : SerialRig(fakeSerial), m_remote(udptest::UdpPeer()), m_local(udptest::FreeUdpPort()) {}
    ~UdpManagerRig() override { closesocket(m_remote); }
    std::string Text(int variant) override {
        return std::to_string(m_local + variant) + ";" + std::to_string(m_serial.number + 2 * variant) + ";" +
               kRecord + ";127.0.0.1 : " + std::to_string(fwtest::LocalPort(m_remote) + variant);
    }
    bool Move(const std::string& marker) override {
        return m_serial.Write(marker) && ReceiveDatagrams(m_remote, marker);
    }
    void Push(const std::string& marker) override { udptest::SendDatagram(m_remote, m_local, marker); }

private:
    SOCKET m_remote;
    u_short m_local;
};

// A request to the serial port and the port's answer back.
class SimpleUdpManagerRig : public SerialRig {
public:
    explicit SimpleUdpManagerRig(bool fakeSerial = false)
        : SerialRig(fakeSerial), m_client(udptest::UdpPeer()), m_local(udptest::FreeUdpPort()) {}
    ~SimpleUdpManagerRig() override { closesocket(m_client); }
    std::string Text(int variant) override {
        return std::to_string(m_local + variant) + ";" + std::to_string(m_serial.number + 2 * variant) + ";" +
               kRecord + ";";
    }
    bool Move(const std::string& marker) override {
        return udptest::SendDatagram(m_client, m_local, marker) && m_serial.ReadExactly(marker) &&
               m_serial.Write("re:" + marker) && ReceiveDatagrams(m_client, "re:" + marker);
    }
    // Its way back is the answer to a request, which Move already takes.
    bool MoveBack(const std::string&) override { return true; }
    void Push(const std::string& marker) override { udptest::SendDatagram(m_client, m_local, marker); }

private:
    SOCKET m_client;
    u_short m_local;
};

// Pipe 1 to pipe 2.
class BridgeRig : public Rig {
public:
    BridgeRig() {
        for (std::string& pipe : m_pipes)
            pipe = fwtest::UniquePipe("lifecycle");
    }
    std::string Text(int variant) override {
        return variant == 0 ? m_pipes[0] + ";" + m_pipes[1] : m_pipes[2] + ";" + m_pipes[2 + variant];
    }
    bool Attach(IPelkDevice&) override {
        m_first = std::make_unique<fwtest::StreamPeer>(m_pipes[0]);
        m_second = std::make_unique<fwtest::StreamPeer>(m_pipes[1]);
        return m_first->Opened() && m_second->Opened();
    }
    bool Move(const std::string& marker) override {
        m_expected += marker;
        m_first->Write(marker);
        return m_second->WaitForReceived(m_expected);
    }

private:
    std::string m_pipes[5];
    std::unique_ptr<fwtest::StreamPeer> m_first;
    std::unique_ptr<fwtest::StreamPeer> m_second;
    std::string m_expected;
};

// A running Bridge as the watched device (host index 0); what it moves reaches the Spy's stream.
class SpyRig : public Rig {
public:
    explicit SpyRig(fwtest::RecordingHost& host) : m_host(host) {
        GetPluginFactory(&host, 5)->CreateDevice(&m_target);
        host.SetDevices({m_target});
        m_output = fwtest::UniquePipe("spied");
    }
    ~SpyRig() override {
        m_target->Stop();
        m_host.SetDevices({});
        m_target->Release();
    }
    std::string Text(int variant) override {
        return variant == 0 ? m_output + ";0"
                            : fwtest::UniquePipe("elsewhere") + ";" + std::to_string(variant);
    }
    bool Attach(IPelkDevice&) override {
        m_recorder = std::make_unique<fwtest::StreamPeer>(m_output);
        return m_target->SetSettings(m_bridge.Text(0).c_str()) && m_target->Start() &&
               m_bridge.Attach(*m_target);
    }
    bool Move(const std::string& marker) override {
        m_expected += marker;
        return m_bridge.Move(marker) && m_recorder->WaitForReceived(m_expected);
    }

private:
    fwtest::RecordingHost& m_host;
    IPelkDevice* m_target = nullptr;
    BridgeRig m_bridge;
    std::string m_output;
    std::unique_ptr<fwtest::StreamPeer> m_recorder;
    std::string m_expected;
};

struct RigCase {
    const char* name;
    int factoryIndex;
    // Whether a running device takes new settings.
    bool acceptsWhileRunning;
    std::unique_ptr<Rig> (*make)(fwtest::RecordingHost& host);
};

inline void PrintTo(const RigCase& c, std::ostream* out) {
    *out << c.name;
}

template <class T> std::unique_ptr<Rig> Make(fwtest::RecordingHost&) {
    return std::make_unique<T>();
}
inline std::unique_ptr<Rig> MakeSpyRig(fwtest::RecordingHost& host) {
    return std::make_unique<SpyRig>(host);
}

inline const RigCase kRigCases[] = {
    {"TcpServer", 0, false, Make<TcpServerRig>},
    {"TcpClient", 1, true, Make<TcpClientRig>},
    {"SerialRedirector", 2, true, Make<RedirectorRig>},
    {"UdpManager", 3, false, Make<UdpManagerRig>},
    {"SimpleUdpManager", 4, false, Make<SimpleUdpManagerRig>},
    {"Bridge", 5, false, Make<BridgeRig>},
    {"Spy", 6, false, MakeSpyRig},
};

// A test's end: its device stopped and released, its rig gone, the factory's host forgotten.
inline void ReleaseDeviceAndRig(IPelkDevice*& device, std::unique_ptr<Rig>& rig) {
    if (device) {
        device->Stop();
        device->Release();
        device = nullptr;
    }
    rig.reset();
    GetPluginFactory(nullptr, 99);
}

} // namespace lifecycletest
