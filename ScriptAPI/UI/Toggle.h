#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"

// MirelEngine.UI.Toggle: the canvas UI's check box. Its on state is stored with the scene; a change
// of it, from code or from a press, calls the value-changed listeners with the new state. Setting
// the state it already has calls nobody. Main thread only.
namespace MirelEngine::UI
{

class ToggleEvent final : public SerializedEventT<bool>
{
    MIREL_CLASS(ToggleEvent, SerializedEventT<bool>, "MirelEngine.UI", "ToggleEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

class Toggle : public MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Toggle, MonoBehaviour, "MirelEngine.UI", "Toggle")
    Toggle() { onValueChanged = Mirel::ScriptRuntime::New<ToggleEvent>(); }

    MIREL_FIELD_F(bool, m_IsOn, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = true;
    MIREL_FIELD(Ref<ToggleEvent>, onValueChanged);

    bool get_isOn() const { return m_IsOn; }
    void set_isOn(bool value)
    {
        if (m_IsOn == value)
            return;
        m_IsOn = value;
        onValueChanged->Invoke(m_IsOn);
    }
    MIREL_METHOD(get_isOn)
    MIREL_METHOD(set_isOn)

    // A click flips the state, unless the toggle is inactive or disabled.
    void Press()
    {
        if (!get_isActiveAndEnabled())
            return;
        set_isOn(!m_IsOn);
    }
    MIREL_METHOD(Press)
};

} // namespace MirelEngine::UI
