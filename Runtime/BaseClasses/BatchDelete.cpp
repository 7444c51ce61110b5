/*
 * Deletes objects in two halves: the caller's thread unregisters a batch under the object mutex,
 * then the destructors and the freeing run elsewhere. BeginDeleteBatch hands out slots that lie
 * directly in the stream's buffer, the caller fills them, and CommitDeleteBatch unregisters the
 * objects and submits the slots to the worker loop. While no worker exists the slots come from a
 * static array and the commit frees the objects itself. Begin and commit must alternate, since
 * both routes have room for one open batch.
 */
#include "Runtime/BaseClasses/BatchDelete.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/Core/Threads/Thread.h"

#include <algorithm>

namespace
{
// A full batch takes 2056 bytes with 8-byte pointers (count, padding, 256 pointers), so about 510
// of them fit.
constexpr uint32_t kStreamSize = 1048576;

// The stream holds, per batch: a u32 count, padding to 8, then count object pointers (null
// allowed). A count of 0 ends the thread.
struct BatchDeleteThread
{
    Thread thread;
    InterThreadStream stream;
};

BatchDeleteThread* s_Thread = nullptr;
// Slots of the open batch while the thread is not running.
Object* s_LocalSlots[kMaxDeleteBatchSize];
bool s_BatchOpen = false;

void* BatchDeleteThreadMain(void* userData)
{
    InterThreadStream& stream = static_cast<BatchDeleteThread*>(userData)->stream;
    for (;;)
    {
        const uint32_t count = stream.ReadValueType<uint32_t>();
        if (count == 0)
            break;
        // Size and alignment must match the GetWriteDataPointer call in BeginDeleteBatch, or
        // reader and writer fall out of step.
        Object* const* objects =
            static_cast<Object* const*>(stream.GetReadDataPointer(count * uint32_t(sizeof(Object*)), 8));
        for (uint32_t i = 0; objects != nullptr && i < count; ++i)
            DeleteObjectMemory(objects[i]);
        // Released only after the loop, because objects points into the stream's own buffer.
        stream.ReadReleaseData();
    }
    stream.ReadReleaseData();
    return nullptr;
}
}

void StartBatchDeleteThread()
{
    if (s_Thread != nullptr)
        return;
    s_Thread = MIREL_NEW(BatchDeleteThread, kMemGarbageCollector);
    s_Thread->stream.Create(InterThreadStream::kModeThreaded, kStreamSize);
    s_Thread->thread.SetName("BatchDeleteObjects");
    s_Thread->thread.SetPriority(kThreadPriorityBelowNormal);
    s_Thread->thread.Run(&BatchDeleteThreadMain, s_Thread);
}

void StopBatchDeleteThread()
{
    if (s_Thread == nullptr)
        return;
    MIREL_ASSERT(!s_BatchOpen);
    // The 0 queues behind the batches already committed, so the thread deletes those before it
    // ends. The wait must come before the delete, as the thread reads the stream until its last
    // step.
    s_Thread->stream.WriteValueType<uint32_t>(0);
    s_Thread->stream.WriteSubmitData();
    s_Thread->thread.WaitForExit(true);
    MIREL_DELETE(s_Thread, kMemGarbageCollector);
    s_Thread = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return s_Thread != nullptr;
}

DeleteBatch BeginDeleteBatch(uint32_t wanted)
{
    MIREL_ASSERT(!s_BatchOpen);
    const uint32_t capacity = std::min(wanted, kMaxDeleteBatchSize);
    // A count of 0 in the stream would end the thread: an empty batch never enters it.
    if (capacity == 0)
        return DeleteBatch{0, 0, nullptr};
    s_BatchOpen = true;
    if (s_Thread == nullptr)
        return DeleteBatch{capacity, 0, s_LocalSlots};
    InterThreadStream& stream = s_Thread->stream;
    // The count goes in before the slots are filled, so it is the capacity and not the number
    // finally used.
    stream.WriteValueType<uint32_t>(capacity);
    auto* slots = static_cast<Object**>(stream.GetWriteDataPointer(capacity * uint32_t(sizeof(Object*)), 8));
    return DeleteBatch{capacity, 0, slots};
}

void CommitDeleteBatch(DeleteBatch& batch)
{
    if (batch.capacity == 0)
        return;
    MIREL_ASSERT(s_BatchOpen && batch.count <= batch.capacity);
    const uint32_t count = std::min(batch.count, batch.capacity);
    {
        Mutex::AutoLock lock(GetObjectMutex());
        for (uint32_t i = 0; i < count; ++i)
        {
            Object* object = batch.slots[i];
            if (object == nullptr)
                continue;
            // An object listed twice is unregistered the first time only (its id is 0 then), and
            // must not be freed twice.
            if (object->GetInstanceID() == 0)
                batch.slots[i] = nullptr;
            else
                Object::PrepareForDelete(*object);
        }
    }
    // The thread reads capacity slots whatever count says. With 10 reserved and 7 filled, slots 7
    // to 9 hold leftover bytes until they are nulled here.
    for (uint32_t i = count; i < batch.capacity; ++i)
        batch.slots[i] = nullptr;
    s_BatchOpen = false;

    if (s_Thread != nullptr)
    {
        s_Thread->stream.WriteSubmitData();
    }
    else
    {
        // Runs after the mutex is released, so destructors do not hold up other users of the
        // registry.
        for (uint32_t i = 0; i < count; ++i)
            DeleteObjectMemory(batch.slots[i]);
    }
    batch = DeleteBatch{0, 0, nullptr};
}

// 600 ids go out as batches of 256, 256 and 88.
void DeleteObjectsByInstanceID(const InstanceID* instanceIDs, size_t count)
{
    while (count > 0)
    {
        DeleteBatch batch = BeginDeleteBatch(uint32_t(std::min<size_t>(count, kMaxDeleteBatchSize)));
        for (uint32_t i = 0; i < batch.capacity; ++i)
            batch.slots[i] = FindObjectInInstanceIDMap(instanceIDs[i]);
        batch.count = batch.capacity;
        // Read before the commit, which resets the batch to capacity 0.
        const uint32_t done = batch.capacity;
        CommitDeleteBatch(batch);
        instanceIDs += done;
        count -= done;
    }
}
