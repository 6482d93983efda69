#include "plugin/redirector/RedirectorFixture.h"
#include "support/FakePortOutput.h"

#include <future>
#include <random>
#include <thread>

namespace {

using namespace redirectortest;

// The same seed gives the same bytes on every run, so a failure can be repeated. Callers use
// different seeds for the two directions, so data that came back to its own side would not compare
// equal.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& byte : data)
        byte = static_cast<char>(random() & 0xFF);
    return data;
}

// A port number the test can open itself: nobody else holds it.
bool Free(const std::string& name) {
    // Share mode 0 asks for the port exclusively, and OPEN_EXISTING also fails for a port that
    // does not exist, so false means held or missing.
    HANDLE handle =
        CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // Without this the probe itself would hold the port, and a later open of it would fail.
    CloseHandle(handle);
    return true;
}

} // namespace

TEST_F(RedirectorFixture, AMebibyteEachWayArrivesWholeAndIsReportedToSpies) {
    MakePairs();
    RecordingSpy spy;
    ASSERT_TRUE(device->AddSpy(&spy));
    StartDevice();
    const std::string toB = RandomBytes(1 << 20, 1);
    const std::string toA = RandomBytes(1 << 20, 2);
    // Both directions run at the same time: two writer threads, one reader in the async task and
    // one on this thread. Neither direction has to finish before the other can drain.
    std::thread writerA([&] { a->Write(toB); });
    std::thread writerB([&] { b->Write(toA); });
    auto atA = std::async(std::launch::async, [&] { return a->Read(toA.size(), std::chrono::seconds(60)); });
    const std::string atB = b->Read(toB.size(), std::chrono::seconds(60));
    writerA.join();
    writerB.join();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing a mebibyte of random bytes; the
    // message gives the count instead.
    EXPECT_TRUE(atB == toB) << "port 1 to port 2: " << atB.size() << " bytes arrived";
    const std::string fromB = atA.get();
    EXPECT_TRUE(fromB == toA) << "port 2 to port 1: " << fromB.size() << " bytes arrived";

    // Each chunk is reported after it was written, so the spy holds everything by now.
    bool labelsOk = true;
    // Bytes that entered at port 1 are expected under direction 1, those from port 2 under
    // direction 0. Both calls share labelsOk, which is checked once after them.
    EXPECT_TRUE(spy.DataOf(1, "from device 1", labelsOk) == toB);
    EXPECT_TRUE(spy.DataOf(0, "from device 2", labelsOk) == toA);
    EXPECT_TRUE(labelsOk);
    EXPECT_FALSE(spy.ReservedSeen());

    // The spy is a local object and the device belongs to the fixture, so it has to be off the
    // device's list before this scope ends. The count is taken after the removal, and traffic both
    // ways must then leave it as it is.
    ASSERT_TRUE(device->RemoveSpy(&spy));
    const size_t reported = spy.Records().size();
    PassThrough(*a, *b, "after");
    PassThrough(*b, *a, "after");
    EXPECT_EQ(spy.Records().size(), reported);
}

