/*
 * Checks how destruction turns into score: broken links are weighed by material, length and
 * distance from a reference vehicle, destroyed objects by a unit count, and bonuses on a tally of
 * their own. The tests hand these events straight to the controller, the vehicle registry's double
 * and the score component. The fixture records the amounts announced through PointsGained, and the
 * tests compare them with the score's counters. Order matters: a spawn sets the reference vehicle
 * and zeroes the unit count, and an object handed over while still in Building is ignored.
 */
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/DestructionScore.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Levels/Run/RunScoreTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BridgeLink;
using Game::DestructionScore;
using Game::LevelState;
using Game::PartMaterial;
using Game::SpawnedVehicleList;
using Game::VehicleBody;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// A level scene with the bridge's controller, the state machine, the registry's double and the
// score; the vehicles and links a test places stay asleep under an inactive parent.
class DestructionScoreTest : public bridge_test::BridgeTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("RunScoreTests.dll", &run_score_test::RegisterRunScoreTestClasses); }

    void SetUp() override
    {
        BridgeTest::SetUp();
        Ref<MirelEngine::GameObject> level = MakeGameObject("Level");
        run_score_test::RunLevel run = run_score_test::MakeRunLevel(level);
        m_Machine = run.machine;
        m_Vehicles = run.vehicles;
        m_Score = AddScript<DestructionScore>(level);
        m_Parked = MakeGameObject("Parked");
        m_Parked->SetActive(false);
        // These frames run before the handler is attached, so an amount announced during start-up
        // would not reach m_Gains.
        Frames(3);
        m_Gains.clear();
        m_Score->add_PointsGained(
            Game::PointsHandler::FromLambda([this](int32_t amount) { m_Gains.push_back(amount); }));
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building)) << TakeLog();
        TakeLog();
    }
    void TearDown() override
    {
        BridgeTest::TearDown();
        DestroyRuntimeSceneManager();
    }

    // Announces a list holding just this vehicle, which makes it the first one and so the score's
    // reference. Because the announcement also zeroes destroyedUnits, a test must spawn before it
    // breaks links or seeds that counter.
    Ref<VehicleBody> SpawnVehicleAt(ME::Vector3 position)
    {
        Ref<ME::GameObject> car = MakeGameObject("Car", m_Parked);
        car->get_transform()->set_position(position);
        Ref<VehicleBody> body = AddScript<VehicleBody>(car);
        Ref<SpawnedVehicleList> list = SpawnedVehicleList::New();
        list->Add(body);
        m_Vehicles->Spawned(list);
        return body;
    }
    // A link that has broken: its length is its rest length.
    Ref<BridgeLink> BrokenLink(PartMaterial material, float length, ME::Vector3 position)
    {
        Ref<ME::GameObject> piece = MakeGameObject("Link", m_Parked);
        piece->get_transform()->set_position(position);
        Ref<BridgeLink> link = AddScript<BridgeLink>(piece);
        link->material = material;
        link->restLength = length;
        link->isBroken = true;
        return link;
    }

    Ref<Game::LevelStateMachine> m_Machine;
    Ref<run_score_test::VehiclesSpawnedDouble> m_Vehicles;
    Ref<DestructionScore> m_Score;
    Ref<ME::GameObject> m_Parked;
    // Announced amounts in order: units for a broken link, but points for a destroyed object or a
    // bonus.
    std::vector<int32_t> m_Gains;
};

