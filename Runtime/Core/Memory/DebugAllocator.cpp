#include "Runtime/Core/Memory/DebugAllocator.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <algorithm>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
size_t HashSlot(uintptr_t p, size_t capacity)
{
    return size_t((uint64_t(p) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & (capacity - 1);
}
}

bool DebugAllocator::LiveBlockSet::Grow()
{
    const size_t newCapacity = capacity == 0 ? 256 : capacity * 2;
    uintptr_t* newSlots = static_cast<uintptr_t*>(LowLevelAllocator::Calloc(newCapacity, sizeof(uintptr_t)));
    if (newSlots == nullptr)
        return false;
    for (size_t i = 0; i < capacity; ++i)
    {
        if (slots[i] == 0)
            continue;
        size_t slot = HashSlot(slots[i], newCapacity);
        while (newSlots[slot] != 0)
            slot = (slot + 1) & (newCapacity - 1);
        newSlots[slot] = slots[i];
    }
    LowLevelAllocator::Free(slots);
    slots = newSlots;
    capacity = newCapacity;
    return true;
}

bool DebugAllocator::LiveBlockSet::Insert(uintptr_t p)
{
    if ((count + 1) * 2 > capacity && !Grow())
        return false;
    size_t slot = HashSlot(p, capacity);
    while (slots[slot] != 0)
        slot = (slot + 1) & (capacity - 1);
    slots[slot] = p;
    ++count;
    return true;
}

bool DebugAllocator::LiveBlockSet::Contains(uintptr_t p) const
{
    if (capacity == 0)
        return false;
    for (size_t slot = HashSlot(p, capacity); slots[slot] != 0; slot = (slot + 1) & (capacity - 1))
    {
        if (slots[slot] == p)
            return true;
    }
    return false;
}

bool DebugAllocator::LiveBlockSet::Erase(uintptr_t p)
{
    if (capacity == 0)
        return false;
    const size_t mask = capacity - 1;
    size_t slot = HashSlot(p, capacity);
    while (slots[slot] != p)
    {
        if (slots[slot] == 0)
            return false;
        slot = (slot + 1) & mask;
    }
    // Backward-shift deletion keeps every probe run unbroken without tombstones.
    size_t hole = slot;
    for (size_t next = (hole + 1) & mask; slots[next] != 0; next = (next + 1) & mask)
    {
        const size_t home = HashSlot(slots[next], capacity);
        // The entry may fill the hole when its home does not lie cyclically in (hole, next].
        const bool homeInRun = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeInRun)
        {
            slots[hole] = slots[next];
            hole = next;
        }
    }
    slots[hole] = 0;
    --count;
    return true;
}

DebugAllocator::DebugAllocator(const char* name) : BaseAllocator(name), m_PageSize(size_t(sysconf(_SC_PAGESIZE)))
{
    // Mappings are placed upwards from wherever the system puts a first page.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        m_NextAddress.store(reinterpret_cast<uint64_t>(probe) + m_PageSize, std::memory_order_relaxed);
        munmap(probe, m_PageSize);
    }
}

DebugAllocator::~DebugAllocator()
{
    LowLevelAllocator::Free(m_Live.slots);
    m_Live = LiveBlockSet();
}

void* DebugAllocator::MapBlock(size_t length)
{
    for (int attempt = 0; attempt <= 32; ++attempt)
    {
        // Each attempt skips a wider gap, so that every block lies above all earlier ones and a
        // freed range is never handed out again.
        const uint64_t gap = length + (uint64_t(m_PageSize) << attempt);
        const uint64_t wanted = m_NextAddress.fetch_add(gap, std::memory_order_relaxed);
        void* mapping = mmap(reinterpret_cast<void*>(wanted), length, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return nullptr;
        if (reinterpret_cast<uint64_t>(mapping) >= wanted)
            return mapping;
        munmap(mapping, length);
    }
    return nullptr;
}

void* DebugAllocator::Allocate(size_t size, int align)
{
    MIREL_ASSERT(align > 0 && align <= kMaxAlignment);
    if (align <= 0 || align > kMaxAlignment)
        return nullptr;
    const size_t alignment = size_t(align);
    const size_t page = m_PageSize;
    if (size > ~size_t(0) - alignment - 2 * page - 15)
        return nullptr;
    const size_t length = (size + alignment + 2 * page + 15) & ~(page - 1);

    std::byte* mapping = static_cast<std::byte*>(MapBlock(length));
    if (mapping == nullptr)
        return nullptr;
    std::byte* guard = mapping + length - page;
    if (m_GuardMode == kGuardInaccessible)
    {
        mprotect(guard, page, PROT_NONE);
        madvise(guard, page, MADV_DONTNEED);
    }
    else if (m_GuardMode == kGuardReadOnly)
    {
        mprotect(guard, page, PROT_READ);
    }

    const uintptr_t userAddress = (reinterpret_cast<uintptr_t>(guard) - size) & ~uintptr_t(alignment - 1);
    std::byte* user = reinterpret_cast<std::byte*>(userAddress);
    const Header header = {uint64_t(size), uint16_t(user - mapping), uint16_t(length - size), kBlockTag};
    std::memcpy(user - sizeof(Header), &header, sizeof(Header));

    Mutex::AutoLock lock(m_Mutex);
    if (!m_Live.Insert(userAddress))
    {
        munmap(mapping, length);
        return nullptr;
    }
    AddAllocationStats(size, length - size, length);
    return user;
}

void* DebugAllocator::Reallocate(void* p, size_t size, int align)
{
    if (p != nullptr && !Contains(p))
    {
        MIREL_ASSERT(!"DebugAllocator::Reallocate on a pointer it does not own");
        return nullptr;
    }
    void* moved = Allocate(size, align);
    if (p == nullptr || moved == nullptr)
        return moved;
    std::memcpy(moved, p, std::min(GetAllocationSize(p), size));
    Deallocate(p);
    return moved;
}

void DebugAllocator::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    Header header;
    bool owned;
    {
        Mutex::AutoLock lock(m_Mutex);
        owned = m_Live.Erase(reinterpret_cast<uintptr_t>(p));
        if (owned)
        {
            std::memcpy(&header, static_cast<std::byte*>(p) - sizeof(Header), sizeof(Header));
            RemoveAllocationStats(header.size, header.slack, header.size + header.slack);
        }
    }
    if (!owned)
    {
        MIREL_ASSERT(!"DebugAllocator::Deallocate on a pointer it does not own");
        return;
    }
    munmap(static_cast<std::byte*>(p) - header.offset, size_t(header.size) + header.slack);
}

bool DebugAllocator::Contains(const void* p) const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Live.Contains(reinterpret_cast<uintptr_t>(p));
}

size_t DebugAllocator::GetAllocationSize(const void* p) const
{
    Header header;
    std::memcpy(&header, static_cast<const std::byte*>(p) - sizeof(Header), sizeof(Header));
    return size_t(header.size);
}

uint64_t DebugAllocator::GetUsedBytes() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_UsedBytes;
}

uint64_t DebugAllocator::GetReservedBytes() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_ReservedBytes;
}

uint64_t DebugAllocator::GetPeakUsedBytes() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_PeakUsedBytes;
}

uint64_t DebugAllocator::GetOverheadBytes() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_OverheadBytes;
}

uint32_t DebugAllocator::GetAllocationCount() const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_NumAllocations;
}
