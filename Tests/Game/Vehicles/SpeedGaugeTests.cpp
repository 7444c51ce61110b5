/*
 * Checks three level scripts by setting their fields and calling their methods, then reading the
 * resulting scene objects. The gauge tests put a needle under a gauge, announce a vehicle through
 * the registry's spawn event and step the gauge by hand, so the number of updates is exact. The
 * effect test compares a copy's position and the recorded sound with what the source and the
 * height reference call for. The last fixture runs a spawner once per advertisement setting and
 * inspects the copy it returns.
 */
#include "Game/Levels/Scene/SpeedGauge.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "Tests/Game/Vehicles/VehicleSceneTest.h"

#include <gtest/gtest.h>

#include <cmath>

// The speed gauge on the sound suites' level with its registry, following a vehicle whose grounded
// state and velocity the tests set; the effect spawner under the level's recording sound trigger;
// and the advertisement-dependent spawner's choice of prefab.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::Vector3;
using SR::Ref;

class SpeedGaugeTest : public vehicle_test::VehicleSceneTest
{
protected:
    void SetUp() override
    {
        VehicleSceneTest::SetUp();
        m_GaugeObject = MakeGameObject("Gauge", m_Level);
        // Inactive while it is put together, so that the script wakes with its needle already
        // assigned. The two frames after activation let it start before a test raises a spawn.
        m_GaugeObject->SetActive(false);
        m_Needle = MakeGameObject("Needle", m_GaugeObject);
        m_Gauge = AddScript<Game::SpeedGauge>(m_GaugeObject);
        m_Gauge->needle = m_Needle->get_transform();
        m_GaugeObject->SetActive(true);
        Frames(2);
        // A vehicle that never wakes: only the tests set its grounded state and velocity.
        m_Parked = MakeGameObject("Parked");
        m_Parked->SetActive(false);
        m_Followed = AddScript<Game::VehicleBody>(m_Parked);
    }

    void Spawn(const Ref<Game::VehicleBody>& vehicle)
    {
        // For a null vehicle the event still goes out, with an empty list, so the gauge hears a
        // spawn that brings nothing to follow.
        Ref<Game::VehicleList> list = Game::VehicleList::New();
        if (!vehicle.IsNull())
            list->Add(vehicle);
        m_Registry->VehiclesSpawned.Raise(list);
    }

    void Drive(float speed, bool grounded, int updates)
    {
        m_Followed->isGrounded = grounded;
        // The factors 0.6 and 0.8 give a vector of length speed, since 0.36 + 0.64 = 1: at 10 it
        // is (0, 6, 8). A gauge reading a single axis would show too little.
        m_Followed->centerOfMassVelocity = Vector3{0.0f, speed * 0.6f, speed * 0.8f};
        for (int i = 0; i < updates; ++i)
            m_Gauge->UpdateNeedle();
    }

    // The needle's world z angle in [0, 360).
    float NeedleZ() { return m_Needle->get_transform()->get_rotation().QuaternionGetEulerAngles().z; }

    Ref<ME::GameObject> m_GaugeObject;
    Ref<ME::GameObject> m_Needle;
    Ref<Game::SpeedGauge> m_Gauge;
    Ref<ME::GameObject> m_Parked;
    Ref<Game::VehicleBody> m_Followed;
};

