/*
 * Exercises the way DeviceOverrides picks entries for a device class and applies them to its
 * object, from destroying it to setting its material, position, scale and screen anchor. The
 * fixture builds an inactive object whose lists a test fills before calling Apply with a class of
 * its choice, so most results do not depend on the machine running them. The last test instead
 * activates the object and lets a frame run Start, which uses the detected class. Outcomes are
 * read back from the object itself and from the captured log, which TakeLog empties on each call.
 */
#include "Game/UI/Scaling/DeviceOverrides.h"
#include "Game/UI/Scaling/ScreenAspect.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using Tarnwell::DeviceClass;
using Tarnwell::DeviceOverrides;
using ME::Vector3;

// Sizes the managed array to the list exactly, so an empty list gives an array of length 0 and not
// a null reference. Callers name Entry because an empty list has no element to deduce it from.
template <class Entry>
Ref<SR::ManagedArray<Ref<Entry>>> ArrayOf(std::initializer_list<Ref<Entry>> entries)
{
    Ref<SR::ManagedArray<Ref<Entry>>> array(SR::ManagedArray<Ref<Entry>>::New(static_cast<int32_t>(entries.size())));
    int32_t i = 0;
    for (const Ref<Entry>& entry : entries)
        (*array)[i++] = entry;
    return array;
}

// Compares axis by axis with non-fatal checks, so one failure still reports the other axes. The
// absolute tolerance of 0.001 leaves room for float rounding in transforms and ray intersections.
void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

class DeviceOverridesTest : public framework_test::FrameworkTest
{
protected:
    // Runs once before the first test of the suite, because the script types must be registered
    // before a test can create them.
    static void SetUpTestSuite() { OpenAssemblies(); }
    void TearDown() override
    {
        // Materials are destroyed by hand because the base class sweeps up only loose meshes,
        // animation clips and scriptable objects. This comes before the base TearDown, which ends
        // the test's environment.
        for (Ref<ME::Material>& material : m_Materials)
            ME::Object::DestroyImmediate(Ref<ME::Object>(material.Get()), true);
        FrameworkTest::TearDown();
    }
    // Passes a null shader, which is enough here because the tests compare materials by identity
    // and draw nothing. Each material is also recorded for TearDown.
    Ref<ME::Material> NewMaterial()
    {
        m_Materials.push_back(SR::New<ME::Material>(Ref<ME::Shader>()));
        return m_Materials.back();
    }
    // Overrides on an inactive object with a renderer, so that Start does not run before the test.
    Ref<DeviceOverrides> MakeOverrides()
    {
        Ref<ME::GameObject> object = MakeGameObject("Adapted");
        object->SetActive(false);
        object->AddComponent(SR::TypeOf<ME::MeshRenderer>());
        Ref<DeviceOverrides> overrides = AddScript<DeviceOverrides>(object);
        overrides->EnsureArrays();
        return overrides;
    }
    // Returns the renderer's shared material, so its pointer can be compared directly with the one
    // stored in an entry.
    static Ref<ME::Material> MaterialOf(const Ref<DeviceOverrides>& overrides)
    {
        return overrides->get_ObjectRenderer()->get_sharedMaterial();
    }

    Mirel::ScriptRuntime::TracedVector<Ref<ME::Material>> m_Materials;
};

// The allowed list holds the single value AnyIos, a group and not a concrete class. IosOther must
// therefore match although it is not listed itself, while Android and WebPlayer lose the object.
TEST_F(DeviceOverridesTest, AllowedClassesKeyedAnyIosKeepTheObjectOnIosOnly)
{
    struct Case
    {
        DeviceClass deviceClass;
        bool kept;
    };
    const Case cases[] = {{DeviceClass::IosPhone1136, true}, {DeviceClass::IosOther, true},
                          {DeviceClass::IosPhoneHD, true},   {DeviceClass::Android, false},
                          {DeviceClass::WebPlayer, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.deviceClass));
        Ref<DeviceOverrides> overrides = MakeOverrides();
        // Fetched before Apply, because the component goes away together with its object and could
        // not be asked for it afterwards.
        Ref<ME::GameObject> object = overrides->get_gameObject();
        overrides->allowedClasses = Ref<SR::ManagedArray<int32_t>>(SR::ManagedArray<int32_t>::New(1));
        (*overrides->allowedClasses)[0] = int32_t(DeviceClass::AnyIos);
        overrides->Apply(c.deviceClass);
        // Lets a frame pass before the check, so that a destruction put off to the end of the
        // frame has happened too.
        Frame();
        EXPECT_EQ(ME::IsAlive(Ref<ME::Object>(object.Get())), c.kept);
    }
}

