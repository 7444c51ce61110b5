#include "Game/Levels/Startup/GameServicesBinding.h"
#include "Game/Online/GameServices/AchievementReporter.h"
#include "Game/Online/GameServices/GameCenterRecords.h"
#include "Game/Online/GameServices/LudovaneBackends.h"
#include "Game/Progress/LevelRegistry.h"
#include "Platform/Services/AppAchievements.h"
#include "Platform/Services/GameCenterStandIn.h"
#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"
#include "Runtime/Mono/Messages/ScriptMessageQueue.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Game/Persistence/PlayerStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// The achievements and leaderboards service over a back end that writes down what it is asked,
// the platform back end over the binding's stand-in, the binding's list forms and the game's
// achievement checks, on the headless engine.

namespace achievements_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace Services = Mirel::Services;
using Game::Online::kStatusAccepted;
using Game::Online::kStatusNoBackend;
using Game::Online::kStatusNotNow;
using Game::Online::Ludovane;
using Game::Online::LudovaneAchievement;
using Game::Online::LudovaneCallbacks;
using Game::Online::LudovaneLeaderboard;
using SR::Ref;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

// The %g form drops trailing zeros, so 50.0f is noted as "50" and the expected lines stay short.
std::string Number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Writes down every report and view, one a line; signs in only when the test says so.
class NotingBackend final : public Game::Online::LudovaneBackend
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(NotingBackend, Game::Online::LudovaneBackend, "AchievementsTests", "NotingBackend")
    NotingBackend() { calls = Calls::New(); }

    using Calls = System::Collections::Generic::List<Ref<System::String>>;
    MIREL_FIELD(Ref<Calls>, calls);
    MIREL_FIELD(Ref<LudovaneCallbacks>, callbacks);
    MIREL_FIELD(int32_t, starts) = 0;
    MIREL_FIELD(int32_t, signInHooks) = 0;
    // The status that the next reset returns. Tests change it to act out a platform that refuses.
    MIREL_FIELD(int32_t, resetAnswer) = 0;

    int32_t Initialize(Ref<Ludovane>, Ref<LudovaneCallbacks> given) override
    {
        ++starts;
        // Kept so that a test can play the platform and call sign-in, sign-out, results and loaded
        // states whenever it likes.
        callbacks = given;
        return kStatusAccepted;
    }
    int32_t OnSignedIn() override
    {
        // Counts how often the service passes a sign-in on, which must stay at one when the
        // platform reports the same sign-in twice.
        ++signInHooks;
        return kStatusAccepted;
    }
    int32_t ReportAchievementProgress(Ref<LudovaneAchievement> entry, float percent) override
    {
        Note("achievement " + entry->Id->ToUTF8() + " " + Number(percent));
        return kStatusAccepted;
    }
    int32_t ReportScore(Ref<LudovaneLeaderboard> entry, int64_t score) override
    {
        Note("score " + entry->Id->ToUTF8() + " " + std::to_string(score));
        return kStatusAccepted;
    }
    int32_t ShowLeaderboard(Ref<LudovaneLeaderboard> entry) override
    {
        // A null entry stands for the view of all leaderboards rather than for an error.
        Note("show " + (entry.IsNull() ? std::string("all") : entry->Id->ToUTF8()));
        return kStatusAccepted;
    }
    int32_t ResetAchievements() override { return resetAnswer; }
    MIREL_METHOD(Initialize)
    MIREL_METHOD(OnSignedIn)
    MIREL_METHOD(ReportAchievementProgress)
    MIREL_METHOD(ReportScore)
    MIREL_METHOD(ShowLeaderboard)
    MIREL_METHOD(ResetAchievements)

    std::string Take()
    {
        // Returns the notes in call order and clears them, so each expectation covers only what
        // was sent since the last Take. An empty string means that nothing reached the back end.
        std::string text;
        for (const Ref<System::String>& call : *calls)
            text += call->ToUTF8() + "\n";
        calls->Clear();
        return text;
    }

private:
    void Note(const std::string& line) { calls->Add(Text(line)); }
};

// The game's service whose internet the test switches.
class SwitchedService final : public Game::Online::Ludovane
{
    MIREL_CLASS(SwitchedService, Game::Online::Ludovane, "AchievementsTests", "SwitchedService")
    MIREL_FIELD(bool, online) = true;

    // Uses the back end found on the service's own object, so a test chooses one by adding it
    // there. With none alive it answers "not now" and sets nothing, which the test with the bare
    // object relies on.
    int32_t CreateBackend() override
    {
        Ref<Game::Online::LudovaneBackend> backend = GetComponent<Game::Online::LudovaneBackend>();
        if (!ME::EngineObjectIsAlive(Ref<ME::Object>(backend.Get())))
            return kStatusNotNow;
        set_Backend(backend);
        return kStatusAccepted;
    }
    MIREL_METHOD(CreateBackend)

protected:
    // Replaces the real reachability check, so results do not depend on the network of the machine
    // running the tests.
    bool IsInternetReachable() override { return online; }
    MIREL_METHOD(IsInternetReachable)
};

