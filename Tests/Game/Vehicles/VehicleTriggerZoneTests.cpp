/*
 * Runs a car's colliders into a trigger zone and checks what follows: the count of passed
 * vehicles, the sounds asked for, the spawned effect, the entry event and the views. A test builds
 * the car, then the zone, and either drives through with real physics or hands a collider straight
 * to OnTriggerEnter. The count changes at once, while the effect of an entry on the views is read
 * after a further frame. The last test leaves the zone and covers clearing a bridge and a view
 * that follows a tutorial flag.
 */
#include "Game/Levels/Run/VehicleTriggerZone.h"

#include "Game/Bridge/Parts/BridgeLink.h"

#include "Tests/Game/Vehicles/VehicleSceneTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelState;
using Game::VehicleTriggerZone;
using SR::Ref;

class VehicleTriggerZoneTest : public vehicle_test::VehicleSceneTest
{
protected:
    // A trigger box under the level at x 5, 1 wide, with a view of it being reached; counts the
    // announced vehicles.
    Ref<VehicleTriggerZone> MakeZone(int32_t kind, const char* soundId = nullptr)
    {
        Ref<ME::GameObject> object = MakeGameObject("Zone", m_Level);
        // Inactive while it is put together, so that the zone wakes with its kind and sound set
        // and the handler attached.
        object->SetActive(false);
        object->get_transform()->set_position(Vector3{5.0f, 0.0f, 0.0f});
        Ref<ME::BoxCollider> box = vehicle_test::AddComponent<ME::BoxCollider>(object);
        box->set_size(Vector3{1.0f, 4.0f, 4.0f});
        box->set_isTrigger(true);
        Ref<VehicleTriggerZone> zone = AddScript<VehicleTriggerZone>(object);
        zone->kind = kind;
        if (soundId != nullptr)
            zone->soundId = Text(soundId);
        m_ReachedView = AddScript<Game::ZoneReachedView>(object);
        // Raw pointers are enough here: the tests use them to count entries and compare identity,
        // and the list keeps no vehicle alive.
        zone->add_VehicleEntered(Game::VehicleEnteredHandler::FromLambda(
            [this](Ref<Game::VehicleBody> vehicle) { m_Entered.push_back(vehicle.Get()); }));
        object->SetActive(true);
        Frames(2);
        return zone;
    }

    // Drives the car at 10 units per second from x 0 until it is past the zone.
    void DriveThrough()
    {
        Drive(Vector3{10.0f, 0.0f, 0.0f});
        // The box spans x 4.5 to 5.5, so a body at 8 is 2.5 units beyond its far face. The trip
        // takes about 0.8 s; the limit of 300 frames turns a stuck car into a failure instead of
        // an endless loop.
        for (int frames = 0; m_Root->get_transform()->Find(Text("Body"))->get_position().x < 8.0f; ++frames)
        {
            ASSERT_LT(frames, 300) << "the car does not move";
            Frame();
        }
    }

    // Belongs to the zone made last, since each MakeZone call replaces it.
    Ref<Game::ZoneReachedView> m_ReachedView;
    std::vector<Game::VehicleBody*> m_Entered;
};

// A real trigger: the body's box and both wheels' spheres pass through it, and the vehicle counts
// once; leaving does not remove it.
TEST_F(VehicleTriggerZoneTest, AVehicleDrivenThroughAGoalCountsOnceWithItsGoalSound)
{
    MakeCar();
    Ref<VehicleTriggerZone> zone = MakeZone(VehicleTriggerZone::kGoalKind);
    EXPECT_FALSE(m_ReachedView->get_IsShown());
    DriveThrough();
    Frame();
    EXPECT_EQ(zone->PassedCount(), 1);
    ASSERT_EQ(m_Entered.size(), 1u);
    EXPECT_EQ(m_Entered[0], m_Vehicle.Get());
    // Three colliders pass, but the exact text allows a single request. The zone was given no
    // sound, so the name comes from the car.
    EXPECT_EQ(m_Sounds->Take(), "play goal\n");
    EXPECT_TRUE(m_ReachedView->get_IsShown());
}

