#pragma once

// The internal calls of the audio settings ("MirelEngine.AudioSettings::..."): the driver's and the
// configured speaker mode, the DSP clock, the output rate and the DSP buffer, over the audio
// manager and its kit system.
void RegisterAudioSettingsBindings();
