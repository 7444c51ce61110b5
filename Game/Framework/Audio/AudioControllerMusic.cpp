/*
 * Routes every music and ambience play through PlayOnChannelOf, which fades out the channel's
 * playing object, starts the new one through PlayCore and stores it as the channel's current
 * object. The current objects, the playlist flag and the history are class-wide, while the
 * switches, fade times and playlists belong to a controller instance. A playlist is a chain of
 * music plays: NextTrackIndex or PreviousTrackIndex chooses an index from the history, PlayTrack
 * records and starts it, and OnTrackEnded begins the next round. A direct PlayMusic call clears
 * the playlist flag and so breaks that chain.
 */
#include "Game/Framework/Audio/AudioController.h"

#include "Game/Framework/Audio/AudioLog.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Math/Random.h"

#include <algorithm>
#include <string>
#include <vector>

// The music and ambience channels, each holding one current object that a new one replaces with
// a cross-fade, each with an on/off switch that pauses and resumes it; and the music playlists,
// played in order or shuffled without near repeats, with a history for going back.
namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using System::String;

namespace
{
using namespace AudioLog;

constexpr const char* kUnknownPlaylistText = "AudioController: unknown playlist ";
constexpr const char* kNoActivePlaylistText = "AudioController: no active playlist with tracks to play";
constexpr const char* kNoSuchTrackText = "AudioController: the active playlist has no track ";


// The settings and state of one channel; music and ambience run the same code over them.
struct Channel
{
    // A reference, so that storing a new object writes the controller's class-wide field and not a
    // copy.
    AudioController::AudioObjectRef& current;
    // The switch and fade times are member pointers because they belong to a controller instance,
    // which is known only when the channel is used.
    bool AudioController::*on;
    float (AudioController::*fadeInTime)() const;
    float (AudioController::*fadeOutTime)() const;
};

Channel MusicChannel()
{
    return {AudioController::currentMusic, &AudioController::musicOn, &AudioController::get_MusicFadeInTime,
            &AudioController::get_MusicFadeOutTime};
}

Channel AmbienceChannel()
{
    return {AudioController::currentAmbience, &AudioController::ambienceOn, &AudioController::get_AmbienceFadeInTime,
            &AudioController::get_AmbienceFadeOutTime};
}

// The playing object of the channel fades out while the new one fades in from silence over the
// fade-in time; a paused one is left paused, no longer the channel's.
Ref<AudioObject> PlayOnChannelOf(const Ref<AudioController>& singleton, const Channel& channel, Ref<String> audioId,
                                 Ref<ME::Transform> parent, const ME::Vector3& position, float volume, float delay,
                                 float startTime)
{
    // A channel that is switched off refuses the play before anything changes, so its paused
    // object stays current and can resume later.
    if (!((*singleton.Get()).*channel.on))
        return nullptr;
    bool crossFade = false;
    Ref<AudioObject> previous = channel.current.Get();
    // Only an object that is really playing gives a cross-fade. After silence or a paused object
    // the new sound starts at full fade level, whatever the fade-in time.
    if (IsAliveObject(previous) && previous->IsPlaying())
    {
        previous->Stop(((*singleton.Get()).*channel.fadeOutTime)(), 0.0f);
        crossFade = true;
    }
    const float fadeIn = ((*singleton.Get()).*channel.fadeInTime)();
    const bool fadingIn = crossFade && fadeIn > 0.0f;
    // The start fade of 0 keeps the new sound silent until FadeIn below raises it; without it the
    // sound would be heard at full level first. The true argument exempts music and ambience from
    // the effects mute.
    Ref<AudioObject> played = singleton->PlayCore(audioId, parent, false, nullptr, true, volume, position, delay,
                                                  startTime, 0.0, fadingIn ? 0.0f : 1.0f);
    channel.current.Set(played, true);
    Ref<AudioObject> now = channel.current.Get();
    if (fadingIn && IsAliveObject(now))
        now->FadeIn(fadeIn);
    return now;
}

Ref<AudioObject> PlayOnChannel(const Channel& channel, Ref<String> audioId, Ref<ME::Transform> parent,
                               const ME::Vector3& position, float volume, float delay, float startTime)
{
    Ref<AudioController> singleton = AudioController::PlayingController(audioId);
    if (singleton.IsNull())
        return nullptr;
    return PlayOnChannelOf(singleton, channel, audioId, parent, position, volume, delay, startTime);
}

// For plays without a position: the sound is placed in front of the listener and gets no parent
// transform.
Ref<AudioObject> PlayInFront(const Channel& channel, Ref<String> audioId, float volume, float delay, float startTime)
{
    // Without a controller that is what the log says, not the missing listener.
    Ref<AudioController> singleton = AudioController::PlayingController(audioId);
    ME::Vector3 position{};
    if (singleton.IsNull() || !AudioController::InFrontOfListener(position))
        return nullptr;
    return PlayOnChannelOf(singleton, channel, audioId, nullptr, position, volume, delay, startTime);
}

// The parent gives both the transform to attach to and the starting position, so a null one raises
// NullReferenceException before any controller is looked up.
Ref<AudioObject> PlayAttached(const Channel& channel, Ref<String> audioId, Ref<ME::Transform> parent, float volume,
                              float delay, float startTime)
{
    if (parent.IsNull())
        SR::ThrowNullReference();
    return PlayOnChannel(channel, audioId, parent, parent->get_position(), volume, delay, startTime);
}

bool StopChannel(AudioController::AudioObjectRef& channel, float fadeOut)
{
    Ref<AudioObject> current = channel.Get();
    // The channel is emptied before the object is stopped. Should the stop lead to OnTrackEnded,
    // the object is no longer the current music and the playlist does not move on.
    channel.Clear();
    if (current.IsNull())
        return false;
    current->Stop(fadeOut, 0.0f);
    return true;
}

// True means that the channel had an object, not that this call changed it from playing to paused.
bool PauseChannel(const AudioController::AudioObjectRef& channel, float fadeOut)
{
    Ref<AudioObject> current = channel.Get();
    if (current.IsNull())
        return false;
    current->Pause(fadeOut);
    return true;
}

bool UnpauseChannel(const AudioController::AudioObjectRef& channel, bool on, float fadeIn)
{
    Ref<AudioObject> current = channel.Get();
    // A channel that is switched off stays paused; only switching it on again resumes its object.
    if (!on || current.IsNull() || !current->IsPaused(true))
        return false;
    current->Unpause(fadeIn);
    return true;
}

bool ChannelOn(bool AudioController::*flag)
{
    // Looks only for an existing singleton and does not make one. Without one the channel counts
    // as on.
    Ref<AudioController> singleton = AudioController::get_InstanceIfExists();
    return singleton.IsNull() || (*singleton.Get()).*flag;
}

// Sets the switch and brings the current object into line with it. Switching on resumes a paused
// object whatever paused it, so a pause made through PauseMusic before the switch went off ends
// here too.
void SwitchChannel(bool& on, const AudioController::AudioObjectRef& channel, bool value)
{
    // Setting the same value again does nothing, so a repeated "on" does not resume music that was
    // paused by PauseMusic.
    if (on == value)
        return;
    on = value;
    Ref<AudioObject> current = channel.Get();
    if (!IsAliveObject(current))
        return;
    if (value)
    {
        if (current->IsPaused(true))
            current->Play(0.0f);
    }
    else if (!current->IsPaused(true))
        current->Pause();
}

// Creates the list on first use, so callers need no null check. It holds track indices, oldest
// first, and not audio ids.
Ref<AudioController::HistoryList> History()
{
    if (AudioController::playlistHistory.IsNull())
        AudioController::playlistHistory = SR::New<AudioController::HistoryList>();
    return AudioController::playlistHistory;
}

// Arrays have a fixed length, so a playlist grows by copying. The extra slots come last and are
// for the caller to fill; a null source counts as empty.
Ref<Playlist::TrackArray> CopyOf(const Ref<Playlist::TrackArray>& tracks, int32_t extra)
{
    const int32_t count = tracks.IsNull() ? 0 : tracks->GetLength();
    Ref<Playlist::TrackArray> copy = Playlist::TrackArray::New(count + extra);
    for (int32_t i = 0; i < count; ++i)
        (*copy)[i] = (*tracks)[i];
    return copy;
}

// The first playlist of the name wins. An empty slot met before it raises NullReferenceException,
// while a null array just finds nothing.
Ref<Playlist> FindIn(const Ref<AudioController::PlaylistArray>& playlists, const Ref<String>& name)
{
    if (playlists.IsNull())
        return nullptr;
    for (int32_t i = 0; i < playlists->GetLength(); ++i)
    {
        Ref<Playlist> playlist = (*playlists)[i];
        if (playlist.IsNull())
            SR::ThrowNullReference();
        if (String::Equals(playlist->name, name))
            return playlist;
    }
    return nullptr;
}
} // namespace

