#include "EngineShellFixture.h"

#include "Platform/Host/HostScript.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/PlayerHost/TouchMouseEmulation.h"
#include "Runtime/PlayerHost/TouchTable.h"
#include "Tests/TestSupport/LogCapture.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

using Mirel::Host::DeliverFingerEvent;
using Mirel::Host::TouchPhase;

namespace
{

// The touch table under its own clock, the engine not started: the main view is a plain view of
// 100 x 50 points over a 200 x 100 pixel screen, and frames are publications.
class TouchTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        view.bounds = {100.0f, 50.0f};
        m_OwnScreen = GetScreenManager() == nullptr;
        if (m_OwnScreen)
            CreateScreenManager();
        HostSetScreenSize(200, 100, 1);
        TouchTableStart();
    }
    void TearDown() override
    {
        for (Mirel::Host::Touch* t : touches)
            t->Release();
        TouchTableReset();
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    Mirel::Host::Touch* NewTouch(float x, float y, double time = 0.0)
    {
        auto* t = new Mirel::Host::Touch;
        t->view = &view;
        t->location = t->previousLocation = {x, y};
        t->timestamp = time;
        touches.push_back(t);
        return t;
    }

    void Event(Mirel::Host::Touch* t, TouchPhase phase, float x, float y, double time)
    {
        t->phase = phase;
        t->previousLocation = t->location;
        t->location = {x, y};
        t->timestamp = time;
        std::vector<Mirel::Host::Touch*> all;
        for (Mirel::Host::Touch* other : touches)
            all.push_back(other);
        TouchTableUpdate({t}, all);
    }

    TouchRecord Published(int index)
    {
        TouchRecord record{};
        EXPECT_TRUE(GetPublishedTouch(index, &record));
        return record;
    }

    Mirel::Host::View view;
    std::vector<Mirel::Host::Touch*> touches;
    bool m_OwnScreen = false;
};

TEST_F(TouchTableTest, BeganAndEndedInOneFrameArePublishedOnceEach)
{
    Mirel::Host::Touch* t = NewTouch(10, 10);
    Event(t, TouchPhase::Began, 10, 10, 1.0);
    Event(t, TouchPhase::Ended, 10, 10, 1.01);

    TouchTablePublish();
    ASSERT_EQ(GetPublishedTouchCount(), 1);
    EXPECT_EQ(Published(0).phase, 0);
    EXPECT_EQ(GetActiveTouchCount(), 1);

    TouchTablePublish();
    ASSERT_EQ(GetPublishedTouchCount(), 1);
    EXPECT_EQ(Published(0).phase, 3);
    EXPECT_EQ(GetActiveTouchCount(), 0);

    TouchTablePublish();
    EXPECT_EQ(GetPublishedTouchCount(), 0);
    EXPECT_EQ(GetUsedTouchSlots(), 0);
    TouchRecord none{};
    EXPECT_FALSE(GetPublishedTouch(0, &none));
}

TEST_F(TouchTableTest, PhasesWithinOneFrame)
{
    struct Case
    {
        TouchPhase first, second;
        int expected;
    };
    const Case cases[] = {
        {TouchPhase::Moved, TouchPhase::Stationary, 1},
        {TouchPhase::Stationary, TouchPhase::Moved, 1},
        {TouchPhase::Stationary, TouchPhase::Stationary, 2},
        {TouchPhase::Moved, TouchPhase::Cancelled, 4},
    };
    for (const Case& c : cases)
    {
        Mirel::Host::Touch* t = NewTouch(0, 0);
        Event(t, TouchPhase::Began, 0, 0, 0.0);
        TouchTablePublish();
        Event(t, c.first, 5, 5, 0.1);
        Event(t, c.second, 5, 5, 0.2);
        TouchTablePublish();
        EXPECT_EQ(Published(0).phase, c.expected) << int(c.first) << " then " << int(c.second);
        Event(t, TouchPhase::Ended, 5, 5, 0.3);
        TouchTablePublish();
        TouchTablePublish();
        EXPECT_EQ(GetPublishedTouchCount(), 0);
    }
}

