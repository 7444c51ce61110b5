#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/GameNames.h"
#include "Game/LevelState/LevelObjectRegistry.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Game/Presentation/Camera/CameraAnchor.h"
#include "Game/Presentation/Camera/CameraRegionMarker.h"
#include "Game/Utilities/GameUtility.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/Host/HostScreen.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Presentation/CameraTestScene.h"
#include "Tests/Game/Presentation/CameraTestScripts.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace camera_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BuildCameraController;
using Game::LevelState;
using ME::Vector2;
using ME::Vector3;

// Field of view 60 on a screen 768 pixels high, at the half focus distance d.
float UnitsPerPixel(float d)
{
    return std::tan(30.0f * 0.017453292f) * d / 384.0f;
}

// A level scene's camera: the state machine, the vehicle registry (spawning nothing), the frame-rate
// governor, the level objects of the region markers' type, the input doubles and the camera with
// its rig, the three modes and the controller, 100 world units in front of (4, 2) (zoom 50). The
// region spans world x from -60 to 40 (a marker and a level object) and y from -30 to 50 (the two
// boundary objects), the vehicles' start point at x 0.
class BuildCameraControllerTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Machine = MakeStateMachine();
        m_Registry = AddScript<Game::VehicleRegistry>(m_Level);
        m_FrameRate = AddScript<Game::DynamicFrameRate>(m_Level);
        m_Objects = AddScript<Game::LevelObjectRegistry>(m_Level);
        m_Objects->componentType = Ref<System::String>(System::String::New("Game.CameraAnchor, MirelGame"));
        m_Ui = AddScript<PointerOverUiDouble>(m_Level);
        m_Joints = AddScript<JointEditingDouble>(m_Level);
        m_Building = AddScript<BuildingInputDouble>(m_Level);
        for (Tarnwell::InjectableBehaviour* service :
             {static_cast<Tarnwell::InjectableBehaviour*>(m_Registry.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_FrameRate.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_Objects.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_Ui.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_Joints.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_Building.Get())})
            service->isSingleton = true;
        Place("Marker", Vector3{-60.0f, 0.0f, 0.0f})->AddComponent<Game::CameraRegionMarker>();
        Place("Excluded", Vector3{-500.0f, 0.0f, 0.0f})->AddComponent<Game::CameraRegionMarker>()->includeInRegion =
            false;
        Place("LevelObject", Vector3{40.0f, 0.0f, 0.0f})->AddComponent<Game::CameraAnchor>();
        Place(Game::GameNames::kCameraRegionTopName, Vector3{0.0f, 50.0f, 0.0f});
        Place(Game::GameNames::kCameraRegionBottomName, Vector3{0.0f, -30.0f, 0.0f});
        Frame();
        // The registry collected at once, before the test could name its type.
        m_Objects->CollectObjects();
        TakeLog();
        KeepRegistryFromSpawning(m_Machine, Ref<ME::Component>(m_Registry.Get()));
    }
    void TearDown() override
    {
        // The kit's events are process-wide.
        ClassicGestures::ZavodeRereriva::OnDragMove.m_Handlers = nullptr;
        ClassicGestures::ZavodeRereriva::OnPinchMove.m_Handlers = nullptr;
        CameraTest::TearDown();
    }

    Ref<ME::GameObject> Place(const char* name, Vector3 position)
    {
        Ref<ME::GameObject> object = MakeGameObject(name);
        object->get_transform()->set_position(position);
        return object;
    }
    // The camera, its modes and the controller, set up with no mode current; then, when asked,
    // the level's start (0 -> 2) once more, which the state machine made before the controller
    // listened.
    void MakeController(bool limitToRegion = true, bool begin = true)
    {
        MakeCamera(Vector3{4.0f, 2.0f, -100.0f});
        Frame();
        // Set up as they wake, with every dependency there: the settings go in first.
        m_Camera->SetActive(false);
        m_Build = AddScript<Game::BuildCameraMode>(m_Camera);
        m_Drive = AddScript<Game::DriveCameraMode>(m_Camera);
        m_Target = AddScript<Game::TargetCameraMode>(m_Camera);
        m_Controller = AddScript<BuildCameraController>(m_Camera);
        m_Controller->limitToRegion = limitToRegion;
        m_Camera->SetActive(true);
        Frames(3);
        ASSERT_TRUE(m_Controller->get_enabled()) << TakeLog();
        ASSERT_TRUE(m_Controller->get_CurrentMode().IsNull());
        if (begin)
            Begin();
    }
    void Begin()
    {
        m_Machine->state = int32_t(LevelState::StartBuilding);
        m_Machine->SetState(LevelState::Building);
    }
    // The build mode at the zoom, the camera placed there.
    void SetZoom(float zoom)
    {
        m_Build->zoom = zoom;
        m_Build->ApplyCamera();
    }
    // Anchors at (0, 0), (6, 1) and (0, -2), and a joint far off at (30, 20), with the bridge
    // they are registered with for the building input.
    void PlaceAnchors()
    {
        // Asleep, so that nothing but the registry below knows them.
        Ref<ME::GameObject> shelf = MakeGameObject("Bridge");
        shelf->SetActive(false);
        Ref<Game::BuildingController> bridge = AddScript<Game::BuildingController>(shelf);
        auto joint = [&](Vector2 at, bool anchor) {
            Ref<ME::GameObject> object = MakeGameObject("Joint", shelf);
            object->get_transform()->set_position(Game::GridMath::GridToWorld(at));
            Ref<Game::BridgeJoint> part = AddScript<Game::BridgeJoint>(object);
            part->isFixed = anchor;
            bridge->RegisterJoint(part);
        };
        joint({0.0f, 0.0f}, true);
        joint({6.0f, 1.0f}, true);
        joint({0.0f, -2.0f}, true);
        joint({30.0f, 20.0f}, false);
        m_Building->controller = bridge;
    }
    Vector2 BuildPosition() { return m_Build->momentum->GetPosition(); }

    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::VehicleRegistry> m_Registry;
    Ref<Game::DynamicFrameRate> m_FrameRate;
    Ref<Game::LevelObjectRegistry> m_Objects;
    Ref<PointerOverUiDouble> m_Ui;
    Ref<JointEditingDouble> m_Joints;
    Ref<BuildingInputDouble> m_Building;
    Ref<Game::BuildCameraMode> m_Build;
    Ref<Game::DriveCameraMode> m_Drive;
    Ref<Game::TargetCameraMode> m_Target;
    Ref<BuildCameraController> m_Controller;
};

