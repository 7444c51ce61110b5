#pragma once

// The internal calls of the audio clips ("MirelEngine.AudioClip::..."): length, unloading and the
// preload flag. A null or destroyed clip raises NullReferenceException and nothing happens.
void RegisterAudioClipBindings();
