#include "Runtime/Veltrin/Clip.h"
#include "Tools/AnimationBaker/AnimationBaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace veltrin;
using namespace veltrin::animation;

namespace
{
struct Sampler
{
    memory::ChainedAllocator allocator;
    Clip* clip;
    ClipSamplingState* state;
    ClipCurveValues* values;

    explicit Sampler(Clip* (*build)(memory::Allocator&)) : clip(build(allocator))
    {
        state = CreateClipSamplingState(*clip, GetClipCurveCount(*clip), allocator);
        values = CreateClipCurveValues(*clip, allocator);
    }
    std::vector<float> At(float time)
    {
        SampleClipCurves(*clip, time, *state, *values);
        return std::vector<float>(values->values, values->values + GetClipCurveCount(*clip));
    }
};

Clip* Fixture(memory::Allocator& allocator)
{
    return animationbaker::BuildFixtureClip(allocator);
}
}

TEST(VeltrinClipTests, DenseFramesInterpolateAndExtrapolate)
{
    Sampler sampler(Fixture);
    // Dense curves 3 and 4: frames (0, 10), (1, 20), (2, 30), (3, 40) at 4 per second from 0.
    struct Case
    {
        float time;
        float first, second;
    };
    const Case cases[] = {
        {0.5f, 2.0f, 30.0f},       // a key time yields that key
        {0.125f, 0.5f, 15.0f},     // half way between frames 0 and 1
        {-0.125f, -0.5f, 5.0f},    // half a frame before the begin: along frames 0 and 1
        {-0.375f, 0.0f, 10.0f},    // one and a half frames before: frame 0
        {5.0f, 3.0f, 40.0f},       // past the end: the last frame
    };
    for (const Case& c : cases)
    {
        const std::vector<float> v = sampler.At(c.time);
        EXPECT_FLOAT_EQ(v[3], c.first) << c.time;
        EXPECT_FLOAT_EQ(v[4], c.second) << c.time;
        // Constants whatever the time.
        EXPECT_EQ(v[5], 7.0f);
        EXPECT_EQ(v[6], -7.0f);
    }
    EXPECT_EQ(SampleClipCurve(*sampler.clip, 1e9f, *sampler.state, 6), -7.0f);

    // One frame: that frame at every time.
    memory::ChainedAllocator allocator;
    Clip* single = animationbaker::BuildClip({}, {{4.0f}}, 30.0f, 1.0f, {}, allocator);
    for (float t : {-10.0f, 1.0f, 1.5f, 100.0f})
        EXPECT_EQ(SampleDenseCurve(single->m_DenseClip, 0, t), 4.0f);
}

TEST(VeltrinClipTests, StreamedCurvesFollowTheirHermiteKeys)
{
    Sampler forward(Fixture);
    const std::vector<animationbaker::HermiteCurve> curves = animationbaker::FixtureStreamedCurves();
    for (int step = 0; step <= 120; ++step)
    {
        const float t = step / 120.0f;
        const std::vector<float> v = forward.At(t);
        for (size_t c = 0; c < curves.size(); ++c)
            EXPECT_NEAR(v[c], animationbaker::EvaluateHermite(curves[c], t), 1e-5f) << c << " at " << t;
    }
    // A key exactly at the time is applied and gives its value.
    Sampler exact(Fixture);
    EXPECT_EQ(exact.At(0.25f)[2], 4.0f);
    // Back from 1.0 s to 0.5 s restarts: the same as a fresh state at 0.5 s.
    Sampler jumped(Fixture), fresh(Fixture);
    jumped.At(1.0f);
    EXPECT_EQ(jumped.At(0.5f), fresh.At(0.5f));
    // The same time twice reads nothing more.
    const int32_t position = fresh.state->cache.position;
    fresh.At(0.5f);
    EXPECT_EQ(fresh.state->cache.position, position);
}

TEST(VeltrinClipTests, ACurveWithoutAKeyYetReadsZero)
{
    memory::ChainedAllocator allocator;
    Clip* clip = animationbaker::BuildClip({{{0.0f, 1.0f, 0, 0}, {1.0f, 1.0f, 0, 0}}, {{0.5f, 3.0f, 0, 0}, {1.0f, 3.0f, 0, 0}}},
                                           {}, 0.0f, 0.0f, {}, allocator);
    ClipSamplingState* state = CreateClipSamplingState(*clip, 2, allocator);
    EXPECT_EQ(SampleClipCurve(*clip, 0.25f, *state, 1), 0.0f);
    EXPECT_EQ(SampleClipCurve(*clip, 0.75f, *state, 1), 3.0f);
    // A state asked for more curves than the clip holds copies only the clip's constants.
    ClipSamplingState* wide = CreateClipSamplingState(*clip, 50, allocator);
    EXPECT_EQ(wide->constantCount, 0);
    DestroyClipSamplingState(nullptr, allocator);
    DestroyClipCurveValues(nullptr, allocator);
}

TEST(VeltrinClipTests, DamagedStreamsAreRefusedAndNeverReadPastTheirEnd)
{
    memory::ChainedAllocator allocator;
    Clip* clip = animationbaker::BuildFixtureClip(allocator);
    const char* error = nullptr;
    EXPECT_TRUE(ValidateClip(*clip, error)) << error;

    using Damage = void (*)(Clip&);
    const Damage damages[] = {
        // The final frame cut off.
        [](Clip& c) { c.m_StreamedClip.m_DataCount -= 7; },
        // A frame's key count beyond the stream.
        [](Clip& c) { c.m_StreamedClip.data[1] = 1000; },
        // A key naming a curve past the streamed curves.
        [](Clip& c) { c.m_StreamedClip.data[2] = 3; },
        // Frames out of time order.
        [](Clip& c) {
            const float late = 0.9f;
            std::memcpy(&c.m_StreamedClip.data[0], &late, 4);
        },
        // Fewer dense samples than frames times curves.
        [](Clip& c) { c.m_DenseClip.m_FrameCount = 5; },
    };
    for (size_t i = 0; i < sizeof(damages) / sizeof(damages[0]); ++i)
    {
        memory::ChainedAllocator own;
        Clip* damaged = animationbaker::BuildFixtureClip(own);
        damages[i](*damaged);
        EXPECT_FALSE(ValidateClip(*damaged, error)) << i;
        if (i < 3)
        {
            // The seek stays inside "data" even so.
            ClipSamplingState* state = CreateClipSamplingState(*damaged, GetClipCurveCount(*damaged), own);
            float out[3];
            SampleStreamedClip(damaged->m_StreamedClip, state->cache, out, std::numeric_limits<float>::infinity());
            EXPECT_LE(uint32_t(state->cache.position), damaged->m_StreamedClip.m_DataCount * 4u) << i;
        }
    }
}