TEST_F(SpeedGaugeTest, NeedleAngleFollowsTheShownSpeedUpToMaxSpeed)
{
    // Set up without vehicles, the needle already stands at the start angle.
    EXPECT_FLOAT_EQ(m_Gauge->needleAngle, -225.0f);
    // The angle is kept as -225 but read back from the rotation in [0, 360), hence -225 + 360 =
    // 135.
    EXPECT_NEAR(NeedleZ(), 135.0f, 1e-3f);
    // The expected angles fit a clockwise sweep of 3.6 degrees per unit from -225: 25 gives -225 -
    // 90 = -315, and 50 gives -405, the same direction as -45. Speeds below 0 and above 50 stay at
    // the ends of the sweep.
    const struct
    {
        float shown;
        float z;
    } cases[] = {{0.0f, -225.0f}, {-5.0f, -225.0f}, {25.0f, -315.0f}, {50.0f, -45.0f}, {80.0f, -45.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        m_Gauge->displayedSpeed = c.shown;
        m_Gauge->ApplyNeedle();
        EXPECT_FLOAT_EQ(m_Gauge->needleAngle, c.z);
        EXPECT_NEAR(NeedleZ(), std::fmod(c.z + 360.0f, 360.0f), 1e-3f);
    }
}

TEST_F(SpeedGaugeTest, SpawnedVehicleAtRestAndAtSpeedRisesFastFallsSlowInTheAir)
{
    Spawn(m_Followed);
    ASSERT_EQ(m_Gauge->vehicle.Get(), m_Followed.Get());
    Drive(0.0f, true, 10);
    EXPECT_FLOAT_EQ(m_Gauge->needleAngle, -225.0f);

    Drive(10.0f, true, 1);
    // One grounded update at 10 lifts the shown speed from 0 to 3, three tenths of the way.
    EXPECT_FLOAT_EQ(m_Gauge->displayedSpeed, 3.0f);
    // In the air the speed counts as 0, and the shown speed falls by 5 % a frame.
    Drive(10.0f, false, 1);
    // 3 * 0.95 = 2.85, although the velocity set is still 10.
    EXPECT_FLOAT_EQ(m_Gauge->displayedSpeed, 2.85f);

    // A hundred updates bring the shown speed close to 60, past the end of the scale at 50, so the
    // needle rests at its last angle.
    Drive(60.0f, true, 100);
    EXPECT_FLOAT_EQ(m_Gauge->needleAngle, -45.0f);
    EXPECT_NEAR(NeedleZ(), 315.0f, 1e-3f);

    // A new spawn starts the needle from the start angle again.
    Spawn(m_Followed);
    EXPECT_FLOAT_EQ(m_Gauge->displayedSpeed, 0.0f);
    EXPECT_FLOAT_EQ(m_Gauge->needleAngle, -225.0f);
}

TEST_F(SpeedGaugeTest, WithoutAVehicleOrAfterDisablingTheNeedleKeepsItsAngle)
{
    // An empty spawn keeps no vehicle: updates change nothing.
    Spawn(nullptr);
    // The shown speed is set by hand so that a change would be visible: counted as speed 0, the
    // missing vehicle would let 50 fall to 47.5 and turn the needle from -45 to -36.
    m_Gauge->displayedSpeed = 50.0f;
    m_Gauge->ApplyNeedle();
    m_Gauge->UpdateNeedle();
    EXPECT_FLOAT_EQ(m_Gauge->needleAngle, -45.0f);

    Spawn(m_Followed);
    Drive(60.0f, true, 100);
    // Destroying the object takes the vehicle script with it while the gauge is still following
    // it. The next update has to leave the needle where it was.
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Parked.Get()), false);
    m_Gauge->UpdateNeedle();
    EXPECT_FLOAT_EQ(m_Gauge->needleAngle, -45.0f);

    // Disabled, the gauge no longer hears spawns.
    m_Gauge->set_enabled(false);
    Spawn(m_Followed);
    EXPECT_FLOAT_EQ(m_Gauge->needleAngle, -45.0f);
}

