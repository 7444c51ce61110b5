/*
 * Fixes the argument lists of the static gesture events and lists those events in one table, from
 * which other code can generate a declaration or raiser per row. The handler names are aliases,
 * not distinct types: FingerUpEventHandler and FingerStationaryEventHandler are both a delegate of
 * (int32_t, Vector2, float), so they cannot be told apart by overloading. DragBeginEventHandler
 * and DragMoveEventHandler also coincide, though the second vector is a start position in one and
 * a delta in the other; the compiler cannot catch a mix-up. In a table row, the delegate type,
 * parameters and passed arguments must agree in order.
 */
#pragma once

#include "Kits/Gestures/Classic/Recognizers/SwipeDirection.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

// The delegate types of ZavodeRereriva's static events, one per argument list as the game's scripts
// name them; events with the same arguments share a type. Positions are screen pixels.
namespace ClassicGestures
{
using MirelEngine::Vector2;

using DragBeginEventHandler = Mirel::ScriptRuntime::Delegate<void(Vector2 position, Vector2 startPosition)>;
using DragEndEventHandler = Mirel::ScriptRuntime::Delegate<void(Vector2 position)>;
using DragMoveEventHandler = Mirel::ScriptRuntime::Delegate<void(Vector2 position, Vector2 delta)>;
using FingerDownEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position)>;
using FingerDragBeginEventHandler =
    Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position, Vector2 startPosition)>;
using FingerDragEndEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position)>;
using FingerDragMoveEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position, Vector2 delta)>;
using FingerLongPressEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position)>;
using FingerMoveEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position)>;
using FingerStationaryBeginEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position)>;
using FingerStationaryEndEventHandler =
    Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position, float elapsed)>;
using FingerStationaryEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position, float elapsed)>;
using FingersUpdatedEventHandler = Mirel::ScriptRuntime::Delegate<void()>;
using FingerSwipeEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 startPosition,
                                                                    SwipeDirection direction, float velocity)>;
using FingerTapEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, int32_t tapCount, Vector2 position)>;
using FingerUpEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t index, Vector2 position, float timeHeldDown)>;
using LongPressEventHandler = Mirel::ScriptRuntime::Delegate<void(Vector2 position)>;
using PinchEventHandler = Mirel::ScriptRuntime::Delegate<void(Vector2 first, Vector2 second)>;
using PinchMoveEventHandler = Mirel::ScriptRuntime::Delegate<void(Vector2 first, Vector2 second, float delta)>;
using RotationBeginEventHandler = Mirel::ScriptRuntime::Delegate<void(Vector2 first, Vector2 second)>;
using RotationEndEventHandler = Mirel::ScriptRuntime::Delegate<void(Vector2 first, Vector2 second, float total)>;
using RotationMoveEventHandler = Mirel::ScriptRuntime::Delegate<void(Vector2 first, Vector2 second, float delta)>;
using SwipeEventHandler =
    Mirel::ScriptRuntime::Delegate<void(Vector2 startPosition, SwipeDirection direction, float velocity)>;
using TapEventHandler = Mirel::ScriptRuntime::Delegate<void(int32_t tapCount, Vector2 position)>;

// The event that holds handlers of a delegate type.
template <class Handler>
struct EventOfHandler;
// Takes the signature out of a delegate type by pattern matching and puts it into the matching
// event type. For TapEventHandler, Signature is void(int32_t, Vector2), so Type is
// Event<void(int32_t, Vector2)>. The general template above is only declared, so asking for the
// event of anything but a Delegate, such as a Ref to one, stops the build instead of yielding a
// wrong type. Parameter names in the aliases are not part of the signature and have no effect
// here.
template <class Signature>
struct EventOfHandler<Mirel::ScriptRuntime::Delegate<Signature>>
{
    using Type = Mirel::ScriptRuntime::Event<Signature>;
};
// Lets a table row name just its delegate type and still get the event to store:
// EventOf<PinchMoveEventHandler> is Event<void(Vector2, Vector2, float)>. Handler aliases with
// equal arguments give equal event types, so OnFingerDown and OnFingerMove differ by name alone. A
// function template that takes an EventOf<Handler> parameter cannot deduce Handler from it and
// must be given it explicitly. In the table below, the parameter and argument lists are in
// parentheses so that their commas do not split them; X thus takes exactly four arguments, and a
// row with a single value, such as OnDragEnd, needs the parentheses too.
template <class Handler>
using EventOf = typename EventOfHandler<Handler>::Type;

