#include "Runtime/Core/Memory/MemoryManager.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Diagnostics/Sanitizers.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Memory/DebugAllocator.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Memory/LabelCountingAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/MirelDefaultAllocator.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Threads/CurrentThread.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sched.h>
#include <unistd.h>

#if defined(MIREL_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

std::atomic<MemoryManager*> MemoryManagerDetail::g_Instance{nullptr};

namespace
{
using MemoryManagerDetail::AllocationCounter;

// Slots are handed out once and never taken back: a thread that ends keeps its count in the
// total. Constant-initialised, so that allocations during static initialisation count too.
AllocationCounter g_AllocationCounters[MemoryManager::kAllocationCounterSlots];
AllocationCounter g_SharedAllocationCounter{true};
std::atomic<int> g_ClaimedAllocationCounters{0};
}

AllocationCounter* MemoryManagerDetail::ClaimAllocationCounter()
{
    const int index = g_ClaimedAllocationCounters.fetch_add(1, std::memory_order_relaxed);
    AllocationCounter* counter = index < MemoryManager::kAllocationCounterSlots ? &g_AllocationCounters[index]
                                                                                : &g_SharedAllocationCounter;
    t_AllocationCounter = counter;
    return counter;
}

namespace
{
uint64_t SumThreadCounters()
{
    const int claimed =
        std::min(g_ClaimedAllocationCounters.load(std::memory_order_relaxed), MemoryManager::kAllocationCounterSlots);
    uint64_t total = g_SharedAllocationCounter.count.load(std::memory_order_relaxed);
    for (int i = 0; i < claimed; ++i)
        total += g_AllocationCounters[i].count.load(std::memory_order_relaxed);
    return total;
}
}

uint64_t GetAllocationCount()
{
    // Temporaries served inline count in the stacks; a detached stack's count is in its thread's.
    const MemoryManager* manager = MemoryManagerDetail::g_Instance.load(std::memory_order_acquire);
    if (const TLSAllocator<StackAllocator>* temp = manager != nullptr ? manager->GetTempAllocator() : nullptr)
        return temp->SumAllocationCounts(&SumThreadCounters);
    return SumThreadCounters();
}

uint64_t GetThreadAllocationCount()
{
    const AllocationCounter* counter = MemoryManagerDetail::t_AllocationCounter;
    const StackAllocator* stack = static_cast<const StackAllocator*>(TLSAllocatorDetail::t_ThreadAllocator);
    return (counter != nullptr ? counter->count.load(std::memory_order_relaxed) : 0) +
           (stack != nullptr ? stack->GetRequestCount() : 0);
}

using FallbackHeap = DynamicHeapAllocator<LowLevelAllocator>;
using DefaultHeap = MirelDefaultAllocator<LowLevelAllocator>;
using TempAllocator = TLSAllocator<StackAllocator>;

