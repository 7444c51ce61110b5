/*
 * Steps the vehicle's driving controls by hand and checks the axes, the press events and the
 * scripts that feed or read them. Buttons, keys and analogue values hold a control; UpdateBy turns
 * what is held into ramps and the ramps into a drive and a tilt axis, which the control schemes
 * then hand to the vehicle. The shared fixture brings up a level in its Building state and
 * disables the controls component, so the axes move only when a test calls UpdateBy. The button
 * fixture adds a table of fingers and a raycaster with scripted hits, and follows a press from a
 * finger to the forward control.
 */
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/Input/GesturePressBridge.h"
#include "Game/Vehicles/Controls/DriveHoldButton.h"
#include "Game/Vehicles/Controls/LevelDriveHold.h"
#include "Game/Vehicles/Controls/VehicleControlInput.h"
#include "Game/Vehicles/Controls/VehicleControlSchemes.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Kits/Gestures/Classic/ZavodeRereriva.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/Input/KeyCode.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/EventSystem/EventSystem.h"
#include "ScriptAPI/UI/EventSystem/Raycaster.h"
#include "Tests/Game/Levels/LevelTestScripts.h"
#include "Tests/Game/Presentation/CameraTestScene.h"
#include "Tests/Game/Presentation/CameraTestScripts.h"
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace camera_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace ES = MirelEngine::EventSystems;
using classic_gesture_test::Table;
using ClassicGestures::FingerPhase;
using Game::LevelState;
using Game::VehicleControlInput;

// At this frame length a held control's ramp gains 3 * 0.02 = 0.06 a frame, and a released axis
// falls back by 0.02; the expected values below are built from these two steps.
constexpr float kFrame = 0.02f;

// The UI hits under a screen point are the objects the test's rule names there, first hit first.
class HitRaycaster final : public ES::Raycaster
{
    MIREL_CLASS(HitRaycaster, ES::Raycaster, "VehicleControlTests", "HitRaycaster")

    static std::function<Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>>(ME::Vector2)>& Rule()
    {
        // One rule is shared by all raycasters and outlives the test, so the fixture that uses it
        // clears it on both sides. An empty rule means no hits.
        static std::function<Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>>(ME::Vector2)> rule;
        return rule;
    }

    void Raycast(Ref<ES::PointerEventData> eventData, Ref<ResultList> resultAppendList) override
    {
        if (!Rule())
            return;
        for (const Ref<ME::GameObject>& hit : Rule()(eventData->get_position()))
        {
            ES::RaycastResult result{};
            result.m_GameObject = hit;
            result.module = Ref<ES::Raycaster>(this);
            // The index is the number of results already in the list, so the hits keep the order
            // in which the rule names them.
            result.index = float(resultAppendList->Count());
            resultAppendList->Add(result);
        }
    }
    Ref<ME::Camera> get_eventCamera() override { return nullptr; }
};

// The level's state machine (in Building once frames run) with the driving controls on the level
// object, and the engine's input for the tilt keys.
class VehicleControlTest : public CameraTest
{
protected:
    static void SetUpTestSuite()
    {
        // The script classes have to be registered with the test assembly before a fixture can add
        // them to an object.
        OpenAssemblies("VehicleControlTests.dll", [](SR::AssemblyImage* image) {
            level_test::RegisterLevelTestClasses(image);
            RegisterCameraTestClasses(image);
            classic_gesture_test::RegisterClassicGestureTestClasses(image);
            SR::RegisterClass<HitRaycaster>(image);
        });
    }

    void SetUp() override
    {
        CameraTest::SetUp();
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The input manager is made and registered before any control exists, since the controls
        // read their keys through it.
        SetGlobalManager(kManagerInputManager, m_Input);
        m_Machine = MakeStateMachine();
        m_Controls = AddScript<VehicleControlInput>(m_Level);
        m_Controls->isSingleton = true;
        // The level needs a few frames to reach Building; the assertion below makes sure that
        // every test starts from that state.
        Frames(3);
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building));
        // The tables step the controls by hand, frame by frame.
        m_Controls->set_enabled(false);
        TakeLog();
    }

    // Script references are dropped first and the scene is torn down while the input manager is
    // still registered. Only then is the manager taken out of the table and destroyed, so the
    // table never points at a destroyed object.
    void TearDown() override
    {
        m_Controls = nullptr;
        m_Machine = nullptr;
        CameraTest::TearDown();
        SetGlobalManager(kManagerInputManager, nullptr);
        DestroySingleObject(m_Input);
    }

    // Ends the previous input frame, changes one key and updates, so the change belongs to a new
    // frame. A key stays down until a later call lifts it, which lets two keys be held together.
    void Key(ME::KeyCode key, bool down)
    {
        m_Input->EndFrame();
        m_Input->SetKeyState(static_cast<int>(key), down);
        m_Input->Update();
    }

    InputManager* m_Input = nullptr;
    Ref<Game::LevelStateMachine> m_Machine;
    Ref<VehicleControlInput> m_Controls;
};

