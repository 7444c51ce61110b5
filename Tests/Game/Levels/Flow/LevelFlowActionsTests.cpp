#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Levels/Flow/LevelFlowActions.h"
#include "Game/Levels/Views/LevelFlowViews.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Levels/Views/MenuStateTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Levels/Scene/SharedFlag.h"

#include <gtest/gtest.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelState;
using menu_state_test::MenuStateTest;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// A level scene below the registry: the pending selection, the loading screen, the loader, the
// counting auto-saver and the continue button.
class LevelFlowActionsTest : public MenuStateTest
{
protected:
    void SetUp() override
    {
        MenuStateTest::SetUp();
        m_Scene = MakeInactive("Level", m_LevelsObject);
        // Carried across the scene change as a long-lived service, found game-wide.
        m_Pending = AddScript<Game::PendingLevelSelection>(m_Scene);
        m_Pending->isSingleton = true;
        m_Loading = AddScript<Game::LoadingScreenModel>(m_Scene);
        m_Loader = AddScript<Game::LevelLoader>(m_Scene);
        m_Saver = AddScript<menu_state_test::CountingSaver>(m_Scene);
        Ref<ME::GameObject> button = MakeGameObject("Continue", m_Scene);
        AddScript<ME::UI::Button>(button);
        m_Continue = AddScript<Game::ContinueToNextLevel>(button);
        m_Scene->SetActive(true);
        Frames(3);
        ASSERT_TRUE(m_Continue->get_enabled()) << TakeLog();
        TakeLog();
    }

    // Continues from the level and stops the menu load it starts (this suite has no menu scene).
    void ContinueFrom(int32_t level)
    {
        m_Levels->SetSelected(Level(level)->get_World(), Level(level));
        m_Loading->SetMode(Game::LoadingScreenModel::kLevelMode);
        m_Pending->Clear();
        const int32_t saves = m_Saver->saves;
        m_Continue->Continue();
        EXPECT_EQ(m_Saver->saves, saves + 1);
        EXPECT_TRUE(m_Loader->get_IsLoadRunning());
        m_Loader->loadRoutine->Stop();
        m_Loader->loadRoutine = nullptr;
    }

    Ref<ME::GameObject> m_Scene;
    Ref<Game::PendingLevelSelection> m_Pending;
    Ref<Game::LoadingScreenModel> m_Loading;
    Ref<Game::LevelLoader> m_Loader;
    Ref<menu_state_test::CountingSaver> m_Saver;
    Ref<Game::ContinueToNextLevel> m_Continue;
};

