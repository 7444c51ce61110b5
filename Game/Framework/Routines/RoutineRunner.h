#pragma once

#include "Game/Framework/Routines/Operation.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Collections/ManagedStack.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"

// Owned routines: an enumerator stepped by a RoutineRunner, owned by a behaviour and carried by a
// host component's engine coroutines. A routine yields engine yield objects (waited for by the
// host's coroutine scheduler), operations (waited for through their Finished event, without any
// engine coroutine) or nested sequences (walked in place). Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// A parameterless reaction that a runner hands to its host.
using RoutineHostHandler = Mirel::ScriptRuntime::Delegate<void()>;

// Optional interface of a host that wants to hear of the routines it carries.
class IRoutineHost
{
    MIREL_INTERFACE(IRoutineHost, "Tarnwell", "IRoutineHost")
    virtual void Register(Ref<RoutineHostHandler> handler) = 0;
    virtual void Unregister(Ref<RoutineHostHandler> handler) = 0;
    MIREL_METHOD(Register)
    MIREL_METHOD(Unregister)

protected:
    ~IRoutineHost() = default;
};

class FlatteningEnumerator;

// Walks a routine with its nested sequences in place: a yielded enumerable or enumerator is walked
// before the routine goes on; the two sentinels are skipped; a pooled composite list walked to its
// end goes back to its pool.
class RoutineFlattener final : public System::Object
{
    MIREL_CLASS(RoutineFlattener, System::Object, "Tarnwell", "RoutineFlattener")

    using ObjectArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::Object>>;

    // The shared empty array (also the empty dependency set) and the enumerator over it.
    static Ref<ObjectArray> EmptyArray();
    static Ref<System::Collections::IEnumerator> EmptyEnumerator();
    static bool IsSentinel(const System::Object* value);

    static Ref<FlatteningEnumerator> Wrap(Ref<System::Collections::IEnumerator> enumerator);

    MIREL_STATIC_FIELD_F(Ref<ObjectArray>, emptyArray, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<System::Collections::IEnumerator>, emptyEnumerator, Mirel::ScriptRuntime::kFieldPrivate);
};

class FlatteningEnumerator final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_NESTED_CLASS(FlatteningEnumerator, System::Object, RoutineFlattener, "FlatteningEnumerator")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)

    using EnumeratorStack = System::Collections::Generic::Stack<Ref<System::Collections::IEnumerator>>;

    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return current; }
    // NotSupportedException: a walk cannot go back.
    void Reset() override;
    // Ends the walk, handing back to their pool the composite lists it had not walked to their end.
    void Abandon();
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)

    MIREL_FIELD_F(Ref<EnumeratorStack>, stack, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::Collections::IEnumerator>, walking, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::Object>, lastValue, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, state, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::Object>, current, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::Collections::IEnumerator>, root, Mirel::ScriptRuntime::kFieldPrivate);
    // The interface of walking, kept beside it so that a step makes no cast.
    System::Collections::IEnumerator* m_Walking = nullptr;

private:
    void Walk(Ref<System::Collections::IEnumerator> next);
};

class RoutineRunner final : public System::Object, public IOperation
{
    MIREL_CLASS(RoutineRunner, System::Object, "Tarnwell", "RoutineRunner")
    MIREL_IMPLEMENTS(IOperation)

    // The first step is taken before Start returns. A null host means the owner hosts the routine.
    // A null owner raises ArgumentNullException, a destroyed one ArgumentException.
    static Ref<RoutineRunner> Start(Ref<MirelEngine::Object> owner, Ref<System::Collections::IEnumerator> routine,
                                    Ref<MirelEngine::MonoBehaviour> host = nullptr);
    // The same for an enumerable sequence (arrays and lists included); a null one raises
    // NullReferenceException before any runner exists.
    static Ref<RoutineRunner> Start(Ref<MirelEngine::Object> owner, Ref<System::Object> sequence,
                                    Ref<MirelEngine::MonoBehaviour> host = nullptr);

    // Ends the routine Completed; nothing once it has ended.
    void Stop();
    // Logs the error with the owner as context, then ends the routine Failed while it runs.
    void Fail(Ref<System::Exception> error);
    bool CanRun();
    void Resume(bool step);
    void Advance(bool step);
    void OnNestedFinished(Ref<IOperation> operation);

