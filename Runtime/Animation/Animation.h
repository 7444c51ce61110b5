#pragma once

// The legacy animation component (class id 111): plays its clips on its game object and the
// objects below it. It builds one AnimationState per clip on demand, starts, stops, queues and
// cross-fades them, advances the enabled ones once per frame (or once per fixed step when it
// animates physics) and samples and blends them into the bound transforms and properties. Main
// thread only.

#include "Runtime/Animation/AnimationCurveBinding.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <vector>

class AnimationClip;
class Renderer;
class Transform;

class Animation : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(Animation, Behaviour, 111)

public:
    enum CullingType : int32_t
    {
        kAnimateAlways = 0,
        kCullByRenderers = 1,
    };
    enum PlayMode : int32_t
    {
        kStopSameLayer = 0,
        kQueueOnSameLayer = 1,
        kStopAllLayers = 4,
    };
    enum DirtyBits : uint32_t
    {
        kRebindCurves = 1,
        kResortStates = 2,
    };
    static constexpr int kMaxActiveStates = 32;

    using States = std::vector<AnimationState*>;
    using Clips = std::vector<PPtr<AnimationClip>>;

    explicit Animation(MemoryLabel label);
    ~Animation() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void DeactivateComponent(uint32_t deactivationMode) override;
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    // --- Playing ---
    bool PlayDefaultAnimation(int32_t playMode);
    void PlayAnimationState(AnimationState& state, int32_t playMode);
    void CrossFadeState(AnimationState& state, float fadeLength, int32_t playMode, bool clearQueued);
    AnimationState* QueueState(AnimationState& state, float fadeLength, bool playNow, int32_t playMode);
    AnimationState* CloneStateForQueue(AnimationState& state);
    void Stop();
    void Sample();

    // --- Clips and states ---
    void BuildAnimationStates();
    void AddClip(AnimationClip* clip, const core::string& name, int32_t firstFrame, int32_t lastFrame, bool addLoopFrame);
    void RemoveClip(AnimationClip* clip);
    void RemoveClip2(const core::string& name);
    AnimationState* GetState(const core::string& name);
    AnimationState* GetStateForClip(AnimationClip* clip);
    AnimationClip* ValidateLegacyClip(AnimationClip* clip);

    // One update of the states with the given engine time, sampling when anything plays.
    void UpdateAnimation(double globalTime);

    // --- Sampling ---
    void SampleStates();
    void ClearBoundCurves();

    // --- Culling ---
    void SetupRendererCulling();
    void ClearRendererCulling();
    void CheckRendererVisibility();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }

    // --- Stored fields ---
    AnimationClip* GetClip() const;
    void SetClip(InstanceID clip) { m_Animation = PPtr<AnimationClip>(clip); }
    const Clips& GetClips() const { return m_Animations; }
    void SetClips(const Clips& clips) { m_Animations = clips; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type) { m_CullingType = type; }

    // --- Run-time state ---
    States& GetStates() { return m_States; }
    size_t GetStateCount() const { return m_States.size(); }
    const dynamic_array<LegacyCurveTarget>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAffectedRootTransforms() const { return m_AffectedRootTransforms; }
    int32_t GetTransformChangedMask() const { return m_TransformChangedMask; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    int32_t GetActiveStateCount() const { return m_ActiveStateCount; }
    const std::vector<Renderer*>& GetWatchedRenderers() const { return m_WatchedRenderers; }
    // Which update list the component is on: 0 none, 1 the frame list, 2 the fixed-step list.
    int GetUpdateListMembership() const;

    struct QueuedState
    {
        int32_t playMode;
        float fadeLength;
        AnimationState* state;
    };
    const std::vector<QueuedState>& GetQueue() const { return m_Queue; }

    // The node through which the component is on one of the two update lists.
    struct ListNode
    {
        ListNode* previous = nullptr;
        ListNode* next = nullptr;
        Animation* owner = nullptr;
        int list = 0;
        bool IsInList() const { return next != nullptr; }
    };
    ListNode& GetListNode() { return m_ListNode; }

    // The class's set-up: the field renames, the clip-changed hook, the update lists and the
    // network state provider; the clean-up undoes them.
    static void InitializeClass();
    static void CleanupClass();

private:
    void DeleteStates();
    void DeleteState(size_t index);
    void StartDueQueuedStates(bool& sampleNeeded);
    void ComputeRemainingTimes(int32_t layer, float& allLayers, float& sameLayer) const;
    void LeaveUpdateList();
    static void OnRendererEvent(void* userData, Object* object, uint32_t eventKind);

    void ValidateBoundCurves();
    void RebuildBoundCurves();
    bool UpdateActiveStates();
    void BlendActiveStates();
    void BlendAllStates();

    // Stored.
    PPtr<AnimationClip> m_Animation;
    Clips m_Animations;
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kAnimateAlways;

    // Run-time.
    bool m_Visible = false;
    std::vector<Transform*> m_AffectedRootTransforms;
    int32_t m_TransformChangedMask = 0;
    std::vector<Renderer*> m_WatchedRenderers;
    dynamic_array<LegacyCurveTarget> m_BoundCurves;
    States m_States;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int32_t m_ActiveStateCount = 0;
    uint32_t m_DirtyMask = 0;
    ListNode m_ListNode;
    std::vector<QueuedState> m_Queue;
    // Set while states are updated: destruction from an event handler marks it.
    bool* m_DestroyedFlag = nullptr;
    // Counts deletions of states, so that an update walking the list sees a handler's deletions.
    uint64_t m_StateListVersion = 0;

    template <class TransferFunction>
    friend void TransferAnimationFields(Animation& animation, TransferFunction& transfer);
};

// The engine-wide frame and fixed-step lists of legacy animation components.
struct AnimationUpdateLists;
AnimationUpdateLists* GetAnimationUpdateLists();
// Updates the fixed-step list while the time manager is inside a fixed step, else the frame
// list; each member is updated with the time manager's current time, read once.
void UpdateLegacyAnimations();
// The members of one list (1 frame, 2 fixed step), in order; for tests and reports.
std::vector<Animation*> GetLegacyAnimationListMembers(int list);
