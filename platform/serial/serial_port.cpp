#include "serial/serial_port.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace fw::serial {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds of a time-out product, kept far below what the clock can add.
std::chrono::milliseconds Span(uint64_t multiplier, uint64_t count, uint64_t constant) {
    // 2^40 ms is about 35 years, which still fits the clock's range when added to the present.
    constexpr uint64_t kLongest = uint64_t(1) << 40;
    // Dividing first detects an oversized product without overflowing. Multiplier 10, count 5 and
    // constant 100 give 150 ms.
    uint64_t product = (count != 0 && multiplier > kLongest / count) ? kLongest : multiplier * count;
    return std::chrono::milliseconds(std::min(kLongest, product + constant));
}

// Whole milliseconds left, rounded up so a wait never ends just short of its deadline; 0 when passed.
int MillisecondsUntil(Clock::time_point deadline) {
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // With 0.3 ms left this gives 1; rounding down would give 0, which callers take as timed out.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // Capped to fit an int. A longer wait just goes round the caller's loop again.
    return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// Room in an output queue appears as the far end reads, but a terminal wakes a waiting writer only
// once its far end has read nearly all of it (a pseudo-terminal: under 128 bytes left), so a writer
// that sleeps at once refills an empty line each time. While the far end reads, room comes within
// microseconds: a full queue is looked at again for this long before the writer sleeps.
constexpr auto kLookForRoom = std::chrono::microseconds(200);
// A wait for room is bounded, so room that came without a wake-up is found all the same.
constexpr int kLongestWaitForRoomMs = 10;

} // namespace

// Fills in what GetState reports before the first SetState. Nothing is applied to the channel
// here.
SerialPort::SerialPort(std::unique_ptr<Channel> channel, bool overlapped)
    : channel_(std::move(channel)), overlapped_(overlapped) {
    dcb_.DCBlength = sizeof(DCB);
    dcb_.BaudRate = 9600;
    dcb_.ByteSize = 8;
    dcb_.fBinary = 1;
    dcb_.XonChar = 0x11;
    dcb_.XoffChar = 0x13;
}

// Covers ports dropped without OnClose. After OnClose it runs Shut a second time, which finds no
// worker left to join.
SerialPort::~SerialPort() {
    Shut();
}

void SerialPort::OnClose() {
    Observe("CloseHandle");
    Shut();
}

// The flag is set before Cancel so that a woken wait finds the port closed instead of waiting
// again. Notifying under the mutex keeps the worker from missing the wake-up between its check and
// its sleep. A thread can't join itself, so if this runs on the worker, the worker is detached.
void SerialPort::Shut() {
    closed_.store(true);
    channel_->Cancel();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        work_.notify_all();
    }
    // The pending wait is completed (aborted) before CloseHandle returns, so its OVERLAPPED is free.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        worker_.join();
    else if (worker_.joinable())
        worker_.detach();
}

// Skips building the record for channels that keep none. False means the call was told to fail,
// and the caller returns FALSE without acting.
bool SerialPort::Observe(const char* function, DWORD argument) {
    if (!channel_->Records())
        return true;
    FakePortCall call;
    call.function = function;
    call.argument = argument;
    return channel_->Observe(call);
}

// Returns the stored settings without asking the device. DCBlength is rewritten because SetState
// stores whatever the caller had there.
BOOL SerialPort::GetState(DCB& dcb) {
    if (!Observe("GetCommState"))
        return FALSE;
    std::lock_guard<std::mutex> guard(mutex_);
    dcb = dcb_;
    dcb.DCBlength = sizeof(DCB);
    return TRUE;
}

// Stores the settings after the channel has accepted them, so a refused change leaves GetState
// reporting the old ones.
BOOL SerialPort::SetState(const DCB& dcb) {
    FakePortCall call;
    call.function = "SetCommState";
    call.dcb = dcb;
    if (!Observe(call) || !channel_->ApplyState(dcb))
        return FALSE;
    std::lock_guard<std::mutex> guard(mutex_);
    dcb_ = dcb;
    return TRUE;
}

