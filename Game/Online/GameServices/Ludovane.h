#pragma once

#include "Game/Framework/Injection/Singleton.h"
#include "Game/Framework/Values/KeyedList.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"

#include <cstdint>

// The achievements and leaderboards service. Game code reports achievement progress and scores
// against its own ids; the service keeps one entry per achievement and leaderboard, maps each id to
// the current platform's id, sends only what raises an achievement's progress, keeps what cannot be
// sent yet as pending and resends it from a one-second flush loop while the internet is reachable.
// The platform work is a back end's (LudovaneBackend), which the game's subclass picks
// (CreateBackend) each time the back end starts. Results are statuses, never exceptions:
// kStatusAccepted (sent or queued), kStatusNotNow (disabled, not started, unknown id, refused),
// kStatusNoBackend (score reports only). The static entry points act on the live service; without
// one they log a warning and answer kStatusNotNow. Main thread: component messages, the flush
// loop, the static calls and every back-end callback.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class Ludovane;
class LudovaneBackend;

constexpr int32_t kStatusAccepted = 0;
constexpr int32_t kStatusNotNow = 1;
constexpr int32_t kStatusNoBackend = 3;

// One achievement as the game configures it. Progress is in percent; -1 means none. The current
// progress is Pending if set, else Sent if set, else Confirmed.
class LudovaneAchievement final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LudovaneAchievement, System::Object, "Game.Online", "LudovaneAchievement")
    LudovaneAchievement() { PlatformIds = Mirel::ScriptRuntime::New<Tarnwell::KeyedList>(); }

    MIREL_FIELD(Ref<System::String>, Id);
    // Platform key to the platform's id for this achievement.
    MIREL_FIELD(Ref<Tarnwell::KeyedList>, PlatformIds);
    MIREL_FIELD(float, Pending) = -1.0f;
    MIREL_FIELD(float, Sent) = -1.0f;
    MIREL_FIELD(float, Confirmed) = -1.0f;
    // The back end's own value for the achievement, kept and never read here.
    MIREL_FIELD(int64_t, Details) = 0;

    float CurrentProgress() const { return Pending >= 0.0f ? Pending : Sent >= 0.0f ? Sent : Confirmed; }
    MIREL_METHOD(CurrentProgress)
};

// One leaderboard: scores are signed 64-bit, -1 for none.
class LudovaneLeaderboard final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LudovaneLeaderboard, System::Object, "Game.Online", "LudovaneLeaderboard")
    LudovaneLeaderboard() { PlatformIds = Mirel::ScriptRuntime::New<Tarnwell::KeyedList>(); }

    MIREL_FIELD(Ref<System::String>, Id);
    MIREL_FIELD(Ref<Tarnwell::KeyedList>, PlatformIds);
    MIREL_FIELD(int64_t, Pending) = -1;
    MIREL_FIELD(int64_t, Sent) = -1;
    MIREL_FIELD(int64_t, Confirmed) = -1;
};

// An achievement's state as a back end loaded it.
class LudovaneAchievementState final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LudovaneAchievementState, System::Object, "Game.Online", "LudovaneAchievementState")
    LudovaneAchievementState() = default;
    explicit LudovaneAchievementState(Ref<System::String> platformId)
        : PlatformId(platformId)
    {
    }

    MIREL_FIELD(Ref<System::String>, PlatformId);
    MIREL_FIELD(int64_t, Details) = 0;
    MIREL_FIELD(float, Percent) = 0.0f;
};

using LudovaneStateList = System::Collections::Generic::List<Ref<LudovaneAchievementState>>;

// What back ends call on the service, in any order, on the main thread; each is bound to the
// service that built it. Ids are the game's ids.
class LudovaneCallbacks final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LudovaneCallbacks, System::Object, "Game.Online", "LudovaneCallbacks")
    LudovaneCallbacks() = default;
    explicit LudovaneCallbacks(Ref<Ludovane> service)
        : service(service)
    {
    }

    MIREL_FIELD_F(Ref<Ludovane>, service, Mirel::ScriptRuntime::kFieldPrivate);

    void SignedIn();
    void SignedOut();
    void ScoreReported(Ref<System::String> leaderboardId);
    void ScoreFailed(Ref<System::String> leaderboardId);
    void AchievementReported(Ref<System::String> achievementId);
    void AchievementFailed(Ref<System::String> achievementId);
    void StatesLoaded(Ref<LudovaneStateList> states);
    void StatesFailed();
    MIREL_METHOD(SignedIn)
    MIREL_METHOD(SignedOut)
    MIREL_METHOD(ScoreReported)
    MIREL_METHOD(ScoreFailed)
    MIREL_METHOD(AchievementReported)
    MIREL_METHOD(AchievementFailed)
    MIREL_METHOD(StatesLoaded)
    MIREL_METHOD(StatesFailed)
};

// Whether a back end stands for a platform without the service.
class LudovaneBackendInfo final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LudovaneBackendInfo, System::Object, "Game.Online", "LudovaneBackendInfo")
    LudovaneBackendInfo() = default;
    explicit LudovaneBackendInfo(bool unavailable)
        : Unavailable(unavailable)
    {
    }

    MIREL_FIELD(bool, Unavailable) = false;
};

