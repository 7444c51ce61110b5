#include "Game/Bridge/GridMath.h"
#include "Game/Presentation/Camera/BuildCameraMode.h"
#include "Game/Presentation/Camera/CameraAnchor.h"
#include "Game/Presentation/Camera/DriveCameraMode.h"
#include "Game/Presentation/Camera/TargetCameraMode.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "Tests/Game/Presentation/CameraTestScene.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace camera_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::GridMath;
using ME::Quaternion;
using ME::Vector2;
using ME::Vector3;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Quaternion Tilt(float degrees)
{
    return Quaternion::AngleAxis(degrees, Vector3{1.0f, 0.0f, 0.0f});
}

using CameraViewTest = CameraTest;

TEST_F(CameraViewTest, TheFocusMovesOnThePlaneAtTheCamerasHeightAndTellsTheListeners)
{
    // Tilted 20 degrees down: the focus lies below the camera's own grid position.
    MakeCamera(Vector3{4.0f, 10.0f, -40.0f}, Tilt(20.0f));
    Frames(2);
    const float drop = 40.0f * std::tan(20.0f * 0.017453292f);
    ExpectNear(m_View->FocusPoint(), Vector3{4.0f, 10.0f - drop, 0.0f});
    ExpectNear(m_View->FocusGrid(), Vector2{-2.0f, 0.5f * (10.0f - drop)});
    ExpectNear(m_View->GetGridPosition(), Vector2{-2.0f, 5.0f});
    EXPECT_NEAR(m_View->Zoom(), 20.0f / std::cos(20.0f * 0.017453292f), 1e-3f);
    EXPECT_EQ(m_View->FieldOfView(), 60.0f);
    EXPECT_EQ(m_View->PixelRect().RectGetHeight(), 768.0f);

    int notices = 0;
    m_View->AddChangeListener(
        Ref<Tarnwell::SourceChangedHandler>(Tarnwell::SourceChangedHandler::FromLambda([&notices](Ref<Tarnwell::IObservableSource>) { ++notices; })));
    m_View->SetFocusGrid(Vector2{1.0f, 2.0f});
    ExpectNear(m_View->FocusGrid(), Vector2{1.0f, 2.0f});
    EXPECT_NEAR(m_View->get_CameraPosition().z, -40.0f, 1e-4f);
    EXPECT_EQ(notices, 1);
    m_View->set_CameraPosition(Vector3{0.0f, 0.0f, -10.0f});
    ExpectNear(m_Camera->get_transform()->get_position(), Vector3{0.0f, 0.0f, -10.0f});
    EXPECT_EQ(notices, 2);
}

class BuildCameraModeTest : public CameraTest
{
protected:
    Ref<Game::BuildCameraMode> MakeMode(Vector3 position, Quaternion rotation = Quaternion{0, 0, 0, 1})
    {
        MakeCamera(position, rotation);
        Ref<Game::BuildCameraMode> mode = AddScript<Game::BuildCameraMode>(m_Camera);
        Frames(3);
        EXPECT_EQ(TakeLog(), "");
        mode->set_IsActive(true);
        return mode;
    }
};

TEST_F(BuildCameraModeTest, StartsAtTheFocusAndPansAgainstWorldX)
{
    Ref<Game::BuildCameraMode> mode = MakeMode(Vector3{4.0f, 10.0f, -40.0f}, Tilt(20.0f));
    mode->limitToRegion = false;
    // The focus, not the camera's own grid position: placing the camera from it keeps the view.
    const Vector2 focus = m_View->FocusGrid();
    ExpectNear(mode->momentum->GetPosition(), focus);
    EXPECT_NEAR(mode->zoom, m_View->Zoom(), 1e-5f);
    Frame();
    ExpectNear(m_View->get_CameraPosition(), Vector3{4.0f, 10.0f, -40.0f}, 1e-3f);

    // One grid unit along +x is two world units along -x.
    mode->Move(Vector2{1.0f, 0.0f});
    Frame();
    ExpectNear(m_View->get_CameraPosition(), Vector3{2.0f, 10.0f, -40.0f}, 1e-3f);
    ExpectNear(m_View->FocusGrid(), focus + Vector2{1.0f, 0.0f}, 1e-3f);

    // An inactive mode does not place the camera.
    mode->set_IsActive(false);
    mode->Move(Vector2{1.0f, 0.0f});
    Frame();
    ExpectNear(m_View->get_CameraPosition(), Vector3{2.0f, 10.0f, -40.0f}, 1e-3f);
}

