// The control connection's modem-line characters both ways, and RTS/DTR following the data connection.
#include "plugin/tcpclient/TcpClientFixture.h"

namespace {

using namespace tcpclienttest;

// Adds a second listener for the control connection. Its port goes into the settings after the
// base SetUp, and a test still has to call Configure before the device knows of it.
class TcpClientLinesTest : public TcpClientTest {
protected:
    void SetUp() override {
        TcpClientTest::SetUp();
        settings.controlPort = control.Port();
    }
    Listener control;
};

TEST_F(TcpClientLinesTest, LineChangesGoOutAndReceivedCharactersDriveRtsAndDtr) {
    // The peer's DTR is the device's DCD and DSR, its RTS the device's CTS.
    EscapeCommFunction(peer, SETDTR);
    // The starting state is DCD and DSR up and CTS down, which is what makes the first report
    // "305".
    EscapeCommFunction(peer, CLRRTS);
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET c = control.Accept();
    ASSERT_NE(c, INVALID_SOCKET);
    SOCKET d = data.Accept();
    ASSERT_NE(d, INVALID_SOCKET);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return device->GetStatus() == 0; }));
    // First pass: all three lines, in the order DCD, CTS, DSR.
    EXPECT_EQ(ReadFromSocket(c, 3), "305");
    EscapeCommFunction(peer, SETRTS);
    // Only the line that changed is reported. An odd digit means up and the even digit below it
    // down: 1 and 0 for CTS, 3 and 2 for DCD, 5 and 4 for DSR.
    EXPECT_EQ(ReadFromSocket(c, 1), "1");
    EscapeCommFunction(peer, CLRDTR);
    // Dropping one line at the peer changes two at the device, so DCD down (2) and DSR down (4)
    // both go out, in that order.
    EXPECT_EQ(ReadFromSocket(c, 2), "24");

    // Nothing was received so far, so RTS and DTR must still be down. The steps below depend on
    // this state.
    ASSERT_TRUE(PeerSees(0));
    ASSERT_TRUE(SendAll(c, "1"));
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_CTS_ON); }));
    // The unknown "x" is skipped without losing the "5" behind it, which raises DTR while RTS
    // stays up.
    ASSERT_TRUE(SendAll(c, "x5"));
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_CTS_ON | MS_DSR_ON); }));
    // DTR is up already, so "3" changes nothing and "2" then drops it. RTS keeps the state that
    // "1" gave it.
    ASSERT_TRUE(SendAll(c, "32"));
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_CTS_ON); }));
    ASSERT_TRUE(SendAll(c, "0"));
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(0); }));
    // Control characters are neither port data nor data-connection bytes.
    EXPECT_EQ(PeerRead(1, 100ms), "");
    EXPECT_EQ(ReadFromSocket(d, 1, 100ms), "");
}

TEST_F(TcpClientLinesTest, ControlConnectionLostIsOpenedAgain) {
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET first = control.Accept();
    ASSERT_NE(first, INVALID_SOCKET);
    ASSERT_NE(data.Accept(), INVALID_SOCKET);
    // Only the control connection is dropped. The device must open it again by itself and obey
    // characters on the new one.
    control.Forget(first);
    SOCKET second = control.Accept();
    ASSERT_NE(second, INVALID_SOCKET);
    ASSERT_TRUE(SendAll(second, "3"));
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_DSR_ON); }));
}

TEST_F(TcpClientLinesTest, ReadOnlyAppliesNoneAndWriteOnlySendsNone) {
    settings.readOnly = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET c = control.Accept();
    ASSERT_NE(c, INVALID_SOCKET);
    // The test raises no line at the peer, so the first report has all three down: DCD 2, CTS 0,
    // DSR 4.
    EXPECT_EQ(ReadFromSocket(c, 3), "204");
    ASSERT_TRUE(SendAll(c, "15"));
    // The wait is for a change and must fail, which checks the lines during the whole 200 ms and
    // not just once.
    EXPECT_FALSE(fwtest::WaitUntil([&] { return !PeerSees(0); }, 200ms));
    ASSERT_TRUE(device->Stop());
    EXPECT_TRUE(SeesClose(c));

    settings.readOnly = 0;
    settings.writeOnly = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    c = control.Accept();
    ASSERT_NE(c, INVALID_SOCKET);
    ASSERT_TRUE(SendAll(c, "15"));
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_CTS_ON | MS_DSR_ON); }));
    EXPECT_EQ(ReadFromSocket(c, 1, 200ms), "");
}

TEST_F(TcpClientLinesTest, NoControlPortLeavesTheControlStreamAlone) {
    settings.controlPort = 0;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    ASSERT_NE(data.Accept(), INVALID_SOCKET);
    // Status 0 is awaited first, so that the check below looks at a device that has finished
    // connecting.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return device->GetStatus() == 0; }));
    EXPECT_FALSE(control.HasPending());
}

TEST_F(TcpClientTest, LinesFollowTheDataConnection) {
    settings.lineFollow = 1;
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET s = data.Accept();
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(MS_CTS_ON | MS_DSR_ON); }));
    // The peer goes away for good: the reconnects fail and the lines drop.
    data.Shut();
    // The listener is shut before the connection is dropped. In the other order a quick reconnect
    // could succeed and keep the lines up.
    data.Forget(s);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return PeerSees(0); }));
}

} // namespace
