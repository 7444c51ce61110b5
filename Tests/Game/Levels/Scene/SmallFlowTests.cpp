/*
 * Exercises small level components, each in a scene with a named active scene and a registered
 * batching tag. Components that react to others are fed through doubles or a real state machine,
 * given a few frames to be injected and notified, and then checked by their visible effect: shown
 * content, a canvas group, stored preferences, parents in the hierarchy or log lines. Since the
 * log is often the evidence, tests drain it with TakeLog before the step they check. Where fields
 * must be filled before set-up, the object is built inactive and activated afterwards.
 */
#include "Game/Audio/SceneSoundTrigger.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Results/AdOnPress.h"
#include "Game/Progress/IdentifierPredicates.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Results/ResultNamePublisher.h"
#include "Game/Levels/Scene/SavedSwitchToggle.h"
#include "Game/Levels/Scene/SharedFlag.h"
#include "Game/Levels/Scene/StaticBatcher.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Views/LevelFlagFader.h"
#include "Game/Levels/Views/NamedStateView.h"
#include "Game/Levels/Views/SelfShowingView.h"
#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Online/PluginValue.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/StaticBatchingUtility.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/Canvas/CanvasGroup.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "Tests/TestSupport/PointerClicks.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Levels/Scene/SmallFlowTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelState;
using Game::LevelStateMachine;
using SR::Ref;

// Used both for the active scene and for the levels double, so that the two agree.
constexpr const char* kSceneName = "Canyon";
constexpr const char* kBatchTag = "Scenery";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Owns the tag manager and the scene manager for each test and offers builders for a started state
// machine, inactive objects and a change counter.
class SmallFlowTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenAssemblies("SmallFlowTests.dll", &small_flow_test::RegisterSmallFlowTestClasses);
    }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        CreateRuntimeSceneManager();
        // The scene root lists are cleared only when they are the runtime scene manager itself;
        // any other provider stays in place.
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName(kSceneName);
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        // The batching tests put this tag on their objects, so it is registered before the manager
        // is made the global one.
        m_Tags->AddTagName(TagManager::kFirstUserTag, kBatchTag);
        SetGlobalManager(kManagerTagManager, m_Tags);
        TakeLog();
    }
    void TearDown() override
    {
        // The base tears down first, while both managers still exist. The tag manager then leaves
        // the global table before it is destroyed, so the table never points at a dead object.
        FrameworkTest::TearDown();
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        DestroyRuntimeSceneManager();
    }

    // A state machine on its loader and registry doubles, begun in Building.
    Ref<LevelStateMachine> MakeMachine()
    {
        Ref<ME::GameObject> level = MakeGameObject("Level");
        AddScript<level_test::PendingRequestDouble>(level);
        // The levels double names the same scene that SetUp made active.
        AddScript<level_test::LevelsDouble>(level)->sceneName = Text(kSceneName);
        Ref<LevelStateMachine> machine = AddScript<LevelStateMachine>(level);
        Frames(3);
        // An EXPECT rather than an ASSERT, because the ASSERT macros return without a value and
        // cannot be used in a function that returns the machine. A failure here therefore lets the
        // test run on.
        EXPECT_EQ(machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        return machine;
    }

    // An inactive object: a behaviour added to it is injected (and its set-up runs) only once the
    // test has filled its fields and activates the object.
    Ref<ME::GameObject> MakeInactive(const char* name, const Ref<ME::GameObject>& parent = nullptr)
    {
        // The object is switched off before the caller can add anything to it; adding a behaviour
        // first would let its set-up begin with unfilled fields.
        Ref<ME::GameObject> object = MakeGameObject(name, parent);
        object->SetActive(false);
        return object;
    }

    // Counts the change notifications of a behaviour.
    int* CountChanges(Ref<Tarnwell::InjectableBehaviour> behaviour)
    {
        // The lambda holds a pointer to the fixture's member, so the count stays valid after this
        // function returns. Each test has a fresh fixture and starts at zero, but two behaviours
        // counted in one test would add to the same number.
        int* count = &m_ChangeCount;
        behaviour->AddChangeListener(Tarnwell::SourceChangedHandler::FromLambda(
            [count](Ref<Tarnwell::IObservableSource>) { ++*count; }));
        return count;
    }

    TagManager* m_Tags = nullptr;
    int m_ChangeCount = 0;
};

// --- Shared flag ---

