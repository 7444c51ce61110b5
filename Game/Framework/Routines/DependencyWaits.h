/*
 * Hand-written state machines that a runner advances through MoveNext: true means the wait goes
 * on, with a null current, and false means it is over. Each step marks the routine finished before
 * doing its work and returns to suspended only if it must wait again. The two waits look up their
 * target through the owner's Inject, one repeating the lookup until it succeeds and the other
 * polling the state of what it found. RetryRoutine polls operations through IResultOperation and
 * reports the outcome to a callback. The template members of InjectableBehaviour at the end create
 * the waits.
 */
#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Routines/Operation.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedInterlocked.h"

// Routines a dependency declaration can hold, so an injection waits until an object exists or has
// finished its own work; a routine that retries an operation; and small result holders. Routine
// objects are their own enumerator the first time; enumerating one again works on a fresh copy.
// Main thread only.
namespace Tarnwell
{

class IHasState
{
    MIREL_INTERFACE(IHasState, "Tarnwell", "IHasState")
    virtual OperationState get_State() = 0;
    MIREL_METHOD(get_State)

protected:
    // Protected and non-virtual: outside code cannot delete an object through this interface.
    ~IHasState() = default;
};

class IResultOperation
{
    MIREL_INTERFACE(IResultOperation, "Tarnwell", "IResultOperation")
    virtual bool get_IsDone() = 0;
    virtual bool get_Succeeded() = 0;
    virtual Ref<System::Object> get_Error() = 0;
    MIREL_METHOD(get_IsDone)
    MIREL_METHOD(get_Succeeded)
    MIREL_METHOD(get_Error)

protected:
    ~IResultOperation() = default;
};

namespace RoutineState
{
// GetEnumerator moves a wait from this value to kStart, which is how it tells the first
// enumeration from later ones.
inline constexpr int32_t kNotEnumerated = -2;
inline constexpr int32_t kStart = 0;
inline constexpr int32_t kSuspended = 1;
// Also holds while a step is executing, so a step that throws leaves the routine ended.
inline constexpr int32_t kFinished = -1;
} // namespace RoutineState

void WarnRetry(int32_t attempt, int32_t attempts);

// The members both waits share; Self is the concrete routine class.
#define TARNWELL_WAIT_ROUTINE_MEMBERS(Self)                                                                   \
    static Ref<Self> Make(Ref<InjectableBehaviour> waiter, Ref<System::String> argument)                     \
    {                                                                                                        \
        Ref<Self> made(Mirel::ScriptRuntime::New<Self>());                                                   \
        made->name = argument;                                                                               \
        made->nameArgument = argument;                                                                       \
        made->owner = waiter;                                                                                \
        return made;                                                                                         \
    }                                                                                                        \
    Ref<System::Collections::IEnumerator> GetEnumerator() override                                           \
    {                                                                                                        \
        if (System::Threading::Interlocked::CompareExchange(state, RoutineState::kStart,                     \
                                                            RoutineState::kNotEnumerated) ==                 \
            RoutineState::kNotEnumerated)                                                                    \
            return Ref<System::Collections::IEnumerator>::FromObject(this);                                  \
        return Ref<System::Collections::IEnumerator>::FromObject(Make(owner, nameArgument).Get());           \
    }                                                                                                        \
    Ref<System::Object> get_Current() override { return current; }                                          \
    void Reset() override { Mirel::ScriptRuntime::Raise<System::NotSupportedException>(); }                  \
    void Dispose() override { state = RoutineState::kFinished; }                                             \
    MIREL_METHOD(GetEnumerator)                                                                              \
    MIREL_METHOD(MoveNext)                                                                                   \
    MIREL_METHOD(get_Current)                                                                                \
    MIREL_METHOD(Reset)                                                                                      \
    MIREL_METHOD(Dispose)

// Waits, a frame at a time, until the owner's lookup finds a T.
template <class T>
class WaitForDependency final : public System::Object,
                                public System::Collections::IEnumerable,
                                public System::Collections::IEnumerator,
                                public System::IDisposable
{
    MIREL_GENERIC_CLASS(WaitForDependency, System::Object, "Tarnwell", "WaitForDependency", T)
    MIREL_IMPLEMENTS(System::Collections::IEnumerable)
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    MIREL_IMPLEMENTS(System::IDisposable)

    MIREL_FIELD(Ref<T>, found);
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(int32_t, state) = RoutineState::kNotEnumerated;
    MIREL_FIELD(Ref<System::Object>, current);
    // Copies made by GetEnumerator start from this field, while the lookup uses name.
    MIREL_FIELD(Ref<System::String>, nameArgument);
    MIREL_FIELD(Ref<InjectableBehaviour>, owner);

    // A wait stepped before GetEnumerator was called is still at kNotEnumerated, so it ends here
    // without a lookup. The first real step comes from kStart and the later ones from kSuspended,
    // and both do the same work.
    bool MoveNext() override
    {
        const int32_t from = state;
        // Written before the lookup: if Inject throws, a further step returns false instead of
        // searching again.
        state = RoutineState::kFinished;
        if (from != RoutineState::kStart && from != RoutineState::kSuspended)
            return false;
        // Runs again on each step, so an object that appears between two steps is found by the
        // later one.
        InjectableBehaviour::Inject<T>(owner, found, name, false, false);
        if (found.IsNull())
        {
            current = nullptr;
            state = RoutineState::kSuspended;
            return true;
        }
        return false;
    }
    TARNWELL_WAIT_ROUTINE_MEMBERS(WaitForDependency)
};

// Waits, a frame at a time, until the T found at the first step has completed or failed; ends at
// once when nothing is found or what is found has no state.
template <class T>
class WaitForCompletion final : public System::Object,
                                public System::Collections::IEnumerable,
                                public System::Collections::IEnumerator,
                                public System::IDisposable
{
    MIREL_GENERIC_CLASS(WaitForCompletion, System::Object, "Tarnwell", "WaitForCompletion", T)
    MIREL_IMPLEMENTS(System::Collections::IEnumerable)
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    MIREL_IMPLEMENTS(System::IDisposable)

    MIREL_FIELD(Ref<T>, found);
    MIREL_FIELD(Ref<System::String>, name);
    // The object in found seen through its state interface, kept so that later steps poll it
    // without another lookup or cast.
    MIREL_FIELD(Ref<IHasState>, foundState);
    MIREL_FIELD(int32_t, state) = RoutineState::kNotEnumerated;
    MIREL_FIELD(Ref<System::Object>, current);
    MIREL_FIELD(Ref<System::String>, nameArgument);
    MIREL_FIELD(Ref<InjectableBehaviour>, owner);

    // The lookup belongs to the first step alone. If the target does not exist yet at that moment,
    // the wait ends rather than waiting for it to appear; WaitForDependency covers that case.
    bool MoveNext() override
    {
        const int32_t from = state;
        state = RoutineState::kFinished;
        if (from == RoutineState::kStart)
        {
            InjectableBehaviour::Inject<T>(owner, found, name, false, false);
            // The cast gives null both when nothing was found and when the found object has no
            // IHasState, so one test ends the wait for either.
            foundState = Mirel::ScriptRuntime::RefCast<IHasState>(Ref<System::Object>(found.GetObject()));
            if (foundState.IsNull())
                return false;
        }
        else if (from != RoutineState::kSuspended)
            return false;
        // Failure ends the wait just as completion does, and MoveNext returns false for both, so
        // whoever needs the difference must read the state of found.
        const OperationState now = foundState->get_State();
        if (now != OperationState::Completed && now != OperationState::Failed)
        {
            current = nullptr;
            state = RoutineState::kSuspended;
            return true;
        }
        return false;
    }
    TARNWELL_WAIT_ROUTINE_MEMBERS(WaitForCompletion)
};

#undef TARNWELL_WAIT_ROUTINE_MEMBERS

// Starts an operation and waits for it, up to `attempts` times, then calls onSuccess or onFailure
// with the last operation. An attempt whose start gives no operation counts as failed.
template <class T>
class RetryRoutine final : public System::Object, public System::Collections::IEnumerator
{
    MIREL_GENERIC_CLASS(RetryRoutine, System::Object, "Tarnwell", "RetryRoutine", T)
    MIREL_IMPLEMENTS(System::Collections::IEnumerator)
    using Start = Mirel::ScriptRuntime::Delegate<Ref<T>()>;
    using Callback = Mirel::ScriptRuntime::Delegate<void(Ref<T>)>;

