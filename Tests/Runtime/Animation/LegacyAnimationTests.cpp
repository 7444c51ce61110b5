/*
 * Tests legacy animation through its public calls: binding curves to objects, wrap modes and
 * events, fades, layered blending, queued clips, clip slicing and the stored fields. A global
 * environment sets up the classes once, and the fixture then builds a chain of four nodes with an
 * Animation component on the top one for each test. A typical test makes clips in memory, hands
 * them over with UseClips, starts or enables states, calls Sample or UpdateAnimation and reads the
 * pose back from the transforms. Times given to UpdateAnimation are absolute, so a step is the
 * difference between two calls. Fired events reach RecordEvent, which logs them in a shared list
 * and may run a shared handler; TearDown resets both between tests.
 */
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveBinding.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr ClassID kMeshRendererClass = 23;

// gtest runs a global environment once around the whole test program, so the class setup is shared
// by the tests here and not repeated for each of them.
class ClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        Animation::InitializeClass();
    }
    void TearDown() override { Animation::CleanupClass(); }
};
// The variable exists for its initialiser: the environment is registered during static
// initialisation, before the tests run. gtest takes ownership of the object, so it must not be
// deleted here.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ClassesEnvironment);

// What the events of a test fired: the function name and the state's wrapped time then.
struct Fired
{
    // Held as a std::string of its own, so a record stays readable after the clip and its event
    // are gone.
    std::string name;
    // -1 when the event came without a state.
    float wrappedTime;
};
// In firing order. Tests that check one update after another clear it in between.
std::vector<Fired> s_Fired;
// Runs inside the event handler when set.
void (*s_Handler)(Animation&, AnimationState*) = nullptr;

// The record is added before the handler runs, so a handler sees its own event in s_Fired and can
// test for size 1 to act on the first event alone.
bool RecordEvent(const AnimationEvent& event, Component& receiver, AnimationState* state, const AnimatorStateInfo*,
                 const AnimatorClipInfo*)
{
    // The state's time is read here, ahead of the handler, because a handler may move the state's
    // time or delete the state altogether.
    s_Fired.push_back({event.functionName.c_str(), state != nullptr ? state->GetWrappedTime() : -1.0f});
    if (s_Handler != nullptr)
        s_Handler(static_cast<Animation&>(receiver), state);
    return true;
}

// Two equal keys, not one, make the curve span from 0 to length, which gives the clip its range
// while the value stays the same throughout.
Vector3Curve ConstantPosition(const char* path, Vector3f value, float length = 1.0f)
{
    Vector3Curve curve;
    curve.path = path;
    AnimationCurveVec3::Keyframe first(0.0f, value);
    AnimationCurveVec3::Keyframe last(length, value);
    curve.curve.AddKey(first);
    curve.curve.AddKey(last);
    return curve;
}

// x goes from 0 to length over the clip's length.
Vector3Curve LinearPosition(const char* path, float length)
{
    Vector3Curve curve;
    curve.path = path;
    AnimationCurveVec3::Keyframe first(0.0f, Vector3f(0.0f, 0.0f, 0.0f));
    AnimationCurveVec3::Keyframe last(length, Vector3f(length, 0.0f, 0.0f));
    // Both slopes equal the rise over the run, length / length = 1, so the cubic between the keys
    // becomes a straight line and x at time t is t: at 0.5 s the node stands at 0.5.
    first.outSlope = Vector3f(1.0f, 0.0f, 0.0f);
    last.inSlope = Vector3f(1.0f, 0.0f, 0.0f);
    curve.curve.AddKey(first);
    curve.curve.AddKey(last);
    return curve;
}

// The class's attribute at value over a clip of a second.
FloatCurve ConstantFloat(const char* path, int32_t classID, const char* attribute, float value)
{
    FloatCurve curve;
    curve.path = path;
    // Path, class and attribute together pick the target. The tests pass 1 for a field of the game
    // object and 4 for one of its transform.
    curve.classID = classID;
    curve.attribute = attribute;
    curve.curve.AddKey(AnimationCurve::Keyframe(0.0f, value));
    curve.curve.AddKey(AnimationCurve::Keyframe(1.0f, value));
    return curve;
}

QuaternionCurve ConstantRotation(const char* path, Quaternionf value)
{
    QuaternionCurve curve;
    curve.path = path;
    AnimationCurveQuat::Keyframe first(0.0f, value);
    AnimationCurveQuat::Keyframe last(1.0f, value);
    // The slopes need zeros in all four parts. An identity quaternion would put a slope of 1 on w
    // and bend the curve between its two equal keys.
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    curve.curve.AddKey(first);
    curve.curve.AddKey(last);
    return curve;
}

class LegacyAnimationTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Each node is the parent of the next, so curve paths run "Body", "Body/Arm",
        // "Body/Arm/Hand". The root itself has the empty path.
        m_Root = &MakeNode("Root", nullptr);
        m_Body = &MakeNode("Body", m_Root);
        m_Arm = &MakeNode("Arm", m_Body);
        m_Hand = &MakeNode("Hand", m_Arm);
        for (GameObject* node : {m_Root, m_Body, m_Arm, m_Hand})
            node->SetActive(true);
        // On the top node, since curve paths are resolved from the component's own object
        // downwards.
        m_Animation = static_cast<Animation*>(AddComponent(*m_Root, Animation::kClassID));
        ASSERT_NE(m_Animation, nullptr);
        // Tests that look at times alone set this back to null, so that their range-giving events
        // are not recorded.
        SetAnimationEventFunction(&RecordEvent);
    }
    void TearDown() override
    {
        // The event function, the list and the handler are global and outlive the fixture. A
        // handler left in place would run at the first event of the next test.
        SetAnimationEventFunction(nullptr);
        s_Fired.clear();
        s_Handler = nullptr;
        GameObjectTest::TearDown();
    }

    // Makes an empty clip marked as legacy; without that mark the component gives a clip no state.
    // A curve added afterwards counts towards the clip's range once InitializeAfterLoad has run,
    // which UseClips does.
    AnimationClip& MakeClip(const char* name)
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(clip, nullptr);
        clip->SetName(name);
        clip->SetLegacy(true);
        // The fixture's list takes the instance ID, not the pointer, so a test may destroy the
        // clip itself without leaving a dangling pointer in the list.
        m_Objects.push_back(clip->GetInstanceID());
        return *clip;
    }
    // Makes a clip without curves, whose range therefore comes from its events: times 0 and 1 give
    // a clip of one second. Each event is named after its time in hundredths, so 0.2 becomes "e20"
    // and 1.0 becomes "e100".
    AnimationClip& EventClip(const char* name, std::initializer_list<float> times)
    {
        AnimationClip& clip = MakeClip(name);
        for (float time : times)
        {
            AnimationEvent event;
            event.time = time;
            // Rounded, not cut off, because a float such as 0.95 lies slightly below its decimal
            // value and could otherwise end up as 94.
            event.functionName = ("e" + std::to_string(int(std::lround(time * 100)))).c_str();
            clip.GetEvents().push_back(event);
        }
        // The events were pushed straight into the clip's list, so a range worked out earlier has
        // to be dropped.
        clip.InvalidateTimeRange();
        return clip;
    }
    // Gives the component the clips, in order, the first as its default clip.
    void UseClips(std::initializer_list<AnimationClip*> clips)
    {
        Animation::Clips references;
        for (AnimationClip* clip : clips)
        {
            // As after loading: the clip's range is taken from what it now holds.
            clip->InitializeAfterLoad(0);
            references.push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
        }
        m_Animation->SetClips(references);
        // The list must hold at least one clip, as its first element is read here.
        m_Animation->SetClip((*clips.begin())->GetInstanceID());
    }
    // For names the test knows to exist; look up a state that may be absent through GetState,
    // which gives null. The reference lasts as long as the state, so fetch it again after a clip
    // has been removed or replaced.
    AnimationState& StateOf(const char* name)
    {
        AnimationState* state = m_Animation->GetState(name);
        EXPECT_NE(state, nullptr) << name;
        return *state;
    }
    // Finds the first bound curve with both this object and this type, or null. The pointer leads
    // into the component's own array, so use it before the next sample, which may rebind.
    const LegacyCurveTarget* BoundFor(const Object* target, uint32_t type)
    {
        for (const LegacyCurveTarget& bound : m_Animation->GetBoundCurves())
        {
            if (bound.targetObject == target && LegacyCurveTypeCode(bound.typeWord) == type)
                return &bound;
        }
        return nullptr;
    }
    // Reads what a curve with an empty path has written, as that path means the component's own
    // node.
    float RootX() const { return m_Root->GetTransform().GetLocalPosition().x; }

    GameObject* m_Root = nullptr;
    GameObject* m_Body = nullptr;
    GameObject* m_Arm = nullptr;
    GameObject* m_Hand = nullptr;
    Animation* m_Animation = nullptr;
};
} // namespace

