#pragma once

#include "Kits/Gestures/Classic/GestureComponent.h"
#include "ScriptAPI/Math/Vector2.h"

// Watches one finger and classifies it at every finger update as up, resting or moving, with
// begin, continuous and end events for the resting and moving phases. Movement is measured from an
// anchor: where the finger went down, then where its last movement ended. The singleton makes one
// per finger and forwards the six events; one without a finger does nothing. Main thread only.
namespace ClassicGestures
{

enum class FingerMotionState : int32_t
{
    // The finger is up.
    None = 0,
    Stationary = 1,
    Moving = 2,
};
MIREL_ENUM(FingerMotionState, "ClassicGestures", "FingerMotionState")
MIREL_ENUM_VALUES(FingerMotionState, {"None", FingerMotionState::None}, {"Stationary", FingerMotionState::Stationary},
                  {"Moving", FingerMotionState::Moving})

class FingerEventDetector : public GestureComponent
{
    MIREL_CLASS(FingerEventDetector, GestureComponent, "ClassicGestures", "FingerEventDetector")

    using DetectorHandler = SourceEventHandler<FingerEventDetector>;

    // Pixels from the anchor before the finger counts as moving.
    MIREL_FIELD(float, moveThreshold) = 5.0f;
    MIREL_FIELD_F(Ref<Finger>, finger, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(FingerMotionState, State, Mirel::ScriptRuntime::kFieldPrivate) = FingerMotionState::None;
    MIREL_FIELD_F(FingerMotionState, PreviousState, Mirel::ScriptRuntime::kFieldPrivate) = FingerMotionState::None;
    // Movements begun since the finger went down.
    MIREL_FIELD_F(int32_t, MoveCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(float, stationaryStartTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(MirelEngine::Vector2, AnchorPosition,
                  Mirel::ScriptRuntime::kFieldPrivate) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(bool, wasDown, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(SourceEvent<FingerEventDetector>, OnMoveBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<FingerEventDetector>, OnMove, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<FingerEventDetector>, OnMoveEnd, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<FingerEventDetector>, OnStationaryBegin, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<FingerEventDetector>, OnStationary, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SourceEvent<FingerEventDetector>, OnStationaryEnd, Mirel::ScriptRuntime::kFieldPrivate);

    virtual Ref<Finger> get_Finger() { return finger; }
    void set_Finger(Ref<Finger> value) { finger = value; }
    FingerMotionState get_State() const { return State; }
    void set_State(FingerMotionState value) { State = value; }
    FingerMotionState get_PreviousState() const { return PreviousState; }
    void set_PreviousState(FingerMotionState value) { PreviousState = value; }
    int32_t get_MoveCount() const { return MoveCount; }
    void set_MoveCount(int32_t value) { MoveCount = value; }
    MirelEngine::Vector2 get_AnchorPosition() const { return AnchorPosition; }
    void set_AnchorPosition(MirelEngine::Vector2 value) { AnchorPosition = value; }
    bool get_Moved() const { return MoveCount > 0; }
    bool get_WasMoving() const { return PreviousState == FingerMotionState::Moving; }
    bool get_IsMoving() const { return State == FingerMotionState::Moving; }
    // Seconds since the finger last began to rest.
    float get_StationaryDuration() const;
    MIREL_METHOD(get_Finger)
    MIREL_METHOD(set_Finger)
    MIREL_METHOD(get_State)
    MIREL_METHOD(set_State)
    MIREL_METHOD(get_PreviousState)
    MIREL_METHOD(set_PreviousState)
    MIREL_METHOD(get_MoveCount)
    MIREL_METHOD(set_MoveCount)
    MIREL_METHOD(get_AnchorPosition)
    MIREL_METHOD(set_AnchorPosition)
    MIREL_METHOD(get_Moved)
    MIREL_METHOD(get_WasMoving)
    MIREL_METHOD(get_IsMoving)
    MIREL_METHOD(get_StationaryDuration)

    void add_OnMoveBegin(Ref<DetectorHandler> handler) { OnMoveBegin += handler.Get(); }
    void remove_OnMoveBegin(Ref<DetectorHandler> handler) { OnMoveBegin -= handler.Get(); }
    void add_OnMove(Ref<DetectorHandler> handler) { OnMove += handler.Get(); }
    void remove_OnMove(Ref<DetectorHandler> handler) { OnMove -= handler.Get(); }
    void add_OnMoveEnd(Ref<DetectorHandler> handler) { OnMoveEnd += handler.Get(); }
    void remove_OnMoveEnd(Ref<DetectorHandler> handler) { OnMoveEnd -= handler.Get(); }
    void add_OnStationaryBegin(Ref<DetectorHandler> handler) { OnStationaryBegin += handler.Get(); }
    void remove_OnStationaryBegin(Ref<DetectorHandler> handler) { OnStationaryBegin -= handler.Get(); }
    void add_OnStationary(Ref<DetectorHandler> handler) { OnStationary += handler.Get(); }
    void remove_OnStationary(Ref<DetectorHandler> handler) { OnStationary -= handler.Get(); }
    void add_OnStationaryEnd(Ref<DetectorHandler> handler) { OnStationaryEnd += handler.Get(); }
    void remove_OnStationaryEnd(Ref<DetectorHandler> handler) { OnStationaryEnd -= handler.Get(); }
    MIREL_METHOD(add_OnMoveBegin)
    MIREL_METHOD(remove_OnMoveBegin)
    MIREL_METHOD(add_OnMove)
    MIREL_METHOD(remove_OnMove)
    MIREL_METHOD(add_OnMoveEnd)
    MIREL_METHOD(remove_OnMoveEnd)
    MIREL_METHOD(add_OnStationaryBegin)
    MIREL_METHOD(remove_OnStationaryBegin)
    MIREL_METHOD(add_OnStationary)
    MIREL_METHOD(remove_OnStationary)
    MIREL_METHOD(add_OnStationaryEnd)
    MIREL_METHOD(remove_OnStationaryEnd)

    // The list is not read: the detector follows its own finger.
    void ProcessTouches(Ref<IFingerList> touches) override;

private:
    void ApplyTransition(const Ref<Finger>& watched);
};

} // namespace ClassicGestures
