// Building by touch, end to end: the headless shell over the real engine on the build's data, TestGap
// entered from the menu, and the golden truss drawn link by link as one finger through the shell's
// touch table (the road the windowed player's left mouse button takes as finger 0). The bridge the
// controller then holds is byte for byte the one the same links make when placed through the
// controller as a finished drag places them, it costs the same, and it carries the cars to the
// goal. The same level captured as a frame through the shell's screenshot hooks shows its sky, and
// TestGapTruss starts with the truss in place.
#include "Game/Levels/SavedBridges/BridgePreset.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Bridge/Input/BuildingTouchInput.h"
#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Bridge/SavedBridges/PartRecordComparer.h"
#include "Game/GameAssembly.h"
#include "Game/Levels/Flow/LevelLoader.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Levels/Run/ScoreEvaluator.h"
#include "Game/Levels/SavedBridges/BridgeAutoLoader.h"
#include "Game/Vehicles/Controls/DriveHoldButton.h"
#include "Game/UI/Input/GesturePressBridge.h"
#include "Game/Vehicles/Controls/VehicleControlInput.h"
#include "Game/Vehicles/Controls/VehicleControlSchemes.h"
#include "Game/Vehicles/Controls/InputSettingsHolder.h"
#include "Game/Vehicles/Controls/IDriveInput.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/Controls/VehicleInputRelay.h"
#include "Game/Vehicles/VehicleRegistry.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Host/HostScript.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/ScriptingHostServices.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/Canvas/CanvasRenderer.h"
#include "ScriptAPI/Core/RectTransform.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/GraphicRaycaster.h"
#include "ScriptAPI/UI/Image.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tests/Classes/EngineShellFixture.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"
#include "Tests/TestSupport/DecodedFrame.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sys/wait.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using ME::Vector2;

using namespace level_run_support;

// The finger's way from the start joint to the end: 0.5 s of frames.
constexpr int kMoveFrames = kCaptureRate / 2;

class TouchBuilding : public EngineShell
{
protected:
    static void SetUpTestSuite()
    {
        // The start scene's profile goes to a folder of the suite's own, named before the engine
        // first asks for its data folder.
        static std::string dataHome = (std::filesystem::temp_directory_path() / "TouchBuildingXXXXXX").string();
        if (mkdtemp(dataHome.data()) != nullptr)
            setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        // As the player's entry does: the engine's input reads the shell's touch table.
        InstallScriptingHostServices();
        ME::RegisterScriptAPIAssembly();
        Game::RegisterGameAssembly();
        RegisterTestAssembly();
        // The suite builds on TestGap, a test level.
        Tarnwell::CsvTableLoader::SetTestLevelsIncluded(true);
    }
    static void TearDownTestSuite()
    {
        if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr)
        {
            std::error_code ignored;
            std::filesystem::remove_all(dataHome, ignored);
        }
    }

    void TearDown() override
    {
        // An exception raised anywhere in a touch-building run fails it, though the engine logs it
        // and carries on.
        EXPECT_EQ(m_Log.Text().find("Exception"), std::string::npos) << m_Log.Text();
        m_Controller = nullptr;
        m_Input = nullptr;
        m_Machine = nullptr;
        m_Evaluator = nullptr;
        EngineShell::TearDown();
    }

    void Frame() { controller.mirelDisplayLink()->Fire(); }

public:
    // A frame of the shell's display link.
    FrameStep Step()
    {
        return [this] { Frame(); };
    }
    template <class Condition>
    bool RunFramesUntil(int frames, Condition condition)
    {
        return FramesUntil(frames, condition);
    }
    std::string LogText() { return m_Log.Text(); }
    const LogCapture& Log() const { return m_Log; }

