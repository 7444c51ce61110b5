#pragma once

#include "Kits/Gestures/Classic/ZavodeRereriva.h"

// The classic kit's input from the mouse: each of the first maxButtons mouse buttons is one finger,
// all of them at the mouse position. Main thread only.
namespace ClassicGestures
{

class MouseGestures : public ZavodeRereriva
{
    MIREL_CLASS(MouseGestures, ZavodeRereriva, "ClassicGestures", "MouseGestures")

    MIREL_FIELD(int32_t, maxButtons) = 3;

    int32_t get_MaxFingers() override { return maxButtons; }
    FingerPhase GetPhase(Ref<Finger> finger) override;
    MirelEngine::Vector2 GetPosition(Ref<Finger> finger) override;
    MIREL_METHOD(get_MaxFingers)
    MIREL_METHOD(GetPhase)
    MIREL_METHOD(GetPosition)

    // The mouse position's x and y.
    static MirelEngine::Vector2 MousePosition();
    // The mouse rule for finger f as button f.Index: Began in the press frame, then Stationary
    // within 1 pixel² of the finger's position, else Moved; Ended in the release frame. False (and
    // phase None) while the button is neither held nor released this frame.
    static bool TryMousePhase(Ref<Finger> finger, FingerPhase& phase);
};

} // namespace ClassicGestures
