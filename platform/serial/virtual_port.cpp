/*
 * Carries serial traffic between two ends in memory, or records it for a fake end. Opening an end
 * gives it a new session number, and the channel handed out works only while that session is
 * current and has been neither cancelled nor hung up. Bytes written go straight into the peer's
 * input queue, and the peer's output lines are read back as modem status. Both ends share one
 * mutex and one condition variable: reads, writes and line changes lock, check that the channel is
 * alive, then act, while the waits sleep on the condition variable.
 */
#include "serial/virtual_port.h"

#include <fw/last_error.h>

#include <algorithm>
#include <chrono>

namespace fw::serial {

namespace {

// Public operations that touch the end lock the cable's mutex themselves. It is not recursive, so
// they must not be called with it held; Alive, Gone and SetLines, in contrast, expect it held.
class VirtualChannel : public Channel {
public:
    VirtualChannel(std::shared_ptr<VirtualEnd> end, uint64_t session)
        : end_(std::move(end)), session_(session) {}
    ~VirtualChannel() override { Cancel(); }

    bool ApplyState(const DCB& dcb) override {
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        if (!Alive())
            return Gone();
        // Only the two line settings are used. Anything but DISABLE raises the line, so
        // RTS_CONTROL_HANDSHAKE counts as RTS up.
        SetLines(dcb.fRtsControl != RTS_CONTROL_DISABLE, dcb.fDtrControl != DTR_CONTROL_DISABLE);
        return true;
    }