protected:
    template <class Condition>
    bool FramesUntil(int frames, Condition condition)
    {
        return level_run_support::FramesUntil(Step(), frames, condition);
    }

    // The shell launched on the build's data, frames at the capture rate, and the start scene
    // run until the menu replaces it.
    void Boot()
    {
        Launch();
        if (!m_HostStarted)
            return;
        ASSERT_TRUE(OpenTestAssembly());
        GetTimeManager()->SetCaptureFramerate(kCaptureRate);
        ASSERT_TRUE(FramesUntil(200, [] { return ActiveSceneName() == Game::LevelLoader::kMenuSceneName; }))
            << m_Log.Text();
    }

    // TestGap from the menu by the level loader, in Building with its saved or default bridge in
    // place and the building input enabled; then the building area emptied and Basic selected.
    void EnterTestGap()
    {
        LevelServices level;
        LevelEntry entry;
        entry.emptyArea = false;
        entry.alsoReady = [&level] { return level.input->IsInputEnabled(); };
        ASSERT_NO_FATAL_FAILURE(EnterLevel(Step(), "TestGap", level, m_Log, entry));
        m_Controller = level.controller;
        m_Input = level.input;
        m_Machine = level.machine;
        m_Evaluator = level.evaluator;
        m_Controller->LoadBridgeModel(SR::New<Game::Persistence::BridgeRecord>());
        m_Input->SelectMaterial(Game::PartMaterial::Basic);
        Frame();
    }

    // A screen pixel as a point of the main view (points from the top left, one pixel each).
    static float ViewY(float pixelY) { return static_cast<float>(ME::Screen::get_height()) - pixelY; }

    // One link as one finger: down on the start joint, moved over 0.5 s of frames to the end less
    // the finger offset, up there, and the frames the drag's end takes.
    void DrawLink(const Segment& s)
    {
        const Vector2 from = Game::GridMath::GridToScreen(s.ax, s.ay);
        Vector2 to = Game::GridMath::GridToScreen(s.bx, s.by);
        to.y -= Game::BuildingTouchInput::FingerOffset();
        using Mirel::Host::TouchPhase;
        Mirel::Host::DeliverFingerEvent(0, TouchPhase::Began, from.x, ViewY(from.y));
        Frame();
        for (int i = 1; i <= kMoveFrames; ++i)
        {
            const float t = static_cast<float>(i) / kMoveFrames;
            const Vector2 at = from + (to - from) * t;
            Mirel::Host::DeliverFingerEvent(0, TouchPhase::Moved, at.x, ViewY(at.y));
            Frame();
        }
        Mirel::Host::DeliverFingerEvent(0, TouchPhase::Ended, to.x, ViewY(to.y));
        for (int i = 0; i < 3; ++i)
            Frame();
    }

    // Two short taps at the screen point, 0.1 s apart, and the frames after them.
    void DoubleTap(Vector2 at)
    {
        using Mirel::Host::TouchPhase;
        for (int tap = 0; tap < 2; ++tap)
        {
            Mirel::Host::DeliverFingerEvent(0, TouchPhase::Began, at.x, ViewY(at.y));
            Frame();
            Mirel::Host::DeliverFingerEvent(0, TouchPhase::Ended, at.x, ViewY(at.y));
            for (int i = 0; i < 3; ++i)
                Frame();
        }
        for (int i = 0; i < 3; ++i)
            Frame();
    }

    Game::RunResult Drive(double seconds)
    {
        Ref<FullThrottle> driver(SR::New<FullThrottle>());
        Ref<Game::VehicleRegistry> vehicles = FindOne<Game::VehicleRegistry>();
        m_Machine->SetState(Game::LevelState::Driving);
        for (int frame = 0; frame < int(seconds * kCaptureRate) && !m_Evaluator->HasResult(); ++frame)
        {
            HoldThrottle(vehicles, driver);
            Frame();
            // The evaluation's delay runs on unscaled time, which is real time even under a capture
            // rate: while it runs, frames are paced at the capture rate in real time too.
            if (m_Evaluator->isEvaluating && !m_Evaluator->HasResult())
                std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kCaptureRate));
        }
        return m_Evaluator->result;
    }

    LogCapture m_Log;
    Ref<Game::BuildingController> m_Controller;
    Ref<Game::BuildingInput> m_Input;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::ScoreEvaluator> m_Evaluator;
};

TEST_F(TouchBuilding, TheTrussDrawnByOneFingerIsTheBridgePlacedThroughTheControllerAndIsWon)
{
    ASSERT_NO_FATAL_FAILURE(Boot());
    if (!m_HostStarted)
        return;
    ASSERT_FALSE(ClassicGestures::ZavodeRereriva::get_Instance().IsNull()) << m_Log.Text();
    ASSERT_NO_FATAL_FAILURE(EnterTestGap());

    for (const Segment& s : kTruss)
    {
        const int32_t before = m_Controller->GetBuiltLinkCount();
        DrawLink(s);
        EXPECT_EQ(m_Controller->GetBuiltLinkCount(), before + 1)
            << s.ax << "," << s.ay << " - " << s.bx << "," << s.by << "\n" << m_Log.Text();
        EXPECT_FALSE(m_Input->IsBuilding());
    }
    const std::string touched = BridgeBytes(m_Controller->GetBridgeModel());
    const int32_t touchedCost = m_Controller->ComputeBuiltCost(nullptr);
    ASSERT_FALSE(touched.empty());

    // A drag from empty ground pans the camera by the drag, once (the kit's own one-finger drag is
    // off in the start scene's gesture source, so the camera hears of it only from the touch
    // input): the view moves against the finger by about the finger's travel, its inertia and
    // region being the camera's own.
    {
        const Vector2 before = Game::GridMath::GridToScreen(2.0f, 0.0f);
        const Vector2 from = Game::GridMath::GridToScreen(2.0f, 5.0f);
        const Vector2 to = from + Vector2{-60.0f, 0.0f};
        using Mirel::Host::TouchPhase;
        Mirel::Host::DeliverFingerEvent(0, TouchPhase::Began, from.x, ViewY(from.y));
        Frame();
        for (int i = 1; i <= 10; ++i)
        {
            const Vector2 at = from + (to - from) * (static_cast<float>(i) / 10.0f);
            Mirel::Host::DeliverFingerEvent(0, TouchPhase::Moved, at.x, ViewY(at.y));
            Frame();
        }
        Mirel::Host::DeliverFingerEvent(0, TouchPhase::Ended, to.x, ViewY(to.y));
        for (int i = 0; i < 3; ++i)
            Frame();
        const Vector2 after = Game::GridMath::GridToScreen(2.0f, 0.0f);
        EXPECT_GT(after.x - before.x, 30.0f);
        EXPECT_LT(after.x - before.x, 90.0f);
        EXPECT_NEAR(after.y - before.y, 0.0f, 1.0f);
        EXPECT_EQ(m_Controller->GetBuiltLinkCount(), int32_t(kTruss.size()));
    }

    const Game::RunResult result = Drive(20.0);
    EXPECT_EQ(result, Game::RunResult::Won) << m_Log.Text();

    // The same links on a fresh load, as a finished drag places them: role left to the rules,
    // undo recorded.
    ASSERT_NO_FATAL_FAILURE(EnterTestGap());
    for (const Segment& s : kTruss)
        m_Controller->PlaceLink(Game::PartMaterial::Basic, Game::LinkRole::Unset, false, true, false, false,
                                Vector2{s.ax, s.ay}, Vector2{s.bx, s.by});
    Frame();
    EXPECT_EQ(HexBytes(touched), HexBytes(BridgeBytes(m_Controller->GetBridgeModel())));
    EXPECT_EQ(touchedCost, m_Controller->ComputeBuiltCost(nullptr));
    EXPECT_EQ(touchedCost, 1950);
}

