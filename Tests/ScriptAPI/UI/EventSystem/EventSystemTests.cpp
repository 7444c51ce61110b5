/*
 * The tests step frames and watch which event system is current, which of its modules gets
 * activated, processed or deactivated, how selection events are sent, and how raycast hits are
 * sorted. Test modules and recorders write to one shared call log, while the fields on modules and
 * raycasters decide what these answer when the event system asks. A module change takes one frame
 * and processing starts in the next, so many expectations come in pairs of steps.
 */
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "ScriptAPI/Core/Attributes/AttributeHelperEngine.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/UI/EventSystem/EventDispatch.h"
#include "ScriptAPI/UI/EventSystem/StandaloneInputModule.h"
#include "ScriptAPI/UI/EventSystem/PhysicsRaycaster.h"
#include "Tests/ScriptAPI/UI/EventSystem/EventTestFixture.h"

namespace ui_event_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ui_test::TakeCalls;
using Calls = std::vector<std::string>;

// Adds builders for systems with scripted modules, for cameras of a given depth and for raycasters
// with chosen sort keys.
class EventSystemTest : public UIEventTest
{
protected:
    // An event system on its own object with test modules named after their objects' names.
    Ref<ES::EventSystem> MakeSystemWithModules(const char* name, int modules)
    {
        // Records carry the object's name, so modules of one system share a prefix and the log
        // can't tell them apart; tests with several modules also compare the current module
        // itself.
        Ref<ME::GameObject> object = MakeObject(name);
        Ref<ES::EventSystem> system = AddScript<ES::EventSystem>(object);
        for (int i = 0; i < modules; ++i)
            m_Modules.push_back(AddScript<TestModule>(object));
        return system;
    }
    Ref<ME::Camera> MakeCamera(const char* name, float depth)
    {
        Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(MakeObject(name)->AddComponent(SR::TypeOf<ME::Camera>()));
        // The depth is set on the engine's own camera object, found through the instance id of the
        // script object.
        static_cast<::Camera*>(FindObjectInInstanceIDMap(camera->EngineObjectGetInstanceID()))->SetDepth(depth);
        return camera;
    }
    Ref<TestRaycaster> MakeRaycaster(const char* name, const Ref<ME::Camera>& camera, int32_t priority)
    {
        Ref<TestRaycaster> raycaster = AddScript<TestRaycaster>(MakeObject(name));
        raycaster->camera = camera;
        raycaster->sortPriority = priority;
        return raycaster;
    }
    // Modules in the order they were added, across all systems a test makes: with two systems of
    // one module each, index 1 belongs to the second.
    Mirel::ScriptRuntime::TracedVector<Ref<TestModule>> m_Modules;
};

TEST_F(EventSystemTest, OnlyTheFirstEnabledSystemRunsItsModules)
{
    Ref<ES::EventSystem> first = MakeSystemWithModules("First", 1);
    Ref<ES::EventSystem> second = MakeSystemWithModules("Second", 1);
    EXPECT_EQ(ES::EventSystem::get_current().Get(), first.Get());
    // The first step activates the module and the second processes it. The second system is
    // enabled too but adds no records.
    Step();
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"First:Activate", "First:Process"}));

    // Disabling the current one deactivates its module and leaves no current system.
    first->set_enabled(false);
    EXPECT_EQ(TakeCalls(), (Calls{"First:Deactivate"}));
    EXPECT_TRUE(ES::EventSystem::get_current().IsNull());
    // Second is still enabled, yet it doesn't take over by itself; it becomes current when it is
    // enabled anew below.
    Step();
    EXPECT_TRUE(TakeCalls().empty());
    second->set_enabled(false);
    second->set_enabled(true);
    EXPECT_EQ(ES::EventSystem::get_current().Get(), second.Get());
}

