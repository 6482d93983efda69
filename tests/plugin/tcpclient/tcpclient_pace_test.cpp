// A server that accepts and then stops reading: what it sends still reaches the port while the
// device's sends wait, and the connection that the send time-out drops is told of once.
#include "plugin/tcpclient/TcpClientFixture.h"

#include <cstdlib>
#include <thread>

namespace {

using namespace tcpclienttest;

class TcpClientPace : public TcpClientTest {
protected:
    int Count(const std::string& part, const std::string& end = "") {
        int count = 0;
        for (const fwtest::LogLine& line : host.Lines())
            count += line.text.find(part) != std::string::npos &&
                             (end.empty() ||
                              line.text.compare(line.text.size() - std::min(line.text.size(), end.size()),
                                                end.size(), end) == 0)
                         ? 1
                         : 0;
        return count;
    }
};

TEST_F(TcpClientPace, AServerThatStopsReadingHoldsNothingItSendsAndItsDropIsToldOnce) {
    ASSERT_TRUE(Configure());
    ASSERT_TRUE(device->Start());
    SOCKET server = data.Accept();
    ASSERT_NE(server, INVALID_SOCKET);

    // The port sends towards a server that reads nothing, until the device's send has to wait.
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        const std::string chunk = Pattern(64 * 1024, 3);
        while (feeding)
            PeerWrite(chunk);
    });
    const std::string sending = Prefix() + "Sending from COM to TCP (";
    ASSERT_TRUE(fwtest::WaitUntil([&] { return Count(sending, "start") > Count(sending, "end"); }, 30s));
    const std::string dropped = Prefix() + "TCP data connection dropped, ";
    ASSERT_TRUE(SendAll(server, "ping"));
    EXPECT_EQ(PeerRead(4, 4s), "ping");
    EXPECT_EQ(Count(dropped), 0) << "the server's bytes came only once the connection was dropped";

    ASSERT_TRUE(fwtest::WaitUntil([&] { return Count(dropped) > 0; }, 30s));
    SOCKET next = data.Accept();
    EXPECT_NE(next, INVALID_SOCKET) << "the device connects again";
    feeding = false;
    feeder.join();
    int told = 0;
    for (const fwtest::LogLine& line : host.Lines()) {
        if (line.text.rfind(dropped, 0) != 0)
            continue;
        ++told;
        EXPECT_EQ(line.level, LOG_ERROR);
        EXPECT_GT(std::atoi(line.text.c_str() + dropped.size()), 0) << line.text;
        EXPECT_EQ(line.text.substr(line.text.size() - 15), " bytes not sent");
    }
    EXPECT_EQ(told, 1);
}

} // namespace
