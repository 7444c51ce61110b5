/*
 * Exercises the script-facing animation types and checks what they do against the native engine
 * beneath them. The curve tests build curves from key lists and read the key times back. The bone
 * weight, human bone and transition tests work on plain records filled in place. The class table
 * test releases and rebuilds a table shared by the whole process, and leaves it built. The
 * Animator tests act through the script twin of a game object and then read the native component
 * of that same object, so they cover the crossing in both directions. Each of them destroys its
 * object as its last step.
 */
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/Subsystems/AnimationScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "ScriptAPI/Animation/AnimationCurve.h"
#include "ScriptAPI/Animation/AnimatorControllerPlayable.h"
#include "ScriptAPI/Animation/AnimationEvent.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Animation/HumanBone.h"
#include "ScriptAPI/Animation/SkeletonBone.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace animation_script_api_tests
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using script_api_test::Raised;
using SR::Ref;

// Copies the list into a managed key array first, because the curve constructor used here takes
// such an array. The keys are passed on in the order given, and an empty list gives an array of
// length zero.
Ref<Script::AnimationCurve> CurveOf(std::initializer_list<Script::Keyframe> keys)
{
    Ref<Script::AnimationCurve::KeyframeArray> array = Script::AnimationCurve::KeyframeArray::New(int32_t(keys.size()));
    int32_t i = 0;
    for (const Script::Keyframe& key : keys)
        (*array)[i++] = key;
    return SR::New<Script::AnimationCurve>(array);
}

// Reads the keys through get_keys in the order the curve reports them, so comparing the result
// with a literal list checks the count, the times and the order at once.
std::vector<float> TimesOf(Script::AnimationCurve& curve)
{
    std::vector<float> times;
    Ref<Script::AnimationCurve::KeyframeArray> keys = curve.get_keys();
    for (int32_t i = 0; i < keys->GetLength(); ++i)
        times.push_back((*keys)[i].time);
    return times;
}

// The curves' natives are released with the test, not whenever the collector gets to them.
class AnimationScriptApiCurve : public testing::Test
{
protected:
    // Runs after the test body has returned, when the curves held in its local references are no
    // longer in use.
    void TearDown() override { ReleaseUncollectedPointerHolderNatives(); }
};

// Boxes the value under T's own class, so T needs a StaticClass function. That class is what lets
// an equality check tell a BoneWeight from another struct that holds the same numbers.
template <class T>
System::Object* Boxed(const T& value)
{
    return SR::RuntimeApiObjectBox(T::StaticClass(), &value);
}
} // namespace

TEST_F(AnimationScriptApiCurve, KeysAreAddedMovedReadAndRemovedInTimeOrder)
{
    // The curve starts with keys at 0 and 2, so the key added at time 1 goes between them, and
    // AddKey returns its index, 1. A refused key returns -1 and leaves the length at 3.
    Ref<Script::AnimationCurve> curve = CurveOf({Script::KeyframeCtor(0.0f, 1.0f), Script::KeyframeCtor(2.0f, 3.0f)});
    EXPECT_EQ(curve->AddKey(Script::KeyframeCtor2(1.0f, 2.0f, 0.5f, -0.5f)), 1);
    // A key at a time that already has one is refused.
    EXPECT_EQ(curve->AddKey(Script::KeyframeCtor(2.0f, 9.0f)), -1);
    EXPECT_EQ(curve->get_length(), 3);
    // The slopes 0.5 and -0.5 differ in sign so that swapped in and out slopes would show.
    const Script::Keyframe middle = curve->get_Item(1);
    EXPECT_EQ(middle.get_value(), 2.0f);
    EXPECT_EQ(middle.get_inSlope(), 0.5f);
    EXPECT_EQ(middle.get_outSlope(), -0.5f);
    EXPECT_EQ(middle.get_tangentMode(), 0);
    // Moving the first key past the last one gives it the last index.
    EXPECT_EQ(curve->MoveKey(0, Script::KeyframeCtor(5.0f, 0.0f)), 2);
    EXPECT_EQ(TimesOf(*curve), (std::vector<float>{1.0f, 2.0f, 5.0f}));
    // After the move the times are 1, 2 and 5, so index 1 is the key at time 2. The indices are
    // those of the new order, not of the order in which keys were added.
    curve->RemoveKey(1);
    EXPECT_EQ(TimesOf(*curve), (std::vector<float>{1.0f, 5.0f}));
    // Time 5 is now the time of the moved key, whose value is 0; its old value, 1, must not
    // survive the move.
    EXPECT_EQ(curve->Evaluate(5.0f), 0.0f);

    // This keyframe belongs to no curve: the setters change only the local struct. The
    // two-argument constructor leaves the slopes at zero, which the untouched out slope shows.
    Script::Keyframe key = Script::KeyframeCtor(4.0f, 8.0f);
    key.set_time(3.0f);
    key.set_inSlope(1.0f);
    EXPECT_EQ(key.get_time(), 3.0f);
    EXPECT_EQ(key.get_inSlope(), 1.0f);
    EXPECT_EQ(key.get_outSlope(), 0.0f);
}

