/*
 * Drives a Bridge with a loopback TCP client stream on one side and a pipe on the other, and
 * checks that a stream whose peer has left is opened again only once the tick clock has moved on.
 * The fixture replaces the tick source with a clock the test moves by hand, so the reopen delay
 * passes by one addition instead of a wait. Listener plays the remote TCP end and StreamPeer the
 * pipe end; bytes put in at one must come out at the other, before the drop and after it.
 */
#include "plugin/PluginEntry.h"
#include "plugin/bridge/StreamTestPeer.h"
#include "support/RecordingHost.h"

#include <arpa/inet.h>
#include <atomic>
#include <fw/clock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Atomic because the test moves it while the device's poll thread may be reading it through
// TestClock.
std::atomic<DWORD> g_now{100000};
DWORD TestClock() {
    return g_now.load();
}

// A loopback listener on an ephemeral port, for the Bridge's TCP client stream to reach.
class Listener {
public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(fd_, 4);
        socklen_t length = sizeof(address);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(fd_); }
    int Port() const { return port_; }
    // A connection that is waiting, or -1.
    int AcceptWithin(int milliseconds) {
        // accept runs only after poll has reported a waiting connection, since it would otherwise
        // block; a wait of 0 makes this a plain check that nobody has connected.
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, milliseconds) == 1 ? accept(fd_, nullptr, nullptr) : -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

std::string ReadSome(int fd, size_t count) {
    std::string got;
    fwtest::WaitUntil([&] {
        char buffer[64];
        pollfd p{fd, POLLIN, 0};
        // Polling with no wait keeps recv from blocking, so each try returns to WaitUntil at once.
        // Whatever has arrived is returned, even if it is shorter than count.
        if (poll(&p, 1, 0) == 1) {
            const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n > 0)
                got.append(buffer, static_cast<size_t>(n));
        }
        return got.size() >= count;
    });
    return got;
}

class BridgeReopen : public ::testing::Test {
protected:
    void SetUp() override { fw_SetTickSource(TestClock); }
    void TearDown() override {
        if (device) {
            device->Stop();
            device->Release();
        }
        // Reset after the device is stopped and released, so a running Bridge sees one clock from
        // start to end.
        fw_SetTickSource(nullptr);
    }
    fwtest::RecordingHost host;
    IPelkDevice* device = nullptr;
};

TEST_F(BridgeReopen, ClosedStreamIsOpenedAgainOnlyAfterTwoSeconds) {
    Listener listener;
    const std::string pipe = fwtest::UniquePipe("reopen");
    GetPluginFactory(&host, 5)->CreateDevice(&device);
    ASSERT_TRUE(
        device->SetSettings(("tcp:127.0.0.1:" + std::to_string(listener.Port()) + ";" + pipe).c_str()));
    fwtest::StreamPeer peer(pipe);
    ASSERT_TRUE(device->Start());
    int first = listener.AcceptWithin(5000);
    ASSERT_GE(first, 0);
    EXPECT_EQ(device->GetStatus(), 0);

    // Two exchanges first: the second is read on a later pass than the first, so the poll thread has
    // made its first check of closed streams before the peer goes away.
    EXPECT_EQ(send(first, "a", 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(peer.WaitForReceived("a"));
    EXPECT_EQ(send(first, "b", 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(peer.WaitForReceived("ab"));

    // The peer goes away: the stream closes and the device reports it.
    close(first);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return device->GetStatus() == 3; }));
    EXPECT_EQ(device->GetActiveLinkCount(), 1);
    EXPECT_LT(listener.AcceptWithin(0), 0) << "no reopen while the clock stands still";

    // Moves the clock from 100000 to 102001, past the two seconds by one tick, so the result does
    // not hang on how the exact boundary is compared.
    g_now += 2001;
    const int second = listener.AcceptWithin(10000);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return device->GetStatus() == 0; }));
    EXPECT_EQ(send(second, "hi", 2, MSG_NOSIGNAL), 2);
    // The earlier "ab" is still part of the text: the pipe end stayed connected while the TCP side
    // was down.
    EXPECT_TRUE(peer.WaitForReceived("abhi"));
    peer.Write("yo");
    EXPECT_EQ(ReadSome(second, 2), "yo");

    EXPECT_TRUE(device->Stop());
    timeval limit{10, 0};
    // Bounds the wait below: recv gives 0 for an orderly close but -1 when the ten seconds run
    // out, so a connection left open fails the check instead of hanging.
    setsockopt(second, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    char byte;
    EXPECT_EQ(recv(second, &byte, 1, 0), 0) << "Stop closed the connection";
    close(second);
}

} // namespace