// --- Music and ambience -------------------------------------------------------------------------

Ref<AudioObject> AudioController::PlayMusic(Ref<String> audioId, float volume, float delay, float startTime)
{
    // A direct play takes the music channel from the playlist, so the end of this sound must not
    // start another track. The flag is cleared even if the play then fails.
    playlistPlaying = false;
    return PlayInFront(MusicChannel(), audioId, volume, delay, startTime);
}

Ref<AudioObject> AudioController::PlayMusic(Ref<String> audioId, const ME::Vector3& position,
                                            Ref<ME::Transform> parent, float volume, float delay, float startTime)
{
    playlistPlaying = false;
    return PlayOnChannel(MusicChannel(), audioId, parent, position, volume, delay, startTime);
}

Ref<AudioObject> AudioController::PlayMusic(Ref<String> audioId, Ref<ME::Transform> parent, float volume,
                                            float delay, float startTime)
{
    playlistPlaying = false;
    return PlayAttached(MusicChannel(), audioId, parent, volume, delay, startTime);
}

Ref<AudioObject> AudioController::PlayAmbience(Ref<String> audioId, float volume, float delay, float startTime)
{
    return PlayInFront(AmbienceChannel(), audioId, volume, delay, startTime);
}

Ref<AudioObject> AudioController::PlayAmbience(Ref<String> audioId, const ME::Vector3& position,
                                               Ref<ME::Transform> parent, float volume, float delay, float startTime)
{
    return PlayOnChannel(AmbienceChannel(), audioId, parent, position, volume, delay, startTime);
}

