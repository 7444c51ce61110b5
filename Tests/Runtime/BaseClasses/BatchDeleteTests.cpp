/*
 * Checks that batch deletion takes objects out of the id map during the call itself, while their
 * destructors run later on a deletion thread, or at once on the caller's thread when that thread
 * is stopped. A probe class logs the thread of each destruction in a static list guarded by a
 * mutex, and the tests poll that list because deletion is asynchronous. The list outlives a test,
 * so the fixture clears it. It also requires a running thread, so a test that stops the thread has
 * to start it again.
 */
#include "Runtime/BaseClasses/BatchDelete.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Tests/Runtime/BaseClasses/TestClasses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// Counts its destructions and remembers the threads they ran on.
class DeletionProbe : public TestWidget
{
public:
    explicit DeletionProbe(MemoryLabel label) : TestWidget(label) {}
    ~DeletionProbe() override
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        // Runs before the base class destructors, so a count that has been reached says the
        // destruction began, not that the memory is already released.
        s_Threads.push_back(std::this_thread::get_id());
    }

    // The new instance id is what DeleteObjectsByInstanceID later finds the probe by. The caller
    // must hand the probe to a batch, as nothing here deletes it.
    static DeletionProbe& Make()
    {
        auto* probe = MIREL_NEW(DeletionProbe, kMemBaseObject, kMemBaseObject);
        Object::AssignNewInstanceId(*probe);
        return *probe;
    }

    static size_t DeletedCount()
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        return s_Threads.size();
    }
    // Waits for the deletion thread; false when it did not get there within seconds.
    static bool WaitForDeleted(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // More deletions than asked for also end the wait, so a test that needs an exact number
        // must check it separately.
        while (DeletedCount() < count)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static std::vector<std::thread::id> Threads()
    {
        // Returns a copy made under the lock, so callers can walk it while the deletion thread
        // goes on adding.
        std::lock_guard<std::mutex> lock(s_Mutex);
        return s_Threads;
    }
    static void Forget()
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Threads.clear();
    }

private:
    static inline std::mutex s_Mutex;
    static inline std::vector<std::thread::id> s_Threads;
};

class BatchDeleteTest : public testing::Test
{
protected:
    void SetUp() override
    {
        DeletionProbe::Forget();
        // A fatal failure in SetUp keeps the test body from running, which spares it waiting for a
        // thread that is not there.
        ASSERT_TRUE(IsBatchDeleteThreadRunning());
    }
};

TEST_F(BatchDeleteTest, BatchesHoldAtMost256Slots)
{
    for (const auto& [wanted, capacity] : {std::pair<uint32_t, uint32_t>{600, 256}, {256, 256}, {88, 88}, {1, 1}})
    {
        DeleteBatch batch = BeginDeleteBatch(wanted);
        EXPECT_EQ(batch.capacity, capacity);
        EXPECT_EQ(batch.count, 0u);
        // Unfilled slots are left out.
        CommitDeleteBatch(batch);
    }
    // An empty batch reserves nothing and, above all, does not stop the thread.
    DeleteBatch empty = BeginDeleteBatch(0);
    EXPECT_EQ(empty.capacity, 0u);
    CommitDeleteBatch(empty);

    // A real deletion after the empty commit shows that the thread still takes work.
    DeletionProbe& probe = DeletionProbe::Make();
    const InstanceID id = probe.GetInstanceID();
    DeleteObjectsByInstanceID(&id, 1);
    EXPECT_TRUE(DeletionProbe::WaitForDeleted(1));
}

TEST_F(BatchDeleteTest, ObjectsLeaveTheRegistryAtOnceAndAreFreedOnTheDeletionThread)
{
    std::vector<InstanceID> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(DeletionProbe::Make().GetInstanceID());
    // Ids without an object and ids listed twice, across and within batches.
    ids.push_back(ids[3]);
    // Puts a copy of ids[11] two places before the original, so both fall within one batch of 256.
    // The copy of ids[3] ends up at index 601, far from the original at index 3.
    ids.insert(ids.begin() + 10, ids[11]);
    ids.push_back(0);
    ids.push_back(-7);

    DeleteObjectsByInstanceID(ids.data(), ids.size());
    for (InstanceID id : ids)
        EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr) << id;
    ASSERT_TRUE(DeletionProbe::WaitForDeleted(600));
    for (std::thread::id thread : DeletionProbe::Threads())
        EXPECT_NE(thread, std::this_thread::get_id());
    // Nothing is freed twice.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The wait above accepts 600 or more; only this exact comparison would notice a duplicate id
    // destroyed twice.
    EXPECT_EQ(DeletionProbe::DeletedCount(), 600u);
}

TEST_F(BatchDeleteTest, WithoutTheThreadBatchesAreDeletedAtOnce)
{
    StopBatchDeleteThread();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    DeletionProbe& first = DeletionProbe::Make();
    DeletionProbe& second = DeletionProbe::Make();
    DeleteBatch batch = BeginDeleteBatch(3);
    batch.slots[0] = &first;
    batch.slots[1] = nullptr;
    batch.slots[2] = &second;
    batch.count = 3;
    CommitDeleteBatch(batch);
    // Compared without waiting: two entries, both from this thread, show that the commit deleted
    // synchronously and passed over the null slot.
    EXPECT_EQ(DeletionProbe::Threads(), (std::vector<std::thread::id>{std::this_thread::get_id(),
                                                                       std::this_thread::get_id()}));

    StartBatchDeleteThread();
    // A second start with the thread already running must leave it working, which the deletion
    // below confirms.
    StartBatchDeleteThread();
    EXPECT_TRUE(IsBatchDeleteThreadRunning());
    const InstanceID id = DeletionProbe::Make().GetInstanceID();
    DeleteObjectsByInstanceID(&id, 1);
    ASSERT_TRUE(DeletionProbe::WaitForDeleted(3));
    // The log still holds the two synchronous deletions, so the third entry, index 2, belongs to
    // the new thread.
    EXPECT_NE(DeletionProbe::Threads()[2], std::this_thread::get_id());
}
}