TEST_F(BuildCameraModeTest, TheEffectiveRegionShrinksByTheVisibleExtentNeverPastTheCentre)
{
    // Field of view 60 on 1024 x 768: at a half focus distance of 25 + d the region loses
    // tan(30) * d on y and 4/3 of that on x at each side.
    const float t = std::tan(30.0f * 0.017453292f);
    const float tx = t * 1024.0f / 768.0f;
    struct Case
    {
        const char* name;
        float cameraZ;
        float viewportHeight;
        ME::Rect region;
        ME::Rect expected;
    };
    const ME::Rect wide = ME::RectMinMaxRect(-100.0f, -100.0f, 100.0f, 100.0f);
    const Case cases[] = {
        {"at 25", -50.0f, 1.0f, wide, wide},
        {"farther", -100.0f, 1.0f, wide, ME::RectMinMaxRect(-100.0f + tx * 25, -100.0f + t * 25, 100.0f - tx * 25, 100.0f - t * 25)},
        // Closer than 50 world units the camera may look past the region's edges.
        {"closer", -20.0f, 1.0f, wide, ME::RectMinMaxRect(-100.0f - tx * 15, -100.0f - t * 15, 100.0f + tx * 15, 100.0f + t * 15)},
        // Narrower than the view: that axis collapses to the centre.
        {"narrow", -100.0f, 1.0f, ME::RectMinMaxRect(-5.0f, -100.0f, 7.0f, 100.0f),
         ME::RectMinMaxRect(1.0f, -100.0f + t * 25, 1.0f, 100.0f - t * 25)},
        // A viewport without height has no aspect: x stays unshrunk rather than dividing by zero.
        {"no height", -100.0f, 0.0f, wide, ME::RectMinMaxRect(-100.0f, -100.0f + t * 25, 100.0f, 100.0f - t * 25)},
    };
    Ref<Game::BuildCameraMode> mode = MakeMode(Vector3{0.0f, 0.0f, -50.0f});
    Ref<ME::Camera> camera = m_Camera->GetComponent<ME::Camera>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_View->set_CameraPosition(Vector3{0.0f, 0.0f, c.cameraZ});
        camera->set_rect(ME::RectCtor(0.0f, 0.0f, 1.0f, c.viewportHeight));
        mode->region = c.region;
        mode->RecomputeEffectiveRegion();
        const ME::Rect& e = mode->effectiveRegion;
        EXPECT_NEAR(e.RectGetXMin(), c.expected.RectGetXMin(), 1e-3f);
        EXPECT_NEAR(e.RectGetXMax(), c.expected.RectGetXMax(), 1e-3f);
        EXPECT_NEAR(e.RectGetYMin(), c.expected.RectGetYMin(), 1e-3f);
        EXPECT_NEAR(e.RectGetYMax(), c.expected.RectGetYMax(), 1e-3f);
    }
}

