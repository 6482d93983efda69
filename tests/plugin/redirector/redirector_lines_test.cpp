#include "plugin/devices/Redirector/CRedirector.h"
#include "plugin/redirector/RedirectorFixture.h"

namespace {

using namespace redirectortest;

constexpr DWORD kNothingSeen = 4294967295u;

bool Has(DWORD status, DWORD bit) {
    return (status & bit) != 0;
}

// Lines that the test's end sees: the device's RTS as CTS, its DTR as DSR.
bool LinesAre(PeerEnd& end, bool cts, bool dsr) {
    const DWORD status = end.ModemStatus();
    return Has(status, MS_CTS_ON) == cts && Has(status, MS_DSR_ON) == dsr;
}

std::vector<DWORD> EscapeCodes(fw::FakePort& fake) {
    std::vector<DWORD> codes;
    for (const auto& call : fake.Calls())
        if (call.function == "EscapeCommFunction")
            codes.push_back(call.argument);
    return codes;
}

} // namespace

TEST(RedirectorCopyModemLines, DrivesOnlyWhatChanged) {
    const int first = ReservePortNumbers(2);
    const std::string sourceName = ComName(first), targetName = ComName(first + 1);
    auto source = fw_CreateFakePort(sourceName.c_str());
    auto target = fw_CreateFakePort(targetName.c_str());
    ASSERT_TRUE(source && target);
    HANDLE from =
        CreateFileA(sourceName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE to =
        CreateFileA(targetName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(from, INVALID_HANDLE_VALUE);
    ASSERT_NE(to, INVALID_HANDLE_VALUE);

    struct Case {
        const char* what;
        DWORD last, status;
        std::vector<DWORD> codes;
    };
    const Case cases[] = {
        {"first copy, all down", kNothingSeen, 0, {CLRRTS, CLRDTR}},
        {"first copy, all up", kNothingSeen, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON, {SETRTS, SETDTR}},
        {"no change", MS_CTS_ON, MS_CTS_ON, {}},
        {"CTS rises", 0, MS_CTS_ON, {SETRTS}},
        {"DSR falls", MS_CTS_ON | MS_DSR_ON, MS_CTS_ON, {CLRDTR}},
        {"DCD and RING alone", MS_CTS_ON, MS_CTS_ON | MS_RLSD_ON | MS_RING_ON, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source->SetModemStatus(c.status);
        target->ClearCalls();
        DWORD last = c.last;
        EXPECT_TRUE(CRedirector::CopyModemLines(from, to, &last));
        EXPECT_EQ(last, c.status);
        EXPECT_EQ(EscapeCodes(*target), c.codes);
        EXPECT_EQ(target->CountCalls("SetCommState"), 0u); // the line state record is left alone
    }

    source->FailCalls("GetCommModemStatus", 1);
    target->ClearCalls();
    DWORD last = 0;
    EXPECT_FALSE(CRedirector::CopyModemLines(from, to, &last));
    EXPECT_EQ(last, 0u);
    EXPECT_TRUE(EscapeCodes(*target).empty());

    CloseHandle(from);
    CloseHandle(to);
    fw_RemovePort(sourceName.c_str());
    fw_RemovePort(targetName.c_str());
}

TEST_F(RedirectorFixture, MirroringCopiesEachPortsCtsAndDsrToTheOthersRtsAndDtr) {
    MakePairs();
    // Both of the device's ports raise RTS and DTR at open; the test's ends keep theirs down, so the
    // first copy must lower all four.
    StartDevice(kRecordLinesUp);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return LinesAre(*a, false, false) && LinesAre(*b, false, false); }));

    a->Escape(SETRTS); // port 1 sees CTS: port 2 raises RTS
    EXPECT_TRUE(fwtest::WaitUntil([&] { return LinesAre(*b, true, false); }));
    b->Escape(SETDTR); // port 2 sees DSR: port 1 raises DTR
    EXPECT_TRUE(fwtest::WaitUntil([&] { return LinesAre(*a, false, true); }));
    a->Escape(CLRRTS);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return LinesAre(*b, false, false); }));
    EXPECT_TRUE(LinesAre(*a, false, true));
}

TEST_F(RedirectorFixture, WithoutMirroringNoLineChangesUntilSettingsTurnItOn) {
    MakePairs();
    StartDevice(kRecordLinesUp, "0");
    a->Escape(SETDTR);
    // Far more passes of thread 1 than the eleven between copies.
    for (int i = 0; i < 30; ++i)
        PassThrough(*a, *b, "pass " + std::to_string(i));
    EXPECT_TRUE(LinesAre(*a, true, true));
    EXPECT_TRUE(LinesAre(*b, true, true));

    // The threads read the flag on every pass: new settings turn mirroring on while running.
    ASSERT_TRUE(device->SetSettings(SettingsText(port1, kRecordLinesUp, port2, kRecordLinesUp).c_str()));
    EXPECT_TRUE(fwtest::WaitUntil([&] { return LinesAre(*b, false, true) && LinesAre(*a, false, false); }));
}
