/*
 * Defines the recording scripts' methods and checks how injection drives a behaviour: it declares
 * dependencies, waits for them, is enabled, refreshes when an observed source changes and is
 * released in the end. The scripts write the hooks they hear to one shared list, which tests
 * compare line by line, so order and number are checked together. Waiter and Client read static
 * fields that a test has to set before adding the script, because outside a batch the declaration
 * runs inside the adding call. SetUp resets those fields, the list and the log.
 */
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Injection/ServiceRegistry.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/InjectionTestScripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace injection_test
{
namespace SR = Mirel::ScriptRuntime;
using Tarnwell::OperationState;

// Built at first use, so it does not depend on the order in which static objects are initialised.
// The reference lets the tests clear and compare the same list the scripts write to.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

void Hear(const InjectableBehaviour* who, const std::string& what)
{
    // The line begins with the class name, not the game object's name, so two behaviours of one
    // class write identical lines.
    Heard().push_back(std::string(who->GetRuntimeClass()->name) + " " + what);
}

Ref<DependencySet> Waiter::DeclareDependencies()
{
    // The static flag makes every Waiter throw, the object name only that one, which lets a single
    // batch hold a failing and a working Waiter. The raise comes before Hear, so a failed
    // declaration leaves no "declare" line.
    if (s_Throw || get_gameObject()->get_name()->ToUTF8() == "Thrower")
        SR::Raise<System::InvalidCastException>();
    Hear(this, "declare");
    // Without an operation there is nothing to wait for, and the injection can complete at once.
    return s_Next.IsNull() ? Empty() : Combine1(AsDependency(s_Next));
}

Ref<DependencySet> Client::DeclareDependencies()
{
    // The last argument of the OtherService lookup makes it optional, so its absence is not
    // logged. The Service lookup leaves that argument at its default, and its absence is.
    return Combine3(Empty(), Inject<Service>(this, service, s_Name, s_FromParent),
                    Inject<OtherService>(this, other, nullptr, false, false));
}

void Client::OnDependenciesReleasing()
{
    Hear(this, std::string("releasing service=") + (DidChange(service) ? "1" : "0"));
}

void Client::OnDependenciesChanged()
{
    Hear(this, std::string("changed service=") + (DidChange(service) ? "1" : "0") +
                   " other=" + (DidChange(other) ? "1" : "0"));
}

Ref<DependencySet> Observer::DeclareDependencies()
{
    auto name = [](const char* text) { return Ref<System::String>(System::String::New(text)); };
    return Combine4(Empty(), Inject<Service>(this, a, name("a")), Inject<Service>(this, b, name("b")),
                    Inject<Service>(this, c, name("c")));
}

void Observer::Report(const char* hook)
{
    // Each source has a fixed position, with a dash if it did not change: changes of a and b alone
    // give "ab-".
    Hear(this, std::string(hook) + " " + (DidChange(a) ? "a" : "-") + (DidChange(b) ? "b" : "-") +
                   (DidChange(c) ? "c" : "-"));
}

Ref<DependencySet> WideObserver::DeclareDependencies()
{
    auto name = [](const char* text) { return Ref<System::String>(System::String::New(text)); };
    return Combine7(Empty(), Inject<Service>(this, s0, name("s0")), Inject<Service>(this, s1, name("s1")),
                    Inject<Service>(this, s2, name("s2")), Inject<Service>(this, s3, name("s3")),
                    Inject<Service>(this, s4, name("s4")), Inject<Service>(this, s5, name("s5")));
}

// Writes each changed source as its digit at its own place, so changes of s1 and s5 give "-1---5".
// A source mistaken for another shows up as a wrong digit, not just a wrong count.
void WideObserver::Report(const char* hook)
{
    std::string changed;
    const Ref<Service>* sources[] = {&s0, &s1, &s2, &s3, &s4, &s5};
    for (int i = 0; i < 6; ++i)
        changed += DidChange(*sources[i]) ? char('0' + i) : '-';
    Hear(this, std::string(hook) + " " + changed);
}

namespace
{
using framework_test::FrameworkTest;
using routine_test::RaisedClass;
using Tarnwell::DeferredCallQueue;
using Tarnwell::InjectionManager;
using Tarnwell::NestingCounter;
using Tarnwell::ServiceRegistry;

// Handed to OpenAssemblies as the callback that fills the image of the suite's own assembly. A
// script class added to the header needs its line here as well.
void RegisterInjectionTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Service>(image);
    SR::RegisterClass<DerivedService>(image);
    SR::RegisterClass<OtherService>(image);
    SR::RegisterClass<Waiter>(image);
    SR::RegisterClass<Client>(image);
    SR::RegisterClass<Dependant>(image);
    SR::RegisterClass<LoneDependant>(image);
    SR::RegisterClass<Observer>(image);
    SR::RegisterClass<WideObserver>(image);
    SR::RegisterClass<OptionalService>(image);
    SR::RegisterClass<OptionalClient>(image);
}

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class InjectionTest : public FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("InjectionTests.dll", &RegisterInjectionTestClasses);
        // The tests also use ManualOperation and Host, which come from the routine tests' scripts.
        routine_test::OpenRoutineTestAssembly();
    }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The list and the static fields outlive a test: an s_Next left over would make the next
        // Waiter wait for an operation that belongs to an earlier test.
        Heard().clear();
        Waiter::s_Next = nullptr;
        Waiter::s_Throw = false;
        Client::s_Name = nullptr;
        Client::s_FromParent = false;
        // Taking the log empties it, so a later TakeLog gives only what the test itself caused.
        TakeLog();
    }
    void TearDown() override
    {
        // Whatever a test left queued must not run in the next one, and the persistent objects the
        // framework made go with the test: the next one makes them again.
        FrameworkTest::TearDown();
        // Checked only after the base class has torn down, since a host that outlived this point
        // would carry its state into the next test.
        EXPECT_TRUE(InjectionManager::GetHost().IsNull());
        EXPECT_FALSE(DeferredCallQueue::IsInstalled());
    }

    template <class T>
    Ref<T> Add(const char* name, const Ref<MirelEngine::GameObject>& parent = nullptr)
    {
        return AddScript<T>(MakeGameObject(name, parent));
    }
};

