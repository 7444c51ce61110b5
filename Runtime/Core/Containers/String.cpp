#include "Runtime/Core/Containers/String.h"

#include <new>
#include <stdexcept>

namespace core::string_detail
{
size_t GrownCapacity(size_t oldCapacity, size_t required)
{
    // Doubling past this point would go beyond the length limit, so the limit itself is taken.
    if (oldCapacity >= kGrowthCapThreshold)
        return kMaxLength;
    const size_t doubled = 2 * oldCapacity;
    const size_t capacity = doubled > required ? doubled : required;
    return capacity < kMinHeapCapacity ? kMinHeapCapacity : capacity;
}

void ThrowLengthError()
{
    throw std::length_error("core::basic_string");
}

// The memory manager has already reported the failure; the string cannot go on without its buffer.
void ThrowOutOfMemory()
{
    throw std::bad_alloc();
}
}
