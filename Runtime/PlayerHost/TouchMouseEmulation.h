#pragma once

// The mouse a touch device derives from its touches, once a frame right after the touch table is
// published: the number of active touches gives mouse buttons 0 to 2, the mean touch position the
// mouse position, and the changes become mouse events of the immediate-mode GUI's queue and, while
// the input settings ask for it, the key states of the mouse buttons (key codes 323 to 325). The
// state kept between frames is process-wide. Main thread only, inside the frame.
#include "Runtime/IMGUI/InputEvent.h"

#include <cstdint>

// The per-frame entry; the shell's touch update calls it with display 0.
void EmulateMouseFromTouches(int32_t displayIndex);
// Queues the frame's move or drag event, then a button event for each of buttons 0 and 1 whose
// held state changed.
void SendMouseMoveAndButtonEvents(int32_t displayIndex, bool heldButton0, bool heldButton1);
// One press or release; a release is followed by a release far outside every control, so that
// nothing in the GUI stays under the lifted finger.
void SendMouseButtonEvent(int32_t displayIndex, int32_t button, bool pressed);
// An event (still of the ignored type) at the input's mouse position with y counted from the top of
// the screen, with its delta, pressure 1 and the highest tap count among the frame's touches.
InputEvent MakeMouseEventFromInput(int32_t displayIndex);

// Back to the state at start: no touches before, the mouse at (0, 0), no button held.
void ResetTouchMouseEmulationForTesting();
