/*
 * Checks how a pixel size is turned into an aspect kind and ratio, and how a component stretches a
 * backdrop in front of the main camera by the screen's aspect. The first fixture hands the host a
 * table of screen callbacks that read its own m_Width and m_Height, so a test resizes the device
 * by assigning those two fields. The second fixture adds a tag manager on top, because the
 * scaler's start looks its camera up by tag. Setup runs from the framework outwards, and the
 * callbacks are withdrawn before the framework is torn down.
 */
#include "Game/UI/Scaling/ScreenAspect.h"
#include "Platform/Host/HostScreen.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::AspectRatioKind;
using SR::Ref;

// The tag number written to the native camera object; it relies on the default tags that
// CameraAspectScalerTest loads.
constexpr uint16_t kMainCameraTag = 5;

// Runs on the headless framework engine; each case resizes the fake device screen first.
class ScreenAspectTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The lambdas below capture nothing, so the fixture reaches them as user data and is cast
        // back to the same type it was stored from.
        m_Callbacks.userData = this;
        m_Callbacks.getWidth = [](void* user) { return static_cast<ScreenAspectTest*>(user)->m_Width; };
        m_Callbacks.getHeight = [](void* user) { return static_cast<ScreenAspectTest*>(user)->m_Height; };
        m_Callbacks.getDPI = [](void*) { return 0.0f; };
        m_Callbacks.isIdleTimerEnabled = [](void*) { return true; };
        m_Callbacks.setIdleTimerEnabled = [](void*, bool) {};
        m_Callbacks.requestSize = [](void*, int32_t, int32_t) {};
        m_Callbacks.getOrientation = [](void*) { return 3; };
        m_Callbacks.requestOrientation = [](void*, int32_t) {};
        m_Callbacks.attemptRotationToDeviceOrientation = [](void*) {};
        // The host gets the address of a member, so TearDown has to withdraw it before the fixture
        // is destroyed.
        Mirel::Host::SetScreenCallbacks(&m_Callbacks);
    }
    void TearDown() override
    {
        Mirel::Host::SetScreenCallbacks(nullptr);
        FrameworkTest::TearDown();
    }

    Mirel::Host::ScreenCallbacks m_Callbacks{};
    // 2048 x 1536 is 4:3; the scaler tests keep this size and count on its ratio of 1.3333.
    int32_t m_Width = 2048;
    int32_t m_Height = 1536;
};

TEST_F(ScreenAspectTest, AScreenIsNamedByTheRatioItIsCloseToElseByTheNearestOne)
{
    struct Case
    {
        int32_t width, height;
        AspectRatioKind kind;
    };
    using K = AspectRatioKind;
    // The pixel sizes take precedence over the ratios: 800 x 480 and 1200 x 720 are both 1.6667,
    // yet the first is named by its pixels and the second is 5:3. For 1.4 the distance to 4:3 is
    // 0.067 and to 3:2 it is 0.1; for 1.44 they are 0.107 and 0.06, so the choice flips.
    const Case cases[] = {
        {1024, 600, K::Pixels1024x600},
        {800, 480, K::Pixels800x480}, // a known panel, named by its pixels
        {1136, 640, K::Ratio16x9},    // 1.775
        {2048, 1536, K::Ratio4x3},
        {960, 640, K::Ratio3x2},
        {1280, 1024, K::Ratio5x4},
        {1280, 800, K::Ratio16x10},
        {1200, 720, K::Ratio5x3},
        {1370, 1000, K::Ratio4x3}, // 1.37 falls between tolerances: the table picks 4:3
        {1400, 1000, K::Ratio4x3}, // 1.4: nearer 4:3 than 3:2
        {1440, 1000, K::Ratio3x2}, // 1.44: nearer 3:2
        {2100, 1000, K::None},     // nearest to 2:1, which has no kind
        {1000, 0, K::None},        // no height
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::ScreenAspect::ClassifySize(c.width, c.height), c.kind) << c.width << " x " << c.height;

    struct Ratio
    {
        AspectRatioKind kind;
        float ratio;
    };
    // Several kinds share a ratio (5:3, 25:15 and 800 x 480 all give 1.6666666), so a ratio does
    // not lead back to one kind. A number without a ratio, such as 7, gives 0 just as None does.
    const Ratio ratios[] = {{K::None, 0.0f},           {K::Ratio3x2, 1.5f},          {K::Ratio4x3, 1.3333334f},
                            {K::Ratio5x3, 1.6666666f}, {K::Ratio5x4, 1.25f},         {K::Ratio16x9, 1.7777778f},
                            {K::Ratio16x10, 1.6f},     {K::Ratio25x15, 1.6666666f},  {K::Pixels800x480, 1.6666666f},
                            {K::Pixels1024x600, 1.7066667f}, {AspectRatioKind(7), 0.0f}};
    for (const Ratio& r : ratios)
        EXPECT_FLOAT_EQ(Game::ScreenAspect::RatioOf(r.kind), r.ratio) << int32_t(r.kind);
}