TEST_F(BuildCameraModeTest, InsideANarrowRegionTheFocusStaysAtItsCentre)
{
    Ref<Game::BuildCameraMode> mode = MakeMode(Vector3{0.0f, 0.0f, -100.0f});
    mode->zoomMin = 7.0f;
    mode->region = ME::RectMinMaxRect(-5.0f, -100.0f, 5.0f, 100.0f);
    mode->RecomputeEffectiveRegion();
    // The pan is cut to what keeps the focus inside: nothing on x.
    ExpectNear(mode->RestrictDelta(Vector2{3.0f, 1.0f}), Vector2{0.0f, 1.0f});
    mode->Move(Vector2{3.0f, 1.0f});
    Frame();
    ExpectNear(m_View->FocusGrid(), Vector2{0.0f, 1.0f}, 1e-3f);

    // A glide that carries the camera out is stopped on that axis and the focus put back.
    mode->momentum->velocity = Vector2{30.0f, 2.0f};
    Frame();
    EXPECT_EQ(mode->momentum->velocity.x, 0.0f);
    EXPECT_NE(mode->momentum->velocity.y, 0.0f);
    EXPECT_NEAR(m_View->FocusGrid().x, 0.0f, 1e-3f);

    // The camera's distance is kept within the zoom limits; the zoom field itself is not changed.
    mode->zoom = 2.0f;
    Frame();
    EXPECT_NEAR(m_View->Zoom(), 7.0f, 1e-3f);
    EXPECT_EQ(mode->zoom, 2.0f);
}

TEST_F(BuildCameraModeTest, ZoomIsClampedOnlyWhileLimitedToTheRegion)
{
    Ref<Game::BuildCameraMode> mode = MakeMode(Vector3{0.0f, 0.0f, -50.0f});
    mode->zoomMin = 7.0f;
    mode->zoomMax = 60.0f;
    mode->region = ME::RectMinMaxRect(-100.0f, -100.0f, 100.0f, 100.0f);
    struct Case
    {
        bool limited;
        float delta;
        float expected;
    };
    const Case cases[] = {{true, 100.0f, 60.0f}, {true, -100.0f, 7.0f}, {false, 100.0f, 125.0f}, {false, -24.0f, 1.0f}};
    for (const Case& c : cases)
    {
        mode->limitToRegion = c.limited;
        mode->zoom = 25.0f;
        mode->Zoom(c.delta);
        EXPECT_EQ(mode->zoom, c.expected) << c.limited << " " << c.delta;
        // Placed at once.
        EXPECT_NEAR(m_View->Zoom(), c.expected, 1e-3f);
    }
}

class TargetCameraModeTest : public CameraTest
{
};

TEST_F(TargetCameraModeTest, KeepsItsTargetWhileActiveThenTakesTheNextActiveOne)
{
    MakeCamera(Vector3{0.0f, 0.0f, -10.0f});
    Ref<Game::TargetCameraMode> mode = AddScript<Game::TargetCameraMode>(m_Camera);
    mode->targetType = Ref<System::String>(System::String::New("Game.CameraAnchor, MirelGame"));
    Ref<ME::GameObject> first = MakeGameObject("First");
    first->get_transform()->set_position(Vector3{10.0f, 0.0f, 0.0f});
    first->AddComponent<Game::CameraAnchor>();
    Ref<ME::GameObject> second = MakeGameObject("Second");
    second->get_transform()->set_position(Vector3{20.0f, 4.0f, 0.0f});
    second->AddComponent<Game::CameraAnchor>();
    Frames(3);
    EXPECT_EQ(mode->zoom, 25.0f);
    mode->set_IsActive(true);
    mode->limitToRegion = false;
    Frame();
    ASSERT_FALSE(mode->cachedTarget.IsNull());
    Ref<ME::GameObject> taken = mode->cachedTarget;
    Ref<ME::GameObject> other = taken.Get() == first.Get() ? second : first;
    ExpectNear(m_View->get_CameraPosition(), taken->get_transform()->get_position() - Vector3{0.0f, 0.0f, 50.0f});

    taken->SetActive(false);
    Frame();
    EXPECT_EQ(mode->cachedTarget.Get(), other.Get());
    ExpectNear(m_View->get_CameraPosition(), other->get_transform()->get_position() - Vector3{0.0f, 0.0f, 50.0f});
    // Active again, the first one does not take over.
    taken->SetActive(true);
    Frame();
    EXPECT_EQ(mode->cachedTarget.Get(), other.Get());

    // Nothing active: the camera stays.
    other->SetActive(false);
    taken->SetActive(false);
    m_View->set_CameraPosition(Vector3{1.0f, 2.0f, -3.0f});
    Frame();
    EXPECT_TRUE(mode->cachedTarget.IsNull());
    ExpectNear(m_View->get_CameraPosition(), Vector3{1.0f, 2.0f, -3.0f});

    // A type name that names no class: one warning, and the camera stays.
    mode->targetType = Ref<System::String>(System::String::New("Game.NoSuchThing, MirelGame"));
    Frames(2);
    EXPECT_EQ(CountOf(TakeLog(), Game::TargetCameraMode::kUnknownTargetType), 1u);
    ExpectNear(m_View->get_CameraPosition(), Vector3{1.0f, 2.0f, -3.0f});
}