// Both entries are present in each case, so the class alone decides: the entry keyed 13 must serve
// IosPhone1136 and the one keyed 6 Android. WebPlayer matches neither, and the renderer stays
// without a material.
TEST_F(DeviceOverridesTest, TheFirstMatchingMaterialAppliesAndAnyIosEntriesMatchEveryIosClass)
{
    Ref<ME::Material> ios = NewMaterial();
    Ref<ME::Material> android = NewMaterial();
    struct Case
    {
        DeviceClass deviceClass;
        Ref<ME::Material> expected;
    };
    const Case cases[] = {{DeviceClass::IosPhone1136, ios}, {DeviceClass::Android, android},
                          {DeviceClass::WebPlayer, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.deviceClass));
        Ref<DeviceOverrides> overrides = MakeOverrides();
        overrides->materials = ArrayOf<Tarnwell::DeviceMaterialEntry>(
            {SR::New<Tarnwell::DeviceMaterialEntry>(13, ios), SR::New<Tarnwell::DeviceMaterialEntry>(6, android)});
        overrides->Apply(c.deviceClass);
        EXPECT_EQ(MaterialOf(overrides).Get(), c.expected.Get());
    }
    // Checked once after the loop, so it covers the log of all three cases: no class matched two
    // entries, hence no warning.
    EXPECT_EQ(TakeLog().find(DeviceOverrides::kSecondEntry), std::string::npos);
}

// Both entries have key 6 but different materials, so the pointer shows which one won.
TEST_F(DeviceOverridesTest, AListNamingAClassTwiceAppliesTheFirstEntryAndSaysSo)
{
    Ref<ME::Material> first = NewMaterial();
    Ref<ME::Material> second = NewMaterial();
    Ref<DeviceOverrides> overrides = MakeOverrides();
    overrides->materials = ArrayOf<Tarnwell::DeviceMaterialEntry>(
        {SR::New<Tarnwell::DeviceMaterialEntry>(6, first), SR::New<Tarnwell::DeviceMaterialEntry>(6, second)});
    overrides->texts = ArrayOf<Tarnwell::DeviceTextEntry>({});
    overrides->Apply(DeviceClass::Android);
    EXPECT_EQ(MaterialOf(overrides).Get(), first.Get());
    // Kept in a variable because TakeLog clears the log and two checks need the same text. The
    // later check then sees only what the second Apply wrote.
    const std::string log = TakeLog();
    EXPECT_NE(log.find(DeviceOverrides::kSecondEntry), std::string::npos) << log;
    // The warning must name the object, here the one MakeOverrides creates, so that a scene with
    // many such components can be searched.
    EXPECT_NE(log.find("\"Adapted\""), std::string::npos) << log;
    // A class named once is no reason to warn.
    overrides->Apply(DeviceClass::IosTablet);
    EXPECT_EQ(TakeLog().find(DeviceOverrides::kSecondEntry), std::string::npos);
}

TEST_F(DeviceOverridesTest, AspectEntriesReplaceClassEntriesOnNonIosClassesOnly)
{
    // Taken from the screen the test really runs on, so the entries below match whatever its size
    // is.
    const int32_t aspect = int32_t(Game::ScreenAspect::ClassifySize(ME::Screen::get_width(), ME::Screen::get_height()));
    ASSERT_NE(aspect, 0);
    struct Case
    {
        DeviceClass deviceClass;
        Vector3 position;
        Vector3 scale;
    };
    // Both position lists have an entry for each case. Android must end at the aspect entry's (7,
    // 8, 9) and not at the class entry's (1, 2, 3), while IosPhone1136 keeps (1, 2, 3) although
    // the aspect matches as well.
    const Case cases[] = {{DeviceClass::Android, {7, 8, 9}, {3, 3, 3}},
                          {DeviceClass::IosPhone1136, {1, 2, 3}, {2, 2, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.deviceClass));
        Ref<DeviceOverrides> overrides = MakeOverrides();
        overrides->positionsByClass = ArrayOf<Tarnwell::DevicePositionEntry>(
            {SR::New<Tarnwell::DevicePositionEntry>(int32_t(c.deviceClass), 1.0f, 2.0f, 3.0f)});
        // The entry for another aspect comes first: if entries were taken by order and not by key,
        // the position would be (5, 5, 5).
        overrides->positionsByAspect = ArrayOf<Tarnwell::AspectPositionEntry>(
            {SR::New<Tarnwell::AspectPositionEntry>(aspect + 1, 5.0f, 5.0f, 5.0f),
             SR::New<Tarnwell::AspectPositionEntry>(aspect, 7.0f, 8.0f, 9.0f)});
        overrides->scalesByClass = ArrayOf<Tarnwell::DeviceScaleEntry>(
            {SR::New<Tarnwell::DeviceScaleEntry>(13, 2.0f, 2.0f, 2.0f)});
        overrides->scalesByAspect = ArrayOf<Tarnwell::AspectScaleEntry>(
            {SR::New<Tarnwell::AspectScaleEntry>(aspect, 3.0f, 3.0f, 3.0f)});
        overrides->Apply(c.deviceClass);
        ExpectNear(overrides->get_transform()->get_localPosition(), c.position);
        ExpectNear(overrides->get_transform()->get_localScale(), c.scale);
    }
}

