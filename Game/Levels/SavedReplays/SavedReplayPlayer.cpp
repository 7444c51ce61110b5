/*
 * Plays a saved replay inside a running level and keeps track of the paused state it should play
 * in. The two classes meet in targetState: ReplayTargetStateSync writes it as the level changes
 * state, and PlayEntry moves the level there before it reads, deserializes and plays the file. The
 * sync registers its callbacks with the state machine on enable and takes them off on disable.
 */
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Object.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Progress/ItemContexts.h"
#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Game/Replay/ReplayClip.h"
#include "Game/Replay/ReplayClipSerializer.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
std::string FullName(const SR::RuntimeClass* klass)
{
    const char* space = SR::RuntimeApiClassGetNamespace(klass);
    const std::string name = SR::RuntimeApiClassGetName(klass);
    return space != nullptr && *space != '\0' ? std::string(space) + "." + name : name;
}
} // namespace

Ref<Tarnwell::DependencySet> SavedReplayPlayer::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    // The last two fall back to null when absent, which is why PlayEntry tests both before it
    // reports.
    return Combine5(Inject<ISavedReplayBytes>(self, files), Inject<ReplayPlayer>(self, player),
                    Inject<LevelStateMachine>(self, levelFlow),
                    InjectWithFallback<Online::AnalyticsEventReporter>(self, analytics, nullptr, false),
                    InjectWithFallback<LevelItemContext>(self, levelContext, nullptr, false));
}

void SavedReplayPlayer::PlayEntry(Ref<System::Object> entry)
{
    // A level already resting in the target state gets no second SetState.
    if (levelFlow->GetState() != targetState)
        levelFlow->SetState(targetState);
    Ref<ReplayEntry> replay = SR::RefCast<ReplayEntry>(entry);
    if (replay.IsNull() && !entry.IsNull())
        SR::Raise<System::InvalidCastException>("Unable to cast object of type '%s' to type '%s'.",
                                                FullName(entry->GetRuntimeClass()).c_str(),
                                                FullName(ReplayEntry::StaticClass()).c_str());
    // ReplayFileStore's Read raises for a null entry or a missing file; the player then keeps its
    // clip and ReplayStarted is not raised.
    Ref<ReplayClip> clip = ReplayClipSerializer::Deserialize(files->Read(replay));
    player->SetClip(Ref<System::Object>(clip.Get()));
    player->Play();
    if (!analytics.IsNull() && !levelContext.IsNull())
        analytics->ReportReplayWatched(levelContext->get_Level());
    // Raised last, so listeners hear of an entry only after its clip was set and Play was called.
    ReplayStarted.Raise(replay);
}

namespace
{
// Each pair is a from state and a to state. Example: a pause from Result makes the target
// ResultPaused; when the level later goes from StartBuilding to Building, the last pair puts it
// back to Paused.
constexpr LevelState kDefaultTargetTransitions[][2] = {{LevelState::Building, LevelState::Paused},
                                                       {LevelState::Driving, LevelState::Paused},
                                                       {LevelState::StartReplay, LevelState::Paused},
                                                       {LevelState::StartBuilding, LevelState::Building}};
} // namespace

// The callbacks are bound once and kept, so OnDisableEx can hand the state machine the same
// objects that OnEnableEx registered.
ReplayTargetStateSync::ReplayTargetStateSync() : InjectableBehaviour()
{
    Ref<ReplayTargetStateSync> self(this);
    resultCallback = StateTransitionCallback::Bind<&ReplayTargetStateSync::SetResultTarget>(self);
    defaultCallback = StateTransitionCallback::Bind<&ReplayTargetStateSync::SetDefaultTarget>(self);
}

Ref<Tarnwell::DependencySet> ReplayTargetStateSync::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine2(Inject<SavedReplayPlayer>(self, savedPlayer), Inject<LevelStateMachine>(self, levelFlow));
}

void ReplayTargetStateSync::OnEnableEx()
{
    // Nothing is added twice while a registration stands, nor before the state machine has been
    // injected.
    if (!registeredWith.IsNull() || levelFlow.IsNull())
        return;
    levelFlow->AddTransitionListener(
        SR::New<StateTransitionListener>(LevelState::Result, LevelState::ResultPaused, resultCallback));
    for (const auto& pair : kDefaultTargetTransitions)
        levelFlow->AddTransitionListener(SR::New<StateTransitionListener>(pair[0], pair[1], defaultCallback));
    registeredWith = levelFlow;
}

void ReplayTargetStateSync::OnDisableEx()
{
    // The state machine may be destroyed before this object. The one registered with is used, not
    // levelFlow, so the callbacks leave the machine that holds them.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(registeredWith.Get())))
    {
        registeredWith->RemoveTransitionListener(resultCallback);
        registeredWith->RemoveTransitionListener(defaultCallback);
    }
    // Cleared in either case, or the next enable would take itself for registered and add nothing.
    registeredWith = nullptr;
}

void ReplayTargetStateSync::SetResultTarget()
{
    savedPlayer->targetState = int32_t(LevelState::ResultPaused);
}

void ReplayTargetStateSync::SetDefaultTarget()
{
    savedPlayer->targetState = int32_t(LevelState::Paused);
}

} // namespace Game