TEST_F(ScreenAspectTest, TheFirstClassificationInARunIsLoggedAndEveryOneIsComputedAnew)
{
    // The flag is static and outlives a test, so it is cleared here in case an earlier
    // classification in this process has set it.
    Game::ScreenAspect::logged = false;
    m_Width = 960;
    m_Height = 640;
    EXPECT_EQ(Game::ScreenAspect::Classify(), AspectRatioKind::Ratio3x2);
    const std::string log = TakeLog();
    // 960 / 640 is 1.5, and the kind is logged as its number, 32 for Ratio3x2.
    for (const char* line : {"Screen size: 960 x 640", "Screen aspect: 1.5", "Screen aspect kind: 32",
                             "Screen aspect ratio: 1.5"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in " << log;

    // With the height left at 640 the ratio becomes 1.775. A remembered result would still say
    // 3:2, while the empty log below shows that the flag stayed set.
    m_Width = 1136;
    EXPECT_EQ(Game::ScreenAspect::Classify(), AspectRatioKind::Ratio16x9);
    EXPECT_EQ(TakeLog(), "");
}

// The scaler finds its camera by tag, so the scene has the engine's tags.
class CameraAspectScalerTest : public ScreenAspectTest
{
protected:
    void SetUp() override
    {
        ScreenAspectTest::SetUp();
        // The fixture owns this engine object: it is produced once the framework is up and
        // destroyed by hand in TearDown.
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        SetGlobalManager(kManagerTagManager, m_Tags);
    }
    void TearDown() override
    {
        ScreenAspectTest::TearDown();
        // The table entry is cleared before the manager is destroyed, so that it does not point at
        // a dead object.
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
    }
    TagManager* m_Tags = nullptr;
};

TEST_F(CameraAspectScalerTest, TheBackdropHangsInFrontOfTheTaggedCameraStretchedToItsAspect)
{
    Ref<ME::GameObject> cameraObject = MakeGameObject("Main Camera");
    static_cast<::GameObject*>(FindObjectInInstanceIDMap(cameraObject->EngineObjectGetInstanceID()))
        ->SetTag(kMainCameraTag);
    Ref<ME::Camera> camera = SR::RefCast<ME::Camera>(cameraObject->AddComponent(SR::TypeOf<ME::Camera>()));
    cameraObject->get_transform()->set_position(ME::Vector3{1.0f, 2.0f, -10.0f});

    Ref<ME::GameObject> backdrop = MakeGameObject("Backdrop");
    backdrop->get_transform()->set_localScale(ME::Vector3{2.0f, 3.0f, 4.0f});
    // A turn that must be gone afterwards: the scaler is expected to align the backdrop with the
    // camera.
    backdrop->get_transform()->set_rotation(ME::QuaternionEuler(0.0f, 30.0f, 0.0f));
    Ref<Game::CameraAspectScaler> scaler = AddScript<Game::CameraAspectScaler>(backdrop);
    Frames(1);
    EXPECT_EQ(TakeLog(), "");
    EXPECT_TRUE(scaler->targetCamera.Get() == camera.Get());
    EXPECT_FLOAT_EQ(scaler->baseWidthScale, 2.0f);
    Ref<ME::Transform> placed = backdrop->get_transform();
    EXPECT_TRUE(placed->get_parent() == cameraObject->get_transform());
    const ME::Vector3 scale = placed->get_localScale();
    // 2 x 2048 / 1536 = 2.6667. The width alone is stretched; height and depth keep 3 and 4.
    EXPECT_NEAR(scale.x, 2.0f * 2048.0f / 1536.0f, 1e-4f);
    EXPECT_FLOAT_EQ(scale.y, 3.0f);
    EXPECT_FLOAT_EQ(scale.z, 4.0f);
    const ME::Vector3 local = placed->get_localPosition();
    EXPECT_FLOAT_EQ(local.x, 0.0f);
    EXPECT_FLOAT_EQ(local.z, 315.0f);
    // The camera stands at z = -10 and the backdrop 315 in front of it, which makes 305 in the
    // world.
    EXPECT_NEAR(placed->get_position().z, 305.0f, 1e-3f);
    const ME::Quaternion turn = placed->get_localRotation();
    // A quaternion and its negative are the same rotation, so the absolute value of w is compared;
    // 1 means no turn relative to the camera.
    EXPECT_NEAR(std::abs(turn.w), 1.0f, 1e-6f);

    // Applying again stretches from the stored width, not from the stretched one.
    scaler->Apply();
    // A second stretch of the stretched width would give 3.5556 instead of 2.6667.
    EXPECT_NEAR(placed->get_localScale().x, 2.0f * 2048.0f / 1536.0f, 1e-4f);
}

TEST_F(CameraAspectScalerTest, WithoutATaggedCameraTheStartFailsAndLeavesTheObjectAsItIs)
{
    Ref<ME::GameObject> backdrop = MakeGameObject("Backdrop");
    backdrop->get_transform()->set_localScale(ME::Vector3{2.0f, 3.0f, 4.0f});
    AddScript<Game::CameraAspectScaler>(backdrop);
    Frames(1);
    // The exception raised in the component's start does not reach the test; it ends up in the
    // log, and the frame goes on.
    EXPECT_NE(TakeLog().find("NullReferenceException"), std::string::npos);
    // The width and the parent are untouched, so the failure has to come before the first change
    // to the transform.
    EXPECT_FLOAT_EQ(backdrop->get_transform()->get_localScale().x, 2.0f);
    EXPECT_TRUE(backdrop->get_transform()->get_parent().IsNull());
}

} // namespace
