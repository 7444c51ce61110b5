/*
 * Declares one static function for each recognizer event that is passed on, and keeps a cached
 * delegate for each. A set-up asks Shared for a function's delegate by naming the function and its
 * slot; the first request binds it and later ones get the same object back. Each function receives
 * the recognizer that raised the event, so it can read the gesture's data from there.
 */
#pragma once

#include "Kits/Gestures/Classic/ZavodeRereriva.h"

// The static half of the bridge from the global default recognizers to ZavodeRereriva's static
// events: one delegate per bridge function, made on first use and shared by every set-up of the
// process. Main thread only.
namespace ClassicGestures
{

class GestureEventBridge final : public System::Object
{
    MIREL_CLASS(GestureEventBridge, System::Object, "ClassicGestures", "GestureEventBridge")
    using LongPressHandler = LongPressGestureRecognizer::LongPressHandler;
    using DragHandler = DragGestureRecognizer::DragHandler;
    using TapHandler = TapGestureRecognizer::TapHandler;
    using SwipeHandler = SwipeGestureRecognizer::SwipeHandler;
    using PinchHandler = PinchGestureRecognizer::PinchHandler;
    using RotationHandler = RotationGestureRecognizer::RotationHandler;

    static void LongPress(Ref<LongPressGestureRecognizer> recognizer);
    // Has the same signature as LongPress, since one recognizer type serves both finger counts.
    // Only the choice of bound function tells the two gestures apart; the same holds for the drag,
    // swipe and tap pairs.
    static void TwoFingerLongPress(Ref<LongPressGestureRecognizer> recognizer);
    // Drags, pinches and rotations run over time and so have begin, move and end functions, while
    // long presses, swipes and taps have one each.
    static void DragBegin(Ref<DragGestureRecognizer> recognizer);
    static void DragMove(Ref<DragGestureRecognizer> recognizer);
    static void DragEnd(Ref<DragGestureRecognizer> recognizer);
    static void TwoFingerDragBegin(Ref<DragGestureRecognizer> recognizer);
    static void TwoFingerDragMove(Ref<DragGestureRecognizer> recognizer);
    static void TwoFingerDragEnd(Ref<DragGestureRecognizer> recognizer);
    static void Swipe(Ref<SwipeGestureRecognizer> recognizer);
    static void TwoFingerSwipe(Ref<SwipeGestureRecognizer> recognizer);
    static void Tap(Ref<TapGestureRecognizer> recognizer);
    static void TwoFingerTap(Ref<TapGestureRecognizer> recognizer);
    static void PinchBegin(Ref<PinchGestureRecognizer> recognizer);
    static void PinchMove(Ref<PinchGestureRecognizer> recognizer);
    static void PinchEnd(Ref<PinchGestureRecognizer> recognizer);
    static void RotationBegin(Ref<RotationGestureRecognizer> recognizer);
    static void RotationMove(Ref<RotationGestureRecognizer> recognizer);
    static void RotationEnd(Ref<RotationGestureRecognizer> recognizer);

    // The cached delegate of a bridge function.
    template <auto Function, class Handler>
    static Ref<Handler> Shared(Ref<Handler>& slot)
    {
        // Function is looked at only while the slot is null. Once longPress holds the delegate of
        // LongPress, a call that pairs that slot with TwoFingerLongPress would still return the
        // LongPress delegate, and the compiler accepts it because both slots have the same type.
        // Each function must therefore keep a slot of its own.
        if (slot.IsNull())
            slot = Handler::template Bind<Function>();
        return slot;
    }

    // One slot per function above, in nearly the same naming: the function's name with a small
    // first letter. A new bridge function needs a new slot here.
    MIREL_STATIC_FIELD_F(Ref<LongPressHandler>, longPress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LongPressHandler>, twoFingerLongPress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<DragHandler>, dragBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<DragHandler>, dragMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<DragHandler>, dragEnd, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<DragHandler>, twoFingerDragBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<DragHandler>, twoFingerDragMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<DragHandler>, twoFingerDragEnd, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<SwipeHandler>, swipe, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<SwipeHandler>, twoFingerSwipe, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<TapHandler>, tap, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<TapHandler>, twoFingerTap, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<PinchHandler>, pinchBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<PinchHandler>, pinchMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<PinchHandler>, pinchEnd, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<RotationHandler>, rotationBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<RotationHandler>, rotationMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<RotationHandler>, rotationEnd, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace ClassicGestures
