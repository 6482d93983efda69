// Simple UDP Manager: each datagram to the port, the port's answer back to its sender.
#include "plugin/devices/SimpleUdpManager/CSimpleUdpManager.h"
#include "plugin/udp/UdpFixture.h"

#include <cstring>

namespace {

using namespace udptest;

class SimpleUdpManager : public UdpDeviceTest {
protected:
    void SetUp() override {
        UdpDeviceTest::SetUp();
        Make(4);
    }
    // The cast is unchecked: it relies on SetUp having asked for factory 4.
    CSimpleUdpManager& Simple() { return *static_cast<CSimpleUdpManager*>(device); }
    // The numbers of the thread's trace lines, in order: "r5", "c3", "s3".
    std::vector<std::string> Trace() {
        std::vector<std::string> steps;
        const std::string name = "[" + std::string(device->GetDisplayName()) + "] ";
        const std::pair<const char*, const char*> kinds[] = {
            {"recvfrom: recvd ", "r"}, {"comPort.Read(): recvd ", "c"}, {"sendto: sent ", "s"}};
        for (const fwtest::LogLine& line : host.Lines()) {
            // Other levels and lines without this device's name are passed over, so only its own
            // trace counts.
            if (line.level != 3 || line.text.rfind(name, 0) != 0)
                continue;
            const std::string rest = line.text.substr(name.size());
            // Cuts the number out from between the prefix and " bytes", which is 6 characters
            // long. For "recvfrom: recvd 5 bytes" that is 23 - 6 - 16 = 1 character, giving "r5".
            // A failed receive gives "r-1".
            for (const auto& [prefix, tag] : kinds)
                if (rest.rfind(prefix, 0) == 0 && rest.size() > 6 && rest.substr(rest.size() - 6) == " bytes")
                    steps.push_back(tag +
                                    rest.substr(std::strlen(prefix), rest.size() - 6 - std::strlen(prefix)));
        }
        return steps;
    }
    // Waits for the trace to reach `count` steps.
    std::vector<std::string> TraceOf(size_t count) {
        // The result of the wait is ignored on purpose: after a time-out the caller compares the
        // steps that did come, and the failure message shows which are absent.
        fwtest::WaitUntil([&] { return Trace().size() >= count; });
        return Trace();
    }
};

TEST_F(SimpleUdpManager, RequestGoesToThePortAndTheAnswerBackToItsSender) {
    ASSERT_TRUE(device->SetSettings(Text(localPort, "").c_str()));
    RecordingSpy spy;
    device->AddSpy(&spy);
    ASSERT_TRUE(device->Start());
    EXPECT_TRUE(host.HasLine(2, Bracketed("Initialization...OK")));
    SOCKET client = NewPeer(), other = NewPeer();
    ASSERT_TRUE(SendDatagram(client, localPort, "hello"));
    EXPECT_EQ(ReadPeer(5), "hello");
    ASSERT_TRUE(WritePeer("ans"));
    u_short from = 0;
    EXPECT_EQ(ReceiveDatagram(client, &from), "ans");
    // The answer leaves through the socket that received the request, so the client sees it come
    // from the port it wrote to.
    EXPECT_EQ(from, localPort);
    // The count of a send is known only after sendto returns, so the client can hold the answer
    // before "s3" is logged. Hence the wait.
    EXPECT_EQ(TraceOf(3), (std::vector<std::string>{"r5", "c3", "s3"}));

    // The next answer goes to the next sender; a request longer than 1024 bytes reaches the port whole.
    const std::string big = Pattern(3000, 2);
    ASSERT_TRUE(SendDatagram(other, localPort, big));
    EXPECT_TRUE(ReadPeer(big.size()) == big);
    ASSERT_TRUE(WritePeer("second"));
    EXPECT_EQ(ReceiveDatagram(other), "second");
    // Steps 0 to 2 belong to the first exchange, so index 3 is the receive of the second. The 3000
    // bytes came in one receive.
    EXPECT_EQ(TraceOf(6)[3], "r3000");

    // Only requests are reported, with no label.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return spy.Reports().size() == 2; }));
    // The parts are label, direction, reserved and length. The label is empty, so the text starts
    // with the slash.
    EXPECT_EQ(spy.Reports()[0], "/0/0/5");
    EXPECT_TRUE(spy.Bytes(0) == "hello" + big);
    // The answers "ans" and "second" went through the device without a report.
    EXPECT_EQ(spy.Bytes(1), "");
    // The spy is a local that dies before TearDown stops the device, so it has to be taken off
    // while it still exists.
    device->RemoveSpy(&spy);
}

TEST_F(SimpleUdpManager, LongAnswerSplitsAtTheReadSizeAndTheRestStartsTheNextAnswer) {
    ASSERT_TRUE(StartOnLocalPort(""));
    SOCKET client = NewPeer();
    ASSERT_TRUE(SendDatagram(client, localPort, "q1"));
    EXPECT_EQ(ReadPeer(2), "q1");
    const std::string answer = Pattern(1500, 3);
    ASSERT_TRUE(WritePeer(answer));
    std::string first = ReceiveDatagram(client);
    EXPECT_EQ(first.size(), 1024u);
    // The rest waits at the port and is read with the next request's answer.
    ASSERT_TRUE(SendDatagram(client, localPort, "q2"));
    EXPECT_EQ(ReadPeer(2), "q2");
    std::string second = ReceiveDatagram(client);
    EXPECT_TRUE(first + second == answer) << first.size() << "+" << second.size();
}

TEST_F(SimpleUdpManager, UnansweredRequestWithATotalTimeOutSendsNothing) {
    // Reads end 50 ms after they start.
    ASSERT_TRUE(StartOnLocalPort("", "v001,115200,8,0,0,0,0,0,0,50,0,0"));
    SOCKET client = NewPeer(300);
    ASSERT_TRUE(SendDatagram(client, localPort, "ping"));
    EXPECT_EQ(TraceOf(2), (std::vector<std::string>{"r4", "c0"}));
    EXPECT_EQ(ReceiveDatagram(client), "");
    EXPECT_EQ(Trace().size(), 2u);
}

TEST_F(SimpleUdpManager, StopEndsAWaitForARequestOrForAnAnswer) {
    ASSERT_TRUE(StartOnLocalPort(""));
    EXPECT_TRUE(device->Stop());
    // The closed socket ends the receive, reported once at most (the thread may not have reached it).
    EXPECT_LE(Trace().size(), 1u);
    if (!Trace().empty()) {
        EXPECT_EQ(Trace()[0], "r-1");
    }
    EXPECT_FALSE(Simple().m_thread.IsStarted());
    EXPECT_EQ(Simple().m_socket.load(), INVALID_SOCKET);
    EXPECT_TRUE(DevicePortIsFree());

    // With the record's time-outs a read of the answer has no total limit: Stop still ends it.
    host.ClearLines();
    ASSERT_TRUE(device->Start());
    SOCKET client = NewPeer();
    ASSERT_TRUE(SendDatagram(client, localPort, "no answer"));
    EXPECT_EQ(ReadPeer(9), "no answer");
    EXPECT_EQ(TraceOf(1), (std::vector<std::string>{"r9"}));
    EXPECT_TRUE(device->Stop());
    EXPECT_EQ(Trace(), (std::vector<std::string>{"r9"})) << "the failed read sends nothing";
    EXPECT_TRUE(DevicePortIsFree());

    // And the device starts again afterwards.
    ASSERT_TRUE(device->Start());
    ASSERT_TRUE(SendDatagram(client, localPort, "again"));
    EXPECT_EQ(ReadPeer(5), "again");
    ASSERT_TRUE(WritePeer("ok"));
    EXPECT_EQ(ReceiveDatagram(client), "ok");
}

TEST_F(SimpleUdpManager, LocalPortZeroOpensOnlyThePort) {
    ASSERT_TRUE(device->SetSettings(Text(0, "").c_str()));
    ASSERT_TRUE(device->Start());
    EXPECT_TRUE(host.HasLine(2, Bracketed("Initialization...OK")));
    // With local port 0 there is nothing to receive, so neither socket nor thread is made, yet
    // Start succeeds and holds the serial port.
    EXPECT_FALSE(Simple().m_thread.IsStarted());
    EXPECT_EQ(Simple().m_socket.load(), INVALID_SOCKET);
    EXPECT_FALSE(DevicePortIsFree());
    // The device's own open port is what refuses the second Start.
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(host.HasLine(1, Bracketed("COM port initialization failed")));
    EXPECT_TRUE(device->Stop());
    EXPECT_TRUE(DevicePortIsFree());
}

TEST_F(SimpleUdpManager, FailedStartsLeaveNothingOpenAndTheirLinesAreTranslated) {
    // The same conversions in the same order, so this translation is used and gets the port
    // number.
    host.translations_["[%s] Cannot listen port %d"] = "[%s] Port %d belegt";
    host.translations_["[%s] COM port initialization failed"] =
        "[%s] %d kaputt"; // conversions differ: unused
    // A peer socket already bound to its port makes that number unusable for the device.
    SOCKET holder = NewPeer();
    ASSERT_TRUE(device->SetSettings(Text(LocalPort(holder), "").c_str()));
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(
        host.HasLine(1, Bracketed(("Port " + std::to_string(LocalPort(holder)) + " belegt").c_str())));
    EXPECT_TRUE(DevicePortIsFree());
    EXPECT_EQ(Simple().m_socket.load(), INVALID_SOCKET);

    ASSERT_TRUE(device->SetSettings(("1;9999;" + std::string(kSerialRecord) + ";").c_str()));
    EXPECT_FALSE(device->Start());
    // The English text shows that the translation was rejected. Its additional %d would have had
    // no argument to print.
    EXPECT_TRUE(host.HasLine(1, "[SimpleUdpManager: COM9999 => UDP:1] COM port initialization failed"));
}

TEST_F(SimpleUdpManager, DestroyedWhileRunningStopsFirst) {
    ASSERT_TRUE(StartOnLocalPort(""));
    device->Release();
    device = nullptr;
    EXPECT_TRUE(DevicePortIsFree());
}

} // namespace
