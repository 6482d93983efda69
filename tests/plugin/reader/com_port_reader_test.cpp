#include "plugin/CComPortReader.h"

#include "platform/serial/SerialTestSupport.h"
#include "plugin/PluginHost.h"
#include "support/RecordingHost.h"
#include "support/Wait.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using serialtest::UniqueName;

std::string Text(const std::vector<BYTE>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Gives each test an open port on its own fake device. The unusual baud rate of 38400 lets a
// reopen be recognised as using the same settings.
class ReaderOnFake : public ::testing::Test {
protected:
    void SetUp() override {
        fake = fw_CreateFakePort(name.c_str());
        ASSERT_TRUE(fake);
        settings.PortName = name;
        settings.BaudRate = 38400;
        ASSERT_TRUE(port.Open(settings));
        // Drops the calls made by opening, so tests see only what the reader does.
        fake->ClearCalls();
    }
    void TearDown() override {
        port.Close();
        fw_RemovePort(name.c_str());
    }
    // Lists the line changes in the order they reached the port.
    std::vector<DWORD> EscapeCodes() {
        std::vector<DWORD> codes;
        for (const auto& call : fake->Calls())
            if (call.function == "EscapeCommFunction")
                codes.push_back(call.argument);
        return codes;
    }

    std::string name = UniqueName("RDF");
    std::shared_ptr<fw::FakePort> fake;
    CommPortSettings settings;
    CCommPort port;
    std::atomic<bool> stop{false};
};

} // namespace

TEST_F(ReaderOnFake, ReadsExactlyWhatIsQueued) {
    CComPortReader reader(&port, &stop);
    EXPECT_FALSE(reader.ReadComPort());
    EXPECT_EQ(reader.m_count, 0u);
    fake->Feed("xyz");
    ASSERT_TRUE(reader.ReadComPort());
    EXPECT_EQ(reader.m_count, 3u);
    EXPECT_EQ(Text(reader.m_buffer), "xyz");
    auto calls = fake->Calls();
    auto read =
        std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.function == "ReadFile"; });
    ASSERT_NE(read, calls.end());
    // The read asks for the 3 bytes that are queued and no more, so it has no missing bytes to
    // wait for.
    EXPECT_EQ(read->argument, 3u);
    // An empty queue also resets the count and the buffer, so old bytes cannot be taken twice.
    EXPECT_FALSE(reader.ReadComPort());
    EXPECT_EQ(reader.m_count, 0u);
    EXPECT_TRUE(reader.m_buffer.empty());
}

TEST_F(ReaderOnFake, StopFlagReturnsAtOnceWithoutTouchingThePort) {
    CComPortReader reader(&port, &stop);
    fake->Feed("abc");
    fake->ClearCalls();
    // The flag is looked at before any port call, so the waiting "abc" is neither queried nor
    // read.
    stop = true;
    EXPECT_FALSE(reader.ReadComPort());
    EXPECT_EQ(reader.m_count, 0u);
    EXPECT_TRUE(fake->Calls().empty());
}

TEST_F(ReaderOnFake, AFailedStatusQueryReopensWithTheLastSettings) {
    CComPortReader reader(&port, &stop);
    fake->Feed("ab");
    ASSERT_TRUE(reader.ReadComPort());
    fake->ClearCalls();
    fake->FailCalls("ClearCommError", 1);
    // The call returns false even though the reopen worked; new data is picked up by the next
    // call.
    EXPECT_FALSE(reader.ReadComPort());
    EXPECT_EQ(reader.m_count, 2u); // not updated on this path
    // One open from SetUp and one from the reader.
    EXPECT_EQ(fake->OpenCount(), 2);
    EXPECT_TRUE(fake->IsOpen());
    EXPECT_EQ(fake->CountCalls("CloseHandle"), 1u);
    EXPECT_EQ(fake->LastState().BaudRate, 38400u);
    fake->Feed("c");
    ASSERT_TRUE(reader.ReadComPort());
    EXPECT_EQ(Text(reader.m_buffer), "c");
}

