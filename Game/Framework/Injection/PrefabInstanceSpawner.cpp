/*
 * Runs the spawn modes through the component's messages. Spawn is the one path to a copy, and its
 * test of `instance` lets several messages ask for it without making two.
 */
#include "Game/Framework/Injection/PrefabInstanceSpawner.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Objects/Poolable.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace Tarnwell
{

void PrefabInstanceSpawner::Spawn()
{
    if (instance || !prefab)
        return;
    instance = GameObjectHelpers::Instantiate(prefab, get_transform(), position, rotation, std::nullopt, instanceName,
                                              SpawnActivation::Active);
}

void PrefabInstanceSpawner::Awake()
{
    if (!MirelEngine::Application::get_isPlaying())
        return;
    Poolable::Preload(prefab);
    // OnEnable spawns in the while-enabled mode only once this is set, so after the pool was
    // filled.
    awoken = true;
    if (mode == kSpawnWhileEnabled)
        Spawn();
    else if (mode == kSpawnOnAwake)
    {
        Spawn();
        MirelEngine::Object::Destroy(Ref<MirelEngine::Object>(this), 0.0f);
    }
}

void PrefabInstanceSpawner::OnEnable()
{
    if (!MirelEngine::Application::get_isPlaying())
        return;
    if (mode == kSpawnOnEnableOnce || (mode == kSpawnWhileEnabled && awoken))
        Spawn();
}

void PrefabInstanceSpawner::Start()
{
    if (!MirelEngine::Application::get_isPlaying() || !get_enabled())
        return;
    // Returns before the self-removal below, so a spawner without a prefab stays on its object,
    // disabled.
    if (!prefab)
    {
        set_enabled(false);
        return;
    }
    if (mode == kSpawnOnEnableOnce)
    {
        // Does nothing if OnEnable already made the copy, which OnDisable leaves alone in this
        // mode.
        Spawn();
        MirelEngine::Object::Destroy(Ref<MirelEngine::Object>(this), 0.0f);
    }
}

void PrefabInstanceSpawner::OnDisable()
{
    if (!MirelEngine::Application::get_isPlaying() || mode != kSpawnWhileEnabled)
        return;
    // Deferred: the spawner is usually disabled because its object is being deactivated, and the
    // engine refuses to destroy or move objects of a hierarchy in the middle of that.
    if (instance)
        GameObjectHelpers::DestroyNextFrame(instance);
    // Cleared at once, so enabling again before the deferred destruction makes a new copy.
    instance = nullptr;
}

} // namespace Tarnwell