TEST_F(SmallFlowTest, SharedFlagSetStoresAndNotifiesEveryTime)
{
    Ref<Game::SharedFlag> flag = AddScript<Game::SharedFlag>(MakeGameObject("Flag"));
    // The frame passes before the listener is added, so a notification during start-up would not
    // be counted.
    Frame();
    int* changes = CountChanges(Ref<Tarnwell::InjectableBehaviour>(flag.Get()));
    flag->Set(true);
    EXPECT_TRUE(flag->Get());
    flag->Set(true);
    flag->Set(false);
    EXPECT_FALSE(flag->Get());
    // Three calls to Set make three notifications, even though the second one stored the value
    // already held.
    EXPECT_EQ(*changes, 3);
}

// --- Named state view ---

TEST_F(SmallFlowTest, NamedStateViewShowsWhileTheSourceNamesItsState)
{
    struct Case
    {
        const char* objectName;
        const char* viewName; // null: left at the default text
        const char* state;
        bool shown;
    };
    // With no view name the object's own name decides; a given name replaces it, so "Building" no
    // longer shows a view named "Driving". Letter case counts, and a source with no state name
    // shows nothing.
    const Case cases[] = {
        {"Building", nullptr, "Building", true}, {"Building", nullptr, "Driving", false},
        {"Building", nullptr, "building", false}, {"Building", nullptr, nullptr, false},
        {"Building", "Driving", "Driving", true}, {"Building", "Driving", "Building", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.objectName) + "/" + (c.viewName ? c.viewName : "(default)") + "/" +
                     (c.state ? c.state : "(none)"));
        Ref<ME::GameObject> screen = MakeGameObject("Screen");
        Ref<small_flow_test::StateNameDouble> source = AddScript<small_flow_test::StateNameDouble>(screen);
        // A name that no view in the table has. Each view starts hidden, so a shown row proves
        // that the view followed the change made below.
        source->SetStateName("Nothing");
        Ref<ME::GameObject> viewObject = MakeGameObject(c.objectName, screen);
        MakeGameObject("Content", viewObject);
        Ref<Game::NamedStateView> view = AddScript<Game::NamedStateView>(viewObject);
        if (c.viewName != nullptr)
            view->viewName = Text(c.viewName);
        Frames(2);
        EXPECT_FALSE(view->get_IsShown());
        source->SetStateName(c.state);
        Frames(2);
        // A name left unset has been filled in from the object's name by now.
        EXPECT_EQ(view->viewName->ToUTF8(), c.viewName ? c.viewName : c.objectName);
        EXPECT_EQ(view->get_IsShown(), c.shown) << TakeLog();
        // Removes this round's source and view together, so the next round starts without them.
        ME::Object::DestroyImmediate(Ref<ME::Object>(screen.Get()), false);
    }
}

// --- Self-showing view ---

TEST_F(SmallFlowTest, SelfShowingViewShowsItsContentWhenAsked)
{
    Ref<ME::GameObject> viewObject = MakeGameObject("Offer");
    Ref<ME::GameObject> content = MakeGameObject("Content", viewObject);
    Ref<Game::SelfShowingView> view = AddScript<Game::SelfShowingView>(viewObject);
    Frames(2);
    // The view hides itself and its content during set-up, although the content object was created
    // active.
    EXPECT_FALSE(view->get_IsShown());
    EXPECT_FALSE(content->get_activeSelf());
    int* changes = CountChanges(Ref<Tarnwell::InjectableBehaviour>(view.Get()));
    // Takes effect within the call: no frame passes before the checks, and listeners hear of it
    // exactly once.
    view->Show();
    EXPECT_TRUE(view->get_IsShown());
    EXPECT_TRUE(view->get_Visible() == Tarnwell::OptionalBool::Of(true));
    EXPECT_TRUE(content->get_activeSelf());
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(TakeLog(), "");
}

// --- Advertisement button ---

