/*
 * Allocate obtains a block through SystemAllocate and lets Adopt enter its address in m_Table
 * before returning it; TryDeallocate removes the address before calling free. Reallocate either
 * moves the contents through that same pair or keeps the entry detached around realloc. m_Lock
 * guards the table alone, so the malloc, realloc and free calls here run outside it.
 */
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

void* IphoneNewLabelAllocator::SystemAllocate(size_t size, int align)
{
    // malloc already gives 8-byte alignment, so 8 stays on the plain path and 16 goes to
    // posix_memalign, which fails unless the alignment is a power of two.
    if (align > 8)
    {
        void* block = nullptr;
        return posix_memalign(&block, size_t(align), size) == 0 ? block : nullptr;
    }
    return std::malloc(size);
}

void* IphoneNewLabelAllocator::Adopt(void* block)
{
    if (block == nullptr)
        return nullptr;
    m_Lock.Lock();
    const AllocationOwnershipTable::RecordResult recorded = m_Table.Record(block);
    m_Lock.Unlock();
    if (recorded == AllocationOwnershipTable::RecordResult::kRecorded)
        return block;
    if (recorded == AllocationOwnershipTable::RecordResult::kNoRegion)
        LogFormatted(kLogError, __FILE__, __LINE__, "Using memoryadresses from more that 16GB of memory");
    // TryDeallocate frees only recorded blocks, so an unrecorded one could never be released
    // later.
    std::free(block);
    return nullptr;
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int align)
{
    return Adopt(SystemAllocate(size, align));
}

void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (!Contains(p))
    {
        MIREL_ASSERT(!"IphoneNewLabelAllocator::Reallocate on a pointer it does not own");
        return nullptr;
    }
    if (size == 0)
    {
        Deallocate(p);
        return nullptr;
    }
    if (align > 8)
    {
        // The system has no aligned reallocation: a new aligned block takes the contents.
        void* moved = Allocate(size, align);
        if (moved == nullptr)
            return nullptr;
        // The smaller size bounds the copy: 48 usable bytes growing to 100 copy 48, shrinking to
        // 32 copy 32.
        std::memcpy(moved, p, std::min(size, malloc_usable_size(p)));
        Deallocate(p);
        return moved;
    }

    // Nodes are reserved and the pointer stays counted while the system has the block, so that
    // neither a failed reallocation nor the recording of a moved block can fail for memory.
    m_Lock.Lock();
    if (!m_Table.ReserveSpareNodes())
    {
        m_Lock.Unlock();
        return nullptr;
    }
    m_Table.Detach(p);
    m_Lock.Unlock();

    // Only the old address is needed after this: the table forgets it by value.
    const uintptr_t oldAddress = reinterpret_cast<uintptr_t>(p);
    // With the lock released, another thread can receive the old address from malloc and record it
    // before this one locks again.
    void* block = std::realloc(p, size);

    m_Lock.Lock();
    if (block == nullptr)
    {
        // A failed realloc leaves the old block intact, so its entry returns and the caller still
        // owns p.
        m_Table.Reattach(p);
        m_Lock.Unlock();
        return nullptr;
    }
    const AllocationOwnershipTable::RecordResult recorded = m_Table.Record(block);
    m_Table.ReleaseDetached(oldAddress);
    m_Lock.Unlock();
    if (recorded == AllocationOwnershipTable::RecordResult::kNoRegion)
        LogFormatted(kLogError, __FILE__, __LINE__, "Using memoryadresses from more that 16GB of memory");
    return block;
}

bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    if (p == nullptr)
        return true;
    m_Lock.Lock();
    // Forgetting must precede free: afterwards another thread could be given this address and its
    // new entry would be removed instead.
    const bool owned = m_Table.Forget(p);
    m_Lock.Unlock();
    if (owned)
        std::free(p);
    return owned;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    const bool owned = TryDeallocate(p);
    MIREL_ASSERT(owned);
}

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    if (p == nullptr)
        return false;
    AllocatorLock::AutoLock lock(m_Lock);
    return m_Table.Contains(p);
}

size_t IphoneNewLabelAllocator::GetAllocationSize(const void* p) const
{
    return malloc_usable_size(const_cast<void*>(p));
}
