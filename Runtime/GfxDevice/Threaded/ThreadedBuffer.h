#pragma once

// The device client's stand-ins for buffers, skin pose buffers and compute programs.
#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

// What the device client hands out for a vertex or index buffer. The caller gets it at once; the
// backend's buffer behind it is made by the render worker (threaded) or at once (forwarded) and
// kept in `real`. The client's thread owns every field but `real`, which only the side that
// creates the backend buffer writes and reads: the worker while the client records, the client
// while it forwards. Freed with kMemGfxThread by whoever deletes the backend buffer.
struct ThreadedBuffer : GfxBuffer
{
    // The usage and mode of the last UpdateBuffer (GfxBuffer::size holds its size).
    int32_t usage = 0;
    int32_t mode = 0;
    // The client-side block BeginBufferWrite handed out, until EndBufferWrite.
    uint8_t* staging = nullptr;
    size_t stagingOffset = 0;
    size_t stagingSize = 0;
    GfxBuffer* real = nullptr;
};

// The backend buffer behind a client buffer; null for null.
inline GfxBuffer* RealBufferOf(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedBuffer*>(buffer)->real : nullptr;
}

// The device client's pose buffer: the bone count of its last update and the backend's buffer
// (same ownership rules as ThreadedBuffer).
class ThreadedGPUSkinPoseBuffer final : public GPUSkinPoseBuffer
{
public:
    int32_t GetBoneCapacity() const override { return boneCount; }

    int32_t boneCount = 0;
    GPUSkinPoseBuffer* real = nullptr;
};

inline GPUSkinPoseBuffer* RealPoseBufferOf(GPUSkinPoseBuffer* buffer)
{
    return buffer != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(buffer)->real : nullptr;
}

// The device client's handle of a compute program: the backend's program once it is made (null
// until then, and when the backend could not make it).
class ThreadedComputeProgram final : public ComputeProgram
{
public:
    ComputeProgram* real = nullptr;
};

inline ComputeProgram* RealComputeProgramOf(ComputeProgram* program)
{
    return program != nullptr ? static_cast<ThreadedComputeProgram*>(program)->real : nullptr;
}
