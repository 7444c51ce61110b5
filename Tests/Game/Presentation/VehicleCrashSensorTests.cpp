#include "Game/Presentation/Destruction/VehicleCrashSensor.h"

#include "ScriptAPI/Physics/Collision.h"
#include "Tests/Game/Vehicles/VehicleSceneTest.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Vehicles/VehicleDamage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The crash sensor on the scene suites' car (body of mass 2): the impact of a collision from the
// velocity before it, the other body's mass and the first contact's normal, and the band it falls
// in (light damage, heavy damage, the trigger).
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::VehicleCrashSensor;
using ME::Vector3;
using SR::Ref;

class VehicleCrashSensorTest : public vehicle_test::VehicleSceneTest
{
protected:
    void SetUp() override
    {
        VehicleSceneTest::SetUp();
        MakeCar(Vector3{0.0f, 0.0f, 0.0f}, false);
        Ref<ME::GameObject> body = m_Vehicle->get_gameObject();
        m_Shelf = MakeGameObject("Effects");
        m_Shelf->SetActive(false);
        m_Morpher = AddScript<Game::VehicleDamageMorpher>(body);
        m_Morpher->lightEffect = MakeGameObject("Light", m_Shelf);
        m_Morpher->heavyEffect = MakeGameObject("Heavy", m_Shelf);
        m_Sensor = AddScript<VehicleCrashSensor>(body);
        Frames(2);
        TakeLog();
    }

    // A collider at x = 3 of a body of that mass at that velocity, or static without a mass; with
    // a parent, the body is on a parent of the collider's object.
    Ref<ME::Collider> Obstacle(float mass, Vector3 velocity = Vector3{0.0f, 0.0f, 0.0f}, bool onParent = false)
    {
        Ref<ME::GameObject> top = MakeGameObject("Obstacle");
        top->get_transform()->set_position(Vector3{3.0f, 0.0f, 0.0f});
        Ref<ME::GameObject> holder = onParent ? MakeGameObject("Part", MakeGameObject("Middle", top)) : top;
        if (mass > 0.0f)
        {
            Ref<ME::Rigidbody> body = vehicle_test::FloatingBody(top, mass);
            body->set_velocity(velocity);
        }
        return vehicle_test::AddComponent<ME::BoxCollider>(holder);
    }

    // The collision the car's body receives from the collider, with one contact of that normal
    // (none for a zero normal), the car having moved at the velocity.
    void Hit(Ref<ME::Collider> collider, Vector3 velocity, Vector3 normal)
    {
        m_Sensor->m_LastVelocity = velocity;
        Ref<ME::Collision> collision = SR::New<ME::Collision>();
        collision->m_Collider = collider;
        const bool withContact = ME::Vector3SqrMagnitudeStatic(normal) > 0.0f;
        collision->m_Contacts = Ref<ME::ContactPointArray>(ME::ContactPointArray::New(withContact ? 1 : 0));
        if (withContact)
            (*collision->m_Contacts)[0].m_Normal = normal;
        m_Sensor->OnCollisionEnter(collision);
    }

    int Clones(const char* name) { return ME::IsAlive(ME::GameObject::Find(Text(name)).Get()) ? 1 : 0; }

    Ref<ME::GameObject> m_Shelf;
    Ref<Game::VehicleDamageMorpher> m_Morpher;
    Ref<VehicleCrashSensor> m_Sensor;
};

TEST_F(VehicleCrashSensorTest, ImpactIsTheInelasticVelocityChangeWeightedByTheContact)
{
    const Vector3 forward{5.0f, 0.0f, 0.0f};
    const Vector3 headOn{-1.0f, 0.0f, 0.0f};
    struct Case
    {
        const char* name;
        float otherMass; // 0: static
        Vector3 otherVelocity;
        bool onParent;
        Vector3 normal; // zero: no contact
        float impact;
    };
    const Case cases[] = {
        {"static wall head-on", 0.0f, {}, false, headOn, 5.0f},
        {"equal mass at rest", 2.0f, {}, false, headOn, 2.5f},
        {"equal mass found on a parent", 2.0f, {}, true, headOn, 2.5f},
        {"heavier body coming at it", 6.0f, {-1.0f, 0.0f, 0.0f}, false, headOn, 4.5f},
        {"no contact: raw change", 0.0f, {}, false, {}, 5.0f},
        {"grazing at 60 degrees", 0.0f, {}, false, {-0.5f, 0.8660254f, 0.0f}, 2.5f},
        {"hit from behind", 0.0f, {}, false, {1.0f, 0.0f, 0.0f}, 0.0f},
    };
    m_Sensor->m_ExplodeThreshold = 100.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Hit(Obstacle(c.otherMass, c.otherVelocity, c.onParent), forward, c.normal);
        EXPECT_NEAR(m_Sensor->m_LastImpact, c.impact, 1e-4f);
    }
    EXPECT_FALSE(m_Trigger->get_IsTriggered());
}