TEST_F(AnimationScriptApiCurve, KeyIndicesOutsideTheKeysRaiseTheirCallsName)
{
    Ref<Script::AnimationCurve> empty = SR::New<Script::AnimationCurve>();
    EXPECT_EQ(empty->get_length(), 0);
    EXPECT_EQ(empty->get_keys()->GetLength(), 0);
    Ref<Script::AnimationCurve> two = CurveOf({Script::KeyframeCtor(0.0f, 0.0f), Script::KeyframeCtor(1.0f, 1.0f)});
    // Pairs a call with the text its exception must carry, so that the three calls can share one
    // loop over the bad indices.
    struct Case
    {
        const char* message;
        std::function<void(Script::AnimationCurve&, int32_t)> call;
    };
    const Case calls[] = {
        {"GetKey", [](Script::AnimationCurve& c, int32_t i) { c.get_Item(i); }},
        {"MoveKey", [](Script::AnimationCurve& c, int32_t i) { c.MoveKey(i, Script::KeyframeCtor(9.0f, 9.0f)); }},
        {"RemoveKey", [](Script::AnimationCurve& c, int32_t i) { c.RemoveKey(i); }},
    };
    for (const Case& c : calls)
    {
        // Covers both sides of the valid range: index 0 of a curve without keys, -1 below the
        // first key, and 2, which is one past the last index of a two-key curve.
        for (const auto& target : {std::pair{empty, 0}, std::pair{two, -1}, std::pair{two, 2}})
        {
            SCOPED_TRACE(std::string(c.message) + " at " + std::to_string(target.second));
            // Raised yields the exception's class name and its message as a pair. The message is
            // just the name of the native call, which for get_Item is GetKey.
            EXPECT_EQ(Raised([&] { c.call(*target.first, target.second); }),
                      std::make_pair(std::string("IndexOutOfRangeException"), std::string(c.message)));
        }
    }
    // None of the refused calls may have changed the curve, although MoveKey and RemoveKey were
    // both tried on it.
    EXPECT_EQ(TimesOf(*two), (std::vector<float>{0.0f, 1.0f}));
}

