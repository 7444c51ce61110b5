// Reads the input as a stored clip in every read kind. Every clip, accepted by the check or not,
// seeks its key stream forward and back without reading past "data"; an accepted clip samples
// every curve at times before, inside and after its keys, forward and backward.
#include "Fuzz/Runtime/Veltrin/VeltrinStoredFuzz.h"
#include "Runtime/Veltrin/Clip.h"

#include <limits>

using namespace veltrin;
using namespace veltrin::animation;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const float times[] = {-1e30f, -1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 3.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                           0.1f};
    veltrinfuzz::CheckEveryKind<Clip>(
        data, size,
        [&](const Clip& c, const char*& error) {
            // The seek is bounded by the stream whatever it holds.
            memory::ChainedAllocator scratch;
            // A cache for no more curves than the stream has words: the curve count is not checked yet.
            Clip bounded;
            bounded.m_StreamedClip.curveCount = c.m_StreamedClip.curveCount < c.m_StreamedClip.m_DataCount
                                                    ? c.m_StreamedClip.curveCount
                                                    : c.m_StreamedClip.m_DataCount;
            ClipSamplingState* state = CreateClipSamplingState(bounded, bounded.m_StreamedClip.curveCount, scratch);
            for (float t : times)
            {
                SeekStreamedClip(c.m_StreamedClip, state->cache, t);
                fuzz::Require(uint64_t(uint32_t(state->cache.position)) <= uint64_t(c.m_StreamedClip.m_DataCount) * 4);
            }
            return ValidateClip(c, error);
        },
        [&](const Clip& c, memory::Allocator& allocator) {
            const uint32_t total = GetClipCurveCount(c);
            ClipSamplingState* state = CreateClipSamplingState(c, total, allocator);
            ClipCurveValues* values = CreateClipCurveValues(c, allocator);
            for (float t : times)
            {
                SampleClipCurves(c, t, *state, *values);
                for (uint32_t i = 0; i < total && i < 32; ++i)
                    SampleClipCurve(c, t, *state, i);
            }
        });
    return 0;
}
