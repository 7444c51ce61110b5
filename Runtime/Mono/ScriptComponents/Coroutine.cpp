/*
 * Runs script coroutines as reference-counted records, and schedules calls of methods by name
 * through the same delayed-call manager. Starting a coroutine creates a record, puts it at the
 * head of its owner's list and steps it at once; a step calls MoveNext and turns the yielded value
 * into the next continuation, which comes back through ContinueCoroutine. A continuation is
 * registered with a reference already counted for it, and its clean-up, Release, drops that
 * reference. Stopping first cancels pending continuations and then detaches the record still found
 * in the list. The owner lists, the wait hooks and the list of uncollected records are shared
 * without locks, so everything here belongs on the main thread.
 */
#include "Runtime/Mono/ScriptComponents/Coroutine.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Utilities/StringUtility.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
using System::Runtime::CompilerServices::CoroutineEnumerator;

// The first field of a managed object lies right after its 16-byte header.
constexpr size_t kFirstFieldOffset = 16;

// The function LogLine below hides this enum's name, so only the enumerators are used; they are
// passed as the line argument of the log call.
enum LogLine : int
{
    kLineContinueFailure = 65,
    kLineAlreadyWaiting = 364,
    kLineOperationYielded = 404,
    kLineFinalizeInList = 151,
    kLineCouldNotStart = 674,
    kLineInactive = 737,
    kLineNamedInactive = 877,
    kLineNamedMissing = 884,
};

constexpr uint32_t kNextFrame = DelayedCallMode::Frame | DelayedCallMode::NextFrame;
constexpr uint32_t kInvokeMode = DelayedCallMode::FixedStep | DelayedCallMode::Frame;

// Borrowed, not owned. Null until hooks are installed, so each use tests it first.
const CoroutineWaitHooks* s_WaitHooks = nullptr;

void LogLine(const core::string& text, int line, uint32_t mode, InstanceID instanceID)
{
    LogMessage(text.c_str(), 0, "", line, mode, instanceID, 0, 0);
}

// Reinterprets the bytes right after the header with no type or null check: the caller must know
// that the first field really is a T and that the object is not null.
template <class T>
T& FirstField(ManagedObject* object)
{
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + kFirstFieldOffset);
}

struct EnumeratorMethods
{
    RuntimeClass* enumeratorClass = nullptr;
    MethodRecord* moveNext = nullptr;
    MethodRecord* current = nullptr;
};

// Prefers the classes the manager has already resolved. Without them it searches by name, and
// since the result is not stored, that search is repeated on each call.
EnumeratorMethods GetEnumeratorMethods()
{
    EnumeratorMethods methods;
    if (MonoManager* manager = GetMonoManager())
    {
        const CoreScriptingClasses& core = manager->GetCoreScriptingClasses();
        methods = {core.iEnumerator, core.iEnumeratorMoveNext, core.iEnumeratorCurrent};
    }
    if (methods.enumeratorClass == nullptr)
    {
        methods.enumeratorClass = FindClassInAssemblies("System.Collections", "IEnumerator");
        methods.moveNext = FindMethodByName(methods.enumeratorClass, "MoveNext", 0, 0);
        methods.current = FindMethodByName(methods.enumeratorClass, "get_Current", 0, 0);
    }
    return methods;
}

// New records go to the head, so a walk of the list meets the most recently started coroutine
// first.
void Link(Coroutine& record, MonoBehaviour& behaviour)
{
    Coroutine*& head = behaviour.GetCoroutineListHead();
    record.previous = nullptr;
    record.next = head;
    if (head != nullptr)
        head->previous = &record;
    head = &record;
    record.inList = true;
}

void Unlink(Coroutine& record)
{
    if (!record.inList)
        return;
    // A record without a predecessor is the head, and the head can only be moved on through the
    // owner. Unlinking must therefore happen while behaviour is still set, or the list would keep
    // pointing at this record.
    if (record.previous != nullptr)
        record.previous->next = record.next;
    else if (record.behaviour != nullptr)
        record.behaviour->GetCoroutineListHead() = record.next;
    if (record.next != nullptr)
        record.next->previous = record.previous;
    record.next = nullptr;
    record.previous = nullptr;
    record.inList = false;
}

