/*
 * Implements what the test scripts share: the call log entry with its hook, the raycaster's hits
 * and the registration of the classes. A handler calls Record, which logs first and then runs the
 * hook, while the raycaster turns the objects named by its rule into results.
 */
#include "Tests/ScriptAPI/UI/EventSystem/EventTestScripts.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Tests/ScriptAPI/UI/UITestFixture.h"

namespace ui_event_test
{
namespace SR = Mirel::ScriptRuntime;

std::function<void(const std::string&, const std::string&)>& AfterRecord()
{
    static std::function<void(const std::string&, const std::string&)> hook;
    return hook;
}

void Record(MirelEngine::Component& component, const char* kind)
{
    const std::string name = component.get_gameObject()->get_name()->ToUTF8();
    // Logged before the hook runs, so a hook that raises doesn't lose the record.
    ui_test::Calls().push_back(name + ":" + kind);
    if (AfterRecord())
        AfterRecord()(name, kind);
}

std::function<Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::GameObject>>(MirelEngine::Vector2)>& TestRaycaster::Rule()
{
    static std::function<Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::GameObject>>(MirelEngine::Vector2)> rule;
    return rule;
}

void TestRaycaster::Raycast(Ref<ES::PointerEventData> eventData, Ref<ResultList> resultAppendList)
{
    if (!Rule())
        return;
    for (const Ref<MirelEngine::GameObject>& hit : Rule()(eventData->get_position()))
    {
        ES::RaycastResult result{};
        result.m_GameObject = hit;
        result.module = Ref<ES::Raycaster>(this);
        // The count before adding: 0 in an empty list, then 1. It carries on across raycasters
        // that fill the same list.
        result.index = float(resultAppendList->Count());
        result.screenPosition = eventData->get_position();
        resultAppendList->Add(result);
    }
}

void RegisterUIEventTestScripts(SR::AssemblyImage* image)
{
// Expands to one registration for each recorder class that the header generates from the same list
// of kinds.
#define UI_EVENT_TEST_REGISTER(Kind, Interface, Record) SR::RegisterClass<On##Kind##Recorder>(image);
    MIREL_UI_EVENT_KINDS(UI_EVENT_TEST_REGISTER)
#undef UI_EVENT_TEST_REGISTER
    SR::RegisterClass<TestModule>(image);
    SR::RegisterClass<TestRaycaster>(image);
}

} // namespace ui_event_test