namespace
{
// The static arena: the manager and its built-in allocators, in creation order. Sized from our own
// object sizes for the larger of the two set-ups; nothing in it is ever freed or reused.
constexpr size_t kArenaAlignment = 64;

constexpr size_t ArenaSlot(size_t bytes)
{
    return (bytes + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
}

constexpr size_t kCommonArenaBytes =
    ArenaSlot(sizeof(MemoryManager)) + ArenaSlot(sizeof(FallbackHeap)) + ArenaSlot(sizeof(TempAllocator));
constexpr size_t kDefaultSetupBytes = 4 * ArenaSlot(sizeof(DefaultHeap)) +
                                      ArenaSlot(sizeof(ThreadsafeLinearAllocator)) +
                                      ArenaSlot(sizeof(IphoneNewLabelAllocator));
constexpr size_t kDebugSetupBytes = ArenaSlot(sizeof(DebugAllocator));
constexpr size_t kArenaBytes = kCommonArenaBytes + std::max(kDefaultSetupBytes, kDebugSetupBytes);
static_assert(kCommonArenaBytes + kDefaultSetupBytes <= kArenaBytes &&
                  kCommonArenaBytes + kDebugSetupBytes <= kArenaBytes,
              "the memory arena must hold the manager and every built-in allocator");
static_assert(alignof(MemoryManager) <= kArenaAlignment && alignof(FallbackHeap) <= kArenaAlignment &&
              alignof(DefaultHeap) <= kArenaAlignment && alignof(ThreadsafeLinearAllocator) <= kArenaAlignment &&
              alignof(IphoneNewLabelAllocator) <= kArenaAlignment && alignof(DebugAllocator) <= kArenaAlignment &&
              alignof(TempAllocator) <= kArenaAlignment);

alignas(kArenaAlignment) unsigned char g_Arena[kArenaBytes];
size_t g_ArenaUsed = 0;

template <class T, class... Args>
T* ArenaNew(Args&&... args)
{
    const size_t bytes = ArenaSlot(sizeof(T));
    if (bytes > kArenaBytes - g_ArenaUsed)
    {
        // Nothing may be allocated here: this is the allocator of last resort.
        static const char kMessage[] = "The memory manager's static arena is exhausted.\n";
        ssize_t written = write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
        (void)written;
        std::abort();
    }
    void* slot = g_Arena + g_ArenaUsed;
    g_ArenaUsed += bytes;
    return new (slot) T(std::forward<Args>(args)...);
}

std::atomic<bool> g_MemoryManagerClaimed{false};

__attribute__((noinline)) MemoryManager& CreateMemoryManager()
{
    if (!g_MemoryManagerClaimed.exchange(true, std::memory_order_acq_rel))
    {
        MemoryManager* manager = ArenaNew<MemoryManager>();
        MemoryManagerDetail::g_Instance.store(manager, std::memory_order_release);
        return *manager;
    }
    // Another thread is creating it right now (only possible before main).
    MemoryManager* manager;
    while ((manager = MemoryManagerDetail::g_Instance.load(std::memory_order_acquire)) == nullptr)
        sched_yield();
    return *manager;
}

inline MemoryManager& Manager()
{
    MemoryManager* manager = MemoryManagerDetail::g_Instance.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1))
        return *manager;
    return CreateMemoryManager();
}

constexpr size_t kOverflowMargin = 65536;

// Alignment 16 at least; above that callers pass a power of two, kept as it is.
inline int RoundAlignment(int align)
{
    if (__builtin_expect(align <= kDefaultMemoryAlignment, 1))
        return kDefaultMemoryAlignment;
    MIREL_ASSERT((align & (align - 1)) == 0);
    return (align + 15) & ~15;
}

inline bool IsOverflowingSize(size_t size, int align)
{
    return size > ~size_t(0) - size_t(align) - kOverflowMargin;
}

void ReportOverflow(AllocateOptions options)
{
    if ((options & kAllocateOptionReturnNullOnFailure) != 0)
        LogFormatted(kLogScriptingWarning, __FILE__, __LINE__, "Overflow in memory allocator.");
    else
        LogFormatted(kLogError | kLogFatal, __FILE__, __LINE__, "Overflow in memory allocator.");
}

inline bool IsBuiltinLabel(MemoryLabel label)
{
    return uint32_t(label) < uint32_t(kMemBuiltinLabelCount);
}
}

// ---------------------------------------------------------------------------------------------
// Creation and routing set-up

