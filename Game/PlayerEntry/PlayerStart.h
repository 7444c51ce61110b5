#pragma once

// How the player starts the game: the shell's "-firstScene <name>" names the build scene the game's
// start-up hands over to in place of the menu, once, with the test levels in the level tables.
// Called before the engine starts; null or empty leaves the menu and the game's levels alone.
namespace Game
{
void SetPlayerFirstScene(const char* name);
} // namespace Game
