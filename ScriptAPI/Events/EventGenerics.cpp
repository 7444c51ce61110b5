/*
 * Makes a generic class record for each event class kind and arity at registration, then hands out
 * instances of them on request. EventGenericInstanceClass looks up the definition, refuses
 * unresolved arguments and lets the runtime fill the caller's slot. An instance whose base is
 * itself a generic instance passes that base through a thread-local, which DescribeInstance reads
 * while the class is being made. Registration must come first, since lookups give null until then.
 */
#include "ScriptAPI/Events/EventGenerics.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Events/ListenerCall.h"
#include "ScriptAPI/Events/SerializedEvent.h"

#include <string>

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RuntimeClass;

// Indexed by arity directly, so entry 0 stays null and kMaxEventParameters is the last valid
// index.
RuntimeClass* s_ListenerCallT[kMaxEventParameters + 1];
RuntimeClass* s_SerializedEventT[kMaxEventParameters + 1];
RuntimeClass* s_CachedArgumentCall;

// Needs one name per parameter: raising kMaxEventParameters without extending this list would
// leave null names.
const char* const kParameterNames[kMaxEventParameters] = {"T0", "T1", "T2", "T3"};

// The name "ListenerCallT" with arity 2 gives the record "ListenerCallT`2" with the parameters T0
// and T1.
RuntimeClass* DefineGeneric(Mirel::ScriptRuntime::AssemblyImage* image, const char* name, size_t arity,
                            RuntimeClass* parent, uint32_t flags)
{
    using namespace Mirel::ScriptRuntime;
    // The record keeps the text for the process, as the registration lists' literals are kept.
    const std::string fullName = std::string(name) + "`" + std::to_string(arity);
    RuntimeClass* klass = NewClassRecord(image, "MirelEngine", strdup(fullName.c_str()), parent, nullptr);
    klass->flags = kTypePublic | flags;
    klass->isGenericDefinition = true;
    klass->valueSize = sizeof(void*);
    for (size_t i = 0; i < arity; ++i)
        DefineGenericParameter(klass, kParameterNames[i]);
    PublishClass(klass, kTypeClass);
    return klass;
}

// The base that the instance being made asks for; read once by DescribeInstance, which runs
// inside GetGenericInstanceClass on the same thread.
thread_local Mirel::ScriptRuntime::ClassResolver t_PendingParent = nullptr;

void DescribeInstance(RuntimeClass* klass)
{
    Mirel::ScriptRuntime::ClassResolver parent = t_PendingParent;
    // Copied and cleared before the resolver runs, since making the base sets this same variable
    // for its own instance.
    t_PendingParent = nullptr;
    if (parent != nullptr)
    {
        // Resolving may make that base first, through this function again.
        if (RuntimeClass* base = parent())
            klass->parent = base;
    }
}
} // namespace

void RegisterEventGenericDefinitions(Mirel::ScriptRuntime::AssemblyImage* image)
{
    using namespace Mirel::ScriptRuntime;
    // The definition assigned last doubles as the done flag, so a repeated registration makes no
    // duplicates.
    if (s_CachedArgumentCall != nullptr)
        return;
    for (size_t arity = 1; arity <= kMaxEventParameters; ++arity)
    {
        s_ListenerCallT[arity] = DefineGeneric(image, "ListenerCallT", arity, ListenerCallBase::StaticClass(), 0);
        s_SerializedEventT[arity] =
            DefineGeneric(image, "SerializedEventT", arity, SerializedEventBase::StaticClass(), kTypeSerializable);
    }
    // ListenerCallBase is the parent of the definition only: the instance for float is given
    // ListenerCallT<float> as its base by DescribeInstance.
    s_CachedArgumentCall = DefineGeneric(image, "CachedArgumentCall", 1, ListenerCallBase::StaticClass(), 0);
}

RuntimeClass* EventGenericDefinition(EventGenericKind kind, size_t arity)
{
    if (arity == 0 || arity > kMaxEventParameters)
        return nullptr;
    switch (kind)
    {
        case EventGenericKind::ListenerCallT: return s_ListenerCallT[arity];
        case EventGenericKind::SerializedEventT: return s_SerializedEventT[arity];
        case EventGenericKind::CachedArgumentCall: return arity == 1 ? s_CachedArgumentCall : nullptr;
    }
    return nullptr;
}

RuntimeClass* EventGenericInstanceClass(std::atomic<RuntimeClass*>& slot, const EventGenericInstance& instance)
{
    RuntimeClass* definition = EventGenericDefinition(instance.kind, instance.arguments.size());
    if (definition == nullptr)
        return nullptr;
    for (RuntimeClass* argument : instance.arguments)
    {
        // Returning before the slot is touched leaves it empty, so a later call can try again.
        if (argument == nullptr)
            return nullptr;
    }
    t_PendingParent = instance.parent;
    RuntimeClass* klass = Mirel::ScriptRuntime::GetGenericInstanceClass(
        slot, Mirel::ScriptRuntime::GenericInstanceDescription{definition, instance.arguments, instance.instanceSize,
                                                               instance.constructUninitialized,
                                                               instance.constructDefault, &DescribeInstance});
    // Drops the request if DescribeInstance did not run, so none outlives this call.
    t_PendingParent = nullptr;
    return klass;
}

} // namespace MirelEngine
