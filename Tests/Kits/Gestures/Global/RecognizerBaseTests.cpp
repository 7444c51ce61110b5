/*
 * Drives recognizers with simulated fingers to check what they share: which fingers a gesture
 * takes, when its state changes, when it is Ready again and who hears of it. Tests write finger
 * slots into Table(), and the recognizers react during the next Step(), so an edit has no effect
 * on a gesture until time moves. Handlers append short words to the one string behind Trace(), and
 * comparing that whole string checks order and repeats as well as content. DeliveryTest puts a
 * camera, a box and a second receiver around a tap, so that one recognition can be followed
 * through callbacks and messages.
 */
#include "Kits/Gestures/DragRecognizer.h"
#include "Kits/Gestures/ScreenRaycaster.h"
#include "Kits/Gestures/TapRecognizer.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "Tests/Kits/Gestures/Global/GestureTestScripts.h"

#include <gtest/gtest.h>

#include <string>

namespace gesture_test
{
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Gestures;
using S = GestureRecognitionState;
using MirelEngine::Vector3;

// The gesture type is read off the recognizer's own pool, so the handler's parameter matches what
// R delivers. An ended tap traced with the word "tap" writes "tap:4;".
template <class R>
void TraceEvents(Ref<R> recognizer, const char* word)
{
    using Gesture = typename std::remove_reference_t<decltype(*recognizer->get_Gestures()->get_Item(0))>;
    // The lambda keeps the pointer and not the characters, so the word must outlive the
    // recognizer; the callers here pass string literals.
    recognizer->add_OnGesture(Ref<typename R::GestureHandler>(R::GestureHandler::FromLambda([word](Ref<Gesture> gesture) {
        Trace() += std::string(word) + ":" + std::to_string(static_cast<int>(gesture->get_State())) + ";";
    })));
}

// The singleton made in SetUp is where the tests read fingers, the registry of recognizers and the
// global gesture event.
class RecognizerBaseTest : public GestureTest
{
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        MakeSingleton();
    }
    // A quick tap of the slot at the point: down one frame, up the next, then a frame in which the
    // ended gesture returns to the pool.
    void Tap(int slot, float x = 100, float y = 100)
    {
        Table().Down(slot, x, y);
        Step();
        Table().Up(slot);
        Step();
        // Without this third frame a following Tap could find the gesture still Ended. The return
        // to Ready itself adds nothing to the trace.
        Step();
    }
};

TEST_F(RecognizerBaseTest, APerFingerRecognizerFollowsOnlyTheSlotsOfItsPool)
{
    Ref<PerFingerTap> tap = Make<PerFingerTap>();
    TraceEvents(tap, "tap");
    // With no cluster manager a gesture is bound to the finger slot of its own index, and the pool
    // here serves slot 0 alone.
    EXPECT_TRUE(tap->clusterManager.IsNull());
    Tap(1);
    EXPECT_EQ(Trace(), "") << "slot 1 has no gesture of its own";
    Tap(0);
    EXPECT_EQ(Trace(), "tap:4;");
    EXPECT_EQ(tap->get_Gestures()->get_Item(0)->get_Fingers()->get_Count(), 0) << "reset once the finger lifted";
    EXPECT_EQ(tap->get_Gestures()->get_Item(0)->get_State(), S::Ready);
}

TEST_F(RecognizerBaseTest, AnExclusiveRecognizerWaitsWhileMoreFingersTouch)
{
    Ref<TapRecognizer> tap = Make<TapRecognizer>();
    // The tap needs one finger and two land in the same frame, so an exclusive recognizer must
    // leave its gesture in Ready.
    tap->isExclusive = true;
    TraceEvents(tap, "tap");
    Table().Down(0, 100, 100);
    Table().Down(1, 120, 100);
    Step();
    Step();
    EXPECT_EQ(tap->get_Gestures()->get_Item(0)->get_State(), S::Ready);
    // Assigning an empty table lifts both fingers at once. Lifting them one by one would leave a
    // frame with exactly one finger down, which could start a tap.
    Table() = SlotTable{};
    Step();
    EXPECT_EQ(Trace(), "");
}

