#pragma once

#include "Runtime/Core/Memory/AllocationOwnershipTable.h"
#include "Runtime/Core/Memory/AllocatorLock.h"
#include "Runtime/Core/Memory/BaseAllocator.h"

#include <cstddef>
#include <cstdint>

// The thin allocator behind the new/delete label ("IOS new_delete"): plain system heap blocks with
// no header, aligned ones from the system's aligned allocation. It keeps no statistics (its counts
// stay 0), but it records its blocks in an ownership table: the system heap cannot be asked about
// a pointer it did not hand out, and owner lookups ask every allocator about foreign pointers.
//
// Created by the memory manager in its static arena. Any thread: the system heap locks itself, the
// table changes under a short lock of its own.
class IphoneNewLabelAllocator final : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    // The system's usable size of the block; p must be a live block of this allocator.
    size_t GetAllocationSize(const void* p) const override;

private:
    static void* SystemAllocate(size_t size, int align);
    // Records a fresh system block; frees it and answers null when it cannot be recorded.
    void* Adopt(void* block);

    mutable AllocatorLock m_Lock;
    AllocationOwnershipTable m_Table;
};