// --- Curve binding ---

TEST(LegacyCurveBinding, KeysHashByPathAndAttributeAndShareIndicesInFirstInsertionOrder)
{
    LegacyCurveKey a{"Body", 4, "m_LocalPosition", nullptr, 0};
    // The key carries its hash as a field, so it has to be filled in before the key goes into the
    // binder.
    a.hash = ComputeLegacyCurveKeyHash(a);
    LegacyCurveKey b{"Body", 4, "m_LocalRotation", nullptr, 0};
    b.hash = ComputeLegacyCurveKeyHash(b);
    // The ELF hash of each text, XOR 4; the class takes no part in it.
    LegacyCurveKey emptyKey{"", 4, "", nullptr, 0};
    EXPECT_EQ(ComputeLegacyCurveKeyHash(emptyKey), 4u);
    LegacyCurveKey single{"", 1, "a", nullptr, 0};
    EXPECT_EQ(ComputeLegacyCurveKeyHash(single), uint32_t('a') ^ 4u);
    LegacyCurveKey otherClass = a;
    otherClass.classID = 1;
    EXPECT_EQ(ComputeLegacyCurveKeyHash(otherClass), a.hash);
    // The hashes that stand for the empty and deleted keys never come out.
    LegacyCurveKey four{"", 1, "\x04", nullptr, 0};
    // A single character hashes to its own code, so this text gives 4 XOR 4 = 0. That value is
    // reserved, and 2 comes out in its place.
    EXPECT_EQ(ComputeLegacyCurveKeyHash(four), 2u);

    LegacyCurveBinder binder;
    EXPECT_EQ(AddLegacyCurveKey(binder, a), 0);
    EXPECT_EQ(AddLegacyCurveKey(binder, b), 1);
    // Adding a known key gives back its old index and leaves the size at 2. Clips that animate the
    // same thing thus share one slot.
    EXPECT_EQ(AddLegacyCurveKey(binder, a), 0);
    EXPECT_EQ(binder.size(), 2u);
    EXPECT_EQ(FindLegacyCurveIndex(binder, b), 1);
    // Path, attribute and hash equal those of the first key and the class alone differs. The
    // lookup must compare the fields as well as the hash, or it would return 0 here.
    EXPECT_EQ(FindLegacyCurveIndex(binder, otherClass), -1);
}

