#pragma once

#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/StaticEvent.h"

// MirelEngine.AudioSettings: the project's audio configuration as scripts see it. For now only the
// notice that the configuration changed: the audio manager calls the static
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
    MIREL_METHOD(add_OnAudioConfigurationChanged)
    MIREL_METHOD(remove_OnAudioConfigurationChanged)
    MIREL_METHOD(InvokeOnAudioConfigurationChanged)
};

} // namespace MirelEngine