// Without a scheduler a press does nothing and makes none; with one it is a standard request of
// type 5.
TEST_F(SmallFlowTest, AdOnPressAsksTheSchedulerForTypeFiveWhenThereIsOne)
{
    Ref<ME::GameObject> holder = MakeGameObject("AdButton");
    Ref<ME::UI::Button> button = AddScript<ME::UI::Button>(holder);
    AddScript<Game::AdOnPress>(holder);
    Frames(2);
    ClickWith(button);
    // Asks for an existing instance only, so the check itself cannot create the scheduler it is
    // looking for.
    EXPECT_TRUE(Game::Online::AdScheduler::get_InstanceIfExists().IsNull());

    AddScript<Game::Online::AdScheduler>(MakeGameObject("Ads"));
    Frames(2);
    // Drops the scheduler's start-up lines, leaving only what the press writes.
    TakeLog();
    ClickWith(button);
    // No provider is registered, so the request ends at the scheduler's line.
    const std::string log = TakeLog();
    // The closing line break is part of the match, so a longer number that merely begins with the
    // same digit would not pass.
    EXPECT_NE(log.find("AdScheduler: standard request of type " + std::to_string(Game::AdOnPress::kAdType) + "\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("rewarded request"), std::string::npos) << log;
}

// --- Level-flag fader ---

TEST_F(SmallFlowTest, LevelFlagFaderAppliesTheStartsDrivingFlagOnlyWhileTheTutorialLetsIt)
{
    struct Case
    {
        bool gate;
        bool startsDriving;
        bool invert;
        bool interactable;
        float alpha;
    };
    // With the gate open the group is interactable when startsDriving differs from invert, and its
    // alpha is then 1, otherwise 0.25. For the last row, true and true do not differ, so the group
    // is faded. With the gate closed the group keeps its initial state, although this level would
    // fade it.
    const Case cases[] = {
        {false, false, false, true, 1.0f}, // the group keeps what it shows
        {true, false, false, false, 0.25f},
        {true, true, false, true, 1.0f},
        {true, true, true, false, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.gate) + std::to_string(c.startsDriving) + std::to_string(c.invert));
        Ref<ME::GameObject> screen = MakeGameObject("Screen");
        Ref<Game::TutorialFlow> tutorial = AddScript<Game::TutorialFlow>(screen);
        // Written straight to the field, since nothing is listening yet; the fader meets the value
        // when it is set up.
        tutorial->levelFlagFadeEnabled = c.gate;
        AddScript<small_flow_test::CurrentLevelDouble>(screen)->SetLevel(c.startsDriving);
        Ref<ME::GameObject> panel = MakeInactive("Panel", screen);
        Ref<ME::CanvasGroup> group = panel->AddComponent<ME::CanvasGroup>();
        Ref<Game::LevelFlagFader> fader = AddScript<Game::LevelFlagFader>(panel);
        // The panel is still inactive, so both settings are in place before the fader first
        // applies them.
        fader->alphaWhenNotInteractable = 0.25f;
        fader->invert = c.invert;
        panel->SetActive(true);
        Frames(2);
        EXPECT_EQ(group->get_interactable(), c.interactable) << TakeLog();
        EXPECT_FLOAT_EQ(group->get_alpha(), c.alpha);
        ME::Object::DestroyImmediate(Ref<ME::Object>(screen.Get()), false);
    }
}

TEST_F(SmallFlowTest, LevelFlagFaderFollowsTheTutorialSwitchWhenItIsTurnedOn)
{
    Ref<ME::GameObject> screen = MakeGameObject("Screen");
    Ref<Game::TutorialFlow> tutorial = AddScript<Game::TutorialFlow>(screen);
    AddScript<small_flow_test::CurrentLevelDouble>(screen)->SetLevel(false);
    Ref<ME::CanvasGroup> group = screen->AddComponent<ME::CanvasGroup>();
    AddScript<Game::LevelFlagFader>(screen)->alphaWhenNotInteractable = 0.5f;
    Frames(2);
    // The level does not start driving, so an open gate would have faded the group already. It is
    // untouched because the gate is closed by default.
    EXPECT_TRUE(group->get_interactable());
    // Uses the setter, not the field as in the test above, because a fader that is already running
    // has to learn of the change.
    tutorial->set_LevelFlagFadeEnabled(true);
    Frames(2);
    EXPECT_FALSE(group->get_interactable());
    EXPECT_FLOAT_EQ(group->get_alpha(), 0.5f);
}

// --- Tutorial events ---

TEST_F(SmallFlowTest, TutorialFlowFireEventTakesOneAwaitedOccurrenceAndIgnoresOtherNames)
{
    Ref<Game::TutorialFlow> tutorial = AddScript<Game::TutorialFlow>(MakeGameObject("Tutorial"));
    for (const char* name : {"Built", "Continue", "Built"})
        tutorial->expectedEvents->Add(Text(name));
    // Writes the awaited names in list order, each followed by a space, which is why the expected
    // texts end in one.
    auto awaited = [&tutorial] {
        std::string names;
        for (const Ref<System::String>& name : *tutorial->expectedEvents)
            names += name->ToUTF8() + " ";
        return names;
    };
    struct Case
    {
        const char* fired;
        const char* left;
    };
    // The cases run on one list and build on each other. The list starts as Built, Continue,
    // Built; the first firing removes only the first Built, the fourth removes the other, and the
    // fifth finds none left and changes nothing.
    const Case cases[] = {
        {"Built", "Continue Built "},
        {"Other", "Continue Built "},
        // Ordinal: a name in another letter case is another name.
        {"built", "Continue Built "},
        {"Built", "Continue "},
        {"Built", "Continue "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fired);
        tutorial->FireEvent(Text(c.fired));
        EXPECT_EQ(awaited(), c.left);
    }
    // With logging off, neither a taken event nor an ignored one writes a line.
    EXPECT_EQ(TakeLog(), "");
    // With the log on every fired name is written, awaited or not.
    tutorial->logEvents = true;
    tutorial->FireEvent(Text("Other"));
    // "Other" is not awaited, so the line comes from the logging alone.
    EXPECT_TRUE(Contains(TakeLog(), "Other"));
    // The deck toggle is the tutorial's to turn on.
    EXPECT_FALSE(tutorial->get_DeckToggleAllowed());
}

// --- Result name ---

TEST_F(SmallFlowTest, ResultNamePublisherWritesItsObjectNameOnceTheLevelReachesItsResult)
{
    Ref<LevelStateMachine> machine = MakeMachine();
    // Services are looked up through the requester's parents.
    Ref<ME::GameObject> screen = MakeInactive("Screen", machine->get_gameObject());
    Ref<Tarnwell::KeyedValues> states = AddScript<Tarnwell::KeyedValues>(screen);
    // One entry under the publisher's key, starting at "None", so a value written too early would
    // show as a change.
    Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
    entry->key = Text(Game::ResultNamePublisher::kResultKey);
    entry->initialValue = Text("None");
    states->entries = Tarnwell::KeyedValues::EntryArray::New(1);
    (*states->entries)[0] = entry;
    // The text to be published is this object's name. The publisher sits below the inactive
    // screen, so it is set up together with the values it writes to.
    AddScript<Game::ResultNamePublisher>(MakeGameObject("Won", screen));
    screen->SetActive(true);
    Frames(2);
    machine->SetState(LevelState::Driving);
    Frames(2);
    // Driving is not enough: the entry still has its initial value.
    EXPECT_TRUE(states->Matches(Text(Game::ResultNamePublisher::kResultKey), Text("None"))) << TakeLog();
    machine->SetState(LevelState::Result);
    Frames(2);
    EXPECT_TRUE(states->Matches(Text(Game::ResultNamePublisher::kResultKey), Text("Won"))) << TakeLog();
}

// --- Saved switches ---

TEST_F(SmallFlowTest, SavedSwitchToggleShowsAndStoresTheInverseOfTheSwitch)
{
    // Each pass has its own key, so what the first one stores cannot reach the second.
    for (bool stored : {true, false})
    {
        SCOPED_TRACE(stored);
        Ref<System::String> key = Text(stored ? "SwitchA" : "SwitchB");
        // Stored before the component is activated, so the toggle has to pick it up during set-up.
        // The toggle shows the opposite: a stored 1 gives a toggle that is off.
        ME::PlayerPrefs::SetInt(key, stored ? 1 : 0);
        Ref<ME::GameObject> object = MakeInactive("Switch");
        Ref<ME::UI::Toggle> toggle = AddScript<ME::UI::Toggle>(object);
        Ref<Game::SavedSwitchToggle> component = AddScript<Game::SavedSwitchToggle>(object);
        component->toggle = toggle;
        component->setting = SR::New<Game::Persistence::PrefsBool>(key, false);
        object->SetActive(true);
        Frames(2);
        EXPECT_EQ(toggle->get_isOn(), !stored) << TakeLog();
        EXPECT_EQ(component->setting->Get(), stored) << "showing the switch stored nothing";
        ClickWith(toggle);
        // With true stored, the click turns the toggle from off to on and the preference from 1 to
        // 0. The fallback of -1 tells a missing key from a stored 0.
        EXPECT_EQ(ME::PlayerPrefs::GetInt(key, -1), stored ? 0 : 1);
        EXPECT_EQ(component->setting->Get(), !toggle->get_isOn());
        // The second click goes the other way, so both directions of the inversion are covered.
        ClickWith(toggle);
        EXPECT_EQ(component->setting->Get(), !toggle->get_isOn());
    }
}

TEST_F(SmallFlowTest, SavedSwitchDebugToggleFlipsTheSwitchAndSaysWhatItSet)
{
    Ref<ME::GameObject> object = MakeInactive("Debug");
    Ref<Game::SavedSwitchDebugToggle> debug = AddScript<Game::SavedSwitchDebugToggle>(object);
    object->SetActive(true);
    // Assigned after activation, so Toggle works on the setting the field holds when it is called.
    // The key has no value yet and reads as the default, false.
    debug->setting = SR::New<Game::Persistence::PrefsBool>(Text("DebugSwitch"), false);
    Frame();
    TakeLog();
    debug->Toggle();
    EXPECT_TRUE(debug->get_Current());
    // The flip reaches the stored preference, not just the component.
    EXPECT_TRUE(ME::PlayerPrefs::GetInt(Text("DebugSwitch"), 0) == 1);
    EXPECT_TRUE(Contains(TakeLog(), Game::SavedSwitchDebugToggle::kSwitchedOn));
    debug->Toggle();
    EXPECT_FALSE(debug->get_Current());
    EXPECT_TRUE(Contains(TakeLog(), Game::SavedSwitchDebugToggle::kSwitchedOff));
    EXPECT_EQ(Game::SavedSwitchDebugTexts::GetHeadings()->GetLength(), 1);
    EXPECT_EQ(Game::SavedSwitchDebugTexts::GetRows()->GetLength(), 3);
}

TEST_F(SmallFlowTest, ToggleCallsItsListenersOnlyOnAChange)
{
    Ref<ME::GameObject> object = MakeGameObject("Toggle");
    Ref<ME::UI::Toggle> toggle = AddScript<ME::UI::Toggle>(object);
    std::string heard;
    // One character is added per call, so the text shows how often the listener ran and with which
    // value.
    toggle->onValueChanged->AddRuntimeListener(
        ME::EventActionT<bool>::FromLambda([&heard](bool on) { heard += on ? "1" : "0"; }));
    EXPECT_FALSE(toggle->get_isOn()) << "a new toggle starts off";
    toggle->set_isOn(true);
    toggle->set_isOn(false);
    toggle->set_isOn(false);
    ClickWith(toggle);
    object->SetActive(false);
    ClickWith(toggle);
    // Switching on gives 1 and switching off gives 0. Switching off again is no change, the click
    // gives 1, and the click on the inactive object is ignored, which also leaves the toggle on.
    EXPECT_EQ(heard, "101");
    EXPECT_TRUE(toggle->get_isOn());
}

// --- Static batching ---

TEST_F(SmallFlowTest, CombineLightmappedTakesOnlyBakedRenderersOutsideExclusions)
{
    struct Case
    {
        const char* name;
        int32_t lightmapIndex;
        bool excluded;
        bool batched;
    };
    // The rows sit on the edges of the accepted range: 0 and 253 are batched, while -1, 254 and
    // 65535 are not. The last row has an accepted index but lies under the exclusion.
    const Case cases[] = {
        {"None", -1, false, false}, {"First", 0, false, true},   {"Last", 253, false, true},
        {"Mark", 254, false, false}, {"Unbaked", 65535, false, false}, {"Kept", 3, true, false},
    };
    Ref<ME::GameObject> excluded = MakeGameObject("Moving");
    AddScript<Game::StaticBatchingExclusion>(excluded);
    Ref<ME::GameObject> objects[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // The exclusion component is on the parent only; it has to cover the renderers below it.
        objects[i] = MakeGameObject(cases[i].name, cases[i].excluded ? excluded : nullptr);
        objects[i]->AddComponent<ME::MeshRenderer>()->set_lightmapIndex(cases[i].lightmapIndex);
    }
    Game::StaticBatcher::CombineLightmapped();
    Ref<ME::GameObject> root = ME::GameObject::Find(Text(Game::StaticBatcher::kBatchRootName));
    ASSERT_FALSE(root.IsNull());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        Ref<ME::Transform> parent = objects[i]->get_transform()->get_parent();
        // These renderers have no meshes, so being moved under the batch root is the sign of
        // having been picked.
        EXPECT_EQ(!parent.IsNull() && parent.Get() == root->get_transform().Get(), cases[i].batched);
    }
    EXPECT_TRUE(Contains(TakeLog(), "Static batching: 2 objects in "));
    // The batcher created this root, not the fixture's MakeGameObject, so the test removes it by
    // hand.
    ME::Object::DestroyImmediate(Ref<ME::Object>(root.Get()), false);
}