TEST_F(LegacyAnimationTest, MaterialAttributesGiveTheirTypeComponentAndMaterialIndex)
{
    auto* renderer = static_cast<Renderer*>(AddComponent(*m_Body, kMeshRendererClass));
    ASSERT_NE(renderer, nullptr);
    struct Case
    {
        const char* attribute;
        bool bound;
        uint32_t type;
        int32_t component;
        uint64_t material;
        const char* property;
    };
    // A leading "[n]." gives the material index, otherwise it is 0. The last letter gives the
    // component: r is 0, y is 1, a is 3. A texture's scale takes components 0 and 1 and its offset
    // 2 and 3, so "[1]._MainTex.offset.x" is component 2 on material 1. The last four rows are
    // refused: three letters at once, an unknown letter, no dot after the bracket, and an index
    // that is no number.
    const Case cases[] = {
        {"_Color.a", true, kLegacyCurveMaterialColor, 3, 0, "_Color"},
        {"_Color.r", true, kLegacyCurveMaterialColor, 0, 0, "_Color"},
        {"_Color.y", true, kLegacyCurveMaterialColor, 1, 0, "_Color"},
        {"[1]._MainTex.offset.x", true, kLegacyCurveMaterialScaleOffset, 2, 1, "_MainTex"},
        {"_MainTex.offset.y", true, kLegacyCurveMaterialScaleOffset, 3, 0, "_MainTex"},
        {"_MainTex.scale.y", true, kLegacyCurveMaterialScaleOffset, 1, 0, "_MainTex"},
        {"[12]._Glossiness", true, kLegacyCurveMaterialFloat, 0, 12, "_Glossiness"},
        {"_Glossiness", true, kLegacyCurveMaterialFloat, 0, 0, "_Glossiness"},
        {"_Color.rgb", false, 0, 0, 0, nullptr},
        {"_Color.q", false, 0, 0, 0, nullptr},
        {"[1]_Color", false, 0, 0, 0, nullptr},
        {"[x]._Color", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        LegacyCurveTarget target;
        // Class 21 stands for a material, while the object found at the path is the renderer that
        // holds it. The attribute is therefore resolved against the renderer's materials.
        EXPECT_EQ(ResolveLegacyCurveTarget(21, *renderer, c.attribute, target), c.bound);
        if (!c.bound)
        {
            // A refused attribute must leave the type word at 0, the value that marks a curve as
            // unbound.
            EXPECT_EQ(target.typeWord, 0u);
            continue;
        }
        EXPECT_EQ(LegacyCurveTypeCode(target.typeWord), c.type);
        EXPECT_EQ(LegacyCurveComponent(target.typeWord), c.component);
        EXPECT_EQ(target.materialIndex, c.material);
        // Type, component and property share one 32-bit word. The property has 24 bits of it, so
        // the expected ID is cut to its low 24 bits before comparing.
        EXPECT_EQ(LegacyCurvePropertyBits(target.typeWord), uint32_t(GetPropertyID(c.property)) & 0xFFFFFFu);
    }

    // A material index at the renderer's count (one slot here) writes nothing.
    LegacyCurveTarget second;
    // Resolving accepts index 1 although the renderer has a single slot. The index is held against
    // the count at the time of writing, where the call returns false.
    ASSERT_TRUE(ResolveLegacyCurveTarget(21, *renderer, "[1]._MainTex.offset.x", second));
    second.targetObject = renderer;
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_FALSE(SetLegacyCurveValue(second, 0.5f));
}

TEST_F(LegacyAnimationTest, ClipsBindByPathBelowTheRootAndNotifyTheTopmostAnimatedTransforms)
{
    // The four curves cover a rotation, a position below it, a path that leads nowhere and a field
    // of a game object, so one sample shows how each kind fills its slot.
    AnimationClip& clip = MakeClip("pose");
    clip.GetRotationCurves().push_back(ConstantRotation("Body/Arm", Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    clip.GetPositionCurves().push_back(ConstantPosition("Body/Arm/Hand", Vector3f(1.0f, 2.0f, 3.0f)));
    clip.GetPositionCurves().push_back(ConstantPosition("Body/Leg", Vector3f(1.0f, 2.0f, 3.0f)));
    clip.GetFloatCurves().push_back(ConstantFloat("Body", 1, "m_IsActive", 1.0f));
    UseClips({&clip});
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    m_Animation->Sample();

    const dynamic_array<LegacyCurveTarget>& bound = m_Animation->GetBoundCurves();
    // Four curves give four slots, with the unresolved one included. A slot's place is its key's
    // index, so a missing target must not close the gap.
    ASSERT_EQ(bound.size(), 4u);
    // Keys in order: rotation, position curves, then float curves.
    EXPECT_EQ(bound[0].targetObject, &m_Arm->GetTransform());
    EXPECT_EQ(LegacyCurveTypeCode(bound[0].typeWord), kLegacyCurveRotation);
    EXPECT_EQ(bound[0].targetID, m_Arm->GetTransform().GetInstanceID());
    EXPECT_EQ(bound[1].targetObject, &m_Hand->GetTransform());
    EXPECT_EQ(LegacyCurveTypeCode(bound[1].typeWord), kLegacyCurvePosition);
    // No "Leg" below the body: unbound, and nothing written for it.
    EXPECT_EQ(bound[2].typeWord, 0u);
    EXPECT_EQ(bound[2].targetObject, nullptr);
    EXPECT_EQ(bound[3].targetObject, m_Body);
    EXPECT_EQ(LegacyCurveTypeCode(bound[3].typeWord), kLegacyCurveGameObjectActive);
    // The hand lies below the animated arm: only the arm is told.
    EXPECT_EQ(m_Animation->GetAffectedRootTransforms(), std::vector<Transform*>{&m_Arm->GetTransform()});
    // The two bits come from the arm's rotation and the hand's position. The active flag on the
    // body is no transform change and adds none.
    EXPECT_EQ(m_Animation->GetTransformChangedMask(), kLegacyPositionMask | kLegacyRotationMask);
    EXPECT_EQ(m_Hand->GetTransform().GetLocalPosition().y, 2.0f);
    // The clip's curve records cache their key hashes.
    EXPECT_NE(clip.GetPositionCurves()[0].hash, 0u);

    // The active flag: beyond +-0.001 is on.
    LegacyCurveTarget flag = bound[3];
    // 0.0005 lies inside the band around zero, so the write succeeds and switches the body off.
    // 0.002 lies outside it and switches the body on again.
    EXPECT_TRUE(SetLegacyCurveValue(flag, 0.0005f));
    EXPECT_FALSE(m_Body->IsSelfActive());
    EXPECT_TRUE(SetLegacyCurveValue(flag, 0.002f));
    EXPECT_TRUE(m_Body->IsSelfActive());
}

TEST_F(LegacyAnimationTest, AFloatCurveOnATransformFieldBindsThroughTheFieldsAndMarksTheTransform)
{
    AnimationClip& clip = MakeClip("field");
    // One component of the position, driven by a float curve and not by a position curve, so it
    // takes the general route for fields.
    clip.GetFloatCurves().push_back(ConstantFloat("Body", 4, "m_LocalPosition.x", 7.0f));
    UseClips({&clip});
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    m_Animation->Sample();
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 1u);
    // The whole word is compared, not just its type code: a plain float field has no component or
    // property bits set.
    EXPECT_EQ(m_Animation->GetBoundCurves()[0].typeWord, kLegacyCurveFloat);
    // Although bound as a plain float, the curve must still raise the position bit. Otherwise the
    // transform would be changed without being told.
    EXPECT_EQ(m_Animation->GetTransformChangedMask(), kLegacyPositionMask);
    EXPECT_EQ(m_Animation->GetAffectedRootTransforms(), std::vector<Transform*>{&m_Body->GetTransform()});
    EXPECT_EQ(m_Body->GetTransform().GetLocalPosition().x, 7.0f);
}

TEST_F(LegacyAnimationTest, FieldsBindByNameThroughTheClassTypeTree)
{
    auto* skybox = static_cast<Skybox*>(AddComponent(*m_Body, Skybox::kClassID));
    ASSERT_NE(skybox, nullptr);
    struct Case
    {
        const char* attribute;
        float value;
        uint32_t type;
    };
    // A material reference binds but is not written by a float curve; a bool-flagged byte is a
    // bool; a name that is no field stays unbound.
    const Case cases[] = {
        {"m_CustomSkybox", 1.0f, kLegacyCurveMaterialReference},
        {"m_Enabled", 0.0f, kLegacyCurveBool},
        {"m_NoSuchField", 1.0f, kLegacyCurveUnbound},
    };
    AnimationClip& clip = MakeClip("fields");
    for (const Case& c : cases)
        clip.GetFloatCurves().push_back(ConstantFloat("Body", Skybox::kClassID, c.attribute, c.value));
    UseClips({&clip});
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    m_Animation->Sample();
    const dynamic_array<LegacyCurveTarget>& bound = m_Animation->GetBoundCurves();
    ASSERT_EQ(bound.size(), std::size(cases));
    // Slots follow the order in which the curves were added, so slot i belongs to row i.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].attribute);
        EXPECT_EQ(LegacyCurveTypeCode(bound[i].typeWord), cases[i].type);
        EXPECT_EQ(bound[i].targetObject, cases[i].type == kLegacyCurveUnbound ? nullptr : skybox);
        // The target is the address of the field inside the component, so it is null just for the
        // name that was not found.
        EXPECT_EQ(bound[i].target == nullptr, cases[i].type == kLegacyCurveUnbound);
    }
    // The curve's value of 0 reached the bool through the sample, while the material reference
    // beside it was left alone although its curve gave 1.
    EXPECT_FALSE(skybox->GetEnabled());
    EXPECT_EQ(skybox->GetMaterial(), nullptr);
    LegacyCurveTarget reference = bound[0];
    // Writing to the reference directly is refused too: the call returns false and the material
    // stays null.
    EXPECT_FALSE(SetLegacyCurveValue(reference, 1.0f));
    EXPECT_EQ(skybox->GetMaterial(), nullptr);
}

TEST_F(LegacyAnimationTest, ADestroyedTargetMakesTheNextSampleRebind)
{
    AnimationClip& clip = MakeClip("pose");
    clip.GetPositionCurves().push_back(ConstantPosition("Body/Arm/Hand", Vector3f(1.0f, 2.0f, 3.0f)));
    UseClips({&clip});
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    m_Animation->Sample();
    ASSERT_NE(BoundFor(&m_Hand->GetTransform(), kLegacyCurvePosition), nullptr);
    // The bound curve still points to the hand's transform at this moment. The next sample must
    // notice that before it writes anything.
    DestroyObjectHighLevel(m_Hand);
    m_Animation->Sample();
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 1u);
    // The rebind looks the path up again, finds no hand and leaves the slot in place but unbound.
    EXPECT_EQ(m_Animation->GetBoundCurves()[0].typeWord, 0u);
}

TEST_F(LegacyAnimationTest, AClipsChangeAndDestructionReachTheStatesPlayingIt)
{
    AnimationClip& clip = MakeClip("pose");
    clip.GetPositionCurves().push_back(ConstantPosition("", Vector3f(4.0f, 0.0f, 0.0f)));
    UseClips({&clip});
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    // The reference is kept across the change and the destruction of the clip: the component keeps
    // the same state object through both.
    AnimationState& state = StateOf("pose");
    m_Animation->Sample();
    EXPECT_EQ(RootX(), 4.0f);
    // A change re-reads the range and asks for a rebind.
    clip.GetPositionCurves()[0] = ConstantPosition("", Vector3f(6.0f, 0.0f, 0.0f), 3.0f);
    // This call passes the change on. The new curve lasts 3 s, and the state reports that length
    // at once, before anything is sampled.
    clip.InitializeAfterLoad(0);
    EXPECT_EQ(state.GetLength(), 3.0f);
    m_Animation->Sample();
    EXPECT_EQ(RootX(), 6.0f);
    // Gone: the state keeps playing nothing.
    DestroyObjectHighLevel(&clip);
    EXPECT_EQ(state.GetClip(), nullptr);
    // Updating and sampling a state without a clip must work. With nothing to write, the root
    // keeps its last position of 6.
    m_Animation->UpdateAnimation(0.5);
    m_Animation->Sample();
    EXPECT_EQ(RootX(), 6.0f);
}