TEST_F(TouchTableTest, MovesSumTheirStepsAndIntervals)
{
    Mirel::Host::Touch* t = NewTouch(0, 50);
    Event(t, TouchPhase::Began, 0, 50, 1.0);
    TouchTablePublish();
    // Points to pixels: x2 both ways, y up from the bottom.
    Event(t, TouchPhase::Moved, 10, 40, 1.25);
    Event(t, TouchPhase::Moved, 30, 30, 1.5);
    TouchTablePublish();
    const TouchRecord r = Published(0);
    EXPECT_EQ(r.phase, 1);
    EXPECT_FLOAT_EQ(r.screenDelta[0], 60.0f);
    EXPECT_FLOAT_EQ(r.screenDelta[1], 40.0f);
    EXPECT_FLOAT_EQ(r.timeDelta, 0.5f);
    EXPECT_FLOAT_EQ(r.screenPos[0], 60.0f);
    EXPECT_FLOAT_EQ(r.screenPos[1], 40.0f);
    EXPECT_FLOAT_EQ(r.viewPos[0], 30.0f);

    // No event in the next frame: stationary with no movement.
    TouchTablePublish();
    EXPECT_EQ(Published(0).phase, 2);
    EXPECT_FLOAT_EQ(Published(0).screenDelta[0], 0.0f);
}

TEST_F(TouchTableTest, TopLeftPointMapsToScreenHeight)
{
    Mirel::Host::Touch* t = NewTouch(0, 0);
    Event(t, TouchPhase::Began, 0, 0, 0.0);
    TouchTablePublish();
    EXPECT_FLOAT_EQ(Published(0).screenPos[0], 0.0f);
    EXPECT_FLOAT_EQ(Published(0).screenPos[1], 100.0f);
}

TEST_F(TouchTableTest, IgnoredViewNeverReachesTheTable)
{
    Mirel::Host::View toolbar;
    toolbar.bounds = {10, 10};
    SetTouchViewMode(&toolbar, 0);
    Mirel::Host::Touch* t = NewTouch(1, 1);
    t->view = &toolbar;
    Event(t, TouchPhase::Began, 1, 1, 0.0);
    TouchTablePublish();
    EXPECT_EQ(GetPublishedTouchCount(), 0);
    RemoveTouchView(&toolbar);
    Event(t, TouchPhase::Began, 1, 1, 0.1);
    TouchTablePublish();
    EXPECT_EQ(GetPublishedTouchCount(), 1);
}

TEST_F(TouchTableTest, HundredTwentyNinthFingerIsRefusedOthersKeepTheirIds)
{
    LogCapture log;
    for (int i = 0; i < kTouchSlotCount + 1; ++i)
        NewTouch(float(i % 100), 1);
    std::vector<Mirel::Host::Touch*> all(touches.begin(), touches.end());
    for (Mirel::Host::Touch* t : touches)
    {
        t->phase = TouchPhase::Began;
        TouchTableUpdate({t}, all);
    }
    EXPECT_NE(log.Text().find("Out of free touches!"), std::string::npos);
    TouchTablePublish();
    ASSERT_EQ(GetPublishedTouchCount(), kTouchSlotCount);
    for (int i = 0; i < kTouchSlotCount; ++i)
        EXPECT_EQ(Published(i).touchId, i);

    // Finger 5 lifts; its id goes to the next new finger.
    Event(touches[5], TouchPhase::Ended, 5, 1, 0.1);
    TouchTablePublish();
    TouchTablePublish();
    Mirel::Host::Touch* late = NewTouch(3, 3);
    Event(late, TouchPhase::Began, 3, 3, 0.2);
    EXPECT_EQ(GetTouchSlot(5).touch, late);
}

TEST_F(TouchTableTest, TouchMissingFromItsEventIsCancelledAsStale)
{
    LogCapture log;
    Mirel::Host::Touch* a = NewTouch(1, 1);
    Mirel::Host::Touch* b = NewTouch(2, 2);
    a->phase = b->phase = TouchPhase::Began;
    TouchTableUpdate({a}, {a});
    TouchTableUpdate({b}, {b}); // a is no longer among the event's touches
    EXPECT_NE(log.Text().find("Stale touch detected!"), std::string::npos);
    TouchTablePublish();
    EXPECT_EQ(Published(0).phase, 4);
    EXPECT_EQ(Published(1).phase, 0);
}

// The road of a finger from the host layer: the window's root view, the engine's forwarders and
// its table, and the publication at the start of each shell frame.
TEST_F(EngineShell, FingerFromTheHostIsPublishedByShellFrames)
{
    Launch();
    if (!m_HostStarted)
        return;
    DeliverFingerEvent(0, TouchPhase::Began, 10, 20);
    DeliverFingerEvent(0, TouchPhase::Ended, 10, 20);
    ShellFrame();
    ASSERT_EQ(GetPublishedTouchCount(), 1);
    TouchRecord r{};
    ASSERT_TRUE(GetPublishedTouch(0, &r));
    EXPECT_EQ(r.phase, 0);
    EXPECT_FLOAT_EQ(r.screenPos[0], 10.0f);
    EXPECT_FLOAT_EQ(r.screenPos[1], 480.0f - 20.0f);
    ShellFrame();
    ASSERT_TRUE(GetPublishedTouch(0, &r));
    EXPECT_EQ(r.phase, 3);
    ShellFrame();
    EXPECT_EQ(GetPublishedTouchCount(), 0);
    EXPECT_TRUE(IsMultiTouchEnabled());
    EXPECT_FALSE(IsMousePresent());
}