TEST_F(BuildCameraControllerTest, TheRegionComesFromTheSamplesAndTheBoundariesOnceAtSetUp)
{
    MakeController();
    EXPECT_EQ(TakeLog(), "");
    // Grid x runs against world x: world 40 .. -60 is grid -20 .. 30, widened by 10 on the left
    // and 5 on the right; world y -30 .. 50 is grid -15 .. 25.
    for (Ref<Game::CameraMode> mode : {Ref<Game::CameraMode>(m_Build.Get()), Ref<Game::CameraMode>(m_Drive.Get()),
                                       Ref<Game::CameraMode>(m_Target.Get())})
    {
        EXPECT_FLOAT_EQ(mode->region.RectGetXMin(), -10.0f);
        EXPECT_FLOAT_EQ(mode->region.RectGetXMax(), 35.0f);
        EXPECT_FLOAT_EQ(mode->region.RectGetYMin(), -15.0f);
        EXPECT_FLOAT_EQ(mode->region.RectGetYMax(), 25.0f);
        EXPECT_EQ(mode->zoomMin, 7.0f);
        EXPECT_EQ(mode->zoomMax, 60.0f);
        EXPECT_FLOAT_EQ(mode->momentum->damping, 0.85f);
        EXPECT_TRUE(mode->limitToRegion);
    }
    EXPECT_FLOAT_EQ(m_Controller->ZoomLimits().y, 60.0f);
    // Computed once: a boundary that moves later changes nothing.
    ME::GameObject::Find(Ref<System::String>(System::String::New(Game::GameNames::kCameraRegionTopName)))
        ->get_transform()
        ->set_position(Vector3{0.0f, 500.0f, 0.0f});
    Frame();
    EXPECT_FLOAT_EQ(m_Build->region.RectGetYMax(), 25.0f);
}

