// The level's surroundings on the framework's headless engine: the braking zone in a physics world
// without gravity (bodies move only by the velocities a test gives them, stepped with every fixed
// update), the respawned objects and the building aids over a state machine on the level suites'
// doubles.
#include "Game/Levels/Environment/BrakingZone.h"
#include "Game/Levels/Environment/BuildModeRenderers.h"
#include "Game/Levels/Environment/LevelObjectRespawner.h"
#include "Game/GameLayers.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Game/Levels/LevelTestScripts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::LevelState;
using Game::LevelStateMachine;
using SR::Ref;
using Vector3 = ME::Vector3;

constexpr const char* kSceneName = "Canyon";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// The physics step of the player loop, after every script's fixed update: made last, it is the
// last of the fixed pass.
class PhysicsStep final : public ME::MonoBehaviour
{
    MIREL_CLASS(PhysicsStep, ME::MonoBehaviour, "LevelEnvironmentTests", "PhysicsStep")

    void FixedUpdate() { GetPhysicsManager().FixedUpdate(); }
    MIREL_METHOD(FixedUpdate)
};

void RegisterEnvironmentTestClasses(SR::AssemblyImage* image)
{
    level_test::RegisterLevelTestClasses(image);
    SR::RegisterClass<PhysicsStep>(image);
}

class LevelEnvironmentTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("LevelEnvironmentTests.dll", &RegisterEnvironmentTestClasses); }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        m_World.Install();
        GetPhysicsManager().SetGravity(Vector3f(0.0f, 0.0f, 0.0f));
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        m_Tags->AddTagName(TagManager::kFirstUserTag, Game::BuildModeRenderers::kBuildOnlyTag);
        SetGlobalManager(kManagerTagManager, m_Tags);
        TakeLog();
    }
    void TearDown() override
    {
        FrameworkTest::TearDown();
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
        m_World.Uninstall();
    }

    // A state machine on its loader and registry doubles, left in the initial state 0 so that the
    // components registered on it hear the first 0 -> 2.
    Ref<LevelStateMachine> MakeMachine()
    {
        Ref<ME::GameObject> level = MakeGameObject("Level");
        m_Level = level;
        level->SetActive(false);
        AddScript<level_test::PendingRequestDouble>(level);
        AddScript<level_test::LevelsDouble>(level)->sceneName = Text(kSceneName);
        Ref<LevelStateMachine> machine = AddScript<LevelStateMachine>(level);
        machine->set_enabled(false);
        level->SetActive(true);
        Frames(2);
        TakeLog();
        return machine;
    }

    static void Move(const Ref<LevelStateMachine>& machine, LevelState from, LevelState to)
    {
        machine->state = int32_t(from);
        machine->SetState(to);
        ASSERT_EQ(machine->GetState(), int32_t(to));
    }

    framework_test::PhysicsWorld m_World;
    TagManager* m_Tags = nullptr;
    // The level's objects go under it, where they find the state machine.
    Ref<ME::GameObject> m_Level;
};

// --- Braking zone ---

class BrakingZoneTest : public LevelEnvironmentTest
{
protected:
    // A trigger box 2 wide at x 5 whose curve brakes by 0.5 at mass 1 up to 2 at mass 21 (the first
    // key's time, 1, becomes the mass limit at start), with factor 3.
    void SetUp() override
    {
        LevelEnvironmentTest::SetUp();
        AddScript<PhysicsStep>(MakeGameObject("Physics"));
        Ref<ME::GameObject> object = MakeGameObject("Mud");
        object->SetActive(false);
        object->get_transform()->set_position(Vector3{5.0f, 0.0f, 0.0f});
        m_Box = object->AddComponent<ME::BoxCollider>();
        m_Box->set_size(Vector3{2.0f, 4.0f, 4.0f});
        m_Box->set_isTrigger(true);
        m_Zone = AddScript<Game::BrakingZone>(object);
        Ref<ME::AnimationCurve::KeyframeArray> keys = ME::AnimationCurve::KeyframeArray::New(2);
        (*keys)[0] = ME::Keyframe{1.0f, 0.5f, 0.0f, 0.0f};
        (*keys)[1] = ME::Keyframe{21.0f, 2.0f, 0.0f, 0.0f};
        m_Zone->curve = SR::New<ME::AnimationCurve>(keys);
        m_Zone->factor = 3.0f;
        object->SetActive(true);
        Frames(2);
    }

