// The managed heap over the collector: allocation, GC handles, finalisers, threads, the heap
// size and the reachability walk.
#define GC_THREADS
#include <gc/gc.h>
#include <gc/gc_mark.h>

#include "Platform/ScriptRuntime/ManagedHeapInternal.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/FinalizerControl.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ReportHandler.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

namespace Mirel::ScriptRuntime
{

namespace
{
thread_local RuntimeClass* t_ConstructionClass = nullptr;
thread_local RuntimeThread* t_CurrentThread = nullptr;
// Objects, arrays, strings and raw blocks allocated on this thread, successful or not.
thread_local int64_t t_AllocationCount = 0;
bool s_CollectorStarted = false;
// The collector's own limit on its markers.
constexpr uint32_t kMaxCollectorMarkers = 16;

// What constructors left for the end of their object's construction on this thread; empty but
// for the few constructions under way that asked.
struct ConstructionAction
{
    const void* object;
    void (*action)(System::Object*);
};
thread_local std::vector<ConstructionAction> t_ConstructionActions;

// Takes the object's first waiting action out of the list, or null.
void (*TakeConstructionAction(const void* object))(System::Object*)
{
    for (auto it = t_ConstructionActions.begin(); it != t_ConstructionActions.end(); ++it)
    {
        if (it->object == object)
        {
            void (*action)(System::Object*) = it->action;
            t_ConstructionActions.erase(it);
            return action;
        }
    }
    return nullptr;
}
} // namespace

struct RuntimeThread
{
    bool registeredWithCollector;
};

RuntimeClass* CurrentConstructionClass()
{
    return t_ConstructionClass;
}

ConstructionScope::ConstructionScope(RuntimeClass* klass)
    : m_Previous(t_ConstructionClass)
{
    t_ConstructionClass = klass;
}

ConstructionScope::~ConstructionScope()
{
    t_ConstructionClass = m_Previous;
}

namespace
{
uint32_t UsableProcessorCount()
{
    // The processors the process may run on, counted as the job system counts them for its
    // workers: the set is a fixed size, and on a machine with more processors than it holds the
    // call fails and the online count stands in.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return uint32_t(CPU_COUNT(&allowed));
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1u : uint32_t(count);
}
} // namespace

void StartCollector()
{
    if (s_CollectorStarted)
        return;
    // One marker (the collecting thread among them) a processor the process may run on: left to
    // itself the collector counts the machine's processors, and a process pinned to a few wakes
    // markers that only wait for each other. The collector's own variables, when set, still rule.
    if (std::getenv("GC_MARKERS") == nullptr && std::getenv("GC_NPROCS") == nullptr)
        GC_set_markers_count(std::min(UsableProcessorCount(), kMaxCollectorMarkers));
    // Interior pointers keep objects alive: script code holds element addresses and interface
    // subobjects, and coroutine frames point into themselves.
    GC_set_all_interior_pointers(1);
    // Finalisers wait for the explicit once-a-frame pass on the main thread.
    GC_set_finalize_on_demand(1);
    GC_INIT();
    GC_allow_register_threads();
    s_CollectorStarted = true;
    static RuntimeThread s_MainThread{false};
    t_CurrentThread = &s_MainThread;
}

bool IsCollectorStarted()
{
    return s_CollectorStarted;
}

[[noreturn]] static void FatalOutOfMemory(size_t size)
{
    Report(ReportSeverity::Error, "Out of memory on the managed heap: could not allocate %zu bytes (heap %zu bytes)\n",
           size, static_cast<size_t>(GC_get_heap_size()));
    std::abort();
}

void* AllocateObjectMemory(RuntimeClass* klass, size_t size)
{
    ++t_AllocationCount;
    if (RuntimeApiCollectsAtEveryAllocation())
        GC_gcollect();
    void* memory = klass->hasReferences ? GC_MALLOC(size) : GC_MALLOC_ATOMIC(size);
    if (memory == nullptr)
        FatalOutOfMemory(size);
    if (!klass->hasReferences)
        std::memset(memory, 0, size);
    return memory;
}

void* TryAllocateObjectMemory(RuntimeClass* klass, size_t size)
{
    ++t_AllocationCount;
    if (RuntimeApiCollectsAtEveryAllocation())
        GC_gcollect();
    void* memory = klass->hasReferences ? GC_MALLOC(size) : GC_MALLOC_ATOMIC(size);
    if (memory != nullptr && !klass->hasReferences)
        std::memset(memory, 0, size);
    return memory;
}

void* AllocateRawBlock(size_t size)
{
    ++t_AllocationCount;
    if (RuntimeApiCollectsAtEveryAllocation())
        GC_gcollect();
    auto* memory = static_cast<RawBlockHeader*>(GC_MALLOC(sizeof(RawBlockHeader) + size));
    if (memory == nullptr)
        FatalOutOfMemory(size);
    memory->zero = nullptr;
    memory->marker = &kRawBlockMarker;
    return memory + 1;
}

static void ReportFinalizerFailure(const System::Object* object, const char* what)
{
    const RuntimeClass* klass = object->GetRuntimeClass();
    const bool hasNamespace = klass->nameSpace != nullptr && klass->nameSpace[0] != '\0';
    Report(ReportSeverity::Error, "The finalizer of '%s%s%s' threw: %s\n", hasNamespace ? klass->nameSpace : "",
           hasNamespace ? "." : "", klass->name, what);
}

static void RunFinalizer(void* object, void*)
{
    auto* managed = static_cast<System::Object*>(object);
    try
    {
        managed->Finalize();
    }
    catch (const ManagedException&)
    {
        // A finaliser's exception ends that finaliser only, as the frame must go on.
    }
    // Nor may a native exception leave the pass: it would skip the finalisers after it and unwind
    // through the collector into the frame. It is reported, and the next finaliser runs.
    catch (const std::exception& exception)
    {
        ReportFinalizerFailure(managed, exception.what());
    }
    catch (...)
    {
        ReportFinalizerFailure(managed, "an exception of unknown type");
    }
}

void FinishObject(System::Object* object)
{
    if (object->GetRuntimeClass()->hasFinalizer)
        GC_register_finalizer_no_order(object, &RunFinalizer, nullptr, nullptr, nullptr);
    CompleteConstruction(object);
}

void CompleteConstruction(System::Object* object)
{
    // One at a time, each taken out before it runs: an action may construct objects of its own.
    while (!t_ConstructionActions.empty())
    {
        void (*action)(System::Object*) = TakeConstructionAction(object);
        if (action == nullptr)
            return;
        action(object);
    }
}

void AbandonConstruction(void* memory)
{
    while (TakeConstructionAction(memory) != nullptr)
    {
    }
}

void RuntimeApiObjectWhenConstructed(System::Object* object, void (*action)(System::Object*))
{
    if (object == nullptr || action == nullptr)
        return;
    // The innermost construction on this thread is the object's own while its constructors run:
    // one they start has ended before their body goes on.
    if (CurrentConstructionClass() != object->GetRuntimeClass())
    {
        action(object);
        return;
    }
    t_ConstructionActions.push_back({object, action});
}

System::Object* RuntimeApiObjectNew(RuntimeClass* klass)
{
    if (klass == nullptr || klass->constructUninitialized == nullptr || klass->isInterface ||
        (klass->flags & kTypeAbstract) != 0 || klass->isGenericDefinition)
        return nullptr;
    void* memory = TryAllocateObjectMemory(klass, klass->instanceSize);
    if (memory == nullptr)
        return nullptr;
    try
    {
        ConstructionScope scope(klass);
        klass->constructUninitialized(memory);
    }
    catch (...)
    {
        return nullptr;
    }
    auto* object = static_cast<System::Object*>(memory);
    FinishObject(object);
    return object;
}

void RuntimeApiCollect()
{
    GC_gcollect();
}

int32_t RuntimeApiRunPendingFinalizers()
{
    return GC_invoke_finalizers();
}

void RuntimeApiSuppressFinalize(System::Object* object)
{
    if (object != nullptr && object->GetRuntimeClass()->hasFinalizer)
        GC_register_finalizer_no_order(object, nullptr, nullptr, nullptr, nullptr);
}

int64_t RuntimeApiGetHeapSize()
{
    return static_cast<int64_t>(GC_get_heap_size());
}

int64_t RuntimeApiGetUsedHeapSize()
{
    return static_cast<int64_t>(GC_get_heap_size() - GC_get_free_bytes());
}

int64_t RuntimeApiGetThreadAllocationCount()
{
    return t_AllocationCount;
}

bool RuntimeApiCollectsAtEveryAllocation()
{
    // Read once: the suites run under stress over the ordinary build, which differs from a stress
    // build in nothing else.
    static const bool s_Collects = [] {
#if MIREL_GC_STRESS
        return true;
#else
        const char* value = std::getenv("MIREL_GC_STRESS");
        return value != nullptr && std::strcmp(value, "1") == 0;
#endif
    }();
    return s_Collects;
}

// --- GC handles ---------------------------------------------------------------------------------
//
// A handle is (slot index + 1) << 2 | kind. Strong slots hold plain pointers in a table on the
// collector's heap, reachable from a static pointer, so the collector sees them. Weak slots hold
// hidden pointers in pointer-free memory and are registered as disappearing links.
//
// New, weak and free take the handle mutex; reading a target does not, since every frame reads
// many. A reader loads the table's capacity before its slots, and a growing table publishes its
// new slots before its capacity, so a reader never indexes past the array it loaded. An array that
// a growth left behind stays alive while a reader still points into it: the collector sees the
// reader's stack. A freed slot holds null, so a read needs no bookkeeping of which slots are used.

namespace
{
enum HandleKind : uint32_t
{
    kHandleStrong = 1,
    kHandleWeak = 2,
    kHandleWeakTrack = 3,
};

struct HandleTable
{
    std::atomic<void**> slots{nullptr};
    std::atomic<uint32_t> capacity{0};
    // Under the handle mutex only.
    std::vector<uint32_t> freeSlots;
    std::vector<bool> used;
};

// One slot, read or written while readers without the handle mutex may read it.
std::atomic_ref<void*> SlotRef(void** address)
{
    return std::atomic_ref<void*>(*address);
}

// The slot's address, or null past the table's end; without the handle mutex.
void** FindSlot(const HandleTable& table, uint32_t slot)
{
    if (slot >= table.capacity.load(std::memory_order_acquire))
        return nullptr;
    return table.slots.load(std::memory_order_acquire) + slot;
}

std::mutex s_HandleMutex;
void** s_StrongSlots = nullptr; // static, so the collector scans the table
// A table in static storage that is never destroyed: static destructors of other objects may still
// release handles at exit, after a destroyed table would have freed its bookkeeping. Static, so
// the collector scans the table's slot pointers.
struct ImmortalHandleTable
{
    ImmortalHandleTable() { new (bytes) HandleTable(); }
    HandleTable& Get() { return *std::launder(reinterpret_cast<HandleTable*>(bytes)); }
    alignas(HandleTable) unsigned char bytes[sizeof(HandleTable)];
};
HandleTable& StrongTable()
{
    static ImmortalHandleTable table;
    return table.Get();
}
HandleTable& WeakTable()
{
    static ImmortalHandleTable table;
    return table.Get();
}

uint32_t TakeSlot(HandleTable& table, bool weak)
{
    if (table.freeSlots.empty())
    {
        void** const oldSlots = table.slots.load(std::memory_order_relaxed);
        const uint32_t oldCapacity = table.capacity.load(std::memory_order_relaxed);
        const uint32_t capacity = oldCapacity == 0 ? 256 : oldCapacity * 2;
        void** slots = static_cast<void**>(weak ? GC_MALLOC_ATOMIC(capacity * sizeof(void*))
                                                : GC_MALLOC(capacity * sizeof(void*)));
        if (slots == nullptr)
            FatalOutOfMemory(capacity * sizeof(void*));
        std::memset(slots, 0, capacity * sizeof(void*));
        // No collection between the copy and the publication of the new slots: one in between
        // would clear a dead target's link in one table only, and leave the other with a hidden
        // pointer to memory that the collector frees and hands out again. While the collector is
        // disabled both tables hold the same links, so a weak read (under the collector's lock)
        // may read either. The handle mutex keeps out the other handle operations, not a
        // collection on another attached thread.
        if (weak)
            GC_disable();
        if (oldSlots != nullptr)
        {
            std::memcpy(slots, oldSlots, oldCapacity * sizeof(void*));
            if (weak)
            {
                for (uint32_t i = 0; i < oldCapacity; ++i)
                {
                    if (table.used[i] && oldSlots[i] != nullptr)
                    {
                        GC_move_disappearing_link(&oldSlots[i], &slots[i]);
                        GC_move_long_link(&oldSlots[i], &slots[i]);
                    }
                }
            }
        }
        for (uint32_t i = capacity; i > oldCapacity; --i)
            table.freeSlots.push_back(i - 1);
        table.used.resize(capacity, false);
        if (!weak)
            s_StrongSlots = slots;
        table.slots.store(slots, std::memory_order_release);
        table.capacity.store(capacity, std::memory_order_release);
        if (weak)
            GC_enable();
    }
    const uint32_t slot = table.freeSlots.back();
    table.freeSlots.pop_back();
    table.used[slot] = true;
    return slot;
}

bool DecodeHandle(GCHandle handle, uint32_t& kind, uint32_t& slot, HandleTable*& table)
{
    kind = handle & 3u;
    if (handle == 0 || kind == 0)
        return false;
    slot = (handle >> 2) - 1;
    table = kind == kHandleStrong ? &StrongTable() : &WeakTable();
    return slot < table->capacity.load(std::memory_order_relaxed) && table->used[slot];
}

// Under the collector's lock, so no collection clears or frees between the load of the table and
// the read of the link. The table is loaded here, not before: a growth may have moved the link to
// a new table since, and the one left behind is no longer cleared. A cleared link holds 0, not a
// hidden null.
void* ReadWeakSlot(void* slot)
{
    void** address = FindSlot(WeakTable(), uint32_t(reinterpret_cast<uintptr_t>(slot)));
    if (address == nullptr)
        return nullptr;
    const auto hidden = reinterpret_cast<GC_hidden_pointer>(SlotRef(address).load(std::memory_order_relaxed));
    return hidden == 0 ? nullptr : GC_REVEAL_POINTER(hidden);
}
} // namespace

GCHandle RuntimeApiGCHandleNew(System::Object* object, bool)
{
    // The collector never moves objects, so every strong handle is pinned as well.
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    HandleTable& strong = StrongTable();
    const uint32_t slot = TakeSlot(strong, false);
    SlotRef(strong.slots.load(std::memory_order_relaxed) + slot).store(object, std::memory_order_release);
    return ((slot + 1) << 2) | kHandleStrong;
}

GCHandle RuntimeApiGCHandleNewWeak(System::Object* object, bool trackResurrection)
{
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    HandleTable& weak = WeakTable();
    const uint32_t slot = TakeSlot(weak, true);
    void** link = weak.slots.load(std::memory_order_relaxed) + slot;
    if (object != nullptr)
    {
        SlotRef(link).store(reinterpret_cast<void*>(GC_HIDE_POINTER(object)), std::memory_order_release);
        if (trackResurrection)
            GC_register_long_link(link, object);
        else
            GC_general_register_disappearing_link(link, object);
    }
    else
        SlotRef(link).store(nullptr, std::memory_order_release);
    return ((slot + 1) << 2) | (trackResurrection ? kHandleWeakTrack : kHandleWeak);
}

System::Object* RuntimeApiGCHandleGetTarget(GCHandle handle)
{
    // Without the handle mutex (see the table above). A handle of 0 has kind 0.
    const uint32_t kind = handle & 3u;
    if (kind == 0)
        return nullptr;
    const uint32_t slot = (handle >> 2) - 1;
    if (kind == kHandleStrong)
    {
        void** address = FindSlot(StrongTable(), slot);
        return address == nullptr ? nullptr
                                  : static_cast<System::Object*>(SlotRef(address).load(std::memory_order_acquire));
    }
    // A cleared or freed link reads as null without the collector's lock: the collector only ever
    // clears a link, and a stale non-null only leads to the locked read.
    void** address = FindSlot(WeakTable(), slot);
    if (address == nullptr || SlotRef(address).load(std::memory_order_relaxed) == nullptr)
        return nullptr;
    // The collector clears links under its allocation lock; read under it too.
    void* target = GC_call_with_alloc_lock(&ReadWeakSlot, reinterpret_cast<void*>(uintptr_t(slot)));
    return static_cast<System::Object*>(target);
}

void RuntimeApiGCHandleFree(GCHandle handle)
{
    std::lock_guard<std::mutex> lock(s_HandleMutex);
    uint32_t kind, slot;
    HandleTable* table;
    if (!DecodeHandle(handle, kind, slot, table))
        return;
    void** address = table->slots.load(std::memory_order_relaxed) + slot;
    if (kind == kHandleWeak)
        GC_unregister_disappearing_link(address);
    else if (kind == kHandleWeakTrack)
        GC_unregister_long_link(address);
    SlotRef(address).store(nullptr, std::memory_order_relaxed);
    table->used[slot] = false;
    table->freeSlots.push_back(slot);
}

// --- Threads ------------------------------------------------------------------------------------

RuntimeThread* RuntimeApiThreadCurrent()
{
    return t_CurrentThread;
}

RuntimeThread* RuntimeApiThreadAttach(RuntimeDomain*)
{
    if (t_CurrentThread != nullptr)
        return t_CurrentThread;
    GC_stack_base base;
    GC_get_stack_base(&base);
    const int result = GC_register_my_thread(&base);
    auto* thread = new RuntimeThread{result == GC_SUCCESS};
    t_CurrentThread = thread;
    return thread;
}

void RuntimeApiThreadDetach(RuntimeThread* thread)
{
    if (thread == nullptr || thread != t_CurrentThread)
        return;
    if (thread->registeredWithCollector)
        GC_unregister_my_thread();
    t_CurrentThread = nullptr;
    delete thread;
}

// --- Reachability walk -------------------------------------------------------------------------

struct LivenessState
{
    RuntimeClass* filter;
    int32_t maxCount;
    LivenessReport report;
    void* userData;
    void (*startWorld)();
    std::unordered_set<const void*> visited;
    std::vector<void*> pending;
    std::vector<System::Object*> batch;
};

LivenessState* RuntimeApiLivenessBegin(RuntimeClass* filter, int32_t maxCount, LivenessReport report, void* userData,
                                       void (*stopWorld)(), void (*startWorld)())
{
    if (stopWorld != nullptr)
        stopWorld();
    // No collection while the walk holds object addresses in native memory.
    GC_disable();
    auto* state = new LivenessState{filter, maxCount > 0 ? maxCount : 1, report, userData, startWorld, {}, {}, {}};
    return state;
}

static void FlushBatch(LivenessState* state)
{
    if (!state->batch.empty() && state->report != nullptr)
        state->report(state->batch.data(), static_cast<int32_t>(state->batch.size()), state->userData);
    state->batch.clear();
}

static void Visit(LivenessState* state, const void* candidate)
{
    void* block = GC_base(const_cast<void*>(candidate));
    if (block == nullptr || !state->visited.insert(block).second)
        return;
    state->pending.push_back(block);
}

// Whether a block the walk reached is an object: its first two words are its virtual table and its
// class record, both outside the managed heap. The walk reads words that may hold anything (value
// types, the padding of value-type statics), so it reaches other blocks as well: the handle tables
// (references, or hidden ones with the top bits set), free blocks (a link into the heap, or none)
// and the collector's own records, none of which starts that way.
static bool IsObjectBlock(void* const* words)
{
    const auto isOutsideHeap = [](void* word) {
        constexpr uintptr_t kUserSpaceEnd = uintptr_t(1) << 47;
        return word != nullptr && reinterpret_cast<uintptr_t>(word) < kUserSpaceEnd && GC_base(word) == nullptr;
    };
    return isOutsideHeap(words[0]) && isOutsideHeap(words[1]);
}

static void Drain(LivenessState* state)
{
    while (!state->pending.empty())
    {
        void* block = state->pending.back();
        state->pending.pop_back();
        size_t size = 0;
        const int kind = GC_get_kind_and_size(block, &size);
        auto* words = static_cast<void**>(block);
        const bool isRaw = words[0] == nullptr && size >= sizeof(RawBlockHeader) && words[1] == &kRawBlockMarker;
        size_t first = 0;
        if (!isRaw && size >= 2 * sizeof(void*) && IsObjectBlock(words))
        {
            auto* object = static_cast<System::Object*>(block);
            RuntimeClass* klass = object->GetRuntimeClass();
            if (klass != nullptr &&
                (state->filter == nullptr || RuntimeApiClassIsSubclassOf(klass, state->filter, true)))
            {
                state->batch.push_back(object);
                if (static_cast<int32_t>(state->batch.size()) >= state->maxCount)
                    FlushBatch(state);
            }
            first = 2; // the vtable and class pointers lead outside the heap
        }
        else if (isRaw)
            first = 2;
        if (kind == 0) // pointer-free memory holds no references
            continue;
        for (size_t i = first; i < size / sizeof(void*); ++i)
        {
            if (words[i] != nullptr)
                Visit(state, words[i]);
        }
    }
}

void RuntimeApiLivenessFromRoot(LivenessState* state, System::Object* root)
{
    if (state == nullptr || root == nullptr)
        return;
    Visit(state, root);
    Drain(state);
}

void RuntimeApiLivenessFromStatics(LivenessState* state)
{
    if (state == nullptr)
        return;
    for (FieldRecord* field : AllStaticFields())
    {
        RuntimeType* type = field->GetType();
        if (type == nullptr || field->staticAddress == nullptr)
            continue;
        if (type->klass != nullptr && type->klass->isValueType && type->code != kTypeValueType)
            continue; // primitives and enumerations
        const size_t size = type->klass && type->klass->isValueType ? type->klass->valueSize : sizeof(void*);
        // A static value of a structure without references may sit at a 4-byte boundary: its words
        // are copied out, not loaded in place.
        const auto* bytes = static_cast<const unsigned char*>(field->staticAddress);
        for (size_t i = 0; i < size / sizeof(void*); ++i)
        {
            void* word;
            std::memcpy(&word, bytes + i * sizeof(void*), sizeof(word));
            if (word != nullptr)
                Visit(state, word);
        }
    }
    Drain(state);
}

void RuntimeApiLivenessEnd(LivenessState* state)
{
    if (state == nullptr)
        return;
    FlushBatch(state);
    void (*startWorld)() = state->startWorld;
    delete state;
    GC_enable();
    if (startWorld != nullptr)
        startWorld();
}

void* AllocateTracedStorage(size_t bytes)
{
    void* memory = GC_MALLOC_UNCOLLECTABLE(bytes == 0 ? 1 : bytes);
    if (memory == nullptr)
        FatalOutOfMemory(bytes);
    return memory;
}

void FreeTracedStorage(void* memory)
{
    GC_FREE(memory);
}

} // namespace Mirel::ScriptRuntime
