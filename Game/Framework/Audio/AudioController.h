#pragma once

#include "Game/Framework/Audio/AudioItem.h"
#include "Game/Framework/Audio/AudioObject.h"
#include "Game/Framework/Audio/Playlist.h"
#include "Game/Framework/Injection/Singleton.h"
#include "Game/Framework/Objects/PoolableRef.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Vector3.h"

// The audio toolkit's controller, through which all game sound is played by audio id. One
// instance is the singleton; further instances marked as add-ons lend it their categories. It
// holds the category tree and settings, builds the id table, keeps the toolkit clock, and turns a
// play call into a configured audio object. The static operations act on the singleton (made when
// missing). Music, ambience and playlists are in AudioControllerMusic.cpp. Main thread.
namespace Game
{

class AudioController : public Tarnwell::SingletonComponent<AudioController>
{
    using SingletonBase = Tarnwell::SingletonComponent<AudioController>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioController, SingletonBase, "Game", "AudioController")
    AudioController() = default;
    static constexpr const char* kComponentMenu = "Tarnwell/Audio/AudioController";

    using AudioObjectList = System::Collections::Generic::List<Ref<AudioObject>>;
    using CategoryArray = Mirel::ScriptRuntime::ManagedArray<Ref<AudioCategory>>;
    using PlaylistArray = Mirel::ScriptRuntime::ManagedArray<Ref<Playlist>>;
    using TrackList = System::Collections::Generic::List<Ref<System::String>>;
    using ItemTable = AudioCategory::ItemTable;
    using ControllerList = System::Collections::Generic::List<Ref<AudioController>>;
    using HistoryList = System::Collections::Generic::List<int32_t>;
    using AudioObjectRef = Tarnwell::PoolableRef<AudioObject>;

