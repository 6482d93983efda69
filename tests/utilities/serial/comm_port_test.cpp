/*
 * Drives CCommPort against three kinds of far end: a fake port that logs the calls made to it and
 * can be told to fail them, a virtual pair of connected ports, and a pseudo-terminal. The fake
 * shows which system calls Open, SetDTR, SetRTS and Write make and in what order. The pair shows
 * how the lines of one port appear at the other and how the monitor thread starts and ends with
 * the port. Large transfers over the pair and the pseudo-terminal check that no byte is lost,
 * changed or moved.
 */
#include "utilities/CCommPort.h"

#include "platform/serial/SerialTestSupport.h"
#include "support/Wait.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using serialtest::UniqueName;

// Each test gets its own fake under a unique name. The fake has to exist before Open, which finds
// it through settings.PortName, and the port is closed before that name is removed.
class CommPortOnFake : public ::testing::Test {
protected:
    void SetUp() override {
        fake = fw_CreateFakePort(name.c_str());
        ASSERT_TRUE(fake);
        settings.PortName = name;
    }
    void TearDown() override {
        port.Close();
        fw_RemovePort(name.c_str());
    }
    // Clears the call log after opening, so that later counts cover only what the test itself
    // does.
    bool OpenAndForget() {
        bool ok = port.Open(settings);
        fake->ClearCalls();
        return ok;
    }

    std::string name = UniqueName("CPF");
    std::shared_ptr<fw::FakePort> fake;
    CommPortSettings settings;
    CCommPort port;
};

} // namespace

TEST_F(CommPortOnFake, OpenConfiguresThePortInOrder) {
    settings.InQueue = 2000;
    settings.OutQueue = 3000;
    settings.Timeouts = {1, 2, 3, 4, 5};
    ASSERT_TRUE(port.Open(settings));
    EXPECT_NE(port.m_hPort, INVALID_HANDLE_VALUE);
    std::vector<std::string> order;
    for (const auto& call : fake->Calls())
        order.push_back(call.function);
    // The first SetCommState sets up the line. The two later pairs come from raising DTR and then
    // RTS, which are both on by default: each updates the stored line state and then drives the
    // line itself. The purge comes last.
    std::vector<std::string> expected = {
        "CreateFileA",  "GetCommState",       "SetCommState", "SetupComm",          "SetCommTimeouts",
        "SetCommState", "EscapeCommFunction", "SetCommState", "EscapeCommFunction", "PurgeComm"};
    EXPECT_EQ(order, expected);
    auto calls = fake->Calls();
    // The plain name gets the Windows device prefix before the first attempt to open it.
    EXPECT_EQ(calls[0].name, "\\\\.\\" + name);
    EXPECT_EQ(calls[3].argument, 2000u);
    EXPECT_EQ(calls[3].argument2, 3000u);
    EXPECT_EQ(calls[4].timeouts.ReadTotalTimeoutConstant, 3u);
    EXPECT_EQ(calls[4].timeouts.WriteTotalTimeoutConstant, 5u);
    EXPECT_EQ(calls[6].argument, (DWORD)SETDTR);
    EXPECT_EQ(calls[8].argument, (DWORD)SETRTS);
    EXPECT_EQ(calls[9].argument, (DWORD)(PURGE_TXCLEAR | PURGE_RXCLEAR));
    EXPECT_TRUE(fake->Dtr());
    EXPECT_TRUE(fake->Rts());
}

