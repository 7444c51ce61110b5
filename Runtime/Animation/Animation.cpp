#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Math/AnimationCurveUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
constexpr ClassID kRendererClass = 25;
constexpr float kActiveWeight = 0.0001f;
constexpr int32_t kFirstFrameAll = std::numeric_limits<int32_t>::min();
constexpr int32_t kLastFrameAll = std::numeric_limits<int32_t>::max();

double CurrentTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

bool Contributes(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kActiveWeight;
}

int32_t ClipWrapMode(const AnimationClip& clip, int32_t componentWrapMode)
{
    return clip.GetWrapMode() != 0 ? clip.GetWrapMode() : componentWrapMode;
}

// Repeats the first key one frame past the range and smooths the seam; a rotation's new key first
// goes to the hemisphere of the key before it, so that the loop closes along the shorter arc.
template <class T>
void AddLoopFrame(AnimationCurveTpl<T>& curve, float time)
{
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        KeyframeTpl<T> key = curve.GetKey(0);
        key.time = time;
        curve.AddKey(key);
        EnsureQuaternionContinuity(curve);
        RecalculateSmoothTangent(curve, 0, 0.0f);
        RecalculateSmoothTangent(curve, curve.GetKeyCount() - 1, 0.0f);
    }
    else
        AddLoopClosingKey(curve, time);
}

// Each curve's part in [first, last], its times counted from the part's start and clamped before
// and after; a curve with nothing in the range is left out.
template <class Curves>
void CopyCurvesInRange(const Curves& source, Curves& destination, float first, float last, bool addLoopFrame,
                       float sampleRate)
{
    for (const auto& curve : source)
    {
        auto copy = curve;
        copy.curve = decltype(curve.curve)();
        if (!ExtractCurveSection(curve.curve, copy.curve, first, last))
            continue;
        copy.hash = 0;
        copy.curve.SetStoredPreInfinity(kCurveWrapClamp);
        copy.curve.SetStoredPostInfinity(kCurveWrapClamp);
        if (addLoopFrame)
            AddLoopFrame(copy.curve, (last - first) + 1.0f / sampleRate);
        copy.curve.ResetCaches();
        destination.push_back(std::move(copy));
    }
}

// The part of the source clip's curves between the two times.
void CopyClipCurvesInRange(AnimationClip& source, AnimationClip& destination, bool addLoopFrame, float t0, float t1)
{
    const float first = std::min(t0, t1);
    const float last = std::max(t0, t1);
    const float rate = source.GetSampleRate();
    CopyCurvesInRange(source.GetRotationCurves(), destination.GetRotationCurves(), first, last, addLoopFrame, rate);
    CopyCurvesInRange(source.GetEulerCurves(), destination.GetEulerCurves(), first, last, addLoopFrame, rate);
    CopyCurvesInRange(source.GetPositionCurves(), destination.GetPositionCurves(), first, last, addLoopFrame, rate);
    CopyCurvesInRange(source.GetScaleCurves(), destination.GetScaleCurves(), first, last, addLoopFrame, rate);
    CopyCurvesInRange(source.GetFloatCurves(), destination.GetFloatCurves(), first, last, addLoopFrame, rate);
    destination.InvalidateTimeRange();
}
} // namespace

// --- Update lists ---

struct AnimationUpdateLists
{
    Animation::ListNode frame;
    Animation::ListNode fixed;

    AnimationUpdateLists()
    {
        for (Animation::ListNode* head : {&frame, &fixed})
        {
            head->next = head;
            head->previous = head;
        }
    }
};

