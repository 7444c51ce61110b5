#pragma once

#include <cstddef>
#include <cstdint>

// The interface every engine allocator implements.

class StackAllocator;

// The interface every engine allocator implements. The memory manager routes labels to
// allocators and asks them, by pointer, whether they own a block. Each allocator protects its own
// state; which threads may call it is stated by the allocator.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name) : m_Name(name) {}
    virtual ~BaseAllocator() = default;

    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int align) = 0;
    virtual void* Reallocate(void* p, size_t size, int align) = 0;
    virtual void Deallocate(void* p) = 0;
    virtual bool TryDeallocate(void* p)
    {
        if (!Contains(p))
            return false;
        Deallocate(p);
        return true;
    }
    virtual bool Contains(const void* p) const = 0;
    virtual size_t GetAllocationSize(const void* p) const = 0;

    // Owner lookup skips an allocator that is not active for the calling thread.
    virtual bool IsActiveForThread() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual uint64_t GetUsedBytes() const { return m_UsedBytes; }
    virtual uint64_t GetReservedBytes() const { return m_ReservedBytes; }
    virtual uint64_t GetPeakUsedBytes() const { return m_PeakUsedBytes; }
    virtual uint64_t GetOverheadBytes() const { return m_OverheadBytes; }
    virtual uint32_t GetAllocationCount() const { return m_NumAllocations; }

    // Used by the per-thread temporary allocator only.
    virtual void AttachThread(StackAllocator* /*allocator*/) {}
    virtual void DetachThread() {}

    virtual void OnFrameEnd(bool /*cleanup*/) {}

    const char* GetName() const { return m_Name; }

protected:
    void AddAllocationStats(uint64_t used, uint64_t overhead, uint64_t reserved)
    {
        m_UsedBytes += used;
        m_OverheadBytes += overhead;
        m_ReservedBytes += reserved;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
        ++m_NumAllocations;
    }
    void RemoveAllocationStats(uint64_t used, uint64_t overhead, uint64_t reserved)
    {
        m_UsedBytes -= used;
        m_OverheadBytes -= overhead;
        m_ReservedBytes -= reserved;
        --m_NumAllocations;
    }

    const char* m_Name;
    uint32_t m_NumAllocations = 0;
    uint64_t m_UsedBytes = 0;
    uint64_t m_ReservedBytes = 0;
    uint64_t m_PeakUsedBytes = 0;
    uint64_t m_OverheadBytes = 0;
};
