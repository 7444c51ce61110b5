#pragma once

// The device's record of geometry jobs in flight; only the device's own sources include this.
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Utilities/HandleAllocator.h"

#include <deque>
#include <utility>
#include <vector>

// One fence's entry: what was mapped for its jobs and the work writing it.
struct GeometryJobEntry
{
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    int32_t vertexBytes = 0;
    int32_t indexBytes = 0;
    JobGroupHandle jobFence;
    uint32_t chunkVertexCount = 0;
    uint32_t chunkIndexCount = 0;
    // The jobs' functions and records, kept here while they run.
    std::vector<std::pair<GeometryJobFunc, GeometryJobData*>> jobs;
};

struct GeometryJobTable
{
    GeometryJobTable() : fences(kMemDynamicArray) {}
    HandleAllocator fences;
    // Entries never move: a running job holds its entry's job list.
    std::deque<GeometryJobEntry> entries;
    // The dynamic-buffer chunk the last chunk jobs write.
    DynamicVBOChunkHandle chunk;

    GeometryJobEntry& At(uint32_t index)
    {
        if (index >= entries.size())
            entries.resize(size_t(index) + 1);
        return entries[index];
    }
};
