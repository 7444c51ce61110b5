/*
 * Moves, scales, rotates or highlights an object in answer to gesture and hover messages. Dragging
 * turns finger positions into world movement, applied at once to a plain transform or gathered for
 * FixedUpdate when there is a rigid body. Pinching only changes an ideal amount, which Update then
 * approaches. Twisting and hovering act directly in their message handlers. The scale and hover
 * components record the object's resting look in Start, so Start has to run before their messages
 * arrive.
 */
#include "Kits/Gestures/Toolbox/ToolboxManipulation.h"

#include "Kits/Gestures/Toolbox/ToolboxMath.h"
#include "Kits/Gestures/Toolbox/ToolboxPinch.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Plane.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/RaycastHit.h"
#include "ScriptAPI/Physics/Rigidbody.h"

#include <algorithm>
#include <limits>
#include <string>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

void ToolboxDragToMove::Start()
{
    if (!ME::IsAlive(Ref<ME::Object>(raycastCamera.Get())))
        raycastCamera = ME::Camera::get_main();
}

void ToolboxDragToMove::set_Dragging(bool value)
{
    // Repeated calls must stop here: a second true would save the switches already changed for the
    // drag as the body's own, and a false without a drag would wipe its velocity.
    if (value == dragging)
        return;
    dragging = value;
    Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>();
    if (body.IsNull())
        return;
    if (value)
    {
        oldUseGravity = body->get_useGravity();
        oldIsKinematic = body->get_isKinematic();
        body->set_useGravity(false);
        body->set_isKinematic(true);
    }
    else
    {
        body->set_isKinematic(oldIsKinematic);
        body->set_useGravity(oldUseGravity);
        // Leaves the released body at rest instead of letting it carry on with earlier motion.
        body->set_velocity(ME::Vector3{0.0f, 0.0f, 0.0f});
    }
}

void ToolboxDragToMove::FixedUpdate()
{
    if (!dragging)
        return;
    Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>();
    if (body.IsNull())
        return;
    // Several frames may pass between physics steps, so their moves are summed: 0.1 and then 0.2
    // arrive here as one 0.3. Clearing the sum keeps it from being applied twice.
    body->MovePosition(body->get_position() + physxDragMove);
    physxDragMove = ME::Vector3{0.0f, 0.0f, 0.0f};
}

// A body left kinematic by a drag that never ended would stay frozen in the scene.
void ToolboxDragToMove::OnDisable()
{
    set_Dragging(false);
}

void ToolboxDragToMove::OnDestroy()
{
    set_Dragging(false);
}

bool ToolboxDragToMove::ProjectScreenPointOnDragPlane(ME::Vector3 referencePosition, ME::Vector2 screenPoint,
                                                      ME::Vector3& worldPoint)
{
    // On a miss the caller gets false and the reference position unchanged.
    worldPoint = referencePosition;
    const ME::Ray ray = raycastCamera->ScreenPointToRay(ME::Vector3{screenPoint.x, screenPoint.y, 0.0f});
    if (ME::IsAlive(Ref<ME::Object>(dragPlaneCollider.Get())))
    {
        ME::RaycastHit hit{};
        if (!dragPlaneCollider->Raycast(ray, hit, std::numeric_limits<float>::max()))
            return false;
        worldPoint = hit.get_point() + dragPlaneOffset * hit.get_normal();
        return true;
    }
    // The plane passes through the reference position and faces the camera, so the object keeps
    // its depth along the view direction while it is dragged.
    const ME::Plane plane = ME::PlaneCtor(-raycastCamera->get_transform()->TransformGetForward(), referencePosition);
    float distance = 0.0f;
    if (!plane.PlaneRaycast(ray, distance))
        return false;
    worldPoint = ray.RayGetPoint(distance);
    return true;
}

void ToolboxDragToMove::HandleDrag(Ref<DragGesture> gesture)
{
    if (!get_enabled())
        return;
    Ref<Finger> finger = gesture->get_Fingers()->get_Item(0);
    // The first message only takes hold of the object and notes the finger; movement begins with
    // the Updated messages of that same finger.
    if (gesture->get_ContinuousPhase() == ContinuousGesturePhase::Started)
    {
        set_Dragging(true);
        draggingFinger = finger;
        return;
    }
    if (!dragging || finger.Get() != draggingFinger.Get())
        return;
    if (gesture->get_ContinuousPhase() != ContinuousGesturePhase::Updated)
    {
        set_Dragging(false);
        return;
    }
    Ref<ME::Transform> transform = get_transform();
    const ME::Vector3 reference = transform->get_position();
    ME::Vector3 from{};
    ME::Vector3 to{};
    // Both finger positions are projected against the same reference and only their difference is
    // used, so the object keeps its offset from the finger instead of jumping under it. If either
    // ray misses, this message moves nothing.
    if (!ProjectScreenPointOnDragPlane(reference, finger->get_PreviousPosition(), from) ||
        !ProjectScreenPointOnDragPlane(reference, finger->get_Position(), to))
        return;
    const ME::Vector3 move = to - from;
    if (!GetComponent<ME::Rigidbody>().IsNull())
        physxDragMove = physxDragMove + move;
    else
        transform->set_position(reference + move);
}

