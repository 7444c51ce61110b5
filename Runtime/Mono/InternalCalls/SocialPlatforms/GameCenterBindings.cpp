/*
 * Connects the script social platform to the native Game Center bridge. Platform calls convert
 * their managed strings and arrays to native text and forward them; those that start a request
 * first make sure the script receiver exists, because the answers arrive through it. Leaderboard
 * objects also own a native record, kept in their pointer holder field together with a GC handle
 * that leads back to the object. A new query releases the old record before it links the next, and
 * Dispose uses the same release path.
 */
#include "Runtime/Mono/InternalCalls/SocialPlatforms/GameCenterBindings.h"

#include "Runtime/Mono/Subsystems/GameCenterScriptReceiver.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Network/GameCenterBridge.h"

#include <string>
#include <vector>

namespace
{
// Lets a null script string travel as empty text, so the calls below need no null checks of their
// own.
std::string TextOrEmpty(ManagedString* text)
{
    return ScriptingStringIsNull(&text) ? std::string() : ScriptingStringToUTF8(text);
}

// Copies a script string array into native strings. A null array gives an empty list, and a null
// element becomes an empty string in its place, so {"a", null, "b"} still yields three entries in
// the same order.
std::vector<std::string> Texts(ScriptingArray* array)
{
    std::vector<std::string> texts;
    const int32_t count = array != nullptr ? GetScriptingArrayLength(array) : 0;
    texts.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        texts.push_back(TextOrEmpty(reinterpret_cast<ManagedString*>(ScriptingArrayGetObject(array, i))));
    return texts;
}

// The receiver is set up before the request starts, so an answer has somewhere to arrive however
// soon it comes. The other requests keep the same order.
void GameCenterPlatform_Internal_Authenticate()
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_Authenticate();
}

// Reads state the bridge already holds and returns it directly, so no receiver is needed. The
// name, id and age queries work the same way.
bool GameCenterPlatform_Internal_Authenticated()
{
    return GameCenterCalls::Internal_Authenticated();
}

ManagedString* GameCenterPlatform_Internal_UserName()
{
    return ScriptingStringFromText(GameCenterCalls::Internal_UserName());
}

ManagedString* GameCenterPlatform_Internal_UserID()
{
    return ScriptingStringFromText(GameCenterCalls::Internal_UserID());
}

bool GameCenterPlatform_Internal_Underage()
{
    return GameCenterCalls::Internal_Underage();
}

// A new texture each call: the photo when the player signed in with one, else a blank one.
ManagedObject* GameCenterPlatform_Internal_UserImage()
{
    return MakeGameCenterTexture(GameCenterCalls::Internal_UserImage());
}

void GameCenterPlatform_Internal_LoadFriends()
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_LoadFriends();
}

// The ids are copied to native strings before the bridge is called, so the request does not depend
// on the managed array afterwards.
void GameCenterPlatform_Internal_LoadUsers(ScriptingArray* ids)
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_LoadUsers(Texts(ids));
}

void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_LoadAchievementDescriptions();
}

void GameCenterPlatform_Internal_LoadAchievements()
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_LoadAchievements();
}

// The percentage is forwarded as it came, without a range check or scaling.
void GameCenterPlatform_Internal_ReportProgress(ManagedString* id, double percent)
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_ReportProgress(TextOrEmpty(id), percent);
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_ResetAllAchievements();
}

// Passes a setting on without setting up the receiver, unlike the calls around it that start a
// request or open a view.
void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool show)
{
    GameCenterCalls::Internal_ShowDefaultAchievementBanner(show);
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_ShowAchievementsUI();
}

void GameCenterPlatform_Internal_ReportScore(int64_t score, ManagedString* board)
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_ReportScore(score, TextOrEmpty(board));
}

void GameCenterPlatform_Internal_LoadScores(ManagedString* board)
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_LoadScores(TextOrEmpty(board));
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_ShowLeaderboardUI();
}

// The time scope stays a plain integer and is not checked here; a null board name becomes empty
// text.
void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ManagedString* board, int32_t timeScope)
{
    EnsureGameCenterScriptReceiver();
    GameCenterCalls::Internal_ShowSpecificLeaderboardUI(TextOrEmpty(board), timeScope);
}

// A script leaderboard's record keeps a handle on its object for the answers; the handle goes
// with the record, at Dispose, in the finaliser or at shut-down.
void ReleaseLeaderboardRecord(ManagedObject* self)
{
    auto* record = static_cast<GameCenterLeaderboardRecord*>(GetPointerHolderField(self));
    // No record means there is nothing to release, which makes repeated calls harmless: a Dispose
    // after a Dispose stops here.
    if (record == nullptr)
        return;
    // The field is cleared and the object unlisted before the record is destroyed, so neither a
    // later call nor the owned-holder list can reach a dead record.
    SetPointerHolderField(self, nullptr);
    UnlistOwnedPointerHolder(self);
    // The handle is stored in the record, so it has to be read before the record is disposed of.
    // It is freed last, once no record refers to it.
    const uintptr_t handle = GetGameCenterLeaderboardScriptObject(record);
    DisposeGameCenterLeaderboardRecord(record);
    ScriptingGCHandleFree(static_cast<ScriptingGCHandle>(handle));
}