TEST_F(InjectionTest, ABehaviourWithOnlyCompletedDependenciesIsEnabledAndRefreshedInsideItsInjection)
{
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Ref<Service> service = AddScript<Service>(root);
    Ref<Client> client = Add<Client>("Client", root);

    EXPECT_EQ(client->GetInjectionState(), static_cast<int32_t>(OperationState::Completed));
    EXPECT_TRUE(client->get_enabled());
    EXPECT_TRUE(client->IsEnableStepDone());
    EXPECT_EQ(client->service.Get(), service.Get());
    // Depth counts game objects from the top: the script on Root has 1 and the one on its child
    // has 2.
    EXPECT_EQ(client->GetDepth(), 2);
    EXPECT_EQ(service->GetDepth(), 1);
    // The enable hook first, then every present dependency counts as changed.
    std::vector<std::string> clientLines;
    // The Service on Root writes its own "enable" to the same list, so only the Client's lines are
    // kept for the comparison.
    for (const std::string& line : Heard())
        if (line.rfind("Client", 0) == 0)
            clientLines.push_back(line);
    // other=1 appears although no OtherService was added, so a 1 in this first refresh does not
    // prove that the source exists.
    EXPECT_EQ(clientLines, (std::vector<std::string>{"Client enable", "Client changed service=1 other=1"}));
    // The optional OtherService is missing without a word; the service is observed.
    EXPECT_EQ(TakeLog(), "");
    ASSERT_FALSE(client->GetObservedSources().IsNull());
    EXPECT_EQ(client->GetObservedSources()->Count(), 1);
    EXPECT_FALSE(InjectionManager::GetHost().IsNull());
}

TEST_F(InjectionTest, AMissingRequiredDependencyIsReportedInItsShortOrLongFormAndTheBehaviourStillEnabled)
{
    Ref<Client> unnamed = Add<Client>("Lonely");
    EXPECT_TRUE(unnamed->get_enabled());
    EXPECT_TRUE(unnamed->service.IsNull());
    const std::string shortForm = TakeLog();
    EXPECT_NE(shortForm.find("Missing dependency"), std::string::npos) << shortForm;
    EXPECT_NE(shortForm.find("Lonely"), std::string::npos) << shortForm;
    // No name was asked for, so the short message must not contain the word "named".
    EXPECT_EQ(shortForm.find("named"), std::string::npos) << shortForm;

    // The declaration reads the name inside Add, so it has to be set first.
    Client::s_Name = Text("radio");
    Ref<Client> named = Add<Client>("Seeker");
    EXPECT_TRUE(named->get_enabled());
    const std::string longForm = TakeLog();
    EXPECT_NE(longForm.find("named \"radio\""), std::string::npos) << longForm;
    EXPECT_NE(longForm.find("Seeker"), std::string::npos) << longForm;
}

