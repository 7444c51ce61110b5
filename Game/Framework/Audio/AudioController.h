#pragma once

#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Framework/Injection/Singleton.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Transform.h"

// The audio toolkit's controller, one per game (a singleton component). While its new-sound block
// is set it starts no new sounds. Main thread.
namespace Game
{

class AudioController : public Tarnwell::SingletonComponent<AudioController>
{
    using SingletonBase = Tarnwell::SingletonComponent<AudioController>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioController, SingletonBase, "Game", "AudioController")
    AudioController() = default;

    using AudioObjectList = System::Collections::Generic::List<Ref<AudioObject>>;

    MIREL_FIELD_F(bool, newSoundsBlocked, Mirel::ScriptRuntime::kFieldPrivate) = false;

    bool get_NewSoundsBlocked() const { return newSoundsBlocked; }
    // Writes only a different value.
    void set_NewSoundsBlocked(bool value)
    {
        if (newSoundsBlocked != value)
            newSoundsBlocked = value;
    }
    MIREL_METHOD(get_NewSoundsBlocked)
    MIREL_METHOD(set_NewSoundsBlocked)

    // The live audio objects in the registry's order that are playing (or scheduled) or, when
    // includePaused, marked paused; a new list with room for every registered object. A null entry
    // raises NullReferenceException, one of another class InvalidCastException.
    static Ref<AudioObjectList> GetPlayingAudioObjects(bool includePaused);
    MIREL_METHOD(GetPlayingAudioObjects)

    // Plays the sound of the audio id in front of the listener, or at the transform's position
    // with volume factor 1; the audio object that started, or null. Without a controller the error
    // is logged and nothing plays. The item table is not kept yet, so no id starts a sound.
    static Ref<AudioObject> Play(Ref<System::String> audioId);
    static Ref<AudioObject> PlayAtTransform(Ref<System::String> audioId, Ref<MirelEngine::Transform> transform);
    MIREL_METHOD(Play)
    MIREL_METHOD(PlayAtTransform)
    // Plays the audio id as music: at the volume, after the delay in seconds, from the start time
    // in seconds into the track; the audio object that started, or null. Without a controller the
    // error is logged; with no item table, nothing plays, as with Play.
    static Ref<AudioObject> PlayMusic(Ref<System::String> audioId, float volume, float delay, float startTime);
    MIREL_METHOD(PlayMusic)
    // Stops every live audio object of the audio id (an ordinal match); a null id stops nothing.
    static void Stop(Ref<System::String> audioId);
    MIREL_METHOD(Stop)

private:
    // The singleton, or null after logging that there is none.
    static Ref<AudioController> PlayingController(Ref<System::String> audioId);
};

} // namespace Game