MemoryManager::MemoryManager()
{
    for (uint32_t i = 0; i < kMemCustomSlotCount; ++i)
        m_CustomSlots[i] = i + 1;
    m_FallbackAllocator = ArenaNew<FallbackHeap>(1024u * 1024u, size_t(0), true, "ALLOC_FALLBACK");
    for (BaseAllocator*& allocator : m_LabelAllocators)
        allocator = m_FallbackAllocator;
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const
{
    return m_FallbackAllocator;
}

void MemoryManager::RegisterAllocator(BaseAllocator* allocator)
{
    MIREL_ASSERT(m_NumAllocators < uint32_t(kMaxAllocators));
    m_Allocators[m_NumAllocators++] = allocator;
}

void MemoryManager::RouteLabel(MemoryLabel label, BaseAllocator* allocator, DefaultHeap* heap)
{
    m_LabelAllocators[label] = allocator;
    // The temporary labels keep their own free and reallocation rules, so they never take the
    // default-heap shortcut.
    m_LabelHeaps[label] = IsTemporaryLabel(label) ? nullptr : heap;
}

void MemoryManager::CreateDebugSetup()
{
    DebugAllocator* debug = ArenaNew<DebugAllocator>("ALLOC_DEBUG");
    DebugAllocator::GuardMode mode = DebugAllocator::kGuardInaccessible;
    {
        const std::string value = GetFirstCommandLineValue("debugallocator");
        if (!value.empty() && value[0] >= '0' && value[0] <= '2')
            mode = DebugAllocator::GuardMode(value[0] - '0');
    }
    debug->SetGuardMode(mode);
    RegisterAllocator(debug);
    for (int label = 0; label < kMemBuiltinLabelCount; ++label)
        RouteLabel(MemoryLabel(label), debug, nullptr);
    m_UseDebugAllocator = true;
}

void MemoryManager::CreateDefaultSetup()
{
    DefaultHeap* mainHeap = ArenaNew<DefaultHeap>("ALLOC_DEFAULT");
    RegisterAllocator(mainHeap);
    for (int label = 0; label < kMemBuiltinLabelCount; ++label)
        RouteLabel(MemoryLabel(label), mainHeap, mainHeap);

    ThreadsafeLinearAllocator* jobTemp = ArenaNew<ThreadsafeLinearAllocator>(262144u, 64u, "ALLOC_TEMP_JOB");
    RegisterAllocator(jobTemp);
    RouteLabel(kMemTempJobAlloc, jobTemp, nullptr);

    IphoneNewLabelAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>("IOS new_delete");
    RegisterAllocator(newDelete);
    RouteLabel(kMemNewDelete, newDelete, nullptr);

    DefaultHeap* gameObjects = ArenaNew<DefaultHeap>("ALLOC_GAMEOBJECT");
    RegisterAllocator(gameObjects);
    RouteLabel(kMemBaseObject, gameObjects, gameObjects);

    DefaultHeap* gfx = ArenaNew<DefaultHeap>("ALLOC_GFX");
    RegisterAllocator(gfx);
    for (MemoryLabel label : {kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
                              kMemBatchedGeometry, kMemTexture})
        RouteLabel(label, gfx, gfx);

    DefaultHeap* profiler = ArenaNew<DefaultHeap>("ALLOC_PROFILER");
    RegisterAllocator(profiler);
    for (MemoryLabel label : {kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString})
        RouteLabel(label, profiler, profiler);
}

namespace
{
// The counters of the "memoryLabels" option, one a non-temporary built-in label, made once and
// kept for the life of the process (outside the arena, which is sized for the allocators alone).
alignas(LabelCountingAllocator) unsigned char g_LabelCounterStorage[kMemBuiltinLabelCount *
                                                                    sizeof(LabelCountingAllocator)];
} // namespace

void MemoryManager::CountLabels()
{
    // Every request of a counted label takes the routed path, through its counter.
    auto* counters = reinterpret_cast<LabelCountingAllocator*>(g_LabelCounterStorage);
    for (int label = 0; label < kMemBuiltinLabelCount; ++label)
    {
        if (IsTemporaryLabel(MemoryLabel(label)) || m_LabelAllocators[label] == nullptr)
            continue;
        m_LabelCounters[label] = new (&counters[label])
            LabelCountingAllocator(GetMemoryLabelName(MemoryLabel(label)), m_LabelAllocators[label]);
        RouteLabel(MemoryLabel(label), m_LabelCounters[label], nullptr);
    }
    m_CountingLabels = true;
}

void MemoryManager::InitializeAllocators()
{
    MIREL_ASSERT(!m_Created);
    if (m_Created)
        return;
    if (HasCommandLineArgument("debugallocator"))
        CreateDebugSetup();
    else
        CreateDefaultSetup();

    m_TempAllocator = ArenaNew<TempAllocator>("ALLOC_TEMP_THREAD");
    RegisterAllocator(m_TempAllocator);
    RouteLabel(kMemTempAlloc, m_TempAllocator, nullptr);
    if (HasCommandLineArgument("memoryLabels"))
        CountLabels();
    m_Created = true;
    m_Routing = true;
    MemoryManagerDetail::g_TempStacksRouted.store(true, std::memory_order_relaxed);
}

void MemoryManager::InitializeThread(size_t tempSize)
{
    size_t defaultSize = kThreadTempSize;
    const bool mainThread = CurrentThreadIsMainThread();
    if (mainThread && !m_Created)
    {
        InitializeAllocators();
        defaultSize = kMainThreadTempSize;
    }
    // With the debug allocator no thread gets a stack: temporaries take the TempOverflow path.
    if (m_UseDebugAllocator || m_TempAllocator == nullptr)
        return;
    MIREL_ASSERT(!m_TempAllocator->IsActiveForThread());
    if (m_TempAllocator->IsActiveForThread())
        return;
    const MemoryLabel overflowLabel = mainThread ? kMemTempJobAlloc : kMemTempOverflow;
    StackAllocator* stack = NewWithLabel<StackAllocator>(kMemManager, __FILE__, __LINE__,
                                                         tempSize != 0 ? tempSize : defaultSize, overflowLabel,
                                                         "ALLOC_TEMP_THREAD");
    m_TempAllocator->AttachThread(stack);
}

void MemoryManager::CleanupThread()
{
    for (uint32_t i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->DetachThread();
    if (!CurrentThreadIsMainThread())
        return;

    // The final clean-up: from here on the fallback allocator serves everything. The allocators'
    // objects stay in the arena (destroyed, never reused); their blocks are no longer found, so a
    // late free of one does nothing.
    CheckLeaksBeforeAbandoningAllocators();
    m_TempAllocator = nullptr;
    m_Routing = false;
    MemoryManagerDetail::g_TempStacksRouted.store(false, std::memory_order_relaxed);
    for (uint32_t i = m_NumAllocators; i-- > 0;)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_NumAllocators = 0;
    for (int label = 0; label < kMemBuiltinLabelCount; ++label)
    {
        m_LabelAllocators[label] = m_FallbackAllocator;
        m_LabelHeaps[label] = nullptr;
        m_LabelCounters[label] = nullptr;
    }
    m_CountingLabels = false;
}

void MemoryManager::CheckLeaksBeforeAbandoningAllocators()
{
#if defined(MIREL_ADDRESS_SANITIZER)
    // Frees made after the final clean-up are ignored by design, so the blocks that static objects
    // still hold would look leaked at exit. Check now, while every live block is still reachable
    // from its owner; the check at exit then no longer runs.
    __lsan_do_leak_check();
#endif
}

void MemoryManager::SetThreadTempSize(size_t bytes)
{
    if (m_TempAllocator == nullptr)
        return;
    if (StackAllocator* stack = m_TempAllocator->GetThreadAllocator())
        stack->SetBlockSize(bytes);
}

void MemoryManager::OnFrameEnd(bool cleanup)
{
    for (uint32_t i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->OnFrameEnd(cleanup);
}

void MemoryManager::ThreadTempOnFrameEnd()
{
    if (m_TempAllocator != nullptr)
        m_TempAllocator->OnFrameEnd(false);
}

// ---------------------------------------------------------------------------------------------
// Routing

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label) const
{
    if (IsBuiltinLabel(label))
        return m_LabelAllocators[label];
    if (label >= kMemFirstCustom && label < kMemLabelLimit)
    {
        // No operation of the engine fills a custom slot: reaching a free one is a caller's fault.
        const uintptr_t slot = m_CustomSlots[label - kMemFirstCustom];
        MIREL_ASSERT(slot > uintptr_t(kMemCustomSlotCount));
        return slot > uintptr_t(kMemCustomSlotCount) ? reinterpret_cast<BaseAllocator*>(slot) : nullptr;
    }
    MIREL_ASSERT(!"memory label out of range");
    return nullptr;
}

BaseAllocator* MemoryManager::FindAllocatorOwning(const void* p) const
{
    for (uint32_t i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsActiveForThread() && allocator->Contains(p))
            return allocator;
    }
    if (m_FallbackAllocator->Contains(p))
        return m_FallbackAllocator;
    {
        Mutex::AutoLock lock(m_CustomSlotMutex);
        for (uintptr_t slot : m_CustomSlots)
        {
            if (slot > uintptr_t(kMemCustomSlotCount) && reinterpret_cast<BaseAllocator*>(slot)->Contains(p))
                return reinterpret_cast<BaseAllocator*>(slot);
        }
    }
    if (m_TempAllocator != nullptr && m_TempAllocator->IsActiveForThread() && m_TempAllocator->Contains(p))
        return m_TempAllocator;
    return nullptr;
}

void MemoryManager::FreeUnknownPointer(void* p)
{
    if (BaseAllocator* owner = FindAllocatorOwning(p))
    {
        owner->Deallocate(p);
        return;
    }
    // Not one of ours: handing it to the system heap would corrupt it if it came from anywhere
    // else, so it is reported and left alone. After the final clean-up this is the expected fate of
    // blocks whose allocator is gone.
    if (m_Routing)
        LogFormatted(kLogError, __FILE__, __LINE__,
                     "Trying to free a pointer (%p) that no memory allocator owns; it is not freed.", p);
}

__attribute__((always_inline)) inline void* MemoryManager::AllocateInline(size_t size, int align, MemoryLabel label,
                                                                          AllocateOptions options, const char* file,
                                                                          int line)
{
    if (__builtin_expect(size == 0, 0))
        size = 1;
    align = RoundAlignment(align);
    if (__builtin_expect(IsOverflowingSize(size, align), 0))
    {
        ReportOverflow(options);
        return nullptr;
    }
    if (__builtin_expect(m_Routing && IsBuiltinLabel(label), 1))
    {
        if (DefaultHeap* heap = m_LabelHeaps[label])
        {
            if (void* p = heap->AllocateBlock(size, align); __builtin_expect(p != nullptr, 1))
                return p;
            return AllocationFailed(size, align, label, options, file, line);
        }
        if (label == kMemTempAlloc)
        {
            // The calling thread's stack; a thread without one, or a stack that cannot serve (it
            // hands its own overflow on, so only an exhausted system heap), goes to TempOverflow.
            if (void* p = m_TempAllocator->Allocate(size, align); __builtin_expect(p != nullptr, 1))
                return p;
            return AllocateRouted(size, align, kMemTempOverflow, options, file, line);
        }
    }
    return AllocateRouted(size, align, label, options, file, line);
}

void* MemoryManager::AllocateRouted(size_t size, int align, MemoryLabel label, AllocateOptions options,
                                    const char* file, int line)
{
    BaseAllocator* allocator;
    if (!m_Routing)
    {
        allocator = m_FallbackAllocator;
    }
    else if (label == kMemTempAlloc)
    {
        if (void* p = m_TempAllocator->Allocate(size, align))
            return p;
        return AllocateRouted(size, align, kMemTempOverflow, options, file, line);
    }
    else if ((allocator = GetAllocator(label)) == nullptr)
    {
        return nullptr;
    }
    if (void* p = allocator->Allocate(size, align))
        return p;
    return AllocationFailed(size, align, label, options, file, line);
}

void* MemoryManager::TempStackRefused(size_t size, const char* file, int line)
{
    return AllocateRouted(size, kDefaultMemoryAlignment, kMemTempOverflow, kAllocateOptionNone, file, line);
}

void* MemoryManager::AllocationFailed(size_t size, int align, MemoryLabel label, AllocateOptions options,
                                      const char* file, int line) const
{
    if ((options & kAllocateOptionReturnNullOnFailure) != 0)
        return nullptr;
    ReportOutOfMemory(size, align, label, line, file);
}

void* MemoryManager::Allocate(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                              int line)
{
    MemoryManagerDetail::CountAllocation();
    return AllocateInline(size, align, label, options, file, line);
}

__attribute__((always_inline)) inline void MemoryManager::DeallocateInline(void* p, MemoryLabel label)
{
    if (p == nullptr)
        return;
    if (__builtin_expect(m_Routing && IsBuiltinLabel(label), 1))
    {
        if (DefaultHeap* heap = m_LabelHeaps[label])
        {
            // The common case: the block was taken under this label. Anything else (a block from
            // before start-up, or from another label's allocator) is found by pointer.
            if (__builtin_expect(!heap->TryDeallocateBlock(p), 0))
                FreeUnknownPointer(p);
            return;
        }
        if (label == kMemTempAlloc)
        {
            // A thread without a stack took the block under TempOverflow.
            if (__builtin_expect(!m_TempAllocator->TryDeallocate(p), 0))
                DeallocateRouted(p, kMemTempOverflow);
            return;
        }
    }
    DeallocateRouted(p, label);
}

void MemoryManager::DeallocateRouted(void* p, MemoryLabel label)
{
    if (!m_Routing)
    {
        FreeUnknownPointer(p);
        return;
    }
    if (label == kMemTempAlloc)
    {
        if (!m_TempAllocator->TryDeallocate(p))
            DeallocateRouted(p, kMemTempOverflow);
        return;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr)
    {
        FreeUnknownPointer(p);
        return;
    }
    if (IsTemporaryLabel(label))
        allocator->Deallocate(p);
    else if (!allocator->TryDeallocate(p))
        FreeUnknownPointer(p);
}

void MemoryManager::TempStackRefusedFree(void* p)
{
    DeallocateRouted(p, kMemTempOverflow);
}

void MemoryManager::Deallocate(void* p, MemoryLabel label)
{
    DeallocateInline(p, label);
}

void* MemoryManager::MoveToLabel(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options,
                                 const char* file, int line)
{
    BaseAllocator* owner = FindAllocatorOwning(p);
    if (owner == nullptr)
    {
        // Without an owner the old size is unknown, so nothing could be copied safely.
        LogFormatted(kLogError, __FILE__, __LINE__,
                     "Trying to reallocate a pointer (%p) that no memory allocator owns.", p);
        return nullptr;
    }
    const size_t oldSize = owner->GetAllocationSize(p);
    void* moved = AllocateInline(size, align, label, options, file, line);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, p, std::min(oldSize, size));
    owner->Deallocate(p);
    return moved;
}