// Steps the record when its owner is the object (defined after the step).
void ContinueCoroutine(Object* object, void* userData);

void ReleaseCallback(void* userData)
{
    Coroutine::Release(static_cast<Coroutine*>(userData));
}

// The caller must already have added the reference that this call's clean-up drops, and the record
// must still have an owner. The owner is passed by instance id, not by pointer.
void ScheduleContinuation(Coroutine& record, uint32_t mode, float time)
{
    ScheduleDelayedCall(&ContinueCoroutine, record.behaviour->GetInstanceID(), &record, &ReleaseCallback, mode, time, 0.0f);
}

// The continuation with mode 10 and time 0, on the delayed-call manager's inline road.
void ScheduleNextFrameContinuation(Coroutine& record)
{
    GetDelayedCallManager().ScheduleNextFrame(&ContinueCoroutine, record.behaviour->GetInstanceID(), &record,
                                              &ReleaseCallback);
}

// Dispatch on a yielded value other than null, apart from the step: null, which every waiting
// frame of a coroutine yields, takes the step's own short road.
[[gnu::noinline]] void HandleYieldedObject(Coroutine& record, ManagedObject* value)
{
    const InstanceID ownerID = record.behaviour->GetInstanceID();
    RuntimeClass* klass = ScriptingObjectGetClass(value);
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // A common class that was not found is null and matches nothing. The tests below run in order
    // and the first match wins.
    auto is = [klass](RuntimeClass* base) { return base != nullptr && ScriptingClassIsSubclassOf(klass, base); };
    if (is(common.waitForSeconds))
    {
        ++record.refCount;
        ScheduleContinuation(record, kNextFrame, FirstField<float>(value));
    }
    else if (is(common.waitForFixedUpdate))
    {
        ++record.refCount;
        ScheduleContinuation(record, DelayedCallMode::FixedStep, 0.0f);
    }
    else if (is(common.waitForEndOfFrame))
    {
        ++record.refCount;
        ScheduleContinuation(record, DelayedCallMode::EndOfFrame, -1.0f);
    }
    else if (is(GetEnumeratorMethods().enumeratorClass))
    {
        // Counted before the nested coroutine is created, because its first step runs script code
        // inside CreateCoroutine, which may stop this record and drop other references to it.
        ++record.refCount;
        // Null means the nested coroutine will not continue, for instance because it finished in
        // its first step, so this one resumes next frame. If that step also stopped this record,
        // there is no owner to schedule for and the new reference is simply given back.
        if (Coroutine* nested = CreateCoroutine(record.behaviour, value, nullptr))
        {
            nested->waiter = &record;
            record.awaited = nested;
        }
        else if (record.behaviour != nullptr)
            ScheduleNextFrameContinuation(record);
        else
            Coroutine::Release(&record);
    }
    else if (is(common.coroutine))
    {
        // A finished coroutine is not waited for: this record steps again at once, inside the
        // current call. That works because the step under way has already dropped its own
        // reference while another holder still keeps the record alive.
        Coroutine* other = FirstField<Coroutine*>(value);
        if (other == nullptr || other->doneRunning)
            ContinueCoroutine(record.behaviour, &record);
        else if (other->waiter != nullptr)
            LogLine("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait "
                    "for another coroutine!",
                    kLineAlreadyWaiting, kLogLog, ownerID);
        else
        {
            ++record.refCount;
            other->waiter = &record;
            record.awaited = other;
        }
    }
    else if (is(common.www))
    {
        void* download = FirstField<void*>(value);
        // With no native download behind the object, nothing is scheduled and no reference is
        // taken, so this yield does not resume the coroutine.
        if (download == nullptr)
            return;
        ++record.refCount;
        if (s_WaitHooks != nullptr && s_WaitHooks->downloadCallWhenDone != nullptr)
            s_WaitHooks->downloadCallWhenDone(download, &ContinueCoroutine, record.behaviour, &record, &ReleaseCallback);
        else
            ScheduleNextFrameContinuation(record);
    }
    else if (is(common.asyncOperation))
    {
        ++record.refCount;
        void* operation = FirstField<void*>(value);
        const CoroutineWaitHooks* hooks = s_WaitHooks;
        // An operation that is already done would have no completion left to wait for, so the
        // coroutine goes on next frame. The same happens when there is no native operation or no
        // hooks.
        if (operation == nullptr || hooks == nullptr || hooks->operationIsDone(operation))
        {
            ScheduleNextFrameContinuation(record);
            return;
        }
        // An operation holds one callback. Setting a second would replace the first coroutine's
        // continuation together with the reference it carries.
        if (hooks->operationHasCallback(operation))
        {
            LogLine("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                    "operation can only be yielded once.",
                    kLineOperationYielded, kLogError, 0);
            ScheduleNextFrameContinuation(record);
            return;
        }
        hooks->operationSetCallback(operation, &ContinueCoroutine, record.behaviour, &record, &ReleaseCallback);
        // The record retains one operation at a time, so the one from an earlier yield is released
        // before the field is overwritten.
        if (record.asyncOperation != nullptr)
            hooks->operationRelease(record.asyncOperation);
        record.asyncOperation = operation;
        hooks->operationRetain(operation);
    }
    else
    {
        ++record.refCount;
        ScheduleNextFrameContinuation(record);
    }
}

