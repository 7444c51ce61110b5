/*
 * Gives the achievements and leaderboards service interchangeable back ends derived from
 * LudovaneBackend. Initialize hands a back end the service and its callbacks, and each request
 * then answers at once with a status, which says whether the request was taken and not how it
 * ended. For Game Center the outcomes come back later as binding events, which feed the flags and
 * the merged achievement list, while a one-second tick serves the reloads. The simulated and inert
 * back ends accept requests in place of a platform; the unavailable one refuses from Initialize
 * on.
 */
#pragma once

#include "Game/Online/GameServices/GameCenterBinding.h"
#include "Game/Online/GameServices/Ludovane.h"

#include <cstdint>

// The back ends of the achievements and leaderboards service: the platform's (over the game's
// binding, GameCenterBinding.h), a simulated one whose every report succeeds, an inert one for
// platforms whose calls are absent here and one for platforms without the service. Main thread:
// the binding raises its events there, and every routine is a coroutine of the back end.
namespace Game::Online
{

// A back end that owns a per-second runner: while a tick action is set, it is called once a
// second.
class LudovaneTickingBackend : public LudovaneBackend
{
    MIREL_CLASS(LudovaneTickingBackend, LudovaneBackend, "Game.Online", "LudovaneTickingBackend")

    using TickAction = Mirel::ScriptRuntime::Delegate<void()>;
    // The unit in which LudovaneGameCenterBackend::kReloads is spent, so a change here also
    // stretches or shortens the time its reloads cover.
    static constexpr float kTickSeconds = 1.0f;

    // Null means there is nothing to call, which is the state StopTicking leaves behind.
    MIREL_FIELD_F(Ref<TickAction>, TickActionHandler, Mirel::ScriptRuntime::kFieldPrivate);
    // Tells whether a runner was started, which is separate from whether an action is set: after
    // StopTicking it can be true with no action.
    MIREL_FIELD_F(bool, RunnerStarted, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void StartTicking(Ref<TickAction> action);
    // Ends the calls by removing the action alone; the runner is not stopped here.
    void StopTicking() { TickActionHandler = nullptr; }
    MIREL_METHOD(StartTicking)
    MIREL_METHOD(StopTicking)

private:
    // Static, with the back end as a Ref parameter: the coroutine frame holds its own reference
    // across the waits, where a member coroutine would keep only a bare this.
    static Ref<System::Collections::IEnumerator> Runner(Ref<LudovaneTickingBackend> backend);
};

// Watches sign-in in two ways, through the binding's event and through AuthenticationPoll.
// Achievement descriptions and player states then arrive in separate events, in lists of different
// types, and meet in Merged.
class LudovaneGameCenterBackend : public LudovaneTickingBackend
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LudovaneGameCenterBackend, LudovaneTickingBackend, "Game.Online",
                                    "LudovaneGameCenterBackend")
    LudovaneGameCenterBackend();

    static constexpr const char* kPlatformKey = "GameCenter";
    // Reloads of an empty state list after each sign-in, one a second.
    static constexpr int32_t kReloads = 7;
    // Together with kPollTicks this bounds the poll: 20 ticks of 2.0 seconds make about 40
    // seconds, after which it ends even without a sign-in.
    static constexpr float kPollSeconds = 2.0f;
    static constexpr int32_t kPollTicks = 20;

