#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The driving input's on-screen buttons: four virtual buttons, each only a pressed flag that the
// button holders of the driving screen set and clear and the driving input reads. The service
// makes them with itself and never replaces them. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VirtualButton final : public System::Object
{
    MIREL_CLASS(VirtualButton, System::Object, "Game", "VirtualButton")

    MIREL_FIELD(bool, pressed) = false;
};

class DriveInputService : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DriveInputService, Tarnwell::InjectableBehaviour, "Game", "DriveInputService")
    DriveInputService();

    // --- The buttons, in this order ---
    MIREL_FIELD_F(Ref<VirtualButton>, verticalPositive, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VirtualButton>, verticalNegative, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VirtualButton>, horizontalPositive, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<VirtualButton>, horizontalNegative, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<VirtualButton> get_VerticalPositive() { return verticalPositive; }
    Ref<VirtualButton> get_VerticalNegative() { return verticalNegative; }
    Ref<VirtualButton> get_HorizontalPositive() { return horizontalPositive; }
    Ref<VirtualButton> get_HorizontalNegative() { return horizontalNegative; }
    MIREL_METHOD(get_VerticalPositive)
    MIREL_METHOD(get_VerticalNegative)
    MIREL_METHOD(get_HorizontalPositive)
    MIREL_METHOD(get_HorizontalNegative)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
