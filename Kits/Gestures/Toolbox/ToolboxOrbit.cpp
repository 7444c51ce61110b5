/*
 * Gesture handlers here change only the ideal values, the orbit ones through clamping setters, and
 * Apply alone moves the camera. Start must run first: it installs the recognizers, gives the
 * panning plane a fallback and seeds the ideal and current values from the initial distance and
 * the transform's rotation. After that each LateUpdate runs Apply, which brings the current values
 * toward the ideal ones and derives rotation and position from them. nextDragTime is the state by
 * which pinches and pans hold back OnDrag.
 */
#include "Kits/Gestures/Toolbox/ToolboxOrbit.h"

#include "Kits/Gestures/Toolbox/ToolboxMath.h"
#include "Kits/Gestures/Toolbox/ToolboxPinch.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Physics/Rigidbody.h"

#include <algorithm>

namespace Kits::Gestures
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr float kInputScale = 0.02f;

// A recognizer whose name is still null counts as no match.
bool HasMessageName(const Ref<GestureRecognizer>& recognizer, const char* name)
{
    Ref<System::String> own = recognizer->eventMessageName;
    return !own.IsNull() && own->ToUTF8() == name;
}
} // namespace

float ToolboxOrbit::ClampAngle(float angle, float min, float max)
{
    return ToolboxMath::ClampAngle(angle, min, max);
}

// Needs minDistance not above maxDistance, as std::clamp does. Every change of the ideal distance
// in this class passes here.
void ToolboxOrbit::set_IdealDistance(float value)
{
    idealDistance = std::clamp(value, minDistance, maxDistance);
}

// Without clamping the yaw is not wrapped, so repeated drags can carry it past 360.
void ToolboxOrbit::set_IdealYaw(float value)
{
    idealYaw = clampYawAngle ? ClampAngle(value, minYaw, maxYaw) : value;
}

void ToolboxOrbit::set_IdealPitch(float value)
{
    idealPitch = clampPitchAngle ? ClampAngle(value, minPitch, maxPitch) : value;
}

// Looks for a recognizer of each kind by its message name and keeps the first match; only kinds
// not found are added, so those set up by hand keep their settings.
void ToolboxOrbit::InstallGestureRecognizers()
{
    Ref<System::TypeArrayOf<GestureRecognizer>> recognizers = GetComponents<GestureRecognizer>();
    Ref<GestureRecognizer> drag;
    Ref<GestureRecognizer> twoFingerDrag;
    Ref<GestureRecognizer> pinch;
    for (int32_t i = 0; i < recognizers->GetLength(); ++i)
    {
        Ref<GestureRecognizer> recognizer = (*recognizers)[i];
        // The event message name is filled in when the recognizer wakes.
        if (drag.IsNull() && HasMessageName(recognizer, kDragMessage))
            drag = recognizer;
        if (twoFingerDrag.IsNull() && HasMessageName(recognizer, kTwoFingerDragMessage))
            twoFingerDrag = recognizer;
        // The name alone is not enough for a pinch: the game's hook must also recognise the type.
        if (pinch.IsNull() && HasMessageName(recognizer, kPinchMessage) && IsPinchRecognizer(recognizer))
            pinch = recognizer;
    }
    Ref<ME::GameObject> self = get_gameObject();
    if (drag.IsNull())
    {
        Ref<DragRecognizer> added = SR::RefCast<DragRecognizer>(self->AddComponent(SR::TypeOf<DragRecognizer>()));
        added->set_RequiredFingerCount(1);
        added->isExclusive = true;
        added->maxSimultaneousGestures = 1;
        added->sendMessageToSelection = SelectionSendTarget::None;
    }
    // Without the game's hooks this adds nothing, and the orbit works on without pinch zoom.
    if (pinch.IsNull())
        AddPinchRecognizer(self);
    if (twoFingerDrag.IsNull())
    {
        Ref<DragRecognizer> added = SR::RefCast<DragRecognizer>(self->AddComponent(SR::TypeOf<DragRecognizer>()));
        added->set_RequiredFingerCount(2);
        added->isExclusive = true;
        added->maxSimultaneousGestures = 1;
        added->applySameDirectionConstraint = false;
        // Both drags come from the same recognizer class, so this one needs its own message name
        // to reach OnTwoFingerDrag instead of OnDrag.
        added->eventMessageName = Ref<System::String>(System::String::New(kTwoFingerDragMessage));
    }
}