BOOL SerialPort::Setup(DWORD inQueue, DWORD outQueue) {
    FakePortCall call;
    call.function = "SetupComm";
    call.argument = inQueue;
    call.argument2 = outQueue;
    // The drivers here size their own queues.
    return Observe(call) ? TRUE : FALSE;
}

BOOL SerialPort::GetTimeouts(COMMTIMEOUTS& timeouts) {
    if (!Observe("GetCommTimeouts"))
        return FALSE;
    std::lock_guard<std::mutex> guard(mutex_);
    timeouts = timeouts_;
    return TRUE;
}

BOOL SerialPort::SetTimeouts(const COMMTIMEOUTS& timeouts) {
    FakePortCall call;
    call.function = "SetCommTimeouts";
    call.timeouts = timeouts;
    if (!Observe(call))
        return FALSE;
    std::lock_guard<std::mutex> guard(mutex_);
    timeouts_ = timeouts;
    return TRUE;
}

// The && order matters: a call that is told to fail doesn't reach the channel. Escape and
// ModemStatus work the same way.
BOOL SerialPort::Purge(DWORD flags) {
    return Observe("PurgeComm", flags) && channel_->Purge(flags) ? TRUE : FALSE;
}

BOOL SerialPort::Escape(DWORD function) {
    return Observe("EscapeCommFunction", function) && channel_->Escape(function) ? TRUE : FALSE;
}

BOOL SerialPort::ModemStatus(DWORD& status) {
    return Observe("GetCommModemStatus") && channel_->ModemStatus(status) ? TRUE : FALSE;
}

// Line errors are not tracked, so `errors` receives 0; the queue counts come from the channel.
BOOL SerialPort::ClearError(DWORD* errors, COMSTAT* status) {
    DWORD input = 0, output = 0;
    if (!Observe("ClearCommError") || !channel_->Queues(input, output))
        return FALSE;
    if (errors)
        *errors = 0;
    if (status) {
        *status = COMSTAT{};
        status->cbInQue = input;
        status->cbOutQue = output;
    }
    return TRUE;
}

void SerialPort::WaitForInput(int milliseconds) {
    if (!Closed())
        channel_->WaitReadable(milliseconds);
}

void SerialPort::WaitWhileIdle(int linesWatchedMs) {
    if (Closed())
        return;
    bool linesWatched;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        linesWatched = (mask_ & (EV_CTS | EV_DSR | EV_RLSD | EV_RING)) != 0;
    }
    if (linesWatched)
        channel_->WaitReadable(linesWatchedMs);
    else
        channel_->WaitIdle();
}

BOOL SerialPort::EndIdlePauses() {
    channel_->EndIdleWaits();
    return TRUE;
}

BOOL SerialPort::GetMask(DWORD& mask) {
    if (!Observe("GetCommMask"))
        return FALSE;
    std::lock_guard<std::mutex> guard(mutex_);
    mask = mask_;
    return TRUE;
}

// Takes a snapshot of the modem lines as the baseline, so changes are counted from this call on.
BOOL SerialPort::SetMask(DWORD mask) {
    if (!Observe("SetCommMask", mask))
        return FALSE;
    DWORD status = 0;
    bool known = channel_->ModemStatus(status);
    std::lock_guard<std::mutex> guard(mutex_);
    mask_ = mask;
    ++maskGeneration_; // a pending wait ends with no events
    baseline_ = known ? status : 0;
    return TRUE;
}