    // A unit box body at x 0 of the mass, moving at 10 units per second towards the zone.
    Ref<ME::Rigidbody> Launch(float mass)
    {
        Ref<ME::GameObject> object = MakeGameObject("Crate");
        object->AddComponent<ME::BoxCollider>();
        Ref<ME::Rigidbody> body = object->AddComponent<ME::Rigidbody>();
        body->set_useGravity(false);
        body->set_mass(mass);
        body->set_velocity(Vector3{10.0f, 0.0f, 0.0f});
        return body;
    }

    Ref<ME::BoxCollider> m_Box;
    Ref<Game::BrakingZone> m_Zone;
};

TEST_F(BrakingZoneTest, AHeavyBodyIsSlowedWhileInsideAndKeepsItsSpeedOutside)
{
    EXPECT_EQ(m_Zone->massLimit, 1.0f);
    Ref<ME::Rigidbody> body = Launch(11.0f);
    // Up to the zone's near face (x 4, less the body's half-width) nothing slows it.
    while (body->get_transform()->get_position().x < 3.0f)
        Frame();
    EXPECT_FLOAT_EQ(body->get_velocity().x, 10.0f);
    float inside = 10.0f;
    for (int frames = 0; body->get_transform()->get_position().x < 7.0f && frames < 300; ++frames)
    {
        Frame();
        inside = body->get_velocity().x;
    }
    // curve(11) = 1.25, by factor 3: a braking of 3.75 against the velocity.
    EXPECT_FLOAT_EQ(m_Zone->braking, 3.75f);
    EXPECT_LT(inside, 9.0f);
    EXPECT_GT(inside, 0.0f);
    EXPECT_TRUE(m_Box->get_isTrigger());
    Frames(20);
    const float outside = body->get_velocity().x;
    Frames(10);
    EXPECT_FLOAT_EQ(body->get_velocity().x, outside);
    EXPECT_EQ(TakeLog(), "");
}

// At the limit the zone turns solid for 0.2 s; just above it, the zone stays a trigger and brakes.
TEST_F(BrakingZoneTest, ABodyAtTheMassLimitMakesTheZoneSolidForAMoment)
{
    struct Case
    {
        float mass;
        bool solid;
    };
    for (const Case& c : {Case{1.0f, true}, Case{1.01f, false}})
    {
        SCOPED_TRACE(c.mass);
        m_Zone->braking = 1.0f;
        Ref<ME::Rigidbody> body = Launch(c.mass);
        int frames = 0;
        while (m_Box->get_isTrigger() && body->get_transform()->get_position().x < 4.0f && frames++ < 120)
            Frame();
        if (c.solid)
        {
            ASSERT_FALSE(m_Box->get_isTrigger());
            EXPECT_EQ(m_Zone->braking, 1.0f);
            // Taken away, so that it does not enter again when the zone is a trigger again.
            body->set_velocity(Vector3{0.0f, 0.0f, 0.0f});
            body->get_transform()->set_position(Vector3{-5.0f, 0.0f, 0.0f});
            // 0.2 s are 12 frames of 1/60 s.
            Frames(10);
            EXPECT_FALSE(m_Box->get_isTrigger());
            Frames(4);
            EXPECT_TRUE(m_Box->get_isTrigger());
        }
        else
        {
            Frames(4);
            EXPECT_TRUE(m_Box->get_isTrigger());
            EXPECT_NEAR(m_Zone->braking, 3.0f * 0.5f, 1e-3f);
        }
        ME::Object::DestroyImmediate(Ref<ME::Object>(body->get_gameObject().Get()), false);
        Frames(2);
    }
    EXPECT_EQ(TakeLog(), "");
}

