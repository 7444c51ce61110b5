/*
 * Checks how values computed from other sources react when those sources change or have no value,
 * and how a service value waits for its service. The usual path puts named sources on a root
 * object, adds the dependent value on a child, which finds them by name, then changes a source and
 * reads the result. Many changes travel through DeferredCallQueue, so a test drains the queue
 * before it expects the new result. Static members of the test scripts feed the sources, so they
 * are set before a source is added or refreshed.
 */
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Routines/DeferredCallQueue.h"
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

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class SourceValueTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("ValueTests.dll", &RegisterValueTestClasses); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // These statics outlive a test, so a value left behind by one test would otherwise feed
        // the sources of the next.
        Flag::s_Next = false;
        Label::s_Next = nullptr;
        Label::s_Throw = false;
        Root::s_Next = 0;
        Gate::s_Wait = nullptr;
        // Throws away what was logged up to here, so that a check for an empty log sees the
        // messages of its own test alone.
        TakeLog();
    }
    int m_Told = 0;

    // A named source on the root, where lookups from below find it.
    template <class V>
    Ref<V> Source(const Ref<MirelEngine::GameObject>& root, const char* name)
    {
        Ref<V> value = AddScript<V>(root);
        // The name is set after the script is added, which is early enough because the values that
        // look it up are added later.
        value->injectName = Text(name);
        return value;
    }
    // A value under the root whose source names are set before it wakes, as a scene would.
    template <class V, class Setup>
    Ref<V> Derived(const Ref<MirelEngine::GameObject>& root, Setup setup)
    {
        Ref<MirelEngine::GameObject> holder = MakeGameObject("Derived", root);
        // An inactive holder puts off the wake-up until SetActive(true). On an active one the
        // script would wake before setup had given it its names.
        holder->SetActive(false);
        Ref<V> value = AddScript<V>(holder);
        setup(*value);
        holder->SetActive(true);
        // Runs the refresh that waking put in the queue, so the caller gets a value that is
        // already computed.
        DeferredCallQueue::Drain();
        return value;
    }
};

TEST_F(SourceValueTest, ACombinedValueIsTheDefaultWithoutCombiningWhileASourceHasNoValue)
{
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Label::s_Next = Text("abc");
    Ref<Label> text = Source<Label>(root, "text");
    Root::s_Next = 2;
    Ref<Root> number = Source<Root>(root, "number");
    Flag::s_Next = true;
    Source<Flag>(root, "flag");
    Ref<Tally> tally = Derived<Tally>(root, [](Tally& value) {
        value.sourceNameA = Text("number");
        value.sourceNameC = Text("text");
        value.sourceNameB = Text("flag");
    });
    ASSERT_EQ(tally->sourceC.GetObject(), static_cast<System::Object*>(text.Get()));
    EXPECT_EQ(tally->get_Value(), 105);

    text->SetValue(nullptr);
    DeferredCallQueue::Drain();
    EXPECT_EQ(tally->get_Value(), 0) << "a source without a value gives the default";

    Ref<Sum> sum = Derived<Sum>(root, [](Sum& value) {
        // Both inputs name the same source, so one change reaches the sum twice: 2 + 2 = 4 first,
        // then 5 + 5 = 10, and still with a single combine.
        value.sourceNameA = Text("number");
        value.sourceNameB = Text("number");
    });
    EXPECT_EQ(sum->get_Value(), 4);
    const int combines = sum->combines;
    Root::s_Next = 5;
    // Refresh makes the source read s_Next again; setting the static alone changes nothing.
    number->Refresh();
    DeferredCallQueue::Drain();
    EXPECT_EQ(sum->get_Value(), 10);
    EXPECT_EQ(sum->combines, combines + 1);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SourceValueTest, AKeyedValueConvertsOnlyWhenItsKeyChangesAndForgetsItOnDisable)
{
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Label::s_Next = Text("four");
    Ref<Label> text = Source<Label>(root, "text");
    Ref<TextLength> length = Derived<TextLength>(root, [](TextLength& value) { value.sourceName = Text("text"); });
    EXPECT_EQ(length->get_Value(), 4);
    EXPECT_EQ(length->converts, 1);

    // Equal text in another object: the key is unchanged, nothing is converted.
    text->SetValue(Text("four"));
    DeferredCallQueue::Drain();
    // Asks for a recomputation outright, so the unchanged count comes from comparing keys and not
    // from a refresh that did not run.
    length->Refresh();
    EXPECT_EQ(length->converts, 1);
    EXPECT_EQ(length->get_Value(), 4);

    // Disabling drops the remembered key, so enabling converts the same "four" again and the count
    // goes from 1 to 2.
    length->set_enabled(false);
    DeferredCallQueue::Drain();
    length->set_enabled(true);
    DeferredCallQueue::Drain();
    EXPECT_EQ(length->converts, 2);
    EXPECT_EQ(length->get_Value(), 4);

    // A null key gives the default and is remembered.
    text->SetValue(nullptr);
    DeferredCallQueue::Drain();
    EXPECT_EQ(length->get_Value(), 0);
    length->Refresh();
    EXPECT_EQ(length->converts, 2);
}

