/*
 * Moves a level through its numbered states and runs the callbacks registered for an exact move.
 * The set-up injects the loader and registry and writes an initial state directly; Start then
 * makes the first checked move through SetState. SetState walks the sorted listener list with a
 * member cursor, which adding and removing listeners shift, so a callback can change the list
 * mid-walk. The new state is stored only after that walk, and the general change notice follows.
 */
#include "Game/LevelState/LevelStateMachine.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Scene/SceneManager.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// The table's size is fixed by kTransitionCount. Dropping an entry without lowering that count
// would leave a zero-filled {0, 0} at the end, which would allow 0 -> 0.
struct Transition
{
    int32_t from;
    int32_t to;
};

// The allowed transitions, in this order. A state to itself is refused except 4 -> 4, the restart
// of a run.
constexpr Transition kTransitions[LevelStateMachine::kTransitionCount] = {
    {8, 4}, {0, 2}, {1, 5}, {2, 4}, {2, 5}, {2, 3}, {3, 2}, {4, 4}, {4, 2},
    {4, 5}, {4, 6}, {6, 2}, {6, 4}, {6, 7}, {5, 2}, {5, 4}, {7, 6},
};

// Delegate equality: the same target and method for every entry of the invocation lists.
bool SameCallback(StateTransitionCallback* a, StateTransitionCallback* b)
{
    // Also true for two nulls, so two listeners without a callback count as equal.
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->Count() != b->Count())
        return false;
    // Of equal length, removing b's whole list from a leaves nothing only when the lists match.
    return StateTransitionCallback::Remove(a, b) == nullptr;
}

void LogError(const std::string& text)
{
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(text.c_str())));
}

std::string Pair(int32_t from, int32_t to)
{
    return std::to_string(from) + " -> " + std::to_string(to);
}

// Names only the last entry of the invocation list: for a callback made of A then B, the text
// names B.
std::string DescribeCallback(StateTransitionCallback* callback)
{
    if (callback == nullptr)
        return "no callback";
    System::Delegate* last = callback->LastEntry();
    System::Object* target = last->GetTarget();
    const std::string type = target != nullptr ? SR::RuntimeApiClassGetName(target->GetRuntimeClass()) : "null";
    Ref<System::String> method = last->GetMethodName();
    return type + "." + (method.IsNull() ? std::string("?") : method->ToUTF8());
}

// The coroutine keeps its own Ref to the machine across the pause. The initial state depends on
// both injected fields, so it is set only after the yielded step.
Ref<System::Collections::IEnumerator> DeclareThenStart(Ref<LevelStateMachine> machine)
{
    Ref<Tarnwell::InjectableBehaviour> self(machine.Get());
    co_yield Tarnwell::InjectableBehaviour::Combine2(
        Tarnwell::InjectableBehaviour::Inject<IPendingRequestSource>(self, machine->levelLoader),
        Tarnwell::InjectableBehaviour::Inject<ILevelsBySceneName>(self, machine->levelRegistry));
    machine->SetInitialState();
}
} // namespace

bool StateTransitionListener::Matches(Ref<StateTransitionListener> other)
{
    if (other.IsNull())
        return false;
    if (other.Get() == this)
        return true;
    return from == other->from && to == other->to && SameCallback(callback.Get(), other->callback.Get());
}

LevelStateMachine::LevelStateMachine()
    : InjectableBehaviour()
{
    // Created here because the methods below use the list without a null check.
    transitionListeners = ListenerList::New();
}

bool LevelStateMachine::IsValidTransition(int32_t from, int32_t to)
{
    // A pair that is not listed is refused, unknown numbers included: 0 -> 2 passes, 0 -> 4 does
    // not.
    for (const Transition& transition : kTransitions)
        if (transition.from == from && transition.to == to)
            return true;
    return false;
}

void LevelStateMachine::SetState(int32_t newState)
{
    // Read once, so the whole walk matches listeners against the state it began in.
    const int32_t current = state;
    if (!IsValidTransition(current, newState))
    {
        LogError("Level state transition not allowed: " + Pair(current, newState));
        return;
    }
    // A callback may set the state again: each walk keeps its own cursor and restores the outer one.
    const int32_t outer = m_WalkCursor;
    try
    {
        // Removing the running listener steps the cursor back. With A, B, C and the cursor at 1, B
        // removing itself gives A, C and cursor 0; the increment then reaches C.
        for (m_WalkCursor = 0; m_WalkCursor < transitionListeners->Count(); ++m_WalkCursor)
        {
            Ref<StateTransitionListener> listener = (*transitionListeners)[m_WalkCursor];
            if (listener->from == current && listener->to == newState && !listener->callback.IsNull())
                listener->callback->Invoke();
        }
    }
    catch (...)
    {
        // A throwing callback ends the move: the state stays as it was and no change notice goes
        // out. Without the restore, later additions would shift a stale cursor.
        m_WalkCursor = outer;
        throw;
    }
    m_WalkCursor = outer;
    // Stored before the notice, so change listeners already read the new state.
    state = newState;
    NotifyChanged();
}