// A vehicle is weighed whole, from its body or a wheel beside it; a crate beside the vehicle in the
// level by its own mass. The vehicle is never started (its injection waits for a building
// controller and a drive input the suite does not have): only its total mass is read.
TEST_F(BrakingZoneTest, AVehicleIsWeighedByItsTotalMass)
{
    Ref<ME::GameObject> level = MakeGameObject("Level");
    Ref<ME::GameObject> car = MakeGameObject("Car", level);
    car->SetActive(false);
    Ref<ME::GameObject> bodyObject = MakeGameObject("Body", car);
    bodyObject->set_layer(Game::GameLayers::kVehicleLayer);
    Ref<ME::Rigidbody> body = bodyObject->AddComponent<ME::Rigidbody>();
    body->set_mass(4.0f);
    Ref<Game::VehicleBody> vehicle = AddScript<Game::VehicleBody>(bodyObject);
    vehicle->set_totalMass(30.0f);
    Ref<ME::GameObject> wheelObject = MakeGameObject("Wheel", car);
    wheelObject->set_layer(Game::GameLayers::kWheelLayer);
    Ref<ME::Rigidbody> wheel = wheelObject->AddComponent<ME::Rigidbody>();
    wheel->set_mass(0.5f);
    Ref<ME::GameObject> crateObject = MakeGameObject("Crate", level);
    Ref<ME::Rigidbody> crate = crateObject->AddComponent<ME::Rigidbody>();
    crate->set_mass(3.0f);
    car->SetActive(true);
    EXPECT_EQ(Game::BrakingZone::MassOf(body), 30.0f);
    EXPECT_EQ(Game::BrakingZone::MassOf(wheel), 30.0f);
    EXPECT_EQ(Game::BrakingZone::MassOf(crate), 3.0f);
    car->SetActive(false);
    TakeLog();
}

TEST_F(BrakingZoneTest, ACurveWithoutKeysKeepsTheDefaultLimitAndBodilessCollidersAreIgnored)
{
    Ref<ME::GameObject> object = MakeGameObject("Sand");
    object->SetActive(false);
    object->AddComponent<ME::BoxCollider>()->set_isTrigger(true);
    Ref<Game::BrakingZone> zone = AddScript<Game::BrakingZone>(object);
    zone->curve = SR::New<ME::AnimationCurve>();
    object->SetActive(true);
    Frames(2);
    EXPECT_EQ(zone->massLimit, 2.0f);
    Ref<ME::Collider> wall = Ref<ME::Collider>(MakeGameObject("Wall")->AddComponent<ME::BoxCollider>().Get());
    zone->OnTriggerEnter(wall);
    zone->OnTriggerStay(wall);
    zone->OnTriggerEnter(nullptr);
    EXPECT_EQ(zone->braking, 1.0f);
    EXPECT_EQ(TakeLog(), "");
}

// --- Respawned objects ---

class RespawnTest : public LevelEnvironmentTest
{
protected:
    void SetUp() override
    {
        LevelEnvironmentTest::SetUp();
        m_Scripts = framework_test::StartScriptManagerFor({Game::RespawnableObject::StaticClass()});
        m_Machine = MakeMachine();
        m_Machine->set_enabled(true);
        Move(m_Machine, LevelState::StartBuilding, LevelState::Building);
    }
    void TearDown() override
    {
        framework_test::StopScriptManager(m_Scripts);
        LevelEnvironmentTest::TearDown();
    }

