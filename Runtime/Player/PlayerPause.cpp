/*
 * Holds the pause state in one static value and passes an accepted change on in a fixed order:
 * clocks, cursor, stored value, callbacks. Pause and focus requests are dropped while there are no
 * build settings. Focus only sends scripts a message and leaves the pause state alone.
 */
#include "Runtime/Player/PlayerPause.h"

#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/VersionString.h"

namespace
{
int32_t s_PauseState = kPlayerRunning;

// Builds older than this engine version never sent the focus message.
bool SendsFocusMessages()
{
    // Worked out once, at the first call, and kept. SetPlayerFocus tests for build settings first,
    // so an early call cannot fix the answer at false.
    static const bool gate = [] {
        const BuildSettings* build = GetBuildSettings();
        return build != nullptr && build->GetPackedVersion() > VersionStringToNumber("2.6.1f3");
    }();
    return gate;
}
} // namespace

void SetPlayerPause(int32_t state, bool runCallbacks)
{
    if (state == s_PauseState || GetBuildSettings() == nullptr)
        return;
    if (FilterPauseThroughVRDisplay(state) != state)
        return;
    // No audio module exists in this player yet; its pause would come here.
    if (TimeManager* time = GetTimeManager())
        time->OnPauseChanged(state != kPlayerRunning);
    if (state == kPlayerPaused)
    {
        if (ScreenManager* screen = GetScreenManager())
        {
            screen->SetCursorInsideWindow(false);
            screen->SetShowCursor(false);
        }
    }
    // Stored before the callbacks run, so a callback that requests the same state again returns at
    // once instead of recursing.
    s_PauseState = state;
    if (runCallbacks)
        GetGlobalCallbacks().pauseChanged.Invoke(state == kPlayerPaused);
}

int32_t GetPlayerPause()
{
    return s_PauseState != kPlayerRunning ? FilterPauseThroughVRDisplay(s_PauseState) : s_PauseState;
}

void SetPlayerFocus(bool focused)
{
    if (GetBuildSettings() == nullptr || !SendsFocusMessages())
        return;
    MessagePayload payload = MessagePayload::Bool(focused);
    SendMessageToAllGameObjects(kOnApplicationFocus, payload);
}

void SetRunInBackground(bool run)
{
    PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr)
        return;
    // Read before the write, so setting true twice in a row requests the resume only once.
    const bool was = settings->GetRunInBackground();
    settings->SetRunInBackground(run);
    if (run && !was)
        SetPlayerPause(kPlayerRunning, true);
}
