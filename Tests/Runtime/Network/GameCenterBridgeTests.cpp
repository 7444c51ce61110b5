#include "Runtime/Network/GameCenterBridge.h"

#include "Platform/Services/GameKitStandIn.h"
#include "Platform/Services/ServiceJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Kit = Mirel::Services;

namespace
{
// Records every script call as one line, and which calls came off the main thread.
class RecordingReceiver : public GameCenterScriptReceiver
{
public:
    void Call(const char* method) override { Add(method); }
    void Call(const char* method, int32_t value) override { Add(std::string(method) + " " + std::to_string(value)); }
    void Call(const char* method, const GcUserProfileData& record, int32_t index) override
    {
        // A friend reads "SetFriends F:1 0 friend": method, id, index, and the suffix when
        // isFriend is not zero. A missing id is written as "null", so it differs from an empty
        // one.
        Add(std::string(method) + " " + record.userID.value_or("null") + " " + std::to_string(index) +
            (record.isFriend != 0 ? " friend" : ""));
    }
    void Call(const char* method, const GameCenterImage& image, int32_t index) override
    {
        // The image and its line are stored under one lock. Calling Add here would lock the same
        // non-recursive mutex a second time.
        std::lock_guard<std::mutex> lock(mutex);
        images.push_back(image);
        lines.push_back(std::string(method) + " " + std::to_string(index));
    }
    void Call(const char* method, const GcAchievementDescriptionData& record, int32_t index) override
    {
        Add(std::string(method) + " " + record.identifier.value_or("null") + " " + std::to_string(index));
    }
    void Call(const char* method, const std::vector<GcAchievementData>& records) override
    {
        Add(std::string(method) + " [" + std::to_string(records.size()) + "]");
    }
    void Call(const char* method, const std::vector<GcScoreData>& records) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Each batch replaces the one before, so scores holds the last batch, whereas images keeps
        // growing.
        scores = records;
        lines.push_back(std::string(method) + " [" + std::to_string(records.size()) + "]");
    }
    void CallLeaderboard(uintptr_t object, const char* method, const std::vector<GcScoreData>& records) override
    {
        // The object handle comes first, as in "7.SetScores [2]", so calls for different
        // leaderboards can be told apart.
        Add(std::to_string(object) + "." + method + " [" + std::to_string(records.size()) + "]");
    }
    void CallLeaderboard(uintptr_t object, const char* method, const GcScoreData& record) override
    {
        Add(std::to_string(object) + "." + method + " " + record.playerID.value_or("null"));
    }
    void CallLeaderboard(uintptr_t object, const char* method, uint64_t value) override
    {
        Add(std::to_string(object) + "." + method + " " + std::to_string(value));
    }
    void CallLeaderboard(uintptr_t object, const char* method, const std::string& text) override
    {
        Add(std::to_string(object) + "." + method + " " + text);
    }
    void SetApplicationFocus(bool focused) override { Add(focused ? "focus" : "no focus"); }
    // Log text is left out of lines, so the exact comparisons do not depend on its wording.
    void Log(const std::string&) override {}
    // Attaching is expected from worker threads alone: a call on the thread that built the fixture
    // fails the test. DetachThread undoes the count, so balanced pairs bring attached back to 0.
    void AttachThread() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++attached;
        EXPECT_NE(std::this_thread::get_id(), mainThread);
    }
    void DetachThread() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        --attached;
    }

    // Returns the lines so far and leaves an empty list behind. The images, scores and attached
    // fields are not reset, so they accumulate or persist across calls to Take.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(lines, {});
    }

    // Guards the four fields below it, which the worker thread writes during completions. The
    // tests read images, scores and attached without the lock, which is sound only after
    // WaitForGameKitCompletions has returned.
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<GameCenterImage> images;
    std::vector<GcScoreData> scores;
    int attached = 0;
    // Set when the fixture is constructed, which happens on the thread that runs the test.
    std::thread::id mainThread = std::this_thread::get_id();

