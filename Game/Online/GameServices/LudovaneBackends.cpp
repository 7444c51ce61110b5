/*
 * Connects the achievements service to three back ends: Game Center through GameCenterBinding, a
 * timed simulation, and an inert one driven by calls to its Handle methods. Requests go out
 * through the operations and answer a status at once; results come back through LudovaneCallbacks,
 * with platform ids translated to the game's ids on the way. The Game Center back end gathers
 * descriptions and states from separate events into one list and hands it over when both have
 * arrived. Initialize has to run first, since it stores the service and the callbacks that the
 * handlers depend on.
 */
#include "Game/Online/GameServices/LudovaneBackends.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"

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

// A null string becomes an empty one, so handlers can append a platform error text to a log line
// without testing it first.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

void Log(const std::string& text)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(text).Get()));
}

// Asks the engine whether the object still exists instead of testing the reference for null.
// Handlers run this on Service before they call into it, because platform events can arrive long
// after Initialize.
bool Alive(ME::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object));
}
} // namespace

// --- The per-second runner -----------------------------------------------------------------------

void LudovaneTickingBackend::StartTicking(Ref<TickAction> action)
{
    // The action is replaced even when the runner is already going. Runner reads the field again
    // on each tick, so a second call changes what is invoked without adding a second coroutine.
    TickActionHandler = action;
    if (RunnerStarted)
        return;
    // Set before the coroutine starts: Runner clears this flag when it ends, and setting it
    // afterwards could overwrite that.
    RunnerStarted = true;
    StartCoroutine(Runner(Ref<LudovaneTickingBackend>(this)));
}

// Runs until the action is null, waiting before each call, so the first call comes one full
// kTickSeconds after the start. On leaving it clears RunnerStarted, which lets a later
// StartTicking begin a new runner.
Ref<System::Collections::IEnumerator> LudovaneTickingBackend::Runner(Ref<LudovaneTickingBackend> backend)
{
    while (!backend->TickActionHandler.IsNull())
    {
        co_yield SR::New<ME::WaitForSeconds>(kTickSeconds);
        // The action is read again because it may have been cleared or replaced during the wait.
        // The local reference makes sure that the delegate tested is the one invoked.
        if (Ref<TickAction> action = backend->TickActionHandler; !action.IsNull())
            action->Invoke();
    }
    backend->RunnerStarted = false;
}

// --- The platform back end -----------------------------------------------------------------------

LudovaneGameCenterBackend::LudovaneGameCenterBackend()
{
    Ref<LudovaneGameCenterBackend> self(this);
    // The handlers below are bound once and kept in fields, so Subscribe passes the same delegates
    // when adding and when removing.
    Merged = LudovaneStateList::New();
    onAuthenticated = GameCenterHandler::Bind<&LudovaneGameCenterBackend::HandleAuthenticated>(self);
    onLoggedOut = GameCenterHandler::Bind<&LudovaneGameCenterBackend::HandleLoggedOut>(self);
    onAuthenticationFailed = GameCenterTextHandler::Bind<&LudovaneGameCenterBackend::HandleAuthenticationFailed>(self);
    onAchievementReported = GameCenterTextHandler::Bind<&LudovaneGameCenterBackend::HandleAchievementReported>(self);
    onAchievementFailed = GameCenterTextHandler::Bind<&LudovaneGameCenterBackend::HandleAchievementFailed>(self);
    onScoreReported = GameCenterTextHandler::Bind<&LudovaneGameCenterBackend::HandleScoreReported>(self);
    onScoreFailed = GameCenterTextHandler::Bind<&LudovaneGameCenterBackend::HandleScoreFailed>(self);
    onDescriptionsLoaded = GameCenterMetadataHandler::Bind<&LudovaneGameCenterBackend::HandleDescriptionsLoaded>(self);
    onAchievementsLoaded = GameCenterAchievementsHandler::Bind<&LudovaneGameCenterBackend::HandleAchievementsLoaded>(self);
    onLoadFailed = GameCenterTextHandler::Bind<&LudovaneGameCenterBackend::HandleLoadFailed>(self);
}

