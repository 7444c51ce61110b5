#include "Game/Framework/Routines/RoutineRunner.h"

#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Game/Framework/Routines/PooledCompositeList.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"

#include <cstddef>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using System::Collections::IEnumerator;

namespace
{
// The interface of an object, as dynamic_cast finds it: a routine's steps test the same few
// classes over and over, and the remembered cast keeps the full one out of a step.
template <class I>
I* InterfaceOf(System::Object* object)
{
    return SR::RememberedDynamicCast<I>(object);
}

// Whether values of the object's class are walked as sequences, remembered for the last class.
bool IsEnumerableValue(System::Object* object)
{
    static const SR::RuntimeClass* lastClass = nullptr;
    static bool lastEnumerable = false;
    const SR::RuntimeClass* klass = object->GetRuntimeClass();
    if (klass != lastClass)
    {
        lastEnumerable = SR::IsEnumerableObject(object);
        lastClass = klass;
    }
    return lastEnumerable;
}

Ref<System::Exception> UnsupportedYield(const Ref<System::Object>& value)
{
    Ref<System::String> text =
        System::String::Concat(System::String::New("A routine cannot wait for "), StringHelpers::TypeName(value),
                               System::String::New(": yield an engine yield object, an operation or a sequence."));
    return Ref<System::Exception>(SR::New<System::InvalidOperationException>(text));
}

// The error a routine ends with when an operation it waits for has failed: a runner's own error,
// otherwise one naming the operation.
Ref<System::Exception> NestedFailure(const Ref<IOperation>& operation)
{
    Ref<RoutineRunner> runner = SR::RefCast<RoutineRunner>(operation);
    if (!runner.IsNull() && !runner->get_Error().IsNull())
        return runner->get_Error();
    Ref<System::String> text =
        System::String::Concat(System::String::New("The awaited operation "),
                               StringHelpers::TypeName(Ref<System::Object>::FromObject(operation.GetObject())),
                               System::String::New(" failed."));
    return Ref<System::Exception>(SR::New<System::InvalidOperationException>(text));
}
} // namespace

// --- RoutineFlattener ---

Ref<RoutineFlattener::ObjectArray> RoutineFlattener::EmptyArray()
{
    if (emptyArray.IsNull())
        emptyArray = ObjectArray::New(0);
    return emptyArray;
}

Ref<IEnumerator> RoutineFlattener::EmptyEnumerator()
{
    if (emptyEnumerator.IsNull())
        emptyEnumerator = SR::GetObjectEnumerator(Ref<System::Object>(EmptyArray().Get()));
    return emptyEnumerator;
}

bool RoutineFlattener::IsSentinel(const System::Object* value)
{
    return value != nullptr && (value == emptyArray.GetObject() || value == emptyEnumerator.GetObject());
}

Ref<FlatteningEnumerator> RoutineFlattener::Wrap(Ref<IEnumerator> enumerator)
{
    EmptyEnumerator();
    Ref<FlatteningEnumerator> flattening = SR::New<FlatteningEnumerator>();
    flattening->root = enumerator;
    return flattening;
}

void FlatteningEnumerator::Walk(Ref<IEnumerator> next)
{
    walking = next;
    m_Walking = next.Get();
}

bool FlatteningEnumerator::MoveNext()
{
    if (state == 0)
    {
        stack = EnumeratorStack::New();
        Walk(root);
        state = 1;
    }
    else if (state != 1)
        return false;
    while (true)
    {
        IEnumerator* e = m_Walking;
        if (e == nullptr)
            SR::ThrowNullReference();
        bool descended = false;
        while (true)
        {
            const bool moved = e->MoveNext();
            // The step may have ended the routine, and with it this walk.
            if (state != 1)
                return false;
            if (!moved)
                break;
            Ref<System::Object> value = e->get_Current();
            lastValue = value;
            System::Object* object = value.GetObject();
            if (object == nullptr)
            {
                current = value;
                return true;
            }
            if (RoutineFlattener::IsSentinel(object))
                continue;
            Ref<IEnumerator> nested = Ref<IEnumerator>::FromObject(InterfaceOf<IEnumerator>(object) ? object : nullptr);
            if (nested.IsNull() && IsEnumerableValue(object))
                nested = SR::GetObjectEnumerator(value);
            if (!nested.IsNull())
            {
                stack->Push(walking);
                Walk(nested);
                descended = true;
                break;
            }
            current = value;
            return true;
        }
        if (descended)
            continue;
        if (auto* composite = dynamic_cast<PooledCompositeList*>(e))
            composite->Reset();
        if (stack->Count() == 0)
        {
            state = -1;
            current = nullptr;
            Walk(nullptr);
            return false;
        }
        Walk(stack->Pop());
    }
}

namespace
{
void ReleaseIfPooledList(const Ref<IEnumerator>& enumerator)
{
    Ref<PooledCompositeList> composite = SR::RefCast<PooledCompositeList>(enumerator);
    if (!composite.IsNull() && !composite->IsPooled())
        composite->Release();
}
} // namespace

