/*
 * Passes each operation to its bound native member and turns the two list messages that come back
 * into managed lists. Operations that call EnsureManager do so before the native call, so that the
 * object receiving the answer exists by the time one is sent. List text runs from
 * GameCenterManager through the readers of GameCenterRecords.h into new managed records, and then
 * out through the static events of GameCenterBinding.
 */
#include "Game/Online/GameServices/GameCenterBinding.h"

#include "Game/Online/GameServices/GameCenterRecords.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

#include <string>
#include <vector>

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

// A null message becomes empty text, which the readers accept as a list of no records, not as a
// failure.
std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

void Error(const std::string& text)
{
    ME::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(text).Get()));
}
} // namespace

void GameCenterBinding::EnsureManager()
{
    Ref<ME::GameObject> found = ME::GameObject::Find(Text(kManagerName));
    // The object is tested before its component is asked for. An object of that name without a
    // live GameCenterManager does not count, and a new host is then made.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(found.Get())) &&
        ME::EngineObjectIsAlive(Ref<ME::Object>(found->GetComponent<GameCenterManager>().Get())))
        return;
    Ref<ME::GameObject> host = SR::New<ME::GameObject>(Text(kManagerName));
    host->AddComponent(SR::TypeOf<GameCenterManager>());
    ME::Object::DontDestroyOnLoad(Ref<ME::Object>(host.Get()));
}

void GameCenterBinding::authenticateLocalPlayer(bool showLoginScreen)
{
    EnsureManager();
    s_Authenticate(showLoginScreen ? 1 : 0);
}

bool GameCenterBinding::isPlayerAuthenticated()
{
    return s_IsAuthenticated() != 0;
}

void GameCenterBinding::reportScore(int64_t score, int64_t context, Ref<System::String> leaderboardId)
{
    EnsureManager();
    s_ReportScore(score, context, leaderboardId.Get());
}

void GameCenterBinding::reportAchievement(Ref<System::String> achievementId, float percentComplete)
{
    EnsureManager();
    s_ReportAchievement(achievementId.Get(), percentComplete);
}

void GameCenterBinding::getAchievements()
{
    EnsureManager();
    s_LoadAchievements();
}

void GameCenterBinding::retrieveAchievementMetadata()
{
    EnsureManager();
    s_LoadDescriptions();
}

void GameCenterBinding::resetAchievements()
{
    s_ResetAchievements();
}

void GameCenterBinding::SendText(int32_t which, Ref<System::String> text)
{
    // The numbers are a private agreement with the entries of GameCenterManager. Any number
    // outside 0 to 4 raises loadAchievementsFailed, for which the callers pass 5.
    switch (which)
    {
    case 0: ME::StaticEventSend(playerFailedToAuthenticate, text); break;
    case 1: ME::StaticEventSend(reportAchievementFinished, text); break;
    case 2: ME::StaticEventSend(reportAchievementFailed, text); break;
    case 3: ME::StaticEventSend(reportScoreFinished, text); break;
    case 4: ME::StaticEventSend(reportScoreFailed, text); break;
    default: ME::StaticEventSend(loadAchievementsFailed, text); break;
    }
}

void GameCenterManager::achievementMetadataLoaded(Ref<System::String> text)
{
    std::vector<GameCenterDescriptionLine> lines;
    std::string error;
    // A refused list leaves lines empty, so the code goes on and still raises the event with an
    // empty list; listeners get an answer either way.
    if (!ParseGameCenterDescriptions(Utf8(text), lines, error))
        Error("GameCenterManager: the achievement descriptions do not read (" + error + "); none are taken");
    Ref<GameCenterMetadataList> list = GameCenterMetadataList::New();
    for (const GameCenterDescriptionLine& line : lines)
    {
        Ref<GameCenterAchievementMetadata> record = SR::New<GameCenterAchievementMetadata>();
        record->identifier = Text(line.id);
        record->points = line.points;
        record->hidden = line.hidden;
        list->Add(record);
    }
    GameCenterBinding::SendMetadata(list);
}

void GameCenterManager::achievementsLoaded(Ref<System::String> text)
{
    std::vector<GameCenterStateLine> lines;
    std::string error;
    if (!ParseGameCenterStates(Utf8(text), lines, error))
    {
        // Here a refusal raises loadAchievementsFailed and returns, so one message raises either
        // that event or achievementsLoaded, not both.
        GameCenterBinding::SendText(5, Text("the achievements do not read: " + error));
        return;
    }
    Ref<GameCenterAchievementList> list = GameCenterAchievementList::New();
    for (const GameCenterStateLine& line : lines)
    {
        Ref<GameCenterAchievement> record = SR::New<GameCenterAchievement>();
        record->identifier = Text(line.id);
        record->completed = line.completed;
        // The reader works in double while the managed field is a float, so the percent is rounded
        // here.
        record->percentComplete = static_cast<float>(line.percent);
        list->Add(record);
    }
    GameCenterBinding::SendAchievements(list);
}

} // namespace Game::Online
