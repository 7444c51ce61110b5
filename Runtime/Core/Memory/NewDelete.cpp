// The global operator new and delete family, replaced so that plain object allocations are
// labelled too (NewDelete). Every form is replaced: a form left to the C++ runtime would take its
// block from the system heap, and handing that to our delete (or ours to its delete) would corrupt
// both heaps.
//
// The throwing forms never return null and never throw: running out of memory stops the process
// with the memory manager's report. The no-throw forms return null instead.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <new>

namespace
{
constexpr const char* kNewText = "Overloaded New";
constexpr const char* kArrayNewText = "Overloaded New[]";

inline int AlignmentOf(std::align_val_t alignment)
{
    return int(static_cast<size_t>(alignment));
}

// A throwing form: size 0 takes 4 bytes.
inline void* NewOrDie(size_t size, int align, const char* text)
{
    if (size == 0)
        size = 4;
    void* p = MallocAlignedWithLabel(size, align, kMemNewDelete, kAllocateOptionNone, text, 0);
    // Only an overflowing size comes back as null here (the manager has already stopped the
    // process for any other failure), and a throwing new must not return null either.
    if (p == nullptr)
        GetMemoryManager().ReportOutOfMemory(size, align, kMemNewDelete, 0, text);
    return p;
}

inline void* NewOrNull(size_t size, int align)
{
    return MallocAlignedWithLabel(size, align, kMemNewDelete, kAllocateOptionReturnNullOnFailure, kNewText, 0);
}
}

void* operator new(size_t size)
{
    return NewOrDie(size, kDefaultMemoryAlignment, kNewText);
}
void* operator new[](size_t size)
{
    return NewOrDie(size, kDefaultMemoryAlignment, kArrayNewText);
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return NewOrDie(size, AlignmentOf(alignment), kNewText);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewOrDie(size, AlignmentOf(alignment), kArrayNewText);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, kDefaultMemoryAlignment);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, kDefaultMemoryAlignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, AlignmentOf(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, AlignmentOf(alignment));
}

// Every delete frees by pointer under the same label; sizes and alignments are not needed.
void operator delete(void* p) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, size_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, size_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    FreeWithLabel(p, kMemNewDelete);
}