// The level's batching hands the engine's static batching real meshes: the baked renderers then
// draw from one combined mesh under the batch root.
TEST_F(SmallFlowTest, CombineLightmappedDrawsTheBakedMeshesFromOneCombinedMesh)
{
    Ref<ME::Mesh> mesh = SR::New<ME::Mesh>();
    // New array elements start at zero, so the first vertex stays at the origin and, further down,
    // the first index stays 0. The result is one triangle with the indices 0, 1, 2.
    Ref<ME::Mesh::VertexArray> vertices = ME::Mesh::VertexArray::New(3);
    (*vertices)[1] = ME::Vector3{1.0f, 0.0f, 0.0f};
    (*vertices)[2] = ME::Vector3{0.0f, 1.0f, 0.0f};
    mesh->set_vertices(vertices);
    Ref<ME::Mesh::IndexArray> triangle = ME::Mesh::IndexArray::New(3);
    (*triangle)[1] = 1;
    (*triangle)[2] = 2;
    mesh->set_triangles(triangle);
    Ref<ME::Material> material = SR::New<ME::Material>(Ref<ME::Shader>());
    Ref<ME::GameObject> parts[2] = {MakeGameObject("Floor"), MakeGameObject("Wall")};
    for (Ref<ME::GameObject>& part : parts)
    {
        part->AddComponent<ME::MeshFilter>()->set_sharedMesh(mesh);
        Ref<ME::MeshRenderer> renderer = part->AddComponent<ME::MeshRenderer>();
        // Index 0 is the lowest one the batcher accepts; without it the part would be left out.
        renderer->set_lightmapIndex(0);
        renderer->set_sharedMaterial(material);
    }
    Game::StaticBatcher::CombineLightmapped();
    // Batching swaps the mesh on the filter itself, so the combined mesh is read back from a part.
    Ref<ME::Mesh> combined = parts[0]->GetComponent<ME::MeshFilter>()->get_sharedMesh();
    ASSERT_FALSE(combined.IsNull());
    EXPECT_EQ(combined->get_name()->ToUTF8(), "Combined Mesh (root: Static Batch Root)");
    EXPECT_EQ(parts[1]->GetComponent<ME::MeshFilter>()->get_sharedMesh().Get(), combined.Get());
    // Two parts with three vertices each; the shared source mesh goes in once per part.
    EXPECT_EQ(combined->get_vertexCount(), 6);
    EXPECT_NE(parts[1]->GetComponent<ME::Renderer>()->get_staticBatchIndex(), 0);
    EXPECT_TRUE(Contains(TakeLog(), "Static batching: 2 objects in "));
    ME::Object::DestroyImmediate(Ref<ME::Object>(ME::GameObject::Find(Text(Game::StaticBatcher::kBatchRootName)).Get()),
                                 false);
    // Meshes and materials are not part of the root's hierarchy, so destroying the root leaves
    // them behind. The combined mesh came from the batching, the other two from this test.
    for (Ref<ME::Object> made : {Ref<ME::Object>(combined.Get()), Ref<ME::Object>(mesh.Get()), Ref<ME::Object>(material.Get())})
        ME::Object::DestroyImmediate(made, false);
}