    MIREL_FIELD(int32_t, attempts) = 0;
    MIREL_FIELD(bool, succeeded) = false;
    MIREL_FIELD(Ref<T>, operation);
    // Counts from zero. Once every attempt is used it equals attempts, which is what makes
    // StartAttempt refuse.
    MIREL_FIELD(int32_t, attempt) = 0;
    MIREL_FIELD(Ref<Start>, start);
    MIREL_FIELD(Ref<Callback>, onSuccess);
    MIREL_FIELD(Ref<Callback>, onFailure);
    // Begins ready to run, unlike the waits: this class is an enumerator without GetEnumerator, so
    // nothing else would move it to kStart.
    MIREL_FIELD(int32_t, state) = RoutineState::kStart;
    MIREL_FIELD(Ref<System::Object>, current);

    // The count is not checked here; a count of zero or less raises from the first MoveNext.
    // Either callback may be null, but starter is invoked without a test and has to be set.
    static Ref<RetryRoutine> Make(int32_t attemptCount, Ref<Start> starter, Ref<Callback> success,
                                  Ref<Callback> failure)
    {
        Ref<RetryRoutine> made(Mirel::ScriptRuntime::New<RetryRoutine>());
        made->attempts = attemptCount;
        made->start = starter;
        made->onSuccess = success;
        made->onFailure = failure;
        return made;
    }

