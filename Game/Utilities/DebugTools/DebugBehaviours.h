#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

// Small developers' behaviours: a gizmo that marks its position with a cross, a toggle that can
// switch another behaviour on only while the debug tools are enabled, a behaviour that shows the
// running time and logs an error on demand, and a panel of buttons that each place a copy of a
// prefab. Main thread.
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

} // namespace Game
