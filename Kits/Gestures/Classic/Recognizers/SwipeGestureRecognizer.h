#pragma once

#include "Kits/Gestures/Classic/Fingers/FingerList.h"
#include "Kits/Gestures/Classic/Recognizers/GestureInputState.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// A fast straight stroke in one of four directions: once the stroke passes the minimum distance
// its average speed and its direction are judged at every update; it is recognized when the
// fingers lift with one direction kept throughout. Main thread only.
namespace ClassicGestures
{

class SwipeGestureRecognizer : public GestureInputState
{
    MIREL_CLASS(SwipeGestureRecognizer, GestureInputState, "ClassicGestures", "SwipeGestureRecognizer")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"ZavodeRereriva/Gesture Recognizers/Swipe">)

    using SwipeHandler = SourceEventHandler<SwipeGestureRecognizer>;

    // Average distance from the start a stroke needs before it may begin, pixels.
    static constexpr float kBeginDistance = 0.5f;

    // SwipeDirection flags accepted.
    MIREL_FIELD(int32_t, validDirections) = 15;
    // Pixels before direction and speed are judged.
    MIREL_FIELD(float, minDistance) = 1.0f;
    // Smallest average speed, pixels per second.
    MIREL_FIELD(float, minVelocity) = 1.0f;
    MIREL_FIELD(float, directionTolerance) = 0.2f;
    MIREL_FIELD_F(MirelEngine::Vector2, Move, Mirel::ScriptRuntime::kFieldPrivate) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(int32_t, Direction, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(float, Velocity, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, startTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(SourceEvent<SwipeGestureRecognizer>, OnSwipe, Mirel::ScriptRuntime::kFieldPrivate);

    MirelEngine::Vector2 get_Move() const { return Move; }
    void set_Move(MirelEngine::Vector2 value) { Move = value; }
    int32_t get_Direction() const { return Direction; }
    float get_Velocity() const { return Velocity; }
    void add_OnSwipe(Ref<SwipeHandler> handler) { OnSwipe += handler.Get(); }
    void remove_OnSwipe(Ref<SwipeHandler> handler) { OnSwipe -= handler.Get(); }
    MIREL_METHOD(get_Move)
    MIREL_METHOD(set_Move)
    MIREL_METHOD(get_Direction)
    MIREL_METHOD(get_Velocity)
    MIREL_METHOD(add_OnSwipe)
    MIREL_METHOD(remove_OnSwipe)

    // Not None, and no bit outside the valid directions.
    bool IsValidDirection(int32_t direction) const;
    MIREL_METHOD(IsValidDirection)

    bool CanBegin(Ref<IFingerList> touches) override;
    void OnBegin(Ref<IFingerList> touches) override;
    RecognizerState OnRecognize(Ref<IFingerList> touches) override;
    MIREL_METHOD(CanBegin)
    MIREL_METHOD(OnBegin)
    MIREL_METHOD(OnRecognize)
};

} // namespace ClassicGestures