// A step's invocation, the runtime's road (RuntimeApiInvokeMethodInline) written out, since every
// coroutine steps every frame: an exception is logged with the owner's id and sets raised.
[[gnu::always_inline]] inline ManagedObject* InvokeStep(const MethodRecord* method, ManagedObject* target,
                                                        void** arguments, InstanceID ownerID, bool& raised)
{
    // Without an invoker, or with an instance method and no target, the direct call below is
    // impossible; the general invocation handles these cases and hands the exception back as an
    // object.
    if (method->invoker == nullptr || (target == nullptr && method->IsInstance())) [[unlikely]]
    {
        ManagedObject* exception = nullptr;
        ManagedObject* result = ScriptingInvokeMethod(method, target, arguments, &exception);
        if (exception != nullptr)
        {
            LogScriptingException(exception, ownerID, "");
            raised = true;
        }
        return result;
    }
    // Declared outside the try block so that it is still alive in the handler, which passes it to
    // the logging.
    Mirel::ScriptRuntime::ManagedFrame frame(method);
    try
    {
        return method->invoker(method, target, arguments);
    }
    catch (...)
    {
        LogCaughtScriptingException(frame, ownerID);
        raised = true;
    }
    return nullptr;
}

// The finished records that wait for their managed Coroutine's finalisation; main thread.
Coroutine* s_UncollectedHead = nullptr;

// The list is doubly linked so that the finalisation of one managed object can take its record out
// without a search.
void AddUncollected(Coroutine& record)
{
    record.uncollected = true;
    record.previousUncollected = nullptr;
    record.nextUncollected = s_UncollectedHead;
    if (s_UncollectedHead != nullptr)
        s_UncollectedHead->previousUncollected = &record;
    s_UncollectedHead = &record;
}

void RemoveUncollected(Coroutine& record)
{
    if (!record.uncollected)
        return;
    if (record.previousUncollected != nullptr)
        record.previousUncollected->nextUncollected = record.nextUncollected;
    else
        s_UncollectedHead = record.nextUncollected;
    if (record.nextUncollected != nullptr)
        record.nextUncollected->previousUncollected = record.previousUncollected;
    record.nextUncollected = nullptr;
    record.previousUncollected = nullptr;
    record.uncollected = false;
}

