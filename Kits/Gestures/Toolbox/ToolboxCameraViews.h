#pragma once

#include "Kits/Gestures/DragRecognizer.h"
#include "Kits/Gestures/TapRecognizer.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// Two toolbox components that turn a camera in place. ToolboxDragView turns it by one-finger drags
// (messages of the drag recognizer beside it), with an angular velocity that eases in while the
// finger drags and out after release and a clamped pitch; until a drag has been applied it eases
// back to its ideal rotation. ToolboxLookAtTap turns it toward what a tap hits, through the drag
// view when there is one. Main thread only.
namespace Kits::Gestures
{

class ToolboxDragView : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxDragView, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxDragView")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Camera/Drag View">)
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<DragRecognizer>)

    static constexpr const char* kNoRecognizerWarning = " has a drag view but no drag recognizer; the view is disabled";

    MIREL_FIELD(bool, allowUserInput) = true;
    // Target angular velocity, degrees per second, per pixel the drag moved in the frame.
    MIREL_FIELD(float, sensitivity) = 8.0f;
    MIREL_FIELD(float, dragAcceleration) = 40.0f;
    MIREL_FIELD(float, dragDeceleration) = 10.0f;
    MIREL_FIELD(bool, reverseControls) = false;
    MIREL_FIELD(float, minPitchAngle) = -60.0f;
    MIREL_FIELD(float, maxPitchAngle) = 60.0f;
    // 0 or less snaps to the ideal rotation.
    MIREL_FIELD(float, idealRotationSmoothingSpeed) = 7.0f;
    MIREL_FIELD_F(Ref<MirelEngine::Transform>, cachedTransform, Mirel::ScriptRuntime::kFieldPrivate);
    // x turns about the vertical (yaw), y about the horizontal (pitch).
    MIREL_FIELD_F(MirelEngine::Vector2, angularVelocity, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Quaternion, idealRotation, Mirel::ScriptRuntime::kFieldPrivate){0.0f, 0.0f, 0.0f, 1.0f};
    MIREL_FIELD_F(bool, userControlled, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<DragGesture>, activeDrag, Mirel::ScriptRuntime::kFieldPrivate);

    MirelEngine::Quaternion get_IdealRotation() const { return idealRotation; }
    // The view eases to it from the next frame.
    void set_IdealRotation(MirelEngine::Quaternion value);
    MirelEngine::Vector2 get_AngularVelocity() const { return angularVelocity; }
    bool get_IsDragging() const { return !activeDrag.IsNull(); }
    MIREL_METHOD(get_IdealRotation)
    MIREL_METHOD(set_IdealRotation)
    MIREL_METHOD(get_AngularVelocity)
    MIREL_METHOD(get_IsDragging)

    void Awake();
    void Start();
    void Update();
    MIREL_METHOD(Awake)
    MIREL_METHOD(Start)
    MIREL_METHOD(Update)

    void LookAt(MirelEngine::Vector3 worldPoint);
    static float NormalizePitch(float angle) { return angle > 180.0f ? angle - 360.0f : angle; }
    // The drag recognizer's message.
    void OnDrag(Ref<DragGesture> gesture);
    MIREL_METHOD(LookAt)
    MIREL_METHOD(NormalizePitch)
    MIREL_METHOD(OnDrag)
};

class ToolboxLookAtTap : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxLookAtTap, MirelEngine::MonoBehaviour, "Kits.Gestures", "ToolboxLookAtTap")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Camera/Look At Tap">)
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<TapRecognizer>)

    static constexpr const char* kNoRecognizerWarning = " has a look-at-tap but no tap recognizer; it is disabled";

    MIREL_FIELD_F(Ref<ToolboxDragView>, dragView, Mirel::ScriptRuntime::kFieldPrivate);

    void Awake();
    void Start();
    MIREL_METHOD(Awake)
    MIREL_METHOD(Start)
    // The tap recognizer's message: the main camera's ray through the tap, cast without limit.
    void OnTap(Ref<TapGesture> gesture);
    MIREL_METHOD(OnTap)
};

} // namespace Kits::Gestures
