/*
 * The fixture adds a tag manager, a cost calculator and a configurable breakable to the vehicle
 * scene, and the tests feed collisions and trigger events straight into the breakable's handlers.
 * Results are read back from its state, the child layers, the recorded sounds, the log text and
 * the booked costs. Frames and physics steps are advanced by hand, so a check on a deferred effect
 * has to come after enough of them. TakeLog is called before the action under test, so that a
 * later search sees just the messages it caused. The last tests leave the breakable aside and
 * drive the cost labels, the despawner and the prefab swap directly.
 */
#include "Game/Presentation/Destruction/Breakable.h"

#include "Game/Bridge/BridgeCostCalculator.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Physics/Collision.h"
#include "Tests/Game/Vehicles/VehicleSceneTest.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

// Breakable objects on the vehicle scene suites' level (driving, recording sound triggers) with a
// cost book: the impact and momentum tests, the layers of the solid children, what breaking does;
// the cost labels and the level's clean-up helpers.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Breakable;
using Game::BreakableState;
using ME::Vector3;
using SR::Ref;

class BreakableTest : public vehicle_test::VehicleSceneTest
{
protected:
    BreakableTest() : VehicleSceneTest({Game::WorldAnchoredLabel::StaticClass()}) {}

    void SetUp() override
    {
        VehicleSceneTest::SetUp();
        // The manager is filled with its layer and tag names before it becomes the global one, so
        // nothing can look up a name through a half-filled table. The fixture owns this raw
        // pointer and has to destroy it itself.
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        m_Tags->AddLayerName(Game::GameLayers::kVehicleLayer, Game::GameLayers::kVehicle);
        m_Tags->AddLayerName(Game::GameLayers::kWheelLayer, Game::GameLayers::kWheel);
        m_Tags->AddLayerName(Game::GameLayers::kDebrisLayer, Game::GameLayers::kDebris);
        m_Tags->AddLayerName(Game::GameLayers::kDebris2Layer, Game::GameLayers::kDebris2);
        m_Tags->AddTagName(TagManager::kFirstUserTag, Game::GameLayers::kWheelTag);
        m_Tags->AddTagName(TagManager::kFirstUserTag + 1, Game::GameLayers::kVehicleTag);
        SetGlobalManager(kManagerTagManager, m_Tags);
        m_Costs = AddScript<Game::BridgeCostCalculator>(m_Level);
        // The handler below keeps the address of this member and adds each reported amount to it.
        // It is a second account beside the calculator's own total, so tests can tell whether the
        // event was raised as well as the sum kept.
        m_Booked = 0;
        m_Costs->AddCostAtPositionHandler(Ref<Game::CostAtPositionHandler>(Game::CostAtPositionHandler::FromLambda(
            [p = &m_Booked](Ref<System::Object>, int32_t amount, Vector3) { *p += amount; })));
        Frames(2);
        TakeLog();
    }

    void TearDown() override
    {
        // The scene goes first, while its objects can still reach the tag manager. The global
        // entry is then cleared before the manager is destroyed, so it never points at a dead
        // object.
        VehicleSceneTest::TearDown();
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
    }

