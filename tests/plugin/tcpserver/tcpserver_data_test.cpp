// Data between a pseudo-terminal and the data clients, spies, read-only and write-only modes.
#include "plugin/tcpserver/TcpServerFixture.h"

#include <mutex>

namespace {

using namespace tcpservertest;
using namespace std::chrono_literals;

// Keeps what the device reports, split by direction. The mutex is there because reports can come
// from device threads while the test reads. The labels have no locked accessor, so read them only
// when no more reports are due.
class RecordingSpy : public IDeviceSpyInterface {
public:
    void OnSpyData(IPelkDevice*, const unsigned char* data, int length, int direction, int reserved,
                   const char* label) override {
        std::lock_guard<std::mutex> guard(mutex);
        // Direction 1 is data read from the port; any other value is counted as data from a
        // socket.
        std::string& bytes = direction == 1 ? fromPort : fromSocket;
        bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        labels.push_back(std::string(label) + "/" + std::to_string(direction) + "/" +
                         std::to_string(reserved));
    }
    std::string FromPort() {
        std::lock_guard<std::mutex> guard(mutex);
        return fromPort;
    }
    std::string FromSocket() {
        std::lock_guard<std::mutex> guard(mutex);
        return fromSocket;
    }
    std::mutex mutex;
    std::string fromPort, fromSocket;
    std::vector<std::string> labels;
};

TEST_F(TcpServerTest, EveryClientGetsEveryPortByteAndEachClientReachesThePortWhole) {
    PtyPeer pty(comName);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(Configure());
    RecordingSpy spy;
    ASSERT_TRUE(device->AddSpy(&spy));
    ASSERT_TRUE(StartListening());
    EXPECT_TRUE(host.HasLine(2, "[" + std::string(device->GetDisplayName()) + "] Initialization...OK"));
    EXPECT_EQ(device->GetStatus(), 1);
    SOCKET data[3];
    for (SOCKET& s : data)
        s = ConnectData();
    EXPECT_EQ(device->GetActiveLinkCount(), 3);
    EXPECT_EQ(device->GetStatus(), 0);

    const std::string portData = Pattern(1 << 20, 1);
    std::vector<std::string> received(3);
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(
            [&, i] { received[static_cast<size_t>(i)] = ReadFromSocket(data[i], portData.size()); });
    ASSERT_TRUE(pty.Write(portData));
    for (auto& reader : readers)
        reader.join();
    for (const std::string& r : received)
        EXPECT_TRUE(r == portData) << r.size();

    std::string toPort;
    for (int i = 0; i < 3; ++i) {
        const std::string chunk = Pattern(200000, 10 + i);
        ASSERT_EQ(send(data[i], chunk.data(), static_cast<int>(chunk.size()), 0),
                  static_cast<int>(chunk.size()));
        EXPECT_TRUE(pty.Read(chunk.size(), 10s) == chunk) << "client " << i;
        toPort += chunk;
    }
    EXPECT_TRUE(fwtest::WaitUntil([&] { return spy.FromSocket().size() == toPort.size(); }));
    EXPECT_TRUE(spy.FromSocket() == toPort);
    EXPECT_TRUE(spy.FromPort() == portData);
    EXPECT_EQ(spy.labels.front(), "From COM port/1/0");
    EXPECT_EQ(spy.labels.back(), "From socket/0/0");
    device->RemoveSpy(&spy);

    // The counters of the information page.
    {
        CTcpServer::ListLock lock(Server());
        ASSERT_EQ(Server().m_clients.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            auto* record = static_cast<tClientInfo*>(Server().m_clients[i].userData);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->host, "127.0.0.1");
            EXPECT_EQ(record->sent.load(), portData.size());
            EXPECT_EQ(record->received.load(), 200000u);
        }
    }

    Disconnect(data[1]);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == 2; }));
    // The others still get the port's data.
    ASSERT_TRUE(pty.Write("after"));
    EXPECT_EQ(ReadFromSocket(data[0], 5), "after");
    EXPECT_EQ(ReadFromSocket(data[2], 5), "after");
    EXPECT_TRUE(host.HasLineContaining("Sending from COM to TCP"));
    EXPECT_TRUE(host.HasLineContaining("Sending from TCP to COM"));
}

