// Linux stretches every timed wait by a thread's timer slack, 50 us by default, so Sleep(1) would
// last about 1.08 ms. Set once as the library loads, before any thread starts: every thread inherits it.
#include <sys/prctl.h>

namespace {

__attribute__((constructor)) void SetTimerSlack() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

} // namespace
