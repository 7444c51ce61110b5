/*
 * Keeps a scrollbar's value and the anchors of its handle in step. Drags, held presses and script
 * writes end in SetValue, which clamps, re-anchors the handle and raises the event; changes of
 * size or direction only re-anchor. The raw value is stored and steps are applied on reading.
 * Handle placement depends on a cached parent rect, so CacheParentRects must run before
 * ApplyValueToHandle when the handle changes. A press starts a coroutine that pages until a
 * release or a drag clears a shared flag.
 */
#include "ScriptAPI/UI/Controls/Scrollbar.h"

#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/UI/Controls/SlideControl.h"

namespace MirelEngine::UI
{
void Scrollbar::set_handleRect(Ref<RectTransform> value)
{
    if (!UISetReferenceIfChanged(m_HandleRect, value))
        return;
    // Must come first, because the handle is placed only when its parent is known.
    CacheParentRects();
    ApplyValueToHandle();
}

void Scrollbar::set_direction(SlideDirection value)
{
    if (UISetValueIfChanged(m_Direction, value))
        ApplyValueToHandle();
}

float Scrollbar::get_value()
{
    if (m_NumberOfSteps > 1)
    {
        // n positions have n - 1 gaps between them. With 5 steps, 0.3 x 4 = 1.2 rounds to 1, and 1
        // / 4 gives 0.25.
        const float steps = float(m_NumberOfSteps - 1);
        return MathfRound(m_Value * steps) / steps;
    }
    return m_Value;
}

void Scrollbar::set_size(float value)
{
    if (UISetValueIfChanged(m_Size, MathfClamp01(value)))
        ApplyValueToHandle();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (!UISetValueIfChanged(m_NumberOfSteps, value))
        return;
    // Checks the stored raw value against the new steps. It may return before touching the handle,
    // hence the separate placement after it.
    SetValue(m_Value, true);
    ApplyValueToHandle();
}

void Scrollbar::SetValue(float input, bool sendCallback)
{
    const float old = m_Value;
    m_Value = MathfClamp01(input);
    // The raw value is already stored at this point. With 5 steps, going from 0.25 to 0.3 keeps
    // 0.3 but still reads as 0.25, so the handle stays and no event is raised.
    if (old == get_value())
        return;
    ApplyValueToHandle();
    if (sendCallback)
        m_OnValueChanged->Invoke(get_value());
}

void Scrollbar::SetDirectionAndFlip(SlideDirection direction, bool includeRectLayouts)
{
    SetSlideDirectionAndFlip(*this, direction, includeRectLayouts);
}

Ref<Selectable> Scrollbar::FindSelectableLeft()
{
    return StaysOnSlideAxis(m_Navigation.m_Mode, m_Direction, 0) ? nullptr : Selectable::FindSelectableLeft();
}

Ref<Selectable> Scrollbar::FindSelectableRight()
{
    return StaysOnSlideAxis(m_Navigation.m_Mode, m_Direction, 0) ? nullptr : Selectable::FindSelectableRight();
}

Ref<Selectable> Scrollbar::FindSelectableUp()
{
    return StaysOnSlideAxis(m_Navigation.m_Mode, m_Direction, 1) ? nullptr : Selectable::FindSelectableUp();
}

Ref<Selectable> Scrollbar::FindSelectableDown()
{
    return StaysOnSlideAxis(m_Navigation.m_Mode, m_Direction, 1) ? nullptr : Selectable::FindSelectableDown();
}

bool Scrollbar::CanDrag(const Ref<PointerEventData>& eventData)
{
    return CanDragSlideControl(*this, eventData);
}

void Scrollbar::CacheParentRects()
{
    // Cleared first, so a parent that is set implies a handle. ApplyValueToHandle and the drag
    // handlers test only the parent before using both.
    m_HandleParentRect = nullptr;
    if (!m_HandleRect)
        return;
    Ref<Transform> parent = m_HandleRect->get_parent();
    if (parent)
        m_HandleParentRect = Mirel::ScriptRuntime::RefCast<RectTransform>(parent);
}

void Scrollbar::ApplyValueToHandle()
{
    // Gives up the earlier claim even when no handle is left to place.
    m_DrivenTracker.Clear();
    if (!m_HandleParentRect)
        return;
    m_DrivenTracker.Add(Ref<MirelEngine::Object>(this), m_HandleRect, DrivenRectTracker::kAnchors);
    Vector2 anchorMin{0.0f, 0.0f};
    Vector2 anchorMax{1.0f, 1.0f};
    // The handle can travel only the part of the track it does not cover. Value 0.5 with size 0.2
    // gives 0.4, so the anchors run from 0.4 to 0.6.
    const float movement = get_value() * (1.0f - m_Size);
    if (Reversed())
    {
        // Measured from the far end: value 0.25 with size 0.2 moves by 0.2, and the anchors run
        // from 0.6 to 0.8.
        AxisPart(anchorMin, Axis()) = 1.0f - movement - m_Size;
        AxisPart(anchorMax, Axis()) = 1.0f - movement;
    }
    else
    {
        AxisPart(anchorMin, Axis()) = movement;
        AxisPart(anchorMax, Axis()) = movement + m_Size;
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

void Scrollbar::DragToPointer(Ref<PointerEventData> eventData)
{
    if (eventData->button != EventSystems::PointerButton::Left || !m_HandleParentRect)
        return;
    Vector2 local{0.0f, 0.0f};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleParentRect, eventData->get_position(),
                                                                  eventData->get_pressEventCamera(), local))
        return;
    const Rect parentRect = m_HandleParentRect->get_rect();
    const Rect handleRect = m_HandleRect->get_rect();
    const Vector2 handleSize{handleRect.RectGetWidth(), handleRect.RectGetHeight()};
    // Turns the pointer into the handle's lower corner relative to the track's corner. The
    // handle's size less its sizeDelta is the span of its anchors, and half of that leads from
    // centre to corner.
    const Vector2 corner =
        local - m_GrabOffset - parentRect.RectGetPosition() - (handleSize - m_HandleRect->get_sizeDelta()) * 0.5f;
    const float length = Axis() == 0 ? parentRect.RectGetWidth() : parentRect.RectGetHeight();
    const float remaining = length * (1.0f - m_Size);
    // A handle of size 1 fills the track, which leaves no travel and would mean dividing by zero.
    if (remaining <= 0.0f)
        return;
    switch (m_Direction)
    {
    case SlideDirection::LeftToRight:
        // On a track of 100 with size 0.2 the travel is 80, so a corner at 40 gives 0.5. SetValue
        // clamps positions beyond the ends.
        SetValue(corner.x / remaining, true);
        break;
    case SlideDirection::RightToLeft:
        SetValue(1.0f - corner.x / remaining, true);
        break;
    case SlideDirection::BottomToTop:
        SetValue(corner.y / remaining, true);
        break;
    case SlideDirection::TopToBottom:
        SetValue(1.0f - corner.y / remaining, true);
        break;
    }
}

void Scrollbar::OnPointerDown(Ref<PointerEventData> eventData)
{
    if (!CanDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    // Set before the coroutine starts, since its loop tests the flag first.
    m_HeldWithoutDrag = true;
    m_RepeatRoutine = RepeatPageStep(Ref<Scrollbar>(this), eventData);
    StartCoroutine(m_RepeatRoutine);
}

void Scrollbar::OnPointerUp(Ref<PointerEventData> eventData)
{
    Selectable::OnPointerUp(eventData);
    // The coroutine is not stopped here; it sees the cleared flag on its next pass and ends
    // itself.
    m_HeldWithoutDrag = false;
}

void Scrollbar::OnBeginDrag(Ref<PointerEventData> eventData)
{
    // Comes before the checks, so paging ends even when the drag itself is refused.
    m_HeldWithoutDrag = false;
    if (!CanDrag(eventData) || !m_HandleParentRect)
        return;
    // Stays zero when the drag starts on the track, which centres the handle on the pointer.
    // Otherwise the grabbed point stays under it.
    m_GrabOffset = Vector2{0.0f, 0.0f};
    Vector2 local{0.0f, 0.0f};
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->get_position(),
                                                           eventData->get_enterEventCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->get_position(),
                                                                 eventData->get_pressEventCamera(), local))
        m_GrabOffset = local - m_HandleRect->get_rect().RectGetCenter();
}

