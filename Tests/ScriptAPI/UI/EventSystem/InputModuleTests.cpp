/*
 * Feeds touches, mouse buttons and keys to the input modules one frame at a time and checks the
 * event calls that come out. A test sets the input state, Step runs a frame, and the recorders
 * made by MakeHandler write "Object:Event" into the shared call list, which TakeCalls returns and
 * empties. Because that list is shared, calls caused by the setup have to be taken before the part
 * under test. The module keeps a record for a pointer id between frames, and several tests look at
 * its click count or check that it is gone.
 */
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Input/InputManager.h"
#include "ScriptAPI/UI/Controls/Button.h"
#include "ScriptAPI/UI/EventSystem/PointerInputModule.h"
#include "Tests/ScriptAPI/UI/EventSystem/EventTestFixture.h"

namespace ui_event_test
{
namespace
{
namespace ME = MirelEngine;
using ME::TouchPhase;
using ui_test::TakeCalls;
using Calls = std::vector<std::string>;

constexpr int kMouseLeft = 323;
// No drag kinds are in this list, so a button made with it never becomes the target of a drag.
const std::vector<const char*> kPointerKinds = {"PointerEnter", "PointerExit", "PointerDown", "PointerUp", "PointerClick"};

class InputModuleTest : public UIEventTest
{
protected:
    void SetUp() override
    {
        UIEventTest::SetUp();
        m_System = MakeEventSystem();
        Step(); // the standalone module becomes current
        // Drops whatever the first frame recorded, so that a test starts with an empty list.
        TakeCalls();
    }
    Ref<ES::EventSystem> m_System;
};

TEST_F(InputModuleTest, MoveDirectionAndDragStartThresholds)
{
    struct Direction
    {
        float x, y;
        ES::MoveDirection expected;
    };
    // The length of the input is held against a dead zone, not the larger axis: (0.5, 0.3) is
    // about 0.58 long and gives None, 0.6 just counts, and (0.5, 0.5) is about 0.71 long and
    // counts too. The larger axis then picks the direction, and a tie goes to the vertical one,
    // hence Up.
    const Direction directions[] = {
        {0.5f, 0.3f, ES::MoveDirection::None}, {0.6f, 0.0f, ES::MoveDirection::Right},
        {0.5f, 0.5f, ES::MoveDirection::Up},   {0.0f, -0.7f, ES::MoveDirection::Down},
        {-0.9f, 0.1f, ES::MoveDirection::Left},
    };
    for (const Direction& d : directions)
        EXPECT_EQ(ES::InputModule::DetermineMoveDirection(d.x, d.y), d.expected) << d.x << "," << d.y;

    struct Drag
    {
        ME::Vector2 to;
        bool useThreshold;
        bool starts;
    };
    // The threshold is 5 pixels of straight distance and is inclusive: (3, 4) is exactly 5 long
    // and starts, 4.9 does not. Without the threshold a move of 0.1 is enough.
    const Drag drags[] = {
        {{5.0f, 0.0f}, true, true}, {{3.0f, 4.0f}, true, true}, {{4.9f, 0.0f}, true, false}, {{0.1f, 0.0f}, false, true},
    };
    for (const Drag& d : drags)
        EXPECT_EQ(ES::PointerInputModule::ShouldStartDrag(ME::Vector2{0, 0}, d.to, 5.0f, d.useThreshold), d.starts)
            << d.to.x << "," << d.to.y;
}

TEST_F(InputModuleTest, ATapPressesReleasesClicksExitsAndForgetsThePointer)
{
    Ref<ME::GameObject> button = MakeHandler("Button", kPointerKinds);
    Place(button, 0, 0, 100, 100);
    // The touch is first seen when it has already ended. Such a frame still has to count as a
    // press and a release, so the whole tap comes out of one Step.
    SetTouches({{0, TouchPhase::Ended, 50, 50}});
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"Button:PointerEnter", "Button:PointerDown", "Button:PointerUp", "Button:PointerClick",
                                  "Button:PointerExit"}));
    EXPECT_TRUE(m_Module->GetLastPointerEventData(0).IsNull());

    // Two separate touches on the button are two first clicks: each is a new pointer record.
    SetTouches({{1, TouchPhase::Began, 50, 50}});
    Step();
    EXPECT_EQ(m_Module->GetLastPointerEventData(1)->clickCount, 1);
    SetTouches({{1, TouchPhase::Ended, 50, 50}});
    // The gap of 0.1 s is shorter than the 0.25 s that still makes a double click with the mouse
    // in the next test, so it is the new record and not the time that keeps the count at 1.
    Step(0.1);
    SetTouches({{1, TouchPhase::Began, 50, 50}});
    Step();
    EXPECT_EQ(m_Module->GetLastPointerEventData(1)->clickCount, 1);
}

