// The ad-when-ready trigger on the framework's headless engine: its routine stepped by hand to
// count tests and waits, and run by the framework; the recording providers' trace shows which
// request reached them.
#include "Game/Framework/Components/GameStateFlags.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Online/Ads/AdWhenReadyTrigger.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Online/AdTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Coroutine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ad_when_ready_test
{
namespace ME = MirelEngine;
using Game::Online::AdScheduler;
using Game::Online::AdWhenReadyTrigger;
using Mirel::ScriptRuntime::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Counts matches that do not overlap, because the search resumes after the whole match: "aa"
// occurs twice in "aaaa". The part must not be empty, or the position would never advance.
int Count(const std::string& text, const std::string& part)
{
    int found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++found;
    return found;
}

// Each test starts with a host object carrying the gate flags, an empty trace and an emptied log.
// There is no scheduler until the test calls MakeScheduler, which is how it decides when the
// trigger can succeed.
class AdWhenReadyTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("AdTests.dll", &ad_test::RegisterAdTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The trace is static and outlives a test, so lines left by the previous one are dropped
        // here.
        ad_test::TakeTrace();
        m_Host = MakeGameObject("Host");
        m_Gate = AddScript<Tarnwell::GameStateFlags>(m_Host);
        TakeLog();
    }

    void Wait() { m_Frames.Frame(0.15); }
    void Waits(int count)
    {
        for (int i = 0; i < count; ++i)
            Wait();
    }

    // The scheduler with a standard provider "s" for type 2 and a removal-exempt one "x".
    void MakeScheduler()
    {
        Ref<ME::GameObject> object = MakeGameObject("Ads");
        // Kept inactive while it is set up, so that fallbackMode is already in place when the
        // object is activated.
        object->SetActive(false);
        Ref<AdScheduler> scheduler = AddScript<AdScheduler>(object);
        scheduler->fallbackMode = 0;
        object->SetActive(true);
        for (const auto& [label, role] : {std::pair{"s", 2}, std::pair{"x", 10}})
        {
            Ref<ad_test::RecordingAdProvider> provider = AddScript<ad_test::RecordingAdProvider>(MakeGameObject(label));
            provider->label = Text(label);
            // Entry 2 matches the adType the triggers use. The placement repeats the label, so a
            // show by the standard provider reads "s show s-2".
            provider->GetConfig(2)->placement = Text((std::string(label) + "-2").c_str());
            scheduler->RegisterProvider(role, Ref<ME::Component>(provider.Get()));
        }
        // Whatever the providers recorded while being set up is discarded, leaving only the calls
        // a trigger causes.
        ad_test::TakeTrace();
    }

    // The trigger sits below the host that carries the gate flags. Its fields are set while it is
    // inactive because activation starts the routine: with a scheduler present, the show is
    // already in the trace when this returns.
    Ref<AdWhenReadyTrigger> MakeTrigger(bool selection = false, bool requireGate = false)
    {
        Ref<ME::GameObject> object = MakeGameObject("Trigger", m_Host);
        object->SetActive(false);
        Ref<AdWhenReadyTrigger> trigger = AddScript<AdWhenReadyTrigger>(object);
        trigger->adType = 2;
        trigger->useSelectionPath = selection;
        trigger->requireGate = requireGate;
        object->SetActive(true);
        return trigger;
    }

    // The shows the providers saw.
    static std::vector<std::string> Shows()
    {
        // Takes the whole trace, so other operations are discarded and a second call sees only
        // newer shows. The spaces around the searched word keep "showRewarded" and "showBanner"
        // out.
        std::vector<std::string> shows;
        for (const std::string& line : ad_test::TakeTrace())
            if (line.find(" show ") != std::string::npos)
                shows.push_back(line);
        return shows;
    }

    Ref<ME::GameObject> m_Host;
    Ref<Tarnwell::GameStateFlags> m_Gate;
};