// The player at the controls instead of the golden runs' driver: TestGap's input settings given the
// driving controls and their drive-only scheme as the source of kind 0, and a drive button (its
// press bridge and drive button on a canvas button under the event system's graphic raycasts) in
// the middle of the screen. One finger put down on the button through the shell's touch table as
// driving starts and held there drives the cars over the truss through the controls, the scheme
// and each car's input relay: the run is won.
TEST_F(TouchBuilding, TestGapDrivenByAFingerHeldOnTheDriveButtonIsWon)
{
    ASSERT_NO_FATAL_FAILURE(Boot());
    if (!m_HostStarted)
        return;
    ASSERT_NO_FATAL_FAILURE(EnterTestGap());
    PlaceSegments(m_Controller, kTruss, m_Log);
    Frame();

    Ref<Game::InputSettingsHolder> settings = FindOne<Game::InputSettingsHolder>();
    ASSERT_FALSE(settings.IsNull());
    Ref<ME::GameObject> level = settings->get_gameObject();
    Ref<Game::VehicleControlInput> controls = level->AddComponent<Game::VehicleControlInput>();
    controls->isSingleton = true;
    Ref<Game::DriveOnlyScheme> scheme = level->AddComponent<Game::DriveOnlyScheme>();
    (*settings->inputSources)[0] = Ref<ME::MonoBehaviour>(scheme.Get());
    settings->inputKind = 0;

    const auto makeRect = [](const char* name) {
        ::GameObject& object = CreateGameObject(name, "RectTransform", nullptr, nullptr);
        return Ref<ME::RectTransform>::FromObject(ObjectToScriptingObject(&object.GetTransform()));
    };
    ::GameObject& events = CreateGameObject("EventSystem", "Transform", nullptr, nullptr);
    Ref<ME::GameObject>::FromObject(ObjectToScriptingObject(&events))->AddComponent<ME::EventSystems::EventSystem>();
    Ref<ME::RectTransform> canvas = makeRect("DriveCanvas");
    // Under the level's object, where the button finds the controls and the level's state.
    canvas->SetParent(level->get_transform(), false);
    Ref<ME::Component> overlay = canvas->get_gameObject()->AddComponent(SR::TypeOf<ME::Canvas>());
    static_cast<::UI::Canvas*>(FindObjectInInstanceIDMap(overlay->EngineObjectGetInstanceID()))
        ->SetRenderMode(::UI::Canvas::kScreenSpaceOverlay);
    canvas->get_gameObject()->AddComponent<ME::UI::GraphicRaycaster>();
    Ref<ME::RectTransform> buttonRect = makeRect("DriveButton");
    buttonRect->SetParent(Ref<ME::Transform>(canvas.Get()), false);
    buttonRect->set_sizeDelta(Vector2{200.0f, 200.0f});
    Ref<ME::GameObject> button = buttonRect->get_gameObject();
    button->AddComponent(SR::TypeOf<ME::CanvasRenderer>());
    button->AddComponent<ME::UI::Image>();
    button->AddComponent<ME::UI::Button>();
    Ref<Game::DriveHoldButton> hold = button->AddComponent<Game::DriveHoldButton>();
    Ref<Game::GesturePressBridge> bridge = button->AddComponent<Game::GesturePressBridge>();
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(hold->controls.Get(), controls.Get()) << m_Log.Text();
    ASSERT_FALSE(bridge->control.IsNull());

    m_Machine->SetState(Game::LevelState::Driving);
    Frame();
    const Vector2 centre{static_cast<float>(ME::Screen::get_width()) / 2.0f,
                         static_cast<float>(ME::Screen::get_height()) / 2.0f};
    Mirel::Host::DeliverFingerEvent(0, Mirel::Host::TouchPhase::Began, centre.x, ViewY(centre.y));
    Frame();
    EXPECT_EQ(bridge->trackedFinger, 0) << m_Log.Text();
    EXPECT_TRUE(controls->forwardControl->pressed);

    Ref<Game::VehicleRegistry> vehicles = FindOne<Game::VehicleRegistry>();
    float fullest = 0.0f;
    for (int frame = 0; frame < 20 * kCaptureRate && !m_Evaluator->HasResult(); ++frame)
    {
        Frame();
        fullest = std::max(fullest, controls->get_driveAxis());
        if (m_Evaluator->isEvaluating && !m_Evaluator->HasResult())
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kCaptureRate));
    }
    EXPECT_EQ(fullest, 1.0f);
    ASSERT_GT(vehicles->VehicleCount(), 0);
    Ref<Game::VehicleInputRelay> relay = (*vehicles->vehicles)[0]->GetComponent<Game::VehicleInputRelay>();
    ASSERT_FALSE(relay.IsNull());
    EXPECT_EQ(relay->source.GetObject(), scheme.GetObject());
    EXPECT_EQ(m_Evaluator->result, Game::RunResult::Won) << m_Log.Text();
    Mirel::Host::DeliverFingerEvent(0, Mirel::Host::TouchPhase::Ended, centre.x, ViewY(centre.y));
    Frame();
    EXPECT_FALSE(controls->forwardControl->pressed);
}

