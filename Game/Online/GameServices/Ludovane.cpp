/*
 * Keeps the game's achievements and leaderboards in step with a replaceable back end. A static
 * entry point finds the live component and calls its Do method, which sends a report through
 * Backend or holds it in the entry. A value moves from Pending (waiting) to Sent (under way) to
 * Confirmed, and the back end's answers, arriving through LudovaneCallbacks, make the last step or
 * put the value back. A coroutine regularly sends what still waits. Achievement progress also
 * waits until the service's own states have loaded, because only progress above the known figure
 * is sent.
 */
#include "Game/Online/GameServices/Ludovane.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Game::Online
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

// Only for log text: a null id shows as "(null)" instead of leaving a gap in the message.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("(null)") : text->ToUTF8();
}

// %g keeps six significant digits and drops trailing zeros, so 50 prints as "50" and a third of
// 100 as "33.3333".
std::string Number(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

void Warn(const std::string& text)
{
    ME::Debug::DebugLogWarningMessage(Ref<System::Object>(Text(text).Get()));
}

void Error(const std::string& text)
{
    ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(text).Get()));
}

// A reference can be non-null while the engine object behind it is already destroyed, so the back
// end is tested with this and not only with IsNull.
bool Alive(const ME::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(const_cast<ME::Object*>(object)));
}
} // namespace

// --- Callbacks -----------------------------------------------------------------------------------

void LudovaneCallbacks::SignedIn()
{
    // This entry and the ones below drop the answer when the callbacks object has no service.
    if (!service.IsNull())
        service->HandleSignedIn();
}

void LudovaneCallbacks::SignedOut()
{
    if (!service.IsNull())
        service->HandleSignedOut();
}

void LudovaneCallbacks::ScoreReported(Ref<System::String> leaderboardId)
{
    if (!service.IsNull())
        service->HandleScoreReported(leaderboardId, true);
}

void LudovaneCallbacks::ScoreFailed(Ref<System::String> leaderboardId)
{
    if (!service.IsNull())
        service->HandleScoreReported(leaderboardId, false);
}

void LudovaneCallbacks::AchievementReported(Ref<System::String> achievementId)
{
    if (!service.IsNull())
        service->HandleAchievementReported(achievementId, true);
}

void LudovaneCallbacks::AchievementFailed(Ref<System::String> achievementId)
{
    if (!service.IsNull())
        service->HandleAchievementReported(achievementId, false);
}

void LudovaneCallbacks::StatesLoaded(Ref<LudovaneStateList> states)
{
    if (!service.IsNull())
        service->HandleStatesLoaded(states);
}

void LudovaneCallbacks::StatesFailed()
{
    if (!service.IsNull())
        service->HandleStatesFailed();
}

// --- Life cycle ----------------------------------------------------------------------------------

Ludovane::Ludovane()
{
    Leaderboards = LeaderboardList::New();
    Achievements = AchievementList::New();
}

void Ludovane::Awake()
{
    // A component that wakes disabled does nothing here; OnEnable then initialises it when it is
    // first enabled.
    if (get_enabled())
        InitialiseOnce();
}

void Ludovane::OnEnable()
{
    if (!Initialised)
        InitialiseOnce();
}

void Ludovane::InitialiseOnce()
{
    // Set first, so that an OnEnable coming during or after the steps below does not run them
    // again.
    Initialised = true;
    // The base Awake is called from here and not from Awake, so a disabled component does not run
    // it before it is enabled.
    Tarnwell::SingletonComponent<Ludovane>::Awake();
    if (SignInOnStart)
        DoSignIn();
}

void Ludovane::Start()
{
    // A sign-in made during Awake comes before Start and leaves the loop to this line. StartHasRun
    // then tells later calls of DoSignIn to start the loop themselves.
    if (IsStarted)
        StartFlushLoop();
    StartHasRun = true;
}

void Ludovane::OnDestroy()
{
    if (!Backend.IsNull())
    {
        if (Alive(Backend.Get()))
            Backend->Shutdown();
        Backend = nullptr;
    }
    Callbacks = nullptr;
    // Ends FlushLoop, which holds its own reference to this service and tests the flag around each
    // wait.
    Destroyed = true;
    Tarnwell::SingletonComponent<Ludovane>::OnDestroy();
}

