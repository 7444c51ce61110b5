#pragma once

// The scripts' notice that the audio configuration changed: the audio manager's configuration
// invoker calls the managed "AudioSettings.InvokeOnAudioConfigurationChanged" with whether the
// output device changed. A missing method or a stopped runtime calls nothing; an exception is
// logged. Main thread.
void SendAudioConfigurationChangedToScripts(bool deviceWasChanged);

// Hands SendAudioConfigurationChangedToScripts to the audio manager. Run when the scripting
// runtime starts.
void InstallAudioScripting();
