#pragma once

#include "Game/Bridge/SavedBridges/PartRecordComparer.h"
#include "Game/Persistence/SaveModel.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// The level set-up: the building controller's start routine and its registrations in the level's flow.

namespace System::Collections
{
class IEnumerator;
}

// The level set-up: the building controller's start routine, which wires the controller into the
// level's flow and gives the scene the level's gravity, ambient light and time scale. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BuildingController;
class LevelStateMachine;

namespace LevelSetup
{
// The controller's four reactions to the level's transitions.
enum class Handler : uint8_t
{
    TakeSnapshot,
    RestoreSnapshot,
    StartSimulation,
    StopSimulation,
};

struct Registration
{
    int32_t from;
    int32_t to;
    Handler handler;
    int32_t priority;
};

// The controller's registrations, in the order they are made: the bridge is copied before a run
// or an overlay leaves building, rebuilt as copied whenever building or a run begins, simulated
// during a run and the overlay, and stopped before each of those starts and when building resumes,
// from a pause too.
inline constexpr int32_t kRegistrationCount = 29;
extern const Registration kRegistrations[kRegistrationCount];

// First resume: the controller's level state machine, frame-rate governor and building plane,
// with the empty base set. Second: the handlers are registered (when the state machine was
// found), the GUI layout pass is switched off, the time scale kept, the quality tier applied, the
// engine's gravity and the ambient intensity set, the two guide objects' renderers disabled, the
// time scale restored, and the platform switch object found and deactivated.
Ref<System::Collections::IEnumerator> Run(Ref<BuildingController> controller);
// Every registration on the state machine; and the removal of all four handlers.
void RegisterHandlers(Ref<BuildingController> controller, Ref<LevelStateMachine> machine);
void RemoveHandlers(Ref<BuildingController> controller, Ref<LevelStateMachine> machine);
} // namespace LevelSetup

// The controller's searches over part records: a candidate matches when it equals the captured
// record.
class CapturedRecordMatch final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CapturedRecordMatch, System::Object, "Game", "CapturedRecordMatch")
    CapturedRecordMatch() = default;
    explicit CapturedRecordMatch(Ref<Persistence::BridgePartRecord> captured) : record(captured) {}

    MIREL_FIELD(Ref<Persistence::BridgePartRecord>, record);

    bool Matches(Ref<Persistence::BridgePartRecord> candidate) { return PartRecordComparer::RecordsEqual(candidate, record); }
    MIREL_METHOD(Matches)
};

} // namespace Game