TEST_F(InputModuleTest, MousePressesCloserThanTheClickTimeCountUp)
{
    Ref<ME::GameObject> button = MakeHandler("Button", kPointerKinds);
    Place(button, 0, 0, 100, 100);
    SetMousePosition(50, 50);
    // Makes one whole click and returns the count in the mouse's record, which unlike a touch's
    // record outlives the release. Time passes in the Step at the start, so the argument is the
    // gap since the last click. The press and the release are processed directly, with EndFrame
    // after each so that the next key change is seen as new.
    auto click = [this](double after) {
        Step(after);
        SetKey(kMouseLeft, true);
        m_Module->ProcessMouseEvent();
        m_Input->EndFrame();
        SetKey(kMouseLeft, false);
        m_Module->ProcessMouseEvent();
        m_Input->EndFrame();
        return m_Module->GetLastPointerEventData(ES::PointerInputModule::kMouseLeftId)->clickCount;
    };
    EXPECT_EQ(click(0.0), 1);
    // A gap of 0.25 s raises the count to 2 and one of 0.35 s starts again at 1, so the limit lies
    // between the two.
    EXPECT_EQ(click(0.25), 2);
    EXPECT_EQ(click(0.35), 1);
    const Calls calls = TakeCalls();
    // The count does not hold calls back: three presses make three click calls.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Button:PointerClick"), 3);
}

TEST_F(InputModuleTest, ReleasingOverAnotherObjectWithoutADragGivesUpAndNoClick)
{
    Ref<ME::GameObject> a = MakeHandler("A", {"PointerDown", "PointerUp", "PointerClick", "Drop"});
    Ref<ME::GameObject> b = MakeHandler("B", {"PointerDown", "PointerUp", "PointerClick", "Drop"});
    Place(a, 0, 0, 100, 100);
    // B starts half a pixel past the right edge of A, so no point lies on both.
    Place(b, 100.5f, 0, 200, 100);
    SetTouches({{0, TouchPhase::Began, 50, 50}});
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"A:PointerDown"}));
    // The finger lifts over B. A took the press and so gets the release, but no click, since the
    // pointer is no longer over it. A has no drag handler, so no drag was under way and B gets no
    // drop.
    SetTouches({{0, TouchPhase::Ended, 150, 50}});
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"A:PointerUp"}));
}

TEST_F(InputModuleTest, ADragStartsAtTheThresholdTakesThePressAndEndsWithADrop)
{
    // The press lands on C, which handles presses but no drags, so the drag goes up to its parent
    // D. D is never placed on the screen and is reached through C alone.
    Ref<ME::GameObject> draggable = MakeHandler("D", {"PotentialDrag", "BeginDrag", "Drag", "EndDrag"});
    Ref<ME::GameObject> content = MakeHandler("C", {"PointerDown", "PointerUp", "PointerClick"}, draggable);
    Ref<ME::GameObject> target = MakeHandler("T", {"Drop"});
    Place(content, 0, 0, 100, 100);
    Place(target, 100.5f, 0, 200, 100);
    SetTouches({{0, TouchPhase::Began, 50, 50}});
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"C:PointerDown", "D:PotentialDrag"}));
    SetTouches({{0, TouchPhase::Moved, 53, 50}});
    Step();
    EXPECT_TRUE(TakeCalls().empty()) << "3 pixels from the press: no drag yet";
    // The distance is measured from the press at 50, not from the last position at 53. When the
    // drag starts, C loses its press with a release and no click, between the begin and the first
    // drag call.
    SetTouches({{0, TouchPhase::Moved, 55, 50}});
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"D:BeginDrag", "C:PointerUp", "D:Drag"})) << "exactly 5 pixels starts it";
    // The drop goes to the object under the finger before the drag ends. C hears nothing, as its
    // press was given up when the drag began.
    SetTouches({{0, TouchPhase::Ended, 150, 50}});
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"T:Drop", "D:EndDrag"}));
}

