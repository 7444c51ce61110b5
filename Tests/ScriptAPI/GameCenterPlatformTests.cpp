#include "Platform/Services/GameKitStandIn.h"
#include "Platform/Services/ServiceJournal.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/Subsystems/GameCenterScriptReceiver.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Network/GameCenterBridge.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/SocialPlatforms/GameCenterPlatform.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace game_center_platform_tests
{
// The script social platform over the engine's real bridge, the script receiver and the platform
// framework's stand-in, whose completions come on its own worker thread: a test scripts the
// platform, makes a request, waits for the completions and then runs frames, as the player loop
// delivers the queued answers one a frame.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace SP = MirelEngine::SocialPlatforms;
namespace GC = MirelEngine::SocialPlatforms::GameCenter;
namespace Kit = Mirel::Services;
using SR::Ref;
using Text = Ref<System::String>;
using script_api_test::Raised;

Text New(const char* text)
{
    return Text(System::String::New(text));
}

// A null reference becomes the text "<null>", so a comparison against it fails with a readable
// value and does not dereference null.
std::string Utf8(const Text& text)
{
    return text.IsNull() ? "<null>" : text->ToUTF8();
}

// The callback keeps a raw pointer to the vector, so the vector must live until the last answer
// that can reach it. Each call appends, which lets a test check how many answers came and in what
// order as well as their values.
template <typename Value, typename Callback>
Ref<Callback> Recording(std::vector<Value>* answers)
{
    return Ref<Callback>(Callback::FromLambda([answers](Value value) { answers->push_back(value); }));
}

// Callback cannot be deduced from the vector argument, so the template needs both types spelled
// out. This overload fills them in for bool, and a plain Recording(&answers) resolves to it.
Ref<GC::BoolCallback> Recording(std::vector<bool>* answers)
{
    return Recording<bool, GC::BoolCallback>(answers);
}

// The parts must all occur in the same journal line, in any order. They match as substrings, so a
// part such as count="10" includes its closing quote to keep it from matching a count of 100.
bool JournalHas(const std::vector<std::string>& parts)
{
    const std::vector<std::string> journal = Kit::CopyJournal();
    return std::any_of(journal.begin(), journal.end(), [&](const std::string& line) {
        return std::all_of(parts.begin(), parts.end(),
                           [&](const std::string& part) { return line.find(part) != std::string::npos; });
    });
}

// Counts lines, not occurrences: a line that contains the text twice counts once, and a longer
// operation name that contains the text counts too.
int CountJournal(const char* operation)
{
    const std::vector<std::string> journal = Kit::CopyJournal();
    return int(std::count_if(journal.begin(), journal.end(),
                             [&](const std::string& line) { return line.find(operation) != std::string::npos; }));
}

// The board and the date are fixed, so tests vary just the player, value and rank. The formatted
// text is derived from the value and cannot disagree with it.
Kit::GameKitScore Score(const char* player, int64_t value, int32_t rank)
{
    Kit::GameKitScore score;
    score.board = "board";
    score.value = value;
    score.playerId = player;
    score.rank = rank;
    score.formattedValue = std::to_string(value);
    score.dateSeconds = 86400;
    return score;
}

class GameCenterPlatform : public testing::Test
{
protected:
    // The textures that exist before the test are recorded first, so that TearDown can tell them
    // from the ones the test brought about. The receiver is put in place after the reset and so
    // starts on cleared state.
    void SetUp() override
    {
        m_Textures = Textures();
        Reset();
        EnsureGameCenterScriptReceiver();
    }
    // The receiver goes first, then Reset clears the static references to users and descriptions,
    // and the textures are destroyed last, when those statics no longer refer to them.
    void TearDown() override
    {
        RemoveGameCenterScriptReceiver();
        Reset();
        // The textures the answers made (photos, placeholders, the local player's) go.
        for (::Object* texture : Textures())
            if (m_Textures.count(texture) == 0)
                DestroySingleObject(texture);
    }

    static std::set<::Object*> Textures()
    {
        dynamic_array<::Object*> found;
        ::Object::FindObjectsOfType(::Texture2D::kClassID, found, false);
        return std::set<::Object*>(found.begin(), found.end());
    }

    void Reset()
    {
        Kit::WaitForGameKitCompletions();
        Kit::ResetGameKitStandIn();
        ResetGameCenterBridgeForTests();
        Kit::TakeJournal();
        GC::GameCenterPlatform::m_LocalUser = Ref<SP::LocalUserProfileRecord>();
        GC::GameCenterPlatform::s_friends = Ref<GC::UserArray>();
        GC::GameCenterPlatform::s_users = Ref<GC::UserArray>();
        GC::GameCenterPlatform::s_adCache = Ref<GC::DescriptionArray>();
        // The platform keeps every query's leaderboard for the process; a test's go with it.
        if (!GC::GameCenterPlatform::m_GcBoards.IsNull())
            for (int32_t i = 0; i < GC::GameCenterPlatform::m_GcBoards->get_Count(); ++i)
                (*GC::GameCenterPlatform::m_GcBoards)[i]->Dispose();
        GC::GameCenterPlatform::m_GcBoards = Ref<GC::GameCenterPlatform::BoardList>();
    }

    // A test may call this again after signing in. The descriptions test does so to empty its
    // data, and its next load is still answered as for a signed-in player.
    void Script(Kit::GameKitScript script) { Kit::SetGameKitScript(std::move(script)); }

    // Waits for the platform's completions, then runs frames until the answers are in.
    void Settle(int frames = 4)
    {
        // The wait is repeated in each round, so that completions of a request started by a
        // delivered answer are in before the next frame. With one queued answer delivered a frame,
        // the default of four rounds takes up to four answers.
        for (int i = 0; i < frames; ++i)
        {
            Kit::WaitForGameKitCompletions();
            DeliverQueuedScriptCallback();
        }
    }

    // The callback points at a local vector, so the answer has to arrive within Settle, before
    // this returns. A failed assertion leaves this helper alone and the calling test goes on. Any
    // script that should affect the sign-in must be set before the call.
    void SignIn()
    {
        std::vector<bool> answers;
        Platform()->Authenticate(Ref<SP::LocalUserProfileRecord>(), Recording(&answers));
        Settle();
        ASSERT_EQ(answers, std::vector<bool>{true});
    }

    Ref<GC::GameCenterPlatform> Platform() { return GC::SocialFacade::get_Active(); }

    std::set<::Object*> m_Textures;
};

TEST_F(GameCenterPlatform, TheFacadeAlwaysAnswersTheSamePlatform)
{
    EXPECT_EQ(GC::SocialFacade::get_Active().Get(), GC::ActiveSocialPlatform::get_Instance().Get());
    EXPECT_EQ(GC::SocialFacade::get_Active().Get(), Platform().Get());
}

TEST_F(GameCenterPlatform, ASignInAnswersInALaterFrameAndFillsTheLocalPlayerWithItsPhoto)
{
    std::vector<bool> answers;
    Platform()->Authenticate(Ref<SP::LocalUserProfileRecord>(), Recording(&answers));
    Kit::WaitForGameKitCompletions();
    // The platform has finished by now, but its answer is still queued for the main thread; the
    // single frame that follows is enough to deliver it.
    EXPECT_TRUE(answers.empty());
    DeliverQueuedScriptCallback();
    EXPECT_EQ(answers, std::vector<bool>{true});
    Ref<SP::LocalUserProfileRecord> user = Platform()->get_localUser();
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(Utf8(user->get_userName()), "Player");
    EXPECT_EQ(Utf8(user->get_id()), "G:1000000001");
    ASSERT_FALSE(user->get_image().IsNull());
    EXPECT_EQ(user->get_image()->get_width(), 76);

    // Signed in already: answered inside the call.
    Platform()->Authenticate(Ref<SP::LocalUserProfileRecord>(), Recording(&answers));
    // No wait and no frame come between the call and this check, so the second true can only have
    // been given during the call.
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
}

TEST_F(GameCenterPlatform, ARefusedSignInAnswersFalseAndGatedRequestsAnswerAtOnce)
{
    Kit::GameKitScript script;
    script.authenticates = false;
    Script(script);
    std::vector<bool> answers;
    Platform()->Authenticate(Ref<SP::LocalUserProfileRecord>(), Recording(&answers));
    Settle();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_FALSE(Platform()->get_localUser()->get_authenticated());

    // Drops the lines of the refused sign-in, so the later check for an empty journal covers just
    // the gated requests.
    Kit::TakeJournal();
    Platform()->ReportScore(5, New("board"), Recording(&answers));
    Platform()->ReportProgress(New("a"), 50.0, Recording(&answers));
    std::vector<Ref<GC::AchievementArray>> achievements;
    Platform()->LoadAchievements(Recording<Ref<GC::AchievementArray>, GC::AchievementsCallback>(&achievements));
    // The first false is the sign-in's own answer; the score and the progress report add one each
    // without a frame being run.
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false}));
    ASSERT_EQ(achievements.size(), 1u);
    // A refused load still hands over an array, of length 0, so a callback can read its length
    // without a null check.
    EXPECT_EQ(achievements[0]->GetLength(), 0);
    EXPECT_FALSE(Platform()->GetLoading(Ref<System::Object>(Platform()->CreateLeaderboard())));
    EXPECT_TRUE(Kit::CopyJournal().empty());
    // A null callback while not signed in raises.
    EXPECT_EQ(Raised([&] { Platform()->ReportScore(5, New("board"), Ref<GC::BoolCallback>()); }).first,
              "NullReferenceException");
}

