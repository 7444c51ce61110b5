/*
 * Prepares the game services binding: Awake supplies default achievements and leaderboards and
 * then runs the base's Awake, and CreateBackend selects the back end component found on the same
 * object.
 */
#include "Game/Levels/Startup/GameServicesBinding.h"

#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/Startup/LeaderboardComponents.h"
#include "Game/Online/GameServices/AchievementReporter.h"
#include "Game/Online/GameServices/LudovaneBackends.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game::Levels
{
using Mirel::ScriptRuntime::Ref;

namespace
{
constexpr const char* kNoBackendLine = "GameServicesBinding: no game services back end on this object";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The entry's id on each platform the game ships on.
template <typename Entry>
Ref<Entry> GameEntry(const char* id)
{
    Ref<Entry> entry = Mirel::ScriptRuntime::New<Entry>();
    entry->Id = Text(id);
    // The same id serves as the general one and as the one under the Game Center key.
    entry->PlatformIds->Set(Text(Online::LudovaneGameCenterBackend::kPlatformKey), Ref<System::Object>(Text(id)));
    return entry;
}
} // namespace

void GameServicesBinding::Awake()
{
    namespace Ids = Online::AchievementIds;
    if (Achievements.IsNull())
        Achievements = AchievementList::New();
    // Entries that are already present take precedence as a whole: a list with one entry gets none
    // of the ten defaults. The null check above has to come first, since the count is read from
    // the list.
    if (Achievements->get_Count() == 0)
        for (const char* id : {Ids::kHighValue, Ids::kFirstCategoryCount, Ids::kSecondCategoryCount, Ids::kLevelsCompleted,
                               Ids::kStatistic1, Ids::kStatistic2, Ids::kStatistic3, Ids::kStatistic4, Ids::kStatistic5,
                               Ids::kPlayTime})
            Achievements->Add(GameEntry<Online::LudovaneAchievement>(id));
    if (Leaderboards.IsNull())
        Leaderboards = LeaderboardList::New();
    if (Leaderboards->get_Count() == 0)
        for (const char* id : {ScoreEvaluator::kStarsLeaderboardId, BestScoreTotalReporter::kLeaderboardId})
            Leaderboards->Add(GameEntry<Online::LudovaneLeaderboard>(id));
    // The base comes last so that it finds both lists created and filled.
    Ludovane::Awake();
}

int32_t GameServicesBinding::CreateBackend()
{
    if (MirelEngine::Application::get_isEditor() || Simulate)
        GetComponent<Online::LudovaneSimulatedBackend>();
    Ref<Online::LudovaneBackend> backend = GetComponent<Online::LudovaneBackend>();
    // The accepted status is returned only after the back end has been set. With no live component
    // the error is logged against this object and the back end stays as it was.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(backend.Get())))
    {
        set_Backend(backend);
        return Online::kStatusAccepted;
    }
    MirelEngine::Debug::DebugLogErrorWithContext(Ref<System::Object>(System::String::New(kNoBackendLine)),
                                                 Ref<MirelEngine::Object>(this));
    return Online::kStatusNotNow;
}
} // namespace Game::Levels
