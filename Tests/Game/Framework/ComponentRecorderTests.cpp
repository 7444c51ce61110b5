/*
 * Checks when a recorder puts a hold keyframe, a repeat of the last value shortly before a change,
 * into a keyframe list, and that the base class's Record and Apply reach the overrides. A small
 * concrete recorder, registered in a test assembly, follows a transform's x. Times are stored in
 * half precision, so the expected numbers are the rounded ones.
 */
#include "Game/Framework/Utilities/Scene/ComponentRecorder.h"
#include "Game/Framework/Utilities/Collections/KeyframePair.h"
#include "Game/Persistence/ReplayMessages.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace recorder_test
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
namespace Persistence = Game::Persistence;

// The five keyframe lists with hold keyframes have half-precision times; the bool keyframe's time
// is a full float, so it gets none.
static_assert(Tarnwell::HalfTimedKeyframe<Persistence::FloatKeyframe> &&
              Tarnwell::HalfTimedKeyframe<Persistence::ColorKeyframe> &&
              Tarnwell::HalfTimedKeyframe<Persistence::PositionKeyframe> &&
              Tarnwell::HalfTimedKeyframe<Persistence::RotationKeyframe> &&
              Tarnwell::HalfTimedKeyframe<Persistence::ScaleKeyframe>);
static_assert(!Tarnwell::HalfTimedKeyframe<Persistence::BoolKeyframe>);
// Pairs exist for every keyframe type, those holding references among them.
static_assert(sizeof(Tarnwell::KeyframePair<Persistence::StringKeyframe>) == 2 * sizeof(Persistence::StringKeyframe) &&
              sizeof(Tarnwell::KeyframePair<Persistence::ParticlesKeyframe>) > 0 &&
              sizeof(Tarnwell::KeyframePair<Persistence::BoolKeyframe>) > 0);

using TransformRecorderBase = Tarnwell::ComponentRecorder<Ref<MirelEngine::Transform>, Ref<Persistence::TransformTrack>>;

// Samples the transform's x, with a hold keyframe before every change.
class XRecorder final : public TransformRecorderBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(XRecorder, TransformRecorderBase, "RecorderTests", "XRecorder")
    XRecorder() = default;
    XRecorder(Ref<MirelEngine::Transform> transform, Ref<Persistence::TransformTrack> track, float interval)
        : TransformRecorderBase(transform, track, interval)
    {
    }

    // Starts at a time that no test applies, so an Apply that did not reach OnApply would show.
    MIREL_FIELD(float, applied) = -1.0f;

    // An unchanged x writes nothing. On a change the hold goes in before the new keyframe, because
    // it repeats the list's last entry; adding it afterwards would repeat the new value and break
    // the time order.
    void OnRecord(float time) override
    {
        Ref<Persistence::TransformTrack::Positions> positions = record->positions;
        const float x = component->get_position().x;
        if (positions->Count() > 0 && (*positions)[positions->Count() - 1].x == x)
            return;
        AddHoldKeyframe(positions, time);
        Persistence::PositionKeyframe keyframe{};
        keyframe.time.bits = Tarnwell::HalfFloat::FromFloat(time);
        keyframe.x = x;
        positions->Add(keyframe);
    }
    void OnApply(float time) override { applied = time; }
};

void RegisterRecorderTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<XRecorder>(image);
}

class ComponentRecorderTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("RecorderTests.dll", &RegisterRecorderTestClasses); }
};

using FloatKeys = System::Collections::Generic::List<Persistence::FloatKeyframe>;

// The times and the value 5 passed here are exact in half precision, so rounding shows up just in
// the computed hold times.
Persistence::FloatKeyframe Key(float time, float value)
{
    Persistence::FloatKeyframe key{};
    key.time.bits = Tarnwell::HalfFloat::FromFloat(time);
    key.value.bits = Tarnwell::HalfFloat::FromFloat(value);
    return key;
}

// Prints time/value pairs with six decimals: 1.400390625 becomes 1.400391, and 2^-20 becomes
// 0.000001.
std::string Times(const Ref<FloatKeys>& keys)
{
    std::string out;
    for (int32_t i = 0; i < keys->Count(); ++i)
        out += std::to_string((*keys)[i].time.ToFloat()) + "/" + std::to_string((*keys)[i].value.ToFloat()) + ";";
    return out;
}

TEST_F(ComponentRecorderTest, HoldKeyframesGoOneIntervalBeforeALateChange)
{
    // No component or track is needed, since the test calls AddHoldKeyframe directly and hands it
    // the list to work on.
    Ref<XRecorder> recorder = SR::New<XRecorder>(nullptr, nullptr, 0.1f);
    struct Case
    {
        float last;
        float now;
        const char* expected;
    };
    // 1.4 in half precision is 1.400390625; -1 + 0.1 + 0.1 lands on 0 in half precision (no hold),
    // 0.1 + 2^-20 on a tiny positive one (a hold).
    const Case cases[] = {
        {1.0f, 1.5f, "1.000000/5.000000;1.400391/5.000000;"},
        {1.0f, 1.15f, "1.000000/5.000000;"},
        {1.0f, 1.19f, "1.000000/5.000000;"},
        {-1.0f, 0.1f, "-1.000000/5.000000;"},
        {-1.0f, 0.1f + 1.0f / (1 << 20), "-1.000000/5.000000;0.000001/5.000000;"},
    };
    // The hold time is now minus the interval: 1.5 - 0.1 = 1.4. Gaps of 0.15 and 0.19 are shorter
    // than two intervals and add nothing. From -1 to 0.1 the gap is long, but the hold time is 0
    // and no hold is expected; 2^-20 later it is just above 0 and one is.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.now);
        Ref<FloatKeys> keys = FloatKeys::New();
        recorder->AddHoldKeyframe(keys, c.now);
        // An empty list has no value to hold, so it stays empty.
        EXPECT_EQ(keys->Count(), 0);
        keys->Add(Key(c.last, 5.0f));
        recorder->AddHoldKeyframe(keys, c.now);
        EXPECT_EQ(Times(keys), c.expected);
    }
}

TEST_F(ComponentRecorderTest, RecordAndApplyReachTheConcreteRecorder)
{
    Ref<MirelEngine::GameObject> thing = MakeGameObject();
    Ref<Persistence::TransformTrack> track = SR::New<Persistence::TransformTrack>();
    Ref<XRecorder> recorder = SR::New<XRecorder>(thing->get_transform(), track, 0.1f);
    recorder->Record(1.0f);
    recorder->Record(1.2f);
    thing->get_transform()->set_position({2.0f, 0.0f, 0.0f});
    recorder->Record(1.5f);
    // The first Record stores x = 0 at 1.0, the second sees no change, and the third adds a hold
    // of 0 at 1.4 and then 2 at 1.5.
    ASSERT_EQ(track->positions->Count(), 3);
    EXPECT_FLOAT_EQ((*track->positions)[1].time.ToFloat(), 1.400390625f);
    EXPECT_FLOAT_EQ((*track->positions)[1].x, 0.0f);
    EXPECT_FLOAT_EQ((*track->positions)[2].x, 2.0f);
    recorder->Apply(3.0f);
    EXPECT_FLOAT_EQ(recorder->applied, 3.0f);

    const Tarnwell::KeyframePair<Persistence::PositionKeyframe> pair((*track->positions)[0], (*track->positions)[2]);
    EXPECT_FLOAT_EQ(pair.before.x, 0.0f);
    EXPECT_FLOAT_EQ(pair.after.x, 2.0f);
}
} // namespace recorder_test
