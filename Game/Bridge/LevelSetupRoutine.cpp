/*
 * Wires the building controller into the level's flow and prepares the scene's physics, lighting
 * and time. A table says which of four controller methods runs on which state transition and at
 * what priority; RegisterHandlers turns its rows into listeners, and RemoveHandlers takes them off
 * by callback. Run is a coroutine in two steps: it yields the injections first, and only when
 * resumed registers the table and changes the scene.
 */
#include "Game/Bridge/LevelSetupRoutine.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/Input/DynamicFrameRate.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Graphics/RenderSettings.h"
#include "ScriptAPI/Physics/Physics.h"
#include "Game/Framework/Components/GridPlane.h"

namespace Game::LevelSetup
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Tarnwell::InjectableBehaviour;

namespace
{
// Short names for the table's rows and for the loop in RemoveHandlers. A fifth handler would need
// a name here, a place in that loop, a case in CallbackFor and a larger callbacks array.
constexpr Handler A = Handler::TakeSnapshot;
constexpr Handler B = Handler::RestoreSnapshot;
constexpr Handler C = Handler::StartSimulation;
constexpr Handler D = Handler::StopSimulation;

// Binds a new callback on request. RemoveHandlers calls this again instead of keeping the
// registered ones, so removal relies on two callbacks with the same method and controller counting
// as equal.
Ref<StateTransitionCallback> CallbackFor(Ref<BuildingController> controller, Handler handler)
{
    switch (handler)
    {
    case Handler::TakeSnapshot:
        return StateTransitionCallback::Bind<&BuildingController::TakeSnapshot>(controller);
    case Handler::RestoreSnapshot:
        return StateTransitionCallback::Bind<&BuildingController::RestoreSnapshot>(controller);
    case Handler::StartSimulation:
        return StateTransitionCallback::Bind<&BuildingController::StartSimulation>(controller);
    case Handler::StopSimulation:
        // Leaves the switch for the return below it, so the function has a result on every path.
        break;
    }
    return StateTransitionCallback::Bind<&BuildingController::StopSimulation>(controller);
}
} // namespace

// Rows read from state, to state, handler, priority. One transition may have a row for several
// handlers, and the priorities then set their order: 2 to 4 has all four, 2 to 3 only A and C. The
// row count must match kRegistrationCount; with too few rows the remainder would be zeroed, which
// reads as TakeSnapshot on 0 to 0.
const Registration kRegistrations[kRegistrationCount] = {
    {2, 4, A, BuildingController::kSnapshotPriority},
    {8, 4, A, BuildingController::kSnapshotPriority},
    {2, 3, A, BuildingController::kSnapshotPriority},
    {2, 5, A, BuildingController::kSnapshotPriority},
    {0, 2, B, BuildingController::kRestorePriority},
    {3, 2, B, BuildingController::kRestorePriority},
    {4, 2, B, BuildingController::kRestorePriority},
    {6, 2, B, BuildingController::kRestorePriority},
    {4, 4, B, BuildingController::kRestoreEarlyPriority},
    {2, 4, B, BuildingController::kRestoreEarlyPriority},
    {8, 4, B, BuildingController::kRestoreEarlyPriority},
    {6, 4, B, BuildingController::kRestoreEarlyPriority},
    {5, 4, B, BuildingController::kRestoreEarlyPriority},
    {5, 2, B, BuildingController::kRestoreEarlyPriority},
    {2, 4, C, BuildingController::kStartPriority},
    {8, 4, C, BuildingController::kStartPriority},
    {4, 4, C, BuildingController::kStartPriority},
    {6, 4, C, BuildingController::kStartPriority},
    {5, 4, C, BuildingController::kStartPriority},
    {2, 3, C, BuildingController::kStartPriority},
    {2, 4, D, BuildingController::kStopPriority},
    {8, 4, D, BuildingController::kStopPriority},
    {4, 4, D, BuildingController::kStopPriority},
    {6, 4, D, BuildingController::kStopPriority},
    {5, 4, D, BuildingController::kStopPriority},
    {4, 2, D, BuildingController::kStopPriority},
    {6, 2, D, BuildingController::kStopPriority},
    {3, 2, D, BuildingController::kStopPriority},
    // A run paused and left for building stops too; from a pause out of building it finds the
    // bridge stopped already.
    {5, 2, D, BuildingController::kStopPriority},
};

void RegisterHandlers(Ref<BuildingController> controller, Ref<LevelStateMachine> machine)
{
    // Indexed by the handler's enum value, 0 to 3.
    Ref<StateTransitionCallback> callbacks[4];
    for (const Registration& registration : kRegistrations)
    {
        Ref<StateTransitionCallback>& callback = callbacks[static_cast<int>(registration.handler)];
        // Bound at the handler's first row and shared by its later ones, so 29 listeners need only
        // four callbacks.
        if (callback.IsNull())
            callback = CallbackFor(controller, registration.handler);
        machine->AddTransitionListener(
            SR::New<StateTransitionListener>(registration.from, registration.to, callback, registration.priority));
    }
}

void RemoveHandlers(Ref<BuildingController> controller, Ref<LevelStateMachine> machine)
{
    // The machine is given the callback alone, without states or priority, so one call per handler
    // stands for all of its rows.
    for (Handler handler : {A, B, C, D})
        machine->RemoveTransitionListener(CallbackFor(controller, handler));
}

Ref<System::Collections::IEnumerator> Run(Ref<BuildingController> controller)
{
    Ref<InjectableBehaviour> self(controller.Get());
    // The three fields are filled through this yield; everything below reads the controller on the
    // understanding that injection is done.
    co_yield InjectableBehaviour::Combine4(
        InjectableBehaviour::Inject<LevelStateMachine>(self, controller->levelState),
        InjectableBehaviour::Inject<DynamicFrameRate>(self, controller->frameRateGovernor),
        InjectableBehaviour::Inject<Tarnwell::GridPlane>(self, controller->buildPlane), InjectableBehaviour::Empty());

    // A missing state machine is reported by the injection; the rest of the set-up still runs.
    if (IsAlive(Ref<ME::Object>(controller->levelState.Get())))
        RegisterHandlers(controller, controller->levelState);
    controller->set_useGUILayout(false);
    // Paired with the write of savedTimeScale further down: whatever the steps between do to the
    // time scale, the level goes on with the value kept here.
    controller->SaveTimeScale();
    controller->ApplyQualityTier();
    // Gravity is given in grid terms and converted like a grid position, so a positive value pulls
    // towards lower grid y.
    ME::Physics::set_gravity(GridMath::GridToWorld(0.0f, -controller->gravity));
    ME::RenderSettings::set_ambientIntensity(controller->ambientIntensity);
    BuildingController::DisableRenderer(
        ME::GameObject::Find(Ref<System::String>(System::String::New(BuildingController::kGuideObjectName))));
    BuildingController::DisableRenderer(
        ME::GameObject::Find(Ref<System::String>(System::String::New(BuildingController::kCameraGuideObjectName))));
    ME::Time::set_timeScale(controller->savedTimeScale);
    // The reference stays on the controller, so the object can be reached after it is switched off
    // without another search.
    controller->platformMaterialObject =
        ME::GameObject::Find(Ref<System::String>(System::String::New(BuildingController::kPlatformMaterialObjectName)));
    if (IsAlive(Ref<ME::Object>(controller->platformMaterialObject.Get())))
        controller->platformMaterialObject->SetActive(false);
}

} // namespace Game::LevelSetup
