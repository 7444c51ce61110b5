/*
 * Answers script queries about the audio output. The speaker modes and the DSP clock come from the
 * audio manager, while the sample rate and the buffer size come from the kit system beneath it.
 * Without a manager or system the queries fall back to zero or leave their outputs alone, and an
 * error is logged only when the project has audio disabled.
 */
#include "Runtime/Mono/InternalCalls/Audio/AudioSettingsBindings.h"

#include "Platform/AudioKit/System.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/InternalCallRegistry.h"

#include <cstdint>

namespace
{
// Null in two cases: there is no manager yet, or the manager has no system. Callers that need to
// tell a disabled project from these ask AudioIsDisabled.
Mirel::AudioKit::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// Only a project that switched audio off is told; a manager not loaded yet is not an error.
bool AudioIsDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->IsAudioDisabled();
}

int32_t AudioSettings_get_driverCapabilities()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetDriverSpeakerMode() : 0;
}

int32_t AudioSettings_get_speakerMode()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSpeakerMode() : 0;
}

// Gives 0.0 while there is no manager, so a script can't tell that from a clock standing at zero.
double AudioSettings_get_dspTime()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetDSPTime() : 0.0;
}

int32_t AudioSettings_get_outputSampleRate()
{
    Mirel::AudioKit::System* system = KitSystem();
    if (system == nullptr)
    {
        if (AudioIsDisabled())
            MIREL_LOG_ERROR("Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please "
                            "check the audio project settings.");
        return 0;
    }
    // Starts at 0, so a query that fails without writing gives the same answer as a missing
    // system.
    int sampleRate = 0;
    MIREL_AUDIO_CHECK(system->getSoftwareFormat(&sampleRate, nullptr, nullptr, nullptr, nullptr, nullptr));
    return sampleRate;
}

// Both outputs are written together or not at all: without a system, or when the query fails, the
// caller's values stay as they were.
void AudioSettings_GetDSPBufferSize(int32_t* bufferLength, int32_t* numBuffers)
{
    Mirel::AudioKit::System* system = KitSystem();
    if (system == nullptr)
    {
        if (AudioIsDisabled())
            MIREL_LOG_ERROR("Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please "
                            "check the audio project settings.");
        return;
    }
    // The kit fills locals first, so a failed query can't leave one of the caller's values
    // changed.
    uint32_t length = 0;
    int count = 0;
    if (MIREL_AUDIO_CHECK(system->getDSPBufferSize(&length, &count)) != Mirel::AudioKit::kOk)
        return;
    *bufferLength = int32_t(length);
    *numBuffers = count;
}
} // namespace

void RegisterAudioSettingsBindings()
{
    RegisterInternalCall("MirelEngine.AudioSettings::get_driverCapabilities", &AudioSettings_get_driverCapabilities);
    RegisterInternalCall("MirelEngine.AudioSettings::get_speakerMode", &AudioSettings_get_speakerMode);
    RegisterInternalCall("MirelEngine.AudioSettings::get_dspTime", &AudioSettings_get_dspTime);
    RegisterInternalCall("MirelEngine.AudioSettings::get_outputSampleRate", &AudioSettings_get_outputSampleRate);
    RegisterInternalCall("MirelEngine.AudioSettings::GetDSPBufferSize", &AudioSettings_GetDSPBufferSize);
}
