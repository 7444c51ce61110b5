/*
 * Runs callbacks sorted by generation and order until the queue is empty, each as its own entry or
 * gathered into groups that share one. Both kinds enter through Insert, which makes the updater
 * object if needed and turns an offset into a generation counted from the one now running. Update
 * and LateUpdate of that object drain the queue; a group's Run walks its calls and lets
 * AfterGroupCall fit newly scheduled earlier work between them. The queue state is static, so it
 * outlives the updater, and groups go back to the pool once they have run or lost all their calls.
 */
#include "Game/Framework/Routines/DeferredCallQueue.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Persistence/FrameworkSwitches.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr const char* kSampleSeparator = ".";
constexpr const char* kSampleSuffix = " (deferred)";

// Where the open group of the place stands among the few open ones, or -1; inline, as every shared
// call looks here first.
inline int32_t OpenGroupIndex(DeferredCallQueue::GroupList& open, int32_t generation, int32_t order)
{
    Ref<DeferredCallGroup>* groups = open.begin();
    for (int32_t i = 0, count = open.Count(); i < count; ++i)
    {
        DeferredCallGroup* group = groups[i].Get();
        // The first match is the one wanted: a place has at most one open group, since JoinGroup
        // starts another only after finding none or closing the full one.
        if (group->generation == generation && group->order == order)
            return i;
    }
    return -1;
}
} // namespace

DeferredCallQueue::Queue& DeferredCallQueue::Entries()
{
    if (queue.IsNull())
        queue = SR::New<Queue>();
    return *queue;
}

void DeferredCallQueue::EnsureInstalled()
{
    if (installed)
        return;
    auto* types = MirelEngine::GameObject::TypeArray::New(1);
    (*types)[0] = SR::TypeOf<DeferredCallQueue>();
    Ref<System::String> name =
        GameObjectHelpers::WithRuntimePrefix(Ref<System::String>(System::String::New(kMirelName)));
    Ref<MirelEngine::GameObject> gameObject =
        SR::New<MirelEngine::GameObject>(name, Ref<MirelEngine::GameObject::TypeArray>(types));
    MirelEngine::Object::DontDestroyOnLoad(gameObject);
    updater = gameObject;
    // Set last, so a throw while the object is being made leaves the flag false and the next call
    // tries again.
    installed = true;
}

SortedQueueHandle DeferredCallQueue::Insert(const Ref<DeferredCall>& callback, int32_t generationOffset, int32_t order,
                                            int32_t level)
{
    EnsureInstalled();
    DeferredCallEntry entry;
    // Added as unsigned so that overflow wraps: offset 1 at generation 2147483647 gives
    // -2147483648, which Compare still places after it, with a difference of 1.
    entry.Generation =
        static_cast<int32_t>(static_cast<uint32_t>(generationOffset) + static_cast<uint32_t>(currentGeneration));
    entry.Order = order;
    entry.Level = level;
    entry.Callback = callback;
    // A running group compares this count before and after each of its calls to learn whether the
    // call put an entry into the queue.
    ++scheduled;
    return Entries().Add(entry);
}

// Shared A, plain B and shared C at one place must run as A, B, C. If A's group stayed open, C
// would join it and run ahead of B.
SortedQueueHandle DeferredCallQueue::Schedule(Ref<DeferredCall> callback, int32_t generationOffset, int32_t order,
                                              int32_t level)
{
    // A group of this place takes no more calls: they must run after this one.
    if (!openGroups.IsNull() && openGroups->Count() > 0)
        CloseGroupAt(static_cast<int32_t>(static_cast<uint32_t>(generationOffset) +
                                          static_cast<uint32_t>(currentGeneration)),
                     order);
    return Insert(callback, generationOffset, order, level);
}

void DeferredCallQueue::CloseGroupAt(int32_t generation, int32_t order)
{
    const int32_t index = OpenGroupIndex(*openGroups, generation, order);
    if (index >= 0)
        CloseOpenGroup(index);
}

// The flag and the list change together, because ScheduleShared tests the flag without searching
// the list. A closed group keeps its queue entry and still runs. Removal keeps the rest in opening
// order, which StartGroup relies on when it drops index 0.
void DeferredCallQueue::CloseOpenGroup(int32_t index)
{
    (*openGroups)[index]->open = false;
    openGroups->RemoveAt(index);
}

