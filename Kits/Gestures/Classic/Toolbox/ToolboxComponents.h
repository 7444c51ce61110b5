#pragma once

#include "Kits/Gestures/Classic/GestureComponent.h"
#include "Kits/Gestures/Classic/Recognizers/SwipeDirection.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// The classic toolbox's event components: one per gesture kind on a scene object, raised by the
// toolbox input manager for the object under the finger. Each keeps the gesture's data, raises its
// own event (handlers receive the component) and sends a named engine message to its target, or
// to its own object when the target is unset or gone. FollowFingerDown moves its object to every
// new finger. Main thread only.
namespace ClassicGestures
{
using Mirel::ScriptRuntime::Ref;

// A message a toolbox component sends: its name, its receiver (none: the component's object) and
// whether it is sent at all.
class ToolboxMessage final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ToolboxMessage, System::Object, "ClassicGestures", "ToolboxMessage")

    static constexpr const char* kDefaultMethodName = "OnToolboxMessage";

    ToolboxMessage() : methodName(System::String::New(kDefaultMethodName)) {}
    static Ref<ToolboxMessage> New(const char* name, bool enabled = true);

    MIREL_FIELD(bool, enabled) = true;
    MIREL_FIELD(Ref<System::String>, methodName);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, target);
};

// The base of the six event components. Picking needs a collider on the object: without one the
// component logs an error and disables itself at start.
class ToolboxComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ToolboxComponent, MirelEngine::MonoBehaviour, "ClassicGestures", "ToolboxComponent")

    static constexpr const char* kNoColliderError = " has a toolbox component but no collider to pick it by";

    MIREL_FIELD(int32_t, FingerIndex) = -1;
    MIREL_FIELD(MirelEngine::Vector2, FingerPos){0.0f, 0.0f};

    int32_t get_FingerIndex() const { return FingerIndex; }
    void set_FingerIndex(int32_t value) { FingerIndex = value; }
    MirelEngine::Vector2 get_FingerPos() const { return FingerPos; }
    void set_FingerPos(MirelEngine::Vector2 value) { FingerPos = value; }
    MIREL_METHOD(get_FingerIndex)
    MIREL_METHOD(set_FingerIndex)
    MIREL_METHOD(get_FingerPos)
    MIREL_METHOD(set_FingerPos)

    virtual void Start();
    MIREL_METHOD(Start)
    // False for a null or disabled message; else sent without requiring a receiver.
    bool Send(Ref<ToolboxMessage> message);
    MIREL_METHOD(Send)
};

// The finger down, long press and finger up components share their raise.
class ToolboxFingerDown : public ToolboxComponent
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ToolboxFingerDown, ToolboxComponent, "ClassicGestures", "ToolboxFingerDown")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/FingerDown">)
    using Handler = SourceEventHandler<ToolboxFingerDown>;
    ToolboxFingerDown() : message(ToolboxMessage::New("OnFingerDown")) {}

    MIREL_FIELD(Ref<ToolboxMessage>, message);
    MIREL_FIELD_F(SourceEvent<ToolboxFingerDown>, OnFingerEvent, Mirel::ScriptRuntime::kFieldPrivate);
    void add_OnFingerEvent(Ref<Handler> handler) { OnFingerEvent += handler.Get(); }
    void remove_OnFingerEvent(Ref<Handler> handler) { OnFingerEvent -= handler.Get(); }
    MIREL_METHOD(add_OnFingerEvent)
    MIREL_METHOD(remove_OnFingerEvent)

    bool Raise(int32_t index, MirelEngine::Vector2 position);
    MIREL_METHOD(Raise)
};

class ToolboxFingerUp : public ToolboxComponent
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ToolboxFingerUp, ToolboxComponent, "ClassicGestures", "ToolboxFingerUp")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/FingerUp">)
    using Handler = SourceEventHandler<ToolboxFingerUp>;
    ToolboxFingerUp() : message(ToolboxMessage::New("OnFingerUp")) {}

    MIREL_FIELD(Ref<ToolboxMessage>, message);
    MIREL_FIELD(float, TimeHeldDown) = 0.0f;
    MIREL_FIELD_F(SourceEvent<ToolboxFingerUp>, OnFingerEvent, Mirel::ScriptRuntime::kFieldPrivate);
    float get_TimeHeldDown() const { return TimeHeldDown; }
    void set_TimeHeldDown(float value) { TimeHeldDown = value; }
    void add_OnFingerEvent(Ref<Handler> handler) { OnFingerEvent += handler.Get(); }
    void remove_OnFingerEvent(Ref<Handler> handler) { OnFingerEvent -= handler.Get(); }
    MIREL_METHOD(get_TimeHeldDown)
    MIREL_METHOD(set_TimeHeldDown)
    MIREL_METHOD(add_OnFingerEvent)
    MIREL_METHOD(remove_OnFingerEvent)

    bool Raise(int32_t index, MirelEngine::Vector2 position, float timeHeldDown);
    MIREL_METHOD(Raise)
};

