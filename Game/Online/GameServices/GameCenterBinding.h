/*
 * Declares both directions of the achievements traffic: static operations going out through bound
 * members, and a manager component whose methods turn incoming messages into static events.
 * Handlers subscribe through the add_ and remove_ pair of an event, and the manager reaches the
 * private event fields through the Send functions of GameCenterBinding. Plain text answers are
 * forwarded as they come, while the two list answers are parsed first. Since the events are
 * static, a subscription does not depend on any one manager object.
 */
#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Interop/StaticEvent.h"

#include <cstdint>

// The game's binding of the platform's achievements service: static operations that reach its
// native half through internal calls, and ten static events that the native half's answers
// raise. The answers arrive as messages to the binding's manager object ("GameCenterManager"),
// which the first operation creates and keeps across scene loads; the engine delivers them once a
// frame on the main thread. Lists arrive in the forms GameCenterRecords.h reads; a list that does
// not read is logged and taken as empty (descriptions) or as a failed load (achievements).
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

// One achievement's state as handlers of achievementsLoaded receive it. GameCenterManager builds a
// new record for every line of the list, so records are not shared between two loads.
class GameCenterAchievement final : public System::Object
{
    MIREL_CLASS(GameCenterAchievement, System::Object, "Game.Online", "GameCenterAchievement")
    MIREL_FIELD(Ref<System::String>, identifier);
    MIREL_FIELD(bool, completed) = false;
    // Taken as sent: the reader makes sure that the number is finite, not that it lies within 0 to
    // 100.
    MIREL_FIELD(float, percentComplete) = 0.0f;
};

// The descriptive half of an achievement, delivered by achievementMetadataLoaded. It shares only
// the identifier with GameCenterAchievement, so that is the field to match the two by.
class GameCenterAchievementMetadata final : public System::Object
{
    MIREL_CLASS(GameCenterAchievementMetadata, System::Object, "Game.Online", "GameCenterAchievementMetadata")
    MIREL_FIELD(Ref<System::String>, identifier);
    MIREL_FIELD(int64_t, points) = 0;
    MIREL_FIELD(bool, hidden) = false;
};

using GameCenterAchievementList = System::Collections::Generic::List<Ref<GameCenterAchievement>>;
using GameCenterMetadataList = System::Collections::Generic::List<Ref<GameCenterAchievementMetadata>>;
using GameCenterHandler = Mirel::ScriptRuntime::Delegate<void()>;
using GameCenterTextHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;
using GameCenterAchievementsHandler = Mirel::ScriptRuntime::Delegate<void(Ref<GameCenterAchievementList>)>;
using GameCenterMetadataHandler = Mirel::ScriptRuntime::Delegate<void(Ref<GameCenterMetadataList>)>;