// The level in play, as the test sets it.
class FixedLevel final : public Tarnwell::InjectableBehaviour, public Game::CurrentLevelSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(FixedLevel, Tarnwell::InjectableBehaviour, "AchievementsTests", "FixedLevel")
    MIREL_IMPLEMENTS(Game::CurrentLevelSource)
    FixedLevel() : InjectableBehaviour() {}

    // Null until SetLevel is called, which is the case of no level being in play.
    MIREL_FIELD(Ref<Game::LevelRecord>, level);
    Ref<Game::LevelRecord> GetCurrentLevel() override { return level; }
    MIREL_METHOD(GetCurrentLevel)
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    void SetLevel(const char* id)
    {
        // Builds a fresh record with nothing but an id in its definition. The checks under test
        // must not need more from it than that.
        level = SR::New<Game::LevelRecord>();
        level->definition = SR::New<Game::LevelDefinition>();
        level->definition->id = Text(id);
    }
};

// A script class has to be listed here before a test can add it to an object. SetUpTestSuite hands
// this function over when it opens the assemblies.
void RegisterSuiteClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<FixedLevel>(image);
    SR::RegisterClass<NotingBackend>(image);
    SR::RegisterClass<SwitchedService>(image);
}

// Entries with these ids, each the platform's id too under the back end's key.
template <class Entry, class List>
void AddEntries(Ref<List> list, const char* key, std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
    {
        Ref<Entry> entry = SR::New<Entry>();
        entry->Id = Text(id);
        entry->PlatformIds->Add(Text(key), Ref<System::Object>(Text(id).Get()));
        // Entries are appended with no look at what the list already holds, so the function can be
        // called again on the same service to extend it, as the checks fixture does.
        list->Add(entry);
    }
}

class AchievementsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("AchievementsTests", &RegisterSuiteClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        Services::ResetGameCenterStandIn();
        Services::DiscardWaitingAnswers();
        Services::TakeJournal();
    }

    void TearDown() override
    {
        // The binding's manager outlives scenes; each test takes its own down.
        Ref<ME::GameObject> manager = ME::GameObject::Find(Text(Game::Online::GameCenterBinding::kManagerName));
        // Tests over the noting back end never create the manager, so the search may find nothing
        // and the object is destroyed only if it is alive.
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(manager.Get())))
            ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(manager.Get()));
        // Answers still on their way are dropped here, since the object they are addressed to has
        // just been destroyed.
        Services::DiscardWaitingAnswers();
        Services::ResetGameCenterStandIn();
        FrameworkTest::TearDown();
    }

    // The service over the noting back end with achievements "a", "b" and leaderboard "board";
    // started (its Start ran), not signed in.
    void StartNotingService()
    {
        Ref<ME::GameObject> object = MakeGameObject("Services");
        m_Noting = AddScript<NotingBackend>(object);
        // The back end is added before the service, which looks for it on the same object when it
        // signs in.
        m_Service = AddScript<SwitchedService>(object);
        const char* key = Game::Online::LudovaneBackend::kPlatformKey;
        AddEntries<LudovaneAchievement>(m_Service->Achievements, key, {"a", "b"});
        AddEntries<LudovaneLeaderboard>(m_Service->Leaderboards, key, {"board"});
        Frame();
        // This starts the back end and hands it the callbacks. The service counts as signed in
        // only once a test calls SignedIn on them.
        m_Service->DoSignIn();
        TakeLog();
    }

    // The noting back end signs in and loads states: achievement "a" at the percent.
    void SignInWithStates(float percentOfA)
    {
        // The order follows the platform: first the sign-in, then the states. Reports made earlier
        // are held back until the states are known, because only then can a rise be told.
        m_Noting->callbacks->SignedIn();
        Ref<Game::Online::LudovaneStateList> states = Game::Online::LudovaneStateList::New();
        // Only "a" receives a state. Entry "b" is left out on purpose, as an achievement the
        // platform has said nothing about.
        Ref<Game::Online::LudovaneAchievementState> state = SR::New<Game::Online::LudovaneAchievementState>(Text("a"));
        state->Percent = percentOfA;
        states->Add(state);
        m_Noting->callbacks->StatesLoaded(states);
    }

    // One frame in which the stand-in's due answers reach the binding.
    void ServiceFrame()
    {
        // The three steps keep their order: due answers are queued as script messages, the queue
        // is delivered, and then the frame runs. The service's updates in that frame thus already
        // see the answers.
        Services::AdvanceServiceFrame(&QueueScriptMessage);
        SendMessage(GetScriptMessageQueue());
        Frame();
    }
    void ServiceSeconds(double seconds)
    {
        // Sixty frames make a second. Adding a half rounds to the nearest frame, so 0.2 seconds
        // gives 12 frames even if the product falls a hair below 12.
        for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i)
            ServiceFrame();
    }

    // The platform back end as the start scene has it, with the game's subclass of the service.
    Ref<Game::Levels::GameServicesBinding> StartPlatformService(std::initializer_list<const char*> achievements)
    {
        Ref<ME::GameObject> object = MakeGameObject("Game");
        // The back end goes onto the object before the service here too, and the entries are added
        // before the frame and the sign-in that use them.
        AddScript<Game::Online::JournalGameServicesBackend>(object);
        Ref<Game::Levels::GameServicesBinding> service = AddScript<Game::Levels::GameServicesBinding>(object);
        const char* key = Game::Online::LudovaneGameCenterBackend::kPlatformKey;
        AddEntries<LudovaneAchievement>(service->Achievements, key, achievements);
        AddEntries<LudovaneLeaderboard>(service->Leaderboards, key, {"board"});
        service->Verbose = false;
        Frame();
        service->DoSignIn();
        return service;
    }

    size_t Count(const std::vector<std::string>& lines, const std::string& line)
    {
        // Counts whole lines that are equal, not lines that contain the text, so arguments must be
        // written out exactly.
        return size_t(std::count(lines.begin(), lines.end(), line));
    }

    // Both are set by StartNotingService alone and stay null in the tests that run over the
    // platform back end.
    Ref<SwitchedService> m_Service;
    Ref<NotingBackend> m_Noting;
};

