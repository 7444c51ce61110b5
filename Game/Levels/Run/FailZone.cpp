#include "Game/Levels/Run/FailZone.h"

#include "Game/GameNames.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Vehicles/VehicleBody.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return System::String::New(text);
}
} // namespace

Ref<Tarnwell::DependencySet> FailZone::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<ScoreEvaluator>(self, evaluator), Inject<LevelStateMachine>(self, stateMachine));
}

void FailZone::OnTriggerEnter(Ref<ME::Collider> other)
{
    if (triggered || !ME::EngineObjectIsAlive(Ref<ME::Object>(other.Get())))
        return;
    Ref<ME::GameObject> object = other->get_gameObject();
    if (object->get_layer() != ME::LayerMask::NameToLayer(Text(GameNames::kFailZoneLayerName)) ||
        System::String::Equals(object->get_tag(), Text(GameNames::kFailZoneIgnoredTag)))
        return;
    if (evaluator.IsNull() || evaluator->HasResult())
        return;
    Invoke(Text(GameNames::kFailZoneMethodName), failDelay);
    triggered = true;
}

void FailZone::FailRun()
{
    if (!evaluator.IsNull() && !evaluator->HasResult())
        evaluator->Fail();
}

void FailZone::Update()
{
    if (evaluator.IsNull() || !evaluator->HasResult() ||
        !ME::EngineObjectIsAlive(Ref<ME::Object>(evaluator->vehicleRegistry.Get())))
        return;
    Ref<VehicleList> vehicles = evaluator->vehicleRegistry->vehicles;
    if (vehicles.IsNull())
        return;
    const float floor = GetFloorHeight();
    for (int32_t i = 0; i < vehicles->Count(); ++i)
    {
        Ref<VehicleBody> vehicle = (*vehicles)[i];
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(vehicle.Get())))
            continue;
        Ref<ME::Transform> transform = vehicle->get_transform();
        if (transform->get_position().y >= floor)
            continue;
        // The whole vehicle, wheels and loose parts under its root with it.
        Ref<ME::GameObject> root = transform->get_root()->get_gameObject();
        if (root->get_activeSelf())
            root->SetActive(false);
    }
}

float FailZone::GetFloorHeight()
{
    Ref<ME::Collider> zone = GetComponent<ME::Collider>();
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(zone.Get())) && zone->get_enabled())
        return zone->get_bounds().BoundsGetMin().y;
    return get_transform()->get_position().y;
}

void FailZone::OnDependenciesChanged()
{
    // Only the state's changes count: the evaluator also tells of every stunt and every part
    // destroyed, and a vehicle falling into the zone may well break the bridge on its way.
    if (!DidChange(stateMachine))
        return;
    CancelInvoke();
    if (stateMachine->GetState() == static_cast<int32_t>(LevelState::Driving))
        triggered = false;
}

void FailZone::OnDestroyEx()
{
    // A fail scheduled in this scene must not reach the next one.
    CancelInvoke();
}

} // namespace Game
