#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// The memory manager: allocation by memory label, its entry points and the MIREL_NEW family.

class BaseAllocator;
class LabelCountingAllocator;

// Option bits passed with an allocation or reallocation.
enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    // A failed request returns null without the out-of-memory report; an overflowing size is
    // logged as a warning instead of an error.
    kAllocateOptionReturnNullOnFailure = 1u << 0,
};

constexpr int kDefaultMemoryAlignment = 16;

// The entry points. file and line only feed the out-of-memory report. MallocWithLabel and
// FreeWithLabel are inline: a temporary of the calling thread's stack is served right here, every
// other request goes on to the out-of-line routing.
inline void* MallocWithLabel(size_t size, MemoryLabel label, int align, const char* file, int line);
void* MallocAlignedWithLabel(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                             int line);
void* ReallocWithLabel(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                       int line);
// The label must be the one the block was allocated with.
inline void FreeWithLabel(void* p, MemoryLabel label);

// The routed entry points behind the inline ones.
void* MallocWithLabelRouted(size_t size, MemoryLabel label, int align, const char* file, int line);
void FreeWithLabelRouted(void* p, MemoryLabel label);

// How many allocation and reallocation requests the memory manager has served so far (frees are
// not counted). Every entry point counts, the replaced global operator new among them, so "this
// frame allocates nothing" can be checked. Each thread counts in a slot of its own, and the
// temporaries its stack serves inline in the stack itself: the hot paths take no lock and share no
// cache line. Threads beyond the stack table (TLSAllocator::kMaxThreads) add their temporaries to
// the total only when they end.
uint64_t GetAllocationCount();
// The calling thread's part. The threads beyond the first MemoryManager::kAllocationCounterSlots of
// the process share one slot, so for each of them it is the count of all of them.
uint64_t GetThreadAllocationCount();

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

#define MIREL_NEW(T, label, ...) NewWithLabel<T>((label), __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define MIREL_DELETE(object, label) DeleteWithLabel((object), (label))

template <class T>
class TLSAllocator;
class StackAllocator;
template <class LLAlloc>
class DynamicHeapAllocator;
template <class LLAlloc>
class MirelDefaultAllocator;
struct LowLevelAllocator;

// The single memory manager of the process: routes every label to its allocator, gives each
// engine thread its temporary stack, keeps the list of allocators for the memory overview, and
// reports out of memory (which is fatal).
//
// Created on first use (also during static initialisation), with the fallback allocator that
// serves everything until InitializeAllocators runs on the main thread. The entry points may be
// called from any thread without a manager-wide lock: the label table, the allocator list and the
// flags change only on the main thread during start-up and the final clean-up, while no other
// engine thread runs. The manager and its built-in allocators live in a static arena, never on
// the heap.
class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr size_t kMainThreadTempSize = 1024 * 1024;
    static constexpr size_t kThreadTempSize = 64 * 1024;
    static constexpr int kAllocationCounterSlots = 1024;

    MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // A failed request without kAllocateOptionReturnNullOnFailure stops the process with the
    // out-of-memory report; null comes back only with that option (or for an overflowing size).
    void* Allocate(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file, int line);
    void* Reallocate(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                     int line);
    void Deallocate(void* p, MemoryLabel label);

    BaseAllocator* GetAllocator(MemoryLabel label) const;
    BaseAllocator* FindAllocatorOwning(const void* p) const;

    // Main thread, once; InitializeThread on the main thread runs it.
    void InitializeAllocators();
    // Called by every engine thread when it starts and ends (the main thread: by the player's
    // start-up and shut-down, where CleanupThread is the final clean-up). tempSize 0 asks for the
    // default.
    void InitializeThread(size_t tempSize);
    void CleanupThread();
    // Resizes the calling thread's temporary stack; only while it is empty.
    void SetThreadTempSize(size_t bytes);

    void OnFrameEnd(bool cleanup);
    void ThreadTempOnFrameEnd();

    // Appends "Memory overview" and one line per registered allocator to the zero-terminated text
    // in buffer, cut at capacity. Allocates nothing, so that it serves the out-of-memory report.
    void PrintMemoryOverview(char* buffer, size_t capacity) const;
    // Prints the out-of-memory report (through LogPrintf and as an error) and stops the process.
    [[noreturn]] void ReportOutOfMemory(size_t size, int align, MemoryLabel label, int line, const char* file) const;
    // With the "memoryLabels" option every non-temporary built-in label is counted: its live bytes
    // and blocks. Writes them as a table, largest first, into buffer (cut at capacity); empty
    // without the option.
    bool IsCountingLabels() const { return m_CountingLabels; }
    void PrintLabelTotals(char* buffer, size_t capacity) const;

    // For the overview, tools and tests.
    int GetAllocatorCount() const { return int(m_NumAllocators); }
    BaseAllocator* GetRegisteredAllocator(int index) const { return m_Allocators[index]; }
    BaseAllocator* GetFallbackAllocator() const;
    bool IsRoutingActive() const { return m_Routing; }
    // The thread-local temporary allocator, null before it is made and after the final clean-up.
    TLSAllocator<StackAllocator>* GetTempAllocator() const { return m_TempAllocator; }
    bool IsUsingDebugAllocator() const { return m_UseDebugAllocator; }