TEST_F(BuildCameraControllerTest, AMissingBoundaryTakesTheFocusHeightWithOneWarning)
{
    ME::Object::DestroyImmediate(Ref<ME::Object>(
        ME::GameObject::Find(Ref<System::String>(System::String::New(Game::GameNames::kCameraRegionTopName))).Get()),
        false);
    MakeController();
    const std::string log = TakeLog();
    EXPECT_EQ(CountOf(log, BuildCameraController::kMissingBoundary), 1u) << log;
    EXPECT_TRUE(Contains(log, Game::GameNames::kCameraRegionTopName));
    // From the bottom boundary (-30) to the focus's height (2).
    EXPECT_FLOAT_EQ(m_Build->region.RectGetYMin(), -15.0f);
    EXPECT_FLOAT_EQ(m_Build->region.RectGetYMax(), 1.0f);
}

TEST_F(BuildCameraControllerTest, TheKitsDragsPanTheBuildModeOnceBuildingBegins)
{
    MakeController(false, false);
    // Before the level begins no mode is current: nothing pans or zooms.
    const Vector3 start = m_View->get_CameraPosition();
    m_Controller->Pan(Vector2{1.0f, 0.0f});
    m_Controller->Zoom(5.0f);
    m_Controller->AddDragDelta(Vector2{100.0f, 0.0f});
    Frame();
    ExpectNear(m_View->get_CameraPosition(), start, 0.0f);
    EXPECT_FALSE(m_FrameRate->activationRequested);
    Begin();
    ASSERT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Build.Get()));
    EXPECT_TRUE(m_Build->isActive);
    EXPECT_FALSE(m_Drive->isActive);
    Frame();
    ExpectNear(m_View->get_CameraPosition(), start, 1e-3f);

    // A drag of 100 pixels to the right: against the drag, 100 pixels' worth of grid units.
    struct Case
    {
        const char* name;
        bool overUi;
        bool jointBusy;
        bool panEnabled;
        bool pans;
    };
    const Case cases[] = {
        {"free", false, false, true, true},
        {"starts over the interface", true, false, true, false},
        {"joint selected", false, true, true, false},
        {"drag panning off", false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Ui->overUi = c.overUi;
        m_Joints->busy = c.jointBusy;
        m_Controller->dragPanEnabled = c.panEnabled;
        m_FrameRate->activationRequested = false;
        const Vector2 before = BuildPosition();
        ClassicGestures::ZavodeRereriva::RaiseOnDragMove(Vector2{300.0f, 300.0f}, Vector2{100.0f, 0.0f});
        Frame();
        const Vector2 expected = c.pans ? before - Vector2{100.0f * UnitsPerPixel(50.0f), 0.0f} : before;
        ExpectNear(BuildPosition(), expected, 1e-4f);
        EXPECT_EQ(m_FrameRate->activationRequested, c.pans);
    }

    // A frame's drag of at most 0.001 grid units is dropped.
    m_Ui->overUi = false;
    m_Joints->busy = false;
    m_Controller->dragPanEnabled = true;
    const Vector2 before = BuildPosition();
    m_Controller->AddDragDelta(Vector2{0.0009f / UnitsPerPixel(50.0f), 0.0f});
    Frame();
    ExpectNear(BuildPosition(), before, 0.0f);
    EXPECT_EQ(m_Controller->dragAccumulator.x, 0.0f);
}