private:
    void Add(std::string line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::move(line));
    }
};

// Makes a player flagged as a friend; the delay decides when its photo completes relative to the
// others.
Kit::GameKitPlayer Friend(const char* id, int photoDelayMilliseconds)
{
    Kit::GameKitPlayer player;
    player.playerId = id;
    player.isFriend = true;
    player.photoDelayMilliseconds = photoDelayMilliseconds;
    return player;
}

class GameCenterBridgeTest : public ::testing::Test
{
protected:
    void Start(Kit::GameKitScript script = {})
    {
        Kit::ResetGameKitStandIn();
        Kit::SetGameKitScript(std::move(script));
        ResetGameCenterBridgeForTests();
        SetGameCenterScriptReceiver(&receiver);
        Kit::TakeJournal();
    }
    // The answer to a first sign-in is queued by the completion, so it takes both the wait and one
    // frame to arrive. The Take in the check also removes that line, and the test goes on with an
    // empty record.
    void SignIn()
    {
        GameCenterCalls::Internal_Authenticate();
        Kit::WaitForGameKitCompletions();
        DeliverQueuedScriptCallback();
        ASSERT_EQ(receiver.Take(), std::vector<std::string>{"AuthenticateCallbackWrapper 1"});
    }
    // The wait comes first because a running completion may still call the receiver, which is a
    // member of the fixture and is destroyed after TearDown.
    void TearDown() override
    {
        Kit::WaitForGameKitCompletions();
        ResetGameCenterBridgeForTests();
        Kit::ResetGameKitStandIn();
    }

    RecordingReceiver receiver;
};

TEST_F(GameCenterBridgeTest, ThreeFriendsArriveInOrderThenOneTriggerInALaterFrame)
{
    Kit::GameKitScript script;
    // The photos complete out of index order: 1, 2, 0.
    script.friends = {Friend("F:1", 60), Friend("F:2", 0), Friend("F:3", 30)};
    Start(script);
    SignIn();

    GameCenterCalls::Internal_LoadFriends();
    Kit::WaitForGameKitCompletions();
    // Records arrive in index order, photos in order of completion: with delays of 60, 0 and 30
    // ms, indices 1, 2 and 0. The index passed with a photo is what ties it to its friend. The
    // trigger is absent here because it is still queued.
    EXPECT_EQ(receiver.Take(), (std::vector<std::string>{"ClearFriends 3", "SetFriends F:1 0 friend",
                                                         "SetFriends F:2 1 friend", "SetFriends F:3 2 friend",
                                                         "SetFriendImage 1", "SetFriendImage 2", "SetFriendImage 0"}));
    for (const GameCenterImage& image : receiver.images)
    {
        EXPECT_EQ(image.width, 76);
        EXPECT_EQ(image.height, 76);
        EXPECT_EQ(image.format, 5);
        EXPECT_FALSE(image.mipMaps);
        // A PNG starts with an eight-byte signature whose second byte is the letter P. The size is
        // asserted first so that reading png[1] stays in range.
        ASSERT_GE(image.png.size(), 8u);
        EXPECT_EQ(image.png[1], 'P');
    }
    // Every delivery came from the stand-in's worker thread, attached and detached again.
    EXPECT_EQ(receiver.attached, 0);

    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"TriggerFriendsCallbackWrapper 1"});
    // An extra frame shows that the trigger was queued once and not again for a photo.
    DeliverQueuedScriptCallback();
    EXPECT_TRUE(receiver.Take().empty());
}

// The signed-out answer is expected without a frame, so it is made inside the call. An empty id
// list skips the clear and the records, and its trigger still goes through the queue.
TEST_F(GameCenterBridgeTest, FriendsWhileSignedOutAndEmptyUserListsAnswerAtOnceOrWithTheTriggerOnly)
{
    Start();
    GameCenterCalls::Internal_LoadFriends();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"TriggerFriendsCallbackWrapper 0"});

    GameCenterCalls::Internal_LoadUsers({});
    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"TriggerUsersCallbackWrapper"});
}