TEST_F(EventSystemTest, TheFirstSupportedModuleThatWantsToActivateBecomesCurrentAndWaitsAFrame)
{
    Ref<ES::EventSystem> system = MakeSystemWithModules("Events", 3);
    // Module 0 is not supported (and so never asked), module 1 does not want to, module 2 does.
    m_Modules[0]->supported = false;
    // Module 2 keeps both defaults, supported and wanting activation, so it is the first to pass
    // both questions.
    m_Modules[1]->wantsActivation = false;
    Step();
    EXPECT_EQ(system->get_currentInputModule().Get(), m_Modules[2].Get());
    EXPECT_EQ(TakeCalls(), (Calls{"Events:Activate"})) << "not processed in the frame it became current";
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"Events:Process"}));

    // Nobody wants to: the current one stays and is processed.
    m_Modules[2]->wantsActivation = false;
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"Events:Process"}));
    EXPECT_FALSE(system->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, WithNoModuleWantingToTheFirstSupportedIsMadeCurrent)
{
    Ref<ES::EventSystem> system = MakeSystemWithModules("Events", 2);
    // Asked before the first step, while no module has been chosen yet.
    EXPECT_FALSE(system->IsPointerOverGameObject()) << "no current module";
    m_Modules[0]->wantsActivation = false;
    m_Modules[1]->wantsActivation = false;
    // Both modules are supported and both decline, so the choice falls back to the first one,
    // index 0. It too is activated without being processed in this frame.
    Step();
    EXPECT_EQ(system->get_currentInputModule().Get(), m_Modules[0].Get());
    EXPECT_EQ(TakeCalls(), (Calls{"Events:Activate"}));
}

TEST_F(EventSystemTest, SelectionSendsDeselectThenSelectAndRefusesReentry)
{
    // Selection needs neither a module nor a frame step: the events are sent within
    // SetSelectedGameObject.
    Ref<ES::EventSystem> system = MakeSystemWithModules("Events", 0);
    Ref<ME::GameObject> a = MakeHandler("A", {"Select", "Deselect"});
    Ref<ME::GameObject> b = MakeHandler("B", {"Select", "Deselect"});
    // The first call gives A:Select, the repeated one gives nothing, and moving to B gives
    // A:Deselect before B:Select.
    system->SetSelectedGameObject(a);
    system->SetSelectedGameObject(a);
    system->SetSelectedGameObject(b);
    EXPECT_EQ(TakeCalls(), (Calls{"A:Select", "A:Deselect", "B:Select"}));

    // A select handler that changes the selection: refused with one error, the selection is the
    // handler's object, and the guard is lifted afterwards.
    Ref<ME::GameObject> c = MakeHandler("C", {"Select"});
    AfterRecord() = [&](const std::string& name, const std::string& kind) {
        if (name == "C" && kind == "Select")
            system->SetSelectedGameObject(a);
    };
    // While C is being told of its selection the hook asks for A. The error names A, the refused
    // object, and C stays selected.
    system->SetSelectedGameObject(c);
    EXPECT_EQ(LogCount("Attempting to select A while already selecting an object."), 1);
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), c.Get());
    EXPECT_FALSE(system->get_alreadySelecting());

    // A select handler that raises: logged, and selection still works afterwards.
    AfterRecord() = [](const std::string& name, const std::string&) {
        if (name == "B")
            SR::Raise<System::InvalidOperationException>("select failed");
    };
    system->SetSelectedGameObject(b);
    EXPECT_EQ(LogCount("select failed"), 1);
    // The hook raises for either kind of event on B, so it has to go before the selection leaves
    // B, which sends B a deselect.
    AfterRecord() = nullptr;
    system->SetSelectedGameObject(a);
    EXPECT_EQ(system->get_currentSelectedGameObject().Get(), a.Get());
}