    // A resting breakable of mass 4 with a trigger volume, two solid children (one box each) and
    // a child without a collider; thresholds as given, cost 7.
    void MakeBreakable(float restingBreak, float activation, float activeBreak = 1000.0f)
    {
        Ref<ME::GameObject> object = MakeGameObject("Crate", m_Level);
        // The object stays inactive until the thresholds, cost and log flag are set. Start-up code
        // already reads them: the set-up test expects m_BreakThreshold to equal the resting
        // threshold afterwards.
        object->SetActive(false);
        object->get_transform()->set_position(Vector3{10.0f, 0.0f, 0.0f});
        m_Body = vehicle_test::FloatingBody(object, 4.0f);
        // This trigger sits on the parent itself and is not one of the solid child colliders,
        // which is why the set-up test counts two.
        vehicle_test::AddComponent<ME::BoxCollider>(object)->set_isTrigger(true);
        for (const char* name : {"PieceA", "PieceB"})
            vehicle_test::AddComponent<ME::BoxCollider>(MakeGameObject(name, object));
        // Creation order fixes the indices used by ChildLayer: 0 and 1 are the pieces with boxes,
        // 2 is this child without a collider.
        MakeGameObject("Decal", object);
        m_Breakable = AddScript<Breakable>(object);
        m_Breakable->m_RestingBreakThreshold = restingBreak;
        m_Breakable->m_ActiveBreakThreshold = activeBreak;
        m_Breakable->m_ActivationThreshold = activation;
        // Collisions and vehicles have separate activation thresholds; the helper gives both the
        // same value.
        m_Breakable->m_VehicleActivationThreshold = activation;
        m_Breakable->m_Cost = 7;
        // Several tests search the log for the impact, momentum or activation text, so logging has
        // to be on.
        m_Breakable->m_Log = true;
        object->SetActive(true);
        Frames(2);
        TakeLog();
    }

    // A hit of a crate of mass 2 moving at the velocity relative to the breakable.
    void HitByCrate(Vector3 relative, float mass = 2.0f)
    {
        Ref<ME::GameObject> crate = MakeGameObject("Crate2");
        Ref<ME::Collision> collision = SR::New<ME::Collision>();
        collision->m_Rigidbody = vehicle_test::FloatingBody(crate, mass);
        collision->m_Collider = vehicle_test::AddComponent<ME::BoxCollider>(crate);
        // The speed is carried by the collision alone; the crate's body is given none. With the
        // default mass 2, a speed of 3 and the breakable's mass 4, the impact is 24.
        collision->m_RelativeVelocity = relative;
        m_Breakable->OnCollisionEnter(collision);
    }

    int32_t ChildLayer(int index) { return m_Breakable->get_transform()->GetChild(index)->get_gameObject()->get_layer(); }

    TagManager* m_Tags = nullptr;
    Ref<Game::BridgeCostCalculator> m_Costs;
    int32_t m_Booked = 0;
    Ref<ME::Rigidbody> m_Body;
    Ref<Breakable> m_Breakable;
};

TEST_F(BreakableTest, SetUpRestsKinematicAndFindsTheSolidChildren)
{
    MakeBreakable(20.0f, 10.0f);
    EXPECT_EQ(m_Breakable->GetState(), BreakableState::Resting);
    EXPECT_TRUE(m_Body->get_isKinematic());
    EXPECT_EQ(m_Breakable->m_ChildColliders->Count(), 2);
    EXPECT_EQ(m_Breakable->m_BreakThreshold, 20.0f);
}