// The record must leave the uncollected list before its memory goes, or the shut-down walk would
// reach freed memory. For a record that was never on the list the removal does nothing.
void DeleteRecord(Coroutine* record)
{
    RemoveUncollected(*record);
    MIREL_DELETE(record, kMemScriptManager);
}

// Takes the record out of its owner's control: no later continuation steps it again.
void StopRecord(Coroutine& record)
{
    // Comes before the owner is cleared, since Unlink needs the owner to move the list head.
    Unlink(record);
    record.behaviour = nullptr;
    // The awaited coroutine keeps running; it only loses its waiter. The reference released here
    // is the one taken when the wait began, and it may be the last, so the record must not be
    // touched afterwards.
    if (Coroutine* awaited = record.awaited)
    {
        awaited->waiter = nullptr;
        record.awaited = nullptr;
        Coroutine::Release(&record);
    }
    else if (void* operation = record.asyncOperation)
    {
        // The operation's callback holds the reference released here: cleared first, so that
        // the operation's completion cannot release it a second time.
        if (s_WaitHooks != nullptr)
        {
            s_WaitHooks->operationSetCallback(operation, nullptr, nullptr, nullptr, nullptr);
            s_WaitHooks->operationRelease(operation);
        }
        record.asyncOperation = nullptr;
        Coroutine::Release(&record);
    }
}

// Meant for entries whose function is ContinueCoroutine, as only their user data is a record.
// Coroutines started from an enumerator, and nested ones, have no method and never match a name.
bool IsContinuationOfMethod(void* entryUserData, void* callerData)
{
    const Coroutine* record = static_cast<const Coroutine*>(entryUserData);
    return record->method != nullptr &&
           std::strcmp(ScriptingMethodGetName(record->method), static_cast<const char*>(callerData)) == 0;
}

bool IsContinuationOfEnumerator(void* entryUserData, void* callerData)
{
    return static_cast<const Coroutine*>(entryUserData)->enumerator == callerData;
}

bool IsContinuationOfRecord(void* entryUserData, void* callerData)
{
    return entryUserData == callerData;
}

// The user data is the entry's own copy of the method name, freed by FreeInvokeName. A behaviour
// without a managed instance is skipped, as there is nothing to call the method on.
void InvokeCallback(Object* object, void* userData)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
    if (behaviour.GetInstance() != nullptr)
        behaviour.CallMethodByName(static_cast<const char*>(userData));
}

void FreeInvokeName(void* userData)
{
    FreeWithLabel(userData, kMemScriptManager);
}

bool SameInvokeName(void* entryUserData, void* callerData)
{
    return std::strcmp(static_cast<const char*>(entryUserData), static_cast<const char*>(callerData)) == 0;
}

bool IsActive(MonoBehaviour& behaviour)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace

void SetCoroutineWaitHooks(const CoroutineWaitHooks* hooks)
{
    s_WaitHooks = hooks;
}

