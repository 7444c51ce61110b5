/*
 * Checks how ReplayKeys reads and extends keyframe lists. Bracket picks the pair of keys around a
 * time, Blend turns such a pair and the same time into a value, and IsUnchanged compares a new
 * sample with the last key of a list. Half, FloatKey and FloatKeys build the input in the stored
 * half precision, so expected values have to allow for what that rounding does. Each test makes
 * its own lists and passes nothing on to the next.
 */
#include "Game/Replay/ReplayKeys.h"
#include "Game/Framework/Utilities/Math/HalfFloat.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/RoutineTestScripts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace replay_keys_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace P = Game::Persistence;
using Game::ReplayKeys;
using routine_test::RaisedClass;
using SR::Ref;

class ReplayKeysTest : public framework_test::FrameworkTest
{
protected:
    // GoogleTest runs this once before the first test of the suite, so the tests share the opened
    // assemblies.
    static void SetUpTestSuite() { OpenAssemblies(); }
};

P::HalfFloat Half(float value)
{
    return P::HalfFloat{Tarnwell::HalfFloat::FromFloat(value)};
}

P::FloatKeyframe FloatKey(float time, float value)
{
    return P::FloatKeyframe{Half(time), Half(value)};
}

// Keys are appended in the order given and nothing here sorts them, so a test has to list them by
// ascending time.
Ref<ReplayKeys::FloatKeys> FloatKeys(std::initializer_list<P::FloatKeyframe> keys)
{
    Ref<ReplayKeys::FloatKeys> list = ReplayKeys::FloatKeys::New();
    for (const P::FloatKeyframe& key : keys)
        list->Add(key);
    return list;
}

