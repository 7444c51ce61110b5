#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <limits>

// A standard allocator that takes its memory from one label: the bucket storage of the open
// addressing maps (the id map, the bundles' lookups) is accounted where the engine expects it.
template <class T, MemoryLabel Label>
class LabelledStdAllocator
{
public:
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    template <class U>
    struct rebind
    {
        using other = LabelledStdAllocator<U, Label>;
    };

    LabelledStdAllocator() = default;
    template <class U>
    LabelledStdAllocator(const LabelledStdAllocator<U, Label>&) noexcept
    {
    }

    T* allocate(size_type count)
    {
        return static_cast<T*>(MIREL_MALLOC_ALIGNED(Label, count * sizeof(T), int(alignof(T))));
    }
    void deallocate(T* p, size_type) { MIREL_FREE(Label, p); }
    size_type max_size() const { return std::numeric_limits<size_type>::max() / sizeof(T); }

    template <class U>
    bool operator==(const LabelledStdAllocator<U, Label>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const LabelledStdAllocator<U, Label>&) const
    {
        return false;
    }
};
