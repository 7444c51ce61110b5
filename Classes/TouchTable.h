#pragma once

// The touch table: 128 slots that keep each finger's state between engine frames, filled from
// the main view's touch callbacks and published once a frame to the engine's input. The slot
// index is the finger id the engine sees. Main thread only; fixed arrays in static storage.
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

constexpr int kTouchSlotCount = 128;

struct TouchSlot
{
    TouchRecord record;
    Mirel::Host::Touch* touch; // retained; null = free slot
    uint32_t lastFrame;
    double lastTime;
    int32_t heldEndPhase;
};

// GetTouchFrame (ShellInterface.h): the frame number of the next publication (1 when graphics
// start).
int32_t GetUsedTouchSlots();
const TouchSlot& GetTouchSlot(int32_t index);