namespace
{
AnimationUpdateLists* g_UpdateLists = nullptr;

void Unlink(Animation::ListNode& node)
{
    if (!node.IsInList())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.next = nullptr;
    node.previous = nullptr;
    node.list = 0;
}

void Append(Animation::ListNode& head, Animation::ListNode& node, int list)
{
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
    node.list = list;
}

void UpdateList(Animation::ListNode& head, int list, double time)
{
    // The members wait on a private list and go back one at a time, just before their update, so
    // that components may join or leave lists during the walk.
    Animation::ListNode waiting;
    waiting.next = &waiting;
    waiting.previous = &waiting;
    if (head.next != &head)
    {
        waiting.next = head.next;
        waiting.previous = head.previous;
        waiting.next->previous = &waiting;
        waiting.previous->next = &waiting;
        head.next = &head;
        head.previous = &head;
    }
    while (waiting.next != &waiting)
    {
        Animation::ListNode& node = *waiting.next;
        Unlink(node);
        Append(head, node, list);
        node.owner->UpdateAnimation(time);
    }
}
} // namespace

AnimationUpdateLists* GetAnimationUpdateLists()
{
    return g_UpdateLists;
}

void UpdateLegacyAnimations()
{
    if (g_UpdateLists == nullptr)
        return;
    const TimeManager* time = GetTimeManager();
    const double now = time != nullptr ? time->GetCurTime() : 0.0;
    if (time != nullptr && time->IsInFixedStep())
        UpdateList(g_UpdateLists->fixed, 2, now);
    else
        UpdateList(g_UpdateLists->frame, 1, now);
}

std::vector<Animation*> GetLegacyAnimationListMembers(int list)
{
    std::vector<Animation*> members;
    if (g_UpdateLists == nullptr)
        return members;
    Animation::ListNode& head = list == 2 ? g_UpdateLists->fixed : g_UpdateLists->frame;
    for (Animation::ListNode* node = head.next; node != &head; node = node->next)
        members.push_back(node->owner);
    return members;
}

// --- Class ---

Animation::Animation(MemoryLabel label) : Behaviour(label), m_BoundCurves(kMemAnimation)
{
    m_ListNode.owner = this;
}

Animation::~Animation()
{
    if (m_DestroyedFlag != nullptr)
        *m_DestroyedFlag = true;
    LeaveUpdateList();
    ClearRendererCulling();
    DeleteStates();
    ClearBoundCurves();
}

void Animation::InitializeClass()
{
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    SetClipChangedHook(&AnimationStateClipChanged);
    if (g_UpdateLists == nullptr)
        g_UpdateLists = new AnimationUpdateLists;
    CreateAnimationStateNetworkProvider();
}

void Animation::CleanupClass()
{
    SetClipChangedHook(nullptr);
    DestroyAnimationStateNetworkProvider();
    delete g_UpdateLists;
    g_UpdateLists = nullptr;
}

template <class TransferFunction>
void TransferAnimationFields(Animation& animation, TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(animation.m_Animation, "m_Animation", 0x800);
    transfer.Transfer(animation.m_Animations, "m_Animations", 0x800);
    transfer.Transfer(animation.m_WrapMode, "m_WrapMode");
    transfer.Transfer(animation.m_PlayAutomatically, "m_PlayAutomatically", 0x800);
    transfer.Transfer(animation.m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.IsVersion(2))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            animation.m_CullingType = onlyIfVisible ? Animation::kCullByRenderers : Animation::kAnimateAlways;
        }
    }
    transfer.Transfer(animation.m_CullingType, "m_CullingType");
    if constexpr (TransferFunction::IsReading())
    {
        if (animation.m_CullingType == 2 || animation.m_CullingType == 3)
            animation.m_CullingType = Animation::kCullByRenderers;
    }
}

template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAnimationFields(*this, transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Animation)

void Animation::CleanupBeforeDestroy()
{
    LeaveUpdateList();
    Super::CleanupBeforeDestroy();
}

void Animation::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    ClearRendererCulling();
    if (m_CullingType == kCullByRenderers && !m_States.empty())
        SetupRendererCulling();
    GameObject* gameObject = GetGameObjectPtr();
    if ((awakeMode & (0x1 | 0x4 | 0x8)) != 0 && m_PlayAutomatically && gameObject != nullptr &&
        gameObject->IsActiveInHierarchy() && IsPlayModeActive())
        PlayDefaultAnimation(kStopAllLayers);
}

