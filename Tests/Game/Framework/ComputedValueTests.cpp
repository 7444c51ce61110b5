/*
 * Drives small scripted values whose computed result comes from static fields, then checks what
 * they store, whom they tell and when. A test sets the static, adds the script or calls Refresh,
 * and reads the value, its changed flag and its compute count. DeferredCallQueue::Drain ends one
 * pass and starts the next, so where a drain stands decides whether a change applies at once or
 * waits. Log text and the shared Heard list record warnings and notifications, and the fixture
 * puts the statics back before a test runs.
 */
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Framework/ValueTestScripts.h"

#include <gtest/gtest.h>

namespace value_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using Tarnwell::DeferredCallQueue;
using Tarnwell::IObservableSource;
using Tarnwell::SourceChangedHandler;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class ComputedValueTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ValueTests.dll", &RegisterValueTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Heard and the script statics outlive a single test, so they are reset here, before a
        // test adds a script that would read them. The closing TakeLog discards whatever set-up
        // logged.
        Heard().clear();
        Flag::s_Next = false;
        Label::s_Next = nullptr;
        Label::s_Throw = false;
        Root::s_Next = 0;
        Link::s_Upstream = nullptr;
        TakeLog();
    }
    // Counts the notifications the value sends, on the fixture: the listener outlives the test
    // body and hears the teardown.
    template <class V>
    int& Count(const Ref<V>& value)
    {
        // The caller keeps the returned reference, so its variable follows later notifications
        // without another call. A second Count in the same test would subscribe again and add to
        // the same total.
        value->Subscribe(Ref(SourceChangedHandler::FromLambda([this](Ref<IObservableSource>) { ++m_Told; })));
        return m_Told;
    }
    int m_Told = 0;
};

TEST_F(ComputedValueTest, ASecondChangeInOnePassOnlySchedulesARefreshThatTheNextPassComputes)
{
    Ref<Flag> flag = AddScript<Flag>(MakeGameObject("Flag"));
    DeferredCallQueue::Drain();
    ASSERT_TRUE(flag->get_enabled());
    EXPECT_FALSE(flag->get_Value());
    int& told = Count(flag);
    // Read after the first drain, so computations made while the flag starts up stay out of the
    // comparison below.
    const int computes = flag->computes;

    // The first set of a pass applies at once: the value is true, the previous one false, and one
    // notification goes out. The second set of the same pass changes nothing yet and tells no one.
    flag->SetValue(true);
    EXPECT_TRUE(flag->get_Value());
    EXPECT_TRUE(flag->get_HasChanged());
    EXPECT_FALSE(flag->get_Previous());
    EXPECT_EQ(told, 1);
    flag->SetValue(false);
    EXPECT_TRUE(flag->get_Value()) << "the second change waits for the next pass";
    EXPECT_EQ(told, 1);

    // The static is still false from SetUp, so the computation run by this drain yields false and
    // sends the second notification. The raised compute count shows that the value was computed
    // and not taken from the waiting set.
    DeferredCallQueue::Drain();
    EXPECT_EQ(flag->computes, computes + 1);
    EXPECT_FALSE(flag->get_Value()) << "the refresh's computation decides";
    EXPECT_EQ(told, 2);
    // One more pass without a change clears the changed flag and lets the previous value catch up
    // with the current one.
    DeferredCallQueue::Drain();
    EXPECT_FALSE(flag->get_HasChanged());
    EXPECT_FALSE(flag->get_Previous());

    // A bool set to its current value is no change at all.
    flag->SetValue(false);
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(flag->get_HasChanged());
}

TEST_F(ComputedValueTest, EqualTextNotifiesAndKeepsTheStoredString)
{
    Label::s_Next = Text("bridge");
    Ref<Label> label = AddScript<Label>(MakeGameObject("Label"));
    DeferredCallQueue::Drain();
    Ref<System::String> stored = label->get_Value();
    // Get compares the string objects themselves, not their characters: the label holds the very
    // object the static supplied.
    ASSERT_EQ(stored.Get(), Label::s_Next.Get());
    EXPECT_FALSE(label->get_CompareBeforeSet());
    int& told = Count(label);

    // A new object with the same characters. The set counts as a change and notifies, yet the
    // first object stays stored, so a comparison of characters alone would miss what is checked
    // here.
    Ref<System::String> same = Text("bridge");
    label->SetValue(same);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(label->get_HasChanged());
    EXPECT_EQ(label->get_Value().Get(), stored.Get());

    // Null to null is the one set that says nothing.
    DeferredCallQueue::Drain();
    label->SetValue(nullptr);
    DeferredCallQueue::Drain();
    // Going from text to null is a change, hence the second notification. Without a value Map
    // answers the default 0 and not the 7 of its function.
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(label->get_HasValue());
    EXPECT_EQ(label->Map<int32_t>(Ref(SR::Delegate<int32_t(Ref<System::String>)>::FromLambda(
                  [](Ref<System::String>) { return 7; }))),
              0);
    label->SetValue(nullptr);
    EXPECT_EQ(told, 2);
}

