#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

// The vehicles' small holders: a tuning value the game's screens read, the marker a vehicle's
// parts carry, and the vehicle screens' button that does nothing of its own. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One tuning value as the scene stores it: what it tunes, the text it is shown with, and the
// factor it applies (1 leaves the tuned value as it is).
class VehicleTuningValue final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleTuningValue, System::Object, "Game", "VehicleTuningValue")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    VehicleTuningValue() = default;

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, label);
    MIREL_FIELD(float, factor) = 1.0f;
};

// Marks the objects of a vehicle prefab (placed on its root); no state.
class VehicleMarker : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(VehicleMarker, MirelEngine::MonoBehaviour, "Game", "VehicleMarker")

    void Awake() {}
    void Start() {}
    MIREL_METHOD(Awake)
    MIREL_METHOD(Start)
};

// A button of the vehicle screens whose click the screen handles elsewhere.
class VehicleButton : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VehicleButton, Tarnwell::CachedComponentBehaviour, "Game", "VehicleButton")
    VehicleButton() : CachedComponentBehaviour() {}

    void OnClick() override {}
    MIREL_METHOD(OnClick)
};

} // namespace Game