TEST_F(InjectionTest, ADependantOfARunningDependencyWaitsDisabledAndFailsWithIt)
{
    for (OperationState end : {OperationState::Completed, OperationState::Failed})
    {
        Ref<routine_test::ManualOperation> operation = routine_test::ManualOperation::Make();
        Waiter::s_Next = Ref<Tarnwell::IOperation>(operation.Get());
        Ref<Waiter> waiter = Add<Waiter>("Waiter");
        int told = 0;
        // Added once the Waiter is already running, so the count covers only the change that ends
        // it.
        waiter->AddStateListener(Tarnwell::FinishedHandler::FromLambda([&told](Ref<Tarnwell::IOperation>) { ++told; }));
        EXPECT_EQ(waiter->GetInjectionState(), static_cast<int32_t>(OperationState::Running));
        EXPECT_FALSE(waiter->get_enabled());

        // Ending the operation finishes the Waiter within this call; no frame is run before the
        // checks.
        operation->End(end);
        EXPECT_EQ(waiter->get_State(), end);
        EXPECT_EQ(waiter->get_enabled(), end == OperationState::Completed);
        EXPECT_EQ(told, 1);
        const std::string log = TakeLog();
        // Comparing two truth values covers both rounds: the log must be empty after success and
        // must hold something after failure.
        EXPECT_EQ(log.empty(), end == OperationState::Completed) << log;
    }
}

TEST_F(InjectionTest, DependantsOfABehaviourThatFailsFailWithItAndNameIt)
{
    Ref<routine_test::ManualOperation> operation = routine_test::ManualOperation::Make();
    Waiter::s_Next = Ref<Tarnwell::IOperation>(operation.Get());
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Ref<Waiter> waiter = AddScript<Waiter>(root);
    Ref<Dependant> first = Add<Dependant>("First", root);
    Ref<Dependant> second = Add<Dependant>("Second", root);
    EXPECT_EQ(first->get_State(), OperationState::Running);
    EXPECT_EQ(first->waiter.Get(), waiter.Get());
    // Drops what the set-up logged, so the search below sees only messages caused by the failure.
    TakeLog();

    operation->End(OperationState::Failed);
    for (const Ref<Dependant>& dependant : {first, second})
    {
        EXPECT_EQ(dependant->get_State(), OperationState::Failed);
        EXPECT_FALSE(dependant->get_enabled());
    }
    const std::string log = TakeLog();
    size_t naming = 0;
    // Moving one character past each match finds every mention. Root holds the failed Waiter, and
    // at least two mentions are expected, for the two dependants.
    for (size_t at = log.find("Root"); at != std::string::npos; at = log.find("Root", at + 1))
        ++naming;
    EXPECT_GE(naming, 2u) << log;
}

// A declaration may hand back one lookup's result as it stands, not combined with anything: a
// found behaviour still running is waited for, and nothing found (optional) waits for nothing.
TEST_F(InjectionTest, ASingleLookupResultIsAWholeDependencySet)
{
    for (const bool withWaiter : {true, false})
    {
        SCOPED_TRACE(withWaiter ? "running waiter" : "no waiter");
        // Without this the second round would also count the "enable" line of the first.
        Heard().clear();
        Ref<routine_test::ManualOperation> operation = routine_test::ManualOperation::Make();
        Waiter::s_Next = Ref<Tarnwell::IOperation>(operation.Get());
        // A new Root in each round keeps the second round's lookup away from the first round's
        // Waiter, which sits under another object.
        Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
        Ref<Waiter> waiter = withWaiter ? AddScript<Waiter>(root) : nullptr;
        Ref<LoneDependant> dependant = Add<LoneDependant>("Lone", root);
        // In the round without a Waiter both sides are null, so the one comparison serves both
        // cases.
        EXPECT_EQ(dependant->waiter.Get(), waiter.Get());
        if (withWaiter)
        {
            EXPECT_EQ(dependant->get_State(), OperationState::Running);
            EXPECT_FALSE(dependant->get_enabled());
            operation->End(OperationState::Completed);
        }
        EXPECT_EQ(dependant->get_State(), OperationState::Completed);
        EXPECT_TRUE(dependant->get_enabled());
        EXPECT_EQ(std::count(Heard().begin(), Heard().end(), "LoneDependant enable"), 1);
        EXPECT_EQ(TakeLog(), "");
    }
}

TEST_F(InjectionTest, ADeclarationThatThrowsFailsTheBehaviourAndTellsItsListeners)
{
    Waiter::s_Throw = true;
    Ref<Waiter> waiter = Add<Waiter>("Thrower");
    EXPECT_EQ(waiter->get_State(), OperationState::Failed);
    EXPECT_FALSE(waiter->get_enabled());
    // This is the message of the InvalidCastException that Waiter raises. The exception ends up in
    // the log and does not leave Add.
    EXPECT_NE(TakeLog().find("Specified cast is not valid"), std::string::npos);
}