void FlatteningEnumerator::Abandon()
{
    if (state == 0)
        ReleaseIfPooledList(root);
    else if (state == 1)
    {
        ReleaseIfPooledList(walking);
        for (Ref<IEnumerator>& waiting : *stack)
            ReleaseIfPooledList(waiting);
        stack->Clear();
    }
    state = -1;
    current = nullptr;
    Walk(nullptr);
}

void FlatteningEnumerator::Reset()
{
    SR::Raise<System::NotSupportedException>();
}

// --- RoutineRunner ---

Ref<RoutineRunner> RoutineRunner::Start(Ref<MirelEngine::Object> owner, Ref<IEnumerator> routine,
                                        Ref<MirelEngine::MonoBehaviour> host)
{
    Ref<RoutineRunner> runner = SR::New<RoutineRunner>();
    runner->Construct(owner, routine, host);
    return runner;
}

Ref<RoutineRunner> RoutineRunner::Start(Ref<MirelEngine::Object> owner, Ref<System::Object> sequence,
                                        Ref<MirelEngine::MonoBehaviour> host)
{
    if (sequence.IsNull())
        SR::ThrowNullReference();
    Ref<IEnumerator> routine = SR::GetObjectEnumerator(sequence);
    if (routine.IsNull())
        SR::Raise<System::InvalidCastException>();
    return Start(owner, routine, host);
}

void RoutineRunner::Construct(Ref<MirelEngine::Object> owner, Ref<IEnumerator> routine,
                              Ref<MirelEngine::MonoBehaviour> routineHost)
{
    if (owner.IsNull())
        SR::RuntimeApiRaiseException(SR::New<System::ArgumentNullException>(System::String::New("owner")));
    if (owner == nullptr)
        SR::RuntimeApiRaiseException(
            SR::New<System::ArgumentException>(System::String::New("The owner of a routine has been destroyed."),
                                               System::String::New("owner")));
    // A routine runs on a script component: an owner that is none cannot carry its own.
    Ref<MirelEngine::MonoBehaviour> carrier =
        routineHost.IsNull() ? SR::RefCast<MirelEngine::MonoBehaviour>(owner) : routineHost;
    if (carrier.IsNull())
        SR::RuntimeApiRaiseException(
            SR::New<System::ArgumentException>(System::String::New("A routine needs a script component to host it."),
                                               System::String::New("host")));
    State = OperationState::Running;
    Owner = owner;
    enumerator = RoutineFlattener::Wrap(routine);
    host = carrier;
    if (Ref<IRoutineHost> routineHostInterface = SR::RefCast<IRoutineHost>(host); !routineHostInterface.IsNull())
        routineHostInterface->Register(HostHandler());
    hostObject = host->get_gameObject();
    Resume(true);
}

Ref<FinishedHandler> RoutineRunner::NestedFinishedHandler()
{
    if (nestedFinished.IsNull())
        nestedFinished = FinishedHandler::Bind<&RoutineRunner::OnNestedFinished>(Ref<RoutineRunner>(this));
    return nestedFinished;
}

Ref<RoutineHostHandler> RoutineRunner::HostHandler()
{
    if (hostHandler.IsNull())
        hostHandler = RoutineHostHandler::Bind<&RoutineRunner::OnHostReaction>(Ref<RoutineRunner>(this));
    return hostHandler;
}

// What a host may call: the routine looks at what it waits for again.
void RoutineRunner::OnHostReaction()
{
    if (State == OperationState::Running)
        Resume(false);
}

bool RoutineRunner::CanRun()
{
    if (State == OperationState::Completed || State == OperationState::Failed)
        return false;
    if (host == nullptr)
        return false;
    if (!host->get_enabled())
        return false;
    return hostObject->get_activeInHierarchy();
}

bool RoutineRunner::IsEngineYieldable(const Ref<System::Object>& value)
{
    if (value.IsNull())
        return true;
    return RuntimeApiClassIsSubclassOf(value.GetObject()->GetRuntimeClass(),
                                       MirelEngine::WaitInstruction::StaticClass(), false);
}

bool RoutineRunner::IsCompletedOperation(const Ref<System::Object>& value)
{
    IOperation* operation = InterfaceOf<IOperation>(value.GetObject());
    return operation != nullptr && operation->get_State() == OperationState::Completed;
}

void RoutineRunner::Advance(bool stepEnumerator)
{
    try
    {
        bool move = stepEnumerator;
        while (true)
        {
            if (move)
            {
                if (State != OperationState::Running || !CanRun() || !enumerator->MoveNext())
                {
                    Stop();
                    return;
                }
            }
            if (!IsCompletedOperation(enumerator->get_Current()))
                return;
            move = true; // step past an operation that has already completed, in this call
        }
    }
    catch (const SR::ManagedException& raised)
    {
        Fail(Ref<System::Exception>(raised.GetException()));
    }
}