// Impact 2 x 3 x 4 = 24 against the resting break threshold 20: broken, thrown along the relative
// velocity, its cost booked, the break sound played, its
// object and every child on the idle layer, and the pieces gone with the debris spawn.
TEST_F(BreakableTest, HardHitBreaksBooksItsCostAndThrowsIt)
{
    // An impact of 24 is above both the activation threshold 10 and the break threshold 20, so
    // this also shows that breaking wins over mere activation.
    MakeBreakable(20.0f, 10.0f);
    HitByCrate(Vector3{3.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_Breakable->GetState(), BreakableState::Broken);
    EXPECT_NE(TakeLog().find("impact 24"), std::string::npos);
    EXPECT_EQ(m_Booked, 7);
    EXPECT_EQ(m_Costs->get_DestructionCost(), 7);
    EXPECT_FALSE(m_Body->get_isKinematic());
    EXPECT_EQ(m_Breakable->get_gameObject()->get_layer(), Game::GameLayers::kDebris2Layer);
    // Breaking moves the collider-less third child too, whereas a vehicle's touch leaves it on its
    // layer.
    for (int child = 0; child < 3; ++child)
        EXPECT_EQ(ChildLayer(child), Game::GameLayers::kDebris2Layer) << child;
    EXPECT_EQ(m_Sounds->calls->Count(), 1);
    EXPECT_EQ((*m_Sounds->calls)[0]->ToUTF8(), "at BreakableBreak");
    // The step lets the throw take effect before the velocity is read.
    GetPhysicsManager().FixedUpdate();
    EXPECT_GT(m_Body->get_velocity().x, 0.0f);
    Frames(6);
    EXPECT_EQ(m_Breakable->get_transform()->get_childCount(), 1);

    // Broken is final: hits and vehicles do nothing more.
    HitByCrate(Vector3{30.0f, 0.0f, 0.0f});
    m_Breakable->OnTriggerEnter(m_BodyCollider);
    EXPECT_EQ(m_Booked, 7);
    EXPECT_EQ(m_Sounds->calls->Count(), 1);
}

TEST_F(BreakableTest, HitAtTheActivationThresholdActivatesOnce)
{
    // The impact of 24 equals the activation threshold, so the comparison includes the limit, and
    // it stays below the resting break threshold 30. Activation then swaps in the active threshold
    // 50, which the second hit of 24 does not reach either.
    MakeBreakable(30.0f, 24.0f, 50.0f);
    HitByCrate(Vector3{3.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_Breakable->GetState(), BreakableState::Activated);
    EXPECT_FALSE(m_Body->get_isKinematic());
    EXPECT_EQ(m_Breakable->m_BreakThreshold, 50.0f);
    HitByCrate(Vector3{3.0f, 0.0f, 0.0f});
    // The log was not taken between the hits, so this count covers both of them.
    EXPECT_EQ(CountOf(TakeLog(), "Breakable activated"), 1);
    // Just below the threshold nothing happens.
    MakeBreakable(30.0f, 24.01f);
    HitByCrate(Vector3{3.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_Breakable->GetState(), BreakableState::Resting);
    EXPECT_EQ(m_Booked, 0);
}

// A slow vehicle inside the volume makes the solid children solid for it; they go back to the
// idle layer once the last collider inside has left. The child without a collider stays put.
TEST_F(BreakableTest, SlowVehiclesMoveTheSolidChildrenToTheTouchedLayerWhileInside)
{
    // Thresholds of 1000 keep the slow car from breaking or activating the object, which leaves
    // the layer change as the sole effect.
    MakeBreakable(1000.0f, 1000.0f);
    MakeCar();
    // A second collider on the same vehicle shows that colliders are tracked, not vehicles: after
    // the first exit one is still inside and the layer must hold.
    Ref<ME::SphereCollider> second = vehicle_test::AddComponent<ME::SphereCollider>(m_Vehicle->get_gameObject());
    const int32_t before = ChildLayer(2);
    m_Vehicle->set_centerOfMassVelocity(Vector3{1.0f, 0.0f, 0.0f});
    m_Breakable->OnTriggerEnter(m_BodyCollider);
    m_Breakable->OnTriggerEnter(second);
    EXPECT_EQ(ChildLayer(0), Game::GameLayers::kDebrisLayer);
    EXPECT_EQ(ChildLayer(1), Game::GameLayers::kDebrisLayer);
    m_Breakable->OnTriggerExit(m_BodyCollider);
    EXPECT_EQ(ChildLayer(0), Game::GameLayers::kDebrisLayer);
    m_Breakable->OnTriggerExit(second);
    EXPECT_EQ(ChildLayer(0), Game::GameLayers::kDebris2Layer);
    EXPECT_EQ(ChildLayer(1), Game::GameLayers::kDebris2Layer);
    EXPECT_EQ(ChildLayer(2), before);
    EXPECT_EQ(m_Breakable->GetState(), BreakableState::Resting);
}

// A car of mass 3 at 5 units/s: momentum 15.
TEST_F(BreakableTest, FastVehicleAtTheMomentumThresholdBreaksIt)
{
    // Momentum 3 x 5 = 15 meets the threshold exactly, so the limit is included here as well.
    // Unlike a crate's impact, the breakable's own mass 4 is not a factor, or the value would be
    // 60.
    MakeBreakable(15.0f, 1000.0f);
    MakeCar();
    m_Vehicle->set_totalMass(3.0f);
    m_Vehicle->set_centerOfMassVelocity(Vector3{5.0f, 0.0f, 0.0f});
    m_Breakable->OnTriggerEnter(m_BodyCollider);
    EXPECT_EQ(m_Breakable->GetState(), BreakableState::Broken);
    EXPECT_NE(TakeLog().find("momentum 15"), std::string::npos);
    GetPhysicsManager().FixedUpdate();
    EXPECT_GT(m_Body->get_velocity().x, 0.0f);
}

// A body whose velocity is not finite neither breaks nor activates the object, and is reported once.
TEST_F(BreakableTest, NotFiniteVelocitiesBreakNothingAndWarnOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    MakeCar();
    // With zero thresholds any finite hit would be enough, so staying at rest proves that the
    // value is rejected. Comparisons alone would not do: NaN fails them all, but infinity passes.
    MakeBreakable(0.0f, 0.0f);
    HitByCrate(Vector3{nan, 0.0f, 0.0f});
    HitByCrate(Vector3{inf, 0.0f, 0.0f});
    m_Vehicle->set_centerOfMassVelocity(Vector3{inf, 0.0f, 0.0f});
    m_Breakable->OnTriggerEnter(m_BodyCollider);
    EXPECT_EQ(m_Breakable->GetState(), BreakableState::Resting);
    // Two collisions and one trigger entry share a single warning.
    EXPECT_EQ(CountOf(TakeLog(), Breakable::kNotFiniteWarning), 1);
    EXPECT_EQ(m_Booked, 0);
}

TEST_F(BreakableTest, CostsAreBookedOnlyWhileDriving)
{
    // The state is written straight into the machine before the hit. The object still breaks, but
    // neither the total nor the event sees the cost.
    m_Machine->state = static_cast<int32_t>(Game::LevelState::Building);
    MakeBreakable(20.0f, 10.0f);
    HitByCrate(Vector3{3.0f, 0.0f, 0.0f});
    EXPECT_EQ(m_Breakable->GetState(), BreakableState::Broken);
    EXPECT_EQ(m_Costs->get_DestructionCost(), 0);
    EXPECT_EQ(m_Booked, 0);
}

// Each booked cost gets a label under the labels' object for 0.75 s, anchored at the place of
// destruction; disabling the labels removes them all at once.
TEST_F(BreakableTest, CostLabelsLiveThreeQuartersOfASecondOrUntilDisabled)
{
    Ref<ME::GameObject> cameraObject = MakeGameObject("Camera");
    cameraObject->set_tag(Text("MainCamera"));
    cameraObject->AddComponent(SR::TypeOf<ME::Camera>());
    AddScript<Game::WorldLabelRoot>(m_Level);
    // The template lives under an inactive parent, so it does not run in the scene, while its own
    // active flag stays set and carries over to the clones.
    Ref<ME::GameObject> shelf = MakeGameObject("Prefabs");
    shelf->SetActive(false);
    Ref<ME::GameObject> prefab = MakeGameObject("Label", shelf);
    AddScript<Game::WorldAnchoredLabel>(prefab);
    Ref<ME::GameObject> holder = MakeGameObject("Labels", m_Level);
    holder->SetActive(false);
    Ref<Game::DestructionCostLabels> labels = AddScript<Game::DestructionCostLabels>(holder);
    labels->m_LabelPrefab = prefab;
    holder->SetActive(true);
    Frames(2);
    const Vector3 at{4.0f, 2.0f, 0.0f};
    m_Costs->AddDestructionCost(nullptr, 7, at);
    ASSERT_EQ(labels->m_Labels->Count(), 1);
    Ref<ME::GameObject> label = (*labels->m_Labels)[0];
    EXPECT_EQ(label->get_transform()->get_parent().Get(), holder->get_transform().Get());
    EXPECT_TRUE(label->get_activeSelf());
    EXPECT_EQ(label->GetComponent<Game::WorldAnchoredLabel>()->m_WorldPosition.x, 4.0f);
    // The lifetime must end between frame 40 and frame 50, as 45 frames of 1/60 s would. The first
    // label is then gone, while the second is just 10 frames old.
    Frames(40);
    m_Costs->AddDestructionCost(nullptr, 3, at);
    EXPECT_EQ(labels->m_Labels->Count(), 2);
    Frames(10);
    EXPECT_EQ(labels->m_Labels->Count(), 1);
    EXPECT_FALSE(ME::IsAlive(label.Get()));
    holder->SetActive(false);
    EXPECT_EQ(labels->m_Labels->Count(), 0);
    // The list empties as soon as the holder is disabled, but the label objects themselves need a
    // frame to disappear.
    Frame();
    EXPECT_EQ(holder->get_transform()->get_childCount(), 0);
}

TEST_F(BreakableTest, DespawnerRemovesItsObjectWhenTheLevelMovesOn)
{
    struct Case
    {
        Game::LevelState from, to;
        bool removed;
    };
    using S = Game::LevelState;
    // Both ends of a transition matter: Driving to Driving removes the object, but Building to
    // Driving keeps it. Likewise Driving to Result keeps it, and Result to ResultPaused does not.
    const Case cases[] = {
        {S::Driving, S::Paused, true}, {S::Driving, S::Building, true},  {S::Result, S::ResultPaused, true},
        {S::Driving, S::Driving, true}, {S::Driving, S::Result, false}, {S::Building, S::Driving, false},
    };
    // Each case must return to this count, whether the object was removed by the transition or
    // destroyed by the loop, so a listener left behind shows up at once.
    const int32_t listeners = m_Machine->GetTransitionListenerCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to));
        Ref<ME::GameObject> object = MakeGameObject("Debris", m_Level);
        AddScript<Game::LevelEventDespawner>(object);
        Frames(2);
        SetState(c.from, c.to);
        Frames(2);
        EXPECT_EQ(ME::IsAlive(object.Get()), !c.removed);
        // Survivors are destroyed immediately, so they cannot react to the next case's transition.
        if (ME::IsAlive(object.Get()))
            ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
        EXPECT_EQ(m_Machine->GetTransitionListenerCount(), listeners);
    }
}

