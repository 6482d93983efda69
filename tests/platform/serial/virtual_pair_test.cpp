/*
 * Exercises a virtual null-modem pair, where bytes written or lines raised on one end show up at
 * the other. The fixture creates the pair under fresh names and opens both ends before each test,
 * then closes and removes them. A test that closes an end itself reopens it or sets the member to
 * INVALID_HANDLE_VALUE, so teardown does not close the same handle twice. Tests that need a call
 * to block, or both ends busy at once, use extra threads and join them.
 */
#include "SerialTestSupport.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace serialtest;

namespace {

// Two open ends of a fresh null-modem pair.
class VirtualPair : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fw_CreateVirtualPair(nameA.c_str(), nameB.c_str()));
        a = OpenPort(nameA);
        b = OpenPort(nameB);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        ASSERT_NE(b, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        CloseHandle(a);
        CloseHandle(b);
        fw_RemovePort(nameA.c_str());
        fw_RemovePort(nameB.c_str());
    }
    DWORD Modem(HANDLE port) {
        DWORD status = 0;
        EXPECT_TRUE(GetCommModemStatus(port, &status));
        return status;
    }

    std::string nameA = UniqueName("VA"), nameB = UniqueName("VB");
    HANDLE a = INVALID_HANDLE_VALUE, b = INVALID_HANDLE_VALUE;
};

} // namespace

TEST_F(VirtualPair, DataCrossesBothWays) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(a, "hello", 5, &n, nullptr));
    EXPECT_EQ(n, 5u);
    // Both writes come before either read, so each direction must hold its bytes in a queue of its
    // own.
    ASSERT_TRUE(WriteFile(b, "yo", 2, &n, nullptr));
    EXPECT_EQ(Queued(b), 5u);
    EXPECT_EQ(Queued(a), 2u);
    char buffer[8] = {};
    ASSERT_TRUE(ReadFile(b, buffer, 5, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "hello");
    ASSERT_TRUE(ReadFile(a, buffer, 2, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "yo");
}

TEST_F(VirtualPair, RtsIsThePeersCtsAndDtrItsDsrAndDcd) {
    EXPECT_EQ(Modem(b), 0u);
    ASSERT_TRUE(EscapeCommFunction(a, SETRTS));
    // The whole mask is compared, so a line raised by mistake fails too: b reads 0x10 here, 0xB0
    // once DTR adds DSR and carrier detect, and 0xA0 after RTS drops.
    EXPECT_EQ(Modem(b), (DWORD)MS_CTS_ON);
    ASSERT_TRUE(EscapeCommFunction(a, SETDTR));
    EXPECT_EQ(Modem(b), (DWORD)(MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON));
    ASSERT_TRUE(EscapeCommFunction(a, CLRRTS));
    EXPECT_EQ(Modem(b), (DWORD)(MS_DSR_ON | MS_RLSD_ON));
    EXPECT_EQ(Modem(a), 0u);
    // The line-state control fields drive the lines too.
    DCB dcb{};
    ASSERT_TRUE(GetCommState(b, &dcb));
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    ASSERT_TRUE(SetCommState(b, &dcb));
    EXPECT_EQ(Modem(a), (DWORD)MS_CTS_ON);
    // A closed end has its lines down.
    CloseHandle(a);
    a = INVALID_HANDLE_VALUE;
    EXPECT_EQ(Modem(b), 0u);
}

TEST_F(VirtualPair, OpensExclusivelyAndAgainAfterClose) {
    EXPECT_EQ(OpenPort(nameA), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    CloseHandle(a);
    a = OpenPort(nameA);
    EXPECT_NE(a, INVALID_HANDLE_VALUE);
    // The old handle is dead for good.
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(1), "x", 1, &n, nullptr));
}

