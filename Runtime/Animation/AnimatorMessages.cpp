#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Playables/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Veltrin/ControllerMemory.h"

#include <vector>

// The animator's script deliveries of state-machine behaviour messages and animation events. Both
// run on the main thread with immediate destruction refused by the caller. Every script call may
// take the animator's bindings away, change its controller or leave the animator gone; after each
// one the animator is looked up again by its id and checked, and nothing of it is read once it
// fails.

namespace
{
// The exit bit of a state's event word: the word belongs to the state being left.
constexpr int32_t kExitBit = kOnStateExit;

bool IsStillRegistered(const Animator& animator, InstanceID id)
{
    return FindObjectInInstanceIDMap(id) == &animator;
}

bool IsReady(const Animator& animator, InstanceID id)
{
    return IsStillRegistered(animator, id) && animator.IsInitialized() && animator.HasBindings();
}

// The playable still runs the records the delivery started from.
bool StillRuns(const AnimatorControllerPlayable& playable, const veltrin::animation::ControllerConstant* constant)
{
    return playable.IsControllerActive() && playable.GetControllerConstant() == constant &&
           playable.GetControllerWorkspace() != nullptr;
}

// Sends the word's bits of the mask to the behaviours of one state of the layer; true when one
// received it.
bool SendStateWord(AnimatorControllerPlayable& playable, int32_t layer, int32_t stateIndex, int32_t bits)
{
    AnimatorStateInfo info;
    if (bits == 0 || !playable.GetStateInfo(layer, stateIndex, info))
        return false;
    return AnimatorControllerPlayable::SendStateMessage(playable.GetBehaviourContext(), info, layer, bits);
}

// Sets the events pass for its length, also when a callback unwinds; the animator is looked up
// again before the flag is cleared.
class EventsPass
{
public:
    EventsPass(Animator& animator, InstanceID id) : m_Animator(animator), m_ID(id)
    {
        m_Animator.SetActivePasses(m_Animator.GetActivePasses() | Animator::kPassAnimationEvents);
    }
    ~EventsPass()
    {
        if (IsStillRegistered(m_Animator, m_ID))
            m_Animator.SetActivePasses(m_Animator.GetActivePasses() & ~Animator::kPassAnimationEvents);
    }
    EventsPass(const EventsPass&) = delete;
    EventsPass& operator=(const EventsPass&) = delete;

private:
    Animator& m_Animator;
    InstanceID m_ID;
};

// What one record's walk delivers with.
struct EventWalk
{
    Animator* animator;
    InstanceID animatorID;
    AnimationClip* clip;
    InstanceID clipID;
    const AnimatorStateInfo* stateInfo;
    const AnimatorClipInfo* clipInfo;
};

bool FireOneEvent(const AnimationEvent& event, void* receiver)
{
    const EventWalk& walk = *static_cast<const EventWalk*>(receiver);
    FireAnimationEvent(event, *walk.animator, nullptr, walk.stateInfo, walk.clipInfo);
    return IsReady(*walk.animator, walk.animatorID) && FindObjectInInstanceIDMap(walk.clipID) == walk.clip;
}
} // namespace

bool SendStateMachineBehaviourMessages(Animator& animator, int32_t mask)
{
    if (animator.GetCurrentPlayable() == nullptr)
        return false;
    const InstanceID id = animator.GetInstanceID();
    // A callback may change the list.
    const std::vector<AnimatorControllerPlayable*> playables = animator.GetControllerPlayables();
    bool handled = false;
    for (AnimatorControllerPlayable* playable : playables)
    {
        // The animator first: a playable of an animator that lost its bindings may be gone.
        if (!IsReady(animator, id))
            break;
        const veltrin::animation::ControllerConstant* constant = playable->GetControllerConstant();
        const veltrin::animation::ControllerMemory* memory = playable->GetControllerMemory();
        if (constant == nullptr || !playable->HasBehaviours() || memory == nullptr || memory->m_LayerCount == 0 ||
            playable->GetControllerWorkspace() == nullptr)
            continue;
        bool lostBindings = false;
        for (uint32_t s = 0; s < constant->m_StateMachineCount && !lostBindings; ++s)
        {
            for (uint32_t l = 0; l < constant->m_LayerCount && !lostBindings; ++l)
            {
                if (!StillRuns(*playable, constant))
                {
                    lostBindings = true;
                    break;
                }
                if (constant->m_LayerArray[l]->m_StateMachineIndex != s)
                    continue;
                const veltrin::animation::StateMachineOutput& output =
                    *playable->GetControllerWorkspace()->m_StateMachineOutputs[s];
                const veltrin::animation::StateMachineMemory& machine =
                    *playable->GetControllerMemory()->m_StateMachineMemory[s];
                const int32_t first = output.m_CurrentStateEventMode;
                const int32_t second = output.m_NextStateEventMode;
                const bool leaving = (first & kExitBit) != 0;
                const int32_t firstState = leaving ? machine.m_ExitStateIndex : machine.m_CurrentStateIndex;
                const int32_t secondState = leaving ? machine.m_CurrentStateIndex : machine.m_NextStateIndex;
                const int32_t layer = int32_t(l);

                handled = SendStateWord(*playable, layer, firstState, first & mask) || handled;
                if (!IsStillRegistered(animator, id) || !animator.IsInitialized())
                    return handled;
                if (animator.HasBindings() && (second & mask) != 0 && StillRuns(*playable, constant))
                    handled = SendStateWord(*playable, layer, secondState, second & mask) || handled;
                if (!IsStillRegistered(animator, id) || !animator.IsInitialized())
                    return handled;
                lostBindings = !animator.HasBindings();
            }
        }
    }
    return handled;
}

void FireAnimationEvents(Animator& animator)
{
    if (animator.GetCurrentPlayable() == nullptr ||
        (animator.GetActivePasses() & Animator::kPassAnimationEvents) != 0)
        return;
    const InstanceID id = animator.GetInstanceID();
    EventsPass pass(animator, id);
    // Walked from a list of its own: a handler may rebind or leave the animator gone, and what a
    // nested update appends is not fired by this call.
    std::vector<AnimationClipEventInfo> pending;
    pending.swap(animator.GetPendingEvents());
    for (const AnimationClipEventInfo& record : pending)
    {
        if (!IsReady(animator, id))
            break;
        if (record.clip == nullptr || FindObjectInInstanceIDMap(record.clipInstanceId) != record.clip)
            continue;
        const AnimatorClipInfo clipInfo{record.clipInstanceId, record.weight};
        const EventWalk walk{&animator, id, record.clip, record.clipInstanceId, &record.stateInfo, &clipInfo};
        record.clip->FireClipEvents(const_cast<EventWalk*>(&walk), &FireOneEvent, record.speed < 0.0f,
                                    record.previousTime, record.time);
    }
    if (IsStillRegistered(animator, id))
        std::vector<AnimationClipEventInfo>().swap(animator.GetPendingEvents());
}