void RoutineRunner::Resume(bool stepEnumerator)
{
    Advance(stepEnumerator);
    if (!CanRun())
    {
        Stop();
        return;
    }
    Ref<System::Object> value = enumerator->get_Current();
    if (IsEngineYieldable(value))
    {
        Ref<RoutineStepper> stepper = SR::New<RoutineStepper>();
        stepper->runner = this;
        host->StartCoroutine(Ref<IEnumerator>(stepper));
        if (!carried)
        {
            // The engine stops the stepper with its host without a word: the queue's update looks.
            DeferredCallQueue::EnsureInstalled();
            if (carriedRunners.IsNull())
                carriedRunners = RunnerList::New();
            carriedRunners->Add(Ref<RoutineRunner>(this));
            carried = true;
        }
        return;
    }
    carried = false;
    if (IOperation* operation = InterfaceOf<IOperation>(value.GetObject()))
    {
        // A failed operation raises Finished no more: waiting for it would never end.
        if (operation->get_State() == OperationState::Failed)
        {
            Fail(NestedFailure(Ref<IOperation>::FromObject(value.GetObject())));
            return;
        }
        operation->add_Finished(NestedFinishedHandler());
        return;
    }
    Fail(UnsupportedYield(value));
}

void RoutineRunner::OnNestedFinished(Ref<IOperation> finished)
{
    IOperation* operation = InterfaceOf<IOperation>(finished.GetObject());
    if (operation == nullptr)
        SR::ThrowNullReference();
    if (!CanRun())
    {
        operation->remove_Finished(NestedFinishedHandler());
        Stop();
        return;
    }
    const OperationState state = operation->get_State();
    if (state != OperationState::Completed && state != OperationState::Failed)
        return;
    operation->remove_Finished(NestedFinishedHandler());
    if (state == OperationState::Completed)
        Resume(false);
    else
        Fail(NestedFailure(finished));
}

void RoutineRunner::End(OperationState state)
{
    State = state;
    carried = false;
    // Nothing resumes an ended routine, so the pooled lists it was walking go back now.
    enumerator->Abandon();
    if (Ref<IRoutineHost> routineHost = SR::RefCast<IRoutineHost>(host); !routineHost.IsNull())
        routineHost->Unregister(HostHandler());
    Ref<FinishedHandler> listeners = Finished.m_Handlers;
    Finished.m_Handlers = nullptr;
    if (!listeners.IsNull())
        listeners->Invoke(Ref<IOperation>::FromObject(this));
}

void RoutineRunner::Stop()
{
    if (State == OperationState::Running)
        End(OperationState::Completed);
}

void RoutineRunner::Fail(Ref<System::Exception> error)
{
    MirelEngine::Debug::DebugLogExceptionWithContext(error, Owner);
    if (State != OperationState::Running)
        return;
    Error = error;
    End(OperationState::Failed);
}

void RoutineRunner::EndUncarried()
{
    if (carriedRunners.IsNull())
        return;
    RunnerList& runners = *carriedRunners;
    // Kept ones move to the front; a listener told here may start routines, appended behind.
    int32_t kept = 0;
    for (int32_t i = 0; i < runners.Count(); ++i)
    {
        Ref<RoutineRunner> runner = runners[i];
        if (!runner->carried || runner->State != OperationState::Running)
            continue;
        if (runner->host != nullptr && runner->hostObject != nullptr && runner->hostObject->get_activeInHierarchy())
        {
            runners[kept++] = runner;
            continue;
        }
        try
        {
            runner->Stop();
        }
        catch (const SR::ManagedException& raised)
        {
            MirelEngine::Debug::DebugLogExceptionWithContext(Ref<System::Exception>(raised.GetException()),
                                                             runner->Owner);
        }
    }
    while (runners.Count() > kept)
        runners.RemoveAt(runners.Count() - 1);
}

void RoutineRunner::ForgetCarried()
{
    if (carriedRunners.IsNull())
        return;
    for (int32_t i = 0; i < carriedRunners->Count(); ++i)
        (*carriedRunners)[i]->carried = false;
    carriedRunners->Clear();
}

// --- RoutineStepper ---

bool RoutineStepper::MoveNext()
{
    const int32_t entered = state;
    state = -1;
    switch (entered)
    {
    case 0:
        Current = Ref<System::Object>(SR::New<MirelEngine::WaitForEndOfFrame>());
        state = 1;
        return true;
    case 1:
        step = false;
        break;
    case 2:
        step = true;
        break;
    default:
        return false;
    }
    runner->Advance(step);
    if (!runner->CanRun())
    {
        runner->Stop();
        return false;
    }
    Ref<System::Object> value = runner->enumerator->get_Current();
    if (RoutineRunner::IsEngineYieldable(value))
    {
        Current = value;
        state = 2;
        return true;
    }
    if (InterfaceOf<IOperation>(value.GetObject()) != nullptr)
    {
        runner->Resume(false);
        return false;
    }
    runner->Fail(UnsupportedYield(value));
    return false;
}

void RoutineStepper::Reset()
{
    SR::Raise<System::NotSupportedException>();
}

} // namespace Tarnwell
