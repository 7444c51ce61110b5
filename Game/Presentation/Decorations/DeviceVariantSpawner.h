#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// Creates, when it starts, one copy of one of two prefabs at its own world position with the
// identity rotation and no parent: the low-end prefab on the device class the game treats as the
// least capable (1), the default one on every other. The copy is not kept. A missing prefab for
// the class raises the engine's ArgumentException. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class DeviceVariantSpawner : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DeviceVariantSpawner, MirelEngine::MonoBehaviour, "Game", "DeviceVariantSpawner")

    static constexpr int32_t kLowEndDeviceClass = 1;

    MIREL_FIELD(Ref<MirelEngine::Object>, defaultPrefab);
    MIREL_FIELD(Ref<MirelEngine::Object>, lowEndPrefab);

    void Start();
    MIREL_METHOD(Start)
};

} // namespace Game