// The base of the service's back ends. Its operations answer statuses; the base refuses
// everything (kStatusNotNow) and signs in to nothing.
class LudovaneBackend : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(LudovaneBackend, MirelEngine::MonoBehaviour, "Game.Online", "LudovaneBackend")

    static constexpr const char* kServiceName = "Game Services";
    static constexpr const char* kPlatformKey = "none";

    // kStatusAccepted when the back end started (sign-in under way), kStatusNotNow when refused.
    virtual int32_t Initialize(Ref<Ludovane>, Ref<LudovaneCallbacks>) { return kStatusNotNow; }
    // The key under which entries keep this platform's ids.
    virtual Ref<System::String> PlatformKey() { return Ref<System::String>(System::String::New(kPlatformKey)); }
    virtual int32_t OnSignedIn() { return kStatusAccepted; }
    virtual int32_t ResetAchievements() { return kStatusNotNow; }
    virtual int32_t ShowAchievements() { return kStatusNotNow; }
    // A null entry stands for every leaderboard.
    virtual int32_t ShowLeaderboard(Ref<LudovaneLeaderboard>) { return kStatusNotNow; }
    virtual int32_t ReportAchievementProgress(Ref<LudovaneAchievement>, float) { return kStatusNotNow; }
    virtual int32_t ReportScore(Ref<LudovaneLeaderboard>, int64_t) { return kStatusNotNow; }
    virtual void Shutdown() {}
    virtual void SignOut() {}
    virtual bool IsSignedIn() { return false; }
    // The name the player knows the service by, for the texts that name it.
    virtual Ref<System::String> GetServiceName() { return Ref<System::String>(System::String::New(kServiceName)); }
    virtual Ref<LudovaneBackendInfo> GetInfo() { return Mirel::ScriptRuntime::New<LudovaneBackendInfo>(false); }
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
    MIREL_METHOD(GetServiceName)
    MIREL_METHOD(GetInfo)
};

