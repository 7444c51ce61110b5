/*
 * Registers the generic PrefsValue, its four concrete types for bool, int, float and string, and
 * the platform mapping in the given image; a new preference type needs its own line here.
 */
#include "Game/Persistence/PrefsValue.h"

#include "Game/Persistence/GamePlatformMapping.h"
#include "Game/Persistence/PreferenceClasses.h"

namespace Game::Persistence
{

void RegisterPreferenceClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterGenericClass<PrefsValue>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefsBool>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefsInt>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefsFloat>(image);
    Mirel::ScriptRuntime::RegisterClass<PrefsString>(image);
    Mirel::ScriptRuntime::RegisterClass<GamePlatformMapping>(image);
}

} // namespace Game::Persistence
