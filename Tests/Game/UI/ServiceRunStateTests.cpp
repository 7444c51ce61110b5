/*
 * Takes a run state through starting, stopping, finishing and cancelling, with the test playing
 * the platform's part. A command on the run state goes to the facade, whose request delegates
 * write to m_Trace. The test answers with a named message to the facade's object, the facade
 * raises its event, and the run state changes and raises its own event, which writes to the same
 * trace. One string thus shows requests and events in their real order. MakeFacade() has to come
 * before MakeRunState(), because the run state connects to the facade when it is enabled.
 */
#include "Game/Framework/Components/ServiceFacade.h"
#include "Game/UI/ServiceRunState.h"
#include "ScriptAPI/Core/GameObject.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::ServiceFacade;

// The run state over a facade whose native side is the test: the four requests append to a
// trace, and the test sends the native answers as the named messages.
class ServiceRunStateTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    void MakeFacade(bool available)
    {
        m_FacadeObject = MakeGameObject("NativeService");
        m_Facade = AddScript<ServiceFacade>(m_FacadeObject);
        // Set before a run state exists, since that takes its copy of the flag on being enabled.
        m_Facade->isAvailable = available;
        // The lambdas copy this pointer to the fixture's member. Capturing the local by reference
        // would leave them with a dead variable once the function returns.
        std::string* trace = &m_Trace;
        m_Facade->startRequest = Tarnwell::ServiceRequest::FromLambda([trace] { *trace += "start;"; });
        m_Facade->stopRequest = Tarnwell::ServiceRequest::FromLambda([trace] { *trace += "stop;"; });
        m_Facade->thirdRequest = Tarnwell::ServiceRequest::FromLambda([trace] { *trace += "third;"; });
        m_Facade->repeatableRequest = Tarnwell::ServiceRequest::FromLambda([trace] { *trace += "repeat;"; });
    }
    Ref<Game::ServiceRunState> MakeRunState()
    {
        Ref<Game::ServiceRunState> runState = AddScript<Game::ServiceRunState>(MakeGameObject("RunState"));
        // Lets the run state finish starting before the handlers are attached, so the trace begins
        // with what the test itself causes.
        Frames(2);
        std::string* trace = &m_Trace;
        runState->add_Started(Game::ServiceEventHandler::FromLambda([trace] { *trace += "Started;"; }));
        runState->add_Stopped(Game::ServiceEventHandler::FromLambda([trace] { *trace += "Stopped;"; }));
        runState->add_Cancelled(Game::ServiceEventHandler::FromLambda([trace] { *trace += "Cancelled;"; }));
        return runState;
    }
    void Native(const char* message)
    {
        // RequireReceiver keeps a message that no script handles from passing unnoticed.
        m_FacadeObject->SendMessage(Ref<System::String>(System::String::New(message)),
                                    ME::SendMessageOptions::RequireReceiver);
    }
    // Reads and empties in one step, so each comparison covers just the steps since the previous
    // one.
    std::string TakeTrace() { return std::exchange(m_Trace, std::string()); }

    // Kept beside the facade because messages are sent to the object, not to the script.
    Ref<ME::GameObject> m_FacadeObject;
    Ref<ServiceFacade> m_Facade;
    std::string m_Trace;
};

TEST_F(ServiceRunStateTest, TheStateFollowsTheFacadesReportsAndStartIsRefusedOutsideIdle)
{
    MakeFacade(true);
    Ref<Game::ServiceRunState> runState = MakeRunState();
    EXPECT_TRUE(runState->IsAvailable());
    EXPECT_TRUE(runState->IsIdle());
    EXPECT_FALSE(runState->IsActive());

    runState->StartOperation();
    EXPECT_EQ(TakeTrace(), "start;");
    // The facade's answer, not the request, moves the state.
    EXPECT_TRUE(runState->IsIdle());
    Native(ServiceFacade::kStartedMessage);
    EXPECT_EQ(TakeTrace(), "Started;");
    EXPECT_EQ(runState->get_RunState(), Game::ServiceRunState::kRunning);
    EXPECT_TRUE(runState->IsActive());
    // Active and busy agree while running; the finish further down is where they part.
    EXPECT_TRUE(runState->IsBusy());

    // While running, and while stopping, a start requests nothing.
    runState->StartOperation();
    EXPECT_EQ(TakeTrace(), "");
    runState->StopOperation();
    EXPECT_EQ(TakeTrace(), "stop;");
    // A stop moves the state at once, without waiting for the native answer, unlike a start.
    EXPECT_TRUE(runState->IsStopping());
    runState->StartOperation();
    EXPECT_EQ(TakeTrace(), "");

    Native(ServiceFacade::kFinishedMessage);
    EXPECT_EQ(TakeTrace(), "Stopped;");
    EXPECT_TRUE(runState->IsIdle());
    EXPECT_FALSE(runState->IsBusy());
    // A finish leaves the active flag; only a cancellation clears it.
    EXPECT_TRUE(runState->IsActive());

    // No start was requested this time. The run state follows the facade's report even when it did
    // not ask for it.
    Native(ServiceFacade::kStartedMessage);
    Native(ServiceFacade::kCancelledMessage);
    // A cancellation raises its own event and no "Stopped;", so a listener that waits for the end
    // of an operation has to handle both.
    EXPECT_EQ(TakeTrace(), "Started;Cancelled;");
    EXPECT_TRUE(runState->IsIdle());
    EXPECT_FALSE(runState->IsActive());
}