void Animation::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    Stop();
    ClearBoundCurves();
}

void Animation::LeaveUpdateList()
{
    Unlink(m_ListNode);
}

int Animation::GetUpdateListMembership() const
{
    return m_ListNode.IsInList() ? m_ListNode.list : 0;
}

void Animation::RegisterWithManager()
{
    LeaveUpdateList();
    if (g_UpdateLists == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    if (IsPlayModeActive())
    {
        if (!GetEnabled() || !(m_Visible || m_CullingType == kAnimateAlways) || m_States.empty())
            return;
        if (m_AnimatePhysics)
            Append(g_UpdateLists->fixed, m_ListNode, 2);
        else
            Append(g_UpdateLists->frame, m_ListNode, 1);
    }
    else
        Append(g_UpdateLists->frame, m_ListNode, 1);
}

void Animation::UnregisterFromManager()
{
    LeaveUpdateList();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    if (m_ListNode.IsInList())
        RegisterWithManager();
}

AnimationClip* Animation::GetClip() const
{
    Object* object = DereferenceInstanceID(m_Animation.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, AnimationClip::kClassID) ? static_cast<AnimationClip*>(object)
                                                                                  : nullptr;
}

// --- Clips and states ---

AnimationClip* Animation::ValidateLegacyClip(AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    if (clip->IsLegacyClip())
        return clip;
    const core::string message =
        FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                     clip->GetName(), GetName());
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogScriptingWarning, clip->GetInstanceID(), 0, 0);
    return nullptr;
}

void Animation::DeleteStates()
{
    for (AnimationState* state : m_States)
        delete state;
    m_States.clear();
    m_Queue.clear();
    m_ActiveStateCount = 0;
    ++m_StateListVersion;
}

void Animation::DeleteState(size_t index)
{
    AnimationState* state = m_States[index];
    m_States.erase(m_States.begin() + std::ptrdiff_t(index));
    m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(), [state](const QueuedState& q) { return q.state == state; }),
                  m_Queue.end());
    for (int32_t i = 0; i < kMaxActiveStates; ++i)
    {
        if (m_ActiveStates[i] == state)
            m_ActiveStates[i] = nullptr;
    }
    // A clone shares its parent's curves: it has none until the next rebind gives it its own.
    if ((state->GetFlags() & AnimationState::kOwnsCurves) != 0)
    {
        for (AnimationState* other : m_States)
        {
            if (other->GetCurves() == state->GetCurves())
                other->FreeCurves();
        }
    }
    delete state;
    m_ActiveStateCount = 0;
    ++m_StateListVersion;
}

void Animation::BuildAnimationStates()
{
    if (!m_States.empty() || m_Animations.empty())
        return;
    DeleteStates();
    m_States.reserve(m_Animations.size());
    const double now = CurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        Object* object = DereferenceInstanceID(reference.GetInstanceID());
        AnimationClip* clip = object != nullptr && IsDerivedFrom(*object, AnimationClip::kClassID)
                                  ? static_cast<AnimationClip*>(object)
                                  : nullptr;
        clip = ValidateLegacyClip(clip);
        if (clip == nullptr)
            continue;
        AnimationState* state = new AnimationState;
        m_States.push_back(state);
        state->Init(core::string(clip->GetName()), clip, ClipWrapMode(*clip, m_WrapMode), now);
    }
    if (m_CullingType == kCullByRenderers)
        SetupRendererCulling();
    m_DirtyMask |= kRebindCurves;
    RegisterWithManager();
}