// The two halves must list the same events. The events are static on the binding, so one that is
// added but not removed would go on calling this back end after Shutdown. Callbacks being non-null
// marks that the subscriptions are in place; Initialize and Shutdown both rely on that.
void LudovaneGameCenterBackend::Subscribe(bool add)
{
    using B = GameCenterBinding;
    if (add)
    {
        B::add_playerAuthenticated(onAuthenticated);
        B::add_playerLoggedOut(onLoggedOut);
        B::add_playerFailedToAuthenticate(onAuthenticationFailed);
        B::add_reportAchievementFinished(onAchievementReported);
        B::add_reportAchievementFailed(onAchievementFailed);
        B::add_reportScoreFinished(onScoreReported);
        B::add_reportScoreFailed(onScoreFailed);
        B::add_achievementMetadataLoaded(onDescriptionsLoaded);
        B::add_achievementsLoaded(onAchievementsLoaded);
        B::add_loadAchievementsFailed(onLoadFailed);
        return;
    }
    B::remove_playerAuthenticated(onAuthenticated);
    B::remove_playerLoggedOut(onLoggedOut);
    B::remove_playerFailedToAuthenticate(onAuthenticationFailed);
    B::remove_reportAchievementFinished(onAchievementReported);
    B::remove_reportAchievementFailed(onAchievementFailed);
    B::remove_reportScoreFinished(onScoreReported);
    B::remove_reportScoreFailed(onScoreFailed);
    B::remove_achievementMetadataLoaded(onDescriptionsLoaded);
    B::remove_achievementsLoaded(onAchievementsLoaded);
    B::remove_loadAchievementsFailed(onLoadFailed);
}

bool LudovaneGameCenterBackend::IsVerbose()
{
    return Alive(Service.Get()) && Service->Verbose;
}

// Makes a new list rather than emptying the old one, because Deliver may already have handed the
// old one to the service.
void LudovaneGameCenterBackend::ResetMerge()
{
    Merged = LudovaneStateList::New();
    StatesReceived = false;
    DescriptionsLoaded = false;
}

// Clears everything left from an earlier start, then subscribes and asks for sign-in. Accepted
// means the request was made; the outcome arrives later in HandleAuthenticated or
// HandleAuthenticationFailed. The callbacks passed in must not be null, as a null would read as
// not subscribed.
int32_t LudovaneGameCenterBackend::Initialize(Ref<Ludovane> service, Ref<LudovaneCallbacks> callbacks)
{
    Service = service;
    // If this stayed true from an earlier start, HandleAuthenticated would take the new sign-in
    // for a repeat and the service would not hear of it.
    Authenticated = false;
    RetryBudget = 0;
    ReloadRequested = false;
    ResetMerge();
    // A second start must not leave the first subscriptions behind.
    if (!Callbacks.IsNull())
        Subscribe(false);
    Callbacks = callbacks;
    // Subscribing comes before the sign-in request so that a quick answer finds its handler.
    Subscribe(true);
    Log("LudovaneGameCenterBackend: signing in");
    GameCenterBinding::authenticateLocalPlayer(true);
    StartTicking(TickAction::Bind<&LudovaneGameCenterBackend::Tick>(Ref<LudovaneGameCenterBackend>(this)));
    return kStatusAccepted;
}

int32_t LudovaneGameCenterBackend::OnSignedIn()
{
    // Each sign-in gets a full set of reloads for empty state lists; Tick spends them. Until this
    // runs the budget is zero, and an empty list is accepted as it is.
    RetryBudget = kReloads;
    // Descriptions kept from a load whose states did not arrive are reused, and then the states
    // alone are requested. Otherwise the descriptions come first and HandleDescriptionsLoaded asks
    // for the states.
    if (DescriptionsLoaded)
    {
        if (StatesReceived)
        {
            ResetMerge();
            GameCenterBinding::retrieveAchievementMetadata();
        }
        else
            GameCenterBinding::getAchievements();
    }
    else
        GameCenterBinding::retrieveAchievementMetadata();
    return kStatusAccepted;
}

// Looks up this platform's id in an entry's list. The report methods treat a null or empty result
// as an achievement or leaderboard not set up for this platform: they answer kStatusNotNow and do
// not call the binding.
Ref<System::String> LudovaneGameCenterBackend::PlatformIdOf(Ref<Tarnwell::KeyedList> ids)
{
    if (ids.IsNull())
        return nullptr;
    return SR::RefCast<System::String>(ids->GetOrRecordMissing(PlatformKey()));
}

int32_t LudovaneGameCenterBackend::ReportAchievementProgress(Ref<LudovaneAchievement> entry, float percent)
{
    Ref<System::String> id = entry.IsNull() ? nullptr : PlatformIdOf(entry->PlatformIds);
    if (System::String::IsNullOrEmpty(id))
        return kStatusNotNow;
    GameCenterBinding::reportAchievement(id, percent);
    // Accepted means handed to the binding. Whether the platform took the report is learned later,
    // from HandleAchievementReported or HandleAchievementFailed.
    return kStatusAccepted;
}

