/*
 * Both cameras here keep a wanted value apart from what is shown. The pan stores the current
 * gesture when its message arrives, and Update reads it, moves idealPosition, constrains it and
 * eases the transform there. The zoom has no per-frame step: each pinch sets a new zoomAmount,
 * which is applied at once as an offset from the defaults taken in Start.
 */
#include "Kits/Gestures/Toolbox/ToolboxPanZoom.h"

#include "Kits/Gestures/Toolbox/ToolboxMath.h"
#include "Kits/Gestures/Toolbox/ToolboxPinch.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Physics/Collider.h"

#include <algorithm>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

namespace
{
// Puts the object's name before the text, which is why the warning texts start with a space.
void WarnAndDisable(ME::MonoBehaviour* component, const char* text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(
        System::String::Concat(component->get_gameObject()->get_name(), Ref<System::String>(System::String::New(text)))
            .Get()));
    component->set_enabled(false);
}
} // namespace

// Cached in Awake because Start, Update and the public move methods all use it without a check.
void ToolboxPan::Awake()
{
    cachedTransform = get_transform();
}

void ToolboxPan::Start()
{
    // Starting from the present position keeps the first Update from pulling the camera toward the
    // origin.
    idealPosition = cachedTransform->get_position();
    if (GetComponent<DragRecognizer>().IsNull())
        WarnAndDisable(this, kNoRecognizerWarning);
}

// Without a live collider the point passes unchanged. The limit is the collider's bounding box,
// aligned to the world axes, not its exact shape.
ME::Vector3 ToolboxPan::ConstrainToPanningArea(ME::Vector3 point)
{
    if (!ME::IsAlive(Ref<ME::Object>(moveArea.Get())))
        return point;
    const ME::Bounds bounds = moveArea->get_bounds();
    const ME::Vector3 low = bounds.BoundsGetMin();
    const ME::Vector3 high = bounds.BoundsGetMax();
    return ME::Vector3{std::clamp(point.x, low.x, high.x), std::clamp(point.y, low.y, high.y),
                       std::clamp(point.z, low.z, high.z)};
}

// The plane goes through the camera's current position along its right and up axes, so only the
// depth part of the point is dropped.
ME::Vector3 ToolboxPan::ProjectOnPanningPlane(ME::Vector3 point)
{
    ME::Vector3 local = cachedTransform->InverseTransformPoint(point);
    local.z = 0.0f;
    return cachedTransform->TransformPoint(local);
}

// Sets the ideal position as well, or the next Update would ease the camera back. The move area is
// not applied here but in the next Update.
void ToolboxPan::TeleportTo(ME::Vector3 point)
{
    idealPosition = ProjectOnPanningPlane(point);
    cachedTransform->set_position(idealPosition);
}

// Changes only the goal; Update makes the journey, or jumps there when smoothSpeed is 0 or less.
void ToolboxPan::FlyTo(ME::Vector3 point)
{
    idealPosition = ProjectOnPanningPlane(point);
}

void ToolboxPan::OnDrag(Ref<DragGesture> gesture)
{
    // The gesture is held between messages so that Update can read its movement each frame; its
    // end releases it.
    activeDrag = gesture->get_State() == GestureRecognitionState::Ended ? Ref<DragGesture>() : gesture;
}

void ToolboxPan::Update()
{
    if (!activeDrag.IsNull())
    {
        const ME::Vector2 delta = activeDrag->get_DeltaMove();
        if (delta.x != 0.0f || delta.y != 0.0f)
        {
            const ME::Vector2 move = delta * sensitivity;
            const ME::Vector3 worldMove =
                cachedTransform->TransformGetRight() * move.x + cachedTransform->TransformGetUp() * move.y;
            // The camera moves against the drag: 10 to the right at sensitivity 1 takes it 10
            // units left. Listeners get the unreversed move, before the area limit and the easing.
            idealPosition = idealPosition - worldMove;
            OnPan.Raise(Ref<ToolboxPan>(this), worldMove);
        }
    }
    // Runs even without a drag, so goals set by FlyTo and TeleportTo are held to the area too.
    idealPosition = ConstrainToPanningArea(idealPosition);
    cachedTransform->set_position(smoothSpeed > 0.0f ? ToolboxMath::Lerp(cachedTransform->get_position(), idealPosition,
                                                                         ME::Time::get_deltaTime() * smoothSpeed)
                                                     : idealPosition);
}

void ToolboxPinchZoom::Start()
{
    // The defaults are kept even when the component disables itself.
    bool found = false;
    Ref<System::TypeArrayOf<GestureRecognizer>> recognizers = GetComponents<GestureRecognizer>();
    for (int32_t i = 0; i < recognizers->GetLength() && !found; ++i)
        found = IsPinchRecognizer((*recognizers)[i]);
    if (!found)
        WarnAndDisable(this, kNoRecognizerWarning);
    defaultPosition = get_transform()->get_position();
    Ref<ME::Camera> camera = GetComponent<ME::Camera>();
    defaultFieldOfView = camera->get_fieldOfView();
    defaultOrthographicSize = camera->get_orthographicSize();
}

// Works from the defaults, not from the current view, so repeated calls do not add up errors and
// an amount of 0 restores the default. Start must have stored the defaults first.
void ToolboxPinchZoom::set_ZoomAmount(float value)
{
    zoomAmount = std::clamp(value, minZoomAmount, maxZoomAmount);
    if (zoomMethod == ToolboxPinchZoomMethod::FieldOfView)
    {
        Ref<ME::Camera> camera = GetComponent<ME::Camera>();
        // An orthographic camera ignores its field of view, so its size is changed instead. The
        // floor keeps the view above zero: a field of 60 with an amount of 50 gives 10, with 70 it
        // gives 0.1.
        if (camera->get_orthographic())
            camera->set_orthographicSize(std::max(defaultOrthographicSize - zoomAmount, kNarrowestView));
        else
            camera->set_fieldOfView(std::max(defaultFieldOfView - zoomAmount, kNarrowestView));
    }
    else if (zoomMethod == ToolboxPinchZoomMethod::Position)
    {
        Ref<ME::Transform> transform = get_transform();
        transform->set_position(defaultPosition + zoomAmount * transform->TransformGetForward());
    }
}

void ToolboxPinchZoom::OnPinch(Ref<ContinuousGesture> gesture)
{
    // A gap change of 2 at sensitivity 1.5 adds 3; with no hooks the change is 0 and the amount
    // stays.
    set_ZoomAmount(zoomAmount + sensitivity * PinchDeltaOf(gesture));
}

} // namespace Kits::Gestures