TEST(AnimationScriptApiBoneWeight, HashMixesTheFieldsAndEqualityNeedsABoxedBoneWeight)
{
    // The weights are powers of two and therefore exact as floats, and two of the bone indices are
    // negative so that the shifts in the hash meet a sign bit.
    Script::BoneWeight weight{};
    weight.set_weight0(0.5f);
    weight.set_weight1(0.25f);
    weight.set_weight2(0.125f);
    weight.set_weight3(0.125f);
    weight.set_boneIndex0(3);
    weight.set_boneIndex1(-7);
    weight.set_boneIndex2(12);
    weight.set_boneIndex3(-1);
    EXPECT_EQ(weight.get_boneIndex1(), -7);
    EXPECT_EQ(weight.get_weight2(), 0.125f);
    // Gives the bit pattern of the float as an integer, not its rounded value; memcpy does this
    // without breaking the aliasing rules.
    auto bits = [](float value) {
        int32_t out;
        std::memcpy(&out, &value, 4);
        return out;
    };
    // Shifts keep the sign; the left ones drop what overflows.
    const int32_t expected = int32_t(uint32_t(-7) << 2) ^ 3 ^ (12 >> 2) ^ (-1 >> 1) ^
                             int32_t(uint32_t(bits(0.5f)) << 5) ^ int32_t(uint32_t(bits(0.25f)) << 4) ^
                             (bits(0.125f) >> 4) ^ (bits(0.125f) >> 3);
    // The bone indices give -28 ^ 3 ^ 3 ^ -1, which is 27. The weights give 0xE0000000 ^
    // 0xE8000000 ^ 0x03E00000 ^ 0x07C00000, which is 0x0C200000, so the hash is 0x0C20001B. The
    // order of the fields matters, as each one has its own shift.
    EXPECT_EQ(weight.BoneWeightGetHashCode(), expected);

    // Each copy differs from the original in one field only, so an unequal result can be put down
    // to that field.
    Script::BoneWeight otherBone = weight;
    otherBone.set_boneIndex2(13);
    Script::BoneWeight otherWeight = weight;
    otherWeight.set_weight3(0.25f);
    // The == operator finds NaN unequal to itself, so this case fails if Equals compares the
    // weights with a plain ==.
    Script::BoneWeight nan = weight;
    nan.set_weight0(std::numeric_limits<float>::quiet_NaN());
    // Holds the same four numbers as the weights, but boxing gives it another class; equality has
    // to look at the class before it looks at the values.
    Script::Vector4 sameNumbers{0.5f, 0.25f, 0.125f, 0.125f};
    struct Case
    {
        const char* name;
        // Refers to the locals above instead of copying them, so those must outlive the table.
        const Script::BoneWeight& self;
        System::Object* other;
        bool equal;
    };
    const Case cases[] = {
        {"the same, boxed", weight, Boxed(weight), true},
        {"another bone", weight, Boxed(otherBone), false},
        {"another weight", weight, Boxed(otherWeight), false},
        {"NaN equals NaN", nan, Boxed(nan), true},
        {"a vector of the weights", weight, Boxed(sameNumbers), false},
        {"null", weight, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.self.BoneWeightEquals(c.other), c.equal) << c.name;
}

TEST(AnimationScriptApiHumanBone, NamesCrossToNativeCodeAsUTF8CopiesAndBack)
{
    // The name with an umlaut takes more bytes in UTF-8 than it has characters, which would reveal
    // a conversion that counts characters or drops the high bits.
    Script::HumanBone bone{};
    bone.set_boneName(System::String::New("Hüfte"));
    bone.set_humanName(System::String::New("Hips"));
    bone.limit.m_AxisLength = 0.75f;
    bone.limit.m_Max = Script::Vector3{1.0f, 2.0f, 3.0f};
    bone.limit.m_UseDefaultValues = 1;
    // The record carries the names as native strings, so every record made here is handed to
    // CleanupPlatformRecord once it is no longer needed.
    Script::HumanBonePlatformRecord record = bone.ToPlatformRecord();
    ASSERT_NE(record.boneName, nullptr);
    EXPECT_STREQ(record.boneName, "Hüfte");
    EXPECT_STREQ(record.humanName, "Hips");
    EXPECT_EQ(record.limit.m_AxisLength, 0.75f);

    // Reads the record while its strings still exist, which is why this comes before the cleanup.
    const Script::HumanBone back = Script::HumanBone::FromPlatformRecord(record);
    EXPECT_EQ(back.get_boneName()->ToUTF8(), "Hüfte");
    EXPECT_EQ(back.limit.m_Max.z, 3.0f);
    EXPECT_EQ(back.limit.m_UseDefaultValues, 1);
    // Cleanup also resets the name pointer, so the record holds no pointer to a string that is
    // gone.
    Script::HumanBone::CleanupPlatformRecord(record);
    EXPECT_EQ(record.boneName, nullptr);

    // A bone without names crosses with null strings both ways.
    Script::HumanBonePlatformRecord unnamed = Script::HumanBone{}.ToPlatformRecord();
    EXPECT_EQ(unnamed.boneName, nullptr);
    EXPECT_TRUE(Script::HumanBone::FromPlatformRecord(unnamed).get_humanName().IsNull());
    // Cleanup has to accept a record whose names are null, since a bone without names produces
    // one.
    Script::HumanBone::CleanupPlatformRecord(unnamed);
}

// With the engine assembly loaded the animation table holds all nine classes and reports nothing;
// it is the same table until the release and rebuild pair replaces it.
TEST(AnimationScriptApiClassTable, HoldsTheNineEngineClassesUntilReleasedAndRebuilt)
{
    // Declared before the first rebuild so that it spans both of them; the empty text expected at
    // the end covers the whole sequence.
    LogCapture log;
    RebuildAnimationScriptingClasses();
    const AnimationScriptingClasses& table = GetAnimationScriptingClasses();
    // Copies the class pointers out of the table, each beside the class that the script type
    // itself reports.
    const std::pair<RuntimeClass*, RuntimeClass*> entries[] = {
        {table.animationEvent, Script::AnimationEvent::StaticClass()},
        {table.animationState, Script::AnimationState::StaticClass()},
        {table.animator, Script::Animator::StaticClass()},
        {table.animatorClipInfo, Script::AnimatorClipInfo::StaticClass()},
        {table.animatorStateInfo, Script::AnimatorStateInfo::StaticClass()},
        {table.animatorTransitionInfo, Script::AnimatorTransitionInfo::StaticClass()},
        {table.animatorControllerPlayable, Script::Experimental::Director::AnimatorControllerPlayable::StaticClass()},
        {table.humanBone, Script::HumanBone::StaticClass()},
        {table.skeletonBone, Script::SkeletonBone::StaticClass()},
    };
    for (size_t i = 0; i < std::size(entries); ++i)
    {
        // Checked apart from the comparison below, because two null pointers would compare equal
        // and hide a class that was not found.
        EXPECT_NE(entries[i].first, nullptr) << "entry " << i + 1;
        EXPECT_EQ(entries[i].first, entries[i].second) << "entry " << i + 1;
    }
    // Compares addresses: a further call must hand back the same table and not build another.
    EXPECT_EQ(&GetAnimationScriptingClasses(), &table);

    ReleaseAnimationScriptingClasses();
    // This getter reports whether a table exists without building one, so null proves that the
    // release took effect.
    EXPECT_EQ(GetAnimationScriptingClassesIfBuilt(), nullptr);
    RebuildAnimationScriptingClasses();
    // Fetches the table anew, since the reference taken earlier belongs to the released one.
    ASSERT_NE(GetAnimationScriptingClassesIfBuilt(), nullptr);
    EXPECT_EQ(GetAnimationScriptingClassesIfBuilt()->skeletonBone, Script::SkeletonBone::StaticClass());
    EXPECT_EQ(log.Text(), "");
}

TEST(AnimationScriptApiAnimatorRecords, TransitionNamesAndFlagsComeFromTheirHashes)
{
    // The record stores hashes only, so a name can be tested by hashing the question but never
    // read back as text.
    Script::AnimatorTransitionInfo info{};
    info.m_Name = Script::Animator::StringToHash(System::String::New("Idle -> Run"));
    info.m_FullPath = Script::Animator::StringToHash(System::String::New("Base.Idle -> Base.Run"));
    info.m_UserName = Script::Animator::StringToHash(System::String::New("start"));
    struct Case
    {
        const char* text;
        bool isName;
        bool isUserName;
    };
    // IsName accepts the short name as well as the full path, while the user name answers to
    // IsUserName alone. "Run" is part of both stored names yet matches neither, as whole hashes
    // are compared.
    const Case cases[] = {
        {"Idle -> Run", true, false},
        {"Base.Idle -> Base.Run", true, false},
        {"start", false, true},
        {"Run", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(info.IsName(System::String::New(c.text)), c.isName) << c.text;
        EXPECT_EQ(info.IsUserName(System::String::New(c.text)), c.isUserName) << c.text;
    }
    // The type acts as a set of bits: 2 marks an entry and 4 an exit, so 6 gives both, while 0 and
    // 1 give neither.
    for (auto [type, entry, exit] : {std::tuple{0, false, false}, std::tuple{1, false, false},
                                     std::tuple{2, true, false}, std::tuple{4, false, true}, std::tuple{6, true, true}})
    {
        info.m_TransitionType = type;
        EXPECT_EQ(info.get_entry(), entry) << type;
        EXPECT_EQ(info.get_exit(), exit) << type;
    }

    // An event holds references, so no platform call can carry it either way.
    for (Script::MarshalDirection direction :
         {Script::MarshalDirection::ToPlatform, Script::MarshalDirection::FromPlatform})
    {
        const auto raised = Raised([&] { Script::AnimationEvent::MarshalForPlatformCall(direction); });
        EXPECT_EQ(raised.first, "MarshalDirectiveException");
        EXPECT_EQ(raised.second,
                  "Cannot marshal field 'm_ObjectReferenceParameter' of type 'AnimationEvent': Reference "
                  "type field marshaling is not supported.");
    }
}

// Parameters set by name reach the native table under the name's hash; a name of no parameter,
// of another type or of one a curve drives changes nothing.
TEST(AnimationScriptApiAnimator, ParametersSetByNameRoundTripToTheAnimator)
{
    ::GameObject& object = CreateGameObjectFromScript("Lever");
    // The twin is the script object of the same native object, so a component added through it can
    // be found from the native side as well.
    Ref<Script::GameObject> twin = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
    twin->AddComponent(SR::TypeOf<Script::Animator>());
    auto* native = object.QueryComponent<::Animator>();
    ASSERT_NE(native, nullptr);
    // Passes the length without the terminator, so the hash covers the characters alone.
    auto hash = [](const char* name) { return ::Animator::StringToHash(name, std::strlen(name)); };
    // The parameters are added on the native side, one for each way a later set can be refused.
    // The fourth argument marks "driven" as controlled by a curve.
    native->AddParameter(hash("pull"), ::Animator::kParameterTrigger, 0.0f);
    native->AddParameter(hash("angle"), ::Animator::kParameterFloat, 1.0f);
    native->AddParameter(hash("driven"), ::Animator::kParameterFloat, 2.0f, true);
    Ref<Script::Animator> animator = twin->GetComponent<Script::Animator>();

    bool raised = false;
    animator->SetTrigger(System::String::New("pull"));
    // GetTrigger returns whether such a trigger exists and puts its state in the second argument;
    // both have to be checked.
    ASSERT_TRUE(native->GetTrigger(hash("pull"), raised));
    EXPECT_TRUE(raised);
    animator->ResetTrigger(System::String::New("pull"));
    ASSERT_TRUE(native->GetTrigger(hash("pull"), raised));
    EXPECT_FALSE(raised);

    // Wrong type, curve-driven and missing: all left as they were, without a message.
    animator->SetTrigger(System::String::New("angle"));
    animator->SetFloat(System::String::New("pull"), 5.0f);
    animator->SetFloat(System::String::New("driven"), 5.0f);
    animator->SetFloat(System::String::New("absent"), 5.0f);
    // A null name is ignored like an unknown one instead of raising an exception.
    animator->SetTrigger(nullptr);
    float value = 0.0f;
    // The values still equal the ones given to AddParameter, 1 and 2, so neither the 5 nor the
    // trigger call got through.
    ASSERT_TRUE(native->GetFloat(hash("angle"), value));
    EXPECT_EQ(value, 1.0f);
    ASSERT_TRUE(native->GetFloat(hash("driven"), value));
    EXPECT_EQ(value, 2.0f);
    ASSERT_TRUE(native->GetTrigger(hash("pull"), raised));
    EXPECT_FALSE(raised);
    EXPECT_FALSE(native->GetFloat(hash("absent"), value));
    // Nothing plays: the layer's state reads all zero.
    const Script::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(state.m_Name, 0);
    EXPECT_EQ(state.m_Tag, 0);
    EXPECT_EQ(state.m_Length, 0.0f);
    DestroyObjectHighLevel(&object);
}

TEST(AnimationScriptApiAnimator, SetFloatByNameSetsTheParameterOfThatHash)
{
    ::GameObject& object = CreateGameObjectFromScript("Wheel");
    Ref<Script::GameObject> twin = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
    twin->AddComponent(SR::TypeOf<Script::Animator>());
    auto* native = object.QueryComponent<::Animator>();
    ASSERT_NE(native, nullptr);
    // The second argument is the length of the name in characters.
    const int32_t speed = ::Animator::StringToHash("speed", 5);
    native->AddParameter(speed, ::Animator::kParameterFloat, 0.0f);

    Ref<Script::Animator> animator = twin->GetComponent<Script::Animator>();
    animator->SetFloat(System::String::New("speed"), 0.5f);
    // A name no parameter has is ignored without a message.
    animator->SetFloat(System::String::New("missing"), 2.0f);
    float value = 0.0f;
    EXPECT_TRUE(native->GetFloat(speed, value));
    EXPECT_EQ(value, 0.5f);
    // Both sides must hash alike, or a name used in a script would not find its native parameter.
    EXPECT_EQ(Script::Animator::StringToHash(System::String::New("speed")), speed);
    // A fixed number pins the hash function itself; comparing the script and native results would
    // miss a change made to both.
    EXPECT_EQ(Script::Animator::StringToHash(System::String::New("abc")), 891568578);
    EXPECT_EQ(Script::Animator::StringToHash(nullptr), 0);
    DestroyObjectHighLevel(&object);
}

// Play by name is play by the name's hash; both default to any layer and no jump in time.
TEST(AnimationScriptApiAnimator, PlayByNameOrHashAsksTheNativeAnimatorForTheState)
{
    ::GameObject& object = CreateGameObjectFromScript("Door");
    Ref<Script::GameObject> twin = Ref<Script::GameObject>::FromObject(ObjectToScriptingObject(&object));
    twin->AddComponent(SR::TypeOf<Script::Animator>());
    Ref<Script::Animator> animator = twin->GetComponent<Script::Animator>();
    animator->Play(System::String::New("Open"));
    animator->Play(::Animator::StringToHash("Shake", 5), 2, 0.25f);
    // A reference to the animator's own list, so it must not be used once the object is destroyed
    // below.
    const std::vector<::Animator::PlayRequest>& requests = object.QueryComponent<::Animator>()->GetPlayRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].stateNameHash, ::Animator::StringToHash("Open", 4));
    // The call by name gave neither layer nor time, so the request must hold the two default
    // markers, whereas the second request keeps the 2 and 0.25 it was given.
    EXPECT_EQ(requests[0].layer, ::Animator::kAnyLayer);
    EXPECT_EQ(requests[0].normalizedTime, ::Animator::kKeepTime);
    EXPECT_EQ(requests[1].layer, 2);
    EXPECT_EQ(requests[1].normalizedTime, 0.25f);
    DestroyObjectHighLevel(&object);
}
} // namespace animation_script_api_tests