TEST_F(BreakableTest, SpawnAndHideSwapsTheObjectForThePrefab)
{
    Ref<ME::GameObject> shelf = MakeGameObject("Prefabs");
    shelf->SetActive(false);
    Ref<ME::GameObject> object = MakeGameObject("Barrel");
    object->get_transform()->set_position(Vector3{2.0f, 1.0f, 0.0f});
    Ref<ME::Renderer> renderer = vehicle_test::AddComponent<ME::MeshRenderer>(object);
    Ref<ME::BoxCollider> collider = vehicle_test::AddComponent<ME::BoxCollider>(object);
    Ref<Game::SpawnAndHide> swap = AddScript<Game::SpawnAndHide>(object);
    swap->m_Prefab = MakeGameObject("Wreck", shelf);
    swap->SpawnAndHideObject();
    // The clone is found by the engine's name suffix. The original object stays in the scene with
    // its renderer and collider switched off.
    Ref<ME::GameObject> wreck = ME::GameObject::Find(Text("Wreck(Clone)"));
    ASSERT_TRUE(ME::IsAlive(wreck.Get()));
    EXPECT_EQ(wreck->get_transform()->get_position().x, 2.0f);
    EXPECT_FALSE(renderer->get_enabled());
    EXPECT_FALSE(collider->get_enabled());
    ME::Object::DestroyImmediate(Ref<ME::Object>(wreck.Get()), false);
}

} // namespace
