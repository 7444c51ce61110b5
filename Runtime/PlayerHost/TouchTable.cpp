/*
 * Merges the platform's touch callbacks into per-finger slots and hands the engine one consistent
 * snapshot a frame. TouchTableUpdate may run several times between publications; it accumulates
 * deltas in g_Slots and stamps each slot with the current frame number. TouchTablePublish settles
 * the phases of slots without news, copies the occupied ones to g_Published, advances the frame
 * number, frees ended slots and then runs the mouse emulation and the joystick update. A slot
 * whose lastFrame is below g_TouchFrame has therefore not been updated in this frame.
 * TouchTableStart must run first, as the reset assigns the finger ids.
 */
#include "Runtime/PlayerHost/TouchTable.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"
#include "Runtime/PlayerHost/TouchMouseEmulation.h"
#include "Runtime/Player/StandInSystemView.h"

#include <algorithm>
#include <atomic>
#include <set>

using Mirel::Host::Touch;
using Mirel::Host::View;

namespace
{

constexpr int32_t kPhaseBegan = 0;
constexpr int32_t kPhaseMoved = 1;
constexpr int32_t kPhaseStationary = 2;
constexpr int32_t kPhaseEnded = 3;
constexpr int32_t kPhaseCancelled = 4;
constexpr int32_t kKindIndirect = 1;
constexpr int32_t kKindStylus = 2;

// Slots and published copies each hold their own reference to the touch, so a published touch
// outlives the freeing of its slot until the next publication or reset.
TouchSlot g_Slots[kTouchSlotCount];
TouchSlot g_Published[kTouchSlotCount];
// One past the highest occupied slot, not the number of occupied slots; there may be free slots
// below it.
int32_t g_UsedSlots = 0;
int32_t g_PublishedTouches = 0;
// Read by the accelerometer's thread through GetTouchFrame, written by the main thread.
std::atomic<uint32_t> g_TouchFrame{0};

// Both sets hold plain pointers without a reference. A view has to be taken out with
// RemoveTouchView before it is destroyed, or a new view at the same address would inherit its
// mode.
std::set<View*> g_IgnoredViews;
std::set<View*> g_MainViewCoordinateViews;

bool IsEndPhase(int32_t phase)
{
    return phase == kPhaseEnded || phase == kPhaseCancelled;
}

// Starts a slot's frame afresh. The finger id, the positions and the kind are left alone. A
// heldEndPhase of 0 means that no end is held back, which works because 0 is not an end phase.
void ResetSlot(TouchSlot& slot, int32_t phase)
{
    slot.record.screenDelta[0] = slot.record.screenDelta[1] = 0.0f;
    slot.record.timeDelta = 0.0f;
    slot.record.taps = 0;
    slot.record.phase = phase;
    slot.heldEndPhase = 0;
    slot.record.force = slot.record.maxForce = 1.0f;
    slot.record.altitude = slot.record.azimuth = 0.0f;
}

void ReleaseTouch(Touch*& touch)
{
    if (touch != nullptr)
        touch->Release();
    touch = nullptr;
}

// View points to engine pixels, origin bottom left.
void ConvertToScreen(const Mirel::Host::Point& p, const View* view, float out[2])
{
    int32_t width = 0, height = 0;
    HostGetScreenSize(&width, &height);
    // An empty view would divide by zero, so its size counts as 1. With a 400 x 200 view on an 800
    // x 400 screen, the point (100, 50) becomes (200, 300).
    const float w = view->bounds.width > 0.0f ? view->bounds.width : 1.0f;
    const float h = view->bounds.height > 0.0f ? view->bounds.height : 1.0f;
    out[0] = static_cast<float>(width) * (p.x / w);
    out[1] = static_cast<float>(height) * (1.0f - p.y / h);
}

bool TakenBySystemView(Touch& touch)
{
    View* view = g_MainViewCoordinateViews.count(touch.view) != 0 || touch.view == nullptr ? ShellMainView() : touch.view;
    if (view == nullptr)
        return false;
    int32_t width = 0, height = 0;
    HostGetScreenSize(&width, &height);
    float screen[2];
    ConvertToScreen(touch.LocationInView(view), view, screen);
    // The system view gets y counted from the top, so the flip made by ConvertToScreen is undone
    // here: 300 on a screen 400 high becomes 100.
    return StandInSystemView::TakesTouch(&touch, static_cast<int32_t>(touch.phase), screen[0],
                                         static_cast<float>(height) - screen[1], static_cast<float>(width),
                                         static_cast<float>(height));
}

int32_t FindSlot(Touch* touch, uint32_t frame)
{
    for (int32_t i = 0; i < g_UsedSlots; ++i)
    {
        const TouchSlot& slot = g_Slots[i];
        // A slot whose touch has already ended in this frame no longer matches. If the platform
        // reuses the touch object for a new finger before the publication, that finger gets a slot
        // of its own and the first one's end is not overwritten.
        if (slot.touch == touch && !IsEndPhase(slot.heldEndPhase) &&
            (slot.lastFrame < frame || !IsEndPhase(slot.record.phase)))
            return i;
    }
    for (int32_t i = 0; i < kTouchSlotCount; ++i)
    {
        if (g_Slots[i].touch == nullptr)
        {
            // This reference keeps the object alive and its address unique while the slot compares
            // against it; publishing an ended touch or a reset releases it.
            touch->Retain();
            g_Slots[i].touch = touch;
            g_UsedSlots = std::max(g_UsedSlots, i + 1);
            return i;
        }
    }
    return -1;
}

} // namespace

