#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/SortedQueue.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"

// Callbacks run later in the frame, by generation and then by order, drained by a persistent
// updater object made on first use. Work scheduled while the queue runs is placed relative to the
// generation being run (0: the same one, 1: the next), and still runs in the same drain. Main
// thread only.
namespace Tarnwell
{

using DeferredCall = Mirel::ScriptRuntime::Delegate<void()>;

struct DeferredCallKey
{
    MIREL_VALUE_TYPE(DeferredCallKey, "Tarnwell", "DeferredCallKey")
    MIREL_FIELD(int32_t, Generation);
    MIREL_FIELD(int32_t, Order);

    // Generations in circular order (the wrapped difference), so a generation that wrapped past
    // 2147483647 still comes after the ones it follows; then orders, ascending.
    static int32_t Compare(int32_t generation, int32_t order, int32_t otherGeneration, int32_t otherOrder)
    {
        const auto difference =
            static_cast<int32_t>(static_cast<uint32_t>(generation) - static_cast<uint32_t>(otherGeneration));
        if (difference != 0)
            return difference;
        return order < otherOrder ? -1 : (order > otherOrder ? 1 : 0);
    }
    int32_t CompareTo(const DeferredCallKey& other) const
    {
        return Compare(Generation, Order, other.Generation, other.Order);
    }
};

struct DeferredCallEntry
{
    MIREL_VALUE_TYPE(DeferredCallEntry, "Tarnwell", "DeferredCallEntry")
    MIREL_FIELD(int32_t, Generation);
    MIREL_FIELD(int32_t, Order);
    // Carried with the entry; plays no part in the order.
    MIREL_FIELD(int32_t, Level);
    MIREL_FIELD(Ref<DeferredCall>, Callback);