    MIREL_FIELD_F(Ref<Ludovane>, Service, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LudovaneCallbacks>, Callbacks, Mirel::ScriptRuntime::kFieldPrivate);
    // Kept apart from DescriptionsLoaded because the two lists come through different handlers,
    // and neither handler is given the other's list.
    MIREL_FIELD_F(bool, StatesReceived, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, DescriptionsLoaded, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, ReloadRequested, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, Authenticated, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // Zero before the first sign-in. With kReloads at 7 and one reload a second, an empty state
    // list is asked for again for about seven seconds after each sign-in.
    MIREL_FIELD_F(int32_t, RetryBudget, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    // The merge of descriptions and states by platform id, in first-seen order.
    MIREL_FIELD_F(Ref<LudovaneStateList>, Merged, Mirel::ScriptRuntime::kFieldPrivate);

    // The binding's events, bound once.
    MIREL_FIELD_F(Ref<GameCenterHandler>, onAuthenticated, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GameCenterHandler>, onLoggedOut, Mirel::ScriptRuntime::kFieldPrivate);
    // The text handlers share one delegate type but not one meaning: authentication and load
    // failures carry an error, the report events a platform id. The compiler therefore cannot
    // notice two of them bound the wrong way round.
    MIREL_FIELD_F(Ref<GameCenterTextHandler>, onAuthenticationFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GameCenterTextHandler>, onAchievementReported, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GameCenterTextHandler>, onAchievementFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GameCenterTextHandler>, onScoreReported, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GameCenterTextHandler>, onScoreFailed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GameCenterMetadataHandler>, onDescriptionsLoaded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GameCenterAchievementsHandler>, onAchievementsLoaded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<GameCenterTextHandler>, onLoadFailed, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t Initialize(Ref<Ludovane> service, Ref<LudovaneCallbacks> callbacks) override;
    // Makes the string anew from kPlatformKey, so compare the key by content, not by reference.
    Ref<System::String> PlatformKey() override { return Ref<System::String>(System::String::New(kPlatformKey)); }
    int32_t OnSignedIn() override;
    int32_t ResetAchievements() override;
    int32_t ShowAchievements() override;
    int32_t ShowLeaderboard(Ref<LudovaneLeaderboard> entry) override;
    int32_t ReportAchievementProgress(Ref<LudovaneAchievement> entry, float percent) override;
    int32_t ReportScore(Ref<LudovaneLeaderboard> entry, int64_t score) override;
    void Shutdown() override;
    // Does nothing: Authenticated keeps its value and IsSignedIn goes on giving the binding's
    // answer.
    void SignOut() override {}
    // Asks the binding instead of reading Authenticated, so the answer does not wait for
    // HandleAuthenticated or HandleLoggedOut to run.
    bool IsSignedIn() override { return GameCenterBinding::isPlayerAuthenticated(); }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(PlatformKey)
    MIREL_METHOD(OnSignedIn)
    MIREL_METHOD(ResetAchievements)
    MIREL_METHOD(ShowAchievements)
    MIREL_METHOD(ShowLeaderboard)
    MIREL_METHOD(ReportAchievementProgress)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(SignOut)
    MIREL_METHOD(IsSignedIn)

    // The binding's events.
    void HandleAuthenticated();
    void HandleLoggedOut();
    void HandleAuthenticationFailed(Ref<System::String> error);
    void HandleAchievementReported(Ref<System::String> platformId);
    // Receives the id of the achievement but no error text, so the reason for the failure is not
    // known here.
    void HandleAchievementFailed(Ref<System::String> platformId);
    void HandleScoreReported(Ref<System::String> platformId);
    void HandleScoreFailed(Ref<System::String> platformId);
    void HandleDescriptionsLoaded(Ref<GameCenterMetadataList> descriptions);
    // An empty list is a case of its own: it is what the reloads limited by kReloads are for.
    void HandleAchievementsLoaded(Ref<GameCenterAchievementList> states);
    void HandleLoadFailed(Ref<System::String> error);
    // Once a second: a due reload of the states.
    void Tick();
    MIREL_METHOD(HandleAuthenticated)
    MIREL_METHOD(HandleLoggedOut)
    MIREL_METHOD(HandleAuthenticationFailed)
    MIREL_METHOD(HandleAchievementReported)
    MIREL_METHOD(HandleAchievementFailed)
    MIREL_METHOD(HandleScoreReported)
    MIREL_METHOD(HandleScoreFailed)
    MIREL_METHOD(HandleDescriptionsLoaded)
    MIREL_METHOD(HandleAchievementsLoaded)
    MIREL_METHOD(HandleLoadFailed)
    MIREL_METHOD(Tick)

    // Polls the binding every two seconds until the player is signed in, at most twenty times.
    static Ref<System::Collections::IEnumerator> AuthenticationPoll(Ref<LudovaneGameCenterBackend> backend);
    MIREL_METHOD(AuthenticationPoll)

    MIREL_BOUND_MEMBER(s_ShowAchievementsUI, void(), "Mirel.Services.Social::ShowAchievementsUI()");
    // The engine call takes no argument, so the board named by a LudovaneLeaderboard cannot be
    // passed through it.
    MIREL_BOUND_MEMBER(s_ShowLeaderboardUI, void(), "Mirel.Services.Social::ShowLeaderboardUI()");

private:
    // Covers both directions, so a new binding event needs its add and its remove here; one that
    // is never removed would go on calling this back end.
    void Subscribe(bool add);
    void Deliver();
    void ResetMerge();
    bool IsVerbose();
    // Looks in Merged by platform id. With descriptions for a and b followed by states for b and
    // c, the list reads a, b, c, with a single record for b.
    Ref<LudovaneAchievementState> MergedRecord(Ref<System::String> platformId);
    Ref<System::String> PlatformIdOf(Ref<Tarnwell::KeyedList> ids);
};

// The start scene's platform back end.
class JournalGameServicesBackend final : public LudovaneGameCenterBackend
{
    // Adds no field or override, so its behaviour is changed in the base class.
    MIREL_CLASS(JournalGameServicesBackend, LudovaneGameCenterBackend, "Game.Online", "JournalGameServicesBackend")
};

// A platform after Delay seconds: signed in, then an empty state list a Delay later; every report
// succeeds.
class LudovaneSimulatedBackend final : public LudovaneBackend
{
    MIREL_CLASS(LudovaneSimulatedBackend, LudovaneBackend, "Game.Online", "LudovaneSimulatedBackend")

    static constexpr const char* kPlatformKey = "Simulated";

    // Counts twice: at 1.0 the sign-in comes after about one second and the empty state list after
    // about two.
    MIREL_FIELD(float, Delay) = 1.0f;
    MIREL_FIELD_F(Ref<Ludovane>, Service, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LudovaneCallbacks>, Callbacks, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t Initialize(Ref<Ludovane> service, Ref<LudovaneCallbacks> callbacks) override;
    Ref<System::String> PlatformKey() override { return Ref<System::String>(System::String::New(kPlatformKey)); }
    // The reset and the two views are accepted without touching Service or Callbacks, so no result
    // follows them.
    int32_t ResetAchievements() override { return kStatusAccepted; }
    int32_t ShowAchievements() override { return kStatusAccepted; }
    int32_t ShowLeaderboard(Ref<LudovaneLeaderboard>) override { return kStatusAccepted; }
    int32_t ReportAchievementProgress(Ref<LudovaneAchievement> entry, float percent) override;
    int32_t ReportScore(Ref<LudovaneLeaderboard> entry, int64_t score) override;
    void SignOut() override;
    // True at once, before Delay has passed and also after SignOut. Code that must follow the
    // simulated sign-in has to wait for its delivery instead.
    bool IsSignedIn() override { return true; }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(PlatformKey)
    MIREL_METHOD(ResetAchievements)
    MIREL_METHOD(ShowAchievements)
    MIREL_METHOD(ShowLeaderboard)
    MIREL_METHOD(ReportAchievementProgress)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(SignOut)
    MIREL_METHOD(IsSignedIn)

    static Ref<System::Collections::IEnumerator> Simulation(Ref<LudovaneSimulatedBackend> backend);
    MIREL_METHOD(Simulation)
};

// A platform whose calls are absent here: each answers a fixed result, and the results its
// platform would deliver go to the service.
class LudovaneInertBackend final : public LudovaneBackend
{
    MIREL_CLASS(LudovaneInertBackend, LudovaneBackend, "Game.Online", "LudovaneInertBackend")

    static constexpr const char* kPlatformKey = "Inert";

    MIREL_FIELD_F(Ref<Ludovane>, Service, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LudovaneCallbacks>, Callbacks, Mirel::ScriptRuntime::kFieldPrivate);
    // Starts false, so an accepted Initialize does not yet mean a signed-in player.
    MIREL_FIELD_F(bool, Authenticated, Mirel::ScriptRuntime::kFieldPrivate) = false;

    int32_t Initialize(Ref<Ludovane> service, Ref<LudovaneCallbacks> callbacks) override;
    Ref<System::String> PlatformKey() override { return Ref<System::String>(System::String::New(kPlatformKey)); }
    int32_t ResetAchievements() override { return kStatusAccepted; }
    int32_t ShowAchievements() override { return kStatusAccepted; }
    int32_t ShowLeaderboard(Ref<LudovaneLeaderboard>) override { return kStatusAccepted; }
    // Ignores both arguments. Accepted is not an outcome: that comes separately, through
    // HandleAchievementResult.
    int32_t ReportAchievementProgress(Ref<LudovaneAchievement>, float) override { return kStatusAccepted; }
    int32_t ReportScore(Ref<LudovaneLeaderboard>, int64_t) override { return kStatusAccepted; }
    // Drops the callbacks only. Service and Authenticated stay, so IsSignedIn answers as before,
    // and later use of Callbacks has to reckon with null.
    void Shutdown() override { Callbacks = nullptr; }
    // Changes the local flag only; neither the service nor the callbacks are told.
    void SignOut() override { Authenticated = false; }
    bool IsSignedIn() override { return Authenticated; }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(PlatformKey)
    MIREL_METHOD(ResetAchievements)
    MIREL_METHOD(ShowAchievements)
    MIREL_METHOD(ShowLeaderboard)
    MIREL_METHOD(ReportAchievementProgress)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(Shutdown)
    MIREL_METHOD(SignOut)
    MIREL_METHOD(IsSignedIn)

    // The platform's results.
    void HandleAuthentication(bool signedIn);
    // One call carries both success and failure, where the Game Center back end has a handler for
    // each.
    void HandleAchievementResult(Ref<System::String> platformId, bool succeeded);
    void HandleScoreResult(Ref<System::String> platformId, bool succeeded);
    MIREL_METHOD(HandleAuthentication)
    MIREL_METHOD(HandleAchievementResult)
    MIREL_METHOD(HandleScoreResult)
};

// A platform without the service: its requests answer kStatusNoBackend.
class LudovaneUnavailableBackend final : public LudovaneBackend
{
    MIREL_CLASS(LudovaneUnavailableBackend, LudovaneBackend, "Game.Online", "LudovaneUnavailableBackend")

    static constexpr const char* kPlatformKey = "Unavailable";

    // Keeps neither argument; the refusal shows a caller at the first step that requests are
    // pointless.
    int32_t Initialize(Ref<Ludovane>, Ref<LudovaneCallbacks>) override { return kStatusNoBackend; }
    Ref<System::String> PlatformKey() override { return Ref<System::String>(System::String::New(kPlatformKey)); }
    // Overridden to refuse, whereas the simulated and inert back ends keep the base's answer.
    int32_t OnSignedIn() override { return kStatusNoBackend; }
    int32_t ResetAchievements() override { return kStatusNoBackend; }
    int32_t ShowAchievements() override { return kStatusNoBackend; }
    int32_t ShowLeaderboard(Ref<LudovaneLeaderboard>) override { return kStatusNoBackend; }
    int32_t ReportAchievementProgress(Ref<LudovaneAchievement>, float) override { return kStatusNoBackend; }
    int32_t ReportScore(Ref<LudovaneLeaderboard>, int64_t) override { return kStatusNoBackend; }
    // Builds a new object for each call, so a caller's changes to it do not reach the next caller.
    Ref<LudovaneBackendInfo> GetInfo() override { return Mirel::ScriptRuntime::New<LudovaneBackendInfo>(true); }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(PlatformKey)
    MIREL_METHOD(OnSignedIn)
    MIREL_METHOD(ResetAchievements)
    MIREL_METHOD(ShowAchievements)
    MIREL_METHOD(ShowLeaderboard)
    MIREL_METHOD(ReportAchievementProgress)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(GetInfo)
};

} // namespace Game::Online
