#pragma once

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"

#include <cstddef>
#include <cstdint>

// The allocator behind the per-thread temporary label: forwards every request to the calling
// thread's own allocator, found through one process-wide thread-local slot, so temporaries never
// take a lock. Threads attach their allocator when they start and detach it when they end; the
// attached ones are kept in a table (under a process-wide mutex) for the statistics.
//
// Owned by the memory manager; one instance per process, because the thread-local slot is shared.
// Any thread may call it; each reaches only its own allocator.
template <class T>
class TLSAllocator final : public BaseAllocator
{
public:
    // Threads attached beyond this are served but left out of the sums.
    static constexpr int kMaxThreads = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    // Null or false when the calling thread has no allocator; Deallocate assumes it has one.
    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool TryDeallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetAllocationSize(const void* p) const override;
    bool IsActiveForThread() const override;

    // Sums over the attached threads.
    uint64_t GetUsedBytes() const override;
    uint64_t GetReservedBytes() const override;
    uint64_t GetOverheadBytes() const override;

    // The allocation counts of the attached threads plus their stacks' request counts, read
    // together under the table's lock: a thread that detaches meanwhile moves its stack's count
    // into its own counter under the same lock, so it is never counted twice or lost.
    // countThreads sums the threads' counters.
    uint64_t SumAllocationCounts(uint64_t (*countThreads)()) const;

    // Takes ownership: DetachThread destroys the allocator and frees the object under kMemManager.
    void AttachThread(StackAllocator* allocator) override;
    void DetachThread() override;

    // Frame end of the calling thread's allocator.
    void OnFrameEnd(bool cleanup) override;

    // The calling thread's allocator, null when it has none.
    T* GetThreadAllocator() const;

private:
    T* m_Table[kMaxThreads] = {};
};

namespace TLSAllocatorDetail
{
// The calling thread's allocator. Shared by every instance (hence the single-instance rule); a
// plain pointer, so nothing runs when a thread ends: threads detach explicitly.
inline thread_local void* t_ThreadAllocator = nullptr;
}

// The forwarding is inline so that a temporary allocation through the manager is one thread-local
// load and a pointer bump.
template <class T>
inline T* TLSAllocator<T>::GetThreadAllocator() const
{
    return static_cast<T*>(TLSAllocatorDetail::t_ThreadAllocator);
}

template <class T>
inline void* TLSAllocator<T>::Allocate(size_t size, int align)
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Allocate(size, align) : nullptr;
}

template <class T>
inline bool TLSAllocator<T>::TryDeallocate(void* p)
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr && allocator->TryDeallocate(p);
}

template <class T>
inline bool TLSAllocator<T>::IsActiveForThread() const
{
    return GetThreadAllocator() != nullptr;
}

extern template class TLSAllocator<StackAllocator>;
