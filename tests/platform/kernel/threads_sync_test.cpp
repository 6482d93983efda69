/*
 * Checks Win32 threads, handles, events, critical sections and time calls on a platform that also
 * has Linux's prctl. Test threads receive pointers to locals or an event handle through the single
 * start argument, so each test waits for its thread before those go away. A wait with timeout 0
 * just polls the present state, while waits for another thread's work get a generous limit or
 * none.
 */
#include "support/Wait.h"

#include <process.h>
#include <windows.h>

#include <atomic>
#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace {

unsigned __stdcall CountTo(void* arg) {
    auto* counter = static_cast<std::atomic<int>*>(arg);
    for (int i = 0; i < 1000; ++i)
        counter->fetch_add(1);
    // Differs from the 0 the test puts in its variable beforehand, so an exit code that was never
    // filled in shows.
    return 7;
}

TEST(Threads, HandleIsSignalledAtEndAndCarriesExitCode) {
    std::atomic<int> counter{0};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CountTo, &counter, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    // The full count shows that the handle was not signalled before the thread function had
    // finished.
    EXPECT_EQ(counter.load(), 1000);
    EXPECT_TRUE(CloseHandle(thread));
}

// Timer slack belongs to the calling thread, so it has to be read inside the new thread.
unsigned __stdcall ReadTimerSlack(void* arg) {
    *static_cast<long*>(arg) = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    return 0;
}

// A pause lasts what it asks only when the kernel may not stretch it by its default 50 us.
TEST(Threads, StartWithATimerSlackOfOneNanosecond) {
    // Not a valid slack, so a thread that never wrote its result cannot pass the check.
    long slack = -1;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ReadTimerSlack, &slack, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(slack, 1);
}

TEST(Handles, ClosedHandleIsDeadAndNeverReused) {
    HANDLE first = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(first));
    // Created right after the close, when a freed handle value would be most readily handed out
    // again.
    HANDLE second = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(first, second);
    EXPECT_FALSE(SetEvent(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED);
    EXPECT_TRUE(CloseHandle(second));
}

TEST(Events, ManualAndAutomaticReset) {
    // The second argument selects manual reset and the third the initial state: manual starts
    // unset, automatic starts set.
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    // A successful wait consumes an automatic event, so the next poll times out; the manual one
    // satisfied two polls and stayed set until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(Events, SetFromAnotherThreadWakesWaiter) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0, [](void* e) -> unsigned { return SetEvent(static_cast<HANDLE>(e)) ? 0 : 1; }, event, 0,
        nullptr));
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    // The waiter can wake while the thread is still inside SetEvent, so the event is closed only
    // after the thread has ended.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(event);
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The same thread enters twice without blocking, and each entry needs its own leave.
    EnterCriticalSection(&cs);
    std::atomic<bool> entered{false};
    struct Args {
        CRITICAL_SECTION* cs;
        std::atomic<bool>* entered;
    } args{&cs, &entered};
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void* p) -> unsigned {
            auto* a = static_cast<Args*>(p);
            EnterCriticalSection(a->cs);
            a->entered->store(true);
            LeaveCriticalSection(a->cs);
            return 0;
        },
        &args, 0, nullptr));
    // Takes the hold from two to one, so the other thread must still be kept out.
    LeaveCriticalSection(&cs);
    EXPECT_FALSE(entered.load());
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(fwtest::WaitUntil([&] { return entered.load(); }));
    // The flag is set before the thread leaves the section, so deleting it without this wait could
    // pull it from under that call.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    DeleteCriticalSection(&cs);
}

TEST(Time, MulDivRoundsAndTicksAreMonotonic) {
    EXPECT_EQ(MulDiv(2540, 96, 2540), 96);
    // 5 * 1 / 2 is 2.5 and rounds to 3; the negative case gives -3, so halves go away from zero. A
    // zero divisor yields -1.
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    DWORD a = GetTickCount();
    DWORD b = GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps, and a step backwards by 1
    // would give 4294967295 and fail.
    EXPECT_LE(b - a, 1000u);
}

} // namespace
