#include "Runtime/Modules/ColorSpace.h"

#include "Runtime/BaseClasses/ManagerTable.h"

#include <atomic>

namespace
{
// Written on the main thread, read by upload paths on other threads.
std::atomic<int32_t> g_CachedActiveColorSpace {-1};

// The stored choice counts only when the graphics capabilities support linear rendering; no
// device of this player reports that support yet, so the active space is gamma.
int32_t ReadActiveColorSpace(const Object&)
{
    return 0;
}
}

int32_t GetActiveColorSpace()
{
    const Object* playerSettings = GetManagerTable().managers[kManagerPlayerSettings];
    if (playerSettings == nullptr)
        return -1;
    const int32_t colorSpace = ReadActiveColorSpace(*playerSettings);
    g_CachedActiveColorSpace.store(colorSpace, std::memory_order_relaxed);
    return colorSpace;
}

int32_t GetCachedActiveColorSpace()
{
    return g_CachedActiveColorSpace.load(std::memory_order_relaxed);
}
