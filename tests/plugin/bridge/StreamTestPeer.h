// Test helpers for the stream devices: the test's own end of a stream, unique pipe names, and a spy
// that records what it is told.
#pragma once

#include "common/IDataStream.h"
#include "common/ISpySupport.h"
#include "support/Wait.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace fwtest {

// "memory:STEM-N", unique within the test program.
inline std::string UniquePipe(const std::string& stem) {
    static std::atomic<int> counter{0};
    return "memory:" + stem + "-" + std::to_string(++counter);
}

// The test's end of a stream: opened at once; collects whatever arrives.
class StreamPeer {
public:
    explicit StreamPeer(const std::string& settings)
        : stream_(GetDataStreamFactory()->CreateStream(settings.c_str())) {
        opened_ = stream_->Open();
    }
    ~StreamPeer() { stream_->Close(); }
    bool Opened() const { return opened_; }
    void Write(const std::string& data) { stream_->Write(data.data(), static_cast<int>(data.size())); }
    // Everything received so far.
    std::string Received() {
        const int available = stream_->GetAvailable();
        if (available > 0) {
            std::string chunk(static_cast<size_t>(available), '\0');
            const int read = stream_->Read(chunk.data(), available);
            received_.append(chunk, 0, static_cast<size_t>(read > 0 ? read : 0));
        }
        return received_;
    }
    bool WaitForReceived(const std::string& expected) {
        return WaitUntil([&] { return Received().size() >= expected.size(); }) && Received() == expected;
    }

private:
    CRefPtr<IDataStream> stream_;
    bool opened_ = false;
    std::string received_;
};

struct SpyCall {
    IPelkDevice* device;
    std::string data;
    int direction;
    int reserved;
    std::string label;
};

class RecordingSpy : public IDeviceSpyInterface {
public:
    void OnSpyData(IPelkDevice* device, const unsigned char* data, int length, int direction, int reserved,
                   const char* label) override {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back({device,
                          std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)),
                          direction, reserved, label ? label : ""});
    }
    std::vector<SpyCall> Calls() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SpyCall> calls_;
};

} // namespace fwtest
