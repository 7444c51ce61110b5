#include "Platform/Tween/TweenRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Mirel::Tween;

class TweenPlayTest : public testing::Test
{
protected:
    void SetUp() override { ClearTweens(); }
    void TearDown() override { ClearTweens(); }

    static TweenVector ValueOf(TweenId id)
    {
        TweenVector value{NAN, NAN, NAN, NAN};
        EXPECT_TRUE(GetTweenValue(id, value));
        return value;
    }
    static void ExpectNear(const TweenVector& actual, const TweenVector& expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
        EXPECT_NEAR(actual.w, expected.w, 1e-4f);
    }
};

// Each ease at the quarters of its time, on its own and as a tween from 0 to 10 played in quarter
// steps; out of range numbers and Unset play straight.
TEST_F(TweenPlayTest, EasesAtTheQuarters)
{
    struct Case
    {
        Ease ease;
        float at[5];
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {Ease::Unset, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {Ease::Linear, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
        {Ease::InSine, {0.0f, 1.0f - std::cos(0.3926991f), 1.0f - s, 1.0f - std::cos(1.1780972f), 1.0f}},
        {Ease::OutSine, {0.0f, std::sin(0.3926991f), s, std::sin(1.1780972f), 1.0f}},
        {Ease::InOutSine, {0.0f, 0.5f * (1.0f - s), 0.5f, 0.5f * (1.0f + s), 1.0f}},
        {Ease::InQuad, {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
        {Ease::OutQuad, {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
        {Ease::InOutQuad, {0.0f, 0.125f, 0.5f, 0.875f, 1.0f}},
        {static_cast<Ease>(99), {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.ease));
        const TweenId id = StartVectorTween(TweenVector{}, TweenVector{10.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
        ASSERT_TRUE(SetTweenEase(id, c.ease));
        for (int quarter = 0; quarter <= 4; ++quarter)
        {
            EXPECT_NEAR(EaseFraction(c.ease, quarter * 0.25f), c.at[quarter], 1e-5f);
            EXPECT_NEAR(ValueOf(id).x, 10.0f * c.at[quarter], 1e-4f);
            StepTweens(0.25f);
        }
        // Exactly the ends, and held outside them.
        EXPECT_EQ(EaseFraction(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseFraction(c.ease, 1.0f), 1.0f);
        EXPECT_EQ(EaseFraction(c.ease, -1.0f), 0.0f);
        EXPECT_EQ(EaseFraction(c.ease, 2.0f), 1.0f);
    }
}

// A yoyo's way back plays its ease mirrored in time: the value at each time of the return is that
// of the same time before the turn.
TEST_F(TweenPlayTest, AYoyoPlaysItsEaseBackwards)
{
    const TweenId id = StartVectorTween(TweenVector{}, TweenVector{4.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    SetTweenEase(id, Ease::InQuad);
    SetTweenLoops(id, 2, LoopType::Yoyo);
    const float expected[] = {0.25f, 1.0f, 2.25f, 4.0f, 2.25f, 1.0f, 0.25f, 0.0f};
    for (float value : expected)
    {
        StepTweens(0.25f);
        EXPECT_NEAR(ValueOf(id).x, value, 1e-4f);
    }
    EXPECT_TRUE(IsTweenComplete(id));
}

// A delay holds the first value, and the part of the step beyond it already plays; a from tween
// shows its far end at once, through its delay.
TEST_F(TweenPlayTest, DelaysHoldTheFirstValueAndFromTweensRunBack)
{
    struct Case
    {
        const char* name;
        bool from;
        bool relative;
        TweenVector first;
        TweenVector last;
    };
    const TweenVector start{1.0f, 2.0f, 0.0f, 0.0f};
    const TweenVector end{3.0f, -2.0f, 0.0f, 0.0f};
    const Case cases[] = {
        {"to", false, false, start, end},
        {"relative", false, true, start, {4.0f, 0.0f, 0.0f, 0.0f}},
        {"from", true, false, end, start},
        {"from relative", true, true, {4.0f, 0.0f, 0.0f, 0.0f}, start},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TweenId id = StartVectorTween(start, end, 1.0f);
        SetTweenFrom(id, c.from);
        SetTweenRelative(id, c.relative);
        SetTweenDelay(id, 0.5f);
        ExpectNear(ValueOf(id), c.first);
        StepTweens(0.3f);
        ExpectNear(ValueOf(id), c.first);
        // 0.2 s of waiting left; the other 0.3 s play.
        StepTweens(0.5f);
        ExpectNear(ValueOf(id), TweenVector{c.first.x + (c.last.x - c.first.x) * 0.3f,
                                            c.first.y + (c.last.y - c.first.y) * 0.3f, 0.0f, 0.0f});
        StepTweens(0.7f);
        ExpectNear(ValueOf(id), c.last);
        EXPECT_TRUE(IsTweenComplete(id));
        KillTween(id);
    }

    // A delay that is not a usable number plays at once; so does a zero length after its delay.
    const TweenId noDelay = StartVectorTween(TweenVector{}, TweenVector{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    SetTweenDelay(noDelay, NAN);
    StepTweens(0.5f);
    EXPECT_NEAR(ValueOf(noDelay).x, 0.5f, 1e-5f);
    const TweenId instant = StartVectorTween(TweenVector{}, TweenVector{1.0f, 0.0f, 0.0f, 0.0f}, 0.0f);
    SetTweenDelay(instant, 0.5f);
    StepTweens(0.25f);
    EXPECT_FALSE(IsTweenComplete(instant));
    StepTweens(0.25f);
    EXPECT_TRUE(IsTweenComplete(instant));
    EXPECT_NEAR(ValueOf(instant).x, 1.0f, 1e-5f);
}

// Tweens on independent update take the unscaled seconds; the others the scaled ones.
TEST_F(TweenPlayTest, IndependentUpdateRunsOnUnscaledTime)
{
    const TweenId scaled = StartVectorTween(TweenVector{}, TweenVector{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    const TweenId unscaled = StartVectorTween(TweenVector{}, TweenVector{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_TRUE(SetTweenIndependentUpdate(unscaled, true));
    // A paused game: its scaled time barely moves.
    StepTweens(0.000001f, 0.25f);
    EXPECT_NEAR(ValueOf(scaled).x, 0.0f, 1e-5f);
    EXPECT_NEAR(ValueOf(unscaled).x, 0.25f, 1e-5f);
    StepTweens(0.5f, 0.0f);
    EXPECT_NEAR(ValueOf(scaled).x, 0.5f, 1e-5f);
    EXPECT_NEAR(ValueOf(unscaled).x, 0.25f, 1e-5f);
    EXPECT_FALSE(SetTweenIndependentUpdate(kNoTween, true));
}

// The completion callback runs once, after the step that completes the tween, with every tween of
// the step advanced; a killed tween never calls back, also when an earlier callback killed it in
// the same step; callbacks may start new tweens.
TEST_F(TweenPlayTest, CompletionCallbacksRunOnceAndNeverForKilledTweens)
{
    std::vector<int> calls;
    const TweenId first = StartVectorTween(TweenVector{}, TweenVector{1.0f, 0.0f, 0.0f, 0.0f}, 0.5f);
    const TweenId second = StartVectorTween(TweenVector{}, TweenVector{1.0f, 0.0f, 0.0f, 0.0f}, 0.5f);
    const TweenId killedEarly = StartVectorTween(TweenVector{}, TweenVector{}, 0.5f);
    TweenId startedByCallback = kNoTween;
    float secondSeenByFirst = NAN;
    SetTweenOnComplete(first, [&] {
        calls.push_back(1);
        TweenVector value;
        GetTweenValue(second, value);
        secondSeenByFirst = value.x;
        startedByCallback = StartVectorTween(TweenVector{}, TweenVector{2.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    });
    SetTweenOnComplete(second, [&] { calls.push_back(2); });
    SetTweenOnComplete(killedEarly, [&] { calls.push_back(3); });
    KillTween(killedEarly);

    StepTweens(0.25f);
    EXPECT_TRUE(calls.empty());
    StepTweens(0.25f);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_NEAR(secondSeenByFirst, 1.0f, 1e-5f);
    ASSERT_NE(startedByCallback, kNoTween);
    EXPECT_NEAR(ValueOf(startedByCallback).x, 0.0f, 1e-5f);
    StepTweens(0.5f);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_NEAR(ValueOf(startedByCallback).x, 1.0f, 1e-5f);

    // A callback killing a tween that completed in the same step keeps that one's callback back.
    calls.clear();
    const TweenId killer = StartVectorTween(TweenVector{}, TweenVector{}, 0.5f);
    const TweenId victim = StartVectorTween(TweenVector{}, TweenVector{}, 0.5f);
    SetTweenOnComplete(killer, [&] {
        calls.push_back(4);
        KillTween(victim);
    });
    SetTweenOnComplete(victim, [&] { calls.push_back(5); });
    StepTweens(0.5f);
    EXPECT_EQ(calls, (std::vector<int>{4}));
    EXPECT_FALSE(IsTweenAlive(victim));
}

// Blendable colour tweens: each adds its step's change to the shared colour, so two acting on one
// colour end at the sum of their differences, alpha included.
TEST_F(TweenPlayTest, BlendableChangesAddUpOnOneColour)
{
    TweenVector colour{1.0f, 1.0f, 1.0f, 0.0f};
    const TweenId fadeIn = StartVectorTween(TweenVector{}, TweenVector{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    const TweenId tint = StartVectorTween(TweenVector{}, TweenVector{-0.5f, 0.0f, 0.0f, 0.0f}, 0.5f);
    SetTweenEase(fadeIn, Ease::InOutQuad);
    for (int frame = 0; frame < 5; ++frame)
    {
        StepTweens(0.25f);
        for (TweenId id : {fadeIn, tint})
        {
            // The tint's last change came with the step that completed it; it is gone after.
            if (!IsTweenAlive(id))
                continue;
            TweenVector change;
            ASSERT_TRUE(GetTweenStepChange(id, change));
            colour = TweenVector{colour.x + change.x, colour.y + change.y, colour.z + change.z, colour.w + change.w};
        }
        if (frame == 1)
            ExpectNear(colour, TweenVector{0.5f, 1.0f, 1.0f, 0.5f});
    }
    ExpectNear(colour, TweenVector{0.5f, 1.0f, 1.0f, 1.0f});
    EXPECT_FALSE(IsTweenAlive(tint));
    TweenVector change;
    EXPECT_FALSE(GetTweenStepChange(kNoTween, change));
}

// Every setter refuses an id that is not live.
TEST_F(TweenPlayTest, SettersRefuseDeadIds)
{
    const TweenId id = StartTween(1.0f);
    KillTween(id);
    EXPECT_FALSE(SetTweenEase(id, Ease::InQuad));
    EXPECT_FALSE(SetTweenDelay(id, 1.0f));
    EXPECT_FALSE(SetTweenFrom(id, true));
    EXPECT_FALSE(SetTweenOnComplete(id, [] {}));
}
// A looping decoration: a move joined with a turn, then a move back part of the way, and a second
// axis's move over the whole sequence inserted at its start, four passes each reversing the last.
// Each child is at its first value before its time and at its end after it.
TEST_F(TweenPlayTest, SequencesPlaceTheirChildrenOnOneTimelineAndLoopTogether)
{
    const TweenId sequence = StartSequence();
    const TweenId out = StartVectorTween(TweenVector{}, TweenVector{2.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    const TweenId turn = StartVectorTween(TweenVector{}, TweenVector{0.0f, 0.0f, 135.0f, 0.0f}, 1.0f);
    const TweenId back =
        StartVectorTween(TweenVector{2.0f, 0.0f, 0.0f, 0.0f}, TweenVector{0.2f, 0.0f, 0.0f, 0.0f}, 1.0f);
    const TweenId up = StartVectorTween(TweenVector{}, TweenVector{0.0f, 4.0f, 0.0f, 0.0f}, 2.0f);
    ASSERT_TRUE(AppendToSequence(sequence, out));
    ASSERT_TRUE(JoinToSequence(sequence, turn));
    ASSERT_TRUE(AppendToSequence(sequence, back));
    ASSERT_TRUE(InsertInSequence(sequence, 0.0f, up));
    ASSERT_TRUE(SetTweenLoops(sequence, 4, LoopType::Yoyo));
    bool completed = false;
    SetTweenOnComplete(sequence, [&] { completed = true; });

    struct Sample
    {
        float time;
        float out;
        float turn;
        float back;
        float up;
    };
    // Passes 1 and 3 run forward, 2 and 4 back.
    const Sample samples[] = {
        {0.5f, 1.0f, 67.5f, 2.0f, 1.0f},  {1.5f, 2.0f, 135.0f, 1.1f, 3.0f}, {2.0f, 2.0f, 135.0f, 0.2f, 4.0f},
        {2.5f, 2.0f, 135.0f, 1.1f, 3.0f}, {3.5f, 1.0f, 67.5f, 2.0f, 1.0f},  {4.5f, 1.0f, 67.5f, 2.0f, 1.0f},
        {7.5f, 1.0f, 67.5f, 2.0f, 1.0f},  {8.0f, 0.0f, 0.0f, 2.0f, 0.0f},
    };
    float now = 0.0f;
    for (const Sample& sample : samples)
    {
        SCOPED_TRACE(sample.time);
        while (now < sample.time - 1e-4f)
        {
            StepTweens(0.25f);
            now += 0.25f;
        }
        EXPECT_NEAR(ValueOf(out).x, sample.out, 1e-4f);
        EXPECT_NEAR(ValueOf(turn).z, sample.turn, 1e-3f);
        EXPECT_NEAR(ValueOf(back).x, sample.back, 1e-4f);
        EXPECT_NEAR(ValueOf(up).y, sample.up, 1e-4f);
        EXPECT_EQ(completed, sample.time == 8.0f);
    }
    EXPECT_TRUE(IsTweenComplete(sequence));
    // The completed sequence dies at the next step, its children with it.
    StepTweens(0.25f);
    EXPECT_EQ(GetLiveTweenCount(), 0u);
}

// What a sequence refuses changes nothing; killing a sequence kills its children, killing a child
// leaves the rest playing.
TEST_F(TweenPlayTest, SequencesRefuseBadChildrenAndKillTheirChildrenWithThem)
{
    const TweenId played = StartTween(1.0f);
    const TweenId playedSequence = StartSequence();
    StepTweens(0.1f);
    const TweenId sequence = StartSequence();
    const TweenId child = StartVectorTween(TweenVector{}, TweenVector{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    const TweenId endless = StartTween(1.0f);
    SetTweenLoops(endless, kEndlessLoops, LoopType::Restart);
    const TweenId plain = StartTween(1.0f);
    const TweenId other = StartSequence();

    EXPECT_FALSE(AppendToSequence(sequence, endless));
    EXPECT_FALSE(AppendToSequence(plain, child));
    EXPECT_FALSE(AppendToSequence(sequence, played));
    EXPECT_FALSE(AppendToSequence(playedSequence, plain));
    EXPECT_FALSE(AppendToSequence(sequence, sequence));
    EXPECT_FALSE(AppendToSequence(sequence, other));
    EXPECT_FALSE(InsertInSequence(sequence, -1.0f, child));
    EXPECT_FALSE(InsertInSequence(sequence, NAN, child));
    EXPECT_FALSE(AppendToSequence(sequence, kNoTween));
    // A delayed child spans its delay too.
    SetTweenDelay(child, 0.5f);
    ASSERT_TRUE(InsertInSequence(sequence, 0.25f, child));
    EXPECT_FALSE(AppendToSequence(other, child));
    const TweenId second = StartVectorTween(TweenVector{}, TweenVector{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(AppendToSequence(sequence, second));
    StepTweens(1.25f);
    EXPECT_NEAR(ValueOf(child).x, 0.5f, 1e-4f);
    EXPECT_NEAR(ValueOf(second).x, 0.0f, 1e-4f);
    // The child ends at 1.75 s, where the second starts.
    StepTweens(0.75f);
    EXPECT_NEAR(ValueOf(child).x, 1.0f, 1e-4f);
    EXPECT_NEAR(ValueOf(second).x, 0.25f, 1e-4f);

    EXPECT_TRUE(KillTween(child));
    StepTweens(0.25f);
    EXPECT_NEAR(ValueOf(second).x, 0.5f, 1e-4f);
    EXPECT_TRUE(KillTween(sequence));
    EXPECT_FALSE(IsTweenAlive(second));
    EXPECT_TRUE(IsTweenAlive(endless));
}
} // namespace
