#pragma once

// The recording fake bundle ("MirelMetalFake"): the same entry points as the device over Vulkan,
// plus the control below. Every call on its device, queues, command buffers, encoders and
// resources is recorded as one line, "<object> <selector> <arguments>" with objects named by kind
// and number in order of creation ("buffer1", "encoder3"); descriptors are recorded where they are
// used, by their values. Buffers keep their contents and textures of uncompressed formats their
// bytes, so reads see what was written; nothing is drawn. Command buffers complete at `commit` on
// the fake's own thread, in commit order.
//
//   auto* control = reinterpret_cast<FakeMetalControl* (*)()>(metal.Symbol("MirelMetalFakeControl"))();
//   control->Reset();
//   ... draw ...
//   EXPECT_EQ(control->Calls(), golden);
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace MirelMetal
{
class FakeMetalControl
{
public:
    // The lines recorded since the last Reset, in call order (calls from several threads are
    // recorded whole, in the order they took the record's lock).
    virtual std::vector<std::string> Calls() const = 0;
    virtual size_t CallCount() const = 0;
    // Forgets the lines, restarts the object numbers and restores the answers below.
    virtual void Reset() = 0;
    // Which sample counts `supportsTextureSampleCount:` accepts: bit n for count n (default counts 1 and 4).
    virtual void SetSupportedSampleCounts(uint32_t mask) = 0;
    // Whether the device answers a selector (`respondsToSelector:`); all do by default.
    virtual void SetAnswersSelector(std::string_view selector, bool answers) = 0;
    // Recording off keeps the objects working but writes no lines (for benchmarks of the callers).
    virtual void SetRecording(bool recording) = 0;
    // Live objects of the fake (descriptors included): what a test checks its releases with.
    virtual int64_t LiveObjects() const = 0;

protected:
    ~FakeMetalControl() = default;
};
} // namespace MirelMetal