TEST_F(CommPortOnFake, LineStateFollowsTheRecord) {
    // Each row gives the settings first and the expected line state after them. Any parity other
    // than 0 turns parity checking on. The error character is used only when parity is on and the
    // character is not zero, so row one, with 0x3F but no parity, expects neither flag nor
    // character.
    struct Case {
        // The flow value works as two bits: 1 is the CTS and RTS handshake, 2 is XON/XOFF in both
        // directions, and 3 is both together.
        int parity, flow;
        char errorChar;
        // The XON and XOFF limits are a quarter of the input queue: 4096 / 4 = 1024 and 100 / 4 =
        // 25.
        int inQueue;
        DWORD fParity, fErrorChar, errorCharOut, cts, rtsControl, xon, limit;
    } cases[] = {
        {0, 0, 0x3F, 4096, 0, 0, 0, 0, RTS_CONTROL_DISABLE, 0, 1024},
        {2, 0, 0x3F, 4096, 1, 1, 0x3F, 0, RTS_CONTROL_DISABLE, 0, 1024},
        {1, 0, 0, 100, 1, 0, 0, 0, RTS_CONTROL_DISABLE, 0, 25},
        {0, 1, 0, 4096, 0, 0, 0, 1, RTS_CONTROL_HANDSHAKE, 0, 1024},
        {0, 2, 0, 4096, 0, 0, 0, 0, RTS_CONTROL_DISABLE, 1, 1024},
        {0, 3, 0, 4096, 0, 0, 0, 1, RTS_CONTROL_HANDSHAKE, 1, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "parity " << c.parity << " flow " << c.flow);
        settings.Parity = c.parity;
        settings.FlowControl = c.flow;
        settings.ErrorChar = c.errorChar;
        settings.InQueue = c.inQueue;
        settings.DtrOnOpen = false;
        settings.RtsOnOpen = false;
        settings.BaudRate = 19200;
        settings.DataBits = 7;
        settings.StopBits = 2;
        ASSERT_TRUE(port.Open(settings));
        // The first SetCommState is the configured line state; nothing changes it when both lines stay low.
        EXPECT_EQ(fake->CountCalls("SetCommState"), 1u);
        DCB dcb = fake->LastState();
        EXPECT_EQ(dcb.BaudRate, 19200u);
        EXPECT_EQ(dcb.ByteSize, 7);
        EXPECT_EQ(dcb.StopBits, 2);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.fBinary, 1u);
        EXPECT_EQ(dcb.fParity, c.fParity);
        EXPECT_EQ(dcb.fErrorChar, c.fErrorChar);
        // Going through unsigned char keeps a character above 0x7F from turning into a huge DWORD
        // by sign extension.
        EXPECT_EQ(static_cast<DWORD>(static_cast<unsigned char>(dcb.ErrorChar)), c.errorCharOut);
        EXPECT_EQ(dcb.fOutxCtsFlow, c.cts);
        EXPECT_EQ(dcb.fRtsControl, c.rtsControl);
        EXPECT_EQ(dcb.fOutX, c.xon);
        EXPECT_EQ(dcb.fInX, c.xon);
        EXPECT_EQ(dcb.fDtrControl, (DWORD)DTR_CONTROL_DISABLE);
        EXPECT_EQ(dcb.XonLim, c.limit);
        EXPECT_EQ(dcb.XoffLim, c.limit);
        // The two control characters are filled in for every flow mode, including those that don't
        // use them.
        EXPECT_EQ(dcb.XonChar, 0x11);
        EXPECT_EQ(dcb.XoffChar, 0x13);
        // Open refuses a port that is already open, so each row has to close it. Clearing the log
        // keeps the count of SetCommState calls at one for the next row.
        port.Close();
        fake->ClearCalls();
    }
}

TEST_F(CommPortOnFake, SetDtrTwiceWritesTheLineStateOnceAndTheLineTwice) {
    settings.DtrOnOpen = false;
    ASSERT_TRUE(OpenAndForget());
    port.SetDTR(true);
    port.SetDTR(true);
    // The second call finds DTR already enabled in the stored line state and skips SetCommState,
    // but it still drives the line.
    EXPECT_EQ(fake->CountCalls("SetCommState"), 1u);
    EXPECT_EQ(fake->CountCalls("EscapeCommFunction"), 2u);
    EXPECT_TRUE(fake->Dtr());
    EXPECT_EQ(port.m_dcb.fDtrControl, (DWORD)DTR_CONTROL_ENABLE);
}

