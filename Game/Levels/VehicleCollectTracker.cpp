/*
 * Counts the entries of this object's own vehicle into zones of the collect kind. After injection
 * the set-up routine attaches one shared handler to the matching zones and remembers them in
 * subscribedZones. An entry event then reaches OnVehicleEntered, which filters by vehicle and adds
 * to the counter. Disabling detaches the handler from the remembered zones.
 */
#include "Game/Levels/VehicleCollectTracker.h"

// Complete for the zones' reflected members.
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// The cast is unchecked, so the argument must be an engine object.
bool IsAlive(System::Object* object)
{
    return MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(static_cast<MirelEngine::Object*>(object)));
}

Ref<System::Collections::IEnumerator> TrackerSetUp(Ref<VehicleCollectTracker> tracker,
                                                   Ref<System::Object> dependencies)
{
    co_yield dependencies;
    tracker->SubscribeToZones();
}
} // namespace

VehicleCollectTracker::VehicleCollectTracker() : InjectableBehaviour(), subscribedZones(ZoneList::New())
{
    onVehicleEntered =
        VehicleEnteredHandler::Bind<&VehicleCollectTracker::OnVehicleEntered>(Ref<VehicleCollectTracker>(this));
}

Ref<Tarnwell::DependencySet> VehicleCollectTracker::DeclareDependencies()
{
    Ref<VehicleCollectTracker> self(this);
    // The vehicle comes from this component's own object, not from injection, and is the one that
    // entry events are compared with.
    vehicle = GetComponent<VehicleBody>();
    Set found = Combine2(Inject<VehicleTriggerZoneList>(self, zones), Inject<CollectCounter>(self, counter));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&TrackerSetUp>(self, found).GetObject());
}

void VehicleCollectTracker::SubscribeToZones()
{
    // A second injection (the object enabled again) starts from no subscriptions.
    UnsubscribeFromZones();
    // A missing or destroyed zone list leaves the array null, and the loop condition then stops
    // before reading a length.
    Ref<VehicleTriggerZoneList::ZoneArray> all = IsAlive(zones.Get()) ? zones->get_Zones() : nullptr;
    for (int32_t i = 0; !all.IsNull() && i < all->GetLength(); ++i)
    {
        Ref<VehicleTriggerZone> zone = (*all)[i];
        if (!IsAlive(zone.Get()) || zone->kind != kCollectKind)
            continue;
        zone->add_VehicleEntered(onVehicleEntered);
        subscribedZones->Add(zone);
    }
}

void VehicleCollectTracker::OnVehicleEntered(Ref<VehicleBody> entered)
{
    // Vehicles are compared by identity. The null test comes first, since a null argument would
    // otherwise equal a vehicle field that is null.
    if (entered.IsNull() || entered.Get() != vehicle.Get() || !IsAlive(counter.Get()))
        return;
    counter->Add();
}

void VehicleCollectTracker::UnsubscribeFromZones()
{
    // Destroyed zones are skipped here but still dropped by the Clear below, after which a second
    // call finds nothing to do.
    for (int32_t i = 0; i < subscribedZones->Count(); ++i)
        if (IsAlive((*subscribedZones)[i].Get()))
            (*subscribedZones)[i]->remove_VehicleEntered(onVehicleEntered);
    subscribedZones->Clear();
}

void VehicleCollectTracker::OnDisableEx()
{
    UnsubscribeFromZones();
}

} // namespace Game