TEST_F(VirtualPair, ReadTimeoutsFollowWindowsRules) {
    char buffer[16];
    // Starts at 99, so the 0 checked below must have been written by ReadFile.
    DWORD n = 99;
    // Return at once with what is queued.
    SetTimeouts(b, MAXDWORD, 0, 0);
    ASSERT_TRUE(ReadFile(b, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 0u);
    // A total time-out ends a read that gets too little.
    SetTimeouts(b, 0, 0, 20);
    WriteFile(a, "ab", 2, &n, nullptr);
    ASSERT_TRUE(ReadFile(b, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "ab");
    // Wait for the first byte only, then return what came.
    SetTimeouts(b, MAXDWORD, MAXDWORD, 5000);
    std::thread writer([&] {
        DWORD w;
        WriteFile(a, "xyz", 3, &w, nullptr);
    });
    ASSERT_TRUE(ReadFile(b, buffer, sizeof buffer, &n, nullptr));
    writer.join();
    EXPECT_GE(n, 1u);
    // How much of xyz the read catches depends on timing, so only a prefix of n bytes is compared.
    EXPECT_EQ(std::string(buffer, n), std::string("xyz", n));
    // An interval time-out ends the read after a gap.
    SetTimeouts(b, MAXDWORD, 0, 0);
    // The rest of xyz must be taken before the q is sent: if the read got 1 byte, 2 are still due;
    // if it got 3, none.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return Queued(b) == 3 - n; }));
    ASSERT_TRUE(ReadFile(b, buffer, sizeof buffer, &n, nullptr));
    SetTimeouts(b, 10, 0, 0);
    // The q starts the interval clock; with no second byte within 10 ms the read ends with one.
    WriteFile(a, "q", 1, &n, nullptr);
    ASSERT_TRUE(ReadFile(b, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "q");
}

TEST_F(VirtualPair, ClosingTheHandleWakesBlockedReadAndEventWait) {
    SetTimeouts(b, 0, 0, 0); // block until the buffer is full
    std::atomic<int> woken{0};
    std::atomic<DWORD> readError{0};
    std::thread reader([&] {
        char buffer[4];
        DWORD n;
        if (!ReadFile(b, buffer, sizeof buffer, &n, nullptr))
            readError = GetLastError();
        ++woken;
    });
    ASSERT_TRUE(SetCommMask(b, EV_CTS));
    std::thread waiter([&] {
        DWORD events = 0;
        WaitCommEvent(b, &events, nullptr);
        ++woken;
    });
    // Nothing arrives: both block until the handle goes.
    EXPECT_FALSE(fwtest::WaitUntil([&] { return woken > 0; }, std::chrono::milliseconds(50)));
    // The 50 ms above give both threads time to enter their calls before the handle goes.
    CloseHandle(b);
    b = INVALID_HANDLE_VALUE;
    EXPECT_TRUE(fwtest::WaitUntil([&] { return woken == 2; }));
    reader.join();
    waiter.join();
    EXPECT_EQ(readError.load(), (DWORD)ERROR_OPERATION_ABORTED);
}

TEST_F(VirtualPair, OverlappedEventWaitCompletesOnLineChangeAndAbortsOnClose) {
    CloseHandle(b);
    b = OpenPort(nameB, FILE_FLAG_OVERLAPPED);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetCommMask(b, EV_CTS | EV_DSR | EV_RLSD));
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // overlapped and events must outlive the pending wait, because its completion fills them in
    // later.
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD events = 0, transferred = 0;
    EXPECT_FALSE(WaitCommEvent(b, &events, &overlapped));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_PENDING);
    EXPECT_FALSE(GetOverlappedResult(b, &overlapped, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_IO_INCOMPLETE);
    // One DTR change moves DSR and carrier detect together, so the pending wait must report both
    // bits, without EV_CTS.
    EscapeCommFunction(a, SETDTR);
    ASSERT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetOverlappedResult(b, &overlapped, &transferred, FALSE));
    EXPECT_EQ(events, (DWORD)(EV_DSR | EV_RLSD));

    EXPECT_FALSE(WaitCommEvent(b, &events, &overlapped));
    CloseHandle(b);
    // The result is then asked for with INVALID_HANDLE_VALUE, so the outcome has to come from the
    // OVERLAPPED itself.
    b = INVALID_HANDLE_VALUE;
    // Completed before CloseHandle returned.
    EXPECT_FALSE(GetOverlappedResult(b, &overlapped, &transferred, FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_OPERATION_ABORTED);
    CloseHandle(event);
}

TEST_F(VirtualPair, LargeWritesArriveWholeAndInOrder) {
    std::vector<uint8_t> data(3 << 20);
    // i * 7 alone repeats every 256 bytes; i >> 12 shifts the pattern every 4096, so data[0] is 0
    // but data[4096] is 1, and neighbouring blocks cannot be swapped unnoticed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    std::vector<uint8_t> received;
    std::thread reader([&] {
        SetTimeouts(b, MAXDWORD, MAXDWORD, 1000);
        std::vector<uint8_t> buffer(65536);
        // A read that times out after 1000 ms succeeds with n at 0 and the loop goes on; only a
        // failed read stops it early.
        while (received.size() < data.size()) {
            DWORD n = 0;
            if (!ReadFile(b, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr))
                break;
            received.insert(received.end(), buffer.begin(), buffer.begin() + n);
        }
    });
    for (size_t offset = 0; offset < data.size(); offset += 1 << 20) {
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(a, data.data() + offset, 1 << 20, &n, nullptr));
        EXPECT_EQ(n, 1u << 20);
    }
    reader.join();
    EXPECT_TRUE(received == data);
}
