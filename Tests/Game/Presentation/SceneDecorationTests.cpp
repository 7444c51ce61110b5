/*
 * Builds small scenes in code, lets whole frames run the scripts under test, then reads the
 * outcome from transforms, objects found by name and the log. Script fields are filled in after
 * AddScript and before the first Frame, because that frame starts the scripts. The device class
 * sits in static fields of PlatformInfo, so the fixture puts the old values back after a test.
 * Start angles and scatter places are not known beforehand, hence the checks by range or by
 * difference.
 */
#include "Game/Framework/Components/PlatformInfo.h"
#include "Game/Presentation/Decorations/DeviceVariantSpawner.h"
#include "Game/Presentation/Decorations/SceneDecorations.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// The bobbing scatter of copies, the spinner and the device-dependent spawner, on the framework's
// headless engine with frames of 1/60 s.
namespace scene_decoration_test
{
namespace
{
namespace ME = MirelEngine;
using Mirel::ScriptRuntime::Ref;
using Tarnwell::PlatformInfo;

Ref<ME::GameObject> Find(const char* name)
{
    return ME::GameObject::Find(Ref<System::String>(System::String::New(name)));
}

class SceneDecorationTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void TearDown() override
    {
        PlatformInfo::computed = m_WasComputed;
        PlatformInfo::cachedDeviceClass = m_DeviceClass;
        FrameworkTest::TearDown();
    }
    // Sets the flag along with the value, so that the class counts as already worked out.
    void SetDeviceClass(int32_t deviceClass)
    {
        PlatformInfo::computed = true;
        PlatformInfo::cachedDeviceClass = deviceClass;
    }

