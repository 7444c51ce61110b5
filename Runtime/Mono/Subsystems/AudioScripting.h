#pragma once

// The scripts' notice that the audio configuration changed: the audio manager's configuration
// invoker calls the managed "AudioSettings.InvokeOnAudioConfigurationChanged" with whether the
// output device changed. A missing method or a stopped runtime calls nothing; an exception is
// logged. Main thread.
void SendAudioConfigurationChangedToScripts(bool deviceWasChanged);

// Hands SendAudioConfigurationChangedToScripts to the audio manager, and the script filters' road
// to the audio filters: their read function, which runs a component's "OnAudioFilterRead" with the
// block on the kit's mixer thread under the buffer provider's filter lock, the components' units and
// the buffer provider. Run when the scripting runtime starts.
void InstallAudioScripting();
