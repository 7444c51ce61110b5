#pragma once

#include "Game/Framework/Audio/AudioItem.h"
#include "Game/Framework/Objects/TypeRegistry.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/Transform.h"

// One sound of the audio toolkit: the component on every copy of an audio-object template. It
// drives the game object's audio source (the primary) and, for overlapping loop-sequence elements,
// a second source it adds itself (the secondary); it keeps its own clock, two faders, pause with
// fade-out, stop with fade-out or after a delay, the DSP-clock scheduling of sequence elements,
// and hands itself back to its pool once playback ends. The pool's wake and teardown messages
// (Awake and OnDestroy, replayed) reset it for every hand-out. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class AudioController;

// The fade state of one source, on the object's own clock.
class AudioFader final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioFader, System::Object, "Game", "AudioFader")
    AudioFader() = default;

    // Negative: no fade-out.
    MIREL_FIELD(float, fadeOutLength) = -1.0f;
    MIREL_FIELD(double, fadeOutStart) = -1.0;
    // 0 or negative: no fade-in.
    MIREL_FIELD(float, fadeInLength) = -1.0f;
    MIREL_FIELD(double, fadeInStart) = -1.0;
    MIREL_FIELD(double, time) = 0.0;

    // Continues from the current fade-out level when one is set and stopFadeOut is true.
    void FadeIn(float length, bool stopFadeOut, double start);
    void FadeIn(float length, bool stopFadeOut) { FadeIn(length, stopFadeOut, time); }
    // A shorter fade-out than a running one continues from its level; a longer one is ignored.
    void FadeOut(float length, float delay);
    // The fade factor in [0, 1]; completelyFadedOut is set when a fade-out reached 0.
    float Get(bool& completelyFadedOut);
    bool IsFadingOut();
    bool IsFadeOutComplete();
    bool IsFadingIn();
    bool HasFadeOut() const { return fadeOutLength >= 0.0f; }
    void Reset();

    static float Progress(double elapsed, float length);
};

