/*
 * Carries a gesture handed to a scene object's component through three steps in a fixed order:
 * fields, then the typed event, then the engine message. Handlers receive just the component, so
 * the fields must be filled before the event is raised. Each Raise returns whether the gesture was
 * accepted, and a refused one leaves the fields as they were. A drag lasts longer than one call:
 * once begun, the component listens to the singleton's move and end events itself, and stops
 * listening when the drag ends.
 */
#include "Kits/Gestures/Classic/Toolbox/ToolboxComponents.h"

#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/Collider.h"

namespace ClassicGestures
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;


Ref<ToolboxMessage> ToolboxMessage::New(const char* name, bool enabled)
{
    Ref<ToolboxMessage> message = SR::New<ToolboxMessage>();
    // Replaces the default name that the constructor has already set.
    message->methodName = System::String::New(name);
    message->enabled = enabled;
    return message;
}

void ToolboxComponent::Start()
{
    if (!GetComponent<ME::Collider>().IsNull())
        return;
    ME::Debug::DebugLogErrorMessage(Ref<System::Object>(
        System::String::Concat(get_gameObject()->get_name(), Ref<System::String>(System::String::New(kNoColliderError)))
            .Get()));
    set_enabled(false);
}

bool ToolboxComponent::Send(Ref<ToolboxMessage> message)
{
    if (message.IsNull() || !message->enabled)
        return false;
    // Tested for being alive and not just for null, since a reference can outlast the object it
    // points to.
    Ref<ME::GameObject> receiver =
        IsAlive(Ref<ME::Object>(message->target.Get())) ? message->target : get_gameObject();
    receiver->SendMessage(message->methodName, ME::SendMessageOptions::DontRequireReceiver);
    // True means the message went out, not that a script on the receiver handled it.
    return true;
}

bool ToolboxFingerDown::Raise(int32_t index, ME::Vector2 position)
{
    FingerIndex = index;
    FingerPos = position;
    OnFingerEvent.Raise(Ref<ToolboxFingerDown>(this));
    // The result is ignored: a disabled message does not turn an accepted gesture into a refused
    // one.
    Send(message);
    return true;
}

bool ToolboxFingerUp::Raise(int32_t index, ME::Vector2 position, float timeHeldDown)
{
    FingerIndex = index;
    FingerPos = position;
    TimeHeldDown = timeHeldDown;
    OnFingerEvent.Raise(Ref<ToolboxFingerUp>(this));
    Send(message);
    return true;
}

bool ToolboxLongPress::Raise(int32_t index, ME::Vector2 position)
{
    FingerIndex = index;
    FingerPos = position;
    OnFingerEvent.Raise(Ref<ToolboxLongPress>(this));
    Send(message);
    return true;
}

bool ToolboxTap::Raise(int32_t index, int32_t taps, ME::Vector2 position)
{
    // With requiredTaps at 2, counts of 1 and 3 are both refused.
    if (taps != requiredTaps)
        return false;
    FingerIndex = index;
    FingerPos = position;
    OnFingerEvent.Raise(Ref<ToolboxTap>(this));
    Send(message);
    return true;
}

// Just the general message starts enabled, so a left swipe sends OnSwipe alone until
// swipeLeftMessage is enabled as well.
ToolboxSwipe::ToolboxSwipe()
    : swipeMessage(ToolboxMessage::New("OnSwipe"))
    , swipeLeftMessage(ToolboxMessage::New("OnSwipeLeft", false))
    , swipeRightMessage(ToolboxMessage::New("OnSwipeRight", false))
    , swipeUpMessage(ToolboxMessage::New("OnSwipeUp", false))
    , swipeDownMessage(ToolboxMessage::New("OnSwipeDown", false))
{
}

bool ToolboxSwipe::IsDirectionEnabled(SwipeDirection direction)
{
    switch (direction)
    {
    case SwipeDirection::Right:
        return swipeRight;
    case SwipeDirection::Left:
        return swipeLeft;
    case SwipeDirection::Up:
        return swipeUp;
    case SwipeDirection::Down:
        return swipeDown;
    default:
        return false;
    }
}

Ref<ToolboxMessage> ToolboxSwipe::GetDirectionMessage(SwipeDirection direction)
{
    switch (direction)
    {
    case SwipeDirection::Right:
        return swipeRightMessage;
    case SwipeDirection::Up:
        return swipeUpMessage;
    case SwipeDirection::Left:
        return swipeLeftMessage;
    default:
        return swipeDownMessage;
    }
}

