#include "Platform/Tween/TweenRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace Mirel::Tween;

class TweenRegistryTest : public testing::Test
{
protected:
    void SetUp() override { ClearTweens(); }
    void TearDown() override { ClearTweens(); }

    static TweenVector ValueOf(TweenId id)
    {
        TweenVector value{NAN, NAN, NAN};
        EXPECT_TRUE(GetTweenValue(id, value));
        return value;
    }
    static void ExpectNear(const TweenVector& actual, const TweenVector& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    }
};

// Tweens live under ids of their own until killed, one at a time or all at once; the clear also
// puts the defaults back as a fresh kit has them.
TEST_F(TweenRegistryTest, KillsOneOrAllAndTheClearResetsTheDefaults)
{
    const TweenId first = StartTween(0.5f);
    const TweenId second = StartTween(1.0f);
    EXPECT_NE(first, kNoTween);
    EXPECT_NE(first, second);
    EXPECT_EQ(GetLiveTweenCount(), 2u);

    EXPECT_TRUE(KillTween(first));
    EXPECT_FALSE(KillTween(first));
    EXPECT_FALSE(IsTweenAlive(first));
    EXPECT_TRUE(IsTweenAlive(second));
    // A new tween never takes a killed one's id.
    EXPECT_NE(StartTween(0.1f), first);

    SetTweenDefaults({0.5f, false, false});
    EXPECT_EQ(ClearTweens(), 2u);
    EXPECT_EQ(GetLiveTweenCount(), 0u);
    EXPECT_EQ(GetTweenDefaults(), TweenDefaults());
    EXPECT_EQ(KillAllTweens(), 0u);
}

// The value along the loops, sampled after whole steps of a quarter second from (1, 2, 3) with an
// end of (3, 6, -1) (absolute) or that offset (relative).
TEST_F(TweenRegistryTest, LoopsRunForwardOrBackAndRelativeEndsAreOffsets)
{
    struct Sample
    {
        int quarters;
        float fraction;
    };
    struct Case
    {
        const char* name;
        int32_t loops;
        LoopType type;
        bool relative;
        std::vector<Sample> samples;
        // Quarters after which the tween has completed (0: never).
        int completeAt;
    };
    const Case cases[] = {
        {"once", 1, LoopType::Restart, false, {{0, 0.0f}, {1, 0.25f}, {4, 1.0f}, {6, 1.0f}}, 4},
        {"zero loops play once", 0, LoopType::Yoyo, false, {{2, 0.5f}, {4, 1.0f}}, 4},
        {"restart twice", 2, LoopType::Restart, false, {{4, 1.0f}, {5, 0.25f}, {8, 1.0f}}, 8},
        {"yoyo twice ends at the start", 2, LoopType::Yoyo, false, {{4, 1.0f}, {5, 0.75f}, {8, 0.0f}}, 8},
        {"yoyo three times ends at the end", 3, LoopType::Yoyo, false, {{8, 0.0f}, {10, 0.5f}, {12, 1.0f}}, 12},
        {"endless yoyo", kEndlessLoops, LoopType::Yoyo, false,
         {{4, 1.0f}, {6, 0.5f}, {8, 0.0f}, {9, 0.25f}, {12, 1.0f}, {400, 0.0f}, {401, 0.25f}}, 0},
        {"endless restart", kEndlessLoops, LoopType::Restart, false, {{4, 1.0f}, {5, 0.25f}, {8, 1.0f}}, 0},
        {"relative endless yoyo", kEndlessLoops, LoopType::Yoyo, true, {{4, 1.0f}, {8, 0.0f}, {10, 0.5f}}, 0},
    };
    const TweenVector start{1.0f, 2.0f, 3.0f};
    const TweenVector given{3.0f, 6.0f, -1.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearTweens();
        // Kept on completion, so that the final value stays readable.
        SetTweenDefaults({1.0f, false, true});
        const TweenId id = StartVectorTween(start, given, 1.0f);
        ASSERT_TRUE(SetTweenRelative(id, c.relative));
        ASSERT_TRUE(SetTweenLoops(id, c.loops, c.type));
        const TweenVector end = c.relative ? TweenVector{4.0f, 8.0f, 2.0f} : given;
        int played = 0;
        for (const Sample& sample : c.samples)
        {
            SCOPED_TRACE(sample.quarters);
            for (; played < sample.quarters; ++played)
            {
                EXPECT_EQ(IsTweenComplete(id), c.completeAt != 0 && played >= c.completeAt);
                StepTweens(0.25f);
            }
            ExpectNear(ValueOf(id), TweenVector{start.x + (end.x - start.x) * sample.fraction,
                                                start.y + (end.y - start.y) * sample.fraction,
                                                start.z + (end.z - start.z) * sample.fraction});
        }
    }
}