void Animation::AddClip(AnimationClip* source, const core::string& name, int32_t firstFrame, int32_t lastFrame,
                        bool addLoopFrame)
{
    source = ValidateLegacyClip(source);
    if (source == nullptr)
        return;
    const bool copyCurves = firstFrame != kFirstFrameAll || lastFrame != kLastFrameAll || addLoopFrame;
    AnimationClip* used = source;
    if (copyCurves || name != source->GetName())
    {
        used = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (used == nullptr)
            return;
        CopyObjectData(*source, *used);
        used->SetName(name.c_str());
        if (copyCurves)
        {
            used->ClearClipCurves();
            const float rate = source->GetSampleRate();
            CopyClipCurvesInRange(*source, *used, addLoopFrame, float(firstFrame) / rate, float(lastFrame) / rate);
        }
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        Object* object = DereferenceInstanceID(entry.GetInstanceID());
        if (object != nullptr && IsDerivedFrom(*object, AnimationClip::kClassID) &&
            name == static_cast<AnimationClip*>(object)->GetName())
        {
            entry = PPtr<AnimationClip>(used->GetInstanceID());
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(used->GetInstanceID()));
    if (!m_States.empty())
    {
        m_DirtyMask |= kRebindCurves;
        for (size_t i = 0; i < m_States.size(); ++i)
        {
            if (m_States[i]->GetName() == name)
            {
                DeleteState(i);
                break;
            }
        }
        AnimationState* state = new AnimationState;
        m_States.push_back(state);
        state->Init(name, used, ClipWrapMode(*used, m_WrapMode), CurrentTime());
    }
}

void Animation::RemoveClip(AnimationClip* clip)
{
    const size_t before = m_Animations.size();
    const InstanceID id = clip != nullptr ? clip->GetInstanceID() : 0;
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [id](const PPtr<AnimationClip>& entry) { return entry.GetInstanceID() == id; }),
                       m_Animations.end());
    if (m_Animations.size() == before)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
    {
        if (m_States[i]->GetClip() == clip)
            DeleteState(i);
    }
    m_DirtyMask |= kRebindCurves;
}

void Animation::RemoveClip2(const core::string& name)
{
    const size_t before = m_Animations.size();
    m_Animations.erase(std::remove_if(m_Animations.begin(), m_Animations.end(),
                                      [&name](const PPtr<AnimationClip>& entry) {
                                          Object* object = DereferenceInstanceID(entry.GetInstanceID());
                                          return object != nullptr && IsDerivedFrom(*object, AnimationClip::kClassID) &&
                                                 name == static_cast<AnimationClip*>(object)->GetName();
                                      }),
                       m_Animations.end());
    if (m_Animations.size() == before)
        return;
    for (size_t i = m_States.size(); i-- > 0;)
    {
        if (m_States[i]->GetName() == name)
            DeleteState(i);
    }
    m_DirtyMask |= kRebindCurves;
}

AnimationState* Animation::GetState(const core::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (state->GetName() == name)
            return state;
    }
    return nullptr;
}

AnimationState* Animation::GetStateForClip(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (state->GetClip() == clip)
            return state;
    }
    return nullptr;
}

// --- Playing ---

bool Animation::PlayDefaultAnimation(int32_t playMode)
{
    AnimationClip* clip = GetClip();
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    AnimationState* state = nullptr;
    for (AnimationState* candidate : m_States)
    {
        if (candidate->GetClip() == clip)
        {
            state = candidate;
            break;
        }
    }
    if (state == nullptr)
    {
        MIREL_LOG("Default clip could not be found in attached animations list.");
        return false;
    }
    PlayAnimationState(*state, playMode);
    return true;
}

void Animation::PlayAnimationState(AnimationState& state, int32_t playMode)
{
    if (playMode == kQueueOnSameLayer)
        QueueState(state, 0.0f, false, kStopSameLayer);
    else
        CrossFadeState(state, 0.0f, playMode, true);
}