void* MemoryManager::ReallocateTemporary(void* p, size_t size, int align, MemoryLabel label,
                                         AllocateOptions options, const char* file, int line)
{
    BaseAllocator* allocator = label == kMemTempAlloc ? m_TempAllocator : GetAllocator(label);
    if (allocator == nullptr)
        return nullptr;
    if (void* q = allocator->Reallocate(p, size, align))
        return q;
    if (label != kMemTempOverflow)
    {
        // Repeated once under TempOverflow, whose allocator can only take the block over if it is
        // its own (a thread without a stack took it there); a block of the stack or of the job
        // allocator that could not be reallocated stays where it is.
        BaseAllocator* overflow = GetAllocator(kMemTempOverflow);
        if (overflow != nullptr && overflow->Contains(p))
        {
            if (void* q = overflow->Reallocate(p, size, align))
                return q;
        }
    }
    return AllocationFailed(size, align, label, options, file, line);
}

void* MemoryManager::Reallocate(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options,
                                const char* file, int line)
{
    if (p == nullptr || size != 0)
        MemoryManagerDetail::CountAllocation();
    if (p == nullptr)
        return AllocateInline(size, align, label, options, file, line);
    if (size == 0)
    {
        DeallocateInline(p, label);
        return nullptr;
    }
    align = RoundAlignment(align);
    if (IsOverflowingSize(size, align))
    {
        ReportOverflow(options);
        return nullptr;
    }
    if (!m_Routing)
    {
        if (void* q = m_FallbackAllocator->Reallocate(p, size, align))
            return q;
        return AllocationFailed(size, align, label, options, file, line);
    }
    if (IsTemporaryLabel(label))
        return ReallocateTemporary(p, size, align, label, options, file, line);

    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr)
        return nullptr;
    if (allocator->Contains(p))
    {
        if (void* q = allocator->Reallocate(p, size, align))
            return q;
        return AllocationFailed(size, align, label, options, file, line);
    }
    // Taken under another label or before start-up: moved into this label's allocator.
    return MoveToLabel(p, size, align, label, options, file, line);
}

