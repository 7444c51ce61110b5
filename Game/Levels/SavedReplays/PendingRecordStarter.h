#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// Plays the saved replay that the loader left pending for this level scene (a replay chosen in the
// menu): once, when the scene's collaborators are ready, the screens are told that a saved entry
// plays (the game mode's keyed value, the scene mode), the entry's file is read and decoded, the
// player plays it, the start is reported and the pending request is cleared. A scene without a
// pending replay is left alone. Main thread.

namespace Game::Online
{
class AnalyticsEventReporter;
} // namespace Game::Online

namespace Game
{
class ISavedReplayBytes;
class LevelLoader;
class ReplayPlayer;
class SceneMode;
} // namespace Game

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

class PendingRecordStarter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PendingRecordStarter, Tarnwell::InjectableBehaviour, "Game.Persistence",
                                    "PendingRecordStarter")
    PendingRecordStarter() : InjectableBehaviour() {}

    // What the screens read while a saved entry plays: the recording of the game ignores it.
    static constexpr const char* kModeKey = "GameMode";
    static constexpr const char* kModeValue = "RecordingIgnoredMode";
    static constexpr int32_t kEntryPlaybackMode = 3;

    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelLoader>, selection, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ISavedReplayBytes>, files, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<SceneMode>, mode, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    // Optional: not every scene reports.
    MIREL_FIELD_F(Ref<Online::AnalyticsEventReporter>, analytics, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, started, Mirel::ScriptRuntime::kFieldPrivate) = false;

    // Bytes that do not decode into a clip raise the decoder's error after the modes were set; the
    // request stays pending then.
    void StartPending();
    MIREL_METHOD(StartPending)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // The first enable comes after the injection: the pending entry is started there, once.
    void OnEnableEx() override;
};

} // namespace Game::Persistence
