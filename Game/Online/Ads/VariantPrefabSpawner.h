#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The component a spawned variant carries: the value its spawner hands it.

namespace Tarnwell
{
class AdResultReceiver;
} // namespace Tarnwell

namespace Game
{
class VariantChildValue final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(VariantChildValue, MirelEngine::MonoBehaviour, "Game", "VariantChildValue")
    MIREL_FIELD(int32_t, value) = 0;
};
} // namespace Game

// Spawns one of two prefabs under itself once the rewarded-advertisement flow is served: the
// alternate prefab while the flow's rewards are switched on, the default one otherwise, and hands
// the copy's VariantChildValue its childValue. A missing prefab raises ArgumentException (the
// engine's copy), a copy without a VariantChildValue NullReferenceException. Main thread only.
//
// Built with the game (library Game): its service is the game's reward flow.
namespace Tarnwell
{

class VariantPrefabSpawner final : public InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VariantPrefabSpawner, InjectableBehaviour, "Tarnwell", "VariantPrefabSpawner")
    VariantPrefabSpawner() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<AdResultReceiver>, service, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(int32_t, childValue) = 0;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, defaultPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, alternatePrefab);

    Ref<AdResultReceiver> get_Service() { return service; }
    MIREL_METHOD(get_Service)

    // A routine: its first step yields the service's injection, its second spawns.
    Ref<DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // The copy of the chosen prefab, under this object, holding childValue.
    Ref<MirelEngine::GameObject> SpawnVariant();
    MIREL_METHOD(SpawnVariant)
};

} // namespace Tarnwell
