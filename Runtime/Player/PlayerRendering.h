#pragma once

#include <cstdint>

// The rendering step of a frame: every active display drawn into the device's back buffer, and
// the present at the end of the frame. Main thread; nothing happens without a graphics device.

// The number of displays the shell has; installed by the host interface when graphics start
// (null: one display).
using DisplayCountQuery = int32_t (*)();
void SetDisplayCountQuery(DisplayCountQuery query);

// Only the main display (0) is drawn by the engine; the shell mirrors it elsewhere.
bool IsDisplayActive(int32_t display);

// Draws every active display without presenting. A device in an invalid state that cannot be
// restored skips the drawing of this frame only, with its message.
void RenderAllDisplays();

// After the device's frame has ended: presents (the device hands the frame's counters to the
// shell) and starts the frame-timing counters again.
void PresentFrame();