class AudioObject : public Tarnwell::TypeRegisteredBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioObject, Tarnwell::TypeRegisteredBehaviour, "Game", "AudioObject")
    AudioObject() = default;
    static constexpr const char* kComponentMenu = "Tarnwell/Audio/AudioObject";

    // Subscribers are called in the order they subscribed.
    using CompletedCallback = Mirel::ScriptRuntime::Delegate<void(Ref<AudioObject>)>;

    // A pending scheduled start pushed this far away waits until unpaused.
    static constexpr double kScheduledFarAway = 9.0e9;

    MIREL_FIELD_F(Ref<AudioCategory>, category, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AudioSubItem>, subItem, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AudioSubItem>, secondarySubItem, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<CompletedCallback>, onCompleted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, pauseGeneration, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, sourcesSwapped, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(float, volume, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    MIREL_FIELD_F(float, primaryFade, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    MIREL_FIELD_F(float, secondaryFade, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    MIREL_FIELD_F(float, callVolume, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    MIREL_FIELD_F(bool, paused, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, keepAlive, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<AudioFader>, primaryFader, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AudioFader>, secondaryFader, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(double, playCallTime, Mirel::ScriptRuntime::kFieldPrivate) = -1.0;
    MIREL_FIELD_F(double, startTime, Mirel::ScriptRuntime::kFieldPrivate) = -1.0;
    MIREL_FIELD_F(double, startSystemTime, Mirel::ScriptRuntime::kFieldPrivate) = -1.0;
    MIREL_FIELD_F(double, dspStartTime, Mirel::ScriptRuntime::kFieldPrivate) = -1.0;
    MIREL_FIELD_F(double, objectTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0;
    MIREL_FIELD_F(bool, inactive, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD_F(bool, stopping, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, finishSequence, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(int32_t, sequenceCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(bool, stopAfterFadeOut, Mirel::ScriptRuntime::kFieldPrivate) = true;
    MIREL_FIELD_F(bool, pauseFading, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(double, pausedDspRemaining, Mirel::ScriptRuntime::kFieldPrivate) = -1.0;
    MIREL_FIELD_F(Ref<AudioController>, controller, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, isPlaylistTrack, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(float, savedMinDistance, Mirel::ScriptRuntime::kFieldPrivate) = 1.0f;
    MIREL_FIELD_F(float, savedMaxDistance, Mirel::ScriptRuntime::kFieldPrivate) = 500.0f;
    MIREL_FIELD_F(float, savedSpatialBlend, Mirel::ScriptRuntime::kFieldPrivate) = 0.0f;
    MIREL_FIELD_F(Ref<MirelEngine::AudioMixerGroup>, savedMixerGroup, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, lastPicked, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(Ref<MirelEngine::AudioSource>, primarySource, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::AudioSource>, secondarySource, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, primaryWasPlaying, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, secondaryWasPlaying, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<System::String>, audioId, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, exemptFromMute, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // Playing.
    void Play(float delay);
    void PlayScheduled(double dspTime);
    Ref<AudioObject> PlayAfter(Ref<System::String> id, double extraDspDelay, float volume, float startTime);
    // Plays the item on this same object, at its place and under its parent.
    Ref<AudioObject> SwitchAudio(Ref<System::String> id, float delay, float volume, float startTime);
    MIREL_METHOD(Play)
    MIREL_METHOD(PlayScheduled)
    MIREL_METHOD(PlayAfter)
    MIREL_METHOD(SwitchAudio)

    // Stopping, fading, pausing. A negative fade-out is the sub-item's own.
    void Stop() { Stop(-1.0f, 0.0f); }
    void Stop(float fadeOut) { Stop(fadeOut, 0.0f); }
    void Stop(float fadeOut, float delay);
    void FadeIn(float length);
    void FadeOut(float length) { FadeOut(length, 0.0f); }
    void FadeOut(float length, float delay);
    // Without a fade-out: marks the object paused and pauses it at once.
    void Pause();
    void Pause(float fadeOut);
    void Unpause();
    void Unpause(float fadeIn);
    // Ends a loop sequence: once only.
    void FinishSequence();
    MIREL_METHOD_SIG(Stop, void (AudioObject::*)(float, float))
    MIREL_METHOD(FadeIn)
    MIREL_METHOD_SIG(FadeOut, void (AudioObject::*)(float, float))
    MIREL_METHOD_SIG(Pause, void (AudioObject::*)(float))
    MIREL_METHOD_SIG(Unpause, void (AudioObject::*)(float))
    MIREL_METHOD(FinishSequence)

    // Queries. A scheduled or delayed source counts as playing.
    bool IsPlaying();
    // paused when includeFading or no pause fade runs.
    bool IsPaused(bool includeFading = true);
    bool IsPrimaryPlaying();
    bool IsSecondaryPlaying();
    MIREL_METHOD(IsPlaying)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(IsPrimaryPlaying)
    MIREL_METHOD(IsSecondaryPlaying)

    // Volumes and pitch.
    float get_Volume();
    void set_Volume(float value);
    float get_ItemVolume();
    void set_ItemVolume(float value);
    float get_CategoryVolume();
    // Item, sub-item and call volume times category and master, 0 when muted.
    float get_VolumeWithoutFade();
    float get_VolumeTotal();
    float get_Pitch();
    void set_Pitch(float value);
    float get_Pan();
    void set_Pan(float value);
    MIREL_METHOD(get_Volume)
    MIREL_METHOD(set_Volume)
    MIREL_METHOD(get_ItemVolume)
    MIREL_METHOD(set_ItemVolume)
    MIREL_METHOD(get_CategoryVolume)
    MIREL_METHOD(get_VolumeWithoutFade)
    MIREL_METHOD(get_VolumeTotal)
    MIREL_METHOD(get_Pitch)
    MIREL_METHOD(set_Pitch)
    MIREL_METHOD(get_Pan)
    MIREL_METHOD(set_Pan)

    // Clip times, measured from the sub-item's clipStart.
    float get_PlayableLength();
    float get_ClipTime();
    void set_ClipTime(float value);
    float get_TimeUntilEnd() { return get_PlayableLength() - get_ClipTime(); }
    float get_ClipStart();
    float get_ClipEnd();
    MIREL_METHOD(get_PlayableLength)
    MIREL_METHOD(get_ClipTime)
    MIREL_METHOD(set_ClipTime)
    MIREL_METHOD(get_TimeUntilEnd)
    MIREL_METHOD(get_ClipStart)
    MIREL_METHOD(get_ClipEnd)

    double get_ObjectTime() const { return objectTime; }
    double get_PlayCallTime() const { return playCallTime; }
    double get_StartSystemTime() const { return startSystemTime; }
    double get_DspStartTime() const { return dspStartTime; }
    // Also moves the primary source's scheduled start.
    void set_DspStartTime(double value);
    MIREL_METHOD(get_ObjectTime)
    MIREL_METHOD(get_PlayCallTime)
    MIREL_METHOD(get_StartSystemTime)
    MIREL_METHOD(get_DspStartTime)
    MIREL_METHOD(set_DspStartTime)

    bool IsFadingOut();
    bool IsFadeOutComplete();
    bool HasFadeOut();
    bool IsFadingIn();
    // The object's category or one of its ancestors has the name.
    bool BelongsToCategory(Ref<System::String> name);
    Ref<AudioItem> get_AudioItem();
    MIREL_METHOD(IsFadingOut)
    MIREL_METHOD(IsFadeOutComplete)
    MIREL_METHOD(HasFadeOut)
    MIREL_METHOD(IsFadingIn)
    MIREL_METHOD(BelongsToCategory)
    MIREL_METHOD(get_AudioItem)

    Ref<System::String> get_audioId() const { return audioId; }
    void set_audioId(Ref<System::String> value) { audioId = value; }
    Ref<AudioCategory> get_category() const { return category; }
    void set_category(Ref<AudioCategory> value) { category = value; }
    Ref<AudioSubItem> get_subItem() const { return subItem; }
    void set_subItem(Ref<AudioSubItem> value) { subItem = value; }
    bool get_exemptFromMute() const { return exemptFromMute; }
    void set_exemptFromMute(bool value) { exemptFromMute = value; }
    Ref<CompletedCallback> get_onCompleted() const { return onCompleted; }
    void set_onCompleted(Ref<CompletedCallback> value) { onCompleted = value; }
    Ref<MirelEngine::AudioSource> get_primarySource() const { return primarySource; }
    Ref<MirelEngine::AudioSource> get_secondarySource() const { return secondarySource; }
    bool get_stopAfterFadeOut() const { return stopAfterFadeOut; }
    void set_stopAfterFadeOut(bool value) { stopAfterFadeOut = value; }
    bool get_StopsAfterFadeOut() const { return stopAfterFadeOut && !pauseFading; }
    bool get_KeepAlive() const { return keepAlive; }
    void set_KeepAlive(bool value) { keepAlive = value; }
    void set_DoNotDestroy(bool value) { keepAlive = value; }
    bool get_isPlaylistTrack() const { return isPlaylistTrack; }
    void set_isPlaylistTrack(bool value) { isPlaylistTrack = value; }
    Ref<AudioController> get_controller() const { return controller; }
    MIREL_METHOD(get_audioId)
    MIREL_METHOD(set_audioId)
    MIREL_METHOD(get_category)
    MIREL_METHOD(get_subItem)
    MIREL_METHOD(get_exemptFromMute)
    MIREL_METHOD(get_onCompleted)
    MIREL_METHOD(set_onCompleted)
    MIREL_METHOD(get_primarySource)
    MIREL_METHOD(get_secondarySource)
    MIREL_METHOD(get_stopAfterFadeOut)
    MIREL_METHOD(set_stopAfterFadeOut)
    MIREL_METHOD(get_StopsAfterFadeOut)
    MIREL_METHOD(set_KeepAlive)
    MIREL_METHOD(set_DoNotDestroy)

    // Static conversions between toolkit volumes and pitches and the source's.
    static float ToSourceVolume(float volume);
    static float FromSourceVolume(float volume);
    static float ToPitchFactor(float semitones);
    static float ToSemitones(float factor);
    MIREL_METHOD(ToSourceVolume)
    MIREL_METHOD(FromSourceVolume)
    MIREL_METHOD(ToPitchFactor)
    MIREL_METHOD(ToSemitones)

    // Volume application; the extra factor multiplies in (the start fade of a play).
    void ApplyVolume();
    void ApplyPrimaryVolume(float factor);
    void ApplySecondaryVolume(float factor);
    void ApplyFades();
    MIREL_METHOD(ApplyVolume)
    MIREL_METHOD(ApplyFades)

    // The controller's play path uses these.
    void SetLastPicked(int32_t value) { lastPicked = value; }
    int32_t GetLastPicked() const { return lastPicked; }
    void SetPlayVolumes(float itemVolume, float call) { volume = itemVolume; callVolume = call; }
    // Saves the primary's three spatial settings before an item overrides them.
    void SaveSpatialSettings();

    // Stops now, and hands the object back to its pool, or destroys it without one.
    void DestroyAudioObject();
    MIREL_METHOD(DestroyAudioObject)

    // Lifecycle: Awake is the wake routine (also the pool's replay), OnDestroy the teardown.
    void Awake() override;
    void OnDestroy() override;
    void Update();

private:
    void Reset();
    void StopNow();
    void PauseNow();
    void UnpauseNow();
    void PlayDelayed(float delay);
    void MarkPlayStarted();
    bool IsSequenceRunning();
    void ScheduleNextElement();
    void CheckFadeOutAtEnd();
    void SwapSources();
    void CreateSecondarySource();
    float FadeCurve(float value);
    double ToolkitTime();
    static Ref<System::Collections::IEnumerator> StopAfter(Ref<AudioObject> self, float delay, float fadeOut);
    static Ref<System::Collections::IEnumerator> PauseAfter(Ref<AudioObject> self, float fadeOut, int32_t generation);
};

} // namespace Game

// The records hold the controller by reference, and their field records need its full class.
#include "Game/Framework/Audio/AudioController.h"
