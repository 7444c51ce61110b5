#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

#include "Game/Levels/Records/LevelRecord.h"
#include "Game/Levels/Startup/GameSettings.h"

#include <cstdint>

// The game's analytics reporter: the component that turns game events into analytics events. What
// stands here so far are the purchase events, sent through the analytics service when one is
// running, and the reward, run-start, level, replay, video and level-choice events, which send
// nothing yet (the progress, replay-saved and video events keep what they were told). Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class AnalyticsEventReporter final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(AnalyticsEventReporter, Tarnwell::InjectableBehaviour, "Game.Online", "AnalyticsEventReporter")
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    void ReportRewardEvent(int32_t amount) { static_cast<void>(amount); }
    MIREL_METHOD(ReportRewardEvent)

    static constexpr const char* kCurrencyPackEvent = "CurrencyPackPurchase";
    static constexpr const char* kUnlockEvent = "UnlockPurchase";
    static constexpr const char* kProductKey = "product";
    static constexpr const char* kRevenueLabel = "CurrencyPack";
    // A bought pack: with a price above 0 and a currency, the revenue first; then the event. The
    // store's receipt is never passed on.
    void ReportCurrencyPackPurchase(Ref<Game::CurrencyPackRecord> pack, float price);
    // A bought unlock: with a price above 0 and a currency, the purchase first; then the event.
    void ReportUnlockPurchase(Ref<Game::UnlockRecord> unlock, float price);
    MIREL_METHOD(ReportCurrencyPackPurchase)
    MIREL_METHOD(ReportUnlockPurchase)

    // A run of the level (its identifier, null when none is selected) has started.
    void ReportRunStart(Ref<System::String> levelId) { static_cast<void>(levelId); }
    MIREL_METHOD(ReportRunStart)

    // The run evaluation's level events. A level (its identifier) was completed, with the
    // registry's totals of earned stars and best scores after the run.
    void ReportLevelCompleted(Ref<System::String> levelId, int32_t totalEarnedStars, int32_t totalBestScore)
    {
        static_cast<void>(levelId);
        static_cast<void>(totalEarnedStars);
        static_cast<void>(totalBestScore);
    }
    // The player progressed to a level (the next one after a first completion, or the first one of
    // a world bought open). Until events are sent, the last such level and their count are kept.
    MIREL_FIELD_F(Ref<Game::LevelRecord>, lastProgressLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, progressReportCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    void ReportLevelProgress(Ref<Game::LevelRecord> level)
    {
        lastProgressLevel = level;
        ++progressReportCount;
    }
    Ref<Game::LevelRecord> get_LastProgressLevel() { return lastProgressLevel; }
    int32_t get_ProgressReportCount() { return progressReportCount; }
    MIREL_METHOD(ReportLevelCompleted)
    MIREL_METHOD(ReportLevelProgress)
    MIREL_METHOD(get_LastProgressLevel)
    MIREL_METHOD(get_ProgressReportCount)

    // A replay of the level was watched: a level-progress event with the registry's totals once
    // events are sent.
    void ReportReplayWatched(Ref<Game::LevelRecord> level) { static_cast<void>(level); }
    MIREL_METHOD(ReportReplayWatched)

    // A replay of the level was saved. Until events are sent, the last such level and their count
    // are kept.
    MIREL_FIELD_F(Ref<Game::LevelRecord>, lastReplaySavedLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, replaySavedReportCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    void ReportReplaySaved(Ref<Game::LevelRecord> level)
    {
        lastReplaySavedLevel = level;
        ++replaySavedReportCount;
    }
    Ref<Game::LevelRecord> get_LastReplaySavedLevel() { return lastReplaySavedLevel; }
    int32_t get_ReplaySavedReportCount() { return replaySavedReportCount; }
    MIREL_METHOD(ReportReplaySaved)
    MIREL_METHOD(get_LastReplaySavedLevel)
    MIREL_METHOD(get_ReplaySavedReportCount)

    // A video of a run of the level was shared. Until events are sent, the last such level and
    // their count are kept.
    MIREL_FIELD_F(Ref<Game::LevelRecord>, lastVideoLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, videoReportCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    void ReportVideoShared(Ref<Game::LevelRecord> level)
    {
        lastVideoLevel = level;
        ++videoReportCount;
    }
    Ref<Game::LevelRecord> get_LastVideoLevel() { return lastVideoLevel; }
    int32_t get_VideoReportCount() { return videoReportCount; }
    MIREL_METHOD(ReportVideoShared)
    MIREL_METHOD(get_LastVideoLevel)
    MIREL_METHOD(get_VideoReportCount)

    // The player chose a level on the level screens and starts it.
    void ReportLevelChoice(Ref<Game::LevelRecord> level) { static_cast<void>(level); }
    MIREL_METHOD(ReportLevelChoice)
};

} // namespace Game::Online
