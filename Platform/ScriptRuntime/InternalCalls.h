#pragma once

#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <atomic>

// The internal-call table, typed. Each entry keeps a tag of its C++ function type, and a call site
// asks with its own, so the fallback from a full signature to the bare name never hands a call
// site a function of another signature.
namespace Mirel::ScriptRuntime
{

template <class F>
inline constexpr char kInternalCallTag = 0;

template <class F>
InternalCallTag InternalCallTagOf()
{
    return &kInternalCallTag<F>;
}

// Enters or replaces "Namespace.Class::Method" (nested classes joined with "/").
template <class F>
void RegisterInternalCall(const char* name, F* function)
{
    RuntimeApiAddInternalCall(name, reinterpret_cast<const void*>(function), InternalCallTagOf<F>());
}

// Raises System.MissingMethodException with the signature as its message.
[[noreturn]] void RaiseMissingMethod(const char* signature);

// One call site: resolved on first use and then called through the kept pointer. An unresolved
// site raises MissingMethodException on every call and tries again next time. Constant-
// initialised, so a static site costs nothing before it is used.
template <class F>
class InternalCallSite
{
public:
    constexpr explicit InternalCallSite(const char* signature)
        : m_Signature(signature)
    {
    }

    // The slot is atomic because two threads may race on a first call: both resolve the same
    // function and store the same pointer. The pointer is all a caller reads through it (the
    // function is code, never written), so the load needs no ordering; the store is a release
    // so that the table's entry is complete for whoever sees the pointer.
    F* Resolve()
    {
        F* function = m_Function.load(std::memory_order_relaxed);
        if (function != nullptr)
            return function;
        function = reinterpret_cast<F*>(const_cast<void*>(RuntimeApiResolveInternalCall(m_Signature, InternalCallTagOf<F>())));
        if (function == nullptr)
            RaiseMissingMethod(m_Signature);
        m_Function.store(function, std::memory_order_release);
        return function;
    }

    template <class... A>
    decltype(auto) operator()(A&&... arguments)
    {
        return Resolve()(static_cast<A&&>(arguments)...);
    }

    const char* GetSignature() const { return m_Signature; }

private:
    const char* m_Signature;
    std::atomic<F*> m_Function{nullptr};
};

} // namespace Mirel::ScriptRuntime
