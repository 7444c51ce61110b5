#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"

// Objects that exist once for the whole run and survive scene loads, while every scene stays
// playable on its own: each scene carries a factory listing the prefabs, and a factory makes a
// prefab's instance only when no active object of the instance's name exists yet. The instances
// carry bracketed names ("[Audio]"), which is what lets a later scene's factory find them by a
// global name search. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// The marker of an object kept across scene loads: at start it keeps its game object and, unless
// told not to, gives it the bracketed name. Placed on the factories' prefabs or on objects by hand.
class PersistentObject final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PersistentObject, MirelEngine::MonoBehaviour, "Tarnwell", "PersistentObject")

    MIREL_FIELD(bool, useBracketedName) = true;

    void Start();
};

class PersistentSingletonFactory final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PersistentSingletonFactory, MirelEngine::MonoBehaviour, "Tarnwell",
                                    "PersistentSingletonFactory")

    using PrefabArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::GameObject>>;

    static constexpr const char* kComponentMenuPath = "Tarnwell/Persistent Singleton Factory";
    // A name that starts with the prefix is taken as bracketed already.
    static constexpr const char* kNamePrefix = "[";
    static constexpr const char* kNameSuffix = "]";
    // Followed by the factory's game object name.
    static constexpr const char* kEmptySlotWarning = "PersistentSingletonFactory: an empty prefab slot on ";

    // A new factory lists one empty slot.
    PersistentSingletonFactory();

    MIREL_FIELD(Ref<PrefabArray>, prefabs);
    // This factory has gone through its list; a factory spawns once.
    MIREL_FIELD_F(bool, spawned, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // The name unchanged when it starts with the prefix, else prefix, name and suffix.
    static Ref<System::String> BracketedName(Ref<MirelEngine::GameObject> gameObject);
    // The name the prefab's instance gets: the plain name when its PersistentObject asks for no
    // brackets, the bracketed name otherwise.
    static Ref<System::String> InstanceName(Ref<MirelEngine::GameObject> prefab);
    // Makes the instance of each listed prefab that is not there yet; later calls do nothing.
    void SpawnAll();
    // SpawnAll on every factory of the loaded scenes, in the engine's order.
    static void SpawnAllInScene();
    MIREL_METHOD(BracketedName)
    MIREL_METHOD(InstanceName)
    MIREL_METHOD(SpawnAll)
    MIREL_METHOD(SpawnAllInScene)

    void Start();

private:
    void Spawn(Ref<MirelEngine::GameObject> prefab);
};

} // namespace Tarnwell
