/*
 * Every change of value ends in ApplyValueToHandle, which turns the stored value into anchors of
 * the fill and the handle. Pointer input runs from DragToPointer through set_normalizedValue and
 * set_value into SetValue, and a navigation step calls SetValue directly; SetValue clamps, stores,
 * redraws and then raises the event. Drawing and dragging work on parent rects cached by
 * CacheParentRects, so that has to run after a rect is assigned and before the next redraw.
 */
#include "ScriptAPI/UI/Controls/Slider.h"

#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/UI/Controls/SlideControl.h"

namespace MirelEngine::UI
{
void Slider::set_fillRect(Ref<RectTransform> value)
{
    if (!UISetReferenceIfChanged(m_FillRect, value))
        return;
    CacheParentRects();
    ApplyValueToHandle();
}

void Slider::set_handleRect(Ref<RectTransform> value)
{
    if (!UISetReferenceIfChanged(m_HandleRect, value))
        return;
    CacheParentRects();
    ApplyValueToHandle();
}

void Slider::set_direction(SlideDirection value)
{
    if (UISetValueIfChanged(m_Direction, value))
        ApplyValueToHandle();
}

// SetValue clamps the old value into the new range, but returns early when the value still fits,
// so the redraw has to follow separately. With 0 to 10 and a value of 5, a new minimum of 2 leaves
// 5 alone, yet its normalized position moves from 0.5 to 0.375.
void Slider::set_minValue(float value)
{
    if (!UISetValueIfChanged(m_MinValue, value))
        return;
    SetValue(m_Value, true);
    ApplyValueToHandle();
}

void Slider::set_maxValue(float value)
{
    if (!UISetValueIfChanged(m_MaxValue, value))
        return;
    SetValue(m_Value, true);
    ApplyValueToHandle();
}

// Switching on rounds the stored value and reports it, so 2.4 becomes 2. Switching off does not
// bring the fraction back.
void Slider::set_wholeNumbers(bool value)
{
    if (!UISetValueIfChanged(m_WholeNumbers, value))
        return;
    SetValue(m_Value, true);
    ApplyValueToHandle();
}

float Slider::get_value()
{
    return m_WholeNumbers ? MathfRound(m_Value) : m_Value;
}

// The early return avoids dividing by an empty range. Since get_value is used, whole numbers make
// the position move in steps: 2.4 in 0 to 4 reads as 0.5, not 0.6.
float Slider::get_normalizedValue()
{
    if (MathfApproximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return MathfInverseLerp(m_MinValue, m_MaxValue, get_value());
}

void Slider::set_normalizedValue(float value)
{
    set_value(MathfLerp(m_MinValue, m_MaxValue, value));
}

float Slider::ClampToRange(float input)
{
    const float clamped = MathfClamp(input, m_MinValue, m_MaxValue);
    return m_WholeNumbers ? MathfRound(clamped) : clamped;
}

void Slider::SetValue(float input, bool sendCallback)
{
    const float v = ClampToRange(input);
    // A listener that sets the same value again from inside the event stops here instead of
    // recursing.
    if (m_Value == v)
        return;
    // Stored and drawn before the event, so listeners see the new value and the moved handle.
    m_Value = v;
    ApplyValueToHandle();
    if (sendCallback)
        m_OnValueChanged->Invoke(v);
}

void Slider::SetDirectionAndFlip(SlideDirection direction, bool includeRectLayouts)
{
    SetSlideDirectionAndFlip(*this, direction, includeRectLayouts);
}

// Returning none along the slider's own axis is what lets StepAlongSlideAxis treat the key as a
// change of value. In other navigation modes the selectable's own neighbour is used, and finding
// one moves the focus instead.
Ref<Selectable> Slider::FindSelectableLeft()
{
    return StaysOnSlideAxis(m_Navigation.m_Mode, m_Direction, 0) ? nullptr : Selectable::FindSelectableLeft();
}

Ref<Selectable> Slider::FindSelectableRight()
{
    return StaysOnSlideAxis(m_Navigation.m_Mode, m_Direction, 0) ? nullptr : Selectable::FindSelectableRight();
}

Ref<Selectable> Slider::FindSelectableUp()
{
    return StaysOnSlideAxis(m_Navigation.m_Mode, m_Direction, 1) ? nullptr : Selectable::FindSelectableUp();
}

Ref<Selectable> Slider::FindSelectableDown()
{
    return StaysOnSlideAxis(m_Navigation.m_Mode, m_Direction, 1) ? nullptr : Selectable::FindSelectableDown();
}

bool Slider::CanDrag(const Ref<PointerEventData>& eventData)
{
    return CanDragSlideControl(*this, eventData);
}

void Slider::CacheParentRects()
{
    if (m_FillRect)
    {
        m_FillTransform = m_FillRect;
        m_FillImage = m_FillRect->GetComponent<Image>();
        Ref<Transform> parent = m_FillRect->get_parent();
        if (parent)
            m_FillParentRect = Mirel::ScriptRuntime::RefCast<RectTransform>(parent);
    }
    else
    {
        // A null parent is the sign by which drawing and dragging skip this part.
        m_FillParentRect = nullptr;
        m_FillImage = nullptr;
    }
    if (m_HandleRect)
    {
        m_HandleTransform = m_HandleRect;
        Ref<Transform> parent = m_HandleRect->get_parent();
        if (parent)
            m_HandleParentRect = Mirel::ScriptRuntime::RefCast<RectTransform>(parent);
    }
    else
    {
        m_HandleParentRect = nullptr;
    }
}

void Slider::ApplyValueToHandle()
{
    // Cleared and registered afresh each time, so a rect that is no longer used does not stay
    // marked as driven.
    m_DrivenTracker.Clear();
    const float nv = get_normalizedValue();
    if (m_FillParentRect)
    {
        m_DrivenTracker.Add(Ref<MirelEngine::Object>(this), m_FillRect, DrivenRectTracker::kAnchors);
        Vector2 anchorMin{0.0f, 0.0f};
        Vector2 anchorMax{1.0f, 1.0f};
        // A filled image keeps its full anchors and is cut by its fill amount. Otherwise one
        // anchor moves: at 0.25 the fill spans 0 to 0.25 along the axis, or 0.75 to 1 when
        // reversed.
        if (m_FillImage && m_FillImage->get_type() == ImageType::Filled)
            m_FillImage->set_fillAmount(nv);
        else if (Reversed())
            AxisPart(anchorMin, Axis()) = 1.0f - nv;
        else
            AxisPart(anchorMax, Axis()) = nv;
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (m_HandleParentRect)
    {
        m_DrivenTracker.Add(Ref<MirelEngine::Object>(this), m_HandleRect, DrivenRectTracker::kAnchors);
        Vector2 anchorMin{0.0f, 0.0f};
        Vector2 anchorMax{1.0f, 1.0f};
        // Both anchors meet at one point along the axis, while across it the handle keeps spanning
        // 0 to 1.
        AxisPart(anchorMin, Axis()) = AxisPart(anchorMax, Axis()) = Reversed() ? 1.0f - nv : nv;
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

void Slider::DragToPointer(Ref<PointerEventData> eventData, Ref<Camera> camera)
{
    // The handle's parent comes first because that is the area the handle travels in; a slider
    // with only a fill uses the fill's parent.
    Ref<RectTransform> clickRect = m_HandleParentRect ? m_HandleParentRect : m_FillParentRect;
    if (!clickRect)
        return;
    const Rect rect = clickRect->get_rect();
    const Vector2 size{rect.RectGetWidth(), rect.RectGetHeight()};
    if (AxisPart(size, Axis()) <= 0.0f)
        return;
    Vector2 local{0.0f, 0.0f};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventData->get_position(), camera, local))
        return;
    // Measured from the rect's corner rather than its pivot. For a rect starting at -100 and 200
    // wide, a pointer at local 50 gives 150 / 200 = 0.75, or 0.7 with a grab offset of 10.
    local = local - rect.RectGetPosition();
    const float t = MathfClamp01(AxisPart(local - m_GrabOffset, Axis()) / AxisPart(size, Axis()));
    set_normalizedValue(Reversed() ? 1.0f - t : t);
}

void Slider::OnPointerDown(Ref<PointerEventData> eventData)
{
    if (!CanDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    // Reset on each press, so a press on the track does not inherit the offset of an earlier grab.
    m_GrabOffset = Vector2{0.0f, 0.0f};
    Vector2 local{0.0f, 0.0f};
    if (m_HandleParentRect &&
        RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->get_position(),
                                                           eventData->get_enterEventCamera()))
    {
        // Grabbing the handle only records where it was held and leaves the value alone, so the
        // handle does not jump under the pointer.
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->get_position(),
                                                                     eventData->get_pressEventCamera(), local))
            m_GrabOffset = local;
    }
    else
    {
        DragToPointer(eventData, eventData->get_pressEventCamera());
    }
}

void Slider::OnDrag(Ref<PointerEventData> eventData)
{
    if (CanDrag(eventData))
        DragToPointer(eventData, eventData->get_pressEventCamera());
}

void Slider::OnPotentialDrag(Ref<PointerEventData> eventData)
{
    eventData->useDragThreshold = false;
}

void Slider::OnMove(Ref<MoveEventData> eventData)
{
    if (!StepAlongSlideAxis(*this, eventData))
        Selectable::OnMove(eventData);
}

// Parents are cached first because drawing needs them. The loaded value is clamped without an
// event, and the explicit redraw covers the case where SetValue found nothing to change.
void Slider::OnEnable()
{
    Selectable::OnEnable();
    CacheParentRects();
    SetValue(m_Value, false);
    ApplyValueToHandle();
}

void Slider::OnDisable()
{
    m_DrivenTracker.Clear();
    Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    if (IsActive())
        ApplyValueToHandle();
}

// Animation writes m_Value without going through SetValue, so the previous position is read back
// from what is still shown, and that must happen before the redraw. If the fill's anchor stands at
// 0.5 and the value in 0 to 1 is now 0.6, the event fires with 0.6. With neither parent cached,
// old equals the current position and no event is raised.
void Slider::OnDidApplyAnimationProperties()
{
    m_Value = ClampToRange(m_Value);
    float old = get_normalizedValue();
    if (m_FillParentRect)
    {
        if (m_FillImage && m_FillImage->get_type() == ImageType::Filled)
            old = m_FillImage->get_fillAmount();
        else
            old = Reversed() ? 1.0f - AxisPart(m_FillRect->get_anchorMin(), Axis())
                             : AxisPart(m_FillRect->get_anchorMax(), Axis());
    }
    else if (m_HandleParentRect)
    {
        old = Reversed() ? 1.0f - AxisPart(m_HandleRect->get_anchorMin(), Axis())
                         : AxisPart(m_HandleRect->get_anchorMin(), Axis());
    }
    ApplyValueToHandle();
    if (old != get_normalizedValue())
        m_OnValueChanged->Invoke(m_Value);
}

} // namespace MirelEngine::UI
