#pragma once

#include "Game/Levels/Run/VehicleTriggerZone.h"
#include "Game/Progress/LevelResultProcessor.h"

#include <cstdint>

// Turns hits of the level's kind-1 triggers by its target into result records: each such hit adds
// a record holding the processor's current value. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class TriggerResultSource : public Levels::ResultSourceBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TriggerResultSource, Levels::ResultSourceBehaviour, "Game.Online",
                                    "TriggerResultSource")
    TriggerResultSource();

    static constexpr int32_t kTriggerKind = 1;

    MIREL_FIELD(Ref<MirelEngine::Object>, Target);
    MIREL_FIELD(Ref<Levels::LevelResultProcessor>, Processor);
    MIREL_FIELD_F(Ref<VehicleTriggerZoneList>, Triggers, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VehicleEnteredHandler>, onHit, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void AttachToTriggers();
    void OnHit(Ref<VehicleBody> body);
    MIREL_METHOD(AttachToTriggers)
    MIREL_METHOD(OnHit)
};

} // namespace Game::Online
