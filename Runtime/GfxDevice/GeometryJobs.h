#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

// What the device mapped for one geometry job: none when nothing was mapped. Sizes are bytes for
// buffer jobs and counts for dynamic-buffer jobs.
struct GeometryJobOutput
{
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    uint32_t vertexSize = 0;
    uint32_t indexSize = 0;
};

// One object's geometry job, filled by the caller. The fence comes from
// GfxDevice::AllocateGeometryJobFence; the device writes `output` before the job runs, and the
// job function (on a job-system worker) gets this record and may write only the memory the
// output names. Buffer jobs (ScheduleGeometryJobs) give the buffers and byte ranges, dynamic-buffer
// jobs (ScheduleDynamicVBOGeometryJobs) the stride and counts. The record must stay alive until
// the fence is synced.
struct GeometryJobData
{
    GeometryJobFence fence = 0;
    GeometryJobOutput* output = nullptr;
    void* userData = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    size_t vertexOffset = 0;
    size_t vertexBytes = 0;
    GfxBuffer* indexBuffer = nullptr;
    size_t indexOffset = 0;
    size_t indexBytes = 0;
    uint32_t vertexStride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    // A buffer job too small to pay for a worker: the device runs it inside ScheduleGeometryJobs,
    // on the calling thread, and the fence only unmaps the buffers.
    bool runOnCallingThread = false;
};
