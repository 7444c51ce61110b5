#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/PrefsValue.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

// Small developers' behaviours: a gizmo that marks its position with a cross, a toggle that can
// switch another behaviour on only while the debug tools are enabled, a behaviour that shows the
// running time and logs an error on demand, a panel of buttons that each place a copy of a prefab,
// and an on/off switch kept in the player preferences whose changes are written through, logged
// and announced. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class CrossMarkerGizmo final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(CrossMarkerGizmo, MirelEngine::MonoBehaviour, "Game", "CrossMarkerGizmo")
    // Red plus the engine's yellow, unclamped.
    static constexpr MirelEngine::Color kColour{2.0f, 0.92156863f, 0.015686275f, 2.0f};
    void OnDrawGizmos();
};

class DebugOnlyToggle final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(DebugOnlyToggle, MirelEngine::MonoBehaviour, "Game", "DebugOnlyToggle")
    MIREL_FIELD(Ref<MirelEngine::Behaviour>, target);
    // An enabled target goes off; a disabled one comes on only while the debug tools are enabled.
    void Toggle();
    // The two entry points a scene wires (a button's click and a message).
    void OnClick() { Toggle(); }
    void ToggleTarget() { Toggle(); }
    MIREL_METHOD(Toggle)
    MIREL_METHOD(OnClick)
    MIREL_METHOD(ToggleTarget)
};

class ErrorLogTest final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ErrorLogTest, MirelEngine::MonoBehaviour, "Game", "ErrorLogTest")
    static constexpr const char* kTimeFormat = "Time: {0:F1}";
    static constexpr const char* kButtonCaption = "Log an error";
    static constexpr const char* kErrorText = "ErrorLogTest: an error on request";
    void OnGUI();
};

// One button per prefab, the first half in a left column and the rest in a right one; a press
// places a copy at (0, 2, 0).
class PrefabSpawnPanel final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PrefabSpawnPanel, MirelEngine::MonoBehaviour, "Game", "PrefabSpawnPanel")
    using PrefabArray = Mirel::ScriptRuntime::ManagedArray<Ref<MirelEngine::GameObject>>;
    static constexpr float kButtonWidth = 100.0f;
    static constexpr float kButtonHeight = 20.0f;
    static constexpr float kTop = 10.0f;
    static constexpr float kStep = 30.0f;
    static constexpr float kLeft = 10.0f;
    static constexpr float kRightInset = 120.0f;
    static constexpr MirelEngine::Color kTint{1.0f, 0.75f, 0.5f, 1.0f};
    MIREL_FIELD(Ref<PrefabArray>, prefabs);
    void OnGUI();
};

class PrefsSwitch final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(PrefsSwitch, Tarnwell::InjectableBehaviour, "Game", "PrefsSwitch")
    using ChangedHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;
    static constexpr const char* kPrefKey = "PrefsSwitchOn";
    static constexpr const char* kLogText = "PrefsSwitch: ";

    MIREL_FIELD(bool, isOn) = false;
    MIREL_FIELD(Ref<Persistence::PrefsBool>, pref);
    MIREL_FIELD_F(Ref<ChangedHandler>, changed, Mirel::ScriptRuntime::kFieldPrivate);

    // The preference (stored as false when missing) and its value.
    void Init();
    bool IsOn() override { return isOn; }
    // Nothing for the current value; otherwise stores, saves, logs and announces the new one.
    void Set(bool value);
    void Notify();
    void add_changed(Ref<ChangedHandler> handler);
    void remove_changed(Ref<ChangedHandler> handler);
    MIREL_METHOD(Init)
    MIREL_METHOD(Set)
    MIREL_METHOD(Notify)
    MIREL_METHOD(add_changed)
    MIREL_METHOD(remove_changed)

    // The switch starts from the stored preference when its dependencies are declared.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
