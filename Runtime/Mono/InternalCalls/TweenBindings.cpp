/*
 * Lets scripts clear the tween kit and read its number of live tweens, with both counts passing
 * through one capped conversion.
 */
#include "Runtime/Mono/InternalCalls/TweenBindings.h"

#include "Platform/Tween/TweenRegistry.h"
#include "Runtime/Mono/InternalCallRegistry.h"

#include <cstdint>
#include <limits>

namespace
{
// Counts above 2147483647 are held at that value, since a plain cast could turn them negative.
int32_t CountToScript(size_t count)
{
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(count < kMax ? count : kMax);
}

int32_t TweenKit_Clear()
{
    return CountToScript(Mirel::Tween::ClearTweens());
}

int32_t TweenKit_get_liveCount()
{
    return CountToScript(Mirel::Tween::GetLiveTweenCount());
}
} // namespace

void RegisterTweenBindings()
{
    RegisterInternalCall("MirelTween.TweenKit::Clear", &TweenKit_Clear);
    RegisterInternalCall("MirelTween.TweenKit::get_liveCount", &TweenKit_get_liveCount);
}