TEST_F(CommPortOnFake, HandshakeOwnsRtsButNotDtr) {
    // With the handshake on, the driver controls RTS, so SetRTS must make no call at all and must
    // not replace the handshake setting. DTR is not part of the handshake and can still be
    // lowered.
    settings.FlowControl = 1;
    ASSERT_TRUE(OpenAndForget());
    port.SetRTS(false);
    EXPECT_EQ(fake->Calls().size(), 0u);
    EXPECT_EQ(port.m_dcb.fRtsControl, (DWORD)RTS_CONTROL_HANDSHAKE);
    port.SetDTR(false);
    EXPECT_EQ(fake->CountCalls("EscapeCommFunction"), 1u);
    EXPECT_EQ(fake->Calls().back().argument, (DWORD)CLRDTR);
    EXPECT_FALSE(fake->Dtr());
}

TEST_F(CommPortOnFake, PrefixedNameOpensUnderItsPlainName) {
    settings.PortName = "\\\\.\\" + name;
    ASSERT_TRUE(port.Open(settings));
    auto calls = fake->Calls();
    ASSERT_GE(calls.size(), 1u);
    // A name that already has the prefix is used as it is, without a second prefix in front.
    EXPECT_EQ(calls[0].name, settings.PortName);
}

TEST_F(CommPortOnFake, NameTooLongForTheDeviceBufferFailsOpen) {
    settings.PortName = std::string(300, 'C');
    EXPECT_FALSE(port.Open(settings));
    EXPECT_EQ(port.m_hPort, INVALID_HANDLE_VALUE);
    // The prefix has 4 characters, so the full name comes to 4 + 256 = 260 before its terminating
    // zero.
    settings.PortName = std::string(256, 'C'); // with the prefix, one byte more than the buffer holds
    EXPECT_FALSE(port.Open(settings));
    EXPECT_EQ(port.m_hPort, INVALID_HANDLE_VALUE);
}

TEST_F(CommPortOnFake, OpenOnAnOpenPortFailsAndKeepsTheHandle) {
    ASSERT_TRUE(port.Open(settings));
    HANDLE before = port.m_hPort;
    // The modem status is made non-zero first, because otherwise its reset by the refused Open
    // could not be seen.
    fake->SetModemStatus(MS_CTS_ON);
    BYTE lines[3];
    ASSERT_TRUE(port.GetModemLines(lines));
    EXPECT_EQ(port.m_modemStatus.load(), (DWORD)MS_CTS_ON);
    CommPortSettings other = settings;
    other.BaudRate = 300;
    EXPECT_FALSE(port.Open(other));
    EXPECT_EQ(port.m_hPort, before);
    // The refused Open still takes over the new settings and clears the modem status. Only the
    // handle stays as it was.
    EXPECT_EQ(port.m_settings.BaudRate, 300);
    EXPECT_EQ(port.m_modemStatus.load(), 0u);
}

TEST_F(CommPortOnFake, ModemLinesAreDcdCtsDsr) {
    // The value 7 is neither 0 nor 1, so it shows that a failed call leaves the caller's array
    // alone.
    BYTE lines[3] = {7, 7, 7};
    EXPECT_FALSE(port.GetModemLines(lines));
    EXPECT_EQ(lines[0], 7);
    ASSERT_TRUE(port.Open(settings));
    // RLSD is the Windows name for DCD. The ring signal is set as well, to show that it does not
    // leak into any of the three results.
    fake->SetModemStatus(MS_RLSD_ON | MS_DSR_ON | MS_RING_ON);
    ASSERT_TRUE(port.GetModemLines(lines));
    EXPECT_EQ(lines[0], 1);
    EXPECT_EQ(lines[1], 0);
    EXPECT_EQ(lines[2], 1);
    fake->FailCalls("GetCommModemStatus", 1);
    lines[0] = lines[1] = lines[2] = 9;
    EXPECT_FALSE(port.GetModemLines(lines));
    EXPECT_EQ(lines[1], 9);
}

