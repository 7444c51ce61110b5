/*
 * Checks which entries of an event trigger run when an event is dispatched to its object, and how
 * a trigger takes part in the search for a handler. Entries are built by AddEntry, a dispatch call
 * sends the shared pointer data with the functor of one kind, and the listeners push a word into
 * the call list shared by the UI tests. TakeCalls hands that list over and empties it, so an
 * expectation sees the calls made since the one before.
 */
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/UI/EventSystem/EventDispatch.h"
#include "ScriptAPI/UI/EventSystem/EventTrigger.h"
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

void RecordFirst(Ref<ES::SystemEventData>)
{
    ui_test::Calls().push_back("first");
}
void RecordSecond(Ref<ES::SystemEventData>)
{
    ui_test::Calls().push_back("second");
}
void Fail(Ref<ES::SystemEventData>)
{
    SR::Raise<System::InvalidOperationException>("listener failed");
}

class EventTriggerTest : public UIEventTest
{
protected:
    void SetUp() override
    {
        UIEventTest::SetUp();
        m_Data = ES::PointerEventData::New(MakeEventSystem());
    }
    // The listener is a template argument because Bind takes the function at compile time, so it
    // has to be a plain function such as RecordFirst and not a capturing lambda.
    template <void (*Listener)(Ref<ES::SystemEventData>)>
    static void AddEntry(const Ref<ES::EventTrigger>& trigger, ES::TriggerEventKind kind)
    {
        Ref<ES::TriggerEntry> entry = SR::New<ES::TriggerEntry>();
        // A new entry already holds a kind, PointerClick, so the wanted kind has to be written
        // over it.
        entry->eventID = kind;
        entry->callback->AddRuntimeListener(ES::TriggerCallback::Action::Bind<Listener>());
        trigger->get_triggers()->Add(entry);
    }
    Ref<ES::PointerEventData> m_Data;
};

TEST_F(EventTriggerTest, EntriesRunForTheirStoredKindInListOrder)
{
    Ref<ME::GameObject> object = MakeObject("Trigger");
    Ref<ES::EventTrigger> trigger = AddScript<ES::EventTrigger>(object);
    EXPECT_EQ(SR::New<ES::TriggerEntry>()->eventID, ES::TriggerEventKind::PointerClick);
    // The kind is given as the number 5 and not by name, which pins the stored value: renumbering
    // the kinds would break this test.
    AddEntry<&RecordFirst>(trigger, ES::TriggerEventKind(5));
    EventDispatch::Execute<ES::IBeginDragHandler>(object, m_Data, &EventDispatch::BeginDragFunctor);
    EXPECT_TRUE(TakeCalls().empty()) << "kind 5 is drag, not begin-drag";
    EventDispatch::Execute<ES::IDragHandler>(object, m_Data, &EventDispatch::DragFunctor);
    EXPECT_EQ(TakeCalls(), (Calls{"first"}));

    // Second is added before first so that list order can be told from any other order. The drag
    // entry from above is still in the list and must stay silent on a click, or "first" would be
    // recorded twice.
    AddEntry<&RecordSecond>(trigger, ES::TriggerEventKind::PointerClick);
    AddEntry<&RecordFirst>(trigger, ES::TriggerEventKind::PointerClick);
    EventDispatch::Execute<ES::IPointerClickHandler>(object, m_Data, &EventDispatch::PointerClickFunctor);
    EXPECT_EQ(TakeCalls(), (Calls{"second", "first"}));
}

TEST_F(EventTriggerTest, ATriggerWithoutEntriesTakesEveryKind)
{
    // Top could take the click itself. It sits above the trigger, so a search from the leaf that
    // passed over the trigger would end here and record a call.
    Ref<ME::GameObject> top = MakeHandler("Top", {"PointerClick", "Submit"});
    Ref<ME::GameObject> trigger = MakeObject("Trigger", top);
    AddScript<ES::EventTrigger>(trigger);
    Ref<ME::GameObject> leaf = MakeObject("Leaf", trigger);
// Expanded once for each kind in the list macro. Record is not used here, and the kind's name goes
// into the message to tell which one failed.
#define UI_TRIGGER_TAKES(Kind, Interface, Record)                                                            \
    EXPECT_EQ(EventDispatch::FindHandlerUpward<ES::Interface>(leaf).Get(), trigger.Get()) << #Kind;
    MIREL_UI_EVENT_KINDS(UI_TRIGGER_TAKES)
#undef UI_TRIGGER_TAKES
    EXPECT_EQ(EventDispatch::ExecuteHierarchy<ES::IPointerClickHandler>(leaf, m_Data, &EventDispatch::PointerClickFunctor).Get(),
              trigger.Get());
    EXPECT_TRUE(TakeCalls().empty()) << "nothing above the trigger runs";
}

TEST_F(EventTriggerTest, AFailingListenerIsLoggedOnceAndTheNextHandlerRuns)
{
    Ref<ME::GameObject> object = MakeObject("Trigger");
    Ref<ES::EventTrigger> trigger = AddScript<ES::EventTrigger>(object);
    AddEntry<&Fail>(trigger, ES::TriggerEventKind::PointerClick);
    AddEntry<&RecordFirst>(trigger, ES::TriggerEventKind::PointerClick);
    // The recorder is added after the trigger and so comes later among the object's components,
    // which makes it the next handler of the same click.
    AddRecorder(object, "PointerClick");
    EXPECT_TRUE(EventDispatch::Execute<ES::IPointerClickHandler>(object, m_Data, &EventDispatch::PointerClickFunctor));
    EXPECT_EQ(LogCount("listener failed"), 1);
    // The failure ends the trigger's own entries; the next component still runs.
    EXPECT_EQ(TakeCalls(), (Calls{"Trigger:PointerClick"}));
}

} // namespace
} // namespace ui_event_test
