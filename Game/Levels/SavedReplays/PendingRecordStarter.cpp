/*
 * Hands a replay chosen before the scene was entered to the scene's player. Injection fills the
 * collaborators, the first enable triggers the start, and the loader's pending request names the
 * entry to read.
 */
#include "Game/Levels/SavedReplays/PendingRecordStarter.h"

#include "Game/Replay/ReplayClipSerializer.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/LevelState/SceneMode.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ReplayEntry.h"
#include "Game/Replay/Playback/ReplayPlayer.h"

namespace Game::Persistence
{

Ref<Tarnwell::DependencySet> PendingRecordStarter::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    // The last dependency falls back to null, hence the null test before the start is reported.
    return Combine6(Inject<Tarnwell::KeyedValues>(self, keyedValues), Inject<LevelLoader>(self, selection),
                    Inject<ISavedReplayBytes>(self, files), Inject<SceneMode>(self, mode),
                    Inject<ReplayPlayer>(self, player),
                    InjectWithFallback<Online::AnalyticsEventReporter>(self, analytics, nullptr, false));
}

void PendingRecordStarter::OnEnableEx()
{
    if (started)
        return;
    // Set before the start, so a later enable does not try again, even when nothing was pending or
    // the start raised an error.
    started = true;
    StartPending();
}

void PendingRecordStarter::StartPending()
{
    if (selection.IsNull())
        return;
    Ref<LoadRequest> request = selection->get_PendingRequest();
    Ref<ReplayEntry> entry = request.IsNull() ? Ref<ReplayEntry>() : request->get_ReplayEntry();
    if (entry.IsNull())
        return;
    // Both modes are in place before the player gets the clip, so playback never begins under the
    // previous mode.
    keyedValues->SetValue(System::String::New(kModeKey), System::String::New(kModeValue));
    mode->Set(kEntryPlaybackMode);
    Ref<ReplayClip> clip = ReplayClipSerializer::Deserialize(files->Read(entry));
    player->SetClip(Ref<System::Object>(clip.Get()));
    player->Play();
    if (!analytics.IsNull())
        analytics->ReportReplayWatched(entry->get_Level());
    selection->ClearPendingRequest();
}

} // namespace Game::Persistence