// ---------------------------------------------------------------------------------------------
// Reports

namespace
{
// Formatted lines appended to a caller's buffer of a fixed size, cut off (and always terminated)
// where it is full; allocates nothing, as the out-of-memory report needs.
class ReportText
{
public:
    ReportText(char* buffer, size_t capacity, size_t length) : m_Buffer(buffer), m_Capacity(capacity), m_Length(length) {}

    template <class... Args>
    void Append(const char* format, Args... args)
    {
        if (m_Length + 1 >= m_Capacity)
            return;
        const int written = std::snprintf(m_Buffer + m_Length, m_Capacity - m_Length, format, args...);
        if (written > 0)
            m_Length = std::min(m_Length + size_t(written), m_Capacity - 1);
    }

private:
    char* m_Buffer;
    size_t m_Capacity;
    size_t m_Length;
};
} // namespace

void MemoryManager::PrintMemoryOverview(char* buffer, size_t capacity) const
{
    if (capacity == 0)
        return;
    ReportText text(buffer, capacity, strnlen(buffer, capacity - 1));
    text.Append("%s", "Memory overview\n\n");
    for (uint32_t i = 0; i < m_NumAllocators; ++i)
    {
        const BaseAllocator* allocator = m_Allocators[i];
        text.Append("[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
               size_t(allocator->GetUsedBytes()), size_t(allocator->GetPeakUsedBytes()),
               size_t(allocator->GetReservedBytes()));
    }
}

