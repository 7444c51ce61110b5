/*
 * Carries a behaviour from registration to being enabled, with its operation state deciding each
 * step. A behaviour not yet started is marked Running and disabled, then either queued while a
 * counter scope is open or handed straight to a routine that waits for its dependency set. The
 * routine's finish callback enables the behaviour or marks it Failed. Closing the outermost scope
 * swaps out the queued lists, starts the injections and then activates the collected game objects.
 * Depth, queues, list pools and host are shared statics, so entry points that need them create
 * them on demand.
 */
#include "Game/Framework/Injection/InjectionManager.h"

#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Routines/RoutineRunner.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// A null routine counts as finished, which is what lets WhenFinished subscribe without a null
// check of its own.
bool IsFinishedRoutine(const Ref<RoutineRunner>& routine)
{
    if (routine.IsNull())
        return true;
    const OperationState state = routine->get_State();
    return state == OperationState::Completed || state == OperationState::Failed;
}

// An injectable that is not an operation has no state to report and reads as NotStarted, so
// Register sends it to Inject.
OperationState StateOf(IInjectable& behaviour)
{
    IOperation* operation = dynamic_cast<IOperation*>(&behaviour);
    return operation == nullptr ? OperationState::NotStarted : operation->get_State();
}

void ReportFailure(const SR::ManagedException& raised, const Ref<IInjectable>& behaviour)
{
    MirelEngine::Debug::DebugLogExceptionWithContext(raised.GetException(),
                                                     SR::RefCast<MirelEngine::Object>(
                                                         Ref<System::Object>(behaviour.GetObject())));
}
} // namespace

// --- Scopes ---

void NestingCounterToken::Dispose()
{
    if (disposed)
        return;
    // Set before Exit, because Exit can run a whole flush or raise; a second Dispose then cannot
    // leave another scope. The flag lives in the token itself, so a copy taken earlier has its
    // own.
    disposed = true;
    NestingCounter::Exit();
}

NestingCounterToken NestingCounter::Enter()
{
    InjectionManager::EnsureStatics();
    ++InjectionManager::batchDepth;
    return NestingCounterToken();
}

void NestingCounter::Exit()
{
    InjectionManager::EnsureStatics();
    const int32_t depth = InjectionManager::batchDepth - 1;
    // With depth 0 an unmatched Exit computes -1 and raises. With two scopes open, the first Exit
    // stores 1 and returns, and the second stores 0 and flushes.
    if (depth < 0)
    {
        InjectionManager::batchDepth = 0;
        SR::Raise<System::InvalidOperationException>(kUnmatchedExit);
    }
    // Stored before the flush, so injections requested by code running inside it see depth 0 and
    // start at once instead of being queued.
    InjectionManager::batchDepth = depth;
    if (depth > 0)
        return;
    InjectionManager::Flush();
}

void InjectionManager::Flush()
{
    // Both queues are replaced before any work runs. A scope opened and closed during the flush
    // then fills and flushes its own lists, and the ones walked here do not change under the
    // loops.
    Ref<InjectionList> injections = pendingInjections;
    pendingInjections = injectionListPool->Count() > 0 ? injectionListPool->Pop() : InjectionList::New();
    if (pendingInjections->_items.IsNull())
        pendingInjections->_items = InjectionList::Items::New(kListCapacity);
    Ref<ActivationList> activations = pendingActivations;
    pendingActivations = activationListPool->Count() > 0 ? activationListPool->Pop() : ActivationList::New();
    if (pendingActivations->_items.IsNull())
        pendingActivations->_items = ActivationList::Items::New(kListCapacity);

    // One failing injection must not cost the rest of the batch nor the pooled lists: it is logged
    // with its behaviour, and the flush goes on.
    for (int32_t i = 0; i < injections->Count(); ++i)
    {
        Ref<IInjectable> behaviour = (*injections)[i];
        try
        {
            PerformInjection(behaviour);
        }
        catch (const SR::ManagedException& raised)
        {
            ReportFailure(raised, behaviour);
        }
    }
    // Emptied before going back to the pool, since a popped list is used as the next queue without
    // being cleared.
    injections->Clear();
    injectionListPool->Push(injections);

    // Activation comes after every queued injection has been started, though their routines may
    // still be running.
    for (int32_t i = 0; i < activations->Count(); ++i)
    {
        Ref<MirelEngine::GameObject> gameObject = (*activations)[i];
        // ActivateDeferred queues without a null check, so empty entries are dropped here.
        if (gameObject.IsNull())
            continue;
        try
        {
            gameObject->SetActive(true);
        }
        catch (const SR::ManagedException& raised)
        {
            MirelEngine::Debug::DebugLogExceptionWithContext(raised.GetException(), gameObject);
        }
    }
    activations->Clear();
    activationListPool->Push(activations);
}