// Blocks until a masked line change, a new mask, a close or a lost device. A new mask ends it
// successfully with no events; the last two end it with false.
bool SerialPort::WaitForEvent(DWORD& events) {
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        generation = maskGeneration_;
        if (mask_ == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
    }
    for (;;) {
        if (Closed()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return false;
        }
        DWORD input, output;
        // The counts are not used; the call shows whether the device is still there.
        if (!channel_->Queues(input, output))
            return false;
        DWORD status = 0;
        bool known = channel_->ModemStatus(status);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // The status was read before the lock was taken. If SetMask ran in between, leaving
            // here keeps that stale status from overwriting the new baseline.
            if (maskGeneration_ != generation) {
                events = 0;
                return true;
            }
            if (known) {
                // XOR catches both edges: if CTS was on in the baseline and is off now, its bit
                // differs and EV_CTS is reported.
                DWORD changed = status ^ baseline_;
                DWORD happened = ((changed & MS_CTS_ON) ? EV_CTS : 0) | ((changed & MS_DSR_ON) ? EV_DSR : 0) |
                                 ((changed & MS_RLSD_ON) ? EV_RLSD : 0) |
                                 ((changed & MS_RING_ON) ? EV_RING : 0);
                // Updated even when the mask hides the change, so each change is considered once.
                // The baseline outlives the call, so a change between two waits is reported by the
                // second.
                baseline_ = status;
                if (happened & mask_) {
                    events = happened & mask_;
                    return true;
                }
            }
        }
        // Bounded, so a new mask is seen soon.
        channel_->WaitModemChange(50);
    }
}

