// The test side of a fake port.
#include "serial/virtual_port.h"

namespace fw::serial {

namespace {

class FakePortControl : public FakePort {
public:
    // Shares ownership of the end, so the control keeps working after the port's name is removed
    // from the table.
    explicit FakePortControl(std::shared_ptr<VirtualEnd> end) : end_(std::move(end)) {}

    std::vector<FakePortCall> Calls() const override {
        // The result is built while the guard is held, so the caller gets a snapshot that later
        // calls do not alter.
        auto guard = Lock();
        return {State().calls.begin(), State().calls.end()};
    }
    std::size_t CountCalls(const char* function) const override {
        auto guard = Lock();
        auto found = State().counts.find(function ? function : "");
        return found == State().counts.end() ? 0 : found->second;
    }
    void ClearCalls() override {
        auto guard = Lock();
        State().calls.clear();
        State().counts.clear();
    }
    DCB LastState() const override {
        auto guard = Lock();
        return State().lastState;
    }

    void Feed(const void* data, std::size_t length) override {
        auto guard = Lock();
        const auto* bytes = static_cast<const uint8_t*>(data);
        end_->input.insert(end_->input.end(), bytes, bytes + length);
        // Wakes threads waiting on the cable, so a blocked reader can look at the queue again.
        end_->cable->changed.notify_all();
    }
    void Feed(const std::string& text) override { Feed(text.data(), text.size()); }
    std::vector<uint8_t> TakeOutput() override {
        auto guard = Lock();
        std::vector<uint8_t> output;
        // Swapping hands over the bytes and leaves the queue empty, so each written byte is
        // returned once.
        output.swap(State().output);
        return output;
    }

    void SetModemStatus(DWORD status) override {
        auto guard = Lock();
        State().modemStatus = status;
        end_->cable->changed.notify_all();
    }
    bool Rts() const override {
        auto guard = Lock();
        return end_->rts;
    }
    bool Dtr() const override {
        auto guard = Lock();
        return end_->dtr;
    }

    void FailCalls(const char* function, int count) override {
        auto guard = Lock();
        // A later call for the same function replaces the count instead of adding to it.
        State().failures[function ? function : ""] = count;
    }
    void HangUp() override {
        auto guard = Lock();
        // The mark names the current session, not the port as a whole. A closed port gets no mark.
        if (end_->open)
            end_->hungUpSession = end_->session;
        end_->cable->changed.notify_all();
    }
    void SetPresent(bool present) override {
        auto guard = Lock();
        // Only sets the flag: an open session stays open and no waiter is woken.
        State().present = present;
    }
    bool IsOpen() const override {
        auto guard = Lock();
        return end_->open;
    }
    int OpenCount() const override {
        auto guard = Lock();
        return State().openCount;
    }
    int IdleReaders() const override {
        auto guard = Lock();
        return State().idleReaders;
    }

private:
    // The mutex belongs to the cable and is not recursive, so a method holding the guard must not
    // call another that locks. State() is to be used only under this guard.
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(end_->cable->mutex); }
    FakeState& State() const { return *end_->fake; }

    std::shared_ptr<VirtualEnd> end_;
};

} // namespace

std::shared_ptr<FakePort> MakeFakePortControl(std::shared_ptr<VirtualEnd> end) {
    return std::make_shared<FakePortControl>(std::move(end));
}

} // namespace fw::serial
