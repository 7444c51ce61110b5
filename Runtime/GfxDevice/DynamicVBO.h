#pragma once

#include <cstdint>

// The device's dynamic vertex buffer: per-frame chunks that immediate mode, dynamic batches and
// geometry jobs write straight into. Made by the backend (GfxDevice::CreateDynamicVBO) on first
// use and owned by the device; one thread, the device's.
class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;
    // A new frame began: the per-frame counters restart; double-buffered state alternates on bit 0
    // of the index.
    virtual void NewFrame(uint32_t frameIndex) = 0;
};
