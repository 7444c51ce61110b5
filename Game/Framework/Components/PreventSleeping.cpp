#include "Game/Framework/Components/PreventSleeping.h"

#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Input/Input.h"

#include <algorithm>

namespace Tarnwell
{

void PreventSleeping::set_IdleTimeout(float value)
{
    if (value > 0.0f)
    {
        if (idleTimeout < 0.0f)
            Activate();
        idleTimeout = value;
    }
    else if (idleTimeout > 0.0f)
    {
        Restore();
        idleTimeout = 0.0f;
    }
}

void PreventSleeping::Activate()
{
    if (!initialized)
    {
        initialized = true;
        savedSleepTimeout = MirelEngine::Screen::get_sleepTimeout();
        idleTime = 0.0f;
    }
    lastTime = MirelEngine::Time::get_realtimeSinceStartup();
}

void PreventSleeping::Prevent()
{
    if (sleepPrevented)
        return;
    MirelEngine::Screen::set_sleepTimeout(kNeverSleep);
    sleepPrevented = true;
}

void PreventSleeping::Restore()
{
    if (!sleepPrevented)
        return;
    MirelEngine::Screen::set_sleepTimeout(savedSleepTimeout);
    sleepPrevented = false;
}

void PreventSleeping::Start()
{
    if (idleTimeout < 0.0f && seconds > 0.0f)
        set_IdleTimeout(seconds);
}

void PreventSleeping::Update()
{
    if (idleTimeout <= 0.0f)
        return;
    if (MirelEngine::Time::get_frameCount() % 3 != 0)
        return;
    const float now = MirelEngine::Time::get_realtimeSinceStartup();
    const float step = std::clamp(now - lastTime, 0.0f, 1.0f);
    lastTime = now;
    if (MirelEngine::Input::get_touchCount() > 0)
    {
        idleTime = 0.0f;
        Prevent();
        return;
    }
    if (idleTime >= idleTimeout)
        return;
    idleTime = idleTime + step;
    if (idleTime >= idleTimeout)
        Restore();
    else
        Prevent();
}

void PreventSleeping::OnApplicationFocus(bool focused)
{
    if (focused)
        ResetIdleTime();
}

void PreventSleeping::OnDisable()
{
    Restore();
}

} // namespace Tarnwell
