// The animator component on a game object: its stored form, binding its controller, parameters
// and state requests through the controller playable, culling by renderer visibility and the
// delivery of root motion.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorObjectBindings.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/BaseClasses/Messages/AnimatorMoveData.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Veltrin/BlobImage.h"
#include "Runtime/Veltrin/ControllerMemory.h"
#include "Tests/Runtime/Animation/StoredControllerSupport.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/AnimationBaker/AnimationBaker.h"
#include "Tools/AnimationBaker/ControllerFixtures.h"
#include "Tools/AnimationBaker/GenericAnimation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace veltrin;
using namespace veltrin::animation;

namespace
{
constexpr ClassID kMeshRendererClass = 23;

[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

int32_t Hash(const char* text)
{
    return Animator::StringToHash(text, std::strlen(text));
}


// The animator's settings as older data stored them: version 2, with "m_AnimatePhysics" or
// without it.
struct OldAnimatorSettings
{
    int32_t m_CullingMode = 1;
    int32_t m_UpdateMode = 0;
    bool m_ApplyRootMotion = true;
    bool m_AnimatePhysics = false;
    bool withAnimatePhysics = true;
    int version = 2;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_CullingMode, "m_CullingMode");
        transfer.Transfer(m_UpdateMode, "m_UpdateMode");
        transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion");
        if (withAnimatePhysics)
            transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        transfer.Align();
    }
};

// What the stand-in body on the animator's game object received with "OnAnimatorMoveBuiltin".
std::vector<Vector3f> s_BodyMoves;

void BodyTakesRootMotion(Object&, int32_t, MessagePayload& data)
{
    AnimatorMoveData& move = *static_cast<AnimatorMoveData*>(data.value.pointer);
    s_BodyMoves.push_back(move.deltaPosition);
    move.handled = true;
}

// The animator a stand-in script destroys at once from "OnAnimatorMove" or "OnAnimatorIK".
Animator* s_DestroyedByScript = nullptr;

void ScriptDestroysAnimator(Object&, int32_t, MessagePayload&)
{
    if (s_DestroyedByScript != nullptr)
        DestroyObjectHighLevel(s_DestroyedByScript);
}

// A clip holding one constant position for the transform "Body" below the animator.
struct ConstantPositionClip
{
    AnimationClip* clip = nullptr;
    Clip runtime;
    ClipMuscleConstant muscle;
    float values[3];

    explicit ConstantPositionClip(float x) : values{x, 0.0f, 0.0f}
    {
        clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        GenericBinding position;
        position.path = uint32_t(Hash("Body"));
        position.attribute = kClipSetPosition;
        position.classID = 4;
        clip->GetGenericBindings().push_back(position);
        runtime.m_ConstantClip.m_Count = 3;
        runtime.m_ConstantClip.data = values;
        muscle.m_Clip = &runtime;
        muscle.m_StopTime = 1.0f;
        for (size_t i = 0; i < muscle.m_IndexArray.size(); ++i)
            muscle.m_IndexArray[i] = -1;
        clip->SetMuscleClip(&muscle);
        clip->SetMuscleClipSize(sizeof(muscle));
    }
    ~ConstantPositionClip()
    {
        clip->SetMuscleClip(nullptr);
        clip->SetMuscleClipSize(0);
        DestroyObjectHighLevel(clip);
    }
    ConstantPositionClip(const ConstantPositionClip&) = delete;
};

