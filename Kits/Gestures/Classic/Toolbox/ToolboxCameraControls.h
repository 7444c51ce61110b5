#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>


// The classic toolbox's two camera controls, driven by the classic singleton's global events while
// enabled. ToolboxDragOrbit orbits its camera about a target by one-finger drags, sets the distance
// by pinching and pans by two-finger drags: input changes ideal values, and the current ones follow
// them each frame. ToolboxPinchZoom moves its camera along its forward axis, or narrows its view,
// by pinching. Angles in degrees, finger deltas in pixels. Main thread only.
namespace ClassicGestures
{
using Mirel::ScriptRuntime::Ref;

class ToolboxDragOrbit : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxDragOrbit, MirelEngine::MonoBehaviour, "ClassicGestures", "ToolboxDragOrbit")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Misc/DragOrbit">)

    // A one-finger drag this soon after a two-finger pan does not orbit.
    static constexpr float kOrbitAfterPanDelay = 0.25f;

    // Required: without it nothing orbits.
    MIREL_FIELD(Ref<MirelEngine::Transform>, target);
    MIREL_FIELD(float, initialDistance) = 10.0f;
    MIREL_FIELD(float, minDistance) = 1.0f;
    MIREL_FIELD(float, maxDistance) = 20.0f;
    MIREL_FIELD(float, yawSensitivity) = 80.0f;
    MIREL_FIELD(float, pitchSensitivity) = 80.0f;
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
    // Its right and up axes span the pan; the own transform from start when unset.
    MIREL_FIELD(Ref<MirelEngine::Transform>, panningPlane);
    MIREL_FIELD(bool, smoothPanning) = true;
    MIREL_FIELD(float, smoothPanningSpeed) = 8.0f;
    MIREL_FIELD(float, lastPanTime) = 0.0f;
    MIREL_FIELD_F(float, Distance, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, Yaw, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, Pitch, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, IdealDistance, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, IdealYaw, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, IdealPitch, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(MirelEngine::Vector3, IdealPanOffset, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector3, PanOffset, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, 0.0f};

    float get_Distance() const { return Distance; }
    float get_Yaw() const { return Yaw; }
    float get_Pitch() const { return Pitch; }
    float get_IdealDistance() const { return IdealDistance; }
    // Clamped to the distance limits.
    void set_IdealDistance(float value);
    float get_IdealYaw() const { return IdealYaw; }
    void set_IdealYaw(float value) { IdealYaw = value; }
    float get_IdealPitch() const { return IdealPitch; }
    // Clamped to the pitch limits when clampPitchAngle.
    void set_IdealPitch(float value);
    MirelEngine::Vector3 get_IdealPanOffset() const { return IdealPanOffset; }
    void set_IdealPanOffset(MirelEngine::Vector3 value) { IdealPanOffset = value; }
    MirelEngine::Vector3 get_PanOffset() const { return PanOffset; }
    MIREL_METHOD(get_Distance)
    MIREL_METHOD(get_Yaw)
    MIREL_METHOD(get_Pitch)
    MIREL_METHOD(get_IdealDistance)
    MIREL_METHOD(set_IdealDistance)
    MIREL_METHOD(get_IdealYaw)
    MIREL_METHOD(set_IdealYaw)
    MIREL_METHOD(get_IdealPitch)
    MIREL_METHOD(set_IdealPitch)
    MIREL_METHOD(get_IdealPanOffset)
    MIREL_METHOD(set_IdealPanOffset)
    MIREL_METHOD(get_PanOffset)

    void Start();
    void OnEnable();
    void OnDisable();
    // Places the camera after the frame's input.
    void LateUpdate() { Apply(); }
    MIREL_METHOD(Start)
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)
    MIREL_METHOD(LateUpdate)

    void OnDragMove(MirelEngine::Vector2 position, MirelEngine::Vector2 delta);
    void OnPinchMove(MirelEngine::Vector2 first, MirelEngine::Vector2 second, float delta);
    void OnTwoFingerDragMove(MirelEngine::Vector2 position, MirelEngine::Vector2 delta);
    MIREL_METHOD(OnDragMove)
    MIREL_METHOD(OnPinchMove)
    MIREL_METHOD(OnTwoFingerDragMove)

    // The current values one frame on toward the ideal ones, then the camera placed from them.
    void Apply();
    // Wrapped once into [-360, 360], then clamped.
    static float ClampAngle(float angle, float min, float max);
    void ResetPanning() { IdealPanOffset = MirelEngine::Vector3{0.0f, 0.0f, 0.0f}; }
    MIREL_METHOD(Apply)
    MIREL_METHOD(ClampAngle)
    MIREL_METHOD(ResetPanning)
};

enum class ZoomMethod : int32_t
{
    Position = 0,
    FieldOfView = 1,
};
MIREL_ENUM(ZoomMethod, "ClassicGestures", "ZoomMethod")
MIREL_ENUM_VALUES(ZoomMethod, {"Position", ZoomMethod::Position}, {"FieldOfView", ZoomMethod::FieldOfView})

// Needs a camera on its object.
class ToolboxPinchZoom : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxPinchZoom, MirelEngine::MonoBehaviour, "ClassicGestures", "ToolboxPinchZoom")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Misc/Pinch-Zoom">)

    // A view never narrows below this.
    static constexpr float kNarrowestView = 0.1f;

    MIREL_FIELD(ZoomMethod, zoomMethod) = ZoomMethod::Position;
    MIREL_FIELD(float, zoomSpeed) = 1.5f;
    MIREL_FIELD(float, minZoomAmount) = 0.0f;
    MIREL_FIELD(float, maxZoomAmount) = 50.0f;
    MIREL_FIELD(MirelEngine::Vector3, DefaultPos){0.0f, 0.0f, 0.0f};
    MIREL_FIELD(float, DefaultFov) = 0.0f;
    MIREL_FIELD(float, DefaultOrthoSize) = 0.0f;
    MIREL_FIELD_F(float, ZoomAmount, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    MirelEngine::Vector3 get_DefaultPos() const { return DefaultPos; }
    void set_DefaultPos(MirelEngine::Vector3 value) { DefaultPos = value; }
    float get_DefaultFov() const { return DefaultFov; }
    void set_DefaultFov(float value) { DefaultFov = value; }
    float get_DefaultOrthoSize() const { return DefaultOrthoSize; }
    void set_DefaultOrthoSize(float value) { DefaultOrthoSize = value; }
    float get_ZoomAmount() const { return ZoomAmount; }
    // Clamped, then applied to the camera by the zoom method.
    void set_ZoomAmount(float value);
    MIREL_METHOD(get_DefaultPos)
    MIREL_METHOD(set_DefaultPos)
    MIREL_METHOD(get_DefaultFov)
    MIREL_METHOD(set_DefaultFov)
    MIREL_METHOD(get_DefaultOrthoSize)
    MIREL_METHOD(set_DefaultOrthoSize)
    MIREL_METHOD(get_ZoomAmount)
    MIREL_METHOD(set_ZoomAmount)

    void Start();
    void OnEnable();
    void OnDisable();
    void OnPinchMove(MirelEngine::Vector2 first, MirelEngine::Vector2 second, float delta);
    MIREL_METHOD(Start)
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)
    MIREL_METHOD(OnPinchMove)
};

} // namespace ClassicGestures
