#pragma once

#include <cstddef>
#include <cstdlib>

// The system heap under the engine's heap allocators. Stateless and safe from any thread (it
// relies on the system heap's own locking). Zeroed allocation refuses a count * size that
// overflows instead of handing out a wrapped small block.
struct LowLevelAllocator
{
    // Inline: these sit on the hot path of every default-allocator block.
    static void* Malloc(size_t size) { return std::malloc(size); }
    static void* Realloc(void* p, size_t size) { return std::realloc(p, size); }
    static void Free(void* p) { std::free(p); }
    static void* Calloc(size_t count, size_t size);
};
