/*
 * Hooks called on the recording script append their names to one list, which a test drains as a
 * string to check what ran and in which order. The suite hands the registration function to
 * OpenAssemblies before its tests add either script to an object.
 */
#pragma once

#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Run/VehicleStepBehaviour.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Physics/BoxCollider.h"

#include <string>

// The vehicle-step suites' own scripts, in "VehicleStepTests.dll": a step behaviour that records
// its hooks, and a score evaluator that needs nothing, so a test sets its result by hand.
namespace vehicle_test
{

using RecordingVehicleStepBase = Game::VehicleStepBehaviour<MirelEngine::BoxCollider>;

class RecordingVehicleStep final : public RecordingVehicleStepBase
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RecordingVehicleStep, RecordingVehicleStepBase, "VehicleStepTests",
                                    "RecordingVehicleStep")
    RecordingVehicleStep() : RecordingVehicleStepBase() { calls = Calls::New(); }

    using Calls = System::Collections::Generic::List<Mirel::ScriptRuntime::Ref<System::String>>;
    // Created in the constructor, so recording and draining need no null check.
    MIREL_FIELD(Mirel::ScriptRuntime::Ref<Calls>, calls);

    // An undecided step records "running" before "intact"; once the destruction trigger is set
    // only "running" remains, and after Won or Failed neither.
    void OnIntactStep() override { Record("intact"); }
    void OnRunningStep() override { Record("running"); }
    void OnSubscribed() override { Record("subscribed"); }
    MIREL_METHOD(OnIntactStep)
    MIREL_METHOD(OnRunningStep)
    MIREL_METHOD(OnSubscribed)

    // The hooks so far, space-separated, and forgets them.
    std::string Take()
    {
        std::string text;
        // The space precedes every entry but the first: two hooks give "running intact", none
        // gives an empty string.
        for (const Mirel::ScriptRuntime::Ref<System::String>& call : *calls)
            text += (text.empty() ? "" : " ") + call->ToUTF8();
        calls->Clear();
        return text;
    }

private:
    void Record(const char* hook) { calls->Add(Mirel::ScriptRuntime::Ref<System::String>(System::String::New(hook))); }
};

class IdleScoreEvaluator final : public Game::ScoreEvaluator
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(IdleScoreEvaluator, Game::ScoreEvaluator, "VehicleStepTests",
                                    "IdleScoreEvaluator")
    IdleScoreEvaluator() : ScoreEvaluator() {}

    // The empty set asks injection for nothing, so this evaluator needs no other scripts on the
    // level.
    Mirel::ScriptRuntime::Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// A script class added for these suites needs its own line here.
inline void RegisterVehicleStepTestClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<RecordingVehicleStep>(image);
    Mirel::ScriptRuntime::RegisterClass<IdleScoreEvaluator>(image);
}

} // namespace vehicle_test