// Within a world the next level waits; after a world's last level the next world's first level
// waits with the next-world loading mode; after the last world nothing waits, and the mode, the
// save and the menu load still happen.
TEST_F(LevelFlowActionsTest, ContinueLeavesTheNextSelection)
{
    struct Case
    {
        int32_t from;
        int32_t world, level; // -1: nothing pending
        int32_t mode;
    };
    const Case cases[] = {{0, 0, 1, 0}, {1, 1, 2, 2}, {2, -1, -1, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        ContinueFrom(c.from);
        EXPECT_EQ(m_Pending->get_World().Get(), c.world < 0 ? nullptr : World(c.world).Get());
        EXPECT_EQ(m_Pending->get_Level().Get(), c.level < 0 ? nullptr : Level(c.level).Get());
        EXPECT_EQ(m_Loading->get_Mode(), c.mode);
        EXPECT_EQ(TakeLog(), "");
    }
}

// The menu's applier selects what waits and clears it; a pair of another world is refused with the
// registry's error line and leaves the pending pair as it was.
TEST_F(LevelFlowActionsTest, ApplierSelectsThePendingLevelOnce)
{
    EXPECT_TRUE(m_Pending->TrySelect(World(1), Level(2)));
    EXPECT_FALSE(m_Pending->TrySelect(World(0), Level(2)));
    EXPECT_TRUE(Contains(TakeLog(), Game::PendingLevelSelection::kSelectContext));
    EXPECT_EQ(m_Pending->get_Level().Get(), Level(2).Get());

    Ref<ME::GameObject> menu = MakeInactive("Menu", m_LevelsObject);
    AddScript<Game::PendingSelectionApplier>(menu);
    menu->SetActive(true);
    Frames(3);
    EXPECT_EQ(m_Levels->get_SelectedLevel().Get(), Level(2).Get());
    EXPECT_EQ(m_Levels->get_SelectedWorld().Get(), World(1).Get());
    EXPECT_TRUE(m_Pending->get_Level().IsNull());
    EXPECT_TRUE(m_Pending->get_World().IsNull());
    EXPECT_EQ(TakeLog(), "");
}

// A level state machine on the level suites' doubles, the driving input with the holder of its
// fourth button, and the building-state view.
TEST_F(LevelFlowActionsTest, DriveButtonLetGoWhenPausedWhileHeld)
{
    Ref<ME::GameObject> level = MakeInactive("Machine", m_LevelsObject);
    AddScript<level_test::PendingRequestDouble>(level);
    AddScript<level_test::LevelsDouble>(level)->sceneName = Text("Canyon");
    Ref<Game::LevelStateMachine> machine = AddScript<Game::LevelStateMachine>(level);
    Ref<Game::DriveInputService> drive = AddScript<Game::DriveInputService>(level);
    Ref<Game::DriveButtonHold> hold = AddScript<Game::DriveButtonHold>(level);
    Ref<ME::GameObject> viewHost = MakeGameObject("BuildingView", level);
    MakeGameObject("Content", viewHost);
    Ref<Game::BuildingStateView> building = AddScript<Game::BuildingStateView>(viewHost);
    level->SetActive(true);
    Frames(3);
    ASSERT_EQ(machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
    EXPECT_TRUE(building->get_Visible().value);

    hold->Press();
    machine->SetState(LevelState::Driving);
    Frame();
    EXPECT_TRUE(drive->get_HorizontalNegative()->pressed);
    EXPECT_FALSE(building->get_Visible().value);
    machine->SetState(LevelState::Paused);
    Frame();
    EXPECT_FALSE(drive->get_HorizontalNegative()->pressed);
    EXPECT_FALSE(drive->get_VerticalPositive()->pressed || drive->get_VerticalNegative()->pressed ||
                 drive->get_HorizontalPositive()->pressed);
    machine->SetState(LevelState::Building);
    Frame();
    EXPECT_TRUE(building->get_Visible().value);
    EXPECT_EQ(TakeLog(), "");
}

// The switch's flag is on exactly while no condition holds; with no conditions it is on.
TEST_F(LevelFlowActionsTest, OptionSwitchOnWhileNoConditionHolds)
{
    Ref<ME::GameObject> screen = MakeInactive("Screen", m_LevelsObject);
    Ref<Tarnwell::KeyedValues> options = AddScript<Tarnwell::KeyedValues>(screen);
    Ref<Tarnwell::KeyedValueEntry> entry = SR::New<Tarnwell::KeyedValueEntry>();
    entry->key = Text("Screen");
    entry->initialValue = Text("Building");
    options->entries = Tarnwell::KeyedValues::EntryArray::New(1);
    (*options->entries)[0] = entry;
    Ref<ME::GameObject> emptyHost = MakeGameObject("Empty", screen);
    Ref<Game::SharedFlag> emptyFlag = AddScript<Game::SharedFlag>(emptyHost);
    AddScript<Game::OptionConditionSwitch>(emptyHost);
    Ref<ME::GameObject> listedHost = MakeGameObject("Listed", screen);
    Ref<Game::SharedFlag> listedFlag = AddScript<Game::SharedFlag>(listedHost);
    Ref<Game::OptionConditionSwitch> listed = AddScript<Game::OptionConditionSwitch>(listedHost);
    for (const char* value : {"Driving", "Result"})
    {
        Ref<Game::OptionCondition> condition = SR::New<Game::OptionCondition>();
        condition->key = Text("Screen");
        condition->value = Text(value);
        listed->conditions->Add(condition);
    }
    screen->SetActive(true);
    Frames(3);
    EXPECT_TRUE(emptyFlag->Get()) << TakeLog();
    EXPECT_TRUE(listedFlag->Get());

    for (const char* value : {"Result", "Building", "Driving"})
    {
        options->SetValue(Text("Screen"), Text(value));
        Frames(2);
        EXPECT_EQ(listedFlag->Get(), std::string(value) == "Building") << value;
        EXPECT_TRUE(emptyFlag->Get());
    }
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
