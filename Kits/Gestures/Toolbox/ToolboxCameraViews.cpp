/*
 * Turns a camera by drags, by an ideal rotation or toward a tapped point. OnDrag only remembers
 * the running gesture; Update reads its movement each frame and does the turning. The flag
 * userControlled decides which source rules: an applied drag sets it, and set_IdealRotation clears
 * it. OnTap feeds the same path through LookAt when a drag view is present.
 */
#include "Kits/Gestures/Toolbox/ToolboxCameraViews.h"

#include "Kits/Gestures/Toolbox/ToolboxMath.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <algorithm>
#include <limits>

namespace Kits::Gestures
{
namespace ME = MirelEngine;

namespace
{
void WarnAndDisable(ME::MonoBehaviour* component, const char* text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(
        System::String::Concat(component->get_gameObject()->get_name(), Ref<System::String>(System::String::New(text)))
            .Get()));
    component->set_enabled(false);
}
} // namespace

void ToolboxDragView::Awake()
{
    cachedTransform = get_transform();
}

void ToolboxDragView::Start()
{
    // The starting rotation becomes the ideal one, so the view holds still until a drag or a new
    // ideal rotation. It needs cachedTransform from Awake.
    idealRotation = cachedTransform->get_rotation();
    userControlled = false;
    if (GetComponent<DragRecognizer>().IsNull())
        WarnAndDisable(this, kNoRecognizerWarning);
}

void ToolboxDragView::set_IdealRotation(ME::Quaternion value)
{
    // Clearing the flag lets Update ease again; a drag still in progress takes control back there
    // if allowUserInput is set.
    idealRotation = value;
    userControlled = false;
}

void ToolboxDragView::LookAt(ME::Vector3 worldPoint)
{
    set_IdealRotation(ME::QuaternionLookRotation(worldPoint - cachedTransform->get_position()));
}

void ToolboxDragView::OnDrag(Ref<DragGesture> gesture)
{
    activeDrag = gesture->get_ContinuousPhase() == ContinuousGesturePhase::Ended ? Ref<DragGesture>() : gesture;
}

void ToolboxDragView::Update()
{
    const bool dragging = !activeDrag.IsNull();
    if (dragging && allowUserInput)
        userControlled = true;
    const float dt = ME::Time::get_deltaTime();
    if (!userControlled)
    {
        cachedTransform->set_rotation(idealRotationSmoothingSpeed > 0.0f
                                          ? ToolboxMath::Slerp(cachedTransform->get_rotation(), idealRotation,
                                                               dt * idealRotationSmoothingSpeed)
                                          : idealRotation);
        return;
    }
    const ME::Vector3 euler = cachedTransform->get_localEulerAngles();
    const ME::Vector2 target = dragging ? activeDrag->get_DeltaMove() * sensitivity : ME::Vector2{0.0f, 0.0f};
    const float rate = dragging ? dragAcceleration : dragDeceleration;
    // Clamped so a long frame reaches the target without overshooting. From rest, 5 pixels at
    // sensitivity 8 aim for 40 degrees per second; with dt 0.02 and rate 40, t is 0.8 and the
    // velocity becomes 32.
    const float t = std::clamp(dt * rate, 0.0f, 1.0f);
    angularVelocity = ME::Vector2{angularVelocity.x + (target.x - angularVelocity.x) * t,
                                  angularVelocity.y + (target.y - angularVelocity.y) * t};
    ME::Vector2 turn = angularVelocity * dt;
    if (reverseControls)
        turn = -turn;
    // Normalized before clamping: an angle of 350 means -10 and stays so, where clamping 350
    // directly would jump to maxPitchAngle.
    const float pitch = std::clamp(NormalizePitch(euler.x + turn.y), minPitchAngle, maxPitchAngle);
    cachedTransform->set_localEulerAngles(ME::Vector3{pitch, euler.y - turn.x, euler.z});
}

void ToolboxLookAtTap::Awake()
{
    dragView = GetComponent<ToolboxDragView>();
}

void ToolboxLookAtTap::Start()
{
    if (GetComponent<TapRecognizer>().IsNull())
        WarnAndDisable(this, kNoRecognizerWarning);
}

void ToolboxLookAtTap::OnTap(Ref<TapGesture> gesture)
{
    Ref<ME::Camera> camera = ME::Camera::get_main();
    if (!ME::IsAlive(Ref<ME::Object>(camera.Get())))
        return;
    const ME::Vector2 at = gesture->get_Position();
    ME::RaycastHit hit{};
    if (!ME::Physics::Raycast(camera->ScreenPointToRay(ME::Vector3{at.x, at.y, 0.0f}), hit,
                              std::numeric_limits<float>::infinity(), ME::Physics::kDefaultRaycastLayers))
        return;
    // The drag view must be told, because its easing would otherwise pull a directly set rotation
    // back to the old ideal.
    if (ME::IsAlive(Ref<ME::Object>(dragView.Get())))
        dragView->LookAt(hit.get_point());
    else
        get_transform()->TransformLookAtDefaultUp(hit.get_point());
}

} // namespace Kits::Gestures