// A support drawn by touch onto a built joint (its preview closes onto two built joints, so the
// connect marker shows), then a double tap near the far end of the long deck: the joint there goes
// with both its decks, as a double tap on a fresh bridge removes it.
TEST_F(TouchBuilding, ADoubleTapAfterADrawnLinkRemovesThePartUnderIt)
{
    ASSERT_NO_FATAL_FAILURE(Boot());
    if (!m_HostStarted)
        return;
    ASSERT_NO_FATAL_FAILURE(EnterTestGap());
    for (const Segment& s : kTruss)
        if (s.role == Game::LinkRole::Deck)
            m_Controller->PlaceLink(Game::PartMaterial::Basic, Game::LinkRole::Deck, false, true, true, false,
                                    Vector2{s.ax, s.ay}, Vector2{s.bx, s.by});
    Frame();
    DrawLink(kTruss[3]);
    ASSERT_EQ(m_Controller->GetBuiltLinkCount(), 4) << m_Log.Text();
    ASSERT_FALSE(m_Input->IsBuilding());

    DoubleTap(Game::GridMath::GridToScreen(3.5f, 0.0f));
    EXPECT_TRUE(m_Controller->FindJointAt(4.0f, 0.0f).IsNull()) << m_Log.Text();
    EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 2);
    EXPECT_FALSE(m_Controller->FindLinkBetween(Vector2{0.0f, -2.0f}, Vector2{1.0f, 0.0f}).IsNull());
}

// The frame the shell captures after the next frame's rendering, read back from its PNG file; an
// empty image when none was written or it does not decode.
struct CapturedFrame : test::DecodedFrame
{
    // The pixel under a point of the main camera's screen (pixels from the bottom left); null
    // outside the frame.
    const uint8_t* AtScreenPoint(const ME::Vector3& point) const
    {
        const int32_t x = int32_t(point.x), y = int32_t(point.y);
        if (point.z <= 0.0f || x < 0 || y < 0 || x >= width || y >= height)
            return nullptr;
        return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    }
};

CapturedFrame ReadCapturedFrame(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CapturedFrame frame;
    static_cast<test::DecodedFrame&>(frame) = test::DecodePngFrame(bytes.data(), bytes.size());
    return frame;
}

// TestGap in Building, captured headless after one frame's rendering: the frame is the screen's
// size, and above the level (a row near the top of the view, where the camera sees no object and
// the building screen has no control) it is the camera's sky clear colour (0.5, 0.7, 0.9).
TEST_F(TouchBuilding, TestGapCapturedHeadlessShowsItsSkyWhereNoObjectIs)
{
    ASSERT_NO_FATAL_FAILURE(Boot());
    if (!m_HostStarted)
        return;
    ASSERT_NO_FATAL_FAILURE(EnterTestGap());

    const std::string path = (std::filesystem::temp_directory_path() / "TestGapFrame.png").string();
    std::filesystem::remove(path);
    // The fixture fires the display link itself, so the host's frame count stays where it is: the
    // next frame is the one after it.
    HostRequestFrameCapture(Mirel::Host::GetFrameCount() + 1, path.c_str());
    Frame();
    ASSERT_EQ(HostGetFrameCaptureState(), FrameCaptureState::Written) << m_Log.Text();
    const CapturedFrame frame = ReadCapturedFrame(path);
    std::filesystem::remove(path);
    ASSERT_EQ(frame.width, ME::Screen::get_width());
    ASSERT_EQ(frame.height, ME::Screen::get_height());

    const uint8_t sky[3] = {128, 179, 230};
    const int32_t y = frame.height / 5;
    for (int32_t x : {0, frame.width / 4, frame.width / 2, frame.width - 1})
    {
        const uint8_t* pixel = frame.At(x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], sky[c], 1) << "pixel (" << x << ", " << y << ") channel " << c;
    }
}

// A run that asks for a frame before the engine starts, as the player's "-captureFrame" does, moves
// game time on by one display refresh (1/60 s) a frame from its first frame, even when frames come
// late by the wall clock; a run that asks for none keeps the clock on real time.
TEST_F(TouchBuilding, ACaptureAskedForAtStartStepsTimeByOneRefreshAFrameFromTheFirst)
{
    const std::string path = (std::filesystem::temp_directory_path() / "TouchBuildingStartCapture.png").string();
    // A frame this run never reaches: the fixture fires the display link itself, and the host's
    // frame count stays where it is.
    HostRequestFrameCapture(Mirel::Host::GetFrameCount() + 1000000, path.c_str());
    Launch();
    if (!m_HostStarted)
    {
        HostRequestFrameCapture(0, nullptr);
        return;
    }
    TimeManager* time = GetTimeManager();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetCaptureFramerate(), 60);
    ASSERT_GT(time->GetFrameCount(), 0);
    const double step = double(1.0f / 60.0f);
    for (int i = 0; i < 5; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        Frame();
        EXPECT_FLOAT_EQ(float(time->GetDynamicTime().time), float(time->GetFrameCount() * step))
            << "frame " << time->GetFrameCount();
        EXPECT_FLOAT_EQ(time->GetDynamicTime().deltaTime, 1.0f / 60.0f);
    }
    HostRequestFrameCapture(0, nullptr);
    EXPECT_EQ(HostGetFrameCaptureState(), FrameCaptureState::None);
}

