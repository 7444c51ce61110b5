/*
 * Feeds scripted mouse, touch and bridge events to the gesture input sources and checks what
 * ZavodeRereriva's fingers make of them. Most tests create a source with Make, set the raw input,
 * run InputFrame and then read a finger's phase and position; the later ones call the static
 * TouchInputBridge directly. ExternalPointerGestures settles at startup whether it uses the bridge
 * or falls back to the touch screen, so the bridge has to be prepared before Make. The bridge's
 * state is static and outlives a test, which is why the fixture resets it in TearDown.
 */
#include "Kits/Gestures/Classic/Input/ExternalPointerGestures.h"
#include "Kits/Gestures/Classic/Input/MouseGestures.h"
#include "Kits/Gestures/Classic/Input/TouchInputBridge.h"
#include "Kits/Gestures/Classic/Input/TouchScreenGestures.h"
#include "Kits/Gestures/Classic/ZavodeRererivaInitializer.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Kits/Gestures/Classic/ClassicGestureTestSource.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace classic_gesture_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ClassicGestures::ExternalPointerGestures;
using ClassicGestures::ExternalPointerMouseGestures;
using ClassicGestures::Finger;
using ClassicGestures::FingersUpdatedEventHandler;
using ClassicGestures::InputEvent;
using ClassicGestures::MouseGestures;
using ClassicGestures::TouchInputBridge;
using ClassicGestures::TouchScreenGestures;
using ClassicGestures::TouchScreenMouseGestures;
using ClassicGestures::ZavodeRereriva;
using ME::TouchPhase;
using P = FingerPhase;

class InputSourceTest : public ClassicGestureTest
{
protected:
    template <class Source>
    Ref<Source> Make()
    {
        Ref<Source> source = AddScript<Source>(MakeGameObject("Input"));
        // One frame passes before the test scripts any input, so startup effects such as the
        // fallback warning have already happened when Make returns.
        InputFrame();
        return source;
    }
    void TearDown() override
    {
        // The base teardown comes before the resets, so whatever it still does to the fields below
        // is overwritten and cannot leak into the next test.
        ClassicGestureTest::TearDown();
        // The bridge as on first use again.
        TouchInputBridge::mode = -1;
        TouchInputBridge::sourceEnabled = nullptr;
        TouchInputBridge::pointerPresent = false;
        TouchInputBridge::logTranslation = false;
        TouchInputBridge::logEvents = false;
        // Handlers added in one test would otherwise stay on these static events and run again at
        // the next test's Raise calls.
        TouchInputBridge::FingerEvent.m_Handlers = nullptr;
        TouchInputBridge::PointerEvent.m_Handlers = nullptr;
    }
    static P Phase(int index) { return ZavodeRereriva::GetFinger(index)->get_Phase(); }
};

// One row per frame of button 0: held or not and where the mouse is; then finger 0's phase.
TEST_F(InputSourceTest, MouseButtonsAreFingersWithAOnePixelStillness)
{
    Ref<MouseGestures> source = Make<MouseGestures>();
    EXPECT_EQ(source->get_MaxFingers(), 3);
    struct Row
    {
        bool held;
        float x;
        P phase;
    };
    // The threshold is inclusive: 10.0 to 10.9 is under a pixel and stays Stationary, while 12.0
    // to 13.0 is exactly one pixel and counts as Moved. Ended lasts a single frame, after which
    // the finger is back at None.
    const Row rows[] = {
        {true, 10.0f, P::Began}, {true, 10.0f, P::Stationary}, {true, 10.9f, P::Stationary},
        {true, 12.0f, P::Moved}, {true, 13.0f, P::Moved},      {false, 13.0f, P::Ended},
        {false, 13.0f, P::None},
    };
    for (const Row& row : rows)
    {
        SetMouse(0, row.held, row.x, 5.0f);
        InputFrame();
        EXPECT_EQ(Phase(0), row.phase) << row.held << " " << row.x;
        // Button 1 is never pressed, so nothing done with button 0 may spill over into finger 1.
        EXPECT_EQ(Phase(1), P::None);
    }
    EXPECT_EQ(TakeWarnings(), 0u);
}

