#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Levels/Startup/GameServicesBinding.h"
#include "Game/Levels/Startup/LeaderboardComponents.h"
#include "Game/Online/GameServices/LeaderboardScore.h"
#include "Game/Online/GameServices/Ludovane.h"
#include "Game/Online/GameServices/OfflineLudovaneBackend.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/TestSupport/PointerClicks.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

// The leaderboards' score form, the service's static requests and the sign-in by launch state, on a
// service whose back end records what it is asked.

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::AutoSignIn;
using Game::Online::LeaderboardScore;
using Game::Online::Ludovane;
using level_test::RecordingBackend;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

TEST(LeaderboardScoreTest, SmallScoresPassAndLargerKeepTheirHundredsWithACheck)
{
    const struct
    {
        int64_t score;
        int64_t posted;
    } cases[] = {{0, 0}, {-12345, -12345}, {9999, 9999}, {10000, 10089}, {10099, 10089}, {123456, 123482}};
    for (const auto& c : cases)
        EXPECT_EQ(LeaderboardScore::EncodeScore(c.score), c.posted) << c.score;
    for (int64_t score : {int64_t{10000}, int64_t{2147483647}, int64_t{987654321012}, int64_t{9223372036854775699},
                          std::numeric_limits<int64_t>::max()})
    {
        const int64_t posted = LeaderboardScore::EncodeScore(score);
        EXPECT_EQ(posted % LeaderboardScore::kCheckModulus, LeaderboardScore::kCheckRemainder) << score;
        // Only hundreds past the range move, to the highest that fits.
        EXPECT_EQ(posted / 100, std::min<int64_t>(score / 100, 92233720368547757)) << score;
    }
}

class LeaderboardTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("LevelTests.dll", &level_test::RegisterLevelTestClasses);
    }

    // The running service, not signed in yet, whose back end is the recording one beside it.
    void StartService()
    {
        Ref<ME::GameObject> object = MakeGameObject("Services");
        m_Backend = AddScript<RecordingBackend>(object);
        m_Service = AddScript<Game::Levels::GameServicesBinding>(object);
        level_test::AddLeaderboards(m_Service, {Game::BestScoreTotalReporter::kLeaderboardId, "board"});
        TakeLog();
    }

    // The platform signs the player out, so that the next sign-in starts the back end anew.
    void SignedOut()
    {
        if (!m_Backend->callbacks.IsNull())
            m_Backend->callbacks->SignedOut();
        m_Backend->signIns = 0;
        TakeLog();
    }

    // A sign-in component that never starts by itself, on flags with the launch state.
    Ref<AutoSignIn> ParkedSignIn(int32_t launchState, bool force)
    {
        Ref<ME::GameObject> shelf = MakeGameObject("Shelf");
        shelf->SetActive(false);
        Ref<Tarnwell::GameStateFlags> flags = AddScript<Tarnwell::GameStateFlags>(shelf);
        flags->launchState = launchState;
        Ref<AutoSignIn> signIn = AddScript<AutoSignIn>(shelf);
        signIn->gameStateFlags = flags;
        signIn->forceSignIn = force;
        return signIn;
    }

    Ref<Ludovane> m_Service;
    Ref<RecordingBackend> m_Backend;
};

TEST_F(LeaderboardTest, RequestsReachTheBackEndAndAreDroppedWithoutOne)
{
    EXPECT_EQ(Ludovane::ReportScore(Text("board"), 5), Game::Online::kStatusNotNow);
    Ludovane::SignIn();
    EXPECT_NE(TakeLog().find(Ludovane::kNoService), std::string::npos);

    Ref<ME::GameObject> bare = MakeGameObject("Bare");
    AddScript<Ludovane>(bare);
    EXPECT_EQ(Ludovane::ShowLeaderboard(nullptr), Game::Online::kStatusNotNow);
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(bare.Get()));

    StartService();
    Ludovane::SignIn();
    EXPECT_EQ(Ludovane::ReportScore(Text(Game::BestScoreTotalReporter::kLeaderboardId), LeaderboardScore::EncodeScore(9999)),
              Game::Online::kStatusAccepted);
    EXPECT_EQ(Ludovane::ShowLeaderboard(nullptr), Game::Online::kStatusAccepted);
    Ludovane::SignIn();
    EXPECT_EQ(m_Backend->Take(), "report best_score_total 9999\nshow all\n");
    // A signed-in service does not start its back end again.
    EXPECT_EQ(m_Backend->signIns, 1);
}

TEST_F(LeaderboardTest, LeaderboardsButtonShowsEveryBoard)
{
    StartService();
    Ludovane::SignIn();
    Ref<ME::GameObject> object = MakeGameObject("Leaderboards");
    object->SetActive(false);
    Ref<ME::UI::Button> button = AddScript<ME::UI::Button>(object);
    AddScript<Game::LeaderboardsButton>(object);
    object->SetActive(true);
    Frames(2);
    ClickWith(button);
    EXPECT_EQ(m_Backend->Take(), "show all\n");
}