class AnimatorTest : public GameObjectTest
{
protected:
    void RegisterHandlers() override
    {
        Animator::RegisterMessageHandlers();
        // A rigid body stands in by its class: it applies the motion and says so.
        RegisterClassMessageHandler(kRigidbodyId, kOnAnimatorMoveBuiltin, &BodyTakesRootMotion, kMessageParamAnimatorMove);
        // A script stands in by its class too; it destroys what the test names.
        RegisterClassMessageHandler(kScriptId, kOnAnimatorMove, &ScriptDestroysAnimator, 0);
        RegisterClassMessageHandler(kScriptId, kOnAnimatorIK, &ScriptDestroysAnimator, kMessageParamInt);
    }
    void SetUp() override
    {
        GameObjectTest::SetUp();
        CreateDirectorManager();
        m_Time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetGlobalManager(kManagerTimeManager, m_Time);
        m_Time->ResetTime(true);
        m_Root = &MakeNode("Root", nullptr);
        m_Body = &MakeNode("Body", m_Root);
        for (GameObject* node : {m_Root, m_Body})
            node->SetActive(true);
        s_BodyMoves.clear();
        s_DestroyedByScript = nullptr;
    }
    void TearDown() override
    {
        s_DestroyedByScript = nullptr;
        for (Object* object : m_Assets)
            DestroyObjectHighLevel(object);
        m_Assets.clear();
        GameObjectTest::TearDown();
        DestroyDirectorManager();
        SetGlobalManager(kManagerTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }

    // The baked controller; with clips, its base layer alone, whose "Locomotion" blends clip 0
    // and clip 1 by "Speed" (thresholds 0 and 1).
    AnimatorController& LoadController(const std::vector<AnimationClip*>& clips = {})
    {
        StoredController stored;
        stored.m_Controller = animationbaker::BuildController(m_Allocator);
        if (!clips.empty())
            stored.m_Controller->m_LayerCount = 1;
        for (AnimationClip* clip : clips)
            stored.m_AnimationClips.push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
        auto* controller =
            static_cast<AnimatorController*>(ProduceObject(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(controller);
        LoadStoredController(stored, *controller, m_Allocator);
        return *controller;
    }

    Animator& AddAnimator(int32_t cullingMode = Animator::kCullAlwaysAnimate)
    {
        auto* animator = static_cast<Animator*>(AddComponent(*m_Root, Animator::kClassID));
        EXPECT_NE(animator, nullptr);
        animator->SetCullingMode(cullingMode);
        return *animator;
    }

    Animator& AddPlayingAnimator(int32_t cullingMode = Animator::kCullAlwaysAnimate)
    {
        Animator& animator = AddAnimator(cullingMode);
        animator.SetRuntimeAnimatorController(&LoadController());
        EXPECT_NE(animator.GetControllerPlayable(), nullptr);
        EXPECT_TRUE(animator.EnsurePrepared());
        return animator;
    }

    // One stage over the animator alone, its graph's clock advanced by delta.
    static void Stage(Animator& animator, double delta, bool evaluate, bool write)
    {
        PlayerGraph* graph = animator.GetPlayerGraph();
        ASSERT_NE(graph, nullptr);
        graph->frameData.lastTime = graph->frameData.time;
        graph->frameData.time += delta;
        std::vector<DirectorStageEntry> entries{DirectorStageEntry{graph, &animator, 0, animator.GetCurrentPlayable(), 0}};
        Animator::FrameUpdate(entries, evaluate, write, false);
    }

    // The evaluation pass hands the animator's delta time to its avatar input; a pass that skips
    // the animator leaves the marker in place.
    static bool Evaluates(Animator& animator, double delta)
    {
        animator.GetAvatarBindings().input->deltaTime = -1.0f;
        Stage(animator, delta, true, false);
        return animator.GetAvatarBindings().input->deltaTime != -1.0f;
    }

    memory::ChainedAllocator m_Allocator;
    std::vector<Object*> m_Assets;
    TimeManager* m_Time = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Body = nullptr;
};
} // namespace

// Version 2 decided the update mode by "m_AnimatePhysics"; the current version stores it.
TEST_F(AnimatorTest, OlderStoredSettingsTakeTheirUpdateModeFromAnimatePhysics)
{
    struct Case
    {
        int version;
        bool withAnimatePhysics;
        bool animatePhysics;
        int32_t storedUpdateMode;
        int32_t expected;
    };
    for (const Case& c : {Case{2, true, true, 0, Animator::kUpdateAnimatePhysics}, Case{2, true, false, 0, Animator::kUpdateNormal},
                          Case{2, false, false, 2, Animator::kUpdateNormal}, Case{3, false, false, 2, Animator::kUpdateUnscaledTime}})
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " physics " << c.withAnimatePhysics << c.animatePhysics);
        OldAnimatorSettings stored;
        stored.version = c.version;
        stored.withAnimatePhysics = c.withAnimatePhysics;
        stored.m_AnimatePhysics = c.animatePhysics;
        stored.m_UpdateMode = c.storedUpdateMode;
        TypeTree tree;
        BuildTypeTree(stored, "Animator", tree, kNoTransferOptions);
        dynamic_array<uint8_t> bytes;
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(kNoTransferOptions);
        write.Begin(sink);
        write.TransferRoot(stored, "Animator");
        ASSERT_TRUE(write.Finish());

        auto* animator = static_cast<Animator*>(ProduceObject(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(animator, nullptr);
        animator->ResetToDefaults();
        MemoryCacheReader source(bytes);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, bytes.size(), tree.Root());
        animator->TransferSafeRead(read);
        EXPECT_FALSE(read.IsCorrupted());
        EXPECT_EQ(animator->GetUpdateMode(), c.expected);
        EXPECT_EQ(animator->GetCullingMode(), 1);
        EXPECT_TRUE(animator->GetApplyRootMotion());
        EXPECT_TRUE(animator->GetHasTransformHierarchy()) << "absent fields keep their defaults";
        DestroySingleObject(animator);
    }
}

// The stages follow the update mode: before and after the legacy update, or inside the fixed
// step with physics; unscaled time only for mode 2.
TEST_F(AnimatorTest, StagesAndTimeModeFollowTheUpdateMode)
{
    struct Case
    {
        int32_t mode;
        int32_t evaluateStage, writeStage, timeMode;
    };
    Animator& animator = AddAnimator();
    for (const Case& c : {Case{0, kStageBeforeAnimation, kStageAfterAnimation, kTimeUpdateScaled},
                          Case{1, kStageFixedAfterScripts, kStageFixedAfterPhysics, kTimeUpdateScaled},
                          Case{2, kStageBeforeAnimation, kStageAfterAnimation, kTimeUpdateUnscaled}})
    {
        animator.SetUpdateMode(c.mode);
        std::vector<DirectorStageCallbackRequest> requests;
        animator.GetStageCallbacks(requests);
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].stage, c.evaluateStage);
        EXPECT_EQ(requests[1].stage, c.writeStage);
        EXPECT_EQ(animator.GetDefaultTimeUpdateMode(), c.timeMode);
    }
}