TEST_F(BuildCameraControllerTest, AScreenWithoutHeightNeitherPansNorZooms)
{
    MakeController(false);
    ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building));
    // A device screen that reports no height.
    Mirel::Host::ScreenCallbacks flat{};
    flat.getWidth = [](void*) { return 1024; };
    flat.getHeight = [](void*) { return 0; };
    flat.getDPI = [](void*) { return 0.0f; };
    flat.isIdleTimerEnabled = [](void*) { return true; };
    flat.setIdleTimerEnabled = [](void*, bool) {};
    flat.requestSize = [](void*, int32_t, int32_t) {};
    flat.getOrientation = [](void*) { return 3; };
    flat.requestOrientation = [](void*, int32_t) {};
    flat.attemptRotationToDeviceOrientation = [](void*) {};
    Mirel::Host::SetScreenCallbacks(&flat);
    static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(0, 0);
    ASSERT_EQ(ME::Screen::get_height(), 0);
    const Vector3 start = m_View->get_CameraPosition();
    const float zoom = m_Build->zoom;
    EXPECT_EQ(m_Controller->GridUnitsPerPixel(50.0f), 0.0f);
    m_Controller->AddDragDelta(Vector2{100.0f, 0.0f});
    m_Controller->Zoom(5.0f);
    Frame();
    Mirel::Host::SetScreenCallbacks(nullptr);
    EXPECT_EQ(m_Build->zoom, zoom);
    ExpectNear(m_View->get_CameraPosition(), start, 1e-3f);
}