// TestGapTruss entered from the menu up to its preset. When held, the preset is disabled until the
// level is in Building with the player's bridge in place; then the frames run until it is done.
void EnterTestGapTruss(TouchBuilding& test, bool hold, Ref<Game::BridgePreset>& preset)
{
    LevelServices level;
    ASSERT_NO_FATAL_FAILURE(LoadLevelScene(test.Step(), "TestGapTruss", level, test.Log()));
    preset = FindOne<Game::BridgePreset>();
    ASSERT_FALSE(preset.IsNull());
    ASSERT_FALSE(preset->get_IsDone());
    if (hold)
    {
        preset->set_enabled(false);
        Ref<Game::LevelStateMachine> machine = FindOne<Game::LevelStateMachine>();
        Ref<Game::Persistence::BridgeAutoLoader> bridgeLoader = FindOne<Game::Persistence::BridgeAutoLoader>();
        ASSERT_TRUE(test.RunFramesUntil(30, [&] {
            return machine->GetState() == int32_t(Game::LevelState::Building) && !bridgeLoader->get_IsLoadPending();
        })) << test.LogText();
        test.RunFramesUntil(1, [] { return false; });
        ASSERT_FALSE(preset->get_IsDone());
    }
}

void RunUntilPresetDone(TouchBuilding& test, const Ref<Game::BridgePreset>& preset)
{
    ASSERT_TRUE(test.RunFramesUntil(30, [&] { return preset->get_IsDone(); })) << test.LogText();
    test.RunFramesUntil(1, [] { return false; });
}

// TestGapTruss: once the level is in Building its preset has put the golden truss into the
// building area through the controller, over the player's own bridge, part for part the bridge
// its bytes hold, and started the run.
TEST_F(TouchBuilding, TestGapTrussStartsWithTheTrussInPlace)
{
    ASSERT_NO_FATAL_FAILURE(Boot());
    if (!m_HostStarted)
        return;
    Ref<Game::BridgePreset> preset;
    ASSERT_NO_FATAL_FAILURE(EnterTestGapTruss(*this, false, preset));
    ASSERT_NO_FATAL_FAILURE(RunUntilPresetDone(*this, preset));

    m_Controller = FindOne<Game::BuildingController>();
    ASSERT_FALSE(m_Controller.IsNull());
    EXPECT_EQ(m_Controller->GetLinks(false)->Count(), int32_t(kTruss.size()));
    Ref<Game::Persistence::BridgeRecord> presetBridge;
    ASSERT_TRUE(Game::ModelBytesHelper::FromBytes(preset->bytes, presetBridge));
    Ref<Game::Persistence::BridgeRecord> held = m_Controller->BuildBridgeModel();
    EXPECT_TRUE(Game::PartRecordComparer::ContainsAllParts(held, presetBridge) &&
                Game::PartRecordComparer::ContainsAllParts(presetBridge, held));
    EXPECT_EQ(m_Controller->ComputeBuiltCost(nullptr), 1950);
    EXPECT_EQ(m_Log.Text().find(Game::BridgePreset::kUnreadableBytes), std::string::npos) << m_Log.Text();
    // The preset drives: the run has started at its capture frame rate of 60.
    EXPECT_EQ(FindOne<Game::LevelStateMachine>()->GetState(), int32_t(Game::LevelState::Driving));
    EXPECT_EQ(GetTimeManager()->GetCaptureFramerate(), 60);
}