TEST_F(RecognizerBaseTest, ResetModesDecideWhenAFinishedGestureIsReadyAgain)
{
    for (GestureResetMode mode : {GestureResetMode::NoFingers, GestureResetMode::EndOfGesture})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        Trace().clear();
        Ref<LongPressRecognizer> press = Make<LongPressRecognizer>();
        // The NoFingers pass does not set the mode but checks it, so it also guards the default.
        if (mode == GestureResetMode::EndOfGesture)
            press->resetMode = mode;
        else
            EXPECT_EQ(press->resetMode, GestureResetMode::NoFingers) << "the discrete default";
        TraceEvents(press, "press");
        Ref<LongPressGesture> gesture = press->get_Gestures()->get_Item(0);
        // A long press takes 1 s by default. The gesture begins on the first Step, and four steps
        // of 0.25 s bring it to that second, so it ends with the finger still down.
        Table().Down(0, 100, 100);
        Step();
        for (int i = 0; i < 4; ++i)
            Step(0.25);
        ASSERT_EQ(gesture->get_State(), S::Ended);
        EXPECT_EQ(Trace(), "press:4;");
        Step();
        if (mode == GestureResetMode::NoFingers)
        {
            // Held on: it stays ended and cannot begin again.
            Step(kLongFrame);
            EXPECT_EQ(gesture->get_State(), S::Ended);
            Table().Up(0);
            Step();
            EXPECT_EQ(gesture->get_State(), S::Ready);
        }
        else
            EXPECT_EQ(gesture->get_State(), S::Ready);
        // Still one entry: neither the reset nor the finger that stayed down produced a second
        // press.
        EXPECT_EQ(Trace(), "press:4;");
        Table() = SlotTable{};
        Step();
        // A recognizer left alive would see the finger of the next pass too and write a second
        // "press:4;" into the shared trace.
        ME::Object::DestroyImmediate(Ref<ME::Object>(press->get_gameObject().Get()), false);
    }
}

TEST_F(RecognizerBaseTest, BeginRunsBeforeTheStateChangesAndTheNextStepIsInProgress)
{
    Ref<ProbeRecognizer> probe = Make<ProbeRecognizer>();
    Ref<ProbeGesture> gesture = probe->get_Gestures()->get_Item(0);
    gesture->add_StateChanged(Ref<GestureStateChangedHandler>(GestureStateChangedHandler::FromLambda([](Ref<Gesture> g) {
        // Written as new state, then the one before it: "state:1<0;" is a change from Ready to
        // Started.
        Trace() += "state:" + std::to_string(static_cast<int>(g->get_State())) + "<" +
                   std::to_string(static_cast<int>(g->get_PreviousState())) + ";";
    })));
    // Begin, then the step of the same update.
    Table().Down(0, 10, 10);
    Step();
    // One update runs three things in order: the begin hook, which still sees Ready (0), the
    // change to Started (1), and the first step, which moves it on to InProgress (2).
    EXPECT_EQ(Trace(), "begin:0;state:1<0;state:2<1;");
    EXPECT_EQ(gesture->get_Recognizer().Get(), static_cast<GestureRecognizer*>(probe.Get()));
    EXPECT_EQ(gesture->get_Fingers()->get_Item(0)->get_GestureRecognizers()->get_Count(), 1);

    // An invalid state fails the gesture with an error.
    m_Log.Clear();
    // Writing the field puts in a number that is no recognition state, which the next update has
    // to deal with.
    gesture->state = 9;
    Step();
    EXPECT_EQ(gesture->get_State(), S::Failed);
    EXPECT_EQ(TakeErrors(), 1u);
    Step();
    // The finger is still down, so the empty list comes from the gesture letting go of it and not
    // from a lift.
    EXPECT_EQ(ZavodeRereriva::GetFinger(0)->get_GestureRecognizers()->get_Count(), 0) << "released on failing";
}