TEST_F(VehicleTriggerZoneTest, TheVehicleIsFoundFromAnyOfItsColliders)
{
    MakeCar();
    // "Loose" has no parent at all and "Child" has a parent without a vehicle, so the search can
    // fail in two different ways; both must give null.
    Ref<ME::GameObject> loose = MakeGameObject("Loose");
    Ref<ME::GameObject> child = MakeGameObject("Child", MakeGameObject("Crate"));
    struct Case
    {
        const char* name;
        Ref<ME::Collider> collider;
        Game::VehicleBody* expected;
    };
    const Case cases[] = {
        {"body", m_BodyCollider, m_Vehicle.Get()},
        {"wheel", m_WheelCollider, m_Vehicle.Get()},
        {"no parent", vehicle_test::AddComponent<ME::BoxCollider>(loose), nullptr},
        {"no vehicle above", vehicle_test::AddComponent<ME::BoxCollider>(child), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VehicleTriggerZone::FindVehicle(c.collider).Get(), c.expected) << c.name;
}

TEST_F(VehicleTriggerZoneTest, AWreckedVehicleCountsOnlyWhenItStillCountsAndAnEntrySpawnsTheEffect)
{
    MakeCar();
    Ref<VehicleTriggerZone> zone = MakeZone(0);
    Ref<ME::GameObject> shelf = MakeGameObject("Effects");
    shelf->SetActive(false);
    // The template sleeps under an inactive parent. The later search is for the name with (Clone),
    // which the template lacks, so a hit proves that the zone made a copy.
    zone->effectPrefab = MakeGameObject("Spark", shelf);
    // Stands for the wreck. With countsWhenWrecked false the entry is refused outright: no count
    // and no effect.
    m_Trigger->m_IsTriggered = true;
    m_Vehicle->countsWhenWrecked = false;
    zone->OnTriggerEnter(m_WheelCollider);
    EXPECT_EQ(zone->PassedCount(), 0);
    EXPECT_TRUE(ME::GameObject::Find(Text("Spark(Clone)")).IsNull());
    m_Vehicle->countsWhenWrecked = true;
    // The same collider again: the refused entry left nothing behind that would block this one.
    zone->OnTriggerEnter(m_WheelCollider);
    EXPECT_EQ(zone->PassedCount(), 1);
    // The effect, at the zone.
    Ref<ME::GameObject> spark = ME::GameObject::Find(Text("Spark(Clone)"));
    ASSERT_FALSE(spark.IsNull());
    EXPECT_FLOAT_EQ(spark->get_transform()->get_position().x, 5.0f);
}

// Every way into driving empties the zone, and the same vehicle registers anew.
TEST_F(VehicleTriggerZoneTest, ANewRunEmptiesTheZone)
{
    MakeCar();
    Ref<VehicleTriggerZone> zone = MakeZone(1, "ding");
    // Driving to Driving is among them: a restart that never leaves the state must empty the zone
    // too.
    const LevelState starts[] = {LevelState::Driving, LevelState::StartDriving, LevelState::Building,
                                 LevelState::Result, LevelState::Paused};
    for (LevelState from : starts)
    {
        zone->OnTriggerEnter(m_BodyCollider);
        ASSERT_EQ(zone->PassedCount(), 1) << static_cast<int>(from);
        SetState(from, LevelState::Driving);
        EXPECT_EQ(zone->PassedCount(), 0) << static_cast<int>(from);
    }
    zone->OnTriggerEnter(m_BodyCollider);
    EXPECT_EQ(zone->PassedCount(), 1);
    // Five entries in the loop and one after it. Emptying the zone is what lets one vehicle be
    // announced six times.
    EXPECT_EQ(m_Entered.size(), 6u);
    // Not a goal: the zone's own sound, each time.
    EXPECT_EQ(m_Sounds->Take().find("play ding\n"), 0u);
}

TEST_F(VehicleTriggerZoneTest, AGoalWithoutTheVehiclesSoundStillTellsItsViews)
{
    MakeCar(Vector3{0.0f, 0.0f, 0.0f}, false);
    Ref<VehicleTriggerZone> zone = MakeZone(VehicleTriggerZone::kGoalKind, "ding");
    // The zone's own "ding" is no substitute on a goal: no sound is asked for, yet the entry goes
    // through.
    zone->OnTriggerEnter(m_BodyCollider);
    Frame();
    EXPECT_EQ(m_Sounds->Take(), "");
    EXPECT_TRUE(m_ReachedView->get_IsShown());
}

// Stored data leaves a vehicle's goal sound empty where it has none: nothing is asked to play.
TEST_F(VehicleTriggerZoneTest, AnEmptyGoalSoundPlaysNothing)
{
    MakeCar();
    m_Sound->goalSound = Text("");
    Ref<VehicleTriggerZone> zone = MakeZone(VehicleTriggerZone::kGoalKind);
    zone->OnTriggerEnter(m_BodyCollider);
    Frame();
    EXPECT_EQ(zone->PassedCount(), 1);
    EXPECT_EQ(m_Sounds->Take(), "");
}

TEST_F(VehicleTriggerZoneTest, AllVehiclesPassedNeedsSpawnedVehicles)
{
    MakeCar();
    Ref<VehicleTriggerZone> zone = MakeZone(VehicleTriggerZone::kGoalKind);
    Ref<Game::ZoneCompleteView> complete = AddScript<Game::ZoneCompleteView>(zone->get_gameObject());
    Frames(2);
    // An empty zone with no vehicles spawned.
    EXPECT_FALSE(VehicleTriggerZone::AllVehiclesPassed(zone, m_Registry));
    EXPECT_FALSE(complete->get_IsShown());
    // The car is put on the spawned list by hand. None spawned and none passed was not complete;
    // one spawned and none passed is not either; one of one is.
    m_Registry->vehicles->Add(m_Vehicle);
    EXPECT_FALSE(VehicleTriggerZone::AllVehiclesPassed(zone, m_Registry));
    zone->OnTriggerEnter(m_BodyCollider);
    Frame();
    EXPECT_TRUE(VehicleTriggerZone::AllVehiclesPassed(zone, m_Registry));
    EXPECT_TRUE(complete->get_IsShown());
}

TEST_F(VehicleTriggerZoneTest, TheListHoldsEveryZoneOfTheScene)
{
    MakeZone(0);
    MakeZone(VehicleTriggerZone::kGoalKind);
    Ref<Game::VehicleTriggerZoneList> list = AddScript<Game::VehicleTriggerZoneList>(MakeGameObject("Zones"));
    Frames(2);
    EXPECT_EQ(list->Count(), 2);
}

} // namespace