int32_t LudovaneGameCenterBackend::ReportScore(Ref<LudovaneLeaderboard> entry, int64_t score)
{
    Ref<System::String> id = entry.IsNull() ? nullptr : PlatformIdOf(entry->PlatformIds);
    if (System::String::IsNullOrEmpty(id))
        return kStatusNotNow;
    GameCenterBinding::reportScore(score, 0, id);
    return kStatusAccepted;
}

int32_t LudovaneGameCenterBackend::ResetAchievements()
{
    GameCenterBinding::resetAchievements();
    return kStatusAccepted;
}

int32_t LudovaneGameCenterBackend::ShowAchievements()
{
    s_ShowAchievementsUI();
    return kStatusAccepted;
}

int32_t LudovaneGameCenterBackend::ShowLeaderboard(Ref<LudovaneLeaderboard>)
{
    s_ShowLeaderboardUI();
    return kStatusAccepted;
}

void LudovaneGameCenterBackend::Shutdown()
{
    // Null callbacks mean not started or already shut down, so a repeated call does nothing.
    if (Callbacks.IsNull())
        return;
    Subscribe(false);
    Callbacks = nullptr;
}

// Passes on the change to signed in, not each event: a repeat while Authenticated is true stops
// here. The flag is set before the callback, so a repeat raised from inside the callback is
// ignored too.
void LudovaneGameCenterBackend::HandleAuthenticated()
{
    if (Authenticated)
    {
        if (IsVerbose())
            Log("LudovaneGameCenterBackend: already signed in");
        return;
    }
    Authenticated = true;
    if (!Callbacks.IsNull())
        Callbacks->SignedIn();
}

void LudovaneGameCenterBackend::HandleLoggedOut()
{
    if (!Authenticated)
    {
        if (IsVerbose())
            Log("LudovaneGameCenterBackend: not signed in");
        return;
    }
    // Clearing the flag is what lets the next HandleAuthenticated through.
    Authenticated = false;
    if (!Callbacks.IsNull())
        Callbacks->SignedOut();
}

// A failed sign-in is logged and changes no state, so a later successful sign-in event is still
// handled normally.
void LudovaneGameCenterBackend::HandleAuthenticationFailed(Ref<System::String> error)
{
    Log("LudovaneGameCenterBackend: sign-in failed: " + Utf8(error));
}

namespace
{
// Shared path for the four report results. The lookup is passed as a callable so that it runs
// after the service is known to be alive; evaluating it as a plain argument would touch the
// service first. A platform id that matches no entry is dropped, and the callback receives the
// entry's own game id.
template <class Find, class Call>
void PassResult(const Ref<Ludovane>& service, const Ref<LudovaneCallbacks>& callbacks, Find find, Call call)
{
    if (!Alive(service.Get()) || callbacks.IsNull())
        return;
    if (auto entry = find(); !entry.IsNull())
        call(entry->Id);
}
} // namespace

void LudovaneGameCenterBackend::HandleAchievementReported(Ref<System::String> platformId)
{
    PassResult(Service, Callbacks, [&] { return Service->FindAchievementByPlatformId(platformId); },
               [&](Ref<System::String> id) { Callbacks->AchievementReported(id); });
}

void LudovaneGameCenterBackend::HandleAchievementFailed(Ref<System::String> platformId)
{
    PassResult(Service, Callbacks, [&] { return Service->FindAchievementByPlatformId(platformId); },
               [&](Ref<System::String> id) { Callbacks->AchievementFailed(id); });
}

void LudovaneGameCenterBackend::HandleScoreReported(Ref<System::String> platformId)
{
    PassResult(Service, Callbacks, [&] { return Service->FindLeaderboardByPlatformId(platformId); },
               [&](Ref<System::String> id) { Callbacks->ScoreReported(id); });
}

void LudovaneGameCenterBackend::HandleScoreFailed(Ref<System::String> platformId)
{
    PassResult(Service, Callbacks, [&] { return Service->FindLeaderboardByPlatformId(platformId); },
               [&](Ref<System::String> id) { Callbacks->ScoreFailed(id); });
}

