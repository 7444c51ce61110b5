#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Levels/Run/VehicleTriggerZone.h"

// Counts the collectable zones (kind 3) its own vehicle passes into the run's CollectCounter. It
// sits on the vehicle's body object beside its VehicleBody; zones announce every vehicle, so the
// handler drops the others. Main thread.

namespace Game
{
class CollectCounter;
class VehicleBody;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VehicleCollectTracker : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleCollectTracker, Tarnwell::InjectableBehaviour, "Game",
                                    "VehicleCollectTracker")
    VehicleCollectTracker();

    using ZoneList = System::Collections::Generic::List<Ref<VehicleTriggerZone>>;

    static constexpr int32_t kCollectKind = 3;

    MIREL_FIELD(Ref<VehicleBody>, vehicle);
    MIREL_FIELD(Ref<VehicleTriggerZoneList>, zones);
    MIREL_FIELD(Ref<CollectCounter>, counter);
    // Made once, so that the zones find it again to remove it.
    MIREL_FIELD_F(Ref<VehicleEnteredHandler>, onVehicleEntered, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ZoneList>, subscribedZones, Mirel::ScriptRuntime::kFieldPrivate);

    // The vehicle of this object, the zone set and the counter.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // While enabled: the events of the kind-3 zones.
    void OnEnableEx() override;
    void SubscribeToZones();
    MIREL_METHOD(SubscribeToZones)
    void OnVehicleEntered(Ref<VehicleBody> entered);
    MIREL_METHOD(OnVehicleEntered)
    void OnDisableEx() override;

private:
    void UnsubscribeFromZones();
};

} // namespace Game
