#pragma once

#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/UI/EventSystem/PointerInputModule.h"

// MirelEngine.EventSystems.TouchInputModule ("Event/Touch Input Module"): the older touch-only
// module, kept for old scenes (kObsoleteNote). Touches are always supported here, so it never
// fakes them from the mouse. Main thread only.
namespace MirelEngine::EventSystems
{

class TouchInputModule : public PointerInputModule
{
    MIREL_CLASS(TouchInputModule, PointerInputModule, "MirelEngine.EventSystems", "TouchInputModule")

    static constexpr const char* kObsoleteNote =
        "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.";

    MIREL_FIELD_F(Vector2, m_LastMousePosition, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute){0.0f, 0.0f};
    MIREL_FIELD_F(Vector2, m_MousePosition, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute){0.0f, 0.0f};
    MIREL_FIELD_F(bool, m_ForceModuleActive, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_AllowActivationOnStandalone">) = false;

    bool get_forceModuleActive() { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    // Kept for old callers: the same field as forceModuleActive.
    bool get_allowActivationOnStandalone() { return m_ForceModuleActive; }
    void set_allowActivationOnStandalone(bool value) { m_ForceModuleActive = value; }
    // True when touch is not supported (never on this platform).
    static bool UseFakeInput();
    MIREL_METHOD(get_forceModuleActive)
    MIREL_METHOD(set_forceModuleActive)
    MIREL_METHOD(get_allowActivationOnStandalone)
    MIREL_METHOD(set_allowActivationOnStandalone)
    MIREL_METHOD(UseFakeInput)

    void UpdateModule() override;
    bool IsModuleSupported() override;
    bool ShouldActivateModule() override;
    void DeactivateModule() override;
    void Process() override;
    Ref<System::String> ToString() override;
    // The mouse's left button as touch 0.
    void FakeTouches();
    MIREL_METHOD(UpdateModule)
    MIREL_METHOD(IsModuleSupported)
    MIREL_METHOD(ShouldActivateModule)
    MIREL_METHOD(DeactivateModule)
    MIREL_METHOD(Process)
    MIREL_METHOD(ToString)
    MIREL_METHOD(FakeTouches)
};

} // namespace MirelEngine::EventSystems
