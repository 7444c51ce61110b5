#include "Game/GameNames.h"
#include "Game/Levels/LevelObjectRegistry.h"
#include "Game/Presentation/BuildCameraController.h"
#include "Game/Presentation/PinchRecognizer.h"
#include "Game/Presentation/PinchZoomInput.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Presentation/CameraTestScene.h"
#include "Tests/Game/Presentation/CameraTestScripts.h"
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace camera_test
{
namespace
{
namespace ME = MirelEngine;
using ClassicGestures::FingerPhase;
using Game::Presentation::PinchZoomInput;
using ME::Vector2;
using ME::Vector3;
using classic_gesture_test::Table;

// The touch pinch end to end on the camera scene: the classic kit's table-driven finger source, the
// level object's pinch recognizer and its zoom input, and the camera controller in the build mode
// at zoom 50 (no region limits), with the interface check's double.
class PinchZoomInputTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        Table() = classic_gesture_test::FingerTable{};
        m_Machine = MakeStateMachine();
        Ref<Game::VehicleRegistry> registry = AddScript<Game::VehicleRegistry>(m_Level);
        m_Ui = AddScript<PointerOverUiDouble>(m_Level);
        m_Building = AddScript<BuildingInputDouble>(m_Level);
        for (Tarnwell::InjectableBehaviour* service :
             {static_cast<Tarnwell::InjectableBehaviour*>(registry.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(AddScript<Game::DynamicFrameRate>(m_Level).Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(AddScript<Game::LevelObjectRegistry>(m_Level).Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_Ui.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(AddScript<JointEditingDouble>(m_Level).Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_Building.Get())})
            service->isSingleton = true;
        for (const char* name : {Game::GameNames::kCameraRegionTopName, Game::GameNames::kCameraRegionBottomName})
            MakeGameObject(name);
        AddScript<classic_gesture_test::TableSource>(MakeGameObject("Gestures"));
        Frame();
        KeepRegistryFromSpawning(m_Machine, Ref<ME::Component>(registry.Get()));

        MakeCamera(Vector3{0.0f, 0.0f, -100.0f});
        Frame();
        m_Camera->SetActive(false);
        m_Build = AddScript<Game::BuildCameraMode>(m_Camera);
        AddScript<Game::DriveCameraMode>(m_Camera);
        AddScript<Game::TargetCameraMode>(m_Camera);
        m_Controller = AddScript<Game::BuildCameraController>(m_Camera);
        m_Controller->limitToRegion = false;
        m_Controller->isSingleton = true;
        m_Camera->SetActive(true);
        Frames(3);
        m_Recognizer = AddScript<Game::Presentation::PinchRecognizer>(m_Level);
        m_Input = AddScript<PinchZoomInput>(m_Level);
        m_Machine->state = int32_t(Game::LevelState::StartBuilding);
        m_Machine->SetState(Game::LevelState::Building);
        Frame();
        // The joint editor's double misses the editor's own services; the camera's side has all.
        const std::string log = TakeLog();
        ASSERT_EQ(log.find("PinchZoomInput"), std::string::npos) << log;
    }
    void TearDown() override
    {
        ClassicGestures::ZavodeRereriva::OnDragMove.m_Handlers = nullptr;
        ClassicGestures::ZavodeRereriva::OnPinchMove.m_Handlers = nullptr;
        Table() = classic_gesture_test::FingerTable{};
        CameraTest::TearDown();
    }

    // Fingers 0 and 1 down at (300, 400) and (500, 400), then apart by a pixel each for three frames
    // (the gap grows by 2 a frame), then up. Returns the build mode's zoom change.
    float Pinch()
    {
        m_Build->zoom = 50.0f;
        m_Build->ApplyCamera();
        Table().Set(0, FingerPhase::Began, 300.0f, 400.0f);
        Table().Set(1, FingerPhase::Began, 500.0f, 400.0f);
        Frame();
        for (int i = 1; i <= 3; ++i)
        {
            Table().Set(0, FingerPhase::Moved, 300.0f - 1.0f * i, 400.0f);
            Table().Set(1, FingerPhase::Moved, 500.0f + 1.0f * i, 400.0f);
            Frame();
        }
        Table().Set(0, FingerPhase::Ended, 297.0f, 400.0f);
        Table().Set(1, FingerPhase::Ended, 503.0f, 400.0f);
        Frame();
        Table() = classic_gesture_test::FingerTable{};
        Frame();
        return m_Build->zoom - 50.0f;
    }

    Ref<Game::LevelStateMachine> m_Machine;
    Ref<PointerOverUiDouble> m_Ui;
    Ref<BuildingInputDouble> m_Building;
    Ref<Game::BuildCameraMode> m_Build;
    Ref<Game::BuildCameraController> m_Controller;
    Ref<Game::Presentation::PinchRecognizer> m_Recognizer;
    Ref<PinchZoomInput> m_Input;
};

TEST_F(PinchZoomInputTest, FingersMovingApartZoomInUnlessTheyStartOverTheInterfaceOrAPartIsDragged)
{
    ASSERT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Build.Get()));
    // Three gap changes of 2 pixels: each OnPinch's -1.5 per pixel, scaled by the grid units a
    // pixel covers at the zoom of the moment (field of view 60, 768 pixels high).
    float zoomed = 50.0f;
    for (int i = 0; i < 3; ++i)
        zoomed -= 3.0f * (1.0f + std::tan(30.0f * 0.017453292f) * zoomed / 384.0f);
    const float zoomIn = zoomed - 50.0f;
    struct Case
    {
        const char* name;
        bool dragPanEnabled;
        bool overUi;
        bool partDragged;
        float change;
    };
    const Case cases[] = {
        {"pinch", true, false, false, zoomIn},
        {"drag panning off", false, false, false, zoomIn},
        {"a finger over the interface", true, true, false, 0.0f},
        {"a part dragged", true, false, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Controller->dragPanEnabled = c.dragPanEnabled;
        m_Ui->overUi = c.overUi;
        m_Building->mode = c.partDragged ? Game::BuildingInput::kDragging : Game::BuildingInput::kIdle;
        // Each frame's change is handed on as it comes; the lifted fingers end the pinch with none.
        EXPECT_NEAR(Pinch(), c.change, 1e-3f);
        EXPECT_EQ(m_Recognizer->get_State(), ClassicGestures::RecognizerState::Recognized);
    }
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace camera_test