    bool Escape(DWORD function) override {
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        if (!Alive())
            return Gone();
        switch (function) {
        case SETRTS:
            // The other line is passed back at its current value, so one escape moves one line.
            SetLines(true, end_->dtr);
            return true;
        case CLRRTS:
            SetLines(false, end_->dtr);
            return true;
        case SETDTR:
            SetLines(end_->rts, true);
            return true;
        case CLRDTR:
            SetLines(end_->rts, false);
            return true;
        case SETBREAK:
        case CLRBREAK:
        case SETXOFF:
        case SETXON:
            return true;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }

    bool ModemStatus(DWORD& status) override {
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        if (!Alive())
            return Gone();
        if (end_->fake) {
            status = end_->fake->modemStatus;
            return true;
        }
        // The lines cross as in a null modem: the peer's RTS arrives as CTS, its DTR as both DSR
        // and RLSD. An open peer with only DTR up gives MS_DSR_ON | MS_RLSD_ON.
        status = 0;
        // A closed end has its lines down.
        if (auto peer = end_->peer.lock(); peer && peer->open)
            status = (peer->rts ? MS_CTS_ON : 0) | (peer->dtr ? MS_DSR_ON | MS_RLSD_ON : 0);
        return true;
    }

    bool Queues(DWORD& input, DWORD& output) override {
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        if (!Alive())
            return Gone();
        input = static_cast<DWORD>(end_->input.size());
        // Write hands bytes directly to the peer's queue or the fake's record, so none ever wait
        // on this side.
        output = 0;
        return true;
    }

    bool Purge(DWORD flags) override {
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        if (!Alive())
            return Gone();
        if (flags & (PURGE_RXCLEAR | PURGE_RXABORT))
            end_->input.clear();
        return true;
    }

    long Read(void* buffer, std::size_t length) override {
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        // Gone sets the error; the comma operator then makes -1 the result, which keeps failure
        // apart from 0 for an empty queue.
        if (!Alive())
            return Gone(), -1;
        // Takes what is there without waiting: with 10 bytes queued and a length of 4, it returns
        // 4 and leaves 6.
        std::size_t n = std::min(length, end_->input.size());
        std::copy_n(end_->input.begin(), n, static_cast<uint8_t*>(buffer));
        end_->input.erase(end_->input.begin(), end_->input.begin() + static_cast<std::ptrdiff_t>(n));
        if (n)
            end_->cable->changed.notify_all(); // room for the peer's writer
        return static_cast<long>(n);
    }

    long Write(const void* data, std::size_t length) override {
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        if (!Alive())
            return Gone(), -1;
        const auto* bytes = static_cast<const uint8_t*>(data);
        if (end_->fake) {
            end_->fake->output.insert(end_->fake->output.end(), bytes, bytes + length);
            return static_cast<long>(length);
        }
        auto peer = end_->peer.lock();
        // Nobody listens at the other end of the cable: the bytes are gone, as on a wire.
        if (!peer || !peer->open)
            return static_cast<long>(length);
        // The inner min keeps the unsigned subtraction from wrapping if the queue is over
        // capacity. With 4194300 of 4194304 bytes queued, room is 4, so a write of 10 returns 4
        // and the caller must offer the rest again.
        std::size_t room =
            VirtualEnd::kInputCapacity - std::min(VirtualEnd::kInputCapacity, peer->input.size());
        std::size_t n = std::min(length, room);
        peer->input.insert(peer->input.end(), bytes, bytes + n);
        if (n)
            end_->cable->changed.notify_all();
        return static_cast<long>(n);
    }

    void WaitReadable(int milliseconds) override {
        Wait(milliseconds, [this] { return !end_->input.empty(); });
    }

    // Ready in the same cases in which Write would take bytes at once, including those where it
    // discards them.
    void WaitWritable(int milliseconds) override {
        Wait(milliseconds, [this] {
            auto peer = end_->peer.lock();
            return end_->fake || !peer || !peer->open || peer->input.size() < VirtualEnd::kInputCapacity;
        });
    }

    void WaitModemChange(int milliseconds) override {
        // Any change on the cable wakes it; the caller compares the lines.
        std::unique_lock<std::mutex> lock(end_->cable->mutex);
        // Checked under the lock because a Cancel that came earlier has already sent its
        // notification, and an unlimited wait could then sleep on.
        if (!Alive())
            return;
        if (milliseconds < 0)
            end_->cable->changed.wait(lock);
        else
            end_->cable->changed.wait_for(lock, std::chrono::milliseconds(milliseconds));
    }

    void WaitIdle() override {
        std::unique_lock<std::mutex> lock(end_->cable->mutex);
        // The wait releases the mutex while it sleeps, so whoever locks it meanwhile sees this
        // reader counted.
        if (end_->fake)
            ++end_->fake->idleReaders;
        end_->cable->changed.wait(lock, [this] { return !Alive() || idleEnded_ || !end_->input.empty(); });
        if (end_->fake)
            --end_->fake->idleReaders;
    }

    void EndIdleWaits() override {
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        // Stays set for the life of the channel, so later idle waits return at once too; the other
        // waits ignore it.
        idleEnded_ = true;
        end_->cable->changed.notify_all();
    }

    void Cancel() override {
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        if (cancelled_)
            return;
        cancelled_ = true;
        // A channel whose session has been replaced must not lower the lines or release the end
        // under its successor.
        if (end_->session == session_) {
            end_->open = false;
            end_->rts = false;
            end_->dtr = false;
        }
        end_->cable->changed.notify_all();
    }

    bool Records() const override { return end_->fake != nullptr; }
    bool Observe(const FakePortCall& call) override {
        if (!end_->fake)
            return true;
        std::lock_guard<std::mutex> guard(end_->cable->mutex);
        FakeState& fake = *end_->fake;
        ++fake.counts[call.function];
        fake.calls.push_back(call);
        constexpr std::size_t kKeptCalls = 10000;
        if (fake.calls.size() > kKeptCalls)
            fake.calls.pop_front();
        // A positive count fails that many calls and then stops, so 2 fails the next two; a
        // negative count is never used up and fails every call.
        auto failure = fake.failures.find(call.function);
        if (failure != fake.failures.end() && failure->second != 0) {
            if (failure->second > 0)
                --failure->second;
            SetLastError(ERROR_GEN_FAILURE);
            return false;
        }
        // Reached only when no failure was injected, so a failed SetCommState leaves the previous
        // state recorded.
        if (call.function == "SetCommState")
            fake.lastState = call.dcb;
        return true;
    }

private:
    // Sessions are counted from 1, so the initial hungUpSession of 0 matches no opened channel.
    bool Alive() const { return !cancelled_ && end_->session == session_ && end_->hungUpSession != session_; }
    bool Gone() const {
        SetLastError(cancelled_ ? ERROR_OPERATION_ABORTED : ERROR_DEVICE_NOT_CONNECTED);
        return false;
    }

    void SetLines(bool rts, bool dtr) {
        // Setting the lines to what they already are wakes nobody waiting for a modem change.
        if (end_->rts == rts && end_->dtr == dtr)
            return;
        end_->rts = rts;
        end_->dtr = dtr;
        end_->cable->changed.notify_all();
    }

    // Returns nothing, so a time-out, a dead channel and readiness look alike; the caller finds
    // out by trying the operation again. The condition is tested before sleeping, and a negative
    // time waits without limit.
    template <class Ready> void Wait(int milliseconds, Ready ready) {
        std::unique_lock<std::mutex> lock(end_->cable->mutex);
        auto done = [&] { return !Alive() || ready(); };
        if (milliseconds < 0)
            end_->cable->changed.wait(lock, done);
        else
            end_->cable->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), done);
    }

