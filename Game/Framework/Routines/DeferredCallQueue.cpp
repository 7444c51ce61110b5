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

SortedQueueHandle DeferredCallQueue::Schedule(Ref<DeferredCall> callback, int32_t generationOffset, int32_t order,
                                              int32_t level)
{
    if (!installed)
    {
        auto* types = MirelEngine::GameObject::TypeArray::New(1);
        (*types)[0] = SR::TypeOf<DeferredCallQueue>();
        Ref<System::String> name =
            GameObjectHelpers::WithRuntimePrefix(Ref<System::String>(System::String::New(kMirelName)));
        Ref<MirelEngine::GameObject> gameObject =
            SR::New<MirelEngine::GameObject>(name, Ref<MirelEngine::GameObject::TypeArray>(types));
        MirelEngine::Object::DontDestroyOnLoad(gameObject);
        updater = gameObject;
        installed = true;
    }
    DeferredCallEntry entry;
    entry.Generation =
        static_cast<int32_t>(static_cast<uint32_t>(generationOffset) + static_cast<uint32_t>(currentGeneration));
    entry.Order = order;
    entry.Level = level;
    entry.Callback = callback;
    return Entries().Add(entry);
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

void DeferredCallQueue::Drain()
{
    Queue& entries = Entries();
    try
    {
        while (!entries.IsEmpty())
        {
            DeferredCallEntry entry = entries.Dequeue();
            currentGeneration = entry.Generation;
            if (entry.Callback.IsNull())
                continue;
            if (FrameworkSwitches::get_RoutineDiagnostics())
                NameSample(entry.Callback);
            try
            {
                entry.Callback->Invoke();
            }
            catch (const SR::ManagedException& raised)
            {
                Ref<MirelEngine::Object> context =
                    SR::RefCast<MirelEngine::Object>(Ref<System::Object>(entry.Callback->GetTarget()));
                MirelEngine::Debug::DebugLogExceptionWithContext(raised.GetException(), context);
            }
        }
    }
    catch (...)
    {
        currentGeneration = 0;
        throw;
    }
    currentGeneration = 0;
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
