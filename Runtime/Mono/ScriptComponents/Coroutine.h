#pragma once

#include "Runtime/Mono/ScriptingApi.h"

#include <cstdint>

// Script coroutines: the record of one running coroutine and what it waits for.

class MonoBehaviour;

// One running coroutine of a script component: the managed enumerator (pinned by a GC handle), the
// method that made it, and what it waits for. Every party that will touch the record later holds
// one reference (a pending delayed call, a waiting coroutine, an operation's callback, the step
// under way); the record goes with the last one unless a managed MirelEngine.Coroutine still
// refers to it, whose finaliser then frees it. While it runs it is linked into its owner's list;
// stopping clears the owner, and a record without owner never steps again. Main thread.
struct Coroutine
{
    // What every step reads comes first, in one cache line.
    MonoBehaviour* behaviour = nullptr;
    ManagedObject* enumerator = nullptr;
    MethodRecord* current = nullptr;
    Coroutine* waiter = nullptr;
    int32_t refCount = 1;
    int32_t isReferencedByMono = 0;
    bool doneRunning = false;
    bool inList = false;
    // The enumerator is a script coroutine's (CoroutineEnumerator, a final class whose Current is
    // the value its last step yielded): a step resumes it in SetupCoroutine.InvokeMoveNext's frame
    // when that method is declared as one step of its enumerator, and reads Current without an
    // invocation. Cleared with the enumerator.
    bool isScriptCoroutine = false;
    // A script coroutine's frame, its enumerator's m_Frame: the step reaches it without loading the
    // enumerator first. Null for other enumerators, and cleared with the enumerator.
    void* coroutineFrame = nullptr;
    Coroutine* next = nullptr;
    Coroutine* previous = nullptr;
    ScriptingGCHandle handle = 0;
    MethodRecord* method = nullptr;
    MethodRecord* moveNext = nullptr;
    Coroutine* awaited = nullptr;
    void* asyncOperation = nullptr;
    // The managed MirelEngine.Coroutine that holds the record, while one does.
    ManagedObject* wrapper = nullptr;
    // A finished record that waits for its managed Coroutine to be collected is on one list, so
    // that the shut-down can free the records whose Coroutine is never collected.
    Coroutine* nextUncollected = nullptr;
    Coroutine* previousUncollected = nullptr;
    bool uncollected = false;

    bool IsInList() const { return inList; }
    // One step: MoveNext, then the yielded value decides when the next step runs.
    void Run();
    // Drops one reference; also the clean-up of every delayed call made for a coroutine.
    static void Release(Coroutine* record);
    // The managed Coroutine object that held the record was collected.
    static void Finalize(Coroutine* record);
};

// The waits that belong to other subsystems: asynchronous operations (loading) and downloads
// (networking). The player installs them; without them such values resume the coroutine next
// frame. The operation and download are the natives held by the yielded managed objects.
struct CoroutineWaitHooks
{
    using Continue = void (*)(Object* behaviour, void* record);
    using Cleanup = void (*)(void* record);

    bool (*operationIsDone)(void* operation) = nullptr;
    bool (*operationHasCallback)(void* operation) = nullptr;
    // All null clears the callback without running its clean-up.
    void (*operationSetCallback)(void* operation, Continue continueFunction, Object* behaviour, void* record,
                                 Cleanup cleanup) = nullptr;
    void (*operationRetain)(void* operation) = nullptr;
    void (*operationRelease)(void* operation) = nullptr;
    // Polls the download once a frame and continues the record when it is done; ending releases
    // the record through the clean-up.
    void (*downloadCallWhenDone)(void* download, Continue continueFunction, Object* behaviour, void* record,
                                 Cleanup cleanup) = nullptr;
    // The delayed call that polls downloads, cancelled with the behaviour's coroutines.
    void (*downloadPolling)(Object* behaviour, void* userData) = nullptr;
};
// The table must outlive its installation; null removes it.
void SetCoroutineWaitHooks(const CoroutineWaitHooks* hooks);

// Creates the record, links it and runs its first step. Null when the enumerator's class lacks
// MoveNext or Current, or when nothing will continue it (it finished or was dropped in that step).
Coroutine* CreateCoroutine(MonoBehaviour* behaviour, ManagedObject* enumerator, MethodRecord* method);
// At shut-down, once no behaviour is left: frees the finished records whose managed Coroutine was
// not collected, and detaches each from its Coroutine, whose later finalisation then finds none.
void FreeUncollectedCoroutineRecords();

// The managed MirelEngine.Coroutine for a record; null for null.
ManagedObject* WrapCoroutine(Coroutine* record);
// The record a managed MirelEngine.Coroutine holds, or null.
Coroutine* CoroutineFromManaged(ManagedObject* coroutine);

ManagedObject* StartCoroutineWithEnumerator(MonoBehaviour& behaviour, ManagedObject* enumerator);
ManagedObject* StartCoroutineByName(MonoBehaviour& behaviour, const char* methodName, ManagedObject* argument);

// Stopping cancels the pending continuations, then takes the record out of the owner's list.
void StopCoroutineByName(MonoBehaviour& behaviour, const char* methodName);
void StopCoroutineByEnumerator(MonoBehaviour& behaviour, ManagedObject* enumerator);
void StopCoroutineByRecord(MonoBehaviour& behaviour, Coroutine* record);
void StopAllCoroutines(MonoBehaviour& behaviour);

// Calls of the behaviour's parameterless methods by name after a time, once (rate 0) or every rate
// seconds. A rate that is neither 0 nor above 0.00001 raises MirelException and schedules nothing.
void InvokeDelayed(MonoBehaviour& behaviour, const char* methodName, float time, float repeatRate);
void CancelInvoke(MonoBehaviour& behaviour, const char* methodName);
void CancelInvokeAll(MonoBehaviour& behaviour);
bool IsInvoking(MonoBehaviour& behaviour);
bool IsInvokingName(MonoBehaviour& behaviour, const char* methodName);
