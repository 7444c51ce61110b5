#pragma once

// The audio listener's global pause: while set, the mixer plays nothing (sources keep their
// positions and resume where they were when it clears). One flag for the process, false at start,
// which the audio manager keeps as its listener pause; main thread, like every script and the
// audio update that reads it.
bool GetAudioListenerPause();
// Through the audio manager when one is loaded, so that DSP time stops with the pause.
void SetAudioListenerPause(bool paused);
// The flag alone, for the audio manager's own pause bookkeeping.
void StoreAudioListenerPause(bool paused);