void MemoryManager::PrintLabelTotals(char* buffer, size_t capacity) const
{
    if (capacity == 0)
        return;
    buffer[0] = '\0';
    if (!m_CountingLabels)
        return;
    // The labels by live bytes, largest first; labels that never held a block are left out.
    int order[kMemBuiltinLabelCount];
    int count = 0;
    int64_t totalBytes = 0, totalBlocks = 0;
    for (int label = 0; label < kMemBuiltinLabelCount; ++label)
    {
        const LabelCountingAllocator* counter = m_LabelCounters[label];
        if (counter == nullptr || (counter->GetPeakLiveBytes() == 0 && counter->GetLiveBlocks() == 0))
            continue;
        order[count++] = label;
        totalBytes += counter->GetLiveBytes();
        totalBlocks += counter->GetLiveBlocks();
    }
    std::sort(order, order + count, [this](int a, int b) {
        return m_LabelCounters[a]->GetLiveBytes() > m_LabelCounters[b]->GetLiveBytes();
    });
    ReportText text(buffer, capacity, 0);
    text.Append("Memory by label: %.2f MiB in %lld blocks\n", double(totalBytes) / 1048576.0, (long long)totalBlocks);
    text.Append("%-28s %12s %10s %12s\n", "label", "live KiB", "blocks", "peak KiB");
    for (int i = 0; i < count; ++i)
    {
        const LabelCountingAllocator* counter = m_LabelCounters[order[i]];
        text.Append("%-28s %12.1f %10lld %12.1f\n", counter->GetName(), double(counter->GetLiveBytes()) / 1024.0,
               (long long)counter->GetLiveBlocks(), double(counter->GetPeakLiveBytes()) / 1024.0);
    }
}