private:
    using DefaultHeap = MirelDefaultAllocator<LowLevelAllocator>;

    friend void* MallocWithLabel(size_t, MemoryLabel, int, const char*, int);
    friend void* MallocWithLabelRouted(size_t, MemoryLabel, int, const char*, int);
    friend void* MallocAlignedWithLabel(size_t, int, MemoryLabel, AllocateOptions, const char*, int);
    friend void FreeWithLabel(void*, MemoryLabel);
    friend void FreeWithLabelRouted(void*, MemoryLabel);

    // The hot paths, inlined into the entry points.
    inline void* AllocateInline(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                                int line);
    inline void DeallocateInline(void* p, MemoryLabel label);

    void* AllocateRouted(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                         int line);
    void* AllocationFailed(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                           int line) const;
    void DeallocateRouted(void* p, MemoryLabel label);
    // Where the inline temporary path hands on what the calling thread's stack did not take.
    void* TempStackRefused(size_t size, const char* file, int line);
    void TempStackRefusedFree(void* p);
    void* ReallocateTemporary(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options,
                              const char* file, int line);
    void* MoveToLabel(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                      int line);
    void FreeUnknownPointer(void* p);

    void CheckLeaksBeforeAbandoningAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    void RouteLabel(MemoryLabel label, BaseAllocator* allocator, DefaultHeap* heap);
    void CreateDefaultSetup();
    void CreateDebugSetup();
    void CountLabels();

    uint32_t m_NumAllocators = 0;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    bool m_Created = false;
    bool m_Routing = false;
    bool m_UseDebugAllocator = false;
    bool m_CountingLabels = false;
    TLSAllocator<StackAllocator>* m_TempAllocator = nullptr;
    DynamicHeapAllocator<LowLevelAllocator>* m_FallbackAllocator = nullptr;
    // Guards the custom slots during owner lookups.
    mutable Mutex m_CustomSlotMutex;
    // An allocator pointer, or, while free, the number of the next free slot (any value not above
    // kMemCustomSlotCount marks a free slot).
    uintptr_t m_CustomSlots[kMemCustomSlotCount];
    BaseAllocator* m_LabelAllocators[kMemBuiltinLabelCount] = {};
    // The same routing where the label's allocator is a default heap (and the label is not
    // temporary): the hot path calls it without virtual dispatch.
    DefaultHeap* m_LabelHeaps[kMemBuiltinLabelCount] = {};
    LabelCountingAllocator* m_LabelCounters[kMemBuiltinLabelCount] = {};
};