    MIREL_FIELD(Ref<MirelEngine::GameObject>, audioObjectTemplate);
    MIREL_FIELD(bool, keepAcrossScenes) = false;
    MIREL_FIELD(bool, releaseClipDataOnDestroy) = false;
    MIREL_FIELD(bool, poolAudioObjects) = true;
    MIREL_FIELD(bool, allowSilentPlay) = false;
    MIREL_FIELD(bool, equalPowerFades) = false;
    MIREL_FIELD(float, musicFadeTime) = 0.0f;
    MIREL_FIELD(float, ambienceFadeTime) = 0.0f;
    MIREL_FIELD(bool, separateFadeInOut) = false;
    MIREL_FIELD(float, musicFadeInTime) = 0.0f;
    MIREL_FIELD(float, musicFadeOutTime) = 0.0f;
    MIREL_FIELD(float, ambienceFadeInTime) = 0.0f;
    MIREL_FIELD(float, ambienceFadeOutTime) = 0.0f;
    MIREL_FIELD(Ref<CategoryArray>, categories);
    // One empty slot for a new controller.
    MIREL_FIELD(Ref<PlaylistArray>, playlists) = PlaylistArray::New(1);
    MIREL_FIELD(Ref<TrackList>, legacyPlaylist);
    MIREL_FIELD(bool, repeatPlaylist) = false;
    MIREL_FIELD(bool, shuffleTracks) = false;
    MIREL_FIELD(bool, overlapTracks) = false;
    MIREL_FIELD(float, trackGap) = 1.0f;
    MIREL_FIELD(Ref<System::String>, activePlaylistName) = System::String::New("");
    MIREL_FIELD_F(Ref<MirelEngine::AudioListener>, cachedListener, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(bool, musicOn) = true;
    MIREL_FIELD(bool, ambienceOn) = true;
    MIREL_FIELD(bool, effectsMuted) = false;
    MIREL_FIELD_F(bool, itemsReady, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD(bool, isAddOn) = false;
    MIREL_FIELD(bool, audioDisabled) = false;
    MIREL_FIELD_F(Ref<ItemTable>, itemsById, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(float, masterVolume) = 1.0f;
    MIREL_FIELD_F(Ref<ControllerList>, addOnControllers, Mirel::ScriptRuntime::kFieldPrivate);

    // Class-wide state, shared by every controller.
    MIREL_STATIC_FIELD_F(AudioObjectRef, currentMusic, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(AudioObjectRef, currentAmbience, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<HistoryList>, playlistHistory, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, playlistPlaying, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_STATIC_FIELD_F(double, systemTime, Mirel::ScriptRuntime::kFieldPrivate) = 0.0;
    MIREL_STATIC_FIELD_F(double, lastRealTime, Mirel::ScriptRuntime::kFieldPrivate) = -1.0;
    MIREL_STATIC_FIELD_F(double, systemDeltaTime, Mirel::ScriptRuntime::kFieldPrivate) = -1.0;
    // Sub-item references followed by the play in progress; a chain deeper than the limit loops.
    MIREL_STATIC_FIELD_F(int32_t, referenceDepth, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    // Sets the class-wide state back to its initial values (a new game, and tests).
    static void InitializeClassState();

    // Play calls: each returns the audio object of the last sub-item that started, or null.
    static Ref<AudioObject> Play(Ref<System::String> audioId);
    static Ref<AudioObject> Play(Ref<System::String> audioId, float volume, float delay, float startTime);
    static Ref<AudioObject> Play(Ref<System::String> audioId, Ref<MirelEngine::Transform> parent);
    static Ref<AudioObject> Play(Ref<System::String> audioId, Ref<MirelEngine::Transform> parent, float volume,
                                 float delay, float startTime);
    static Ref<AudioObject> Play(Ref<System::String> audioId, const MirelEngine::Vector3& position,
                                 Ref<MirelEngine::Transform> parent);
    static Ref<AudioObject> Play(Ref<System::String> audioId, const MirelEngine::Vector3& position,
                                 Ref<MirelEngine::Transform> parent, float volume, float delay, float startTime);
    static Ref<AudioObject> PlayScheduled(Ref<System::String> audioId, double dspTime,
                                          const MirelEngine::Vector3& position, Ref<MirelEngine::Transform> parent,
                                          float volume, float startTime);
    // Starts when the playing object's current sound ends, plus the extra delay.
    static Ref<AudioObject> PlayAfter(Ref<System::String> audioId, Ref<AudioObject> playing, double extraDspDelay,
                                      float volume, float startTime);
    MIREL_METHOD_SIG(Play, Ref<AudioObject> (*)(Ref<System::String>))
    MIREL_METHOD(PlayScheduled)
    MIREL_METHOD(PlayAfter)

    // The common path of every play.
    Ref<AudioObject> PlayCore(Ref<System::String> audioId, Ref<MirelEngine::Transform> parent, bool oneShot,
                              Ref<AudioObject> existing, bool exemptFromMute, float volume,
                              const MirelEngine::Vector3& position, float delay, float startTime, double dspTime,
                              float startFade);
    Ref<AudioObject> PlayItem(Ref<AudioItem> item, Ref<MirelEngine::Transform> parent, bool oneShot,
                              Ref<AudioObject> existing, bool exemptFromMute, float volume,
                              const MirelEngine::Vector3& position, float delay, float startTime, double dspTime,
                              float startFade);
    Ref<AudioObject> PlaySubItem(Ref<AudioSubItem> subItem, Ref<MirelEngine::Transform> parent, bool oneShot,
                                 Ref<AudioObject> existing, bool exemptFromMute, float volume,
                                 const MirelEngine::Vector3& position, float delay, float startTime,
                                 double dspTime, float startFade);

    // Music and ambience (AudioControllerMusic.cpp).
    static Ref<AudioObject> PlayMusic(Ref<System::String> audioId, float volume, float delay, float startTime);
    static bool StopMusic();
    static bool StopMusic(float fadeOut);
    static bool PauseMusic(float fadeOut);
    static bool UnpauseMusic(float fadeIn);
    static bool StopAmbience();
    static bool StopAmbience(float fadeOut);
    static bool PauseAmbience(float fadeOut);
    static bool UnpauseAmbience(float fadeIn);
    static Ref<AudioObject> CurrentMusic();
    static Ref<AudioObject> CurrentAmbience();
    void OnTrackEnded(Ref<AudioObject> object);
    MIREL_METHOD_SIG(PlayMusic, Ref<AudioObject> (*)(Ref<System::String>, float, float, float))
    MIREL_METHOD(OnTrackEnded)

    // Music, ambience and playlists (AudioControllerMusic.cpp).
    static Ref<AudioObject> PlayMusic(Ref<System::String> audioId, const MirelEngine::Vector3& position,
                                      Ref<MirelEngine::Transform> parent, float volume, float delay, float startTime);
    static Ref<AudioObject> PlayMusic(Ref<System::String> audioId, Ref<MirelEngine::Transform> parent, float volume,
                                      float delay, float startTime);
    static bool IsMusicPaused();
    static void EnableMusic(bool on);
    static bool IsMusicEnabled();
    static Ref<AudioObject> PlayAmbience(Ref<System::String> audioId, float volume, float delay, float startTime);
    static Ref<AudioObject> PlayAmbience(Ref<System::String> audioId, const MirelEngine::Vector3& position,
                                         Ref<MirelEngine::Transform> parent, float volume, float delay,
                                         float startTime);
    static Ref<AudioObject> PlayAmbience(Ref<System::String> audioId, Ref<MirelEngine::Transform> parent,
                                         float volume, float delay, float startTime);
    static bool IsAmbiencePaused();
    static void EnableAmbience(bool on);
    static bool IsAmbienceEnabled();
    // Switching off pauses the channel's object at once; switching on plays a paused one again.
    bool get_MusicOn() const { return musicOn; }
    void set_MusicOn(bool value);
    bool get_AmbienceOn() const { return ambienceOn; }
    void set_AmbienceOn(bool value);
    // The separate time when separateFadeInOut is set, else the cross-fade time; setting writes
    // the separate field.
    float get_MusicFadeInTime() const { return separateFadeInOut ? musicFadeInTime : musicFadeTime; }
    void set_MusicFadeInTime(float value) { musicFadeInTime = value; }
    float get_MusicFadeOutTime() const { return separateFadeInOut ? musicFadeOutTime : musicFadeTime; }
    void set_MusicFadeOutTime(float value) { musicFadeOutTime = value; }
    float get_AmbienceFadeInTime() const { return separateFadeInOut ? ambienceFadeInTime : ambienceFadeTime; }
    void set_AmbienceFadeInTime(float value) { ambienceFadeInTime = value; }
    float get_AmbienceFadeOutTime() const { return separateFadeInOut ? ambienceFadeOutTime : ambienceFadeTime; }
    void set_AmbienceFadeOutTime(float value) { ambienceFadeOutTime = value; }
    // An empty name plays the active playlist; an unknown one logs an error and plays nothing.
    static Ref<AudioObject> PlayPlaylist(Ref<System::String> name);
    // Null unless a playlist is playing; the instance forms skip that check and wait the gap.
    static Ref<AudioObject> PlayNextTrack();
    static Ref<AudioObject> PlayPreviousTrack();
    Ref<AudioObject> PlayNextTrack(float gap);
    Ref<AudioObject> PlayPreviousTrack(float gap);
    static bool IsPlaylistPlaying();
    static bool SetActivePlaylist(Ref<System::String> name);
    // A new copy of the named playlist's ids (the active one's for an empty name), or null.
    static Ref<Playlist::TrackArray> GetPlaylistCopy(Ref<System::String> name);
    static void AddPlaylist(Ref<System::String> name, Ref<Playlist::TrackArray> trackIds);
    static void ClearPlaylists();
    // Appends the id to the active playlist; the new track count.
    static int32_t AddToPlaylist(Ref<System::String> audioId);
    // The first of that name in this controller's playlists, then in each add-on's.
    Ref<Playlist> FindPlaylist(Ref<System::String> name);
    Ref<Playlist> GetActivePlaylist();
    // Plays the active playlist's track at the index as music after the gap; null for -1.
    Ref<AudioObject> PlayTrack(int32_t index, float gap);
    // The index to play next or back to, or -1 when there is none; the previous index also drops
    // the two history entries it steps back over.
    int32_t NextTrackIndex();
    int32_t PreviousTrackIndex();
    // Moves the older single playlist into slot 0 under the default name.
    void MigrateLegacyPlaylist();
    MIREL_METHOD(IsMusicPaused)
    MIREL_METHOD(EnableMusic)
    MIREL_METHOD(IsMusicEnabled)
    MIREL_METHOD_SIG(PlayAmbience, Ref<AudioObject> (*)(Ref<System::String>, float, float, float))
    MIREL_METHOD(IsAmbiencePaused)
    MIREL_METHOD(EnableAmbience)
    MIREL_METHOD(IsAmbienceEnabled)
    MIREL_METHOD(get_MusicOn)
    MIREL_METHOD(set_MusicOn)
    MIREL_METHOD(get_AmbienceOn)
    MIREL_METHOD(set_AmbienceOn)
    MIREL_METHOD(PlayPlaylist)
    MIREL_METHOD_SIG(PlayNextTrack, Ref<AudioObject> (*)())
    MIREL_METHOD_SIG(PlayPreviousTrack, Ref<AudioObject> (*)())
    MIREL_METHOD(IsPlaylistPlaying)
    MIREL_METHOD(SetActivePlaylist)
    MIREL_METHOD(GetPlaylistCopy)
    MIREL_METHOD(AddPlaylist)
    MIREL_METHOD(ClearPlaylists)
    MIREL_METHOD(AddToPlaylist)
    MIREL_METHOD(FindPlaylist)
    MIREL_METHOD(GetActivePlaylist)
    MIREL_METHOD(MigrateLegacyPlaylist)

    // Stop, pause and queries over the playing objects.
    static bool Stop(Ref<System::String> audioId) { return Stop(audioId, -1.0f); }
    static bool Stop(Ref<System::String> audioId, float fadeOut);
    static void StopAll() { StopAll(-1.0f); }
    static void StopAll(float fadeOut);
    static void PauseAll(float fadeOut);
    static void UnpauseAll(float fadeIn);
    static void PauseCategory(Ref<System::String> name, float fadeOut);
    static void UnpauseCategory(Ref<System::String> name, float fadeIn);
    static void StopCategory(Ref<System::String> name, float fadeOut);
    static bool IsPlaying(Ref<System::String> audioId);
    // A new list of the live audio objects that play or, with includePaused, are paused. A null
    // registry entry raises NullReferenceException, one of another class InvalidCastException.
    static Ref<AudioObjectList> GetPlayingAudioObjects(bool includePaused);
    static Ref<AudioObjectList> GetPlayingAudioObjects(Ref<System::String> audioId, bool includePaused);
    static Ref<AudioObjectList> GetPlayingAudioObjectsInCategory(Ref<System::String> name, bool includePaused);
    static int32_t GetPlayingAudioObjectsCount(Ref<System::String> audioId, bool includePaused);
    static Ref<AudioItem> GetAudioItem(Ref<System::String> audioId);
    static bool IsValidAudioId(Ref<System::String> audioId);
    static float GetAudioItemMaxDistance(Ref<System::String> audioId);
    static Ref<AudioCategory> GetCategory(Ref<System::String> name);
    static Ref<MirelEngine::AudioListener> GetCurrentListener();
    MIREL_METHOD_SIG(Stop, bool (*)(Ref<System::String>, float))
    MIREL_METHOD_SIG(StopAll, void (*)(float))
    MIREL_METHOD(PauseAll)
    MIREL_METHOD(UnpauseAll)
    MIREL_METHOD(PauseCategory)
    MIREL_METHOD(UnpauseCategory)
    MIREL_METHOD(StopCategory)
    MIREL_METHOD(IsPlaying)
    MIREL_METHOD_SIG(GetPlayingAudioObjects, Ref<AudioObjectList> (*)(bool))
    MIREL_METHOD(GetPlayingAudioObjectsInCategory)
    MIREL_METHOD(GetPlayingAudioObjectsCount)
    MIREL_METHOD(GetAudioItem)
    MIREL_METHOD(IsValidAudioId)
    MIREL_METHOD(GetAudioItemMaxDistance)
    MIREL_METHOD(GetCategory)
    MIREL_METHOD(GetCurrentListener)

    // Volumes and switches.
    float get_MasterVolume() const { return masterVolume; }
    void set_MasterVolume(float value);
    static void SetMasterVolume(float value);
    static float GetMasterVolume();
    static void SetCategoryVolume(Ref<System::String> name, float value);
    static float GetCategoryVolume(Ref<System::String> name);
    bool get_EffectsMuted() const { return effectsMuted; }
    void set_EffectsMuted(bool value);
    static bool GetEffectsMuted();
    static void SetEffectsMuted(bool value);
    bool get_AudioDisabled() const { return audioDisabled; }
    void set_AudioDisabled(bool value)
    {
        if (audioDisabled != value)
            audioDisabled = value;
    }
    bool get_IsAddOn() const { return isAddOn; }
    void set_IsAddOn(bool value) { isAddOn = value; }
    void ApplyVolumeChange();
    MIREL_METHOD(get_MasterVolume)
    MIREL_METHOD(set_MasterVolume)
    MIREL_METHOD(SetMasterVolume)
    MIREL_METHOD(GetMasterVolume)
    MIREL_METHOD(SetCategoryVolume)
    MIREL_METHOD(GetCategoryVolume)
    MIREL_METHOD(get_EffectsMuted)
    MIREL_METHOD(set_EffectsMuted)
    MIREL_METHOD(get_AudioDisabled)
    MIREL_METHOD(set_AudioDisabled)
    MIREL_METHOD(get_IsAddOn)
    MIREL_METHOD(ApplyVolumeChange)

    // Run-time editing of the singleton's data.
    static Ref<AudioCategory> NewCategory(Ref<System::String> name);
    static void RemoveCategory(Ref<System::String> name);
    static void AddItem(Ref<AudioCategory> category, Ref<AudioItem> item);
    static Ref<AudioItem> AddClip(Ref<AudioCategory> category, Ref<MirelEngine::AudioClip> clip,
                                  Ref<System::String> audioId);
    static bool RemoveAudioItem(Ref<System::String> audioId);
    // Moves every audio object below the game object, inactive ones included, to the scene root.
    static void DetachAllAudioObjects(Ref<MirelEngine::GameObject> object);
    void UnloadAllClipData();
    void InitializeItems();
    void InvalidateItems() { itemsReady = false; }
    static double SystemTime() { return systemTime; }
    static double SystemDeltaTime() { return systemDeltaTime; }
    MIREL_METHOD(NewCategory)
    MIREL_METHOD(RemoveCategory)
    MIREL_METHOD(AddItem)
    MIREL_METHOD(AddClip)
    MIREL_METHOD(RemoveAudioItem)
    MIREL_METHOD(DetachAllAudioObjects)
    MIREL_METHOD(UnloadAllClipData)
    MIREL_METHOD(InitializeItems)
    MIREL_METHOD(InvalidateItems)
    MIREL_METHOD(SystemTime)
    MIREL_METHOD(SystemDeltaTime)

    // Add-on controllers lend the singleton their categories while enabled.
    void AddAddOn(Ref<AudioController> addOn);
    void RemoveAddOn(Ref<AudioController> addOn);
    MIREL_METHOD(AddAddOn)
    MIREL_METHOD(RemoveAddOn)

    // The item of the id in the singleton's table, built when needed; null when unregistered.
    Ref<AudioItem> LookupItem(Ref<System::String> audioId);
    // Advances the toolkit clock from the monotonic real-time clock.
    static void UpdateClock();

    // Lifecycle.
    bool IsSingletonCandidate() override { return !isAddOn; }
    MIREL_METHOD(IsSingletonCandidate)
    void Awake();
    void OnSingletonStart();
    MIREL_METHOD(OnSingletonStart)
    void Update();
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // The singleton, found or made from its prefab, logging the audio id it cannot play without
    // one; null then. Every play path, music and ambience included, asks through it.
    static Ref<AudioController> PlayingController(Ref<System::String> audioId);
    // The listener's position plus its forward vector, where position-less plays sound; false
    // after a warning without a listener.
    static bool InFrontOfListener(MirelEngine::Vector3& position);

private:
    void ValidateTemplate(Ref<MirelEngine::GameObject> audioTemplate);
    void StopVictimFor(Ref<AudioItem> item);
    // The singleton, found or made from its prefab; null when there is none.
    static Ref<AudioController> Singleton();
};

} // namespace Game