void Scrollbar::OnDrag(Ref<PointerEventData> eventData)
{
    if (CanDrag(eventData) && m_HandleParentRect)
        DragToPointer(eventData);
}

void Scrollbar::OnPotentialDrag(Ref<PointerEventData> eventData)
{
    // Lets the drag begin without the usual minimum movement, so small adjustments are possible.
    eventData->useDragThreshold = false;
}

Ref<Scrollbar::Enumerator> Scrollbar::RepeatPageStep(Ref<Scrollbar> bar, Ref<PointerEventData> eventData)
{
    while (bar->m_HeldWithoutDrag)
    {
        Vector2 local{0.0f, 0.0f};
        // The pointer position is read again on each pass. Paging pauses while the handle lies
        // under the pointer, and resumes if the pointer leaves it still pressed.
        if (!RectTransformUtility::RectangleContainsScreenPoint(bar->m_HandleRect, eventData->get_position(),
                                                                eventData->get_enterEventCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(bar->m_HandleRect, eventData->get_position(),
                                                                     eventData->get_pressEventCamera(), local))
        {
            const float c = AxisPart(local, bar->Axis());
            bar->set_value(c < 0.0f ? bar->get_value() - bar->m_Size : bar->get_value() + bar->m_Size);
        }
        co_yield Ref<System::Object>(Mirel::ScriptRuntime::New<WaitForEndOfFrame>());
    }
    bar->m_RepeatRoutine = nullptr;
}

void Scrollbar::OnMove(Ref<MoveEventData> eventData)
{
    if (!StepAlongSlideAxis(*this, eventData))
        Selectable::OnMove(eventData);
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    CacheParentRects();
    // Brings a loaded value into 0..1 without raising the event. An unchanged value returns early,
    // so the handle is placed explicitly afterwards.
    SetValue(m_Value, false);
    ApplyValueToHandle();
}

void Scrollbar::OnDisable()
{
    m_DrivenTracker.Clear();
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    // An inactive bar can skip this, because OnEnable places the handle again.
    if (IsActive())
        ApplyValueToHandle();
}

} // namespace MirelEngine::UI