TEST_F(ComputedValueTest, AChainRecomputesEachLinkOnceAndReleasingHooksReadThePassStart)
{
    Root::s_Next = 1;
    Ref<MirelEngine::GameObject> a = MakeGameObject("A");
    Ref<Root> root = AddScript<Root>(a);
    root->injectName = Text("A");
    // One static names the upstream for both links, so it has to be set anew before each link is
    // added.
    Link::s_Upstream = Text("A");
    Ref<MirelEngine::GameObject> b = MakeGameObject("B", a);
    Ref<Link> middle = AddScript<Link>(b);
    middle->injectName = Text("B");
    Link::s_Upstream = Text("B");
    Ref<Link> last = AddScript<Link>(MakeGameObject("C", b));
    DeferredCallQueue::Drain();
    ASSERT_EQ(middle->upstream.Get(), static_cast<Number*>(root.Get()));
    ASSERT_EQ(last->upstream.Get(), static_cast<Number*>(middle.Get()));
    // Each link adds one to its upstream: a root of 1 gives 2 and 3, and a root of 10 later gives
    // 11 and 12.
    EXPECT_EQ(last->get_Value(), 3);
    Heard().clear();
    middle->computes = 0;
    last->computes = 0;

    Root::s_Next = 10;
    root->Refresh();
    DeferredCallQueue::Drain();
    EXPECT_EQ(middle->get_Value(), 11);
    EXPECT_EQ(last->get_Value(), 12);
    EXPECT_EQ(middle->computes, 1);
    EXPECT_EQ(last->computes, 1);
    // The hooks run during the second pass but still see the values from before it: 1 for the
    // root, already 10 by then, and 2 for the middle link.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"B releasing reads 1", "C releasing reads 2"}));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(ComputedValueTest, AFailingComputationWarnsAndKeepsTheValue)
{
    Label::s_Next = Text("kept");
    Ref<Label> label = AddScript<Label>(MakeGameObject("Label"));
    DeferredCallQueue::Drain();
    Label::s_Throw = true;
    Label::s_Next = Text("lost");
    label->Refresh();
    EXPECT_EQ(label->get_Value()->ToUTF8(), "kept");
    EXPECT_FALSE(label->get_HasChanged());
    const std::string log = TakeLog();
    EXPECT_NE(log.find("label broke"), std::string::npos) << log;
    // The current filter is static, so one left behind by the exception would still be in force
    // for later reads.
    EXPECT_TRUE(Tarnwell::DependencyReadFilter::get_Current().IsNull());

    Label::s_Throw = false;
    // No drain separates this from the failed refresh, so the failure did not use up the one
    // change that a pass applies at once.
    label->Refresh();
    EXPECT_EQ(label->get_Value()->ToUTF8(), "lost");
}

TEST_F(ComputedValueTest, DisablingWithAChangePendingDefersTheResetButTellsAtOnce)
{
    Label::s_Next = Text("one");
    Ref<Label> label = AddScript<Label>(MakeGameObject("Label"));
    DeferredCallQueue::Drain();
    Heard().clear();
    // This set takes the pass's one immediate change, so the disabling that follows cannot clear
    // the value yet, though listeners hear of it straight away.
    label->SetValue(Text("two"));
    label->set_enabled(false);
    EXPECT_EQ(label->get_Value()->ToUTF8(), "two");
    EXPECT_EQ(Heard(), std::vector<std::string>{"unavailable"});

    // Without a pending change the reset is applied.
    DeferredCallQueue::Drain();
    label->set_enabled(true);
    DeferredCallQueue::Drain();
    label->set_enabled(false);
    EXPECT_FALSE(label->get_HasValue());
}

TEST_F(ComputedValueTest, ADisabledOrDestroyedValueComputesNothingUntilEnabledAgain)
{
    // Disabled with a change pending: the deferred reset leaves it with none.
    Label::s_Next = Text("one");
    Ref<Label> label = AddScript<Label>(MakeGameObject("Label"));
    DeferredCallQueue::Drain();
    label->SetValue(Text("two"));
    label->set_enabled(false);
    DeferredCallQueue::Drain();
    EXPECT_FALSE(label->get_HasValue());
    // Enabling computes afresh from the static, which still holds "one"; the earlier "two" does
    // not come back.
    label->set_enabled(true);
    DeferredCallQueue::Drain();
    ASSERT_TRUE(label->get_HasValue());
    EXPECT_EQ(label->get_Value()->ToUTF8(), "one");

    // Destroyed with a change pending: its computation never runs again.
    Flag::s_Next = false;
    Ref<Flag> flag = AddScript<Flag>(MakeGameObject("Flag"));
    DeferredCallQueue::Drain();
    flag->SetValue(true);
    const int computes = flag->computes;
    // Turned to true so that a stray computation would show in the value as well as in the count.
    Flag::s_Next = true;
    MirelEngine::Object::ObjectDestroyImmediateOneArg(flag->get_gameObject());
    DeferredCallQueue::Drain();
    // The second drain would run anything the first one had queued.
    DeferredCallQueue::Drain();
    EXPECT_EQ(flag->computes, computes);
    EXPECT_FALSE(flag->get_Value());
}

TEST_F(ComputedValueTest, SelectGivesTheFallbackWithoutCallingTheSelector)
{
    // The static is null after SetUp, so the label starts without a value and Select must answer
    // -1. Once "four" is set, the selector runs once and gives its length, 4.
    Ref<Label> label = AddScript<Label>(MakeGameObject("Label"));
    DeferredCallQueue::Drain();
    int calls = 0;
    Ref selector = SR::Delegate<int32_t(Ref<System::String>)>::FromLambda([&calls](Ref<System::String> text) {
        ++calls;
        return text->get_Length();
    });
    EXPECT_EQ(Tarnwell::OptionalValueExtensions::Select(label, selector, int32_t(-1)), -1);
    EXPECT_EQ(calls, 0);
    label->SetValue(Text("four"));
    EXPECT_EQ(Tarnwell::OptionalValueExtensions::Select(label, selector, int32_t(-1)), 4);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace value_test