TEST_F(SmallFlowTest, CombineByTypeOrTagTakesEveryRendererOrTheTaggedObjects)
{
    Ref<ME::GameObject> rock = MakeGameObject("Rock");
    rock->AddComponent<ME::MeshRenderer>();
    Ref<ME::GameObject> tree = MakeGameObject("Tree");
    // The tree has a tag but no renderer, while the rock has a renderer but no tag, so the two
    // ways of selecting give different sets.
    tree->set_tag(Text(kBatchTag));
    // Stays under the tree, which moves as a whole.
    Ref<ME::GameObject> leaves = MakeGameObject("Leaves", tree);
    leaves->AddComponent<ME::MeshRenderer>();
    leaves->set_tag(Text(kBatchTag));

    Game::StaticBatcher::CombineByTypeOrTag(Text(kBatchTag));
    // The tree and its leaves are both counted, though only the tree gets a new parent.
    EXPECT_TRUE(Contains(TakeLog(), "Static batching: 2 objects in "));
    Ref<ME::GameObject> tagRoot = ME::GameObject::Find(Text(Game::StaticBatcher::kBatchRootName));
    ASSERT_FALSE(tagRoot.IsNull());
    EXPECT_EQ(tree->get_transform()->get_parent().Get(), tagRoot->get_transform().Get());
    EXPECT_EQ(leaves->get_transform()->get_parent().Get(), tree->get_transform().Get());
    EXPECT_TRUE(rock->get_transform()->get_parent().IsNull());
    // The next call makes another root under the same name; renaming this one keeps the lookup by
    // name from finding it again.
    tagRoot->set_name(Text("Tagged"));

    Game::StaticBatcher::CombineByTypeOrTag(nullptr);
    // Without a tag the renderers decide: the rock and the leaves, but not the tree. The leaves
    // are now taken out from under the tree.
    EXPECT_TRUE(Contains(TakeLog(), "Static batching: 2 objects in "));
    Ref<ME::GameObject> typeRoot = ME::GameObject::Find(Text(Game::StaticBatcher::kBatchRootName));
    ASSERT_FALSE(typeRoot.IsNull());
    EXPECT_EQ(rock->get_transform()->get_parent().Get(), typeRoot->get_transform().Get());
    EXPECT_EQ(leaves->get_transform()->get_parent().Get(), typeRoot->get_transform().Get());

    // Nothing to combine: an empty batch, logged the same way.
    Game::StaticBatcher::CombineByTypeOrTag(Text("Untagged"));
    EXPECT_TRUE(Contains(TakeLog(), "Static batching: 0 objects in "));
    // The call that combined nothing left a root as well, so two roots share the name. Each lookup
    // comes after the previous one was destroyed, and so the repeated name reaches the second.
    for (const char* name : {"Tagged", Game::StaticBatcher::kBatchRootName, Game::StaticBatcher::kBatchRootName})
        ME::Object::DestroyImmediate(Ref<ME::Object>(ME::GameObject::Find(Text(name)).Get()), false);
}

