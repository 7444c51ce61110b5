#pragma once

// The internal calls of the audio source ("MirelEngine.AudioSource::..."): its settings, its plays
// (the three script plays become one native play with a delay), its pause, one-shots and the
// samples and spectrum of its mix.
void RegisterAudioSourceBindings();
