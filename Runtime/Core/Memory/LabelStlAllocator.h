#pragma once

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <new>

// A standard-library allocator over one memory label, for the standard containers and the
// sparse-hash maps that engine code keeps, so that their blocks count under their owner's label.
// It carries the older allocator members the sparse-hash maps still ask for. Stateless: any two
// compare equal. Blocks are at least 16-byte aligned and freed with the label they were taken with; a
// temporary label's block must be freed on the thread that took it.
//
//   std::deque<InputEvent, LabelStlAllocator<InputEvent, kMemInput>> m_Events;
template <class T, MemoryLabel Label>
struct LabelStlAllocator
{
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    template <class U>
    struct rebind
    {
        using other = LabelStlAllocator<U, Label>;
    };

    LabelStlAllocator() = default;
    template <class U>
    LabelStlAllocator(const LabelStlAllocator<U, Label>&)
    {
    }

    T* allocate(size_t count)
    {
        void* p = MallocWithLabel(count * sizeof(T), Label, alignof(T) > 16 ? int(alignof(T)) : 16, __FILE__,
                                  __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, Label); }
    size_type max_size() const { return size_type(-1) / sizeof(T); }

    template <class U>
    bool operator==(const LabelStlAllocator<U, Label>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const LabelStlAllocator<U, Label>&) const
    {
        return false;
    }
};
