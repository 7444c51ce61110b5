#pragma once

#include "Runtime/BaseClasses/Object.h"

#include <cstddef>
#include <cstdint>

// Deleting many objects without making the main thread pay for their destructors. The main thread
// takes a batch of objects out of the registry (under the object mutex: destroy listeners, id map,
// clean-up, id 0, managed twin) and hands the pointers to the "BatchDeleteObjects" thread, which
// runs the destructors and frees the memory. An object is invisible to the engine from the commit
// on. While the thread is not running (before engine start-up, after shut-down) a committed batch
// is deleted at once on the calling thread.
//
// Batches are written on the main thread only, one open batch at a time.

constexpr uint32_t kMaxDeleteBatchSize = 256;

// One batch being filled: the caller stores object pointers in slots[0 .. capacity) and raises
// count, at most to capacity.
struct DeleteBatch
{
    uint32_t capacity;
    uint32_t count;
    Object** slots;
};

// Started once during engine start-up, stopped during shut-down. Starting a running thread or
// stopping a stopped one does nothing.
void StartBatchDeleteThread();
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// Reserves a batch of min(wanted, 256) slots. A batch of 0 slots reserves nothing.
DeleteBatch BeginDeleteBatch(uint32_t wanted);
// Unregisters every non-null object among the first count slots and passes the batch on; the
// slots past count are ignored, and so is a slot whose object is no longer registered (id 0: an
// object listed twice). The batch must not be used afterwards.
void CommitDeleteBatch(DeleteBatch& batch);

// Deletes the objects the id map holds for the ids, in batches of at most 256; ids without an
// object are skipped.
void DeleteObjectsByInstanceID(const InstanceID* instanceIDs, size_t count);