TEST_F(SmallFlowTest, StaticBatchingCombineKeepsWorldPosesAndRefusesNoArray)
{
    Ref<ME::GameObject> root = MakeGameObject("Root");
    root->get_transform()->set_position(ME::Vector3{5.0f, 0.0f, 0.0f});
    Ref<ME::GameObject> stone = MakeGameObject("Stone");
    stone->get_transform()->set_position(ME::Vector3{1.0f, 2.0f, 3.0f});
    // A null entry is refused before anything moves.
    Ref<System::TypeArrayOf<ME::GameObject>> objects = System::TypeArrayOf<ME::GameObject>::New(3);
    (*objects)[0] = stone;
    // Only the first of the three slots is filled. The stone comes before the null entry and still
    // has no parent afterwards, so the whole array is checked before any object is moved.
    EXPECT_THROW(ME::StaticBatchingUtility::Combine(objects, root), SR::ManagedException);
    EXPECT_TRUE(stone->get_transform()->get_parent().IsNull());
    (*objects)[1] = stone;
    (*objects)[2] = root;
    // The array now holds the stone twice and the root itself. Neither is refused, and the root
    // does not become its own child.
    ME::StaticBatchingUtility::Combine(objects, root);
    EXPECT_EQ(stone->get_transform()->get_parent().Get(), root->get_transform().Get());
    // The world position survives the new parent: with the root at x = 5, the stone stays at x =
    // 1, which makes its local x -4.
    EXPECT_FLOAT_EQ(stone->get_transform()->get_position().x, 1.0f);
    EXPECT_TRUE(root->get_transform()->get_parent().IsNull());
    EXPECT_THROW(ME::StaticBatchingUtility::Combine(nullptr, root), SR::ManagedException);
}

