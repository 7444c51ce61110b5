#include "Game/GameNames.h"
#include "Game/LevelState/LevelObjectRegistry.h"
#include "Game/Presentation/Camera/BuildCameraController.h"
#include "Game/Presentation/Camera/PinchRecognizer.h"
#include "Game/Presentation/Camera/PinchZoomInput.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Kits/Gestures/ZavodeRereriva.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/UI/Masks/MaskAwareGraphic.h"
#include "Tests/Game/Presentation/CameraTestScene.h"
#include "Tests/Game/Presentation/CameraTestScripts.h"
#include "Tests/Kits/Gestures/Global/GestureTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace camera_test
{
namespace
{
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;
using gesture_test::Table;
using Game::Presentation::PinchZoomInput;
using ME::Vector2;
using ME::Vector3;

// The touch pinch end to end on the camera scene: the gesture kit's singleton over a table-driven
// finger provider, the level object's pinch recognizer and its zoom input, and the camera
// controller in the build mode at zoom 50 (no region limits), with the interface check's double
// or, when the fixture asks, the real check.
class PinchZoomInputTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        Table() = gesture_test::SlotTable{};
        m_Machine = MakeStateMachine();
        Ref<Game::VehicleRegistry> registry = AddScript<Game::VehicleRegistry>(m_Level);
        m_Ui = m_RealUiCheck ? AddScript<Game::PointerOverUiCheck>(m_Level)
                             : Ref<Game::PointerOverUiCheck>(AddScript<PointerOverUiDouble>(m_Level).Get());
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
        // The singleton installs a copy of its provider template, bound through the script's asset.
        m_Scripts = framework_test::StartScriptManagerFor({gesture_test::TableProvider::StaticClass()});
        Ref<ME::GameObject> providerTemplate = MakeGameObject("Provider");
        Ref<Kits::Gestures::InputProvider> provider(AddScript<gesture_test::TableProvider>(providerTemplate).Get());
        Ref<ME::GameObject> holder = MakeGameObject("Gestures");
        holder->SetActive(false);
        Ref<Kits::Gestures::ZavodeRereriva> singleton = AddScript<Kits::Gestures::ZavodeRereriva>(holder);
        singleton->mouseInputProvider = provider;
        singleton->touchInputProvider = provider;
        singleton->makePersistent = false;
        holder->SetActive(true);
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
        Kits::Gestures::ZavodeRereriva::OnGestureEvent.m_Handlers = nullptr;
        Kits::Gestures::ZavodeRereriva::get_RegisteredGestureRecognizers()->Clear();
        Table() = gesture_test::SlotTable{};
        CameraTest::TearDown();
        framework_test::StopScriptManager(m_Scripts);
    }

    // Fingers 0 and 1 down at (x, y) and (x + 200, y), then apart by a pixel each for three frames
    // (the gap grows by 2 a frame), then up. Returns the build mode's zoom change.
    float Pinch(float x = 300.0f, float y = 400.0f)
    {
        m_Build->zoom = 50.0f;
        m_Build->ApplyCamera();
        Table().Down(0, x, y);
        Table().Down(1, x + 200.0f, y);
        Frame();
        for (int i = 1; i <= 3; ++i)
        {
            Table().Down(0, x - 1.0f * i, y);
            Table().Down(1, x + 200.0f + 1.0f * i, y);
            Frame();
        }
        Table() = gesture_test::SlotTable{};
        Frame();
        Frame();
        return m_Build->zoom - 50.0f;
    }

    Ref<Game::LevelStateMachine> m_Machine;
    ::Object* m_Scripts = nullptr;
    // Three gap changes of 2 pixels: each OnPinch's -1.5 per pixel, scaled by the grid units a
    // pixel covers at the zoom of the moment (field of view 60, 768 pixels high).
    static float ZoomIn()
    {
        float zoomed = 50.0f;
        for (int i = 0; i < 3; ++i)
            zoomed -= 3.0f * (1.0f + std::tan(30.0f * 0.017453292f) * zoomed / 384.0f);
        return zoomed - 50.0f;
    }

    bool m_RealUiCheck = false;
    Ref<Game::PointerOverUiCheck> m_Ui;
    Ref<BuildingInputDouble> m_Building;
    Ref<Game::BuildCameraMode> m_Build;
    Ref<Game::BuildCameraController> m_Controller;
    Ref<Game::Presentation::PinchRecognizer> m_Recognizer;
    Ref<PinchZoomInput> m_Input;
};