// --- The service ---------------------------------------------------------------------------------

TEST_F(AchievementsTest, ProgressIsSentOnlyWhenItRises)
{
    StartNotingService();
    SignInWithStates(0.0f);
    // Of the three reports only the first is sent: 40 is lower than 50 and the second 50 is no
    // rise. All three are still answered as accepted, so a caller cannot tell from the status
    // whether something went out.
    EXPECT_EQ(Ludovane::ReportAchievementProgress(Text("a"), 50.0f), kStatusAccepted);
    EXPECT_EQ(Ludovane::ReportAchievementProgress(Text("a"), 40.0f), kStatusAccepted);
    EXPECT_EQ(Ludovane::ReportAchievementProgress(Text("a"), 50.0f), kStatusAccepted);
    EXPECT_EQ(m_Noting->Take(), "achievement a 50\n");
    // A confirmed value stays the bar; a failed one waits as pending and goes with the flush.
    m_Noting->callbacks->AchievementReported(Text("a"));
    EXPECT_EQ(m_Service->FindAchievementEntry(Text("a"))->Confirmed, 50.0f);
    EXPECT_EQ(Ludovane::ReportAchievementProgress(Text("b"), 100.0f), kStatusAccepted);
    m_Noting->callbacks->AchievementFailed(Text("b"));
    EXPECT_EQ(m_Service->FindAchievementEntry(Text("b"))->Pending, 100.0f);
    // Drops the note of the first attempt for "b", so that the line expected after the frames can
    // only come from the flush.
    m_Noting->Take();
    Frames(61);
    EXPECT_EQ(m_Noting->Take(), "achievement b 100\n");
    // An id with no entry is refused and logged, unlike a value that is merely no rise.
    EXPECT_EQ(Ludovane::ReportAchievementProgress(Text("nope"), 10.0f), kStatusNotNow);
    EXPECT_NE(TakeLog().find("no achievement nope"), std::string::npos);
}

TEST_F(AchievementsTest, ReportsBeforeSignInWaitForTheFirstFlushAfterTheStates)
{
    StartNotingService();
    EXPECT_EQ(Ludovane::ReportAchievementProgress(Text("a"), 60.0f), kStatusAccepted);
    EXPECT_EQ(Ludovane::ReportAchievementProgress(Text("b"), 20.0f), kStatusAccepted);
    EXPECT_EQ(Ludovane::ReportScore(Text("board"), 5), kStatusAccepted);
    EXPECT_EQ(Ludovane::ReportScore(Text("board"), 7), kStatusAccepted);
    // Only one score is held for each leaderboard: 7 has replaced 5, and a single line goes out
    // later.
    EXPECT_EQ(m_Service->FindLeaderboardEntry(Text("board"))->Pending, 7);
    Frames(61);
    EXPECT_EQ(m_Noting->Take(), "") << "nothing leaves before the sign-in";
    // Signed in, the states put "a" at 70: its pending 60 is no rise; "b" and the last score go.
    SignInWithStates(70.0f);
    Frames(30);
    EXPECT_EQ(m_Noting->Take(), "") << "the flush sends on every third tick";
    // 190 frames cover three ticks of 60 frames with 10 to spare, so one sending flush falls
    // inside whatever the tick count was at the start.
    Frames(3 * 60 + 10);
    EXPECT_EQ(m_Noting->Take(), "achievement b 20\nscore board 7\n");
    // Another full cycle shows that values once sent are no longer pending and are not repeated.
    Frames(3 * 60);
    EXPECT_EQ(m_Noting->Take(), "");
}

// A value reported while an earlier one is under way outlives that one's answer.
TEST_F(AchievementsTest, AnAnswerForAnEarlierValueKeepsTheNewerPendingOne)
{
    StartNotingService();
    SignInWithStates(0.0f);
    Ludovane::ReportAchievementProgress(Text("a"), 50.0f);
    Ludovane::ReportAchievementProgress(Text("b"), 50.0f);
    Ludovane::ReportScore(Text("board"), 5);
    // The first values are now under way with no answer yet. Being signed out, the service can
    // only store the next ones, so "a" has 50 as sent and 80 as pending.
    m_Noting->callbacks->SignedOut();
    Ludovane::ReportAchievementProgress(Text("a"), 80.0f);
    Ludovane::ReportAchievementProgress(Text("b"), 70.0f);
    Ludovane::ReportScore(Text("board"), 9);
    m_Noting->callbacks->AchievementReported(Text("a"));
    m_Noting->callbacks->AchievementFailed(Text("b"));
    m_Noting->callbacks->ScoreFailed(Text("board"));
    // The answer confirms the 50 it belongs to and leaves the pending 80 alone. For "b" and the
    // score the failure must not put the older value back over the newer one.
    EXPECT_EQ(m_Service->FindAchievementEntry(Text("a"))->Confirmed, 50.0f);
    EXPECT_EQ(m_Service->FindAchievementEntry(Text("a"))->Pending, 80.0f);
    EXPECT_EQ(m_Service->FindAchievementEntry(Text("b"))->Pending, 70.0f);
    EXPECT_EQ(m_Service->FindLeaderboardEntry(Text("board"))->Pending, 9);
    // A failure with nothing newer puts the failed value back.
    m_Service->FindAchievementEntry(Text("b"))->Pending = -1.0f;
    // Sets up by hand an entry with 60 sent and nothing pending. The failure then moves 60 back to
    // pending, where the next flush can find it.
    m_Service->FindAchievementEntry(Text("b"))->Sent = 60.0f;
    m_Noting->callbacks->AchievementFailed(Text("b"));
    EXPECT_EQ(m_Service->FindAchievementEntry(Text("b"))->Pending, 60.0f);
}

