#include "ScriptAPI/UI/Controls/Scrollbar.h"

#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Math/Mathf.h"

namespace MirelEngine::UI
{
namespace
{
float& On(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
float Of(const Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
} // namespace

void Scrollbar::set_handleRect(Ref<RectTransform> value)
{
    if (!UISetReferenceIfChanged(m_HandleRect, value))
        return;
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
    SetValue(m_Value, true);
    ApplyValueToHandle();
}

void Scrollbar::SetValue(float input, bool sendCallback)
{
    const float old = m_Value;
    m_Value = MathfClamp01(input);
    if (old == get_value())
        return;
    ApplyValueToHandle();
    if (sendCallback)
        m_OnValueChanged->Invoke(get_value());
}

void Scrollbar::SetDirectionAndFlip(SlideDirection direction, bool includeRectLayouts)
{
    const int32_t oldAxis = Axis();
    const bool oldReversed = Reversed();
    set_direction(direction);
    if (!includeRectLayouts)
        return;
    Ref<RectTransform> own = Mirel::ScriptRuntime::RefCast<RectTransform>(get_transform());
    if (Axis() != oldAxis)
        RectTransformUtility::SwapLayoutAxes(own, true, true);
    if (Reversed() != oldReversed)
        RectTransformUtility::MirrorLayoutOnAxis(own, Axis(), true, true);
}

Ref<Selectable> Scrollbar::FindSelectableLeft()
{
    if (m_Navigation.m_Mode == NavigationMode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::FindSelectableLeft();
}

Ref<Selectable> Scrollbar::FindSelectableRight()
{
    if (m_Navigation.m_Mode == NavigationMode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::FindSelectableRight();
}

Ref<Selectable> Scrollbar::FindSelectableUp()
{
    if (m_Navigation.m_Mode == NavigationMode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::FindSelectableUp();
}

Ref<Selectable> Scrollbar::FindSelectableDown()
{
    if (m_Navigation.m_Mode == NavigationMode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::FindSelectableDown();
}

bool Scrollbar::CanDrag(const Ref<PointerEventData>& eventData)
{
    return IsActive() && IsInteractable() && eventData->button == EventSystems::PointerButton::Left;
}

void Scrollbar::CacheParentRects()
{
    m_HandleParentRect = nullptr;
    if (!m_HandleRect)
        return;
    Ref<Transform> parent = m_HandleRect->get_parent();
    if (parent)
        m_HandleParentRect = Mirel::ScriptRuntime::RefCast<RectTransform>(parent);
}

void Scrollbar::ApplyValueToHandle()
{
    m_DrivenTracker.Clear();
    if (!m_HandleParentRect)
        return;
    m_DrivenTracker.Add(Ref<MirelEngine::Object>(this), m_HandleRect, DrivenRectTracker::kAnchors);
    Vector2 anchorMin{0.0f, 0.0f};
    Vector2 anchorMax{1.0f, 1.0f};
    const float movement = get_value() * (1.0f - m_Size);
    if (Reversed())
    {
        On(anchorMin, Axis()) = 1.0f - movement - m_Size;
        On(anchorMax, Axis()) = 1.0f - movement;
    }
    else
    {
        On(anchorMin, Axis()) = movement;
        On(anchorMax, Axis()) = movement + m_Size;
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
    const Vector2 corner =
        local - m_GrabOffset - parentRect.RectGetPosition() - (handleSize - m_HandleRect->get_sizeDelta()) * 0.5f;
    const float length = Axis() == 0 ? parentRect.RectGetWidth() : parentRect.RectGetHeight();
    const float remaining = length * (1.0f - m_Size);
    if (remaining <= 0.0f)
        return;
    switch (m_Direction)
    {
    case SlideDirection::LeftToRight:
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
    m_HeldWithoutDrag = true;
    m_RepeatRoutine = RepeatPageStep(Ref<Scrollbar>(this), eventData);
    StartCoroutine(m_RepeatRoutine);
}

void Scrollbar::OnPointerUp(Ref<PointerEventData> eventData)
{
    Selectable::OnPointerUp(eventData);
    m_HeldWithoutDrag = false;
}

void Scrollbar::OnBeginDrag(Ref<PointerEventData> eventData)
{
    m_HeldWithoutDrag = false;
    if (!CanDrag(eventData) || !m_HandleParentRect)
        return;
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
    eventData->useDragThreshold = false;
}

Ref<Scrollbar::Enumerator> Scrollbar::RepeatPageStep(Ref<Scrollbar> bar, Ref<PointerEventData> eventData)
{
    while (bar->m_HeldWithoutDrag)
    {
        Vector2 local{0.0f, 0.0f};
        if (!RectTransformUtility::RectangleContainsScreenPoint(bar->m_HandleRect, eventData->get_position(),
                                                                eventData->get_enterEventCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(bar->m_HandleRect, eventData->get_position(),
                                                                     eventData->get_pressEventCamera(), local))
        {
            const float c = Of(local, bar->Axis());
            bar->set_value(c < 0.0f ? bar->get_value() - bar->m_Size : bar->get_value() + bar->m_Size);
        }
        co_yield Ref<System::Object>(Mirel::ScriptRuntime::New<WaitForEndOfFrame>());
    }
    bar->m_RepeatRoutine = nullptr;
}

void Scrollbar::OnMove(Ref<MoveEventData> eventData)
{
    if (!IsActive() || !IsInteractable())
    {
        Selectable::OnMove(eventData);
        return;
    }
    const float step = get_keyStep();
    switch (eventData->get_moveDir())
    {
    case EventSystems::MoveDirection::Left:
        if (Axis() == 0 && !FindSelectableLeft())
            return SetValue(Reversed() ? get_value() + step : get_value() - step, true);
        break;
    case EventSystems::MoveDirection::Right:
        if (Axis() == 0 && !FindSelectableRight())
            return SetValue(Reversed() ? get_value() - step : get_value() + step, true);
        break;
    case EventSystems::MoveDirection::Up:
        if (Axis() == 1 && !FindSelectableUp())
            return SetValue(Reversed() ? get_value() - step : get_value() + step, true);
        break;
    case EventSystems::MoveDirection::Down:
        if (Axis() == 1 && !FindSelectableDown())
            return SetValue(Reversed() ? get_value() + step : get_value() - step, true);
        break;
    default:
        break;
    }
    Selectable::OnMove(eventData);
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    CacheParentRects();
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
    if (IsActive())
        ApplyValueToHandle();
}

} // namespace MirelEngine::UI