DeferredCallGroup* DeferredCallQueue::JoinGroup(int32_t generation, int32_t generationOffset, int32_t order,
                                                int32_t level)
{
    const int32_t index = openGroups.IsNull() ? -1 : OpenGroupIndex(*openGroups, generation, order);
    DeferredCallGroup* group = index < 0 ? nullptr : (*openGroups)[index].Get();
    // The updater may have been destroyed while this group waited, so joining has to check for it
    // too; a new group gets the same check through Insert.
    if (group != nullptr && group->TakesMoreCalls())
        EnsureInstalled();
    else
        group = StartGroup(group, generation, generationOffset, order, level);
    // A slot may go stale or be shared by orders with the same remainder, such as 7 and 15.
    // ScheduleShared checks the group's flag, generation and order before using it, so slots need
    // no clearing.
    if (joinedGroups.IsNull())
        joinedGroups = GroupArray::New(kJoinedGroups);
    (*joinedGroups)[static_cast<uint32_t>(order) % kJoinedGroups] = Ref<DeferredCallGroup>(group);
    return group;
}

DeferredCallGroup* DeferredCallQueue::StartGroup(DeferredCallGroup* full, int32_t generation, int32_t generationOffset,
                                                 int32_t order, int32_t level)
{
    if (full != nullptr)
        CloseGroupAt(generation, order);
    if (freeGroups.IsNull())
    {
        freeGroups = GroupList::New();
        openGroups = GroupList::New();
    }
    const int32_t free = freeGroups->Count();
    Ref<DeferredCallGroup> fresh;
    if (free > 0)
    {
        fresh = (*freeGroups)[free - 1];
        freeGroups->RemoveAt(free - 1);
    }
    else
        fresh = SR::New<DeferredCallGroup>();
    DeferredCallGroup* group = fresh.Get();
    group->generation = generation;
    group->order = order;
    group->waiting = true;
    group->entry = Insert(group->run, generationOffset, order, level);
    // The place least recently opened gives way.
    if (openGroups->Count() >= kOpenGroups)
        CloseOpenGroup(0);
    group->open = true;
    openGroups->Add(fresh);
    return group;
}

void DeferredCallQueue::ReturnGroup(DeferredCallGroup* group)
{
    group->calls->Clear();
    // Moving the use count on makes the tokens handed out for the finished use stop matching in
    // CancelCall.
    group->uses = static_cast<int32_t>(static_cast<uint32_t>(group->uses) + 1u);
    group->cancelled = 0;
    group->entry = SortedQueueHandle();
    freeGroups->Add(Ref<DeferredCallGroup>(group));
}

void DeferredCallQueue::Cancel(const SortedQueueHandle& handle)
{
    System::Object* node = handle.Node.GetObject();
    if (node != nullptr && node->GetRuntimeClass() == DeferredCallGroup::StaticClass())
    {
        // For a shared call, the handle's Generation field holds the token from AddCall. A group
        // that is already running is not waiting, so it is left for Run to return; returning it
        // here as well would put it into the pool twice.
        auto* group = static_cast<DeferredCallGroup*>(node);
        // A waiting group left without calls leaves the queue.
        if (group->CancelCall(handle.Generation) && group->waiting && group->cancelled == group->calls->Count())
        {
            Entries().Remove(group->entry);
            group->waiting = false;
            // A pooled group must not stay open, or a later call could join it without any entry
            // in the queue to run it.
            if (group->open)
                CloseGroupAt(group->generation, group->order);
            ReturnGroup(group);
        }
        return;
    }
    Entries().Remove(handle);
}

void DeferredCallQueue::NameSample(const Ref<DeferredCall>& callback)
{
    System::Object* target = callback->GetTarget();
    if (target == nullptr)
        return;
    if (sampleNames.IsNull())
        sampleNames = SampleNames::New();
    // One label is kept per target type: a type named "A.B" gets "A.B.Invoke (deferred)", built
    // the first time it is seen.
    Ref<System::String> typeName = target->GetType()->get_FullName();
    if (sampleNames->ContainsKey(typeName))
        return;
    sampleNames->set_Item(typeName,
                          System::String::Concat(typeName, Ref<System::String>(System::String::New(kSampleSeparator)),
                                                 Ref<System::String>(System::String::New("Invoke")),
                                                 Ref<System::String>(System::String::New(kSampleSuffix))));
}

void DeferredCallQueue::LogCallFailure(const Ref<DeferredCall>& call, const SR::ManagedException& raised)
{
    Ref<MirelEngine::Object> context = SR::RefCast<MirelEngine::Object>(Ref<System::Object>(call->GetTarget()));
    MirelEngine::Debug::DebugLogExceptionWithContext(raised.GetException(), context);
}

