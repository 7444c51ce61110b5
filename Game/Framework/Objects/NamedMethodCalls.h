#pragma once

#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// Calls a parameterless method by name on a behaviour, the way the pools deliver their messages:
// the method is looked up on the behaviour's runtime class with the given binding flags (bases
// included) and called when there is one. Lookups are remembered per class, name and flags, as
// the pools deliver the same few names to the same few classes over and over. Main thread only.
namespace Tarnwell
{

// True when the behaviour had such a method. The name must outlive the process (a constant).
bool CallNamedMethod(const Mirel::ScriptRuntime::Ref<MirelEngine::MonoBehaviour>& behaviour, const char* methodName,
                     uint32_t bindingFlags);

} // namespace Tarnwell