TEST_F(AchievementsTest, NothingIsSentWhileOffline)
{
    StartNotingService();
    m_Service->online = false;
    // Being offline is no reason to refuse: the report is accepted and kept, and only the sending
    // waits.
    EXPECT_EQ(Ludovane::ReportScore(Text("board"), 3), kStatusAccepted);
    SignInWithStates(0.0f);
    // 480 frames contain more than two full flush cycles, so the silence comes from being offline
    // and not from bad timing.
    Frames(8 * 60);
    EXPECT_EQ(m_Noting->Take(), "");
    m_Service->online = true;
    // No new report is made after the connection returns, so the regular flush must pick the score
    // up by itself.
    Frames(3 * 60 + 10);
    EXPECT_EQ(m_Noting->Take(), "score board 3\n");
}

TEST_F(AchievementsTest, SignInRaisesOnSignedInOnceAndDisabledRefusesEverything)
{
    StartNotingService();
    int raised = 0;
    m_Service->OnSignedIn += Ludovane::ServiceHandler::FromLambda([&raised] { ++raised; });
    m_Noting->callbacks->SignedIn();
    // The repeated sign-in has to be swallowed, otherwise the listeners and the back end's hook
    // would both run twice.
    m_Noting->callbacks->SignedIn();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(m_Noting->signInHooks, 1);
    EXPECT_TRUE(m_Service->get_IsAuthenticated());
    // Signing in again while signed in starts nothing; after a sign-out it starts over.
    m_Service->DoSignIn();
    EXPECT_EQ(m_Noting->starts, 1);
    m_Noting->callbacks->SignedOut();
    m_Service->DoSignIn();
    // Signing out clears the way for a new start, so the same back end is initialized a second
    // time.
    EXPECT_EQ(m_Noting->starts, 2);

    m_Service->Disabled = true;
    EXPECT_EQ(Ludovane::ReportScore(Text("board"), 9), kStatusNotNow);
    // The score is not even stored, in contrast to being offline. Enabling the service later will
    // not bring it back.
    EXPECT_EQ(m_Service->FindLeaderboardEntry(Text("board"))->Pending, -1);
    EXPECT_EQ(m_Noting->Take(), "");
}

TEST_F(AchievementsTest, ViewsResetAndMissingBackEnds)
{
    StartNotingService();
    SignInWithStates(30.0f);
    EXPECT_EQ(Ludovane::ShowLeaderboard(Text("")), kStatusAccepted);
    EXPECT_EQ(Ludovane::ShowLeaderboard(Text("board")), kStatusAccepted);
    TakeLog();
    EXPECT_EQ(Ludovane::ShowLeaderboard(Text("other")), kStatusNotNow);
    const std::string log = TakeLog();
    // The line break in the needle matters: without it the longer message checked next would match
    // as well, and the missing entry's own message could be absent unnoticed.
    EXPECT_NE(log.find("no leaderboard other\n"), std::string::npos);
    EXPECT_NE(log.find("no leaderboard other to show"), std::string::npos);
    EXPECT_EQ(m_Noting->Take(), "show all\nshow board\n");

    m_Noting->resetAnswer = kStatusNotNow;
    EXPECT_EQ(Ludovane::ResetAchievements(), kStatusNotNow);
    // A refused reset must leave the local values alone, or the service would forget progress that
    // the platform still holds.
    EXPECT_EQ(m_Service->FindAchievementEntry(Text("a"))->Confirmed, 30.0f);
    m_Noting->resetAnswer = kStatusAccepted;
    Ludovane::ReportAchievementProgress(Text("b"), 10.0f);
    EXPECT_EQ(Ludovane::ResetAchievements(), kStatusAccepted);
    // The two entries start from different places, "a" confirmed at 30 and "b" sent at 10 but not
    // yet answered. An accepted reset returns every value of both to none.
    for (const char* id : {"a", "b"})
    {
        Ref<LudovaneAchievement> entry = m_Service->FindAchievementEntry(Text(id));
        EXPECT_EQ(entry->Pending, -1.0f);
        EXPECT_EQ(entry->Sent, -1.0f);
        EXPECT_EQ(entry->Confirmed, -1.0f);
    }

    // A service whose back end cannot be made: scores answer "no back end", the rest "not now".
    Ref<ME::GameObject> bare = MakeGameObject("Bare");
    // The bare object has no back end component, so CreateBackend answers "not now" and the
    // service goes on without one.
    Ref<SwitchedService> lone = AddScript<SwitchedService>(bare);
    AddEntries<LudovaneLeaderboard>(lone->Leaderboards, "none", {"board"});
    lone->DoSignIn();
    EXPECT_EQ(lone->DoReportScore(Text("board"), 1), kStatusNoBackend);
    EXPECT_EQ(lone->DoShowAchievements(), kStatusNotNow);
}

