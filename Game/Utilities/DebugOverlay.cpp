#include "Game/Utilities/DebugOverlay.h"

namespace Game
{

bool DebugOverlay::IsEnabled()
{
    if (!Exists())
        return false;
    return get_Instance()->forceEnabled;
}

bool DebugOverlay::IsOptionOn()
{
    return IsEnabled() && get_Instance()->debugInfoOn;
}

bool DebugOverlay::IsCloudDebugOn()
{
    return IsEnabled() && get_Instance()->cloudDebugOn;
}

void DebugOverlay::Awake()
{
    InjectableBehaviour::Awake();
    debugInfoOn = false;
}

} // namespace Game