Ref<AudioObject> AudioController::PlayAmbience(Ref<String> audioId, Ref<ME::Transform> parent, float volume,
                                               float delay, float startTime)
{
    return PlayAttached(AmbienceChannel(), audioId, parent, volume, delay, startTime);
}

bool AudioController::StopMusic()
{
    // Stops without a fade; the controller's fade-out time applies only when new music replaces
    // the old.
    return StopMusic(0.0f);
}

bool AudioController::StopMusic(float fadeOut)
{
    // The playlist flag is left alone here. IsPlaylistPlaying clears it once it finds the channel
    // empty.
    return StopChannel(currentMusic, fadeOut);
}

bool AudioController::PauseMusic(float fadeOut)
{
    return PauseChannel(currentMusic, fadeOut);
}

bool AudioController::UnpauseMusic(float fadeIn)
{
    return UnpauseChannel(currentMusic, ChannelOn(&AudioController::musicOn), fadeIn);
}

bool AudioController::IsMusicPaused()
{
    Ref<AudioObject> current = currentMusic.Get();
    return !current.IsNull() && current->IsPaused(true);
}

bool AudioController::StopAmbience()
{
    return StopAmbience(0.0f);
}

bool AudioController::StopAmbience(float fadeOut)
{
    return StopChannel(currentAmbience, fadeOut);
}

bool AudioController::PauseAmbience(float fadeOut)
{
    return PauseChannel(currentAmbience, fadeOut);
}

bool AudioController::UnpauseAmbience(float fadeIn)
{
    return UnpauseChannel(currentAmbience, ChannelOn(&AudioController::ambienceOn), fadeIn);
}

bool AudioController::IsAmbiencePaused()
{
    Ref<AudioObject> current = currentAmbience.Get();
    return !current.IsNull() && current->IsPaused(true);
}

Ref<AudioObject> AudioController::CurrentMusic()
{
    return currentMusic.Get();
}

Ref<AudioObject> AudioController::CurrentAmbience()
{
    return currentAmbience.Get();
}

void AudioController::set_MusicOn(bool value)
{
    SwitchChannel(musicOn, currentMusic, value);
}

