#pragma once

// The registration of the save model's classes into the game's assembly.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

namespace Game::Persistence
{
// Registers the save model's classes and its serializer into the game's assembly.
void RegisterSaveModelClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace Game::Persistence