TEST_F(InjectionTest, ABatchScopeDefersDeclarationsToTheOutermostExitAndAFailureThereCostsNothingElse)
{
    Ref<MirelEngine::GameObject> later = MakeGameObject("Later");
    // Inactive from the start, so that the activation at the end of the batch has a visible
    // effect.
    later->SetActive(false);
    Tarnwell::NestingCounterToken outer = NestingCounter::Enter();
    Tarnwell::NestingCounterToken inner = NestingCounter::Enter();
    // s_Throw stays false: the object's name alone makes this one throw, and the Waiter added next
    // declares normally.
    Ref<Waiter> thrower = Add<Waiter>("Thrower");
    Ref<Waiter> waiter = Add<Waiter>("Waiter");
    // Destroyed while it waits in the batch: its injection at the flush fails, and is logged.
    Ref<Waiter> gone = Add<Waiter>("Gone");
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(gone.Get()), false);
    InjectionManager::ActivateDeferred(later);
    // A null object has to be accepted here and must not disturb the flush later.
    InjectionManager::ActivateDeferred(nullptr);
    // A behaviour that waits in the batch already counts as running, although its declaration has
    // not been called: the list is still empty.
    EXPECT_EQ(waiter->get_State(), OperationState::Running);
    EXPECT_FALSE(waiter->get_enabled());
    EXPECT_TRUE(Heard().empty());

    inner.Dispose();
    // Disposing the same token twice must count once. Were the depth lowered twice, it would go
    // from 2 to 0 and the batch would end while the outer scope is still open.
    inner.Dispose();
    EXPECT_TRUE(InjectionManager::IsBatching());
    EXPECT_TRUE(Heard().empty());
    // The depth reaches 0 here, and the flush runs within this call: the checks below follow
    // without a frame.
    outer.Dispose();
    EXPECT_FALSE(InjectionManager::IsBatching());
    // The failing declaration is logged; the one after it and the activation still happen.
    EXPECT_EQ(thrower->get_State(), OperationState::Failed);
    EXPECT_EQ(waiter->get_State(), OperationState::Completed);
    EXPECT_TRUE(waiter->get_enabled());
    EXPECT_TRUE(later->get_activeSelf());
    const std::string log = TakeLog();
    EXPECT_NE(log.find("Specified cast is not valid"), std::string::npos) << log;
    // Two errors: the throwing declaration and the destroyed owner of the routine.
    size_t entries = 0;
    // Each log entry carries one such marker, so counting markers counts entries, whatever their
    // text.
    for (size_t at = log.find("(Filename:"); at != std::string::npos; at = log.find("(Filename:", at + 1))
        ++entries;
    EXPECT_EQ(entries, 2u) << log;

    // An exit without a matching enter raises and leaves the depth at 0 instead of taking it to
    // -1, which would spoil the next scope.
    EXPECT_EQ(RaisedClass([] { NestingCounter::Exit(); }), "InvalidOperationException");
    EXPECT_EQ(InjectionManager::GetBatchDepth(), 0);
}

TEST_F(InjectionTest, ALookupDuringABatchInjectsTheServiceAheadOfTheBatchEnd)
{
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Tarnwell::NestingCounterToken scope = NestingCounter::Enter();
    Ref<Service> service = AddScript<Service>(root);
    EXPECT_EQ(service->get_State(), OperationState::Running);
    Ref<Client> client = Add<Client>("Client", root);
    // The client's own injection waits for the batch; performing it now pulls the service forward.
    InjectionManager::Inject(Ref<Tarnwell::IInjectable>::FromObject(client.Get()));
    // The scope is still open, so both completions come from the call above: its lookup met the
    // Service waiting in the batch and had it injected first.
    EXPECT_EQ(service->get_State(), OperationState::Completed);
    EXPECT_EQ(client->get_State(), OperationState::Completed);
    scope.Dispose();
    // The flush meets a client that is already injected and has to leave it completed and enabled.
    EXPECT_TRUE(client->get_enabled());
}