void AudioController::set_AmbienceOn(bool value)
{
    SwitchChannel(ambienceOn, currentAmbience, value);
}

void AudioController::EnableMusic(bool on)
{
    Singleton()->set_MusicOn(on);
}

bool AudioController::IsMusicEnabled()
{
    // Unlike the check in UnpauseMusic, this goes through Singleton and may create the controller.
    return Singleton()->musicOn;
}

void AudioController::EnableAmbience(bool on)
{
    Singleton()->set_AmbienceOn(on);
}

bool AudioController::IsAmbienceEnabled()
{
    return Singleton()->ambienceOn;
}

// --- Playlists ----------------------------------------------------------------------------------

Ref<AudioObject> AudioController::PlayPlaylist(Ref<String> name)
{
    // An unknown name returns before the history is cleared, so a playlist already playing goes on
    // undisturbed.
    if (!String::IsNullOrEmpty(name) && !SetActivePlaylist(name))
        return nullptr;
    // Must come before NextTrackIndex: with an empty history, ordered play starts at index 0 and
    // shuffle may choose from all tracks.
    History()->Clear();
    Ref<AudioController> singleton = Singleton();
    return singleton->PlayTrack(singleton->NextTrackIndex(), 0.0f);
}

Ref<AudioObject> AudioController::PlayNextTrack()
{
    if (!IsPlaylistPlaying())
        return nullptr;
    return Singleton()->PlayNextTrack(0.0f);
}

Ref<AudioObject> AudioController::PlayPreviousTrack()
{
    if (!IsPlaylistPlaying())
        return nullptr;
    return Singleton()->PlayPreviousTrack(0.0f);
}

Ref<AudioObject> AudioController::PlayNextTrack(float gap)
{
    return PlayTrack(NextTrackIndex(), gap);
}

Ref<AudioObject> AudioController::PlayPreviousTrack(float gap)
{
    return PlayTrack(PreviousTrackIndex(), gap);
}

// Also corrects the flag: when the music channel no longer has an object, the playlist counts as
// ended and the flag is cleared.
bool AudioController::IsPlaylistPlaying()
{
    if (!playlistPlaying)
        return false;
    if (!currentMusic.Get().IsNull())
        return true;
    playlistPlaying = false;
    return false;
}

bool AudioController::SetActivePlaylist(Ref<String> name)
{
    Ref<AudioController> singleton = Singleton();
    if (singleton->FindPlaylist(name).IsNull())
    {
        Error(kUnknownPlaylistText, name);
        return false;
    }
    // Only the name changes. The current track plays on and the history is kept, so in ordered
    // play a last index of 4 is followed by index 5 of the new playlist.
    singleton->activePlaylistName = name;
    return true;
}

Ref<Playlist::TrackArray> AudioController::GetPlaylistCopy(Ref<String> name)
{
    Ref<AudioController> singleton = Singleton();
    Ref<Playlist> playlist =
        String::IsNullOrEmpty(name) ? singleton->GetActivePlaylist() : singleton->FindPlaylist(name);
    if (playlist.IsNull() || playlist->trackIds.IsNull())
        return nullptr;
    return CopyOf(playlist->trackIds, 0);
}

void AudioController::AddPlaylist(Ref<String> name, Ref<Playlist::TrackArray> trackIds)
{
    Ref<AudioController> singleton = Singleton();
    Ref<Playlist> playlist = SR::New<Playlist>();
    playlist->name = name;
    // The caller's array is kept, not copied. AddToPlaylist later swaps in a longer array and
    // leaves this one unchanged.
    playlist->trackIds = trackIds;
    const int32_t count = singleton->playlists.IsNull() ? 0 : singleton->playlists->GetLength();
    Ref<PlaylistArray> grown = PlaylistArray::New(count + 1);
    for (int32_t i = 0; i < count; ++i)
        (*grown)[i] = (*singleton->playlists)[i];
    (*grown)[count] = playlist;
    // The new playlist goes last, so an earlier one of the same name is still the one FindPlaylist
    // returns.
    singleton->playlists = grown;
}

void AudioController::ClearPlaylists()
{
    // Drops the singleton's own playlists only. Those of add-ons can still be found, and the
    // active name stays set.
    Singleton()->playlists = nullptr;
}

