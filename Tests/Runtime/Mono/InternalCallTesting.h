#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingValueTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

// Calling internal calls by name from tests, as compiled scripts do, and seeing what they raise.
namespace internal_call_testing
{
// A native entered with binding-struct parameters, called from a test with the engine's value
// types (the same addresses).
template <class F>
class EngineTypedCall;
template <class R, class... A>
class EngineTypedCall<R(A...)>
{
public:
    using Binding = typename ScriptingFunctionType<R(A...)>::Type;
    explicit EngineTypedCall(Binding* function) : m_Function(function) {}
    R operator()(A... arguments) const { return m_Function(ToBinding(arguments)...); }
    explicit operator bool() const { return m_Function != nullptr; }

private:
    template <class T>
    static typename ScriptingParameter<T>::Type ToBinding(T value)
    {
        if constexpr (std::is_same_v<typename ScriptingParameter<T>::Type, T>)
            return value;
        else
            return reinterpret_cast<typename ScriptingParameter<T>::Type>(value);
    }

    Binding* m_Function;
};

// The internal call registered under the name, as a call site of that type finds it. F may be
// spelled with the engine's value types (Vector3f*): the call is then looked up as the script
// side spells it and handed back as a callable that takes the engine's types.
template <class F>
auto Call(const char* name)
{
    using Binding = typename ScriptingFunctionType<F>::Type;
    Binding* function = ResolveInternalCall<Binding>(name);
    EXPECT_NE(function, nullptr) << name;
    if constexpr (std::is_same_v<Binding, F>)
        return function;
    else
        return EngineTypedCall<F>(function);
}

inline std::string Text(ManagedString* string)
{
    EXPECT_NE(string, nullptr);
    return ScriptingStringToUTF8(string);
}

// The class name and message of what the call raised; "<nothing raised>" when it returned.
template <class Function>
std::pair<std::string, std::string> Raised(Function call)
{
    try
    {
        call();
    }
    catch (const Mirel::ScriptRuntime::ManagedException& e)
    {
        System::Exception* exception = e.GetException();
        return {exception->GetRuntimeClass()->name, ScriptingStringToUTF8(exception->_message.Get())};
    }
    return {"<nothing raised>", ""};
}

inline std::pair<std::string, std::string> Exception(const char* className, const char* message)
{
    return {className, message};
}

// The managed System.Type of a class, as scripts pass types to the calls.
inline ManagedObject* TypeOf(RuntimeClass* klass)
{
    return ScriptingClassGetTypeObject(klass);
}

inline ManagedString* String(const char* text)
{
    return ScriptingStringNew(text);
}
} // namespace internal_call_testing