void DeferredCallQueue::Drain()
{
    Queue& entries = Entries();
    // Read once a drain: the switch is a saved setting, and a call reads it no faster.
    s_NameSamples = FrameworkSwitches::get_RoutineDiagnostics();
    try
    {
        while (!entries.IsEmpty())
        {
            // The entry is taken out before it runs, so its callback can add or cancel entries
            // freely; whatever it adds is met by this same loop.
            DeferredCallEntry entry = entries.Dequeue();
            RunEntry(entry);
        }
    }
    catch (...)
    {
        // Outside a drain, offsets count from generation 0, so the generation of the failed entry
        // must not linger.
        currentGeneration = 0;
        throw;
    }
    currentGeneration = 0;
}

void DeferredCallQueue::RunEntry(const DeferredCallEntry& entry)
{
    currentGeneration = entry.Generation;
    if (entry.Callback.IsNull())
        return;
    // Groups skip RunCall because Run passes each of its calls through it, which names and logs
    // them one by one.
    System::Object* target = entry.Callback->GetTarget();
    if (target != nullptr && target->GetRuntimeClass() == DeferredCallGroup::StaticClass())
        static_cast<DeferredCallGroup*>(target)->Run();
    else
        RunCall(entry.Callback);
}

void DeferredCallQueue::Update()
{
    RoutineRunner::EndUncarried();
    Drain();
}

void DeferredCallQueue::OnDestroyEx()
{
    InjectableBehaviour::OnDestroyEx();
    // Another object carrying this component may be destroyed without affecting the current
    // updater. Entries still queued stay for the next one.
    if (updater.Get() == get_gameObject().Get())
    {
        installed = false;
        updater = nullptr;
        // Nothing looks at the carried routines any more; the next updater starts a new watch.
        RoutineRunner::ForgetCarried();
    }
}

// With the group at generation 0, order 10, a new entry at order 5 compares as -1 and runs now.
// One at order 10 compares as 0 and waits, because the group's remaining calls were scheduled
// before it.
void DeferredCallQueue::AfterGroupCall(int32_t generation, int32_t order)
{
    Queue& entries = Entries();
    entries.Settle();
    while (const DeferredCallEntry* first = entries.PeekFirst())
    {
        if (DeferredCallKey::Compare(first->Generation, first->Order, generation, order) >= 0)
            break;
        DeferredCallEntry entry = entries.Dequeue();
        RunEntry(entry);
    }
    // RunEntry moved the current generation; the group's next call must again schedule relative to
    // its own.
    currentGeneration = generation;
}

DeferredCallGroup::DeferredCallGroup() : calls(CallList::New())
{
    // Bound once and reused for each entry of this group; RunEntry recognises a group by this
    // delegate's target.
    run = DeferredCall::Bind<&DeferredCallGroup::Run>(Ref<DeferredCallGroup>(this));
}

void DeferredCallGroup::Run()
{
    if (!waiting)
        return;
    // Cleared before the first call, so a call that cancels the rest of the group leaves the entry
    // and the pool alone.
    waiting = false;
    if (open)
        DeferredCallQueue::CloseGroupAt(generation, order);
    try
    {
        for (int32_t i = 0; i < calls->Count(); ++i)
        {
            const int64_t before = DeferredCallQueue::scheduled;
            DeferredCallQueue::RunCall((*calls)[i]);
            if (DeferredCallQueue::scheduled != before)
                DeferredCallQueue::AfterGroupCall(generation, order);
        }
    }
    catch (...)
    {
        // Reached by what RunCall does not catch; the calls not yet run are dropped with the
        // group.
        DeferredCallQueue::ReturnGroup(this);
        throw;
    }
    DeferredCallQueue::ReturnGroup(this);
}

// A token made at use 3 for place 5 is 3 * 65536 + 5 = 196613; the low 16 bits give 5 and the rest
// gives 3, compared with the low 16 bits of uses. The slot is emptied rather than removed, so the
// places in other tokens stay right.
bool DeferredCallGroup::CancelCall(int32_t token)
{
    const auto value = static_cast<uint32_t>(token);
    const auto place = static_cast<int32_t>(value & (kMaxCalls - 1u));
    if (value >> kPlaceBits != (static_cast<uint32_t>(uses) & (0xFFFFFFFFu >> kPlaceBits)) || place >= calls->Count() ||
        (*calls)[place].IsNull())
        return false;
    (*calls)[place] = nullptr;
    ++cancelled;
    return true;
}

} // namespace Tarnwell