int32_t AudioController::AddToPlaylist(Ref<String> audioId)
{
    // The active playlist may belong to an add-on, in which case the add-on's own data grows. With
    // no active playlist this raises NullReferenceException.
    Ref<Playlist> playlist = Singleton()->GetActivePlaylist();
    if (playlist.IsNull())
        SR::ThrowNullReference();
    Ref<Playlist::TrackArray> grown = CopyOf(playlist->trackIds, 1);
    (*grown)[grown->GetLength() - 1] = audioId;
    playlist->trackIds = grown;
    return grown->GetLength();
}

Ref<Playlist> AudioController::FindPlaylist(Ref<String> name)
{
    // The search starts at the singleton whichever controller it is called on, so its playlists
    // hide add-on playlists of the same name.
    Ref<AudioController> singleton = Singleton();
    if (Ref<Playlist> found = FindIn(singleton->playlists, name); !found.IsNull())
        return found;
    if (singleton->addOnControllers.IsNull())
        return nullptr;
    for (int32_t i = 0; i < singleton->addOnControllers->Count(); ++i)
    {
        Ref<AudioController> addOn = (*singleton->addOnControllers)[i];
        // Add-ons that have been destroyed but are still listed are skipped.
        if (!IsAliveObject(addOn))
            continue;
        if (Ref<Playlist> found = FindIn(addOn->playlists, name); !found.IsNull())
            return found;
    }
    return nullptr;
}

Ref<Playlist> AudioController::GetActivePlaylist()
{
    if (String::IsNullOrEmpty(activePlaylistName))
        return nullptr;
    return FindPlaylist(activePlaylistName);
}

Ref<AudioObject> AudioController::PlayTrack(int32_t index, float gap)
{
    // Both index methods report "nothing to play" as -1, so their result can be passed straight
    // in.
    if (index < 0)
        return nullptr;
    Ref<Playlist> playlist = GetActivePlaylist();
    // The history may hold indices of a longer playlist that was active before.
    if (playlist.IsNull() || playlist->trackIds.IsNull() || index >= playlist->trackIds->GetLength())
    {
        Warn(kNoSuchTrackText, Text(std::to_string(index).c_str()));
        return nullptr;
    }
    // Recorded before the play, so a track that fails to start still counts as played and ordered
    // play moves past it instead of trying it again.
    History()->Add(index);
    playlistPlaying = true;
    // Goes to the channel directly because PlayMusic would clear the playlist flag just set. The
    // gap is passed as the start delay.
    Ref<AudioObject> track = PlayInFront(MusicChannel(), (*playlist->trackIds)[index], 1.0f, gap, 0.0f);
    if (IsAliveObject(track))
    {
        track->set_isPlaylistTrack(true);
        // A looping source would never reach its end, and the next track is started only when this
        // one ends.
        Ref<ME::AudioSource> source = track->get_primarySource();
        if (IsAliveObject(source))
            source->set_loop(false);
    }
    return track;
}

// Chooses without recording; PlayTrack adds the index to the history. Ordered play follows the
// last entry, shuffle picks at random among tracks not played recently.
int32_t AudioController::NextTrackIndex()
{
    Ref<Playlist> playlist = GetActivePlaylist();
    // An empty array has nothing to play either; an index into it would be out of range.
    if (playlist.IsNull() || playlist->trackIds.IsNull() || playlist->trackIds->GetLength() == 0)
    {
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text(kNoActivePlaylistText).Get()));
        return -1;
    }
    const int32_t trackCount = playlist->trackIds->GetLength();
    // A lone track is chosen again each time, whatever the repeat and shuffle settings say.
    if (trackCount == 1)
        return 0;
    Ref<HistoryList> history = History();
    const int32_t played = history->Count();
    if (!shuffleTracks)
    {
        if (played == 0)
            return 0;
        // With 3 tracks and a last index of 2, next is 3, which is past the end: repeat gives 0,
        // otherwise the playlist ends with -1.
        const int32_t next = (*history)[played - 1] + 1;
        if (next < trackCount)
            return next;
        return repeatPlaylist ? 0 : -1;
    }

    // Counts the newest history entries whose tracks may not be chosen. Without repeat that is the
    // whole history, so each track plays once and the playlist then ends.
    int32_t excluded = played;
    if (repeatPlaylist)
    {
        // Enough recent tracks are kept out to avoid near repeats, and always one at least.
        const int32_t kept = trackCount - std::clamp(trackCount / 4, 2, 10);
        // With 12 tracks, 12 / 4 is 3 and kept is 9: after 20 plays the last 9 entries are barred
        // and at least 3 tracks remain. With 2 tracks kept is 0, but 1 is barred, so the two
        // alternate.
        if (excluded > kept)
            excluded = std::max(kept, 1);
    }
    else if (excluded >= trackCount)
        return -1;
    // The candidates are listed rather than drawn until one misses the recent tracks: a history
    // that covers every index (from another playlist, or repeated entries) leaves none to find.
    std::vector<int32_t> candidates;
    for (int32_t index = 0; index < trackCount; ++index)
    {
        bool recent = false;
        // Scans only the newest entries. The excluded count never exceeds the number played, so
        // the start index cannot be negative.
        for (int32_t i = played - excluded; i < played && !recent; ++i)
            recent = (*history)[i] == index;
        if (!recent)
            candidates.push_back(index);
    }
    if (candidates.empty())
        return -1;
    return candidates[size_t(ME::Random::Range(0, int32_t(candidates.size())))];
}