void LevelStateMachine::AddRunStartListener(Ref<StateTransitionCallback> callback)
{
    // These are the five sources the table pairs with 4. A new way into Driving needs an entry
    // here too, or run-start callbacks would miss it.
    constexpr LevelState kWaysIntoDriving[] = {LevelState::Driving, LevelState::Building, LevelState::StartDriving,
                                               LevelState::Paused, LevelState::Result};
    for (LevelState from : kWaysIntoDriving)
        AddTransitionListener(SR::New<StateTransitionListener>(from, LevelState::Driving, callback, 0));
}

void LevelStateMachine::AddTransitionListener(Ref<StateTransitionListener> listener)
{
    if (listener.IsNull())
        SR::ThrowArgumentNullParameter("listener");
    ListenerList& list = *transitionListeners;
    // Priority plays no part in the match: a callback held at 0 for a pair stays at 0 when it is
    // offered again at -10.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i]->Matches(listener))
            return;
    if (!IsValidTransition(listener->from, listener->to))
    {
        LogError("Transition listener for a transition that is not allowed: " + Pair(listener->from, listener->to) +
                 " (" + DescribeCallback(listener->callback.Get()) + ")");
        return;
    }
    // Kept sorted as a stable sort would leave it: the newcomer goes after every listener of its
    // priority or lower.
    list.Add(listener);
    // Priorities -10, 0, 0 with a new -10: it starts at index 3 and swaps down to 1, stopping
    // behind its equal. A walk then at index 2 moves to 3, where its listener now is.
    int32_t index = list.Count() - 1;
    for (; index > 0 && list[index - 1]->priority > listener->priority; --index)
    {
        list[index] = list[index - 1];
        list[index - 1] = listener;
    }
    // Inserted at or before the running walk's position: the walk steps on with the listener it
    // was at, which neither runs again nor is skipped.
    if (m_WalkCursor >= 0 && index <= m_WalkCursor)
        ++m_WalkCursor;
}

void LevelStateMachine::RemoveTransitionListener(Ref<StateTransitionCallback> callback)
{
    ListenerList& list = *transitionListeners;
    // Runs backwards so that RemoveAt shifts only entries already checked. A run-start callback
    // loses its five listeners in one call.
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (SameCallback(list[i]->callback.Get(), callback.Get()))
        {
            list.RemoveAt(i);
            if (m_WalkCursor >= 0 && i <= m_WalkCursor)
                --m_WalkCursor;
        }
}

void LevelStateMachine::Begin()
{
    // Goes through SetState so that callbacks on 0 -> 2, 1 -> 5 and 8 -> 4 run; a component must
    // have registered by then to hear the first move.
    switch (static_cast<LevelState>(state))
    {
    case LevelState::StartBuilding:
        SetState(LevelState::Building);
        break;
    case LevelState::StartReplay:
        SetState(LevelState::Paused);
        break;
    case LevelState::StartDriving:
        SetState(LevelState::Driving);
        break;
    default:
        break;
    }
}

void LevelStateMachine::Start()
{
    InjectableBehaviour::Start();
    Begin();
}

Ref<Tarnwell::DependencySet> LevelStateMachine::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = DeclareThenStart(Ref<LevelStateMachine>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

void LevelStateMachine::SetInitialState()
{
    // A pending request wins before the scene is looked at. Without a loader, a scene name or a
    // registry, the choice falls through to StartBuilding.
    if (!levelLoader.IsNull() && levelLoader->HasPendingRequest())
    {
        state = static_cast<int32_t>(LevelState::StartReplay);
        return;
    }
    Ref<System::String> sceneName = MirelEngine::SceneManagement::SceneManager::GetActiveScene().SceneGetName();
    const bool startsDriving =
        !sceneName.IsNull() && !levelRegistry.IsNull() && levelRegistry->FirstLevelStartsDriving(sceneName);
    state = static_cast<int32_t>(startsDriving ? LevelState::StartDriving : LevelState::StartBuilding);
}

} // namespace Game