TEST_F(InputSourceTest, TouchesAreMatchedByFingerIdWhereverTheyStand)
{
    Ref<TouchScreenGestures> source = Make<TouchScreenGestures>();
    // Ids past maxFingers and negative ids are no fingers of ours.
    SetTouches({{7, TouchPhase::Began, 70.0f, 0.0f}, {-1, TouchPhase::Began, 1.0f, 0.0f},
                {2, TouchPhase::Began, 20.0f, 0.0f}, {0, TouchPhase::Began, 5.0f, 0.0f}});
    InputFrame();
    EXPECT_EQ(Phase(0), P::Began);
    EXPECT_EQ(Phase(2), P::Began);
    EXPECT_EQ(ZavodeRereriva::get_Touches()->get_Count(), 2);
    // Finger 2's touch stands at index 2 of the four, behind the two ignored ones.
    EXPECT_EQ((*source->fingerToTouch)[2], 2);

    // Reordered in the engine's array: each stays with its finger.
    SetTouches({{0, TouchPhase::Moved, 6.0f, 0.0f}, {2, TouchPhase::Canceled, 21.0f, 0.0f}});
    // Canceled counts as a lift. An ending finger keeps its last known position, so finger 2 stays
    // at 20 although the final touch reports 21.
    InputFrame();
    EXPECT_EQ(Phase(0), P::Moved);
    EXPECT_FLOAT_EQ(ZavodeRereriva::GetFinger(0)->get_Position().x, 6.0f);
    EXPECT_EQ(Phase(2), P::Ended);
    EXPECT_FLOAT_EQ(ZavodeRereriva::GetFinger(2)->get_Position().x, 20.0f);
    // Finger 2 has no touch in the array any more, which takes it from Ended to None.
    SetTouches({{0, TouchPhase::Stationary, 6.0f, 0.0f}});
    InputFrame();
    EXPECT_EQ(Phase(0), P::Stationary);
    EXPECT_EQ(Phase(2), P::None);
    EXPECT_EQ(TakeWarnings(), 0u);
}

TEST_F(InputSourceTest, TheTouchAndMouseSourceUsesTheMouseOnlyWithoutTouches)
{
    Make<TouchScreenMouseGestures>();
    SetMouse(0, true, 30.0f, 40.0f);
    InputFrame();
    EXPECT_EQ(Phase(0), P::Began);
    EXPECT_FLOAT_EQ(ZavodeRereriva::GetFinger(0)->get_Position().x, 30.0f);
    // A touch takes over: the touch rule and the touch's position.
    SetTouches({{0, TouchPhase::Moved, 100.0f, 40.0f}});
    // Finger 0 goes over from the mouse to the touch without an Ended in between: it was already
    // down, so the touch's Moved is reported as it is.
    InputFrame();
    EXPECT_EQ(Phase(0), P::Moved);
    EXPECT_FLOAT_EQ(ZavodeRereriva::GetFinger(0)->get_Position().x, 100.0f);
}

TEST_F(InputSourceTest, WithoutTheExternalSourceTheTouchScreenServesAfterOneWarning)
{
    // Empties the warning count first, so the single warning counted below can only come from
    // Make.
    TakeWarnings();
    Ref<ExternalPointerGestures> source = Make<ExternalPointerGestures>();
    EXPECT_FALSE(source->useExternalPointer);
    EXPECT_TRUE(Contains(m_Log.Text(), ExternalPointerGestures::kSourceUnavailable));
    EXPECT_EQ(TakeWarnings(), 1u);
    EXPECT_FALSE(source->HasExternalEvents());
    SetTouches({{1, TouchPhase::Began, 3.0f, 4.0f}});
    InputFrame();
    EXPECT_EQ(Phase(1), P::Began);
    SetTouches({{1, TouchPhase::Stationary, 3.0f, 4.0f}});
    InputFrame();
    // The fallback warns at startup only; the two frames of touches add no further warning.
    EXPECT_EQ(TakeWarnings(), 0u);
}

