#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

#include "Game/Framework/Utilities/Analytics/AnalyticsService.h"
#include "Game/Online/GameSettings.h"
#include "Game/Online/StartupInfo.h"
#include "Game/Progress/LevelRegistry.h"

#include <cstdint>

// The game's analytics reporter: the one place where the game's moments become analytics events.
// Once its optional collaborators (the start-up component, the profile, the level registry) are
// injected, it starts the analytics service of its game object (or the running one, or else one it
// adds) over the enabled sinks beside it, sends the session-start event and, on the first launch of the
// installation, the first-launch event with the install week it stores. Afterwards other components
// call one method per moment; each event carries text parameters, most of them the context (levels
// completed, stars, install week). An event asked for before the start is not sent. Receipts are
// never passed on. Main thread.

namespace Game
{
class LevelRecord;
} // namespace Game

namespace Game::Persistence
{
class PlayerProfile;
class PrefsBool;
class PrefsString;
} // namespace Game::Persistence

namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class AnalyticsEventReporter final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(AnalyticsEventReporter, Tarnwell::InjectableBehaviour, "Game.Online", "AnalyticsEventReporter")

    static constexpr const char* kFirstLaunchKey = "AnalyticsFirstLaunchSent";
    static constexpr const char* kInstallWeekKey = "AnalyticsInstallWeek";
    static constexpr const char* kFirstLaunchEvent = "FirstLaunch";
    static constexpr const char* kSessionEvent = "SessionStart";
    static constexpr const char* kCurrencyPackEvent = "CurrencyPackPurchase";
    static constexpr const char* kCreditEvent = "CurrencyCredit";
    static constexpr const char* kUnlockEvent = "UnlockPurchase";
    static constexpr const char* kProductKey = "product";
    static constexpr const char* kLevelKey = "level";
    static constexpr const char* kRevenueLabel = "CurrencyPack";
    // The currency a credit's revenue is counted in; a credit of 100 counts as 1.
    static constexpr const char* kCreditCurrency = "Coins";
    static constexpr const char* kDefaultPlayerId = "none";
    // On the phone, the log hook lets the first line with this prefix through to its listeners.
    static constexpr const char* kRepeatedLinePrefix = "Analytics event: ";
    // The eight level events, by number 1 to 8.
    static constexpr const char* kLevelEvents[8] = {"LevelUnlocked", "LevelChosen", "RunStarted", "LevelCompleted",
                                                    "ReplayWatched", "ReplaySaved", "Background", "VideoShared"};

    MIREL_FIELD(bool, SendInEditor) = false;
    MIREL_FIELD_F(Ref<Tarnwell::AnalyticsService>, Service, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<IStartupInfo>, Startup, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PlayerProfile>, Profile, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Game::LevelRegistry>, Progress, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PrefsBool>, FirstLaunchSent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PrefsString>, InstallWeek, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)

    Ref<Tarnwell::AnalyticsService> get_Service() { return Service; }
    MIREL_METHOD(get_Service)
    // Switches the analytics service's sending off, for every reporter.
    static void DisableSending();
    MIREL_METHOD(DisableSending)

    void ReportFirstLaunch(Ref<System::String> playerId);
    void ReportSessionStart();
    MIREL_METHOD(ReportFirstLaunch)
    MIREL_METHOD(ReportSessionStart)

    // An amount of currency was credited to the profile (and saved): its revenue in hundredths of
    // the credit currency, then the credit event.
    void ReportRewardEvent(int32_t amount);
    MIREL_METHOD(ReportRewardEvent)

    // A bought pack: with a price above 0 and a currency, the revenue first; then the event.
    void ReportCurrencyPackPurchase(Ref<Game::CurrencyPackRecord> pack, float price);
    // A bought unlock: with a price above 0 and a currency, the purchase first; then the event.
    void ReportUnlockPurchase(Ref<Game::UnlockRecord> unlock, float price);
    MIREL_METHOD(ReportCurrencyPackPurchase)
    MIREL_METHOD(ReportUnlockPurchase)

    // Level event number 1 to 8 (kLevelEvents) of the level with that identifier; other numbers
    // send nothing.
    void ReportLevelEvent(int32_t number, Ref<System::String> levelId);
    MIREL_METHOD(ReportLevelEvent)

    // The context values, as sent.
    Ref<System::String> LevelsCompletedText();
    Ref<System::String> StarsText();
    MIREL_METHOD(LevelsCompletedText)
    MIREL_METHOD(StarsText)

    // A run of the level (its identifier, null when none is selected) has started.
    void ReportRunStart(Ref<System::String> levelId) { ReportLevelEvent(3, levelId); }
    MIREL_METHOD(ReportRunStart)

    // The run evaluation's level events. A level (its identifier) was completed, with the
    // registry's totals of earned stars and best scores after the run.
    void ReportLevelCompleted(Ref<System::String> levelId, int32_t totalEarnedStars, int32_t totalBestScore)
    {
        static_cast<void>(totalEarnedStars);
        static_cast<void>(totalBestScore);
        ReportLevelEvent(4, levelId);
    }
    // The player progressed to a level (the next one after a first completion, or the first one of
    // a world bought open). The last such level and their count are kept.
    MIREL_FIELD_F(Ref<Game::LevelRecord>, lastProgressLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, progressReportCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    void ReportLevelProgress(Ref<Game::LevelRecord> level)
    {
        lastProgressLevel = level;
        ++progressReportCount;
        ReportLevelEvent(1, LevelId(level));
    }
    Ref<Game::LevelRecord> get_LastProgressLevel() { return lastProgressLevel; }
    int32_t get_ProgressReportCount() { return progressReportCount; }
    MIREL_METHOD(ReportLevelCompleted)
    MIREL_METHOD(ReportLevelProgress)
    MIREL_METHOD(get_LastProgressLevel)
    MIREL_METHOD(get_ProgressReportCount)

    // A replay of the level was watched.
    void ReportReplayWatched(Ref<Game::LevelRecord> level) { ReportLevelEvent(5, LevelId(level)); }
    MIREL_METHOD(ReportReplayWatched)

    // A replay of the level was saved. The last such level and their count are kept.
    MIREL_FIELD_F(Ref<Game::LevelRecord>, lastReplaySavedLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, replaySavedReportCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    void ReportReplaySaved(Ref<Game::LevelRecord> level)
    {
        lastReplaySavedLevel = level;
        ++replaySavedReportCount;
        ReportLevelEvent(6, LevelId(level));
    }
    Ref<Game::LevelRecord> get_LastReplaySavedLevel() { return lastReplaySavedLevel; }
    int32_t get_ReplaySavedReportCount() { return replaySavedReportCount; }
    MIREL_METHOD(ReportReplaySaved)
    MIREL_METHOD(get_LastReplaySavedLevel)
    MIREL_METHOD(get_ReplaySavedReportCount)

    // A video of a run of the level was shared. The last such level and their count are kept.
    MIREL_FIELD_F(Ref<Game::LevelRecord>, lastVideoLevel, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, videoReportCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    void ReportVideoShared(Ref<Game::LevelRecord> level)
    {
        lastVideoLevel = level;
        ++videoReportCount;
        ReportLevelEvent(8, LevelId(level));
    }
    Ref<Game::LevelRecord> get_LastVideoLevel() { return lastVideoLevel; }
    int32_t get_VideoReportCount() { return videoReportCount; }
    MIREL_METHOD(ReportVideoShared)
    MIREL_METHOD(get_LastVideoLevel)
    MIREL_METHOD(get_VideoReportCount)

    // The player chose a level on the level screens and starts it.
    void ReportLevelChoice(Ref<Game::LevelRecord> level) { ReportLevelEvent(2, LevelId(level)); }
    MIREL_METHOD(ReportLevelChoice)

private:
    static Ref<System::String> LevelId(const Ref<Game::LevelRecord>& level)
    {
        return level.IsNull() ? nullptr : level->get_Id();
    }
    // The analytics service ready to send; null before the start.
    Ref<Tarnwell::AnalyticsService> Ready();
    void StartService();
    // The event's own parameters, then the context's three.
    void AddContext(const Ref<Tarnwell::AnalyticsParameters>& parameters);
    Ref<System::String> StartupText();
};

} // namespace Game::Online