bool ToolboxSwipe::Raise(int32_t index, SwipeDirection direction, ME::Vector2 position, float velocity)
{
    // The limit itself passes: with minVelocity at 100, a swipe at 99 is refused and one at 100
    // goes on to the direction check.
    if (velocity < minVelocity || !IsDirectionEnabled(direction))
        return false;
    FingerIndex = index;
    FingerPos = position;
    Direction = direction;
    Velocity = velocity;
    OnSwipe.Raise(Ref<ToolboxSwipe>(this));
    Send(swipeMessage);
    // The fallback to the down message cannot catch an unknown direction here, because
    // IsDirectionEnabled has already refused it.
    Send(GetDirectionMessage(direction));
    return true;
}

// The move message starts disabled, but the OnDragMove event is still raised for each accepted
// move.
ToolboxDrag::ToolboxDrag()
    : beginMessage(ToolboxMessage::New("OnDragBegin"))
    , moveMessage(ToolboxMessage::New("OnDragMove", false))
    , endMessage(ToolboxMessage::New("OnDragEnd"))
{
}

void ToolboxDrag::SetDragging(bool dragging)
{
    // Asking for the present state does nothing, so one drag cannot subscribe its handlers twice.
    if (dragging == Dragging)
        return;
    Dragging = dragging;
    Ref<ToolboxDrag> self(this);
    // No handler is stored. Removal binds the same method to the same object again and counts on
    // the two matching.
    Ref<FingerDragMoveEventHandler> move = FingerDragMoveEventHandler::Bind<&ToolboxDrag::OnFingerDragMove>(self);
    Ref<FingerDragEndEventHandler> end = FingerDragEndEventHandler::Bind<&ToolboxDrag::OnFingerDragEnd>(self);
    if (dragging)
    {
        ZavodeRereriva::add_OnFingerDragMove(move);
        ZavodeRereriva::add_OnFingerDragEnd(end);
    }
    else
    {
        ZavodeRereriva::remove_OnFingerDragMove(move);
        ZavodeRereriva::remove_OnFingerDragEnd(end);
    }
}

bool ToolboxDrag::BeginDrag(int32_t index, ME::Vector2 position)
{
    // One finger owns the drag; a second one cannot take it over before it ends.
    if (Dragging)
        return false;
    FingerIndex = index;
    FingerPos = position;
    // Done before the event, so handlers of OnDragBegin already see Dragging as true.
    SetDragging(true);
    OnDragBegin.Raise(Ref<ToolboxDrag>(this));
    Send(beginMessage);
    return true;
}

void ToolboxDrag::OnFingerDragMove(int32_t index, ME::Vector2 position, ME::Vector2 delta)
{
    if (!Dragging || index != FingerIndex)
        return;
    FingerPos = position;
    MoveDelta = delta;
    OnDragMove.Raise(Ref<ToolboxDrag>(this));
    Send(moveMessage);
}

void ToolboxDrag::OnFingerDragEnd(int32_t index, ME::Vector2 position)
{
    if (!Dragging || index != FingerIndex)
        return;
    // Stored first, so the end handlers read the final position. MoveDelta keeps the value of the
    // last move.
    FingerPos = position;
    EndDrag();
}

bool ToolboxDrag::EndDrag()
{
    if (!Dragging)
        return false;
    // The event and the message go out while Dragging is still true and FingerIndex still names
    // the finger. A handler that calls BeginDrag here is therefore refused.
    OnDragEnd.Raise(Ref<ToolboxDrag>(this));
    Send(endMessage);
    SetDragging(false);
    FingerIndex = -1;
    return true;
}

void ToolboxDrag::OnDisable()
{
    // Without this the singleton would go on calling a disabled component. No position comes with
    // it, so FingerPos stays at the last one stored.
    if (Dragging)
        EndDrag();
}

void FollowFingerDown::OnEnable()
{
    ZavodeRereriva::add_OnFingerDown(
        FingerDownEventHandler::Bind<&FollowFingerDown::OnFingerDown>(Ref<FollowFingerDown>(this)));
}

void FollowFingerDown::OnDisable()
{
    ZavodeRereriva::remove_OnFingerDown(
        FingerDownEventHandler::Bind<&FollowFingerDown::OnFingerDown>(Ref<FollowFingerDown>(this)));
}

void FollowFingerDown::OnFingerDown(int32_t, ME::Vector2 position)
{
    get_transform()->set_position(GetWorldPosition(position));
}

ME::Vector3 FollowFingerDown::GetWorldPosition(ME::Vector2 screenPosition)
{
    Ref<ME::Camera> camera = ME::Camera::get_main();
    // The distance along world z: an object at z 5 and a camera at z -10 give a depth of 15.
    const float depth = get_transform()->get_position().z - camera->get_transform()->get_position().z;
    return camera->ScreenToWorldPoint(ME::Vector3{screenPosition.x, screenPosition.y, depth});
}

} // namespace ClassicGestures