// The drive mode on the camera, the state machine and the vehicle registry (which spawns nothing
// here), and a car: its root holds the body and, at (10, 2, 0), the camera anchor.
class DriveCameraModeTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Machine = MakeStateMachine();
        Ref<Game::VehicleRegistry> registry = AddScript<Game::VehicleRegistry>(m_Level);
        registry->isSingleton = true;
        Frame();
        MakeCamera(Vector3{0.0f, 0.0f, -10.0f});
        m_Mode = AddScript<Game::DriveCameraMode>(m_Camera);
        m_Mode->limitToRegion = false;
        Ref<ME::GameObject> car = MakeGameObject("Car");
        // The body's own set-up and fixed step need the building scene: its object stays inactive,
        // and only the velocity the test writes is read.
        Ref<ME::GameObject> body = MakeGameObject("Body", car);
        body->SetActive(false);
        m_Body = AddScript<Game::VehicleBody>(body);
        Ref<ME::GameObject> anchor = MakeGameObject("Anchor", car);
        anchor->get_transform()->set_position(Vector3{10.0f, 2.0f, 0.0f});
        anchor->AddComponent<Game::CameraAnchor>();
        Frames(3);
        KeepRegistryFromSpawning(m_Machine, Ref<ME::Component>(registry.Get()));
        ASSERT_EQ(m_Machine->GetState(), int32_t(Game::LevelState::Building));
        ASSERT_EQ(m_Mode->zoom, 25.0f);
        m_Mode->set_IsActive(true);
        ASSERT_TRUE(m_Mode->get_enabled()) << TakeLog();
        TakeLog();
    }
    void Spawn()
    {
        Ref<Game::VehicleList> list = Game::VehicleList::New();
        list->Add(m_Body);
        m_Mode->OnVehiclesSpawned(list);
    }
    // The camera's yaw in degrees, from its forward axis.
    float Yaw()
    {
        const Vector3 forward = m_Camera->get_transform()->get_rotation() * Vector3{0.0f, 0.0f, 1.0f};
        return std::atan2(forward.x, forward.z) / 0.017453292f;
    }

    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::DriveCameraMode> m_Mode;
    Ref<Game::VehicleBody> m_Body;
};

TEST_F(DriveCameraModeTest, AVehicleAtRestIsFollowedLookingAlongPlusXUntilBuildingForgetsIt)
{
    Spawn();
    ASSERT_FALSE(m_Mode->anchor.IsNull());
    ExpectNear(m_Mode->gridOffset, Vector2{3.0f, 0.0f});
    m_Machine->SetState(Game::LevelState::Driving);
    // Turned away, then settled: at rest the aim is +x.
    m_Mode->direction = Vector3{0.0f, 1.0f, 0.0f};
    Frames(600);
    ExpectNear(m_Mode->direction, Vector3{1.0f, 0.0f, 0.0f}, 1e-3f);
    // The anchor's grid point plus the look-ahead, backed off by the zoom: (10, 2) - (6, 0) in the
    // world, 50 units in front.
    ExpectNear(m_Mode->FocusOffset(), GridMath::WorldToGrid(Vector3{10.0f, 2.0f, 0.0f}) + Vector2{3.0f, 0.0f}, 1e-3f);
    ExpectNear(m_View->get_CameraPosition(), Vector3{4.0f, 2.0f, -50.0f}, 1e-2f);

    m_Machine->SetState(Game::LevelState::Building);
    EXPECT_TRUE(m_Mode->vehicle.IsNull());
}

