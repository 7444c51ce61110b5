/*
 * Counts a wait in unscaled frame time, testing the total before adding to it.
 */
#include "Game/Levels/Flow/UnscaledWait.h"

#include "ScriptAPI/Core/Time.h"

namespace Game
{

bool UnscaledWait::MoveNext()
{
    if (elapsed >= duration)
        return false;
    elapsed += MirelEngine::Time::get_unscaledDeltaTime();
    return true;
}

} // namespace Game
