#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"

// Puts the classic kit's input source into the scene: unless one is registered already, a copy of
// the prefab for the editor or for the device, named as the prefab and kept across scene loads
// when asked; then the initializer's own object goes. It runs in Awake, before the scripts that
// read the singleton start. Main thread only.
namespace ClassicGestures
{
using Mirel::ScriptRuntime::Ref;

class ZavodeRererivaInitializer : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ZavodeRererivaInitializer, MirelEngine::MonoBehaviour, "ClassicGestures", "ZavodeRererivaInitializer")

    static constexpr const char* kCreatingLine = "Creating the gesture input source ";

    MIREL_FIELD(Ref<MirelEngine::GameObject>, editorPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, devicePrefab);
    MIREL_FIELD(bool, makePersistent) = true;

    // An unset prefab fails the instantiation (ArgumentException), which the engine logs.
    void Awake();
};

} // namespace ClassicGestures