TEST_F(GameCenterPlatform, ThreeFriendsArriveInIndexOrderWithTheirPhotosBeforeTheOneTrigger)
{
    Kit::GameKitScript script;
    // Photos that arrive out of order.
    const int delays[] = {30, 5, 15};
    // With delays of 30, 5 and 15 milliseconds the photos are ready in the order Ben, Cat, Ann,
    // yet the checks at the end expect Ann, Ben, Cat. A friend's index must come from the list and
    // not from the arrival of its photo.
    const char* names[] = {"Ann", "Ben", "Cat"};
    for (int i = 0; i < 3; ++i)
    {
        Kit::GameKitPlayer friendPlayer;
        friendPlayer.playerId = "G:" + std::to_string(10 + i);
        friendPlayer.alias = names[i];
        friendPlayer.isFriend = true;
        friendPlayer.photoDelayMilliseconds = delays[i];
        script.friends.push_back(friendPlayer);
    }
    Script(script);
    SignIn();

    // Two loads overlap here to show that there is one callback slot for friends. The second
    // request replaces the first one's callback, so both answers go to the second vector and the
    // first stays empty.
    std::vector<bool> first;
    std::vector<bool> second;
    Platform()->LoadFriends(Ref<SP::LocalUserProfileRecord>(), Recording(&first));
    Platform()->LoadFriends(Ref<SP::LocalUserProfileRecord>(), Recording(&second));
    Kit::WaitForGameKitCompletions();
    // The records wait for the main thread, since they carry textures; the trigger is queued.
    EXPECT_TRUE(second.empty());
    Settle();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<bool>{true, true}));
    Ref<GC::UserArray> friends = Platform()->get_localUser()->get_friends();
    // Asserted rather than expected, because the loop below indexes three elements.
    ASSERT_EQ(friends->GetLength(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Utf8((*friends)[i]->get_userName()), names[i]);
        EXPECT_TRUE((*friends)[i]->get_isFriend());
        EXPECT_EQ((*friends)[i]->get_state(), SP::kOfflineState);
        ASSERT_FALSE((*friends)[i]->get_image().IsNull());
        EXPECT_EQ((*friends)[i]->get_image()->get_width(), 76);
    }
}