TEST_F(CommPortOnFake, FailingConfigurationStepsCloseThePortButLineAndPurgeFailuresDoNot) {
    struct Case {
        const char* function;
        bool opens;
    } cases[] = {{"CreateFileA", false}, {"GetCommState", false},    {"SetCommState", false},
                 {"SetupComm", false},   {"SetCommTimeouts", false}, {"EscapeCommFunction", true},
                 {"PurgeComm", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // CreateFileA fails twice: under both names.
        fake->FailCalls(c.function, std::string(c.function) == "CreateFileA" ? 2 : 1);
        EXPECT_EQ(port.Open(settings), c.opens);
        EXPECT_EQ(port.m_hPort != INVALID_HANDLE_VALUE, c.opens);
        // When a step after CreateFileA fails, the handle already obtained has to be closed again,
        // or the device would stay in use.
        EXPECT_EQ(fake->IsOpen(), c.opens);
        fake->FailCalls(c.function, 0);
        port.Close();
        port.Close(); // harmless when closed
    }
}

TEST_F(CommPortOnFake, WriteReportsWhetherEveryByteWent) {
    EXPECT_FALSE(port.Write("abc", 3));
    ASSERT_TRUE(port.Open(settings));
    EXPECT_TRUE(port.Write("abc", 3));
    // The failed write must return false and leave nothing in the output, so only "abc" is found
    // below.
    fake->FailCalls("WriteFile", 1);
    EXPECT_FALSE(port.Write("def", 3));
    auto out = fake->TakeOutput();
    EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
}

namespace {

// Two connected ports, each opened with DTR and RTS low, so that a test starts from lines at rest
// and raises them one by one. Both are closed before their names are removed.
class CommPortOnPair : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fw_CreateVirtualPair(nameA.c_str(), nameB.c_str()));
        settingsA.PortName = nameA;
        settingsB.PortName = nameB;
        settingsA.DtrOnOpen = settingsA.RtsOnOpen = false;
        settingsB.DtrOnOpen = settingsB.RtsOnOpen = false;
    }
    void TearDown() override {
        a.Close();
        b.Close();
        fw_RemovePort(nameA.c_str());
        fw_RemovePort(nameB.c_str());
    }
    std::string nameA = UniqueName("CPA"), nameB = UniqueName("CPB");
    CommPortSettings settingsA, settingsB;
    CCommPort a, b;
};

bool Lines(CCommPort& port, BYTE dcd, BYTE cts, BYTE dsr) {
    // Filling the array with 9 makes sure that values left unwritten can't match an expected 0 or
    // 1.
    BYTE lines[3] = {9, 9, 9};
    return port.GetModemLines(lines) && lines[0] == dcd && lines[1] == cts && lines[2] == dsr;
}

} // namespace

// The pair is wired like a null modem cable: RTS on one side arrives as CTS on the other, and DTR
// arrives as both DSR and DCD.
TEST_F(CommPortOnPair, RtsShowsAsCtsAndDtrAsDsrAndDcd) {
    ASSERT_TRUE(a.Open(settingsA));
    ASSERT_TRUE(b.Open(settingsB));
    EXPECT_TRUE(Lines(b, 0, 0, 0));
    a.SetRTS(true);
    EXPECT_TRUE(Lines(b, 0, 1, 0));
    a.SetDTR(true);
    EXPECT_TRUE(Lines(b, 1, 1, 1));
    a.SetRTS(false);
    EXPECT_TRUE(Lines(b, 1, 0, 1));
}

