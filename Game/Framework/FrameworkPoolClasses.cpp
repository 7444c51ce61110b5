#include "Game/Framework/FrameworkClassAreas.h"

#include "Game/Framework/Injection/PrefabInstanceSpawner.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Game/Framework/Objects/Poolable.h"
#include "Game/Framework/Objects/PoolableRef.h"
#include "Game/Framework/Values/KeyedValueList.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
using Mirel::ScriptRuntime::RegisterClass;

void RegisterFrameworkPoolClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Pools, spawning helpers and spawners: the Poolable pool, the game-object helpers' spawn
    // activation, the prefab instance spawner and its small neighbours, the ObjectSpawner pool,
    // poolable references and keyed value lists.
    Mirel::ScriptRuntime::RegisterEnum<SpawnActivation>(image);
    RegisterClass<DestroyHelper>(image);
    RegisterClass<Poolable>(image);
    RegisterClass<PrefabInstanceSpawner>(image);
    RegisterClass<ObjectBox>(image);
    RegisterClass<EmptyBehaviour>(image);
    RegisterClass<FrameworkMarkerAttribute>(image);
    RegisterClass<ObjectSpawner>(image);
    RegisterClass<ObjectSpawner::PrefabPool>(image);
    RegisterClass<PoolableObject>(image);
    RegisterClass<PoolableRefBase>(image);
    Mirel::ScriptRuntime::RegisterGenericClass<KeyedValueList>(image);
}
} // namespace Tarnwell