int32_t Ludovane::CreateBackend()
{
    // With this body StartBackend returns before it initialises anything. An implementation that
    // answers kStatusAccepted must also have set a live Backend, since StartBackend checks for one
    // next.
    Error("Ludovane: this service has no back end to create.");
    return kStatusNotNow;
}

void Ludovane::set_Backend(Ref<LudovaneBackend> backend)
{
    Backend = backend;
    Ref<System::String> name;
    if (Alive(backend.Get()))
        name = backend->GetType()->get_Name();
    // Without a live back end the name is still null here, and that null is what gets passed on.
    s_SetImplementation(name.Get());
}

bool Ludovane::HasBackend()
{
    return Alive(Backend.Get());
}

void Ludovane::Info(Ref<System::String> text)
{
    if (Verbose)
        ME::Debug::DebugLogMessage(Ref<System::Object>(text.Get()));
}

bool Ludovane::IsInternetReachable()
{
    return ME::Application::get_internetReachability() != ME::NetworkReachability::NotReachable;
}

// --- Starting ------------------------------------------------------------------------------------

void Ludovane::DoSignIn()
{
    if (Disabled)
        return;
    StartBackend();
    // Before Start has run, the loop is left to Start. Afterwards it is started whatever
    // StartBackend answered; StartFlushLoop itself prevents a second one.
    if (StartHasRun)
        StartFlushLoop();
}

int32_t Ludovane::StartBackend()
{
    if (Disabled)
        return kStatusAccepted;
    // Started but not signed in is deliberately not enough to return: that case goes on to replace
    // the back end.
    if (IsStarted && IsAuthenticated)
        return kStatusAccepted;
    if (IsStarted && !Backend.IsNull())
    {
        // The earlier attempt never signed in: it starts over.
        if (Alive(Backend.Get()))
            Backend->Shutdown();
        Backend = nullptr;
    }
    Callbacks = SR::New<LudovaneCallbacks>(Ref<Ludovane>(this));
    const int32_t created = CreateBackend();
    // A failed creation is handed back without setting StartRefused, so the next EnsureStarted may
    // try again.
    if (created != kStatusAccepted)
        return created;
    if (!HasBackend())
        return kStatusNotNow;
    const int32_t result = Backend->Initialize(Ref<Ludovane>(this), Callbacks);
    if (result == kStatusNotNow)
    {
        // Remembers the refusal, so that reports and views do not retry the start on every call.
        // DoSignIn calls StartBackend directly and can still try.
        StartRefused = true;
        return result;
    }
    if (result == kStatusAccepted)
        IsStarted = true;
    return result;
}

bool Ludovane::EnsureStarted()
{
    if (Disabled)
        return false;
    // Tested before StartRefused, so a successful start outweighs an earlier refusal.
    if (IsStarted)
        return true;
    if (StartRefused)
        return false;
    StartBackend();
    // True means only that the start was not refused. Creation may have failed or sign-in may
    // still be under way, which is why callers go on to test HasBackend or IsSignedIn.
    return !StartRefused;
}

bool Ludovane::IsSignedIn()
{
    if (!IsStarted)
        return false;
    if (IsAuthenticated)
        return true;
    Info(Text("Ludovane: the player is not signed in yet."));
    return false;
}

// --- Reports -------------------------------------------------------------------------------------

