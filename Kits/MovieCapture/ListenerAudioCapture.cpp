/*
 * Carries sound from the mixer's thread to the main thread through a ring and counts it for an
 * encoder. Awake works out the channels and allocates, OnAudioFilterRead writes into the ring, and
 * TakeSamples gathers into buffer until ClearTaken or FlushBuffer resets the count. While buffer
 * is null, TakeSamples gives 0.
 */
#include "Kits/MovieCapture/ListenerAudioCapture.h"

#include "ScriptAPI/Audio/AudioSettings.h"
#include "ScriptAPI/Core/Debug.h"

#include <cstdio>

namespace Kits::MovieCapture
{
namespace ME = MirelEngine;

int32_t ListenerAudioCapture::SpeakerModeChannels(int32_t mode)
{
    static constexpr int32_t kChannels[8] = {0, 1, 2, 4, 5, 6, 8, 2};
    return mode >= 0 && mode < 8 ? kChannels[mode] : 0;
}

void ListenerAudioCapture::Awake()
{
    int32_t bufferLength = 0;
    int32_t bufferCount = 0;
    ME::AudioSettings::GetDSPBufferSize(bufferLength, bufferCount);
    const int32_t driverMode = ME::AudioSettings::get_driverCapabilities();
    const int32_t configuredMode = ME::AudioSettings::get_speakerMode();
    channels = SpeakerModeChannels(driverMode);
    // The configured mode counts only when it is non-zero and below the driver's: driver 6 with
    // configured 2 gives 2 channels, but configured 7 leaves the driver's 8.
    if (configuredMode != 0 && configuredMode < driverMode)
        channels = SpeakerModeChannels(configuredMode);
    char line[256];
    std::snprintf(line, sizeof line, kSetUpPattern, ME::AudioSettings::get_outputSampleRate(), configuredMode,
                  driverMode, bufferCount, bufferLength, channels);
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line)));
    AllocateBuffer(bufferLength * kBuffersHeld);
}

void ListenerAudioCapture::AllocateBuffer(int32_t length)
{
    if (length < 0)
        length = 0;
    // The ring lets go of the old storage before that array is replaced.
    ring.Reset(nullptr, 0);
    buffer = Ref<Samples>(Samples::New(length));
    ringStorage = Ref<Samples>(Samples::New(length));
    sampleCount = 0;
    ring.Reset(ringStorage->Data(), static_cast<uint32_t>(length));
}

void ListenerAudioCapture::OnDestroy()
{
    ring.Reset(nullptr, 0);
    sampleCount = 0;
    buffer = nullptr;
    ringStorage = nullptr;
    channels = 0;
}

void ListenerAudioCapture::OnAudioFilterRead(Ref<Samples> data, int32_t blockChannels)
{
    static_cast<void>(blockChannels);
    if (data.IsNull())
        return;
    ring.Write(data->Data(), static_cast<uint32_t>(data->GetLength()));
}

int32_t ListenerAudioCapture::TakeSamples()
{
    if (buffer.IsNull())
        return 0;
    // Samples not yet cleared stay in front, so at most the rest of buffer is filled.
    const uint32_t room = static_cast<uint32_t>(buffer->GetLength() - sampleCount);
    sampleCount += static_cast<int32_t>(ring.Take(buffer->Data() + sampleCount, room));
    return sampleCount;
}

void ListenerAudioCapture::FlushBuffer()
{
    ring.Discard();
    sampleCount = 0;
}

} // namespace Kits::MovieCapture