// Removes the current entry and the one before it, because PlayTrack adds the returned index
// again. In order, a history of 0, 1, 2 returns 1 and leaves 0, and PlayTrack makes it 0, 1.
int32_t AudioController::PreviousTrackIndex()
{
    Ref<Playlist> playlist = GetActivePlaylist();
    if (playlist.IsNull() || playlist->trackIds.IsNull())
        SR::ThrowNullReference();
    const int32_t trackCount = playlist->trackIds->GetLength();
    if (trackCount == 1)
        return 0;
    Ref<HistoryList> history = History();
    const int32_t played = history->Count();
    if (!shuffleTracks)
    {
        if (played >= 2)
        {
            // Ordered play steps back from the last index itself and does not return the entry
            // before it. From index 0 this gives -1, which falls through to the wrap below.
            const int32_t previous = (*history)[played - 1] - 1;
            history->RemoveAt(played - 1);
            history->RemoveAt(played - 2);
            if (previous >= 0)
                return previous;
        }
        // Stepping back from the first track wraps to the last one with repeat on; otherwise there
        // is nothing to play.
        return repeatPlaylist ? trackCount - 1 : -1;
    }
    if (played < 2)
        return -1;
    // Shuffle has no order to count back in, so it returns what was really played before: 4, 1, 3
    // gives 1 and leaves 4. The value is read before the entries go, and the later entry is
    // removed first so that the other index stays valid.
    const int32_t previous = (*history)[played - 2];
    history->RemoveAt(played - 1);
    history->RemoveAt(played - 2);
    return previous;
}

void AudioController::OnTrackEnded(Ref<AudioObject> object)
{
    if (object.IsNull())
        SR::ThrowNullReference();
    object->set_isPlaylistTrack(false);
    // A track that was replaced may end after its successor has started. Only the end of the
    // current music moves the playlist on, or tracks would be skipped.
    if (!IsPlaylistPlaying() || !(currentMusic.Get() == object))
        return;
    // No next track means the playlist is over, or that the track could not be started; either way
    // the chain stops here.
    if (PlayNextTrack(trackGap).IsNull())
        playlistPlaying = false;
}

void AudioController::MigrateLegacyPlaylist()
{
    if (legacyPlaylist.IsNull() || legacyPlaylist->Count() < 1)
        return;
    Ref<Playlist> migrated = SR::New<Playlist>();
    migrated->trackIds = Playlist::TrackArray::New(legacyPlaylist->Count());
    for (int32_t i = 0; i < legacyPlaylist->Count(); ++i)
        (*migrated->trackIds)[i] = (*legacyPlaylist)[i];
    // Slot 0 must exist before it is written. Anything it already holds is replaced, and later
    // slots are kept.
    if (playlists.IsNull() || playlists->GetLength() == 0)
        playlists = PlaylistArray::New(1);
    (*playlists)[0] = migrated;
    // Emptying the old list makes a second call do nothing, so slot 0 is not overwritten again.
    legacyPlaylist = nullptr;
}

} // namespace Game
