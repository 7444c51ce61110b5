#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// Calling internal calls by name from tests, as compiled scripts do, and seeing what they raise.
namespace internal_call_testing
{
// The internal call registered under the name, as a call site of that type finds it.
template <class F>
F* Call(const char* name)
{
    F* function = ResolveInternalCall<F>(name);
    EXPECT_NE(function, nullptr) << name;
    return function;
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