int32_t Ludovane::DoReportAchievementProgress(Ref<System::String> id, float percent)
{
    Ref<LudovaneAchievement> entry = FindAchievementEntry(id);
    if (entry.IsNull())
    {
        Error("Ludovane: cannot report progress of the unknown achievement " + Utf8(id));
        return kStatusNotNow;
    }
    if (!HasBackend())
    {
        if (percent > entry->CurrentProgress())
            entry->Sent = percent;
        return kStatusNotNow;
    }
    if (!EnsureStarted())
        return kStatusNotNow;
    // EnsureStarted may have started a new back end.
    if (!IsSignedIn() || !StatesLoaded)
    {
        // Until the player is signed in and the states are loaded, there is no dependable figure
        // to compare with. The value waits for FlushPending, and the caller is told that it was
        // accepted.
        entry->Pending = percent;
        return kStatusAccepted;
    }
    // With progress at 40, reports of 30 or 40 stop here and 50 goes on. Written as a negated
    // comparison, it also stops a NaN.
    if (!(percent > entry->CurrentProgress()))
    {
        Info(Text("Ludovane: achievement " + Utf8(id) + " is at " + Number(entry->CurrentProgress()) +
                  "; " + Number(percent) + " is not sent"));
        return kStatusAccepted;
    }
    Info(Text("Ludovane: reporting achievement " + Utf8(id) + " at " + Number(percent)));
    // Recorded before the back end is called, so that an answer arriving during the call already
    // finds the value it refers to.
    entry->Sent = percent;
    entry->Pending = -1.0f;
    if (!HasBackend())
        return kStatusNotNow;
    return Backend->ReportAchievementProgress(entry, percent);
}

int32_t Ludovane::DoReportScore(Ref<System::String> id, int64_t score)
{
    Ref<LudovaneLeaderboard> entry = FindLeaderboardEntry(id);
    if (entry.IsNull())
        return kStatusNotNow;
    if (Disabled)
        return kStatusNotNow;
    // Only this method answers kStatusNoBackend for a missing back end; the other operations here
    // answer kStatusNotNow.
    if (!HasBackend())
        return kStatusNoBackend;
    Info(Text("Ludovane: reporting score " + std::to_string(score) + " to " + Utf8(id)));
    if (!EnsureStarted())
        return kStatusNotNow;
    if (!IsSignedIn())
    {
        // There is one waiting score for each leaderboard, so a later score reported before
        // sign-in replaces it.
        entry->Pending = score;
        return kStatusAccepted;
    }
    // -1 stands for no score. Unlike achievement progress, a score is passed on without being
    // compared with earlier ones.
    entry->Pending = -1;
    entry->Sent = score;
    if (!HasBackend())
        return kStatusNotNow;
    return Backend->ReportScore(entry, score);
}

void Ludovane::StartFlushLoop()
{
    if (FlushLoopRunning || Disabled)
        return;
    // Keeps the component to one loop, however often DoSignIn is called.
    FlushLoopRunning = true;
    StartCoroutine(FlushLoop(Ref<Ludovane>(this)));
}

Ref<System::Collections::IEnumerator> Ludovane::FlushLoop(Ref<Ludovane> service)
{
    for (int32_t tick = 0; !service->Destroyed; ++tick)
    {
        co_yield SR::New<ME::WaitForSeconds>(kFlushSeconds);
        // The service may have been destroyed during the wait, so the flag is read again before
        // anything else is touched.
        if (service->Destroyed)
            break;
        // Tick 0 flushes after the first wait, then every kFlushEveryTicks-th tick does; were that
        // 3, ticks 0, 3 and 6 would. If the network is unreachable on such a tick, the values wait
        // for the next one.
        if (tick % kFlushEveryTicks == 0 && service->IsInternetReachable())
            service->FlushPending();
    }
}

void Ludovane::FlushPending()
{
    // Index loops: a report may log, and a log listener may add entries.
    for (int32_t i = 0; i < Achievements->get_Count(); ++i)
    {
        Ref<LudovaneAchievement> entry = (*Achievements)[i];
        if (entry.IsNull() || entry->Pending < 0.0f)
            continue;
        const float pending = entry->Pending;
        // Cleared before the report, which may store the value again if it still has to wait. If
        // cleared afterwards, that stored value would be lost; if not cleared, progress that is no
        // longer higher would be tried at every flush.
        entry->Pending = -1.0f;
        DoReportAchievementProgress(entry->Id, pending);
    }
    for (int32_t i = 0; i < Leaderboards->get_Count(); ++i)
    {
        Ref<LudovaneLeaderboard> entry = (*Leaderboards)[i];
        if (entry.IsNull() || entry->Pending < 0)
            continue;
        // Not cleared here: DoReportScore clears Pending itself once it is about to send, so its
        // early returns leave the score waiting.
        DoReportScore(entry->Id, entry->Pending);
    }
}

