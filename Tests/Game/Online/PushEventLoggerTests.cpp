// The push-notification facade's single instance and events, and the diagnostic logger that
// listens to them while enabled, on the framework's headless engine.

#include "Game/Online/PushEventLogger.h"
#include "Game/Online/PushNotificationFacade.h"
#include "Game/Online/PushNotificationSettings.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Online::PushEventLogger;
using Game::Online::PushNotificationFacade;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Counts matches that do not overlap, because the search resumes behind the match just found: "aa"
// occurs twice in "aaaa". The part must not be empty, since the search would then stay at the same
// place for ever.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class PushEventLoggerTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void TearDown() override
    {
        // Asking for the instance can itself make one, or answer null while the shutdown flag is
        // set; the liveness check covers the null. Destroying its game object keeps the facade
        // from being found by the next test.
        Ref<PushNotificationFacade> facade = PushNotificationFacade::get_Instance();
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(facade.Get())))
            ME::Object::DestroyImmediate(Ref<ME::Object>(facade->get_gameObject().Get()), false);
        // The flag is static and outlives the test. Left on, it would make get_Instance answer
        // null in the tests that follow.
        PushNotificationFacade::set_IsShuttingDown(false);
        FrameworkTest::TearDown();
    }
    // Each event once, with a text that names it.
    static void RaiseAll(const Ref<PushNotificationFacade>& facade)
    {
        facade->RaiseTokenReceived(Text("tok-1"));
        facade->RaiseNotificationReceived(Text("hello"));
        // The failure is raised last, so its text is the status a listening logger is left with.
        facade->RaiseRegistrationFailed(Text("no network"));
    }
};

TEST_F(PushEventLoggerTest, TheFacadeIsMadeOnceFoundAgainAndAbsentWhileShuttingDown)
{
    Ref<PushNotificationFacade> first = PushNotificationFacade::get_Instance();
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first->get_gameObject()->get_name()->ToUTF8(), PushNotificationFacade::kCreatedObjectName);
    // Compares the raw pointers: the second call must hand back the same object, not another with
    // the same name.
    EXPECT_EQ(PushNotificationFacade::get_Instance().Get(), first.Get());

    PushNotificationFacade::set_IsShuttingDown(true);
    // The facade made above has not been destroyed at this point, so the null comes from the flag
    // alone.
    EXPECT_TRUE(PushNotificationFacade::get_Instance().IsNull());
    PushNotificationFacade::set_IsShuttingDown(false);

    // The settings' off switch answers none as well.
    Game::Online::PushNotificationSettings::set_Disabled(true);
    EXPECT_TRUE(PushNotificationFacade::get_Instance().IsNull());
    Game::Online::PushNotificationSettings::set_Disabled(false);

    // Once the kept one is gone, the one in the scene serves.
    ME::Object::DestroyImmediate(Ref<ME::Object>(first->get_gameObject().Get()), false);
    Ref<PushNotificationFacade> placed = AddScript<PushNotificationFacade>(MakeGameObject("Placed"));
    EXPECT_EQ(PushNotificationFacade::get_Instance().Get(), placed.Get());
}

TEST_F(PushEventLoggerTest, EachEventLogsOneLineAndDisableThenEnableDoesNotDuplicate)
{
    Ref<PushNotificationFacade> facade = PushNotificationFacade::get_Instance();
    Ref<ME::GameObject> holder = MakeGameObject("Logger");
    Ref<PushEventLogger> logger = AddScript<PushEventLogger>(holder);
    EXPECT_EQ(logger->status->ToUTF8(), PushEventLogger::kDefaultStatus);

    // The second round runs after the disable and enable at the end of the first. If disabling
    // left the handlers subscribed, its counts would be 2 instead of 1.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // Empties the log, so that the counts cover this round's three events.
        TakeLog();
        RaiseAll(facade);
        const std::string log = TakeLog();
        // The token is masked to its last four characters: "tok-1" becomes "****ok-1". The next
        // check proves that the whole token appears nowhere in the log.
        EXPECT_EQ(CountOf(log, "Push token: ****ok-1"), 1u) << log;
        EXPECT_EQ(CountOf(log, "tok-1"), 0u) << log;
        EXPECT_EQ(CountOf(log, "Push notification received: hello"), 1u) << log;
        EXPECT_EQ(CountOf(log, "Push registration failed: no network"), 1u) << log;
        EXPECT_EQ(logger->status->ToUTF8(), "Push registration failed: no network");
        logger->set_enabled(false);
        logger->set_enabled(true);
    }

    // Disabled, it hears nothing and keeps its status.
    logger->set_enabled(false);
    TakeLog();
    facade->RaiseNotificationReceived(Text("later"));
    EXPECT_EQ(CountOf(TakeLog(), "later"), 0u);
    EXPECT_EQ(logger->status->ToUTF8(), "Push registration failed: no network");
}

TEST_F(PushEventLoggerTest, AnEnableWhileTheFacadeShutsDownSubscribesNothing)
{
    Ref<PushNotificationFacade> facade = PushNotificationFacade::get_Instance();
    Ref<ME::GameObject> holder = MakeGameObject("Logger");
    // With the holder inactive, adding the logger does not enable it yet. Its enable happens at
    // SetActive(true), inside the window where the facade counts as shutting down.
    holder->SetActive(false);
    Ref<PushEventLogger> logger = AddScript<PushEventLogger>(holder);
    PushNotificationFacade::set_IsShuttingDown(true);
    holder->SetActive(true);
    // Cleared before the events are raised, so the silence checked below comes from the missing
    // subscription and not from the flag.
    PushNotificationFacade::set_IsShuttingDown(false);
    TakeLog();
    RaiseAll(facade);
    // "Push " begins all three of the logger's lines, so one count covers the three events.
    EXPECT_EQ(CountOf(TakeLog(), "Push "), 0u);
    // A handler added twice is called twice; removing an absent one changes nothing.
    auto handler = PushNotificationFacade::TextHandler::Bind<&PushEventLogger::OnNotificationReceived>(logger);
    facade->remove_NotificationReceived(handler);
    facade->add_NotificationReceived(handler);
    facade->add_NotificationReceived(handler);
    facade->RaiseNotificationReceived(Text("twice"));
    // The logger never subscribed by itself here, so both lines come from the two handlers added
    // by hand.
    EXPECT_EQ(CountOf(TakeLog(), "twice"), 2u);
}

} // namespace
