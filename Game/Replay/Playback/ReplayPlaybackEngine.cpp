/*
 * Turns a clip into a list of object players and advances them on a shared clock. SetUp discards
 * the old players, sorts the clip's tracks and links each child to a player made earlier in the
 * same pass. Update moves the time while the state is Playing, and ApplyAll pushes time and pause
 * state to the players in list order, so parents have their copies before children look inside
 * them.
 */
#include "Game/Replay/Playback/ReplayPlaybackEngine.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Time.h"
#include "Game/LevelState/GamePauseState.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Persistence::RecordedObject;

namespace
{
Ref<System::String> SortName(const Ref<RecordedObject>& track)
{
    // A track without a recorded object still gets a usable sort key instead of a null access.
    return track->gameObject.IsNull() ? Ref<System::String>(System::String::Empty()) : track->gameObject->name;
}

// Roots first; then by recorded name, compared ordinally so that the order does not depend on the
// device's language.
bool Before(const Ref<RecordedObject>& a, const Ref<RecordedObject>& b)
{
    if (a->get_IsRoot() != b->get_IsRoot())
        return a->get_IsRoot();
    // The strict comparison makes equal names report false, which keeps the sort stable.
    return System::String::CompareOrdinal(SortName(a), SortName(b)) < 0;
}
} // namespace

ReplayPlaybackEngine::ReplayPlaybackEngine() : InjectableBehaviour(), players(PlayerList::New())
{
}

Ref<Tarnwell::DependencySet> ReplayPlaybackEngine::DeclareDependencies()
{
    return Inject<GamePauseState>(Ref<InjectableBehaviour>(this), gamePauseState);
}

// Reorders the given list in place, so the clip's own track list stays sorted after SetUp.
void ReplayPlaybackEngine::SortTracks(Ref<ReplayClip::Tracks> tracks)
{
    // An insertion sort: stable, and the lists are short.
    for (int32_t i = 1; i < tracks->Count(); ++i)
    {
        Ref<RecordedObject> moving = (*tracks)[i];
        int32_t at = i;
        // Shifts larger entries right until the slot fits. For root C, child A, root B: A stays
        // behind C, then B moves past A and C, giving B, C, A.
        for (; at > 0 && Before(moving, (*tracks)[at - 1]); --at)
            (*tracks)[at] = (*tracks)[at - 1];
        (*tracks)[at] = moving;
    }
}

void ReplayPlaybackEngine::SetUp(Ref<ReplayPrefabLibrary> prefabs, Ref<TypeArray> kept, Ref<ReplayClip> clip,
                                 Ref<ReplayAudioLibrary> audio)
{
    prefabLibrary = prefabs;
    keptTypes = kept;
    audioLibrary = audio;
    state = ReplayPlaybackState::Stopped;
    time = 0.0f;
    // Must run before the list is cleared, since the players hold the references through which
    // their copies are destroyed.
    ResetAll();
    players->Clear();
    length = 0.0f;
    // A clip without data leaves a valid, empty engine with length 0.
    if (clip.IsNull() || !clip->get_HasData())
        return;
    length = clip->get_Length();
    Ref<ReplayClip::Tracks> tracks = clip->tracks;
    SortTracks(tracks);
    for (int32_t i = 0; i < tracks->Count(); ++i)
    {
        Ref<RecordedObject> track = (*tracks)[i];
        Ref<ReplayObjectPlayer> parent;
        if (!track->get_IsRoot())
        {
            // Matches the parent track by identity, not by name, as names may repeat.
            for (int32_t j = 0; j < players->Count() && parent.IsNull(); ++j)
                if ((*players)[j]->track.Get() == track->parent.Get())
                    parent = (*players)[j];
            if (parent.IsNull())
                SR::Raise<System::InvalidOperationException>("%s", kNoParentPlayer);
        }
        players->Add(
            SR::New<ReplayObjectPlayer>(prefabLibrary, keptTypes, track, parent, clip->settings, audioLibrary));
    }
}

void ReplayPlaybackEngine::ApplyAll()
{
    const bool paused = state == ReplayPlaybackState::Paused;
    for (int32_t i = 0; i < players->Count(); ++i)
        (*players)[i]->Apply(paused, time);
    // Raised after the last player, so handlers see the whole scene at the new time.
    PlaybackProgressed.Raise();
}

void ReplayPlaybackEngine::ResetAll()
{
    for (int32_t i = 0; i < players->Count(); ++i)
        (*players)[i]->Reset();
}

void ReplayPlaybackEngine::Update()
{
    if (state != ReplayPlaybackState::Playing)
        return;
    // The pause state is demanded only while playing; a stopped or paused engine returns before
    // this.
    if (gamePauseState.IsNull())
        SR::ThrowNullReference();
    if (gamePauseState->get_IsPaused())
        return;
    time += MirelEngine::Time::get_deltaTime();
    // With length 10, time 9.99 and a frame of 0.02, the sum 10.01 is cut back to 10. Landing
    // exactly on 10 keeps playing until the next advance.
    if (time > length)
    {
        time = length;
        state = ReplayPlaybackState::Paused;
        ApplyAll();
        PlaybackFinished.Raise();
    }
    // On the finishing frame this is a second apply, so a time or state set by a PlaybackFinished
    // handler shows at once.
    ApplyAll();
}

} // namespace Game
