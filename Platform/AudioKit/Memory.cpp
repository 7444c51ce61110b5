// The memory of the kit's sample data and DSP buffers, the debug level and the kit's notes.
#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/System.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Mirel::AudioKit
{
int g_LiveSystems = 0;

namespace
{
MemoryAllocCallback g_Alloc = nullptr;
MemoryFreeCallback g_Free = nullptr;
MemoryType g_TypeFlags = 0;
int g_DebugLevel = 0;

bool UsesCallbacks(MemoryType type)
{
    // Normal memory goes to the callbacks only when the flags equal kMemoryAll exactly; other
    // types need just one shared bit.
    return g_Alloc != nullptr && (type == kMemoryNormal ? g_TypeFlags == kMemoryAll : (g_TypeFlags & type) != 0);
}
} // namespace

Result Memory_Initialize(void* poolMemory, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                         MemoryFreeCallback free, MemoryType typeFlags)
{
    // A fixed pool is not offered: the engine always gives its allocator.
    if (poolMemory != nullptr || poolLength != 0)
        return kErrUnsupported;
    // A block must be freed by the allocator that made it, so the callbacks stay fixed while a
    // system lives.
    if (g_LiveSystems != 0)
        return kErrInitialized;
    // Both callbacks or neither: two nulls go back to malloc and free.
    if ((alloc == nullptr) != (free == nullptr))
        return kErrInvalidParam;
    (void)realloc;
    g_Alloc = alloc;
    g_Free = free;
    g_TypeFlags = typeFlags;
    return kOk;
}

Result Debug_SetLevel(int level)
{
    g_DebugLevel = level;
    return kOk;
}

int KitDebugLevel()
{
    return g_DebugLevel;
}

void KitNote(const char* format, ...)
{
    if (g_DebugLevel <= 0)
        return;
    va_list args;
    va_start(args, format);
    std::fputs("AudioKit: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
}

void* KitAlloc(size_t size, MemoryType type)
{
    // malloc(0) may return null, which callers could not tell from failure.
    if (size == 0)
        size = 1;
    // The callback takes 32 bits; a cast of 0x100000001 would ask for one byte.
    if (UsesCallbacks(type))
        return size > 0xFFFFFFFFu ? nullptr : g_Alloc(uint32_t(size), type);
    return std::malloc(size);
}

void KitFree(void* pointer, MemoryType type)
{
    if (pointer == nullptr)
        return;
    // The type must be the one given to KitAlloc, or the block may reach the wrong allocator.
    if (UsesCallbacks(type))
        g_Free(pointer, type);
    else
        std::free(pointer);
}
} // namespace Mirel::AudioKit
