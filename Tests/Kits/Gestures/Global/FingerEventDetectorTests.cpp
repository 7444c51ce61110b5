/*
 * Feeds finger presses, moves and lifts into the slot table and checks which events the finger
 * detectors raise, in what order and with what values. Detectors are made first, then the table is
 * changed and Step runs the frame that raises the events. Handlers, the global event and the
 * message probes append to one shared trace, so a single string comparison covers the order across
 * them. Tests that need a selection add a physics world, a camera and two boxes to the same
 * fixture.
 */
#include "Kits/Gestures/FingerEventDetectors.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Kits/Gestures/Global/GestureTestScripts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace gesture_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Gestures;
using MirelEngine::Vector3;

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// "<kind>:<phase>@<x>[:<selection>];" for motion events.
void TraceMotion(const char* kind, Ref<FingerMotionEvent> e)
{
    // The phase is written as its number; in the motion traces below 1 is a start, 2 an update and
    // 3 an end. Only x is written, so these tests move fingers along x.
    Trace() += std::string(kind) + ":" + std::to_string(static_cast<int>(e->get_Phase())) + "@" +
               Number(e->get_Position().x) + ";";
}

class DetectorTest : public GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        MakeSingleton();
    }
    Ref<FingerMotionDetector> MakeMotion()
    {
        Ref<FingerMotionDetector> motion = Make<FingerMotionDetector>("Motion");
        motion->add_OnFingerMove(Ref<FingerMotionDetector::Handler>(
            FingerMotionDetector::Handler::FromLambda([](Ref<FingerMotionEvent> e) { TraceMotion("move", e); })));
        motion->add_OnFingerStationary(Ref<FingerMotionDetector::Handler>(
            FingerMotionDetector::Handler::FromLambda([](Ref<FingerMotionEvent> e) { TraceMotion("rest", e); })));
        return motion;
    }
};

// Each detector is offered in the component menu under the kit's finger events, one entry each.
TEST_F(DetectorTest, EachDetectorHasItsComponentMenuEntry)
{
    using SR::TypeOf;
    struct Case
    {
        Ref<System::Type> type;
        const char* menu;
    };
    const Case cases[] = {
        {TypeOf<FingerDownDetector>(), "ZavodeRereriva/Finger Events/Finger Down Detector"},
        {TypeOf<FingerUpDetector>(), "ZavodeRereriva/Finger Events/Finger Up Detector"},
        {TypeOf<FingerHoverDetector>(), "ZavodeRereriva/Finger Events/Finger Hover Detector"},
        {TypeOf<FingerMotionDetector>(), "ZavodeRereriva/Finger Events/Finger Motion Detector"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.menu);
        Ref<System::Array> menus = c.type->GetCustomAttributes(TypeOf<ME::ComponentMenuAttribute>(), false);
        ASSERT_EQ(menus->GetLength(), 1);
        auto* menu = static_cast<ME::ComponentMenuAttribute*>(static_cast<System::Object**>(menus->GetData())[0]);
        EXPECT_EQ(menu->m_ComponentMenu->ToUTF8(), c.menu);
    }
}

TEST_F(DetectorTest, ADownAndALiftInConsecutiveFramesGiveOneEventEach)
{
    Ref<FingerDownDetector> down = Make<FingerDownDetector>("Detectors");
    // The probe writes its object's name and the message received. Each occurrence therefore
    // leaves three words: the detector's own handler, the global event, then the message to the
    // detector's object.
    AddScript<MessageProbe>(down->get_gameObject());
    Ref<FingerUpDetector> up = AddScript<FingerUpDetector>(down->get_gameObject());
    Step();
    down->add_OnFingerDown(Ref<FingerDownDetector::Handler>(
        FingerDownDetector::Handler::FromLambda([](Ref<FingerDownEvent> e) {
            Trace() += "down:" + std::to_string(e->get_Finger()->get_Index()) + ";";
        })));
    up->add_OnFingerUp(Ref<FingerUpDetector::Handler>(FingerUpDetector::Handler::FromLambda(
        [](Ref<FingerUpEvent> e) { Trace() += "up:" + Number(e->get_TimeHeldDown()) + ";"; })));
    ZavodeRereriva::add_OnFingerEvent(Ref<FingerEventHandler>(FingerEventHandler::FromLambda(
        [](Ref<FingerEvent> e) { Trace() += "global:" + e->get_Name()->ToUTF8() + ";"; })));
    // Down in one frame, lifted in the next, an eighth of a second later.
    Table().Down(2, 10, 10);
    Step();
    Table().Up(2);
    // The finger went down one frame earlier, so this frame's length is the whole time held,
    // 0.125. The further step after it shows that neither event repeats.
    Step(kLongFrame);
    Step();
    EXPECT_EQ(Trace(), "down:2;global:OnFingerDown;Detectors:down;up:0.125;global:OnFingerUp;Detectors:up;");
    EXPECT_EQ(down->GetEvent(2)->get_Detector().Get(), static_cast<FingerEventDetector*>(down.Get()));

    // The events are kept per slot and reused.
    Ref<FingerDownEvent> first = down->GetEvent(2);
    Table().Down(2, 10, 10);
    Step();
    // The second press must fill the same object, so code that keeps an event past its handler
    // will see the next press on that slot overwrite it.
    EXPECT_EQ(down->GetEvent(2).Get(), first.Get());
}