// --- Views and the rest --------------------------------------------------------------------------

int32_t Ludovane::DoShowAchievements()
{
    if (!HasBackend())
        return kStatusNotNow;
    Info(Text("Ludovane: showing the achievements"));
    // EnsureStarted can shut down and replace the back end, so the one tested above may be gone by
    // now.
    if (!EnsureStarted() || !HasBackend())
        return kStatusNotNow;
    return Backend->ShowAchievements();
}

int32_t Ludovane::DoShowLeaderboard(Ref<System::String> id)
{
    if (!HasBackend())
        return kStatusNotNow;
    Info(Text("Ludovane: showing the leaderboard " + (id.IsNull() ? std::string() : id->ToUTF8())));
    if (!EnsureStarted() || !HasBackend())
        return kStatusNotNow;
    // No id means no particular leaderboard. Passing null directly also avoids the lookup, which
    // would log an error.
    if (System::String::IsNullOrEmpty(id))
        return Backend->ShowLeaderboard(nullptr);
    Ref<LudovaneLeaderboard> entry = FindLeaderboardEntry(id);
    if (entry.IsNull())
    {
        Warn("Ludovane: no leaderboard " + Utf8(id) + " to show");
        return kStatusNotNow;
    }
    return Backend->ShowLeaderboard(entry);
}

int32_t Ludovane::DoResetAchievements()
{
    if (!HasBackend())
        return kStatusNotNow;
    Info(Text("Ludovane: resetting the achievements"));
    if (!EnsureStarted() || !HasBackend())
        return kStatusNotNow;
    const int32_t result = Backend->ResetAchievements();
    // The local figures are kept unless the back end accepts the reset, so the two sides do not
    // drift apart.
    if (result != kStatusAccepted)
        return result;
    for (int32_t i = 0; i < Achievements->get_Count(); ++i)
    {
        Ref<LudovaneAchievement> entry = (*Achievements)[i];
        if (entry.IsNull())
            continue;
        // Pending is cleared along with the other two; otherwise the next flush would send
        // progress made before the reset.
        entry->Pending = -1.0f;
        entry->Sent = -1.0f;
        entry->Confirmed = -1.0f;
    }
    return kStatusAccepted;
}

int32_t Ludovane::DoSignOut()
{
    if (!HasBackend())
        return kStatusNotNow;
    // IsAuthenticated is left alone here; it changes when the back end's answer reaches
    // HandleSignedOut.
    Backend->SignOut();
    return kStatusAccepted;
}

// --- Lookups -------------------------------------------------------------------------------------

Ref<LudovaneAchievement> Ludovane::FindAchievementEntry(Ref<System::String> id)
{
    // A missing list counts as empty and null entries are passed over. If two entries have the
    // same id, the first is returned.
    for (int32_t i = 0; !Achievements.IsNull() && i < Achievements->get_Count(); ++i)
    {
        Ref<LudovaneAchievement> entry = (*Achievements)[i];
        if (!entry.IsNull() && System::String::Equals(entry->Id, id))
            return entry;
    }
    Error("Ludovane: no achievement " + Utf8(id));
    return nullptr;
}

Ref<LudovaneLeaderboard> Ludovane::FindLeaderboardEntry(Ref<System::String> id)
{
    for (int32_t i = 0; !Leaderboards.IsNull() && i < Leaderboards->get_Count(); ++i)
    {
        Ref<LudovaneLeaderboard> entry = (*Leaderboards)[i];
        if (!entry.IsNull() && System::String::Equals(entry->Id, id))
            return entry;
    }
    Error("Ludovane: no leaderboard " + Utf8(id));
    return nullptr;
}

