#pragma once

#include "Kits/Gestures/DragRecognizer.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector3.h"

// A camera on a sphere about a target, looking at it: one-finger drags change yaw and pitch, a
// pinch the distance, and two-finger drags pan an offset; each value eases toward its ideal one.
// At start it adds the recognizers it listens to that its object lacks. A pinch or pan keeps
// one-finger drags from orbiting for a quarter second, so that lifting fingers do not turn the
// view. Main thread only.
namespace Kits::Gestures
{

class ToolboxOrbit : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxOrbit, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxOrbit")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Camera/Orbit">)

    static constexpr const char* kDragMessage = "OnDrag";
    static constexpr const char* kPinchMessage = "OnPinch";
    // Shared with the quick set-up's two-finger drag.
    static constexpr const char* kTwoFingerDragMessage = "OnTwoFingerDrag";
    static constexpr float kDragBlockAfterPinchOrPan = 0.25f;

    MIREL_FIELD(Ref<MirelEngine::Transform>, target);
    MIREL_FIELD(float, initialDistance) = 10.0f;
    MIREL_FIELD(float, minDistance) = 1.0f;
    MIREL_FIELD(float, maxDistance) = 20.0f;
    MIREL_FIELD(float, yawSensitivity) = 80.0f;
    MIREL_FIELD(float, pitchSensitivity) = 80.0f;
    MIREL_FIELD(bool, clampYawAngle) = false;
    MIREL_FIELD(float, minYaw) = -75.0f;
    MIREL_FIELD(float, maxYaw) = 75.0f;
    MIREL_FIELD(bool, clampPitchAngle) = true;
    MIREL_FIELD(float, minPitch) = -20.0f;
    MIREL_FIELD(float, maxPitch) = 80.0f;
    MIREL_FIELD(bool, allowPinchZoom) = true;
    MIREL_FIELD(float, pinchZoomSensitivity) = 2.0f;
    MIREL_FIELD(bool, smoothMotion) = true;
    MIREL_FIELD(float, smoothZoomSpeed) = 3.0f;
    MIREL_FIELD(float, smoothOrbitSpeed) = 4.0f;
    MIREL_FIELD(bool, allowPanning) = false;
    MIREL_FIELD(bool, invertPanningDirections) = false;
    MIREL_FIELD(float, panningSensitivity) = 1.0f;
    // The own transform from start when unset.
    MIREL_FIELD(Ref<MirelEngine::Transform>, panningPlane);
    MIREL_FIELD(bool, smoothPanning) = true;
    MIREL_FIELD(float, smoothPanningSpeed) = 8.0f;
    MIREL_FIELD_F(float, distance, Mirel::ScriptRuntime::kFieldPrivate) = 10.0f;
    MIREL_FIELD_F(float, yaw, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, pitch, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, idealDistance, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, idealYaw, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, idealPitch, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(MirelEngine::Vector3, idealPanOffset, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector3, panOffset, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, 0.0f};
    MIREL_FIELD_F(float, nextDragTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    float get_Distance() const { return distance; }
    float get_Yaw() const { return yaw; }
    float get_Pitch() const { return pitch; }
    MirelEngine::Vector3 get_PanOffset() const { return panOffset; }
    float get_IdealDistance() const { return idealDistance; }
    void set_IdealDistance(float value);
    float get_IdealYaw() const { return idealYaw; }
    void set_IdealYaw(float value);
    float get_IdealPitch() const { return idealPitch; }
    void set_IdealPitch(float value);
    MirelEngine::Vector3 get_IdealPanOffset() const { return idealPanOffset; }
    void set_IdealPanOffset(MirelEngine::Vector3 value) { idealPanOffset = value; }
    MIREL_METHOD(get_Distance)
    MIREL_METHOD(get_Yaw)
    MIREL_METHOD(get_Pitch)
    MIREL_METHOD(get_PanOffset)
    MIREL_METHOD(get_IdealDistance)
    MIREL_METHOD(set_IdealDistance)
    MIREL_METHOD(get_IdealYaw)
    MIREL_METHOD(set_IdealYaw)
    MIREL_METHOD(get_IdealPitch)
    MIREL_METHOD(set_IdealPitch)
    MIREL_METHOD(get_IdealPanOffset)
    MIREL_METHOD(set_IdealPanOffset)

    static float ClampAngle(float angle, float min, float max);
    void ResetPanning() { idealPanOffset = MirelEngine::Vector3{0.0f, 0.0f, 0.0f}; }
    void InstallGestureRecognizers();
    // The current values a frame on toward the ideal ones, then the camera placed; nothing
    // without a target.
    void Apply();
    MIREL_METHOD(ClampAngle)
    MIREL_METHOD(ResetPanning)
    MIREL_METHOD(InstallGestureRecognizers)
    MIREL_METHOD(Apply)

    void Start();
    // After the frame's gesture messages.
    void LateUpdate() { Apply(); }
    MIREL_METHOD(Start)
    MIREL_METHOD(LateUpdate)

    void OnDrag(Ref<DragGesture> gesture);
    void OnPinch(Ref<ContinuousGesture> gesture);
    void OnTwoFingerDrag(Ref<DragGesture> gesture);
    MIREL_METHOD(OnDrag)
    MIREL_METHOD(OnPinch)
    MIREL_METHOD(OnTwoFingerDrag)
};

} // namespace Kits::Gestures
