#pragma once

#include "Platform/ScriptRuntime/ManagedString.h"

// The engine's one string-format helper for record texts and warnings: the class library's
// composite formatting of the pattern with the arguments as given (FormatException for a pattern
// that does not fit them). Any thread attached to the runtime.
namespace MirelEngine
{

inline Ref<System::String> StringFormatHelper(Ref<System::String> pattern, Ref<System::String::ObjectArray> arguments)
{
    return System::String::Format(pattern, arguments);
}

} // namespace MirelEngine
