#include "Kits/Gestures/Classic/Fingers/FingerEventDetector.h"

#include "ScriptAPI/Core/Time.h"

namespace ClassicGestures
{

float FingerEventDetector::get_StationaryDuration() const
{
    return MirelEngine::Time::get_time() - stationaryStartTime;
}

void FingerEventDetector::ProcessTouches(Ref<IFingerList>)
{
    // A detector nobody gave a finger watches nothing; throwing here would cut the finger update
    // short for every component after it.
    Ref<Finger> watched = get_Finger();
    if (watched.IsNull())
        return;
    if (watched->get_IsDown())
    {
        if (!wasDown)
        {
            // Just down: the anchor is here, so the first update always rests.
            MoveCount = 0;
            AnchorPosition = watched->get_Position();
            State = FingerMotionState::Stationary;
        }
        if (watched->get_Phase() != FingerPhase::Moved)
            State = FingerMotionState::Stationary;
        else if (State != FingerMotionState::Moving)
        {
            const float threshold = moveThreshold * moveThreshold;
            State = (watched->get_Position() - AnchorPosition).Vector2SqrMagnitude() >= threshold
                        ? FingerMotionState::Moving
                        : FingerMotionState::Stationary;
        }
    }
    else
        State = FingerMotionState::None;
    ApplyTransition(watched);
    PreviousState = State;
    wasDown = watched->get_IsDown();
}

void FingerEventDetector::ApplyTransition(const Ref<Finger>& watched)
{
    Ref<FingerEventDetector> self(this);
    if (State != PreviousState)
    {
        if (PreviousState == FingerMotionState::Stationary)
            OnStationaryEnd.Raise(self);
        else if (PreviousState == FingerMotionState::Moving)
        {
            OnMoveEnd.Raise(self);
            // The next movement is measured from where this one ended.
            AnchorPosition = watched->get_Position();
        }
        if (State == FingerMotionState::Stationary)
        {
            stationaryStartTime = MirelEngine::Time::get_time();
            OnStationaryBegin.Raise(self);
        }
        else if (State == FingerMotionState::Moving)
        {
            OnMoveBegin.Raise(self);
            ++MoveCount;
        }
    }
    if (State == FingerMotionState::Moving)
        OnMove.Raise(self);
    else if (State == FingerMotionState::Stationary)
        OnStationary.Raise(self);
}

} // namespace ClassicGestures