MemoryManager& GetMemoryManager();

namespace MemoryManagerDetail
{
// The manager once created; null before (the routed entry points create it).
extern std::atomic<MemoryManager*> g_Instance;

// One thread's allocation count, on a cache line of its own. Only the owning thread writes a
// private slot (a plain load and store, atomic only so that readers on other threads see whole
// values); the shared slot of the threads beyond the table is added to atomically.
struct alignas(64) AllocationCounter
{
    constexpr explicit AllocationCounter(bool isShared = false) : shared(isShared) {}
    std::atomic<uint64_t> count{0};
    const bool shared;
};

inline thread_local AllocationCounter* t_AllocationCounter = nullptr;
AllocationCounter* ClaimAllocationCounter();

inline void CountAllocations(uint64_t requests)
{
    AllocationCounter* counter = t_AllocationCounter;
    if (__builtin_expect(counter == nullptr, 0))
        counter = ClaimAllocationCounter();
    if (__builtin_expect(counter->shared, 0))
        counter->count.fetch_add(requests, std::memory_order_relaxed);
    else
        counter->count.store(counter->count.load(std::memory_order_relaxed) + requests, std::memory_order_relaxed);
}
inline void CountAllocation()
{
    CountAllocations(1);
}

// Mirrors the manager's routing flag where the inline temporary path can read it without reaching
// the manager first: set by InitializeAllocators, cleared by the final clean-up. A thread still
// attached to its stack then (an engine thread that has not ended yet) takes the routed path from
// there on, which serves its temporaries from the fallback allocator and ignores frees of blocks
// that the abandoned allocators gave out.
inline std::atomic<bool> g_TempStacksRouted{false};

// The calling thread's stack when kMemTempAlloc is routed to it, null otherwise. With routing on,
// the temporary label is always served by the thread-local allocator, which forwards to exactly
// this stack.
inline StackAllocator* GetRoutedTempStack()
{
    StackAllocator* stack = static_cast<StackAllocator*>(TLSAllocatorDetail::t_ThreadAllocator);
    return g_TempStacksRouted.load(std::memory_order_relaxed) ? stack : nullptr;
}
}

inline void* MallocWithLabel(size_t size, MemoryLabel label, int align, const char* file, int line)
{
    // Sizes 0 and those the stack never holds take the routed path, which treats them as before.
    // No branch hint on the label: at almost every call it is a constant, and the hint would lay
    // the temporary path out of line where it is the only path.
    if (label == kMemTempAlloc && align <= kDefaultMemoryAlignment && size - 1 < StackAllocator::kMaxBlockAllocation)
    {
        if (StackAllocator* stack = MemoryManagerDetail::GetRoutedTempStack(); __builtin_expect(stack != nullptr, 1))
        {
            // Counted in the stack: the thread's counter is another cache line and a few more
            // instructions on the path that temporaries must keep short.
            stack->CountRequest();
            if (void* p = stack->Allocate(size, kDefaultMemoryAlignment); __builtin_expect(p != nullptr, 1))
                return p;
            return MemoryManagerDetail::g_Instance.load(std::memory_order_relaxed)->TempStackRefused(size, file, line);
        }
    }
    MemoryManagerDetail::CountAllocation();
    return MallocWithLabelRouted(size, label, align, file, line);
}

inline void FreeWithLabel(void* p, MemoryLabel label)
{
    if (label == kMemTempAlloc)
    {
        if (StackAllocator* stack = MemoryManagerDetail::GetRoutedTempStack(); __builtin_expect(stack != nullptr, 1))
        {
            if (p != nullptr && __builtin_expect(!stack->TryDeallocate(p), 0))
                MemoryManagerDetail::g_Instance.load(std::memory_order_relaxed)->TempStackRefusedFree(p);
            return;
        }
    }
    FreeWithLabelRouted(p, label);
}