TEST_F(InjectionTest, DestroyingARunningBehaviourCompletesItsRoutineThenLeavesItNotStarted)
{
    // Nobody ends this operation, so the Waiter is still running when it is destroyed.
    Waiter::s_Next = Ref<Tarnwell::IOperation>(routine_test::ManualOperation::Make().Get());
    Ref<Waiter> waiter = Add<Waiter>("Waiter");
    std::vector<OperationState> heard;
    // The state is read inside the callback, because after the destruction it is back at
    // NotStarted and the Completed in between can no longer be seen.
    waiter->AddStateListener(Tarnwell::FinishedHandler::FromLambda(
        [&heard](Ref<Tarnwell::IOperation> operation) { heard.push_back(operation->get_State()); }));
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(waiter.Get()), false);
    EXPECT_EQ(heard, std::vector<OperationState>{OperationState::Completed});
    EXPECT_EQ(waiter->GetInjectionState(), static_cast<int32_t>(OperationState::NotStarted));
    // The destroyed behaviour has given up its place in the hierarchy: its depth is -1 and none of
    // its flags is left.
    EXPECT_EQ(waiter->GetDepth(), -1);
    EXPECT_EQ(waiter->GetFlags(), 0);
}

TEST_F(InjectionTest, DestroyingAnEnabledBehaviourRunsTheDisableStepOnceThenOnDestroyEx)
{
    Ref<Service> service = Add<Service>("Service");
    // Drops the "enable" line, so that the whole list can be compared: one disable, then the
    // destroy.
    Heard().clear();
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(service.Get()), false);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Service disable", "Service destroy"}));
    EXPECT_EQ(service->GetInjectionState(), 0);
}

TEST_F(InjectionTest, StateListenersSurviveOneThatThrowsAndTheirListGoesBackToThePool)
{
    Ref<Service> service = Add<Service>("Service");
    int calls = 0;
    Ref<Tarnwell::FinishedHandler> throws = Tarnwell::FinishedHandler::FromLambda(
        [](Ref<Tarnwell::IOperation>) { SR::Raise<System::ArgumentException>("listener broke"); });
    Ref<Tarnwell::FinishedHandler> counts =
        Tarnwell::FinishedHandler::FromLambda([&calls](Ref<Tarnwell::IOperation>) { ++calls; });
    service->AddStateListener(throws);
    service->AddStateListener(counts);
    // The throwing listener was added first. The counting one still gets its call, and the
    // exception goes to the log.
    service->RaiseInjectionStateChanged();
    EXPECT_EQ(calls, 1);
    EXPECT_NE(TakeLog().find("listener broke"), std::string::npos);
    // The current state again: nobody is called and the announced flag stays.
    service->SetInjectionState(service->GetInjectionState(), false);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(service->HasFlags(InjectableBehaviour::kStateAnnounced));

    service->RemoveStateListener(throws);
    service->RemoveStateListener(counts);
    // With its last listener gone the field is null again. Adding one later starts a list with
    // exactly that one entry, whatever a pooled list held before.
    EXPECT_TRUE(service->stateListeners.IsNull());
    service->AddStateListener(counts);
    EXPECT_EQ(service->stateListeners->Count(), 1);
}

TEST_F(InjectionTest, AChangeListenerThatRemovesItselfDoesNotCostTheNextOneItsCall)
{
    Ref<Service> service = Add<Service>("Service");
    std::vector<std::string> calls;
    Ref<Tarnwell::SourceChangedHandler> second = Tarnwell::SourceChangedHandler::FromLambda(
        [&calls](Ref<Tarnwell::IObservableSource>) { calls.push_back("second"); });
    Ref<Tarnwell::SourceChangedHandler> first;
    // The handler removes itself and therefore captures first by reference: the variable is
    // assigned only after the lambda has been made, and a copy would still be null.
    first = Tarnwell::SourceChangedHandler::FromLambda([&calls, &first, service](Ref<Tarnwell::IObservableSource>) {
        calls.push_back("first");
        EXPECT_TRUE(service->RemoveChangeListener(first));
    });
    service->AddChangeListener(first);
    service->AddChangeListener(second);
    service->NotifyChanged();
    // Removing the first entry during the walk moves the second into its place, where a plain
    // index walk would step over it. Both calls have to appear.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    // It is already gone, so a second removal finds nothing and answers false.
    EXPECT_FALSE(service->RemoveChangeListener(first));
}

TEST_F(InjectionTest, NotifyChangedAtWaitsForTheGameTimeThenOneFrame)
{
    Ref<Service> service = Add<Service>("Service");
    int notified = 0;
    service->AddChangeListener(
        Tarnwell::SourceChangedHandler::FromLambda([&notified](Ref<Tarnwell::IObservableSource>) { ++notified; }));
    Ref<Tarnwell::RoutineRunner> routine = service->NotifyChangedAt(MirelEngine::Time::get_time() + 0.1f);
    // The two frame counts bracket the 0.1 seconds: the time has not passed after 3 frames, and
    // after 13 it has, with room for the one extra frame.
    Frames(3);
    EXPECT_EQ(notified, 0);
    Frames(10);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(routine->get_State(), OperationState::Completed);
}

