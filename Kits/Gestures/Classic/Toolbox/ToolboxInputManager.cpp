/*
 * Routes the singleton's global finger events to the toolbox component found under the finger, and
 * moves objects while they are dragged. Each routed event looks for a component of its own kind at
 * a screen point and calls its Raise, which may still refuse the gesture. A drag needs more: after
 * BeginDrag the manager subscribes to that component's move and end events. Each move projects the
 * finger's previous and present points onto the drag plane and shifts the object by the
 * difference; the end event takes the subscriptions off again.
 */
#include "Kits/Gestures/Classic/Toolbox/ToolboxInputManager.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Math/Plane.h"
#include "ScriptAPI/Math/Ray.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <limits>

namespace ClassicGestures
{
namespace ME = MirelEngine;

namespace
{
// Passed as the ray length, so that distance does not rule out a hit.
constexpr float kUnlimited = std::numeric_limits<float>::max();


// The camera's world point under the screen point at the depth.
ME::Vector3 ScreenAtDepth(const Ref<ME::Camera>& camera, ME::Vector2 screen, float depth)
{
    return camera->ScreenToWorldPoint(ME::Vector3{screen.x, screen.y, depth});
}
} // namespace

void ToolboxInputManager::Start()
{
    // An assigned camera that is alive is kept. The main camera is looked up once here, so a later
    // change of main camera does not reach raycastCamera through this method.
    if (!IsAlive(Ref<ME::Object>(raycastCamera.Get())))
        raycastCamera = ME::Camera::get_main();
}

void ToolboxInputManager::OnEnable()
{
    Ref<ToolboxInputManager> self(this);
    // The route flags are read at this moment. Changing one while the manager is enabled has no
    // effect on the subscriptions until it is disabled and enabled again.
    if (routeFingerDown)
        ZavodeRereriva::add_OnFingerDown(FingerDownEventHandler::Bind<&ToolboxInputManager::OnFingerDown>(self));
    if (routeFingerUp)
        ZavodeRereriva::add_OnFingerUp(FingerUpEventHandler::Bind<&ToolboxInputManager::OnFingerUp>(self));
    if (routeDrag)
        ZavodeRereriva::add_OnFingerDragBegin(
            FingerDragBeginEventHandler::Bind<&ToolboxInputManager::OnFingerDragBegin>(self));
    if (routeTap)
        ZavodeRereriva::add_OnFingerTap(FingerTapEventHandler::Bind<&ToolboxInputManager::OnFingerTap>(self));
    if (routeLongPress)
        ZavodeRereriva::add_OnFingerLongPress(
            FingerLongPressEventHandler::Bind<&ToolboxInputManager::OnFingerLongPress>(self));
    if (routeSwipe)
        ZavodeRereriva::add_OnFingerSwipe(FingerSwipeEventHandler::Bind<&ToolboxInputManager::OnFingerSwipe>(self));
}

void ToolboxInputManager::OnDisable()
{
    Ref<ToolboxInputManager> self(this);
    // All six are removed whatever the flags say now: a flag cleared since OnEnable would
    // otherwise leave its handler subscribed. This counts on removal of a handler that was not
    // added doing nothing.
    ZavodeRereriva::remove_OnFingerDown(FingerDownEventHandler::Bind<&ToolboxInputManager::OnFingerDown>(self));
    ZavodeRereriva::remove_OnFingerUp(FingerUpEventHandler::Bind<&ToolboxInputManager::OnFingerUp>(self));
    ZavodeRereriva::remove_OnFingerDragBegin(
        FingerDragBeginEventHandler::Bind<&ToolboxInputManager::OnFingerDragBegin>(self));
    ZavodeRereriva::remove_OnFingerTap(FingerTapEventHandler::Bind<&ToolboxInputManager::OnFingerTap>(self));
    ZavodeRereriva::remove_OnFingerLongPress(
        FingerLongPressEventHandler::Bind<&ToolboxInputManager::OnFingerLongPress>(self));
    ZavodeRereriva::remove_OnFingerSwipe(FingerSwipeEventHandler::Bind<&ToolboxInputManager::OnFingerSwipe>(self));
}

Ref<ME::GameObject> ToolboxInputManager::PickObject(ME::Vector2 screenPosition)
{
    Ref<ME::Camera> camera = ME::Camera::get_main();
    if (!IsAlive(Ref<ME::Object>(camera.Get())))
        return nullptr;
    const ME::Ray ray = camera->ScreenPointToRay(ME::Vector3{screenPosition.x, screenPosition.y, 0.0f});
    ME::RaycastHit hit{};
    // The mask names the layers to skip, so it is inverted into the layers to hit. A mask of 4
    // (bit 2) leaves every layer but layer 2, and a mask of 0 leaves them all.
    if (!ME::Physics::Raycast(ray, hit, kUnlimited, ~ignoreLayers.m_Mask))
        return nullptr;
    return hit.get_collider()->get_gameObject();
}

void ToolboxInputManager::OnFingerDown(int32_t index, ME::Vector2 position)
{
    if (Ref<ToolboxFingerDown> component = PickComponent<ToolboxFingerDown>(position); !component.IsNull())
        component->Raise(index, position);
}

void ToolboxInputManager::OnFingerUp(int32_t index, ME::Vector2 position, float timeHeldDown)
{
    // Picked where the finger was lifted, so this can be another object than the one that got the
    // finger down.
    if (Ref<ToolboxFingerUp> component = PickComponent<ToolboxFingerUp>(position); !component.IsNull())
        component->Raise(index, position, timeHeldDown);
}

void ToolboxInputManager::OnFingerTap(int32_t index, int32_t taps, ME::Vector2 position)
{
    // The tap count is passed on as it is; the component compares it with its requiredTaps.
    if (Ref<ToolboxTap> component = PickComponent<ToolboxTap>(position); !component.IsNull())
        component->Raise(index, taps, position);
}

void ToolboxInputManager::OnFingerLongPress(int32_t index, ME::Vector2 position)
{
    if (Ref<ToolboxLongPress> component = PickComponent<ToolboxLongPress>(position); !component.IsNull())
        component->Raise(index, position);
}

void ToolboxInputManager::OnFingerSwipe(int32_t index, ME::Vector2 startPosition, SwipeDirection direction,
                                        float velocity)
{
    // The start point serves both for picking and as the reported position, so the component's
    // FingerPos holds where the swipe began, not where it ended.
    if (Ref<ToolboxSwipe> component = PickComponent<ToolboxSwipe>(startPosition); !component.IsNull())
        component->Raise(index, direction, startPosition, velocity);
}

void ToolboxInputManager::OnFingerDragBegin(int32_t index, ME::Vector2 position, ME::Vector2 startPosition)
{
    // Picked where the finger went down: a finger that came onto the object while dragging does
    // not take it along.
    Ref<ToolboxDrag> drag = PickComponent<ToolboxDrag>(startPosition);
    // An object already held by a finger must stop here: adding the handlers below a second time
    // would apply each move twice.
    if (drag.IsNull() || drag->get_Dragging())
        return;
    // The begin event and message go out inside this call, before the manager's own move and end
    // handlers are added.
    drag->BeginDrag(index, position);
    Ref<ToolboxInputManager> self(this);
    drag->add_OnDragMove(ToolboxDrag::Handler::Bind<&ToolboxInputManager::OnToolboxDragMove>(self));
    drag->add_OnDragEnd(ToolboxDrag::Handler::Bind<&ToolboxInputManager::OnToolboxDragEnd>(self));
}

void ToolboxInputManager::OnToolboxDragMove(Ref<ToolboxDrag> drag)
{
    Ref<ME::Transform> transform = drag->get_transform();
    // The finger's position before this move: at (120, 80) with a delta of (20, -10) it came from
    // (100, 90).
    const ME::Vector2 previous = drag->FingerPos - drag->MoveDelta;
    // Both projections share this reference, so that they land on the same plane and their
    // difference is a movement within it.
    const ME::Vector3 reference = transform->get_position();
    ME::Vector3 from{};
    ME::Vector3 to{};
    // If either point has no projection, this move is dropped and the object stays put. The next
    // move starts from its own previous point, so the dropped part is not made up.
    if (!ProjectScreenPointOnDragPlane(reference, previous, from) ||
        !ProjectScreenPointOnDragPlane(reference, drag->FingerPos, to))
        return;
    // Shifted by the difference and not set to the point, so the object keeps its offset from the
    // finger. With reference (1, 2, 0), from (3, 2, 0) and to (4, 2, 0), it moves to (2, 2, 0) and
    // does not jump to the finger.
    transform->set_position(reference + (to - from));
}

void ToolboxInputManager::OnToolboxDragEnd(Ref<ToolboxDrag> drag)
{
    Ref<ToolboxInputManager> self(this);
    // Pairs with OnFingerDragBegin. Left in place, these handlers would be joined by a second set
    // at the object's next drag.
    drag->remove_OnDragMove(ToolboxDrag::Handler::Bind<&ToolboxInputManager::OnToolboxDragMove>(self));
    drag->remove_OnDragEnd(ToolboxDrag::Handler::Bind<&ToolboxInputManager::OnToolboxDragEnd>(self));
}

bool ToolboxInputManager::ProjectScreenPointOnDragPlane(ME::Vector3 reference, ME::Vector2 screenPosition,
                                                        ME::Vector3& worldPoint)
{
    // Set before anything can fail, so a false result leaves the reference in worldPoint.
    worldPoint = reference;
    Ref<ME::Camera> camera = raycastCamera;
    const ME::Vector3 eye = camera->get_transform()->get_position();
    switch (dragPlaneType)
    {
    case DragPlaneType::XY:
        worldPoint = ScreenAtDepth(camera, screenPosition, reference.z - eye.z);
        return true;
    case DragPlaneType::XZ:
        worldPoint = ScreenAtDepth(camera, screenPosition, reference.y - eye.y);
        return true;
    case DragPlaneType::ZY:
        worldPoint = ScreenAtDepth(camera, screenPosition, reference.x - eye.x);
        return true;
    case DragPlaneType::UseCollider:
    {
        const ME::Ray ray = camera->ScreenPointToRay(ME::Vector3{screenPosition.x, screenPosition.y, 0.0f});
        ME::RaycastHit hit{};
        // Tests this one collider, so other objects in front of it do not block the drag.
        if (!dragPlaneCollider->Raycast(ray, hit, kUnlimited))
            return false;
        // Lifts the point off the surface along its normal: a hit at (0, 1, 0) with normal (0, 1,
        // 0) and an offset of 0.5 gives (0, 1.5, 0).
        worldPoint = hit.get_point() + dragPlaneOffset * hit.get_normal();
        return true;
    }
    case DragPlaneType::Camera:
    {
        const ME::Ray ray = camera->ScreenPointToRay(ME::Vector3{screenPosition.x, screenPosition.y, 0.0f});
        // The plane passes through the object and faces the camera, so dragging keeps the object's
        // depth along the camera's forward axis.
        const ME::Plane plane = ME::PlaneCtor(-camera->get_transform()->TransformGetForward(), reference);
        float distance = 0.0f;
        if (!plane.PlaneRaycast(ray, distance))
            return false;
        worldPoint = ray.RayGetPoint(distance);
        return true;
    }
    default:
        // Without a known plane type there is no projection, so OnToolboxDragMove leaves the
        // object where it is.
        return false;
    }
}

} // namespace ClassicGestures