TEST_F(TcpServerTest, ReadOnlyDropsClientDataButStillSendsPortData) {
    PtyPeer pty(comName);
    settings.readOnly = 1;
    ASSERT_TRUE(Configure());
    RecordingSpy spy;
    device->AddSpy(&spy);
    ASSERT_TRUE(StartListening());
    SOCKET client = ConnectData();
    ASSERT_EQ(send(client, "dropped", 7, 0), 7);
    ASSERT_TRUE(pty.Write("port data"));
    EXPECT_EQ(ReadFromSocket(client, 9), "port data");
    EXPECT_EQ(pty.ReadAvailable(300ms), "");
    EXPECT_EQ(spy.FromSocket(), "");
    EXPECT_FALSE(host.HasLineContaining("Sending from TCP to COM"));
    CTcpServer::ListLock lock(Server());
    EXPECT_EQ(static_cast<tClientInfo*>(Server().m_clients[0].userData)->received.load(), 0u);
    device->RemoveSpy(&spy);
}

TEST_F(TcpServerTest, WriteOnlyNeverReadsThePortButWritesClientData) {
    PtyPeer pty(comName);
    settings.writeOnly = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(StartListening());
    SOCKET client = ConnectData();
    ASSERT_EQ(send(client, "to port", 7, 0), 7);
    EXPECT_EQ(pty.Read(7, 10s), "to port");
    ASSERT_TRUE(pty.Write("unread"));
    u_long nonBlocking = 1;
    ioctlsocket(client, FIONBIO, &nonBlocking);
    char byte;
    EXPECT_FALSE(fwtest::WaitUntil([&] { return recv(client, &byte, 1, 0) != SOCKET_ERROR; }, 300ms));
}

TEST_F(TcpServerTest, StopWithClientsIsPromptAndStartListensAgainOnTheSamePort) {
    PtyPeer pty(comName);
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(StartListening());
    EXPECT_FALSE(device->Start()) << "a running device does not start again";
    SOCKET a = ConnectData();
    ConnectData();
    std::atomic<bool> stopped{false};
    std::thread stopper([&] { stopped = device->Stop(); });
    EXPECT_TRUE(fwtest::WaitUntil([&] { return stopped.load(); }, 3s));
    stopper.join();
    EXPECT_EQ(device->GetActiveLinkCount(), 0);
    EXPECT_EQ(device->GetStatus(), 1);
    char byte;
    EXPECT_EQ(recv(a, &byte, 1, 0), 0) << "clients are closed";

    ASSERT_TRUE(device->Start());
    SOCKET again = ConnectData();
    ASSERT_TRUE(pty.Write("again"));
    EXPECT_EQ(ReadFromSocket(again, 5), "again");
}

TEST_F(TcpServerTest, StopEndsAPortWriteThatNobodyDrains) {
    PtyPeer pty(comName);
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(StartListening());
    SOCKET client = ConnectData();
    // The far end reads nothing, so the port's queue fills and the write of client data waits.
    const std::string data = Pattern(4 << 20, 5);
    std::thread sender([&] { send(client, data.data(), static_cast<int>(data.size()), 0); });
    EXPECT_TRUE(fwtest::WaitUntil([&] { return host.HasLineContaining("Sending from TCP to COM"); }));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] { stopped = device->Stop(); });
    EXPECT_TRUE(fwtest::WaitUntil([&] { return stopped.load(); }, 3s));
    stopper.join();
    Disconnect(client);
    sender.join();
}

TEST_F(TcpServerTest, DeviceReleasedWhileRunningIsStoppedFirst) {
    PtyPeer pty(comName);
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(StartListening());
    SOCKET client = ConnectData();
    device->Release();
    device = nullptr;
    char byte;
    EXPECT_EQ(recv(client, &byte, 1, 0), 0);
    // Port and listening socket are free again.
    HANDLE port = CreateFileA(("\\\\.\\" + comName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    CloseHandle(port);
    EXPECT_EQ(fwtest::ConnectToLoopback(static_cast<u_short>(settings.dataPort)), INVALID_SOCKET);
}

} // namespace