TEST_F(BuildCameraControllerTest, PinchesAndButtonsZoomByTheScaledInput)
{
    MakeController(false);
    const float scale = 1.0f + UnitsPerPixel(50.0f);
    // The kit's pinch-move is the mouse's: on a mobile platform only OnPinch zooms.
    const float mouse = Game::GameUtility::IsMobile() ? 0.0f : 1.0f;
    struct Case
    {
        const char* name;
        bool overUi;
        bool partDragged;
        float expectedChange;
    };
    // The mouse's pinch-move delta of 20: -0.05 * 20 of input.
    const Case cases[] = {
        {"pinch", false, false, -1.0f * scale * mouse},
        {"pinch over the interface", true, false, 0.0f},
        {"pinch while a part is dragged", false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Ui->overUi = c.overUi;
        m_Building->mode = c.partDragged ? Game::BuildingInput::kDragging : Game::BuildingInput::kIdle;
        SetZoom(50.0f);
        ClassicGestures::ZavodeRereriva::RaiseOnPinchMove(Vector2{100.0f, 100.0f}, Vector2{200.0f, 100.0f}, 20.0f);
        EXPECT_NEAR(m_Build->zoom, 50.0f + c.expectedChange, 1e-4f);
    }
    m_Ui->overUi = false;
    m_Building->mode = Game::BuildingInput::kIdle;
    // With drag panning off pinches still zoom; Zoom(0) does nothing.
    m_Controller->dragPanEnabled = false;
    SetZoom(50.0f);
    m_Controller->OnPinch(2.0f);
    EXPECT_NEAR(m_Build->zoom, 50.0f - 3.0f * scale, 1e-4f);
    SetZoom(50.0f);
    m_Controller->Zoom(0.0f);
    EXPECT_EQ(m_Build->zoom, 50.0f);
    m_Controller->ZoomOut();
    EXPECT_NEAR(m_Build->zoom, 50.0f + 6.0f * scale, 1e-4f);
}

// A pinch zooms about its centre, as the wheel's pinch about the pointer: the point of the plane
// z = 0 under it stays under it, in and out; a pinch about the view's centre zooms without a pan.
TEST_F(BuildCameraControllerTest, APinchKeepsThePointUnderItsCentreWhereItIs)
{
    MakeController(false);
    Ref<ME::Camera> camera = m_View->camera;
    ASSERT_FALSE(camera.IsNull());
    // The point of the plane z = 0 under the screen point.
    const auto underPointer = [&](Vector2 screen) {
        const ME::Ray ray = camera->ScreenPointToRay(Vector3{screen.x, screen.y, 0.0f});
        const float along = -ray.RayGetOrigin().z / ray.RayGetDirection().z;
        return ray.RayGetOrigin() + ray.RayGetDirection() * along;
    };
    const Vector2 centre{ME::Screen::get_width() * 0.5f, ME::Screen::get_height() * 0.5f};
    struct Case
    {
        const char* name;
        Vector2 pointer;
        float delta;
    };
    const Case cases[] = {
        {"out, right top", centre + Vector2{centre.x * 0.8f, centre.y * 0.6f}, -2.0f},
        {"in, left bottom", centre - Vector2{centre.x * 0.7f, centre.y * 0.5f}, 2.0f},
        {"out, at the centre", centre, -2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetZoom(30.0f);
        Frame();
        const Vector3 world = underPointer(c.pointer);
        const Vector2 focus = BuildPosition();
        m_Controller->OnPinchAt(c.delta, c.pointer);
        Frame();
        ASSERT_NE(m_Build->zoom, 30.0f);
        const Vector3 seen = camera->WorldToScreenPoint(world);
        ExpectNear(Vector2{seen.x, seen.y}, c.pointer, 0.5f);
        if (c.pointer.x == centre.x && c.pointer.y == centre.y)
            ExpectNear(BuildPosition(), focus, 1e-4f);
    }
}

TEST_F(BuildCameraControllerTest, ZoomIsClampedToTheControllersLimitsOnlyWithinTheRegion)
{
    MakeController();
    m_Controller->Zoom(1000.0f);
    EXPECT_EQ(m_Build->zoom, 60.0f);
    m_Controller->Zoom(-2000.0f);
    EXPECT_EQ(m_Build->zoom, 7.0f);
    // The switch as the controller hands it to its modes.
    m_Build->limitToRegion = false;
    SetZoom(50.0f);
    m_Controller->Zoom(1000.0f);
    EXPECT_GT(m_Build->zoom, 60.0f);
    SetZoom(8.0f);
    m_Controller->Zoom(-5.0f);
    EXPECT_LT(m_Build->zoom, 7.0f);
}

TEST_F(BuildCameraControllerTest, TheLevelsStatesSwitchTheModeAndStopTheMomentum)
{
    MakeController();
    ASSERT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Build.Get()));
    // Switching to the current mode stops its momentum and leaves it active.
    m_Build->momentum->velocity = Vector2{5.0f, 5.0f};
    m_Controller->SwitchToBuildMode();
    ExpectNear(m_Build->momentum->velocity, Vector2{0.0f, 0.0f}, 0.0f);
    EXPECT_TRUE(m_Build->isActive);

    // 2 -> 4: the drive mode, the build mode's glide stopped.
    m_Build->momentum->velocity = Vector2{5.0f, 5.0f};
    m_Machine->SetState(LevelState::Driving);
    EXPECT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Drive.Get()));
    ExpectNear(m_Build->momentum->velocity, Vector2{0.0f, 0.0f}, 0.0f);
    EXPECT_FALSE(m_Build->isActive);
    EXPECT_TRUE(m_Drive->isActive);
    // 4 -> 5 pauses on the target, 5 -> 2 builds again; 4 -> 2 forgets the vehicle.
    m_Machine->SetState(LevelState::Paused);
    EXPECT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Target.Get()));
    m_Machine->SetState(LevelState::Building);
    EXPECT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Build.Get()));
    // 2 -> 5 with no replay going (this suite has none) frames no run: the build view stays
    // under the pause screen.
    m_Machine->SetState(LevelState::Paused);
    EXPECT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Build.Get()));
    m_Machine->SetState(LevelState::Building);
    m_Machine->SetState(LevelState::Driving);
    Ref<ME::GameObject> parked = MakeGameObject("Parked");
    parked->SetActive(false);
    m_Drive->vehicle = AddScript<Game::VehicleBody>(parked);
    m_Machine->SetState(LevelState::Building);
    EXPECT_TRUE(m_Drive->vehicle.IsNull());
    EXPECT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Build.Get()));
    // 2 -> 3 keeps the mode.
    m_Machine->SetState(LevelState::BuildingOverlay);
    EXPECT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Build.Get()));
    TakeLog();

    // Destroyed, the controller takes its listeners with it and leaves the kit's events.
    const int32_t listeners = m_Machine->GetTransitionListenerCount();
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Controller.Get()), false);
    EXPECT_EQ(m_Machine->GetTransitionListenerCount(), listeners - 13);
    ClassicGestures::ZavodeRereriva::RaiseOnDragMove(Vector2{300.0f, 300.0f}, Vector2{100.0f, 0.0f});
}