TEST_F(ReaderOnFake, ALostPortIsTriedEverySecondAndItsLossAndReturnAreLoggedOnce) {
    fwtest::RecordingHost host;
    SetPluginHost(&host);
    CComPortReader reader(&port, &stop, "Dev");
    fake->HangUp();
    fake->SetPresent(false); // unplugged
    EXPECT_FALSE(reader.ReadComPort());
    EXPECT_EQ(port.m_hPort, INVALID_HANDLE_VALUE);
    // Each try opens the port under its two names.
    const size_t tries = fake->CountCalls("CreateFileA");
    EXPECT_TRUE(fwtest::WaitUntil([&] {
        EXPECT_FALSE(reader.ReadComPort());
        return fake->CountCalls("CreateFileA") >= tries + 4;
    }));
    fake->SetPresent(true);
    EXPECT_TRUE(fwtest::WaitUntil([&] {
        reader.ReadComPort();
        return fake->IsOpen();
    }));
    fake->Feed("late");
    std::string got;
    EXPECT_TRUE(fwtest::WaitUntil([&] {
        if (reader.ReadComPort())
            got += Text(reader.m_buffer);
        return got == "late";
    }));
    EXPECT_EQ(fake->LastState().BaudRate, 38400u);
    SetPluginHost(nullptr);
    const std::vector<fwtest::LogLine> expected = {
        {LOG_ERROR,
         "[Dev] COM port " + name + " lost (the device is not connected), reopening it every second"},
        {LOG_SUCCESS, "[Dev] COM port " + name + " reopened"}};
    const std::vector<fwtest::LogLine> lines = host.Lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, expected[i].level);
        EXPECT_EQ(lines[i].text, expected[i].text);
    }
}

