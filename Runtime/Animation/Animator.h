#pragma once

// The state-machine animation component (class id 95). It plays a runtime animator controller, or
// any animation playable handed to it, on the hierarchy below its game object, optionally through
// an avatar: it binds the controller's clips to the transforms and properties below it, owns the
// per-animator avatar and binding records and the controller playable, takes part in two director
// stages (before and after the legacy animation update, or inside the fixed step when it animates
// with physics), culls itself by the visibility of the renderers below it, applies root motion to
// its transform or rigid body, and routes parameters, triggers and state requests to the
// controller playables of its graph. Main thread, except the evaluation and write steps, which run
// as one job per animator and touch only that animator's records.

#include "Runtime/Animation/Playables/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorJobs.h"
#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/Avatars/AvatarPlayback.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/BaseClasses/ObjectUserList.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"
#include "Runtime/Veltrin/Memory.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class AnimationClip;
class AnimatorControllerPlayable;
class Avatar;
class Renderer;
class RuntimeAnimatorController;
class Transform;
struct AnimationClipMemorySet;
struct AnimationSet;
struct AnimatorPropertyBindings;
struct AvatarTransformBindings;
struct ClipSetBindings;

class Animator : public DirectorPlayer
{
    MIREL_DECLARE_OBJECT_CLASS(Animator, DirectorPlayer, 95)

public:
    enum CullingMode : int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullUpdateTransforms = 1,
        kCullCompletely = 2,
    };
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };
    // What the animator is delivering to scripts right now.
    enum ActivePass : int32_t
    {
        kPassRootMotion = 2,
        kPassAnimatorIK = 4,
        kPassAnimationEvents = 8,
    };
    // The parameter result (beside the controller playable's codes 1 to 16) of an animator that
    // has nothing playing.
    static constexpr int32_t kParameterNoPlayable = 64;

    // A play request's layer and time when its caller names none: the layer that has the state,
    // and no jump in time.
    static constexpr int32_t kAnyLayer = -1;
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    // Parameters declared directly on an animator that plays nothing: a stand-in table for code
    // that drives animators without a controller (tests and hand-built objects). An animator with
    // a current playable never reads it.
    enum ParameterType : int32_t
    {
        kParameterFloat = 1,
        kParameterInt = 3,
        kParameterBool = 4,
        kParameterTrigger = 9,
    };

    // A state to play, by the hash of its name, on a layer (kAnyLayer: the one that has it) from a
    // normalised time (kKeepTime: none). Requests made before a controller playable exists wait
    // for it.
    struct PlayRequest
    {
        int32_t stateNameHash;
        int32_t layer;
        float normalizedTime;
    };

    // The avatar records: all made through the record's own allocator.
    struct AvatarBindings
    {
        const veltrin::AvatarConstant* constant = nullptr;
        veltrin::AvatarInput* input = nullptr;
        veltrin::AvatarOutput* output = nullptr;
        veltrin::AvatarMemory* memory = nullptr;
        veltrin::AvatarWorkspace* workspace = nullptr;
        AvatarTransformBindings* skeleton = nullptr;
        // 0 while the memory is the structured record, else the size of the image block that
        // playback made of it.
        size_t memoryImageSize = 0;
        bool ownsConstant = false;
        bool initialized = false;
        veltrin::memory::VeltrinAllocator allocator{kMemAnimation};
    };

    // The clips' value set and its binding to the objects below the animator.
    struct ControllerBindings
    {
        AnimatorPropertyBindings* generic = nullptr;
        // The controller's set (it owns it), or the one built from a played playable's clips.
        const ClipSetBindings* setBindings = nullptr;
        ClipSetBindings* ownedSetBindings = nullptr;
        // The set's animation set once its values are bound below the animator; the set owns it.
        const AnimationSet* animationSet = nullptr;
        AnimationClipMemorySet* clipMemory = nullptr;
        veltrin::memory::VeltrinAllocator allocator{kMemAnimation};
    };

    // This frame's root motion in world space.
    struct RootMotionResults
    {
        Vector3f deltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf deltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f pivotPosition = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f targetPosition = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf targetRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    };

    // An armed target match; startTime -1: none.
    struct MatchTarget
    {
        float startTime = -1.0f;
        int32_t stateID = -1;
        Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        Vector3f positionWeight = Vector3f(1.0f, 1.0f, 1.0f);
        float rotationWeight = 0.0f;
    };

    explicit Animator(MemoryLabel label);
    ~Animator() override;

    // The message handlers, the older field names of the controller and avatar constants and the
    // binding slot table.
    static void InitializeClass();
    static void CleanupClass();
    static void RegisterMessageHandlers();

    // Slot 44: the controller's behaviour copies of this animator; empty without a controller.
    const dynamic_array<int32_t>* GetBehaviours() const;

    // Object, component and behaviour operations.
    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CheckConsistency() override {}
    void ResetToDefaults() override;
    void DeactivateComponent(uint32_t deactivationMode) override;
    void FixedUpdate() override {}
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    // Director player operations.
    void GetStageCallbacks(std::vector<DirectorStageCallbackRequest>& list) override;
    void OnGraphChanged(PlayableFrameData& data, Playable* root, int32_t outputIndex) override;
    int32_t GetDefaultTimeUpdateMode() const override;
    void Play(Playable* root, void* playerData, int32_t outputIndex = -1) override;
    void OnManagerShutdown() override;
    void ApplyUpdateStage() override;

    // Stored settings.
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode);
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }

    // Binding. Prepare binds the avatar and the controller and builds the controller playable;
    // ClearBindings releases all of that except the owned and the current playable; EnsurePrepared
    // rebinds when needed and answers whether the animator can be evaluated.
    void Prepare();
    void ClearBindings();
    void ClearControllerBindings();
    bool EnsurePrepared();
    // Makes the playable the current one; the next EnsurePrepared rebinds for it.
    void SetPlayable(AnimationPlayable* playable);
    AnimationPlayable* GetCurrentPlayable() const { return m_CurrentPlayable; }
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    bool IsInitialized() const { return m_AvatarBindings.initialized; }
    bool HasBindings() const { return m_ControllerBindings.generic != nullptr; }
    // The transform the bindings are made below: the avatar's skeleton root when the avatar has a
    // skeleton and it is found, else the game object's transform.
    Transform* GetAvatarRoot() const;

    // Culling by the renderers below the game object.
    void RefreshRenderers();
    void ClearRenderers();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    const std::vector<Renderer*>& GetRenderers() const { return m_Renderers; }

    // One director stage over a list of players (each the graph, the animator and its root).
    static void FrameUpdate(std::vector<DirectorStageEntry>& entries, bool evaluate, bool write, bool force);
    static void EvaluateStageCallback(std::vector<DirectorStageEntry>& entries);
    static void WriteStageCallback(std::vector<DirectorStageEntry>& entries);

    // One animator's part of a stage, in the order FrameUpdate runs it. On the main thread,
    // PrepareEvaluation readies the avatar input and, when forced, steps the controller. Then the
    // jobs (AnimatorJobs.cpp), each touching only this animator's records: EvaluationJob computes
    // values, root motion and the frame's events from the graph; HumanPoseJob, IKJob and WriteJob
    // put the pose on the skeleton and the values into the bound objects. FinishWrite notifies the
    // changes on the main thread. FillEvaluationConstant tells the graph what it is bound to.
    void PrepareEvaluation(float deltaTime, bool force);
    void FillEvaluationConstant();
    void EvaluationJob();
    void HumanPoseJob();
    void IKJob();
    void WriteJob();
    void FinishWrite(float deltaTime, double phaseDelta);
    // Runs the job on every listed animator and returns when all are done.
    using Job = void (Animator::*)();
    static void RunJobPass(const std::vector<Animator*>& animators, Job job);

    // Root motion and IK deliveries to scripts. Like every script message the animator sends, each
    // refuses immediate destruction for its length: a handler may not free this animator, nor
    // another that the stage still walks.
    void ApplyRootMotion();
    void FireAnimatorIK(int32_t layer);
    // Puts the bindings' default values back into the bound objects.
    void WriteDefaultValues();

    // Parameters and queries through the controller playables; each set answers the OR of the
    // playables' result codes, kParameterNoPlayable with nothing playing.
    int32_t SetFloat(int32_t nameHash, float value);
    int32_t SetInteger(int32_t nameHash, int32_t value);
    int32_t SetTrigger(int32_t nameHash);
    int32_t ResetTrigger(int32_t nameHash);
    // The value of the first controller playable that has the float; false (value untouched) when
    // none has.
    bool GetFloat(int32_t nameHash, float& value) const;
    bool GetTrigger(int32_t nameHash, bool& value) const;
    bool GetCurrentAnimatorStateInfo(int32_t layer, AnimatorStateInfo& info);
    void Play(int32_t stateNameHash, int32_t layer, float normalizedTime);
    // The requests still waiting for a controller playable.
    const std::vector<PlayRequest>& GetPlayRequests() const { return m_PlayRequests; }
    // Logs the message of a single failure code (2, 4 or 16) of a combined result, with the name.
    static void ReportParameterError(int32_t result, const char* name);
    // 0 for an empty name, else the standard CRC-32 of the UTF-8 bytes as a signed number: the hash
    // that names parameters, states and tags.
    static int32_t StringToHash(const char* utf8, size_t length);

    // Recording and playback. Mode 0 evaluates normally; mode 1 plays back: each evaluation runs
    // on what the last SetPlaybackTime left and then stands still; mode 2 records a frame at every
    // write while the speed is 0 or more and, with a negative speed, plays the recording back by
    // the animator's own delta time.
    enum RecorderMode : int32_t
    {
        kRecorderOff = 0,
        kRecorderPlayback = 1,
        kRecorderRecord = 2,
    };
    int32_t GetRecorderMode() const { return m_RecorderMode; }
    void SetRecorderMode(int32_t mode) { m_RecorderMode = mode; }
    // Starts a recording over: -1 records nothing, 0 keeps every frame, n >= 1 the last n.
    void SetRecorderCapacity(int32_t capacity) { m_AvatarPlayback.SetCapacity(capacity); }
    AvatarPlayback& GetAvatarPlayback() { return m_AvatarPlayback; }
    bool IsPlayingBack() const
    {
        return m_RecorderMode == kRecorderPlayback || (m_RecorderMode == kRecorderRecord && m_Speed < 0.0f);
    }
    // The write pass's recording of this frame (mode 2, speed 0 or more).
    void RecordAnimatorFrame(float deltaTime);
    // Restores the frame recorded for the time; the next evaluation runs on the difference between
    // the time and the frame's.
    void SetPlaybackTime(float time);
    float GetPlaybackTime() const { return m_PlaybackTime; }
    float GetPendingPlaybackDelta() const { return m_PendingDeltaTime; }

    // Declares a stand-in parameter (see ParameterType).
    void AddParameter(int32_t nameHash, ParameterType type, float value, bool controlledByCurve = false);

    // The records the evaluation and write steps work on.
    AnimationPlayableEvaluationConstant& GetEvaluationConstant() { return m_EvaluationConstant; }
    AvatarBindings& GetAvatarBindings() { return m_AvatarBindings; }
    ControllerBindings& GetControllerBindings() { return m_ControllerBindings; }
    RootMotionResults& GetRootMotionResults() { return m_RootMotion; }
    MatchTarget& GetMatchTarget() { return m_MatchTarget; }
    std::vector<AnimatorControllerPlayable*>& GetControllerPlayables() { return m_ControllerPlayables; }
    std::vector<AnimationClipEventInfo>& GetPendingEvents() { return m_PendingEvents; }
    const std::vector<AnimationClip*>& GetClips() const { return m_Clips; }
    int32_t GetActivePasses() const { return m_ActivePasses; }
    void SetActivePasses(int32_t passes) { m_ActivePasses = passes; }

    // The records the jobs work on, as the animation module and skinning read them: the bindings
    // are made first when they are not set up. Main thread.
    AnimatorJobRecords& GetJobRecords();

    // The member the animation module hands out for this animator.
    void* GetModuleMember() { return this; }

