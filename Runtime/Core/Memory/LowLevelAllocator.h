#pragma once

#include <cstddef>

// The system heap under the engine's heap allocators. Zeroed allocation refuses a count * size
// that overflows instead of handing out a wrapped small block.
struct LowLevelAllocator
{
    static void* Malloc(size_t size);
    static void* Realloc(void* p, size_t size);
    static void Free(void* p);
    static void* Calloc(size_t count, size_t size);
};
