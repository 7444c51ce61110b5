#pragma once

#include "Game/Audio/AudioObject.h"
#include "Game/Framework/Injection/Singleton.h"
#include "Platform/ScriptRuntime/ManagedList.h"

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
};

} // namespace Game