// A press on a dimmed button leaves the selection where it is, so a focused name field keeps its
// focus; a press on a live button selects that button, and one on an object that takes no
// selection clears it.
TEST_F(InputModuleTest, APressOnADimmedButtonKeepsTheSelection)
{
    // The field is never placed, so a tap cannot reach it; it is selected by code.
    Ref<ME::GameObject> field = MakeHandler("Field", {"Select", "Deselect"});
    Ref<ME::GameObject> dimmed = MakeObject("Dimmed");
    AddScript<ME::UI::Button>(dimmed)->set_interactable(false);
    Ref<ME::GameObject> live = MakeObject("Live");
    AddScript<ME::UI::Button>(live);
    Ref<ME::GameObject> plain = MakeHandler("Plain", {"PointerDown"});
    Place(dimmed, 0, 0, 100, 100);
    Place(live, 200, 0, 300, 100);
    Place(plain, 400, 0, 500, 100);
    // The press and the release come in separate frames. The callers pass a new id for each tap,
    // so no pointer record is carried from one to the next.
    auto tap = [this](int32_t id, float x) {
        SetTouches({{id, TouchPhase::Began, x, 50}});
        Step();
        SetTouches({{id, TouchPhase::Ended, x, 50}});
        Step();
    };
    // Compares as engine objects, so that passing null asks whether nothing is selected.
    auto selected = [this](const Ref<ME::GameObject>& object) {
        return EngineObjectEquals(Ref<ME::Object>(m_System->get_currentSelectedGameObject().Get()),
                                  Ref<ME::Object>(object.Get()));
    };

    m_System->SetSelectedGameObject(field);
    // Drops the Select call just recorded, leaving the calls of the tap.
    TakeCalls();
    tap(0, 50);
    EXPECT_TRUE(selected(field));
    EXPECT_EQ(TakeCalls(), Calls{});
    tap(1, 250);
    EXPECT_TRUE(selected(live));
    // Live carries no recorder, so the field losing the selection is the one call seen.
    EXPECT_EQ(TakeCalls(), (Calls{"Field:Deselect"}));
    m_System->SetSelectedGameObject(field);
    TakeCalls();
    tap(2, 450);
    EXPECT_TRUE(selected(nullptr));
    // The old selection is cleared before the press reaches the plain object, which the order of
    // the calls shows.
    EXPECT_EQ(TakeCalls(), (Calls{"Field:Deselect", "Plain:PointerDown"}));
}

TEST_F(InputModuleTest, ASteadyFrameWithOneHeldTouchMakesNoManagedObjects)
{
    Ref<ME::GameObject> parent = MakeHandler("P", {"PointerEnter", "PointerExit", "UpdateSelected", "Select"});
    Ref<ME::GameObject> button = MakeHandler("Button", kPointerKinds, parent);
    Place(button, 0, 0, 100, 100);
    m_System->SetSelectedGameObject(parent);
    SetTouches({{0, TouchPhase::Began, 50, 50}});
    Step();
    // The press and three more frames run before anything is counted, so objects made once for a
    // new touch are not charged to the steady frame. Both phases of a held touch are covered:
    // moved at 50 and 52, stationary at 51.
    for (int frame = 0; frame < 3; ++frame)
    {
        SetTouches({{0, frame % 2 == 0 ? TouchPhase::Moved : TouchPhase::Stationary, 50.0f + float(frame), 50}});
        Step();
    }
    TakeCalls();
    // Read before the touches are set and again straight after Step, so the count covers the
    // setting of the input as well as the frame.
    const int64_t before = Mirel::ScriptRuntime::RuntimeApiGetThreadAllocationCount();
    SetTouches({{0, TouchPhase::Moved, 60, 50}});
    Step();
    const int64_t made = Mirel::ScriptRuntime::RuntimeApiGetThreadAllocationCount() - before;
    // The one call of the frame; the recorder's reading of its object's name is the only object made.
    EXPECT_EQ(TakeCalls(), (Calls{"P:UpdateSelected"}));
    EXPECT_EQ(made, 1);
}