// TestGapTruss driven until its first car reaches the near anchor (the drive camera follows it
// close up, so the gap is in view only then), captured headless after one frame's rendering: at
// the projected centres of the middle deck link, the first car's body and one of its wheels, and
// on the near face of the ground beyond the gap, the frame is not the sky (the forward pass drew
// them); in the gap under the deck it is.
TEST_F(TouchBuilding, TestGapTrussCapturedWhileDrivingShowsTheBridgeCarAndGround)
{
    ASSERT_NO_FATAL_FAILURE(Boot());
    if (!m_HostStarted)
        return;
    Ref<Game::BridgePreset> preset;
    ASSERT_NO_FATAL_FAILURE(EnterTestGapTruss(*this, false, preset));
    ASSERT_NO_FATAL_FAILURE(RunUntilPresetDone(*this, preset));
    m_Machine = FindOne<Game::LevelStateMachine>();
    ASSERT_FALSE(m_Machine.IsNull());
    m_Machine->SetState(Game::LevelState::Driving);
    ASSERT_TRUE(FramesUntil(30, [] { return !FindOne<Game::VehicleBody>().IsNull(); })) << m_Log.Text();
    ASSERT_TRUE(FramesUntil(600, [] {
        Ref<Game::VehicleBody> car = FindOne<Game::VehicleBody>();
        return IsAlive(car.Get()) && car->get_transform()->get_position().x < 1.0f;
    })) << m_Log.Text();

    const std::string path = (std::filesystem::temp_directory_path() / "TestGapTrussFrame.png").string();
    std::filesystem::remove(path);
    HostRequestFrameCapture(Mirel::Host::GetFrameCount() + 1, path.c_str());
    Frame();
    ASSERT_EQ(HostGetFrameCaptureState(), FrameCaptureState::Written) << m_Log.Text();
    const CapturedFrame frame = ReadCapturedFrame(path);
    std::filesystem::remove(path);
    ASSERT_GT(frame.width, 0);

    Ref<ME::Camera> camera = ME::Camera::get_main();
    ASSERT_FALSE(camera.IsNull());
    // Each sample with the channel its material colour leads with (-1: none), so a lit coloured
    // material is told from black.
    struct Seen
    {
        const char* what;
        ME::Vector3 world;
        int leading;
    };
    const Seen seen[] = {
        {"middle deck link", Game::GridMath::GridToWorld(2.5f, 0.0f), -1},
        {"car body", FindOne<Game::VehicleBody>()->get_transform()->get_position(), 0},
        {"wheel", FindOne<Game::VehicleWheel>()->get_transform()->get_position(), -1},
        {"ground beyond the gap", ME::Vector3{-16.0f, -2.0f, -5.0f}, 1},
    };
    const int sky[3] = {128, 179, 230};
    for (const Seen& s : seen)
    {
        const ME::Vector3 screen = camera->WorldToScreenPoint(s.world);
        const uint8_t* pixel = frame.AtScreenPoint(screen);
        ASSERT_NE(pixel, nullptr) << s.what << " is outside the frame at " << screen.x << ", " << screen.y;
        int difference = 0;
        for (int c = 0; c < 3; ++c)
            difference = std::max(difference, std::abs(int(pixel[c]) - sky[c]));
        EXPECT_GT(difference, 8) << s.what << " at " << screen.x << ", " << screen.y << " is the sky";
        if (s.leading < 0)
            continue;
        EXPECT_GT(int(pixel[s.leading]), 30) << s.what << " is dark";
        for (int c = 0; c < 3; ++c)
        {
            if (c == s.leading)
                continue;
            EXPECT_GT(int(pixel[s.leading]), int(pixel[c]) + 15) << s.what << " channel " << c;
        }
    }
    // Under the middle deck, in the gap, the sky shows through.
    const ME::Vector3 gap = camera->WorldToScreenPoint(Game::GridMath::GridToWorld(3.0f, -1.5f));
    const uint8_t* pixel = frame.AtScreenPoint(gap);
    ASSERT_NE(pixel, nullptr);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], sky[c], 1) << "the gap at " << gap.x << ", " << gap.y << " channel " << c;
}

// --- The player on TestGapTruss ---

// The player itself (headless, and in a window under a virtual X server when there is one) started
// on TestGapTruss, whose preset drives, with frame 60 captured. It exits 0, and at the projected
// centres of the middle deck link, the first car's body and one of its wheels its frame is not the
// sky. The centres come from the same start run here, over the shell in this process at the same
// screen size: once the run drives, every frame moves the game on by 1/60 s, so the player's frame
// is the image of one of this run's frames (which one depends on how fast the start went), and
// that frame's camera and objects give the centres.
constexpr int32_t kPlayerWidth = 960;
constexpr int32_t kPlayerHeight = 540;
constexpr int kPlayerCaptureFrame = 60;

// The player run on TestGapTruss: its exit status, its output, and its frame 60 (empty when none).
struct PlayerRun
{
    int status = -1;
    std::string log;
    CapturedFrame frame;
};

PlayerRun RunPlayerOnTestGapTruss(bool windowed, const std::filesystem::path& folder)
{
    PlayerRun run;
    const std::filesystem::path png = folder / (windowed ? "window.png" : "headless.png");
    const std::filesystem::path out = folder / (windowed ? "window.txt" : "headless.txt");
    std::ofstream(folder / "screen.txt") << "screen " << kPlayerWidth << " " << kPlayerHeight << " 1\n";
    std::filesystem::remove_all(folder / "UserData");
    const std::string options = " -frameLimit " + std::to_string(kPlayerCaptureFrame + 2) +
                                " -firstScene TestGapTruss -captureFrame " + std::to_string(kPlayerCaptureFrame) +
                                " -captureFile '" + png.string() + "'";
    const std::string player = std::string("'") + MIREL_PLAYER + "'";
    const std::string command =
        "XDG_DATA_HOME='" + (folder / "UserData").string() + "' timeout -k 5 60 " +
        (windowed ? "env -u WAYLAND_DISPLAY xvfb-run -a " + player
                  : player + " -batchmode -hostScript '" + (folder / "screen.txt").string() + "'") +
        options + " > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out, std::ios::binary);
    run.log.assign(std::istreambuf_iterator<char>(in), {});
    run.frame = ReadCapturedFrame(png.string());
    return run;
}

// Pixels whose colour differs between two frames of one size; every pixel when the sizes differ.
int64_t DifferingPixels(const CapturedFrame& a, const CapturedFrame& b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return std::numeric_limits<int64_t>::max();
    int64_t differing = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        differing += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    return differing;
}

// One frame of the run here: its image and the three centres on its screen.
struct ReferenceFrame
{
    CapturedFrame image;
    ME::Vector3 centres[3];
};

class PlayerOnTestGapTruss : public TouchBuilding
{
protected:
    void SetUp() override
    {
        TouchBuilding::SetUp();
        m_ScreenScript.screenWidth = float(kPlayerWidth);
        m_ScreenScript.screenHeight = float(kPlayerHeight);
        m_ScreenScript.screenScale = 1.0f;
        m_Script = &m_ScreenScript;
    }
    void TearDown() override
    {
        Game::Levels::GameStartup::SetFirstScene(nullptr);
        TouchBuilding::TearDown();
    }

    Mirel::Host::HostScript m_ScreenScript;
};

// Headless and windowed, each a test (and a unit) of its own.
class PlayerOnTestGapTrussIn : public PlayerOnTestGapTruss, public testing::WithParamInterface<bool>
{
};