TEST_F(EventSystemTest, HitsAreOrderedByCameraDepthPriorityKeysDistanceAndIndex)
{
    // Shallow has the far greater priority, 50 against 0, but the lesser camera depth, 0 against
    // 1, so the first case shows that camera depth outranks priority. High and Low have no camera,
    // which leaves priority to decide between them.
    Ref<TestRaycaster> shallow = MakeRaycaster("Shallow", MakeCamera("Camera0", 0.0f), 50);
    Ref<TestRaycaster> deep = MakeRaycaster("Deep", MakeCamera("Camera1", 1.0f), 0);
    Ref<TestRaycaster> high = MakeRaycaster("High", nullptr, 7);
    Ref<TestRaycaster> low = MakeRaycaster("Low", nullptr, 3);
    auto hit = [](const Ref<TestRaycaster>& module, int32_t order, int32_t depth, float distance, float index) {
        ES::RaycastResult result{};
        result.module = module;
        result.sortingOrder = order;
        result.depth = depth;
        result.distance = distance;
        result.index = index;
        return result;
    };
    struct Case
    {
        ES::RaycastResult first;
        ES::RaycastResult second;
        const char* why;
    };
    // Where later keys follow the one under test, they favour the second hit. In the depth row 3
    // beats 2 although the distances 9 and 1 and the indices 1 and 0 speak for the other, so a key
    // compared too early would turn the result round.
    const Case cases[] = {
        {hit(deep, 0, 0, 9, 1), hit(shallow, 5, 5, 1, 0), "the deeper camera first, whatever the other keys"},
        {hit(high, 0, 0, 9, 1), hit(low, 5, 5, 1, 0), "the greater sort priority first"},
        {hit(low, 2, 0, 9, 1), hit(low, 1, 5, 1, 0), "the greater sorting order first"},
        {hit(low, 0, 3, 9, 1), hit(low, 0, 2, 1, 0), "the greater depth first"},
        {hit(low, 0, 0, 2, 1), hit(low, 0, 0, 4, 0), "the nearer first"},
        {hit(low, 0, 0, 2, 0), hit(low, 0, 0, 2, 1), "the earlier appended first"},
    };
    // Sorting layers compare by their order values: two ids no layer carries are both 0, so the
    // sorting order decides.
    ES::RaycastResult unknownLayer = hit(low, 1, 0, 0, 0);
    unknownLayer.sortingLayer = 77;
    // Order 2 against 1 puts the first hit ahead, even though its index 1 would lose to 0.
    EXPECT_LT(ES::EventSystem::RaycastComparer(hit(low, 2, 0, 0, 1), unknownLayer), 0);
    for (const Case& c : cases)
    {
        EXPECT_LT(ES::EventSystem::RaycastComparer(c.first, c.second), 0) << c.why;
        // The swapped pair must give the opposite sign, because a sort needs the comparison to
        // agree with itself in both directions.
        EXPECT_GT(ES::EventSystem::RaycastComparer(c.second, c.first), 0) << c.why;
    }

    // Through RaycastAll: the shallow camera's raycaster registered first, its hit still second.
    high->set_enabled(false);
    // These two would also report the object under the pointer, since the hit rule is shared by
    // all test raycasters; with both off, two hits remain.
    low->set_enabled(false);
    Ref<ME::GameObject> thing = MakeObject("Thing");
    Place(thing, 0, 0, 10, 10);
    // MakeEventSystem would add a raycaster of its own and with it a third hit, so the system is
    // built without it.
    Ref<ES::EventSystem> system = MakeSystemWithModules("Events", 0);
    Ref<ES::PointerEventData> data = ES::PointerEventData::New(system);
    data->set_position(ME::Vector2{5, 5});
    Ref<ES::EventSystem::ResultList> results = ES::EventSystem::ResultList::New();
    system->RaycastAll(data, results);
    // Stops the test here if the count is off, as the next lines index the list.
    ASSERT_EQ(results->Count(), 2);
    // Deep's hit was appended second, with index 1, and moves to the front because its camera has
    // depth 1 against 0.
    EXPECT_EQ((*results)[0].module.Get(), deep.Get());
    EXPECT_EQ((*results)[1].module.Get(), shallow.Get());
}

// An input module requires the event system it works for (added with it where the system's script
// is known), and adding a physics raycaster adds the camera it casts from.
TEST_F(EventSystemTest, ModulesAndPhysicsRaycastersRequireWhatTheyNeed)
{
    Ref<ME::AttributeHelperEngine::TypeArray> required =
        ME::AttributeHelperEngine::GetRequiredComponents(SR::TypeOf<ES::StandaloneInputModule>());
    ASSERT_FALSE(required.IsNull());
    ASSERT_EQ(required->GetLength(), 1);
    EXPECT_EQ((*required)[0].Get(), SR::TypeOf<ES::EventSystem>().Get());

    Ref<ME::GameObject> withRaycaster = MakeObject("WithRaycaster");
    ASSERT_FALSE(AddScript<ES::PhysicsRaycaster>(withRaycaster).IsNull());
    // The test never adds a camera itself, so the one found here came with the raycaster.
    EXPECT_FALSE(withRaycaster->GetComponent(SR::TypeOf<ME::Camera>()).IsNull());
}

} // namespace
} // namespace ui_event_test
