#pragma once

// The game's script assembly, "MirelGame.dll": the framework's classes, then the game's own. Call
// once at start-up, before the scripting runtime opens its assemblies.
namespace Game
{
inline constexpr const char* kGameAssemblyName = "MirelGame.dll";

void RegisterGameAssembly();
} // namespace Game