namespace
{
TEST_F(VehicleTriggerZoneTest, TheClearBridgeActionAndTheTutorialFlagView)
{
    UseJointPrefab();
    // Every link look: one inactive link prefab.
    Ref<ME::GameObject> shelf = MakeGameObject("LinkPrefabs");
    shelf->SetActive(false);
    Ref<ME::GameObject> prefab = MakeGameObject("Link", shelf);
    AddScript<Game::BridgeLink>(prefab);
    for (Ref<ME::GameObject>* slot : {&m_Controller->basicPrefab, &m_Controller->basicCrossingPrefab,
                                      &m_Controller->basicDeckPrefab})
        *slot = prefab;
    m_Controller->CreateLinkBetween(Game::PartMaterial::Basic, Game::LinkRole::Deck, false, false, true, false,
                                    {0, 0}, {2, 0});
    m_Controller->CreateLinkBetween(Game::PartMaterial::Basic, Game::LinkRole::Deck, false, false, true, false,
                                    {2, 0}, {4, 0});
    ASSERT_EQ(m_Controller->GetBuiltLinkCount(), 2);
    // Links created directly leave no undo step, so the Undo below can only take back the clear
    // action.
    ASSERT_FALSE(m_Controller->CanUndo());
    Ref<Game::ClearBridgeAction> clear = AddScript<Game::ClearBridgeAction>(MakeGameObject("Clear"));
    Frames(2);
    clear->Run();
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 0);
    // One undo step brings both back.
    m_Controller->Undo();
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 2);

    Ref<Game::TutorialFlagSource> tutorial = AddScript<Game::TutorialFlagSource>(m_Level);
    Ref<Game::TutorialFlagView> view = AddScript<Game::TutorialFlagView>(MakeGameObject("Hint", m_Level));
    Frames(2);
    EXPECT_FALSE(view->get_IsShown());
    tutorial->set_Flag(true);
    // The view follows the flag when a frame runs, and it does so in both directions.
    Frame();
    EXPECT_TRUE(view->get_IsShown());
    tutorial->set_Flag(false);
    Frame();
    EXPECT_FALSE(view->get_IsShown());
}
} // namespace
