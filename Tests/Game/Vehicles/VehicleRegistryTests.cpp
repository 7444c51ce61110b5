#include "Game/GameLayers.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Game/Levels/Run/AirTimeTracker.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/StuntLedger.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleBridgeMass.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Game/Bridge/BridgeTestFixture.h"
#include "Tests/Game/Vehicles/VehicleStepTestScripts.h"
#include "Tests/Game/Vehicles/VehicleTestParts.h"
#include "Tests/Game/Vehicles/VehicleTestScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The registry's spawning: where a set of vehicles stands, what a spawned vehicle is given, the
// choice of the set by the level's theme, and the spawns and removals that the level's transitions
// bring.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelState;
using Game::VehicleRegistry;
using ME::Vector3;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class VehicleRegistryTest : public bridge_test::BridgeTest
{
protected:
    // The scripts of the test car, which the registry copies.
    VehicleRegistryTest()
        : BridgeTest({Game::VehicleBody::StaticClass(), Game::VehicleWheel::StaticClass(),
                      Game::VehicleAxle::StaticClass(), Game::VehicleBridgeMass::StaticClass(),
                      vehicle_test::TestDriveInput::StaticClass(), Tarnwell::PoolableObject::StaticClass()})
    {
    }

    static void SetUpTestSuite()
    {
        OpenAssemblies("VehicleTests.dll", &vehicle_test::RegisterVehicleTestClasses);
        OpenAssemblies("VehicleStepTests.dll", &vehicle_test::RegisterVehicleStepTestClasses);
    }

    void SetUp() override
    {
        BridgeTest::SetUp();
        m_Shelf = MakeGameObject("Prefabs");
        m_Shelf->SetActive(false);
        m_LevelObject = MakeGameObject("Level");
        Ref<ME::GameObject> level = m_LevelObject;
        // The services a spawned car's air-time tracker finds from the root of the scene, as a
        // level's are.
        level->SetActive(false);
        m_Machine = AddScript<Game::LevelStateMachine>(level);
        m_Machine->isSingleton = true;
        AddScript<Game::StuntLedger>(level)->isSingleton = true;
        AddScript<vehicle_test::IdleScoreEvaluator>(level)->isSingleton = true;
        level->SetActive(true);
        m_Level = AddScript<vehicle_test::TestSelectedLevel>(level);
        m_Level->themeKey = Text("test");
        Frames(2);
        // The state machine reports its own missing loader and registry.
        TakeLog();
    }

    // A pooled car prefab kept on the inactive shelf: its root's bridge mass, the body, and two
    // wheels of radius 0.5 at local height -0.2 with their axles.
    Ref<ME::GameObject> MakeCarPrefab(const char* name, float rootScale = 1.0f)
    {
        Ref<ME::GameObject> root = MakeGameObject(name, m_Shelf);
        root->get_transform()->set_localScale(Vector3{rootScale, rootScale, rootScale});
        AddScript<Game::VehicleBridgeMass>(root)->mass = 3000.0f;
        AddScript<Tarnwell::PoolableObject>(root);
        Ref<ME::GameObject> body = MakeGameObject("Body", root);
        vehicle_test::FloatingBody(body, 2.0f);
        AddScript<vehicle_test::TestDriveInput>(body);
        AddScript<Game::VehicleBody>(body);
        for (float x : {-0.9f, 0.9f})
        {
            Ref<ME::GameObject> wheel = MakeGameObject("Wheel", root);
            wheel->get_transform()->set_localPosition(Vector3{x, -0.2f, 0.0f});
            wheel->get_transform()->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
            vehicle_test::FloatingBody(wheel, 0.5f);
            wheel->AddComponent<ME::CapsuleCollider>()->set_radius(0.5f);
            AddScript<Game::VehicleAxle>(wheel);
            AddScript<Game::VehicleWheel>(wheel);
        }
        return root;
    }

    // The registry, with the test car as the set named "test" in the middle slot.
    void MakeRegistry()
    {
        // Under the level's services, as in a level scene.
        Ref<ME::GameObject> object = MakeGameObject("Vehicles", m_LevelObject);
        object->SetActive(false);
        m_Registry = AddScript<VehicleRegistry>(object);
        Ref<Game::VehicleSpawnEntry> entry = (*m_Registry->entries)[1];
        entry->name = Text("test");
        entry->prefab = MakeCarPrefab("Car");
        // Through the interface the run's score keepers subscribe by.
        SR::RefCast<Game::IVehiclesSpawnedSource>(m_Registry)
            ->add_VehiclesSpawned(Game::SpawnedVehiclesHandler::FromLambda([this](Ref<Game::SpawnedVehicleList> list) {
                m_Raised.push_back(list->Count());
            }));
        object->SetActive(true);
        Frames(2);
    }

    // Flat ground on the level layer, its top at world y 0, under the spawn point at x -16.
    void MakeGroundAndSpawnPoint()
    {
        Ref<ME::GameObject> ground = MakeGameObject("Ground");
        ground->set_layer(Game::GameLayers::kLevelLayer);
        ground->get_transform()->set_position(Vector3{0.0f, -0.5f, 0.0f});
        ground->AddComponent<ME::BoxCollider>()->set_size(Vector3{100.0f, 1.0f, 10.0f});
        MakeGameObject(VehicleRegistry::kSpawnPointName)->get_transform()->set_position(Vector3{-16.0f, 2.0f, 0.0f});
        Frame();
    }

    Vector3 RootPosition(int index)
    {
        return (*m_Registry->vehicles)[index]->get_transform()->get_root()->get_position();
    }

    void SetState(LevelState from, LevelState to)
    {
        m_Machine->state = static_cast<int32_t>(from);
        m_Machine->SetState(to);
    }

    Ref<ME::GameObject> m_Shelf;
    Ref<ME::GameObject> m_LevelObject;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<vehicle_test::TestSelectedLevel> m_Level;
    Ref<VehicleRegistry> m_Registry;
    std::vector<int> m_Raised;
};

