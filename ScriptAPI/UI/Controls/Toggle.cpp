/*
 * Clicks and submits go through Flip to SetIsOn, which settles the new state with the group, shows
 * it on the check graphic and then raises the event. Group membership follows the enabled state:
 * JoinGroup enters on enable and leaves on disable.
 */
#include "ScriptAPI/UI/Controls/Toggle.h"

#include "ScriptAPI/Math/Mathf.h"

namespace MirelEngine::UI
{

void Toggle::set_group(Ref<ToggleGroup> value)
{
    // Joining stores the group itself: storing it first would hide the old group from the join,
    // leaving the toggle listed there and the new group never told that an on member arrived.
    JoinGroup(value, true);
    ShowCheckGraphic(true);
}

void Toggle::SetIsOn(bool value, bool sendCallback)
{
    if (m_IsOn == value)
        return;
    m_IsOn = value;
    if (m_Group && IsActive())
    {
        // If no member is left on and the group forbids that, the toggle is put back on.
        if (m_IsOn || (!m_Group->AnyMemberOn() && !m_Group->get_allowAllOff()))
        {
            m_IsOn = true;
            m_Group->OnMemberTurnedOn(Ref<Toggle>(this));
        }
    }
    ShowCheckGraphic(toggleEffect == ToggleEffect::None);
    if (sendCallback)
        onValueChanged->Invoke(m_IsOn);
}

void Toggle::Flip()
{
    if (!IsActive() || !IsInteractable())
        return;
    SetIsOn(!m_IsOn, true);
}

void Toggle::OnPointerClick(Ref<PointerEventData> eventData)
{
    if (eventData->button != EventSystems::PointerButton::Left)
        return;
    Flip();
}

void Toggle::OnSubmit(Ref<SystemEventData> /*eventData*/)
{
    Flip();
}

void Toggle::ShowCheckGraphic(bool instant)
{
    if (!checkGraphic)
        return;
    checkGraphic->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : kFadeSeconds, true);
}

// With store false m_Group is kept, so a disabled toggle can rejoin the same group when enabled.
void Toggle::JoinGroup(Ref<ToggleGroup> newGroup, bool store)
{
    Ref<ToggleGroup> old = m_Group;
    if (old)
        old->RemoveMember(Ref<Toggle>(this));
    if (store)
        m_Group = newGroup;
    if (m_Group && IsActive())
        m_Group->AddMember(Ref<Toggle>(this));
    // Enabling passes the group already stored, so rejoining does not announce the toggle as newly
    // turned on.
    if (newGroup && newGroup.Get() != old.Get() && m_IsOn && IsActive())
        m_Group->OnMemberTurnedOn(Ref<Toggle>(this));
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    JoinGroup(m_Group, false);
    ShowCheckGraphic(true);
}

void Toggle::OnDisable()
{
    JoinGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::Start()
{
    ShowCheckGraphic(true);
}

void Toggle::OnDidApplyAnimationProperties()
{
    if (checkGraphic)
    {
        const bool visible = !MathfApproximately(checkGraphic->get_canvasRenderer()->GetColor().a, 0.0f);
        if (m_IsOn != visible)
        {
            // Set to the shown state first so that SetIsOn sees a real change. If animation turned
            // m_IsOn on while the graphic is transparent, it goes to false and SetIsOn(true) then
            // runs with group handling and event.
            m_IsOn = visible;
            SetIsOn(!visible, true);
        }
    }
    Selectable::OnDidApplyAnimationProperties();
}

} // namespace MirelEngine::UI
