#pragma once

// The script assemblies the player's compiled scripts make up: the engine's "MirelEngine.dll" and
// the game's "MirelGame.dll". The player calls this once, before the engine starts its scripting
// runtime, which then opens them from the data's "Managed" folder.
namespace Game
{
void RegisterPlayerScriptAssemblies();
} // namespace Game