// A level opens on its build area: the anchors' bounds grown by the margin, centred, at the zoom
// that makes them fill the view's share on the tighter axis. Joints that are no anchors count
// for nothing; coming back to building keeps the view the player left. Without an anchor (the
// other cases of this suite) the camera stays where the scene put it.
// Drags that keep panning one way stop with the view's centre at the edge of the area the level
// opened on (the anchors' bounds and their margin), and a drag back moves it at once.
TEST_F(BuildCameraControllerTest, TheBuildingPanIsHeldToTheOpeningArea)
{
    PlaceAnchors();
    MakeController();
    const float margin = BuildCameraController::kFrameMargin;
    const ME::Rect area = ME::RectMinMaxRect(-margin, -2.0f - margin, 6.0f + margin, 1.0f + margin);
    const auto inside = [&](Vector2 p) {
        return p.x >= area.RectGetXMin() - 1e-3f && p.x <= area.RectGetXMax() + 1e-3f &&
               p.y >= area.RectGetYMin() - 1e-3f && p.y <= area.RectGetYMax() + 1e-3f;
    };
    const Vector2 drags[] = {{-400.0f, 0.0f}, {400.0f, 0.0f}, {0.0f, -400.0f}, {0.0f, 400.0f}};
    for (const Vector2 drag : drags)
    {
        SCOPED_TRACE(testing::Message() << drag.x << ", " << drag.y);
        for (int i = 0; i < 20; ++i)
        {
            ClassicGestures::ZavodeRereriva::RaiseOnDragMove(Vector2{300.0f, 300.0f}, drag);
            Frame();
        }
        EXPECT_TRUE(inside(BuildPosition())) << BuildPosition().x << ", " << BuildPosition().y;
        EXPECT_TRUE(inside(m_View->FocusGrid())) << m_View->FocusGrid().x << ", " << m_View->FocusGrid().y;
        const Vector2 held = BuildPosition();
        ClassicGestures::ZavodeRereriva::RaiseOnDragMove(Vector2{300.0f, 300.0f}, drag * -0.1f);
        Frame();
        EXPECT_GT((BuildPosition() - held).Vector2Magnitude(), 0.1f) << "the drag back does not move the view";
    }
    TakeLog();
}

// A run is watched at the zoom the level opened on, following its vehicle along and up, but a
// vehicle fallen below the opening area's bottom (here past the region's, too) leaves the view's
// centre at that bottom, where the building view's may go, and not down in the ground.
TEST_F(BuildCameraControllerTest, TheDrivingViewTakesTheOpeningZoomAndGoesNoLowerThanTheAreasBottom)
{
    PlaceAnchors();
    MakeController();
    const float floor = -2.0f - BuildCameraController::kFrameMargin;
    Ref<ME::GameObject> car = Place("Car", Vector3{0.0f, 0.0f, 0.0f});
    m_Machine->SetState(LevelState::Driving);
    ASSERT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Drive.Get()));
    m_Drive->anchor = car->get_transform();
    EXPECT_EQ(m_Drive->zoom, m_Build->zoom);
    const Vector2 ahead = m_Drive->gridOffset;
    struct Case
    {
        const char* name;
        Vector2 car;
        Vector2 focus;
    };
    const Case cases[] = {
        {"on the deck", {3.0f, 0.0f}, Vector2{3.0f, 0.0f} + ahead},
        {"thrown up", {10.0f, 12.0f}, Vector2{10.0f, 12.0f} + ahead},
        {"just above the bottom", {3.0f, floor + 0.5f}, Vector2{3.0f, floor + 0.5f} + ahead},
        {"fallen below the bottom", {3.0f, -8.0f}, {3.0f + ahead.x, floor}},
        {"fallen below the region", {3.0f, -60.0f}, {3.0f + ahead.x, floor}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        car->get_transform()->set_position(Game::GridMath::GridToWorld(c.car));
        Frames(2);
        ExpectNear(m_View->FocusGrid(), c.focus, 1e-3f);
        EXPECT_NEAR(m_View->Zoom(), m_Build->zoom, 1e-2f);
    }
    TakeLog();
}

