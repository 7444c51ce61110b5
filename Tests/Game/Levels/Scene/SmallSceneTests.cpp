/*
 * Runs a scene mode, a shared flag and a value holder through game objects and frames, and checks
 * what the components around them do in response. The mode and flag tests put the shared component
 * on a root object and its users on children below it. They run frames once the tree is built,
 * change the shared value, and run frames again before they read the resulting active states. The
 * value holder is read directly, with no frames.
 */
#include "Game/GameNames.h"
#include "Game/Levels/Scene/FlagChildHider.h"
#include "Game/LevelState/SceneMode.h"
#include "Game/Levels/Scene/SharedFlag.h"
#include "Game/Levels/Scene/ValueHolder.h"
#include "Game/Levels/Views/SceneModeView.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/TestSupport/PointerClicks.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/Scene/SmallFlowTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// Scene components on a scene of their own; services are found through the requester's parents.
class SmallSceneTest : public framework_test::FrameworkTest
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
        // Clears the scene root lists only when they are the manager just created; any other
        // object set there stays in place.
        if (GetSceneRootLists() == GetRuntimeSceneManager())
            SetSceneRootLists(nullptr);
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene()->SetName("Canyon");
        // Empties the log of set-up output, so that a log printed by a failed expectation starts
        // with the test's own lines.
        TakeLog();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base class cleans up while the scene manager still exists.
        FrameworkTest::TearDown();
        DestroyRuntimeSceneManager();
    }
};

// --- Scene mode, its setter and its view ---

TEST_F(SmallSceneTest, TheSetterSetsTheModeOnlyWhileEnabledAndEveryViewShowsItsOwnValue)
{
    Ref<ME::GameObject> scene = MakeGameObject("Scene");
    Ref<Game::SceneMode> mode = AddScript<Game::SceneMode>(scene);
    int changes = 0;
    // Counts notifications, not differing values. The lambda holds a reference to a local, so the
    // mode must not notify after the test body ends.
    mode->AddChangeListener(
        Tarnwell::SourceChangedHandler::FromLambda([&changes](Ref<Tarnwell::IObservableSource>) { ++changes; }));
    Ref<ME::GameObject> buttonObject = MakeGameObject("Save", scene);
    Ref<ME::UI::Button> button = AddScript<ME::UI::Button>(buttonObject);
    // Nothing here links the setter to the button; sharing the object has to be enough for the
    // click below to reach it.
    Ref<Game::SceneModeSetter> setter = AddScript<Game::SceneModeSetter>(buttonObject);
    setter->value = Game::GameNames::kSceneModeBridgeSaving;
    Mirel::ScriptRuntime::TracedVector<Ref<Game::SceneModeView>> views;
    for (int32_t value : {Game::GameNames::kSceneModePlay, Game::GameNames::kSceneModeBridgeSaving})
    {
        // Inactive until its value is set: an active object's view refreshes as it is added.
        Ref<ME::GameObject> viewObject = MakeGameObject("View", scene);
        viewObject->SetActive(false);
        MakeGameObject("Content", viewObject);
        views.push_back(AddScript<Game::SceneModeView>(viewObject));
        views.back()->value = value;
        viewObject->SetActive(true);
    }
    Frames(2);
    // No Set has run yet, so this also pins the starting mode to kSceneModePlay.
    EXPECT_TRUE(views[0]->get_IsShown()) << TakeLog();
    EXPECT_FALSE(views[1]->get_IsShown());

    ClickWith(button);
    Frames(2);
    EXPECT_EQ(mode->Get(), Game::GameNames::kSceneModeBridgeSaving);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(views[0]->get_IsShown());
    EXPECT_TRUE(views[1]->get_IsShown());
    // Child 0 is the Content object, so being shown has to reach the view's child as well as its
    // own flag.
    EXPECT_TRUE(views[1]->get_transform()->GetChild(0)->get_gameObject()->get_activeSelf());

    // The same value still tells the listeners; a disabled setter does nothing.
    setter->Apply();
    // The mode already held kSceneModeBridgeSaving, yet the count goes from 1 to 2.
    EXPECT_EQ(changes, 2);
    mode->Set(Game::GameNames::kSceneModePlay);
    setter->set_enabled(false);
    setter->Apply();
    Frames(2);
    EXPECT_EQ(mode->Get(), Game::GameNames::kSceneModePlay);
    // The direct Set accounts for the third notification; the disabled setter's Apply adds none
    // and leaves the mode at play.
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(views[0]->get_IsShown());
    EXPECT_FALSE(views[1]->get_IsShown());
}