// --- The platform back end over the binding's stand-in --------------------------------------------

TEST_F(AchievementsTest, AnEmptyFirstStateListIsReloadedOnceASecondAtMostSevenTimes)
{
    const struct
    {
        int emptyLoads;
        size_t loads;
        // In order: the list arrives at once, so one load is enough; three empty answers make the
        // fourth load succeed; a list that stays empty ends after the first load and seven
        // reloads, 8 in all, with nothing confirmed above 0.
        float confirmed;
    } cases[] = {{0, 1, 40.0f}, {3, 4, 40.0f}, {100, 8, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.emptyLoads);
        Services::GameCenterScript script;
        script.achievements = {{"a", false, 40.0f}};
        script.descriptions = {{"a", 25, false}};
        script.emptyLoads = c.emptyLoads;
        Services::SetGameCenterScript(script);
        Ref<Game::Levels::GameServicesBinding> service = StartPlatformService({"a"});
        // Seven reloads a second apart need a little over seven seconds, so ten also leave time
        // for an eighth reload to show itself if the limit failed.
        ServiceSeconds(10.0);
        const std::vector<std::string> journal = Services::TakeJournal();
        EXPECT_EQ(Count(journal, "GameCenter.LoadAchievements()"), c.loads);
        EXPECT_EQ(Count(journal, "GameCenter.LoadDescriptions()"), 1u);
        Ref<LudovaneAchievement> entry = service->FindAchievementEntry(Text("a"));
        EXPECT_EQ(entry->Confirmed, c.confirmed);
        EXPECT_EQ(entry->Details, 25) << "details come from the descriptions";
        // An empty list still counts as loaded once the retries are used up. Otherwise reports
        // would wait for ever for a player who has no progress yet.
        EXPECT_TRUE(service->StatesLoaded);
        // Removes this case's service and back end so that the next case signs in with new ones.
        ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(service->get_gameObject().Get()));
        TakeLog();
    }
}

TEST_F(AchievementsTest, APlatformSignInDeliversCompletedAsAHundredAndReportsReachTheJournalOnce)
{
    Services::GameCenterScript script;
    // "a" is marked completed while its percent says 12. Completion wins, so 100 is confirmed.
    script.achievements = {{"a", true, 12.0f}, {"b", false, 30.0f}};
    // The descriptions come in another order than the states, so they have to be matched by id and
    // not by position.
    script.descriptions = {{"b", 5, false}, {"a", 10, true}};
    script.delayFrames = 3;
    Services::SetGameCenterScript(script);
    Ref<Game::Levels::GameServicesBinding> service = StartPlatformService({"a", "b", "c"});
    int raised = 0;
    service->OnSignedIn += Ludovane::ServiceHandler::FromLambda([&raised] { ++raised; });
    ServiceSeconds(1.0);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(service->FindAchievementEntry(Text("a"))->Confirmed, 100.0f);
    EXPECT_EQ(service->FindAchievementEntry(Text("b"))->Confirmed, 30.0f);
    // The platform answers a second sign-in: no second OnSignedIn.
    Services::AnswerNextFrame(Services::kGameCenterObjectName, Services::kGameCenterPlayerAuthenticated, "");
    ServiceFrame();
    EXPECT_EQ(raised, 1);

    Services::TakeJournal();
    // Each round lasts 12 frames, longer than the answer delay of 3, so the later rounds meet
    // values already confirmed. Over all rounds "b" rises from 30 to 100 and "c" to 50 once each,
    // and "a", already at 100, is never sent.
    for (int i = 0; i < 3; ++i)
    {
        Ludovane::ReportAchievementProgress(Text("b"), 100.0f);
        Ludovane::ReportAchievementProgress(Text("c"), 50.0f);
        Ludovane::ReportAchievementProgress(Text("a"), 100.0f);
        ServiceSeconds(0.2);
    }
    // 2 to the power of 40 is 1099511627776, which does not fit into 32 bits, so the journal line
    // shows that the score stays a 64-bit value all the way.
    Ludovane::ReportScore(Text("board"), int64_t(1) << 40);
    ServiceSeconds(4.0);
    const std::vector<std::string> journal = Services::TakeJournal();
    EXPECT_EQ(journal, (std::vector<std::string>{
                           "GameCenter.ReportAchievement(achievement=\"b\", percent=\"100\")",
                           "GameCenter.ReportAchievement(achievement=\"c\", percent=\"50\")",
                           "GameCenter.ReportScore(leaderboard=\"board\", score=\"1099511627776\", context=\"0\")",
                       }));
    EXPECT_EQ(service->FindAchievementEntry(Text("c"))->Confirmed, 50.0f);
    EXPECT_EQ(service->FindLeaderboardEntry(Text("board"))->Confirmed, int64_t(1) << 40);
    Ludovane::ShowAchievements();
    Ludovane::ShowLeaderboard(nullptr);
    // The engine's social views, on the achievements page and the leaderboards page.
    std::vector<std::string> views;
    // The journal holds other calls too, so only the lines that present a view are kept, in the
    // order of the two calls above.
    for (const std::string& line : Services::TakeJournal())
        if (line.find("GameKit.PresentGameCenterView") != std::string::npos)
            views.push_back(line);
    EXPECT_EQ(views, (std::vector<std::string>{"GameKit.PresentGameCenterView(viewState=\"1\")",
                                               "GameKit.PresentGameCenterView(viewState=\"0\")"}));
}

