/*
 * Translates an engine platform code into the game's own through a fixed table and refuses codes
 * the table lacks.
 */
#include "Game/Persistence/GamePlatformMapping.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Persistence
{

int32_t GamePlatformMapping::ToGamePlatform(MirelEngine::RuntimePlatform platform)
{
    const int32_t code = static_cast<int32_t>(platform);
    switch (code)
    {
    case 0:
    // Shares a result with 0, so the mapping cannot be reversed.
    case 7:
        return 0;
    case 1:
        return 5;
    case 2:
        return 4;
    case 8:
        return 1;
    case 11:
        return 2;
    case 13:
        return 6;
    case 17:
        return 7;
    case 27:
        return 8;
    default:
        break;
    }
    const std::string message = "No game platform for the engine's platform code " + std::to_string(code) + ".";
    // Logged before raising, so the message is recorded even if a caller catches the exception.
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(message.c_str())));
    Mirel::ScriptRuntime::Raise<System::NotImplementedException>("%s", message.c_str());
}

} // namespace Game::Persistence
