// In-process serial ports: the two ends of a null-modem pair, and fake ports for unit tests.
#pragma once

#include "serial/channel.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fw::serial {

// What a fake port adds to a virtual end: the record of calls and the faults to inject.
struct FakeState {
    std::map<std::string, std::size_t> counts;
    std::deque<FakePortCall> calls; // the latest calls, bounded
    std::map<std::string, int> failures;
    DCB lastState{};
    std::vector<uint8_t> output;
    DWORD modemStatus = 0;
    bool present = true;
    int openCount = 0;
    int idleReaders = 0; // readers in an idle wait on the port now
};

// One end of a cable. Everything below is guarded by the cable's mutex, shared by both ends.
struct VirtualEnd {
    struct Cable {
        std::mutex mutex;
        std::condition_variable changed;
    };

    std::shared_ptr<Cable> cable;
    std::weak_ptr<VirtualEnd> peer;
    std::unique_ptr<FakeState> fake;
    std::deque<uint8_t> input;
    bool rts = false;
    bool dtr = false;
    bool open = false;
    uint64_t session = 0;       // counts opens; a channel works only for its own session
    uint64_t hungUpSession = 0; // the session a fake hang-up ended

    // The peer's bytes wait here until read; a writer waits while this much is queued.
    static constexpr std::size_t kInputCapacity = 4 << 20;
};

// Opens the end exclusively; null with the last error set when it is open or absent.
std::unique_ptr<Channel> OpenVirtualEnd(const std::shared_ptr<VirtualEnd>& end, const std::string& name);

std::pair<std::shared_ptr<VirtualEnd>, std::shared_ptr<VirtualEnd>> MakeVirtualPair();
std::shared_ptr<VirtualEnd> MakeFakeEnd();
std::shared_ptr<FakePort> MakeFakePortControl(std::shared_ptr<VirtualEnd> end);

} // namespace fw::serial
