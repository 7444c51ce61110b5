#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Application.h"

#include <cstdint>

// The game's own platform code for the engine's (Application.platform): the code the level
// data's platform conditions are written against.
namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

class GamePlatformMapping final : public System::Object
{
    MIREL_CLASS(GamePlatformMapping, System::Object, "Game.Persistence", "GamePlatformMapping")

    // 0 → 0, 1 → 5, 2 → 4, 7 → 0, 8 → 1, 11 → 2, 13 → 6, 17 → 7, 27 → 8. Any other engine code is
    // logged as an error and raises NotImplementedException.
    static int32_t ToGamePlatform(MirelEngine::RuntimePlatform platform);
    MIREL_METHOD(ToGamePlatform)
};

} // namespace Game::Persistence
