#pragma once

#include <cstddef>
#include <new>
#include <vector>

// A std::vector whose storage the collector scans: native code that keeps managed references in a
// growing list of its own (parsed records not yet handed over, blocks gathered for one append)
// holds them in one of these, as plain native memory is not scanned and a reference kept only
// there would be collected under it. The storage itself is never collected; the vector frees it.
// Any thread attached to the runtime.
namespace Mirel::ScriptRuntime
{

// Memory that the collector scans for references and never frees by itself.
void* AllocateTracedStorage(size_t bytes);
void FreeTracedStorage(void* memory);

template <class T>
struct TracedAllocator
{
    using value_type = T;

    TracedAllocator() = default;
    template <class U>
    TracedAllocator(const TracedAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(AllocateTracedStorage(count * sizeof(T)));
    }
    void deallocate(T* memory, size_t) noexcept { FreeTracedStorage(memory); }

    template <class U>
    bool operator==(const TracedAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using TracedVector = std::vector<T, TracedAllocator<T>>;

} // namespace Mirel::ScriptRuntime