TEST_F(PinchZoomInputTest, FingersMovingApartZoomInUnlessTheyStartOverTheInterfaceOrAPartIsDragged)
{
    ASSERT_EQ(m_Controller->get_CurrentMode().Get(), static_cast<Game::ICameraMode*>(m_Build.Get()));
    const float zoomIn = ZoomIn();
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
        static_cast<PointerOverUiDouble*>(m_Ui.Get())->overUi = c.overUi;
        m_Building->mode = c.partDragged ? Game::BuildingInput::kDragging : Game::BuildingInput::kIdle;
        // Each frame's change is handed on as it comes; the lifted fingers end the pinch with none.
        EXPECT_NEAR(Pinch(), c.change, 1e-3f);
        EXPECT_EQ(m_Recognizer->get_Gesture()->get_State(), Kits::Gestures::GestureRecognitionState::Ready)
            << "ended, and ready again once both fingers lifted";
    }
    EXPECT_EQ(TakeLog(), "");
}

// The same on the real interface check over the event system's graphic raycasts: an overlay canvas
// on the 1024 x 768 screen with its raycaster, a full-screen panel and a 100 x 100 button graphic
// around (300, 400), drawn once so that the graphics have their depths.
class PinchOverInterfaceTest : public PinchZoomInputTest
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_RealUiCheck = true;
        PinchZoomInputTest::SetUp();
        // The check reads the hit objects' tags.
        m_Tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->ResetToDefaults();
        SetGlobalManager(kManagerTagManager, m_Tags);
        m_Events = AddScript<ES::EventSystem>(MakeGameObject("EventSystem"));
        ES::EventSystem::set_current(m_Events);
        Ref<ME::RectTransform> canvas = MakeRect("Canvas");
        Ref<ME::Component> overlay = canvas->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::Canvas>());
        static_cast<UI::Canvas*>(FindObjectInInstanceIDMap(overlay->EngineObjectGetInstanceID()))
            ->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        AddScript<ME::UI::GraphicRaycaster>(canvas->get_gameObject());
        Ref<ME::RectTransform> panel = MakeGraphic("Panel", canvas, ME::Vector2{1024.0f, 768.0f});
        MakeGraphic("Button", panel, ME::Vector2{100.0f, 100.0f})
            ->set_anchoredPosition(ME::Vector2{300.0f - 512.0f, 400.0f - 384.0f});
        ME::Canvas::SendWillRenderCanvases();
        UI::PlaceRootCanvases();
        UI::UpdateCanvases();
        TakeLog();
    }
    void TearDown() override
    {
        ES::EventSystem::set_current(nullptr);
        PinchZoomInputTest::TearDown();
        ME::Canvas::SendWillRenderCanvases();
        // The graphics' shared worker mesh goes with the suite's device.
        if (ME::UI::Graphic::s_Mesh != nullptr)
            ME::Object::DestroyImmediate(ME::UI::Graphic::s_Mesh, false);
        ME::UI::Graphic::s_Mesh = nullptr;
        SetGfxDevice(nullptr);
        SetGlobalManager(kManagerTagManager, nullptr);
        DestroySingleObject(m_Tags);
    }
    Ref<ME::RectTransform> MakeRect(const char* name)
    {
        ::GameObject& object = CreateGameObject(name, "RectTransform", nullptr, nullptr);
        m_Made.push_back(object.GetInstanceID());
        return Ref<ME::RectTransform>::FromObject(ObjectToScriptingObject(&object.GetTransform()));
    }
    // A graphic of the given size, centred on its parent.
    Ref<ME::RectTransform> MakeGraphic(const char* name, const Ref<ME::RectTransform>& parent, ME::Vector2 size)
    {
        Ref<ME::RectTransform> rect = MakeRect(name);
        rect->SetParent(Ref<ME::Transform>(parent.Get()), false);
        rect->set_sizeDelta(size);
        rect->get_gameObject()->AddComponent(Mirel::ScriptRuntime::TypeOf<ME::CanvasRenderer>());
        AddScript<ME::UI::MaskAwareGraphic>(rect->get_gameObject());
        return rect;
    }

    RecordingGfxDevice m_Device;
    TagManager* m_Tags = nullptr;
    Ref<ES::EventSystem> m_Events;
};

TEST_F(PinchOverInterfaceTest, APinchStartingOnAButtonDoesNotZoomAndOneOverThePanelAloneDoes)
{
    // Finger 0 goes down on the button, over the panel: two graphics, the interface.
    ASSERT_TRUE(m_Ui->IsPointerOverUi(ME::Vector2{300.0f, 400.0f}));
    EXPECT_EQ(Pinch(300.0f, 400.0f), 0.0f);
    // Both fingers beside the button: the panel alone is no interface.
    ASSERT_FALSE(m_Ui->IsPointerOverUi(ME::Vector2{600.0f, 200.0f}));
    EXPECT_NEAR(Pinch(600.0f, 200.0f), ZoomIn(), 1e-3f);
    // Only the second finger on the button, the first beside it: no zoom either.
    ASSERT_FALSE(m_Ui->IsPointerOverUi(ME::Vector2{100.0f, 400.0f}));
    EXPECT_EQ(Pinch(100.0f, 400.0f), 0.0f);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace camera_test