TEST_F(RecognizerBaseTest, AFollowedClusterIsNotOfferedToAnotherGesture)
{
    Ref<TapRecognizer> tap = AddScript<TapRecognizer>(MakeGameObject("Tap"));
    // Set before the first Step, while the pool is not yet built, so that it is filled with two
    // gestures; item 1 is read below.
    tap->maxSimultaneousGestures = 2;
    Step();
    Table().Down(0, 100, 100);
    Step();
    // A further frame gives the second gesture its chance at the cluster, which the first already
    // follows.
    Step();
    Ref<TapRecognizer::GestureList> gestures = tap->get_Gestures();
    EXPECT_EQ(gestures->get_Item(0)->get_State(), S::InProgress);
    EXPECT_EQ(gestures->get_Item(1)->get_State(), S::Ready);
    // A second cluster far away gets the second gesture.
    Table().Down(1, 600, 100);
    Step();
    EXPECT_EQ(gestures->get_Item(1)->get_State(), S::InProgress);
    EXPECT_NE(gestures->get_Item(1)->get_ClusterId(), gestures->get_Item(0)->get_ClusterId());
}

TEST_F(RecognizerBaseTest, FingersAreYoungForLessThanAQuarterSecondAndRecognizersRegisterWhileEnabled)
{
    Table().Down(0, 0, 0);
    Step();
    Ref<IFingerList> touches = ZavodeRereriva::get_Touches();
    Step(kLongFrame);
    EXPECT_TRUE(GestureRecognizer::Young(touches));
    // 2 × 0.125 s is 0.25 s with no rounding, so this lands on the limit itself, which no longer
    // counts as young.
    Step(kLongFrame);
    EXPECT_FALSE(GestureRecognizer::Young(touches)) << "exactly 0.25 s";
    EXPECT_FALSE(GestureRecognizer::Young(Ref<IFingerList>(FingerList::New().Get())));

    Ref<TapRecognizer> tap = Make<TapRecognizer>();
    // The same list object is read before and after disabling, so it has to be the live registry
    // and not a copy.
    Ref<ZavodeRereriva::RecognizerList> registry = ZavodeRereriva::get_RegisteredGestureRecognizers();
    EXPECT_EQ(registry->get_Count(), 1);
    tap->set_enabled(false);
    EXPECT_EQ(registry->get_Count(), 0);
    EXPECT_EQ(tap->eventMessageName->ToUTF8(), "OnTap");
    EXPECT_EQ(tap->eventMessageTarget.Get(), tap->get_gameObject().Get());
}

// Adds a scene that a tap can hit: the camera at z = -10 faces a box 2 units wide around the
// origin. Box and Target both carry a MessageProbe, so the trace names whichever object got the
// message.
class DeliveryTest : public RecognizerBaseTest
{
protected:
    void SetUp() override
    {
        RecognizerBaseTest::SetUp();
        m_World.Install();
        Ref<ME::GameObject> holder = MakeGameObject("Camera");
        holder->get_transform()->set_position(Vector3{0.0f, 0.0f, -10.0f});
        m_Camera = SR::RefCast<ME::Camera>(holder->AddComponent(SR::TypeOf<ME::Camera>()));
        m_Box = MakeGameObject("Box");
        SR::RefCast<ME::BoxCollider>(m_Box->AddComponent(SR::TypeOf<ME::BoxCollider>()))->set_size(Vector3{2, 2, 2});
        AddScript<MessageProbe>(m_Box);
        m_Target = MakeGameObject("Target");
        AddScript<MessageProbe>(m_Target);
        // The box's centre is projected through the camera that the raycaster uses, so a tap at
        // m_OnBox sends its ray through the box.
        const Vector3 point = m_Camera->WorldToScreenPoint(Vector3{0.0f, 0.0f, 0.0f});
        m_OnBox = Vector2{point.x, point.y};
    }
    void TearDown() override
    {
        // The reverse of SetUp: the physics world stays installed while the base fixture takes
        // itself down.
        RecognizerBaseTest::TearDown();
        m_World.Uninstall();
    }
    // A tap recognizer beside a raycaster through the camera.
    Ref<TapRecognizer> MakeTap()
    {
        Ref<ME::GameObject> holder = MakeGameObject("Tap");
        Ref<ScreenRaycaster> raycaster = AddScript<ScreenRaycaster>(holder);
        raycaster->cameras = ScreenRaycaster::CameraArray::New(1);
        (*raycaster->cameras)[0] = m_Camera;
        // The recognizer is not handed the raycaster. It finds the one on its own object, and
        // tap->raycaster is usable after the Step.
        Ref<TapRecognizer> tap = AddScript<TapRecognizer>(holder);
        Step();
        return tap;
    }
    framework_test::PhysicsWorld m_World;
    Ref<ME::Camera> m_Camera;
    Ref<ME::GameObject> m_Box;
    Ref<ME::GameObject> m_Target;
    Vector2 m_OnBox;
};

