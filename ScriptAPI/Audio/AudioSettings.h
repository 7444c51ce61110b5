#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Interop/StaticEvent.h"

#include <cstdint>

// MirelEngine.AudioSettings: the project's audio configuration as scripts see it: the speaker mode
// the driver offers and the configured one, the DSP clock in seconds, the output rate and the DSP
// buffer (each one internal call; while audio is disabled the rate is 0 and the buffer outputs are
// left as they were, with an error logged), and the notice that the configuration changed: the
// audio manager calls the static
// InvokeOnAudioConfigurationChanged by name after the sound system was set up anew or the output
// device changed, and it tells the subscribers of OnAudioConfigurationChanged whether the device
// was the cause. Main thread.
namespace MirelEngine
{

class AudioSettings : public System::Object
{
    MIREL_CLASS(AudioSettings, System::Object, "MirelEngine", "AudioSettings")
    // AudioConfigurationChangeHandler: whether the output device changed, no result.
    using AudioConfigurationChangeHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;

    MIREL_STATIC_FIELD_F(Ref<AudioConfigurationChangeHandler>, OnAudioConfigurationChanged,
                         Mirel::ScriptRuntime::kFieldPrivate);
    static void add_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler)
    {
        StaticEventAdd(OnAudioConfigurationChanged, handler);
    }
    static void remove_OnAudioConfigurationChanged(Ref<AudioConfigurationChangeHandler> handler)
    {
        StaticEventRemove(OnAudioConfigurationChanged, handler);
    }
    // The subscribers in the order they subscribed, nothing without any; an exception of a handler
    // ends the notice and goes back to the audio manager, which logs it.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
    {
        StaticEventSend(OnAudioConfigurationChanged, deviceWasChanged);
    }
    static int32_t get_driverCapabilities() { return s_GetDriverCapabilities(); }
    static int32_t get_speakerMode() { return s_GetSpeakerMode(); }
    static double get_dspTime() { return s_GetDSPTime(); }
    static int32_t get_outputSampleRate() { return s_GetOutputSampleRate(); }
    // The two out parameters of the managed call.
    static void GetDSPBufferSize(int32_t& bufferLength, int32_t& numBuffers)
    {
        s_GetDSPBufferSize(&bufferLength, &numBuffers);
    }
    MIREL_METHOD(get_driverCapabilities)
    MIREL_METHOD(get_speakerMode)
    MIREL_METHOD(get_dspTime)
    MIREL_METHOD(get_outputSampleRate)
    MIREL_METHOD(add_OnAudioConfigurationChanged)
    MIREL_METHOD(remove_OnAudioConfigurationChanged)
    MIREL_METHOD(InvokeOnAudioConfigurationChanged)

    MIREL_BOUND_MEMBER(s_GetDriverCapabilities, int32_t(), "MirelEngine.AudioSettings::get_driverCapabilities()");
    MIREL_BOUND_MEMBER(s_GetSpeakerMode, int32_t(), "MirelEngine.AudioSettings::get_speakerMode()");
    MIREL_BOUND_MEMBER(s_GetDSPTime, double(), "MirelEngine.AudioSettings::get_dspTime()");
    MIREL_BOUND_MEMBER(s_GetOutputSampleRate, int32_t(), "MirelEngine.AudioSettings::get_outputSampleRate()");
    MIREL_BOUND_MEMBER(s_GetDSPBufferSize, void(int32_t*, int32_t*),
                       "MirelEngine.AudioSettings::GetDSPBufferSize(System.Int32&,System.Int32&)");
};

} // namespace MirelEngine