TEST_F(InjectionTest, TheReleaseStepTellsItsListenersOnceThenRunsTheDisableStep)
{
    Ref<Service> service = Add<Service>("Service");
    Heard().clear();
    int released = 0;
    Ref<Tarnwell::ReleaseHandler> listener =
        Tarnwell::ReleaseHandler::FromLambda([&released](Ref<InjectableBehaviour>) { ++released; });
    service->AddReleaseListener(listener);
    // The same handler added twice makes two entries, and each is called once, so the count below
    // is 2.
    service->AddReleaseListener(listener);
    service->OnApplicationQuit();
    EXPECT_EQ(released, 2);
    EXPECT_TRUE(service->releaseListeners.IsNull());
    EXPECT_EQ(Heard(), std::vector<std::string>{"Service disable"});
    EXPECT_FALSE(service->IsEnableStepDone());
    // A later listener gets a list from the pool, emptied.
    service->AddReleaseListener(listener);
    // A pooled list that still held the two old entries would give 3 here.
    EXPECT_EQ(service->releaseListeners->Count(), 1);
}

TEST_F(InjectionTest, TwoSourcesChangingInOneFrameGiveOneRefreshAndADisableHandsOverWhatWasPending)
{
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Ref<Service> a = AddScript<Service>(MakeGameObject("a", root));
    Ref<Service> b = AddScript<Service>(MakeGameObject("b", root));
    Ref<Service> c = AddScript<Service>(MakeGameObject("c", root));
    // The names are set before the Observer is added, because its lookups by name run inside that
    // call.
    a->injectName = Text("a");
    b->injectName = Text("b");
    c->injectName = Text("c");
    // The services sit on objects beside the observer's branch and not above it, so a plain search
    // upwards would not meet them; the provider on Root makes them reachable.
    auto* provider = AddScript<Tarnwell::ServiceProvider>(root).Get();
    (void)provider;
    Ref<Observer> observer = Add<Observer>("Observer", MakeGameObject("Child", root));
    ASSERT_EQ(observer->a.Get(), a.Get());
    ASSERT_EQ(observer->c.Get(), c.Get());
    Heard().clear();

    a->NotifyChanged();
    b->NotifyChanged();
    EXPECT_TRUE(observer->HasScheduledRefresh());
    // Both changes are pending when the frame runs and share one refresh: one releasing line and
    // one changed line, each with both marks.
    Frame();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Observer releasing ab-", "Observer changed ab-"}));
    // The refresh moves the observer's version past that of a source it observes, so whoever
    // observes the observer can tell that it is newer.
    EXPECT_GT(observer->GetVersion(), a->GetVersion());

    Heard().clear();
    c->NotifyChanged();
    // Disabling cancels the scheduled refresh, so the following frame adds no "changed" line; only
    // the releasing hook is heard.
    observer->set_enabled(false);
    EXPECT_FALSE(observer->HasScheduledRefresh());
    Frame();
    // Released under the full-release flag: every present dependency counts.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Observer releasing abc"}));
    // Disabled, it hears nothing more.
    Heard().clear();
    a->NotifyChanged();
    Frame();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(InjectionTest, EveryOneOfManyObservedSourcesIsToldApartInTheRefreshThatItsChangeCauses)
{
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Mirel::ScriptRuntime::TracedVector<Ref<Service>> services;
    for (int i = 0; i < 6; ++i)
    {
        const std::string name = "s" + std::to_string(i);
        services.push_back(AddScript<Service>(MakeGameObject(name.c_str(), root)));
        // Each service is found by its own name, so the digit in a report stands for one known
        // service.
        services.back()->injectName = Text(name.c_str());
    }
    AddScript<Tarnwell::ServiceProvider>(root);
    Ref<WideObserver> observer = Add<WideObserver>("Wide", MakeGameObject("Child", root));
    ASSERT_EQ(observer->s5.Get(), services[5].Get());

    // Each pair: one source among the first few, one beyond them.
    const std::vector<std::pair<int, int>> cases = {{1, 5}, {0, 4}, {3, 3}};
    for (const auto& [first, second] : cases)
    {
        Heard().clear();
        services[first]->NotifyChanged();
        // In the pair {3, 3} the same source changes twice before the frame, which has to give one
        // mark and one refresh.
        services[second]->NotifyChanged();
        Frame();
        std::string expected(6, '-');
        expected[first] = char('0' + first);
        expected[second] = char('0' + second);
        EXPECT_EQ(Heard(),
                  (std::vector<std::string>{"WideObserver releasing " + expected, "WideObserver changed " + expected}));
    }
    // What is pending when the observer is disabled is handed over, and nothing stays behind.
    Heard().clear();
    services[5]->NotifyChanged();
    observer->set_enabled(false);
    observer->set_enabled(true);
    // Drops what the disabling and enabling wrote. A change of s5 left behind would turn the next
    // report into "--2--5".
    Heard().clear();
    services[2]->NotifyChanged();
    Frame();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"WideObserver releasing --2---", "WideObserver changed --2---"}));

    // Two of the first places swapped after their changes were heard: each source is still told
    // apart at its new place.
    auto& observed = *observer->GetObservedSources();
    // The swap is written straight into the observer's list, and no call announces it. A record
    // kept by place alone would now take s0 for s1.
    Ref<Tarnwell::IObservableSource> firstPlace = observed[0];
    observed[0] = observed[1];
    observed[1] = firstPlace;
    for (int source : {0, 1})
    {
        // Each source changes in a frame of its own, so a mix-up of the two cannot hide behind a
        // report that marks both.
        Heard().clear();
        services[source]->NotifyChanged();
        Frame();
        std::string expected(6, '-');
        expected[source] = char('0' + source);
        EXPECT_EQ(Heard(),
                  (std::vector<std::string>{"WideObserver releasing " + expected, "WideObserver changed " + expected}));
    }
}