// The bridge as if a source fed it: moves merge, every queued event gets a pass of its own within
// the frame, and the pointer's queue hands finger 0 on to the finger's own events without dropping
// one of them.
TEST_F(InputSourceTest, QueuedExternalEventsArePresentedOnePassEach)
{
    TouchInputBridge::EnsureInitialised();
    // The mode is forced after initialisation, so that initialisation cannot overwrite it, and
    // before Make, because the source decides at startup whether to use the bridge.
    TouchInputBridge::mode = 1;
    Ref<ExternalPointerGestures> source = Make<ExternalPointerGestures>();
    ASSERT_TRUE(source->useExternalPointer);
    EXPECT_TRUE(TouchInputBridge::GetSourceEnabled(0));
    EXPECT_TRUE(TouchInputBridge::GetSourceEnabled(1));
    // Plain initialisation leaves this flag off, as the logging test further down relies on, so
    // finding it on shows that the source's startup sets it.
    EXPECT_TRUE(TouchInputBridge::get_logTranslation());

    // The event fires once per pass, so each trace entry stands for one pass and the number of
    // entries gives the passes within a frame.
    ZavodeRereriva::add_OnFingersUpdated(FingersUpdatedEventHandler::FromLambda([] {
        Ref<Finger> finger = ZavodeRereriva::GetFinger(1);
        Trace() += std::string(ClassicGestures::FingerPhaseName(finger->get_Phase())) + "@" +
                   std::to_string(static_cast<int>(finger->get_Position().x)) + ";";
    }));
    // Raises the event on the bridge itself, so it travels the real path into the source's queues.
    // Kind 1 comes out as Began, 2 as Moved and 3 as Ended.
    auto touch = [](int32_t kind, int32_t finger, float x) {
        TouchInputBridge::RaiseFingerEvent(InputEvent::New(kind, x, 0.0f), finger);
    };
    touch(1, 1, 10.0f);
    touch(2, 1, 11.0f);
    touch(2, 1, 12.0f);
    touch(2, 1, 13.0f);
    // Four events make two entries: the down at 10 and one move, into which the moves to 11, 12
    // and 13 have merged with the newest position.
    ASSERT_EQ((*source->fingerQueues)[1]->get_Count(), 2);
    // Beyond maxFingers: queued, drained, never reported.
    touch(1, 6, 60.0f);
    touch(3, 6, 60.0f);
    // Finger 6 is still a valid slot of the bridge, although the source does not report it; 8 lies
    // past the last slot, 7, and throws.
    EXPECT_THROW(touch(1, 8, 0.0f), SR::ManagedException);
    InputFrame();
    EXPECT_EQ(Trace(), "Began@10;Moved@13;");
    EXPECT_FALSE(source->HasExternalEvents());

    // Finger 0: two pointer events, then its own queue of two; four passes.
    Trace().clear();
    // The first handler has to go, or its entries for finger 1 would be mixed into finger 0's
    // trace.
    ZavodeRereriva::OnFingersUpdated.m_Handlers = nullptr;
    ZavodeRereriva::add_OnFingersUpdated(FingersUpdatedEventHandler::FromLambda([] {
        Ref<Finger> finger = ZavodeRereriva::GetFinger(0);
        Trace() += std::string(ClassicGestures::FingerPhaseName(finger->get_Phase())) + "@" +
                   std::to_string(static_cast<int>(finger->get_Position().x)) + ";";
    }));
    TouchInputBridge::RaisePointerEvent(InputEvent::New(1, 1.0f, 0.0f), 0.0f);
    TouchInputBridge::RaisePointerEvent(InputEvent::New(3, 2.0f, 0.0f), 0.0f);
    touch(1, 0, 30.0f);
    touch(3, 0, 31.0f);
    InputFrame();
    // The pointer's two events come first, then the finger's own. Each Ended shows the position of
    // its down, 1 and 30, and not the 2 and 31 carried by the up events.
    EXPECT_EQ(Trace(), "Began@1;Ended@1;Began@30;Ended@30;");
    EXPECT_FALSE(source->HasExternalEvents());
}