TEST_F(VehicleRegistryTest, TheLowestWheelRestsTheClearanceAboveTheGroundPoint)
{
    // Wheels of radius 0.5 at -0.2: the lowest point is -0.7 below the root, times the root's
    // scale.
    struct Case
    {
        float rootScale;
        float raise;
    };
    for (const Case& c : {Case{1.0f, 0.7f + 0.3f}, Case{2.0f, 1.4f + 0.3f}})
    {
        Ref<ME::GameObject> prefab = MakeCarPrefab("Scaled", c.rootScale);
        const Vector3 p = VehicleRegistry::ComputeSpawnPosition(prefab, Vector3{1.0f, 2.0f, 3.0f});
        EXPECT_FLOAT_EQ(p.x, 1.0f);
        EXPECT_NEAR(p.y, 2.0f + c.raise, 1e-5f) << c.rootScale;
        EXPECT_FLOAT_EQ(p.z, 3.0f);
    }
    // A prefab without wheels stands with its root the clearance above the point.
    EXPECT_NEAR(VehicleRegistry::ComputeSpawnPosition(MakeGameObject("Bare", m_Shelf), Vector3{}).y, 0.3f, 1e-6f);
}

TEST_F(VehicleRegistryTest, TheSetStandsInLineOnTheGroundBehindTheFirstWithItsShareOfTheBridgeMass)
{
    MakeGroundAndSpawnPoint();
    MakeRegistry();
    ASSERT_EQ(m_Registry->selectedIndex, 1);
    m_Registry->SpawnVehicles();
    ASSERT_EQ(m_Registry->VehicleCount(), 2);
    EXPECT_EQ(m_Registry->currentEntry.Get(), (*m_Registry->entries)[1].Get());
    // On the ground point, raised by 0.7 + 0.3; the second 3 grid units (6 world units) behind,
    // at world +x.
    EXPECT_NEAR(RootPosition(0).x, -16.0f, 1e-4f);
    EXPECT_NEAR(RootPosition(0).y, 1.0f, 1e-4f);
    EXPECT_NEAR(RootPosition(1).x, -10.0f, 1e-4f);
    EXPECT_NEAR(RootPosition(1).y, 1.0f, 1e-4f);
    // A marker of 3000 over three slots.
    for (const Ref<Game::VehicleBody>& vehicle : *m_Registry->vehicles)
        EXPECT_FLOAT_EQ(vehicle->bridgeInteractionMass, 2000.0f);
    m_Registry->DespawnAll();
    EXPECT_FALSE(m_Registry->HasVehicles());
    Frame();
    EXPECT_TRUE(ME::GameObject::Find(Text("Car(Clone)")).IsNull());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(VehicleRegistryTest, WithoutGroundTheSetStandsAtTheSpawnPointFacingMinusX)
{
    MakeRegistry();
    m_Registry->SpawnVehicles();
    ASSERT_EQ(m_Registry->VehicleCount(), 2);
    EXPECT_NEAR(RootPosition(0).y, 1.0f, 1e-4f);
    EXPECT_NEAR(RootPosition(1).x, 6.0f, 1e-4f);
    EXPECT_NE(TakeLog().find(VehicleRegistry::kNoGround), std::string::npos);
}

TEST_F(VehicleRegistryTest, TheThemeSelectsItsSetAndAnUnmatchedThemeTheFirstSetWithAPrefab)
{
    MakeRegistry();
    EXPECT_EQ((*m_Registry->entryNames)[0]->ToUTF8(), VehicleRegistry::kEmptyEntryName);
    EXPECT_EQ((*m_Registry->entryNames)[1]->ToUTF8(), "test");
    Ref<Game::VehicleSpawnEntry> unnamed = (*m_Registry->entries)[2];
    unnamed->prefab = MakeCarPrefab("Truck");
    EXPECT_EQ(VehicleRegistry::EntryName(unnamed)->ToUTF8(), "Truck");

    m_Registry->selectedIndex = 0;
    m_Level->NotifyChanged();
    Frames(2);
    EXPECT_EQ(m_Registry->selectedIndex, 1);
    // No set is named so: the first slot is empty, so the first with a prefab.
    m_Level->themeKey = Text("desert");
    m_Level->NotifyChanged();
    Frames(2);
    EXPECT_EQ(m_Registry->selectedIndex, 1);
    EXPECT_TRUE(m_Registry->MatchesSelectedTheme(Text("desert")));
    EXPECT_FALSE(m_Registry->MatchesSelectedTheme(Text("Desert")));
}

TEST_F(VehicleRegistryTest, AnEmptySlotSpawnsNothingAndIsReportedOnce)
{
    MakeRegistry();
    m_Registry->selectedIndex = 0;
    m_Registry->SpawnVehicles();
    m_Registry->SpawnVehicles();
    EXPECT_FALSE(m_Registry->HasVehicles());
    const std::string log = TakeLog();
    const size_t first = log.find(VehicleRegistry::kNoPrefab);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(VehicleRegistry::kNoPrefab, first + 1), std::string::npos);
}