// An endless yoyo stepped in frames of a sixtieth of a second is at its far end after one second
// and back after two, though the frames do not add up to whole seconds exactly.
TEST_F(TweenRegistryTest, AnEndlessYoyoInFramesTurnsAtEachWholeDuration)
{
    const TweenId id = StartVectorTween(TweenVector{5.0f, 0.0f, 0.0f}, TweenVector{-2.0f, 2.0f, 0.0f}, 1.0f);
    SetTweenRelative(id, true);
    SetTweenLoops(id, kEndlessLoops, LoopType::Yoyo);
    for (int frame = 0; frame < 60; ++frame)
        StepTweens(1.0f / 60.0f);
    ExpectNear(ValueOf(id), TweenVector{3.0f, 2.0f, 0.0f});
    for (int frame = 0; frame < 60; ++frame)
        StepTweens(1.0f / 60.0f);
    ExpectNear(ValueOf(id), TweenVector{5.0f, 0.0f, 0.0f});
}

// A completed tween's final value is readable after the step that reached it; the next step
// kills it, unless the defaults kept it alive when it was made. The time scale stretches steps.
TEST_F(TweenRegistryTest, CompletedTweensDieAtTheNextStepUnlessKeptAndTimeScales)
{
    const TweenId killed = StartVectorTween(TweenVector{}, TweenVector{1.0f, 0.0f, 0.0f}, 0.5f);
    SetTweenDefaults({2.0f, false, true});
    const TweenId kept = StartVectorTween(TweenVector{}, TweenVector{0.0f, 1.0f, 0.0f}, 2.0f);

    StepTweens(0.25f);
    EXPECT_TRUE(IsTweenComplete(killed));
    ExpectNear(ValueOf(killed), TweenVector{1.0f, 0.0f, 0.0f});
    ExpectNear(ValueOf(kept), TweenVector{0.0f, 0.25f, 0.0f});

    StepTweens(0.75f);
    EXPECT_FALSE(IsTweenAlive(killed));
    EXPECT_TRUE(IsTweenComplete(kept));
    StepTweens(1.0f);
    EXPECT_TRUE(IsTweenAlive(kept));
    ExpectNear(ValueOf(kept), TweenVector{0.0f, 1.0f, 0.0f});
}

// Steps and durations from bad input: a step that is not a positive finite number advances
// nothing; a duration that is not positive completes at the first step, at the end (or, for an
// even count of yoyo loops, back at the start); ids that are not live answer false.
TEST_F(TweenRegistryTest, BadStepsAndDurationsAndDeadIdsAreHarmless)
{
    const TweenId id = StartVectorTween(TweenVector{}, TweenVector{1.0f, 1.0f, 1.0f}, 1.0f);
    for (float step : {0.0f, -1.0f, NAN, std::numeric_limits<float>::infinity()})
        StepTweens(step);
    ExpectNear(ValueOf(id), TweenVector{});
    EXPECT_FALSE(IsTweenComplete(id));

    struct Case
    {
        float duration;
        int32_t loops;
        float expected;
    };
    for (const Case& c : {Case{0.0f, 1, 1.0f}, Case{-3.0f, kEndlessLoops, 1.0f}, Case{NAN, 2, 0.0f}})
    {
        SCOPED_TRACE(c.duration);
        const TweenId instant = StartVectorTween(TweenVector{}, TweenVector{1.0f, 1.0f, 1.0f}, c.duration);
        SetTweenLoops(instant, c.loops, LoopType::Yoyo);
        StepTweens(0.01f);
        EXPECT_TRUE(IsTweenComplete(instant));
        ExpectNear(ValueOf(instant), TweenVector{c.expected, c.expected, c.expected});
    }

    KillTween(id);
    TweenVector untouched{7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(GetTweenValue(id, untouched));
    EXPECT_EQ(untouched, (TweenVector{7.0f, 7.0f, 7.0f}));
    EXPECT_FALSE(SetTweenRelative(id, true));
    EXPECT_FALSE(SetTweenLoops(id, 2, LoopType::Yoyo));
    EXPECT_FALSE(IsTweenComplete(id));
    EXPECT_FALSE(GetTweenValue(kNoTween, untouched));
}

// The kit's start settings are kept until the clear, which forgets the start.
TEST_F(TweenRegistryTest, TheStartSettingsAreKeptUntilTheClear)
{
    EXPECT_FALSE(IsTweenKitInitialised());
    EXPECT_EQ(GetKitSettings(), KitSettings());
    const KitSettings settings{false, true, LogBehaviour::ErrorsOnly};
    InitTweenKit(settings);
    EXPECT_TRUE(IsTweenKitInitialised());
    EXPECT_EQ(GetKitSettings(), settings);
    ClearTweens();
    EXPECT_FALSE(IsTweenKitInitialised());
    EXPECT_EQ(GetKitSettings(), KitSettings());
}
} // namespace
