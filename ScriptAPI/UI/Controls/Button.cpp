/*
 * Sends left clicks and submits through one guarded click, then plays a timed release after a
 * submit.
 */
#include "ScriptAPI/UI/Controls/Button.h"

#include "ScriptAPI/Core/Time.h"

namespace MirelEngine::UI
{

void Button::PerformClick()
{
    if (!IsActive() || !IsInteractable())
        return;
    m_OnClick->Invoke();
}

void Button::OnPointerClick(Ref<PointerEventData> eventData)
{
    if (eventData->button != EventSystems::PointerButton::Left)
        return;
    PerformClick();
}

void Button::OnSubmit(Ref<SystemEventData> /*eventData*/)
{
    PerformClick();
    // Checked again because a listener that just ran may have disabled the button.
    if (!IsActive() || !IsInteractable())
        return;
    ApplyStateTransition(SelectionState::Pressed, false);
    StartCoroutine(ReleaseAfterSubmit(Ref<Button>(this)));
}

Ref<Button::Enumerator> Button::ReleaseAfterSubmit(Ref<Button> button)
{
    const float fadeTime = button->m_Colors.m_FadeDuration;
    float elapsed = 0.0f;
    while (elapsed < fadeTime)
    {
        elapsed += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // The state is read after the wait, so changes made meanwhile decide what is shown.
    button->ApplyStateTransition(button->get_currentSelectionState(), false);
}

} // namespace MirelEngine::UI