TEST_F(LegacyAnimationTest, EulerCurvesAndLightsBindThroughTheirOwnPaths)
{
    // Lights are served by the binding their class registered with the animation module.
    IAnimation* saved = GetAnimationModule();
    // The module and the binding registry are global. The present module is kept in saved, and the
    // end of the test puts everything back for the tests that follow.
    SetAnimationModule(&GetAnimationModuleInstance());
    RegisterLightAnimationBinding();
    auto* light = static_cast<Light*>(AddComponent(*m_Body, Light::kClassID));
    ASSERT_NE(light, nullptr);

    AnimationClip& clip = MakeClip("turn");
    // Euler and position curves share one type, so the position helper serves here, with its
    // vector read as degrees: a quarter turn about y.
    Vector3Curve euler = ConstantPosition("Body/Arm", Vector3f(0.0f, 90.0f, 0.0f));
    clip.GetEulerCurves().push_back(euler);
    clip.GetFloatCurves().push_back(ConstantFloat("Body", Light::kClassID, "m_Intensity", 2.5f));
    UseClips({&clip});
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    m_Animation->Sample();

    EXPECT_NE(BoundFor(&m_Arm->GetTransform(), kLegacyCurveEuler), nullptr);
    EXPECT_NE(BoundFor(light, kLegacyCurveGeneric), nullptr);
    const Quaternionf q = m_Arm->GetTransform().GetLocalRotation();
    const float s = std::sqrt(0.5f);
    // A quarter turn about y is the quaternion (0, s, 0, s), where s is the square root of 0.5.
    // The sum is the dot product with it, and its size is 1 for both q and -q, which are the same
    // rotation.
    EXPECT_NEAR(std::fabs(q.y * s + q.w * s), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(light->GetIntensity(), 2.5f);

    // Undone in the opposite order of the setup: first the light's binding, then the registry, and
    // the old module last.
    UnregisterLightAnimationBinding();
    GetGenericBindingRegistry().Clear();
    SetAnimationModule(saved);
}

// --- States ---

TEST_F(LegacyAnimationTest, ALoopingStepOverTheEndFiresTheRestThenTheStartEachOnce)
{
    AnimationClip& clip = EventClip("events", {0.0f, 0.2f, 0.5f, 0.95f, 1.0f});
    AnimationState state;
    state.Init("events", &clip, AnimationState::kWrapLoop, 0.0);
    // The step of 0.4 leads from 0.9 to 1.3, which wraps to 0.3. The events after 0.9 up to the
    // end come first, then those from the start up to 0.3. Times 1.0 and 0.0 are one point of the
    // loop, yet both of their events fire, once each.
    state.SetTime(0.9f);
    state.UpdateAnimation(0.4, *m_Animation);
    std::vector<std::string> names;
    for (const Fired& fired : s_Fired)
        names.push_back(fired.name);
    EXPECT_EQ(names, (std::vector<std::string>{"e95", "e100", "e0", "e20"}));
    EXPECT_NEAR(state.GetWrappedTime(), 0.3f, 1e-6f);
    // The next step fires only what lies after 0.3.
    s_Fired.clear();
    // The time is absolute, so this step is 0.7 - 0.4 = 0.3 and leads from 0.3 to 0.6. Only the
    // event at 0.5 lies in between; the one at 0.2 must not come again.
    state.UpdateAnimation(0.7, *m_Animation);
    ASSERT_EQ(s_Fired.size(), 1u);
    EXPECT_EQ(s_Fired[0].name, "e50");
}

TEST_F(LegacyAnimationTest, WrapModesGiveTheirTimesOverSteps)
{
    // The two events are there to give the clip its range from 0 to 1. They are not recorded, as
    // the test is about times.
    AnimationClip& clip = EventClip("range", {0.0f, 1.0f});
    SetAnimationEventFunction(nullptr);
    struct Case
    {
        int32_t mode;
        std::vector<float> wrapped;
    };
    // Steps of 0.5 s from time 0.
    const Case cases[] = {
        {AnimationState::kWrapPingPong, {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f}},
        {AnimationState::kWrapClampForever, {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
        {AnimationState::kWrapLoop, {0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        AnimationState state;
        state.Init("range", &clip, c.mode, 0.0);
        state.SetEnabled(true);
        state.SetWeightImmediate(1.0f, false);
        for (size_t i = 0; i < c.wrapped.size(); ++i)
        {
            // The call takes the absolute time, hence i + 1 steps. It returns true when the state
            // has come to its end, which these three modes never do.
            EXPECT_FALSE(state.UpdateAnimation(0.5 * double(i + 1), *m_Animation));
            EXPECT_FLOAT_EQ(state.GetWrappedTime(), c.wrapped[i]) << i;
        }
        // None of them ends by itself.
        EXPECT_TRUE(state.IsEnabled());
        EXPECT_EQ(state.GetWeight(), 1.0f);
    }
    AnimationState pingPong;
    pingPong.Init("range", &clip, AnimationState::kWrapPingPong, 0.0);
    // 1.25 is on the way back: 2 - 1.25 = 0.75. 2.25 is a quarter into the next round trip, and
    // -0.25 is mirrored at the start to 0.25.
    for (const auto& [time, wrapped] : {std::pair{1.25f, 0.75f}, {2.25f, 0.25f}, {-0.25f, 0.25f}})
        EXPECT_FLOAT_EQ(pingPong.WrapTime(time), wrapped) << time;
}

TEST_F(LegacyAnimationTest, OnceAndDefaultStatesStopAtTheEndKeepingTheirFinalTime)
{
    AnimationClip& clip = EventClip("range", {0.0f, 1.0f});
    SetAnimationEventFunction(nullptr);
    // The second number is the time kept at the end. The once mode holds it at the clip's end,
    // 1.0, while the default mode keeps the time actually reached, 1.25.
    const std::pair<int32_t, float> cases[] = {
        {AnimationState::kWrapOnce, 1.0f},
        {AnimationState::kWrapDefault, 1.25f},
    };
    for (const auto& [mode, saved] : cases)
    {
        SCOPED_TRACE(mode);
        AnimationState state;
        state.Init("range", &clip, mode, 0.0);
        state.SetEnabled(true);
        state.SetWeightImmediate(1.0f, false);
        EXPECT_FALSE(state.UpdateAnimation(0.75, *m_Animation));
        // The step from 0.75 to 1.25 passes the end at 1, and true reports that the state has
        // stopped.
        EXPECT_TRUE(state.UpdateAnimation(1.25, *m_Animation));
        EXPECT_FALSE(state.IsEnabled());
        EXPECT_EQ(state.GetWeight(), 0.0f);
        // Stopping switches the state off and resets its weight and time, so a later play starts
        // from 0. The final time survives in a separate saved value.
        EXPECT_EQ(state.GetTime(), 0.0);
        EXPECT_FLOAT_EQ(state.GetSavedWrappedTime(), saved);
    }
}

TEST_F(LegacyAnimationTest, AZeroLengthClipWrapsWithoutDividingByZero)
{
    // The clip holds a single event and no curves, so its range starts and ends at 0.5 and has no
    // extent.
    AnimationClip& clip = EventClip("instant", {0.5f});
    SetAnimationEventFunction(nullptr);
    // Looping and ping-pong both wrap by the range's extent, which is zero here. The result must
    // stay a finite number at the clip's one moment, 0.5.
    for (int32_t mode : {AnimationState::kWrapLoop, AnimationState::kWrapPingPong})
    {
        AnimationState state;
        state.Init("instant", &clip, mode, 0.0);
        EXPECT_EQ(state.GetLength(), 0.5f);
        state.SetTime(0.7f);
        state.UpdateAnimation(0.3, *m_Animation);
        EXPECT_TRUE(std::isfinite(state.GetWrappedTime())) << mode;
        EXPECT_NEAR(state.GetWrappedTime(), 0.5f, 1e-4f) << mode;
        // A time far from the range must come out finite as well.
        EXPECT_TRUE(std::isfinite(state.WrapTime(1e6f))) << mode;
    }
}

TEST_F(LegacyAnimationTest, FadesRunToTheirTargetAndKeepTheFasterOfTwo)
{
    AnimationClip& clip = EventClip("range", {0.0f, 1.0f});
    AnimationState state;
    state.Init("range", &clip, AnimationState::kWrapLoop, 0.0);
    state.SetEnabled(true);
    state.SetWeightImmediate(0.5f, false);
    // Towards the present weight: done at the next step.
    state.SetupFade(0.5f, 1.0f, false);
    // The weight is already at its target, so a speed worked out from the distance would be 0 and
    // the fade would never finish. The very high speed ends it at the next step.
    EXPECT_EQ(state.GetFadeSpeed(), 100000.0f);
    state.UpdateAnimation(0.01, *m_Animation);
    EXPECT_FALSE(state.IsFading());
    EXPECT_EQ(state.GetWeight(), 0.5f);

    // From 0.5 to 1.0 in 0.5 s is a speed of 1. The second call asks for the same target in 2 s, a
    // speed of 0.25, and must not slow down the fade already running.
    state.SetupFade(1.0f, 0.5f, false);
    state.SetupFade(1.0f, 2.0f, false);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 1.0f);
    // Speed 0 freezes time, not the fade.
    state.SetSpeed(0.0f);
    const float frozen = state.GetWrappedTime();
    state.UpdateAnimation(0.26, *m_Animation);
    // The step from 0.01 to 0.26 is 0.25 s. At a fade speed of 1 the weight moves from 0.5 to
    // 0.75, because fades follow the update's time and not the state's speed.
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.75f);
    EXPECT_EQ(state.GetWrappedTime(), frozen);
}

TEST_F(LegacyAnimationTest, HandlersThatStopOrSetTimeEndTheFiringOfThatUpdate)
{
    AnimationClip& clip = EventClip("events", {0.1f, 0.2f, 0.3f});
    // The clip spans [0, 1].
    clip.GetPositionCurves().push_back(ConstantPosition("", Vector3f(0.0f, 0.0f, 0.0f)));
    // The curve was added after the range had been settled, so the range is taken anew. Events
    // alone would leave it at 0.1 to 0.3.
    clip.InitializeAfterLoad(0);
    AnimationState state;
    state.Init("events", &clip, AnimationState::kWrapLoop, 0.0);
    // The handler is a plain function pointer, so the lambda cannot capture anything and works
    // through s_Fired and its arguments. Testing for size 1 makes it act at the first event alone.
    s_Handler = [](Animation&, AnimationState* fired) {
        if (s_Fired.size() == 1)
            fired->SetTime(0.05f);
    };
    state.UpdateAnimation(0.5, *m_Animation);
    // The step to 0.5 covers all three events, but the handler moved the time at the first one.
    // The other two are dropped, and the time set by the handler stands.
    ASSERT_EQ(s_Fired.size(), 1u);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 0.05f);

    // Speed 0 parks the cursor at its event; a later speed carries on from the neighbour.
    s_Fired.clear();
    s_Handler = [](Animation&, AnimationState* fired) {
        if (s_Fired.size() == 1)
            fired->SetSpeed(0.0f);
    };
    // The step sets out from the 0.05 the handler had set, so e10 comes first again. The handler
    // then sets the speed to 0, which ends the firing there.
    state.UpdateAnimation(1.0, *m_Animation);
    ASSERT_EQ(s_Fired.size(), 1u);
    EXPECT_EQ(s_Fired[0].name, "e10");
    s_Handler = nullptr;
    s_Fired.clear();
    state.SetSpeed(1.0f);
    state.UpdateAnimation(1.3, *m_Animation);
    std::vector<std::string> names;
    for (const Fired& fired : s_Fired)
        names.push_back(fired.name);
    // With the speed back at 1, e10 does not come a second time. The events the stopped update had
    // left unfired follow now.
    EXPECT_EQ(names, (std::vector<std::string>{"e20", "e30"}));
}

TEST_F(LegacyAnimationTest, HandlersThatDestroyTheStateOrTheComponentEndThePass)
{
    AnimationClip& first = EventClip("first", {0.1f, 0.2f});
    AnimationClip& second = EventClip("second", {0.1f});
    UseClips({&first, &second});
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    // Both states run, so the update has another state to go on to when the first one is deleted
    // under it.
    StateOf("second").SetEnabled(true);
    // Removing the playing clip deletes its state inside its own event.
    s_Handler = [](Animation& animation, AnimationState* state) { animation.RemoveClip(state->GetClip()); };
    m_Animation->UpdateAnimation(0.5);
    // By 0.5 the second event of "first" and the event of "second" are due as well. One record
    // shows that the pass ended when its state was deleted.
    ASSERT_EQ(s_Fired.size(), 1u);
    EXPECT_EQ(m_Animation->GetState("first"), nullptr);
    ASSERT_NE(m_Animation->GetState("second"), nullptr);

    // Destroying the component from an event ends its update there.
    s_Fired.clear();
    s_Handler = [](Animation& animation, AnimationState*) { DestroyObjectHighLevel(&animation); };
    // Taken before the update, as the pointer cannot be used once the handler has destroyed the
    // component.
    const InstanceID id = m_Animation->GetInstanceID();
    // Puts the event at 0.1 ahead of the state again, so that the next update is sure to fire it.
    StateOf("second").SetTime(0.0f);
    m_Animation->UpdateAnimation(1.0);
    EXPECT_EQ(s_Fired.size(), 1u);
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    // The component is gone, so the fixture must not keep a pointer to it.
    m_Animation = nullptr;
}

// --- Blending ---

TEST_F(LegacyAnimationTest, StatesOfOneLayerBlendByWeightAndHigherLayersTakeTheirShareFirst)
{
    AnimationClip& a = MakeClip("a");
    a.GetPositionCurves().push_back(ConstantPosition("", Vector3f(10.0f, 0.0f, 0.0f)));
    AnimationClip& b = MakeClip("b");
    b.GetPositionCurves().push_back(ConstantPosition("", Vector3f(20.0f, 0.0f, 0.0f)));
    UseClips({&a, &b});
    AnimationState& stateA = StateOf("a");
    AnimationState& stateB = StateOf("b");
    struct Case
    {
        float weightA, weightB;
        int32_t layerA, layerB;
        float x;
    };
    // Within a layer, weights are divided by their sum: 1 and 1 give (10 + 20) / 2 = 15. Layers
    // are served from the top, and each leaves what its weights do not use: 0.3 above and 1 below
    // give 3 + 14 = 17.
    const Case cases[] = {
        {0.7f, 0.3f, 0, 0, 0.7f * 10.0f + 0.3f * 20.0f},
        // Normalised: one state alone gives its whole pose.
        {0.5f, 0.0f, 0, 0, 10.0f},
        {1.0f, 1.0f, 0, 0, 15.0f},
        // A layer weight of 0.3 above leaves 0.7 below.
        {0.3f, 1.0f, 1, 0, 0.3f * 10.0f + 0.7f * 20.0f},
        // A full layer above hides the ones below.
        {1.0f, 1.0f, 1, 0, 10.0f},
        // At or below 0.0001 a state takes no part.
        {0.0001f, 1.0f, 1, 0, 20.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.weightA << " " << c.weightB << " " << c.layerA);
        // The same two states serve each row, so everything a row depends on is set anew. Weights
        // and layers would otherwise carry over from the row before.
        for (AnimationState* state : {&stateA, &stateB})
            state->SetEnabled(true);
        stateA.SetWeight(c.weightA);
        stateB.SetWeight(c.weightB);
        stateA.SetLayer(c.layerA);
        stateB.SetLayer(c.layerB);
        m_Animation->Sample();
        EXPECT_NEAR(RootX(), c.x, 1e-4f);
    }
}

TEST_F(LegacyAnimationTest, AHigherLayerHidesLowerOnesOnlyForItsOwnCurves)
{
    // The upper state animates the root; one lower state the root and the body, another (between
    // them in the sorted list) only the body.
    AnimationClip& upper = MakeClip("upper");
    upper.GetPositionCurves().push_back(ConstantPosition("", Vector3f(1.0f, 0.0f, 0.0f)));
    AnimationClip& lowerBoth = MakeClip("a lower");
    lowerBoth.GetPositionCurves().push_back(ConstantPosition("", Vector3f(5.0f, 0.0f, 0.0f)));
    lowerBoth.GetPositionCurves().push_back(ConstantPosition("Body", Vector3f(5.0f, 0.0f, 0.0f)));
    AnimationClip& lowerBody = MakeClip("z lower");
    lowerBody.GetPositionCurves().push_back(ConstantPosition("Body", Vector3f(9.0f, 0.0f, 0.0f)));
    UseClips({&upper, &lowerBoth, &lowerBody});
    for (const char* name : {"upper", "a lower", "z lower"})
    {
        StateOf(name).SetEnabled(true);
        StateOf(name).SetWeight(1.0f);
    }
    // Moved up after the loop, so the three states have equal weights and differ in their layer
    // alone.
    StateOf("upper").SetLayer(1);
    m_Animation->Sample();
    EXPECT_NEAR(RootX(), 1.0f, 1e-5f);
    // The upper state has no curve for the body and must not use up any of its weight. The two
    // lower states share it evenly: (5 + 9) / 2 = 7.
    EXPECT_NEAR(m_Body->GetTransform().GetLocalPosition().x, 7.0f, 1e-5f);
}

TEST_F(LegacyAnimationTest, OppositeRotationsAddUpAndCancelledOnesGiveTheIdentity)
{
    const float s = std::sqrt(0.5f);
    struct Case
    {
        Quaternionf a, b;
        Quaternionf expected;
    };
    // The first pair is one rotation written with opposite signs. A plain sum would be zero, so
    // one side has to be flipped before adding. The second pair is at right angles: its sum (0, 1,
    // 0, 1), brought to unit length, is (0, s, 0, s).
    const Case cases[] = {
        {Quaternionf(0.0f, s, 0.0f, s), Quaternionf(0.0f, -s, 0.0f, -s), Quaternionf(0.0f, s, 0.0f, s)},
        {Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Quaternionf(0.0f, 1.0f, 0.0f, 0.0f), Quaternionf(0.0f, s, 0.0f, s)},
    };
    AnimationClip& a = MakeClip("a");
    // Gives each clip a curve at index 0, which the loop below then replaces for each row.
    a.GetRotationCurves().push_back(ConstantRotation("", cases[0].a));
    AnimationClip& b = MakeClip("b");
    b.GetRotationCurves().push_back(ConstantRotation("", cases[0].b));
    UseClips({&a, &b});
    for (const Case& c : cases)
    {
        a.GetRotationCurves()[0] = ConstantRotation("", c.a);
        b.GetRotationCurves()[0] = ConstantRotation("", c.b);
        // The curves were replaced in place, so the clips have to tell the states playing them
        // before the next sample.
        a.InitializeAfterLoad(0);
        b.InitializeAfterLoad(0);
        for (const char* name : {"a", "b"})
        {
            StateOf(name).SetEnabled(true);
            StateOf(name).SetWeight(1.0f);
        }
        m_Animation->Sample();
        // Unit length and the expected rotation (q and -q are one rotation).
        const Quaternionf q = m_Root->GetTransform().GetLocalRotation();
        const float dot = q.x * c.expected.x + q.y * c.expected.y + q.z * c.expected.z + q.w * c.expected.w;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    }
}

TEST_F(LegacyAnimationTest, MoreThanThirtyTwoStatesBlendPerCurveAndStayNormalised)
{
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 33; ++i)
    {
        AnimationClip& clip = MakeClip(("c" + std::to_string(i)).c_str());
        // The first 32 states give 1 and the last gives 34, so the mean is 66 / 33 = 2. Were the
        // 33rd state dropped, the root would stand at 1.
        clip.GetPositionCurves().push_back(ConstantPosition("", Vector3f(i < 32 ? 1.0f : 34.0f, 0.0f, 0.0f)));
        clips.push_back(&clip);
    }
    // UseClips takes a braced list and cannot accept a vector, so its steps are repeated here,
    // without setting a default clip.
    Animation::Clips references;
    for (AnimationClip* clip : clips)
    {
        clip->InitializeAfterLoad(0);
        references.push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
    }
    m_Animation->SetClips(references);
    // The states are built on demand. The loop below walks the list directly, so they have to be
    // built first.
    m_Animation->BuildAnimationStates();
    for (AnimationState* state : m_Animation->GetStates())
    {
        state->SetEnabled(true);
        state->SetWeight(1.0f);
    }
    m_Animation->Sample();
    EXPECT_NEAR(RootX(), (32.0f + 34.0f) / 33.0f, 1e-4f);
}

TEST_F(LegacyAnimationTest, ACrossFadeMovesTheWeightsLinearlyOverItsLength)
{
    AnimationClip& a = MakeClip("a");
    // Both clips last 10 s, far longer than the test, so nothing but the fade changes the states.
    a.GetPositionCurves().push_back(ConstantPosition("", Vector3f(10.0f, 0.0f, 0.0f), 10.0f));
    AnimationClip& b = MakeClip("b");
    b.GetPositionCurves().push_back(ConstantPosition("", Vector3f(20.0f, 0.0f, 0.0f), 10.0f));
    UseClips({&a, &b});
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    AnimationState& stateA = StateOf("a");
    AnimationState& stateB = StateOf("b");
    m_Animation->UpdateAnimation(0.0);
    EXPECT_NEAR(RootX(), 10.0f, 1e-5f);
    m_Animation->CrossFadeState(stateB, 0.5f, Animation::kStopSameLayer, true);
    // The clock has not moved since the fade was set up, so the pose must not jump.
    m_Animation->UpdateAnimation(0.0);
    EXPECT_NEAR(RootX(), 10.0f, 1e-5f);
    // Each row holds the time and the two expected weights. After 0.25 s of the 0.5 s fade both
    // are at 0.5, which puts the root at 15.
    const std::tuple<double, float, float> steps[] = {{0.25, 0.5f, 0.5f}, {0.5, 0.0f, 1.0f}};
    for (const auto& [time, weightA, weightB] : steps)
    {
        SCOPED_TRACE(time);
        m_Animation->UpdateAnimation(time);
        EXPECT_NEAR(stateA.GetWeight(), weightA, 1e-6f);
        EXPECT_NEAR(stateB.GetWeight(), weightB, 1e-6f);
        EXPECT_NEAR(RootX(), weightA * 10.0f + weightB * 20.0f, 1e-4f);
    }
    m_Animation->UpdateAnimation(0.6);
    // Past the end of the fade, the state that was faded out is switched off and not merely left
    // at weight 0.
    EXPECT_FALSE(stateA.IsEnabled());
    EXPECT_TRUE(stateB.IsEnabled());
}

// --- Playing and queueing ---

TEST_F(LegacyAnimationTest, AQueuedClipStartsWhenThePlayingOneEnds)
{
    AnimationClip& walk = MakeClip("walk");
    walk.GetPositionCurves().push_back(LinearPosition("", 1.0f));
    AnimationClip& jump = MakeClip("jump");
    jump.GetPositionCurves().push_back(ConstantPosition("", Vector3f(50.0f, 0.0f, 0.0f), 1.0f));
    UseClips({&walk, &jump});
    walk.SetWrapMode(AnimationState::kWrapOnce);
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    // Queueing does not touch the "jump" state. It makes a clone that waits, disabled, with the
    // original's name as its parent name.
    AnimationState* clone = m_Animation->QueueState(StateOf("jump"), 0.0f, false, Animation::kStopSameLayer);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "jump - Queued Clone");
    EXPECT_EQ(clone->GetParentName(), "jump");
    m_Animation->UpdateAnimation(0.0);
    m_Animation->UpdateAnimation(0.5);
    EXPECT_FALSE(clone->IsEnabled());
    // The walk moves x by 1 per second, so half a second gives 0.5. The waiting clone has no part
    // in the pose yet.
    EXPECT_NEAR(RootX(), 0.5f, 1e-4f);
    // The walk reaches its end: the clone starts; the walk's last pose is sampled once more.
    m_Animation->UpdateAnimation(1.0);
    EXPECT_TRUE(clone->IsEnabled());
    // The entry leaves the queue once its clone has started, so it cannot start a second time.
    EXPECT_TRUE(m_Animation->GetQueue().empty());
    m_Animation->UpdateAnimation(1.1);
    EXPECT_FALSE(StateOf("walk").IsEnabled());
    // One update later the walk is off and the jump alone gives the pose.
    EXPECT_NEAR(RootX(), 50.0f, 1e-4f);
}