// Binding the controller makes the controller playable, plays it and binds the hierarchy; with
// nothing to play the animator cannot be prepared.
TEST_F(AnimatorTest, TheControllerIsBoundAndPlayed)
{
    Animator& idle = AddAnimator();
    EXPECT_FALSE(idle.EnsurePrepared());
    EXPECT_EQ(idle.GetCurrentPlayable(), nullptr);

    AnimatorController& controller = LoadController();
    idle.SetRuntimeAnimatorController(&controller);
    ASSERT_NE(idle.GetControllerPlayable(), nullptr);
    EXPECT_EQ(idle.GetCurrentPlayable(), idle.GetControllerPlayable());
    EXPECT_TRUE(idle.IsInitialized());
    EXPECT_TRUE(idle.HasBindings());
    EXPECT_EQ(idle.GetControllerPlayable()->GetController(), &controller);
    ASSERT_NE(idle.GetPlayerGraph(), nullptr);
    EXPECT_EQ(idle.GetPlayerGraph()->roots, std::vector<Playable*>{idle.GetControllerPlayable()});
    EXPECT_EQ(idle.GetControllerPlayables(), std::vector<AnimatorControllerPlayable*>{idle.GetControllerPlayable()});

    // A modified controller drops the bindings; the next stage rebinds.
    MessagePayload none;
    controller.GetUsers().SendMessage(kOnDidModifyAnimatorController, none);
    EXPECT_FALSE(idle.HasBindings());
    EXPECT_TRUE(idle.EnsurePrepared());
}

// Without anything playing every parameter call answers 64 and nothing is logged; with the
// controller the answers are the controller playable's.
TEST_F(AnimatorTest, ParametersGoThroughTheControllerPlayable)
{
    Animator& animator = AddAnimator();
    {
        LogCapture log;
        EXPECT_EQ(animator.SetFloat(Hash("Speed"), 2.0f), Animator::kParameterNoPlayable);
        EXPECT_EQ(animator.SetInteger(Hash("Mode"), 1), Animator::kParameterNoPlayable);
        EXPECT_EQ(animator.SetTrigger(Hash("Jump")), Animator::kParameterNoPlayable);
        EXPECT_EQ(animator.ResetTrigger(Hash("Jump")), Animator::kParameterNoPlayable);
        Animator::ReportParameterError(Animator::kParameterNoPlayable, "Speed");
        EXPECT_TRUE(log.Prints().empty());
    }
    animator.SetRuntimeAnimatorController(&LoadController());
    struct Case
    {
        const char* name;
        int32_t result;
    };
    for (const Case& c : {Case{"Speed", kParameterSucceeded}, Case{"Mode", kParameterWrongType}, Case{"Missing", kParameterNotFound}})
        EXPECT_EQ(animator.SetFloat(Hash(c.name), 2.0f), c.result) << c.name;
    float speed = 0.0f;
    EXPECT_TRUE(animator.GetFloat(Hash("Speed"), speed));
    EXPECT_EQ(speed, 2.0f);
    EXPECT_EQ(animator.SetInteger(Hash("Mode"), 3), kParameterSucceeded);
    EXPECT_EQ(animator.SetTrigger(Hash("Jump")), kParameterSucceeded);
    bool raised = false;
    EXPECT_TRUE(animator.GetTrigger(Hash("Jump"), raised));
    EXPECT_TRUE(raised);
    EXPECT_EQ(animator.ResetTrigger(Hash("Jump")), kParameterSucceeded);
    EXPECT_TRUE(animator.GetTrigger(Hash("Jump"), raised));
    EXPECT_FALSE(raised);
    AnimatorStateInfo info;
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0, info));
}

// Each failure a result holds is reported once with the name, combined results included; success
// and "nothing playing" say nothing.
TEST_F(AnimatorTest, ParameterErrorsReportEveryFailureTheyHold)
{
    struct Case
    {
        int32_t result;
        std::vector<std::string> messages;
    };
    const std::string type = "Parameter type 'Speed' does not match.";
    const std::string missing = "Parameter 'Speed' does not exist.";
    const std::string curve = "Parameter 'Speed' is controlled by a curve.";
    for (const Case& c : {Case{1, {}}, Case{64, {}}, Case{2, {type}}, Case{4, {missing}}, Case{16, {curve}}, Case{5, {missing}},
                          Case{6, {type, missing}}, Case{21, {missing, curve}}})
    {
        SCOPED_TRACE(c.result);
        LogCapture log;
        Animator::ReportParameterError(c.result, "Speed");
        std::vector<std::string> printed;
        for (const LogCapture::Print& print : log.Prints())
            printed.push_back(print.text);
        ASSERT_EQ(printed.size(), c.messages.size());
        for (size_t i = 0; i < printed.size(); ++i)
            EXPECT_NE(printed[i].find(c.messages[i]), std::string::npos) << printed[i];
    }
}

// State requests made before the controller playable exists wait for it and then become its
// gotos, as later requests do at once.
TEST_F(AnimatorTest, PlayRequestsBecomeGotosOfTheControllerPlayable)
{
    Animator& animator = AddAnimator();
    animator.Play(Hash("Jump"), Animator::kAnyLayer, 0.0f);
    ASSERT_EQ(animator.GetPlayRequests().size(), 1u);
    animator.SetRuntimeAnimatorController(&LoadController());
    EXPECT_TRUE(animator.GetPlayRequests().empty());
    const GotoStateInfo* requests = animator.GetControllerPlayable()->GetControllerInput()->m_GotoStateInfos;
    EXPECT_EQ(requests[0].m_StateID, uint32_t(Hash("Jump")));
    EXPECT_EQ(requests[0].m_NormalizedTimeOffset, 0.0f);

    animator.Play(Hash("Locomotion"), 0, 0.5f);
    EXPECT_TRUE(animator.GetPlayRequests().empty());
    EXPECT_EQ(requests[0].m_StateID, uint32_t(Hash("Locomotion")));
    EXPECT_EQ(requests[0].m_NormalizedTimeOffset, 0.5f);
    EXPECT_EQ(requests[0].m_TransitionDuration, 0.0f);
}

