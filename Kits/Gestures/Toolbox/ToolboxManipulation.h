#pragma once

#include "Kits/Gestures/DragRecognizer.h"
#include "Kits/Gestures/FingerEvent.h"
#include "Kits/Gestures/TwistRecognizer.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>


// The toolbox components that let fingers manipulate the object they sit on, each driven by the
// messages of a recognizer or finger event detector beside it: drag to move (on a plane facing the
// camera or over a collider; a rigid body moves kinematically while dragged), pinch to scale,
// twist to rotate, and swapping the material or scaling up while a finger hovers. Main thread only.
namespace Kits::Gestures
{

// A dragged rigid body is made kinematic without gravity; its own switches come back, with zero
// velocity, when the drag ends and also when the component is disabled or destroyed mid-drag.
class ToolboxDragToMove : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxDragToMove, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxDragToMove")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Drag To Move">)

    // With it, the object slides over this collider's surface.
    MIREL_FIELD(Ref<MirelEngine::Collider>, dragPlaneCollider);
    MIREL_FIELD(float, dragPlaneOffset) = 0.0f;
    // The main camera from start when unset.
    MIREL_FIELD(Ref<MirelEngine::Camera>, raycastCamera);
    MIREL_FIELD_F(bool, dragging, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<Finger>, draggingFinger, Mirel::ScriptRuntime::kFieldPrivate);
    // Stored and never read.
    MIREL_FIELD(int32_t, dragPlaneMode) = 0;
    MIREL_FIELD_F(bool, oldUseGravity, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, oldIsKinematic, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Applied at the next physics step.
    MIREL_FIELD_F(MirelEngine::Vector3, physxDragMove, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, 0.0f};

    bool get_Dragging() const { return dragging; }
    void set_Dragging(bool value);
    MIREL_METHOD(get_Dragging)
    MIREL_METHOD(set_Dragging)

    void Start();
    void FixedUpdate();
    void OnDisable();
    void OnDestroy();
    MIREL_METHOD(Start)
    MIREL_METHOD(FixedUpdate)
    MIREL_METHOD(OnDisable)
    MIREL_METHOD(OnDestroy)

    bool ProjectScreenPointOnDragPlane(MirelEngine::Vector3 referencePosition, MirelEngine::Vector2 screenPoint,
                                       MirelEngine::Vector3& worldPoint);
    // The drag recognizer's message.
    void OnDrag(Ref<DragGesture> gesture) { HandleDrag(gesture); }
    void HandleDrag(Ref<DragGesture> gesture);
    MIREL_METHOD(ProjectScreenPointOnDragPlane)
    MIREL_METHOD(OnDrag)
    MIREL_METHOD(HandleDrag)
};

class ToolboxPinchToScale : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxPinchToScale, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxPinchToScale")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Pinch To Scale">)

    MIREL_FIELD(MirelEngine::Vector3, scaleWeights){1.0f, 1.0f, 1.0f};
    MIREL_FIELD(float, minScaleAmount) = 0.5f;
    MIREL_FIELD(float, maxScaleAmount) = 2.0f;
    MIREL_FIELD(float, sensitivity) = 1.0f;
    // 0 or less jumps to the ideal amount.
    MIREL_FIELD(float, smoothingSpeed) = 12.0f;
    MIREL_FIELD_F(float, idealScaleAmount, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    MIREL_FIELD_F(float, scaleAmount, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    MIREL_FIELD_F(MirelEngine::Vector3, baseScale, Mirel::ScriptRuntime::kFieldPrivate){1.0f, 1.0f, 1.0f};

    float get_ScaleAmount() const { return scaleAmount; }
    // Clamped; an unchanged amount leaves the transform alone.
    void set_ScaleAmount(float value);
    float get_IdealScaleAmount() const { return idealScaleAmount; }
    void set_IdealScaleAmount(float value);
    MIREL_METHOD(get_ScaleAmount)
    MIREL_METHOD(set_ScaleAmount)
    MIREL_METHOD(get_IdealScaleAmount)
    MIREL_METHOD(set_IdealScaleAmount)

    void Start();
    void Update();
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)
    // The pinch recognizer's message.
    void OnPinch(Ref<ContinuousGesture> gesture);
    MIREL_METHOD(OnPinch)
};

enum class ToolboxRotationAxis : int32_t
{
    WorldX = 0,
    WorldY = 1,
    WorldZ = 2,
    ObjectX = 3,
    ObjectY = 4,
    ObjectZ = 5,
    CameraX = 6,
    CameraY = 7,
    CameraZ = 8,
};
MIREL_ENUM(ToolboxRotationAxis, "Kits.Gestures", "ToolboxRotationAxis")
MIREL_ENUM_VALUES(ToolboxRotationAxis, {"WorldX", ToolboxRotationAxis::WorldX}, {"WorldY", ToolboxRotationAxis::WorldY},
                  {"WorldZ", ToolboxRotationAxis::WorldZ}, {"ObjectX", ToolboxRotationAxis::ObjectX},
                  {"ObjectY", ToolboxRotationAxis::ObjectY}, {"ObjectZ", ToolboxRotationAxis::ObjectZ},
                  {"CameraX", ToolboxRotationAxis::CameraX}, {"CameraY", ToolboxRotationAxis::CameraY},
                  {"CameraZ", ToolboxRotationAxis::CameraZ})

class ToolboxTwistToRotate : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxTwistToRotate, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxTwistToRotate")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Twist To Rotate">)

    static constexpr const char* kUnknownAxisWarning = "Unknown rotation axis; rotating about the world forward axis: ";

    MIREL_FIELD(float, sensitivity) = 1.0f;
    MIREL_FIELD(ToolboxRotationAxis, rotationAxis) = ToolboxRotationAxis::WorldY;
    // The main camera from start when unset.
    MIREL_FIELD(Ref<MirelEngine::Camera>, referenceCamera);

    void Start();
    MIREL_METHOD(Start)
    // An unknown axis logs a warning naming it and gives the world forward axis.
    MirelEngine::Vector3 GetRotationAxis();
    // The twist recognizer's message: turned in world space before the current rotation.
    void OnTwist(Ref<TwistGesture> gesture);
    MIREL_METHOD(GetRotationAxis)
    MIREL_METHOD(OnTwist)
};

class ToolboxHoverMaterial : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxHoverMaterial, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxHoverMaterial")

    MIREL_FIELD(Ref<MirelEngine::Material>, hoverMaterial);
    // The renderer's shared material from start.
    MIREL_FIELD(Ref<MirelEngine::Material>, normalMaterial);

    void Start();
    MIREL_METHOD(Start)
    // The hover detector's message.
    void OnFingerHover(Ref<FingerHoverEvent> event);
    MIREL_METHOD(OnFingerHover)
};

class ToolboxHoverScale : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxHoverScale, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxHoverScale")

    MIREL_FIELD(float, hoverScaleScalar) = 1.5f;
    // The local scale from start.
    MIREL_FIELD(MirelEngine::Vector3, restScale){1.0f, 1.0f, 1.0f};

    void Start();
    MIREL_METHOD(Start)
    void OnFingerHover(Ref<FingerHoverEvent> event);
    MIREL_METHOD(OnFingerHover)
};

} // namespace Kits::Gestures