TEST_F(AchievementsTest, FailedLoadsAndReportsComeBackToTheService)
{
    Services::GameCenterScript script;
    script.loadsFail = true;
    script.reportsFail = true;
    Services::SetGameCenterScript(script);
    Ref<Game::Levels::GameServicesBinding> service = StartPlatformService({"a"});
    ServiceSeconds(1.0);
    EXPECT_TRUE(service->get_IsAuthenticated());
    // The sign-in stands although the load failed. The two are separate flags, and a failed load
    // must not pass for an empty list.
    EXPECT_FALSE(service->StatesLoaded);
    EXPECT_EQ(Ludovane::ReportScore(Text("board"), 4), kStatusAccepted);
    ServiceFrame();
    // The first answer was "accepted" because the report did go out. The failure arrives a frame
    // later and makes the score pending again.
    EXPECT_EQ(service->FindLeaderboardEntry(Text("board"))->Pending, 4) << "a failed score waits again";
    EXPECT_NE(TakeLog().find("the achievement states could not be loaded"), std::string::npos);
}

// The inert back end passes its platform's results on as they are: a delivered achievement is
// confirmed, a failed one waits again; the unavailable one never starts.
TEST_F(AchievementsTest, InertResultsReachTheServiceAndTheUnavailableBackEndNeverStarts)
{
    Ref<ME::GameObject> object = MakeGameObject("Inert");
    Ref<Game::Online::LudovaneInertBackend> inert = AddScript<Game::Online::LudovaneInertBackend>(object);
    Ref<SwitchedService> service = AddScript<SwitchedService>(object);
    const char* key = Game::Online::LudovaneInertBackend::kPlatformKey;
    AddEntries<LudovaneAchievement>(service->Achievements, key, {"a", "b"});
    AddEntries<LudovaneLeaderboard>(service->Leaderboards, key, {"board"});
    service->DoSignIn();
    inert->HandleAuthentication(true);
    EXPECT_TRUE(service->get_IsAuthenticated());
    // An empty list is enough to mark the states as loaded, after which reports go straight to the
    // back end.
    service->HandleStatesLoaded(Game::Online::LudovaneStateList::New());
    EXPECT_EQ(service->DoReportAchievementProgress(Text("a"), 80.0f), kStatusAccepted);
    EXPECT_EQ(service->DoReportAchievementProgress(Text("b"), 60.0f), kStatusAccepted);
    inert->HandleAchievementResult(Text("a"), true);
    inert->HandleAchievementResult(Text("b"), false);
    EXPECT_EQ(service->FindAchievementEntry(Text("a"))->Confirmed, 80.0f);
    // A confirmed entry has nothing left to send, while the failed "b" keeps its 60 for the next
    // flush.
    EXPECT_EQ(service->FindAchievementEntry(Text("a"))->Pending, -1.0f);
    EXPECT_EQ(service->FindAchievementEntry(Text("b"))->Pending, 60.0f);
    inert->HandleAuthentication(false);
    EXPECT_FALSE(service->get_IsAuthenticated());
    ME::Object::ObjectDestroyImmediateOneArg(Ref<ME::Object>(object.Get()));

    Ref<ME::GameObject> other = MakeGameObject("Unavailable");
    AddScript<Game::Online::LudovaneUnavailableBackend>(other);
    Ref<SwitchedService> lone = AddScript<SwitchedService>(other);
    EXPECT_EQ(lone->StartBackend(), kStatusNoBackend);
    EXPECT_FALSE(lone->get_IsStarted());
    // The unavailable back end is no refused start: the flag stays clear, the back end remains
    // set, and its info tells the reason.
    EXPECT_FALSE(lone->StartRefused);
    EXPECT_TRUE(lone->get_Backend()->GetInfo()->Unavailable);
}

// --- The binding's list forms ---------------------------------------------------------------------

TEST(GameCenterRecordsTest, ListsReadWholeOrNotAtAll)
{
    std::vector<Game::Online::GameCenterStateLine> states;
    std::string error;
    ASSERT_TRUE(Game::Online::ParseGameCenterStates("a\t1\t12.5\nb\t0\t30\n", states, error)) << error;
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[0].completed);
    EXPECT_EQ(states[1].percent, 30.0);
    // Empty text is a valid list of no entries, so it also clears the two states read before.
    EXPECT_TRUE(Game::Online::ParseGameCenterStates("", states, error));
    EXPECT_TRUE(states.empty());
    const std::string longId(Game::Online::kMaxGameCenterIdBytes + 1, 'x');
    std::string tooMany;
    // The loop runs up to and including the limit, which gives one record too many.
    for (size_t i = 0; i <= Game::Online::kMaxGameCenterRecords; ++i)
        tooMany += "a\t0\t1\n";
    // In order: a flag other than 0 or 1, a field missing, a field too many, an empty id, a
    // percent that is not a number, text after the number, a blank line, an id one byte too long,
    // and too many records.
    for (const std::string& bad : {std::string("a\t2\t1\n"), std::string("a\t0\n"), std::string("a\t0\t1\tx\n"),
                                   std::string("\t0\t1\n"), std::string("a\t0\tnan\n"), std::string("a\t0\t1x\n"),
                                   std::string("a\t0\t1\n\n"), longId + "\t0\t1\n", tooMany})
    {
        // Seeds the output with one entry before each bad text. A parser that cleared or filled
        // the list while reading would change the count.
        states = {{"kept"}};
        EXPECT_FALSE(Game::Online::ParseGameCenterStates(bad, states, error)) << bad.substr(0, 40);
        EXPECT_EQ(states.size(), 1u) << "a refused list leaves what was there";
    }
    std::vector<Game::Online::GameCenterDescriptionLine> descriptions;
    EXPECT_TRUE(Game::Online::ParseGameCenterDescriptions(
        Services::FormatGameCenterDescriptions({{"x\ty", -9223372036854775807 - 1, true}}), descriptions, error));
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(descriptions[0].id, "x y");
    EXPECT_EQ(descriptions[0].points, -9223372036854775807 - 1);
    // Twenty digits exceed the 64-bit range, so the list is refused instead of being wrapped or
    // cut to the limit.
    EXPECT_FALSE(Game::Online::ParseGameCenterDescriptions("a\t99999999999999999999\t0\n", descriptions, error));
}

