// A port write whose output queue is full: room that the driver does not announce is still found.
#include "serial/channel.h"
#include "serial/serial_port.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A driver whose queue refuses the first look and takes everything once room has come; its wait for
// room is woken only by Cancel, as a terminal wakes a writer only once its far end has read nearly all.
class SilentRoomChannel : public fw::serial::Channel {
public:
    explicit SilentRoomChannel(milliseconds roomAfter) : roomAfter_(roomAfter) {}

    bool ApplyState(const DCB&) override { return true; }
    bool Escape(DWORD) override { return true; }
    bool ModemStatus(DWORD& status) override { return status = 0, true; }
    bool Queues(DWORD& input, DWORD& output) override { return input = output = 0, true; }
    bool Purge(DWORD) override { return true; }
    long Read(void*, std::size_t) override { return 0; }
    long Write(const void* data, std::size_t length) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto now = Clock::now();
        if (!firstRefusal_) {
            firstRefusal_ = now;
            return 0;
        }
        if (now - *firstRefusal_ < roomAfter_)
            return 0;
        const auto* bytes = static_cast<const char*>(data);
        taken_.append(bytes, length);
        return static_cast<long>(length);
    }
    void WaitReadable(int) override {}
    void WaitWritable(int milliseconds) override {
        std::unique_lock<std::mutex> lock(mutex_);
        auto cancelled = [this] { return cancelled_; };
        if (milliseconds < 0)
            woken_.wait(lock, cancelled);
        else
            woken_.wait_for(lock, std::chrono::milliseconds(milliseconds), cancelled);
    }
    void WaitModemChange(int) override {}
    void WaitIdle() override {}
    void EndIdleWaits() override {}
    void Cancel() override {
        std::lock_guard<std::mutex> guard(mutex_);
        cancelled_ = true;
        woken_.notify_all();
    }

    std::string Taken() {
        std::lock_guard<std::mutex> guard(mutex_);
        return taken_;
    }

private:
    const milliseconds roomAfter_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool cancelled_ = false;
    std::optional<Clock::time_point> firstRefusal_;
    std::string taken_;
};

struct RoomCase {
    const char* name;
    milliseconds roomAfter;
};

void PrintTo(const RoomCase& room, std::ostream* out) {
    *out << room.name;
}

class PortWriteRoom : public ::testing::TestWithParam<RoomCase> {};

// With write time-outs 0 a write waits for room as long as it takes; it used to sleep until the driver
// announced room, so these writes never ended.
TEST_P(PortWriteRoom, WriteFindsRoomThatIsNotAnnounced) {
    auto owned = std::make_unique<SilentRoomChannel>(GetParam().roomAfter);
    SilentRoomChannel* channel = owned.get();
    fw::serial::SerialPort port(std::move(owned), false);
    const std::string data(10000, 'q');
    std::atomic<bool> finished{false};
    BOOL ok = FALSE;
    DWORD done = 0;
    std::thread writer([&] {
        ok = port.Write(data.data(), static_cast<DWORD>(data.size()), done);
        finished = true;
    });
    const bool ended = fwtest::WaitUntil([&] { return finished.load(); }, std::chrono::seconds(5));
    if (!ended)
        port.OnClose(); // ends the stuck write, so the test fails instead of hanging
    writer.join();
    ASSERT_TRUE(ended) << "the write still waited for room that had come";
    EXPECT_TRUE(ok);
    EXPECT_EQ(done, data.size());
    EXPECT_EQ(channel->Taken(), data);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortWriteRoom,
                         ::testing::Values(RoomCase{"OnTheNextLook", milliseconds(0)},
                                           RoomCase{"AfterAWhile", milliseconds(300)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
