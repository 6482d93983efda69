// Modem lines over the control port and DTR/RTS following the data clients, on a virtual pair.
#include "plugin/tcpserver/TcpServerFixture.h"

#include <fw/ports.h>

namespace {

using namespace tcpservertest;
using namespace std::chrono_literals;

// Puts the device on one end of a virtual pair and opens the other end as `peer`, so a test can
// set the device's input lines and observe its output lines without hardware.
class TcpServerLinesTest : public TcpServerTest {
protected:
    void SetUp() override {
        TcpServerTest::SetUp();
        peerName = comName + "9";
        ASSERT_TRUE(fw_CreateVirtualPair(comName.c_str(), peerName.c_str()));
        // The `\\.\` prefix is needed to open COM ports numbered above 9.
        peer = CreateFileA(("\\\\.\\" + peerName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(peer, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        TcpServerTest::TearDown();
        CloseHandle(peer);
        fw_RemovePort(comName.c_str());
        fw_RemovePort(peerName.c_str());
    }
    // The device's RTS and DTR, as the peer sees them (CTS and DSR).
    bool PeerSees(DWORD lines) {
        DWORD status = 0;
        // Both bits must match exactly: PeerSees(MS_CTS_ON) is false while DSR is up too. A failed
        // status call also gives false, even for PeerSees(0).
        return GetCommModemStatus(peer, &status) && (status & (MS_CTS_ON | MS_DSR_ON)) == lines;
    }
    std::string peerName;
    HANDLE peer = INVALID_HANDLE_VALUE;
};

TEST_F(TcpServerLinesTest, ControlClientsGetLineChangesAndDriveRtsAndDtr) {
    settings.controlPort = FreePort();
    ASSERT_TRUE(Configure());
    // The peer's DTR is the device's DCD and DSR, its RTS the device's CTS.
    EscapeCommFunction(peer, SETDTR);
    EscapeCommFunction(peer, CLRRTS);
    // The peer's lines are set before the start, so the first report is predictable: DCD on is 3,
    // CTS off is 0, DSR on is 5.
    ASSERT_TRUE(StartListening());
    SOCKET control = Connect(static_cast<u_short>(settings.controlPort));
    ASSERT_NE(control, INVALID_SOCKET);
    // The first pass sends all three lines in the order DCD, CTS, DSR.
    EXPECT_EQ(ReadFromSocket(control, 3), "305");
    // Later reports carry just the lines that changed: CTS on is 1, then the one DTR drop turns
    // off DCD (2) and DSR (4).
    EscapeCommFunction(peer, SETRTS);
    EXPECT_EQ(ReadFromSocket(control, 1), "1");
    EscapeCommFunction(peer, CLRDTR);
    EXPECT_EQ(ReadFromSocket(control, 2), "24");

    ASSERT_TRUE(PeerSees(0));
    ASSERT_EQ(send(control, "1", 1, 0), 1);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_CTS_ON); }));
    // The x has no effect and does not stop the 5 behind it; RTS stays up from the earlier 1.
    ASSERT_EQ(send(control, "x5", 2, 0), 2);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_CTS_ON | MS_DSR_ON); }));
    ASSERT_EQ(send(control, "02", 2, 0), 2);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(0); }));
    // Control data is not port data.
    char byte;
    DWORD read = 0;
    // These values make ReadFile return at once with whatever is queued, so zero bytes shows that
    // no control character was passed on to the port.
    COMMTIMEOUTS none{MAXDWORD, 0, 0, 0, 0};
    SetCommTimeouts(peer, &none);
    EXPECT_TRUE(ReadFile(peer, &byte, 1, &read, nullptr));
    EXPECT_EQ(read, 0u);
}

TEST_F(TcpServerLinesTest, ReadOnlyAppliesNoControlCharacters) {
    settings.controlPort = FreePort();
    settings.readOnly = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(StartListening());
    SOCKET control = Connect(static_cast<u_short>(settings.controlPort));
    // Line states are still reported in read-only mode; here all three are off.
    EXPECT_EQ(ReadFromSocket(control, 3), "204");
    ASSERT_EQ(send(control, "15", 2, 0), 2);
    // The same characters raise both lines in the test above, so here the wait has to run out with
    // neither line moving.
    EXPECT_FALSE(fwtest::WaitUntil([&] { return !PeerSees(0); }, 300ms));
}

TEST_F(TcpServerLinesTest, DtrAndRtsFollowTheDataClients) {
    settings.lineFollow = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(StartListening());
    ASSERT_TRUE(PeerSees(0));
    SOCKET first = ConnectData();
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_CTS_ON | MS_DSR_ON); }));
    SOCKET second = ConnectData();
    Disconnect(first);
    // Without this wait the next check could pass before the device has noticed that the first
    // client left.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return device->GetActiveLinkCount() == 1; }));
    EXPECT_TRUE(PeerSees(MS_CTS_ON | MS_DSR_ON)) << "lines stay up while a client is left";
    Disconnect(second);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(0); }));
}

} // namespace