void Animation::CrossFadeState(AnimationState& state, float fadeLength, int32_t playMode, bool clearQueued)
{
    const bool allLayers = (playMode & kStopAllLayers) != 0;
    const int32_t layer = state.GetLayer();
    bool found = false;
    for (AnimationState* s : m_States)
    {
        if (!allLayers && s->GetLayer() != layer)
            continue;
        if (s == &state)
        {
            found = true;
            s->SetEnabled(true);
            if (fadeLength > 0.001f)
                s->SetupFade(1.0f, fadeLength, false);
            else
                s->SetWeightImmediate(1.0f, false);
            s->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > 0.001f)
            s->SetupFade(0.0f, fadeLength, true);
        else
        {
            s->Stop();
            s->SetWeight(0.0f);
        }
    }
    if (clearQueued)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (allLayers || queued->GetLayer() == layer)
            {
                queued->Stop();
                queued->AddFlags(AnimationState::kAutoDestruct | AnimationState::kDeletionPending);
                m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            }
            else
                ++i;
        }
    }
    if (!found)
    {
        MIREL_LOG_ERROR("The animation state %s could not be played because it is not attached to the animation "
                        "component!\nYou have to provide an animation state that is attached to the same animation "
                        "component.",
                        state.GetName().c_str());
    }
}

AnimationState* Animation::QueueState(AnimationState& state, float fadeLength, bool playNow, int32_t playMode)
{
    AnimationState* clone = CloneStateForQueue(state);
    if (clone == nullptr)
    {
        MIREL_LOG_ERROR("The animation state %s could not be played because it is not attached to the animation "
                        "component!\nYou have to provide an animation state that is attached to the same animation "
                        "component.",
                        state.GetName().c_str());
        return nullptr;
    }
    clone->AddFlags(AnimationState::kAutoDestruct);
    if (playNow)
        CrossFadeState(*clone, fadeLength, playMode, true);
    else
        m_Queue.push_back(QueuedState{playMode, fadeLength, clone});
    return clone;
}

AnimationState* Animation::CloneStateForQueue(AnimationState& state)
{
    BuildAnimationStates();
    if (std::find(m_States.begin(), m_States.end(), &state) == m_States.end())
        return nullptr;
    AnimationState* clone = new AnimationState;
    core::string cloneName = state.GetName();
    cloneName += " - Queued Clone";
    clone->Init(cloneName, state.GetClip(), state.GetWrapMode(), CurrentTime());
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    clone->ShareCurves(state);
    clone->SetDirtyMask(0);
    m_States.push_back(clone);
    m_DirtyMask |= kResortStates;
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

void Animation::Sample()
{
    bool any = false;
    for (AnimationState* state : m_States)
    {
        m_DirtyMask |= uint32_t(state->GetDirtyMask());
        state->SetDirtyMask(0);
        any = any || Contributes(*state);
    }
    if (any)
        SampleStates();
}

void Animation::ComputeRemainingTimes(int32_t layer, float& allLayers, float& sameLayer) const
{
    allLayers = 0.0f;
    sameLayer = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->IsEnabled())
            continue;
        const float remaining = uint32_t(state->GetWrapMode()) >= 2
                                    ? std::numeric_limits<float>::infinity()
                                    : float(double(state->GetLength()) - state->GetTime());
        allLayers = std::max(allLayers, remaining);
        if (state->GetLayer() == layer)
            sameLayer = std::max(sameLayer, remaining);
    }
}

void Animation::StartDueQueuedStates(bool& sampleNeeded)
{
    float allLayers = -1.0f;
    float sameLayer = -1.0f;
    int32_t remembered = -1;
    for (size_t i = 0; i < m_Queue.size();)
    {
        const QueuedState entry = m_Queue[i];
        const int32_t layer = entry.state->GetLayer();
        float value;
        if (entry.playMode == kStopAllLayers)
        {
            if (allLayers < 0.0f)
            {
                ComputeRemainingTimes(layer, allLayers, sameLayer);
                remembered = layer;
            }
            value = allLayers;
        }
        else
        {
            if (layer != remembered || sameLayer < 0.0f)
            {
                ComputeRemainingTimes(layer, allLayers, sameLayer);
                remembered = layer;
            }
            value = sameLayer;
        }
        if (entry.fadeLength >= value)
        {
            CrossFadeState(*entry.state, entry.fadeLength, entry.playMode, false);
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            sampleNeeded = true;
            allLayers = -1.0f;
            sameLayer = -1.0f;
        }
        else
            ++i;
    }
}

