/*
 * Registers the engine's script assembly first, then the game's own.
 */
#include "Game/PlayerEntry/PlayerAssemblies.h"

#include "Game/GameAssembly.h"
#include "ScriptAPI/ScriptAPIAssembly.h"

namespace Game
{
void RegisterPlayerScriptAssemblies()
{
    MirelEngine::RegisterScriptAPIAssembly();
    RegisterGameAssembly();
}
} // namespace Game
