/*
 * Rebuilds the zone subscriptions on each enable and removes them on disable, and adds to the
 * counter when a subscribed zone reports this object's own vehicle. The list of subscribed zones
 * records where the handler was added, so removal does not depend on the injected zone list.
 */
#include "Game/Levels/Run/VehicleCollectTracker.h"

// Complete for the zones' reflected members.
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "ScriptAPI/Core/Object.h"
#include "Game/Levels/Run/CollectCounter.h"

namespace Game
{
VehicleCollectTracker::VehicleCollectTracker() : InjectableBehaviour(), subscribedZones(ZoneList::New())
{
    onVehicleEntered =
        VehicleEnteredHandler::Bind<&VehicleCollectTracker::OnVehicleEntered>(Ref<VehicleCollectTracker>(this));
}

Ref<Tarnwell::DependencySet> VehicleCollectTracker::DeclareDependencies()
{
    Ref<VehicleCollectTracker> self(this);
    vehicle = GetComponent<VehicleBody>();
    return Combine2(Inject<VehicleTriggerZoneList>(self, zones), Inject<CollectCounter>(self, counter));
}

// On every enable, not once after the injection: the injection does not run again when the object
// is enabled again, and the subscriptions went with the disable.
void VehicleCollectTracker::OnEnableEx()
{
    SubscribeToZones();
}

void VehicleCollectTracker::SubscribeToZones()
{
    // Makes the call repeatable: without it a second call could leave the handler on a zone twice
    // and count one entry double.
    UnsubscribeFromZones();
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
    // The null test is needed beside the comparison, since a null argument would equal an unset
    // vehicle.
    if (entered.IsNull() || entered.Get() != vehicle.Get() || !IsAlive(counter.Get()))
        return;
    counter->Add();
}

void VehicleCollectTracker::UnsubscribeFromZones()
{
    // Zones destroyed in the meantime are skipped, but their entries still go with the Clear.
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