TEST_F(DeliveryTest, ARecognizedTapReachesTheCallbackTheGlobalEventTheTargetThenTheSelection)
{
    Ref<TapRecognizer> tap = MakeTap();
    // By default the target is the recognizer's own object; a separate one makes the two receivers
    // tell apart in the trace.
    tap->eventMessageTarget = m_Target;
    tap->add_OnGesture(Ref<TapRecognizer::GestureHandler>(
        TapRecognizer::GestureHandler::FromLambda([](Ref<TapGesture>) { Trace() += "callback;"; })));
    ZavodeRereriva::add_OnGestureEvent(
        Ref<GestureEventHandler>(GestureEventHandler::FromLambda([](Ref<Gesture>) { Trace() += "global;"; })));
    Tap(0, m_OnBox.x, m_OnBox.y);
    EXPECT_EQ(Trace(), "callback;global;Target:tap;Box:tap;");
    Ref<TapGesture> gesture = tap->get_Gestures()->get_Item(0);
    EXPECT_EQ(gesture->get_StartSelection().Get(), m_Box.Get());
    // The near face lies at z = -1, 9 units in front of the camera; a bound of 8 leaves room for a
    // ray that starts a little ahead of it.
    EXPECT_GT(gesture->get_Hit().get_distance(), 8.0f);

    // The start selection as the second receiver, when it is the target too: one message.
    Trace().clear();
    tap->sendMessageToSelection = SelectionSendTarget::StartSelection;
    tap->eventMessageTarget = m_Box;
    Tap(0, m_OnBox.x, m_OnBox.y);
    EXPECT_EQ(Trace(), "callback;global;Box:tap;");

    // No messages at all when switched off; a destroyed target skips only the first.
    Trace().clear();
    tap->useSendMessage = false;
    Tap(0, m_OnBox.x, m_OnBox.y);
    EXPECT_EQ(Trace(), "callback;global;");
    Trace().clear();
    tap->useSendMessage = true;
    tap->sendMessageToSelection = SelectionSendTarget::CurrentSelection;
    tap->eventMessageTarget = m_Target;
    // The recognizer still refers to the destroyed target, so this checks that such a reference
    // does not stop the message to the box.
    ME::Object::DestroyImmediate(Ref<ME::Object>(m_Target.Get()), false);
    Tap(0, m_OnBox.x, m_OnBox.y);
    EXPECT_EQ(Trace(), "callback;global;Box:tap;");
}

TEST_F(DeliveryTest, WithoutALiveRaycasterSelectionsStayNone)
{
    Ref<TapRecognizer> tap = MakeTap();
    // The probe sits on the default receiver, so the trace shows that losing the raycaster costs
    // the selection and not the tap.
    AddScript<MessageProbe>(tap->get_gameObject());
    tap->raycaster->set_enabled(false);
    Tap(0, m_OnBox.x, m_OnBox.y);
    EXPECT_EQ(Trace(), "Tap:tap;") << "only the recognizer's own object receives";
    EXPECT_TRUE(tap->get_Gestures()->get_Item(0)->get_StartSelection().IsNull());
}

} // namespace
} // namespace gesture_test
