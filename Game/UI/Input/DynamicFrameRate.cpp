#include "Game/UI/Input/DynamicFrameRate.h"

#include "Game/UI/Input/DpiInputHelper.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Input/Input.h"

#include <algorithm>

namespace Game
{
namespace ME = MirelEngine;

Ref<Tarnwell::DependencySet> DynamicFrameRate::DeclareDependencies()
{
    highFrameRate = std::clamp(ME::Screen::get_currentResolution().get_refreshRate(), 50, 100);
    return Empty();
}

void DynamicFrameRate::UpdateRate(bool force, bool allowSlowInput, float elapsedSeconds)
{
    bool active = true;
    bool slow = false;
    if (!force && !activationRequested)
    {
        active = DpiInputHelper::HasNonTouchActivity();
        float speed = 0.0f;
        if (ME::Input::get_touchCount() >= 1)
        {
            const ME::Touch touch = ME::Input::GetTouch(0);
            const float dt = touch.TouchGetDeltaTime();
            speed = dt > 0.0f
                        ? (touch.TouchGetDeltaPosition() / static_cast<float>(ME::Screen::get_width())).Vector2Magnitude() / dt
                        : kUnmeasuredTouchSpeed;
            active = true;
        }
        if (allowSlowInput && (speed < speedThreshold || DpiInputHelper::IsGestureKitInputMode()))
        {
            active = false;
            slow = true;
        }
    }

    if (active)
    {
        if (!isHigh)
            SetHigh();
    }
    else if (isHigh)
    {
        idleSeconds += elapsedSeconds;
        const float limit = slow || DpiInputHelper::IsGestureKitInputMode() ? kFastIdleSeconds : kIdleSeconds;
        if (idleSeconds > limit)
            SetLow(slow);
    }
    else if (lowForSlowInput == slow)
    {
        // Already low for the same reason: the idle time stays.
    }
    else if (slow)
    {
        idleSeconds += elapsedSeconds;
        if (idleSeconds > kFastIdleSeconds)
            SetLow(true);
    }
    else
    {
        // Low through the slow-input test, which no longer applies.
        SetHigh();
    }
    activationRequested = false;
}

void DynamicFrameRate::SetHigh()
{
    ME::Application::set_targetFrameRate(highFrameRate);
    isHigh = true;
    lowForSlowInput = false;
    idleSeconds = 0.0f;
}

void DynamicFrameRate::SetLow(bool forSlowInput)
{
    ME::Application::set_targetFrameRate(kLowFrameRate);
    isHigh = false;
    lowForSlowInput = forSlowInput;
    idleSeconds = 0.0f;
}

} // namespace Game