TEST_F(GameCenterBridgeTest, UsersAreFriendsOnlyWhenTheyAreInTheFriendsList)
{
    Kit::GameKitScript script;
    script.friends = {Friend("F:1", 0)};
    Kit::GameKitPlayer stranger;
    stranger.playerId = "S:1";
    // A player without an alias must still be delivered as a record.
    stranger.alias.reset();
    script.players = {stranger};
    Start(script);
    SignIn();
    GameCenterCalls::Internal_LoadUsers({"S:1", "F:1"});
    Kit::WaitForGameKitCompletions();
    const std::vector<std::string> lines = receiver.Take();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "ClearUsers 2");
    EXPECT_EQ(lines[1], "SetUser S:1 0");
    EXPECT_EQ(lines[2], "SetUser F:1 1 friend");
    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"TriggerUsersCallbackWrapper"});
}

// The queue is first in, first out and gives up one entry per frame, so two callbacks queued
// together need two frames and the third frame is empty.
TEST_F(GameCenterBridgeTest, TwoCallbacksOfOneFrameAreDeliveredInConsecutiveFrames)
{
    Start();
    QueueScriptCallback("ScoreCallbackWrapper", 1);
    QueueScriptCallback("TriggerUsersCallbackWrapper");
    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"ScoreCallbackWrapper 1"});
    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"TriggerUsersCallbackWrapper"});
    DeliverQueuedScriptCallback();
    EXPECT_TRUE(receiver.Take().empty());
}

TEST_F(GameCenterBridgeTest, TheLocalPlayerAndItsImage)
{
    Start();
    // Before the sign-in: a new blank image on every call, no player.
    for (int call = 0; call < 2; ++call)
    {
        const GameCenterImage image = GameCenterCalls::Internal_UserImage();
        // The blank image already has its full width although it carries no PNG data, so the size
        // alone does not tell whether a picture was loaded.
        EXPECT_EQ(image.width, 76);
        EXPECT_TRUE(image.png.empty());
    }
    EXPECT_FALSE(GameCenterCalls::Internal_Authenticated());
    EXPECT_EQ(GameCenterCalls::Internal_UserID(), "");
    SignIn();
    EXPECT_TRUE(GameCenterCalls::Internal_Authenticated());
    EXPECT_EQ(GameCenterCalls::Internal_UserName(), "Player");
    EXPECT_EQ(GameCenterCalls::Internal_UserID(), "G:1000000001");
    EXPECT_FALSE(GameCenterCalls::Internal_UserImage().png.empty());
    // Signed in already: answered at once.
    GameCenterCalls::Internal_Authenticate();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"AuthenticateCallbackWrapper 1"});
    // The player's id never reaches the journal.
    for (const std::string& line : Kit::CopyJournal())
        EXPECT_EQ(line.find("G:1000000001"), std::string::npos) << line;
}

// Focus changes are sent directly, the sign-in answer through the queue. While the view is open
// the wait returns with "no focus" alone, because the sign-in completes only after
// FinishGameKitSignInView.
TEST_F(GameCenterBridgeTest, TheSignInViewTakesTheFocusUntilItIsFinished)
{
    Kit::GameKitScript script;
    script.signInView = true;
    Start(script);
    GameCenterCalls::Internal_Authenticate();
    Kit::WaitForGameKitCompletions();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"no focus"});
    Kit::FinishGameKitSignInView();
    Kit::WaitForGameKitCompletions();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"focus"});
    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"AuthenticateCallbackWrapper 1"});
}

TEST_F(GameCenterBridgeTest, WithoutTheFrameworkAuthenticationAnswersZeroAtOnce)
{
    Kit::GameKitScript script;
    script.frameworkPresent = false;
    Start(script);
    GameCenterCalls::Internal_Authenticate();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"AuthenticateCallbackWrapper 0"});
    EXPECT_FALSE(GameCenterCalls::Internal_Authenticated());
    EXPECT_EQ(GameCenterCalls::Internal_UserName(), "");
}

