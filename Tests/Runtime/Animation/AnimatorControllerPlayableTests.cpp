/*
 * Exercises a controller playable end to end: layer mixing, frame stepping, parameters, state
 * queries, goto requests, behaviour messages and animation events. The fixture bakes a controller
 * in memory, loads it into an AnimatorController asset and sets it on one playable, whose memory,
 * workspace and input the tests then read or overwrite directly. Scripting is replaced by a fake
 * that records its calls, and animation events by a recording function with file-wide state. The
 * last two tests go through a real Animator on a game object, which makes its own playable. Hooks
 * that are installed globally have to be taken out again, and assets have to outlive the playable
 * that uses them.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "Tests/Runtime/Animation/StoredControllerSupport.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tools/AnimationBaker/AnimationBaker.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace veltrin;
using namespace veltrin::animation;

namespace
{
// Registered during static initialisation, so the classes are set up before any test body calls
// ProduceObject. GoogleTest takes ownership of the environment; the pointer exists just to run the
// registration and is never read.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

// Returns the hash unsigned, the form in which ids are passed and stored here. The hash fields of
// AnimatorStateInfo are signed, so the tests cast those to uint32_t before comparing.
uint32_t Hash(const char* text)
{
    return uint32_t(Animator::StringToHash(text, std::strlen(text)));
}


// The baked controller: "Speed" float, "Jump" trigger, "Grounded" bool, "Mode" int; states
// "Locomotion" (default, looping) and "Jump" (speed 1.5); a base layer and an additive one.
enum class Shape
{
    // Both layers on the one state machine's first motion set.
    kBaked,
    // The second layer is a synchronised layer: motion set 1 of the same state machine.
    kSynced,
    // The baker's layered controller: a base, an additive layer on a second machine and a
    // synchronised layer on the first machine's second motion set.
    kLayered,
};

// Builds the constant data in the given allocator, which therefore has to outlive the controller
// that uses it. kBaked gets the baker's result unchanged, while kSynced is the same result patched
// in place below.
ControllerConstant* BuildShape(Shape shape, memory::Allocator& allocator)
{
    if (shape == Shape::kLayered)
        return animationbaker::BuildLayeredController(allocator);
    ControllerConstant* constant = animationbaker::BuildController(allocator);
    LayerConstant& upper = *constant->m_LayerArray[1];
    StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    bool ok = true;
    if (shape == Shape::kSynced)
    {
        // Layer 1 already points at state machine 0, so changing its motion set index is enough to
        // make it a synchronised layer. The machine has to announce two motion sets to match.
        upper.m_StateMachineMotionSetIndex = 1;
        machine.m_MotionSetCount = 2;
        for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        {
            StateConstant& state = *machine.m_StateConstantArray[s];
            // Each state needs one blend tree index per motion set. The old array has room for the
            // first set's index alone, so a two-entry array replaces it; both entries name the
            // same tree, and the two sets therefore play the same motion and differ just in
            // weight.
            int32_t* indices = memory::NewArray<int32_t>(allocator, 2, ok);
            indices[0] = indices[1] = state.m_BlendTreeConstantIndexArray[0];
            state.m_BlendTreeConstantIndexArray = indices;
            // Has to agree with the length of the new array and with the machine's motion set
            // count; a larger count would let a reader run past the two entries.
            state.m_BlendTreeCount = 2;
        }
    }
    return constant;
}

// A clip whose only curve drives the animator's "Grounded" parameter.
struct ParameterClip
{
    // The clip object is owned here, but the muscle data it points to consists of plain members of
    // this struct, so the struct has to stay alive and in place while the clip is in use.
    AnimationClip* clip = nullptr;
    Clip runtime;
    ClipMuscleConstant muscle;

    // Links the data from the outside in: the clip points at the muscle constant, which points at
    // the runtime clip, whose single dense curve belongs to the single generic binding.
    ParameterClip()
    {
        clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        GenericBinding parameter;
        parameter.classID = 95;
        // The parameter is identified by the hash of its name, the same id that the setters and
        // getters receive.
        parameter.attribute = Hash("Grounded");
        clip->GetGenericBindings().push_back(parameter);
        runtime.m_DenseClip.m_CurveCount = 1;
        muscle.m_Clip = &runtime;
        // With -1 no muscle entry names a curve. An entry of 0 would claim curve 0, which is the
        // one that belongs to the parameter.
        for (size_t i = 0; i < muscle.m_IndexArray.size(); ++i)
            muscle.m_IndexArray[i] = -1;
        clip->SetMuscleClip(&muscle);
        clip->SetMuscleClipSize(sizeof(muscle));
    }
    // Takes the muscle pointer and its size back before destroying the clip, because that memory
    // is a member of this struct and not the clip's to use or release any longer.
    ~ParameterClip()
    {
        clip->SetMuscleClip(nullptr);
        clip->SetMuscleClipSize(0);
        DestroyObjectHighLevel(clip);
    }
    // A copy would destroy the same clip a second time, and its clip would still point into the
    // muscle data of the first struct.
    ParameterClip(const ParameterClip&) = delete;
};

// The scripting layer as the behaviour code sees it: which objects are copied per animator, the
// parameter count of every behaviour's method, and what each invocation received.
class FakeScripting : public IStateMachineBehaviourScripting
{
public:
    // One delivered message. For a state message stateOrHash holds the state's full path hash; for
    // a state machine message it holds the machine's hash, and layer is -1 because that call
    // carries no layer.
    struct Call
    {
        InstanceID behaviour;
        int32_t cacheIndex;
        int32_t stateOrHash;
        int32_t layer;
        bool withPlayable;
    };

    bool IsPerAnimatorBehaviour(Object& behaviour) override { return perAnimator.count(behaviour.GetInstanceID()) != 0; }
    // Produces a fresh clip named after its source and notes its id in clones. The copy is not
    // added to the fixture's assets, so nothing but the playable's own DestroyBehaviours is there
    // to destroy it.
    Object* CloneBehaviour(Object& behaviour) override
    {
        auto* copy = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        copy->SetName((std::string(static_cast<NamedObject&>(behaviour).GetName()) + "(Clone)").c_str());
        perAnimator.insert(copy->GetInstanceID());
        clones.push_back(copy->GetInstanceID());
        return copy;
    }
    bool IsBehaviourReady(Object& behaviour) override { return disabled.count(behaviour.GetInstanceID()) == 0; }
    // A behaviour without an entry in parameterCounts has no such method, which lets a test choose
    // who hears a message by filling the map. The returned pointer is just a non-null token: the
    // Invoke methods ignore it.
    void* FindMessageMethod(Object& behaviour, int32_t cacheIndex, int32_t& parameterCount) override
    {
        const auto found = parameterCounts.find(behaviour.GetInstanceID());
        if (found == parameterCounts.end())
            return nullptr;
        parameterCount = found->second;
        // The Invoke methods are not told the cache index, so it is kept here for Record. A
        // recorded call thus carries the index of the latest successful lookup, which fits as long
        // as each lookup is followed by its own invocation.
        lastCacheIndex = cacheIndex;
        return this;
    }
    bool InvokeStateMessage(void*, Object& behaviour, Object*, const AnimatorStateInfo& state, int32_t layer,
                            AnimatorControllerPlayable* playable) override
    {
        return Record({behaviour.GetInstanceID(), lastCacheIndex, state.fullPathHash, layer, playable != nullptr});
    }
    bool InvokeStateMachineMessage(void*, Object& behaviour, Object*, int32_t hash, AnimatorControllerPlayable* playable) override
    {
        return Record({behaviour.GetInstanceID(), lastCacheIndex, hash, -1, playable != nullptr});
    }

    // A behaviour listed in perAnimator is reported as one to copy; one listed in disabled is
    // reported as not ready. Both sets are keyed by instance id.
    std::set<InstanceID> perAnimator, disabled;
    std::map<InstanceID, int32_t> parameterCounts;
    // Invoking one of these throws; invoking the other takes the controller away.
    InstanceID throwing = 0, takesController = 0;
    // Must be set before takesController has any effect; while it is null, Record leaves the
    // controller alone.
    AnimatorControllerPlayable* playable = nullptr;
    std::vector<Call> calls;
    std::vector<InstanceID> clones;
    int32_t lastCacheIndex = -1;

private:
    // Notes the call before acting on it, so a call that throws or removes the controller still
    // counts. The controller is removed in the middle of the delivery, which is the case the
    // sender has to survive. Returning false is how the fake reports that the method threw.
    bool Record(const Call& call)
    {
        calls.push_back(call);
        if (call.behaviour == takesController && playable != nullptr)
            playable->SetController(nullptr);
        return call.behaviour != throwing;
    }
};

class AnimatorControllerPlayableTest : public GameObjectTest
{
protected:
    // The director manager is created before the playable, and TearDown removes the two in the
    // opposite order.
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateDirectorManager();
        m_Playable = CreateAnimationPlayable<AnimatorControllerPlayable>(m_NodeAllocator);
    }
    // The playable lets go of its controller first, because the controller is one of the assets
    // destroyed further down. The node tree goes back to the same allocator that it was created
    // from.
    void TearDown() override
    {
        m_Playable->SetController(nullptr);
        m_Playable->DestroyTree(m_NodeAllocator);
        DestroyDirectorManager();
        SetStateMachineBehaviourScripting(nullptr);
        // Destroys what Make produced. A test that destroys one of these objects itself has to
        // take it out of the list first, or it would be destroyed twice.
        for (Object* object : m_Assets)
            DestroySingleObject(object);
        GameObjectTest::TearDown();
    }
    // Produces an object of the given class and hands its ownership to the fixture, so the
    // reference stays valid until TearDown unless the test destroys the object earlier.
    template <class T>
    T& Make()
    {
        auto* object = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(object, nullptr);
        m_Assets.push_back(object);
        return *object;
    }
    // The caller fills in clips, behaviours and ranges in stored; its m_Controller is overwritten
    // with the requested shape in any case. The constant data comes from the fixture's allocator
    // and so lives as long as the fixture.
    AnimatorController& Load(Shape shape, StoredController stored = {})
    {
        stored.m_Controller = BuildShape(shape, m_Allocator);
        AnimatorController& controller = Make<AnimatorController>();
        LoadStoredController(stored, controller, m_Allocator);
        return controller;
    }
    // Puts a newly loaded controller on the fixture's one playable, replacing what it had. The
    // asset remains in m_Assets, so an earlier controller is not destroyed before TearDown.
    AnimatorControllerPlayable& Play(Shape shape, StoredController stored = {})
    {
        m_Playable->SetController(&Load(shape, std::move(stored)));
        return *m_Playable;
    }
    // Takes a state machine index, not a layer index: under kBaked and kSynced both layers use
    // machine 0. The memory is fetched anew on each call, so the result belongs to the current
    // controller; without a controller there is nothing to fetch.
    StateMachineMemory& Machine(uint32_t index) { return *m_Playable->GetControllerMemory()->m_StateMachineMemory[index]; }

    memory::ChainedAllocator m_Allocator;
    // Objects owned by the fixture, destroyed in TearDown in the order they were made.
    std::vector<Object*> m_Assets;
    memory::VeltrinAllocator m_NodeAllocator{kMemAnimation};
    AnimatorControllerPlayable* m_Playable = nullptr;
};
} // namespace

// Every layer hangs a two-port mixer on the layer mixer; a synchronised layer gets its own mixer in
// its state machine's entry. Layer 0 always weighs 1; the others weigh their layer weight times
// their motion set's automatic weight, and their timing counts only when they ask for it.
TEST_F(AnimatorControllerPlayableTest, LayersMixTheirMotionSetMixersByTheirWeights)
{
    struct Case
    {
        bool affectsTiming;
        float timingWeight;
    };
    for (const Case& c : {Case{false, 0.0f}, Case{true, 0.6f}})
    {
        SCOPED_TRACE(c.affectsTiming);
        // Drops the controller of the previous case, so each case starts with new memory, a new
        // graph and a freshly built constant whose flag has not been touched.
        m_Playable->SetController(nullptr);
        AnimatorControllerPlayable& playable = Play(Shape::kSynced);
        ASSERT_TRUE(playable.IsControllerActive());
        // The accessor gives the constant as const, but the flag has to differ between cases. It
        // is written after loading and before UpdateController, the step that turns it into a
        // timing weight.
        const_cast<LayerConstant&>(*playable.GetControllerConstant()->m_LayerArray[1]).m_SyncedLayerAffectsTiming =
            c.affectsTiming;

        AnimationLayerMixerPlayable* layerMixer = playable.GetLayerMixer();
        ASSERT_NE(layerMixer, nullptr);
        ASSERT_EQ(layerMixer->GetInputCount(), 2);
        for (uint32_t k = 0; k < 2; ++k)
        {
            // Here motion set k of machine 0 belongs to layer k, so the same index serves for the
            // mixer and for the layer mixer's input.
            AnimationMixerPlayable* mixer = playable.GetMotionSetMixer(0, k);
            ASSERT_NE(mixer, nullptr);
            EXPECT_EQ(layerMixer->GetInput(int32_t(k)), mixer);
            EXPECT_EQ(mixer->GetInputCount(), 2);
            EXPECT_EQ(mixer->GetInput(0), nullptr) << "nothing below before the first step";
            EXPECT_FALSE(mixer->HasGraphChanged());
        }
        // Motion set 2 and machine 1 lie just past what this shape has; asking for them gives null
        // instead of an out-of-range read.
        EXPECT_EQ(playable.GetMotionSetMixer(0, 2), nullptr);
        EXPECT_EQ(playable.GetMotionSetMixer(1, 0), nullptr);

        ControllerMemory& memory = *playable.GetControllerMemory();
        // The base layer gets a weight other than 1 on purpose: its input must still come out as
        // 1.0. Layer 1 comes out as 0.6 times the automatic weight of motion set 1.
        memory.m_LayerWeights[0] = 0.25f;
        memory.m_LayerWeights[1] = 0.6f;
        playable.UpdateController(0.1f);
        EXPECT_FLOAT_EQ(layerMixer->GetInputWeight(0), 1.0f);
        EXPECT_FLOAT_EQ(layerMixer->GetInputWeight(1), 0.6f * Machine(0).m_MotionSetAutoWeightArray[1]);
        EXPECT_NE(playable.GetMotionSetMixer(0, 0)->GetInput(0), nullptr) << "the step hung the current state";
        EXPECT_FALSE(layerMixer->GetLayer(0)->additive);
        EXPECT_TRUE(layerMixer->GetLayer(1)->additive);
        // Timing weights are kept apart from mixing weights. Set 1 gets 0 when the flag is off and
        // the plain layer weight of 0.6 when it is on, while set 0 stays at 1 in both cases.
        EXPECT_FLOAT_EQ(playable.GetControllerWorkspace()->m_MotionSetWeights[0], 1.0f);
        EXPECT_FLOAT_EQ(playable.GetControllerWorkspace()->m_MotionSetWeights[1], c.timingWeight);
    }

    // Forgetting the controller takes records and graph away.
    m_Playable->SetController(nullptr);
    EXPECT_FALSE(m_Playable->IsControllerActive());
    EXPECT_EQ(m_Playable->GetLayerMixer(), nullptr);
    EXPECT_EQ(m_Playable->GetLayerCount(), 0);
}

// The director's frames step the machines only while time moves the first evaluation along and the
// memory does not play back; an evaluation pass ends the first evaluation.
TEST_F(AnimatorControllerPlayableTest, FramesStepTheControllerUnlessItPlaysBack)
{
    // Follows m_FirstEval through its values: 0 before any step, 1 after the first step, 2 once
    // FinishUpdate has run.
    AnimatorControllerPlayable& playable = Play(Shape::kBaked);
    ControllerMemory& memory = *playable.GetControllerMemory();
    PlayableFrameData still;
    still.time = still.lastTime = 2.0;
    playable.PrepareFrame(still);
    EXPECT_EQ(memory.m_FirstEval, 0) << "no time passed";

    PlayableFrameData moving;
    moving.lastTime = 2.0;
    moving.time = 2.1;
    memory.m_InPlayback = true;
    playable.PrepareFrame(moving);
    EXPECT_EQ(memory.m_FirstEval, 0) << "playing back";
    // The second argument forces the step, so the same frame that PrepareFrame has just refused
    // during playback now goes through and moves the counter from 0 to 1.
    playable.UpdateController(moving, true);
    EXPECT_EQ(memory.m_FirstEval, 1) << "forced";

    memory.m_InPlayback = false;
    playable.FinishUpdate();
    EXPECT_EQ(memory.m_FirstEval, 2);
    // A further step and finish must leave the counter at 2; otherwise a later frame would be
    // taken for a first evaluation again.
    playable.PrepareFrame(moving);
    playable.FinishUpdate();
    EXPECT_EQ(memory.m_FirstEval, 2) << "never back";
}

// The layered controller: "Wave" is consumed by the first machine's any-state list and still raised
// when the second machine steps, so both take it; it is lowered afterwards. The synchronised layer's
// timing weight is its layer weight, and gotos find the layer of a state by its full path.
TEST_F(AnimatorControllerPlayableTest, LayeredControllerSharesTriggersAcrossItsMachines)
{
    // Layer 0 is motion set 0 of machine 0, layer 1 is machine 1, and layer 2 is motion set 1 of
    // machine 0. The layer numbers and the machine numbers below therefore differ.
    AnimatorControllerPlayable& playable = Play(Shape::kLayered);
    ASSERT_EQ(playable.GetLayerCount(), 3);
    playable.UpdateController(0.1f);
    AnimatorStateInfo info;
    ASSERT_TRUE(playable.GetAnimatorStateInfo(1, 0, info));
    EXPECT_EQ(uint32_t(info.fullPathHash), Hash("Additive.Breathe"));
    EXPECT_FALSE(playable.IsInTransition(1));

    EXPECT_EQ(playable.SetTrigger(Hash("Wave")), 1);
    playable.UpdateController(0.1f);
    EXPECT_TRUE(playable.IsInTransition(1)) << "the second machine saw the trigger too";
    // The second argument chooses the state: 0 asks for the current one and 1 for the next one,
    // which exists here because the trigger started a transition.
    ASSERT_TRUE(playable.GetAnimatorStateInfo(1, 1, info));
    EXPECT_EQ(uint32_t(info.fullPathHash), Hash("Additive.Wave"));
    EXPECT_TRUE(playable.IsInTransition(0)) << "the first machine took it through its any-state list";
    // Starts as true, so the check below can pass only if the getter really wrote false.
    bool raised = true;
    EXPECT_EQ(playable.GetBool(Hash("Wave"), raised), 1);
    EXPECT_FALSE(raised);

    // Index 1 is the synchronised layer's motion set. Its timing weight is the bare 0.75, whereas
    // its mixing weight further down is 0.75 times the automatic weight.
    EXPECT_FLOAT_EQ(playable.GetControllerWorkspace()->m_MotionSetWeights[1], 0.75f);
    AnimationLayerMixerPlayable* layerMixer = playable.GetLayerMixer();
    ASSERT_EQ(layerMixer->GetInputCount(), 3);
    EXPECT_FLOAT_EQ(layerMixer->GetInputWeight(1), 0.5f * Machine(1).m_MotionSetAutoWeightArray[0]);
    EXPECT_FLOAT_EQ(layerMixer->GetInputWeight(2), 0.75f * Machine(0).m_MotionSetAutoWeightArray[1]);
    EXPECT_TRUE(layerMixer->GetLayer(1)->additive);
    EXPECT_FALSE(layerMixer->GetLayer(2)->additive);
    EXPECT_EQ(playable.GetMotionSetMixer(0, 1), layerMixer->GetInput(2));

    // The requests are indexed by layer, so this shape has three of them even though it has two
    // machines.
    const GotoStateInfo* requests = playable.GetControllerInput()->m_GotoStateInfos;
    // Layer -1 leaves the search to the playable. The full path exists in layer 1 alone, so
    // request 1 is filled and request 0 keeps its id of 0.
    EXPECT_TRUE(playable.GotoState(-1, Hash("Additive.Wave"), 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(requests[1].m_StateID, Hash("Additive.Wave"));
    EXPECT_EQ(requests[0].m_StateID, 0u);
    EXPECT_TRUE(playable.GotoState(-1, Hash("Jump"), 0.0f, 0.0f, 0.0f)) << "by its name";
    // The request keeps the hash that was asked for; a short name is not turned into a full path
    // hash.
    EXPECT_EQ(requests[0].m_StateID, Hash("Jump"));
    EXPECT_EQ(requests[2].m_StateID, 0u) << "the synchronised layer is skipped";
}

// Result codes of every parameter operation: success, another type (triggers and bools alike), no
// such id, no controller memory (the out value zeroed), and a curve-driven parameter for setters.
TEST_F(AnimatorControllerPlayableTest, ParametersAnswerWithTheirResultCodes)
{
    // Declared ahead of the controller that refers to it, and destroyed when the test body ends.
    // The test removes the controller from the playable before that point.
    ParameterClip clip;
    StoredController stored;
    // Listing this clip among the controller's clips is what makes "Grounded" curve-driven, and so
    // refused by the setters.
    stored.m_AnimationClips = {PPtr<AnimationClip>(clip.clip->GetInstanceID())};
    AnimatorControllerPlayable& playable = Play(Shape::kBaked, stored);

    enum Op
    {
        kSetFloat,
        kSetInteger,
        kSetTrigger,
        kResetTrigger,
        kSetBool,
    };
    struct Case
    {
        Op op;
        const char* name;
        int32_t result;
    };
    // The codes are 1 for success, 2 for another type, 4 for an unknown id and 16 for a
    // curve-driven parameter; 8, for no controller memory, is checked at the end. The order of
    // rows matters: "Jump" is raised and then reset, and the refused writes to "Speed" and "Mode"
    // must leave 3.5 and 7 in place for the getters below.
    const Case cases[] = {
        {kSetFloat, "Speed", 1},       {kSetFloat, "Mode", 2},       {kSetFloat, "Nothing", 4},
        {kSetInteger, "Mode", 1},      {kSetInteger, "Speed", 2},    {kSetTrigger, "Jump", 1},
        {kSetTrigger, "Speed", 2},     {kSetTrigger, "Grounded", 16}, {kResetTrigger, "Jump", 1},
        {kSetBool, "Grounded", 16},    {kSetBool, "Mode", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.op));
        const uint32_t id = Hash(c.name);
        int32_t result = 0;
        switch (c.op)
        {
        case kSetFloat: result = playable.SetFloat(id, 3.5f); break;
        case kSetInteger: result = playable.SetInteger(id, 7); break;
        case kSetTrigger: result = playable.SetTrigger(id); break;
        case kResetTrigger: result = playable.ResetTrigger(id); break;
        // Writes false because the parameter's default is true, so a write that slipped through
        // despite code 16 would be seen by the getter later.
        case kSetBool: result = playable.SetBool(id, false); break;
        }
        EXPECT_EQ(result, c.result);
    }

    // Each variable starts with a value other than the expected one, so a getter that returns 1
    // without writing its result would be caught.
    float speed = 0.0f;
    int32_t mode = 0;
    bool grounded = false, jump = true;
    EXPECT_EQ(playable.GetFloat(Hash("Speed"), speed), 1);
    EXPECT_FLOAT_EQ(speed, 3.5f);
    EXPECT_EQ(playable.GetInteger(Hash("Mode"), mode), 1);
    EXPECT_EQ(mode, 7);
    // Getters read a curve-driven parameter; the refused setters left it at its default.
    EXPECT_EQ(playable.GetBool(Hash("Grounded"), grounded), 1);
    EXPECT_TRUE(grounded);
    EXPECT_EQ(playable.GetBool(Hash("Jump"), jump), 1);
    EXPECT_FALSE(jump);
    // A trigger can be read as a bool, as just shown, but not as a float: that is code 2.
    EXPECT_EQ(playable.GetFloat(Hash("Jump"), speed), 2);

    playable.SetController(nullptr);
    // Non-zero values are put in first, because with no controller the getters must clear the out
    // value and not merely return 8.
    speed = 9.0f;
    mode = 9;
    grounded = true;
    EXPECT_EQ(playable.GetFloat(Hash("Speed"), speed), 8);
    EXPECT_EQ(playable.GetInteger(Hash("Mode"), mode), 8);
    EXPECT_EQ(playable.GetBool(Hash("Grounded"), grounded), 8);
    EXPECT_EQ(speed, 0.0f);
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(grounded);
    EXPECT_EQ(playable.SetTrigger(Hash("Jump")), 8);
}

// State queries by layer: the current state, the next one only during a transition, the one being
// left; an index outside the layers logs and fails.
TEST_F(AnimatorControllerPlayableTest, StateQueriesDescribeTheLayersStates)
{
    // Both layers of this shape run on machine 0, so the memory written below answers queries for
    // layer 0 and layer 1 alike.
    AnimatorControllerPlayable& playable = Play(Shape::kBaked);
    AnimatorStateInfo info;
    ASSERT_TRUE(playable.GetAnimatorStateInfo(0, 0, info));
    EXPECT_EQ(uint32_t(info.nameHash), Hash("Locomotion"));
    EXPECT_EQ(uint32_t(info.fullPathHash), Hash("Base Layer.Locomotion"));
    EXPECT_EQ(info.loop, 1);
    EXPECT_FLOAT_EQ(info.speed, 1.0f);
    EXPECT_FALSE(playable.GetAnimatorStateInfo(0, 1, info)) << "no transition";

    // The transition is written into the memory by hand instead of being stepped to, so each value
    // that comes back can be traced to one field: time 0.4, duration 2 and speed modifier 0.5.
    StateMachineMemory& machine = Machine(0);
    machine.m_InTransition = true;
    machine.m_NextStateIndex = 1;
    machine.m_NextStatePreviousTime = 0.4f;
    machine.m_NextStateDuration = 2.0f;
    machine.m_NextStateSpeedModifier = 0.5f;
    machine.m_ExitStateDuration = 3.0f;
    machine.m_CurrentStateIndex = 0;
    ASSERT_TRUE(playable.GetAnimatorStateInfo(1, 1, info));
    EXPECT_EQ(uint32_t(info.nameHash), Hash("Jump"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.4f);
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    // The speed comes from the constant data of state "Jump" and the multiplier from the memory;
    // the two are reported separately and not as their product of 0.75.
    EXPECT_FLOAT_EQ(info.speed, 1.5f);
    EXPECT_FLOAT_EQ(info.speedMultiplier, 0.5f);
    EXPECT_EQ(info.loop, 0);
    EXPECT_TRUE(playable.IsInTransition(1));

    // A state neither current nor next is the one being left: at its end, with the exit duration.
    machine.m_NextStateIndex = 0;
    machine.m_CurrentStateIndex = 0;
    // Unlike GetAnimatorStateInfo, the second argument is a state index. State 1 is neither
    // current nor next now, so it counts as the one being left and reports time 1.0 and length
    // 3.0.
    ASSERT_TRUE(playable.GetStateInfo(0, 1, info));
    EXPECT_FLOAT_EQ(info.normalizedTime, 1.0f);
    EXPECT_FLOAT_EQ(info.length, 3.0f);
    // The machine has states 0 and 1, so index 2 is just past the end and the query fails.
    EXPECT_FALSE(playable.GetStateInfo(0, 2, info));

    // With two layers the valid indices are 0 and 1; these are the nearest invalid values on
    // either side. The log is captured anew for each, so one message cannot satisfy the check for
    // the other.
    for (int32_t layer : {-1, 2})
    {
        LogCapture log;
        EXPECT_FALSE(playable.ValidateLayerIndex(layer));
        EXPECT_FALSE(playable.GetAnimatorStateInfo(layer, 0, info));
        EXPECT_NE(log.Text().find("Invalid Layer Index '" + std::to_string(layer) + "'"), std::string::npos) << log.Text();
    }
    EXPECT_EQ(playable.GetController()->StringFromID(0x12345678u), "");
}

// Goto requests land in the layer's input for the next step; -infinity keeps a state that already
// plays and otherwise starts from 0; layer -1 with no state means layer 0; synchronised layers and
// unknown states are refused with their warnings.
TEST_F(AnimatorControllerPlayableTest, GotoRequestsWaitForTheLayersStateMachine)
{
    // No step runs in this test, so nothing consumes a request: "Locomotion" goes on being the
    // playing state and each request can be read back as it was written.
    AnimatorControllerPlayable& playable = Play(Shape::kSynced);
    const GotoStateInfo* requests = playable.GetControllerInput()->m_GotoStateInfos;
    // As a time offset this means "keep the state's time if it is already playing". It must not
    // reach the stored request as an offset, hence the check for 0 below.
    const float keep = -std::numeric_limits<float>::infinity();

    EXPECT_TRUE(playable.GotoState(0, Hash("Jump"), 0.5f, 0.1f, 0.2f));
    EXPECT_EQ(requests[0].m_StateID, Hash("Jump"));
    EXPECT_FLOAT_EQ(requests[0].m_NormalizedTimeOffset, 0.5f);
    EXPECT_FLOAT_EQ(requests[0].m_TransitionDuration, 0.1f);
    EXPECT_FLOAT_EQ(requests[0].m_NormalizedTransitionTime, 0.2f);
    // Besides filling the layer's request, the call marks the state machine as having one to
    // handle.
    EXPECT_TRUE(Machine(0).m_ActiveGotoState);

    // Cleared by hand, since no step does it here; otherwise the flag left by the first request
    // would hide whether the next call sets it.
    Machine(0).m_ActiveGotoState = false;
    EXPECT_TRUE(playable.GotoState(0, Hash("Locomotion"), keep, 0.0f, 0.0f));
    // The request still shows the "Jump" of the earlier call, which proves that nothing was
    // written, although the call reports success.
    EXPECT_EQ(requests[0].m_StateID, Hash("Jump")) << "the playing state is not asked for again";
    EXPECT_FALSE(Machine(0).m_ActiveGotoState);

    // "Jump" has been requested but is not playing yet, so it is treated as another state: the
    // offset of 0.5 from the first call is replaced by 0.
    EXPECT_TRUE(playable.GotoState(0, Hash("Jump"), keep, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(requests[0].m_NormalizedTimeOffset, 0.0f) << "another state starts at its beginning";

    // Layer -1 finds the first layer of motion set 0 that has the state, by any of its hashes.
    requests = playable.GetControllerInput()->m_GotoStateInfos;
    EXPECT_TRUE(playable.GotoState(-1, Hash("Base Layer.Jump"), 0.75f, 0.0f, 0.0f));
    EXPECT_EQ(requests[0].m_StateID, Hash("Base Layer.Jump"));
    EXPECT_FLOAT_EQ(requests[0].m_NormalizedTimeOffset, 0.75f);

    // State id 0 names no state, so there is nothing to search for: the request goes to layer 0
    // with id 0 and carries just the new offset of 0.25.
    EXPECT_TRUE(playable.GotoState(-1, 0, 0.25f, 0.0f, 0.0f));
    EXPECT_EQ(requests[0].m_StateID, 0u);
    EXPECT_FLOAT_EQ(requests[0].m_NormalizedTimeOffset, 0.25f);

    // A call that must return false, with the warnings it has to log in that order.
    struct Refusal
    {
        int32_t layer;
        const char* state;
        std::vector<std::string> warnings;
    };
    // The unknown state logs twice: the search finds no layer, the index stays at -1, and the
    // layer check then refuses it as well. For layer 5 the index check alone is expected.
    const Refusal refusals[] = {
        {1, "Jump", {"Calling Animator.GotoState on Synchronize layer"}},
        {-1, "Nowhere", {"Animator.GotoState: State could not be found", "Invalid Layer Index '-1'"}},
        {5, "Jump", {"Invalid Layer Index '5'"}},
    };
    for (const Refusal& r : refusals)
    {
        SCOPED_TRACE(r.state);
        LogCapture log;
        EXPECT_FALSE(playable.GotoState(r.layer, Hash(r.state), 0.0f, 0.0f, 0.0f));
        size_t at = 0;
        for (const std::string& warning : r.warnings)
        {
            // Each search starts where the last match began, so the warnings must appear in the
            // listed order. After a miss the position is npos, and later searches fail too.
            at = log.Text().find(warning, at);
            EXPECT_NE(at, std::string::npos) << warning << " in " << log.Text();
        }
    }
    // The refused call for the synchronised layer must not have left a request behind.
    EXPECT_EQ(requests[1].m_StateID, 0u);

    playable.SetController(nullptr);
    EXPECT_FALSE(playable.GotoState(0, Hash("Jump"), 0.0f, 0.0f, 0.0f));
}

// Per-animator behaviours are copied and hidden, shared and missing ones used as they stand; only
// the copies are destroyed again.
TEST_F(AnimatorControllerPlayableTest, BehavioursAreCopiedPerAnimatorUnlessShared)
{
    // Plain animation clips play the part of behaviours in these tests, since the code under test
    // handles them as objects with an instance id.
    FakeScripting scripting;
    SetStateMachineBehaviourScripting(&scripting);
    AnimationClip& own = Make<AnimationClip>();
    own.SetName("Footsteps");
    AnimationClip& shared = Make<AnimationClip>();
    // Marks the first clip as one to copy per animator; the second is not marked and so counts as
    // shared.
    scripting.perAnimator.insert(own.GetInstanceID());
    StoredController stored;
    // The last id belongs to no object. It must be passed through unchanged, so that the list
    // keeps its length.
    stored.m_Behaviours = {StateMachineBehaviourReference(own.GetInstanceID()),
                           StateMachineBehaviourReference(shared.GetInstanceID()), StateMachineBehaviourReference(987654)};
    AnimatorControllerPlayable& playable = Play(Shape::kBaked, stored);
    Animator& animator = Make<Animator>();

    playable.InstantiateBehaviours(animator);
    ASSERT_EQ(scripting.clones.size(), 1u);
    // The instances keep the order and length of the stored references, so an index into one list
    // is valid for the other. The behaviour ranges of a controller rely on that.
    const dynamic_array<int32_t>& instances = playable.GetBehaviourInstances();
    ASSERT_EQ(instances.size(), 3u);
    EXPECT_EQ(instances[0], scripting.clones[0]);
    EXPECT_EQ(instances[1], shared.GetInstanceID());
    EXPECT_EQ(instances[2], 987654);
    Object* copy = DereferenceInstanceID(scripting.clones[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetHideFlags(), 61u);
    EXPECT_STREQ(static_cast<NamedObject*>(copy)->GetName(), "Footsteps(Clone)");
    EXPECT_TRUE(playable.HasBehaviours());

    playable.InstantiateBehaviours(animator);
    EXPECT_EQ(scripting.clones.size(), 1u) << "made once";

    playable.DestroyBehaviours();
    EXPECT_FALSE(playable.HasBehaviours());
    // A lookup by instance id gives null once the object is destroyed, which tells the copy apart
    // from the two originals that have to survive.
    EXPECT_EQ(DereferenceInstanceID(scripting.clones[0]), nullptr);
    EXPECT_NE(DereferenceInstanceID(shared.GetInstanceID()), nullptr);
    EXPECT_NE(DereferenceInstanceID(own.GetInstanceID()), nullptr);
}

// Messages reach the behaviours of their state and layer in order; a method may take the playable
// last; one of any other parameter count is handed the message's own arguments; a throwing method
// does not stop the others; losing the controller does.
TEST_F(AnimatorControllerPlayableTest, MessagesReachTheBehavioursOfTheirState)
{
    // The behaviours are not marked per animator, so the instances are the original clips and
    // their ids can be used directly in the checks.
    FakeScripting scripting;
    SetStateMachineBehaviourScripting(&scripting);
    std::vector<AnimationClip*> behaviours;
    StoredController stored;
    for (int i = 0; i < 5; ++i)
    {
        behaviours.push_back(&Make<AnimationClip>());
        stored.m_Behaviours.push_back(StateMachineBehaviourReference(behaviours.back()->GetInstanceID()));
    }
    const uint32_t state = Hash("Base Layer.Locomotion");
    const uint32_t machine = Hash("Base Layer");
    // Sorted by unsigned state id, then layer.
    std::vector<std::pair<StateKey, StateRange>> ranges{{StateKey{state, 0}, StateRange{0, 4}},
                                                        {StateKey{state, 1}, StateRange{4, 1}},
                                                        {StateKey{machine, 0}, StateRange{4, 1}}};
    // Hash values do not follow the order of the names, so the order has to be established at run
    // time. Both sort keys matter, because one state appears here with two layers.
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) {
        return a.first.m_StateID != b.first.m_StateID ? a.first.m_StateID < b.first.m_StateID
                                                      : a.first.m_LayerIndex < b.first.m_LayerIndex;
    });
    stored.m_Description.m_StateMachineBehaviourRanges.assign(ranges.begin(), ranges.end());
    // A range is a start and a count into this list. {0, 4} gives the state's behaviours 0 to 3 on
    // layer 0, and {4, 1} gives behaviour 4, used both for the state on layer 1 and for the
    // machine on layer 0.
    stored.m_Description.m_StateMachineBehaviourIndices = {0, 1, 2, 3, 4};
    AnimatorControllerPlayable& playable = Play(Shape::kBaked, stored);
    Animator& animator = Make<Animator>();
    playable.InstantiateBehaviours(animator);
    scripting.playable = &playable;

    const auto id = [&](int i) { return behaviours[size_t(i)]->GetInstanceID(); };
    // Three parameters is the ordinary form of a state message and four adds the playable, which
    // is why only the second call is expected to have one. Two parameters is neither form, yet the
    // method is still called.
    scripting.parameterCounts = {{id(0), 3}, {id(1), 4}, {id(2), 2}, {id(3), 3}, {id(4), 2}};
    scripting.throwing = id(0);
    AnimatorStateInfo info;
    // The hash is enough to find the behaviours; the remaining fields are simply passed along to
    // the method.
    info.fullPathHash = int32_t(state);

    LogCapture log;
    // Returns true although the first behaviour throws, because the others returned normally. Four
    // calls are expected and not five: behaviour 4 belongs to layer 1.
    EXPECT_TRUE(AnimatorControllerPlayable::SendStateMessage(playable.GetBehaviourContext(), info, 0, kOnStateUpdate));
    ASSERT_EQ(scripting.calls.size(), 4u);
    const InstanceID order[] = {id(0), id(1), id(2), id(3)};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(scripting.calls[i].behaviour, order[i]);
        EXPECT_EQ(scripting.calls[i].cacheIndex, 23);
        EXPECT_EQ(scripting.calls[i].layer, 0);
        EXPECT_EQ(scripting.calls[i].withPlayable, i == 1);
    }

    // Only the thrower ran: nothing returned normally.
    scripting.calls.clear();
    // Replacing the whole map leaves the other three behaviours without a method, so they are
    // skipped and the thrower is the single one invoked.
    scripting.parameterCounts = {{id(0), 3}};
    EXPECT_FALSE(AnimatorControllerPlayable::SendStateMessage(playable.GetBehaviourContext(), info, 0, kOnStateEnter));
    EXPECT_EQ(scripting.calls.size(), 1u);

    // The machine's messages take its hash; two parameters is their short form.
    scripting.calls.clear();
    scripting.parameterCounts = {{id(4), 2}};
    EXPECT_TRUE(
        AnimatorControllerPlayable::SendStateMachineMessage(playable.GetBehaviourContext(), machine, 0, kOnStateMachineExit));
    ASSERT_EQ(scripting.calls.size(), 1u);
    EXPECT_EQ(scripting.calls[0].behaviour, id(4));
    EXPECT_EQ(scripting.calls[0].cacheIndex, 27);
    EXPECT_EQ(uint32_t(scripting.calls[0].stateOrHash), machine);
    EXPECT_FALSE(AnimatorControllerPlayable::SendStateMachineMessage(playable.GetBehaviourContext(), machine, 1,
                                                                     kOnStateMachineExit))
        << "no range for that layer";

    // An unknown id is reported per behaviour reached.
    scripting.calls.clear();
    // Empties the captured text so that the search below sees just what this one call logs.
    log.Clear();
    EXPECT_FALSE(AnimatorControllerPlayable::SendStateMessage(playable.GetBehaviourContext(), info, 1, 3));
    EXPECT_NE(log.Text().find("Unknow Message ID: 3"), std::string::npos) << log.Text();
    EXPECT_TRUE(scripting.calls.empty());

    // The first behaviour takes the controller away: the second is not reached.
    scripting.parameterCounts = {{id(0), 3}, {id(1), 3}};
    scripting.throwing = 0;
    scripting.takesController = id(0);
    // Still true, since the behaviour returned normally after removing the controller. The sender
    // has to check the controller after each call, as its instance list may no longer be usable.
    EXPECT_TRUE(AnimatorControllerPlayable::SendStateMessage(playable.GetBehaviourContext(), info, 0, kOnStateExit));
    ASSERT_EQ(scripting.calls.size(), 1u);
    EXPECT_FALSE(playable.IsControllerActive());
}

// The animator's delivery after an evaluation: per state machine and layer, a word that leaves its
// state goes to the left state and the next word to the entered one, in that order, the first
// layer before the second; the mask picks the bits; once a callback takes the controller away,
// nothing more is sent.
TEST_F(AnimatorControllerPlayableTest, AnimatorSendsEachLayersStateWordsInOrder)
{
    FakeScripting scripting;
    SetStateMachineBehaviourScripting(&scripting);
    std::vector<AnimationClip*> behaviours;
    StoredController stored;
    for (int i = 0; i < 3; ++i)
    {
        behaviours.push_back(&Make<AnimationClip>());
        stored.m_Behaviours.push_back(StateMachineBehaviourReference(behaviours.back()->GetInstanceID()));
    }
    // Baked just to read the states' path ids, which are needed for the ranges before the real
    // controller is loaded. Both come from the same builder, so the ids agree.
    ControllerConstant* probe = BuildShape(Shape::kBaked, m_Allocator);
    const StateMachineConstant& machine = *probe->m_StateMachineArray[0];
    ASSERT_GE(machine.m_StateConstantCount, 2u);
    const uint32_t left = machine.m_StateConstantArray[0]->m_FullPathID;
    const uint32_t entered = machine.m_StateConstantArray[1]->m_FullPathID;
    // The left state has no range for layer 1, so that layer delivers one message where layer 0
    // delivers two.
    std::vector<std::pair<StateKey, StateRange>> ranges{{StateKey{left, 0}, StateRange{0, 1}},
                                                        {StateKey{entered, 0}, StateRange{1, 1}},
                                                        {StateKey{entered, 1}, StateRange{2, 1}}};
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) {
        return a.first.m_StateID != b.first.m_StateID ? a.first.m_StateID < b.first.m_StateID
                                                      : a.first.m_LayerIndex < b.first.m_LayerIndex;
    });
    stored.m_Description.m_StateMachineBehaviourRanges.assign(ranges.begin(), ranges.end());
    stored.m_Description.m_StateMachineBehaviourIndices = {0, 1, 2};
    // Uses Load and not Play: the animator creates a playable of its own, and the fixture's
    // m_Playable stays without a controller here.
    AnimatorController& controller = Load(Shape::kBaked, stored);

    GameObject& animated = MakeNode("Animated", nullptr);
    if (!animated.IsActiveInHierarchy())
        animated.Activate();
    auto* animator = static_cast<Animator*>(AddComponent(animated, Animator::kClassID));
    ASSERT_NE(animator, nullptr);
    // Sent before a controller is set, to show that the call returns false instead of needing one.
    EXPECT_FALSE(SendStateMachineBehaviourMessages(*animator, 7)) << "nothing playing";
    // The controller has to be set before Prepare, since the bindings, the playable and the
    // behaviour instances checked below depend on it.
    animator->SetRuntimeAnimatorController(&controller);
    animator->Prepare();
    ASSERT_TRUE(animator->IsInitialized());
    ASSERT_TRUE(animator->HasBindings());
    AnimatorControllerPlayable* playable = animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    ASSERT_TRUE(playable->HasBehaviours());
    // Added just when the list is empty, so the playable never appears twice through this line,
    // which would repeat its messages.
    if (animator->GetControllerPlayables().empty())
        animator->GetControllerPlayables().push_back(playable);
    // Looks ids up in the instances that the animator itself made, not in the source clips.
    const auto id = [&](int i) { return playable->GetBehaviourInstances()[size_t(i)]; };
    for (int i = 0; i < 3; ++i)
        scripting.parameterCounts[id(i)] = 3;
    scripting.playable = playable;

    StateMachineOutput& output = *playable->GetControllerWorkspace()->m_StateMachineOutputs[0];
    StateMachineMemory& memory = *playable->GetControllerMemory()->m_StateMachineMemory[0];
    // Puts machine 0 into the moment just after a switch from state 0 to state 1, without stepping
    // it. The current word then concerns the state being left and the next word the one entered.
    // It is repeated before each delivery so that no case depends on what the one before left
    // behind.
    const auto leave = [&] {
        memory.m_ExitStateIndex = 0;
        memory.m_CurrentStateIndex = 1;
        output.m_CurrentStateEventMode = kStateEventModeLeaving;
        output.m_NextStateEventMode = kStateEventModeEntering;
    };
    struct Expected
    {
        int behaviour;
        int32_t cacheIndex;
        uint32_t state;
        int32_t layer;
    };
    struct Case
    {
        int32_t mask;
        std::vector<Expected> calls;
    };
    // Mask 7 gives lookup 22 for the left state and 21 for the entered one on layer 0, then 21 on
    // layer 1. Mask 8 gives 24 for both states. Mask 4 picks a bit that neither word has set, so
    // nothing is sent and the call returns false.
    const Case cases[] = {
        {7, {{0, 22, left, 0}, {1, 21, entered, 0}, {2, 21, entered, 1}}},
        {8, {{0, 24, left, 0}, {1, 24, entered, 0}, {2, 24, entered, 1}}},
        {4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mask);
        leave();
        scripting.calls.clear();
        EXPECT_EQ(SendStateMachineBehaviourMessages(*animator, c.mask), !c.calls.empty());
        ASSERT_EQ(scripting.calls.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i)
        {
            EXPECT_EQ(scripting.calls[i].behaviour, id(c.calls[i].behaviour)) << i;
            EXPECT_EQ(scripting.calls[i].cacheIndex, c.calls[i].cacheIndex) << i;
            EXPECT_EQ(uint32_t(scripting.calls[i].stateOrHash), c.calls[i].state) << i;
            EXPECT_EQ(scripting.calls[i].layer, c.calls[i].layer) << i;
        }
    }

    // The left state's behaviour takes the controller away: the entered state hears nothing.
    leave();
    scripting.calls.clear();
    // Set after the loop, so the cases above keep their controller. The one delivered message is
    // enough for a result of true.
    scripting.takesController = id(0);
    EXPECT_TRUE(SendStateMachineBehaviourMessages(*animator, 7));
    EXPECT_EQ(scripting.calls.size(), 1u);
    // Destroyed while the fake scripting and the controller asset still exist, since the animator
    // uses both.
    DestroyObjectHighLevel(&animated);
}

namespace
{
// What one fired event delivered. The function name is copied into a string, so the entry stays
// valid after the event or its clip is gone.
struct FiredEvent
{
    std::string function;
    int32_t fullPathHash;
    int32_t clipInstanceID;
    float weight;
};
// File-wide because the event function is a plain function pointer and cannot carry state. It
// therefore has to be emptied between runs and at the end.
std::vector<FiredEvent> s_FiredEvents;
// Runs inside the delivery when set.
void (*s_EventHandler)(Animator&, const AnimationEvent&) = nullptr;

// Takes the place of the real event delivery. A missing state or clip is recorded as 0, and the
// entry is stored before the handler runs, so events fired from inside the handler would show up
// after it.
bool RecordAnimatorEvent(const AnimationEvent& event, Component& receiver, AnimationState* legacy,
                         const AnimatorStateInfo* state, const AnimatorClipInfo* clip)
{
    EXPECT_EQ(legacy, nullptr);
    s_FiredEvents.push_back({event.functionName.c_str(), state != nullptr ? state->fullPathHash : 0,
                             clip != nullptr ? clip->clipInstanceID : 0, clip != nullptr ? clip->weight : 0.0f});
    if (s_EventHandler != nullptr)
        s_EventHandler(static_cast<Animator&>(receiver), event);
    return true;
}
} // namespace

// The animator fires its pending records in order, each clip's events between its two times with
// the record's state and clip (backwards for a negative speed), under its events pass: a nested
// call fires nothing, a record whose clip is gone is passed over, a handler that takes the
// bindings away ends the firing, and the list is empty afterwards.
TEST_F(AnimatorControllerPlayableTest, AnimatorFiresItsPendingEventsOnce)
{
    AnimatorController& controller = Load(Shape::kBaked);
    GameObject& animated = MakeNode("Animated", nullptr);
    if (!animated.IsActiveInHierarchy())
        animated.Activate();
    auto* animator = static_cast<Animator*>(AddComponent(animated, Animator::kClassID));
    ASSERT_NE(animator, nullptr);
    animator->SetRuntimeAnimatorController(&controller);
    animator->Prepare();
    ASSERT_TRUE(animator->IsInitialized() && animator->HasBindings());
    // Installed globally, so it has to be removed at the end of the test.
    SetAnimationEventFunction(&RecordAnimatorEvent);

    AnimationClip& steps = Make<AnimationClip>();
    AnimationClip& gone = Make<AnimationClip>();
    // Both clips get the same events, so if the destroyed clip's record fired by mistake, its hash
    // of 12 would show up among the results.
    for (const auto& [name, time] : {std::pair<const char*, float>{"Left", 0.25f}, {"Right", 0.75f}, {"Stop", 0.9f}})
    {
        AnimationEvent event;
        event.functionName = name;
        event.time = time;
        steps.GetEvents().push_back(event);
        gone.GetEvents().push_back(event);
    }
    // Keeps both a pointer and an instance id. Once the clip is destroyed the pointer dangles and
    // must not be followed; the id still shows that the object is gone.
    const auto record = [](AnimationClip& clip, float from, float to, float speed, int32_t hash) {
        AnimationClipEventInfo info;
        info.clip = &clip;
        info.clipInstanceId = clip.GetInstanceID();
        info.previousTime = from;
        info.time = to;
        info.speed = speed;
        info.weight = 0.5f;
        info.stateInfo.fullPathHash = hash;
        return info;
    };
    const int32_t stepsID = steps.GetInstanceID();
    // A reference to the animator's own list, so assigning to it here and again further down fills
    // what FireAnimationEvents will read.
    std::vector<AnimationClipEventInfo>& pending = animator->GetPendingEvents();
    pending = {record(steps, 0.0f, 0.8f, 1.0f, 11), record(gone, 0.0f, 1.0f, 1.0f, 12),
               record(steps, 0.8f, 0.2f, -1.0f, 13)};
    // Taken off the fixture's list before it is destroyed, so TearDown does not destroy it again.
    // The records were built earlier because they read the clip's id.
    m_Assets.erase(std::find(m_Assets.begin(), m_Assets.end(), &gone));
    DestroySingleObject(&gone);
    // Adds a record to the list that is being fired and then fires again. The push can reallocate
    // the vector, so the firing code cannot keep iterators into the animator's list, and the
    // nested call has to see that a pass is running.
    s_EventHandler = [](Animator& a, const AnimationEvent&) {
        a.GetPendingEvents().push_back(AnimationClipEventInfo());
        FireAnimationEvents(a);
    };
    FireAnimationEvents(*animator);
    // The first record runs from 0.0 to 0.8 and passes 0.25 and 0.75 but not "Stop" at 0.9. The
    // third runs from 0.8 down to 0.2, so "Right" comes before "Left". The blank records added by
    // the handler contribute nothing.
    const std::vector<std::tuple<std::string, int32_t>> expected{{"Left", 11}, {"Right", 11}, {"Right", 13}, {"Left", 13}};
    ASSERT_EQ(s_FiredEvents.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(s_FiredEvents[i].function, std::get<0>(expected[i])) << i;
        EXPECT_EQ(s_FiredEvents[i].fullPathHash, std::get<1>(expected[i])) << i;
        EXPECT_EQ(s_FiredEvents[i].clipInstanceID, stepsID) << i;
        EXPECT_EQ(s_FiredEvents[i].weight, 0.5f) << i;
    }
    EXPECT_TRUE(animator->GetPendingEvents().empty());
    // The pass flag has to be cleared afterwards, or the next call would be taken for a nested one
    // and fire nothing.
    EXPECT_EQ(animator->GetActivePasses() & Animator::kPassAnimationEvents, 0);

    // The first event's handler takes the bindings away: nothing after it fires.
    s_FiredEvents.clear();
    // Each record covers all three events, so six would fire if the bindings stayed. The first
    // handler call ends both the rest of its own record and the whole second record.
    pending = {record(steps, 0.0f, 1.0f, 1.0f, 21), record(steps, 0.0f, 1.0f, 1.0f, 22)};
    s_EventHandler = [](Animator& a, const AnimationEvent&) { a.ClearBindings(); };
    FireAnimationEvents(*animator);
    EXPECT_EQ(s_FiredEvents.size(), 1u);
    EXPECT_TRUE(animator->GetPendingEvents().empty());

    // The handler, the results and the installed function outlive the test, so they are reset here
    // to keep later tests unaffected.
    s_EventHandler = nullptr;
    s_FiredEvents.clear();
    SetAnimationEventFunction(nullptr);
    DestroyObjectHighLevel(&animated);
}
