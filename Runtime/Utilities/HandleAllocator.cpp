/*
 * Allocates and validates handles using one array of 32-bit entries. An allocated entry equals its
 * own handle, so its index bits name itself; a free entry keeps its last generation and names the
 * next free entry instead. m_FreeIndex heads that list, and a value equal to the table size means
 * the list is empty. IsValid and FreeAll both depend on this distinction.
 */
#include "Runtime/Utilities/HandleAllocator.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"

namespace
{
// Entry 0 is never handed out, so that handle 0 can mean "none".
constexpr uint32_t kReservedEntry = HandleAllocator::kIndexMask;
constexpr uint32_t kDestroyedFreeIndex = 0xFFFFFFFFu;
}

HandleAllocator::HandleAllocator(MemoryLabel label) : m_Entries(label), m_FreeIndex(1)
{
    m_Entries.push_back(kReservedEntry);
}

uint32_t HandleAllocator::Allocate()
{
    MIREL_ASSERT(m_FreeIndex <= m_Entries.size());
    if (m_FreeIndex == m_Entries.size())
    {
        // The index bits cannot name a further entry.
        MIREL_ASSERT(m_FreeIndex < kIndexMask);
        // The new entry points one past itself, which is the new table size, so the list is empty
        // again once it is taken.
        m_Entries.push_back(m_FreeIndex + 1);
    }
    const uint32_t index = m_FreeIndex;
    // Taken after push_back, because growth may relocate the array.
    uint32_t& entry = m_Entries[index];
    m_FreeIndex = entry & kIndexMask;
    // The first handle for index 1 is 0x01000001; after a free and a new allocation it is
    // 0x02000001. Generation 255 is followed by 0.
    const uint32_t generation = ((entry >> kIndexBits) + 1) & 0xFF;
    entry = index | generation << kIndexBits;
    return entry;
}

bool HandleAllocator::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    return index != 0 && index < m_Entries.size() && m_Entries[index] == handle;
}

void HandleAllocator::Free(uint32_t handle)
{
    if (!IsValid(handle))
    {
        MIREL_LOG_ERROR("HandleAllocator: handle 0x%08x is not allocated and cannot be freed", handle);
        return;
    }
    FreeEntry(handle & kIndexMask);
}

void HandleAllocator::FreeEntry(uint32_t index)
{
    uint32_t& entry = m_Entries[index];
    entry = (entry & ~kIndexMask) | m_FreeIndex;
    m_FreeIndex = index;
}

void HandleAllocator::FreeAll()
{
    // Frees in ascending order, so the highest index freed is handed out first afterwards.
    // Generations survive, which keeps the old handles invalid.
    for (uint32_t index = 1; index < m_Entries.size(); ++index)
    {
        if ((m_Entries[index] & kIndexMask) == index)
            FreeEntry(index);
    }
}

void HandleAllocator::Destroy()
{
    const MemoryLabel label = m_Entries.get_memory_label();
    m_Entries = dynamic_array<uint32_t>(label);
    // Larger than the size of the emptied table, so a later Allocate fails its first assertion.
    m_FreeIndex = kDestroyedFreeIndex;
}