TEST_F(SpeedGaugeTest, EffectStandsAtTheSourceRaisedToTheReferenceHeightWithItsSound)
{
    Ref<ME::GameObject> shelf = MakeGameObject("Shelf");
    shelf->SetActive(false);
    Ref<ME::GameObject> prefab = MakeGameObject("Splash", shelf);
    Ref<ME::GameObject> reference = MakeGameObject("Water");
    // The reference's x and z differ from the source's, so a copy placed wholly at either object
    // fails: x = 3 and z = 2 come from the source, y = 7 from the reference.
    reference->get_transform()->set_position(Vector3{-4.0f, 7.0f, 9.0f});
    Ref<ME::GameObject> source = MakeGameObject("Crate");
    source->get_transform()->set_position(Vector3{3.0f, 1.0f, 2.0f});
    Ref<Game::LevelEffectSpawner> spawner = AddScript<Game::LevelEffectSpawner>(MakeGameObject("Effects", m_Level));
    spawner->effectPrefab = prefab;
    spawner->heightReference = reference;
    Frames(2);
    ASSERT_EQ(spawner->sound.Get(), m_Sounds.Get());

    spawner->SpawnAt(source->get_transform());
    Ref<ME::GameObject> copy = ME::GameObject::Find(Text("Splash(Clone)"));
    ASSERT_FALSE(copy.IsNull());
    const Vector3 at = copy->get_transform()->get_position();
    EXPECT_EQ(at.x, 3.0f);
    EXPECT_EQ(at.y, 7.0f);
    EXPECT_EQ(at.z, 2.0f);
    EXPECT_EQ(m_Sounds->Take(), "play LevelEffect\n");
    ME::Object::DestroyImmediate(Ref<ME::Object>(copy.Get()), false);
}

// The copies keep their AdDependentChild.
class AdDependentSpawnerTest : public bridge_test::BridgeTest
{
protected:
    AdDependentSpawnerTest() : BridgeTest({Game::AdDependentChild::StaticClass()}) {}

    static void SetUpTestSuite() { OpenAssemblies("VehicleTests.dll", &vehicle_test::RegisterVehicleTestClasses); }
};

TEST_F(AdDependentSpawnerTest, PutsTheAdvertisementsPrefabBelowItselfWithItsValues)
{
    // The shelf stays inactive, so the scripts below it do not wake. The start-up object serves
    // only as the holder of adsEnabled, and Spawn is called directly.
    Ref<ME::GameObject> shelf = MakeGameObject("Shelf");
    shelf->SetActive(false);
    Ref<ME::GameObject> plain = MakeGameObject("Plain", shelf);
    Ref<ME::GameObject> withAds = MakeGameObject("WithAds", shelf);
    AddScript<Game::AdDependentChild>(plain);
    AddScript<Game::AdDependentChild>(withAds);
    Ref<Game::Levels::GameStartup> startup = AddScript<Game::Levels::GameStartup>(MakeGameObject("Startup", shelf));
    Ref<ME::GameObject> holder = MakeGameObject("Holder", shelf);
    holder->get_transform()->set_position(Vector3{1.0f, 2.0f, 3.0f});
    Ref<Game::AdDependentSpawner> spawner = AddScript<Game::AdDependentSpawner>(holder);
    spawner->prefabWithoutAds = plain;
    spawner->prefabWithAds = withAds;
    spawner->childFlag = true;
    spawner->childValue = -17;
    spawner->configuration = startup;
    for (const bool ads : {false, true})
    {
        SCOPED_TRACE(ads);
        // The flag changes between two calls on the same spawner, so the choice has to be made at
        // each Spawn and not once.
        startup->adsEnabled = ads;
        Ref<ME::GameObject> copy = spawner->Spawn();
        EXPECT_EQ(copy->get_name()->ToUTF8(), ads ? "WithAds(Clone)" : "Plain(Clone)");
        EXPECT_EQ(copy->get_transform()->get_parent().Get(), holder->get_transform().Get());
        Ref<Game::AdDependentChild> child = copy->GetComponent<Game::AdDependentChild>();
        EXPECT_TRUE(child->flag);
        EXPECT_EQ(child->value, -17);
        // Removed at once, so the second round starts with no copy below the holder.
        ME::Object::DestroyImmediate(Ref<ME::Object>(copy.Get()), false);
    }
}

} // namespace
