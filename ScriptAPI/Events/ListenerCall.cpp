/*
 * Runs an event's listeners in order and decides which of them a removal matches. Adding, removing
 * or clearing edits only the persistent or run-time list and raises m_NeedsUpdate; the next Invoke
 * merges both into the executing list and walks it. A parameterless call asks AllowInvoke before
 * running its delegate, so a listener on a destroyed engine object is skipped without an error.
 * Matching goes through LastInvocationEntry, so a combined delegate is compared by its last entry
 * alone.
 */
#include "ScriptAPI/Events/ListenerCall.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdio>
#include <cstdlib>

namespace MirelEngine
{
using Mirel::ScriptRuntime::MethodRecord;
using Mirel::ScriptRuntime::Raise;
using Mirel::ScriptRuntime::RuntimeClass;

System::Delegate* LastInvocationEntry(System::Delegate* action)
{
    if (action == nullptr)
        return nullptr;
    if (Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(action->GetRuntimeClass(), System::MulticastDelegate::StaticClass(),
                                                          false))
    {
        auto* multicast = static_cast<System::MulticastDelegate*>(action);
        // Without a list, or with an empty one, the delegate stands for itself.
        if (!multicast->delegates.IsNull() && multicast->delegates->GetLength() > 0)
            return multicast->delegates->Data()[multicast->delegates->GetLength() - 1].Get();
    }
    return action;
}

// --- ListenerCallBase ------------------------------------------------------------------------------

bool ListenerCallBase::Find(Ref<System::Object> target, const MethodRecord* method)
{
    System::Delegate* entry = LastInvocationEntry(GetBoundDelegate());
    // A null target can match a call to a static function, but a null method matches nothing.
    return entry != nullptr && method != nullptr && entry->GetTarget() == target.GetObject() &&
           entry->GetMethodRecord() == method;
}

bool ListenerCallBase::FindAction(System::Delegate* action)
{
    System::Delegate* entry = LastInvocationEntry(GetBoundDelegate());
    System::Delegate* wanted = LastInvocationEntry(action);
    return entry != nullptr && wanted != nullptr && entry->GetTarget() == wanted->GetTarget() && entry->SameMethod(*wanted);
}

bool ListenerCallBase::AllowInvoke(System::Delegate* bound)
{
    System::Delegate* entry = LastInvocationEntry(bound);
    // A call with no delegate raises, unlike one whose target has died, which gives false.
    if (entry == nullptr)
        Mirel::ScriptRuntime::ThrowNullReference();
    System::Object* target = entry->GetTarget();
    // Null for static functions and lambdas; an engine object only while it is alive.
    return target == nullptr || Mirel::ScriptRuntime::IsAliveObject(target);
}

void ListenerCallBase::CheckTargetAndMethod(const Ref<System::Object>& target, const MethodRecord* method)
{
    // The target is tested first, so when both are null the error names the target.
    if (target.IsNull())
        Raise<System::ArgumentNullException>("Argument cannot be null.\nParameter name: target");
    if (method == nullptr)
        Raise<System::ArgumentNullException>("Argument cannot be null.\nParameter name: function");
}

void ListenerCallBase::ThrowArgumentCount(int32_t expected, int32_t given)
{
    Raise<System::ArgumentException>("the listener takes %d arguments, the event gave %d", expected, given);
}

// The argument must not be null, because its class is read for the message; ListenerCallT::Invoke
// lets null through before it gets here. The index counts from 0, so the first argument is
// reported as argument 0.
void ListenerCallBase::ThrowArgumentType(int32_t index, const System::Object* argument, RuntimeClass* expected)
{
    char* given = Mirel::ScriptRuntime::RuntimeApiTypeGetName(&argument->GetRuntimeClass()->byValType);
    char* wanted = Mirel::ScriptRuntime::RuntimeApiTypeGetName(&expected->byValType);
    char message[512];
    std::snprintf(message, sizeof(message), "argument %d of the listener is a %s where a %s is expected", index,
                  given ? given : "?", wanted ? wanted : "?");
    // Freed before raising, since Raise does not come back; the message already holds its own copy
    // of both names.
    std::free(given);
    std::free(wanted);
    Raise<System::ArgumentException>("%s", message);
}

// --- ListenerCall ----------------------------------------------------------------------------------

ListenerCall::ListenerCall(Ref<System::Object> target, const MethodRecord* method)
{
    CheckTargetAndMethod(target, method);
    // m_Delegate is still null here, so combining yields just the new delegate.
    m_Delegate = EventAction::Combine(m_Delegate.Get(), EventAction::FromMethod(target, method));
}

ListenerCall::ListenerCall(Ref<EventAction> action)
{
    // A null action leaves m_Delegate null, and the first Invoke then raises
    // NullReferenceException.
    m_Delegate = EventAction::Combine(m_Delegate.Get(), action.Get());
}

void ListenerCall::Invoke(Ref<ObjectArray>)
{
    Invoke();
}

void ListenerCall::Invoke()
{
    if (AllowInvoke(m_Delegate.Get()))
        m_Delegate->Invoke();
}

// --- ListenerCallList ------------------------------------------------------------------------------

ListenerCallList::ListenerCallList()
    : m_PersistentCalls(CallList::New())
    , m_RuntimeCalls(CallList::New())
    , m_ExecutingCalls(CallList::New())
{
}

void ListenerCallList::AddPersistentCall(Ref<ListenerCallBase> call)
{
    m_PersistentCalls->Add(call);
    m_NeedsUpdate = true;
}

void ListenerCallList::AddRuntimeCall(Ref<ListenerCallBase> call)
{
    m_RuntimeCalls->Add(call);
    m_NeedsUpdate = true;
}

template <class Match>
void ListenerCallList::RemoveRuntimeCallsWhere(Match match)
{
    // Matches are collected first and removed together: a match answers about the calls as they
    // were when the removal began.
    CallList& calls = *m_RuntimeCalls;
    Ref<CallList> kept = CallList::New();
    bool removed = false;
    for (int32_t i = 0; i < calls.Count(); ++i)
    {
        Ref<ListenerCallBase> call = calls[i];
        // Every match goes, so a listener added twice is removed by one call. Null entries are
        // kept.
        if (!call.IsNull() && match(*call))
            removed = true;
        else
            kept->Add(call);
    }
    if (removed)
        m_RuntimeCalls = kept;
    // Set even when nothing matched, which costs one rebuild and changes no order.
    m_NeedsUpdate = true;
}

void ListenerCallList::RemoveRuntimeCalls(Ref<System::Object> target, const MethodRecord* method)
{
    RemoveRuntimeCallsWhere([&](ListenerCallBase& call) { return call.Find(target, method); });
}

void ListenerCallList::RemoveRuntimeCalls(System::Delegate* action)
{
    // An action combined from A and then B removes the calls bound to B, not those bound to A.
    RemoveRuntimeCallsWhere([&](ListenerCallBase& call) { return call.FindAction(action); });
}

void ListenerCallList::ClearPersistentCalls()
{
    m_PersistentCalls->Clear();
    m_NeedsUpdate = true;
}

void ListenerCallList::Invoke(Ref<ObjectArray> arguments)
{
    if (m_NeedsUpdate)
    {
        // Refilled in place rather than replaced, so the list reference held by an outer Invoke
        // stays valid during a nested one.
        m_ExecutingCalls->Clear();
        for (const Ref<ListenerCallBase>& call : *m_PersistentCalls)
            m_ExecutingCalls->Add(call);
        for (const Ref<ListenerCallBase>& call : *m_RuntimeCalls)
            m_ExecutingCalls->Add(call);
        // Cleared before any listener runs, so a change made by a listener sets it again and
        // reaches the next invocation.
        m_NeedsUpdate = false;
    }
    // The count is read at every step: a nested invocation of the same event may rebuild this
    // list, and the loop goes on over the rebuilt one from where it is.
    CallList& executing = *m_ExecutingCalls;
    // With P, R1 and R2 listed, if P at index 0 removes R1 and a nested Invoke rebuilds the list
    // to P, R2, the outer loop goes on at index 1 with R2.
    for (int32_t i = 0; i < executing.Count(); ++i)
    {
        // A copy rather than a reference into the list, whose entries a nested rebuild may clear
        // while this call runs.
        Ref<ListenerCallBase> call = executing[i];
        call->Invoke(arguments);
    }
}

} // namespace MirelEngine