TEST_F(InjectionTest, VersionsMoveOnlyForwardAndAnOptionalValueCountsOnlyWhileItHasOneAndChanged)
{
    Ref<Service> mine = Add<Service>("Mine");
    Ref<Service> theirs = Add<Service>("Theirs");
    int notified = 0;
    mine->AddChangeListener(
        Tarnwell::SourceChangedHandler::FromLambda([&notified](Ref<Tarnwell::IObservableSource>) { ++notified; }));
    struct Case
    {
        int32_t source;
        int32_t expected;
        int notifications;
    };
    // A lower source version changes nothing; an equal or higher one moves past it and notifies.
    mine->SetVersion(5);
    // The cases share one object and build on each other: from 5, a source at 3 leaves 5, a source
    // at 5 gives 6 and a source at 9 gives 10. The last number is the running total of
    // notifications, and it also shows that SetVersion alone does not notify.
    for (const Case& c : {Case{3, 5, 0}, Case{5, 6, 1}, Case{9, 10, 2}})
    {
        theirs->SetVersion(c.source);
        mine->UpdateVersionFrom(Ref<Tarnwell::IObservableSource>::FromObject(theirs.Get()), true);
        EXPECT_EQ(mine->GetVersion(), c.expected) << c.source;
        EXPECT_EQ(notified, c.notifications) << c.source;
    }

    Heard().clear();
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Ref<OptionalService> value = AddScript<OptionalService>(root);
    Ref<OptionalClient> client = Add<OptionalClient>("Client", root);
    EXPECT_FALSE(client->IsObservedValuesPresent());
    // A plain field write without a notification: the client sees the value at once, because
    // presence is asked of the source at each call.
    value->hasValue = true;
    EXPECT_TRUE(client->IsObservedValuesPresent());
    value->NotifyChanged();
    Frame();
    value->hasChanged = true;
    value->NotifyChanged();
    Frame();
    // Missing during the full refresh, then present but unchanged, then changed.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OptionalClient unchanged", "OptionalClient unchanged",
                                                 "OptionalClient changed"}));
}