TEST_F(VehicleRegistryTest, DrivingSpawnsOnceTheRoutineIsDoneAndARestartDespawnsAndSpawnsAgain)
{
    MakeGroundAndSpawnPoint();
    MakeRegistry();
    // A stop before the first run does nothing.
    SetState(LevelState::Driving, LevelState::Building);
    EXPECT_TRUE(m_Registry->spawnPending);

    // Driving left at once: the first spawn routine ends with it, and nothing appears.
    SetState(LevelState::Building, LevelState::Driving);
    ASSERT_FALSE(m_Registry->spawnRoutine.IsNull());
    SetState(LevelState::Driving, LevelState::Building);
    EXPECT_TRUE(m_Registry->spawnRoutine.IsNull());
    Frames(10);
    EXPECT_FALSE(m_Registry->HasVehicles());
    EXPECT_TRUE(m_Raised.empty());

    SetState(LevelState::Building, LevelState::Driving);
    Frames(10);
    // Raised once, after the second spawn, with the set.
    EXPECT_EQ(m_Raised, std::vector<int>{2});
    EXPECT_FALSE(m_Registry->spawnPending);
    EXPECT_TRUE(m_Registry->spawnRoutine.IsNull());
    ASSERT_EQ(m_Registry->VehicleCount(), 2);

    // Restart: the stop callback clears, the start callback starts the routine again.
    SetState(LevelState::Driving, LevelState::Driving);
    EXPECT_FALSE(m_Registry->HasVehicles());
    EXPECT_FALSE(m_Registry->spawnRoutine.IsNull());
    Frames(10);
    EXPECT_EQ(m_Raised, (std::vector<int>{2, 2}));

    // A pause removes the vehicles; resuming spawns them anew.
    SetState(LevelState::Driving, LevelState::Paused);
    EXPECT_FALSE(m_Registry->HasVehicles());
    SetState(LevelState::Paused, LevelState::Driving);
    Frames(10);
    EXPECT_EQ(m_Registry->VehicleCount(), 2);
    EXPECT_EQ(m_Raised.size(), 3u);
    // Every spawned car carries one air-time tracker, also when it comes back from the pool.
    for (int32_t i = 0; i < m_Registry->VehicleCount(); ++i)
        EXPECT_EQ(m_Registry->vehicles->get_Item(i)->GetComponents(SR::TypeOf<Game::AirTimeTracker>())->GetLength(), 1);
    EXPECT_EQ(TakeLog(), "");

    // Gone with the registry, its callbacks leave the state machine.
    const int32_t held = m_Machine->GetTransitionListenerCount();
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Registry.Get()), false);
    EXPECT_EQ(m_Machine->GetTransitionListenerCount(), held - 10);
}

} // namespace