TEST_F(GameCenterPlatform, PlayersOutsideTheListAreLoggedAndNothingIsStored)
{
    // Reset left the array null, so this call makes one of two null elements, with 0 and 1 as the
    // valid indices. The calls below go straight to the static setters, with no request and no
    // sign-in.
    GC::GameCenterPlatform::ClearUsers(2);
    GC::GcUserProfileData data{};
    data.userName = New("Dan");
    data.userID = New("G:4");
    // Index 2 is the first one past the end of a two-element array, and -1 lies just before its
    // start. Both are refused without an exception.
    GC::GameCenterPlatform::SetUser(data, 2);
    GC::GameCenterPlatform::SetUser(data, -1);
    GC::GameCenterPlatform::SetUserImage(Ref<MirelEngine::Texture2D>(), 5);
    EXPECT_TRUE((*GC::GameCenterPlatform::s_users)[0].IsNull());
    EXPECT_TRUE((*GC::GameCenterPlatform::s_users)[1].IsNull());
    // An element not yet set cannot take an image.
    EXPECT_EQ(Raised([] { GC::GameCenterPlatform::SetUserImage(Ref<MirelEngine::Texture2D>(), 0); }).first,
              "NullReferenceException");
    // A load of the same size keeps the array.
    GC::GameCenterPlatform::SetUser(data, 1);
    // Despite its name, the call leaves the elements alone when the length already matches: the
    // player put at index 1 just before is still there afterwards.
    GC::GameCenterPlatform::ClearUsers(2);
    EXPECT_EQ(Utf8((*GC::GameCenterPlatform::s_users)[1]->get_userName()), "Dan");
}

