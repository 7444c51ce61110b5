/*
 * Keeps two tallies, destroyed units and bonuses, and turns them into points when asked. Broken
 * links arrive through the building controller's event, while destroyed objects and bonuses come
 * in as direct calls. Each gain updates its tally before anyone is told, so listeners that read
 * the score back see the new total. A vehicle spawn clears both tallies and picks the vehicle that
 * link distances are measured from.
 */
#include "Game/Levels/Run/DestructionScore.h"

#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// Waits for the three services, then subscribes.
Ref<System::Collections::IEnumerator> DeclareScoreDependencies(Ref<DestructionScore> score,
                                                               Ref<System::Object> dependencies)
{
    co_yield dependencies;
    score->SubscribeToRun();
}
} // namespace

DestructionScore::DestructionScore() : InjectableBehaviour()
{
    Ref<DestructionScore> self(this);
    // Bound once and kept, so that OnDisableEx removes the same delegates that SubscribeToRun
    // added.
    onLinkBroken = LinkBrokenHandler::Bind<&DestructionScore::OnLinkBroken>(self);
    onVehiclesSpawned = SpawnedVehiclesHandler::Bind<&DestructionScore::OnVehiclesSpawned>(self);
}

Ref<Tarnwell::DependencySet> DestructionScore::DeclareDependencies()
{
    Ref<DestructionScore> self(this);
    Ref<Tarnwell::DependencySet> set = Combine3(Inject<BuildingController>(self, buildingController),
                                                Inject<IVehiclesSpawnedSource>(self, vehicleRegistry),
                                                Inject<LevelStateMachine>(self, levelStateMachine));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareScoreDependencies>(self, set).GetObject());
}

void DestructionScore::SubscribeToRun()
{
    // Required: a missing one is reported by the injection and leaves its subscription out.
    if (!buildingController.IsNull())
        buildingController->add_LinkBroken(onLinkBroken);
    if (!vehicleRegistry.IsNull())
        vehicleRegistry->add_VehiclesSpawned(onVehiclesSpawned);
    ResetCounters();
}

void DestructionScore::OnDisableEx()
{
    if (IsAlive(Ref<ME::Object>(buildingController.Get())))
        buildingController->remove_LinkBroken(onLinkBroken);
    if (!vehicleRegistry.IsNull())
        vehicleRegistry->remove_VehiclesSpawned(onVehiclesSpawned);
}

void DestructionScore::ResetCounters()
{
    destroyedUnits = 0;
    bonusCount = 0;
    referenceVehicle = nullptr;
    NotifyChanged();
}

void DestructionScore::OnVehiclesSpawned(Ref<SpawnedVehicleList> vehicles)
{
    ResetCounters();
    // The reset has just dropped the old reference, so a spawn takes its own first entry. With an
    // empty or null list none is held, and broken links then score 0 units.
    if (referenceVehicle.IsNull() && !vehicles.IsNull() && vehicles->Count() > 0)
        referenceVehicle = (*vehicles)[0];
}

float DestructionScore::GetDistanceFactor(Ref<BridgeLink> link)
{
    if (!IsAlive(Ref<ME::Object>(referenceVehicle.Get())))
        return 0.0f;
    const float distance =
        ME::Vector3Distance(link->get_transform()->get_position(), referenceVehicle->get_transform()->get_position());
    // With the default tuning, a distance of 45 lies halfway between 30 and 60, so t is 0.5 and
    // the factor 0.6.
    const float t = ME::MathfInverseLerp(nearDistance, farDistance, distance);
    return ME::MathfLerp(nearFactor, farFactor, t);
}

void DestructionScore::OnLinkBroken(Ref<BridgeLink> link)
{
    // Stays 1 for a material without a case below.
    int32_t materialFactor = 1;
    switch (link->material)
    {
    case PartMaterial::Basic:
        materialFactor = basicFactor;
        break;
    case PartMaterial::Reinforced:
        materialFactor = reinforcedFactor;
        break;
    case PartMaterial::Cable:
        materialFactor = cableFactor;
        break;
    default:
        break;
    }
    // With a material factor of 1, a link of length 4 at distance factor 0.6 gives 2.4, hence 2
    // units; one of length 2 at factor 0.2 gives 0.4 and so 0 units.
    const int32_t units =
        ME::MathfRoundToInt(float(materialFactor) * link->GetCurrentLength() * GetDistanceFactor(link));
    destroyedUnits += units;
    PointsGained.Raise(units);
    NotifyChanged();
}

void DestructionScore::AddBonus()
{
    // Counted apart from destroyedUnits, so pointsPerUnit does not multiply a bonus.
    bonusCount += 1;
    PointsGained.Raise(bonusPoints);
    NotifyChanged();
}

void DestructionScore::AddDestroyedObject(Ref<System::String> identifier, int32_t units, ME::Vector3 position)
{
    // A missing state machine counts as not driving, and the object is dropped without any event.
    if (levelStateMachine.IsNull() || levelStateMachine->GetState() != static_cast<int32_t>(LevelState::Driving))
        return;
    destroyedUnits += units;
    NotifyChanged();
    // With the default of 20 points per unit, an object of 5 units adds 5 to the tally and
    // announces 100 points.
    const int32_t points = units * pointsPerUnit;
    ObjectDestroyed.Raise(identifier, points, position);
    PointsGained.Raise(points);
}

int32_t DestructionScore::GetUnitPoints()
{
    // Bonuses are left out here; GetBonusPoints gives them separately.
    return ME::MathfRoundToInt(float(destroyedUnits) * float(pointsPerUnit));
}

} // namespace Game