TEST_F(BuildCameraControllerTest, TheFirstEntryIntoBuildingFramesTheAnchorsAreaToFillTheView)
{
    PlaceAnchors();
    MakeController();

    const float margin = BuildCameraController::kFrameMargin;
    const ME::Rect pixels = m_View->PixelRect();
    ASSERT_GT(pixels.RectGetHeight(), 0.0f);
    const float aspect = pixels.RectGetWidth() / pixels.RectGetHeight();
    const float t = std::tan(m_View->FieldOfView() * 0.017453292f * 0.5f);
    const float width = 6.0f + 2.0f * margin, height = 3.0f + 2.0f * margin;
    const float expected = std::max(height * 0.5f, width * 0.5f / aspect) / BuildCameraController::kFrameFill / t;
    ASSERT_GT(expected, 7.0f);
    EXPECT_NEAR(m_Build->zoom, expected, 1e-3f);
    ExpectNear(BuildPosition(), Vector2{3.0f, -0.5f}, 1e-4f);
    Frame();
    EXPECT_NEAR(m_View->Zoom(), expected, 1e-2f);
    ExpectNear(m_View->FocusGrid(), Vector2{3.0f, -0.5f}, 1e-3f);

    // A tiny area is shown no nearer than the zoom range allows.
    EXPECT_EQ(m_Controller->ZoomToShow(ME::RectMinMaxRect(0.0f, 0.0f, 0.1f, 0.1f)), 7.0f);
    EXPECT_EQ(m_Controller->ZoomToShow(ME::RectMinMaxRect(0.0f, 0.0f, 1000.0f, 1000.0f)), 60.0f);

    m_Build->zoom = 30.0f;
    m_Machine->SetState(LevelState::Driving);
    m_Machine->SetState(LevelState::Building);
    EXPECT_EQ(m_Build->zoom, 30.0f);
    TakeLog();
}

// A screen of another shape (a resized window, a turned device) frames the anchors' area again as
// the level opens at that size; a run goes on in its own mode's view meanwhile, at the new zoom,
// and building comes back to the new framing.
TEST_F(BuildCameraControllerTest, AResizedScreenFramesTheAreaAgainAsTheLevelOpensAtThatSize)
{
    PlaceAnchors();
    MakeController();
    auto* screen = static_cast<ScreenManagerLinux*>(GetScreenManager());
    const int32_t width = ME::Screen::get_width(), height = ME::Screen::get_height();
    const float opened = m_Build->zoom;
    const ME::Rect area = ME::RectMinMaxRect(-2.5f, -4.5f, 8.5f, 3.5f);
    Ref<ME::GameObject> car = Place("Car", Game::GridMath::GridToWorld(Vector2{1.0f, 0.0f}));
    m_Machine->SetState(LevelState::Driving);
    m_Drive->anchor = car->get_transform();
    Frames(2);
    const Vector2 watched = m_View->FocusGrid();

    // Squeezed to a portrait screen while driving: the area's width now decides the zoom.
    screen->SetCurrentSize(height / 2, height);
    Frames(2);
    const float narrow = m_Controller->ZoomToShow(area);
    EXPECT_GT(narrow, opened * 1.5f);
    EXPECT_NEAR(m_Drive->zoom, narrow, 1e-3f);
    EXPECT_NEAR(m_View->Zoom(), narrow, 1e-2f);
    ExpectNear(m_View->FocusGrid(), watched, 1e-3f); // still the car's view
    m_Machine->SetState(LevelState::Building);
    Frame();
    EXPECT_NEAR(m_View->Zoom(), narrow, 1e-2f);
    ExpectNear(m_View->FocusGrid(), area.RectGetCenter(), 1e-3f);

    // Panned, then back to the first size: the opening view again, the pan forgotten.
    m_Controller->Pan(Vector2{1.0f, 1.0f});
    screen->SetCurrentSize(width, height);
    Frame();
    EXPECT_NEAR(m_Build->zoom, opened, 1e-3f);
    EXPECT_NEAR(m_View->Zoom(), opened, 1e-2f);
    ExpectNear(m_View->FocusGrid(), area.RectGetCenter(), 1e-3f);
    TakeLog();
}

} // namespace
} // namespace camera_test