TEST_F(LeaderboardTest, TheAchievementsViewAnswersOneWithoutABackEndAndZeroOnceTheBackEndWasAsked)
{
    EXPECT_EQ(Game::AchievementsButton::ShowAchievements(), 1) << "no service";
    Ref<ME::GameObject> bare = MakeGameObject("Bare");
    AddScript<Ludovane>(bare);
    EXPECT_EQ(Game::AchievementsButton::ShowAchievements(), 1) << "a service without a back end";
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(bare.Get()));
    TakeLog();

    StartService();
    Ludovane::SignIn();
    EXPECT_EQ(Game::AchievementsButton::ShowAchievements(), 0);
    EXPECT_EQ(m_Backend->Take(), "achievements\n");
}

TEST_F(LeaderboardTest, TheServicesStarterNeedsItsFlagsAndThenSignsIn)
{
    StartService();
    Ref<ME::GameObject> shelf = MakeGameObject("Shelf");
    shelf->SetActive(false);
    Ref<Game::GameServicesStarter> starter = AddScript<Game::GameServicesStarter>(shelf);
    EXPECT_THROW(starter->StartServices(), SR::ManagedException);
    EXPECT_EQ(m_Backend->signIns, 0);
    starter->gameStateFlags = AddScript<Tarnwell::GameStateFlags>(shelf);
    starter->StartServices();
    EXPECT_EQ(m_Backend->signIns, 1);
}

TEST_F(LeaderboardTest, LaunchStateDecidesTheSignIn)
{
    StartService();
    constexpr int32_t kAbsent = -100;
    const struct
    {
        int32_t stored;
        int32_t launchState;
        bool force;
        bool signsIn;
        int32_t storedAfter;
    } cases[] = {
        {kAbsent, 0, false, false, 0}, {0, 1, false, true, 2}, {0, 0, true, true, 2},  {-3, 1, false, true, 2},
        {1, 0, false, true, 1},        {2, 1, true, false, 2}, {7, 1, true, false, 7},
    };
    const Ref<System::String> key = Text(AutoSignIn::kLaunchStateKey);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.launchState << " " << c.force);
        if (c.stored == kAbsent)
            ME::PlayerPrefs::DeleteKey(key);
        else
            ME::PlayerPrefs::SetInt(key, c.stored);
        SignedOut();
        ParkedSignIn(c.launchState, c.force)->SignInByLaunchState();
        EXPECT_EQ(m_Backend->signIns, c.signsIn ? 1 : 0);
        EXPECT_EQ(ME::PlayerPrefs::GetInt(key), c.storedAfter);
        const std::string read = c.stored == kAbsent ? "0" : std::to_string(c.stored);
        EXPECT_NE(TakeLog().find(std::string(AutoSignIn::kLaunchStateLog) + read), std::string::npos);
    }
}

TEST_F(LeaderboardTest, EnabledSignInSignsInOnceSetUpAndDecidesOnEverySignIn)
{
    StartService();
    ME::PlayerPrefs::SetInt(Text(AutoSignIn::kLaunchStateKey), 2);
    Ref<ME::GameObject> object = MakeGameObject("SignIn");
    AddScript<Tarnwell::GameStateFlags>(object);
    Ref<AutoSignIn> signIn = AddScript<AutoSignIn>(object);
    Frames(2);
    EXPECT_EQ(m_Backend->signIns, 1);
    TakeLog();

    SignedOut();
    Ludovane::SignIn();
    EXPECT_NE(TakeLog().find(AutoSignIn::kLaunchStateLog), std::string::npos);
    signIn->set_enabled(false);
    SignedOut();
    Ludovane::SignIn();
    EXPECT_EQ(TakeLog().find(AutoSignIn::kLaunchStateLog), std::string::npos);
}

TEST_F(LeaderboardTest, OfflineBackEndAcceptsTheServiceAndCountsAsSignedIn)
{
    Ref<ME::GameObject> object = MakeGameObject("Services");
    m_Service = AddScript<Ludovane>(object);
    Ref<Game::Online::OfflineLudovaneBackend> offline = AddScript<Game::Online::OfflineLudovaneBackend>(object);
    Ref<Game::Online::LudovaneCallbacks> callbacks = SR::New<Game::Online::LudovaneCallbacks>(m_Service);
    EXPECT_EQ(offline->Initialize(m_Service, callbacks), Game::Online::kStatusAccepted);
    EXPECT_EQ(offline->service.Get(), m_Service.Get());
    EXPECT_EQ(offline->callbacks.Get(), callbacks.Get());
    EXPECT_TRUE(offline->IsSignedIn());
}

} // namespace