// --- The achievement checks -----------------------------------------------------------------------

class AchievementChecksTest : public AchievementsTest
{
protected:
    // The checks on a parked object, their sources set by hand; the service notes what it sends.
    void SetUp() override
    {
        AchievementsTest::SetUp();
        StartNotingService();
        using namespace Game::Online::AchievementIds;
        // These join "a" and "b" from StartNotingService. A check can only be observed if its id
        // has an entry, as the service refuses unknown ids.
        AddEntries<LudovaneAchievement>(m_Service->Achievements, Game::Online::LudovaneBackend::kPlatformKey,
                                        {kHighValue, kFirstCategoryCount, kSecondCategoryCount, kLevelsCompleted,
                                         kStatistic1, kStatistic2, kStatistic3, kStatistic4, kStatistic5, kPlayTime});
        SignInWithStates(0.0f);
        Ref<ME::GameObject> shelf = MakeGameObject("Shelf");
        // The object stays inactive, so no frame runs the reporter's Update. The tests call it
        // themselves and know exactly how often it ran.
        shelf->SetActive(false);
        m_Reporter = AddScript<Game::Online::AchievementReporter>(shelf);
        m_Noting->Take();
    }

    Ref<Game::Online::AchievementReporter> m_Reporter;
};

TEST_F(AchievementChecksTest, ResultEventsReportAtTheirThresholds)
{
    using namespace Game::Online::AchievementIds;
    m_Reporter->OnValue(6.9f);
    // The threshold is inclusive: 6.9 sends nothing, 7.0 reports the full hundred at once.
    EXPECT_EQ(m_Noting->Take(), "");
    m_Reporter->OnValue(7.0f);
    EXPECT_EQ(m_Noting->Take(), std::string("achievement ") + kHighValue + " 100\n");
    // Without a current level the counts report nothing.
    m_Reporter->OnCount(10);
    EXPECT_EQ(m_Noting->Take(), "");

    Ref<FixedLevel> level = AddScript<FixedLevel>(m_Reporter->get_gameObject());
    m_Reporter->CurrentLevelSource = SR::RefCast<Game::CurrentLevelSource>(Ref<System::Object>(level.Get()));
    const struct
    {
        const char* level;
        int32_t count;
        const char* sent;
    } cases[] = {{kFirstCategory, 4, nullptr},
                 {kSecondCategory, 3, nullptr},
                 {"2-1", 9, nullptr},
                 {kSecondCategory, 4, kSecondCategoryCount},
                 {kFirstCategory, 5, kFirstCategoryCount}};
    for (const auto& c : cases)
    {
        level->SetLevel(c.level);
        m_Reporter->OnCount(c.count);
        EXPECT_EQ(m_Noting->Take(), c.sent ? std::string("achievement ") + c.sent + " 100\n" : "")
            << c.level << " " << c.count;
    }
}

TEST_F(AchievementChecksTest, StatisticsReportOnceSubscribedOnTheFirstReadyFrame)
{
    using namespace Game::Online::AchievementIds;
    using Duration = Game::Persistence::DurationValue;
    Ref<ME::GameObject> shelf = m_Reporter->get_gameObject();
    Ref<Game::Persistence::PlayerProfile> profile = AddScript<Game::Persistence::PlayerProfile>(shelf);
    Ref<Game::Levels::PlayerStatistics> statistics =
        SR::New<Game::Levels::PlayerStatistics>(SR::New<Game::Persistence::StatisticsRecord>());
    profile->set_Statistics(statistics);
    m_Reporter->Statistics = profile;
    // 600 is above the threshold of 500, but nobody listens yet. The first case below also shows
    // that it is not reported afterwards: subscribing does not look at values that were set
    // before.
    statistics->SetStat1(600);
    EXPECT_EQ(m_Noting->Take(), "") << "not subscribed before its frame";
    m_Reporter->Update();
    m_Reporter->Update();
    const struct
    {
        // A plain function pointer is enough since the lambdas capture nothing. The flag chooses
        // between the threshold itself and a value just short of it.
        void (*set)(Game::Levels::PlayerStatistics*, bool reach);
        const char* id;
    } cases[] = {
        {[](Game::Levels::PlayerStatistics* s, bool r) { s->SetStat1(r ? 500 : 499); }, kStatistic1},
        {[](Game::Levels::PlayerStatistics* s, bool r) { s->SetStat2(r ? 250 : 249); }, kStatistic2},
        {[](Game::Levels::PlayerStatistics* s, bool r) { s->SetStat3(r ? 250 : 249); }, kStatistic3},
        {[](Game::Levels::PlayerStatistics* s, bool r) { s->SetStat4(r ? 1000000 : 999999); }, kStatistic4},
        {[](Game::Levels::PlayerStatistics* s, bool r) { s->SetStat5(r ? 250 : 249); }, kStatistic5},
        {[](Game::Levels::PlayerStatistics* s, bool r) {
             // The flight time is kept in ticks: one full hour reaches the goal, 59 minutes do
             // not.
             s->SetAirTime(Duration{r ? Duration::kTicksPerHour : 59 * Duration::kTicksPerMinute});
         },
         kPlayTime},
    };
    for (const auto& c : cases)
    {
        c.set(statistics.Get(), false);
        EXPECT_EQ(m_Noting->Take(), "") << c.id;
        c.set(statistics.Get(), true);
        // Setting the reached value again must not produce a second line, so exactly one is
        // expected for the two calls.
        c.set(statistics.Get(), true);
        EXPECT_EQ(m_Noting->Take(), std::string("achievement ") + c.id + " 100\n");
    }
}

