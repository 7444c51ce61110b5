#pragma once

#include "Game/Framework/Audio/AudioItem.h"
#include "Game/Framework/Objects/TypeRegistry.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// One sound of the audio toolkit: a scheduled or playing source the controller started. Every live
// object is kept by the type registry, so the controller finds them all without a search. The
// source's own state (playing, its scheduled start on the real-time clock) is kept here until the
// audio sources' scripting side exists. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class AudioObject : public Tarnwell::TypeRegisteredBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioObject, Tarnwell::TypeRegisteredBehaviour, "Game", "AudioObject")
    AudioObject() = default;

    // A scheduled start moved this far away waits for good.
    static constexpr double kScheduledFarAway = 9.0e9;

    // Marked by a pause, cleared when the object resumes.
    MIREL_FIELD(bool, isPaused) = false;
    MIREL_FIELD(bool, sourcePlaying) = false;
    MIREL_FIELD_F(bool, sourceWasPlaying, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Real time of a scheduled start, 0 for none; the time it had left when paused.
    MIREL_FIELD(double, scheduledStart) = 0.0;
    MIREL_FIELD_F(double, pausedTimeLeft, Mirel::ScriptRuntime::kFieldPrivate) = 0.0;
    // The game's sound triggers: the audio id it plays, its volume and pitch factors.
    MIREL_FIELD(Ref<System::String>, audioId);
    MIREL_FIELD(float, volume) = 1.0f;
    MIREL_FIELD(float, pitch) = 1.0f;
    // The sound table's entry it plays; null for none.
    MIREL_FIELD(Ref<AudioItem>, item);

    float get_volume() const { return volume; }
    void set_volume(float value) { volume = value; }
    void set_pitch(float value) { pitch = value; }
    MIREL_METHOD(get_volume)
    MIREL_METHOD(set_volume)
    MIREL_METHOD(set_pitch)
    // Stops the source and drops a scheduled start and the paused mark.
    void Stop();
    MIREL_METHOD(Stop)

    // Playing, or scheduled to start.
    bool IsPlaying();
    // Keeps the time a future scheduled start had left and moves that start far away, and pauses
    // the source, remembering whether it played.
    void Pause();
    // Plays again after the delay (a start scheduled that far ahead, or at once), and clears the
    // paused mark and the remembered state.
    void ResumeDelayed(float seconds);
    // Marks the object paused and pauses it, unless it is marked already.
    void PauseOnce();
    void UnpauseDelayed(float seconds) { ResumeDelayed(seconds); }
    MIREL_METHOD(IsPlaying)
    MIREL_METHOD(Pause)
    MIREL_METHOD(ResumeDelayed)
    MIREL_METHOD(PauseOnce)
    MIREL_METHOD(UnpauseDelayed)
};

} // namespace Game