// The 32 gesture and finger events in declaration order: name, delegate type, raise parameters and
// the arguments they pass on. OnFingersUpdated, the 33rd, stands apart: Update raises it.
#define CLASSIC_GESTURE_EVENTS(X)                                                                            \
    X(OnFingerDown, FingerDownEventHandler, (int32_t index, Vector2 position), (index, position))             \
    X(OnFingerUp, FingerUpEventHandler, (int32_t index, Vector2 position, float time), (index, position, time)) \
    X(OnFingerStationaryBegin, FingerStationaryBeginEventHandler, (int32_t index, Vector2 position),          \
      (index, position))                                                                                     \
    X(OnFingerStationary, FingerStationaryEventHandler, (int32_t index, Vector2 position, float elapsed),     \
      (index, position, elapsed))                                                                            \
    X(OnFingerStationaryEnd, FingerStationaryEndEventHandler, (int32_t index, Vector2 position, float elapsed), \
      (index, position, elapsed))                                                                            \
    X(OnFingerMoveBegin, FingerMoveEventHandler, (int32_t index, Vector2 position), (index, position))       \
    X(OnFingerMove, FingerMoveEventHandler, (int32_t index, Vector2 position), (index, position))            \
    X(OnFingerMoveEnd, FingerMoveEventHandler, (int32_t index, Vector2 position), (index, position))         \
    X(OnFingerLongPress, FingerLongPressEventHandler, (int32_t index, Vector2 position), (index, position))   \
    X(OnFingerDragBegin, FingerDragBeginEventHandler, (int32_t index, Vector2 position, Vector2 start),      \
      (index, position, start))                                                                              \
    X(OnFingerDragMove, FingerDragMoveEventHandler, (int32_t index, Vector2 position, Vector2 delta),        \
      (index, position, delta))                                                                              \
    X(OnFingerDragEnd, FingerDragEndEventHandler, (int32_t index, Vector2 position), (index, position))      \
    X(OnFingerTap, FingerTapEventHandler, (int32_t index, int32_t taps, Vector2 position), (index, taps, position)) \
    X(OnFingerSwipe, FingerSwipeEventHandler,                                                                \
      (int32_t index, Vector2 start, SwipeDirection direction, float velocity), (index, start, direction, velocity)) \
    X(OnLongPress, LongPressEventHandler, (Vector2 position), (position))                                    \
    X(OnDragBegin, DragBeginEventHandler, (Vector2 position, Vector2 start), (position, start))              \
    X(OnDragMove, DragMoveEventHandler, (Vector2 position, Vector2 delta), (position, delta))                \
    X(OnDragEnd, DragEndEventHandler, (Vector2 position), (position))                                        \
    X(OnTap, TapEventHandler, (int32_t taps, Vector2 position), (taps, position))                            \
    X(OnSwipe, SwipeEventHandler, (Vector2 start, SwipeDirection direction, float velocity),                 \
      (start, direction, velocity))                                                                          \
    X(OnPinchBegin, PinchEventHandler, (Vector2 first, Vector2 second), (first, second))                     \
    X(OnPinchMove, PinchMoveEventHandler, (Vector2 first, Vector2 second, float delta), (first, second, delta)) \
    X(OnPinchEnd, PinchEventHandler, (Vector2 first, Vector2 second), (first, second))                       \
    X(OnRotationBegin, RotationBeginEventHandler, (Vector2 first, Vector2 second), (first, second))          \
    X(OnRotationMove, RotationMoveEventHandler, (Vector2 first, Vector2 second, float delta),                \
      (first, second, delta))                                                                                \
    X(OnRotationEnd, RotationEndEventHandler, (Vector2 first, Vector2 second, float total), (first, second, total)) \
    X(OnTwoFingerDragBegin, DragBeginEventHandler, (Vector2 position, Vector2 start), (position, start))     \
    X(OnTwoFingerDragMove, DragMoveEventHandler, (Vector2 position, Vector2 delta), (position, delta))       \
    X(OnTwoFingerDragEnd, DragEndEventHandler, (Vector2 position), (position))                               \
    X(OnTwoFingerTap, TapEventHandler, (int32_t taps, Vector2 position), (taps, position))                   \
    X(OnTwoFingerSwipe, SwipeEventHandler, (Vector2 start, SwipeDirection direction, float velocity),        \
      (start, direction, velocity))                                                                          \
    X(OnTwoFingerLongPress, LongPressEventHandler, (Vector2 position), (position))

} // namespace ClassicGestures
