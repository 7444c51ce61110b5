#pragma once

#include "ScriptAPI/Canvas/RectTransformUtility.h"
#include "ScriptAPI/UI/Controls/Selectable.h"
#include "ScriptAPI/UI/Controls/SlideDirection.h"

#include <cstdint>

// What the slider and the scrollbar do alike along their axis: each keeps its own fields and
// members, which call these.
namespace MirelEngine::UI
{

// The x or the y of v by axis (0 horizontal, 1 vertical).
inline float& AxisPart(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
inline float AxisPart(const Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// Automatic navigation never leaves the control along its own axis: true when a look-up along
// the axis finds nothing.
inline bool StaysOnSlideAxis(NavigationMode mode, SlideDirection direction, int32_t axis)
{
    return mode == NavigationMode::Automatic && SlideAxis(direction) == axis;
}

// Active, interactable and pressed with the left button.
inline bool CanDragSlideControl(Selectable& control, const Ref<PointerEventData>& eventData)
{
    return control.IsActive() && control.IsInteractable() && eventData->button == EventSystems::PointerButton::Left;
}

// The direction set; with includeRectLayouts the control's own rect swapped across the axes when
// the axis changed, and mirrored on the new axis when the reversal changed.
template <class Control>
void SetSlideDirectionAndFlip(Control& control, SlideDirection direction, bool includeRectLayouts)
{
    const SlideDirection old = control.get_direction();
    control.set_direction(direction);
    if (!includeRectLayouts)
        return;
    const SlideDirection now = control.get_direction();
    Ref<RectTransform> own = Mirel::ScriptRuntime::RefCast<RectTransform>(control.get_transform());
    if (SlideAxis(now) != SlideAxis(old))
        RectTransformUtility::SwapLayoutAxes(own, true, true);
    if (SlideIsReversed(now) != SlideIsReversed(old))
        RectTransformUtility::MirrorLayoutOnAxis(own, SlideAxis(now), true, true);
}

// A move along the control's axis with nothing to navigate to that way steps the value by the
// key step, the way the value grows; true when it did. Otherwise the selectable's own move
// applies.
template <class Control>
bool StepAlongSlideAxis(Control& control, const Ref<MoveEventData>& eventData)
{
    if (!control.IsActive() || !control.IsInteractable())
        return false;
    const int32_t axis = SlideAxis(control.get_direction());
    const bool reversed = SlideIsReversed(control.get_direction());
    const float step = control.get_keyStep();
    bool grows = false;
    switch (eventData->get_moveDir())
    {
    case EventSystems::MoveDirection::Left:
        if (axis != 0 || control.FindSelectableLeft())
            return false;
        grows = reversed;
        break;
    case EventSystems::MoveDirection::Right:
        if (axis != 0 || control.FindSelectableRight())
            return false;
        grows = !reversed;
        break;
    case EventSystems::MoveDirection::Up:
        if (axis != 1 || control.FindSelectableUp())
            return false;
        grows = !reversed;
        break;
    case EventSystems::MoveDirection::Down:
        if (axis != 1 || control.FindSelectableDown())
            return false;
        grows = reversed;
        break;
    default:
        return false;
    }
    control.SetValue(grows ? control.get_value() + step : control.get_value() - step, true);
    return true;
}

} // namespace MirelEngine::UI
