#include "Game/Presentation/Destruction/ExplosionEffects.h"

#include "Game/Presentation/Destruction/VehicleCrashSensor.h"
#include "ScriptAPI/Graphics/Renderer.h"

#include "Runtime/Dynamics/PhysicsManager.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "Tests/Game/Vehicles/VehicleSceneTest.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

// The explosion effects on the vehicle scene suites' car, each listening to the car's destruction
// trigger (a delay of 0.1 s): the bridge blast's pulses, the vehicle explosion's prefabs, loose
// parts and pushed bodies, the object explosion, the child toggle; and the animation chosen by
// distance.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector3;
using SR::Ref;

class ExplosionEffectsTest : public vehicle_test::VehicleSceneTest
{
protected:
    void SetUp() override
    {
        VehicleSceneTest::SetUp();
        MakeCar(Vector3{0.0f, 0.0f, 0.0f}, false);
        m_Trigger->m_Delay = 0.1f;
        m_Shelf = MakeGameObject("Prefabs");
        m_Shelf->SetActive(false);
    }

    // A box body of mass 1 at rest at x.
    Ref<ME::Rigidbody> Crate(float x)
    {
        Ref<ME::GameObject> crate = MakeGameObject("Crate");
        crate->get_transform()->set_position(Vector3{x, 0.0f, 0.0f});
        vehicle_test::AddComponent<ME::BoxCollider>(crate);
        return vehicle_test::FloatingBody(crate, 1.0f);
    }

    Ref<ME::GameObject> m_Shelf;
};

TEST_F(ExplosionEffectsTest, BridgeBlastPulsesFourTimesWithGrowingRadii)
{
    Ref<vehicle_test::RecordingBridgeBlast> blast =
        AddScript<vehicle_test::RecordingBridgeBlast>(m_Vehicle->get_gameObject());
    Frames(2);
    m_Trigger->Trigger();
    Frames(60);
    ASSERT_EQ(blast->pulses->Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ((*blast->pulses)[i].x, 2.0f * float(i + 1)) << i;
        if (i > 0)
        {
            EXPECT_GE((*blast->pulses)[i].y - (*blast->pulses)[i - 1].y, 0.075f - 1e-4f) << i;
        }
    }
}

// Triggered: the attached prefab under the drive at once. Exploding: one physics step later the
// explosion prefab, the motor off, the wheels' joints broken by the first load, and the crate 3 units away pushed
// while the one 6 units away stays at rest.
TEST_F(ExplosionEffectsTest, VehicleExplosionPushesOnlyTheBodiesWithinItsRadius)
{
    Ref<ME::GameObject> car = m_Vehicle->get_gameObject();
    Ref<Game::VehicleExplosion> explosion = AddScript<Game::VehicleExplosion>(car);
    explosion->m_Drive = m_Vehicle;
    explosion->m_AttachPrefab = MakeGameObject("Smoke", m_Shelf);
    explosion->m_ExplosionPrefab = MakeGameObject("Blast", m_Shelf);
    Ref<ME::HingeJoint> hinge = vehicle_test::AddComponent<ME::HingeJoint>(
        (*m_Vehicle->wheels)[0]->get_gameObject());
    Ref<ME::Rigidbody> near = Crate(3.0f);
    Ref<ME::Rigidbody> far = Crate(6.0f);
    Drive(Vector3{0.0f, 0.0f, 0.0f});
    Frames(2);
    m_Trigger->Trigger();
    Ref<ME::GameObject> smoke = ME::GameObject::Find(Text("Smoke(Clone)"));
    ASSERT_TRUE(ME::IsAlive(smoke.Get()));
    EXPECT_EQ(smoke->get_transform()->get_parent().Get(), car->get_transform().Get());
    EXPECT_FALSE(ME::IsAlive(ME::GameObject::Find(Text("Blast(Clone)")).Get()));
    Frames(12);
    EXPECT_TRUE(ME::IsAlive(ME::GameObject::Find(Text("Blast(Clone)")).Get()));
    EXPECT_EQ(m_Vehicle->acceleration, 0.0f);
    // The first load broke it.
    EXPECT_FALSE(ME::IsAlive(hinge.Get()));
    EXPECT_GT(ME::Vector3MagnitudeStatic(near->get_velocity()), 0.0f);
    EXPECT_EQ(ME::Vector3MagnitudeStatic(far->get_velocity()), 0.0f);
}