TEST_F(GameCenterPlatform, DescriptionsComeWithTheirImagesAndAnEmptyLoadAnswersOnce)
{
    Kit::GameKitScript script;
    Kit::GameKitDescription a;
    a.id = "a";
    a.title = "First";
    a.maximumPoints = 5;
    Kit::GameKitDescription b;
    b.id = "b";
    b.hidden = true;
    // The delayed image makes the load finish in steps. The checks below still expect one answer,
    // with both images in place.
    b.imageDelayMilliseconds = 10;
    script.descriptions = {a, b};
    Script(script);
    SignIn();

    std::vector<Ref<GC::DescriptionArray>> loads;
    Platform()->LoadAchievementDescriptions(
        Recording<Ref<GC::DescriptionArray>, GC::DescriptionsCallback>(&loads));
    Settle();
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(loads[0]->GetLength(), 2);
    EXPECT_EQ(Utf8((*loads[0])[0]->get_id()), "a");
    EXPECT_EQ(Utf8((*loads[0])[0]->get_title()), "First");
    EXPECT_EQ((*loads[0])[0]->get_points(), 5);
    EXPECT_TRUE((*loads[0])[1]->get_hidden());
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_FALSE((*loads[0])[i]->get_image().IsNull());

    // Index -1 logs and changes nothing; an index past the end raises.
    GC::GameCenterPlatform::SetAchievementDescriptionImage(Ref<MirelEngine::Texture2D>(), -1);
    EXPECT_FALSE((*loads[0])[0]->get_image().IsNull());
    // The array holds two descriptions, so 2 is one past the end. Unlike SetUser, which logs such
    // an index and carries on, this setter raises, so its callers have to keep the index in range.
    EXPECT_EQ(Raised([] { GC::GameCenterPlatform::SetAchievementDescription(GC::GcAchievementDescriptionData{}, 2); })
                  .first,
              "IndexOutOfRangeException");

    script.descriptions.clear();
    Script(script);
    // Removes the two descriptions left by the first load, so that a length of 0 below has to come
    // from the second one.
    GC::GameCenterPlatform::s_adCache = Ref<GC::DescriptionArray>();
    Platform()->LoadAchievementDescriptions(
        Recording<Ref<GC::DescriptionArray>, GC::DescriptionsCallback>(&loads));
    Settle();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1]->GetLength(), 0);
}