    bool MoveNext() override
    {
        const int32_t from = state;
        state = RoutineState::kFinished;
        if (from == RoutineState::kStart)
        {
            // The state already reads finished at this point, so stepping the routine again after
            // the exception returns false.
            if (attempts <= 0)
                Mirel::ScriptRuntime::Raise<System::ArgumentException>("A retry needs at least one attempt");
            succeeded = false;
            operation = nullptr;
            attempt = 0;
            if (!StartAttempt())
                return Finish(onFailure);
        }
        else if (from != RoutineState::kSuspended)
            return false;
        // An attempt that is already done is judged without waiting a frame, so one step can use
        // up several. With attempts 2 and both failing at once, attempt 0 fails and a warning
        // announces attempt 2 of 2, attempt 1 fails without a warning, attempt becomes 2, and
        // onFailure gets the second operation.
        for (;;)
        {
            // Null when the start gave nothing or gave an object without IResultOperation; both
            // tests below then fall through to the failure path.
            Ref<IResultOperation> result = AsResult();
            if (!result.IsNull() && !result->get_IsDone())
            {
                current = nullptr;
                state = RoutineState::kSuspended;
                return true;
            }
            if (!result.IsNull() && result->get_Succeeded())
            {
                succeeded = true;
                return Finish(onSuccess);
            }
            if (attempt + 1 < attempts)
                WarnRetry(attempt + 1, attempts);
            // Moves on after the last attempt too. StartAttempt then returns false before touching
            // operation, so onFailure receives the last one tried.
            ++attempt;
            if (!StartAttempt())
                return Finish(onFailure);
        }
    }
    Ref<System::Object> get_Current() override { return current; }
    void Reset() override { Mirel::ScriptRuntime::Raise<System::NotSupportedException>(); }
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)

private:
    // False once every attempt is used.
    bool StartAttempt()
    {
        if (attempt >= attempts)
            return false;
        // Each attempt asks the delegate again, and its result replaces the operation that failed.
        operation = start->Invoke();
        return true;
    }
    Ref<IResultOperation> AsResult()
    {
        return Mirel::ScriptRuntime::RefCast<IResultOperation>(Ref<System::Object>(operation.GetObject()));
    }
    // The callback runs inside the step that ends the routine, so an exception from it leaves
    // through MoveNext. It may receive a null operation on failure. The result is always false, so
    // MoveNext can return it directly as the end of the routine.
    bool Finish(const Ref<Callback>& callback)
    {
        state = RoutineState::kFinished;
        if (!callback.IsNull())
            callback->Invoke(operation);
        return false;
    }
};

// Finished and successful from the start.
template <class T>
class CompletedResult final : public System::Object, public IResultOperation
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(CompletedResult, System::Object, "Tarnwell", "CompletedResult", T)
    MIREL_IMPLEMENTS(IResultOperation)
    CompletedResult() = default;
    // Explicit, so a plain value does not turn into a finished result by implicit conversion.
    explicit CompletedResult(T value)
        : result(value)
    {
    }

    MIREL_FIELD(T, result) = T();

    T get_Result() { return result; }
    // Being done from the start, a result like this lets a RetryRoutine call onSuccess within its
    // first step, without a frame of waiting.
    bool get_IsDone() override { return true; }
    bool get_Succeeded() override { return true; }
    Ref<System::Object> get_Error() override { return nullptr; }
    MIREL_METHOD(get_Result)
    MIREL_METHOD(get_IsDone)
    MIREL_METHOD(get_Succeeded)
    MIREL_METHOD(get_Error)
};

// One value that another component fills in while its creator polls it.
template <class T>
class ResultBox final : public System::Object
{
    // There is no flag for "filled in": a stored value equal to T() looks the same as an empty
    // box. Whoever polls it needs a T whose real results differ from that default, such as a
    // non-null reference.
    MIREL_GENERIC_CLASS(ResultBox, System::Object, "Tarnwell", "ResultBox", T)
    MIREL_FIELD_F(T, Value, Mirel::ScriptRuntime::kFieldPublic) = T();
};

// Defined here because the body needs the complete wait class. The return type is deduced from the
// body, so code calling this must include this header. The routine holds a reference to the
// behaviour and looks nothing up until it is stepped.
template <class T>
auto InjectableBehaviour::AwaitDependency(Ref<System::String> name)
{
    return WaitForDependency<T>::Make(Ref<InjectableBehaviour>(this), name);
}

// T need not implement IHasState for this to compile, since the cast happens at run time; such a
// wait ends at its first step.
template <class T>
auto InjectableBehaviour::AwaitCompletion(Ref<System::String> name)
{
    return WaitForCompletion<T>::Make(Ref<InjectableBehaviour>(this), name);
}

} // namespace Tarnwell
