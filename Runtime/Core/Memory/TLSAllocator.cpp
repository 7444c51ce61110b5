/*
 * Routes temporary requests to the calling thread's own allocator and keeps a table of the
 * attached ones for statistics. Requests go through the thread-local slot without a lock, while
 * attaching, detaching and summing share the table mutex. A thread must attach before its first
 * request and free its temporaries before it detaches, because detaching destroys its allocator.
 */
#include "Runtime/Core/Memory/TLSAllocator.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <new>

namespace
{
std::atomic<int> s_InstanceCount{0};

// Never destroyed: threads may still detach while static destructors run at exit.
Mutex& GetTableMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    // The initializer runs once even when threads race to the first call, and the raw storage
    // means no destructor is registered for exit.
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}
}

template <class T>
TLSAllocator<T>::TLSAllocator(const char* name) : BaseAllocator(name)
{
    // fetch_add returns the count before this instance, so a second one sees 1. It is reported but
    // still constructed.
    if (s_InstanceCount.fetch_add(1, std::memory_order_relaxed) != 0)
        LogFormatted(kLogError, __FILE__, __LINE__,
                     "Only one instance of the TLS allocator is allowed because of TLS implementation");
}

template <class T>
TLSAllocator<T>::~TLSAllocator()
{
    s_InstanceCount.fetch_sub(1, std::memory_order_relaxed);
}

template <class T>
void* TLSAllocator<T>::Reallocate(void* p, size_t size, int align)
{
    T* allocator = GetThreadAllocator();
    return allocator != nullptr ? allocator->Reallocate(p, size, align) : nullptr;
}

template <class T>
void TLSAllocator<T>::Deallocate(void* p)
{
    T* allocator = GetThreadAllocator();
    MIREL_ASSERT(allocator != nullptr);
    if (allocator != nullptr)
        allocator->Deallocate(p);
}

template <class T>
bool TLSAllocator<T>::Contains(const void* p) const
{
    // Another thread's stack is not searched, even though the table knows it.
    const T* allocator = GetThreadAllocator();
    return allocator != nullptr && allocator->Contains(p);
}

template <class T>
size_t TLSAllocator<T>::GetAllocationSize(const void* p) const
{
    return T::ReadHeaderSize(p);
}

// The sums take the table mutex: a thread that detaches destroys its allocator, which must not
// happen while it is being read here.
template <class T>
uint64_t TLSAllocator<T>::SumAllocationCounts(uint64_t (*countThreads)()) const
{
    Mutex::AutoLock lock(GetTableMutex());
    uint64_t total = countThreads();
    for (const T* allocator : m_Table)
        total += allocator != nullptr ? allocator->GetRequestCount() : 0;
    return total;
}

template <class T>
uint64_t TLSAllocator<T>::GetUsedBytes() const
{
    Mutex::AutoLock lock(GetTableMutex());
    uint64_t total = 0;
    // The lock keeps the allocators alive but does not stop their owners from working, so the
    // total is not a snapshot of one moment.
    for (const T* allocator : m_Table)
        total += allocator != nullptr ? allocator->GetUsedBytes() : 0;
    return total;
}

template <class T>
uint64_t TLSAllocator<T>::GetReservedBytes() const
{
    Mutex::AutoLock lock(GetTableMutex());
    uint64_t total = 0;
    for (const T* allocator : m_Table)
        total += allocator != nullptr ? allocator->GetReservedBytes() : 0;
    return total;
}

template <class T>
uint64_t TLSAllocator<T>::GetOverheadBytes() const
{
    Mutex::AutoLock lock(GetTableMutex());
    uint64_t total = 0;
    for (const T* allocator : m_Table)
        total += allocator != nullptr ? allocator->GetOverheadBytes() : 0;
    return total;
}

template <class T>
void TLSAllocator<T>::AttachThread(StackAllocator* allocator)
{
    TLSAllocatorDetail::t_ThreadAllocator = static_cast<T*>(allocator);
    if (allocator == nullptr)
        return;
    Mutex::AutoLock lock(GetTableMutex());
    for (T*& entry : m_Table)
    {
        // Entries emptied by DetachThread are used again.
        if (entry == nullptr)
        {
            entry = static_cast<T*>(allocator);
            return;
        }
    }
}

template <class T>
void TLSAllocator<T>::DetachThread()
{
    T* allocator = GetThreadAllocator();
    if (allocator == nullptr)
        return;
    // Emptied first, so that a request from this thread during the teardown finds no allocator
    // instead of one about to be destroyed.
    TLSAllocatorDetail::t_ThreadAllocator = nullptr;
    {
        Mutex::AutoLock lock(GetTableMutex());
        // Done under the same lock as clearing the entry: a stack with 40 requests shows up in
        // SumAllocationCounts either through the table or through the counter.
        MemoryManagerDetail::CountAllocations(allocator->GetRequestCount());
        for (T*& entry : m_Table)
        {
            if (entry == allocator)
            {
                entry = nullptr;
                break;
            }
        }
    }
    // No sum can reach the allocator once its entry is gone, so it is destroyed outside the lock.
    MIREL_DELETE(allocator, kMemManager);
}

template <class T>
void TLSAllocator<T>::OnFrameEnd(bool cleanup)
{
    // Touches only the calling thread's stack; another thread's block grows only when that thread
    // makes this call itself.
    T* allocator = GetThreadAllocator();
    if (allocator != nullptr)
        allocator->OnFrameEnd(cleanup);
}

// The members defined above are compiled for this one type; using another T needs its own
// instantiation here.
template class TLSAllocator<StackAllocator>;
