#pragma once

#include "Kits/Gestures/Classic/Recognizers/GestureRecognizer.h"
#include "ScriptAPI/Math/Vector2.h"

// The base of the recognizers that follow the average of their fingers (drag, long press, swipe,
// tap): how many fingers they need, and where the fingers were on average when the gesture began
// and are now, in screen pixels. The building editor reads the start and screen positions of the
// recognizer it hears from. Main thread only.
namespace ClassicGestures
{

class GestureInputState : public GestureRecognizer
{
    MIREL_CLASS(GestureInputState, GestureRecognizer, "ClassicGestures", "GestureInputState")

    MIREL_FIELD(int32_t, requiredFingerCount) = 1;
    MIREL_FIELD_F(MirelEngine::Vector2, StartPosition,
                  Mirel::ScriptRuntime::kFieldPrivate) = MirelEngine::Vector2{0.0f, 0.0f};
    MIREL_FIELD_F(MirelEngine::Vector2, Position, Mirel::ScriptRuntime::kFieldPrivate) = MirelEngine::Vector2{0.0f,
                                                                                                              0.0f};

    int32_t get_RequiredFingerCount() override { return requiredFingerCount; }
    MirelEngine::Vector2 get_StartPosition() const { return StartPosition; }
    void set_StartPosition(MirelEngine::Vector2 value) { StartPosition = value; }
    MirelEngine::Vector2 get_Position() const { return Position; }
    void set_Position(MirelEngine::Vector2 value) { Position = value; }
    // The game's names for the same two positions: the screen position is Position.
    MirelEngine::Vector2 GetStartPosition() const { return StartPosition; }
    void SetStartPosition(MirelEngine::Vector2 value) { StartPosition = value; }
    MirelEngine::Vector2 GetScreenPosition() const { return Position; }
    void SetScreenPosition(MirelEngine::Vector2 value) { Position = value; }
    MIREL_METHOD(get_RequiredFingerCount)
    MIREL_METHOD(get_StartPosition)
    MIREL_METHOD(set_StartPosition)
    MIREL_METHOD(get_Position)
    MIREL_METHOD(set_Position)
    MIREL_METHOD(GetStartPosition)
    MIREL_METHOD(SetStartPosition)
    MIREL_METHOD(GetScreenPosition)
    MIREL_METHOD(SetScreenPosition)
};

} // namespace ClassicGestures