// What holds the drive pair for a run of frames, and the drive axis after them.
struct DriveStep
{
    bool forward;
    bool backward;
    float external;
    int frames;
    float expected;
    // Only the long-frame cases give their own value; the others run at the usual frame length.
    float frameTime = kFrame;
};

using VehicleControlInputTest = VehicleControlTest;

TEST_F(VehicleControlInputTest, TheDriveAxisRampsWhileHeldAndFallsBackOnceLetGo)
{
    struct Case
    {
        const char* name;
        std::vector<DriveStep> steps;
    };
    // The steps of a case run on from one another, and the expected value is the axis after a
    // step's last frame. In the first case five frames up give 5 * 0.06 = 0.3, five frames down
    // take off 0.1, and ten more reach 0 and stop there instead of crossing it. Twenty frames up
    // would give 1.2 and are held at 1.
    const Case cases[] = {
        // 3 a second up; on release the ramp drops at once and the axis falls at 1 a second.
        {"press and release",
         {{true, false, 0.0f, 5, 0.3f}, {false, false, 0.0f, 5, 0.2f}, {false, false, 0.0f, 10, 0.0f},
          {false, false, 0.0f, 3, 0.0f}}},
        {"full after a third of a second", {{true, false, 0.0f, 20, 1.0f}}},
        // The negative control wins while both are held; the positive one, which kept rising, takes
        // over at its own ramp's value once the negative is let go.
        {"both held", {{true, true, 0.0f, 5, -0.3f}, {true, false, 0.0f, 1, 0.36f}}},
        {"backward released", {{false, true, 0.0f, 5, -0.3f}, {false, false, 0.0f, 10, -0.1f},
                               {false, false, 0.0f, 5, 0.0f}}},
        // The analogue value holds the control; its size does not scale the axis.
        {"external forward", {{false, false, 0.5f, 5, 0.3f}}},
        {"external backward", {{false, false, -0.01f, 5, -0.3f}}},
        // A frame longer than the whole rise ends at full, never beyond.
        {"one long frame", {{true, false, 0.0f, 1, 1.0f, 0.5f}}},
        {"both over one long frame", {{true, true, 0.0f, 1, -1.0f, 2.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets controls of its own, because ramps and axes carry over from step to step
        // and would leak into the next case.
        Ref<VehicleControlInput> controls = AddScript<VehicleControlInput>(MakeGameObject("Controls"));
        controls->set_enabled(false);
        int frame = 0;
        for (const DriveStep& step : c.steps)
        {
            controls->forwardControl->pressed = step.forward;
            controls->backwardControl->pressed = step.backward;
            // The external value stays until it is set again, so a step with 0 also lets go of
            // what an earlier step held.
            controls->set_externalDrive(step.external);
            for (int i = 0; i < step.frames; ++i, ++frame)
                controls->UpdateBy(step.frameTime);
            // The trace shows the number of frames run so far in the case, which tells which step
            // failed.
            SCOPED_TRACE(frame);
            EXPECT_NEAR(controls->get_driveAxis(), step.expected, 1e-5f);
            // The ramp itself runs from 0 to 1; it is the axis that carries the sign.
            EXPECT_GE(controls->forwardControl->ramp->value, 0.0f);
            EXPECT_LE(controls->forwardControl->ramp->value, 1.0f);
        }
        // No tilt key is down and no tilt control is pressed, so driving must leave the tilt axis
        // at exactly zero.
        EXPECT_EQ(controls->get_tiltAxis(), 0.0f);
    }
}

TEST_F(VehicleControlInputTest, AnAxisSetFromOutsideLastsUntilTheNextUpdateAndNeverExceedsFull)
{
    struct Case
    {
        float set;
        float expected;
    };
    // Nothing held: the next frame falls back by 0.02 from what was set, within [-1, 1].
    const Case cases[] = {{0.5f, 0.48f}, {-0.5f, -0.48f}, {3.0f, 1.0f}, {-3.0f, -1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        m_Controls->set_driveAxis(c.set);
        m_Controls->set_tiltAxis(c.set);
        // The setter stores the value as given, even 3.0. The limit is applied by the next update:
        // 3.0 - 0.02 = 2.98 is cut to 1.
        EXPECT_EQ(m_Controls->get_driveAxis(), c.set);
        m_Controls->UpdateBy(kFrame);
        EXPECT_NEAR(m_Controls->get_driveAxis(), c.expected, 1e-5f);
        EXPECT_NEAR(m_Controls->get_tiltAxis(), c.expected, 1e-5f);
    }
    // A ramp stored beyond full is no more than full either.
    m_Controls->forwardControl->ramp->value = 4.0f;
    m_Controls->forwardControl->pressed = true;
    m_Controls->UpdateBy(kFrame);
    EXPECT_EQ(m_Controls->get_driveAxis(), 1.0f);
}

TEST_F(VehicleControlInputTest, TheTiltPairAnswersToItsKeysAndTheDrivePairToNone)
{
    struct Step
    {
        ME::KeyCode key;
        bool down;
        int frames;
        float tilt;
        float drive;
    };
    // While both keys are down the right one's ramp goes on rising, but the axis follows the left
    // one, at 0.3 after five frames and 0.6 after ten. Letting go of the left key then gives -0.6
    // + 10 * 0.02 = -0.4. The next row repeats the key's state just to run twenty more frames,
    // which bring the axis back to 0.
    const Step steps[] = {
        {ME::KeyCode::RightArrow, true, 5, 0.3f, 0.0f},
        // Both keys: the negative one wins.
        {ME::KeyCode::LeftArrow, true, 5, -0.3f, 0.0f},
        {ME::KeyCode::RightArrow, false, 5, -0.6f, 0.0f},
        {ME::KeyCode::LeftArrow, false, 10, -0.4f, 0.0f},
        {ME::KeyCode::LeftArrow, false, 20, 0.0f, 0.0f},
        // The drive controls have no key: the arrows up and down do nothing.
        {ME::KeyCode::UpArrow, true, 5, 0.0f, 0.0f},
        {ME::KeyCode::DownArrow, true, 5, 0.0f, 0.0f},
    };
    int frame = 0;
    for (const Step& s : steps)
    {
        Key(s.key, s.down);
        for (int i = 0; i < s.frames; ++i, ++frame)
            m_Controls->UpdateBy(kFrame);
        SCOPED_TRACE(frame);
        EXPECT_NEAR(m_Controls->get_tiltAxis(), s.tilt, 1e-5f);
        EXPECT_EQ(m_Controls->get_driveAxis(), s.drive);
    }
    // The tilt pair's buttons and analogue value hold it as its keys do.
    m_Controls->tiltPositiveControl->pressed = true;
    // The right arrow's earlier ramp is gone since its release, so the button starts again from
    // zero and one frame gives 0.06.
    m_Controls->UpdateBy(kFrame);
    EXPECT_NEAR(m_Controls->get_tiltAxis(), 0.06f, 1e-5f);
    m_Controls->tiltPositiveControl->pressed = false;
    m_Controls->set_externalTilt(-1.0f);
    // The axis goes from 0.06 to -0.06 in one frame: it takes over the ramp of the control that is
    // held and does not travel there from its old value.
    m_Controls->UpdateBy(kFrame);
    EXPECT_NEAR(m_Controls->get_tiltAxis(), -0.06f, 1e-5f);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(VehicleControlInputTest, EachPressIsAnnouncedOnceNotWhileHeld)
{
    int forward = 0;
    int backward = 0;
    // The counters are captured by reference, so the handlers add to the locals that are compared
    // at the end.
    m_Controls->add_ForwardPressed(Game::ControlPressedHandler::FromLambda([&forward] { ++forward; }));
    m_Controls->add_BackwardPressed(Game::ControlPressedHandler::FromLambda([&backward] { ++backward; }));
    struct Step
    {
        bool forward;
        float external;
        int forwardCount;
        int backwardCount;
    };
    // Moving from the button to the analogue value and back counts as a new press only if the
    // control was let go in between. Row three adds the analogue value to a button already down
    // and announces nothing; row five follows a release and does. The sixth row turns the analogue
    // value negative, which lets forward go, so the button in the last row is forward's third
    // press.
    const Step steps[] = {{true, 0.0f, 1, 0}, {true, 0.0f, 1, 0}, {true, 1.0f, 1, 0}, {false, 0.0f, 1, 0},
                          {false, 1.0f, 2, 0}, {false, -1.0f, 2, 1}, {false, -1.0f, 2, 1}, {true, 0.0f, 3, 1}};
    for (const Step& s : steps)
    {
        m_Controls->forwardControl->pressed = s.forward;
        m_Controls->set_externalDrive(s.external);
        m_Controls->UpdateBy(kFrame);
        // Either source is enough to hold a control, and for the analogue value only its sign
        // matters.
        EXPECT_EQ(m_Controls->get_forwardHeld(), s.forward || s.external > 0.0f);
        EXPECT_EQ(m_Controls->get_backwardHeld(), s.external < 0.0f);
    }
    EXPECT_EQ(forward, 3);
    EXPECT_EQ(backward, 1);
}

using VehicleControlSchemeTest = VehicleControlTest;

// Each scheme's four answers (throttle, air move, air rotate, air torque) for a drive axis of 0.4
// and a tilt axis of 0.25; none before its control input is injected.
TEST_F(VehicleControlSchemeTest, EachSchemeHandsTheAxesToTheVehicleInItsShape)
{
    struct Case
    {
        const char* name;
        std::function<Ref<Game::VehicleControlSchemeBase>(Ref<ME::GameObject>)> add;
        float answers[4];
    };
    // Makes a function that adds one given scheme and returns it as the base type, so the table
    // can hold the different schemes side by side. The pointer passed in is always null and serves
    // only to name the type.
    const auto add = [this]<class Scheme>(Scheme*) {
        return [this](Ref<ME::GameObject> object) {
            return Ref<Game::VehicleControlSchemeBase>(AddScript<Scheme>(object).Get());
        };
    };
    const Case cases[] = {
        {"drive only", add(static_cast<Game::DriveOnlyScheme*>(nullptr)), {0.4f, 0.0f, 0.0f, 0.0f}},
        {"reversed tilt", add(static_cast<Game::DriveReversedTiltScheme*>(nullptr)), {0.4f, 0.0f, 0.0f, -0.25f}},
        {"tilt", add(static_cast<Game::DriveTiltScheme*>(nullptr)), {0.4f, 0.0f, 0.25f, 0.0f}},
        {"doubled", add(static_cast<Game::DriveDoubledScheme*>(nullptr)), {0.4f, 0.4f, 0.0f, 0.0f}},
    };
    // The controls are disabled and not stepped in this test, so both axes keep these values
    // through all cases although frames are run.
    m_Controls->set_driveAxis(0.4f);
    m_Controls->set_tiltAxis(0.25f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<ME::GameObject> object = MakeGameObject("Scheme");
        // While the object is inactive the scheme has no control input yet, which is the state in
        // which the first throttle check expects 0.
        object->SetActive(false);
        Ref<Game::VehicleControlSchemeBase> scheme = c.add(object);
        // The scheme is read through the interface the vehicle uses, so the test also fails if a
        // scheme does not implement it.
        Ref<Game::IDriveInput> input = SR::RefCast<Game::IDriveInput>(Ref<ME::MonoBehaviour>(scheme.Get()));
        ASSERT_FALSE(input.IsNull());
        EXPECT_EQ(input->get_Throttle(), 0.0f);
        object->SetActive(true);
        // Activation and one frame let the injection happen; the next assertion makes sure the
        // scheme reads the same controls whose axes were set above.
        Frame();
        ASSERT_EQ(scheme->controlInput.Get(), m_Controls.Get());
        const float answers[4] = {input->get_Throttle(), input->get_AirMove(), input->get_AirRotate(),
                                  input->get_AirTorque()};
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(answers[i], c.answers[i]) << "query " << i + 1;
    }
    EXPECT_EQ(TakeLog(), "");
}

// The drive button on a canvas button of its own, with the press bridge beside it and the gesture
// kit's table-driven finger source; the event system's only raycaster hits whatever the test's
// rule names.
class DriveHoldButtonTest : public VehicleControlTest
{
protected:
    void SetUp() override
    {
        VehicleControlTest::SetUp();
        // The finger table and the hit rule are static, so they are reset here before any script
        // can read what an earlier test left.
        Table() = classic_gesture_test::FingerTable{};
        HitRaycaster::Rule() = nullptr;
        AddScript<classic_gesture_test::TableSource>(MakeGameObject("Gestures"));
        m_Events = AddScript<ES::EventSystem>(MakeGameObject("EventSystem"));
        // The event system is made current before the raycaster and the button exist.
        ES::EventSystem::set_current(m_Events);
        AddScript<HitRaycaster>(MakeGameObject("Raycaster"));
        m_Button = MakeGameObject("DriveButton");
        m_Selectable = AddScript<ME::UI::Button>(m_Button);
        // The hold and the bridge sit on the same object as the button. The bridge watches that
        // button's state and passes presses on to its listeners, so the checks at the end of SetUp
        // make sure that these links exist before a test relies on them.
        m_Hold = AddScript<Game::DriveHoldButton>(m_Button);
        m_Bridge = AddScript<Game::GesturePressBridge>(m_Button);
        m_Label = MakeGameObject("Label", m_Button);
        Frames(2);
        ASSERT_EQ(m_Hold->controls.Get(), m_Controls.Get()) << TakeLog();
        ASSERT_EQ(m_Hold->levelHub.Get(), m_Machine.Get());
        ASSERT_EQ(m_Bridge->control.Get(), m_Selectable.Get());
        // Exactly one listener: with none a finger press would go nowhere.
        ASSERT_EQ(m_Bridge->listeners->GetLength(), 1);
        TakeLog();
    }
    void TearDown() override
    {
        ES::EventSystem::set_current(nullptr);
        // A rule may have captured references to the test's objects; clearing it keeps the static
        // from holding them after the scene is gone.
        HitRaycaster::Rule() = nullptr;
        Table() = classic_gesture_test::FingerTable{};
        m_Events = nullptr;
        m_Button = nullptr;
        m_Label = nullptr;
        m_Selectable = nullptr;
        m_Hold = nullptr;
        m_Bridge = nullptr;
        VehicleControlTest::TearDown();
    }

    // Reads the flag that a press writes on the control, not the held state the controls work out,
    // so no UpdateBy is needed before it.
    bool Held() { return m_Controls->forwardControl->pressed; }
    // Puts one finger into the table and runs a frame so that the kit sees it. A full touch is a
    // call with Began and a later one with Ended.
    void Finger(int finger, FingerPhase phase, float x = 100.0f, float y = 100.0f)
    {
        Table().Set(finger, phase, x, y);
        Frame();
        // Began may last for one frame only; left in the table, the next frame would start the
        // same touch again.
        if (phase == FingerPhase::Began)
            Table().Set(finger, FingerPhase::Stationary, x, y);
        if (phase == FingerPhase::Ended)
        {
            // The ended finger is taken out of the table and a frame is run without it, so the
            // next case can start a new touch with the same finger number.
            Table().Set(finger, FingerPhase::None);
            Frame();
        }
    }

    Ref<ES::EventSystem> m_Events;
    Ref<ME::GameObject> m_Button;
    Ref<ME::GameObject> m_Label;
    Ref<ME::UI::Button> m_Selectable;
    Ref<Game::DriveHoldButton> m_Hold;
    Ref<Game::GesturePressBridge> m_Bridge;
};

// Uses the plain control fixture, without a drive button, so the level's hold is the only thing
// that can press forward.
TEST_F(VehicleControlTest, TheLevelsDriveHoldsForwardOnlyWhileTheLevelDrives)
{
    Ref<Game::LevelDriveHold> hold = AddScript<Game::LevelDriveHold>(MakeGameObject("DriveHold"));
    Frames(2);
    ASSERT_EQ(hold->controls.Get(), m_Controls.Get()) << TakeLog();
    struct Case
    {
        LevelState state;
        bool held;
    };
    // While building nothing is held.
    m_Controls->UpdateBy(0.02f);
    EXPECT_FALSE(m_Controls->get_forwardHeld());
    // The states run on from one another and start from Building. Driving is entered twice, once
    // from Building and once from Paused, which is where the two presses counted at the end come
    // from.
    const Case cases[] = {{LevelState::Driving, true}, {LevelState::Paused, false}, {LevelState::Driving, true},
                          {LevelState::Result, false}};
    int pressed = 0;
    m_Controls->add_ForwardPressed(
        Ref<Game::ControlPressedHandler>(Game::ControlPressedHandler::FromLambda([p = &pressed] { ++*p; })));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.state));
        m_Machine->SetState(c.state);
        // The order matters: the frame lets the hold react to the new state, and the update after
        // it turns that into the held state and the press event.
        Frame();
        m_Controls->UpdateBy(0.02f);
        EXPECT_EQ(m_Controls->get_forwardHeld(), c.held);
        EXPECT_FALSE(m_Controls->get_backwardHeld());
    }
    // Each way into driving is one press.
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(DriveHoldButtonTest, APointerHoldsForwardUntilUpOrTheLevelLeavesDriving)
{
    m_Machine->SetState(LevelState::Driving);
    Frame();
    // The handlers are called directly with no event data, so this covers the hold alone, without
    // the bridge or the event system.
    m_Hold->OnPointerDown(nullptr);
    Frames(2);
    EXPECT_TRUE(Held());
    m_Hold->OnPointerUp(nullptr);
    EXPECT_FALSE(Held());
    // Held as the level leaves driving: let go, though the pointer stays down.
    m_Hold->OnPointerDown(nullptr);
    // Setting Driving again while already driving is not a way out of it, so the press has to
    // survive.
    m_Machine->SetState(LevelState::Driving);
    Frame();
    EXPECT_TRUE(Held());
    m_Machine->SetState(LevelState::Paused);
    Frame();
    EXPECT_FALSE(Held());
    EXPECT_FALSE(m_Controls->backwardControl->pressed);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(DriveHoldButtonTest, AKitFingerOnTheButtonPressesItAndOnlyThatFingerReleasesIt)
{
    m_Machine->SetState(LevelState::Driving);
    Frame();
    struct Case
    {
        const char* name;
        // The hits under the finger, first hit first.
        std::function<Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>>()> hits;
        bool interactable;
        bool pressed;
    };
    // The first hit decides. The label counts because it is a child of the button, while an
    // unrelated object in front hides the button behind it. The last case hits the button squarely
    // and fails only because the button does not take input.
    const Case cases[] = {
        {"on the button", [this] { return Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>>{m_Button}; }, true, true},
        {"on the button's label", [this] { return Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>>{m_Label, m_Button}; }, true, true},
        {"on something else first",
         [this] { return Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>>{MakeGameObject("Other"), m_Button}; }, true, false},
        {"on nothing", [] { return Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>>{}; }, true, false},
        {"on a button that is not interactable", [this] { return Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>>{m_Button}; }, false,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The hits are worked out once and then copied into the rule. Asking the case again at
        // each raycast would create another "Other" object every time.
        const Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>> hits = c.hits();
        HitRaycaster::Rule() = [hits](ME::Vector2) { return hits; };
        m_Selectable->set_interactable(c.interactable);
        Finger(0, FingerPhase::Began);
        EXPECT_EQ(Held(), c.pressed);
        // -1 means that the bridge follows no finger; otherwise this is the number of the finger
        // that made the press.
        EXPECT_EQ(m_Bridge->trackedFinger, c.pressed ? 0 : -1);
        // A second finger on the button is not tracked, and its lift releases nothing.
        Finger(1, FingerPhase::Began);
        Finger(1, FingerPhase::Ended);
        EXPECT_EQ(Held(), c.pressed);
        // One more frame with the first finger resting shows that the second finger's lift did not
        // end the press, and that a touch which began elsewhere does not turn into one.
        Finger(0, FingerPhase::Stationary);
        EXPECT_EQ(Held(), c.pressed);
        Finger(0, FingerPhase::Ended);
        EXPECT_FALSE(Held());
        EXPECT_EQ(m_Bridge->trackedFinger, -1);
        // The tracked press's record goes with its release.
        EXPECT_TRUE(!c.pressed || m_Bridge->pointerData.IsNull());
    }
    // Disabled, the bridge hears no finger.
    HitRaycaster::Rule() = [this](ME::Vector2) { return Mirel::ScriptRuntime::TracedVector<Ref<ME::GameObject>>{m_Button}; };
    // The last case left the button not interactable. Unless that is undone, the missing press
    // below would say nothing about the disabled bridge.
    m_Selectable->set_interactable(true);
    m_Bridge->set_enabled(false);
    Finger(0, FingerPhase::Began);
    EXPECT_FALSE(Held());
    Finger(0, FingerPhase::Ended);
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace camera_test