private:
    struct Parameter
    {
        int32_t nameHash;
        ParameterType type;
        float value;
        bool controlledByCurve;
    };
    Parameter* FindParameter(int32_t nameHash);
    const Parameter* FindParameter(int32_t nameHash) const;
    int32_t SetStandInValue(int32_t nameHash, ParameterType type, float value);

    // Points the job records at the current bindings and carries the armed match in.
    void SyncJobRecords();
    void SetupAvatarBindings();
    void ReleaseAvatarBindings();
    void SetupControllerBindings();
    // The bindings, animation set and clip memories, keeping the clip list.
    void ReleaseControllerRecords();
    void CreateControllerPlayable();
    void ClearPlayables();
    void DestroyOwnedControllerPlayable();
    bool CollectControllerPlayables();
    void FlushPlayRequests();
    // Turns the avatar and controller memories into single image blocks before a restore.
    void FlattenMemoriesForPlayback();
    void PlaybackRootMotion(Transform& transform);
    bool AnyRendererVisible() const;
    float OwnDeltaTime(double phaseDelta) const;
    bool IsHuman() const;
    static void OnRendererEvent(void* userData, Object* object, uint32_t eventKind);

    template <class TransferFunction>
    friend void TransferAnimatorFields(Animator& animator, TransferFunction& transfer);

    // 1. The record every node of the graph is told it is bound to.
    AnimationPlayableEvaluationConstant m_EvaluationConstant;
    // 2-4.
    bool m_Visible = false;
    int32_t m_CullingMode = kCullAlwaysAnimate;
    int32_t m_UpdateMode = kUpdateNormal;
    int32_t m_ActivePasses = 0;
    // 5.
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    // 6. The controller playable is made from it.
    veltrin::memory::VeltrinAllocator m_PlayableAllocator{kMemAnimation};
    // 7, 8.
    AvatarBindings m_AvatarBindings;
    ControllerBindings m_ControllerBindings;
    // 9, 10.
    RootMotionResults m_RootMotion;
    MatchTarget m_MatchTarget;
    // 11.
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    // 12. Written into the controller playable's speed before every update.
    float m_Speed = 1.0f;
    // 13, 14. The renderers whose visibility the animator follows, and those whose properties the
    // bindings animate.
    std::vector<Renderer*> m_Renderers;
    std::vector<int32_t> m_AnimatedRenderers;
    // 15, 16. The link to the avatar's users and the links to the controller and the clips.
    ObjectUserList m_AvatarLink;
    ObjectUserList m_Dependencies;
    // 17. The recorded frames and what the recorder does with them.
    AvatarPlayback m_AvatarPlayback;
    int32_t m_RecorderMode = kRecorderOff;
    float m_PendingDeltaTime = 0.0f;
    float m_PlaybackTime = 0.0f;
    // 18.
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    // 19. Filled by the evaluation job, fired and emptied on the main thread.
    std::vector<AnimationClipEventInfo> m_PendingEvents;
    // 20-23.
    std::vector<AnimatorControllerPlayable*> m_ControllerPlayables;
    std::vector<AnimationClip*> m_Clips;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    AnimationPlayable* m_CurrentPlayable = nullptr;

    std::vector<Parameter> m_Parameters;
    std::vector<PlayRequest> m_PlayRequests;
    // The jobs' view of the records above, with the fence of the last scheduled pass.
    AnimatorJobRecords m_JobRecords;
};

// The script deliveries of an animator (AnimatorMessages.cpp): the state-machine behaviour messages
// of the mask (answers whether a behaviour received one) and the frame's pending animation events.
bool SendStateMachineBehaviourMessages(Animator& animator, int32_t mask);
void FireAnimationEvents(Animator& animator);