// The cases share one cache and depend on their order. "a.fifty" starts at 50, so 50 and 40 are
// not sent and 60 is; "a.new" is sent at 10 the first time, and the same 10 is then no longer a
// rise. The answer is 1 exactly in the cases that are sent.
TEST_F(GameCenterBridgeTest, ProgressIsSentOnlyWhenItRaisesTheCachedPercent)
{
    Kit::GameKitScript script;
    script.achievements = {{"a.fifty", 50.0}, {"a.done", 100.0, true}};
    Start(script);
    SignIn();
    GameCenterCalls::Internal_ShowDefaultAchievementBanner(true);

    struct Case
    {
        const char* id;
        double percent;
        int answer;
        bool sent;
    };
    const Case cases[] = {
        {"a.fifty", 50.0, 0, false}, // the first report loads the cache before it decides
        {"a.fifty", 40.0, 0, false}, {"a.fifty", 60.0, 1, true},
        {"a.done", 100.0, 0, false}, {"a.new", 10.0, 1, true}, // not cached: made, cached and sent
        {"a.new", 10.0, 0, false},
    };
    for (const Case& c : cases)
    {
        // Drops the entries of the previous case, so that sent below reflects this report alone.
        Kit::TakeJournal();
        GameCenterCalls::Internal_ReportProgress(c.id, c.percent);
        Kit::WaitForGameKitCompletions();
        DeliverQueuedScriptCallback();
        EXPECT_EQ(receiver.Take(), std::vector<std::string>{"ProgressCallbackWrapper " + std::to_string(c.answer)})
            << c.id << " " << c.percent;
        const std::vector<std::string> journal = Kit::TakeJournal();
        // Both texts must be in the same journal line, which ties the banner setting made before
        // the loop to the report itself.
        const bool sent = std::any_of(journal.begin(), journal.end(), [](const std::string& line) {
            return line.find("ReportAchievement") != std::string::npos &&
                   line.find("banner=\"1\"") != std::string::npos;
        });
        EXPECT_EQ(sent, c.sent) << c.id << " " << c.percent;
    }
}

TEST_F(GameCenterBridgeTest, DescriptionsComeWithTheirImagesThenOneTrigger)
{
    Kit::GameKitScript script;
    script.descriptions = {{"d.one"}, {"d.two"}};
    script.descriptions[0].imageDelayMilliseconds = 30;
    // A failed image sends no image but still counts towards the trigger.
    script.descriptions[1].imageFails = true;
    Start(script);
    SignIn();
    GameCenterCalls::Internal_LoadAchievementDescriptions();
    Kit::WaitForGameKitCompletions();
    EXPECT_EQ(receiver.Take(),
              (std::vector<std::string>{"ClearAchievementDescriptions 2", "SetAchievementDescription d.one 0",
                                        "SetAchievementDescription d.two 1", "SetAchievementDescriptionImage 0"}));
    // One frame delivers the trigger; the second would reveal a duplicate, for instance one per
    // image.
    DeliverQueuedScriptCallback();
    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"TriggerAchievementDescriptionCallback"});

    // A failed load: a clear of 0, then the trigger, both queued.
    script.loadsFail = true;
    // Replaces the script without Start, so the sign-in is kept and just the outcome of later
    // loads changes.
    Kit::SetGameKitScript(script);
    GameCenterCalls::Internal_LoadAchievementDescriptions();
    Kit::WaitForGameKitCompletions();
    // Two entries are queued, so two frames deliver them and the third checks that nothing
    // follows.
    for (int frame = 0; frame < 3; ++frame)
        DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(),
              (std::vector<std::string>{"ClearAchievementDescriptions 0", "TriggerAchievementDescriptionCallback"}));
}

