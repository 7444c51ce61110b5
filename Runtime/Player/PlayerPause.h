#pragma once

#include <cstdint>

// The player's one pause state (0 running, 2 paused), set by the host when the application loses
// or regains activity. A change pauses or resumes the audio, keeps the paused time out of the
// clocks, releases the cursor and tells the modules. Main thread.
enum PlayerPauseState : int32_t
{
    kPlayerRunning = 0,
    kPlayerPaused = 2,
};

void SetPlayerPause(int32_t state, bool runCallbacks = true);
int32_t GetPlayerPause();
// Tells the scripts: "OnApplicationFocus" to every game object.
void SetPlayerFocus(bool focused);
// The player setting "runInBackground"; turning it on resumes the player.
void SetRunInBackground(bool run);