TEST_F(DetectorTest, MotionStartsAtThePreviousPositionAndStopsIntoRestInOneFrame)
{
    Ref<FingerMotionDetector> motion = MakeMotion();
    motion->TrackStationary = false;
    Table().Down(0, 10, 0);
    Step();
    Table().Down(0, 20, 0);
    Step();
    EXPECT_EQ(Trace(), "move:1@10;move:2@20;");
    Trace().clear();
    Step();
    // The short frame before this one still counts as movement and gives the update at 20; by the
    // end of the longer one the finger is at rest, which ends the motion.
    Step(kLongFrame);
    EXPECT_EQ(Trace(), "move:2@20;move:3@20;") << "no rest events while they are not tracked";

    Trace().clear();
    motion->TrackStationary = true;
    Table().Down(0, 30, 0);
    // This frame raises three events: the rest ends at 20, the motion starts at 20 and is updated
    // to 30. The long frame after it raises three more, ending the motion and then starting and
    // updating the rest at 30.
    Step();
    Step(kLongFrame);
    // The rest that began untracked ends tracked, at its previous position.
    EXPECT_EQ(Trace(), "rest:3@20;move:1@20;move:2@30;move:3@30;rest:1@30;rest:2@30;");
    Trace().clear();
    Table().Up(0);
    Step();
    EXPECT_EQ(Trace(), "rest:3@30;") << "lifting while resting ends the rest at the previous position";
}

TEST_F(DetectorTest, TheIndexFilterLimitsADetectorToOneSlotWhenItNamesOne)
{
    // 1 names a slot and lets only that finger through; 7 names no slot, which turns the filter
    // off, so 0, 1 and 3 come through in slot order.
    for (int filter : {1, 7})
    {
        SCOPED_TRACE(filter);
        Trace().clear();
        Ref<FingerDownDetector> down = Make<FingerDownDetector>("Down");
        down->fingerIndexFilter = filter;
        down->add_OnFingerDown(Ref<FingerDownDetector::Handler>(FingerDownDetector::Handler::FromLambda(
            [](Ref<FingerDownEvent> e) { Trace() += std::to_string(e->get_Finger()->get_Index()) + ";"; })));
        Table().Down(0, 0, 0);
        Table().Down(1, 0, 0);
        Table().Down(3, 0, 0);
        Step();
        EXPECT_EQ(Trace(), filter == 1 ? "1;" : "0;1;3;");
        Table() = SlotTable{};
        Step();
        // If it were kept, the first round's detector would still listen in the second round and
        // write an extra "1;".
        ME::Object::DestroyImmediate(Ref<ME::Object>(down->get_gameObject().Get()), false);
    }
}

TEST_F(DetectorTest, OnlyTheMotionEventStoresAPosition)
{
    Ref<FingerDownDetector> down = Make<FingerDownDetector>("Down");
    Table().Down(0, 5, 6);
    Step();
    Ref<FingerDownEvent> e = down->GetEvent(0);
    EXPECT_FLOAT_EQ(e->get_Position().y, 6.0f);
    std::string raised;
    try
    {
        // A down event takes its position from the finger, as the y of 6 above shows, and refuses
        // to store one. If nothing is thrown, raised stays empty and the comparison below fails.
        e->set_Position(Vector2{1, 1});
    }
    catch (const SR::ManagedException& exception)
    {
        raised = exception.GetException()->GetRuntimeClass()->name;
    }
    EXPECT_EQ(raised, "NotSupportedException");
    // The motion event keeps its own value, here without a finger or a detector. It needs one
    // because a start is reported at the previous position, not at the finger's current one.
    Ref<FingerMotionEvent> m = SR::New<FingerMotionEvent>();
    m->set_Position(Vector2{3, 4});
    EXPECT_FLOAT_EQ(m->get_Position().x, 3.0f);
}