TEST_F(AchievementChecksTest, FractionsAreClampedToPercents)
{
    const struct
    {
        float fraction;
        const char* sent;
    } cases[] = {{1.5f, "100"}, {-0.5f, "0"}, {0.25f, "25"}};
    const char* id = Game::Online::AchievementIds::kStatistic3;
    for (const auto& c : cases)
    {
        // Both values go back to none before each case. Otherwise 0 and 25 would be no rise after
        // the 100 of the first case and would never be sent.
        m_Service->FindAchievementEntry(Text(id))->Confirmed = -1.0f;
        m_Service->FindAchievementEntry(Text(id))->Sent = -1.0f;
        EXPECT_EQ(Game::Online::AchievementReporter::ReportProgress(Text(id), c.fraction), kStatusAccepted);
        EXPECT_EQ(m_Noting->Take(), std::string("achievement ") + id + " " + c.sent + "\n") << c.fraction;
    }
}

TEST_F(AchievementChecksTest, TwentyFiveCompletedLevelsReportEveryFrameAndAreSentOnce)
{
    Ref<ME::GameObject> levelsObject = MakeGameObject("Levels");
    levelsObject->SetActive(false);
    // On an inactive object the registry does not fill itself from its tables, so the level list
    // holds just what the test puts in.
    Ref<Game::LevelRegistry> registry = AddScript<Game::LevelRegistry>(levelsObject);
    registry->set_IsReady(true);
    Ref<Game::LevelRegistry::LevelList> levels = registry->get_Levels();
    ASSERT_FALSE(levels.IsNull());
    for (int i = 0; i < 24; ++i)
    {
        Ref<Game::LevelRecord> level = SR::New<Game::LevelRecord>();
        level->progress = SR::New<Game::Persistence::LevelRecord>();
        level->progress->flag = true;
        levels->Add(level);
    }
    m_Reporter->Progress = registry;
    m_Reporter->Update();
    // 24 completed levels are one short of the goal, and no partial progress is reported.
    EXPECT_EQ(m_Noting->Take(), "");
    (*levels)[0]->progress->flag = false;
    Ref<Game::LevelRecord> more = SR::New<Game::LevelRecord>();
    more->progress = SR::New<Game::Persistence::LevelRecord>();
    more->progress->flag = true;
    levels->Add(more);
    Ref<Game::LevelRecord> last = SR::New<Game::LevelRecord>();
    last->progress = SR::New<Game::Persistence::LevelRecord>();
    last->progress->flag = true;
    levels->Add(last);
    // The first level was set back and two completed ones were added, so 26 levels are listed and
    // 23 + 2 = 25 count. The sum goes by the flag and not by the length of the list.
    EXPECT_EQ(Game::LevelProgress::SumCompleted(levels), 25);
    for (int i = 0; i < 5; ++i)
        m_Reporter->Update();
    // The reporter runs five times, but the service sees no rise after the first report, so one
    // line is all that leaves.
    EXPECT_EQ(m_Noting->Take(),
              std::string("achievement ") + Game::Online::AchievementIds::kLevelsCompleted + " 100\n");
}

// The service holds a description of every achievement the game's checks report, and of no other:
// each is shown under a title of its own, never its id.
TEST(AchievementTable, TheServiceDescribesEveryAchievementTheGameReports)
{
    namespace Ids = Game::Online::AchievementIds;
    // When a check gains or loses an achievement, this set has to change together with both
    // description tables, or one of the two comparisons fails.
    const std::set<std::string> reported = {Ids::kHighValue,       Ids::kFirstCategoryCount, Ids::kSecondCategoryCount,
                                            Ids::kLevelsCompleted, Ids::kStatistic1,         Ids::kStatistic2,
                                            Ids::kStatistic3,      Ids::kStatistic4,         Ids::kStatistic5,
                                            Ids::kPlayTime};
    std::set<std::string> described;
    for (const Mirel::Services::GameKitDescription& description : Mirel::Services::AppAchievementDescriptions())
        described.insert(description.id);
    EXPECT_EQ(described, reported);
    std::set<std::string> bound;
    // The second table feeds the binding, so it is compared on its own. Agreement of the first one
    // says nothing about it.
    for (const Mirel::Services::GameCenterDescription& description : Mirel::Services::AppGameCenterDescriptions())
        bound.insert(description.id);
    EXPECT_EQ(bound, reported);
}

} // namespace achievements_test
