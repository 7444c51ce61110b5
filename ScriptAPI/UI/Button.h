#pragma once

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"

// MirelEngine.UI.Button: the canvas UI's push button. Its click event holds the listeners stored
// with the scene and those that code adds; a press calls them while the button is active and
// enabled. Main thread only.
namespace MirelEngine::UI
{

class ButtonClickedEvent final : public SerializedEvent
{
    MIREL_CLASS(ButtonClickedEvent, SerializedEvent, "MirelEngine.UI", "ButtonClickedEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

class Button : public MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Button, MonoBehaviour, "MirelEngine.UI", "Button")
    Button() { m_OnClick = Mirel::ScriptRuntime::New<ButtonClickedEvent>(); }

    MIREL_FIELD_F(Ref<ButtonClickedEvent>, m_OnClick, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);

    Ref<ButtonClickedEvent> get_onClick() { return m_OnClick; }
    void set_onClick(Ref<ButtonClickedEvent> value) { m_OnClick = value; }
    MIREL_METHOD(get_onClick)
    MIREL_METHOD(set_onClick)

    // A click: the listeners run unless the button is inactive or disabled.
    void Press()
    {
        if (!get_isActiveAndEnabled())
            return;
        m_OnClick->Invoke();
    }
    MIREL_METHOD(Press)
};

} // namespace MirelEngine::UI