TEST_F(GameCenterPlatform, AchievementsLoadConvertedAndProgressIsSentOnlyWhenItRises)
{
    Kit::GameKitScript script;
    script.achievements = {{"a", 50.0, false, false, 86400}, {"b", 100.0, true, true, 0}};
    Script(script);
    SignIn();

    std::vector<Ref<GC::AchievementArray>> loads;
    Platform()->LoadAchievements(Recording<Ref<GC::AchievementArray>, GC::AchievementsCallback>(&loads));
    Settle();
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(loads[0]->GetLength(), 2);
    Ref<SP::AchievementRecord> first = (*loads[0])[0];
    EXPECT_EQ(Utf8(first->get_id()), "a");
    EXPECT_DOUBLE_EQ(first->get_percentCompleted(), 50.0);
    // 86400 seconds is exactly one day after the start of 1970, which gives the 2nd of January.
    EXPECT_EQ(first->get_lastReportedDate().get_Day(), 2);
    EXPECT_EQ(first->get_lastReportedDate().get_Year(), 1970);
    EXPECT_TRUE((*loads[0])[1]->get_completed());
    EXPECT_TRUE((*loads[0])[1]->get_hidden());

    // The load above matters here, since it tells the platform what progress is already known: "a"
    // at 50 and "b" at 100. Reporting 50 for "a" is no rise and answers false, 60 is sent and
    // answers true, and 100 for "b" is again no rise. Settling after each report keeps the answers
    // in the order of the calls.
    std::vector<bool> answers;
    Kit::TakeJournal();
    Platform()->ReportProgress(New("a"), 50.0, Recording(&answers));
    Settle();
    Platform()->ReportProgress(New("a"), 60.0, Recording(&answers));
    Settle();
    Platform()->ReportProgress(New("b"), 100.0, Recording(&answers));
    Settle();
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false}));
    // One line for three reports: the two that answered false were not passed on to the platform.
    EXPECT_EQ(CountJournal("ReportAchievement"), 1);

    Platform()->ResetAllAchievements(Recording(&answers));
    Settle();
    EXPECT_EQ(answers.back(), true);
}

TEST_F(GameCenterPlatform, ScoresKeepTheirSixtyFourBitValues)
{
    Kit::GameKitScript script;
    // The value is 4294967301. Cut to 32 bits it would become 5, so a lost upper half shows up at
    // once.
    const int64_t big = (int64_t{1} << 32) + 5;
    script.scores = {Score("G:7", big, 1)};
    Script(script);
    SignIn();

    std::vector<bool> answers;
    Platform()->ReportScore(big, New("board"), Recording(&answers));
    Settle();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_TRUE(JournalHas({"ReportScore", "board"}));

    std::vector<Ref<GC::ScoreArray>> loads;
    Platform()->LoadScores(New("board"), Recording<Ref<GC::ScoreArray>, GC::ScoresCallback>(&loads));
    Settle();
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(loads[0]->GetLength(), 1);
    EXPECT_EQ((*loads[0])[0]->get_value(), big);
    EXPECT_EQ((*loads[0])[0]->get_rank(), 1);

    // The low half's top bit is a value bit, not a sign.
    GC::GcScoreData data{};
    // As a signed 32-bit number this is -2147483648. Widening it with its sign would give a
    // negative score, while the check below expects 2147483648. The rest of the data is zero.
    data.valueLow = int32_t(0x80000000u);
    Ref<GC::ScoreDataArray> delivered = GC::ScoreDataArray::New(1);
    (*delivered)[0] = data;
    // No new request is made, so this delivery reaches the vector through the callback of the
    // LoadScores call above, which stays registered after its first answer.
    GC::GameCenterPlatform::ScoreLoaderCallbackWrapper(delivered);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ((*loads[1])[0]->get_value(), int64_t{2147483648});
}