namespace
{
// What follows MoveNext in a step, apart from the road of a script coroutine that yielded null:
// the step's reference is dropped (when it was the last one, the record goes with it), then the
// end, the waiter and Current's value are handled.
[[gnu::noinline]] void FinishStep(Coroutine& record, int32_t noted, bool more, bool raised, InstanceID ownerID)
{
    // noted is the count with this step's reference still included. With 2, another holder remains
    // and the count becomes 1; with 1, this was the last reference and Release may delete the
    // record, which is why nothing below reads it in that case.
    if (noted > 1) [[likely]]
        record.refCount = noted - 1;
    else
        Coroutine::Release(&record);
    // After an exception no continuation is made. Once the remaining references go, Release ends
    // the record and lets go of its waiter without running it.
    if (noted == 1 || raised)
        return;
    if (!more)
    {
        if (Coroutine* waiting = record.waiter)
        {
            // Both links are cleared before the waiter runs, because its step may start a new wait
            // and set awaited again. For a waiter with count 1 that yields null: its step makes it
            // 2 and leaves it there for the new delayed call, then the release below drops the old
            // wait's reference and 1 remains.
            waiting->awaited = nullptr;
            record.waiter = nullptr;
            if (waiting->behaviour != nullptr)
                waiting->Run();
            Coroutine::Release(waiting);
        }
        return;
    }
    // The coroutine was stopped from within its own MoveNext, so the value it yielded no longer
    // matters.
    if (record.behaviour == nullptr)
        return;
    ManagedObject* value;
    if (record.isScriptCoroutine)
        value = static_cast<CoroutineEnumerator*>(record.enumerator)->ReadCurrent().GetObject();
    else
    {
        // Current takes no arguments: invoked directly, as the per-frame messages are.
        value = InvokeStep(record.current, record.enumerator, nullptr, ownerID, raised);
        // Reading Current runs script code as well, and that code may throw or stop this
        // coroutine.
        if (raised || record.behaviour == nullptr)
            return;
    }
    if (value != nullptr)
    {
        HandleYieldedObject(record, value);
        return;
    }
    ++record.refCount;
    ScheduleNextFrameContinuation(record);
}

// One step: Coroutine::Run, and inline in the continue function, through which a frame's resumes
// all come. The owner's id (0 without an owner) goes with the exceptions the step logs.
[[gnu::always_inline]] inline void StepRecord(Coroutine& record, InstanceID ownerID)
{
    // Keeps the record alive during MoveNext, where script code may stop the coroutine and so drop
    // the other references.
    ++record.refCount;
    bool more = false;
    bool raised = false;
    // Without this method nothing is invoked and more stays false, so the step is treated as the
    // coroutine's end and a waiter is resumed.
    if (MethodRecord* moveNextStep = GetCommonScriptingClasses().setupCoroutine_InvokeMoveNext)
    {
        if (moveNextStep->stepsEnumerator && record.isScriptCoroutine) [[likely]]
        {
            // SetupCoroutine.InvokeMoveNext's body is one step of the enumerator, and the address of
            // the result is this step's: the script coroutine resumes in that method's managed
            // frame, its exception logged as the invocation would log it.
            Mirel::ScriptRuntime::ManagedFrame frame(moveNextStep);
            try
            {
                more = static_cast<CoroutineEnumerator*>(record.enumerator)->ResumeFrame(record.coroutineFrame);
            }
            catch (...)
            {
                LogCaughtScriptingException(frame, ownerID);
                raised = true;
            }
        }
        else
        {
            // SetupCoroutine.InvokeMoveNext (enumerator, address of the result), with the argument
            // block that ScriptingArguments' AddObject and AddIntPtr build: the object itself, then
            // the address of the pointer's value.
            void* resultAddress = &more;
            void* arguments[] = {record.enumerator, &resultAddress};
            InvokeStep(moveNextStep, nullptr, arguments, ownerID, raised);
        }
    }
    // Read after MoveNext, so that it shows the references dropped while the script ran. A first
    // step normally sees 2 here, the creator's and its own; 1 means only the step still holds the
    // record.
    const int32_t noted = record.refCount;
    // The road every waiting frame of a script coroutine takes: it yielded null, its value read
    // without an invocation, so nothing runs between MoveNext and the continuation. The step's
    // reference is then the continuation's, as dropping one and adding one would leave it.
    if (noted > 1 && !raised && more && record.behaviour != nullptr && record.isScriptCoroutine) [[likely]]
    {
        if (static_cast<CoroutineEnumerator*>(record.enumerator)->ReadCurrent().GetObject() == nullptr) [[likely]]
        {
            GetDelayedCallManager().ScheduleNextFrame(&ContinueCoroutine, record.behaviour->GetInstanceID(),
                                                      &record, &ReleaseCallback);
            return;
        }
    }
    FinishStep(record, noted, more, raised, ownerID);
}

// The continue function's other answers, apart from its road: a record continued for an object
// other than its owner.
[[gnu::noinline, gnu::cold]] void ContinueForOtherObject(Coroutine& record, Object* object)
{
    if (record.behaviour == object)
        record.Run();
    else if (record.behaviour != nullptr)
        LogLine("Coroutine continue failure", kLineContinueFailure, kLogError, 0);
    // A stopped record has no owner: its late continuation does nothing.
}

void ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* record = static_cast<Coroutine*>(userData);
    // The record is compared with the object the call arrived for before it is stepped, since the
    // owner may have been cleared after the continuation was registered.
    if (record->behaviour != object || object == nullptr) [[unlikely]]
    {
        ContinueForOtherObject(*record, object);
        return;
    }
    StepRecord(*record, object->GetInstanceID());
}
} // namespace

