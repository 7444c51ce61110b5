#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// The suite's process: the engine's classes as the player registers them, the script runtime over
// the real script API assembly "MirelEngine.dll", and every internal call registered.
namespace script_api_test
{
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
        return {exception->GetRuntimeClass()->name, Mirel::ScriptRuntime::ToUTF8(exception->_message.Get())};
    }
    return {"<nothing raised>", ""};
}
} // namespace script_api_test