class Ludovane : public Tarnwell::SingletonComponent<Ludovane>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Ludovane, Tarnwell::SingletonComponent<Ludovane>, "Game.Online", "Ludovane")

    using ServiceHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using ServiceEvent = Mirel::ScriptRuntime::Event<void()>;
    using AchievementList = System::Collections::Generic::List<Ref<LudovaneAchievement>>;
    using LeaderboardList = System::Collections::Generic::List<Ref<LudovaneLeaderboard>>;

    static constexpr const char* kNoService = "Ludovane: no service is running; the request is dropped.";
    static constexpr float kFlushSeconds = 1.0f;
    // The flush loop sends on every third tick, the first included.
    static constexpr int32_t kFlushEveryTicks = 3;

    Ludovane();

    // Read by the game's subclass when it picks the back end.
    MIREL_FIELD(bool, Simulate) = false;
    // Every operation writes an information line; errors and warnings are written regardless.
    MIREL_FIELD(bool, Verbose) = true;
    // Refuses everything: sign-in does nothing, reports answer kStatusNotNow.
    MIREL_FIELD(bool, Disabled) = false;
    MIREL_FIELD(bool, SignInOnStart) = false;
    MIREL_FIELD_F(bool, IsStarted, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The back end refused to start: final for the component's life.
    MIREL_FIELD_F(bool, StartRefused, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The player's achievement states arrived since the last failure to load them.
    MIREL_FIELD_F(bool, StatesLoaded, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, Destroyed, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, FlushLoopRunning, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, StartHasRun, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<LudovaneBackend>, Backend, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<LeaderboardList>, Leaderboards);
    MIREL_FIELD(Ref<AchievementList>, Achievements);
    // Raised once per sign-in, and when the back end reports that the player signed out.
    MIREL_FIELD_F(ServiceEvent, OnSignedIn, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(ServiceEvent, OnSignedOut, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LudovaneCallbacks>, Callbacks, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, Initialised, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, IsAuthenticated, Mirel::ScriptRuntime::kFieldPrivate) = false;

    void add_OnSignedIn(Ref<ServiceHandler> handler) { OnSignedIn += handler.Get(); }
    void remove_OnSignedIn(Ref<ServiceHandler> handler) { OnSignedIn -= handler.Get(); }
    void add_OnSignedOut(Ref<ServiceHandler> handler) { OnSignedOut += handler.Get(); }
    void remove_OnSignedOut(Ref<ServiceHandler> handler) { OnSignedOut -= handler.Get(); }
    MIREL_METHOD(add_OnSignedIn)
    MIREL_METHOD(remove_OnSignedIn)
    MIREL_METHOD(add_OnSignedOut)
    MIREL_METHOD(remove_OnSignedOut)

    void Awake();
    void OnEnable();
    void Start();
    void OnDestroy();
    MIREL_METHOD(Awake)
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(Start)
    MIREL_METHOD(OnDestroy)

    // The game's subclass sets the back end and answers kStatusAccepted, or writes an error line and
    // answers kStatusNotNow. The base has none to set.
    virtual int32_t CreateBackend();
    MIREL_METHOD(CreateBackend)

    // Setting the back end tells the platform layer which one serves.
    Ref<LudovaneBackend> get_Backend() { return Backend; }
    void set_Backend(Ref<LudovaneBackend> backend);
    bool get_IsStarted() const { return IsStarted; }
    bool get_IsAuthenticated() const { return IsAuthenticated; }
    MIREL_METHOD(get_Backend)
    MIREL_METHOD(set_Backend)
    MIREL_METHOD(get_IsStarted)
    MIREL_METHOD(get_IsAuthenticated)

    // Instance forms of the operations.
    void DoSignIn();
    int32_t StartBackend();
    bool EnsureStarted();
    bool IsSignedIn();
    int32_t DoReportAchievementProgress(Ref<System::String> id, float percent);
    int32_t DoReportScore(Ref<System::String> id, int64_t score);
    int32_t DoShowAchievements();
    int32_t DoShowLeaderboard(Ref<System::String> id);
    int32_t DoResetAchievements();
    int32_t DoSignOut();
    Ref<LudovaneAchievement> FindAchievementEntry(Ref<System::String> id);
    Ref<LudovaneLeaderboard> FindLeaderboardEntry(Ref<System::String> id);
    Ref<LudovaneAchievement> FindAchievementByPlatformId(Ref<System::String> platformId);
    Ref<LudovaneLeaderboard> FindLeaderboardByPlatformId(Ref<System::String> platformId);
    MIREL_METHOD(DoSignIn)
    MIREL_METHOD(StartBackend)
    MIREL_METHOD(EnsureStarted)
    MIREL_METHOD(IsSignedIn)
    MIREL_METHOD(DoReportAchievementProgress)
    MIREL_METHOD(DoReportScore)
    MIREL_METHOD(DoShowAchievements)
    MIREL_METHOD(DoShowLeaderboard)
    MIREL_METHOD(DoResetAchievements)
    MIREL_METHOD(DoSignOut)
    MIREL_METHOD(FindAchievementEntry)
    MIREL_METHOD(FindLeaderboardEntry)
    MIREL_METHOD(FindAchievementByPlatformId)
    MIREL_METHOD(FindLeaderboardByPlatformId)

    // One pass of the flush loop: pending achievements, then pending scores.
    void FlushPending();
    MIREL_METHOD(FlushPending)

    // The back end's callbacks (through LudovaneCallbacks).
    void HandleSignedIn();
    void HandleSignedOut();
    void HandleScoreReported(Ref<System::String> id, bool succeeded);
    void HandleAchievementReported(Ref<System::String> id, bool succeeded);
    void HandleStatesLoaded(Ref<LudovaneStateList> states);
    void HandleStatesFailed();
    MIREL_METHOD(HandleSignedIn)
    MIREL_METHOD(HandleSignedOut)
    MIREL_METHOD(HandleScoreReported)
    MIREL_METHOD(HandleAchievementReported)
    MIREL_METHOD(HandleStatesLoaded)
    MIREL_METHOD(HandleStatesFailed)

    // Static entry points on the live service; ids are the game's.
    static void SignIn();
    static int32_t ReportAchievementProgress(Ref<System::String> id, float percent);
    static int32_t ReportScore(Ref<System::String> id, int64_t score);
    static int32_t ShowAchievements();
    // A null or empty id shows every leaderboard.
    static int32_t ShowLeaderboard(Ref<System::String> id);
    static int32_t ResetAchievements();
    static int32_t SignOut();
    static Ref<LudovaneAchievement> FindAchievement(Ref<System::String> id);
    static Ref<LudovaneLeaderboard> FindLeaderboard(Ref<System::String> id);
    // The back end's achievements view, asked for directly: kStatusNotNow (1) without a live
    // service or without a back end, else kStatusAccepted (0) once the back end was asked, whatever
    // it answered.
    static int32_t ShowAchievementsOnBackend();
    MIREL_METHOD(ShowAchievementsOnBackend)
    MIREL_METHOD(SignIn)
    MIREL_METHOD(ReportAchievementProgress)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(ShowAchievements)
    MIREL_METHOD(ShowLeaderboard)
    MIREL_METHOD(ResetAchievements)
    MIREL_METHOD(SignOut)
    MIREL_METHOD(FindAchievement)
    MIREL_METHOD(FindLeaderboard)

    MIREL_BOUND_MEMBER(s_SetImplementation, void(System::String*),
                       "Mirel.Services.GameServices::SetImplementation(System.String)");

protected:
    // Whether the flush loop may send: any reachability but none.
    virtual bool IsInternetReachable();
    MIREL_METHOD(IsInternetReachable)

private:
    void InitialiseOnce();
    void StartFlushLoop();
    bool HasBackend();
    void Info(Ref<System::String> text);
    static Ref<System::Collections::IEnumerator> FlushLoop(Ref<Ludovane> service);
    static Ref<Ludovane> LiveService();
};

} // namespace Game::Online