TEST_F(GameCenterPlatform, AQueryLoadsThroughItsOwnLeaderboardAndFillsTheQuery)
{
    Kit::GameKitScript script;
    // The middle entry carries the signed-in player's id, which is how the query gets its local
    // user score. The other two belong to other players.
    script.scores = {Score("G:7", 30, 1), Score("G:1000000001", 20, 2), Score("G:9", 10, 3)};
    script.leaderboardTitle = "Best bridges";
    Kit::GameKitPlayer other;
    other.playerId = "G:9";
    script.players = {other};
    // Long enough that the load is still running when the test asks, however the threads run.
    script.delayMilliseconds = 200;
    Script(script);
    SignIn();

    Ref<SP::LeaderboardQuery> query = Platform()->CreateLeaderboard();
    query->set_id(New("board"));
    std::vector<bool> answers;
    // Wrapping the query as a plain object selects the overload that fills a query, and the cast
    // to the query type happens at run time, as the last check of this test shows.
    Platform()->LoadScores(Ref<System::Object>(query), Recording(&answers));
    EXPECT_TRUE(Platform()->GetLoading(Ref<System::Object>(query)));
    Settle();
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(Platform()->GetLoading(Ref<System::Object>(query)));
    ASSERT_EQ(query->get_scores()->GetLength(), 3);
    EXPECT_EQ((*query->get_scores())[2]->get_value(), 10);
    EXPECT_EQ(Utf8(query->get_localUserScore()->get_userID()), "G:1000000001");
    EXPECT_EQ(query->get_maxRange(), 3u);
    EXPECT_EQ(Utf8(query->get_title()), "Best bridges");
    // A fresh query with no range set asks for ten scores from rank 1 and names no players.
    EXPECT_TRUE(JournalHas({"LoadScores", "from=\"1\"", "count=\"10\"", "players=\"0\""}));

    // A user filter asks for those players' top ten, whatever the range.
    Ref<GC::TextArray> filter = GC::TextArray::New(1);
    (*filter)[0] = New("G:9");
    query->SetUserFilter(filter);
    // The range is set to start at 50 with a count of 3 so that it differs from the request
    // expected below, which must still start at 1 and ask for 10.
    query->set_range(SP::ScoreRange{50, 3});
    Kit::TakeJournal();
    Platform()->LoadScores(Ref<System::Object>(query), Recording(&answers));
    Settle();
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_TRUE(JournalHas({"LoadScores", "from=\"1\"", "count=\"10\"", "players=\"1\""}));
    // The three scores of the first load are replaced, not added to: just the filtered player's
    // one remains.
    ASSERT_EQ(query->get_scores()->GetLength(), 1);
    EXPECT_EQ(Utf8((*query->get_scores())[0]->get_userID()), "G:9");

    // Anything but a query fails its cast.
    EXPECT_EQ(Raised([&] { Platform()->LoadScores(Ref<System::Object>(New("board")), Recording(&answers)); }).first,
              "InvalidCastException");
}

TEST_F(GameCenterPlatform, ADisposedLeaderboardAnswersNobody)
{
    Kit::GameKitScript script;
    script.scores = {Score("G:7", 30, 1)};
    // Long enough that the load is still running when the test asks, however the threads run.
    script.delayMilliseconds = 200;
    Script(script);
    SignIn();

    Ref<SP::LeaderboardQuery> query = Platform()->CreateLeaderboard();
    query->set_id(New("board"));
    // Built directly rather than through the platform's LoadScores, so the test holds the
    // leaderboard and can dispose of it while its load runs.
    Ref<GC::GcLeaderboard> leaderboard = SR::New<GC::GcLeaderboard>(query);
    leaderboard->LoadScores(New("board"), 1, 10, 0, 2);
    EXPECT_TRUE(leaderboard->Loading());
    leaderboard->Dispose();
    // A second Dispose must be accepted quietly, with no exception and no change of state.
    leaderboard->Dispose();
    EXPECT_FALSE(leaderboard->Loading());
    // The platform's load goes on after the disposal, so its completion has to be waited for
    // before the query is checked. Had it been delivered, the query would hold the one scripted
    // score; instead its array is there but empty.
    Settle();
    EXPECT_EQ(query->get_scores()->GetLength(), 0);
}

} // namespace
} // namespace game_center_platform_tests
