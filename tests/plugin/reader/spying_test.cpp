/*
 * Checks both answers to a request to spy on a device: one class keeps a list of spies and passes
 * each buffer on, the other refuses. NotifySpies calls the spies directly, in the order they were
 * added, so an exception from a spy reaches the caller. Spies in a test share one log, which makes
 * the order between them visible.
 */
#include "plugin/CSpyingNotSupportedImpl.h"
#include "plugin/CSpyingSupportedImpl.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Logs tag:data:direction:reserved:label and whether a device was given. A throwing spy logs first
// and then throws.
struct RecordingSpy : IDeviceSpyInterface {
    explicit RecordingSpy(std::vector<std::string>* log, std::string tag) : log(log), tag(std::move(tag)) {}
    void OnSpyData(IPelkDevice* device, const unsigned char* data, int length, int direction, int reserved,
                   const char* label) override {
        log->push_back(tag + ":" + std::string(reinterpret_cast<const char*>(data), length) + ":" +
                       std::to_string(direction) + ":" + std::to_string(reserved) + ":" + label +
                       (device ? ":dev" : ":null"));
        if (throwing)
            throw std::runtime_error("spy failed");
    }
    std::vector<std::string>* log;
    std::string tag;
    bool throwing = false;
};

const unsigned char kData[] = {'a', 'b'};

} // namespace

TEST(Spying, SpiesHearEveryBufferInRegistrationOrderOnce) {
    CSpyingSupportedImpl spying;
    std::vector<std::string> log;
    RecordingSpy first(&log, "1"), second(&log, "2");
    EXPECT_TRUE(spying.IsSpyingSupported());
    EXPECT_TRUE(spying.AddSpy(&first));
    EXPECT_TRUE(spying.AddSpy(&second));
    EXPECT_TRUE(spying.AddSpy(&first)); // already there: still one entry
    spying.NotifySpies(nullptr, kData, 2, 1, "From COM port");
    EXPECT_EQ(log, (std::vector<std::string>{"1:ab:1:0:From COM port:null", "2:ab:1:0:From COM port:null"}));
    log.clear();
    EXPECT_TRUE(spying.RemoveSpy(&first));
    RecordingSpy stranger(&log, "x");
    // Removing a spy that was not added also succeeds and leaves the others in place.
    EXPECT_TRUE(spying.RemoveSpy(&stranger));
    spying.NotifySpies(nullptr, kData, 1, 0, "");
    EXPECT_EQ(log, (std::vector<std::string>{"2:a:0:0::null"}));
}

TEST(Spying, ASpyThatThrowsLeavesTheLockFree) {
    CSpyingSupportedImpl spying;
    std::vector<std::string> log;
    RecordingSpy spy(&log, "t");
    spy.throwing = true;
    spying.AddSpy(&spy);
    EXPECT_THROW(spying.NotifySpies(nullptr, kData, 2, 0, "l"), std::runtime_error);
    bool removed = false;
    // Removal runs on another thread because a lock still held by this one would block it there;
    // join would then hang.
    std::thread other([&] { removed = spying.RemoveSpy(&spy); });
    other.join();
    EXPECT_TRUE(removed);
}

TEST(Spying, TheSpyRefusesSpies) {
    CSpyingNotSupportedImpl refusing;
    std::vector<std::string> log;
    RecordingSpy spy(&log, "s");
    EXPECT_FALSE(refusing.IsSpyingSupported());
    EXPECT_FALSE(refusing.AddSpy(&spy));
    EXPECT_FALSE(refusing.RemoveSpy(&spy));
    EXPECT_TRUE(log.empty());
}

TEST(Spying, ANullSpyIsRefusedAndNeverCalled) {
    CSpyingSupportedImpl spying;
    std::vector<std::string> log;
    RecordingSpy spy(&log, "s");
    EXPECT_FALSE(spying.AddSpy(nullptr));
    EXPECT_TRUE(spying.AddSpy(&spy));
    // Refusing null must not disturb the spy already in the list, which still hears the buffer
    // once.
    EXPECT_FALSE(spying.AddSpy(nullptr));
    spying.NotifySpies(nullptr, kData, 2, 0, "l");
    EXPECT_EQ(log, (std::vector<std::string>{"s:ab:0:0:l:null"}));
}
