#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"

#include <string>

// The text a log line gives for a caught script exception: its message, or its class name when it
// carries none. Any thread attached to the runtime.
namespace Game
{

inline std::string ExceptionMessageOf(const Mirel::ScriptRuntime::ManagedException& failure)
{
    Mirel::ScriptRuntime::Ref<System::String> message = failure.GetException()->get_Message();
    return message.IsNull() ? std::string(failure.GetException()->GetRuntimeClass()->name) : message->ToUTF8();
}

} // namespace Game
