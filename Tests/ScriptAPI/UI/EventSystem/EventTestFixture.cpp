/*
 * Supplies the scene in which the event suites run: an input manager driven by the tests, a
 * replaceable touch source, and screen boxes that decide what a raycast hits. Tests set touches,
 * keys, the mouse or boxes first and then call Step, which feeds the input to one frame. The touch
 * list, the record hook and the hit rule are static and outlive a fixture, so SetUp puts them in a
 * known state and TearDown resets them.
 */
#include "Tests/ScriptAPI/UI/EventSystem/EventTestFixture.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cstring>

namespace ui_event_test
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
std::vector<MirelEngine::Touch>& Touches()
{
    // Being static, the list can be read by the touch source's lambdas without a capture.
    static std::vector<MirelEngine::Touch> touches;
    return touches;
}
} // namespace

void UIEventTest::SetUpTestSuite()
{
    UITest::SetUpTestSuite();
    // The initialiser runs once per process, while this function runs for each suite built on the
    // fixture; later suites reuse the result.
    static const bool opened = [] {
        SR::RuntimeApiRegisterAssembly("UIEventTests.dll", &RegisterUIEventTestScripts);
        return SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "UIEventTests.dll") != nullptr;
    }();
    ASSERT_TRUE(opened);
}

void UIEventTest::SetUp()
{
    UITest::SetUp();
    Touches().clear();
    AfterRecord() = nullptr;
    // The rule reads m_Boxes when a ray is cast, so boxes placed after SetUp count. It captures
    // this and must be dropped before the fixture goes.
    TestRaycaster::Rule() = [this](MirelEngine::Vector2 p) {
        Mirel::ScriptRuntime::TracedVector<Ref<MirelEngine::GameObject>> hits;
        // Counts down so that the box placed last is hit first. With two boxes i takes 1 and then
        // 0; with none the loop ends at once, without the unsigned index wrapping into use.
        for (size_t i = m_Boxes.size(); i-- > 0;)
        {
            const PlacedBox& box = m_Boxes[i];
            // Edges belong to the box: one from 0 to 10 is hit at exactly 10.
            if (p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1)
                hits.push_back(box.object);
        }
        return hits;
    };
    // The fixture owns this manager and destroys it in TearDown.
    m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SetGlobalManager(kManagerInputManager, m_Input);
    InputTouchSource source;
    source.touchCount = [] { return static_cast<int32_t>(Touches().size()); };
    source.copyTouch = [](int32_t index, void* record) {
        if (index < 0 || index >= static_cast<int32_t>(Touches().size()))
            return false;
        // Copies the raw bytes, so the record must have room for a whole Touch.
        std::memcpy(record, &Touches()[static_cast<size_t>(index)], sizeof(MirelEngine::Touch));
        return true;
    };
    SetInputTouchSource(source);
}

void UIEventTest::TearDown()
{
    AfterRecord() = nullptr;
    TestRaycaster::Rule() = nullptr;
    m_Boxes.clear();
    m_Module = nullptr;
    m_Raycaster = nullptr;
    UITest::TearDown();
    SetInputTouchSource({});
    // The global entry is cleared before the object is destroyed, so that it never points at a
    // dead manager.
    SetGlobalManager(kManagerInputManager, nullptr);
    DestroySingleObject(m_Input);
    m_Input = nullptr;
    Touches().clear();
}

void UIEventTest::SetTouches(const std::vector<FingerState>& touches)
{
    // Replaces the whole list, which then stays the same over later steps until it is set again.
    Touches().clear();
    for (const FingerState& state : touches)
    {
        MirelEngine::Touch touch{};
        touch.m_FingerId = state.id;
        touch.m_Phase = state.phase;
        touch.m_Position = MirelEngine::Vector2{state.x, state.y};
        Touches().push_back(touch);
    }
}

void UIEventTest::SetKey(int key, bool down)
{
    m_Input->SetKeyState(key, down);
}

void UIEventTest::SetMousePosition(float x, float y)
{
    m_Input->SetMousePosition(InputVector2{x, y});
}

void UIEventTest::Step(double seconds)
{
    // Input is updated before the frame so that scripts see it.
    m_Input->Update();
    Frame(seconds);
    m_Input->EndFrame();
}

Ref<ES::EventSystem> UIEventTest::MakeEventSystem(const char* name)
{
    Ref<MirelEngine::GameObject> object = MakeObject(name);
    Ref<ES::EventSystem> system = AddScript<ES::EventSystem>(object);
    m_Module = AddScript<ES::StandaloneInputModule>(object);
    m_Raycaster = AddScript<TestRaycaster>(MakeObject("Raycaster"));
    return system;
}

void UIEventTest::Place(const Ref<MirelEngine::GameObject>& object, float x0, float y0, float x1, float y1)
{
    m_Boxes.push_back(PlacedBox{object, x0, y0, x1, y1});
}

void UIEventTest::AddRecorder(const Ref<MirelEngine::GameObject>& object, const std::string& kind)
{
// Expands to one name comparison per event kind; a name that matches none adds nothing.
#define UI_EVENT_TEST_ADD(Kind, Interface, Record)                                                           \
    if (kind == #Kind)                                                                                       \
        object->AddComponent(SR::TypeOf<On##Kind##Recorder>());
    MIREL_UI_EVENT_KINDS(UI_EVENT_TEST_ADD)
#undef UI_EVENT_TEST_ADD
}

Ref<MirelEngine::GameObject> UIEventTest::MakeHandler(const char* name, const std::vector<const char*>& kinds,
                                                      const Ref<MirelEngine::GameObject>& parent)
{
    Ref<MirelEngine::GameObject> object = MakeObject(name, parent);
    // A kind listed twice adds two recorders, which the dispatch tests use to get two calls from
    // one click.
    for (const char* kind : kinds)
        AddRecorder(object, kind);
    return object;
}

} // namespace ui_event_test
