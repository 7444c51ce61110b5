/*
 * Turns the injected reward service into a spawned object: the dependency routine waits for the
 * injection, then copies the prefab that the service's switch selects.
 */
#include "Game/Online/Ads/VariantPrefabSpawner.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Transform.h"
#include "Game/Online/Ads/AdResultReceiver.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::Collections::IEnumerator> DeclareSpawnerDependencies(Ref<VariantPrefabSpawner> spawner,
                                                                 Ref<System::Object> dependencies)
{
    // The spawn has to follow this yield, because SpawnVariant reads the service field without a
    // null check.
    co_yield dependencies;
    spawner->SpawnVariant();
}
} // namespace

Ref<DependencySet> VariantPrefabSpawner::DeclareDependencies()
{
    Ref<VariantPrefabSpawner> self(this);
    Ref<DependencySet> set = Combine2(Empty(), Inject<AdResultReceiver>(self, service));
    return Ref<DependencySet>(SR::MakeEnumerable<&DeclareSpawnerDependencies>(self, AsRoutineStep(set)).GetObject());
}

Ref<MirelEngine::GameObject> VariantPrefabSpawner::SpawnVariant()
{
    Ref<MirelEngine::GameObject> prefab = service->autoTrigger ? alternatePrefab : defaultPrefab;
    // Parent and value are set on the copy, so the prefab keeps its own, and a further call spawns
    // a further object.
    Ref<MirelEngine::GameObject> copy = MirelEngine::Object::Instantiate(prefab);
    copy->get_transform()->set_parent(get_transform());
    copy->GetComponent<Game::VariantChildValue>()->value = childValue;
    return copy;
}

} // namespace Tarnwell