TEST_F(InputSourceTest, TheMouseFallbackSkipsTheQueryRightAfterTheLastTouch)
{
    Ref<ExternalPointerMouseGestures> source = Make<ExternalPointerMouseGestures>();
    // The rest of the test depends on the fallback: with the bridge in use, SetTouches and
    // SetMouse would not be what drives the finger.
    ASSERT_FALSE(source->useExternalPointer);
    SetTouches({{0, TouchPhase::Began, 50.0f, 0.0f}});
    InputFrame();
    EXPECT_EQ(Phase(0), P::Began);
    // The touch lifts with the mouse button pressed: that query is the touch rule's (None, so the
    // finger ends), and only the next one reads the mouse.
    SetTouches({});
    SetMouse(0, true, 5.0f, 5.0f);
    InputFrame();
    EXPECT_EQ(Phase(0), P::Ended);
    SetMouse(0, true, 5.0f, 5.0f);
    InputFrame();
    EXPECT_EQ(Phase(0), P::Began); // the press edge is gone: a held button at a new place begins
    EXPECT_FLOAT_EQ(ZavodeRereriva::GetFinger(0)->get_Position().x, 5.0f);
}

TEST_F(InputSourceTest, TheInitializerOnlyGoesWhenASourceIsThere)
{
    Make<TableSource>();
    Ref<ME::GameObject> holder = MakeGameObject("Initializer");
    Ref<ClassicGestures::ZavodeRererivaInitializer> initializer =
        AddScript<ClassicGestures::ZavodeRererivaInitializer>(holder);
    (void)initializer;
    // Drops what was logged so far, so the check for the creating line covers only the coming
    // frame.
    TakeLog();
    InputFrame();
    // The initializer takes its whole game object with it, not just its own component.
    EXPECT_FALSE(ME::EngineObjectIsAlive(Ref<ME::Object>(holder.Get())));
    EXPECT_FALSE(Contains(TakeLog(), ClassicGestures::ZavodeRererivaInitializer::kCreatingLine));
}

// --- The bridge ---

TEST_F(InputSourceTest, BridgeTranslatesRawPhasesIntoDownMovedUp)
{
    TouchInputBridge::EnsureInitialised();
    // The rows keep downs and ups in pairs. A phase 1 while already down first yields an up at the
    // previous point, x 1, then the new down at x 5. A phase 2 while up gets a down put in front
    // of the move. Phases 0 and 3 yield an up only if the contact was down. A phase outside these,
    // such as 9, passes through as its own kind and leaves the down flag alone.
    struct Row
    {
        int32_t phase;
        bool wasDown;
        std::vector<std::pair<int32_t, float>> events; // kind and x
        bool downAfter;
    };
    // (x, y) is (5, 6), the previous point (1, 2).
    const Row rows[] = {
        {0, true, {{3, 5.0f}}, false},
        {0, false, {}, false},
        {1, true, {{3, 1.0f}, {1, 5.0f}}, true},
        {1, false, {{1, 5.0f}}, true},
        {2, true, {{2, 5.0f}}, true},
        {2, false, {{1, 5.0f}, {2, 5.0f}}, true},
        {3, true, {{3, 5.0f}}, false},
        {3, false, {}, false},
        {9, true, {{9, 5.0f}}, true},
        {9, false, {{9, 5.0f}}, false},
    };
    for (const Row& row : rows)
    {
        // The flag is passed in and changed by the call, so a copy keeps the row intact for the
        // messages and checks.
        bool down = row.wasDown;
        TouchInputBridge::TranslatePhase(down, row.phase, 5.0f, 6.0f, 1.0f, 2.0f);
        SCOPED_TRACE(testing::Message() << "phase " << row.phase << " down " << row.wasDown);
        EXPECT_EQ(down, row.downAfter);
        // pendingEvents is one shared list that each call fills afresh: the counts are exact for
        // every row although the loop never clears it.
        ASSERT_EQ(TouchInputBridge::pendingEvents->get_Count(), static_cast<int32_t>(row.events.size()));
        for (size_t i = 0; i < row.events.size(); ++i)
        {
            Ref<InputEvent> event = TouchInputBridge::pendingEvents->get_Item(static_cast<int32_t>(i));
            EXPECT_EQ(event->kind, row.events[i].first);
            EXPECT_FLOAT_EQ(event->position.x, row.events[i].second);
        }
    }
}