    static bool IsEngineYieldable(const Ref<System::Object>& value);
    static bool IsCompletedOperation(const Ref<System::Object>& value);

    // Once a frame (the deferred call queue's update): ends Completed the routines waiting for the
    // engine whose host was destroyed or deactivated, as the engine stopped their stepper with it.
    static void EndUncarried();
    // Drops the watch without ending anything, for when the queue's updater goes.
    static void ForgetCarried();

    void add_Finished(Ref<FinishedHandler> handler) override { Finished += handler.Get(); }
    void remove_Finished(Ref<FinishedHandler> handler) override { Finished -= handler.Get(); }
    OperationState get_State() override { return State; }
    void set_State(OperationState value) { State = value; }
    Ref<System::Exception> get_Error() { return Error; }
    void set_Error(Ref<System::Exception> value) { Error = value; }
    Ref<MirelEngine::Object> get_Owner() { return Owner; }
    void set_Owner(Ref<MirelEngine::Object> value) { Owner = value; }
    // The routine's flattened enumerator.
    Ref<FlatteningEnumerator> get_Enumerator() { return enumerator; }

    MIREL_METHOD(Stop)
    MIREL_METHOD(Fail)
    MIREL_METHOD(CanRun)
    MIREL_METHOD(Resume)
    MIREL_METHOD(Advance)
    MIREL_METHOD(OnNestedFinished)
    MIREL_METHOD(add_Finished)
    MIREL_METHOD(remove_Finished)
    MIREL_METHOD(get_State)
    MIREL_METHOD(set_State)
    MIREL_METHOD(get_Error)
    MIREL_METHOD(set_Error)
    MIREL_METHOD(get_Owner)
    MIREL_METHOD(set_Owner)

    MIREL_FIELD_F(Ref<MirelEngine::MonoBehaviour>, host, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::GameObject>, hostObject, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<FlatteningEnumerator>, enumerator, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<IOperation>)>, Finished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(OperationState, State, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::Exception>, Error, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::Object>, Owner, Mirel::ScriptRuntime::kFieldPrivate);
    // The runner's two handlers, made once so that waiting allocates nothing after the first wait.
    MIREL_FIELD_F(Ref<FinishedHandler>, nestedFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RoutineHostHandler>, hostHandler, Mirel::ScriptRuntime::kFieldPrivate);
    // Waiting for the engine in a stepper on its host, and so among the carried runners.
    MIREL_FIELD_F(bool, carried, Mirel::ScriptRuntime::kFieldPrivate);

    using RunnerList = System::Collections::Generic::List<Ref<RoutineRunner>>;
    MIREL_STATIC_FIELD_F(Ref<RunnerList>, carriedRunners, Mirel::ScriptRuntime::kFieldPrivate);

private:
    void Construct(Ref<MirelEngine::Object> owner, Ref<System::Collections::IEnumerator> routine,
                   Ref<MirelEngine::MonoBehaviour> routineHost);
    Ref<FinishedHandler> NestedFinishedHandler();
    Ref<RoutineHostHandler> HostHandler();
    void End(OperationState state);
    void OnHostReaction();

    friend class RoutineStepper;
};

// The engine coroutine that carries a runner across engine yield objects: it first waits for the
// end of the frame, then for the routine's own yield object, and moves the routine at each later
// resumption; it ends when the routine waits for an operation again or cannot run.
class RoutineStepper final : public System::Object, public System::Collections::IEnumerator, public System::IDisposable
{
    MIREL_CLASS(RoutineStepper, System::Object, "Tarnwell", "RoutineStepper")
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    MIREL_IMPLEMENTS(System::IDisposable)

    bool MoveNext() override;
    Ref<System::Object> get_Current() override { return Current; }
    // NotSupportedException.
    void Reset() override;
    void Dispose() override { state = -1; }
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
    MIREL_METHOD(Dispose)

    MIREL_FIELD_F(bool, step, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, state, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::Object>, Current, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<RoutineRunner>, runner, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Tarnwell