TEST_F(LegacyAnimationTest, AQueueBehindALoopingStateNeverStartsAndStopEmptiesIt)
{
    AnimationClip& loop = MakeClip("loop");
    loop.GetPositionCurves().push_back(LinearPosition("", 1.0f));
    loop.SetWrapMode(AnimationState::kWrapLoop);
    AnimationClip& next = MakeClip("next");
    next.GetPositionCurves().push_back(LinearPosition("", 1.0f));
    UseClips({&loop, &next});
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    AnimationState* clone = m_Animation->QueueState(StateOf("next"), 0.0f, false, Animation::kStopSameLayer);
    // These times run past the loop's end several times, but a looping state has no end that the
    // queue could start from.
    for (double time : {0.5, 1.5, 3.0})
        m_Animation->UpdateAnimation(time);
    EXPECT_FALSE(clone->IsEnabled());
    EXPECT_EQ(m_Animation->GetQueue().size(), 1u);
    m_Animation->Stop();
    EXPECT_TRUE(m_Animation->GetQueue().empty());
    // Stopping empties the queue but keeps the clone among the states: "loop", "next" and the
    // clone make three.
    EXPECT_EQ(m_Animation->GetStateCount(), 3u);
}

TEST_F(LegacyAnimationTest, PlayStopsItsLayerOrEveryLayerAndReportsWhatIsMissing)
{
    AnimationClip& a = MakeClip("a");
    AnimationClip& b = MakeClip("b");
    AnimationClip& c = MakeClip("c");
    UseClips({&a, &b, &c});
    StateOf("b").SetEnabled(true);
    StateOf("c").SetEnabled(true);
    // "b" shares layer 0 with the default clip "a" while "c" sits in layer 1, so stopping one
    // layer and stopping all of them give different results.
    StateOf("c").SetLayer(1);
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    EXPECT_TRUE(StateOf("a").IsEnabled());
    EXPECT_FALSE(StateOf("b").IsEnabled());
    EXPECT_TRUE(StateOf("c").IsEnabled());
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopAllLayers));
    EXPECT_FALSE(StateOf("c").IsEnabled());

    // Set as the default clip without being in the component's list, so playing it has to fail
    // with a message.
    AnimationClip& stray = MakeClip("stray");
    m_Animation->SetClip(stray.GetInstanceID());
    {
        LogCapture capture;
        EXPECT_FALSE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
        EXPECT_NE(capture.Text().find("Default clip could not be found in attached animations list."), std::string::npos);
    }
    // Set up on its own and attached to no component. The component must refuse to fade to it and
    // name it in the message.
    AnimationState foreign;
    foreign.Init("foreign", &a, 0, 0.0);
    {
        LogCapture capture;
        m_Animation->CrossFadeState(foreign, 0.0f, Animation::kStopSameLayer, true);
        EXPECT_NE(capture.Text().find("The animation state foreign could not be played because it is not attached"),
                  std::string::npos);
    }
    // A clip not marked legacy gets no state.
    AnimationClip& modern = MakeClip("modern");
    modern.SetLegacy(false);
    {
        LogCapture capture;
        m_Animation->AddClip(&modern, "modern", INT32_MIN, INT32_MAX, false);
        EXPECT_NE(capture.Text().find("The AnimationClip 'modern' used by the Animation component"), std::string::npos);
    }
    EXPECT_EQ(m_Animation->GetState("modern"), nullptr);
}

