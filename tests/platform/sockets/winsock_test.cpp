/*
 * Checks the Winsock calls over real loopback sockets: their results, the error codes they leave
 * behind, and what becomes of a handle once it is closed. A global environment starts the library
 * before the first test, and the last test stops and restarts it for itself. Many tests take a
 * connected TCP pair that closes its own sockets, so a test that closes one end must mark that
 * member invalid. Results that depend on delivery between the two ends are polled for.
 */
#include "platform/sockets/SocketTestSupport.h"
#include "support/Wait.h"

#include <winsock2.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using fwtest::ConnectToLoopback;
using fwtest::ListenOnLoopback;
using fwtest::LoopbackAddress;

// The initialiser runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new fwtest::SocketsEnvironment);

// A connected pair over loopback: a client and the server's accepted end.
struct Connection {
    SOCKET listener = INVALID_SOCKET;
    SOCKET client = INVALID_SOCKET;
    SOCKET server = INVALID_SOCKET;
    // One thread can do both ends, because connect completes against the listen queue before
    // accept is called. Nothing is asserted here; a failed step leaves INVALID_SOCKET in its
    // member, and the tests check server before they go on.
    Connection() {
        u_short port = 0;
        listener = ListenOnLoopback(&port);
        client = ConnectToLoopback(port);
        server = accept(listener, nullptr, nullptr);
    }
    ~Connection() {
        // A member that a test closed or took over holds INVALID_SOCKET and is skipped, so no
        // handle is closed twice.
        for (SOCKET s : {listener, client, server})
            if (s != INVALID_SOCKET)
                closesocket(s);
    }
};

// The second socket is opened right after the first is closed, when a plain descriptor number
// would probably be handed out again. The handles must differ, so that a stale one gives
// WSAENOTSOCK and does not act on the newer socket.
TEST(Winsock, ClosedSocketHandleIsDeadAndNotReused) {
    SOCKET first = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(first, INVALID_SOCKET);
    EXPECT_EQ(closesocket(first), 0);
    SOCKET second = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(second, INVALID_SOCKET);
    EXPECT_NE(first, second);
    u_long on = 1;
    EXPECT_EQ(ioctlsocket(first, FIONBIO, &on), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(first), SOCKET_ERROR);
    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(closesocket(second), 0);
}

