/*
 * Checks the wind a zone produces for a bounding box, as direction and strength and as a force
 * that also carries turbulence in w. The fixture builds zones on plain game objects and enables
 * them, which also adds them to the list that ComputeWindForceAt sums. Spherical zones fade with
 * the distance to the box, directional ones ignore it. Single zones take the time as an argument,
 * while the sum takes it from the global time manager, so the last test installs one and removes
 * it again.
 */
#include "Runtime/Camera/Renderers/WindZone.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
class WindZoneTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Zones hold a pointer to their game object, so they go before the objects do.
        zones.clear();
        for (GameObject* gameObject : objects)
            DestroyObjectHighLevel(gameObject);
    }
    // The returned reference stays valid when further zones are added, because the vector holds
    // pointers and growing it doesn't move the zones.
    WindZone& AddZone(int32_t mode, const Vector3f& position, float strength)
    {
        GameObject& gameObject = CreateGameObject("Wind", "Transform", nullptr);
        objects.push_back(&gameObject);
        gameObject.GetTransform().SetPosition(position);
        // The fixture owns the zone, and the game object is merely handed to it. Destroying the
        // object therefore doesn't take the place of clearing the list of zones.
        zones.push_back(std::make_unique<WindZone>(&gameObject));
        WindZone& zone = *zones.back();
        zone.mode = mode;
        zone.windMain = strength;
        zone.SetEnabled(true);
        return zone;
    }

    std::vector<std::unique_ptr<WindZone>> zones;
    std::vector<GameObject*> objects;
};

void ExpectNearWind(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// The expected pulse factor, written out separately from the code under test: three cosines of
// different speed, averaged and scaled around 1. A magnitude of 0 gives exactly 1, which leaves
// the force unchanged.
float WindPulse(float magnitude, float phase)
{
    return magnitude * ((std::cos(phase) + std::cos(phase * 0.375f) + std::cos(phase * 0.05f)) * 0.333f) + 1.0f;
}
} // namespace

TEST_F(WindZoneTest, ASphericalZoneActsOnlyStrictlyInsideItsRadius)
{
    WindZone& zone = AddZone(WindZone::kSpherical, Vector3f(0, 0, 0), 3.0f);
    zone.radius = 10.0f;
    struct Case
    {
        float boxX, radius;
        bool acts;
    };
    // A unit box: its near face sits at boxX - 1 from the zone.
    const Case cases[] = {
        {6.0f, 10.0f, true},   // q = 25
        {10.9f, 10.0f, true},  // just inside
        {11.0f, 10.0f, false}, // exactly at the radius: 1 - q / r^2 is 0
        {15.0f, 10.0f, false},
        {0.0f, 0.0f, false}, // a zone of radius 0 never acts, even around the box
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.boxX);
        zone.radius = c.radius;
        const AABB box(Vector3f(c.boxX, 0, 0), Vector3f(1, 1, 1));
        // Start values that no case expects, so an acting zone must overwrite both to pass.
        Vector3f direction(9, 9, 9);
        float strength = -1.0f;
        EXPECT_EQ(zone.ComputeWindVector(box, direction, strength), c.acts);
        const Vector4f force = zone.ComputeWindForce(box, 0.0f);
        EXPECT_EQ(force.x != 0.0f, c.acts);
        if (c.acts)
        {
            // Toward the upper middle of the box (half its height up), at the main strength.
            ExpectNearWind(direction, Normalize(Vector3f(c.boxX, 0.5f, 0)));
            // ComputeWindVector reports the full strength, even where the fade is almost 0; the
            // fade shows in ComputeWindForce.
            EXPECT_EQ(strength, 3.0f);
        }
        else
        {
            EXPECT_EQ(force, Vector4f());
        }
    }
}