void ToolboxPinchToScale::set_ScaleAmount(float value)
{
    // The limits must be ordered, as std::clamp requires minScaleAmount not to exceed
    // maxScaleAmount.
    const float amount = std::clamp(value, minScaleAmount, maxScaleAmount);
    if (amount == scaleAmount)
        return;
    scaleAmount = amount;
    // Computed from baseScale and not from the current scale, so repeated calls do not compound.
    // With base (1, 2, 1), weights of 1 and amount 1.5 the result is (1.5, 3, 1.5).
    get_transform()->set_localScale(ME::Vector3{amount * baseScale.x * scaleWeights.x,
                                                amount * baseScale.y * scaleWeights.y,
                                                amount * baseScale.z * scaleWeights.z});
}

void ToolboxPinchToScale::set_IdealScaleAmount(float value)
{
    idealScaleAmount = std::clamp(value, minScaleAmount, maxScaleAmount);
}

void ToolboxPinchToScale::Start()
{
    // The scale found here is what amount 1 stands for. The ideal amount then starts at the
    // current one, brought within the limits.
    baseScale = get_transform()->get_localScale();
    set_IdealScaleAmount(scaleAmount);
}

void ToolboxPinchToScale::Update()
{
    // With dt 0.02 and speed 12 the step is 0.24 of the gap, so an amount of 1.0 heading for 2.0
    // becomes 1.24.
    set_ScaleAmount(smoothingSpeed > 0.0f ? ToolboxMath::Lerp(scaleAmount, idealScaleAmount,
                                                               ME::Time::get_deltaTime() * smoothingSpeed)
                                          : idealScaleAmount);
}

void ToolboxPinchToScale::OnPinch(Ref<ContinuousGesture> gesture)
{
    // Adds to the ideal amount, not the smoothed one, so a lagging scale loses no pinch movement.
    // At sensitivity 1 a delta of 50 adds 0.5. Clamping each step means pinching back from a limit
    // takes effect immediately.
    set_IdealScaleAmount(idealScaleAmount + sensitivity * 0.01f * PinchDeltaOf(gesture));
}

void ToolboxTwistToRotate::Start()
{
    if (!ME::IsAlive(Ref<ME::Object>(referenceCamera.Get())))
        referenceCamera = ME::Camera::get_main();
}

ME::Vector3 ToolboxTwistToRotate::GetRotationAxis()
{
    switch (rotationAxis)
    {
    case ToolboxRotationAxis::WorldX:
        return ME::Vector3{1.0f, 0.0f, 0.0f};
    case ToolboxRotationAxis::WorldY:
        return ME::Vector3{0.0f, 1.0f, 0.0f};
    case ToolboxRotationAxis::WorldZ:
        return ME::Vector3{0.0f, 0.0f, 1.0f};
    case ToolboxRotationAxis::ObjectX:
        // The object cases return the transform's current directions in world space, so the axis
        // follows the object as it turns.
        return get_transform()->TransformGetRight();
    case ToolboxRotationAxis::ObjectY:
        return get_transform()->TransformGetUp();
    case ToolboxRotationAxis::ObjectZ:
        return get_transform()->TransformGetForward();
    case ToolboxRotationAxis::CameraX:
        return referenceCamera->get_transform()->TransformGetRight();
    case ToolboxRotationAxis::CameraY:
        return referenceCamera->get_transform()->TransformGetUp();
    case ToolboxRotationAxis::CameraZ:
        return referenceCamera->get_transform()->TransformGetForward();
    // Reached when the field holds a number outside the enumerators, such as 9, which the warning
    // then prints.
    default:
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(
            System::String::New((std::string(kUnknownAxisWarning) + std::to_string(static_cast<int32_t>(rotationAxis)))
                                    .c_str())));
        return ME::Vector3{0.0f, 0.0f, 1.0f};
    }
}

void ToolboxTwistToRotate::OnTwist(Ref<TwistGesture> gesture)
{
    Ref<ME::Transform> transform = get_transform();
    transform->set_rotation(ToolboxMath::AngleAxis(sensitivity * gesture->get_DeltaRotation(), GetRotationAxis()) *
                            transform->get_rotation());
}

void ToolboxHoverMaterial::Start()
{
    normalMaterial = GetComponent<ME::Renderer>()->get_sharedMaterial();
}

void ToolboxHoverMaterial::OnFingerHover(Ref<FingerHoverEvent> event)
{
    // Any phase other than Enter puts the normal material back.
    GetComponent<ME::Renderer>()->set_sharedMaterial(event->get_Phase() == FingerHoverPhase::Enter ? hoverMaterial
                                                                                                   : normalMaterial);
}

void ToolboxHoverScale::Start()
{
    restScale = get_transform()->get_localScale();
}

void ToolboxHoverScale::OnFingerHover(Ref<FingerHoverEvent> event)
{
    // Scaled from restScale, so a second Enter without a leave between them does not grow the
    // object further: a rest of 2 gives 3 both times.
    get_transform()->set_localScale(event->get_Phase() == FingerHoverPhase::Enter ? restScale * hoverScaleScalar
                                                                                  : restScale);
}

} // namespace Kits::Gestures
