#pragma once

#include "Kits/Gestures/Gesture.h"

// The game's gesture records over the gesture kit's base record, which keeps the start and the
// current position: a gesture with nothing of its own, one with two figures, and the drag record
// that the building drag recogniser fills. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class PlainGesture : public Kits::Gestures::Gesture
{
    MIREL_CLASS(PlainGesture, Kits::Gestures::Gesture, "Game", "PlainGesture")
};

class ValuePairGesture : public Kits::Gestures::Gesture
{
    MIREL_CLASS(ValuePairGesture, Kits::Gestures::Gesture, "Game", "ValuePairGesture")

    MIREL_FIELD_F(float, first, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(float, second, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;

    float get_First() { return first; }
    void set_First(float value) { first = value; }
    float get_Second() { return second; }
    void set_Second(float value) { second = value; }
    MIREL_METHOD(get_First)
    MIREL_METHOD(set_First)
    MIREL_METHOD(get_Second)
    MIREL_METHOD(set_Second)
};

class BuildDragGesture : public Kits::Gestures::Gesture
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildDragGesture, Kits::Gestures::Gesture, "Game", "BuildDragGesture")
    BuildDragGesture()
    {
        DeltaMove = MirelEngine::Vector2{0.0f, 0.0f};
        LastPos = MirelEngine::Vector2{0.0f, 0.0f};
        PreviousDeltaMove = MirelEngine::Vector2{0.0f, 0.0f};
    }

    // The movement since the last event.
    MIREL_FIELD_F(MirelEngine::Vector2, DeltaMove, Mirel::ScriptRuntime::kFieldPrivate);
    // The position at the last event.
    MIREL_FIELD(MirelEngine::Vector2, LastPos);
    // The movement that the event before reported.
    MIREL_FIELD(MirelEngine::Vector2, PreviousDeltaMove);

    MirelEngine::Vector2 get_DeltaMove() { return DeltaMove; }
    void set_DeltaMove(MirelEngine::Vector2 value) { DeltaMove = value; }
    // From where the drag started to where it is.
    MirelEngine::Vector2 get_TotalMove() { return position - startPosition; }
    MIREL_METHOD(get_DeltaMove)
    MIREL_METHOD(set_DeltaMove)
    MIREL_METHOD(get_TotalMove)
};

} // namespace Game