void Animation::UpdateAnimation(double globalTime)
{
    bool destroyed = false;
    bool* const outer = m_DestroyedFlag;
    m_DestroyedFlag = &destroyed;
    // Destruction from inside ends every pass of this component, the outer ones included.
    auto gone = [&]() {
        if (!destroyed)
            return false;
        if (outer != nullptr)
            *outer = true;
        return true;
    };
    bool sampleNeeded = false;
    std::vector<AnimationState*> stopped;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->IsEnabled())
        {
            const uint64_t version = m_StateListVersion;
            AnimationStateDestroyWatch watch;
            const bool stoppedNow = state->UpdateAnimation(globalTime, *this, &watch);
            if (gone())
                return;
            // A handler that deleted states (this one or others) changed the list under the walk:
            // the pass ends here, and the next update starts from the list as it is.
            if (watch.destroyed || version != m_StateListVersion)
            {
                m_DirtyMask |= kResortStates;
                m_ActiveStateCount = 0;
                m_DestroyedFlag = outer;
                return;
            }
            if (stoppedNow && !state->IsDeletionPending())
                stopped.push_back(state);
        }
        if (Contributes(*state))
            sampleNeeded = true;
        m_DirtyMask |= uint32_t(state->GetDirtyMask());
        state->SetDirtyMask(0);
        if (state->IsDeletionPending())
        {
            DeleteState(i);
            m_DirtyMask |= kResortStates;
            m_ActiveStateCount = 0;
            continue;
        }
        ++i;
    }
    StartDueQueuedStates(sampleNeeded);
    if (!stopped.empty())
    {
        for (AnimationState* state : stopped)
            state->BeginFinalSample();
        sampleNeeded = true;
    }
    if (sampleNeeded)
    {
        SampleStates();
        if (gone())
            return;
        for (AnimationState* state : stopped)
            state->EndFinalSample();
    }
    m_DestroyedFlag = outer;
}

// --- Culling ---

void Animation::OnRendererEvent(void* userData, Object* object, uint32_t eventKind)
{
    Animation& animation = *static_cast<Animation*>(userData);
    if (eventKind == kObjectEventBecameVisible)
        animation.SetVisible(true);
    else if (eventKind == kObjectEventBecameInvisible)
        animation.CheckRendererVisibility();
    else if (eventKind == kObjectEventWillDestroy)
    {
        std::vector<Renderer*>& watched = animation.m_WatchedRenderers;
        const auto found = std::find(watched.begin(), watched.end(), static_cast<Renderer*>(object));
        if (found != watched.end())
        {
            *found = watched.back();
            watched.pop_back();
        }
        animation.CheckRendererVisibility();
    }
}

void Animation::SetupRendererCulling()
{
    ClearRendererCulling();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (root != nullptr)
    {
        std::vector<Transform*> pending{root};
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            if (GameObject* owner = transform->GetGameObjectPtr())
            {
                if (Component* renderer = owner->QueryComponentDerivedFrom(kRendererClass))
                {
                    m_WatchedRenderers.push_back(static_cast<Renderer*>(renderer));
                    AddEvent(*renderer, &Animation::OnRendererEvent, this);
                }
            }
            // Parents before children, children in order.
            for (int i = transform->GetChildrenCount(); i-- > 0;)
                pending.push_back(&transform->GetChild(i));
        }
    }
    CheckRendererVisibility();
}

void Animation::ClearRendererCulling()
{
    for (Renderer* renderer : m_WatchedRenderers)
        RemoveEvent(*renderer, &Animation::OnRendererEvent, this);
    m_WatchedRenderers.clear();
}

void Animation::CheckRendererVisibility()
{
    bool visible = false;
    for (const Renderer* renderer : m_WatchedRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsPlayModeActive())
        return;
    const bool wasListed = m_ListNode.IsInList();
    RegisterWithManager();
    if (!wasListed && m_ListNode.IsInList())
        UpdateAnimation(CurrentTime());
}