// Makes one event: a private static delegate field and its two accessors. For example, the name
// reportScoreFailed gives the field of that name, add_reportScoreFailed and
// remove_reportScoreFailed. The macro is undefined after the class, so it does not reach files
// that include this header.
#define MIREL_GAME_CENTER_EVENT(Handler, name)                                                               \
    MIREL_STATIC_FIELD_F(Ref<Handler>, name, Mirel::ScriptRuntime::kFieldPrivate);                             \
    static void add_##name(Ref<Handler> handler) { MirelEngine::StaticEventAdd(name, handler); }              \
    static void remove_##name(Ref<Handler> handler) { MirelEngine::StaticEventRemove(name, handler); }        \
    MIREL_METHOD(add_##name)                                                                                 \
    MIREL_METHOD(remove_##name)

class GameCenterBinding final : public System::Object
{
    MIREL_CLASS(GameCenterBinding, System::Object, "Game.Online", "GameCenterBinding")

    static constexpr const char* kManagerName = "GameCenterManager";

    // Each event has the same name as the manager method that receives its message. The text
    // events are also tied to the numbers in SendText, so a new one needs a case there as well.
    MIREL_GAME_CENTER_EVENT(GameCenterHandler, playerAuthenticated)
    MIREL_GAME_CENTER_EVENT(GameCenterHandler, playerLoggedOut)
    MIREL_GAME_CENTER_EVENT(GameCenterTextHandler, playerFailedToAuthenticate)
    MIREL_GAME_CENTER_EVENT(GameCenterTextHandler, reportAchievementFinished)
    MIREL_GAME_CENTER_EVENT(GameCenterTextHandler, reportAchievementFailed)
    MIREL_GAME_CENTER_EVENT(GameCenterTextHandler, reportScoreFinished)
    MIREL_GAME_CENTER_EVENT(GameCenterTextHandler, reportScoreFailed)
    MIREL_GAME_CENTER_EVENT(GameCenterMetadataHandler, achievementMetadataLoaded)
    MIREL_GAME_CENTER_EVENT(GameCenterAchievementsHandler, achievementsLoaded)
    MIREL_GAME_CENTER_EVENT(GameCenterTextHandler, loadAchievementsFailed)

    static void authenticateLocalPlayer(bool showLoginScreen);
    // Asks the native half at the moment of the call and returns its answer directly. No message
    // is involved, so the manager object is not created for it.
    static bool isPlayerAuthenticated();
    // Returns nothing about the outcome; a caller that needs it subscribes to reportScoreFinished
    // and reportScoreFailed before calling.
    static void reportScore(int64_t score, int64_t context, Ref<System::String> leaderboardId);
    static void reportAchievement(Ref<System::String> achievementId, float percentComplete);
    // Two events can follow: achievementsLoaded with the list, or loadAchievementsFailed. The
    // second covers both a failure that the native half reports and a list that the reader
    // refuses.
    static void getAchievements();
    static void retrieveAchievementMetadata();
    // None of the events above tells the outcome of a reset, and this call does not create the
    // manager.
    static void resetAchievements();
    MIREL_METHOD(authenticateLocalPlayer)
    MIREL_METHOD(isPlayerAuthenticated)
    MIREL_METHOD(reportScore)
    MIREL_METHOD(reportAchievement)
    MIREL_METHOD(getAchievements)
    MIREL_METHOD(retrieveAchievementMetadata)
    MIREL_METHOD(resetAchievements)

    // The manager's entries raise these.
    static void SendPlayerAuthenticated() { MirelEngine::StaticEventSend(playerAuthenticated); }
    static void SendPlayerLoggedOut() { MirelEngine::StaticEventSend(playerLoggedOut); }
    // Raises the text event that the number picks: 0 sign-in failed, 1 and 2 achievement report
    // finished and failed, 3 and 4 score report finished and failed, 5 achievements load failed.
    static void SendText(int32_t which, Ref<System::String> text);
    // Called only once the whole list has been read, so handlers see a list object that may be
    // empty but is not null.
    static void SendAchievements(Ref<GameCenterAchievementList> list) { MirelEngine::StaticEventSend(achievementsLoaded, list); }
    static void SendMetadata(Ref<GameCenterMetadataList> list) { MirelEngine::StaticEventSend(achievementMetadataLoaded, list); }

    // Creates the manager object once.
    static void EnsureManager();

    // The signature names a Boolean but the bound type is a 32-bit integer, so callers pass 1 or
    // 0, and s_IsAuthenticated is compared with 0 in the same way.
    MIREL_BOUND_MEMBER(s_Authenticate, void(int32_t), "Mirel.Services.GameCenter::Authenticate(System.Boolean)");
    MIREL_BOUND_MEMBER(s_IsAuthenticated, int32_t(), "Mirel.Services.GameCenter::IsAuthenticated()");
    // Strings cross as raw pointers. The caller's own Ref parameter still refers to the string
    // while the call runs.
    MIREL_BOUND_MEMBER(s_ReportScore, void(int64_t, int64_t, System::String*),
                       "Mirel.Services.GameCenter::ReportScore(System.Int64,System.Int64,System.String)");
    MIREL_BOUND_MEMBER(s_ReportAchievement, void(System::String*, float),
                       "Mirel.Services.GameCenter::ReportAchievement(System.String,System.Single)");
    MIREL_BOUND_MEMBER(s_LoadAchievements, void(), "Mirel.Services.GameCenter::LoadAchievements()");
    MIREL_BOUND_MEMBER(s_LoadDescriptions, void(), "Mirel.Services.GameCenter::LoadDescriptions()");
    MIREL_BOUND_MEMBER(s_ResetAchievements, void(), "Mirel.Services.GameCenter::ResetAchievements()");
};

#undef MIREL_GAME_CENTER_EVENT

// The binding's manager: the native half's answers arrive at its methods by name.
class GameCenterManager final : public MirelEngine::MonoBehaviour
{
    // The class's method names and kManagerName form a contract with the sender: after renaming
    // either one alone, the messages would no longer find their target.
    MIREL_CLASS(GameCenterManager, MirelEngine::MonoBehaviour, "Game.Online", "GameCenterManager")

    void playerAuthenticated(Ref<System::String>) { GameCenterBinding::SendPlayerAuthenticated(); }
    // Takes a string although it has no use for it, so that it has the same form as the other
    // message entries.
    void playerLoggedOut(Ref<System::String>) { GameCenterBinding::SendPlayerLoggedOut(); }
    void playerFailedToAuthenticate(Ref<System::String> error) { GameCenterBinding::SendText(0, error); }
    void reportAchievementFinished(Ref<System::String> id) { GameCenterBinding::SendText(1, id); }
    void reportAchievementFailed(Ref<System::String> id) { GameCenterBinding::SendText(2, id); }
    void reportScoreFinished(Ref<System::String> id) { GameCenterBinding::SendText(3, id); }
    void reportScoreFailed(Ref<System::String> id) { GameCenterBinding::SendText(4, id); }
    // Uses the same number as achievementsLoaded does for a list that it cannot read.
    void loadAchievementsFailed(Ref<System::String> error) { GameCenterBinding::SendText(5, error); }
    void achievementMetadataLoaded(Ref<System::String> text);
    void achievementsLoaded(Ref<System::String> text);
    MIREL_METHOD(playerAuthenticated)
    MIREL_METHOD(playerLoggedOut)
    MIREL_METHOD(playerFailedToAuthenticate)
    MIREL_METHOD(reportAchievementFinished)
    MIREL_METHOD(reportAchievementFailed)
    MIREL_METHOD(reportScoreFinished)
    MIREL_METHOD(reportScoreFailed)
    MIREL_METHOD(loadAchievementsFailed)
    MIREL_METHOD(achievementMetadataLoaded)
    MIREL_METHOD(achievementsLoaded)
};

} // namespace Game::Online