void TouchTableUpdate(const std::vector<Touch*>& changed, const std::vector<Touch*>& all)
{
    const uint32_t frame = g_TouchFrame;
    for (Touch* touch : changed)
    {
        View* view = touch->view;
        if (g_IgnoredViews.count(view) != 0)
            continue;
        // The platform's system view, while it is up, takes the touches that begin on it, as a
        // modal view over the game does.
        if (TakenBySystemView(*touch))
            continue;
        const int32_t index = FindSlot(touch, frame);
        if (index < 0)
        {
            LogMessage("Out of free touches!", 0, "", 157, 1, 0, 0, 0);
            // With all 128 slots taken the touch is skipped for now. Its next change searches
            // again, as a slot is given out in whatever phase the touch is.
            continue;
        }
        TouchSlot& slot = g_Slots[index];

        const int32_t phase = static_cast<int32_t>(touch->phase);
        if (phase == kPhaseBegan)
        {
            slot.lastTime = touch->timestamp;
            ResetSlot(slot, phase);
        }
        else if (slot.lastFrame < frame)
        {
            // The first news of a frame clears the deltas, so the additions below sum up this
            // frame's movement only.
            ResetSlot(slot, phase);
        }
        else if (IsEndPhase(phase))
        {
            // A touch that began in this very frame keeps its began phase for one publication.
            if (slot.record.phase != kPhaseBegan)
                slot.record.phase = phase;
            else
                slot.heldEndPhase = phase;
        }
        else if (phase == kPhaseMoved && slot.record.phase == kPhaseStationary)
        {
            // Only stationary gives way to moved; a touch that began in this frame stays began
            // however far it moves.
            slot.record.phase = kPhaseMoved;
        }

        View* coordinateView = view;
        View* mainView = ShellMainView();
        if (g_MainViewCoordinateViews.count(view) != 0 && mainView != nullptr)
            coordinateView = mainView;
        if (coordinateView == nullptr)
            coordinateView = mainView;
        if (coordinateView == nullptr)
            continue;

        slot.record.kind = touch->type;
        const Mirel::Host::Point location = touch->LocationInView(coordinateView);
        const Mirel::Host::Point previous = touch->PreviousLocationInView(coordinateView);
        float previousScreen[2];
        ConvertToScreen(location, coordinateView, slot.record.screenPos);
        ConvertToScreen(previous, coordinateView, previousScreen);
        slot.record.viewPos[0] = location.x;
        slot.record.viewPos[1] = location.y;
        // Accumulated over the updates of a frame: moves from 10 to 15 and from 15 to 18 publish a
        // delta of 8.
        slot.record.screenDelta[0] += slot.record.screenPos[0] - previousScreen[0];
        slot.record.screenDelta[1] += slot.record.screenPos[1] - previousScreen[1];

        slot.record.majorRadius = touch->majorRadius;
        slot.record.majorRadiusTolerance = touch->majorRadiusTolerance;
        slot.record.taps = touch->tapCount;
        // A timestamp older than the last one adds nothing instead of a negative time.
        slot.record.timeDelta += std::max(0.0f, static_cast<float>(touch->timestamp - slot.lastTime));
        slot.lastTime = touch->timestamp;
        slot.lastFrame = frame;
        // Desktop mice and touch screens report no force; only a stylus would.
        if (slot.record.kind == kKindStylus)
        {
            slot.record.force = touch->force;
            slot.record.maxForce = touch->maximumPossibleForce;
        }
        if (slot.record.timeDelta < 0.0f)
            slot.record.timeDelta = 0.0f;
        if (slot.lastTime < 0.0)
            slot.lastTime = 0.0;
    }

    // A slot whose touch is missing from the platform's full list would never hear of its end, so
    // it is cancelled here and freed at the next publication. Touches with a held end are exempt,
    // as they are expected to be gone by then.
    for (int32_t i = 0; i < g_UsedSlots; ++i)
    {
        TouchSlot& slot = g_Slots[i];
        if (slot.touch == nullptr || IsEndPhase(slot.record.phase) || IsEndPhase(slot.heldEndPhase))
            continue;
        if (std::find(all.begin(), all.end(), slot.touch) == all.end())
        {
            slot.record.phase = kPhaseCancelled;
            LogMessage("Stale touch detected!", 0, "", 396, 1, 0, 0, 0);
        }
    }
}