void Coroutine::Run()
{
    StepRecord(*this, behaviour != nullptr ? behaviour->GetInstanceID() : 0);
}

// At zero the record is taken apart in order: links to other coroutines, the owner's list, the
// operation, then the handle that keeps the enumerator alive. What remains is deleted, or parked
// while a managed object still points at it.
void Coroutine::Release(Coroutine* record)
{
    if (--record->refCount > 0)
        return;
    // A managed object may still hold this record; a coroutine that yields it later sees the flag
    // and continues at once instead of waiting forever.
    record->doneRunning = true;
    // A normal end has already resumed and cleared the waiter in FinishStep. One still set here
    // loses its wait without being run, and if that was its last reference it is released in turn,
    // along a whole chain of waiters.
    if (Coroutine* waiting = record->waiter)
    {
        record->waiter = nullptr;
        waiting->awaited = nullptr;
        Release(waiting);
    }
    if (Coroutine* awaited = record->awaited)
    {
        awaited->waiter = nullptr;
        record->awaited = nullptr;
    }
    // Must come while behaviour is still set and before the record can be deleted.
    Unlink(*record);
    if (void* operation = record->asyncOperation)
    {
        if (s_WaitHooks != nullptr)
        {
            s_WaitHooks->operationSetCallback(operation, nullptr, nullptr, nullptr, nullptr);
            s_WaitHooks->operationRelease(operation);
        }
        record->asyncOperation = nullptr;
    }
    ScriptingGCHandleFree(record->handle);
    record->handle = 0;
    record->enumerator = nullptr;
    record->isScriptCoroutine = false;
    record->coroutineFrame = nullptr;
    if (record->isReferencedByMono == 0)
        DeleteRecord(record);
    else if (!record->uncollected)
        AddUncollected(*record);
}

void Coroutine::Finalize(Coroutine* record)
{
    if (record == nullptr || record->isReferencedByMono == 0)
        return;
    record->wrapper = nullptr;
    // Still running: only the flag is cleared, so the last Release deletes the record instead of
    // parking it. At count 0 the record was parked already and is deleted here.
    if (record->refCount > 0)
    {
        record->isReferencedByMono = 0;
        return;
    }
    if (record->IsInList())
    {
        // Deleting a linked record would leave its owner's list pointing at freed memory.
        LogLine("coroutine->IsInList()", kLineFinalizeInList, kLogError, 0);
        Unlink(*record);
    }
    DeleteRecord(record);
}

Coroutine* CreateCoroutine(MonoBehaviour* behaviour, ManagedObject* enumerator, MethodRecord* method)
{
    const EnumeratorMethods methods = GetEnumeratorMethods();
    // Resolves the interface's methods to the implementations of this enumerator's class; a null
    // from either lookup means it cannot be stepped.
    MethodRecord* moveNext =
        methods.moveNext != nullptr ? ScriptingObjectGetVirtualMethod(enumerator, methods.moveNext) : nullptr;
    MethodRecord* current =
        methods.current != nullptr ? ScriptingObjectGetVirtualMethod(enumerator, methods.current) : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const InstanceID ownerID = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
        if (method != nullptr)
            LogLine(FormatString("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method)), kLineCouldNotStart,
                    kLogLog, ownerID);
        else
            LogLine("Coroutine couldn't be started!", kLineCouldNotStart, kLogLog, ownerID);
        return nullptr;
    }

    Coroutine* record = MIREL_NEW(Coroutine, kMemScriptManager);
    record->enumerator = enumerator;
    record->handle = ScriptingGCHandleNew(enumerator);
    record->method = method;
    record->moveNext = moveNext;
    record->current = current;
    // An exact class comparison, because the static casts in the step depend on it.
    record->isScriptCoroutine = ScriptingObjectGetClass(enumerator) == CoroutineEnumerator::StaticClass();
    if (record->isScriptCoroutine)
        record->coroutineFrame = static_cast<CoroutineEnumerator*>(enumerator)->m_Frame;
    record->behaviour = behaviour;
    Link(*record, *behaviour);

    record->Run();
    // Read before the creator's reference is dropped, as that may delete the record. If the first
    // step yields null, the count goes from 1 to 2 and stays there, so the record is returned with
    // 1 left. If it finishes, the count is back at 1, the release deletes the record and null is
    // returned.
    const int32_t count = record->refCount;
    Coroutine::Release(record);
    return count < 2 ? nullptr : record;
}

