#pragma once

#include "Runtime/Core/Memory/LabelStlAllocator.h"
#include "Runtime/IMGUI/InputEvent.h"

#include <cstddef>
#include <deque>

// The queue of the immediate-mode GUI's input events.

class RuntimeCallbackRegistry;

// The process-wide first-in, first-out queue of the immediate-mode GUI's input events. The platform
// input appends events as they arrive; the GUI reads them once a frame per display and removes
// what it consumed, back to front; the player loop empties it at the end of the frame. Records are
// stored as copies, so the queue owns their command names. Main thread only; no lock.
class GUIEventManager
{
public:
    GUIEventManager() = default;
    GUIEventManager(const GUIEventManager&) = delete;
    GUIEventManager& operator=(const GUIEventManager&) = delete;

    // Appends a copy of the record; records of type 11 (ignore) or 16 are dropped.
    void QueueEvent(const InputEvent& record);
    // False, with out left alone, when the queue is empty; otherwise the front record moves into
    // out (whose old command name is freed) and leaves the queue.
    bool GetNextEvent(InputEvent& out);
    size_t GetEventCount() const { return m_Events.size(); }
    // The record at that position from the front; the index must be below the count.
    InputEvent& GetEventAt(size_t index);
    // Removes the record at that position; the others keep their order. The index must be below
    // the count.
    void RemoveEventAt(size_t index);
    // The record nearest the back with that display index, or null.
    InputEvent* FindLastEventForDisplay(int32_t displayIndex);
    void Clear() { m_Events.clear(); }

private:
    std::deque<InputEvent, LabelStlAllocator<InputEvent, kMemInput>> m_Events;
};

// A key down of display 0 from the platform's keyboard (key code in the engine's numbering, the
// character typed or 0, the modifier bits) into the queue; nothing without a queue.
void QueueGUIKeyEvent(int32_t keyCode, uint16_t character, int32_t modifiers);

// The queue; null before the runtime's start-up and after its clean-up.
GUIEventManager* GetGUIEventManager();

// The queue's runtime module: created in the start-up pass, destroyed with every remaining record
// in the clean-up pass.
void RegisterGUIEventManagerModule(RuntimeCallbackRegistry& registry);
