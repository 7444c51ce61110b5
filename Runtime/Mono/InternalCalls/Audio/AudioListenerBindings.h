#pragma once

// The internal calls of the audio listener ("MirelEngine.AudioListener::..."): its global pause,
// over the audio layer's flag.
void RegisterAudioListenerBindings();