TEST_F(InputSourceTest, BridgeSlotsContactsAndSwitches)
{
    TouchInputBridge::EnsureInitialised();
    EXPECT_FALSE(TouchInputBridge::IsActive());
    // The two values just outside the valid slots 0 to 7.
    for (int32_t slot : {-1, 8})
    {
        EXPECT_THROW(TouchInputBridge::IsFingerDown(slot), SR::ManagedException);
        EXPECT_THROW(TouchInputBridge::GetFingerPosition(slot), SR::ManagedException);
    }
    EXPECT_THROW(TouchInputBridge::SetSourceEnabled(3, true), SR::ManagedException);
    TouchInputBridge::ResetPointer();
    (*TouchInputBridge::fingerDown)[0] = true;
    (*TouchInputBridge::fingerDown)[7] = true;
    // Slots 0 and 7 plus the pointer, which ResetPointer leaves counted as present, make 3.
    EXPECT_EQ(TouchInputBridge::ContactCount(), 3);
    (*TouchInputBridge::fingerDown)[0] = false;
    (*TouchInputBridge::fingerDown)[7] = false;
    TouchInputBridge::pointerPresent = false;
    EXPECT_EQ(TouchInputBridge::ContactCount(), 0);
    // The source switches: a refresh never makes the bridge active here.
    EXPECT_TRUE(TouchInputBridge::GetSourceEnabled(2));
    TouchInputBridge::SetSourceEnabled(1, true);
    // A switch is a flag and not a counter: after being set on twice, a single off below is
    // enough.
    TouchInputBridge::SetSourceEnabled(1, true);
    EXPECT_TRUE(TouchInputBridge::Refresh());
    EXPECT_FALSE(TouchInputBridge::IsActive());
    TouchInputBridge::SetSourceEnabled(1, false);
    // With switch 1 off the refresh reports false, although switch 2 was found on above.
    EXPECT_FALSE(TouchInputBridge::Refresh());
}

TEST_F(InputSourceTest, BridgeEventsReachTheirHandlersAndTheLogWhenAsked)
{
    TouchInputBridge::EnsureInitialised();
    // Static, so the lambda can use it without a capture. It keeps its text between runs of the
    // test in one process, hence the clear.
    static std::string s_Seen;
    s_Seen.clear();
    TouchInputBridge::add_FingerEvent(ClassicGestures::BridgeFingerEventHandler::FromLambda(
        [](int32_t kind, int32_t finger, ME::Vector2 p) {
            s_Seen += std::to_string(kind) + "/" + std::to_string(finger) + "@" + std::to_string(static_cast<int>(p.x));
        }));
    TouchInputBridge::RaiseFingerEvent(InputEvent::New(2, 5.0f, 6.0f), 3);
    EXPECT_EQ(s_Seen, "2/3@5");
    // The handler runs whether or not logging is on; logEvents only adds the log line.
    EXPECT_FALSE(Contains(m_Log.Text(), "[TouchInputBridge]"));

    TouchInputBridge::set_logEvents(true);
    TouchInputBridge::RaiseFingerEvent(InputEvent::New(2, 5.0f, 6.0f), 3);
    const std::string line = m_Log.Text();
    EXPECT_TRUE(Contains(line, "[TouchInputBridge] ")) << line;
    EXPECT_TRUE(Contains(line, "kind Moved position (5.0, 6.0) finger 3")) << line;

    // Translation warnings only with logTranslation; the events come all the same.
    bool down = false;
    TakeWarnings();
    TouchInputBridge::TranslatePhase(down, 2, 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(TakeWarnings(), 0u);
    TouchInputBridge::set_logTranslation(true);
    // The first call left the flag true, because it supplied the down itself. Without this reset
    // the second call would be an ordinary move with no down to supply and so no such warning.
    down = false;
    TouchInputBridge::TranslatePhase(down, 2, 1.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Contains(m_Log.Text(), "the down was missing"));
    EXPECT_EQ(TakeWarnings(), 1u);
    EXPECT_EQ(TouchInputBridge::pendingEvents->get_Count(), 2);
}

} // namespace
} // namespace classic_gesture_test