// --- Manager ---

void InjectionManager::EnsureStatics()
{
    // The callback is assigned last, so finding it set means the pools and queues exist too.
    if (!onInjectionFinished.IsNull())
        return;
    activationListPool = ActivationPool::New();
    activationListPool->_array = ActivationPool::Items::New(kPoolCapacity);
    injectionListPool = InjectionPool::New();
    injectionListPool->_array = InjectionPool::Items::New(kPoolCapacity);
    pendingActivations = ActivationList::New();
    pendingActivations->_items = ActivationList::Items::New(kListCapacity);
    pendingInjections = InjectionList::New();
    pendingInjections->_items = InjectionList::Items::New(kListCapacity);
    onInjectionFinished = RoutineFinishedCallback::Bind<&InjectionManager::OnInjectionFinished>();
}

void InjectionManager::EnsureHost()
{
    EnsureStatics();
    if (hostCreated)
        return;
    Ref<MirelEngine::GameObject> gameObject = SR::New<MirelEngine::GameObject>(
        GameObjectHelpers::WithRuntimePrefix(Ref<System::String>(System::String::New(kHostName))));
    host = gameObject->AddComponent<InjectionManager>();
    hostCreated = true;
    MirelEngine::Object::DontDestroyOnLoad(gameObject);
}

void InjectionManager::Register(Ref<IInjectable> behaviour)
{
    EnsureHost();
    if (behaviour.IsNull())
        SR::ThrowNullReference();
    // Running and Failed both fall to the default branch, which keeps the behaviour disabled.
    switch (StateOf(*behaviour))
    {
    case OperationState::NotStarted:
        Inject(behaviour);
        break;
    case OperationState::Completed:
        if (!behaviour->IsEnableStepDone())
            behaviour->RunEnableStep();
        break;
    default:
        behaviour->set_enabled(false);
        break;
    }
}

void InjectionManager::Inject(Ref<IInjectable> behaviour)
{
    if (behaviour.IsNull())
        return;
    EnsureStatics();
    const OperationState state = StateOf(*behaviour);
    if (state == OperationState::NotStarted)
    {
        behaviour->SetInjectionState(static_cast<int32_t>(OperationState::Running), true);
        behaviour->set_enabled(false);
        if (batchDepth > 0)
            pendingInjections->Add(behaviour);
        else
            PerformInjection(behaviour);
        return;
    }
    if (state != OperationState::Running)
        return;
    // Asking again for a behaviour that is still queued pulls it forward: it leaves the queue
    // first, so the flush will not inject it twice, and starts even though the scope is open. If
    // it is Running but not queued, nothing happens.
    for (int32_t i = 0; i < pendingInjections->Count(); ++i)
        if ((*pendingInjections)[i].GetObject() == behaviour.GetObject())
        {
            pendingInjections->RemoveAt(i);
            PerformInjection(behaviour);
            return;
        }
}

