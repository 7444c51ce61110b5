#pragma once

#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Events/SerializedEvent.h"
#include "ScriptAPI/UI/CanvasElement.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/Controls/ToggleGroup.h"

// MirelEngine.UI.Toggle ("UI/Toggle"): the canvas UI's check box. Its on state is stored with the
// scene and shown by fading a check graphic in and out; a change of it, from code, a left click
// or a submit, calls the value-changed listeners with the new state. Setting the state it already
// has calls nobody. A toggle in a group follows the group's rules while it is enabled. Main
// thread only.
namespace MirelEngine::UI
{

enum class ToggleEffect : int32_t
{
    None = 0,
    Fade = 1,
};
MIREL_ENUM(ToggleEffect, "MirelEngine.UI", "ToggleEffect")
MIREL_ENUM_VALUES(ToggleEffect, {"None", ToggleEffect::None}, {"Fade", ToggleEffect::Fade})

class ToggleValueEvent final : public SerializedEventT<bool>
{
    MIREL_CLASS(ToggleValueEvent, SerializedEventT<bool>, "MirelEngine.UI", "ToggleValueEvent")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
};

class Toggle : public Selectable,
               public EventSystems::IPointerClickHandler,
               public EventSystems::ISubmitHandler,
               public ICanvasElement
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Toggle, Selectable, "MirelEngine.UI", "Toggle")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Toggle", 31>)
    MIREL_IMPLEMENTS(EventSystems::IPointerClickHandler)
    MIREL_IMPLEMENTS(EventSystems::ISubmitHandler)
    MIREL_IMPLEMENTS(ICanvasElement)
    Toggle() { onValueChanged = Mirel::ScriptRuntime::New<ToggleValueEvent>(); }

    static constexpr float kFadeSeconds = 0.1f;

    MIREL_FIELD(ToggleEffect, toggleEffect) = ToggleEffect::Fade;
    MIREL_FIELD(Ref<Graphic>, checkGraphic);
    MIREL_FIELD_F(Ref<ToggleGroup>, m_Group, Mirel::ScriptRuntime::kFieldPrivate, SerializeField);
    MIREL_FIELD(Ref<ToggleValueEvent>, onValueChanged);
    MIREL_FIELD_F(bool, m_IsOn, Mirel::ScriptRuntime::kFieldPrivate, SerializeField,
                  Serialization::FormerlySerializedAs<"m_IsActive">,
                  Tooltip<"Is the toggle currently on or off?">) = false;

    bool get_isOn() const { return m_IsOn; }
    void set_isOn(bool value) { SetIsOn(value, true); }
    Ref<ToggleGroup> get_group() { return m_Group; }
    // Leaves the old group's list, joins the new one and, when on, turns its other members off.
    void set_group(Ref<ToggleGroup> value);
    MIREL_METHOD(get_isOn)
    MIREL_METHOD(set_isOn)
    MIREL_METHOD(get_group)
    MIREL_METHOD(set_group)

    // A group without all-off turns a refused switch-off back on, and the event still fires with
    // the value the toggle ends with.
    void SetIsOn(bool value, bool sendCallback);
    void SetIsOn(bool value) { SetIsOn(value, true); }
    MIREL_METHOD_SIG(SetIsOn, void (Toggle::*)(bool, bool))
    MIREL_METHOD_SIG(SetIsOn, void (Toggle::*)(bool))

    // Left button only.
    void OnPointerClick(Ref<PointerEventData> eventData) override;
    void OnSubmit(Ref<SystemEventData> eventData) override;
    MIREL_METHOD(OnPointerClick)
    MIREL_METHOD(OnSubmit)

    // --- The canvas element: never queued, nothing to rebuild ---
    void Rebuild(CanvasUpdate /*executing*/) override {}
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    Ref<Transform> get_transform() override { return Component::get_transform(); }
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(LayoutComplete)
    MIREL_METHOD(GraphicUpdateComplete)

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDidApplyAnimationProperties() override;

private:
    void Flip();
    void ShowCheckGraphic(bool instant);
    void JoinGroup(Ref<ToggleGroup> newGroup, bool store);
};

} // namespace MirelEngine::UI
