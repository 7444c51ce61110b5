#pragma once

// The engine's script API, "MirelEngine.dll": one list registers its classes when the assembly is
// first opened. Call once at start-up, before the scripting runtime opens its assemblies.
namespace MirelEngine
{
void RegisterScriptAPIAssembly();
} // namespace MirelEngine