ManagedObject* WrapCoroutine(Coroutine* record)
{
    if (record == nullptr)
        return nullptr;
    RuntimeClass* klass = GetCommonScriptingClasses().coroutine;
    ManagedObject* managed = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    // Failing to make the managed object does not stop the coroutine; the caller merely gets no
    // object for it.
    if (managed == nullptr)
        return nullptr;
    // From here on a finished record is parked for Finalize instead of deleted, because the
    // managed object stores its raw address.
    record->isReferencedByMono = 1;
    record->wrapper = managed;
    FirstField<Coroutine*>(managed) = record;
    return managed;
}

void FreeUncollectedCoroutineRecords()
{
    // Deleting takes the record off the list and moves the head on, which is what ends the loop.
    while (Coroutine* record = s_UncollectedHead)
    {
        if (record->wrapper != nullptr)
            FirstField<Coroutine*>(record->wrapper) = nullptr;
        DeleteRecord(record);
    }
}

Coroutine* CoroutineFromManaged(ManagedObject* coroutine)
{
    return coroutine != nullptr ? FirstField<Coroutine*>(coroutine) : nullptr;
}

ManagedObject* StartCoroutineWithEnumerator(MonoBehaviour& behaviour, ManagedObject* enumerator)
{
    if (!IsActive(behaviour))
    {
        LogLine(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", behaviour.GetName()),
                kLineInactive, kLogError, behaviour.GetInstanceID());
        return nullptr;
    }
    return WrapCoroutine(CreateCoroutine(&behaviour, enumerator, nullptr));
}

ManagedObject* StartCoroutineByName(MonoBehaviour& behaviour, const char* methodName, ManagedObject* argument)
{
    if (!IsActive(behaviour))
    {
        LogLine(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", methodName,
                       behaviour.GetName()),
                kLineNamedInactive, kLogError, behaviour.GetInstanceID());
        return nullptr;
    }
    MethodRecord* method = behaviour.FindMethod(methodName);
    if (method == nullptr)
    {
        LogLine(FormatString("Coroutine '%s' couldn't be started!", methodName), kLineNamedMissing, kLogError,
                behaviour.GetInstanceID());
        return nullptr;
    }
    return WrapCoroutine(behaviour.CallMethodMaybeCoroutine(method, argument));
}

void StopCoroutineByName(MonoBehaviour& behaviour, const char* methodName)
{
    // Cancelling comes first, and its clean-ups may already release records that were waiting for
    // time or a frame. The walk below then finds one that is still linked, such as a record
    // waiting for another coroutine or an operation.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCalls(behaviour.GetInstanceID(), &ContinueCoroutine, &IsContinuationOfMethod,
                             const_cast<char*>(methodName));
    for (Coroutine* record = behaviour.GetCoroutineListHead(); record != nullptr; record = record->next)
    {
        if (record->method != nullptr && std::strcmp(ScriptingMethodGetName(record->method), methodName) == 0)
        {
            // Stopping clears the record's next pointer and may delete it, so the walk cannot go
            // on from here. With several matches left in the list, the most recently started one
            // is stopped.
            StopRecord(*record);
            return;
        }
    }
}