// Finds the record for a platform id, or adds one. Descriptions and states both go through here,
// so whichever arrives first creates the record and the other fills in the rest. An achievement
// with a description but no state keeps its starting 0 percent.
Ref<LudovaneAchievementState> LudovaneGameCenterBackend::MergedRecord(Ref<System::String> platformId)
{
    for (int32_t i = 0; i < Merged->get_Count(); ++i)
    {
        Ref<LudovaneAchievementState> record = (*Merged)[i];
        if (System::String::Equals(record->PlatformId, platformId))
            return record;
    }
    Ref<LudovaneAchievementState> record = SR::New<LudovaneAchievementState>(platformId);
    Merged->Add(record);
    return record;
}

void LudovaneGameCenterBackend::HandleDescriptionsLoaded(Ref<GameCenterMetadataList> descriptions)
{
    const int32_t count = descriptions.IsNull() ? 0 : descriptions->get_Count();
    Log("LudovaneGameCenterBackend: " + std::to_string(count) + " achievement descriptions");
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameCenterAchievementMetadata> description = (*descriptions)[i];
        if (description.IsNull() || description->identifier.IsNull())
            continue;
        if (IsVerbose())
            Log("LudovaneGameCenterBackend: description " + Utf8(description->identifier) + " worth " +
                std::to_string(description->points));
        MergedRecord(description->identifier)->Details = description->points;
    }
    // Set for an empty or null list as well, so the load moves on to the states even when there
    // are no descriptions.
    DescriptionsLoaded = true;
    if (StatesReceived)
        Deliver();
    else
        GameCenterBinding::getAchievements();
}

void LudovaneGameCenterBackend::HandleAchievementsLoaded(Ref<GameCenterAchievementList> states)
{
    const int32_t count = states.IsNull() ? 0 : states->get_Count();
    // An empty answer is not believed while reloads remain; Tick asks again. With a budget of 2,
    // the first two empty lists each cause a reload, and the third, at budget 0, is accepted as a
    // real empty result.
    if (count == 0 && RetryBudget > 0)
    {
        Log("LudovaneGameCenterBackend: no achievement states yet; reloads left: " + std::to_string(RetryBudget));
        ReloadRequested = true;
        return;
    }
    Log("LudovaneGameCenterBackend: " + std::to_string(count) + " achievement states");
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<GameCenterAchievement> state = (*states)[i];
        if (state.IsNull() || state->identifier.IsNull())
            continue;
        Ref<LudovaneAchievementState> record = MergedRecord(state->identifier);
        if (IsVerbose())
            Log("LudovaneGameCenterBackend: state " + Utf8(state->identifier) + (state->completed ? " completed" : "") +
                " at " + std::to_string(state->percentComplete));
        // The completed flag outranks the number: a completed state at 99.5 is recorded as 100.
        record->Percent = state->completed ? 100.0f : state->percentComplete;
    }
    StatesReceived = true;
    // Drops a reload still waiting for Tick, since the states it would ask for are here.
    ReloadRequested = false;
    Deliver();
}

// Tells the service but leaves the merged records and DescriptionsLoaded alone, so the next
// sign-in can go straight to the states.
void LudovaneGameCenterBackend::HandleLoadFailed(Ref<System::String> error)
{
    Log("LudovaneGameCenterBackend: the achievement states did not load: " + Utf8(error));
    if (!Callbacks.IsNull())
        Callbacks->StatesFailed();
}

// Called after either half arrives, and does nothing until both are in.
void LudovaneGameCenterBackend::Deliver()
{
    if (!StatesReceived || !DescriptionsLoaded)
        return;
    Ref<LudovaneStateList> list = Merged;
    // The reset comes before the callback, so a load started from inside the callback begins with
    // a fresh list and cleared flags instead of having them wiped afterwards.
    ResetMerge();
    if (!Callbacks.IsNull())
        Callbacks->StatesLoaded(list);
}

void LudovaneGameCenterBackend::Tick()
{
    if (!ReloadRequested || RetryBudget <= 0)
        return;
    // Cleared before the request, so that an empty answer can set it again for the next tick.
    // Clearing it afterwards could lose that.
    ReloadRequested = false;
    --RetryBudget;
    GameCenterBinding::getAchievements();
}

Ref<System::Collections::IEnumerator> LudovaneGameCenterBackend::AuthenticationPoll(Ref<LudovaneGameCenterBackend> backend)
{
    co_yield SR::New<ME::WaitForSeconds>(kPollSeconds);
    for (int32_t ticks = 0;;)
    {
        if (backend->Authenticated)
            break;
        if (GameCenterBinding::isPlayerAuthenticated())
        {
            backend->HandleAuthenticated();
            break;
        }
        if (++ticks >= kPollTicks)
            break;
        co_yield SR::New<ME::WaitForSeconds>(kPollSeconds);
    }
}

