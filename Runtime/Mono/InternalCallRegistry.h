#pragma once

#include "Platform/ScriptRuntime/InternalCalls.h"

// The registry of internal calls: native functions that compiled scripts call by name. Names are
// the managed class's full name (nested classes joined with "/"), "::" and the method name, with
// no parameter list: "MirelEngine.Transform::get_root". Filled once, before the script runtime
// starts, by RegisterAllInternalCalls; never shrunk.

// Enters the function under the name; a name registered again keeps the later function.
template <class F>
void RegisterInternalCall(const char* name, F* function)
{
    Mirel::ScriptRuntime::RegisterInternalCall(name, function);
}

// The function for a call site's full signature ("MirelEngine.Transform::get_root()"): the whole
// signature first, then the text before its first "("; null when neither is registered (with a
// function of that type).
template <class F>
F* ResolveInternalCall(const char* signature)
{
    using Mirel::ScriptRuntime::InternalCallTagOf;
    const void* function = Mirel::ScriptRuntime::RuntimeApiResolveInternalCall(signature, InternalCallTagOf<F>());
    return reinterpret_cast<F*>(const_cast<void*>(function));
}

// One compiled call site: resolved on its first call and called through the kept slot from then
// on; an unresolved site raises System.MissingMethodException with its full signature on every
// call and tries again the next time.
template <class F>
using InternalCallSlot = Mirel::ScriptRuntime::InternalCallSite<F>;