TEST_F(LegacyAnimationTest, AddClipUsesTheClipItselfOrACopyUnderAnotherName)
{
    AnimationClip& run = MakeClip("run");
    run.GetPositionCurves().push_back(LinearPosition("", 2.0f));
    UseClips({&run});
    m_Animation->BuildAnimationStates();
    // The clip's own name and the full frame range let the component use the clip itself. The
    // entry replaces the one already there, so the count stays at 1.
    m_Animation->AddClip(&run, "run", INT32_MIN, INT32_MAX, false);
    EXPECT_EQ(m_Animation->GetClips().size(), 1u);
    EXPECT_EQ(StateOf("run").GetClip(), &run);

    // A new name with frames 0 to 60 makes a copy. Its expected length of 1 s, half of the 2 s
    // clip, corresponds to 60 frames per second.
    m_Animation->AddClip(&run, "sprint", 0, 60, false);
    AnimationState& sprint = StateOf("sprint");
    ASSERT_NE(sprint.GetClip(), nullptr);
    EXPECT_NE(sprint.GetClip(), &run);
    // The component made this copy, so the fixture does not know it yet. Its ID joins the list
    // alongside the clips made by MakeClip.
    m_Objects.push_back(sprint.GetClip()->GetInstanceID());
    EXPECT_STREQ(sprint.GetClip()->GetName(), "sprint");
    EXPECT_FLOAT_EQ(sprint.GetLength(), 1.0f);

    // The same name again replaces both the entry and the state.
    AnimationClip& other = MakeClip("other");
    m_Animation->AddClip(&other, "sprint", INT32_MIN, INT32_MAX, false);
    m_Objects.push_back(StateOf("sprint").GetClip()->GetInstanceID());
    // "run" and the new "sprint" remain. An old entry left behind would make three.
    EXPECT_EQ(m_Animation->GetClips().size(), 2u);
    EXPECT_EQ(m_Animation->GetStateCount(), 2u);

    m_Animation->RemoveClip2("sprint");
    EXPECT_EQ(m_Animation->GetState("sprint"), nullptr);
    // Removal works by name above and by clip here; either way the state goes along with the
    // entry.
    m_Animation->RemoveClip(&run);
    EXPECT_EQ(m_Animation->GetStateCount(), 0u);
}