TEST_F(ReaderOnFake, WritersNeverMeetTheHandleBeingReplaced) {
    CComPortReader reader(&port, &stop);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, writes{0};
    // Writes without a pause while the main thread forces two reopens. A write that met the closed
    // handle would fail and be counted.
    std::thread writer([&] {
        while (!done) {
            if (!port.Write("w", 1))
                ++failures;
            ++writes;
        }
    });
    for (int round = 0; round < 2; ++round) {
        fake->FailCalls("ClearCommError", 1);
        EXPECT_FALSE(reader.ReadComPort());
    }
    done = true;
    writer.join();
    // The open from SetUp plus one for each round.
    EXPECT_EQ(fake->OpenCount(), 3);
    EXPECT_GT(writes.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(ReaderOnFake, SendsAllLinesFirstThenOnlyChanges) {
    fake->SetModemStatus(MS_RLSD_ON | MS_DSR_ON);
    CComPortReader reader(&port, &stop);
    std::string text;
    ASSERT_TRUE(reader.BuildLineChangeText(text));
    // An odd digit means on and the even one below it off: 3/2 for RLSD, 1/0 for CTS, 5/4 for DSR.
    // Here RLSD is on, CTS off and DSR on.
    EXPECT_EQ(text, "305");
    EXPECT_FALSE(reader.BuildLineChangeText(text));
    EXPECT_EQ(text, "");
    fake->SetModemStatus(MS_RLSD_ON | MS_DSR_ON | MS_CTS_ON);
    ASSERT_TRUE(reader.BuildLineChangeText(text));
    EXPECT_EQ(text, "1");
    fake->SetModemStatus(0);
    ASSERT_TRUE(reader.BuildLineChangeText(text));
    // All three lines went from on to off, so all three are sent, in the same fixed order.
    EXPECT_EQ(text, "204");
}

TEST_F(ReaderOnFake, AFailedFirstLineReadKeepsTheFirstPass) {
    fake->SetModemStatus(MS_CTS_ON);
    CComPortReader reader(&port, &stop);
    fake->FailCalls("GetCommModemStatus", 1);
    std::string text;
    EXPECT_FALSE(reader.BuildLineChangeText(text));
    // The failed read must not use up the first pass; otherwise the next call would send only
    // differences and the peer would miss the lines that are off.
    EXPECT_TRUE(reader.m_firstPass);
    ASSERT_TRUE(reader.BuildLineChangeText(text));
    EXPECT_EQ(text, "214");
}

TEST_F(ReaderOnFake, LineCommandsDriveRtsAndDtr) {
    // 1 and 0 set and clear RTS, while both 3/2 and 5/4 act on DTR. With flow control 3 the RTS
    // command is left out, so "15" gives only SETDTR. Other characters are skipped.
    struct Case {
        const char* text;
        int flow;
        std::vector<DWORD> escapes;
    } cases[] = {
        {"15", 0, {SETRTS, SETDTR}}, {"15", 3, {SETDTR}}, {"32", 0, {SETDTR, CLRDTR}},
        {"04", 0, {CLRRTS, CLRDTR}}, {"x9 \n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        port.Close();
        settings.FlowControl = c.flow;
        ASSERT_TRUE(port.Open(settings));
        fake->ClearCalls();
        CComPortReader reader(&port, &stop);
        reader.ApplyLineCommands(reinterpret_cast<const BYTE*>(c.text), static_cast<int>(strlen(c.text)));
        EXPECT_EQ(EscapeCodes(), c.escapes);
    }
    fake->ClearCalls();
    CComPortReader reader(&port, &stop);
    // The length decides, not the text: with 0 the "1" is not looked at.
    reader.ApplyLineCommands(reinterpret_cast<const BYTE*>("1"), 0);
    EXPECT_TRUE(EscapeCodes().empty());
}

TEST(ReaderOnPair, PeerLinesTravelAsCharacters) {
    std::string nameA = UniqueName("RPA"), nameB = UniqueName("RPB");
    ASSERT_TRUE(fw_CreateVirtualPair(nameA.c_str(), nameB.c_str()));
    CommPortSettings sa, sb;
    sa.PortName = nameA;
    sb.PortName = nameB;
    // b starts with its lines down, so a sees them rise only through ApplyLineCommands.
    sb.DtrOnOpen = sb.RtsOnOpen = false;
    CCommPort a, b;
    ASSERT_TRUE(a.Open(sa));
    ASSERT_TRUE(b.Open(sb));
    std::atomic<bool> stop{false};
    // b reads its lines (from a's RTS and DTR, both raised at open) and sends them; a's peer applies them.
    CComPortReader sender(&b, &stop);
    std::string text;
    ASSERT_TRUE(sender.BuildLineChangeText(text));
    EXPECT_EQ(text, "315");
    CComPortReader applier(&b, &stop);
    applier.ApplyLineCommands(reinterpret_cast<const BYTE*>("15"), 2);
    BYTE lines[3];
    ASSERT_TRUE(a.GetModemLines(lines));
    // RTS and DTR of b reach a as three lines, since DTR drives two of them across the pair.
    EXPECT_EQ(lines[0], 1);
    EXPECT_EQ(lines[1], 1);
    EXPECT_EQ(lines[2], 1);
    a.Close();
    b.Close();
    fw_RemovePort(nameA.c_str());
    fw_RemovePort(nameB.c_str());
}

TEST(ReaderOnPty, DataArrivesAndAHangUpTakesTheReopenPath) {
    serialtest::Pty pty;
    ASSERT_TRUE(pty.ok());
    CommPortSettings settings;
    settings.PortName = pty.name;
    CCommPort port;
    ASSERT_TRUE(port.Open(settings));
    std::atomic<bool> stop{false};
    CComPortReader reader(&port, &stop);

    ASSERT_EQ(::write(pty.master, "hello", 5), 5);
    std::string got;
    // The bytes may come in several pieces, and a call that finds nothing returns false, so the
    // text is collected until it is complete.
    ASSERT_TRUE(fwtest::WaitUntil([&] {
        if (reader.ReadComPort())
            got += Text(reader.m_buffer);
        return got.size() >= 5;
    }));
    EXPECT_EQ(got, "hello");

    // A reader waiting on the port sees the far end go.
    std::atomic<int> falseResults{0};
    std::atomic<bool> reopened{false};
    std::thread waiting([&] {
        while (port.m_hPort != INVALID_HANDLE_VALUE && !stop)
            if (!reader.ReadComPort())
                ++falseResults;
        reopened = true;
    });
    // Waits until the thread has made at least one empty read, so the hang-up meets a reader
    // already at work.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return falseResults > 0; }));
    pty.CloseMaster();
    EXPECT_TRUE(fwtest::WaitUntil([&] { return reopened.load(); }));
    // Ends the thread even if the reopen path was not reached, so that join returns.
    stop = true;
    waiting.join();
    // The device is gone, so the reopen failed and the port stays closed.
    stop = false;
    EXPECT_EQ(port.m_hPort, INVALID_HANDLE_VALUE);
    // The flag was cleared above, so these results come from the closed port and not from the stop
    // check.
    EXPECT_FALSE(reader.ReadComPort());
    EXPECT_FALSE(reader.ReadComPort());
}