TEST_F(InjectionTest, LookupsFindSingletonsFirstByClassNameAndParentAndNeverADestroyedCandidate)
{
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Ref<DerivedService> first = AddScript<DerivedService>(MakeGameObject("First"));
    first->isSingleton = true;
    Ref<DerivedService> second = AddScript<DerivedService>(MakeGameObject("Second"));
    second->isSingleton = true;
    // The singleton flags were set after the scripts had been added, so a frame is run before the
    // outcome is checked. The message about the refused Second names First.
    Frame();
    EXPECT_NE(TakeLog().find("First"), std::string::npos);
    Ref<Client> client = Add<Client>("Client", root);
    // A derived singleton satisfies a base lookup; the second of one class was refused.
    EXPECT_EQ(client->service.Get(), first.Get());
    // Both are destroyed before the remaining lookups, where a live singleton would be found ahead
    // of the services in the hierarchy.
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(first.Get()), false);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(second.Get()), false);

    // Named lookups match inject names; fromParent skips the requester's own object.
    Ref<MirelEngine::GameObject> holder = MakeGameObject("Holder", root);
    Ref<Service> own = AddScript<Service>(holder);
    auto find = [&](const char* name, bool fromParent) {
        return InjectableBehaviour::FindService<Service>(Ref<MirelEngine::Component>(own.Get()),
                                                         name ? Text(name) : nullptr, fromParent);
    };
    Ref<Service> up = AddScript<Service>(root);
    up->injectName = Text("up");
    EXPECT_EQ(find(nullptr, false).Get(), own.Get());
    EXPECT_EQ(find(nullptr, true).Get(), up.Get());
    // own does not answer to this name, so the search goes on upwards and ends at the service on
    // Root.
    EXPECT_EQ(find("up", false).Get(), up.Get());
    own->injectName = Text("mine");
    EXPECT_EQ(find("mine", false).Get(), own.Get());
    // The only service with this name is on the requester's own object, which fromParent leaves
    // out, so nothing is found.
    EXPECT_EQ(find("mine", true).Get(), nullptr);
    // A service's game-object name is no name of it.
    EXPECT_EQ(find("Holder", false).Get(), nullptr);

    // Plain components answer to their game object's name; one a provider cached and that was
    // destroyed since matches nothing, named or not.
    Ref<MirelEngine::GameObject> pool = MakeGameObject("Pool");
    Ref<routine_test::Host> pooled = AddScript<routine_test::Host>(pool);
    // Pool lies outside the hierarchy that the lookups start from, so it is the provider that
    // leads them to the Host.
    AddScript<Tarnwell::ServiceProvider>(pool);
    auto findHost = [&](const char* name) {
        return InjectableBehaviour::FindService<routine_test::Host>(Ref<MirelEngine::Component>(own.Get()),
                                                                    name ? Text(name) : nullptr, false);
    };
    EXPECT_EQ(findHost("Pool").Get(), pooled.Get());
    EXPECT_EQ(findHost("Elsewhere").Get(), nullptr);
    MirelEngine::Object::DestroyImmediate(Ref<MirelEngine::Object>(pooled.Get()), false);
    EXPECT_EQ(findHost("Pool").Get(), nullptr);
    EXPECT_EQ(findHost(nullptr).Get(), nullptr);
}

TEST_F(InjectionTest, TheSingletonFlagAndInjectNameAreStoredFieldsAndResetInjectNameUsesTheClass)
{
    Ref<Service> service = Add<Service>("Service");
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
    // The root node has to be open before the fields are transferred: they become its children,
    // which the loop below reads.
    transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    // Runs the script's field transfer over a live object with a transfer that builds a type tree,
    // so the tree lists what would be stored, in its order.
    TransferScriptFields(transfer, service.Get(), ScriptingObjectGetClass(service.Get()), nullptr);
    transfer.EndTransfer();
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.NextSibling())
        names.push_back(child.GetName());
    // The comparison is exact: a further stored field, such as one of the listener lists, or a
    // change of order fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"isSingleton", "injectName"}));

    EXPECT_EQ(service->injectName->ToUTF8(), "");
    service->ResetInjectName();
    EXPECT_EQ(service->injectName->ToUTF8(), "Service");

    // The base's own messages and its debugging aids carry their notes; the command its label.
    SR::RuntimeClass* base = InjectableBehaviour::StaticClass();
    for (const char* name : {"OnEnable", "OnDisable", "OnDestroy", "DebugLog", "DebugPathContains"})
    {
        // -1 accepts any number of parameters, while ResetInjectName below is looked up with
        // exactly 0.
        SR::MethodRecord* method = SR::RuntimeApiClassGetMethodFromName(base, name, -1);
        // Asserted, so that the test stops before a null record is handed to the attribute query.
        ASSERT_NE(method, nullptr) << name;
        EXPECT_TRUE(SR::RuntimeApiMethodHasAttribute(method, Tarnwell::ObsoleteNoteAttribute::StaticClass())) << name;
    }
    SR::FieldRecord* flag = SR::RuntimeApiClassGetFieldFromName(base, "isSingleton");
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(SR::RuntimeApiFieldHasAttribute(flag, MirelEngine::TooltipAttribute::StaticClass()));
    SR::MethodRecord* reset = SR::RuntimeApiClassGetMethodFromName(base, "ResetInjectName", 0);
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(SR::RuntimeApiMethodHasAttribute(reset, Tarnwell::ContextMenuCommandAttribute::StaticClass()));
}
} // namespace
} // namespace injection_test