TEST_F(WindZoneTest, ADirectionalZoneBlowsAlongItsUnitForwardAxisEverywhere)
{
    WindZone& zone = AddZone(WindZone::kDirectional, Vector3f(100, 0, 0), 2.0f);
    Transform& transform = zone.GetGameObjectPtr()->GetTransform();
    // A quarter turn about y, in radians, takes the forward axis from +z to +x, hence the expected
    // (1, 0, 0).
    transform.SetLocalRotation(EulerToQuaternion(Vector3f(0, 1.5707964f, 0)));
    transform.SetLocalScale(Vector3f(1, 1, 4)); // stretched: the direction stays unit
    // Neither box is near the zone at x = 100, and both get the same direction and strength.
    for (const Vector3f& at : {Vector3f(0, 0, 0), Vector3f(-1000, 5, 3)})
    {
        Vector3f direction;
        float strength = 0.0f;
        ASSERT_TRUE(zone.ComputeWindVector(AABB(at, Vector3f(1, 1, 1)), direction, strength));
        ExpectNearWind(direction, Vector3f(1, 0, 0));
        EXPECT_EQ(strength, 2.0f);
    }
    // A zone that has no transform acts nowhere.
    WindZone placeless(nullptr);
    Vector3f direction;
    float strength = 0.0f;
    EXPECT_FALSE(placeless.ComputeWindVector(AABB::Zero, direction, strength));
    EXPECT_EQ(placeless.ComputeWindForce(AABB::Zero, 1.0f), Vector4f());
}

TEST_F(WindZoneTest, ForcePulsesWithTimeAndPositionAndFadesInsideASphere)
{
    WindZone& directional = AddZone(WindZone::kDirectional, Vector3f(0, 0, 0), 2.0f);
    directional.windTurbulence = 0.5f;
    directional.windPulseMagnitude = 0.4f;
    directional.windPulseFrequency = 0.25f;
    const AABB box(Vector3f(10, 0, 20), Vector3f(1, 1, 1));
    const float t = 3.0f;
    // The phase adds a tenth of the box centre's z and x to the time term: 2 + 1 + 3 * pi * 0.25
    // is about 5.36. The range of the box plays no part.
    const float pulse = WindPulse(0.4f, 20.0f * 0.1f + (10.0f * 0.1f + t * 3.1415927f * 0.25f));
    const Vector4f force = directional.ComputeWindForce(box, t);
    EXPECT_NEAR(force.x, 0.0f, 1e-5f);
    // The zone isn't rotated, so its wind runs along +z. Turbulence in w is multiplied by the same
    // pulse as the main strength.
    EXPECT_NEAR(force.z, 2.0f * pulse, 1e-5f);
    EXPECT_NEAR(force.w, 0.5f * pulse, 1e-5f);

    // Half way to its radius (q = r^2 / 4) a sphere gives three quarters, turbulence included.
    WindZone& sphere = AddZone(WindZone::kSpherical, Vector3f(0, 0, 0), 4.0f);
    sphere.radius = 10.0f;
    sphere.windTurbulence = 1.0f;
    const AABB near(Vector3f(0, 0, 6), Vector3f(1, 1, 1));
    const Vector4f faded = sphere.ComputeWindForce(near, 0.0f);
    // The near face is at z = 5, so q = 25, and 1 - 25 / 100 = 0.75. The expectation has no pulse
    // factor, which holds for a pulse magnitude of 0.
    const Vector3f expected = Normalize(Vector3f(0, 0.5f, 6)) * (4.0f * 0.75f);
    ExpectNearWind(Vector3f(faded.x, faded.y, faded.z), expected);
    EXPECT_NEAR(faded.w, 0.75f, 1e-5f);

    // The sum over the list, at the time manager's game time; nothing without one.
    ASSERT_EQ(GetTimeManager(), nullptr);
    EXPECT_EQ(ComputeWindForceAt(near), Vector4f());
    auto* time = static_cast<TimeManager*>(ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    time->ResetToDefaults();
    time->InitializeAfterLoad(0);
    SetGlobalManager(kManagerTimeManager, time);
    // Read once for both zones. The manager isn't advanced before the sum is taken, so all three
    // forces belong to the same moment.
    const float now = float(time->GetTimeSinceLevelLoad());
    const Vector4f a = directional.ComputeWindForce(near, now);
    const Vector4f b = sphere.ComputeWindForce(near, now);
    const Vector4f sum = ComputeWindForceAt(near);
    EXPECT_NEAR(sum.y, a.y + b.y, 1e-5f);
    EXPECT_NEAR(sum.z, a.z + b.z, 1e-5f);
    EXPECT_NEAR(sum.w, a.w + b.w, 1e-5f);
    // Disabled zones drop out of the sum, which is then zero although a time manager exists.
    sphere.SetEnabled(false);
    directional.SetEnabled(false);
    EXPECT_EQ(ComputeWindForceAt(near), Vector4f());
    // Unset before it is destroyed, so the manager table doesn't point to a dead object.
    SetGlobalManager(kManagerTimeManager, nullptr);
    DestroySingleObject(time);
}