TEST_P(PlayerOnTestGapTrussIn, ExitsAndShowsTheDeckCarAndWheelAtFrame60)
{
    std::string folder = (std::filesystem::temp_directory_path() / "PlayerTestGapTrussXXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    struct Removal
    {
        std::string path;
        ~Removal()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removal{folder};

    // The start run here, every frame with cars kept with its centres.
    Game::Levels::GameStartup::SetFirstScene("TestGapTruss");
    Launch();
    if (!m_HostStarted)
        return;
    // No capture was asked for before the start: the clock here is on real time until the preset
    // drives.
    EXPECT_EQ(GetTimeManager()->GetCaptureFramerate(), 0);
    ASSERT_TRUE(OpenTestAssembly());
    std::vector<ReferenceFrame> reference;
    const std::string path = (std::filesystem::path(folder) / "here.png").string();
    for (int frame = 0; frame < 3 * kPlayerCaptureFrame; ++frame)
    {
        HostRequestFrameCapture(Mirel::Host::GetFrameCount() + 1, path.c_str());
        Frame();
        ASSERT_EQ(HostGetFrameCaptureState(), FrameCaptureState::Written) << m_Log.Text();
        Ref<Game::VehicleRegistry> vehicles = FindOne<Game::VehicleRegistry>();
        if (vehicles.IsNull() || vehicles->vehicles->Count() == 0)
            continue;
        ReferenceFrame kept;
        kept.image = ReadCapturedFrame(path);
        Ref<ME::Camera> camera = ME::Camera::get_main();
        ASSERT_FALSE(camera.IsNull());
        // The first car of the spawn and its first wheel.
        Ref<Game::VehicleBody> car = (*vehicles->vehicles)[0];
        ASSERT_FALSE(car->wheels.IsNull() || car->wheels->Count() == 0);
        const ME::Vector3 world[3] = {Game::GridMath::GridToWorld(2.5f, 0.0f), car->get_transform()->get_position(),
                                      (*car->wheels)[0]->get_transform()->get_position()};
        for (int i = 0; i < 3; ++i)
            kept.centres[i] = camera->WorldToScreenPoint(world[i]);
        reference.push_back(std::move(kept));
    }
    ASSERT_FALSE(reference.empty()) << "the run here never drove\n" << m_Log.Text();

    const char* const names[3] = {"middle deck link", "car body", "wheel"};
    const int sky[3] = {128, 179, 230};
    const bool windowed = GetParam();
    SCOPED_TRACE(windowed ? "windowed" : "headless");
    const PlayerRun run = RunPlayerOnTestGapTruss(windowed, folder);
    if (!windowed && run.log.find("no host graphics") != std::string::npos)
        GTEST_SKIP() << "EGL surfaceless is unavailable";
    if (windowed && run.log.find("Mirel player: windowed") == std::string::npos)
        GTEST_SKIP() << "the virtual X server gave no usable window";
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(run.frame.width, kPlayerWidth) << run.log;
    ASSERT_EQ(run.frame.height, kPlayerHeight);
    // The frame here that the player's frame is.
    size_t nearest = 0;
    int64_t fewest = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < reference.size(); ++i)
        if (const int64_t differing = DifferingPixels(reference[i].image, run.frame); differing < fewest)
        {
            fewest = differing;
            nearest = i;
        }
    std::printf("the player's frame %d (%s) is frame %zu of the cars here, %lld pixels differ\n", kPlayerCaptureFrame,
                windowed ? "windowed" : "headless", nearest, static_cast<long long>(fewest));
    ASSERT_LT(fewest, int64_t(kPlayerWidth) * kPlayerHeight / 1000)
        << "no frame of the run here shows what the player's frame 60 shows";
    for (int i = 0; i < 3; ++i)
    {
        const ME::Vector3& screen = reference[nearest].centres[i];
        const uint8_t* pixel = run.frame.AtScreenPoint(screen);
        ASSERT_NE(pixel, nullptr) << names[i] << " is outside the frame at " << screen.x << ", " << screen.y;
        int difference = 0;
        for (int c = 0; c < 3; ++c)
            difference = std::max(difference, std::abs(int(pixel[c]) - sky[c]));
        EXPECT_GT(difference, 8) << names[i] << " at " << screen.x << ", " << screen.y << " is the sky";
    }
}

INSTANTIATE_TEST_SUITE_P(PlayerOnTestGapTruss, PlayerOnTestGapTrussIn, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Windowed" : "Headless"; });

// --- The player on TestGap, driven by a host script ---

// The player headless on TestGap with its default bridge, its fingers written in a host script
// whose ticks are sixtieths of a second: a double tap on the long deck near its joint at (4, 0)
// removes a part, alone and after a support drawn from (0, -2) to (1, 0) by a half-second drag,
// a second before the taps. (The player's run goes through ticks much faster than they are long;
// the game's time must keep to them, or a tap comes within the double-tap time of the drag's finger
// down, pairs with it, and the double tap misses.) The build and removal sounds the log names count
// the parts built and removed. The screen points come from the same level here, at the same size.
class PlayerOnTestGap : public PlayerOnTestGapTruss
{
};

struct ScriptedTouchRun
{
    int status = -1;
    std::string log;
};

ScriptedTouchRun RunPlayerOnTestGap(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& script, int frames)
{
    const std::filesystem::path file = folder / (name + ".txt");
    const std::filesystem::path out = folder / (name + ".log");
    std::ofstream(file) << script;
    std::filesystem::remove_all(folder / "UserData");
    const std::string command = "XDG_DATA_HOME='" + (folder / "UserData").string() + "' timeout -k 5 60 '" +
                                MIREL_PLAYER + "' -batchmode -firstScene TestGap -hostScript '" + file.string() +
                                "' -frameLimit " + std::to_string(frames) + " > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ScriptedTouchRun run;
    run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out, std::ios::binary);
    run.log.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

// The lines of the test level's log of the sounds played that name the sound.
int CountPlayed(const std::string& log, const char* sound)
{
    const std::string line = std::string("AudioPlayLog: play ") + sound + " at dsp ";
    int count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size()))
        ++count;
    return count;
}

