/*
 * Exercises the Win32-style port calls on one end of a pseudo-terminal while the test works the
 * other end, pty.master, with plain read, write and poll. Every test makes its own Pty and opens
 * the port by its name. Bytes cross asynchronously, so a test polls the count from Queued, or its
 * own end, until they have arrived. The hang-up tests close the master and then expect the port
 * calls to fail.
 */
#include "SerialTestSupport.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

using namespace serialtest;

TEST(PseudoTerminal, OpensRawAndExclusivelyAndMovesBytesBothWays) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    HANDLE port = OpenPort(pty.name);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // The first handle still owns the device, so a second open is refused. The error code is read
    // before another port call can replace it.
    EXPECT_EQ(OpenPort(pty.name), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);

    // The state is read first so that fields the test leaves alone keep the values the port
    // reported. The same dcb then carries through all the changes below.
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = 115200;
    dcb.ByteSize = 8;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fOutxCtsFlow = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    EXPECT_TRUE(SetCommState(port, &dcb));
    dcb.BaudRate = 12345; // no such line speed
    EXPECT_FALSE(SetCommState(port, &dcb));
    // The refused speed has to be replaced, since dcb still holds it. Success here also shows that
    // a refused state does not block later ones.
    dcb.BaudRate = 9600;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = 0;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    EXPECT_TRUE(SetCommState(port, &dcb));
    // A pseudo-terminal has no modem lines: those calls fail on their own.
    DWORD status = 0;
    EXPECT_FALSE(GetCommModemStatus(port, &status));
    EXPECT_FALSE(EscapeCommFunction(port, SETDTR));
    EXPECT_TRUE(PurgeComm(port, PURGE_TXCLEAR | PURGE_RXCLEAR));

    // Raw: line endings and control characters pass untouched.
    const char sent[] = "a\r\nb\x03\x7f\x04";
    // The "- 1" leaves out the terminating zero, so seven bytes travel. A terminal that is not raw
    // could turn \r into \n, or take \x03 as interrupt, \x7f as erase and \x04 as end of input.
    ASSERT_EQ(::write(pty.master, sent, sizeof sent - 1), (ssize_t)(sizeof sent - 1));
    ASSERT_TRUE(fwtest::WaitUntil([&] { return Queued(port) == sizeof sent - 1; }));
    char buffer[32];
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(port, buffer, sizeof sent - 1, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), std::string(sent, sizeof sent - 1));

    // With output processing on, "\n" would reach the master as "\r\n": four bytes instead of
    // three.
    ASSERT_TRUE(WriteFile(port, "x\ny", 3, &n, nullptr));
    EXPECT_EQ(n, 3u);
    std::string got;
    // The poll has a zero time-out so that a look does not block. Pieces add up in got, because
    // the three bytes need not arrive in one read.
    ASSERT_TRUE(fwtest::WaitUntil([&] {
        char c[8];
        pollfd p{pty.master, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0) {
            ssize_t r = ::read(pty.master, c, sizeof c);
            if (r > 0)
                got.append(c, r);
        }
        return got.size() >= 3;
    }));
    EXPECT_EQ(got, "x\ny");
    CloseHandle(port);
    // Closed, so free for the next owner.
    port = OpenPort(pty.name);
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
    CloseHandle(port);
}

TEST(PseudoTerminal, BytesArrivingAfterAnEmptyLookAreCounted) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    HANDLE port = OpenPort(pty.name);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // An interval of MAXDWORD with zero totals makes a read return at once with what is queued, so
    // a wrong count shows up as short data, not as a hang.
    SetTimeouts(port, MAXDWORD, 0, 0);
    for (size_t size : {1u, 5u, 300u}) {
        // This is the empty look itself. It holds on each pass because the read at the end of the
        // previous pass took the whole batch.
        ASSERT_EQ(Queued(port), 0u);
        const std::string sent(size, 'q');
        ASSERT_EQ(::write(pty.master, sent.data(), size), static_cast<ssize_t>(size));
        EXPECT_TRUE(fwtest::WaitUntil([&] { return Queued(port) == size; })) << size;
        std::string got(size, '\0');
        DWORD n = 0;
        ASSERT_TRUE(ReadFile(port, got.data(), static_cast<DWORD>(size), &n, nullptr));
        EXPECT_EQ(got.substr(0, n), sent);
    }
    CloseHandle(port);
}

TEST(PseudoTerminal, HangUpFailsTheStatusQueryAndWakesAReader) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    HANDLE port = OpenPort(pty.name);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // With all time-outs zero the read waits without limit, so only the hang-up can end it.
    SetTimeouts(port, 0, 0, 0);
    EXPECT_EQ(Queued(port), 0u);
    std::atomic<bool> returned{false};
    BOOL readOk = TRUE;
    std::thread reader([&] {
        char c[4];
        DWORD n;
        readOk = ReadFile(port, c, sizeof c, &n, nullptr);
        returned = true;
    });
    // Nothing makes sure that the reader is already inside ReadFile here. The read has to fail
    // whether it began before or after the hang-up.
    pty.CloseMaster();
    EXPECT_TRUE(fwtest::WaitUntil([&] { return returned.load(); }));
    reader.join();
    EXPECT_FALSE(readOk);
    COMSTAT status{};
    DWORD errors = 0;
    EXPECT_FALSE(ClearCommError(port, &errors, &status));
    CloseHandle(port);
    // The device is gone: it cannot be opened again.
    EXPECT_EQ(OpenPort(pty.name), INVALID_HANDLE_VALUE);
}

// While input flows the query takes another way: a hang-up right after a look that found input fails
// the next query too.
TEST(PseudoTerminal, HangUpAfterALookThatFoundInputFailsTheQuery) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    HANDLE port = OpenPort(pty.name);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    ASSERT_EQ(::write(pty.master, "hello", 5), 5);
    ASSERT_TRUE(fwtest::WaitUntil([&] { return Queued(port) == 5; }));
    pty.CloseMaster();
    COMSTAT status{};
    DWORD errors = 0;
    // The five bytes are still unread, and the query may succeed for a moment after the close, so
    // it is repeated until it fails.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return !ClearCommError(port, &errors, &status); }));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    CloseHandle(port);
}

TEST(PseudoTerminal, PortCallsRefuseClosedHandlesAndOtherKinds) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    HANDLE port = OpenPort(pty.name);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    COMSTAT status{};
    DWORD errors = 0, n = 0;
    char c = 0;
    // One handle is live but belongs to an event, the other is null; both must give the same
    // error.
    for (HANDLE wrong : {event, static_cast<HANDLE>(nullptr)}) {
        SetLastError(0);
        EXPECT_FALSE(ClearCommError(wrong, &errors, &status));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(ReadFile(wrong, &c, 1, &n, nullptr));
    }
    // A success on the open port first ties the failure below to the close.
    EXPECT_TRUE(ClearCommError(port, &errors, &status));
    ASSERT_TRUE(CloseHandle(port));
    SetLastError(0);
    EXPECT_FALSE(ClearCommError(port, &errors, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(CloseHandle(event));
}
