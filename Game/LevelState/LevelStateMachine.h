#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/LevelState/LevelsBySceneName.h"
#include "Game/LevelState/PendingRequestSource.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The phase of a level scene: building, driving, paused, the result. One per level scene; the
// components of the level ask it for the state or register callbacks for exact transitions. The
// state moves only along the fixed table of allowed transitions, and a transition's callbacks run
// in ascending priority (equal priorities in registration order, so runs repeat exactly) while
// the old state is still current. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Stored and compared as int32.
enum class LevelState : int32_t
{
    StartBuilding = 0,
    StartReplay = 1,
    Building = 2,
    BuildingOverlay = 3,
    Driving = 4,
    Paused = 5,
    Result = 6,
    ResultPaused = 7,
    StartDriving = 8,
};
MIREL_ENUM(LevelState, "Game", "LevelState")
MIREL_ENUM_VALUES(LevelState, {"StartBuilding", LevelState::StartBuilding}, {"StartReplay", LevelState::StartReplay},
                  {"Building", LevelState::Building}, {"BuildingOverlay", LevelState::BuildingOverlay},
                  {"Driving", LevelState::Driving}, {"Paused", LevelState::Paused}, {"Result", LevelState::Result},
                  {"ResultPaused", LevelState::ResultPaused}, {"StartDriving", LevelState::StartDriving})

using StateTransitionCallback = Mirel::ScriptRuntime::Delegate<void()>;

// One registration: the callback runs when the state moves from `from` to `to`. Made by the
// registering component, which removes it again by its callback.
class StateTransitionListener final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StateTransitionListener, System::Object, "Game", "StateTransitionListener")
    StateTransitionListener() = default;
    StateTransitionListener(int32_t fromState, int32_t toState, Ref<StateTransitionCallback> transitionCallback,
                            int32_t listenerPriority = 0)
        : from(fromState), to(toState), callback(transitionCallback), priority(listenerPriority)
    {
    }
    StateTransitionListener(LevelState fromState, LevelState toState, Ref<StateTransitionCallback> transitionCallback,
                            int32_t listenerPriority = 0)
        : StateTransitionListener(static_cast<int32_t>(fromState), static_cast<int32_t>(toState), transitionCallback,
                                  listenerPriority)
    {
    }

    MIREL_FIELD(int32_t, from) = 0;
    MIREL_FIELD(int32_t, to) = 0;
    MIREL_FIELD(Ref<StateTransitionCallback>, callback);
    // Lower runs first; components use 0, a few -10 to run early.
    MIREL_FIELD(int32_t, priority) = 0;

    // The same record, or an equal callback (same target and method) for the same pair; the
    // priority is not compared.
    bool Matches(Ref<StateTransitionListener> other);
    MIREL_METHOD(Matches)
};

class LevelStateMachine : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelStateMachine, Tarnwell::InjectableBehaviour, "Game", "LevelStateMachine")
    LevelStateMachine();

    using ListenerList = System::Collections::Generic::List<Ref<StateTransitionListener>>;

    static constexpr int32_t kTransitionCount = 17;

    // 0 until the set-up sets the initial state.
    MIREL_FIELD(int32_t, state) = 0;
    MIREL_FIELD(Ref<IPendingRequestSource>, levelLoader);
    MIREL_FIELD(Ref<ILevelsBySceneName>, levelRegistry);
    // Sorted by priority, equal priorities in registration order.
    MIREL_FIELD_F(Ref<ListenerList>, transitionListeners, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t GetState() const { return state; }
    // Refused pairs are logged and change nothing. Otherwise the callbacks registered for
    // (current, newState) run in list order, re-reading the count before each (a callback may add
    // or remove listeners; one added after the walk's position runs in it), then the state is
    // stored and the change listeners hear of it.
    void SetState(int32_t newState);
    void SetState(LevelState newState) { SetState(static_cast<int32_t>(newState)); }
    static bool IsValidTransition(int32_t from, int32_t to);
    // An equal listener already held is ignored; one for a refused pair is logged and not held.
    void AddTransitionListener(Ref<StateTransitionListener> listener);
    // Removes every listener with an equal callback, whatever its states.
    void RemoveTransitionListener(Ref<StateTransitionCallback> callback);
    // What the components that start afresh with every run register: the callback at priority 0
    // on each way into Driving (4 -> 4, 2 -> 4, 8 -> 4, 5 -> 4 and 6 -> 4).
    void AddRunStartListener(Ref<StateTransitionCallback> callback);
    int32_t GetTransitionListenerCount() const { return transitionListeners->Count(); }
    MIREL_METHOD(GetState)
    MIREL_METHOD_SIG(SetState, void (LevelStateMachine::*)(int32_t))
    MIREL_METHOD(IsValidTransition)
    MIREL_METHOD(AddTransitionListener)
    MIREL_METHOD(RemoveTransitionListener)
    MIREL_METHOD(AddRunStartListener)
    MIREL_METHOD(GetTransitionListenerCount)

    // The first real transition out of an initial state: 0 into Building, 1 into Paused, 8 into
    // Driving; any other state is left alone. Run once, from Start, which the engine sends only
    // after the set-up (the behaviour stays disabled until it is injected).
    void Begin();
    void Start();
    MIREL_METHOD(Begin)

    // Two steps: the loader and the registry, then the initial state.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // A pending request starts a replay (1); else the first level of the active scene decides
    // between StartDriving (8) and StartBuilding (0). Written as it is: no check, no callbacks.
    void SetInitialState();
    MIREL_METHOD(SetInitialState)

private:
    // The index the running SetState walk is at, -1 outside one; moved with insertions and
    // removals at or before it, so a callback that adds or removes listeners makes the walk
    // neither skip one nor run one twice.
    int32_t m_WalkCursor = -1;
};

} // namespace Game
