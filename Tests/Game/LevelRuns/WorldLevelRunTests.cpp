// The game's worlds end to end: every level of the two worlds entered from the menu as the player
// enters it, on the engine started the player's way over the built data. Each stands ready with
// its theme's vehicle set, holds as many stars as its row says, and driven at full throttle with
// no bridge its run is lost in its fail zone. Unscaled time is the test's own clock, 20 ms a
// frame, so the fail zone's and the evaluator's delays end on fixed frames without any sleeping.
// One process per world (the ctest units filter by world), to keep each under its time limit.
#include "Game/Levels/Run/VehicleTriggerZone.h"
#include "Game/Vehicles/Controls/InputSettingsHolder.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace world_level_runs
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

using namespace level_run_support;

// The suite's frames step the shared test clock (LevelRunSupport.h).
constexpr auto& Frame = SteppedFrame;
constexpr auto& TestClock = SteppedClock;

// A run with no bridge ends well within this many frames: the vehicles reach the gap in a few
// seconds, and the fail zone fails the run 0.8 s after the first falls in.
constexpr int kRunFrames = 900;

struct WorldLevel
{
    const char* id;
    // The root name of the theme's vehicle prefab.
    const char* vehicle;
    // Links of the default bridge the level shows when nothing is saved for it.
    int32_t presetLinks;
};

class WorldLevelRuns : public testing::TestWithParam<WorldLevel>
{
protected:
    static void SetUpTestSuite() { s_Engine.Start("WorldLevelRunsXXXXXX", MIREL_DATA_DIR, &Frame, &TestClock); }
    static void TearDownTestSuite() { s_Engine.Stop(); }

    void SetUp() override { s_Engine.ExpectBootedIntoMenu(); }

    static inline SuiteEngine s_Engine;
};

int32_t StarZones()
{
    int32_t stars = 0;
    Ref<System::TypeArrayOf<Game::VehicleTriggerZone>> zones =
        ME::Object::FindObjectsOfType<Game::VehicleTriggerZone>();
    for (int32_t i = 0; i < zones->GetLength(); ++i)
        stars += (*zones)[i]->IsKind3() ? 1 : 0;
    return stars;
}

// The result shows a row for each goal its level card lists (crossing the gap, the level's own
// goals and its stars), and none of them lies under one of the panel's buttons, where the player
// could not read it.
void ExpectTheResultListsTheCardsGoalsInSight(const Ref<Game::LevelDefinition>& definition, const LogCapture& log)
{
    const auto find = [](const char* name) {
        return ME::GameObject::Find(Ref<System::String>(System::String::New(name)));
    };
    ASSERT_TRUE(FramesUntil(&Frame, 120, [&] {
        Ref<ME::GameObject> goals = find("Goals");
        return !goals.IsNull() && goals->get_activeInHierarchy();
    })) << "no result panel\n" << log.Text();
    Frame();
    Ref<ME::Transform> goals = find("Goals")->get_transform();
    Ref<ME::Transform> panel = goals->get_parent();
    struct Box
    {
        std::string name;
        float left, bottom, right, top;
    };
    const auto boxOf = [](const Ref<ME::Transform>& t) {
        Ref<ME::RectTransform::Vector3Array> c = ME::RectTransform::Vector3Array::New(4);
        SR::RefCast<ME::RectTransform>(t)->FillWorldCorners(c);
        return Box{t->get_gameObject()->get_name()->ToUTF8(), (*c)[0].x, (*c)[0].y, (*c)[2].x, (*c)[2].y};
    };
    std::vector<Box> rows, buttons;
    for (int32_t i = 0; i < goals->get_childCount(); ++i)
        if (goals->GetChild(i)->get_gameObject()->get_activeInHierarchy())
            rows.push_back(boxOf(goals->GetChild(i)));
    for (int32_t i = 0; i < panel->get_childCount(); ++i)
    {
        Ref<ME::Transform> child = panel->GetChild(i);
        const std::string name = child->get_gameObject()->get_name()->ToUTF8();
        if (child->get_gameObject()->get_activeInHierarchy() && (Contains(name, "Button") || Contains(name, "Slot")))
            buttons.push_back(boxOf(child));
    }
    const size_t cardGoals = 1 + (definition->scoreGoal > 0 ? 1 : 0) + (definition->stuntGoalC > 0 ? 1 : 0) +
                             (definition->stuntGoalA > 0 ? 1 : 0) + (definition->starCount > 0 ? 1 : 0);
    EXPECT_EQ(rows.size(), cardGoals);
    ASSERT_GE(buttons.size(), 2u) << "the panel's buttons are not where they were";
    for (const Box& row : rows)
        for (const Box& button : buttons)
            EXPECT_TRUE(row.right <= button.left || button.right <= row.left || row.top <= button.bottom ||
                        button.top <= row.bottom)
                << row.name << " (" << row.left << ", " << row.bottom << ")-(" << row.right << ", " << row.top
                << ") lies under " << button.name << " (" << button.left << ", " << button.bottom << ")-("
                << button.right << ", " << button.top << ")";
}

