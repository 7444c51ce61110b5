#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// The directions a swipe can take in the classic gesture kit, as flags so that a recognizer can
// accept several. Any thread.
namespace ClassicGestures
{

enum class SwipeDirection : int32_t
{
    None = 0,
    Right = 1,
    Left = 2,
    Up = 4,
    Down = 8,
};
MIREL_ENUM(SwipeDirection, "ClassicGestures", "SwipeDirection")
MIREL_ENUM_VALUES(SwipeDirection, {"None", SwipeDirection::None}, {"Right", SwipeDirection::Right},
                  {"Left", SwipeDirection::Left}, {"Up", SwipeDirection::Up}, {"Down", SwipeDirection::Down})

} // namespace ClassicGestures
