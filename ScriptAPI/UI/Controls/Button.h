#pragma once

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/UI/Controls/Selectable.h"

// MirelEngine.UI.Button ("UI/Button"): the canvas UI's push button. Its click event holds the
// listeners stored with the scene and those that code adds; a left click or a submit calls them
// while the button is active and interactable. After a submit it shows Pressed for its fade time
// and then falls back to the stored state. Main thread only.
namespace MirelEngine::UI
{

class ClickEvent final : public SerializedEvent
{
    MIREL_CLASS(ClickEvent, SerializedEvent, "MirelEngine.UI", "ClickEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

class Button : public Selectable, public EventSystems::IPointerClickHandler, public EventSystems::ISubmitHandler
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Button, Selectable, "MirelEngine.UI", "Button")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Button", 30>)
    MIREL_IMPLEMENTS(EventSystems::IPointerClickHandler)
    MIREL_IMPLEMENTS(EventSystems::ISubmitHandler)
    using Enumerator = System::Collections::IEnumerator;
    Button() { m_OnClick = Mirel::ScriptRuntime::New<ClickEvent>(); }

    MIREL_FIELD_F(Ref<ClickEvent>, m_OnClick, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"onClick">);

    Ref<ClickEvent> get_onClick() { return m_OnClick; }
    void set_onClick(Ref<ClickEvent> value) { m_OnClick = value; }
    MIREL_METHOD(get_onClick)
    MIREL_METHOD(set_onClick)

    // Left button only.
    void OnPointerClick(Ref<PointerEventData> eventData) override;
    // Clicks, then shows Pressed and falls back after the fade time of unscaled time.
    void OnSubmit(Ref<SystemEventData> eventData) override;
    MIREL_METHOD(OnPointerClick)
    MIREL_METHOD(OnSubmit)

private:
    void PerformClick();
    // The fall-back after a submit; a fade of 0 or less falls back at once.
    static Ref<Enumerator> ReleaseAfterSubmit(Ref<Button> button);
};

} // namespace MirelEngine::UI