TEST_P(WorldLevelRuns, StandsReadyAndWithNoBridgeIsLostInTheFailZone)
{
    const WorldLevel& row = GetParam();
    LogCapture log;
    LevelServices level;
    ASSERT_NO_FATAL_FAILURE(LoadLevelScene(&Frame, row.id, level, log));
    const bool startsDriving = level.record->get_Definition()->startsDriving;
    if (startsDriving)
    {
        // The level opens on its run: no building first, so it brings the bridge it drives on.
        ASSERT_TRUE(
            FramesUntil(&Frame, 60, [&] { return level.machine->GetState() == int32_t(Game::LevelState::Driving); }))
            << "state " << level.machine->GetState() << "\n"
            << log.Text();
        EXPECT_GT(level.controller->GetLinks(false)->Count(), 0) << "a run over no bridge, lost before it is touched";
        level.controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
    }
    else
    {
        ASSERT_NO_FATAL_FAILURE(EnterLevel(&Frame, row.id, level, log, LevelEntry{false, {}}));
        EXPECT_EQ(level.controller->GetLinks(false)->Count(), row.presetLinks) << "the default bridge shown";
        level.controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
        Frame();
        ASSERT_EQ(level.controller->GetLinks(false)->Count(), 0);
        level.machine->SetState(Game::LevelState::Driving);
    }
    EXPECT_EQ(StarZones(), level.record->get_StarCount());
    ASSERT_FALSE(level.failZone.IsNull()) << log.Text();

    Ref<FullThrottle> driver(SR::New<FullThrottle>());
    int spawnedAt = -1;
    for (int frame = 0; frame < kRunFrames && !level.evaluator->HasResult(); ++frame)
    {
        HoldThrottle(level.vehicles, driver);
        Frame();
        if (spawnedAt < 0 && level.vehicles->HasVehicles())
            spawnedAt = frame;
    }
    ASSERT_GE(spawnedAt, 0) << "no vehicle spawned\n" << log.Text();
    Ref<Game::VehicleList> vehicles = level.vehicles->vehicles;
    ASSERT_GT(vehicles->Count(), 0);
    EXPECT_TRUE(
        Contains((*vehicles)[0]->get_transform()->get_root()->get_gameObject()->get_name()->ToUTF8(), row.vehicle))
        << "the theme's vehicle set";
    EXPECT_TRUE(level.failZone->triggered) << log.Text();
    ASSERT_TRUE(level.evaluator->HasResult()) << log.Text();
    EXPECT_EQ(level.evaluator->result, Game::RunResult::Failed);
    EXPECT_FALSE(Contains(log.Text(), "xception")) << log.Text();
    EXPECT_FALSE(Contains(log.Text(), Game::InputSettingsHolder::kUnknownKind))
        << "the level's input settings give its vehicles no driving input\n" << log.Text();
    ExpectTheResultListsTheCardsGoalsInSight(level.record->get_Definition(), log);
}

const WorldLevel kWorldOne[] = {
    {"W1L1", "Car", 3},   {"W1L2", "Car", 0}, {"W1L3", "Car", 0},
    {"W1L4", "Truck", 0}, {"W1L5", "Car", 0}, {"W1L6", "Car", 0},
};
const WorldLevel kWorldTwo[] = {
    {"W2L1", "Truck", 0}, {"W2L2", "Car", 0},   {"W2L3", "Car", 6},
    {"W2L4", "Truck", 0}, {"W2L5", "Truck", 0}, {"W2L6", "Car", 0},
};

std::string LevelName(const testing::TestParamInfo<WorldLevel>& info)
{
    return info.param.id;
}

INSTANTIATE_TEST_SUITE_P(WorldOne, WorldLevelRuns, testing::ValuesIn(kWorldOne), LevelName);
INSTANTIATE_TEST_SUITE_P(WorldTwo, WorldLevelRuns, testing::ValuesIn(kWorldTwo), LevelName);

} // namespace world_level_runs