// A finger's press and release reach the immediate-mode GUI as the mouse's: the mouse moves to
// the finger and presses there, y counted from the top of the screen, and after the release a
// second one far outside every control; a finger that only rests queues nothing.
TEST_F(EngineShell, AFingerPressesAndReleasesTheImmediateModeGUIsMouse)
{
    Launch();
    if (!m_HostStarted)
        return;
    GUIEventManager* queue = GetGUIEventManager();
    ASSERT_NE(queue, nullptr);
    queue->Clear();
    ResetTouchMouseEmulationForTesting();
    DeliverFingerEvent(0, TouchPhase::Began, 10, 20);
    TouchTablePublish();
    ASSERT_EQ(queue->GetEventCount(), 2u);
    EXPECT_EQ(queue->GetEventAt(0).GetType(), kEventMouseMove);
    EXPECT_EQ(queue->GetEventAt(1).GetType(), kEventMouseDown);
    EXPECT_FLOAT_EQ(queue->GetEventAt(1).mousePosition.x, 10.0f);
    EXPECT_FLOAT_EQ(queue->GetEventAt(1).mousePosition.y, 20.0f);
    EXPECT_EQ(queue->GetEventAt(1).button, 0);
    EXPECT_FLOAT_EQ(queue->GetEventAt(1).pressure, 1.0f);
    queue->Clear();

    TouchTablePublish();
    EXPECT_EQ(queue->GetEventCount(), 0u);

    DeliverFingerEvent(0, TouchPhase::Ended, 10, 20);
    TouchTablePublish();
    ASSERT_EQ(queue->GetEventCount(), 2u);
    EXPECT_EQ(queue->GetEventAt(0).GetType(), kEventMouseUp);
    EXPECT_FLOAT_EQ(queue->GetEventAt(0).mousePosition.y, 20.0f);
    EXPECT_EQ(queue->GetEventAt(1).GetType(), kEventMouseUp);
    EXPECT_EQ(queue->GetEventAt(1).mousePosition.x, std::numeric_limits<float>::max());
    EXPECT_EQ(queue->GetEventAt(1).mousePosition.y, std::numeric_limits<float>::max());
    queue->Clear();
}

// The window's mouse reaches the engine as a touch of the mouse kind, which the shell counts as
// an active touch like a finger's (the touch-driven mouse buttons follow it).
TEST_F(EngineShell, TheMouseFromTheHostIsPublishedAsAnActiveTouchOfTheMouseKind)
{
    Launch();
    if (!m_HostStarted)
        return;
    DeliverFingerEvent(0, TouchPhase::Began, 10, 20, Mirel::Host::kTouchTypeMouse);
    DeliverFingerEvent(1, TouchPhase::Began, 30, 20);
    ShellFrame();
    ASSERT_EQ(GetPublishedTouchCount(), 2);
    TouchRecord mouse{}, finger{};
    ASSERT_TRUE(GetPublishedTouch(0, &mouse));
    ASSERT_TRUE(GetPublishedTouch(1, &finger));
    EXPECT_EQ(mouse.kind, Mirel::Host::kTouchTypeMouse);
    EXPECT_EQ(finger.kind, Mirel::Host::kTouchTypeDirect);
    EXPECT_EQ(GetActiveTouchCount(), 2);
    // Its later events keep the kind it began with.
    DeliverFingerEvent(0, TouchPhase::Moved, 12, 20);
    ShellFrame();
    ASSERT_TRUE(GetPublishedTouch(0, &mouse));
    EXPECT_EQ(mouse.kind, Mirel::Host::kTouchTypeMouse);
    DeliverFingerEvent(0, TouchPhase::Ended, 12, 20);
    DeliverFingerEvent(1, TouchPhase::Ended, 30, 20);
}

// While paused nothing is published; the events keep accumulating in the slots.
TEST_F(EngineShell, PausedFramesPublishNothing)
{
    Launch();
    if (!m_HostStarted)
        return;
    controller.setPaused(true);
    DeliverFingerEvent(0, TouchPhase::Began, 1, 1);
    HostUpdateInput();
    EXPECT_EQ(GetPublishedTouchCount(), 0);
    controller.setPaused(false);
    HostUpdateInput();
    EXPECT_EQ(GetPublishedTouchCount(), 1);
}

