#include "host/DeviceCall.h"

#include <fw/last_error.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace host {

// Shared with the call's thread, which may outlive the host's interest in it.
struct DeviceCall::Shared {
    Shared() : done(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Shared() {
        if (done >= 0)
            close(done);
    }
    void Run(IPelkDevice& device, Operation operation) {
        if (operation == Start) {
            // A reason left by an earlier call is not this device's.
            SetLastError(ERROR_SUCCESS);
            result = device.Start();
            if (!result)
                reason = fw_LastErrorText();
        } else {
            result = device.Stop();
        }
        returned.store(true);
        const uint64_t one = 1;
        if (done >= 0 && write(done, &one, sizeof one) < 0) {
            // The host polls `returned` as well.
        }
    }

    int done;
    std::atomic<bool> returned{false};
    bool result = false;
    std::string reason;
};

DeviceCall::DeviceCall(const CRefPtr<IPelkDevice>& device, Operation operation)
    : m_shared(std::make_shared<Shared>()), m_began(Clock::now()) {
    try {
        m_thread = std::thread([shared = m_shared, device, operation] { shared->Run(*device, operation); });
    } catch (const std::system_error&) {
        // No thread to be had: the call runs here and cannot be left.
        m_shared->Run(*device, operation);
    }
}

DeviceCall::~DeviceCall() {
    if (m_thread.joinable())
        m_thread.join();
}

DeviceCall::Outcome DeviceCall::Wait(std::optional<Clock::time_point> until, int wake) {
    for (;;) {
        if (m_shared->returned.load())
            return Returned;
        int timeoutMs = -1;
        if (until) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now()).count();
            if (left <= 0)
                return TimedOut;
            timeoutMs = static_cast<int>(std::min<long long>(left, 60000));
        }
        pollfd ready[2] = {{m_shared->done, POLLIN, 0}, {wake, POLLIN, 0}};
        // Without its own descriptor the call is looked at every 100 ms.
        if (m_shared->done < 0 && (timeoutMs < 0 || timeoutMs > 100))
            timeoutMs = 100;
        if (poll(ready, 2, timeoutMs) > 0 && (ready[1].revents & POLLIN) && !m_shared->returned.load())
            return Woken;
    }
}

bool DeviceCall::Result() const {
    return m_shared->returned.load() && m_shared->result;
}

std::string DeviceCall::Reason() const {
    return m_shared->returned.load() ? m_shared->reason : std::string();
}

void DeviceCall::Leave() {
    if (m_thread.joinable())
        m_thread.detach();
}

} // namespace host