TEST_F(PlayerOnTestGap, ADoubleTapRemovesAPartAloneAndAfterADrawnSupport)
{
    std::string folder = (std::filesystem::temp_directory_path() / "PlayerTestGapXXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    struct Removal
    {
        std::string path;
        ~Removal()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removal{folder};

    ASSERT_NO_FATAL_FAILURE(Boot());
    if (!m_HostStarted)
        return;
    ASSERT_NO_FATAL_FAILURE(EnterTestGap());
    // Script points: from the top left, one pixel each.
    const auto point = [](Vector2 pixel) {
        return std::to_string(pixel.x) + " " + std::to_string(ViewY(pixel.y));
    };
    const Vector2 from = Game::GridMath::GridToScreen(0.0f, -2.0f);
    Vector2 to = Game::GridMath::GridToScreen(1.0f, 0.0f);
    to.y -= Game::BuildingTouchInput::FingerOffset();
    const std::string tap = point(Game::GridMath::GridToScreen(3.5f, 0.0f));

    constexpr int kDragStart = 120;
    constexpr int kDragTicks = 30;
    std::string drag = std::to_string(kDragStart) + " touch 0 began " + point(from) + "\n";
    for (int i = 1; i <= kDragTicks; ++i)
        drag += std::to_string(kDragStart + i) + " touch 0 moved " +
                point(from + (to - from) * (static_cast<float>(i) / kDragTicks)) + "\n";
    drag += std::to_string(kDragStart + kDragTicks + 1) + " touch 0 ended " + point(to) + "\n";
    // Two taps 0.1 s apart, a second after the drag's finger went down.
    constexpr int kTap = kDragStart + 60;
    std::string taps;
    for (int t : {kTap, kTap + 6})
        taps += std::to_string(t) + " touch 0 began " + tap + "\n" + std::to_string(t + 1) + " touch 0 ended " + tap + "\n";

    struct Case
    {
        const char* name;
        bool drawn;
        int built;
    };
    const Case cases[] = {{"alone", false, 0}, {"afterDrawnSupport", true, 1}};
    const std::string screen = "screen " + std::to_string(kPlayerWidth) + " " + std::to_string(kPlayerHeight) + " 1\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScriptedTouchRun run = RunPlayerOnTestGap(folder, c.name, screen + (c.drawn ? drag : "") + taps, kTap + 40);
        if (run.log.find("no host graphics") != std::string::npos)
            GTEST_SKIP() << "EGL surfaceless is unavailable";
        ASSERT_EQ(run.status, 0) << run.log;
        EXPECT_EQ(CountPlayed(run.log, Game::BuildingInput::kBuildSound), c.built) << run.log;
        EXPECT_EQ(CountPlayed(run.log, Game::BuildingInput::kDeleteSound), 1) << run.log;
        EXPECT_EQ(run.log.find("Exception"), std::string::npos) << run.log;
    }
}

// Preset bytes that are empty or cut short load nothing: the player's bridge stays as it was, and
// one warning says so.
class TouchBuildingDamagedPreset : public TouchBuilding, public testing::WithParamInterface<int32_t>
{
};

TEST_P(TouchBuildingDamagedPreset, KeepsThePlayersBridge)
{
    ASSERT_NO_FATAL_FAILURE(Boot());
    if (!m_HostStarted)
        return;
    Ref<Game::BridgePreset> preset;
    ASSERT_NO_FATAL_FAILURE(EnterTestGapTruss(*this, true, preset));
    m_Controller = FindOne<Game::BuildingController>();
    ASSERT_FALSE(m_Controller.IsNull());
    const std::string before = BridgeBytes(m_Controller->BuildBridgeModel());
    ASSERT_FALSE(before.empty());

    const int32_t length = GetParam();
    Ref<Game::ModelBytesHelper::ByteArray> cut = Game::ModelBytesHelper::ByteArray::New(length);
    for (int32_t i = 0; i < length; ++i)
        (*cut)[i] = (*preset->bytes)[i];
    preset->bytes = cut;
    preset->set_enabled(true);
    ASSERT_NO_FATAL_FAILURE(RunUntilPresetDone(*this, preset));

    EXPECT_EQ(HexBytes(BridgeBytes(m_Controller->BuildBridgeModel())), HexBytes(before));
    const std::string log = m_Log.Text();
    const size_t first = log.find(Game::BridgePreset::kUnreadableBytes);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(Game::BridgePreset::kUnreadableBytes, first + 1), std::string::npos) << log;
    // Nothing loaded, no run started.
    EXPECT_EQ(FindOne<Game::LevelStateMachine>()->GetState(), int32_t(Game::LevelState::Building));
}

// Empty, and cut inside the bridge file's header.
INSTANTIATE_TEST_SUITE_P(Lengths, TouchBuildingDamagedPreset, testing::Values(0, 12));

} // namespace
