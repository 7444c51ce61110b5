#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// The growth direction of a slider's or a scrollbar's value, and the axis and reversal it means.
namespace MirelEngine::UI
{

enum class SlideDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};
MIREL_ENUM(SlideDirection, "MirelEngine.UI", "SlideDirection")
MIREL_ENUM_VALUES(SlideDirection, {"LeftToRight", SlideDirection::LeftToRight},
                  {"RightToLeft", SlideDirection::RightToLeft}, {"BottomToTop", SlideDirection::BottomToTop},
                  {"TopToBottom", SlideDirection::TopToBottom})

// 0 horizontal, 1 vertical.
inline int32_t SlideAxis(SlideDirection direction)
{
    return direction == SlideDirection::LeftToRight || direction == SlideDirection::RightToLeft ? 0 : 1;
}
inline bool SlideIsReversed(SlideDirection direction)
{
    return direction == SlideDirection::RightToLeft || direction == SlideDirection::TopToBottom;
}

} // namespace MirelEngine::UI