TEST_F(GameCenterBridgeTest, APlatformExceptionDuringAReportAnswersFailure)
{
    Kit::GameKitScript script;
    script.reportsThrow = true;
    Start(script);
    SignIn();
    GameCenterCalls::Internal_ReportProgress("a.one", 10.0);
    Kit::WaitForGameKitCompletions();
    DeliverQueuedScriptCallback();
    GameCenterCalls::Internal_ReportScore(7, "board");
    // No wait precedes this frame, so the failure answer must already be queued when
    // Internal_ReportScore returns.
    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), (std::vector<std::string>{"ProgressCallbackWrapper 0", "ScoreCallbackWrapper 0"}));
}

// The low half holds bits 0 to 31 and the high half bits 32 to 63, both read as signed. So 2^32 +
// 5 gives 5 and 1, while 2147483648 sets just the top bit of the low half and gives INT32_MIN and
// 0.
TEST_F(GameCenterBridgeTest, ScoresReportAndLoadWithTheirValueSplitInTwoHalves)
{
    struct Case
    {
        int64_t value;
        int32_t low;
        int32_t high;
    };
    const Case cases[] = {
        {(int64_t(1) << 32) + 5, 5, 1},
        {2147483648LL, INT32_MIN, 0},
        {-1, -1, -1},
        {7, 7, 0},
    };
    for (const Case& c : cases)
    {
        int32_t low = 0;
        int32_t high = 0;
        SplitScoreValue(c.value, low, high);
        EXPECT_EQ(low, c.low) << c.value;
        EXPECT_EQ(high, c.high) << c.value;
    }

    Kit::GameKitScript script;
    script.scores = {{"board", (int64_t(1) << 32) + 5, 100, "4294967301", "G:2", 1}};
    Start(script);
    SignIn();
    GameCenterCalls::Internal_ReportScore(42, "board");
    Kit::WaitForGameKitCompletions();
    // The report's answer needs this frame. The loaded scores need none, since they are passed on
    // directly by the completion.
    DeliverQueuedScriptCallback();
    GameCenterCalls::Internal_LoadScores("board");
    Kit::WaitForGameKitCompletions();
    EXPECT_EQ(receiver.Take(), (std::vector<std::string>{"ScoreCallbackWrapper 1", "ScoreLoaderCallbackWrapper [1]"}));
    ASSERT_EQ(receiver.scores.size(), 1u);
    EXPECT_EQ(receiver.scores[0].valueLow, 5);
    EXPECT_EQ(receiver.scores[0].valueHigh, 1);
    EXPECT_EQ(receiver.scores[0].category, "board");
    // The all-time top entry only.
    const std::vector<std::string> journal = Kit::CopyJournal();
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [](const std::string& line) {
        return line.find("LoadScores") != std::string::npos && line.find("timeScope=\"2\"") != std::string::npos &&
               line.find("from=\"1\"") != std::string::npos && line.find("count=\"1\"") != std::string::npos;
    }));
}