namespace
{
// Finds an entry by the id that the current platform uses, the reverse of the lookups above. The
// back end supplies the key under which each entry's PlatformIds holds that id, so without a live
// back end there is no result.
template <class Entry, class List>
Ref<Entry> FindByPlatformId(const Ref<List>& list, const Ref<LudovaneBackend>& backend, const Ref<System::String>& platformId)
{
    if (list.IsNull() || !Alive(backend.Get()))
        return nullptr;
    Ref<System::String> key = backend->PlatformKey();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<Entry> entry = (*list)[i];
        if (entry.IsNull() || entry->PlatformIds.IsNull())
            continue;
        Ref<System::String> value = SR::RefCast<System::String>(entry->PlatformIds->GetOrRecordMissing(key));
        if (!value.IsNull() && System::String::Equals(value, platformId))
            return entry;
    }
    // Nothing is logged for a miss, unlike in the lookups by game id; HandleStatesLoaded simply
    // skips states that match no entry.
    return nullptr;
}
} // namespace

Ref<LudovaneAchievement> Ludovane::FindAchievementByPlatformId(Ref<System::String> platformId)
{
    return FindByPlatformId<LudovaneAchievement>(Achievements, Backend, platformId);
}

Ref<LudovaneLeaderboard> Ludovane::FindLeaderboardByPlatformId(Ref<System::String> platformId)
{
    return FindByPlatformId<LudovaneLeaderboard>(Leaderboards, Backend, platformId);
}

// --- Callbacks from the back end -----------------------------------------------------------------

void Ludovane::HandleSignedIn()
{
    Info(Text("Ludovane: signed in"));
    // A repeated answer is logged but does not notify the back end or the listeners again until a
    // sign-out has come between.
    if (IsAuthenticated)
        return;
    // Set before the notifications, so that a back end or listener that reports from its handler
    // already counts as signed in.
    IsAuthenticated = true;
    if (HasBackend())
        Backend->OnSignedIn();
    OnSignedIn.Raise();
}

void Ludovane::HandleSignedOut()
{
    // From here on, new reports are held in Pending again, including any made by listeners of the
    // event below.
    IsAuthenticated = false;
    Info(Text("Ludovane: signed out"));
    OnSignedOut.Raise();
}

void Ludovane::HandleScoreReported(Ref<System::String> id, bool succeeded)
{
    Ref<LudovaneLeaderboard> entry = FindLeaderboardEntry(id);
    if (entry.IsNull())
        return;
    if (succeeded)
    {
        // The answer carries only the id, so the value it confirms is taken from Sent.
        entry->Confirmed = entry->Sent;
        entry->Sent = -1;
        Info(Text("Ludovane: score of " + Utf8(id) + " confirmed"));
        return;
    }
    Warn("Ludovane: the score of " + Utf8(id) + " was not accepted; it waits to be sent again");
    // A score reported since is newer: it stays the one to send.
    if (entry->Pending < 0)
        entry->Pending = entry->Sent;
    // Whichever score was kept, nothing is under way any more. If 500 failed with nothing waiting,
    // Pending is now 500; if 700 was waiting, it stays 700.
    entry->Sent = -1;
}

void Ludovane::HandleAchievementReported(Ref<System::String> id, bool succeeded)
{
    Ref<LudovaneAchievement> entry = FindAchievementEntry(id);
    if (entry.IsNull())
        return;
    if (succeeded)
    {
        // If 50 was sent and 80 is waiting, Confirmed becomes 50 and 80 stays to be sent; a
        // waiting 40 is dropped by the test below.
        entry->Confirmed = entry->Sent;
        // Progress reported while this one was under way, and above it, still waits.
        if (!(entry->Pending > entry->Confirmed))
            entry->Pending = -1.0f;
        entry->Sent = -1.0f;
        Info(Text("Ludovane: achievement " + Utf8(id) + " confirmed"));
        return;
    }
    Warn("Ludovane: the progress of " + Utf8(id) + " was not accepted; it waits to be sent again");
    // Progress only counts upwards, so the higher value is kept: a failed 60 replaces a waiting
    // 40, and also -1, which means none.
    entry->Pending = std::max(entry->Pending, entry->Sent);
    entry->Sent = -1.0f;
}