// Stores the record in the object and lists the object with its release function, so the record is
// also freed when nobody calls Dispose.
void LinkLeaderboardRecord(ManagedObject* self, GameCenterLeaderboardRecord* record)
{
    SetPointerHolderField(self, record);
    ListOwnedPointerHolder(self, &ReleaseLeaderboardRecord);
}

// Each query replaces the object's record; the one it replaces is released.
uintptr_t NewLeaderboardLink(ManagedObject* self)
{
    EnsureGameCenterScriptReceiver();
    ReleaseLeaderboardRecord(self);
    // The handle travels through the bridge as a plain integer and is kept in the record;
    // ReleaseLeaderboardRecord casts it back to free it.
    return uintptr_t(ScriptingGCHandleNew(self));
}

void GcLeaderboard_Internal_LoadScores(ManagedObject* self, ManagedString* board, int32_t from, int32_t count,
                                       int32_t playerScope, int32_t timeScope)
{
    // Must come before the new record is linked: it releases whatever the field holds, and after
    // linking that would be the new record.
    const uintptr_t link = NewLeaderboardLink(self);
    LinkLeaderboardRecord(self, GameCenterCalls::GcLeaderboard_Internal_LoadScores(link, TextOrEmpty(board), from,
                                                                                   count, playerScope, timeScope));
}

void GcLeaderboard_Internal_LoadScoresWithUsers(ManagedObject* self, ManagedString* board, int32_t timeScope,
                                                ScriptingArray* ids)
{
    // Same order as in the query by range: release the old record, make the handle, start the
    // query, then link the record it returns.
    const uintptr_t link = NewLeaderboardLink(self);
    LinkLeaderboardRecord(self, GameCenterCalls::GcLeaderboard_Internal_LoadScoresWithUsers(
                                    link, TextOrEmpty(board), timeScope, Texts(ids)));
}

bool GcLeaderboard_Loading(ManagedObject* self)
{
    return GameCenterLeaderboardLoading(static_cast<GameCenterLeaderboardRecord*>(GetPointerHolderField(self)));
}

// Leaves the object usable: a later query finds the empty field, skips the release and links a
// fresh record.
void GcLeaderboard_Dispose(ManagedObject* self)
{
    ReleaseLeaderboardRecord(self);
}
} // namespace

void RegisterGameCenterBindings()
{
// Builds the script name and the function name from one token: Internal_UserID registers
// "...GameCenterPlatform::Internal_UserID" with &GameCenterPlatform_Internal_UserID. A function
// that breaks this naming pattern does not compile here.
#define MIREL_PLATFORM_CALL(name)                                                                                      \
    RegisterInternalCall("MirelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::" #name, &GameCenterPlatform_##name)
    MIREL_PLATFORM_CALL(Internal_Authenticate);
    MIREL_PLATFORM_CALL(Internal_Authenticated);
    MIREL_PLATFORM_CALL(Internal_UserName);
    MIREL_PLATFORM_CALL(Internal_UserID);
    MIREL_PLATFORM_CALL(Internal_Underage);
    MIREL_PLATFORM_CALL(Internal_UserImage);
    MIREL_PLATFORM_CALL(Internal_LoadFriends);
    MIREL_PLATFORM_CALL(Internal_LoadUsers);
    MIREL_PLATFORM_CALL(Internal_LoadAchievementDescriptions);
    MIREL_PLATFORM_CALL(Internal_LoadAchievements);
    MIREL_PLATFORM_CALL(Internal_ReportProgress);
    MIREL_PLATFORM_CALL(Internal_ResetAllAchievements);
    MIREL_PLATFORM_CALL(Internal_ShowDefaultAchievementBanner);
    MIREL_PLATFORM_CALL(Internal_ShowAchievementsUI);
    MIREL_PLATFORM_CALL(Internal_ReportScore);
    MIREL_PLATFORM_CALL(Internal_LoadScores);
    MIREL_PLATFORM_CALL(Internal_ShowLeaderboardUI);
    MIREL_PLATFORM_CALL(Internal_ShowSpecificLeaderboardUI);
#undef MIREL_PLATFORM_CALL
    // The leaderboard calls belong to another script class, so the macro's fixed prefix does not
    // fit and they are written out.
    RegisterInternalCall("MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScores",
                         &GcLeaderboard_Internal_LoadScores);
    RegisterInternalCall("MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Internal_LoadScoresWithUsers",
                         &GcLeaderboard_Internal_LoadScoresWithUsers);
    RegisterInternalCall("MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Loading", &GcLeaderboard_Loading);
    RegisterInternalCall("MirelEngine.SocialPlatforms.GameCenter.GcLeaderboard::Dispose", &GcLeaderboard_Dispose);
}