    // A crate at (3, 1, 0), turned 90 degrees about z, with a light-mapped renderer.
    Ref<ME::GameObject> PlaceCrate()
    {
        Ref<ME::GameObject> crate = MakeGameObject("Crate", m_Level);
        crate->SetActive(false);
        crate->get_transform()->set_position(Vector3{3.0f, 1.0f, 0.0f});
        crate->get_transform()->set_rotation(ME::Quaternion{0.0f, 0.0f, 0.70710677f, 0.70710677f});
        Ref<ME::MeshRenderer> renderer = crate->AddComponent<ME::MeshRenderer>();
        renderer->set_lightmapIndex(3);
        renderer->set_lightmapScaleOffset(ME::Vector4{0.5f, 0.25f, 0.125f, 0.0625f});
        AddScript<Game::RespawnableObject>(crate);
        crate->SetActive(true);
        Frames(2);
        return crate;
    }

    Ref<Game::LevelObjectRespawner> Respawner()
    {
        return ME::Object::FindObjectOfType<Game::LevelObjectRespawner>();
    }

    ::Object* m_Scripts = nullptr;
    Ref<LevelStateMachine> m_Machine;
};

TEST_F(RespawnTest, APlacedObjectBecomesAnInactiveTemplateOfARespawnerMadeForTheScene)
{
    Ref<ME::GameObject> crate = PlaceCrate();
    EXPECT_FALSE(crate->get_activeSelf());
    Ref<Game::LevelObjectRespawner> respawner = Respawner();
    ASSERT_FALSE(respawner.IsNull());
    EXPECT_TRUE(System::String::Equals(respawner->get_gameObject()->get_name(), Text("LevelObjects")));
    EXPECT_EQ(respawner->get_transform()->get_parent().Get(), m_Level->get_transform().Get());
    EXPECT_FALSE(respawner->GetComponent<Game::RespawnRoot>().IsNull());
    ASSERT_EQ(respawner->templates->Count(), 1);
    EXPECT_EQ((*respawner->templates)[0].Get(), crate.Get());
    EXPECT_EQ(respawner->copies->Count(), 0);
    // A second object finds the same respawner.
    PlaceCrate();
    EXPECT_EQ(respawner->templates->Count(), 2);
    EXPECT_EQ(Respawner().Get(), respawner.Get());
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(RespawnTest, EachDriveAndEachReturnToBuildingStartWithAFreshCopyAtTheStartPose)
{
    Ref<ME::GameObject> crate = PlaceCrate();
    Ref<Game::LevelObjectRespawner> respawner = Respawner();
    Move(m_Machine, LevelState::Building, LevelState::Driving);
    ASSERT_EQ(respawner->copies->Count(), 1);
    Ref<ME::GameObject> copy = (*respawner->copies)[0];
    EXPECT_TRUE(copy->get_activeSelf());
    EXPECT_EQ(copy->get_transform()->get_parent().Get(), respawner->get_transform().Get());
    EXPECT_TRUE(copy->GetComponent<Game::RespawnableObject>().IsNull());
    EXPECT_EQ(respawner->templates->Count(), 1) << "the copy registered itself";
    Ref<ME::MeshRenderer> lit = copy->GetComponent<ME::MeshRenderer>();
    EXPECT_EQ(lit->get_lightmapIndex(), 3);
    const ME::Vector4 offset = lit->get_lightmapScaleOffset();
    EXPECT_EQ(offset.x, 0.5f);
    EXPECT_EQ(offset.w, 0.0625f);

    // The drive knocks the copy away; each following way decides by the state being left.
    struct Case
    {
        LevelState from, to;
        bool respawns;
    };
    const Case cases[] = {
        {LevelState::Driving, LevelState::Paused, false}, {LevelState::Paused, LevelState::Driving, false},
        {LevelState::Driving, LevelState::Driving, true}, {LevelState::Driving, LevelState::Result, false},
        {LevelState::Result, LevelState::Driving, false}, {LevelState::Driving, LevelState::Building, true},
        {LevelState::Building, LevelState::BuildingOverlay, true},
        // Back to building from a paused drive puts back what the drive knocked about, as Stop does.
        {LevelState::BuildingOverlay, LevelState::Building, false}, {LevelState::Building, LevelState::Driving, true},
        {LevelState::Driving, LevelState::Paused, false},           {LevelState::Paused, LevelState::Building, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to));
        Ref<ME::GameObject> before = (*respawner->copies)[0];
        before->get_transform()->set_position(Vector3{9.0f, -4.0f, 0.0f});
        Move(m_Machine, c.from, c.to);
        ASSERT_EQ(respawner->copies->Count(), 1);
        Ref<ME::GameObject> after = (*respawner->copies)[0];
        EXPECT_EQ(after.Get() != before.Get(), c.respawns);
        EXPECT_EQ(ME::EngineObjectIsAlive(Ref<ME::Object>(before.Get())), !c.respawns);
        const Vector3 at = after->get_transform()->get_position();
        EXPECT_EQ(at.x, c.respawns ? 3.0f : 9.0f);
        EXPECT_EQ(at.y, c.respawns ? 1.0f : -4.0f);
        if (c.respawns)
        {
            EXPECT_NEAR(after->get_transform()->get_rotation().z, 0.70710677f, 1e-6f);
        }
    }
    EXPECT_FALSE(crate->get_activeSelf());
    // Disabled, the respawner hears no more transitions.
    respawner->set_enabled(false);
    Ref<ME::GameObject> kept = (*respawner->copies)[0];
    Move(m_Machine, LevelState::Building, LevelState::Driving);
    EXPECT_EQ((*respawner->copies)[0].Get(), kept.Get());
    EXPECT_EQ(TakeLog(), "");
}