// --- The simulated back end ----------------------------------------------------------------------

int32_t LudovaneSimulatedBackend::Initialize(Ref<Ludovane> service, Ref<LudovaneCallbacks> callbacks)
{
    Service = service;
    Callbacks = callbacks;
    Log("LudovaneSimulatedBackend: simulating a sign-in");
    // The coroutine waits before its first callback, so the simulated sign-in is reported after
    // Initialize has returned its status.
    StartCoroutine(Simulation(Ref<LudovaneSimulatedBackend>(this)));
    return kStatusAccepted;
}

int32_t LudovaneSimulatedBackend::ReportAchievementProgress(Ref<LudovaneAchievement> entry, float)
{
    // The result is reported from inside this call, before the status is returned, so the caller
    // must be ready for its callback while it is still sending. ReportScore below does the same.
    if (!Callbacks.IsNull() && !entry.IsNull())
        Callbacks->AchievementReported(entry->Id);
    return kStatusAccepted;
}

int32_t LudovaneSimulatedBackend::ReportScore(Ref<LudovaneLeaderboard> entry, int64_t)
{
    if (!Callbacks.IsNull() && !entry.IsNull())
        Callbacks->ScoreReported(entry->Id);
    return kStatusAccepted;
}

void LudovaneSimulatedBackend::SignOut()
{
    if (!Callbacks.IsNull())
        Callbacks->SignedOut();
}

// Plays a sign-in followed by a state load, one Delay apart: with a Delay of 2 seconds, sign-in
// comes at about 2 seconds and the states at about 4. Callbacks is tested after each wait.
Ref<System::Collections::IEnumerator> LudovaneSimulatedBackend::Simulation(Ref<LudovaneSimulatedBackend> backend)
{
    co_yield SR::New<ME::WaitForSeconds>(backend->Delay);
    if (!backend->Callbacks.IsNull())
        backend->Callbacks->SignedIn();
    co_yield SR::New<ME::WaitForSeconds>(backend->Delay);
    // The empty list signals a load that succeeded and found no stored progress, as opposed to
    // StatesFailed.
    if (!backend->Callbacks.IsNull())
        backend->Callbacks->StatesLoaded(LudovaneStateList::New());
}

// --- The inert back end --------------------------------------------------------------------------

int32_t LudovaneInertBackend::Initialize(Ref<Ludovane> service, Ref<LudovaneCallbacks> callbacks)
{
    // Starting raises no callback. The service hears of a sign-in when HandleAuthentication is
    // called.
    Service = service;
    Callbacks = callbacks;
    return kStatusAccepted;
}

void LudovaneInertBackend::HandleAuthentication(bool signedIn)
{
    Log(std::string("LudovaneInertBackend: authenticated ") + (signedIn ? "true" : "false"));
    // Recorded before the callbacks test, so the flag follows the latest call even when nobody is
    // listening. Repeats are passed on as they come, unlike in the Game Center back end.
    Authenticated = signedIn;
    if (Callbacks.IsNull())
        return;
    if (signedIn)
        Callbacks->SignedIn();
    else
        Callbacks->SignedOut();
}

// Turns a platform id into the game's id before reporting. Results for unknown ids, or arriving
// once the service is gone, are dropped.
void LudovaneInertBackend::HandleAchievementResult(Ref<System::String> platformId, bool succeeded)
{
    if (Callbacks.IsNull() || !Alive(Service.Get()))
        return;
    Ref<LudovaneAchievement> entry = Service->FindAchievementByPlatformId(platformId);
    if (entry.IsNull())
        return;
    if (succeeded)
        Callbacks->AchievementReported(entry->Id);
    else
        Callbacks->AchievementFailed(entry->Id);
}

// Same translation as for achievements, but through the leaderboard entries, so an achievement's
// id does not match here unless a leaderboard shares it.
void LudovaneInertBackend::HandleScoreResult(Ref<System::String> platformId, bool succeeded)
{
    if (Callbacks.IsNull() || !Alive(Service.Get()))
        return;
    Ref<LudovaneLeaderboard> entry = Service->FindLeaderboardByPlatformId(platformId);
    if (entry.IsNull())
        return;
    if (succeeded)
        Callbacks->ScoreReported(entry->Id);
    else
        Callbacks->ScoreFailed(entry->Id);
}

} // namespace Game::Online