// --- Scene sound trigger ---

TEST_F(SmallFlowTest, SceneSoundTriggerPlaysOnceAtSetUpOnlyWhileDriving)
{
    Ref<LevelStateMachine> machine = MakeMachine();
    Ref<ME::GameObject> quietObject = MakeInactive("Quiet", machine->get_gameObject());
    AddScript<Game::SceneSoundTrigger>(quietObject)->soundId = Text("wind");
    quietObject->SetActive(true);
    Frames(2);
    // The complaint about a missing audio controller is what an attempt to play leaves in the log,
    // so its absence means that nothing was played in Building.
    EXPECT_FALSE(Contains(TakeLog(), "no audio controller"));

    // The state is changed before the second trigger is activated, because the trigger looks at it
    // during its set-up.
    machine->SetState(LevelState::Driving);
    Ref<ME::GameObject> loudObject = MakeInactive("Loud", machine->get_gameObject());
    AddScript<Game::SceneSoundTrigger>(loudObject)->soundId = Text("horn");
    loudObject->SetActive(true);
    Frames(2);
    // Played: without an audio controller the toolkit says so.
    EXPECT_TRUE(Contains(TakeLog(), "no audio controller exists to play horn"));
    // The attempt was made, but with no controller there is no sound to report as playing.
    EXPECT_FALSE(Game::SceneSoundTrigger::IsPlaying(Text("horn")));
}