TEST_F(RedirectorFixture, APortThatCannotOpenFailsStartAndLeavesNothingOpen) {
    struct Case {
        bool port1Exists, port2Exists;
        const char* line;
    };
    // In the first case port 1 is missing. In the second port 1 exists and port 2 does not, so a
    // port that could be opened has to be closed again when the other fails.
    const Case cases[] = {{false, true, "] COM port1 initialization failed"},
                          {true, false, "] COM port2 initialization failed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        host.ClearLines();
        // Fresh numbers for each case. If first is 20, the device is given 21 and 23, while 20 and
        // 22 are their far ends.
        const int first = ReservePortNumbers(4);
        const std::string a1 = ComName(first), p1 = ComName(first + 1), b1 = ComName(first + 2),
                          p2 = ComName(first + 3);
        if (c.port1Exists) {
            ASSERT_TRUE(fw_CreateVirtualPair(a1.c_str(), p1.c_str()));
        }
        if (c.port2Exists) {
            ASSERT_TRUE(fw_CreateVirtualPair(b1.c_str(), p2.c_str()));
        }
        ASSERT_TRUE(
            device->SetSettings(SettingsText(first + 1, kRecordLinesUp, first + 3, kRecordLinesUp).c_str()));
        EXPECT_FALSE(device->Start());
        // Read after SetSettings, because the log line starts with the name that the settings
        // produced. The expected texts begin with the closing bracket for that reason.
        const std::string name = device->GetDisplayName();
        EXPECT_TRUE(host.HasLine(1, "[" + name + c.line));
        EXPECT_FALSE(host.HasLineContaining("Initialization...OK"));
        EXPECT_EQ(device->GetStatus(), 1);
        EXPECT_EQ(device->GetActiveLinkCount(), 0);
        if (c.port1Exists) {
            EXPECT_TRUE(Free(p1)) << "port 1 was left open";
        }
        if (c.port2Exists) {
            EXPECT_TRUE(Free(p2));
        }
        // Stop reports success even though Start failed and there is nothing left to end.
        EXPECT_TRUE(device->Stop());
        for (const std::string& n : {a1, p1, b1, p2})
            fw_RemovePort(n.c_str());
    }
}

// No pair is made here, so port 1 cannot be opened and both Starts reach the failure line.
TEST_F(RedirectorFixture, TheFailureLineUsesAMatchingTranslationOnly) {
    host.translations_["[%s] COM port1 initialization failed"] = "[%s] Port 1 will not open";
    ASSERT_TRUE(device->SetSettings(SettingsText(port1, kRecordLinesUp, port2, kRecordLinesUp).c_str()));
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(host.HasLine(1, "[" + std::string(device->GetDisplayName()) + "] Port 1 will not open"));
    host.ClearLines();
    // The name is passed as a string, which %d does not fit. Such a translation is passed over and
    // the built-in English text is logged.
    host.translations_["[%s] COM port1 initialization failed"] = "[%d] Port 1 will not open";
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(
        host.HasLine(1, "[" + std::string(device->GetDisplayName()) + "] COM port1 initialization failed"));
}

TEST_F(RedirectorFixture, StartWhileRunningIsRefusedAndChangesNothing) {
    MakePairs();
    StartDevice();
    // Emptied here so that the check below sees only what the refused Start logs, which must be
    // nothing.
    host.ClearLines();
    EXPECT_FALSE(device->Start());
    EXPECT_TRUE(host.Lines().empty());
    EXPECT_EQ(device->GetStatus(), 0);
    PassThrough(*a, *b, "still");
    PassThrough(*b, *a, "joined");
    // Stopped, it starts again on the same ports.
    ASSERT_TRUE(device->Stop());
    EXPECT_TRUE(device->Start());
    PassThrough(*a, *b, "again");
}

TEST_F(RedirectorFixture, StopEndsAWriteThatNobodyDrains) {
    MakePairs();
    StartDevice();
    // Each far end holds 4 MiB. Once all of this flood has left A, thread 1 holds bytes that B,
    // full and never read, cannot take: its write to port 2 cannot finish by itself.
    const std::string flood((8 << 20) + 1, 'x');
    auto written = std::async(std::launch::async, [&] { return a->Write(flood); });
    ASSERT_EQ(written.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_TRUE(written.get());
    // The flood can have left A while thread 1 is still filling B. Waiting for exactly 4194304
    // queued bytes makes sure that Stop meets a full far end.
    EXPECT_TRUE(fwtest::WaitUntil([&] { return b->Queued() == (4u << 20); }, std::chrono::seconds(60)));
    // Stop runs in a task so that its time can be limited: not being back after 30 seconds counts
    // as a failure.
    auto stopped = std::async(std::launch::async, [&] { return device->Stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(device->GetStatus(), 1);
    EXPECT_TRUE(Free(ComName(port1)));
    EXPECT_TRUE(Free(ComName(port2)));
}

TEST_F(RedirectorFixture, ReleasingARunningDeviceStopsItAndClosesBothPorts) {
    MakePairs();
    StartDevice();
    PassThrough(*a, *b, "live");
    // Stop is not called first: dropping the fixture's reference has to end the threads and close
    // the ports by itself.
    device.Reset();
    EXPECT_TRUE(Free(ComName(port1)));
    EXPECT_TRUE(Free(ComName(port2)));
}

TEST_F(RedirectorFixture, SettingsChangedWhileRunningStillLetStopCloseBothPorts) {
    MakePairs();
    StartDevice();
    // Port -1 means not set, hence status 3 although the threads still run. Stop must therefore
    // close the ports that Start opened, not look them up by the numbers now in the settings.
    ASSERT_TRUE(device->SetSettings(SettingsText(-1, kRecordLinesDown, -1, kRecordLinesDown).c_str()));
    EXPECT_EQ(device->GetStatus(), 3);
    PassThrough(*a, *b, "ports unchanged until the next Start");
    ASSERT_TRUE(device->Stop());
    EXPECT_TRUE(Free(ComName(port1)));
    EXPECT_TRUE(Free(ComName(port2)));
}

TEST_F(RedirectorFixture, AReopenOfPort2WhileDataFlowsLosesNothing) {
    auto fake1 = fw_CreateFakePort(ComName(port1).c_str());
    auto fake2 = fw_CreateFakePort(ComName(port2).c_str());
    ASSERT_TRUE(fake1 && fake2);
    StartDevice(kRecordLinesUp); // mirroring on: thread 1 also drives port 2's lines meanwhile
    // Fixes the starting count, so that a count of 2 in the loop below can only mean a reopen.
    ASSERT_EQ(fake2->OpenCount(), 1);
    // Thread 2's next status query fails: it closes and reopens port 2 while thread 1 keeps writing.
    fake2->FailCalls("ClearCommError", 1);
    std::string fed;
    // Feeds at least 100 chunks and goes on until port 2 was opened a second time. A reopen at
    // chunk 40 is followed by data up to chunk 99, so bytes flow before, during and after it.
    for (int i = 0; fake2->OpenCount() < 2 || i < 100; ++i) {
        const std::string chunk = "chunk " + std::to_string(i) + ";";
        fake1->Feed(chunk);
        fed += chunk;
        ASSERT_LT(i, 100000) << "port 2 was never reopened";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::string out;
    // TakeOutput hands over what has gathered since the last poll, so the pieces are joined in
    // out. Waiting for the size alone lets lost, repeated or reordered bytes show up in the
    // comparison below.
    EXPECT_TRUE(fwtest::WaitUntil([&] {
        const std::vector<uint8_t> taken = fake2->TakeOutput();
        out.append(taken.begin(), taken.end());
        return out.size() >= fed.size();
    }));
    EXPECT_TRUE(out == fed) << out.size() << " of " << fed.size() << " bytes";
    EXPECT_TRUE(fake2->IsOpen());
}

TEST_F(RedirectorFixture, AChunkThatDidNotReachTheOtherPortIsNotReportedAsMoved) {
    auto fake1 = fw_CreateFakePort(ComName(port1).c_str());
    auto fake2 = fw_CreateFakePort(ComName(port2).c_str());
    ASSERT_TRUE(fake1 && fake2);
    RecordingSpy spy;
    ASSERT_TRUE(device->AddSpy(&spy));
    StartDevice();
    fake2->FailCalls("WriteFile", 1);
    fake1->Feed("lost");
    ASSERT_TRUE(fwtest::WaitUntil([&] { return fake2->CountCalls("WriteFile") >= 1; }));
    fake1->Feed("kept");
    const std::string out = fwtest::TakeFakeOutput(*fake2, 4);
    EXPECT_EQ(out, "kept");
    ASSERT_TRUE(device->RemoveSpy(&spy));
    std::vector<std::string> reported;
    for (const SpyRecord& record : spy.Records())
        reported.push_back(record.data);
    EXPECT_EQ(reported, std::vector<std::string>{"kept"});
}
