/*
 * Each test builds a small tree of objects with recorder scripts, sends a pointer click through
 * EventDispatch and compares the "object:kind" records that the handlers left. Control runs from
 * the test through the dispatcher into a recorder and then into the AfterRecord hook, where a test
 * can raise or start another dispatch. Each TakeCalls also empties the log, so an expectation
 * covers what happened since the previous take.
 */
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/UI/EventSystem/EventDispatch.h"
#include "Tests/ScriptAPI/UI/EventSystem/EventTestFixture.h"

namespace ui_event_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ES::EventDispatch;
using ui_test::TakeCalls;
using Calls = std::vector<std::string>;

// Holds one event system and one pointer record, which the dispatches of a test share.
class EventDispatchTest : public UIEventTest
{
protected:
    void SetUp() override
    {
        UIEventTest::SetUp();
        m_System = MakeEventSystem();
        m_Data = ES::PointerEventData::New(m_System);
    }
    bool Click(const Ref<ME::GameObject>& target)
    {
        return EventDispatch::Execute<ES::IPointerClickHandler>(target, m_Data, &EventDispatch::PointerClickFunctor);
    }
    Ref<ME::GameObject> ClickUpward(const Ref<ME::GameObject>& root)
    {
        return EventDispatch::ExecuteHierarchy<ES::IPointerClickHandler>(root, m_Data, &EventDispatch::PointerClickFunctor);
    }

    Ref<ES::EventSystem> m_System;
    Ref<ES::PointerEventData> m_Data;
};

TEST_F(EventDispatchTest, ExecuteCallsEveryEnabledHandlerInOrderAndLogsFailures)
{
    Ref<ME::GameObject> target = MakeHandler("Target", {"PointerClick", "PointerClick"});
    EXPECT_TRUE(Click(target));
    EXPECT_EQ(TakeCalls(), (Calls{"Target:PointerClick", "Target:PointerClick"}));

    // The first of the two raises: logged, the second still runs, and the call counts.
    int raised = 0;
    // The hook runs after the recorder has logged its call, so the raising handler still leaves a
    // record and two are expected below.
    AfterRecord() = [&raised](const std::string&, const std::string&) {
        if (raised++ == 0)
            SR::Raise<System::InvalidOperationException>("handler failed");
    };
    EXPECT_TRUE(Click(target));
    EXPECT_EQ(TakeCalls().size(), 2u);
    EXPECT_EQ(LogCount("handler failed"), 1);
    AfterRecord() = nullptr;

    // A disabled handler is not called and does not count; an inactive object has none; so has
    // none at all.
    Ref<ME::GameObject> lone = MakeHandler("Lone", {"PointerClick"});
    SR::RefCast<ME::Behaviour>(lone->GetComponent(SR::TypeOf<OnPointerClickRecorder>()))->set_enabled(false);
    EXPECT_FALSE(Click(lone));
    // The handlers on the target stay enabled here; the inactive object alone keeps them from
    // being called.
    target->SetActive(false);
    EXPECT_FALSE(Click(target));
    EXPECT_FALSE(Click(nullptr));
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(EventDispatchTest, HierarchyWalksUpToTheFirstHandlerAndSurvivesNestedWalks)
{
    Ref<ME::GameObject> top = MakeHandler("Top", {"PointerClick"});
    Ref<ME::GameObject> grandparent = MakeHandler("Grandparent", {"PointerClick"}, top);
    Ref<ME::GameObject> parent = MakeHandler("Parent", {}, grandparent);
    Ref<ME::GameObject> leaf = MakeHandler("Leaf", {"PointerDown"}, parent);
    // Leaf takes another kind and Parent takes none, so the walk passes both. It stops at
    // Grandparent, and Top, which could also take the click, records nothing.
    EXPECT_EQ(ClickUpward(leaf).Get(), grandparent.Get());
    EXPECT_EQ(TakeCalls(), (Calls{"Grandparent:PointerClick"}));
    // The search gives the same answer as the walk without calling the handler: a stray record
    // would show up in the next TakeCalls.
    EXPECT_EQ(EventDispatch::FindHandlerUpward<ES::IPointerClickHandler>(leaf).Get(), grandparent.Get());
    EXPECT_TRUE(EventDispatch::FindHandlerUpward<ES::IPointerClickHandler>(nullptr).IsNull());
    EXPECT_TRUE(ClickUpward(nullptr).IsNull());

    // The grandparent's handler starts another walk from an unrelated deep object (a click that
    // opens a menu): the outer walk still answers the grandparent.
    Ref<ME::GameObject> other = MakeHandler("Other", {"PointerClick"});
    Ref<ME::GameObject> deep = MakeHandler("Deep3", {}, MakeHandler("Deep2", {}, MakeHandler("Deep1", {}, other)));
    AfterRecord() = [&](const std::string& name, const std::string&) {
        // The hook also runs for Other's record, so the name test keeps the nested walk from
        // starting itself again without end.
        if (name == "Grandparent")
            ClickUpward(deep);
    };
    EXPECT_EQ(ClickUpward(leaf).Get(), grandparent.Get());
    EXPECT_EQ(TakeCalls(), (Calls{"Grandparent:PointerClick", "Other:PointerClick"}));
}

TEST_F(EventDispatchTest, AHandlerGivenTheWrongRecordFailsLoggedAndStillCounts)
{
    Ref<ME::GameObject> target = MakeHandler("Target", {"PointerClick"});
    Ref<ES::SystemEventData> plain = ES::SystemEventData::New(m_System);
    EXPECT_TRUE(EventDispatch::Execute<ES::IPointerClickHandler>(target, plain, &EventDispatch::PointerClickFunctor));
    // The type check fails before the recorder's body runs, hence no record, although a handler
    // was found and Execute answers true.
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ(LogCount("Invalid type: SystemEventData passed to event expecting PointerEventData"), 1);
}

TEST_F(EventDispatchTest, PressSetterMovesOnlyADifferentObjectIntoLastPress)
{
    Ref<ME::GameObject> a = MakeObject("A");
    Ref<ME::GameObject> b = MakeObject("B");
    m_Data->set_pointerPress(a);
    m_Data->set_pointerPress(b);
    // Press went from null to A to B, so A moved into lastPress. Setting B again must not move B
    // there, or the previous press would be lost.
    EXPECT_EQ(m_Data->lastPress.Get(), a.Get());
    m_Data->set_pointerPress(b);
    EXPECT_EQ(m_Data->lastPress.Get(), a.Get()) << "the same object keeps the last press";
}

} // namespace
} // namespace ui_event_test