TEST_F(DestructionScoreTest, ABrokenLinkScoresByMaterialLengthAndDistanceFromTheFirstVehicle)
{
    struct Case
    {
        const char* name;
        PartMaterial material;
        float length;
        float distance;
        int32_t units;
    };
    // The 1.5 and 2.5 rows together pin rounding half to even: truncating would turn 1.5 into 1,
    // and rounding halves up would turn 2.5 into 3. In the 90-unit row, 10 x the far factor must
    // round to 2, so that factor lies between 0.15 and 0.25.
    const Case cases[] = {
        {"45 units away: 2.5 x 0.6 = 1.5, halves to even", PartMaterial::Basic, 2.5f, 45.0f, 2},
        {"at the near distance: 2.5 halves to 2", PartMaterial::Basic, 2.5f, 30.0f, 2},
        {"beyond the far distance: the far factor", PartMaterial::Basic, 10.0f, 90.0f, 2},
        {"reinforced: its factor of 3", PartMaterial::Reinforced, 2.0f, 0.0f, 6},
        {"cable: its factor of 0", PartMaterial::Cable, 4.0f, 0.0f, 0},
        {"no material: factor 1", PartMaterial::None, 4.0f, 0.0f, 4},
    };
    // Set here so that the table does not depend on the component's own factors.
    m_Score->basicFactor = 1;
    m_Score->reinforcedFactor = 3;
    m_Score->cableFactor = 0;
    Ref<VehicleBody> car = SpawnVehicleAt({5.0f, 1.0f, 0.0f});
    EXPECT_EQ(m_Score->referenceVehicle.Get(), car.Get());
    int32_t total = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Gains.clear();
        // The link hangs straight below the car at y = 1, so the offset is exactly the case's
        // distance: 45 gives y = -44.
        m_Controller->OnLinkBroken(BrokenLink(c.material, c.length, {5.0f, 1.0f - c.distance, 0.0f}));
        total += c.units;
        // One announcement per link, even for the cable, whose amount is 0.
        EXPECT_EQ(m_Gains, std::vector<int32_t>{c.units});
        EXPECT_EQ(m_Score->destroyedUnits, total);
    }
    // The rows add up to 2 + 2 + 2 + 6 + 0 + 4 = 16 units, at 20 points each 320.
    EXPECT_EQ(m_Score->GetUnitPoints(), total * 20);

    // A new spawn restarts the count from the new first vehicle.
    Ref<VehicleBody> second = SpawnVehicleAt({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_Score->destroyedUnits, 0);
    EXPECT_EQ(m_Score->referenceVehicle.Get(), second.Get());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(DestructionScoreTest, WithoutALivingVehicleABrokenLinkScoresNothingButIsStillAnnounced)
{
    m_Controller->OnLinkBroken(BrokenLink(PartMaterial::Basic, 3.0f, {0.0f, 0.0f, 0.0f}));
    Ref<VehicleBody> car = SpawnVehicleAt({0.0f, 0.0f, 0.0f});
    // The score was given this car as its reference, so this covers a vehicle that has died, while
    // the first break covers none having spawned. The link lies at the car's own position, so
    // distance cannot explain the 0.
    ME::Object::DestroyImmediate(Ref<ME::Object>(car->get_gameObject().Get()), false);
    m_Controller->OnLinkBroken(BrokenLink(PartMaterial::Basic, 3.0f, {0.0f, 0.0f, 0.0f}));
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(m_Gains, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(m_Score->destroyedUnits, 0);
}

TEST_F(DestructionScoreTest, DestroyedObjectsScoreOnlyWhileDrivingAndBonusesCountApart)
{
    std::vector<std::string> destroyed;
    m_Score->add_ObjectDestroyed(
        Game::ObjectDestroyedHandler::FromLambda([&destroyed](Ref<System::String> id, int32_t points, ME::Vector3 at) {
            destroyed.push_back(id->ToUTF8() + " " + std::to_string(points) + " @" + std::to_string(int(at.x)));
        }));
    m_Score->AddDestroyedObject(Text("Crate"), 5, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_Score->destroyedUnits, 0);
    EXPECT_TRUE(destroyed.empty());
    EXPECT_TRUE(m_Gains.empty());

    m_Machine->SetState(LevelState::Driving);
    m_Score->AddDestroyedObject(Text("Crate"), 3, {7.0f, 0.0f, 0.0f});
    m_Score->AddBonus();
    m_Score->AddBonus();
    EXPECT_EQ(destroyed, std::vector<std::string>{"Crate 60 @7"});
    // 3 units x 20 = 60 for the crate, then 1000 for each bonus; the unit points below stay at 60.
    EXPECT_EQ(m_Gains, (std::vector<int32_t>{60, 1000, 1000}));
    EXPECT_EQ(m_Score->GetUnitPoints(), 60);
    EXPECT_EQ(m_Score->GetBonusCount(), 2);
    EXPECT_EQ(m_Score->GetBonusPoints(), 2000);

    m_Score->ResetCounters();
    EXPECT_EQ(m_Score->GetUnitPoints(), 0);
    EXPECT_EQ(m_Score->GetBonusPoints(), 0);
    TakeLog();
}

TEST_F(DestructionScoreTest, DisablingDropsBothSubscriptions)
{
    SpawnVehicleAt({0.0f, 0.0f, 0.0f});
    // Seeded after the spawn, which would have zeroed it. A spawn still heard after disabling
    // would reset the 4, and a broken link still heard would add an entry to m_Gains.
    m_Score->destroyedUnits = 4;
    m_Score->set_enabled(false);
    m_Controller->OnLinkBroken(BrokenLink(PartMaterial::Basic, 3.0f, {0.0f, 0.0f, 0.0f}));
    SpawnVehicleAt({0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(m_Gains.empty());
    EXPECT_EQ(m_Score->destroyedUnits, 4);
    TakeLog();
}

} // namespace