TEST_F(GameCenterBridgeTest, AScriptLeaderboardIsFilledBeforeItsQueuedAnswerAndADisposedOneHearsNothing)
{
    Kit::GameKitScript script;
    for (int i = 0; i < 3; ++i)
    {
        Kit::GameKitScore score;
        score.board = "board";
        // Gives values 30, 20 and 10 at ranks 1, 2 and 3, with the local player in the middle. A
        // request for two entries from rank 1 then yields two scores, the local score and a
        // maximum range of 3.
        score.value = 30 - 10 * i;
        score.rank = i + 1;
        score.playerId = i == 1 ? script.playerId : "G:" + std::to_string(i);
        script.scores.push_back(score);
    }
    script.leaderboardTitle = "Best";
    script.players = {Friend("G:0", 0), Friend("G:2", 0)};
    // Long enough that the load is still running when the test asks, however the threads run.
    script.delayMilliseconds = 200;
    Start(script);
    GameCenterLeaderboardRecord* record = GameCenterCalls::GcLeaderboard_Internal_LoadScores(7, "board", 1, 2, 0, 2);
    EXPECT_TRUE(GameCenterLeaderboardLoading(record));
    Kit::WaitForGameKitCompletions();
    EXPECT_FALSE(GameCenterLeaderboardLoading(record));
    EXPECT_EQ(receiver.Take(), (std::vector<std::string>{"7.SetScores [2]", "7.SetLocalScore G:1000000001",
                                                         "7.SetMaxRange 3", "7.SetTitle Best"}));
    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"LeaderboardCallbackWrapper 1"});
    EXPECT_EQ(GetGameCenterLeaderboardScriptObject(record), 7u);
    // The caller owns the record a load returns and disposes it once, after its last use.
    DisposeGameCenterLeaderboardRecord(record);

    // Players by id: the platform's top ten of those players, whatever range was asked.
    record = GameCenterCalls::GcLeaderboard_Internal_LoadScoresWithUsers(8, "board", 2, {"G:0", "G:2"});
    Kit::WaitForGameKitCompletions();
    EXPECT_EQ(receiver.Take().front(), "8.SetScores [2]");
    DeliverQueuedScriptCallback();
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"LeaderboardCallbackWrapper 1"});
    DisposeGameCenterLeaderboardRecord(record);

    script.delayMilliseconds = 200;
    script.loadsFail = true;
    Kit::SetGameKitScript(script);
    record = GameCenterCalls::GcLeaderboard_Internal_LoadScores(9, "board", 1, 10, 0, 2);
    // Disposed while its load is still delayed, so the completion arrives for a record that is
    // gone and must not touch it or queue an answer.
    DisposeGameCenterLeaderboardRecord(record);
    record = GameCenterCalls::GcLeaderboard_Internal_LoadScores(10, "board", 1, 10, 0, 2);
    Kit::WaitForGameKitCompletions();
    DeliverQueuedScriptCallback();
    // A second frame, so that an answer queued for the disposed record would show up as an extra
    // line.
    DeliverQueuedScriptCallback();
    // The failed load answers 0 and fills nothing; the disposed record's load answers nobody.
    EXPECT_EQ(receiver.Take(), std::vector<std::string>{"LeaderboardCallbackWrapper 0"});
    DisposeGameCenterLeaderboardRecord(record);
}

TEST_F(GameCenterBridgeTest, TheViewsOpenTheirPageAndGiveTheFocusBackWhenFinished)
{
    Start();
    GameCenterCalls::Internal_ShowSpecificLeaderboardUI("any", 1);
    GameCenterCalls::GameCenterViewFinished();
    GameCenterCalls::Internal_ShowAchievementsUI();
    GameCenterCalls::GameCenterViewFinished();
    EXPECT_EQ(receiver.Take(), (std::vector<std::string>{"no focus", "focus", "no focus", "focus"}));
    std::vector<std::string> views;
    for (const std::string& line : Kit::CopyJournal())
        if (line.find("GameCenterView(") != std::string::npos)
            views.push_back(line);
    // Opening and finishing a view write one journal entry each, so entries 0 and 2 are the
    // openings: page 0 for the leaderboard, page 1 for the achievements.
    ASSERT_EQ(views.size(), 4u);
    EXPECT_NE(views[0].find("viewState=\"0\""), std::string::npos);
    EXPECT_NE(views[2].find("viewState=\"1\""), std::string::npos);
}

TEST_F(GameCenterBridgeTest, ACompletionAfterShutDownIsDropped)
{
    Kit::GameKitScript script;
    script.friends = {Friend("F:1", 40)};
    // Keeps both requests running when the bridge shuts down.
    script.delayMilliseconds = 40;
    Start(script);
    SignIn();
    GameCenterCalls::Internal_LoadFriends();
    GameCenterCalls::Internal_ReportScore(1, "board");
    ShutDownGameCenterBridge();
    // The completions have to run before the check, otherwise an empty record would just mean that
    // they were still pending. The frame after it shows that they queued nothing either.
    Kit::WaitForGameKitCompletions();
    DeliverQueuedScriptCallback();
    EXPECT_TRUE(receiver.Take().empty());
}
} // namespace
