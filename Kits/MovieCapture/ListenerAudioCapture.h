#pragma once

#include "Kits/MovieCapture/SampleRing.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"

// The game's mixed sound at the audio listener, for a capture: the mixer's filter callback
// appends each block to a single-producer, single-consumer ring (cut to the free space, dropped
// while full), and the capture takes what is there into `buffer` on the main thread, hands
// `buffer` and `sampleCount` to the encoder and empties it. The ring and `buffer` are made at
// wake, sized from the mixer's DSP buffer, and kept for the component's life. It needs the audio
// listener on its object, which the engine adds with it.
namespace Kits::MovieCapture
{
using Mirel::ScriptRuntime::Ref;

class ListenerAudioCapture : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ListenerAudioCapture, MirelEngine::MonoBehaviour, "Kits.MovieCapture", "ListenerAudioCapture")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Movie Capture/Audio Capture (requires AudioListener)">)
    MIREL_CLASS_ATTRIBUTE(MirelEngine::RequiredComponents<MirelEngine::AudioListener>)

    using Samples = Mirel::ScriptRuntime::ManagedArray<float>;
    // DSP buffers' worth of sound the ring holds.
    static constexpr int32_t kBuffersHeld = 256;
    static constexpr const char* kSetUpPattern =
        "ListenerAudioCapture: rate %d, speaker mode %d of %d, %d buffers of %d, %d channels";

    // Filled by Take, emptied by the capture; read on the main thread only.
    MIREL_FIELD_F(Ref<Samples>, buffer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, sampleCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, channels, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    // The ring's storage, written on the mixer's thread through `ring` only.
    MIREL_FIELD_F(Ref<Samples>, ringStorage, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Samples> get_PCMData() { return buffer; }
    int32_t get_PCMDataSize() { return sampleCount; }
    int32_t get_NumChannels() { return channels; }
    // Where `buffer`'s floats start; the collector does not move them.
    const float* get_BufferPointer() { return buffer.IsNull() ? nullptr : buffer->Data(); }
    MIREL_METHOD(get_PCMData)
    MIREL_METHOD(get_PCMDataSize)
    MIREL_METHOD(get_NumChannels)

    // Channel count of a speaker mode value: 0 outside 0 to 7.
    static int32_t SpeakerModeChannels(int32_t mode);

    void Awake();
    void OnDestroy();
    // The mixer's thread: appends what fits of the block; the block's channel count is ignored.
    void OnAudioFilterRead(Ref<Samples> data, int32_t blockChannels);
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnDestroy)
    MIREL_METHOD(OnAudioFilterRead)

    // Makes `buffer` and the ring of the given length, empty.
    void AllocateBuffer(int32_t length);
    // Moves what the mixer wrote into `buffer` after what it holds; the new `sampleCount`.
    int32_t TakeSamples();
    // Empties `buffer` and the ring.
    void FlushBuffer();
    // Empties `buffer` only, after the capture handed it over.
    void ClearTaken() { sampleCount = 0; }
    MIREL_METHOD(AllocateBuffer)
    MIREL_METHOD(TakeSamples)
    MIREL_METHOD(FlushBuffer)

private:
    SampleRing ring;
};

} // namespace Kits::MovieCapture