void InjectionManager::PerformInjection(Ref<IInjectable> behaviour)
{
    if (behaviour.IsNull())
        SR::ThrowNullReference();
    EnsureHost();
    Ref<DependencySet> set;
    try
    {
        set = behaviour->DeclareDependencies();
    }
    catch (const SR::ManagedException& raised)
    {
        // A declaration that throws (a lookup's invalid cast, say) would leave the behaviour
        // Running and disabled for good: it fails, and its waiters hear of it.
        ReportFailure(raised, behaviour);
        behaviour->SetInjectionState(static_cast<int32_t>(OperationState::Failed), true);
        return;
    }
    Ref<MirelEngine::Object> owner = SR::RefCast<MirelEngine::Behaviour>(Ref<System::Object>(behaviour.GetObject()));
    if (set.IsNull())
        set = InjectableBehaviour::Empty();
    // One lookup's result handed back alone (a behaviour or an operation) is no sequence: it is
    // made a set of its own, as combining it would make it.
    else if (!SR::IsEnumerableObject(set.GetObject()))
        set = InjectableBehaviour::Combine1(set);
    Ref<RoutineRunner> routine = RoutineRunner::Start(owner, set, host);
    // Must be stored before WhenFinished: a routine that is already finished calls
    // OnInjectionFinished immediately, and that clears this field.
    behaviour->set_injectionRoutine(routine);
    WhenFinished(behaviour->get_injectionRoutine(), onInjectionFinished);
}

void InjectionManager::OnInjectionFinished(Ref<RoutineRunner> routine)
{
    if (routine.IsNull())
        SR::ThrowNullReference();
    Ref<MirelEngine::Object> owner = routine->get_Owner();
    if (owner.IsNull())
        SR::ThrowNullReference();
    Ref<IInjectable> behaviour = SR::RefCast<IInjectable>(owner);
    if (behaviour.IsNull())
        SR::Raise<System::InvalidCastException>();
    behaviour->set_injectionRoutine(nullptr);
    if (routine->get_State() == OperationState::Completed)
    {
        // The state is written with false and the change raised separately after enabling, so
        // listeners of that call find the behaviour already enabled.
        behaviour->SetInjectionState(static_cast<int32_t>(OperationState::Completed), false);
        behaviour->set_enabled(true);
        behaviour->RaiseInjectionStateChanged();
    }
    else
        behaviour->SetInjectionState(static_cast<int32_t>(OperationState::Failed), true);
}

// Pairs the disable step with the enable step: a behaviour disabled while waiting for its
// injection has not run the latter and skips both.
void InjectionManager::RunDisableIfEnabled(Ref<IInjectable> behaviour)
{
    if (behaviour.IsNull())
        SR::ThrowNullReference();
    if (behaviour->IsEnableStepDone())
        behaviour->RunDisableStep();
}

void InjectionManager::ActivateDeferred(Ref<MirelEngine::GameObject> gameObject)
{
    EnsureStatics();
    if (batchDepth > 0)
    {
        pendingActivations->Add(gameObject);
        return;
    }
    if (gameObject.IsNull())
        SR::ThrowNullReference();
    if (!gameObject->get_activeSelf())
        gameObject->SetActive(true);
}

Ref<RoutineRunner> InjectionManager::WhenFinished(Ref<RoutineRunner> routine, Ref<RoutineFinishedCallback> callback)
{
    if (IsFinishedRoutine(routine))
    {
        if (!callback.IsNull())
            callback->Invoke(routine);
        return routine;
    }
    routine->add_Finished(FinishedHandler::FromLambda([routine, callback](Ref<IOperation>) {
        // The state is checked again when the event arrives, so the callback runs only for a
        // Completed or Failed routine.
        if (IsFinishedRoutine(routine) && !callback.IsNull())
            callback->Invoke(routine);
    }));
    return routine;
}

void InjectionManager::OnDestroy()
{
    // Only the current host clears the statics, so destroying another instance leaves it in place.
    // Resetting the flag lets EnsureHost build a new one.
    if (host.Get() == this)
    {
        host = nullptr;
        hostCreated = false;
    }
}

} // namespace Tarnwell
