/*
 * Subscribes one shared handler to the live zones of the wanted kind once the zone list has been
 * injected, and turns a reported entry of Target into a new record on Processor. Attaching has to
 * follow the dependency yield, because it reads the injected list.
 */
#include "Game/Levels/Run/TriggerResultSource.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"

namespace Game::Online
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> TriggerSourceSteps(Ref<TriggerResultSource> source, Ref<System::Object> dependencies)
{
    co_yield dependencies;
    source->AttachToTriggers();
}

bool Alive(ME::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object));
}
} // namespace

TriggerResultSource::TriggerResultSource() : ResultSourceBehaviour()
{
    onHit = VehicleEnteredHandler::Bind<&TriggerResultSource::OnHit>(Ref<TriggerResultSource>(this));
}

Ref<Tarnwell::DependencySet> TriggerResultSource::DeclareDependencies()
{
    Ref<TriggerResultSource> self(this);
    Ref<Tarnwell::DependencySet> set = Combine1(Inject<VehicleTriggerZoneList>(self, Triggers));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&TriggerSourceSteps>(self, set).GetObject());
}

void TriggerResultSource::AttachToTriggers()
{
    if (!Alive(Triggers.Get()))
        return;
    Ref<VehicleTriggerZoneList::ZoneArray> zones = Triggers->get_Zones();
    // A missing array counts as length 0, so nothing is subscribed.
    const int32_t count = zones.IsNull() ? 0 : zones->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<VehicleTriggerZone> zone = (*zones)[i];
        if (Alive(zone.Get()) && zone->kind == kTriggerKind)
            zone->add_VehicleEntered(onHit);
    }
}

void TriggerResultSource::OnHit(Ref<VehicleBody> body)
{
    // Zones report whichever vehicle enters, so the others are dropped here.
    if (!ME::EngineObjectEquals(Ref<ME::Object>(body.Get()), Target))
        return;
    // Processor is not among the injected dependencies, so it is checked at each hit; without a
    // live one the hit leaves no record.
    if (!Alive(Processor.Get()))
        return;
    // The value is read at the moment of the hit, not when the handler was attached.
    Processor->AddRecord(SR::New<Levels::ResultRecord>(Levels::ResultRecord::kValueKind, Processor->get_CurrentValue()));
}

} // namespace Game::Online