TEST_F(ServiceRunStateTest, StopFromIdleStillRequestsAndTheNextFinishReturnsToIdle)
{
    MakeFacade(true);
    Ref<Game::ServiceRunState> runState = MakeRunState();
    // A stop is not refused when idle. It leaves the state at stopping, in which a start is
    // refused, until a finish arrives.
    runState->StopOperation();
    EXPECT_EQ(TakeTrace(), "stop;");
    EXPECT_EQ(runState->get_RunState(), Game::ServiceRunState::kStopping);
    Native(ServiceFacade::kFinishedMessage);
    EXPECT_EQ(TakeTrace(), "Stopped;");
    EXPECT_TRUE(runState->IsIdle());
}

TEST_F(ServiceRunStateTest, ARepeatableRequestWhileRunningIsQueuedAndIssuedAfterTheFinish)
{
    MakeFacade(true);
    Ref<Game::ServiceRunState> runState = MakeRunState();
    // Idle: issued at once.
    runState->RequestRepeatable();
    EXPECT_EQ(TakeTrace(), "repeat;");

    Native(ServiceFacade::kStartedMessage);
    // Drops "Started;", so that the next comparison shows the request alone.
    TakeTrace();
    runState->RequestRepeatable();
    EXPECT_EQ(TakeTrace(), "");
    // The waiting request is held by the facade, not by the run state.
    EXPECT_TRUE(m_Facade->get_IsQueued());
    Native(ServiceFacade::kFinishedMessage);
    // Listeners hear of the finish before the queued request goes out, so a handler of Stopped
    // runs ahead of the repeat.
    EXPECT_EQ(TakeTrace(), "Stopped;repeat;");
    EXPECT_FALSE(m_Facade->get_IsQueued());
    // Issued once: the next finish issues nothing.
    Native(ServiceFacade::kStartedMessage);
    Native(ServiceFacade::kFinishedMessage);
    EXPECT_EQ(TakeTrace(), "Started;Stopped;");

    // A cancellation drops what was queued.
    Native(ServiceFacade::kStartedMessage);
    runState->RequestRepeatable();
    // The queued request would show as "repeat;" after the later finish if the cancellation had
    // kept it.
    Native(ServiceFacade::kCancelledMessage);
    Native(ServiceFacade::kStartedMessage);
    Native(ServiceFacade::kFinishedMessage);
    EXPECT_EQ(TakeTrace(), "Started;Cancelled;Started;Stopped;");

    // Auto-repeat issues after every finish.
    m_Facade->autoRepeat = true;
    Native(ServiceFacade::kStartedMessage);
    Native(ServiceFacade::kFinishedMessage);
    EXPECT_EQ(TakeTrace(), "Started;Stopped;repeat;");

    runState->RequestThird();
    EXPECT_EQ(TakeTrace(), "third;");
    // Reaches none of the four request delegates, so the trace stays empty.
    runState->RequestFifth();
    EXPECT_EQ(TakeTrace(), "");
}

TEST_F(ServiceRunStateTest, EnablingCopiesAvailabilityAndDisablingStopsListening)
{
    MakeFacade(false);
    Ref<Game::ServiceRunState> runState = MakeRunState();
    EXPECT_FALSE(runState->IsAvailable());
    EXPECT_NE(TakeLog().find(Game::ServiceRunState::kEnabledLine), std::string::npos);
    // The live flag is asked anew; the copy is taken on enable only.
    m_Facade->isAvailable = true;
    EXPECT_TRUE(runState->IsAvailableNow());
    EXPECT_FALSE(runState->IsAvailable());
    // These two answer true although the copied availability is still false, so they cannot stand
    // in for it.
    EXPECT_TRUE(runState->IsEnabledOption());
    EXPECT_TRUE(runState->IsSupported());

    runState->set_enabled(false);
    Frames(1);
    EXPECT_FALSE(m_Facade->OperationStarted.HasSubscribers());
    EXPECT_FALSE(m_Facade->OperationFinished.HasSubscribers());
    EXPECT_FALSE(m_Facade->OperationCancelled.HasSubscribers());
    // The facade still receives the message, but nobody listens to its event, so neither the trace
    // nor the state changes.
    Native(ServiceFacade::kStartedMessage);
    EXPECT_EQ(TakeTrace(), "");
    EXPECT_TRUE(runState->IsIdle());

    // Enabled again, it listens once, not twice.
    runState->set_enabled(true);
    Frames(1);
    // Enabling took a fresh copy: false before, true now.
    EXPECT_TRUE(runState->IsAvailable());
    Native(ServiceFacade::kStartedMessage);
    EXPECT_EQ(TakeTrace(), "Started;");
}

