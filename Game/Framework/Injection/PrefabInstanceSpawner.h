#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

// A scene component that spawns one prefab under its own transform through the framework's pooled
// instantiation (GameObjectHelpers), at a point of its life chosen by its mode; the prefab's pool
// is filled when the component awakes. Every message does nothing outside play mode. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class PrefabInstanceSpawner : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PrefabInstanceSpawner, MirelEngine::MonoBehaviour, "Tarnwell", "PrefabInstanceSpawner")

    // When enabled and at start; the spawner removes itself at start.
    static constexpr int32_t kSpawnOnEnableOnce = 0;
    // At awake; the spawner removes itself at once.
    static constexpr int32_t kSpawnOnAwake = 2;
    // At awake and whenever enabled afterwards; the copy goes whenever the spawner is disabled.
    static constexpr int32_t kSpawnWhileEnabled = 3;

    MIREL_FIELD(Ref<MirelEngine::GameObject>, prefab);
    MIREL_FIELD(int32_t, mode) = kSpawnOnEnableOnce;
    // Empty keeps the template's name.
    MIREL_FIELD(Ref<System::String>, instanceName);
    MIREL_FIELD(MirelEngine::Vector3, position) = MirelEngine::Vector3{0.0f, 0.0f, 0.0f};
    MIREL_FIELD(MirelEngine::Quaternion, rotation) = MirelEngine::Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, awoken, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void Awake();
    void OnEnable();
    void Start();
    void OnDisable();

    // Spawns the copy unless one is alive or there is no prefab.
    void Spawn();
    MIREL_METHOD(Spawn)

    Ref<MirelEngine::GameObject> get_Instance() const { return instance; }
};

// A box for one reference, to share it by reference.
class ObjectBox final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObjectBox, System::Object, "Tarnwell", "ObjectBox")
    ObjectBox() = default;
    explicit ObjectBox(Ref<System::Object> value) : value(value) {}

    MIREL_FIELD(Ref<System::Object>, value);

    Ref<System::Object> get_Value() const { return value; }
    void set_Value(Ref<System::Object> newValue) { value = newValue; }
    MIREL_METHOD(get_Value)
    MIREL_METHOD(set_Value)
};

// A component that does nothing: a placeholder where a scene needs some script component.
class EmptyBehaviour final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(EmptyBehaviour, MirelEngine::MonoBehaviour, "Tarnwell", "EmptyBehaviour")

    void Awake() {}
    void Start() {}
};

// Marks framework members for tools; nothing in the player reads it.
class FrameworkMarkerAttribute final : public System::Attribute
{
    MIREL_CLASS(FrameworkMarkerAttribute, System::Attribute, "Tarnwell", "FrameworkMarkerAttribute")
};

} // namespace Tarnwell