TEST_F(LegacyAnimationTest, ComponentsJoinTheirUpdateListOnlyWithStates)
{
    // 0 means the component is in no list, 1 the ordinary update list and 2 the one used when
    // animating with physics.
    EXPECT_EQ(m_Animation->GetUpdateListMembership(), 0);
    AnimationClip& clip = MakeClip("clip");
    UseClips({&clip});
    m_Animation->BuildAnimationStates();
    EXPECT_EQ(m_Animation->GetUpdateListMembership(), 1);
    m_Animation->SetAnimatePhysics(true);
    // The component moves from one list to the other. Staying in both would update it twice.
    EXPECT_EQ(m_Animation->GetUpdateListMembership(), 2);
    EXPECT_EQ(GetLegacyAnimationListMembers(2), std::vector<Animation*>{m_Animation});
    EXPECT_TRUE(GetLegacyAnimationListMembers(1).empty());
    m_Animation->SetEnabled(false);
    EXPECT_EQ(m_Animation->GetUpdateListMembership(), 0);
}

TEST_F(LegacyAnimationTest, CullingByRenderersWaitsForAVisibleRenderer)
{
    // Placed on the arm, so the component has to look for renderers among its descendants and not
    // just on its own node.
    auto* renderer = static_cast<Renderer*>(AddComponent(*m_Arm, kMeshRendererClass));
    ASSERT_NE(renderer, nullptr);
    AnimationClip& clip = MakeClip("clip");
    clip.GetPositionCurves().push_back(ConstantPosition("", Vector3f(3.0f, 0.0f, 0.0f)));
    UseClips({&clip});
    m_Animation->SetCullingType(Animation::kCullByRenderers);
    ASSERT_TRUE(m_Animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    EXPECT_EQ(m_Animation->GetWatchedRenderers(), std::vector<Renderer*>{renderer});
    // The state has been started, but with no visible renderer the component stays out of the
    // lists and the root has not moved.
    EXPECT_EQ(m_Animation->GetUpdateListMembership(), 0);
    EXPECT_EQ(RootX(), 0.0f);
    // Becoming visible joins the list and catches up at once.
    renderer->BecameVisible();
    EXPECT_EQ(m_Animation->GetUpdateListMembership(), 1);
    // The pose is there although the test called neither an update nor a sample.
    EXPECT_EQ(RootX(), 3.0f);
    renderer->BecameInvisible();
    EXPECT_EQ(m_Animation->GetUpdateListMembership(), 0);
}

TEST_F(LegacyAnimationTest, TheStoredFieldsRoundTripAndOldCullingTypesBecomeRendererCulling)
{
    AnimationClip& clip = MakeClip("clip");
    UseClips({&clip});
    m_Animation->SetWrapMode(AnimationState::kWrapLoop);
    m_Animation->SetAnimatePhysics(true);
    m_Animation->SetPlayAutomatically(false);
    // 3 is the old culling value. The copy at the end is expected to report renderer culling for
    // it.
    m_Animation->SetCullingType(3);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToBytes(*m_Animation, bytes, 0));
    // A fresh component on another node, so the values checked below can only match if they came
    // through the bytes.
    auto* copy = static_cast<Animation*>(AddComponent(*m_Body, Animation::kClassID));
    ASSERT_TRUE(ReadObjectFromBytes(*copy, bytes, 0));
    // The clip is stored as a reference, so the copy points to the very same clip and not to a
    // duplicate.
    EXPECT_EQ(copy->GetClip(), &clip);
    EXPECT_EQ(copy->GetClips().size(), 1u);
    EXPECT_EQ(copy->GetWrapMode(), AnimationState::kWrapLoop);
    EXPECT_TRUE(copy->GetAnimatePhysics());
    EXPECT_FALSE(copy->GetPlayAutomatically());
    EXPECT_EQ(copy->GetCullingType(), Animation::kCullByRenderers);
}