    // Read while the fixture is constructed, before a test body can call SetDeviceClass.
    bool m_WasComputed = PlatformInfo::computed;
    int32_t m_DeviceClass = PlatformInfo::cachedDeviceClass;
};

TEST_F(SceneDecorationTest, TheBobberScattersItsChildrenInItsCubeAndBobsWithoutDrift)
{
    for (const int32_t count : {0, 3})
    {
        SCOPED_TRACE(count);
        Ref<ME::GameObject> prefab = MakeGameObject("Pebble");
        Ref<ME::GameObject> object = MakeGameObject("Bobber");
        object->get_transform()->set_position(ME::Vector3{1.0f, 2.0f, 3.0f});
        Ref<Game::PrefabScatterBobber> bobber = AddScript<Game::PrefabScatterBobber>(object);
        bobber->prefab = prefab;
        bobber->count = count;
        bobber->area = 2.0f;
        bobber->spacing = 0.5f;
        bobber->bobHeight = 0.5f;
        // With frames of 1/60 s this is 1.5 degrees a frame, 45 over the 30 frames below.
        bobber->bobSpeed = 90.0f;
        // Start, then the first update, which applies no change of offset.
        Frame();
        Ref<ME::Transform> transform = object->get_transform();
        ASSERT_EQ(transform->get_childCount(), count);
        for (int32_t i = 0; i < count; ++i)
        {
            // A world position in spite of the variable's name, hence the object's own (1, 2, 3)
            // is taken off. The cube begins at the object and is not centred on it.
            const ME::Vector3 local = transform->GetChild(i)->get_position();
            for (const float offset : {local.x - 1.0f, local.y - 2.0f, local.z - 3.0f})
            {
                EXPECT_GE(offset, 0.0f);
                EXPECT_LE(offset, 2.0f);
            }
        }
        EXPECT_FLOAT_EQ(transform->get_position().y, 2.0f);
        // May already differ from zero although the object has not moved, so the last height check
        // subtracts it.
        const ME::Vector3 firstOffset = bobber->bobOffset;
        const float firstAngle = bobber->bobAngle;
        // Moved by someone else meanwhile: kept, only the change of offset is added.
        transform->set_position(ME::Vector3{1.0f, 5.0f, 3.0f});
        float angle = firstAngle;
        for (int frame = 0; frame < 30; ++frame)
        {
            Frame();
            const float advance = 90.0f * ME::Time::get_deltaTime();
            EXPECT_NEAR(bobber->bobAngle, angle + advance, 1e-3f);
            // The offset comes from the angle before this frame's advance: 30 degrees gives
            // sin(30°) * 0.5 = 0.25 while bobAngle goes on to 31.5. So angle is updated after both
            // checks.
            EXPECT_NEAR(bobber->bobOffset.y, std::sin(angle * 0.017453292f) * 0.5f, 1e-5f);
            angle = bobber->bobAngle;
        }
        // The frames' changes add up to last offset minus first: from 0.1 to 0.35 the height goes
        // from 5 to 5.25.
        EXPECT_NEAR(transform->get_position().y, 5.0f + bobber->bobOffset.y - firstOffset.y, 1e-5f);
        if (count > 0)
        {
            // A copy starts at most 2 above the object, which was then raised by 3; one left
            // behind would give a negative difference.
            const float childY = transform->GetChild(0)->get_position().y - transform->get_position().y;
            EXPECT_GE(childY, 0.0f) << "the copies bob with it";
        }
    }
}

TEST_F(SceneDecorationTest, TheSpinnerStartsAtSomeAngleAndTurnsAboutItsUpAxisAtItsSpeed)
{
    Ref<ME::GameObject> object = MakeGameObject("Spinner");
    Ref<Game::RandomSpinner> spinner = AddScript<Game::RandomSpinner>(object);
    spinner->spinSpeed = 60.0f;
    Frame();
    Ref<ME::Transform> transform = object->get_transform();
    const ME::Vector3 first = transform->get_localEulerAngles();
    Frame();
    const ME::Vector3 later = transform->get_localEulerAngles();
    // Adding 360 before the remainder covers a turn past the full circle: 359.5 to 0.5 gives -359,
    // then 1, the degree due in 1/60 s.
    EXPECT_NEAR(std::fmod(later.y - first.y + 360.0f, 360.0f), 60.0f * ME::Time::get_deltaTime(), 1e-2f);
    EXPECT_NEAR(later.x, 0.0f, 1e-3f);
    EXPECT_NEAR(later.z, 0.0f, 1e-3f);
}
TEST_F(SceneDecorationTest, TheSpawnerCopiesTheVariantOfTheDeviceClassAtItsPlaceUnturnedAndUnparented)
{
    const struct
    {
        int32_t deviceClass;
        const char* copied;
        const char* notCopied;
    } cases[] = {{1, "Low(Clone)", "Full(Clone)"}, {6, "Full(Clone)", "Low(Clone)"}, {3, "Full(Clone)", "Low(Clone)"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.deviceClass);
        SetDeviceClass(c.deviceClass);
        Ref<ME::GameObject> full = MakeGameObject("Full");
        Ref<ME::GameObject> low = MakeGameObject("Low");
        Ref<ME::GameObject> holder = MakeGameObject("Holder");
        holder->get_transform()->set_position(ME::Vector3{0.0f, 10.0f, 0.0f});
        // Holder and spawner are both turned, so a rotation taken from either would show in the
        // copy.
        holder->get_transform()->set_rotation(ME::QuaternionEuler(0.0f, 45.0f, 0.0f));
        Ref<ME::GameObject> object = MakeGameObject("Spawner", holder);
        object->get_transform()->set_position(ME::Vector3{4.0f, 5.0f, 6.0f});
        object->get_transform()->set_rotation(ME::QuaternionEuler(10.0f, 20.0f, 30.0f));
        Ref<Game::DeviceVariantSpawner> spawner = AddScript<Game::DeviceVariantSpawner>(object);
        spawner->defaultPrefab = full;
        spawner->lowEndPrefab = low;
        Frame();
        Ref<ME::GameObject> copy = Find(c.copied);
        ASSERT_FALSE(copy.IsNull());
        EXPECT_TRUE(Find(c.notCopied).IsNull());
        Ref<ME::Transform> placed = copy->get_transform();
        EXPECT_TRUE(placed->get_parent().IsNull());
        const ME::Vector3 position = placed->get_position();
        EXPECT_NEAR(position.x, 4.0f, 1e-4f);
        EXPECT_NEAR(position.y, 5.0f, 1e-4f);
        EXPECT_NEAR(position.z, 6.0f, 1e-4f);
        const ME::Quaternion rotation = placed->get_rotation();
        // A quaternion and its negative are the same rotation, so an unturned copy has w at 1 or
        // -1.
        EXPECT_NEAR(std::fabs(rotation.w), 1.0f, 1e-5f);
        // The spawner goes with its holder. The copy must go too: Low(Clone) left from class 1
        // would be found in the next case, which expects none.
        for (const Ref<ME::GameObject>& made : {full, low, holder, copy})
            ME::Object::DestroyImmediate(Ref<ME::Object>(made.Get()), false);
    }
}

TEST_F(SceneDecorationTest, TheSpawnerWithoutThePrefabOfItsClassCopiesNothing)
{
    // Class 1 asks for the low-end prefab, which stays unset; the default one is set and must not
    // stand in for it.
    SetDeviceClass(1);
    Ref<ME::GameObject> full = MakeGameObject("Full");
    Ref<Game::DeviceVariantSpawner> spawner = AddScript<Game::DeviceVariantSpawner>(MakeGameObject("Spawner"));
    spawner->defaultPrefab = full;
    Frame();
    EXPECT_NE(TakeLog().find("ArgumentException"), std::string::npos);
    EXPECT_TRUE(Find("Full(Clone)").IsNull());
}
} // namespace
} // namespace scene_decoration_test