TEST_F(CommPortOnPair, MonitorKeepsTheStatusAndEndsWithClose) {
    settingsB.Monitor = true;
    ASSERT_TRUE(a.Open(settingsA));
    // The same port object is opened three times, which would reveal a monitor thread or a status
    // left over from the round before.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(b.Open(settingsB));
        ASSERT_NE(b.m_monitorThread, nullptr);
        a.SetRTS(true);
        // The test polls because the monitor runs on a thread of its own, and a change may become
        // visible only a moment after the line moved.
        EXPECT_TRUE(fwtest::WaitUntil([&] { return Lines(b, 0, 1, 0); }));
        a.SetDTR(true);
        EXPECT_TRUE(fwtest::WaitUntil([&] { return Lines(b, 1, 1, 1); }));
        // Both lines go low again so that the next round starts from rest, as its first check
        // expects DCD and DSR at 0.
        a.SetRTS(false);
        a.SetDTR(false);
        EXPECT_TRUE(fwtest::WaitUntil([&] { return Lines(b, 0, 0, 0); }));
        b.Close();
        // Joined, not left running over a closed or reopened port.
        EXPECT_FALSE(b.m_monitorRunning.load());
        EXPECT_EQ(b.m_monitorThread, nullptr);
        // A closed port must refuse before it touches the array, which is null here.
        EXPECT_FALSE(b.GetModemLines(nullptr));
    }
}

namespace {

// Writes `total` bytes through the port 1 MiB at a time while `drain` collects them at the far end.
template <class Drain> void ExpectWholeAndInOrder(CCommPort& port, std::size_t total, Drain drain) {
    std::vector<uint8_t> data(total);
    // Alone, i * 131 repeats every 256 bytes and would hide a lost or swapped block. The second
    // term marks each 64 KiB block: index 0 gives 0, while index 65536 gives 0 ^ 1 = 1.
    for (std::size_t i = 0; i < total; ++i)
        data[i] = static_cast<uint8_t>((i * 131) ^ (i >> 16));
    std::vector<uint8_t> received;
    // The reader has to run alongside the writes, so that a Write waiting for room in a full
    // buffer can go on.
    std::thread reader([&] { drain(received, total); });
    // Each write sends a full 1 MiB whatever is left, so total must be a multiple of 1 MiB. Both
    // callers keep to this with 6 and 3 MiB.
    for (std::size_t offset = 0; offset < total; offset += 1 << 20)
        EXPECT_TRUE(port.Write(data.data() + offset, 1 << 20));
    // Until the join, received belongs to the reader thread, as no lock protects it.
    reader.join();
    ASSERT_EQ(received.size(), data.size());
    EXPECT_TRUE(received == data);
}

} // namespace

TEST_F(CommPortOnPair, WritesArriveWholeAndInOrder) {
    ASSERT_TRUE(a.Open(settingsA));
    // With MAXDWORD for both interval and multiplier, a read returns as soon as there is any data,
    // and otherwise waits up to 1000 ms for the first byte.
    settingsB.Timeouts = {MAXDWORD, MAXDWORD, 1000, 0, 0};
    ASSERT_TRUE(b.Open(settingsB));
    ExpectWholeAndInOrder(a, 6 << 20, [&](std::vector<uint8_t>& received, std::size_t total) {
        std::vector<uint8_t> buffer(1 << 16);
        while (received.size() < total) {
            DWORD n = 0;
            // A read that times out still succeeds with n = 0, so the loop just tries again. Only
            // a failed read ends it early.
            if (!ReadFile(b.m_hPort, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr))
                return;
            received.insert(received.end(), buffer.begin(), buffer.begin() + n);
        }
    });
}

TEST(CommPortOnPty, WritesArriveWholeAndInOrder) {
    serialtest::Pty pty;
    ASSERT_TRUE(pty.ok());
    CommPortSettings settings;
    settings.PortName = pty.name;
    CCommPort port;
    ASSERT_TRUE(port.Open(settings));
    // The pattern contains all 256 byte values, including line ends and control characters. A
    // terminal left in its normal text mode would translate some of them, so the comparison also
    // checks that Open switches this off.
    ExpectWholeAndInOrder(port, 3 << 20, [&](std::vector<uint8_t>& received, std::size_t total) {
        std::vector<uint8_t> buffer(1 << 16);
        while (received.size() < total) {
            ssize_t n = ::read(pty.master, buffer.data(), buffer.size());
            // An error or end of input leaves the loop, and the size check in
            // ExpectWholeAndInOrder then reports the shortfall.
            if (n <= 0)
                return;
            received.insert(received.end(), buffer.begin(), buffer.begin() + n);
        }
    });
    port.Close();
}
