/*
 * Gives each modifier its own bit, registers the names with the script runtime, and supplies the
 * operator that joins several into one value.
 */
#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// MirelEngine.EventModifiers: the modifier keys an event carries, as flags.
namespace MirelEngine
{
enum class EventModifiers : int32_t
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64,
};
MIREL_ENUM(EventModifiers, "MirelEngine", "EventModifiers")
MIREL_ENUM_VALUES(EventModifiers, {"None", EventModifiers::None}, {"Shift", EventModifiers::Shift},
                  {"Control", EventModifiers::Control}, {"Alt", EventModifiers::Alt},
                  {"Command", EventModifiers::Command}, {"Numeric", EventModifiers::Numeric},
                  {"CapsLock", EventModifiers::CapsLock}, {"FunctionKey", EventModifiers::FunctionKey})

inline EventModifiers operator|(EventModifiers a, EventModifiers b)
{
    // A scoped enum has no built-in |, so the bits are joined as int32_t and cast back: Shift (1)
    // with Alt (4) gives 5.
    return EventModifiers(int32_t(a) | int32_t(b));
}
} // namespace MirelEngine
