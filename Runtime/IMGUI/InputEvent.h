#pragma once

#include "Runtime/Math/Vector2.h"

#include <cstddef>
#include <cstdint>

// Event type codes of the immediate-mode GUI's input events. Codes without a name here (5, 9, 10,
// 13-15) are carried as they are.
enum EventType : int32_t
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4,
    kEventScrollWheel = 6,
    kEventRepaint = 7,
    kEventLayout = 8,
    // What a control sees instead of an event not meant for it; never queued.
    kEventIgnore = 11,
    // Set when a control uses the event.
    kEventUsed = 12,
    // A mouse-button event that is hidden outside the visible clip; never queued.
    kEventContextClick = 16,
};

// The longest command name a record keeps, in bytes; longer names are cut.
constexpr size_t kMaxInputEventCommandNameLength = 1024;

// One input event of the immediate-mode GUI: what the platform input queues in the GUI event queue
// and what the GUI code looks at. The command name is owned: copies duplicate it, assignment frees
// the target's old one first, destruction frees it. Any thread, one owner at a time.
struct InputEvent
{
    // Type kEventIgnore, every number 0, no command name, the given display.
    explicit InputEvent(int32_t display = 0);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Held in 64 bits, written sign-extended and read as 32 bits.
    int32_t GetType() const { return int32_t(type); }
    void SetType(int32_t value) { type = value; }
    // Copies the name, at most kMaxInputEventCommandNameLength bytes of it (null: none).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName; }

    int64_t type;
    // GUI coordinates, y growing downwards.
    Vector2f mousePosition;
    // Movement since the previous event; the scroll amount of a scroll-wheel event.
    Vector2f delta;
    int32_t button = 0;
    // Bit 0: Shift.
    int32_t modifiers = 0;
    // 1.0 in touch events; nothing in the GUI reads it.
    float pressure = 0.0f;
    int32_t clickCount = 0;
    // A UTF-16 code unit; 0 when none was typed.
    uint16_t character = 0;
    uint16_t keyCode = 0;
    // 0 to 7.
    int32_t displayIndex = 0;

private:
    char* commandName = nullptr;
};

// Resets the record as a new one of that display: type kEventIgnore, numbers 0, no command name.
void InitInputEvent(InputEvent& record, int32_t displayIndex);