// On an object under the car's body (the root is the car): one physics step after Exploding the
// explosion prefab at its place, the exploded material on every renderer under the car, the car's
// crash sensor gone and its motor off.
TEST_F(ExplosionEffectsTest, ObjectExplosionSwapsMaterialsAndBlowsTheRootApart)
{
    Ref<ME::GameObject> body = m_Vehicle->get_gameObject();
    Ref<Game::VehicleCrashSensor> sensor = AddScript<Game::VehicleCrashSensor>(body);
    Ref<ME::MeshRenderer> renderer = vehicle_test::AddComponent<ME::MeshRenderer>(body);
    Ref<ME::Material> exploded = SR::New<ME::Material>(Ref<ME::Shader>());
    Ref<ME::GameObject> holder = MakeGameObject("Charge", body);
    holder->get_transform()->set_position(Vector3{1.0f, 2.0f, 0.0f});
    holder->SetActive(false);
    Ref<Game::ObjectExplosion> explosion = AddScript<Game::ObjectExplosion>(holder);
    Ref<Game::DestructionTrigger> trigger = AddScript<Game::DestructionTrigger>(holder);
    trigger->m_Delay = 0.1f;
    explosion->m_ExplosionPrefab = MakeGameObject("Blast", m_Shelf);
    explosion->m_ExplodedMaterial = exploded;
    holder->SetActive(true);
    Drive(Vector3{0.0f, 0.0f, 0.0f});
    Frames(2);
    trigger->Trigger();
    Frames(12);
    Ref<ME::GameObject> blast = ME::GameObject::Find(Text("Blast(Clone)"));
    ASSERT_TRUE(ME::IsAlive(blast.Get()));
    EXPECT_EQ(blast->get_transform()->get_position().y, 2.0f);
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), exploded.Get());
    EXPECT_FALSE(ME::IsAlive(sensor.Get()));
    EXPECT_EQ(m_Vehicle->acceleration, 0.0f);
    ME::Object::DestroyImmediate(Ref<ME::Object>(exploded.Get()), true);
}

TEST_F(ExplosionEffectsTest, ChildToggleFlipsTheChildrenAtTheExplosion)
{
    for (bool before : {true, false})
    {
        SCOPED_TRACE(before);
        m_Trigger->set_IsTriggered(false);
        Ref<ME::GameObject> holder = MakeGameObject("Holder", m_Vehicle->get_gameObject());
        holder->SetActive(false);
        Ref<ME::GameObject> child = MakeGameObject("Flame", holder);
        child->SetActive(!before);
        Ref<Game::ExplosionChildToggle> toggle = AddScript<Game::ExplosionChildToggle>(holder);
        toggle->m_ActiveBeforeExplosion = before;
        holder->SetActive(true);
        Frames(2);
        EXPECT_EQ(child->get_activeSelf(), before);
        m_Trigger->Trigger();
        Frames(12);
        EXPECT_EQ(child->get_activeSelf(), !before);
        ME::Object::DestroyImmediate(Ref<ME::Object>(holder.Get()), false);
    }
}

TEST(ProximityAnimationState, NearAndFarRadiiAreInclusive)
{
    struct Case
    {
        float distance;
        const char* state;
    };
    const Case cases[] = {{0.0f, "Near"}, {5.0f, "Near"}, {5.01f, "Far"}, {10.0f, "Far"}, {10.1f, nullptr}};
    for (const Case& c : cases)
    {
        const char* state = Game::ProximityAnimation::StateFor(c.distance, 5.0f, 10.0f);
        EXPECT_STREQ(state, c.state) << c.distance;
    }
}

} // namespace
