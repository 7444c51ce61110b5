#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

class BaseAllocator;

// Option bits passed with an allocation or reallocation.
enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    // A failed request returns null without the out-of-memory report; an overflowing size is
    // logged as a warning instead of an error.
    kAllocateOptionReturnNullOnFailure = 1u << 0,
};

constexpr int kDefaultMemoryAlignment = 16;

// The entry points. file and line only feed the out-of-memory report.
void* MallocWithLabel(size_t size, MemoryLabel label, int align, const char* file, int line);
void* MallocAlignedWithLabel(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                             int line);
void* ReallocWithLabel(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                       int line);
// The label must be the one the block was allocated with.
void FreeWithLabel(void* p, MemoryLabel label);

#define MIREL_MALLOC(label, size) MallocWithLabel((size), (label), kDefaultMemoryAlignment, __FILE__, __LINE__)
#define MIREL_MALLOC_ALIGNED(label, size, align) MallocWithLabel((size), (label), (align), __FILE__, __LINE__)
#define MIREL_REALLOC(label, p, size)                                                                  \
    ReallocWithLabel((p), (size), kDefaultMemoryAlignment, (label), kAllocateOptionNone, __FILE__, __LINE__)
#define MIREL_FREE(label, p) FreeWithLabel((p), (label))

// Objects under a label: constructed in a labelled block, destroyed and freed with the same label.
template <class T, class... Args>
T* NewWithLabel(MemoryLabel label, const char* file, int line, Args&&... args)
{
    void* p = MallocWithLabel(sizeof(T), label, alignof(T) > 16 ? int(alignof(T)) : 16, file, line);
    return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void DeleteWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(const_cast<void*>(static_cast<const void*>(object)), label);
}

#define MIREL_NEW(T, label, ...) NewWithLabel<T>((label), __FILE__, __LINE__, ##__VA_ARGS__)
#define MIREL_DELETE(object, label) DeleteWithLabel((object), (label))

class String;

// The single memory manager of the process: routes every label to its allocator, gives each
// engine thread its temporary stack, and reports out of memory. Created on first use (also during
// static initialisation); its allocators are created by InitializeAllocators on the main thread.
class MemoryManager
{
public:
    void* Allocate(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file, int line);
    void* Reallocate(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                     int line);
    void Deallocate(void* p, MemoryLabel label);

    BaseAllocator* GetAllocator(MemoryLabel label) const;
    BaseAllocator* FindAllocatorOwning(const void* p) const;

    void InitializeAllocators();
    // Called by every engine thread when it starts and ends (the main thread: by the player's
    // start-up and shut-down). tempSize 0 asks for the default.
    void InitializeThread(size_t tempSize);
    void CleanupThread();
    void SetThreadTempSize(size_t bytes);

    void OnFrameEnd(bool cleanup);
    void ThreadTempOnFrameEnd();
};

MemoryManager& GetMemoryManager();
