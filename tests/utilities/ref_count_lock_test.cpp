/*
 * Checks when a reference-counted object deletes itself, by counting destructor runs in an int
 * that outlives it, and that a scope lock lets go when an exception unwinds it.
 */
#include "utilities/CScopeLock.h"
#include "common/IRefCountedMultiThread.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

struct Counted : LumicUtilities::IRefCountedMultiThread {
    explicit Counted(int* deaths) : deaths_(deaths) {}
    ~Counted() override { ++*deaths_; }
    int* deaths_;
};

TEST(RefCount, ReleaseWithoutAddRefDeletes) {
    int deaths = 0;
    (new Counted(&deaths))->Release();
    EXPECT_EQ(deaths, 1);
}

// Two AddRefs are matched by two Releases, so creating the object adds no reference that needs a
// Release of its own.
TEST(RefCount, LastReleaseDeletes) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    object->AddRef();
    object->AddRef();
    object->Release();
    EXPECT_EQ(deaths, 0);
    object->Release();
    EXPECT_EQ(deaths, 1);
}

struct Guarded : LumicUtilities::ILockable {};

TEST(ScopeLock, ExceptionLeavesTheLock) {
    Guarded guarded;
    EXPECT_THROW(
        {
            LumicUtilities::CScopeLock lock(guarded);
            throw std::runtime_error("boom");
        },
        std::runtime_error);
    // Another thread can take the lock only if the guard left it.
    bool taken = false;
    std::thread other([&] {
        guarded.Lock();
        taken = true;
        guarded.Unlock();
    });
    // Were the lock still held, this would wait forever instead of failing.
    other.join();
    EXPECT_TRUE(taken);
}

} // namespace