// The declaration's routine stepped by hand on an inactive trigger (the framework never runs it):
// after its dependency set, each step is one availability test, followed by a 0.1 s wait while
// the scheduler is missing. The scheduler appears before the given test (-1: never).
TEST_F(AdWhenReadyTest, TestsAtMostAHundredAndOneTimesAndWarnsOnceAfterTheLastWait)
{
    struct Case
    {
        int readyAtTest;
        int waits;
        bool shown;
    };
    // Test n comes after n - 1 waits: ready at test 4 means three waits, then the show. Without a
    // scheduler all 101 tests fail, and the last is still followed by a wait before the warning.
    const Case cases[] = {{1, 0, true}, {4, 3, true}, {101, 100, true}, {-1, 101, false}};
    bool first = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.readyAtTest);
        // A fresh engine per case: no scheduler and no trigger of the last one.
        if (!first)
        {
            // The test framework runs these only around the whole test body, so the loop calls
            // them between cases. The first case uses the set-up already done, and the last is
            // torn down by the framework.
            TearDown();
            SetUp();
        }
        first = false;
        Ref<ME::GameObject> object = MakeGameObject("Trigger", m_Host);
        object->SetActive(false);
        Ref<AdWhenReadyTrigger> trigger = AddScript<AdWhenReadyTrigger>(object);
        trigger->adType = 2;
        Ref<System::Collections::IEnumerator> routine =
            Mirel::ScriptRuntime::GetObjectEnumerator(Ref<System::Object>(trigger->DeclareDependencies().GetObject()));
        ASSERT_FALSE(routine.IsNull());
        // This step is taken outside the loop because it is neither an availability test nor a
        // wait, and gateService is filled by the time it returns.
        ASSERT_TRUE(routine->MoveNext()) << "the dependency set";
        EXPECT_EQ(trigger->gateService.Get(), m_Gate.Get());
        int waits = 0;
        // The bound lies well above the 101 expected waits, so a routine that never ends fails the
        // count below instead of hanging.
        for (int test = 1; test <= 200; ++test)
        {
            if (test == c.readyAtTest)
                MakeScheduler();
            if (!routine->MoveNext())
                break;
            Ref<System::Object> step = routine->get_Current();
            ASSERT_FALSE(Mirel::ScriptRuntime::RefCast<ME::WaitForSeconds>(step).IsNull());
            ++waits;
        }
        EXPECT_EQ(waits, c.waits);
        const std::string log = TakeLog();
        EXPECT_EQ(Count(log, AdWhenReadyTrigger::kGaveUpWarning), c.shown ? 0 : 1);
        EXPECT_EQ(Count(log, AdWhenReadyTrigger::kShowingPrefix), c.shown ? 1 : 0);
        EXPECT_EQ(Shows().size(), c.shown ? 1u : 0u);
    }
}

// Driven by the framework on frames of 0.15 s: each wait ends in the next frame.
TEST_F(AdWhenReadyTest, TheFrameworkRunsTheRoutineUntilTheSchedulerIsReady)
{
    MakeTrigger();
    // Twenty waits stay far below the limit of 101, so the routine is still polling when the
    // scheduler appears.
    Waits(20);
    EXPECT_TRUE(Shows().empty());
    MakeScheduler();
    Waits(1);
    EXPECT_EQ(Shows(), std::vector<std::string>{"s show s-2"});
    // More frames than a routine still polling would need to give up, so no warning and no second
    // show mean it ended with the first.
    Waits(200);
    const std::string log = TakeLog();
    EXPECT_EQ(Count(log, AdWhenReadyTrigger::kGaveUpWarning), 0);
    EXPECT_EQ(Count(log, AdWhenReadyTrigger::kShowingPrefix), 1);
    EXPECT_TRUE(Shows().empty());
}

TEST_F(AdWhenReadyTest, ReadyAtOnceLogsOnceAndRequestsOnceWithoutWaiting)
{
    MakeScheduler();
    MakeTrigger();
    // No frame has run yet, so the log line and the show both come from the activation inside
    // MakeTrigger.
    const std::string log = TakeLog();
    EXPECT_EQ(Count(log, std::string(AdWhenReadyTrigger::kShowingPrefix) + "2"), 1) << log;
    EXPECT_EQ(Shows(), std::vector<std::string>{"s show s-2"});
    Waits(5);
    EXPECT_TRUE(Shows().empty());
    EXPECT_EQ(Count(TakeLog(), AdWhenReadyTrigger::kShowingPrefix), 0);
}

TEST_F(AdWhenReadyTest, TheSelectionPathAsksTheRemovalExemptProvidersOnly)
{
    MakeScheduler();
    // Both providers are registered for this request, and the missing "s" line shows that the
    // standard one was passed over.
    MakeTrigger(true);
    EXPECT_EQ(Shows(), std::vector<std::string>{"x show x-2"});
    TakeLog();
}

TEST_F(AdWhenReadyTest, AShutGateEndsTheRoutineSilentlyAndAnOpenOneShows)
{
    MakeScheduler();
    // The gate is required here but gateOpen has not been set, so the routine ends during
    // activation although the scheduler is ready.
    MakeTrigger(false, true);
    EXPECT_TRUE(Shows().empty());
    EXPECT_EQ(Count(TakeLog(), AdWhenReadyTrigger::kShowingPrefix), 0);
    m_Gate->gateOpen = true;
    Waits(3);
    EXPECT_TRUE(Shows().empty()) << "the routine ended; it does not wait for the gate";
    // Only a new trigger, with a routine of its own, reads the gate again and finds it open.
    MakeTrigger(false, true);
    EXPECT_EQ(Shows(), std::vector<std::string>{"s show s-2"});
    TakeLog();
}
} // namespace ad_when_ready_test