// --- Module ---

TEST_F(LegacyAnimationTest, TheNetworkProviderReadsAndWritesTheStatesInListOrder)
{
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    AnimationClip& a = EventClip("a", {0.0f, 2.0f});
    AnimationClip& b = EventClip("b", {0.0f, 2.0f});
    SetAnimationEventFunction(nullptr);
    UseClips({&a, &b});
    // States are built by the first access.
    EXPECT_EQ(provider->GetStateCount(*m_Animation), 2);
    // Three records for two states: the surplus one must be ignored when reading and left alone
    // when writing.
    const AnimationStateNetworkRecord in[3] = {{true, 0.25f, 1.5f}, {false, 0.5f, 0.75f}, {true, 1.0f, 1.0f}};
    // ReadStates takes the records into the states, and WriteStates puts the states back into
    // records, so equal values prove both directions.
    provider->ReadStates(*m_Animation, in, 3);
    AnimationStateNetworkRecord out[3] = {};
    // A mark in the surplus record, so that any write beyond the second state would show.
    out[2].weight = 9.0f;
    provider->WriteStates(*m_Animation, out, 3);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(out[i].enabled, in[i].enabled) << i;
        EXPECT_EQ(out[i].weight, in[i].weight) << i;
        EXPECT_EQ(out[i].time, in[i].time) << i;
    }
    EXPECT_EQ(out[2].weight, 9.0f);
}

// An invalid wrap mode is reported at every update and leaves the time running unwrapped.
TEST_F(LegacyAnimationTest, AnUnknownWrapModeIsReportedAndDoesNotWrap)
{
    // No events and no curves: the clip gives the state nothing but a name here.
    AnimationClip& clip = EventClip("range", {});
    AnimationState state;
    state.Init("range", &clip, 3, 0.0);
    LogCapture log;
    state.UpdateAnimation(1.5, *m_Animation);
    EXPECT_NE(log.Text().find("Unknown wrapMode"), std::string::npos);
    EXPECT_FLOAT_EQ(state.GetWrappedTime(), 1.5f);
}

// A frame range of a clip: each curve's part, counted from the range's start, clamped at both
// ends; with a loop frame one more key a frame past the range repeats the first.
TEST_F(LegacyAnimationTest, AFrameRangeCopiesThePartOfEachCurveAndCanCloseTheLoop)
{
    AnimationClip& clip = MakeClip("walk");
    // At 30 frames per second, frames 30 to 60 are the part from 1 s to 2 s.
    clip.SetSampleRate(30.0f);
    FloatCurve lift;
    lift.path = "Body";
    lift.attribute = "m_Lift";
    for (const auto& [time, value] : {std::pair{0.0f, 1.0f}, {1.0f, 3.0f}, {2.0f, 5.0f}})
        lift.curve.AddKey(AnimationCurve::Keyframe(time, value));
    clip.GetFloatCurves().push_back(lift);
    QuaternionCurve turn;
    turn.path = "Body";
    // The rotation has no key at 0, so a range starting at 0.5 s begins before its first key.
    turn.curve.AddKey(AnimationCurveQuat::Keyframe(1.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
    turn.curve.AddKey(AnimationCurveQuat::Keyframe(2.0f, Quaternionf(0.0f, 0.0f, 0.8f, -0.6f)));
    clip.GetRotationCurves().push_back(turn);

    struct Case
    {
        const char* name;
        int32_t first, last;
        bool loop;
        std::vector<std::pair<float, float>> liftKeys;
        size_t rotations;
    };
    // The range of 1 s plus one frame.
    const float loopTime = 1.0f + 1.0f / 30.0f;
    // Times count from the start of the range. Frames 15 to 45 are 0.5 s to 1.5 s, so new end keys
    // are made halfway between the old ones, with values 2 and 4. Limits given in reverse are
    // swapped. A range without length, or one from 3 s on, past the last key at 2 s, gives no
    // curve at all.
    const Case cases[] = {
        {"loop", 30, 60, true, {{0.0f, 3.0f}, {1.0f, 5.0f}, {loopTime, 3.0f}}, 1},
        {"reversed", 60, 30, false, {{0.0f, 3.0f}, {1.0f, 5.0f}}, 1},
        {"between keys", 15, 45, false, {{0.0f, 2.0f}, {0.5f, 3.0f}, {1.0f, 4.0f}}, 1},
        {"too short", 30, 30, false, {}, 0},
        {"beyond the keys", 90, 120, false, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Animation->AddClip(&clip, c.name, c.first, c.last, c.loop);
        AnimationState* state = m_Animation->GetState(c.name);
        ASSERT_NE(state, nullptr);
        AnimationClip& part = *state->GetClip();
        // Each part is a new clip made by the component, so its ID is added to the fixture's list.
        m_Objects.push_back(part.GetInstanceID());
        // A curve without keys in the range is left out altogether, not copied as an empty one.
        ASSERT_EQ(part.GetFloatCurves().size(), c.liftKeys.empty() ? 0u : 1u);
        ASSERT_EQ(part.GetRotationCurves().size(), c.rotations);
        if (c.liftKeys.empty())
            continue;
        const FloatCurve& copied = part.GetFloatCurves()[0];
        EXPECT_EQ(copied.attribute, "m_Lift");
        EXPECT_EQ(copied.path, "Body");
        ASSERT_EQ(copied.curve.GetKeyCount(), int(c.liftKeys.size()));
        for (size_t i = 0; i < c.liftKeys.size(); ++i)
        {
            EXPECT_NEAR(copied.curve.GetKey(int(i)).time, c.liftKeys[i].first, 1e-5f) << i;
            EXPECT_NEAR(copied.curve.GetKey(int(i)).value, c.liftKeys[i].second, 1e-5f) << i;
        }
    }
    // The rotation's closing key takes the short way back to the first.
    const QuaternionCurve& looped = m_Animation->GetState("loop")->GetClip()->GetRotationCurves()[0];
    ASSERT_EQ(looped.curve.GetKeyCount(), 3);
    EXPECT_NEAR(looped.curve.GetKey(2).time, loopTime, 1e-5f);
    // The key before it has w = -0.6, so its dot product with the first key, where w is 1, is
    // negative. The closing key therefore takes the opposite sign, the same rotation, or the blend
    // would go the long way round.
    EXPECT_EQ(looped.curve.GetKey(2).value.w, -1.0f);
}