// --- Small pieces ---

TEST_F(SmallFlowTest, IdEqualsMatchesTheIdOrdinally)
{
    Ref<Game::LevelDefinition> level = SR::New<Game::LevelDefinition>();
    level->id = Text("Canyon1");
    // A separate string object with the same text, so a match shows that the contents are compared
    // and not the references.
    Ref<Game::IdEquals<Game::LevelDefinition>> matches = SR::New<Game::IdEquals<Game::LevelDefinition>>(Text("Canyon1"));
    EXPECT_TRUE(matches->AsPredicate()->Invoke(level));
    EXPECT_FALSE(SR::New<Game::IdEquals<Game::LevelDefinition>>(Text("canyon1"))->Invoke(level));
    // A null level is no match and raises no exception.
    EXPECT_FALSE(matches->Invoke(nullptr));
}

TEST_F(SmallFlowTest, PluginValueComparesItsNumberAndCrossesAsUtf8)
{
    using Game::Online::PluginValue;
    // A null first text becomes a null string reference, not an empty string; the last case relies
    // on this.
    auto value = [](double number, const char* first) -> Ref<PluginValue> {
        return SR::New<PluginValue>(number, first ? Text(first) : Ref<System::String>(), Text("tag"));
    };
    // The number alone decides: the values are equal although their first texts are "a" and "b".
    EXPECT_TRUE(PluginValue::op_Equality(value(2.5, "a"), value(2.5, "b")));
    EXPECT_TRUE(value(2.5, "a")->Equals(value(2.5, "b").Get()));
    EXPECT_TRUE(PluginValue::op_Inequality(value(2.5, "a"), value(3.0, "a")));
    // Null equals null, and a value of 0.0 is still different from null on either side.
    EXPECT_TRUE(PluginValue::op_Equality(nullptr, nullptr));
    EXPECT_FALSE(PluginValue::op_Equality(value(0.0, "a"), nullptr));
    EXPECT_FALSE(PluginValue::op_Equality(nullptr, value(0.0, "a")));

    // The two escaped bytes are the UTF-8 form of one accented letter, so a conversion through a
    // single-byte encoding would be noticed. The number -7.25 is exact in binary and can be
    // compared directly.
    Game::Online::PluginValueNative native = value(-7.25, "h\xC3\xA9")->ToNative();
    EXPECT_EQ(native.number, -7.25);
    EXPECT_STREQ(native.firstText, "h\xC3\xA9");
    EXPECT_STREQ(native.secondText, "tag");
    // Read back before the release below, while the native texts still exist.
    Ref<PluginValue> back = PluginValue::FromNative(native);
    EXPECT_EQ(back->get_FirstText()->ToUTF8(), "h\xC3\xA9");
    PluginValue::FreeNative(native);
    // Releasing also clears the pointer in the caller's struct, so the second call finds nothing
    // to free.
    EXPECT_EQ(native.firstText, nullptr);
    PluginValue::FreeNative(native);

    Game::Online::PluginValueNative empty = value(1.0, nullptr)->ToNative();
    // A null text crosses as a null pointer and comes back as null, so it stays distinct from an
    // empty text.
    EXPECT_EQ(empty.firstText, nullptr);
    EXPECT_TRUE(PluginValue::FromNative(empty)->get_FirstText().IsNull());
    PluginValue::FreeNative(empty);
}

} // namespace
