// The host with a Bridge whose receiver never reads: the sender is slowed by TCP's own flow control,
// the host's memory stays bounded, and SIGTERM still ends it at once.
#include "HostFiles.h"
#include "support/DataVolume.h"
#include "support/PosixPorts.h"
#include "support/Subprocess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

TEST(HostFlow, ReceiverThatNeverReadsKeepsMemoryBoundedAndSigtermEndsTheHost) {
    int port1 = 0, port2 = 0;
    std::string path;
    const std::unique_ptr<fwtest::Subprocess> running = hosttest::RunWithFreshPorts(
        [&] {
            port1 = fwtest::FreeLoopbackPort();
            port2 = fwtest::FreeLoopbackPort();
            return "device Bridge = tcp-listen:127.0.0.1:" + std::to_string(port1) +
                   ";tcp-listen:127.0.0.1:" + std::to_string(port2) + "\n";
        },
        &path);
    fwtest::Subprocess& host = *running;
    ASSERT_TRUE(host.WaitForOutput("Initialization...OK")) << host.Output();

    const int receiver = fwtest::ConnectLoopback(port2, 4096);
    const int sender = fwtest::ConnectLoopback(port1);
    ASSERT_GE(receiver, 0);
    ASSERT_GE(sender, 0);
    fcntl(sender, F_SETFL, fcntl(sender, F_GETFL) | O_NONBLOCK);
    // For two seconds (less than the send time-out, so the receiver stays the Bridge's peer) the sender
    // offers as much as it can; at most 256 MiB, so a host without flow control does not take the machine.
    std::vector<char> piece(1 << 20, 'x');
    uint64_t sent = 0;
    long peakKb = 0;
    const auto end = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < end && sent < (256u << 20)) {
        const ssize_t n = ::send(sender, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<uint64_t>(n);
        pollfd p{sender, POLLOUT, 0};
        ::poll(&p, 1, 10);
        peakKb = std::max(peakKb, fwtest::ProcessMemoryKb("VmRSS", host.Pid()));
    }
    const long hostPeakKb = std::max(peakKb, fwtest::ProcessMemoryKb("VmHWM", host.Pid()));
    const auto stopAt = Clock::now();
    host.Signal(SIGTERM);
    const int code = host.Wait(3000);
    const double stopSeconds = std::chrono::duration<double>(Clock::now() - stopAt).count();
    std::cout << "sender got " << sent << " bytes in, host peak resident " << hostPeakKb
              << " kB, SIGTERM to exit " << stopSeconds << " s" << std::endl;
    EXPECT_EQ(code, 0) << host.Output();
    EXPECT_LT(stopSeconds, 3.0);
    EXPECT_LT(sent, 64u << 20) << "the sender was slowed, not buffered for";
    if (!fwtest::kSanitizedBuild) {
        EXPECT_LT(hostPeakKb, 64 * 1000);
    }
    ::close(sender);
    ::close(receiver);
    std::remove(path.c_str());
}

} // namespace