TEST_F(DeviceOverridesTest, ScreenAnchorsPinToTheViewAndOneWithoutCameraIsSkipped)
{
    Ref<ME::GameObject> eye = MakeGameObject("Eye");
    Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(eye->AddComponent(SR::TypeOf<ME::Camera>()));
    const float width = float(ME::Screen::get_width());
    const float height = float(ME::Screen::get_height());
    // Gives the world point where the ray through a pixel meets the plane z = 10, the depth the
    // object is placed at. It uses the same IntersectRayPlane as the class, so the cases test
    // which pixel is chosen, not the intersection arithmetic.
    auto onPlane = [&](float x, float y) {
        return DeviceOverrides::IntersectRayPlane(camera->ScreenPointToRay(Vector3{x, y, 0.0f}),
                                                  Vector3{0.0f, 0.0f, -1.0f}, Vector3{0.0f, 0.0f, 10.0f});
    };
    struct Case
    {
        int32_t horizontal, vertical;
        bool relative;
        float offsetX, offsetY;
        Vector3 expected;
    };
    // Horizontal mode 0 measures from x = 0, 1 from the full width and 2 from the middle; vertical
    // mode 0 measures from the full height, 1 from y = 0 and 2 from the middle. Offsets are added,
    // so -10 on a width of 1024 gives 1014. A relative offset is a fraction of the screen: 0.25
    // gives 256.
    const Case cases[] = {
        {2, 2, false, 0.0f, 0.0f, onPlane(width / 2, height / 2)},
        {0, 1, false, 0.0f, 0.0f, onPlane(0.0f, 0.0f)},
        {1, 0, false, -10.0f, -20.0f, onPlane(width - 10.0f, height - 20.0f)},
        {0, 1, true, 0.25f, 0.5f, onPlane(width * 0.25f, height * 0.5f)},
        // Other modes keep the offset point.
        {7, 7, false, 30.0f, 40.0f, onPlane(30.0f, 40.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.horizontal << "," << c.vertical);
        Ref<DeviceOverrides> overrides = MakeOverrides();
        overrides->get_transform()->set_position(Vector3{3.0f, 2.0f, 10.0f});
        // Has no camera and stands first in the list, so the test also proves that skipping it
        // does not keep the next anchor from being applied.
        Ref<Tarnwell::ScreenAnchorEntry> unset = SR::New<Tarnwell::ScreenAnchorEntry>(2, 2, false, false, true, true,
                                                                                      0.0f, 0.0f);
        Ref<Tarnwell::ScreenAnchorEntry> anchor = SR::New<Tarnwell::ScreenAnchorEntry>(
            c.horizontal, c.vertical, c.relative, c.relative, true, true, c.offsetX, c.offsetY);
        anchor->camera = camera;
        overrides->screenAnchors = ArrayOf<Tarnwell::ScreenAnchorEntry>({unset, anchor});
        overrides->Apply(DeviceClass::Android);
        ExpectNear(overrides->get_transform()->get_position(), c.expected);
        // TakeLog empties the log in each round, so every case has to produce its own message.
        EXPECT_NE(TakeLog().find(DeviceOverrides::kNoCamera), std::string::npos);
    }
}

// The entry is keyed with the detected class, so it matches on any machine. The three scale
// factors differ, which would reveal swapped axes.
TEST_F(DeviceOverridesTest, StartAppliesTheRunningDevicesEntries)
{
    Ref<DeviceOverrides> overrides = MakeOverrides();
    overrides->texts = nullptr; // a list left unset by the scene
    overrides->scalesByClass = ArrayOf<Tarnwell::DeviceScaleEntry>(
        {SR::New<Tarnwell::DeviceScaleEntry>(int32_t(Tarnwell::PlatformInfo::DetectDeviceClass()), 4.0f, 5.0f, 6.0f)});
    // Activation comes after the lists are filled, because Start reads them during the following
    // frame.
    overrides->get_gameObject()->SetActive(true);
    Frame();
    ExpectNear(overrides->get_transform()->get_localScale(), Vector3{4.0f, 5.0f, 6.0f});
    // The null list must have been replaced by an empty one on the way through Start.
    EXPECT_EQ(overrides->texts->GetLength(), 0);
}

} // namespace
