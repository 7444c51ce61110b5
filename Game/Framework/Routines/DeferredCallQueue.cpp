#include "Game/Framework/Routines/DeferredCallQueue.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Persistence/FrameworkSwitches.h"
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
    Ref<System::String> name = GameObjectHelpers::WithRuntimePrefix(Ref<System::String>(System::String::New(kMirelName)));
    Ref<MirelEngine::GameObject> gameObject =
        SR::New<MirelEngine::GameObject>(name, Ref<MirelEngine::GameObject::TypeArray>(types));
    MirelEngine::Object::DontDestroyOnLoad(gameObject);
    updater = gameObject;
    installed = true;
}

SortedQueueHandle DeferredCallQueue::Insert(const Ref<DeferredCall>& callback, int32_t generationOffset,
                                            int32_t order, int32_t level)
{
    EnsureInstalled();
    DeferredCallEntry entry;
    entry.Generation =
        static_cast<int32_t>(static_cast<uint32_t>(generationOffset) + static_cast<uint32_t>(currentGeneration));
    entry.Order = order;
    entry.Level = level;
    entry.Callback = callback;
    ++scheduled;
    return Entries().Add(entry);
}

SortedQueueHandle DeferredCallQueue::Schedule(Ref<DeferredCall> callback, int32_t generationOffset, int32_t order,
                                              int32_t level)
{
    if (order == kLast)
    {
        // A pass-end group of this place stops taking calls: this one must run before later ones.
        otherAtPassEnd = true;
        otherAtPassEndGeneration =
            static_cast<int32_t>(static_cast<uint32_t>(generationOffset) + static_cast<uint32_t>(currentGeneration));
        otherAtPassEndBatch = batches;
    }
    return Insert(callback, generationOffset, order, level);
}

void DeferredCallQueue::ScheduleAtPassEnd(Ref<DeferredCall> callback)
{
    DeferredCallGroup* group = openGroup.Get();
    const bool joins = group != nullptr && group->waiting && group->generation == currentGeneration &&
                       !(otherAtPassEnd && otherAtPassEndGeneration == currentGeneration &&
                         otherAtPassEndBatch >= group->batch);
    if (joins)
        EnsureInstalled();
    else
    {
        if (freeGroups.IsNull())
            freeGroups = System::Collections::Generic::List<Ref<DeferredCallGroup>>::New();
        const int32_t free = freeGroups->Count();
        Ref<DeferredCallGroup> fresh;
        if (free > 0)
        {
            fresh = (*freeGroups)[free - 1];
            freeGroups->RemoveAt(free - 1);
        }
        else
            fresh = SR::New<DeferredCallGroup>();
        group = fresh.Get();
        group->generation = currentGeneration;
        group->batch = batches;
        group->waiting = true;
        Insert(group->run, 0, kLast, kLast);
        openGroup = fresh;
    }
    group->calls->Add(callback);
}

void DeferredCallQueue::ReturnGroup(DeferredCallGroup* group)
{
    group->calls->Clear();
    freeGroups->Add(Ref<DeferredCallGroup>(group));
}

void DeferredCallQueue::Cancel(const SortedQueueHandle& handle)
{
    Entries().Remove(handle);
}

void DeferredCallQueue::NameSample(const Ref<DeferredCall>& callback)
{
    System::Object* target = callback->GetTarget();
    if (target == nullptr)
        return;
    if (sampleNames.IsNull())
        sampleNames = SampleNames::New();
    Ref<System::String> typeName = target->GetType()->get_FullName();
    if (sampleNames->ContainsKey(typeName))
        return;
    sampleNames->set_Item(typeName,
                          System::String::Concat(typeName, Ref<System::String>(System::String::New(kSampleSeparator)),
                                                 Ref<System::String>(System::String::New("Invoke")),
                                                 Ref<System::String>(System::String::New(kSampleSuffix))));
}

void DeferredCallQueue::RunCall(const Ref<DeferredCall>& callback)
{
    if (callback.IsNull())
        return;
    if (FrameworkSwitches::get_RoutineDiagnostics())
        NameSample(callback);
    try
    {
        callback->Invoke();
    }
    catch (const SR::ManagedException& raised)
    {
        Ref<MirelEngine::Object> context = SR::RefCast<MirelEngine::Object>(Ref<System::Object>(callback->GetTarget()));
        MirelEngine::Debug::DebugLogExceptionWithContext(raised.GetException(), context);
    }
}

void DeferredCallQueue::Drain()
{
    Queue& entries = Entries();
    try
    {
        while (!entries.IsEmpty())
        {
            DeferredCallEntry entry = entries.Dequeue();
            ++batches;
            RunEntry(entry);
        }
    }
    catch (...)
    {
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
    System::Object* target = entry.Callback->GetTarget();
    if (target != nullptr && target->GetRuntimeClass() == DeferredCallGroup::StaticClass())
        static_cast<DeferredCallGroup*>(target)->Run();
    else
        RunCall(entry.Callback);
}

void DeferredCallQueue::AfterGroupCall(int32_t generation)
{
    Queue& entries = Entries();
    entries.Settle();
    ++batches;
    while (const DeferredCallEntry* first = entries.PeekFirst())
    {
        if (DeferredCallKey::Compare(first->Generation, first->Order, generation, kLast) >= 0)
            break;
        DeferredCallEntry entry = entries.Dequeue();
        ++batches;
        RunEntry(entry);
    }
    currentGeneration = generation;
}

DeferredCallGroup::DeferredCallGroup()
    : calls(CallList::New())
{
    run = DeferredCall::Bind<&DeferredCallGroup::Run>(Ref<DeferredCallGroup>(this));
}

void DeferredCallGroup::Run()
{
    if (!waiting)
        return;
    waiting = false;
    if (DeferredCallQueue::openGroup.Get() == this)
        DeferredCallQueue::openGroup = nullptr;
    try
    {
        for (int32_t i = 0; i < calls->Count(); ++i)
        {
            const int64_t before = DeferredCallQueue::scheduled;
            DeferredCallQueue::RunCall((*calls)[i]);
            if (DeferredCallQueue::scheduled != before)
                DeferredCallQueue::AfterGroupCall(generation);
        }
    }
    catch (...)
    {
        DeferredCallQueue::ReturnGroup(this);
        throw;
    }
    DeferredCallQueue::ReturnGroup(this);
}

void DeferredCallQueue::OnDestroyEx()
{
    InjectableBehaviour::OnDestroyEx();
    if (updater.Get() == get_gameObject().Get())
    {
        installed = false;
        updater = nullptr;
    }
}

} // namespace Tarnwell
