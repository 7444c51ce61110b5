/*
 * Allows a prefab on platforms its settings do not list, by searching the list for the current
 * one; missing settings or a missing list exclude nothing.
 */
#include "Game/Framework/Utilities/Scene/PlatformFilter.h"

namespace Game
{

PlatformFilter::PlatformFilter()
{
    Ref<PlatformFilterSettings> made(Mirel::ScriptRuntime::New<PlatformFilterSettings>());
    // Made here because the settings class declares no constructor that fills it.
    made->excludedPlatforms = PlatformFilterSettings::PlatformList::New();
    settings = made;
}

bool PlatformFilter::IsAllowed()
{
    if (settings.IsNull() || settings->excludedPlatforms.IsNull())
        return true;
    const MirelEngine::RuntimePlatform current = MirelEngine::Application::get_platform();
    for (int32_t i = 0; i < settings->excludedPlatforms->Count(); ++i)
    {
        if ((*settings->excludedPlatforms)[i] == current)
            return false;
    }
    return true;
}

} // namespace Game