class SelectingDetectorTest : public DetectorTest
{
protected:
    void SetUp() override
    {
        DetectorTest::SetUp();
        m_World.Install();
        Ref<ME::GameObject> holder = MakeGameObject("Camera");
        holder->get_transform()->set_position(Vector3{0.0f, 0.0f, -10.0f});
        m_Camera = SR::RefCast<ME::Camera>(holder->AddComponent(SR::TypeOf<ME::Camera>()));
        m_A = MakeBox("A", -2.0f);
        m_B = MakeBox("B", 2.0f);
    }
    void TearDown() override
    {
        DetectorTest::TearDown();
        m_World.Uninstall();
    }
    Ref<ME::GameObject> MakeBox(const char* name, float x)
    {
        Ref<ME::GameObject> box = MakeGameObject(name);
        box->get_transform()->set_position(Vector3{x, 0.0f, 0.0f});
        SR::RefCast<ME::BoxCollider>(box->AddComponent(SR::TypeOf<ME::BoxCollider>()))->set_size(Vector3{1, 1, 1});
        AddScript<MessageProbe>(box);
        return box;
    }
    Vector2 On(float x)
    {
        const Vector3 point = m_Camera->WorldToScreenPoint(Vector3{x, 0.0f, 0.0f});
        return Vector2{point.x, point.y};
    }
    // A detector of the kind with a raycaster through the camera on its object.
    template <class D>
    Ref<D> MakeWithRaycaster(const char* name)
    {
        // The raycaster and its camera are in place before the detector joins them on the object,
        // because a hover detector without a raycaster warns and stays silent. The holder gets no
        // probe, so messages sent to it leave no trace.
        Ref<ME::GameObject> holder = MakeGameObject(name);
        Ref<ScreenRaycaster> raycaster = AddScript<ScreenRaycaster>(holder);
        raycaster->cameras = ScreenRaycaster::CameraArray::New(1);
        (*raycaster->cameras)[0] = m_Camera;
        Ref<D> detector = AddScript<D>(holder);
        Step();
        return detector;
    }
    framework_test::PhysicsWorld m_World;
    Ref<ME::Camera> m_Camera;
    Ref<ME::GameObject> m_A;
    Ref<ME::GameObject> m_B;
};

TEST_F(SelectingDetectorTest, HoverLeavesOneObjectBeforeItEntersTheNext)
{
    Ref<FingerHoverDetector> hover = MakeWithRaycaster<FingerHoverDetector>("Hover");
    hover->add_OnFingerHover(Ref<FingerHoverDetector::Handler>(FingerHoverDetector::Handler::FromLambda(
        [](Ref<FingerHoverEvent> e) {
            Trace() += std::to_string(static_cast<int>(e->get_Phase())) + ":" +
                       e->get_Selection()->get_name()->ToUTF8() + ";";
        })));
    const Vector2 a = On(-2.0f);
    const Vector2 b = On(2.0f);
    Table().Down(0, a.x, a.y);
    Step();
    // In hover events phase 1 is entering and 2 is leaving. Moving from A to B takes one frame,
    // which must report A left before B entered; the lift then leaves B. On leaving, the selection
    // still names the object that was left.
    Table().Down(0, b.x, b.y);
    Step();
    Table().Up(0);
    Step();
    // Each occurrence also goes to the object it names (the hover's own object has no receiver).
    EXPECT_EQ(Trace(), "1:A;A:hover;2:A;A:hover;1:B;B:hover;2:B;B:hover;");
}

TEST_F(SelectingDetectorTest, TheSelectionGetsTheMessageOnceWhenItIsTheTarget)
{
    Ref<FingerDownDetector> down = MakeWithRaycaster<FingerDownDetector>("Down");
    down->messageTarget = m_B;
    const Vector2 b = On(2.0f);
    Table().Down(0, b.x, b.y);
    Step();
    EXPECT_EQ(Trace(), "B:down;");
    EXPECT_EQ(down->GetEvent(0)->get_Selection().Get(), m_B.Get());
    // B's front face is 9.5 in front of the camera, so a distance above 8 shows that the event
    // carries the real hit and not an empty record.
    EXPECT_GT(down->GetEvent(0)->get_Hit().get_distance(), 8.0f);

    // A stopping finger: end, start and update in one frame; the first picks the selection.
    Trace().clear();
    Ref<FingerMotionDetector> motion = MakeWithRaycaster<FingerMotionDetector>("Motion");
    const Vector2 a = On(-2.0f);
    Table().Down(0, a.x, a.y);
    Step();
    Trace().clear();
    // The finger was already down, so moving it to A gave no new down event. This frame ends the
    // motion, then starts and updates the rest, and all three messages go to A.
    Step(kLongFrame);
    EXPECT_EQ(Trace(), "A:move;A:stationary;A:stationary;");
    EXPECT_EQ(motion->GetEvent(0)->get_Selection().Get(), m_A.Get());
}

TEST_F(DetectorTest, AHoverDetectorWithoutARaycasterWarnsOnceAndStaysSilent)
{
    // Drops warnings left from the set-up, so that the count after Make is the detector's own. The
    // zero at the end shows that a press and a lift do not repeat it.
    TakeWarnings();
    Ref<FingerHoverDetector> hover = Make<FingerHoverDetector>("Hover");
    EXPECT_EQ(TakeWarnings(), 1u);
    hover->add_OnFingerHover(Ref<FingerHoverDetector::Handler>(
        FingerHoverDetector::Handler::FromLambda([](Ref<FingerHoverEvent>) { Trace() += "hover;"; })));
    Table().Down(0, 1, 1);
    Step();
    Table().Up(0);
    Step();
    EXPECT_EQ(Trace(), "");
    EXPECT_EQ(TakeWarnings(), 0u);
}

} // namespace
} // namespace gesture_test