    int32_t CompareTo(const DeferredCallEntry& other) const
    {
        return DeferredCallKey::Compare(Generation, Order, other.Generation, other.Order);
    }
};

// Calls scheduled at one place (generation and order) that run as one entry of the queue: each
// in turn, in the order they were scheduled, each failure logged on its own, just where they
// would have run one entry each. A call joins a waiting group of its place only while nothing
// else was scheduled at that place since the group's entry; while a group runs, what a call of it
// schedules ends the batch as a removal would, and what comes before the group's place runs before
// the next call. Pooled by the queue.
class DeferredCallGroup final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DeferredCallGroup, System::Object, "Tarnwell", "DeferredCallGroup")
    using CallList = System::Collections::Generic::List<Ref<DeferredCall>>;
    // A call's handle names the group and a token: the call's place in the group and the group's
    // use (it moves on each time the group goes back to the pool), so a handle kept after its
    // group ran does nothing. A cancelled call leaves an empty place; a group whose calls are all
    // cancelled leaves the queue.
    static constexpr int32_t kPlaceBits = 16;
    static constexpr int32_t kMaxCalls = 1 << kPlaceBits;
    // A waiting group with more cancelled calls than this, and than live ones, takes no more.
    static constexpr int32_t kCancelledLimit = 64;
    DeferredCallGroup();

    MIREL_FIELD_F(Ref<CallList>, calls, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DeferredCall>, run, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(SortedQueueHandle, entry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, generation, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, order, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, uses, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, cancelled, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    // In the queue and not yet started.
    MIREL_FIELD_F(bool, waiting, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Among the queue's open groups: calls of its place may join it.
    MIREL_FIELD_F(bool, open, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void Run();
    // Appends the call and returns its token.
    int32_t AddCall(const Ref<DeferredCall>& callback)
    {
        const auto place = static_cast<uint32_t>(calls->Count());
        calls->Add(callback);
        return static_cast<int32_t>((static_cast<uint32_t>(uses) << kPlaceBits) | place);
    }
    // Drops the call of the token unless the group moved on or the call was dropped already. True
    // when the token named a call.
    bool CancelCall(int32_t token);
    // Below the call limit, and not mostly cancelled calls.
    bool TakesMoreCalls() const
    {
        const int32_t count = calls->Count();
        return count < kMaxCalls && (cancelled <= kCancelledLimit || cancelled <= count - cancelled);
    }
    MIREL_METHOD(Run)
};

class DeferredCallQueue : public InjectableBehaviour
{
    MIREL_CLASS(DeferredCallQueue, InjectableBehaviour, "Tarnwell", "DeferredCallQueue")

    using Queue = SortedQueue<DeferredCallEntry>;
    using SampleNames = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;
    static constexpr int32_t kLast = 2147483647;

    static SortedQueueHandle Schedule(Ref<DeferredCall> callback, int32_t generationOffset, int32_t order,
                                      int32_t level);
    // As Schedule: the call runs where its own entry would, but may share one entry of the queue
    // with other calls of its place. Its handle is cancelled as any other.
    [[gnu::always_inline]] static SortedQueueHandle ScheduleShared(const Ref<DeferredCall>& callback,
                                                                   int32_t generationOffset, int32_t order,
                                                                   int32_t level)
    {
        const auto generation =
            static_cast<int32_t>(static_cast<uint32_t>(generationOffset) + static_cast<uint32_t>(currentGeneration));
        // Most shared calls join the group the last call of their order joined.
        DeferredCallGroup* group =
            joinedGroups.IsNull() ? nullptr : (*joinedGroups)[static_cast<uint32_t>(order) % kJoinedGroups].Get();
        if (group == nullptr || !group->open || group->generation != generation || group->order != order ||
            !group->TakesMoreCalls() || !installed) [[unlikely]]
            group = JoinGroup(generation, generationOffset, order, level);
        SortedQueueHandle handle;
        handle.Node = Ref<System::Object>(group);
        handle.Generation = group->AddCall(callback);
        return handle;
    }
    // ScheduleShared with offset 0, order and level 2147483647: the end of the running pass.
    static void ScheduleAtPassEnd(const Ref<DeferredCall>& callback) { ScheduleShared(callback, 0, kLast, kLast); }
    // NullReferenceException for a null handle; a handle whose entry has left does nothing.
    static void Cancel(const SortedQueueHandle& handle);
    static void Drain();
    static bool IsInstalled() { return installed; }
    // Makes the updater object unless it is there.
    static void EnsureInstalled();
    static int32_t GetCurrentGeneration() { return currentGeneration; }
    MIREL_METHOD(Schedule)
    MIREL_METHOD(Cancel)
    MIREL_METHOD(Drain)

    Ref<DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
    // Both drain, so what a frame's updates change is refreshed in that frame. Update also ends
    // the routines whose host could no longer carry them (RoutineRunner::EndUncarried).
    void Update();
    void LateUpdate() { Drain(); }
    void OnDestroyEx() override;

    MIREL_STATIC_FIELD_F(int32_t, currentGeneration, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, installed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<Queue>, queue, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<SampleNames>, sampleNames, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<MirelEngine::GameObject>, updater, Mirel::ScriptRuntime::kFieldPrivate);
    // The groups that calls of their place may still join (a few places at a time), free groups,
    // and the calls put into the queue so far.
    using GroupList = System::Collections::Generic::List<Ref<DeferredCallGroup>>;
    static constexpr int32_t kOpenGroups = 4;
    MIREL_STATIC_FIELD_F(Ref<GroupList>, openGroups, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<GroupList>, freeGroups, Mirel::ScriptRuntime::kFieldPrivate);
    // The group the last shared call of each order joined, by the order's remainder.
    using GroupArray = Mirel::ScriptRuntime::ManagedArray<Ref<DeferredCallGroup>>;
    static constexpr uint32_t kJoinedGroups = 8;
    MIREL_STATIC_FIELD_F(Ref<GroupArray>, joinedGroups, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int64_t, scheduled, Mirel::ScriptRuntime::kFieldPrivate);

private:
    friend class DeferredCallGroup;
    static Queue& Entries();
    static SortedQueueHandle Insert(const Ref<DeferredCall>& callback, int32_t generationOffset, int32_t order,
                                    int32_t level);
    static void NameSample(const Ref<DeferredCall>& callback);
    // One call as the drain runs it: named for profiling when asked, its failure logged.
    static void RunCall(const Ref<DeferredCall>& callback)
    {
        // Its own copy: a call of a running group that cancels itself empties the slot it came from.
        const Ref<DeferredCall> call = callback;
        if (call.IsNull())
            return;
        if (s_NameSamples) [[unlikely]]
            NameSample(call);
        try
        {
            call->Invoke();
        }
        catch (const Mirel::ScriptRuntime::ManagedException& raised)
        {
            LogCallFailure(call, raised);
        }
    }
    [[gnu::cold]] static void LogCallFailure(const Ref<DeferredCall>& call,
                                             const Mirel::ScriptRuntime::ManagedException& raised);
    static void ReturnGroup(DeferredCallGroup* group);
    // The routine diagnostics switch as the running drain read it.
    static inline bool s_NameSamples = false;
    static void RunEntry(const DeferredCallEntry& entry);
    // Between two calls of a running group: what the call scheduled ends its batch, as the
    // removal of a separate entry would, and what comes before the group's place runs first.
    static void AfterGroupCall(int32_t generation, int32_t order);
    // Stops the open group of the place, if any, taking calls.
    static void CloseGroupAt(int32_t generation, int32_t order);
    // Stops the open group at that index among the open groups taking calls.
    static void CloseOpenGroup(int32_t index);
    // The open group of the place that takes more calls, else a new one, kept as its order's last
    // joined; the queue installed.
    [[gnu::noinline]] static DeferredCallGroup* JoinGroup(int32_t generation, int32_t generationOffset,
                                                          int32_t order, int32_t level);
    // A group from the pool opened at the place, in the queue and the open groups; the full group
    // of the place, if any, closed first.
    [[gnu::noinline]] static DeferredCallGroup* StartGroup(DeferredCallGroup* full, int32_t generation,
                                                           int32_t generationOffset, int32_t order, int32_t level);
};

} // namespace Tarnwell