// Impact 5 against each band; every comparison is strict.
TEST_F(VehicleCrashSensorTest, ImpactChoosesLightHeavyOrTheTriggerStrictly)
{
    struct Case
    {
        float light, heavy, explode;
        bool lightEffect, heavyEffect, triggered;
    };
    const Case cases[] = {
        {10.0f, 10.0f, 1.8f, false, false, true}, // the defaults
        {3.0f, 6.0f, 12.0f, true, false, false},  {3.0f, 4.0f, 12.0f, false, true, false},
        {3.0f, 5.0f, 12.0f, true, false, false},  {5.0f, 6.0f, 12.0f, false, false, false},
        {3.0f, 4.0f, 5.0f, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.light << " " << c.heavy << " " << c.explode);
        m_Trigger->set_IsTriggered(false);
        m_Sensor->m_HasExploded = false;
        m_Sensor->m_LightDamageThreshold = c.light;
        m_Sensor->m_HeavyDamageThreshold = c.heavy;
        m_Sensor->m_ExplodeThreshold = c.explode;
        Hit(Obstacle(0.0f), Vector3{5.0f, 0.0f, 0.0f}, Vector3{-1.0f, 0.0f, 0.0f});
        EXPECT_EQ(Clones("Light(Clone)"), c.lightEffect ? 1 : 0);
        EXPECT_EQ(Clones("Heavy(Clone)"), c.heavyEffect ? 1 : 0);
        EXPECT_EQ(m_Trigger->get_IsTriggered(), c.triggered);
        EXPECT_EQ(m_Sensor->m_HasExploded, c.triggered);
        for (const char* name : {"Light(Clone)", "Heavy(Clone)"})
            if (Ref<ME::GameObject> clone = ME::GameObject::Find(Text(name)); ME::IsAlive(clone.Get()))
                ME::Object::DestroyImmediate(Ref<ME::Object>(clone.Get()), false);
    }
}

TEST_F(VehicleCrashSensorTest, IgnoresTriggerCollidersAndEverythingAfterItsExplosion)
{
    int collided = 0;
    m_Vehicle->add_Collided(Ref<Game::VehicleCollisionHandler>(
        Game::VehicleCollisionHandler::FromLambda([p = &collided](Ref<ME::Collision>) { ++*p; })));
    Ref<ME::Collider> volume = Obstacle(0.0f);
    volume->set_isTrigger(true);
    Hit(volume, Vector3{5.0f, 0.0f, 0.0f}, Vector3{-1.0f, 0.0f, 0.0f});
    EXPECT_EQ(collided, 0);
    EXPECT_FALSE(m_Trigger->get_IsTriggered());

    Hit(Obstacle(0.0f), Vector3{5.0f, 0.0f, 0.0f}, Vector3{-1.0f, 0.0f, 0.0f});
    EXPECT_EQ(collided, 1);
    EXPECT_TRUE(m_Trigger->get_IsTriggered());
    m_Sensor->m_LastImpact = 0.0f;
    Hit(Obstacle(0.0f), Vector3{9.0f, 0.0f, 0.0f}, Vector3{-1.0f, 0.0f, 0.0f});
    EXPECT_EQ(collided, 1);
    EXPECT_EQ(m_Sensor->m_LastImpact, 0.0f);
}

// A mass of 0 (or one that is not finite) counts as a static body; two static bodies give 0, never
// infinity or not-a-number.
TEST(VehicleCrashSensorImpact, ZeroOrUnusableMassesCountAsStatic)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float mass : {0.0f, -1.0f, nan, inf})
        EXPECT_EQ(VehicleCrashSensor::InverseMass(mass), 0.0f) << mass;
    EXPECT_EQ(VehicleCrashSensor::InverseMass(4.0f), 0.25f);
    const Vector3 v{5.0f, 0.0f, 0.0f};
    const Vector3 rest{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(VehicleCrashSensor::InelasticImpact(0.0f, v, 0.0f, rest), 0.0f);
    EXPECT_EQ(VehicleCrashSensor::InelasticImpact(0.0f, v, 0.5f, rest), 0.0f);
    EXPECT_EQ(VehicleCrashSensor::InelasticImpact(0.5f, v, 0.0f, rest), 5.0f);
}

} // namespace
