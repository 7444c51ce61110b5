#include "Runtime/Misc/ColorSpace.h"

#include "Runtime/Misc/PlayerSettings.h"

#include <atomic>

namespace
{
// Written on the main thread, read by upload paths on other threads.
std::atomic<int32_t> g_CachedActiveColorSpace {-1};
}

int32_t GetActiveColorSpace()
{
    const PlayerSettings* playerSettings = GetPlayerSettings();
    if (playerSettings == nullptr)
        return -1;
    const int32_t colorSpace = playerSettings->GetDesiredColorSpace();
    g_CachedActiveColorSpace.store(colorSpace, std::memory_order_relaxed);
    return colorSpace;
}

int32_t GetCachedActiveColorSpace()
{
    return g_CachedActiveColorSpace.load(std::memory_order_relaxed);
}
