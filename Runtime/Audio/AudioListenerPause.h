#pragma once

// The audio listener's global pause: while set, the mixer plays nothing (sources keep their
// positions and resume where they were when it clears). One flag for the process, false at start;
// main thread, like every script and the audio update that reads it.
bool GetAudioListenerPause();
void SetAudioListenerPause(bool paused);