void MemoryManager::ReportOutOfMemory(size_t size, int align, MemoryLabel label, int line, const char* file) const
{
    // Out of memory the report cannot take its buffer from a heap: it has a static one. One thread
    // reports; any other that runs out meanwhile waits for the process to stop, and the reporting
    // thread itself running out again (while printing) stops it at once.
    static constexpr size_t kReportBytes = 30720;
    static char s_Report[kReportBytes];
    static std::atomic<bool> s_Reporting{false};
    static thread_local bool t_Reporting = false;
    if (t_Reporting)
        std::abort();
    if (s_Reporting.exchange(true))
    {
        for (;;)
            pause();
    }
    t_Reporting = true;

    int length = std::snprintf(s_Report, kReportBytes,
                               "Could not allocate memory: System out of memory!\n"
                               "Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n"
                               "Allocation happend at: Line:%d in %s\n",
                               size, align, GetMemoryLabelName(label), line, file != nullptr ? file : "");
    if (length < 0)
        s_Report[0] = '\0';
    PrintMemoryOverview(s_Report, kReportBytes);
    LogPrintf("%s", s_Report);
    LogMessage(s_Report, 0, file != nullptr ? file : "", line, kLogError | kLogFatal | kLogReportBug, 0, 0, 0);
    std::abort();
}

// ---------------------------------------------------------------------------------------------
// Entry points

MemoryManager& GetMemoryManager()
{
    return Manager();
}

void* MallocWithLabelRouted(size_t size, MemoryLabel label, int align, const char* file, int line)
{
    return Manager().AllocateInline(size, align, label, kAllocateOptionNone, file, line);
}

void* MallocAlignedWithLabel(size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                             int line)
{
    MemoryManagerDetail::CountAllocation();
    return Manager().AllocateInline(size, align, label, options, file, line);
}

void* ReallocWithLabel(void* p, size_t size, int align, MemoryLabel label, AllocateOptions options, const char* file,
                       int line)
{
    return Manager().Reallocate(p, size, align, label, options, file, line);
}

void FreeWithLabelRouted(void* p, MemoryLabel label)
{
    Manager().DeallocateInline(p, label);
}
