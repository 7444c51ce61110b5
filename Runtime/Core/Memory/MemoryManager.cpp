// Provisional: plain system heap until the labelled memory manager replaces this file.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* MemoryManager::Allocate(size_t size, int align, MemoryLabel, AllocateOptions, const char*, int)
{
    void* p = nullptr;
    if (align < 16)
        align = 16;
    if (posix_memalign(&p, size_t(align), size ? size : 1) != 0)
        return nullptr;
    return p;
}

void* MemoryManager::Reallocate(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options,
                                const char* file, int line)
{
    if (p == nullptr)
        return Allocate(size, align, label, options, file, line);
    if (size == 0)
    {
        std::free(p);
        return nullptr;
    }
    void* q = Allocate(size, align, label, options, file, line);
    if (q == nullptr)
        return nullptr;
    size_t old = malloc_usable_size(p);
    std::memcpy(q, p, old < size ? old : size);
    std::free(p);
    return q;
}

void MemoryManager::Deallocate(void* p, MemoryLabel)
{
    std::free(p);
}

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel) const { return nullptr; }
BaseAllocator* MemoryManager::FindAllocatorOwning(const void*) const { return nullptr; }
void MemoryManager::InitializeAllocators() {}
void MemoryManager::InitializeThread(size_t) {}
void MemoryManager::CleanupThread() {}
void MemoryManager::SetThreadTempSize(size_t) {}
void MemoryManager::OnFrameEnd(bool) {}
void MemoryManager::ThreadTempOnFrameEnd() {}

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}

void* MallocWithLabel(size_t size, MemoryLabel label, int align, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, align, label, kAllocateOptionNone, file, line);
}

void* MallocAlignedWithLabel(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                             int line)
{
    return GetMemoryManager().Allocate(size, align, label, options, file, line);
}

void* ReallocWithLabel(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                       int line)
{
    return GetMemoryManager().Reallocate(p, size, align, label, options, file, line);
}

void FreeWithLabel(void* p, MemoryLabel label)
{
    GetMemoryManager().Deallocate(p, label);
}