TEST_F(ReplayKeysTest, BracketFindsTheKeysAroundATime)
{
    // Values 10, 20, ... tell the keys apart.
    Ref<ReplayKeys::FloatKeys> keys = FloatKeys({FloatKey(0.5f, 10.0f), FloatKey(1.0f, 20.0f), FloatKey(1.5f, 30.0f),
                                                 FloatKey(2.0f, 40.0f), FloatKey(2.5f, 50.0f)});
    struct Case
    {
        float time;
        float first;
        float second;
    };
    // A time equal to a key's makes that key the first of the pair: 1.0 gives 20 and 30, not 10
    // and 20. Before the first key, and from the last key's time on, both halves of the pair are
    // the same end key.
    const Case cases[] = {
        {-3.0f, 10.0f, 10.0f}, {0.5f, 10.0f, 10.0f},  {0.75f, 10.0f, 20.0f}, {1.0f, 20.0f, 30.0f}, {1.5f, 30.0f, 40.0f},
        {2.0f, 40.0f, 50.0f},  {2.49f, 40.0f, 50.0f}, {2.5f, 50.0f, 50.0f},  {9.0f, 50.0f, 50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        const Tarnwell::KeyframePair<P::FloatKeyframe> pair = ReplayKeys::Bracket(keys, c.time);
        EXPECT_EQ(pair.before.value.ToFloat(), c.first);
        EXPECT_EQ(pair.after.value.ToFloat(), c.second);
    }
    // The blend at either end is the end key's own value.
    EXPECT_EQ(ReplayKeys::Blend(ReplayKeys::Bracket(keys, -3.0f), -3.0f), 10.0f);
    EXPECT_EQ(ReplayKeys::Blend(ReplayKeys::Bracket(keys, 9.0f), 9.0f), 50.0f);
    // 1.25 is halfway between the keys at 1.0 and 1.5, so 20 and 30 blend to 25.
    EXPECT_EQ(ReplayKeys::Blend(ReplayKeys::Bracket(keys, 1.25f), 1.25f), 25.0f);

    // With a single key there is no neighbour on either side, so it fills both halves of the pair
    // at, before and after its time.
    Ref<ReplayKeys::FloatKeys> one = FloatKeys({FloatKey(1.0f, 7.0f)});
    for (float time : {0.0f, 1.0f, 5.0f})
    {
        const Tarnwell::KeyframePair<P::FloatKeyframe> pair = ReplayKeys::Bracket(one, time);
        EXPECT_EQ(pair.before.value.ToFloat(), 7.0f);
        EXPECT_EQ(pair.after.value.ToFloat(), 7.0f);
    }
    // An empty list has no key to return and raises instead of giving an empty pair, so a caller
    // must know that there is at least one key.
    EXPECT_EQ(RaisedClass([] { ReplayKeys::Bracket(FloatKeys({}), 1.0f); }), "IndexOutOfRangeException");
}

TEST_F(ReplayKeysTest, BoolKeysSearchOnTheirFullPrecisionTimes)
{
    // 1.0001 and 1.0002 are one time in half precision; bool keys keep them apart.
    Ref<ReplayKeys::BoolKeys> keys = ReplayKeys::BoolKeys::New();
    keys->Add(P::BoolKeyframe{1.0001f, false});
    keys->Add(P::BoolKeyframe{1.0002f, true});
    // Halves just above 1 are about 0.001 apart, so rounded times would both be 1.0 and this
    // lookup would land on the second key, true.
    EXPECT_FALSE(ReplayKeys::Bracket(keys, 1.00015f).before.value);
    EXPECT_TRUE(ReplayKeys::Bracket(keys, 1.0002f).before.value);
}

TEST_F(ReplayKeysTest, BlendsInterpolateEveryKeyType)
{
    using Pair = Tarnwell::KeyframePair<P::ColorKeyframe>;
    // The factor is (1.25 - 1) / (2 - 1) = 0.25, so red rises from 0 to 0.25 while green falls
    // from 1 to 0.75.
    const ME::Color colour = ReplayKeys::Blend(Pair({Half(1.0f), P::PackedColor::FromBytes(0, 255, 0, 255)},
                                                    {Half(2.0f), P::PackedColor::FromBytes(255, 0, 0, 255)}),
                                               1.25f);
    EXPECT_NEAR(colour.r, 0.25f, 1e-6f);
    EXPECT_NEAR(colour.g, 0.75f, 1e-6f);
    EXPECT_NEAR(colour.a, 1.0f, 1e-6f);

    // x is stored as a full float, so 0.1 survives; y and z are halves.
    const P::PositionKeyframe fromPosition{Half(0.0f), 0.1f, Half(2.0f), Half(-4.0f)};
    const P::PositionKeyframe toPosition{Half(1.0f), 1.1f, Half(4.0f), Half(-8.0f)};
    const ME::Vector3 position =
        ReplayKeys::Blend(Tarnwell::KeyframePair<P::PositionKeyframe>(fromPosition, toPosition), 0.5f);
    // 0.1 + 0.5 * (1.1 - 0.1) = 0.6. With x kept as a half the result would miss by more than this
    // comparison tolerates.
    EXPECT_FLOAT_EQ(position.x, 0.6f);
    EXPECT_FLOAT_EQ(position.y, 3.0f);
    EXPECT_FLOAT_EQ(position.z, -6.0f);
    // Past the second key the factor is clamped.
    EXPECT_FLOAT_EQ(ReplayKeys::Blend(Tarnwell::KeyframePair<P::PositionKeyframe>(fromPosition, toPosition), 3.0f).y,
                    4.0f);

    const P::ScaleKeyframe fromScale{Half(0.0f), P::HalfVector3::FromFloats(1.0f, 1.0f, 1.0f)};
    const P::ScaleKeyframe toScale{Half(2.0f), P::HalfVector3::FromFloats(3.0f, 1.0f, 0.0f)};
    // The keys are two seconds apart, so time 1.0 is a factor of 0.5, not 1.
    const ME::Vector3 scale = ReplayKeys::Blend(Tarnwell::KeyframePair<P::ScaleKeyframe>(fromScale, toScale), 1.0f);
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
    EXPECT_FLOAT_EQ(scale.z, 0.5f);

    // Halfway from the identity to a quarter turn about y, normalised: an eighth turn.
    const P::RotationKeyframe fromRotation{Half(0.0f), P::CompressedQuaternion{0, 0, 0, 32767}};
    const P::RotationKeyframe toRotation{Half(1.0f), P::CompressedQuaternion::FromQuaternion(
                                                         {0.0f, 0.70710678f, 0.0f, 0.70710678f})};
    const ME::Quaternion rotation =
        ReplayKeys::Blend(Tarnwell::KeyframePair<P::RotationKeyframe>(fromRotation, toRotation), 0.5f);
    // The plain average has y 0.35355 and w 0.85355, with length 0.92388; dividing by that length
    // gives the expected values. The tolerance leaves room for the 16-bit components.
    EXPECT_NEAR(rotation.y, 0.38268343f, 1e-4f);
    EXPECT_NEAR(rotation.w, 0.92387953f, 1e-4f);
}

TEST_F(ReplayKeysTest, KeysAtOneTimeBlendToTheFirst)
{
    // 100.01 and 100.02 are both 100 in half precision.
    using Pair = Tarnwell::KeyframePair<P::FloatKeyframe>;
    // The stored times leave a span of zero, which cannot be divided by to get a factor, so the
    // first key's value is the answer.
    EXPECT_EQ(ReplayKeys::Blend(Pair(FloatKey(100.01f, 3.0f), FloatKey(100.02f, 9.0f)), 100.0f), 3.0f);
    // w decodes to about 0.5; normalising would make it 1, which is how the check below tells the
    // two apart.
    const P::RotationKeyframe unnormalised{Half(1.0f), P::CompressedQuaternion{0, 0, 0, 16384}};
    const P::RotationKeyframe other{Half(1.0f), P::CompressedQuaternion{32767, 0, 0, 0}};
    // The first as decoded, not normalised by a blend.
    EXPECT_FLOAT_EQ(ReplayKeys::Blend(Tarnwell::KeyframePair<P::RotationKeyframe>(unnormalised, other), 1.0f).w,
                    16384 * 3.0518509e-05f);
}

TEST_F(ReplayKeysTest, ChangeTestsCompareWithTheLastKey)
{
    // 0.1 is no half: the last key holds 0.0999755859375.
    Ref<ReplayKeys::FloatKeys> floats = FloatKeys({FloatKey(1.0f, 0.1f)});
    // The stored value is about 0.000024 away from the sample, which already counts as a change
    // when the threshold is zero.
    EXPECT_FALSE(ReplayKeys::IsUnchanged(floats, 2.0f, 0.1f, 0.0f));
    EXPECT_TRUE(ReplayKeys::IsUnchanged(floats, 2.0f, 0.1f, 0.001f));
    EXPECT_TRUE(ReplayKeys::IsUnchanged(floats, 2.0f, 0.0999755859375f, 0.0f));
    EXPECT_FALSE(ReplayKeys::IsUnchanged(floats, 2.0f, 0.2f, 0.05f));
    // A sample at the last key's time never changes, one on an empty list always does.
    EXPECT_TRUE(ReplayKeys::IsUnchanged(floats, 1.0f, 5.0f, 0.0f));
    // The sample equals a default value, yet it still counts as a change because there is no key
    // to compare it with.
    EXPECT_FALSE(ReplayKeys::IsUnchanged(FloatKeys({}), 1.0f, 0.0f, 0.0f));

    Ref<ReplayKeys::BoolKeys> bools = ReplayKeys::BoolKeys::New();
    EXPECT_FALSE(ReplayKeys::IsUnchanged(bools, 0.0f, false));
    bools->Add(P::BoolKeyframe{1.0f, true});
    EXPECT_TRUE(ReplayKeys::IsUnchanged(bools, 2.0f, true));
    EXPECT_FALSE(ReplayKeys::IsUnchanged(bools, 2.0f, false));

    Ref<ReplayKeys::ColorKeys> colours = ReplayKeys::ColorKeys::New();
    colours->Add(P::ColorKeyframe{Half(1.0f), P::PackedColor::FromBytes(255, 0, 51, 255)});
    // Colours take no threshold. 0.2001 would pack to the same byte, 51, as 0.2, so the next check
    // shows that the comparison is not made on packed bytes.
    EXPECT_TRUE(ReplayKeys::IsUnchanged(colours, 2.0f, P::PackedColor::FromBytes(255, 0, 51, 255).ToColor()));
    EXPECT_FALSE(ReplayKeys::IsUnchanged(colours, 2.0f, ME::Color{1.0f, 0.0f, 0.2001f, 1.0f}));

    Ref<ReplayKeys::PositionKeys> positions = ReplayKeys::PositionKeys::New();
    positions->Add(P::PositionKeyframe{Half(1.0f), 0.1f, Half(1.0f), Half(2.0f)});
    // The differences of the axes are added up: 0.01 + 0.01 is within 0.03, while 0.01 + 0.01 +
    // 0.02 below is not, although the largest difference and the straight-line distance (about
    // 0.024) both are.
    EXPECT_TRUE(ReplayKeys::IsUnchanged(positions, 2.0f, {0.11f, 1.01f, 2.0f}, 0.03f));
    EXPECT_FALSE(ReplayKeys::IsUnchanged(positions, 2.0f, {0.11f, 1.01f, 2.02f}, 0.03f));

    Ref<ReplayKeys::ScaleKeys> scales = ReplayKeys::ScaleKeys::New();
    scales->Add(P::ScaleKeyframe{Half(1.0f), P::HalfVector3::FromFloats(1.0f, 1.0f, 1.0f)});
    // 1.0002 becomes 1.0 as a half, so no difference is left, though the raw 0.0002 would exceed
    // the threshold.
    EXPECT_TRUE(ReplayKeys::IsUnchanged(scales, 2.0f, P::HalfVector3::FromFloats(1.0002f, 1.0f, 1.0f), 0.0001f));
    EXPECT_FALSE(ReplayKeys::IsUnchanged(scales, 2.0f, P::HalfVector3::FromFloats(1.01f, 1.0f, 1.0f), 0.001f));

    Ref<ReplayKeys::StringKeys> texts = ReplayKeys::StringKeys::New();
    texts->Add(P::StringKeyframe{Half(1.0f), System::String::New("Go")});
    // Texts must match exactly, including case, and a null sample differs from a recorded text.
    EXPECT_TRUE(ReplayKeys::IsUnchanged(texts, 2.0f, System::String::New("Go")));
    EXPECT_FALSE(ReplayKeys::IsUnchanged(texts, 2.0f, System::String::New("go")));
    EXPECT_FALSE(ReplayKeys::IsUnchanged(texts, 2.0f, nullptr));
}

TEST_F(ReplayKeysTest, RotationWithinTheThresholdIsUnchanged)
{
    Ref<ReplayKeys::RotationKeys> rotations = ReplayKeys::RotationKeys::New();
    rotations->Add(P::RotationKeyframe{Half(1.0f), P::CompressedQuaternion{0, 0, 0, 32767}});
    // A turn of about 0.6 degrees about x moves x by about 0.005 and w by almost nothing.
    const ME::Quaternion small{0.005f, 0.0f, 0.0f, 0.9999875f};
    const P::CompressedQuaternion packed = P::CompressedQuaternion::FromQuaternion(small);
    // The change in x lies between the two thresholds. The change in w, 0.0000125, is below both
    // and could not make the second check fail.
    EXPECT_TRUE(ReplayKeys::IsUnchanged(rotations, 2.0f, packed, 0.01f));
    EXPECT_FALSE(ReplayKeys::IsUnchanged(rotations, 2.0f, packed, 0.004f));
}
} // namespace replay_keys_test
