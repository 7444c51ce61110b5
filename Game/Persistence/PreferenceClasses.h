#pragma once

// The registration of the typed preference values into the game's assembly.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

namespace Game::Persistence
{
// Registers the typed preference values and the game's platform mapping into the game's assembly.
void RegisterPreferenceClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace Game::Persistence
