// The levels' reacting surroundings on the engine started the player's way over the built data,
// each level entered from the menu as the player enters it and driven at full throttle: on W1L6,
// with its reference bridge, the car that runs past the goal into the mud before the road's end is
// slowed there to a crawl within a second; on W1L2, crossed on its reference bridge, the car that
// runs on past the goal knocks the crates before the road's end over the edge, and the next drive,
// after Retry, finds them back where the level placed them, as does going back to building in the
// middle of a drive. Unscaled time is the test's own clock, 20 ms a frame.
#include "Game/Levels/Environment/BrakingZone.h"
#include "Game/Levels/Environment/LevelObjectRespawner.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"
#include "Tests/Game/LevelRuns/ReferenceBridges.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

namespace level_zones_runs
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

using namespace level_run_support;

constexpr auto& Frame = SteppedFrame;
constexpr auto& TestClock = SteppedClock;

class LevelZonesRuns : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_Engine.Start("LevelZonesRunsXXXXXX", MIREL_DATA_DIR, &Frame, &TestClock); }
    static void TearDownTestSuite() { s_Engine.Stop(); }

    void SetUp() override { s_Engine.ExpectBootedIntoMenu(); }

    // The level's reference bridge, Content/Bridges/<level>.bridge, loaded into the emptied area.
    void LoadReferenceBridge(const std::string& levelId)
    {
        std::string stored;
        std::string path = MIREL_CONTENT_DIR;
        path.append("/Bridges/").append(levelId).append(".bridge");
        ASSERT_TRUE(ReadFileBytes(path, stored)) << path;
        Ref<Game::ModelBytesHelper::ByteArray> bytes = Game::ModelBytesHelper::ByteArray::New(int32_t(stored.size()));
        std::copy(stored.begin(), stored.end(), reinterpret_cast<char*>(bytes->Data()));
        Ref<Game::Persistence::BridgeRecord> bridge;
        ASSERT_TRUE(Game::ModelBytesHelper::FromBytes(bytes, bridge));
        level.controller->LoadBridgeModel(bridge);
        Frame();
    }

    // The first vehicle's body, once one has spawned; null before.
    Ref<ME::Rigidbody> FirstBody() const
    {
        Ref<Game::VehicleList> vehicles = level.vehicles->vehicles;
        return vehicles->Count() == 0 ? nullptr : (*vehicles)[0]->body;
    }

    static inline SuiteEngine s_Engine;
    LogCapture log;
    LevelServices level;
};

// Grid x to world x, as the building grid maps it.
float WorldX(float gridX)
{
    return -2.0f * gridX;
}

float Speed(const Ref<ME::Rigidbody>& body)
{
    const ME::Vector3 v = body->get_velocity();
    return std::sqrt(v.x * v.x + v.y * v.y);
}

TEST_F(LevelZonesRuns, TheMudPastTheGoalSlowsTheCarToACrawl)
{
    ASSERT_NO_FATAL_FAILURE(EnterLevel(&Frame, "W1L6", level, log));
    Ref<Game::BrakingZone> zone = FindOne<Game::BrakingZone>();
    ASSERT_FALSE(zone.IsNull()) << "W1L6 holds no braking zone";
    ASSERT_NO_FATAL_FAILURE(LoadReferenceBridge("W1L6"));
    level.machine->SetState(Game::LevelState::Driving);

    // The mud from grid x 37 to the road's end at 40.
    const float mudStart = WorldX(37.0f);
    const float roadEnd = WorldX(40.0f);
    Ref<FullThrottle> driver(SR::New<FullThrottle>());
    driver->airRotate = 1.0f;
    float before = -1.0f;
    int enteredAt = -1;
    float furthest = 0.0f;
    float after = -1.0f;
    // A second in the mud; the car's front reaches this far ahead of its body's centre.
    constexpr int kFramesInTheMud = 50;
    constexpr float kCarReach = 1.5f;
    for (int frame = 0; frame < 1500 && (enteredAt < 0 || frame < enteredAt + kFramesInTheMud); ++frame)
    {
        HoldThrottle(level.vehicles, driver);
        Frame();
        Ref<ME::Rigidbody> body = FirstBody();
        if (body.IsNull())
            continue;
        const float x = body->get_position().x;
        if (enteredAt < 0 && x <= mudStart)
            enteredAt = frame;
        // The speed while the front wheel is still short of the mud.
        else if (enteredAt < 0 && x > mudStart + kCarReach)
            before = Speed(body);
        if (enteredAt >= 0)
        {
            furthest = std::min(furthest, x);
            after = Speed(body);
        }
    }
    ASSERT_GE(enteredAt, 0) << "the car never reached the mud\n" << log.Text();
    EXPECT_TRUE(level.evaluator->HasResult());
    EXPECT_EQ(level.evaluator->result, Game::RunResult::Won) << log.Text();
    // A car at full throttle on the flat holds its speed; in the mud it crawls.
    EXPECT_GT(before, 4.0f);
    EXPECT_LT(after, before * 0.3f) << "before " << before;
    EXPECT_GT(furthest, roadEnd) << "the car ran through the mud and off the road's end";
    EXPECT_FALSE(Contains(log.Text(), "xception")) << log.Text();
}