void TouchTablePublish()
{
    const uint32_t frame = g_TouchFrame;
    // Delivers the ends held back in the previous frame. This has to come before the stationary
    // pass: stamping the slot with the current frame keeps that pass from overwriting the end
    // phase.
    for (int32_t i = 0; i < g_UsedSlots; ++i)
    {
        TouchSlot& slot = g_Slots[i];
        if (slot.touch != nullptr && slot.lastFrame < frame && !IsEndPhase(slot.record.phase) &&
            IsEndPhase(slot.heldEndPhase))
        {
            slot.record.phase = slot.heldEndPhase;
            slot.heldEndPhase = 0;
            slot.record.screenDelta[0] = slot.record.screenDelta[1] = 0.0f;
            slot.lastFrame = frame;
        }
    }
    for (int32_t i = 0; i < g_UsedSlots; ++i)
    {
        TouchSlot& slot = g_Slots[i];
        if (slot.touch != nullptr && slot.lastFrame < frame && !IsEndPhase(slot.record.phase))
        {
            slot.record.phase = kPhaseStationary;
            slot.record.screenDelta[0] = slot.record.screenDelta[1] = 0.0f;
            slot.lastFrame = frame;
        }
    }

    // The old copies give up their references before they are overwritten.
    for (int32_t i = 0; i < g_PublishedTouches; ++i)
        ReleaseTouch(g_Published[i].touch);
    int32_t published = 0;
    for (int32_t i = 0; i < g_UsedSlots; ++i)
    {
        const TouchSlot& slot = g_Slots[i];
        if (slot.touch == nullptr)
            continue;
        // The copies are packed, so the published index is not the finger id: if only slot 2 is in
        // use, it is published at index 0 with touchId 2.
        g_Published[published] = slot;
        slot.touch->Retain();
        ++published;
    }
    g_PublishedTouches = published;
    // A plain load and store is enough, since only the main thread writes the number.
    g_TouchFrame = frame + 1;

    int32_t highest = -1;
    for (int32_t i = 0; i < g_UsedSlots; ++i)
    {
        TouchSlot& slot = g_Slots[i];
        // Ended slots are freed only now, after their end phase has been copied out.
        if (slot.touch != nullptr && IsEndPhase(slot.record.phase))
            ReleaseTouch(slot.touch);
        if (slot.touch != nullptr)
            highest = i;
    }
    // If slots 0 to 2 were in use and 2 ended, this gives 2; had 0 ended instead, it stays 3 and
    // the next finger takes slot 0.
    g_UsedSlots = highest + 1;
    EmulateMouseFromTouches(0);
    JoysticksUpdate();
}

void TouchTableReset()
{
    for (int32_t i = 0; i < kTouchSlotCount; ++i)
    {
        TouchSlot& slot = g_Slots[i];
        ReleaseTouch(slot.touch);
        slot = TouchSlot{};
        // The only place that assigns finger ids; later updates and releases leave them in the
        // slot.
        slot.record.touchId = i;
        slot.record.phase = kPhaseCancelled;
        ReleaseTouch(g_Published[i].touch);
        g_Published[i] = TouchSlot{};
    }
    g_UsedSlots = 0;
    g_PublishedTouches = 0;
}

void TouchTableStart()
{
    // Starts at 1 because a reset slot has lastFrame 0 and must count as not yet updated.
    g_TouchFrame = 1;
    TouchTableReset();
}

void TouchTableStop()
{
    TouchTableReset();
}

int32_t GetPublishedTouchCount()
{
    return g_PublishedTouches;
}

bool GetPublishedTouch(int32_t index, TouchRecord* out)
{
    if (index < 0 || index >= g_PublishedTouches || out == nullptr)
        return false;
    *out = g_Published[index].record;
    return true;
}

// Counts fingers still down. Unlike GetPublishedTouchCount it leaves out touches in their last
// frame and those of the indirect kind.
int32_t GetActiveTouchCount()
{
    int32_t count = 0;
    for (int32_t i = 0; i < g_PublishedTouches; ++i)
    {
        const TouchSlot& slot = g_Published[i];
        if (slot.touch != nullptr && !IsEndPhase(slot.record.phase) && slot.record.kind != kKindIndirect)
            ++count;
    }
    return count;
}

bool IsMultiTouchEnabled()
{
    const View* mainView = ShellMainView();
    return mainView != nullptr && mainView->multipleTouchEnabled;
}

bool IsMousePresent()
{
    return false;
}

// A view is in at most one of the two sets. Any mode other than 0 and 1 restores the default,
// where touches are reported in the view's own coordinates.
void SetTouchViewMode(View* view, int32_t mode)
{
    g_IgnoredViews.erase(view);
    g_MainViewCoordinateViews.erase(view);
    if (mode == 0)
        g_IgnoredViews.insert(view);
    else if (mode == 1)
        g_MainViewCoordinateViews.insert(view);
}

void RemoveTouchView(View* view)
{
    g_IgnoredViews.erase(view);
    g_MainViewCoordinateViews.erase(view);
}

uint32_t GetTouchFrame()
{
    return g_TouchFrame;
}

int32_t GetUsedTouchSlots()
{
    return g_UsedSlots;
}

// The index is not checked; it must lie in 0 to kTouchSlotCount - 1.
const TouchSlot& GetTouchSlot(int32_t index)
{
    return g_Slots[index];
}