class ToolboxLongPress : public ToolboxComponent
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ToolboxLongPress, ToolboxComponent, "ClassicGestures", "ToolboxLongPress")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/LongPress">)
    using Handler = SourceEventHandler<ToolboxLongPress>;
    ToolboxLongPress() : message(ToolboxMessage::New("OnLongPress")) {}

    MIREL_FIELD(Ref<ToolboxMessage>, message);
    MIREL_FIELD_F(SourceEvent<ToolboxLongPress>, OnFingerEvent, Mirel::ScriptRuntime::kFieldPrivate);
    void add_OnFingerEvent(Ref<Handler> handler) { OnFingerEvent += handler.Get(); }
    void remove_OnFingerEvent(Ref<Handler> handler) { OnFingerEvent -= handler.Get(); }
    MIREL_METHOD(add_OnFingerEvent)
    MIREL_METHOD(remove_OnFingerEvent)

    bool Raise(int32_t index, MirelEngine::Vector2 position);
    MIREL_METHOD(Raise)
};

// Accepts only taps of exactly requiredTaps.
class ToolboxTap : public ToolboxComponent
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ToolboxTap, ToolboxComponent, "ClassicGestures", "ToolboxTap")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Tap">)
    using Handler = SourceEventHandler<ToolboxTap>;
    ToolboxTap() : message(ToolboxMessage::New("OnTap")) {}

    MIREL_FIELD(int32_t, requiredTaps) = 1;
    MIREL_FIELD(Ref<ToolboxMessage>, message);
    MIREL_FIELD_F(SourceEvent<ToolboxTap>, OnFingerEvent, Mirel::ScriptRuntime::kFieldPrivate);
    void add_OnFingerEvent(Ref<Handler> handler) { OnFingerEvent += handler.Get(); }
    void remove_OnFingerEvent(Ref<Handler> handler) { OnFingerEvent -= handler.Get(); }
    MIREL_METHOD(add_OnFingerEvent)
    MIREL_METHOD(remove_OnFingerEvent)

    bool Raise(int32_t index, int32_t taps, MirelEngine::Vector2 position);
    MIREL_METHOD(Raise)
};

// Accepts swipes of an enabled direction at minVelocity or faster; sends the general message, then
// the direction's own.
class ToolboxSwipe : public ToolboxComponent
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ToolboxSwipe, ToolboxComponent, "ClassicGestures", "ToolboxSwipe")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Swipe">)
    using Handler = SourceEventHandler<ToolboxSwipe>;
    ToolboxSwipe();

    MIREL_FIELD(bool, swipeLeft) = true;
    MIREL_FIELD(bool, swipeRight) = true;
    MIREL_FIELD(bool, swipeUp) = true;
    MIREL_FIELD(bool, swipeDown) = true;
    MIREL_FIELD(float, minVelocity) = 0.0f;
    MIREL_FIELD(Ref<ToolboxMessage>, swipeMessage);
    MIREL_FIELD(Ref<ToolboxMessage>, swipeLeftMessage);
    MIREL_FIELD(Ref<ToolboxMessage>, swipeRightMessage);
    MIREL_FIELD(Ref<ToolboxMessage>, swipeUpMessage);
    MIREL_FIELD(Ref<ToolboxMessage>, swipeDownMessage);
    MIREL_FIELD(SwipeDirection, Direction) = SwipeDirection::None;
    MIREL_FIELD(float, Velocity) = 0.0f;
    MIREL_FIELD_F(SourceEvent<ToolboxSwipe>, OnSwipe, Mirel::ScriptRuntime::kFieldPrivate);

    SwipeDirection get_Direction() const { return Direction; }
    void set_Direction(SwipeDirection value) { Direction = value; }
    float get_Velocity() const { return Velocity; }
    void set_Velocity(float value) { Velocity = value; }
    void add_OnSwipe(Ref<Handler> handler) { OnSwipe += handler.Get(); }
    void remove_OnSwipe(Ref<Handler> handler) { OnSwipe -= handler.Get(); }
    MIREL_METHOD(get_Direction)
    MIREL_METHOD(set_Direction)
    MIREL_METHOD(get_Velocity)
    MIREL_METHOD(set_Velocity)
    MIREL_METHOD(add_OnSwipe)
    MIREL_METHOD(remove_OnSwipe)

    bool Raise(int32_t index, SwipeDirection direction, MirelEngine::Vector2 position, float velocity);
    // False for None and any value that is not one direction.
    bool IsDirectionEnabled(SwipeDirection direction);
    // Left, Right and Up have their own; every other value the down message.
    Ref<ToolboxMessage> GetDirectionMessage(SwipeDirection direction);
    MIREL_METHOD(Raise)
    MIREL_METHOD(IsDirectionEnabled)
    MIREL_METHOD(GetDirectionMessage)
};