// Culling completely: once the first evaluation has been written, an animator whose renderers
// are all invisible is not evaluated; a renderer becoming visible catches it up at once, with
// the frame's delta time, before the next frame.
TEST_F(AnimatorTest, CullingCompletelySkipsEvaluationUntilARendererIsVisible)
{
    auto* renderer = static_cast<Renderer*>(AddComponent(*m_Body, kMeshRendererClass));
    ASSERT_NE(renderer, nullptr);
    Animator& animator = AddPlayingAnimator(Animator::kCullCompletely);
    EXPECT_EQ(animator.GetRenderers(), std::vector<Renderer*>{renderer});
    EXPECT_FALSE(animator.IsVisible());
    const float frameDelta = m_Time->GetDeltaTime();
    ASSERT_GT(frameDelta, 0.0f);

    // The first evaluation runs though nothing is visible, and a paused write keeps it owed.
    EXPECT_TRUE(Evaluates(animator, 0.02));
    EXPECT_TRUE(animator.GetAvatarBindings().memory->m_FirstEval);

    renderer->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(animator.GetAvatarBindings().input->deltaTime, frameDelta) << "caught up at once";
    Stage(animator, 0.02, true, true);
    EXPECT_FALSE(animator.GetAvatarBindings().memory->m_FirstEval) << "a written frame that advanced";

    renderer->BecameInvisible();
    EXPECT_FALSE(animator.IsVisible());
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(Evaluates(animator, 0.02)) << frame;

    animator.GetAvatarBindings().input->deltaTime = -1.0f;
    renderer->BecameVisible();
    EXPECT_EQ(animator.GetAvatarBindings().input->deltaTime, frameDelta) << "caught up at once";
    EXPECT_TRUE(Evaluates(animator, 0.02));
}

// Culling by transforms still evaluates while invisible; always-animate counts as visible.
TEST_F(AnimatorTest, OtherCullingModesKeepEvaluating)
{
    auto* renderer = static_cast<Renderer*>(AddComponent(*m_Body, kMeshRendererClass));
    ASSERT_NE(renderer, nullptr);
    for (int32_t mode : {Animator::kCullAlwaysAnimate, Animator::kCullUpdateTransforms})
    {
        SCOPED_TRACE(mode);
        Animator& animator = AddPlayingAnimator(mode);
        EXPECT_EQ(animator.IsVisible(), mode == Animator::kCullAlwaysAnimate);
        Stage(animator, 0.02, true, true);
        EXPECT_TRUE(Evaluates(animator, 0.02));
        EXPECT_TRUE(Evaluates(animator, 0.02));
        DestroyObjectHighLevel(&animator);
    }
}

// With root motion on, a rigid body on the game object takes the motion and the transform is left
// alone; without one the transform goes to the avatar's root.
TEST_F(AnimatorTest, ARigidBodyTakesTheRootMotion)
{
    for (bool withBody : {true, false})
    {
        SCOPED_TRACE(withBody);
        RecordingComponent* body = withBody ? &AddRecording(*m_Root, kRigidbodyId) : nullptr;
        Animator& animator = AddPlayingAnimator();
        animator.SetApplyRootMotion(true);
        Transform& transform = m_Root->GetTransform();
        transform.SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
        animator.GetRootMotionResults().deltaPosition = Vector3f(0.0f, 0.0f, 0.5f);
        animator.GetAvatarBindings().memory->m_AvatarX.t = float4(1.0f, 0.0f, 0.5f, 0.0f);
        s_BodyMoves.clear();
        animator.ApplyRootMotion();
        EXPECT_EQ(animator.GetActivePasses(), 0);
        if (withBody)
        {
            EXPECT_EQ(s_BodyMoves, std::vector<Vector3f>{Vector3f(0.0f, 0.0f, 0.5f)});
            EXPECT_EQ(transform.GetPosition(), Vector3f(1.0f, 0.0f, 0.0f));
            EXPECT_EQ(animator.GetAvatarBindings().memory->m_AvatarX.t.z, 0.0f) << "read back from the transform";
        }
        else
        {
            EXPECT_TRUE(s_BodyMoves.empty());
            EXPECT_EQ(transform.GetPosition(), Vector3f(1.0f, 0.0f, 0.5f));
        }
        DestroyObjectHighLevel(&animator);
        if (body != nullptr)
            DestroyObjectHighLevel(body);
    }
}

