#pragma once

// The registration of the framework's script classes into the game's assembly.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

namespace Tarnwell
{
// Registers the framework's script classes into the game's assembly, bases before the classes
// that derive from them.
void RegisterFrameworkClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace Tarnwell