TEST_F(ServiceRunStateTest, WithoutAFacadeEnablingDoesNothingAndCommandsAreIgnored)
{
    // A facade left from another test would be found by the run state and defeat this one.
    ASSERT_TRUE(ServiceFacade::GetExistingInstance().IsNull());
    Ref<Game::ServiceRunState> runState = MakeRunState();
    // Not even the line that normally reports enabling is logged.
    EXPECT_EQ(TakeLog(), "");
    runState->set_enabled(false);
    Frames(1);
    runState->set_enabled(true);
    Frames(1);
    EXPECT_EQ(TakeLog(), "");

    // Each command that needs the facade warns and changes nothing.
    runState->StartOperation();
    runState->StopOperation();
    runState->RequestThird();
    runState->RequestRepeatable();
    // The one query here that asks the facade: it warns and answers false. IsBusy() and IsIdle()
    // answer without it.
    EXPECT_FALSE(runState->IsAvailableNow());
    EXPECT_FALSE(runState->IsBusy());
    EXPECT_TRUE(runState->IsIdle());
    const std::string log = TakeLog();
    // Each warning is the common text followed directly by the name of the command, so the search
    // shows that every one of the five warned for itself.
    for (const char* command :
         {"StartOperation", "StopOperation", "RequestThird", "RequestRepeatable", "IsAvailableNow"})
        EXPECT_NE(log.find(std::string(Game::ServiceRunState::kNoFacadeWarning) + command), std::string::npos)
            << command << "\n"
            << log;
}

TEST_F(ServiceRunStateTest, TheFirstFacadeHoldsTheSlotUntilItIsDestroyed)
{
    MakeFacade(true);
    Ref<ServiceFacade> first = m_Facade;
    EXPECT_TRUE(ServiceFacade::GetExistingInstance().Get() == first.Get());
    EXPECT_EQ(m_FacadeObject->get_name()->ToUTF8(), ServiceFacade::kObjectName);
    Ref<ServiceFacade> second = AddScript<ServiceFacade>(MakeGameObject("Another"));
    EXPECT_TRUE(ServiceFacade::GetExistingInstance().Get() == first.Get());
    // The second facade is still alive, yet it does not move up: the slot is empty afterwards.
    ME::Object::DestroyImmediate(Ref<ME::Object>(first.Get()), false);
    EXPECT_TRUE(ServiceFacade::GetExistingInstance().IsNull());
    (void)second;
}

TEST_F(ServiceRunStateTest, TheNullControlAnswersFalseIgnoresCommandsAndKeepsSubscribers)
{
    Ref<Game::NullServiceControl> control = SR::New<Game::NullServiceControl>();
    // Callers hold the interface, so the calls below go through it, while the event fields are
    // read from the control itself.
    Ref<Game::IServiceControl> asInterface = SR::RefCast<Game::IServiceControl>(Ref<System::Object>(control.Get()));
    ASSERT_FALSE(asInterface.IsNull());
    using Query = bool (Game::IServiceControl::*)();
    // IsIdle() is false as well, so "not busy" does not mean "idle" for this control.
    for (Query query : {&Game::IServiceControl::IsSupported, &Game::IServiceControl::IsAvailable,
                        &Game::IServiceControl::IsAvailableNow, &Game::IServiceControl::IsEnabledOption,
                        &Game::IServiceControl::IsActive, &Game::IServiceControl::IsBusy,
                        &Game::IServiceControl::IsStopping, &Game::IServiceControl::IsIdle})
        EXPECT_FALSE((asInterface.Get()->*query)());
    asInterface->StartOperation();
    asInterface->StopOperation();
    asInterface->RequestThird();
    asInterface->RequestRepeatable();
    asInterface->RequestFifth();
    EXPECT_FALSE(asInterface->IsIdle());

    Ref<Game::ServiceEventHandler> handler = Game::ServiceEventHandler::FromLambda([] {});
    asInterface->add_Started(handler);
    asInterface->add_Cancelled(handler);
    EXPECT_TRUE(control->Started.HasSubscribers());
    EXPECT_TRUE(control->Cancelled.HasSubscribers());
    // Nobody subscribed to this one, which shows that each event keeps its own list.
    EXPECT_FALSE(control->Stopped.HasSubscribers());
    // The same handler is on two events; removing it from one leaves the other alone.
    asInterface->remove_Started(handler);
    EXPECT_FALSE(control->Started.HasSubscribers());
    EXPECT_TRUE(control->Cancelled.HasSubscribers());
}

} // namespace
