#pragma once

// The touch table: 128 slots that keep each finger's state between engine frames, filled by the
// touch forwarders (HostTouchesBegan ... HostTouchesCancelled) and published once a frame to the
// engine's input by HostUpdateInput. The slot index is the finger id the engine sees. Main thread
// only (GetTouchFrame excepted); fixed arrays in static storage.
#include "Platform/Host/HostApplication.h"

#include <cstdint>
#include <vector>

constexpr int kTouchSlotCount = 128;

// The engine's touch record: the leading fields of a touch slot, copied out as they stand.
struct TouchRecord
{
    int32_t touchId;
    float screenPos[2];
    float viewPos[2];
    float screenDelta[2];
    float timeDelta;
    int32_t taps;
    int32_t phase;
    int32_t kind;
    float force;
    float maxForce;
    float majorRadius;
    float majorRadiusTolerance;
    float altitude;
    float azimuth;
};
static_assert(sizeof(TouchRecord) == 68, "the engine reads the touch record by its byte layout");

struct TouchSlot
{
    TouchRecord record;
    Mirel::Host::Touch* touch; // retained; null = free slot
    uint32_t lastFrame;
    double lastTime;
    int32_t heldEndPhase;
};

void TouchTableUpdate(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all);
// Publishes the slots, then lets the touches drive the mouse (TouchMouseEmulation.h) and polls
// the shell's game controllers.
void TouchTablePublish();
void TouchTableReset();
// At graphics start and at shut-down.
void TouchTableStart();
void TouchTableStop();
int32_t GetPublishedTouchCount();
bool GetPublishedTouch(int32_t index, TouchRecord* out);
int32_t GetActiveTouchCount();
bool IsMultiTouchEnabled();
bool IsMousePresent();
// Mode 0 ignores the view's touches, mode 1 reports them in the main view's coordinates.
void SetTouchViewMode(Mirel::Host::View* view, int32_t mode);
void RemoveTouchView(Mirel::Host::View* view);
// The frame number of the next publication (1 when graphics start); safe to read on any thread
// (the sensor thread does).
uint32_t GetTouchFrame();
int32_t GetUsedTouchSlots();
const TouchSlot& GetTouchSlot(int32_t index);