// Each crate's world position.
std::vector<ME::Vector3> Positions(const Ref<Game::LevelObjectRespawner::ObjectList>& objects)
{
    std::vector<ME::Vector3> positions;
    for (int32_t i = 0; i < objects->Count(); ++i)
        positions.push_back((*objects)[i]->get_transform()->get_position());
    return positions;
}

// The copies stand, active, each at its template's place; the templates stay inactive.
void ExpectFreshCopies(const Ref<Game::LevelObjectRespawner>& respawner, const char* when)
{
    SCOPED_TRACE(when);
    ASSERT_EQ(respawner->copies->Count(), respawner->templates->Count());
    const std::vector<ME::Vector3> placed = Positions(respawner->templates);
    const std::vector<ME::Vector3> now = Positions(respawner->copies);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        EXPECT_TRUE((*respawner->copies)[int32_t(i)]->get_activeSelf()) << i;
        EXPECT_FALSE((*respawner->templates)[int32_t(i)]->get_activeSelf()) << i;
        EXPECT_NEAR(now[i].x, placed[i].x, 1e-3f) << i;
        EXPECT_NEAR(now[i].y, placed[i].y, 1e-3f) << i;
    }
}

// The world height of the lowest crate; the far bank's road lies at 2.
float LowestCrate(const Ref<Game::LevelObjectRespawner>& respawner)
{
    float lowest = 1e9f;
    for (int32_t i = 0; i < respawner->copies->Count(); ++i)
        if (Ref<ME::GameObject> copy = (*respawner->copies)[i]; IsAlive(copy.Get()))
            lowest = std::min(lowest, copy->get_transform()->get_position().y);
    return lowest;
}
constexpr float kBelowTheRoad = -4.0f;

TEST_F(LevelZonesRuns, TheCratesKnockedOffTheRoadsEndStandAgainAtTheNextDrive)
{
    ASSERT_NO_FATAL_FAILURE(EnterLevel(&Frame, "W1L2", level, log));
    Ref<Game::LevelObjectRespawner> respawner = FindOne<Game::LevelObjectRespawner>();
    ASSERT_FALSE(respawner.IsNull()) << "W1L2 holds no respawner";
    ASSERT_EQ(respawner->templates->Count(), 3) << log.Text();
    ASSERT_NO_FATAL_FAILURE(LoadReferenceBridge("W1L2"));

    Ref<FullThrottle> driver(SR::New<FullThrottle>());
    const auto driveUntil = [&](const std::function<bool()>& done) {
        for (int frame = 0; frame < 900 && !done(); ++frame)
        {
            HoldThrottle(level.vehicles, driver);
            Frame();
        }
    };
    // The first drive: the cars cross, win, and the first to run on past the goal knocks the crates
    // off the road's end.
    level.machine->SetState(Game::LevelState::Driving);
    ExpectFreshCopies(respawner, "the first drive's start");
    Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> firstCopies;
    for (int32_t i = 0; i < respawner->copies->Count(); ++i)
        firstCopies.push_back((*respawner->copies)[i]);
    driveUntil([&] { return level.evaluator->HasResult() && LowestCrate(respawner) < kBelowTheRoad; });
    ASSERT_TRUE(level.evaluator->HasResult()) << log.Text();
    EXPECT_EQ(level.evaluator->result, Game::RunResult::Won);
    ASSERT_LT(LowestCrate(respawner), kBelowTheRoad) << "no crate was knocked off the road's end";

    // Retry goes back to building, as the result's button does: the crates lie where they fell until
    // the next drive, which starts with fresh copies; the last drive's are gone.
    level.machine->SetState(Game::LevelState::Building);
    Frame();
    EXPECT_LT(LowestCrate(respawner), kBelowTheRoad) << "respawned on the way from the result to building";
    level.machine->SetState(Game::LevelState::Driving);
    ExpectFreshCopies(respawner, "the drive after Retry");
    for (const Ref<ME::GameObject>& copy : firstCopies)
        EXPECT_FALSE(IsAlive(copy.Get())) << "a copy of the last drive is left";

    // Stop in the middle of a drive, before the cars reach the crates: one knocked aside (here by
    // hand) stands again at once, to build beside.
    driveUntil([&] { return level.vehicles->HasVehicles(); });
    Frame();
    ASSERT_EQ(level.machine->GetState(), int32_t(Game::LevelState::Driving));
    Ref<ME::Transform> knocked = (*respawner->copies)[0]->get_transform();
    knocked->set_position(knocked->get_position() + ME::Vector3{3.0f, 0.0f, 0.0f});
    level.machine->SetState(Game::LevelState::Building);
    ExpectFreshCopies(respawner, "stopped mid-drive");
    Frame();
    ExpectFreshCopies(respawner, "a frame later");
    EXPECT_FALSE(Contains(log.Text(), "xception")) << log.Text();
}

} // namespace level_zones_runs
