#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/InternalCalls.h"

#include <span>

// How a script API member reaches its native side. Inside a class body:
//
//   MIREL_BOUND_MEMBER(s_GetName, System::String*(System::Object*), "MirelEngine.Object::get_name()");
//
// declares a static call site holding the full signature, resolved on its first call and kept
// (a site that does not resolve raises MissingMethodException with the signature on every call),
// and lists the site when the class is registered, so that the whole API's signatures can be
// checked against the internal-call table. The function type must be spelled exactly as the
// native is entered: receivers and object arguments System::Object*, strings System::String*,
// arrays System::Array*, booleans int32_t, enumerations their 32-bit value, and struct values by
// reference through the binding structs (const for values going in).
namespace MirelEngine
{

struct BoundMemberRecord
{
    const char* signature;
    Mirel::ScriptRuntime::InternalCallTag tag;
};

// Every bound member of the registered script API classes, in registration order.
std::span<const BoundMemberRecord> GetBoundMembers();
// Whether the internal-call table has a native of the member's type under its signature.
bool IsBoundMemberResolvable(const BoundMemberRecord& member);

void AddBoundMember(const char* signature, Mirel::ScriptRuntime::InternalCallTag tag);

template <class F>
void ListBoundMember(Mirel::ScriptRuntime::ClassBuilder&, const Mirel::ScriptRuntime::InternalCallSite<F>& site)
{
    AddBoundMember(site.GetSignature(), Mirel::ScriptRuntime::InternalCallTagOf<F>());
}

// The address of a value as its binding struct, for a by-reference argument. The script types
// assert their layout against the binding structs where they are declared.
template <class Binding, class T>
Binding* BindingOf(T& value)
{
    static_assert(sizeof(T) == sizeof(Binding) && alignof(T) == alignof(Binding));
    return reinterpret_cast<Binding*>(&value);
}
template <class Binding, class T>
const Binding* BindingOf(const T& value)
{
    static_assert(sizeof(T) == sizeof(Binding) && alignof(T) == alignof(Binding));
    return reinterpret_cast<const Binding*>(&value);
}

} // namespace MirelEngine

#define MIREL_BOUND_MEMBER(site, Function, signature)                                                        \
    MIREL_MEMBER_(::MirelEngine::ListBoundMember(builder, site))                                             \
    static inline constinit ::Mirel::ScriptRuntime::InternalCallSite<Function> site{signature}