TEST_F(InputModuleTest, MovingToASiblingExitsTheOldAndEntersTheNewButNotTheParent)
{
    Ref<ME::GameObject> parent = MakeHandler("P", {"PointerEnter", "PointerExit"});
    Ref<ME::GameObject> a = MakeHandler("A", {"PointerEnter", "PointerExit"}, parent);
    Ref<ME::GameObject> b = MakeHandler("B", {"PointerEnter", "PointerExit"}, parent);
    Place(a, 0, 0, 100, 100);
    Place(b, 100.5f, 0, 200, 100);
    SetTouches({{0, TouchPhase::Began, 50, 50}});
    Step();
    // The parent is not placed itself. It is entered through its child, after it, as the enter
    // calls run up the hierarchy.
    EXPECT_EQ(TakeCalls(), (Calls{"A:PointerEnter", "P:PointerEnter"}));
    SetTouches({{0, TouchPhase::Moved, 150, 50}});
    Step();
    // P is above both siblings and so stays entered: the exits stop below the common parent, and
    // the enters do too.
    EXPECT_EQ(TakeCalls(), (Calls{"A:PointerExit", "B:PointerEnter"}));
    EXPECT_TRUE(m_Module->IsPointerOverGameObject(0));
    EXPECT_FALSE(m_Module->IsPointerOverGameObject(7)) << "an id never seen";

    // The finger vanishes without an end: its record goes in the next touch pass, with exits to
    // the hovered objects in the order they were entered.
    SetTouches({});
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"P:PointerExit", "B:PointerExit"}));
    EXPECT_TRUE(m_Module->GetLastPointerEventData(0).IsNull());
}

TEST_F(InputModuleTest, AHeldDirectionRepeatsAfterTheDelayThenAtTheRate)
{
    Ref<ME::GameObject> selected = MakeHandler("S", {"Move", "Submit", "Cancel"});
    m_System->SetSelectedGameObject(selected);
    // The key stays down through all twenty frames, so each later move is a repeat.
    SetKey(InputManager::GetKeyCode("right"), true);
    std::vector<int> moveFrames;
    // Frame n comes 0.04 n seconds after frame 0. Frame 12 is at 0.48 s, too early, and 13 at 0.52
    // s repeats. The next wait of 0.1 s runs from that move, not from 0.5 s: past 0.62 s is frame
    // 16 at 0.64 s, and past 0.74 s is frame 19 at 0.76 s.
    for (int frame = 0; frame < 20; ++frame)
    {
        Step(0.04);
        if (!TakeCalls().empty())
            moveFrames.push_back(frame);
    }
    // Frames of 0.04 s: at once, the first frame past 0.5 s, then past each further 0.1 s.
    EXPECT_EQ(moveFrames, (std::vector<int>{0, 13, 16, 19}));
    // Lets go of the direction and runs a frame without it, so that no further move mixes with the
    // calls checked next.
    SetKey(InputManager::GetKeyCode("right"), false);
    Step(0.04);

    // Submit and cancel in one frame: both, submit first.
    SetKey(InputManager::GetKeyCode("return"), true);
    SetKey(InputManager::GetKeyCode("escape"), true);
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"S:Submit", "S:Cancel"}));
}

} // namespace
} // namespace ui_event_test

#include "ScriptAPI/UI/EventSystem/TouchInputModule.h"

namespace ui_event_test
{
namespace
{
using ui_test::TakeCalls;
using Calls = std::vector<std::string>;

// The event system is put together by hand, since the touch module and not the standalone one has
// to sit beside it.
TEST_F(UIEventTest, TheTouchModuleTapsLikeTheStandaloneOne)
{
    Ref<MirelEngine::GameObject> object = MakeObject("Events");
    AddScript<ES::EventSystem>(object);
    Ref<ES::TouchInputModule> module = AddScript<ES::TouchInputModule>(object);
    AddScript<TestRaycaster>(MakeObject("Raycaster"));
    Ref<MirelEngine::GameObject> button = MakeHandler("Button", {"PointerDown", "PointerUp", "PointerClick"});
    Place(button, 0, 0, 100, 100);
    // Run before the touch is set, as in the fixture above, so that the module is already current
    // when the tap comes.
    Step();
    EXPECT_FALSE(ES::TouchInputModule::UseFakeInput());
    // Again a touch first seen at its end: one frame gives press, release and click, and the
    // record for id 4 is gone afterwards.
    SetTouches({{4, MirelEngine::TouchPhase::Ended, 50, 50}});
    Step();
    EXPECT_EQ(TakeCalls(), (Calls{"Button:PointerDown", "Button:PointerUp", "Button:PointerClick"}));
    EXPECT_TRUE(module->GetLastPointerEventData(4).IsNull());
}

} // namespace
} // namespace ui_event_test