// Dragging, it follows the classic singleton's finger drag moves and end for its own finger only.
// Disabled mid-drag, it ends the drag.
class ToolboxDrag : public ToolboxComponent
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ToolboxDrag, ToolboxComponent, "ClassicGestures", "ToolboxDrag")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Toolbox/Drag">)
    using Handler = SourceEventHandler<ToolboxDrag>;
    ToolboxDrag();

    MIREL_FIELD(Ref<ToolboxMessage>, beginMessage);
    MIREL_FIELD(Ref<ToolboxMessage>, moveMessage);
    MIREL_FIELD(Ref<ToolboxMessage>, endMessage);
    MIREL_FIELD_F(bool, Dragging, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD(MirelEngine::Vector2, MoveDelta){0.0f, 0.0f};
    MIREL_FIELD_F(SourceEvent<ToolboxDrag>, OnDragBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<ToolboxDrag>, OnDragMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<ToolboxDrag>, OnDragEnd, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_Dragging() const { return Dragging; }
    MirelEngine::Vector2 get_MoveDelta() const { return MoveDelta; }
    void set_MoveDelta(MirelEngine::Vector2 value) { MoveDelta = value; }
    void add_OnDragBegin(Ref<Handler> handler) { OnDragBegin += handler.Get(); }
    void remove_OnDragBegin(Ref<Handler> handler) { OnDragBegin -= handler.Get(); }
    void add_OnDragMove(Ref<Handler> handler) { OnDragMove += handler.Get(); }
    void remove_OnDragMove(Ref<Handler> handler) { OnDragMove -= handler.Get(); }
    void add_OnDragEnd(Ref<Handler> handler) { OnDragEnd += handler.Get(); }
    void remove_OnDragEnd(Ref<Handler> handler) { OnDragEnd -= handler.Get(); }
    MIREL_METHOD(get_Dragging)
    MIREL_METHOD(get_MoveDelta)
    MIREL_METHOD(set_MoveDelta)
    MIREL_METHOD(add_OnDragBegin)
    MIREL_METHOD(remove_OnDragBegin)
    MIREL_METHOD(add_OnDragMove)
    MIREL_METHOD(remove_OnDragMove)
    MIREL_METHOD(add_OnDragEnd)
    MIREL_METHOD(remove_OnDragEnd)

    bool BeginDrag(int32_t index, MirelEngine::Vector2 position);
    bool EndDrag();
    // Subscribes to the singleton's finger drag move and end while dragging.
    void SetDragging(bool dragging);
    void OnFingerDragMove(int32_t index, MirelEngine::Vector2 position, MirelEngine::Vector2 delta);
    void OnFingerDragEnd(int32_t index, MirelEngine::Vector2 position);
    void OnDisable();
    MIREL_METHOD(BeginDrag)
    MIREL_METHOD(EndDrag)
    MIREL_METHOD(SetDragging)
    MIREL_METHOD(OnFingerDragMove)
    MIREL_METHOD(OnFingerDragEnd)
    MIREL_METHOD(OnDisable)
};

// Moves its object to the world point under every new finger, at the object's depth from the main
// camera.
class FollowFingerDown : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(FollowFingerDown, MirelEngine::MonoBehaviour, "ClassicGestures", "FollowFingerDown")

    void OnEnable();
    void OnDisable();
    void OnFingerDown(int32_t index, MirelEngine::Vector2 position);
    MirelEngine::Vector3 GetWorldPosition(MirelEngine::Vector2 screenPosition);
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)
    MIREL_METHOD(OnFingerDown)
    MIREL_METHOD(GetWorldPosition)
};

} // namespace ClassicGestures
