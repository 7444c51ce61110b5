/*
 * Drives a camera from the global gesture events in two independent ways: orbiting a target, or
 * zooming from a fixed starting view. In the orbit, the event handlers change only the ideal
 * angles, distance and pan offset; Apply moves the current values towards them and writes the
 * transform. The zoom has no such smoothing: each pinch updates one clamped amount, which is
 * applied at once relative to defaults captured in Start. Both subscribe in OnEnable and
 * unsubscribe in OnDisable.
 */
#include "Kits/Gestures/Classic/Toolbox/ToolboxCameraControls.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Physics/Rigidbody.h"

#include <algorithm>

namespace ClassicGestures
{
namespace ME = MirelEngine;

namespace
{
// Shared by orbit and pan, but not by pinch zoom: at sensitivity 1, a drag delta of 50 changes the
// yaw by 1 degree.
constexpr float kInputScale = 0.02f;


// The factor is clamped so that a long frame lands on the goal instead of overshooting: from 10 to
// 20, a factor of 0.1 gives 11 and 1.5 gives 20.
float Lerp(float from, float to, float t)
{
    return from + (to - from) * std::clamp(t, 0.0f, 1.0f);
}

ME::Vector3 Lerp(ME::Vector3 from, ME::Vector3 to, float t)
{
    const float f = std::clamp(t, 0.0f, 1.0f);
    return ME::Vector3{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f};
}
} // namespace

// Folds by one turn at most before limiting, so -370 becomes -10 and 400 becomes 40. As std::clamp
// requires, min must not exceed max.
float ToolboxDragOrbit::ClampAngle(float angle, float min, float max)
{
    if (angle < -360.0f)
        angle += 360.0f;
    if (angle > 360.0f)
        angle -= 360.0f;
    return std::clamp(angle, min, max);
}

void ToolboxDragOrbit::set_IdealDistance(float value)
{
    IdealDistance = std::clamp(value, minDistance, maxDistance);
}

void ToolboxDragOrbit::set_IdealPitch(float value)
{
    IdealPitch = clampPitchAngle ? ClampAngle(value, minPitch, maxPitch) : value;
}

void ToolboxDragOrbit::Start()
{
    if (panningPlane.IsNull())
        panningPlane = get_transform();
    const ME::Vector3 euler = get_transform()->TransformGetEulerAngles();
    set_IdealDistance(initialDistance);
    // The current distance takes the unclamped value, so with smoothMotion a start outside the
    // limits is eased into range.
    Distance = initialDistance;
    Yaw = IdealYaw = euler.y;
    set_IdealPitch(euler.x);
    Pitch = euler.x;
    // Keeps physics from turning the body against the rotation that Apply writes.
    if (Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>(); !body.IsNull())
        body->set_freezeRotation(true);
    Apply();
}

void ToolboxDragOrbit::OnEnable()
{
    Ref<ToolboxDragOrbit> self(this);
    ZavodeRereriva::add_OnDragMove(DragMoveEventHandler::Bind<&ToolboxDragOrbit::OnDragMove>(self));
    ZavodeRereriva::add_OnPinchMove(PinchMoveEventHandler::Bind<&ToolboxDragOrbit::OnPinchMove>(self));
    ZavodeRereriva::add_OnTwoFingerDragMove(DragMoveEventHandler::Bind<&ToolboxDragOrbit::OnTwoFingerDragMove>(self));
}

void ToolboxDragOrbit::OnDisable()
{
    // These handlers are bound afresh, so removal relies on the same method and object matching
    // what OnEnable added; keep the two lists in step.
    Ref<ToolboxDragOrbit> self(this);
    ZavodeRereriva::remove_OnDragMove(DragMoveEventHandler::Bind<&ToolboxDragOrbit::OnDragMove>(self));
    ZavodeRereriva::remove_OnPinchMove(PinchMoveEventHandler::Bind<&ToolboxDragOrbit::OnPinchMove>(self));
    ZavodeRereriva::remove_OnTwoFingerDragMove(
        DragMoveEventHandler::Bind<&ToolboxDragOrbit::OnTwoFingerDragMove>(self));
}

void ToolboxDragOrbit::OnDragMove(ME::Vector2, ME::Vector2 delta)
{
    // The pause after a pan keeps a finger that stays down a little longer than the other from
    // swinging the camera.
    if (ME::Time::get_time() - lastPanTime < kOrbitAfterPanDelay || !IsAlive(Ref<ME::Object>(target.Get())))
        return;
    // Yaw is left unwrapped so that smoothing passes a full turn the short way: from 350 to 370 it
    // moves 20 degrees onward, not back through 340.
    IdealYaw += delta.x * yawSensitivity * kInputScale;
    set_IdealPitch(IdealPitch - delta.y * pitchSensitivity * kInputScale);
}

void ToolboxDragOrbit::OnPinchMove(ME::Vector2, ME::Vector2, float delta)
{
    // A positive delta shortens the distance when the sensitivity is positive.
    if (allowPinchZoom)
        set_IdealDistance(IdealDistance - pinchZoomSensitivity * delta);
}

void ToolboxDragOrbit::OnTwoFingerDragMove(ME::Vector2, ME::Vector2 delta)
{
    if (!allowPanning)
        return;
    // The negative scale moves the camera against the drag, so the scene appears to follow the
    // fingers.
    const ME::Vector3 move =
        (panningPlane->TransformGetRight() * delta.x + panningPlane->TransformGetUp() * delta.y) *
        (panningSensitivity * -kInputScale);
    IdealPanOffset = invertPanningDirections ? IdealPanOffset - move : IdealPanOffset + move;
    // Reached only when panning is allowed; otherwise two-finger drags do not hold off the orbit.
    lastPanTime = ME::Time::get_time();
}

void ToolboxDragOrbit::Apply()
{
    const float dt = ME::Time::get_deltaTime();
    if (smoothMotion)
    {
        Distance = Lerp(Distance, IdealDistance, dt * smoothZoomSpeed);
        Yaw = Lerp(Yaw, IdealYaw, dt * smoothOrbitSpeed);
        Pitch = Lerp(Pitch, IdealPitch, dt * smoothOrbitSpeed);
    }
    else
    {
        Distance = IdealDistance;
        Yaw = IdealYaw;
        Pitch = IdealPitch;
    }
    // Panning has its own smoothing switch, independent of smoothMotion.
    PanOffset = smoothPanning ? Lerp(PanOffset, IdealPanOffset, dt * smoothPanningSpeed) : IdealPanOffset;
    Ref<ME::Transform> transform = get_transform();
    // The rotation must be set first, because the next line reads the forward vector from it;
    // reversed, the position would use the old direction.
    transform->set_rotation(ME::QuaternionEuler(Pitch, Yaw, 0.0f));
    transform->set_position(target->get_position() + PanOffset - Distance * transform->TransformGetForward());
}

void ToolboxPinchZoom::Start()
{
    // The zoom baseline. A Camera is expected on the same object, whichever zoomMethod is used.
    DefaultPos = get_transform()->get_position();
    Ref<ME::Camera> camera = GetComponent<ME::Camera>();
    DefaultFov = camera->get_fieldOfView();
    DefaultOrthoSize = camera->get_orthographicSize();
}

void ToolboxPinchZoom::OnEnable()
{
    ZavodeRereriva::add_OnPinchMove(
        PinchMoveEventHandler::Bind<&ToolboxPinchZoom::OnPinchMove>(Ref<ToolboxPinchZoom>(this)));
}

void ToolboxPinchZoom::OnDisable()
{
    ZavodeRereriva::remove_OnPinchMove(
        PinchMoveEventHandler::Bind<&ToolboxPinchZoom::OnPinchMove>(Ref<ToolboxPinchZoom>(this)));
}

void ToolboxPinchZoom::OnPinchMove(ME::Vector2, ME::Vector2, float delta)
{
    set_ZoomAmount(ZoomAmount + zoomSpeed * delta);
}

void ToolboxPinchZoom::set_ZoomAmount(float value)
{
    // Storing the clamped amount means that pinching past a limit builds up no excess, so
    // reversing the pinch responds at once.
    ZoomAmount = std::clamp(value, minZoomAmount, maxZoomAmount);
    switch (zoomMethod)
    {
    case ZoomMethod::Position:
    {
        Ref<ME::Transform> transform = get_transform();
        // Computed from the default position, not the current one, so repeated calls do not
        // accumulate and any other movement of the object is overwritten.
        transform->set_position(DefaultPos + ZoomAmount * transform->TransformGetForward());
        break;
    }
    case ZoomMethod::FieldOfView:
    {
        Ref<ME::Camera> camera = GetComponent<ME::Camera>();
        // Zooming in narrows the view: a default field of view of 60 and an amount of 20 give 40,
        // and kNarrowestView is the floor for both projections.
        if (camera->get_orthographic())
            camera->set_orthographicSize(std::max(DefaultOrthoSize - ZoomAmount, kNarrowestView));
        else
            camera->set_fieldOfView(std::max(DefaultFov - ZoomAmount, kNarrowestView));
        break;
    }
    default:
        break;
    }
}

} // namespace ClassicGestures
