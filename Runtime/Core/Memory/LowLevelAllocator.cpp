/*
 * The product is checked before calloc: with 64-bit size_t, 2^33 elements of 2^31 bytes would
 * otherwise wrap to 0.
 */
#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Diagnostics/Log.h"

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        LogFormatted(kLogError | kLogFatal, __FILE__, __LINE__, "Overflow in memory allocator.");
        return nullptr;
    }
    return std::calloc(1, total);
}