// A script's root motion or IK handler that destroys an animator at once, its own or another of
// the same stage, is refused as in animation events: every animator of the stage lives on, and the
// refusal ends with the delivery.
TEST_F(AnimatorTest, ScriptMessagesOfTheAnimatorRefuseImmediateDestruction)
{
    enum Delivery
    {
        kMoveStage,
        kIK,
    };
    struct Case
    {
        const char* name;
        Delivery delivery;
        bool destroysOther;
    };
    const Case cases[] = {
        {"OnAnimatorMove destroys its own animator", kMoveStage, false},
        {"OnAnimatorMove destroys the next animator of the stage", kMoveStage, true},
        {"OnAnimatorIK destroys its own animator", kIK, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& otherRoot = MakeNode("Other", nullptr);
        otherRoot.SetActive(true);
        RecordingComponent& script = AddRecording(*m_Root, kScriptId);
        Animator& animator = AddPlayingAnimator();
        auto* other = static_cast<Animator*>(AddComponent(otherRoot, Animator::kClassID));
        ASSERT_NE(other, nullptr);
        other->SetCullingMode(Animator::kCullAlwaysAnimate);
        other->SetRuntimeAnimatorController(&LoadController());
        ASSERT_TRUE(other->EnsurePrepared());
        s_DestroyedByScript = c.destroysOther ? other : &animator;
        const InstanceID targetID = s_DestroyedByScript->GetInstanceID();

        LogCapture log;
        if (c.delivery == kMoveStage)
        {
            PlayerGraph* graph = animator.GetPlayerGraph();
            ASSERT_NE(graph, nullptr);
            graph->frameData.lastTime = graph->frameData.time;
            graph->frameData.time += 0.02;
            std::vector<DirectorStageEntry> entries{
                DirectorStageEntry{graph, &animator, 0, animator.GetCurrentPlayable(), 0},
                DirectorStageEntry{other->GetPlayerGraph(), other, 0, other->GetCurrentPlayable(), 0}};
            Animator::FrameUpdate(entries, true, false, false);
        }
        else
            animator.FireAnimatorIK(0);
        s_DestroyedByScript = nullptr;

        EXPECT_EQ(FindObjectInInstanceIDMap(targetID), static_cast<Object*>(c.destroysOther ? other : &animator));
        EXPECT_TRUE(Contains(log.Text(), "Destroying components immediately is not permitted")) << log.Text();
        EXPECT_FALSE(IsImmediateDestructionDisabled());
        EXPECT_EQ(animator.GetActivePasses(), 0);
        EXPECT_TRUE(animator.HasBindings() && other->HasBindings());
        DestroyObjectHighLevel(other);
        DestroyObjectHighLevel(&animator);
        DestroyObjectHighLevel(&script);
    }
}

// Replacing the controller of a playing animator, or taking it away, stops the graph that plays
// the old controller playable before that playable goes: the next stages walk only what plays now.
TEST_F(AnimatorTest, ReplacingTheControllerStopsTheGraphOfTheOldPlayable)
{
    Animator& animator = AddPlayingAnimator();
    DirectorManager& manager = *GetDirectorManager();
    for (bool replaced : {true, true, false})
    {
        SCOPED_TRACE(replaced ? "replaced" : "taken away");
        animator.SetRuntimeAnimatorController(replaced ? &LoadController() : nullptr);
        manager.ProcessStage(kStageBeforeAnimation);
        manager.ProcessStage(kStageAfterAnimation);
        std::vector<Playable*> walked;
        for (const std::vector<DirectorStageEntry>* list :
             {&manager.GetMainThreadList(kStageBeforeAnimation), &manager.GetParallelList(kStageBeforeAnimation)})
            for (const DirectorStageEntry& entry : *list)
                if (entry.player == &animator)
                    walked.push_back(entry.root);
        if (replaced)
        {
            ASSERT_NE(animator.GetControllerPlayable(), nullptr);
            EXPECT_EQ(walked, std::vector<Playable*>{animator.GetControllerPlayable()});
            ASSERT_NE(animator.GetPlayerGraph(), nullptr);
            EXPECT_EQ(animator.GetPlayerGraph()->roots, std::vector<Playable*>{animator.GetControllerPlayable()});
        }
        else
        {
            EXPECT_TRUE(walked.empty());
            EXPECT_EQ(animator.GetPlayerGraph(), nullptr);
        }
    }
}

// The blend tree's weights reach the bound transform in the next evaluation: "Speed" between the
// thresholds 0 and 1 mixes the two clips' positions linearly, and beyond them takes the nearer clip.
TEST_F(AnimatorTest, ASpeedParameterBlendsTheTreeIntoTheBoundTransform)
{
    ConstantPositionClip slow(0.0f), fast(10.0f);
    Animator& animator = AddAnimator();
    animator.SetRuntimeAnimatorController(&LoadController({slow.clip, fast.clip}));
    ASSERT_TRUE(animator.EnsurePrepared());
    struct Case
    {
        float speed;
        float x;
    };
    for (const Case& c : {Case{0.25f, 2.5f}, Case{1.0f, 10.0f}, Case{2.0f, 10.0f}, Case{0.0f, 0.0f}})
    {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(animator.SetFloat(Hash("Speed"), c.speed), kParameterSucceeded);
        animator.GetControllerPlayable()->UpdateController(0.1f);
        Stage(animator, 0.1, true, false);
        Stage(animator, 0.0, false, true);
        EXPECT_NEAR(m_Body->GetTransform().GetLocalPosition().x, c.x, 1e-5f);
    }
}

// Every animator of a controller evaluates through the controller's one animation set, whatever
// values its own bindings kept: a transform that already holds the clips' constant is cut from
// one animator's values, while the other, whose transform differs, keeps and writes it.
TEST_F(AnimatorTest, AnimatorsOfOneControllerShareItsAnimationSet)
{
    ConstantPositionClip slow(3.0f), fast(3.0f);
    AnimatorController& controller = LoadController({slow.clip, fast.clip});
    m_Body->GetTransform().SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    GameObject& otherRoot = MakeNode("Other", nullptr);
    GameObject& otherBody = MakeNode("Body", &otherRoot);
    otherRoot.SetActive(true);
    otherBody.SetActive(true);

    Animator& settled = AddAnimator();
    auto* moved = static_cast<Animator*>(AddComponent(otherRoot, Animator::kClassID));
    ASSERT_NE(moved, nullptr);
    moved->SetCullingMode(Animator::kCullAlwaysAnimate);
    for (Animator* animator : {&settled, moved})
    {
        animator->SetRuntimeAnimatorController(&controller);
        ASSERT_TRUE(animator->EnsurePrepared());
    }
    const AnimationSet* set = controller.GetAnimationSetBindings()->animationSet;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(settled.GetControllerBindings().animationSet, set);
    EXPECT_EQ(moved->GetControllerBindings().animationSet, set);
    EXPECT_EQ(settled.GetControllerBindings().generic->memory->values->m_Count, 0u);
    EXPECT_EQ(moved->GetControllerBindings().generic->memory->values->m_Count, 1u);

    for (Animator* animator : {&settled, moved})
    {
        EXPECT_EQ(animator->SetFloat(Hash("Speed"), 0.5f), kParameterSucceeded);
        animator->GetControllerPlayable()->UpdateController(0.1f);
        Stage(*animator, 0.1, true, false);
        Stage(*animator, 0.0, false, true);
    }
    EXPECT_FLOAT_EQ(m_Body->GetTransform().GetLocalPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(otherBody.GetTransform().GetLocalPosition().x, 3.0f);
}

// The baked wheel-spin controller and clips, played on an animator whose child "Spin" they scale:
// the 1D tree over "speed" (thresholds -1, 0, 1, 3 on spin, rest, spin, blur) weighs the spoke's
// widths 0.35, 0.12 and 0.9 by hand-computable weights, clamped beyond the outer thresholds.
TEST_F(AnimatorTest, TheBakedWheelSpinBlendsTheSpokeBySpeed)
{
    GameObject& spin = MakeNode("Spin", m_Root);
    spin.SetActive(true);
    const animationbaker::WheelSpinAnimation& wheel = animationbaker::GetWheelSpinAnimation();
    std::map<std::string, AnimationClip*> clips;
    std::string error;
    for (const animationbaker::GenericClipSource& source : wheel.clips)
    {
        auto* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Assets.push_back(clip);
        ASSERT_TRUE(animationbaker::FillGenericClip(*clip, source, error)) << error;
        clips[source.name] = clip;
    }
    std::vector<PPtr<AnimationClip>> list;
    for (const std::string& name : animationbaker::BlendTreeClipNames(wheel.controller))
        list.push_back(PPtr<AnimationClip>(clips.at(name)->GetInstanceID()));
    EXPECT_EQ(animationbaker::BlendTreeClipNames(wheel.controller),
              (std::vector<std::string>{"WheelSpin", "WheelRest", "WheelBlur"}));
    auto* controller =
        static_cast<AnimatorController*>(ProduceObject(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Assets.push_back(controller);
    ASSERT_TRUE(animationbaker::FillBlendTreeController(*controller, wheel.controller, list, error)) << error;
    controller->InitializeAfterLoad(0);
    EXPECT_STREQ(controller->GetName(), "WheelSpinController");
    EXPECT_EQ(controller->StringFromID(uint32_t(Hash("speed"))), "speed");

    Animator& animator = AddAnimator();
    animator.SetRuntimeAnimatorController(controller);
    ASSERT_TRUE(animator.EnsurePrepared());
    struct Case
    {
        float speed;
        float width;
    };
    for (const Case& c : {Case{2.0f, 0.5f * 0.35f + 0.5f * 0.9f}, Case{0.0f, 0.12f}, Case{0.5f, 0.5f * 0.12f + 0.5f * 0.35f},
                          Case{-1.0f, 0.35f}, Case{-4.0f, 0.35f}, Case{5.0f, 0.9f}})
    {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(animator.SetFloat(Hash("speed"), c.speed), kParameterSucceeded);
        animator.GetControllerPlayable()->UpdateController(0.1f);
        Stage(animator, 0.1, true, false);
        Stage(animator, 0.0, false, true);
        const Vector3f scale = spin.GetTransform().GetLocalScale();
        EXPECT_NEAR(scale.x, 0.9f, 1e-6f);
        EXPECT_NEAR(scale.y, c.width, 1e-6f);
        EXPECT_NEAR(scale.z, 0.05f, 1e-6f);
    }
}

// Bad sources are refused with the clip or controller they name, before anything is built.
TEST(GenericAnimation, RefusesBadClipsAndControllers)
{
    std::string error;
    AnimationClip* clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    animationbaker::GenericClipSource badLength{"Short", 0.0f, {}};
    EXPECT_FALSE(animationbaker::FillGenericClip(*clip, badLength, error));
    EXPECT_EQ(error, "the clip 'Short' needs a length above 0");
    animationbaker::GenericClipSource rotation{"Turn", 1.0f, {animationbaker::TransformCurveSource{"Spin", 2, {0, 0, 0}}}};
    EXPECT_FALSE(animationbaker::FillGenericClip(*clip, rotation, error));
    EXPECT_EQ(error, "the clip 'Turn' animates 'Spin' by neither its position nor its scale");
    DestroySingleObject(clip);

    auto* controller =
        static_cast<AnimatorController*>(ProduceObject(AnimatorController::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    struct Case
    {
        animationbaker::BlendTreeControllerSource source;
        size_t clips;
        std::string expected;
    };
    const Case cases[] = {
        {{"Empty", "speed", "Base Layer", "Spin", {}}, 0, "the controller 'Empty' needs a parameter, a state and at least one motion"},
        {{"Falling", "speed", "Base Layer", "Spin", {{"A", 1.0f}, {"B", 0.0f}}}, 2,
         "the controller 'Falling': the thresholds must not fall (motion 1)"},
        {{"Short", "speed", "Base Layer", "Spin", {{"A", 0.0f}, {"B", 1.0f}, {"A", 2.0f}}}, 3,
         "the controller 'Short' names 2 clips, not 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source.name);
        EXPECT_FALSE(animationbaker::FillBlendTreeController(*controller, c.source, std::vector<PPtr<AnimationClip>>(c.clips), error));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(controller->GetAsset(), nullptr) << "nothing was read";
    }
    DestroySingleObject(controller);
}

// Playing another graph on the animator replaces the controller: the owned controller playable
// goes, and parameters find no controller playable in the new graph (0 for the sets that reach
// every playable, 64 for the triggers that need the first).
TEST_F(AnimatorTest, PlayingAnotherPlayableReplacesTheController)
{
    ConstantPositionClip clip(3.0f);
    Animator& animator = AddPlayingAnimator();
    memory::VeltrinAllocator allocator(kMemAnimation);
    AnimationClipPlayable* playable = CreateAnimationPlayable<AnimationClipPlayable>(allocator);
    ASSERT_NE(playable, nullptr);
    playable->SetClip(clip.clip);
    animator.Play(playable, nullptr);
    EXPECT_EQ(animator.GetCurrentPlayable(), playable);
    EXPECT_EQ(animator.GetControllerPlayable(), nullptr);
    EXPECT_EQ(animator.GetRuntimeAnimatorController(), nullptr);
    EXPECT_TRUE(animator.EnsurePrepared()) << "bound for the played clip";
    EXPECT_EQ(animator.GetClips(), std::vector<AnimationClip*>{clip.clip});
    EXPECT_EQ(animator.SetFloat(Hash("Speed"), 1.0f), 0);
    EXPECT_EQ(animator.SetInteger(Hash("Mode"), 1), 0);
    EXPECT_EQ(animator.SetTrigger(Hash("Jump")), Animator::kParameterNoPlayable);
    AnimatorStateInfo info;
    EXPECT_FALSE(animator.GetCurrentAnimatorStateInfo(0, info));
    DestroyObjectHighLevel(&animator);
    VisitPlayableGraph(playable);
    playable->DestroyTree(allocator);
}

namespace
{
std::vector<uint8_t> ImageOf(const AvatarMemory& memory)
{
    dynamic_array<uint8_t> image;
    WriteAvatarMemoryImage(memory, image);
    return std::vector<uint8_t>(image.begin(), image.end());
}

std::vector<uint8_t> ImageOf(const ControllerMemory& memory)
{
    dynamic_array<uint8_t> image;
    WriteControllerMemoryImage(memory, image);
    return std::vector<uint8_t>(image.begin(), image.end());
}
} // namespace

// The ring keeps the newest frames, the first frame's time is 0 whatever the delta, and lookups
// land on the first frame later than the time, else on the newest.
TEST(AnimatorRecording, FramesFillARingOrAnUnboundedListAndAreFoundByTime)
{
    AvatarMemory avatar;
    struct Case
    {
        int32_t capacity;
        int32_t frames;
        int32_t start;
        int32_t last;
        size_t records;
    };
    const Case cases[] = {
        {3, 5, 2, 1, 3},
        {3, 2, 0, 1, 3},
        {1, 4, 0, 0, 1},
        {0, 4, 0, 3, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        AvatarPlayback playback(kMemAnimation);
        playback.SetCapacity(c.capacity);
        EXPECT_EQ(playback.GetCurrentFrameTime(), -1.0f);
        EXPECT_EQ(playback.FindFrame(1.0f).avatarImage, nullptr);
        for (int32_t i = 0; i < c.frames; ++i)
        {
            avatar.m_PivotWeight = float(i);
            playback.RecordFrame(avatar, nullptr, 0.5f);
        }
        EXPECT_EQ(playback.GetStartIndex(), c.start);
        EXPECT_EQ(playback.GetLastIndex(), c.last);
        EXPECT_EQ(playback.GetFrames().size(), c.records);
        const float newest = 0.5f * float(c.frames - 1);
        EXPECT_EQ(playback.GetLastFrameTime(), newest);
        // Before every kept frame: the oldest; past the newest: the newest.
        const AvatarPlayback::FoundFrame oldest = playback.FindFrame(-1.0f);
        EXPECT_EQ(oldest.time, playback.GetFrames()[size_t(c.start)].time);
        EXPECT_EQ(playback.GetCursor(), c.start);
        const AvatarPlayback::FoundFrame after = playback.FindFrame(newest + 10.0f);
        EXPECT_EQ(after.time, newest);
        ASSERT_NE(after.avatarImage, nullptr);
        EXPECT_EQ(static_cast<const AvatarMemory*>(after.avatarImage)->m_PivotWeight, float(c.frames - 1));
        EXPECT_EQ(after.controllerImage, nullptr);
    }
}

TEST(AnimatorRecording, WithoutCapacityNothingIsRecordedAndEachAttemptWarns)
{
    AvatarPlayback playback(kMemAnimation);
    AvatarMemory avatar;
    LogCapture log;
    playback.RecordFrame(avatar, nullptr, 0.1f);
    playback.SetCapacity(-1);
    playback.RecordFrame(avatar, nullptr, 0.1f);
    EXPECT_TRUE(playback.GetFrames().empty());
    EXPECT_EQ(playback.GetStartIndex(), -1);
    EXPECT_EQ(playback.GetCurrentFrameTime(), -1.0f);
    const std::vector<LogCapture::Print> prints = log.Prints();
    ASSERT_EQ(prints.size(), 2u);
    for (const LogCapture::Print& print : prints)
        EXPECT_NE(print.text.find("Could not record Animator. Frame allocation has failed."), std::string::npos);
}

// Five frames into a ring of three, each with the root somewhere else; seeking into the third
// frame puts back its avatar and controller memories byte for byte and leaves the step to the
// asked time for the next evaluation.
TEST_F(AnimatorTest, PlayingBackAFrameRestoresThePoseRecordedThere)
{
    Animator& animator = AddPlayingAnimator();
    animator.SetRecorderCapacity(3);
    animator.SetRecorderMode(Animator::kRecorderRecord);
    std::vector<std::vector<uint8_t>> avatars, controllers;
    for (int i = 0; i < 5; ++i)
    {
        m_Root->GetTransform().SetPosition(Vector3f(float(i), 0.0f, 0.0f));
        Stage(animator, 0.1, true, false);
        Stage(animator, 0.1, false, true);
        avatars.push_back(ImageOf(*animator.GetAvatarBindings().memory));
        controllers.push_back(ImageOf(*animator.GetControllerPlayable()->GetControllerMemory()));
    }
    const AvatarPlayback& playback = animator.GetAvatarPlayback();
    EXPECT_EQ(playback.GetStartIndex(), 2);
    EXPECT_EQ(playback.GetLastIndex(), 1);
    ASSERT_NE(avatars[2], avatars[3]);

    animator.SetRecorderMode(Animator::kRecorderPlayback);
    const float third = playback.GetFrames()[2].time;
    animator.SetPlaybackTime(third - 0.05f);
    EXPECT_EQ(animator.GetAvatarPlayback().GetCursor(), 2);
    EXPECT_FLOAT_EQ(animator.GetPendingPlaybackDelta(), -0.05f);
    EXPECT_EQ(ImageOf(*animator.GetAvatarBindings().memory), avatars[2]);
    AnimatorControllerPlayable& playable = *animator.GetControllerPlayable();
    ControllerMemory& restored = *playable.GetControllerMemory();
    EXPECT_TRUE(restored.m_InPlayback);
    EXPECT_NE(playable.GetControllerMemoryImageSize(), 0u);
    restored.m_InPlayback = false;
    EXPECT_EQ(ImageOf(restored), controllers[2]);
    restored.m_InPlayback = true;

    // Playing back records nothing and moves the root to the restored one, asking no body.
    animator.SetApplyRootMotion(true);
    Stage(animator, 0.1, true, false);
    Stage(animator, 0.1, false, true);
    EXPECT_EQ(playback.GetLastIndex(), 1);
    EXPECT_TRUE(s_BodyMoves.empty());
    EXPECT_EQ(m_Root->GetTransform().GetPosition().x, 2.0f);
}

// A frame recorded without controller memory restores the avatar and leaves the controller alone
// with a warning; an empty buffer restores nothing.
TEST_F(AnimatorTest, AFrameWithoutControllerStateIsNotInstalled)
{
    Animator& animator = AddPlayingAnimator();
    animator.SetRecorderMode(Animator::kRecorderPlayback);
    animator.SetPlaybackTime(1.0f);
    EXPECT_EQ(animator.GetPendingPlaybackDelta(), 0.0f);
    EXPECT_EQ(animator.GetPlaybackTime(), 0.0f);

    AvatarMemory recorded;
    recorded.m_PivotWeight = 0.75f;
    animator.SetRecorderCapacity(0);
    animator.GetAvatarPlayback().RecordFrame(recorded, nullptr, 0.0f);
    const ControllerMemory* before = animator.GetControllerPlayable()->GetControllerMemory();
    const std::vector<uint8_t> image = ImageOf(*before);
    LogCapture log;
    animator.SetPlaybackTime(0.5f);
    EXPECT_NE(log.Text().find("no controller state"), std::string::npos) << log.Text();
    EXPECT_EQ(animator.GetAvatarBindings().memory->m_PivotWeight, 0.75f);
    EXPECT_EQ(animator.GetPendingPlaybackDelta(), 0.5f);
    const ControllerMemory* after = animator.GetControllerPlayable()->GetControllerMemory();
    EXPECT_FALSE(after->m_InPlayback);
    EXPECT_EQ(ImageOf(*after), image);
}