// --- Building aids ---

TEST_F(LevelEnvironmentTest, TaggedRenderersShowOnlyWhileBuilding)
{
    Ref<LevelStateMachine> machine = MakeMachine();
    Ref<ME::MeshRenderer> renderers[2];
    for (Ref<ME::MeshRenderer>& renderer : renderers)
    {
        Ref<ME::GameObject> mark = MakeGameObject("GridMark", m_Level);
        mark->set_tag(Text(Game::BuildModeRenderers::kBuildOnlyTag));
        renderer = mark->AddComponent<ME::MeshRenderer>();
        renderer->set_enabled(false);
    }
    Ref<ME::MeshRenderer> scenery = MakeGameObject("Rock")->AddComponent<ME::MeshRenderer>();
    Ref<Game::BuildModeRenderers> aids = AddScript<Game::BuildModeRenderers>(MakeGameObject("BuildAids", m_Level));
    Frames(2);
    machine->set_enabled(true);

    struct Case
    {
        LevelState from, to;
        bool shown;
    };
    const Case cases[] = {
        {LevelState::StartBuilding, LevelState::Building, true}, {LevelState::Building, LevelState::Driving, false},
        {LevelState::Driving, LevelState::Building, true},       {LevelState::Building, LevelState::BuildingOverlay, false},
        {LevelState::BuildingOverlay, LevelState::Building, true}, {LevelState::Building, LevelState::Paused, true},
        {LevelState::Paused, LevelState::Driving, false},        {LevelState::Driving, LevelState::Paused, false},
        // Back to building from a paused drive shows them again, as Stop does.
        {LevelState::Paused, LevelState::Building, true},        {LevelState::Building, LevelState::Driving, false},
        {LevelState::Result, LevelState::Building, true},        {LevelState::StartDriving, LevelState::Driving, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to));
        Move(machine, c.from, c.to);
        for (const Ref<ME::MeshRenderer>& renderer : renderers)
            EXPECT_EQ(renderer->get_enabled(), c.shown);
    }
    EXPECT_TRUE(scenery->get_enabled());
    aids->set_enabled(false);
    Move(machine, LevelState::Driving, LevelState::Building);
    EXPECT_FALSE(renderers[0]->get_enabled());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
