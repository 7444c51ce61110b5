/*
 * Forwards playback commands to the engine on the same game object and re-raises the engine's
 * events as its own. Initialise binds the engine and fetches the kept types, so it must have
 * completed before the commands or SetClip are used.
 */
#include "Game/Replay/Playback/ReplayPlayer.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Replay/Playback/ReplayKeptTypesProvider.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Debug.h"

#include <algorithm>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

Ref<System::Collections::IEnumerator> ReplayPlayer::Initialise(Ref<ReplayPlayer> self)
{
    // Yields an empty dependency set first; the binding below runs when the coroutine is resumed.
    co_yield Empty();
    self->engine = self->GetComponent<ReplayPlaybackEngine>();
    if (self->engine.IsNull())
        SR::ThrowNullReference();
    self->engine->add_PlaybackProgressed(PlaybackHandler::Bind<&ReplayPlayer::OnEngineProgressed>(self));
    self->engine->add_PlaybackFinished(PlaybackHandler::Bind<&ReplayPlayer::OnEngineFinished>(self));
    Ref<ReplayKeptTypesProvider> provider = self->GetComponent<ReplayKeptTypesProvider>();
    if (provider.IsNull())
        SR::ThrowNullReference();
    // Fetched once here and handed to the engine by each successful SetClip.
    self->keptTypes = provider->GetKeptTypes();
}

Ref<Tarnwell::DependencySet> ReplayPlayer::DeclareDependencies()
{
    Ref<System::Collections::IEnumerator> steps = Initialise(Ref<ReplayPlayer>(this));
    return Combine1(Set::FromObject(steps.GetObject()));
}

void ReplayPlayer::OnEngineProgressed()
{
    // Change observers are notified before the player's own event is raised.
    NotifyChanged();
    PlaybackProgressed.Raise();
}

void ReplayPlayer::OnEngineFinished()
{
    PlaybackFinished.Raise();
}

void ReplayPlayer::SetTime(float time)
{
    // With length 8, 9.5 becomes 8 and -1 becomes 0; without a clip the length is 0, so the time
    // is too.
    engine->set_Time(std::clamp(time, 0.0f, engine->get_Length()));
}

void ReplayPlayer::Play()
{
    // The state is set before ApplyAll, which derives its paused flag from it. The time is not
    // rewound.
    engine->set_PlaybackState(ReplayPlaybackState::Playing);
    engine->ApplyAll();
    PlaybackStarted.Raise();
}

void ReplayPlayer::Pause()
{
    if (engine->get_PlaybackState() == ReplayPlaybackState::Stopped)
        Play();
    engine->set_PlaybackState(ReplayPlaybackState::Paused);
    // Applies again with the paused flag, which stops any sounds that were playing.
    engine->ApplyAll();
}

void ReplayPlayer::Stop()
{
    if (engine->get_PlaybackState() != ReplayPlaybackState::Stopped)
    {
        engine->set_PlaybackState(ReplayPlaybackState::Stopped);
        engine->set_Time(0.0f);
        // Destroys the copies without an apply, so no progress event accompanies a stop.
        engine->ResetAll();
    }
    PlaybackStopped.Raise();
}

void ReplayPlayer::SetClip(Ref<System::Object> clip)
{
    // The cast gives null for a null argument as well as for another type, so both take the error
    // path.
    Ref<ReplayClip> replay = SR::RefCast<ReplayClip>(clip);
    if (replay.IsNull())
    {
        currentClip = nullptr;
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(kNotAClip)));
        return;
    }
    currentClip = replay;
    engine->SetUp(prefabLibrary, keptTypes, replay, audioLibrary);
}

} // namespace Game