void StopCoroutineByEnumerator(MonoBehaviour& behaviour, ManagedObject* enumerator)
{
    if (enumerator == nullptr)
        return;
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCalls(behaviour.GetInstanceID(), &ContinueCoroutine, &IsContinuationOfEnumerator, enumerator);
    for (Coroutine* record = behaviour.GetCoroutineListHead(); record != nullptr; record = record->next)
    {
        // Compares identity, so the caller must pass the same enumerator object that the coroutine
        // was started with.
        if (record->enumerator == enumerator)
        {
            StopRecord(*record);
            return;
        }
    }
}

void StopCoroutineByRecord(MonoBehaviour& behaviour, Coroutine* record)
{
    if (record == nullptr)
        return;
    // The cancelled continuations may release the record; it is looked up in the list afterwards.
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCalls(behaviour.GetInstanceID(), &ContinueCoroutine, &IsContinuationOfRecord, record);
    for (Coroutine* running = behaviour.GetCoroutineListHead(); running != nullptr; running = running->next)
    {
        // The pointer is only compared, because the record may be gone by now. A record that
        // belongs to another behaviour is not in this list and is left alone.
        if (running == record)
        {
            StopRecord(*running);
            return;
        }
    }
}

void StopAllCoroutines(MonoBehaviour& behaviour)
{
    if (behaviour.GetCoroutineListHead() == nullptr)
        return;
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
    {
        // Without a polling function ContinueCoroutine is passed twice, so the call then matches
        // continuations only.
        DelayedCallback polling = s_WaitHooks != nullptr && s_WaitHooks->downloadPolling != nullptr
                                      ? s_WaitHooks->downloadPolling
                                      : &ContinueCoroutine;
        delayed->CancelCallsEither(behaviour.GetInstanceID(), &ContinueCoroutine, polling);
    }
    // Each stop unlinks the head, so the head is read afresh every time instead of following next
    // pointers that have been cleared.
    while (Coroutine* record = behaviour.GetCoroutineListHead())
        StopRecord(*record);
}

void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float time, float repeatRate)
{
    // Written as a negated test so that NaN is rejected along with negative rates. For example 0
    // and 0.5 pass, while 0.000001 raises.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseMirelException("Invoke repeat rate has to be larger than 0.00001F)");
    const size_t length = std::strlen(methodName);
    // The scheduled call can outlive the caller's string, so it gets its own copy, terminator
    // included, which FreeInvokeName frees under the same memory label.
    char* copy = static_cast<char*>(MallocWithLabel(length + 1, kMemScriptManager, 16, __FILE__, __LINE__));
    std::memcpy(copy, methodName, length + 1);
    ScheduleDelayedCall(&InvokeCallback, behaviour.GetInstanceID(), copy, &FreeInvokeName, kInvokeMode, time, repeatRate);
}

void CancelInvoke(MonoBehaviour& behaviour, const char* methodName)
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCalls(behaviour.GetInstanceID(), &InvokeCallback, &SameInvokeName, const_cast<char*>(methodName));
}

void CancelInvokeAll(MonoBehaviour& behaviour)
{
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->CancelCalls(behaviour.GetInstanceID(), &InvokeCallback);
}

bool IsInvoking(MonoBehaviour& behaviour)
{
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    // Matches InvokeCallback only, so pending coroutine continuations do not count. Without a
    // manager the answer is false.
    return delayed != nullptr && delayed->IsScheduled(behaviour.GetInstanceID(), &InvokeCallback);
}

bool IsInvokingName(MonoBehaviour& behaviour, const char* methodName)
{
    DelayedCallManager* delayed = GetDelayedCallManagerPtr();
    return delayed != nullptr && delayed->IsScheduled(behaviour.GetInstanceID(), &InvokeCallback, &SameInvokeName,
                                                      const_cast<char*>(methodName));
}