// Each call has one argument that does not fit, and each kind of misfit has its own code: the
// address family, the socket type, and a protocol that does not belong to the type.
TEST(Winsock, UnsupportedKindsAreRefused) {
    EXPECT_EQ(socket(23, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(socket(AF_INET, 3, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, IPPROTO_UDP), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEPROTONOSUPPORT);
}

TEST(Winsock, TcpLoopbackCarriesBytesBothWaysAndNamesThePeer) {
    u_short port = 0;
    SOCKET listener = ListenOnLoopback(&port);
    ASSERT_NE(listener, INVALID_SOCKET);
    ASSERT_NE(port, 0);
    SOCKET client = ConnectToLoopback(port);
    ASSERT_NE(client, INVALID_SOCKET);
    sockaddr_in peer{};
    int length = sizeof(peer);
    // The length goes in as the size of the buffer and comes back as the size of the address
    // written.
    SOCKET server = accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
    ASSERT_NE(server, INVALID_SOCKET);
    EXPECT_EQ(length, static_cast<int>(sizeof(sockaddr_in)));
    EXPECT_EQ(peer.sin_family, AF_INET);
    EXPECT_STREQ(inet_ntoa(peer.sin_addr), "127.0.0.1");
    // The client never bound a port, so connect chose one for it; the server must see that same
    // number.
    EXPECT_EQ(ntohs(peer.sin_port), fwtest::LocalPort(client));

    EXPECT_EQ(send(client, "hello", 5, 0), 5);
    char buffer[16] = {};
    EXPECT_EQ(recv(server, buffer, sizeof(buffer), 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(send(server, "ok", 2, 0), 2);
    EXPECT_EQ(recv(client, buffer, sizeof(buffer), 0), 2);

    // A peer that closes reads as 0 bytes.
    EXPECT_EQ(closesocket(client), 0);
    EXPECT_EQ(recv(server, buffer, sizeof(buffer), 0), 0);
    closesocket(server);
    closesocket(listener);
}

// One socket goes through three states: non-blocking, blocking with a timeout, and holding data.
// Nothing is sent before the last, so both receives find it empty.
TEST(Winsock, NonBlockingAndTimedReceivesReportTheirCodes) {
    Connection pair;
    ASSERT_NE(pair.server, INVALID_SOCKET);
    char buffer[8];
    u_long on = 1;
    ASSERT_EQ(ioctlsocket(pair.server, FIONBIO, &on), 0);
    EXPECT_EQ(recv(pair.server, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    u_long off = 0;
    // The socket must block again first; in non-blocking mode the receive would fail at once and
    // the timeout would never be reached.
    ASSERT_EQ(ioctlsocket(pair.server, FIONBIO, &off), 0);
    // Winsock takes this option as a DWORD of milliseconds, not as a timeval, and must give the
    // same 20 back.
    DWORD timeout = 20;
    ASSERT_EQ(setsockopt(pair.server, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
                         sizeof(timeout)),
              0);
    EXPECT_EQ(recv(pair.server, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAETIMEDOUT);
    DWORD read = 0;
    int length = sizeof(read);
    EXPECT_EQ(getsockopt(pair.server, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&read), &length), 0);
    EXPECT_EQ(read, 20u);
    // Bytes queued are counted.
    ASSERT_EQ(send(pair.client, "abc", 3, 0), 3);
    u_long queued = 0;
    // The bytes may arrive a moment after send returns, so the count is asked for again until it
    // is exactly 3.
    EXPECT_TRUE(
        fwtest::WaitUntil([&] { return ioctlsocket(pair.server, FIONREAD, &queued) == 0 && queued == 3; }));
}

TEST(Winsock, BlockingSendTakesTheWholeBuffer) {
    Connection pair;
    ASSERT_NE(pair.server, INVALID_SOCKET);
    // 8 << 20 is 8388608 bytes, meant to be more than the socket buffers hold, so that send has to
    // wait for the reader and must still report the full count.
    std::vector<char> data(8 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    std::vector<char> received;
    // The reader needs its own thread: send blocks this one until enough has been taken out at the
    // other end. The loop also ends on an error or a closed peer, so join cannot hang on those.
    std::thread reader([&] {
        char buffer[65536];
        while (received.size() < data.size()) {
            int n = recv(pair.server, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            received.insert(received.end(), buffer, buffer + n);
        }
    });
    EXPECT_EQ(send(pair.client, data.data(), static_cast<int>(data.size()), 0),
              static_cast<int>(data.size()));
    // The reader fills the vector without a lock, so it may be compared only after the join.
    reader.join();
    EXPECT_TRUE(received == data);
}

// On POSIX systems, writing to a connection the peer has dropped can raise SIGPIPE, which by
// default ends the process. Reaching the checks at the end shows that the failure came back as a
// return value.
TEST(Winsock, SendToAPeerThatIsGoneFailsWithoutASignal) {
    Connection pair;
    ASSERT_NE(pair.server, INVALID_SOCKET);
    closesocket(pair.server);
    pair.server = INVALID_SOCKET;
    // The first send may still be taken; a later one meets the reset.
    std::vector<char> data(65536, 'x');
    int result = 0;
    EXPECT_TRUE(fwtest::WaitUntil([&] {
        result = send(pair.client, data.data(), static_cast<int>(data.size()), 0);
        return result == SOCKET_ERROR;
    }));
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

// Each blocking call on a socket, and the socket it blocks on.
struct BlockingCase {
    // Names the test instance and also chooses the socket: "accept" gets the listener, other
    // stream cases get the server end.
    const char* name;
    // Returns what the call returned. The accept case maps its SOCKET to -1 or 0, so that one
    // comparison with SOCKET_ERROR fits all cases.
    std::function<int(SOCKET)> call;
    // True for a call that needs a bound UDP socket in place of one from the TCP pair.
    bool datagram;
};

// GoogleTest finds this by its name and uses it to print the parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const BlockingCase& c, std::ostream* out) {
    *out << c.name;
}

class ClosingWakes : public ::testing::TestWithParam<BlockingCase> {};

// A second thread blocks in the call while this one closes the socket under it. The call must then
// return SOCKET_ERROR with WSAEINTR, rather than stay blocked.
TEST_P(ClosingWakes, BlockedCallReturnsWhenTheSocketIsClosed) {
    const BlockingCase& c = GetParam();
    Connection pair;
    SOCKET target;
    if (c.datagram) {
        target = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address = LoopbackAddress(0);
        ASSERT_EQ(bind(target, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    } else {
        // The chosen socket is taken out of the pair, because the test closes it and the pair's
        // destructor must not close it again.
        target = std::string(c.name) == "accept" ? pair.listener : pair.server;
        if (target == pair.listener)
            pair.listener = INVALID_SOCKET;
        else
            pair.server = INVALID_SOCKET;
    }
    ASSERT_NE(target, INVALID_SOCKET);
    std::atomic<bool> returned{false};
    std::atomic<int> result{0};
    std::atomic<int> error{0};
    std::thread blocked([&] {
        result = c.call(target);
        // Winsock keeps the last error per thread, so it has to be read here and not in the main
        // thread.
        error = WSAGetLastError();
        // Set last, so that whoever sees it true also finds the result and the error stored.
        returned = true;
    });
    // The call is given time to block; it must not return by itself.
    EXPECT_FALSE(fwtest::WaitUntil([&] { return returned.load(); }, std::chrono::milliseconds(100)));
    EXPECT_EQ(closesocket(target), 0);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return returned.load(); }));
    blocked.join();
    EXPECT_EQ(result.load(), SOCKET_ERROR);
    EXPECT_EQ(error.load(), WSAEINTR);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ClosingWakes,
    ::testing::Values(
        BlockingCase{"accept",
                     [](SOCKET s) { return accept(s, nullptr, nullptr) == INVALID_SOCKET ? -1 : 0; }, false},
        BlockingCase{"recv",
                     [](SOCKET s) {
                         char b[4];
                         return recv(s, b, 4, 0);
                     },
                     false},
        BlockingCase{"recvfrom",
                     [](SOCKET s) {
                         char b[4];
                         sockaddr_in from{};
                         int length = sizeof(from);
                         return recvfrom(s, b, 4, 0, reinterpret_cast<sockaddr*>(&from), &length);
                     },
                     true},
        BlockingCase{"select",
                     [](SOCKET s) {
                         fd_set set;
                         FD_ZERO(&set);
                         FD_SET(s, &set);
                         // With a null timeout select waits without limit, so only the close can
                         // end this call.
                         return select(0, &set, nullptr, nullptr, nullptr);
                     },
                     false}),
    [](const ::testing::TestParamInfo<BlockingCase>& info) { return std::string(info.param.name); });

// The numbers here are not open sockets; the macros only edit a count and an array. Adding 10, 20,
// 10, 30 stores three entries, as the second 10 is a duplicate. Removing 10 moves the others down,
// to 20 and 30.
TEST(Winsock, SetMacrosKeepTheWindowsForm) {
    fd_set set;
    FD_ZERO(&set);
    EXPECT_EQ(set.fd_count, 0u);
    FD_SET(SOCKET(10), &set);
    FD_SET(SOCKET(20), &set);
    FD_SET(SOCKET(10), &set);
    FD_SET(SOCKET(30), &set);
    EXPECT_EQ(set.fd_count, 3u);
    FD_CLR(SOCKET(10), &set);
    EXPECT_EQ(set.fd_count, 2u);
    EXPECT_EQ(set.fd_array[0], SOCKET(20));
    EXPECT_EQ(set.fd_array[1], SOCKET(30));
    EXPECT_TRUE(FD_ISSET(SOCKET(30), &set));
    EXPECT_FALSE(FD_ISSET(SOCKET(10), &set));
    // Two entries are left and a hundred more are offered. The count must stop at FD_SETSIZE, with
    // the surplus dropped and not written past the array.
    for (SOCKET s = 100; s < 200; ++s)
        FD_SET(s, &set);
    EXPECT_EQ(set.fd_count, static_cast<u_int>(FD_SETSIZE));
}

TEST(Winsock, SelectKeepsOnlyTheReadySockets) {
    Connection a;
    Connection b;
    ASSERT_NE(a.server, INVALID_SOCKET);
    ASSERT_NE(b.server, INVALID_SOCKET);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(a.server, &set);
    FD_SET(b.server, &set);
    timeval shortWait{0, 1000};
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &shortWait), 0);
    // A timeout empties the set, so it has to be filled again before the next call.
    EXPECT_EQ(set.fd_count, 0u);

    ASSERT_EQ(send(b.client, "x", 1, 0), 1);
    FD_ZERO(&set);
    FD_SET(a.server, &set);
    FD_SET(b.server, &set);
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(a.client, &writable);
    timeval wait{5, 0};
    // The result adds up the ready sockets of all sets: b.server has a byte to read and a.client
    // can be written to, which makes 2. a.server has nothing to read and is removed from its set.
    EXPECT_EQ(select(0, &set, &writable, nullptr, &wait), 2);
    EXPECT_EQ(set.fd_count, 1u);
    EXPECT_TRUE(FD_ISSET(b.server, &set));
    EXPECT_TRUE(FD_ISSET(a.client, &writable));

    // No socket at all, or a dead one, is refused.
    FD_ZERO(&set);
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &wait), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    SOCKET dead = socket(AF_INET, SOCK_STREAM, 0);
    closesocket(dead);
    FD_SET(dead, &set);
    EXPECT_EQ(select(0, &set, nullptr, nullptr, &wait), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(Winsock, PollReportsEachSocketAndMarksDeadOnes) {
    Connection a;
    ASSERT_NE(a.server, INVALID_SOCKET);
    SOCKET dead = socket(AF_INET, SOCK_STREAM, 0);
    closesocket(dead);
    ASSERT_EQ(send(a.client, "x", 1, 0), 1);
    // One socket with data, one open but idle, and one already closed. The closed one counts as
    // reported, so the expected result is 2, not 1.
    WSAPOLLFD fds[3] = {{a.server, POLLRDNORM, 0}, {a.client, POLLRDNORM, 0}, {dead, POLLRDNORM, 0}};
    // The dead entry can make the call return at once, before the byte has arrived, so it is
    // repeated until both entries are reported.
    EXPECT_TRUE(
        fwtest::WaitUntil([&] { return WSAPoll(fds, 3, 1000) == 2 && fds[0].revents == POLLRDNORM; }));
    EXPECT_EQ(fds[1].revents, 0);
    EXPECT_EQ(fds[2].revents, POLLNVAL);
}

TEST(Winsock, DatagramsCarryTheirSenderAndTooLongOnesAreReported) {
    SOCKET receiver = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in address = LoopbackAddress(0);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    sockaddr_in target = LoopbackAddress(fwtest::LocalPort(receiver));
    // The sender is not bound, so this first sendto gives it a local port, the one the receiver
    // must see as the source.
    EXPECT_EQ(sendto(sender, "datagram", 8, 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)), 8);
    char buffer[16] = {};
    sockaddr_in from{};
    int fromLength = sizeof(from);
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength),
              8);
    EXPECT_EQ(std::string(buffer, 8), "datagram");
    EXPECT_EQ(ntohs(from.sin_port), fwtest::LocalPort(sender));
    EXPECT_STREQ(inet_ntoa(from.sin_addr), "127.0.0.1");

    EXPECT_EQ(sendto(sender, "0123456789", 10, 0, reinterpret_cast<sockaddr*>(&target), sizeof(target)), 10);
    // Ten bytes do not fit into four: the call fails, yet the first four are still delivered to
    // the buffer.
    EXPECT_EQ(recvfrom(receiver, buffer, 4, 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    closesocket(receiver);
    closesocket(sender);
}

TEST(Winsock, ListeningPortIsFreeRightAfterCloseButNotWhileInUse) {
    u_short port = 0;
    SOCKET first = ListenOnLoopback(&port);
    ASSERT_NE(first, INVALID_SOCKET);
    // A served connection leaves the port in TIME_WAIT on the server's side.
    SOCKET client = ConnectToLoopback(port);
    SOCKET served = accept(first, nullptr, nullptr);
    // The accepted end closes before the client, because the side that closes first is the one
    // that keeps TIME_WAIT.
    closesocket(served);
    closesocket(client);

    SOCKET second = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = LoopbackAddress(port);
    // The first listener is still open, so its port must be refused.
    ASSERT_EQ(bind(second, reinterpret_cast<sockaddr*>(&address), sizeof(address)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    closesocket(second);

    closesocket(first);
    SOCKET again = socket(AF_INET, SOCK_STREAM, 0);
    // A plain POSIX bind can fail while an old connection on the port is in TIME_WAIT; here it
    // must succeed as soon as the listener is closed.
    EXPECT_EQ(bind(again, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_EQ(listen(again, 5), 0);
    closesocket(again);
}

TEST(Winsock, AddressTextsAndByteOrder) {
    struct Case {
        const char* text;
        u_long expected;
    };
    for (const Case& c :
         {Case{"127.0.0.1", htonl(0x7f000001)}, Case{"10.1.2.3", htonl(0x0a010203)},
          Case{"not an address", INADDR_NONE}, Case{"", INADDR_NONE}, Case{"1.2.3.256", INADDR_NONE}})
        EXPECT_EQ(inet_addr(c.text), c.expected) << c.text;
    EXPECT_EQ(inet_addr(nullptr), static_cast<u_long>(INADDR_NONE));
    in_addr address;
    address.s_addr = htonl(0xc0a80001);
    EXPECT_STREQ(inet_ntoa(address), "192.168.0.1");
    // The first byte in memory is the first part of the dotted text, here 0xc0 or 192.
    EXPECT_EQ(address.S_un.S_un_b.s_b1, 192);
    // These values hold on a little-endian machine, where both calls reverse the bytes.
    EXPECT_EQ(htons(0x1234), 0x3412);
    EXPECT_EQ(htonl(0x12345678), 0x78563412u);
}

TEST(Winsock, HostNamesResolveAndDottedAddressesResolveToThemselves) {
    hostent* host = gethostbyname("127.0.0.1");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    ASSERT_NE(host->h_addr_list[0], nullptr);
    in_addr first;
    // The address is already in network order and is copied as it is. The hostent belongs to the
    // library and is not freed here.
    std::memcpy(&first, host->h_addr, sizeof(first));
    EXPECT_STREQ(inet_ntoa(first), "127.0.0.1");
    EXPECT_NE(gethostbyname("localhost"), nullptr);
}

// Startups are counted, so one cleanup balances the environment's single startup and really stops
// the library.
TEST(Winsock, NothingWorksBeforeStartup) {
    // The environment started the library once; take it down for this test only.
    ASSERT_EQ(WSACleanup(), 0);
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    WSADATA data;
    // Puts back the startup that the environment's TearDown will release, and that tests run after
    // this one rely on.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(2, 2));
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, INVALID_SOCKET);
    closesocket(s);
}

} // namespace
