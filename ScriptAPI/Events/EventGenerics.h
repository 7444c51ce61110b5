#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <atomic>
#include <cstddef>
#include <vector>

// The generic definitions of the event classes and the instances made from them. A C++ template
// instance (ListenerCallT<float>, SerializedEventT<Ref<Object>>) names its managed class through
// EventGenericInstanceClass, made once into the template's own slot; the definitions are made
// when the assembly registers its classes, after the non-generic bases they derive from.
namespace MirelEngine
{
enum class EventGenericKind
{
    ListenerCallT, // "ListenerCallT`1" ... "ListenerCallT`4", derived from ListenerCallBase
    CachedArgumentCall, // "CachedArgumentCall`1", derived from the ListenerCallT`1 of its argument
    SerializedEventT, // "SerializedEventT`1" ... "SerializedEventT`4", derived from SerializedEventBase
};

constexpr size_t kMaxEventParameters = 4;

// At registration, once the bases are registered.
void RegisterEventGenericDefinitions(Mirel::ScriptRuntime::AssemblyImage* image);

// The definition of that kind and arity; null before registration.
Mirel::ScriptRuntime::RuntimeClass* EventGenericDefinition(EventGenericKind kind, size_t arity);

struct EventGenericInstance
{
    EventGenericKind kind;
    std::vector<Mirel::ScriptRuntime::RuntimeClass*> arguments;
    uint32_t instanceSize;
    Mirel::ScriptRuntime::ConstructFunction constructUninitialized;
    Mirel::ScriptRuntime::ConstructFunction constructDefault;
    // The base of the instance when it is another generic instance; null keeps the definition's.
    Mirel::ScriptRuntime::ClassResolver parent;
};

// The instance class, made once into the slot; null while the definitions are not registered.
Mirel::ScriptRuntime::RuntimeClass* EventGenericInstanceClass(std::atomic<Mirel::ScriptRuntime::RuntimeClass*>& slot,
                                                             const EventGenericInstance& instance);

} // namespace MirelEngine