    std::shared_ptr<VirtualEnd> end_;
    const uint64_t session_;
    bool cancelled_ = false; // guarded by the cable's mutex
    bool idleEnded_ = false; // guarded by the cable's mutex
};

} // namespace

std::unique_ptr<Channel> OpenVirtualEnd(const std::shared_ptr<VirtualEnd>& end, const std::string& name) {
    uint64_t session;
    {
        std::lock_guard<std::mutex> guard(end->cable->mutex);
        if (end->fake) {
            FakeState& fake = *end->fake;
            // Counted and recorded before the outcome is known, so failed opens show up as well.
            ++fake.counts["CreateFileA"];
            FakePortCall call;
            call.function = "CreateFileA";
            call.name = name;
            fake.calls.push_back(call);
            auto failure = fake.failures.find("CreateFileA");
            bool injected = failure != fake.failures.end() && failure->second != 0;
            if (injected && failure->second > 0)
                --failure->second;
            if (injected || !fake.present) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return nullptr;
            }
        }
        if (end->open) {
            fw_SetLastErrorText(ERROR_ACCESS_DENIED, kInUse);
            return nullptr;
        }
        end->open = true;
        session = ++end->session;
        // Only successful opens reach this count. An end of a pair instead drops whatever its
        // previous session left unread.
        if (end->fake)
            ++end->fake->openCount; // bytes a test fed before the open stay
        else
            end->input.clear();
        end->cable->changed.notify_all();
    }
    return std::make_unique<VirtualChannel>(end, session);
}

std::pair<std::shared_ptr<VirtualEnd>, std::shared_ptr<VirtualEnd>> MakeVirtualPair() {
    auto cable = std::make_shared<VirtualEnd::Cable>();
    auto a = std::make_shared<VirtualEnd>();
    auto b = std::make_shared<VirtualEnd>();
    a->cable = cable;
    b->cable = cable;
    // The peers refer to each other weakly, as two shared pointers would keep both ends alive
    // forever. Once one end is destroyed, the other finds no peer and its writes are discarded.
    a->peer = b;
    b->peer = a;
    return {a, b};
}

// The end gets a cable of its own and no peer; the presence of fake is what switches the channel's
// behaviour.
std::shared_ptr<VirtualEnd> MakeFakeEnd() {
    auto end = std::make_shared<VirtualEnd>();
    end->cable = std::make_shared<VirtualEnd::Cable>();
    end->fake = std::make_unique<FakeState>();
    return end;
}

} // namespace fw::serial