// --- Flag child hider ---

TEST_F(SmallSceneTest, TheHiderGivesEachChildBackTheStateItHadBeforeTheFlag)
{
    // Each case: the flag values set in turn while the children are watched.
    struct Case
    {
        const char* name;
        std::vector<bool> sets;
    };
    const Case cases[] = {
        {"set, clear", {true, false}},
        // The flag tells on every Set: a second Set while hidden must not save the hidden state.
        {"set twice, clear", {true, true, false}},
        {"clear while clear", {false, true, false, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::GameObject> scene = MakeGameObject("Scene");
        Ref<Game::SharedFlag> flag = AddScript<Game::SharedFlag>(scene);
        Ref<ME::GameObject> panel = MakeGameObject("Panel", scene);
        Ref<ME::GameObject> shown = MakeGameObject("Shown", panel);
        Ref<ME::GameObject> hidden = MakeGameObject("Hidden", panel);
        // Switched off before the hider is added, so the hider finds one active and one inactive
        // child.
        hidden->SetActive(false);
        AddScript<Game::FlagChildHider>(panel);
        Frames(2);
        for (bool value : c.sets)
        {
            flag->Set(value);
            Frames(2);
            EXPECT_FALSE(hidden->get_activeSelf());
            // In "set twice, clear" the shown child goes active, inactive, inactive, active. Had
            // the second Set saved its state again, the clear would restore inactive and fail
            // here.
            EXPECT_EQ(shown->get_activeSelf(), !value) << TakeLog();
        }
        // Panel and children hang below the scene object, so this one call removes the whole tree
        // before the next case builds its own flag.
        ME::Object::DestroyImmediate(Ref<ME::Object>(scene.Get()), false);
    }
}

TEST_F(SmallSceneTest, AChildAddedWhileTheFlagIsSetKeepsItsState)
{
    Ref<ME::GameObject> scene = MakeGameObject("Scene");
    Ref<Game::SharedFlag> flag = AddScript<Game::SharedFlag>(scene);
    Ref<ME::GameObject> panel = MakeGameObject("Panel", scene);
    Ref<ME::GameObject> before = MakeGameObject("Before", panel);
    AddScript<Game::FlagChildHider>(panel);
    Frames(2);
    flag->Set(true);
    Frames(2);
    // Both children arrive after the hiding and no frame runs before the clear, so the hider holds
    // no earlier state for them. Clearing must neither hide the active one nor wake the inactive
    // one.
    Ref<ME::GameObject> added = MakeGameObject("Added", panel);
    Ref<ME::GameObject> addedHidden = MakeGameObject("AddedHidden", panel);
    addedHidden->SetActive(false);
    flag->Set(false);
    Frames(2);
    EXPECT_TRUE(before->get_activeSelf());
    EXPECT_TRUE(added->get_activeSelf());
    EXPECT_FALSE(addedHidden->get_activeSelf());
}

// --- Value holder ---

TEST_F(SmallSceneTest, TheValueHolderAnswersItsField)
{
    Ref<Game::ValueHolder> holder = AddScript<Game::ValueHolder>(MakeGameObject("Holder"));
    EXPECT_EQ(holder->get_Value(), 0);
    // A negative value must come back unchanged, and on the very next read.
    holder->value = -7;
    EXPECT_EQ(holder->get_Value(), -7);
}

} // namespace
