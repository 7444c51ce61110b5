/*
 * Locks one mutex twice from the test thread and probes it from a second thread after each unlock,
 * so each Lock has to be paired with its own Unlock.
 */
#include "Runtime/Core/Threads/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Mutex, IsRecursiveForItsOwnerAndExclusiveForOthers)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();

    // The probe runs on a thread of its own because the owner's TryLock would succeed on a
    // recursive mutex.
    auto tryFromOtherThread = [&] {
        bool taken = false;
        std::thread other([&] {
            taken = mutex.TryLock();
            if (taken)
                mutex.Unlock();
        });
        other.join();
        return taken;
    };

    EXPECT_FALSE(tryFromOtherThread());
    mutex.Unlock();
    EXPECT_FALSE(tryFromOtherThread());
    mutex.Unlock();
    EXPECT_TRUE(tryFromOtherThread());
}