TEST_F(SourceValueTest, AndValueAndSourceReferenceValue)
{
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Flag::s_Next = true;
    Source<Flag>(root, "left");
    Ref<Flag> right = Source<Flag>(root, "right");
    Ref<Tarnwell::AndValue> both = Derived<Tarnwell::AndValue>(root, [](Tarnwell::AndValue& value) {
        value.sourceNameA = Text("left");
        value.sourceNameB = Text("right");
    });
    EXPECT_TRUE(both->get_Value());
    right->SetValue(false);
    DeferredCallQueue::Drain();
    EXPECT_FALSE(both->get_Value());

    Ref<Not> negation = Derived<Not>(root, [](Not& value) { value.sourceName = Text("right"); });
    EXPECT_TRUE(negation->get_Value());

    Ref<HolderValue> holders = Source<HolderValue>(root, "holder");
    Ref<Tarnwell::SourceReferenceValue> exposed = Derived<Tarnwell::SourceReferenceValue>(
        root, [](Tarnwell::SourceReferenceValue& value) { value.sourceName = Text("holder"); });
    EXPECT_FALSE(exposed->get_HasValue()) << "no holder yet";
    Ref<Tarnwell::ReferenceHolder> holder = AddScript<Tarnwell::ReferenceHolder>(MakeGameObject("Holder"));
    holder->reference = Ref<MirelEngine::Object>(root.Get());
    // The source's value is the holder, and exposed hands on what the holder refers to: the root,
    // not the holder itself.
    holders->SetNow(holder);
    DeferredCallQueue::Drain();
    EXPECT_EQ(exposed->get_Value().GetObject(), static_cast<System::Object*>(root.Get()));
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SourceValueTest, SettableValuesTakeTheLastSetOfAPassAndChangeOncePerPass)
{
    Ref<Setting> setting = AddScript<Setting>(MakeGameObject("Setting"));
    DeferredCallQueue::Drain();
    // Counted on the fixture: the listener outlives the test body and hears the teardown.
    int& told = m_Told;
    setting->Subscribe(
        Ref(Tarnwell::SourceChangedHandler::FromLambda([this](Ref<Tarnwell::IObservableSource>) { ++m_Told; })));

    setting->Set(1);
    setting->Set(2);
    EXPECT_EQ(setting->get_Value(), 0) << "Set waits for the deferred refresh";
    DeferredCallQueue::Drain();
    EXPECT_EQ(setting->get_Value(), 2);
    EXPECT_EQ(told, 1);

    // SetNow(3) applies and tells at once, which makes the count 2. SetNow(4) waits for the drain,
    // count 3. The last SetNow(4) equals the current value and tells no one.
    setting->SetNow(3);
    EXPECT_EQ(setting->get_Value(), 3);
    setting->SetNow(4);
    EXPECT_EQ(setting->get_Value(), 3) << "a second change in the pass defers";
    DeferredCallQueue::Drain();
    EXPECT_EQ(setting->get_Value(), 4);
    EXPECT_EQ(told, 3);
    setting->SetNow(4);
    EXPECT_EQ(told, 3);
}

TEST_F(SourceValueTest, AServiceValueIsEnabledOnlyAfterItsService)
{
    Gate::s_Wait = Ref<Tarnwell::ManualOperation>(SR::New<Tarnwell::ManualOperation>());
    // The operation is running before the gate is added, so the gate meets unfinished work when it
    // wakes.
    Gate::s_Wait->set_State(Tarnwell::OperationState::Running);
    Ref<MirelEngine::GameObject> root = MakeGameObject("Root");
    Ref<Gate> gate = AddScript<Gate>(root);
    Ref<GateCode> code = AddScript<GateCode>(MakeGameObject("Code", root));
    DeferredCallQueue::Drain();
    EXPECT_FALSE(gate->get_enabled());
    EXPECT_FALSE(code->get_enabled());
    // The code already holds its service while both are disabled: finding the service and being
    // enabled are separate steps.
    EXPECT_EQ(code->service.Get(), gate.Get());

    Gate::s_Wait->Complete();
    DeferredCallQueue::Drain();
    EXPECT_TRUE(gate->get_enabled());
    EXPECT_TRUE(code->get_enabled());
    EXPECT_EQ(code->get_Value(), 7);

    // Without a service the lookup reports it and the conversion's failure is a warning.
    Ref<GateCode> lonely = AddScript<GateCode>(MakeGameObject("Lonely"));
    // This object is not under the root, so there is no gate above it. The value is enabled all
    // the same and falls back to 0.
    DeferredCallQueue::Drain();
    EXPECT_TRUE(lonely->get_enabled());
    EXPECT_EQ(lonely->get_Value(), 0);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("Missing dependency"), std::string::npos) << log;
    EXPECT_NE(log.find("NullReferenceException"), std::string::npos) << log;
}

} // namespace
} // namespace value_test
