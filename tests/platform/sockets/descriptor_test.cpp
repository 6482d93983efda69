// Descriptor numbers above 1024 still wait in select, which runs on poll.
#include "platform/sockets/SocketTestSupport.h"

#include <winsock2.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// POSIX open hands out the lowest free number, so 1100 open descriptors push the ones opened
// afterwards past 1024. The listener and client come after them for that reason.
TEST(WinsockDescriptors, SelectWorksForDescriptorsAbove1024) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 1200)
        GTEST_SKIP() << "descriptor limit too low";
    // Only the soft limit is raised, in a copy that keeps the hard limit. 1200 leaves room for the
    // fillers, the descriptors already open and the sockets.
    if (limit.rlim_cur < 1200) {
        rlimit raised = limit;
        raised.rlim_cur = 1200;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    std::vector<int> filler;
    for (int i = 0; i < 1100; ++i) {
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        filler.push_back(fd);
    }
    ASSERT_GT(filler.back(), 1024);
    u_short port = 0;
    SOCKET listener = fwtest::ListenOnLoopback(&port);
    ASSERT_NE(listener, INVALID_SOCKET);
    SOCKET client = fwtest::ConnectToLoopback(port);
    ASSERT_NE(client, INVALID_SOCKET);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener, &set);
    timeval wait{5, 0};
    // The connection already waits in the listener's queue, so 5 seconds is an upper bound, not a
    // delay.
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &wait), 1);
    SOCKET server = accept(listener, nullptr, nullptr);
    EXPECT_NE(server, INVALID_SOCKET);
    for (SOCKET s : {listener, client, server})
        closesocket(s);
    for (int fd : filler)
        ::close(fd);
}

} // namespace