// A view registered to report its touches in the main view's coordinates, as the advertising
// banner is: the engine places its touch by the main view the shell gives it.
TEST_F(EngineShell, ATouchOnAViewInMainViewCoordinatesIsPlacedByTheMainView)
{
    Launch();
    if (!m_HostStarted)
        return;
    Mirel::Host::View banner;
    banner.origin = {100.0f, 400.0f};
    banner.bounds = {200.0f, 50.0f};
    HostSetTouchViewMode(&banner, 1);
    auto* touch = new Mirel::Host::Touch;
    touch->view = &banner;
    touch->phase = TouchPhase::Began;
    touch->location = touch->previousLocation = {150.0f, 420.0f};
    HostTouchesBegan({touch}, {touch});
    ShellFrame();
    TouchRecord r{};
    ASSERT_TRUE(GetPublishedTouch(0, &r));
    // (150, 420) of the 640 x 480 main view, not (50, 20) of the banner's 200 x 50 points.
    EXPECT_FLOAT_EQ(r.viewPos[0], 150.0f);
    EXPECT_FLOAT_EQ(r.viewPos[1], 420.0f);
    EXPECT_FLOAT_EQ(r.screenPos[0], 150.0f);
    EXPECT_FLOAT_EQ(r.screenPos[1], 60.0f);
    HostRemoveTouchView(&banner);
    touch->Release();
}

} // namespace

namespace
{

// The run loop's application over the launched controller: once the run loop activates it, it
// watches every frame's publication. Its termination leaves the engine to the fixture.
class WatchingApplication final : public Mirel::Host::ApplicationDelegate
{
public:
    explicit WatchingApplication(MirelAppController& controller) : m_Controller(controller) {}
    bool DidFinishLaunching() override { return true; }
    void DidBecomeActive() override
    {
        m_Controller.DidBecomeActive();
        // Queued after what the activation queues, so it runs right after it.
        Mirel::Host::DispatchToMainQueue([this] { Mirel::Host::SetRunLoopDisplayLink(&m_Watch); });
    }

    std::vector<std::vector<std::pair<int, int>>> frames; // per frame: (id, phase) of each touch

private:
    MirelAppController& m_Controller;
    Mirel::Host::DisplayLink m_Watch{[this] {
        m_Controller.repaintDisplayLink();
        std::vector<std::pair<int, int>> touches;
        TouchRecord r{};
        for (int i = 0; GetPublishedTouch(i, &r); ++i)
            touches.emplace_back(r.touchId, r.phase);
        frames.push_back(touches);
    }};
};

// The engine launched on a host script, then the script run to its quit.
class ScriptedTouches : public EngineShell
{
protected:
    // False (the test skipped) without EGL surfaceless.
    bool Run(const std::string& text, WatchingApplication& application)
    {
        std::string error;
        EXPECT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), m_HostScript, error)) << error;
        m_Script = &m_HostScript;
        Launch();
        if (!m_HostStarted)
            return false;
        EXPECT_EQ(Mirel::Host::ApplicationMain(application), 0);
        return true;
    }

    Mirel::Host::HostScript m_HostScript;
};

TEST_F(ScriptedTouches, BeginAndEndArePublishedFrameByFrame)
{
    const std::string text = "screen 200 100\n"
                             "4 touch 0 began 10 20\n"
                             "4 touch 0 ended 10 20\n"
                             "8 touch 5 began 50 50\n"
                             "9 touch 5 moved 60 50\n"
                             "11 touch 5 ended 60 50\n"
                             "16 quit\n";
    WatchingApplication application(controller);
    if (!Run(text, application))
        return;

    // One frame a tick from tick 0: the events of tick n are published by frame n.
    using Frame = std::vector<std::pair<int, int>>;
    ASSERT_GE(application.frames.size(), 14u);
    const std::vector<Frame> expected = {
        {}, {}, {}, {}, {{0, 0}}, {{0, 3}}, {}, {}, {{0, 0}}, {{0, 1}}, {{0, 2}}, {{0, 3}}, {},
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(application.frames[i], expected[i]) << "frame " << i;
}

// More fingers than slots from the script's events: the view hands every one to the engine, whose
// table refuses the last and keeps the others, and the run still ends with status 0.
TEST_F(ScriptedTouches, FingersPastTheSlotsAreRefusedOnTheWayIn)
{
    std::string text = "screen 320 240\n";
    for (int i = 0; i < kTouchSlotCount + 1; ++i)
        text += "20 touch " + std::to_string(i) + " began 10 10\n";
    text += "30 quit\n";
    LogCapture log;
    WatchingApplication application(controller);
    if (!Run(text, application))
        return;
    EXPECT_NE(log.Text().find("Out of free touches!"), std::string::npos);
    ASSERT_FALSE(application.frames.empty());
    EXPECT_EQ(application.frames.back().size(), size_t(kTouchSlotCount));
}

} // namespace