void ToolboxOrbit::Start()
{
    InstallGestureRecognizers();
    if (panningPlane.IsNull())
        panningPlane = get_transform();
    // The ideal distance is clamped but the current one is not: with a maximum of 20, an initial
    // 30 starts at 30 and eases to 20 when smoothMotion is on.
    set_IdealDistance(initialDistance);
    distance = initialDistance;
    const ME::Vector3 euler = get_transform()->TransformGetEulerAngles();
    set_IdealYaw(euler.y);
    yaw = euler.y;
    set_IdealPitch(euler.x);
    pitch = euler.x;
    // Keeps physics from turning an object whose rotation Apply sets.
    if (Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>(); !body.IsNull())
        body->set_freezeRotation(true);
    Apply();
}

void ToolboxOrbit::OnDrag(Ref<DragGesture> gesture)
{
    if (ME::Time::get_time() < nextDragTime || !ME::IsAlive(Ref<ME::Object>(target.Get())))
        return;
    const ME::Vector2 delta = gesture->get_DeltaMove();
    // With a sensitivity of 80, a move of 10 turns the ideal yaw by 10 * 80 * 0.02 = 16 degrees.
    // The pitch takes the opposite sign, so a positive y move lowers it.
    set_IdealYaw(idealYaw + delta.x * yawSensitivity * kInputScale);
    set_IdealPitch(idealPitch + delta.y * pitchSensitivity * -kInputScale);
}

void ToolboxOrbit::OnPinch(Ref<ContinuousGesture> gesture)
{
    if (!allowPinchZoom)
        return;
    // Spreading the fingers brings the camera nearer: a change of 2 at sensitivity 2 takes the
    // ideal distance from 10 to 6.
    set_IdealDistance(idealDistance - PinchDeltaOf(gesture) * pinchZoomSensitivity);
    nextDragTime = ME::Time::get_time() + kDragBlockAfterPinchOrPan;
}

void ToolboxOrbit::OnTwoFingerDrag(Ref<DragGesture> gesture)
{
    if (!allowPanning)
        return;
    const ME::Vector2 delta = gesture->get_DeltaMove();
    // The negative scale moves the camera against the fingers, so the scene follows them: 50 to
    // the right at sensitivity 1 shifts the offset 1 unit to the left along the panning plane's
    // axes.
    const ME::Vector3 move = (panningPlane->TransformGetRight() * delta.x + panningPlane->TransformGetUp() * delta.y) *
                             (panningSensitivity * -kInputScale);
    idealPanOffset = invertPanningDirections ? idealPanOffset - move : idealPanOffset + move;
    nextDragTime = ME::Time::get_time() + kDragBlockAfterPinchOrPan;
}

void ToolboxOrbit::Apply()
{
    if (!ME::IsAlive(Ref<ME::Object>(target.Get())))
        return;
    const float dt = ME::Time::get_deltaTime();
    if (smoothMotion)
    {
        // Each frame covers a share of the remaining gap: at 0.02 s and a speed of 3 that is 6
        // percent, so 10 toward 20 becomes 10.6.
        distance = ToolboxMath::Lerp(distance, idealDistance, dt * smoothZoomSpeed);
        // Plain interpolation suits a yaw that may pass 360: from 350 to 370 it goes on forward,
        // and a larger ideal is followed through whole turns. The pitch takes the shorter way
        // round instead.
        yaw = ToolboxMath::Lerp(yaw, idealYaw, dt * smoothOrbitSpeed);
        pitch = ToolboxMath::LerpAngle(pitch, idealPitch, dt * smoothOrbitSpeed);
    }
    else
    {
        distance = idealDistance;
        yaw = idealYaw;
        pitch = idealPitch;
    }
    // Panning has its own switch, so it can ease while the orbit follows at once, or the reverse.
    panOffset = smoothPanning ? ToolboxMath::Lerp(panOffset, idealPanOffset, dt * smoothPanningSpeed) : idealPanOffset;
    Ref<ME::Transform> transform = get_transform();
    // The rotation must be set before the forward axis is read below, or the position would be
    // derived from the previous view. Stepping back along the new forward axis keeps the panned
    // target point in the centre.
    transform->set_rotation(ME::QuaternionEuler(pitch, yaw, 0.0f));
    transform->set_position(target->get_position() + panOffset - distance * transform->TransformGetForward());
}

} // namespace Kits::Gestures