void Ludovane::HandleStatesLoaded(Ref<LudovaneStateList> states)
{
    const int32_t count = states.IsNull() ? 0 : states->get_Count();
    Info(Text("Ludovane: " + std::to_string(count) + " achievement states loaded"));
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<LudovaneAchievementState> state = (*states)[i];
        if (state.IsNull())
            continue;
        Ref<LudovaneAchievement> entry = FindAchievementByPlatformId(state->PlatformId);
        if (entry.IsNull())
            continue;
        // The service's figure replaces the local one even if it is lower; later reports are then
        // measured against what the service holds.
        entry->Confirmed = state->Percent;
        entry->Details = state->Details;
        Info(Text("Ludovane: achievement " + Utf8(entry->Id) + " stands at " + Number(state->Percent)));
    }
    // Set even when the list was empty or null, since a player may have no progress yet. Reports
    // can now be sent directly, and those already waiting go out with a later flush.
    StatesLoaded = true;
}

void Ludovane::HandleStatesFailed()
{
    Error("Ludovane: the achievement states could not be loaded");
    // Puts achievement reports back to waiting in Pending, even if an earlier load had succeeded.
    StatesLoaded = false;
}

// --- Static entry points -------------------------------------------------------------------------

Ref<Ludovane> Ludovane::LiveService()
{
    Ref<Ludovane> live = get_InstanceIfExists();
    // The entry points below all come through here, so a call without a live service logs a
    // warning and does nothing else.
    if (!Alive(live.Get()))
    {
        Warn(kNoService);
        return nullptr;
    }
    return live;
}

void Ludovane::SignIn()
{
    if (Ref<Ludovane> service = LiveService(); !service.IsNull())
        service->DoSignIn();
}

int32_t Ludovane::ReportAchievementProgress(Ref<System::String> id, float percent)
{
    Ref<Ludovane> service = LiveService();
    return service.IsNull() ? kStatusNotNow : service->DoReportAchievementProgress(id, percent);
}

int32_t Ludovane::ReportScore(Ref<System::String> id, int64_t score)
{
    Ref<Ludovane> service = LiveService();
    return service.IsNull() ? kStatusNotNow : service->DoReportScore(id, score);
}

int32_t Ludovane::ShowAchievements()
{
    Ref<Ludovane> service = LiveService();
    return service.IsNull() ? kStatusNotNow : service->DoShowAchievements();
}

int32_t Ludovane::ShowAchievementsOnBackend()
{
    Ref<Ludovane> service = LiveService();
    // Goes straight to the back end, without the start attempt and the log line of
    // DoShowAchievements. The back end's own result is dropped, so kStatusAccepted says only that
    // it was asked.
    if (service.IsNull() || !service->HasBackend())
        return kStatusNotNow;
    (void)service->Backend->ShowAchievements();
    return kStatusAccepted;
}

int32_t Ludovane::ShowLeaderboard(Ref<System::String> id)
{
    Ref<Ludovane> service = LiveService();
    return service.IsNull() ? kStatusNotNow : service->DoShowLeaderboard(id);
}

int32_t Ludovane::ResetAchievements()
{
    Ref<Ludovane> service = LiveService();
    return service.IsNull() ? kStatusNotNow : service->DoResetAchievements();
}

int32_t Ludovane::SignOut()
{
    Ref<Ludovane> service = LiveService();
    return service.IsNull() ? kStatusNotNow : service->DoSignOut();
}

Ref<LudovaneAchievement> Ludovane::FindAchievement(Ref<System::String> id)
{
    Ref<Ludovane> service = LiveService();
    // Null can mean that there is no live service or no such entry; the log tells which, as a
    // warning for the first and an error for the second.
    return service.IsNull() ? nullptr : service->FindAchievementEntry(id);
}

Ref<LudovaneLeaderboard> Ludovane::FindLeaderboard(Ref<System::String> id)
{
    Ref<Ludovane> service = LiveService();
    return service.IsNull() ? nullptr : service->FindLeaderboardEntry(id);
}

} // namespace Game::Online