// Runs in the background only if the port was opened overlapped and an OVERLAPPED is given;
// otherwise the calling thread blocks in WaitForEvent.
BOOL SerialPort::WaitEvent(DWORD* events, OVERLAPPED* overlapped) {
    if (!Observe("WaitCommEvent"))
        return FALSE;
    if (!overlapped_ || !overlapped) {
        DWORD happened = 0;
        bool ok = WaitForEvent(happened);
        if (events)
            *events = ok ? happened : 0;
        return ok ? TRUE : FALSE;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // Checked under the mutex that Shut also takes: either the close is seen here, or the worker
    // exists by the time Shut looks for it to join.
    if (Closed()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A port holds one pending wait at a time; a second is refused.
    if (pending_) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Marked pending and the event reset before the worker can see the request; otherwise a quick
    // completion could be overwritten or an old signal mistaken for the new one.
    __atomic_store_n(&overlapped->InternalHigh, 0, __ATOMIC_RELAXED);
    __atomic_store_n(&overlapped->Internal, ERROR_IO_PENDING, __ATOMIC_RELEASE);
    if (overlapped->hEvent)
        ResetEvent(overlapped->hEvent);
    pending_ = overlapped;
    pendingEvents_ = events;
    // The thread is kept for later waits. It blocks on the mutex until this call returns.
    if (!worker_.joinable())
        worker_ = std::thread([this] { CompletePending(); });
    work_.notify_all();
    // Set last, since the calls above may change the last error.
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

// Worker loop: takes the pending request, waits for it without the lock, then publishes the
// outcome.
void SerialPort::CompletePending() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // After a close, a request still pending is carried through WaitForEvent, which fails at
        // once, so its owner gets a completion. The thread ends when none is left.
        work_.wait(lock, [this] { return pending_ != nullptr || Closed(); });
        if (!pending_)
            return;
        OVERLAPPED* overlapped = pending_;
        DWORD* eventsOut = pendingEvents_;
        // WaitForEvent locks this same mutex, and SetMask needs it to interrupt the wait.
        lock.unlock();
        DWORD events = 0;
        bool ok = WaitForEvent(events);
        DWORD error = ok ? 0 : GetLastError();
        // A stored error of 0 would read as success in GetOverlappedResult.
        if (!ok && error == 0)
            error = ERROR_GEN_FAILURE;
        // Written before completion, because afterwards the owner may free the memory.
        if (eventsOut)
            *eventsOut = ok ? events : 0;
        lock.lock();
        // Cleared before completion is announced, so an owner that wakes and starts another wait
        // isn't refused as a duplicate.
        pending_ = nullptr;
        pendingEvents_ = nullptr;
        CompleteOverlapped(overlapped, error, 0);
    }
}

// Reads until the buffer is full or a time-out ends it. A time-out is a success with fewer bytes,
// possibly none. With all time-outs zero there is no limit, and the call waits for the full
// length.
BOOL SerialPort::Read(void* buffer, DWORD length, DWORD& done) {
    done = 0;
    if (!Observe("ReadFile", length))
        return FALSE;
    COMMTIMEOUTS t;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        t = timeouts_;
    }
    const DWORD interval = t.ReadIntervalTimeout;
    const DWORD multiplier = t.ReadTotalTimeoutMultiplier;
    const DWORD constant = t.ReadTotalTimeoutConstant;
    // Windows' special cases: return what is queued at once; or wait only for the first byte.
    const bool atOnce = interval == MAXDWORD && multiplier == 0 && constant == 0;
    const bool firstByte =
        interval == MAXDWORD && multiplier == MAXDWORD && constant != 0 && constant != MAXDWORD;
    const bool useInterval = !atOnce && !firstByte && interval != 0 && interval != MAXDWORD;
    const auto start = Clock::now();
    // Empty means no overall limit. With multiplier 2, length 10 and constant 50 the limit is 70
    // ms from the start.
    std::optional<Clock::time_point> total;
    if (firstByte)
        total = start + std::chrono::milliseconds(constant);
    else if (!atOnce && (multiplier != 0 || constant != 0))
        total = start + Span(multiplier, length, constant);

    auto* bytes = static_cast<uint8_t*>(buffer);
    Clock::time_point lastByte{};
    while (done < length) {
        if (Closed()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        long n = channel_->Read(bytes + done, length - done);
        // Bytes already received are reported as a success rather than lost to the error.
        if (n < 0)
            return done > 0 ? TRUE : FALSE;
        if (n > 0) {
            done += static_cast<DWORD>(n);
            lastByte = Clock::now();
            // Ends after the first read that delivers anything, which may be more than one byte.
            if (firstByte)
                break;
            // Tries again at once; the deadlines are looked at when the queue is empty, so queued
            // data is taken even if time has run out.
            continue;
        }
        if (atOnce)
            break;
        std::optional<Clock::time_point> deadline = total;
        // The gap timer starts with the first byte, so a silent line is bounded by the total
        // alone. With a total ending at 500 ms, a last byte at 100 ms and an interval of 20, the
        // wait ends at 120 ms.
        if (useInterval && done > 0) {
            auto gapEnd = lastByte + std::chrono::milliseconds(interval);
            deadline = deadline ? std::min(*deadline, gapEnd) : gapEnd;
        }
        int wait = -1;
        // No deadline leaves -1, a wait without limit.
        if (deadline && (wait = MillisecondsUntil(*deadline)) == 0)
            break;
        channel_->WaitReadable(wait);
    }
    return TRUE;
}

BOOL SerialPort::Write(const void* data, DWORD length, DWORD& done) {
    done = 0;
    if (!Observe("WriteFile", length))
        return FALSE;
    COMMTIMEOUTS t;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        t = timeouts_;
    }
    std::optional<Clock::time_point> deadline;
    if (t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0)
        deadline = Clock::now() + Span(t.WriteTotalTimeoutMultiplier, length, t.WriteTotalTimeoutConstant);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Set once a look found no room, cleared when bytes go: until then a full queue is looked at again.
    std::optional<Clock::time_point> lookAgainUntil;
    while (done < length) {
        if (Closed()) {
            SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        long n = channel_->Write(bytes + done, length - done);
        if (n < 0)
            return FALSE;
        if (n > 0) {
            done += static_cast<DWORD>(n);
            lookAgainUntil.reset();
            continue;
        }
        const auto now = Clock::now();
        if (deadline && now >= *deadline)
            break; // timed out: success with fewer bytes, as Windows reports it
        if (!lookAgainUntil)
            lookAgainUntil = now + kLookForRoom;
        if (now < *lookAgainUntil) {
            std::this_thread::yield();
            continue;
        }
        int wait = kLongestWaitForRoomMs;
        if (deadline)
            wait = std::max(1, std::min(wait, MillisecondsUntil(*deadline)));
        channel_->WaitWritable(wait);
    }
    return TRUE;
}

} // namespace fw::serial