TEST_F(DriveCameraModeTest, SpeedPullsBackAndSideSpeedYaws)
{
    Spawn();
    // Outside driving the smoothing stands still and the placement uses what it holds.
    struct Case
    {
        const char* name;
        float zoom;
        float speed;
        float sideSpeed;
        float maxYaw;
        float yawSpeed;
        bool hasDrive;
        float expectedExtra;
        float expectedYaw;
    };
    const Case cases[] = {
        {"at rest", 25.0f, 0.0f, 0.0f, 10.0f, 30.0f, true, 0.0f, 0.0f},
        {"full speed, no distance", 0.0f, 30.0f, 0.0f, 10.0f, 30.0f, true, 30.0f, 0.0f},
        {"half speed, half range", 15.0f, 15.0f, 0.0f, 10.0f, 30.0f, true, 7.5f, 0.0f},
        // A base distance at or above extraDistanceRange gives no pull-back.
        {"distance past range", 30.0f, 30.0f, 0.0f, 10.0f, 30.0f, true, 0.0f, 0.0f},
        {"sideways left", 25.0f, 0.0f, -30.0f, 10.0f, 30.0f, true, 0.0f, 10.0f},
        {"sideways right", 25.0f, 0.0f, 15.0f, 10.0f, 30.0f, true, 0.0f, -5.0f},
        // yawSpeed 0 means maxYaw whatever the speed.
        {"yaw speed 0", 25.0f, 0.0f, 12.0f, 10.0f, 0.0f, true, 0.0f, 10.0f},
        {"without drive", 0.0f, 30.0f, -30.0f, 10.0f, 0.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Mode->zoom = c.zoom;
        m_Mode->smoothedSpeed = c.speed;
        m_Mode->smoothedSideSpeed = c.sideSpeed;
        m_Mode->maxYaw = c.maxYaw;
        m_Mode->yawSpeed = c.yawSpeed;
        m_Mode->vehicleDrive = c.hasDrive ? m_Body : nullptr;
        Frame();
        EXPECT_NEAR(m_View->get_CameraPosition().z, -(c.zoom + c.expectedExtra) * 2.0f, 1e-3f);
        EXPECT_NEAR(Yaw(), c.expectedYaw, 1e-3f);
    }
}

TEST_F(DriveCameraModeTest, ANonFiniteVelocityOrAnchorLeavesTheCameraWhereItIs)
{
    Spawn();
    m_Machine->SetState(Game::LevelState::Driving);
    m_Body->centerOfMassVelocity = Vector3{20.0f, 0.0f, 0.0f};
    Frames(5);
    const float speed = m_Mode->smoothedSpeed;
    const Vector3 direction = m_Mode->direction;
    ASSERT_GT(speed, 0.0f);
    // A NaN velocity would stay in the smoothed speed, and so in the zoom, for good.
    m_Body->centerOfMassVelocity = Vector3{kNaN, 0.0f, 0.0f};
    Frames(3);
    EXPECT_EQ(m_Mode->smoothedSpeed, speed);
    ExpectNear(m_Mode->direction, direction, 0.0f);
    m_Body->centerOfMassVelocity = Vector3{20.0f, 0.0f, 0.0f};
    Frame();
    EXPECT_GT(m_Mode->smoothedSpeed, speed);
    EXPECT_TRUE(std::isfinite(m_View->get_CameraPosition().x));

    // A NaN anchor position places nothing.
    const Vector3 placed = m_View->get_CameraPosition();
    m_Mode->anchor->set_position(Vector3{kNaN, 0.0f, 0.0f});
    Frame();
    ExpectNear(m_View->get_CameraPosition(), placed, 0.0f);
}

} // namespace
} // namespace camera_test
