#include "EngineShellFixture.h"

#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/PlayerHost/TouchMouseEmulation.h"
#include "Runtime/PlayerHost/TouchTable.h"

#include <algorithm>
#include <limits>
#include <vector>
#include <utility>

// The mouse the touches drive, on the started engine: touches of the test's own go through the
// touch table (in the main view, whose points are the screen's pixels with y from the top) and
// each publication runs the emulation once.
namespace touch_mouse_test
{
using Mirel::Host::TouchPhase;

class TouchMouseEmulation : public EngineShell
{
protected:
    void TearDown() override
    {
        for (Mirel::Host::Touch* touch : m_Touches)
            touch->Release();
        m_Touches.clear();
        EngineShell::TearDown();
    }

    bool Start()
    {
        Launch();
        if (!m_HostStarted)
            return false;
        m_Queue = GetGUIEventManager();
        m_Input = GetInputManager();
        EXPECT_NE(m_Queue, nullptr);
        EXPECT_NE(m_Input, nullptr);
        if (m_Queue == nullptr || m_Input == nullptr)
            return false;
        ResetTouchMouseEmulationForTesting();
        m_Input->SetMouseFromTouches(true);
        for (int button = 0; button < 3; ++button)
            m_Input->SetKeyState(kKeyMouseButton0 + button, false);
        return true;
    }

    Mirel::Host::Touch* NewTouch(int32_t taps = 1)
    {
        auto* touch = new Mirel::Host::Touch;
        touch->tapCount = taps;
        m_Touches.push_back(touch);
        return touch;
    }

    // The touches changed in one event, at these points; then the frame's publication, whose
    // queued events are returned.
    std::vector<InputEvent> Frame(const std::vector<std::pair<Mirel::Host::Touch*, TouchPhase>>& changes,
                                  const std::vector<Mirel::Host::Point>& at)
    {
        std::vector<Mirel::Host::Touch*> changed;
        for (size_t i = 0; i < changes.size(); ++i)
        {
            Mirel::Host::Touch* touch = changes[i].first;
            touch->phase = changes[i].second;
            touch->previousLocation = changes[i].second == TouchPhase::Began ? at[i] : touch->location;
            touch->location = at[i];
            changed.push_back(touch);
        }
        // As between two player frames.
        m_Queue->Clear();
        m_Input->EndFrame();
        std::vector<Mirel::Host::Touch*> all;
        for (Mirel::Host::Touch* touch : m_Touches)
            if (touch->phase != TouchPhase::Ended || std::find(changed.begin(), changed.end(), touch) != changed.end())
                all.push_back(touch);
        TouchTableUpdate(changed, all);
        TouchTablePublish();
        std::vector<InputEvent> events;
        for (size_t i = 0; i < m_Queue->GetEventCount(); ++i)
            events.push_back(m_Queue->GetEventAt(i));
        return events;
    }

    static std::vector<std::pair<int32_t, int32_t>> Kinds(const std::vector<InputEvent>& events)
    {
        std::vector<std::pair<int32_t, int32_t>> kinds;
        for (const InputEvent& event : events)
            kinds.emplace_back(event.GetType(), event.button);
        return kinds;
    }

    GUIEventManager* m_Queue = nullptr;
    InputManager* m_Input = nullptr;
    std::vector<Mirel::Host::Touch*> m_Touches;
};

using Kind = std::pair<int32_t, int32_t>;
using KindList = std::vector<Kind>;

// One finger: it moves the mouse to itself and presses button 0, drags it, and lifting it
// releases at the finger and again far outside every control.
TEST_F(TouchMouseEmulation, OneFingerPressesDragsAndReleasesButtonZero)
{
    if (!Start())
        return;
    Mirel::Host::Touch* finger = NewTouch();
    std::vector<InputEvent> events = Frame({{finger, TouchPhase::Began}}, {{10, 20}});
    EXPECT_EQ(Kinds(events), (KindList{{kEventMouseMove, 0}, {kEventMouseDown, 0}}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FLOAT_EQ(events[1].mousePosition.x, 10.0f);
    EXPECT_FLOAT_EQ(events[1].mousePosition.y, 20.0f);
    EXPECT_EQ(events[1].clickCount, 1);
    EXPECT_TRUE(m_Input->GetMouseButton(0));

    events = Frame({{finger, TouchPhase::Moved}}, {{14, 23}});
    EXPECT_EQ(Kinds(events), (KindList{{kEventMouseDrag, 0}}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(events[0].delta.x, 4.0f);
    EXPECT_FLOAT_EQ(events[0].mousePosition.y, 23.0f);

    events = Frame({{finger, TouchPhase::Ended}}, {{14, 23}});
    EXPECT_EQ(Kinds(events), (KindList{{kEventMouseUp, 0}, {kEventMouseUp, 0}}));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FLOAT_EQ(events[0].mousePosition.x, 14.0f);
    EXPECT_FLOAT_EQ(events[0].mousePosition.y, 23.0f);
    EXPECT_EQ(events[1].mousePosition.x, std::numeric_limits<float>::max());
    EXPECT_EQ(events[1].mousePosition.y, std::numeric_limits<float>::max());
    EXPECT_FALSE(m_Input->GetMouseButton(0));
}

// Two fingers in one frame press buttons 0 and 1 together at their mean; button 2 (key 325) goes
// down with a third finger and up only once fewer than three are down after three were.
TEST_F(TouchMouseEmulation, FingerCountsGiveTheButtonsAndTheirKeys)
{
    if (!Start())
        return;
    Mirel::Host::Touch* a = NewTouch();
    Mirel::Host::Touch* b = NewTouch();
    std::vector<InputEvent> events = Frame({{a, TouchPhase::Began}, {b, TouchPhase::Began}}, {{10, 20}, {30, 40}});
    EXPECT_EQ(Kinds(events), (KindList{{kEventMouseMove, 0}, {kEventMouseDown, 0}, {kEventMouseDown, 1}}));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FLOAT_EQ(events[1].mousePosition.x, 20.0f);
    EXPECT_FLOAT_EQ(events[1].mousePosition.y, 30.0f);
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_TRUE(m_Input->GetKey(324));
    EXPECT_FALSE(m_Input->GetKey(325));

    // Held in the frame before: button 1's drag wins over button 0's.
    events = Frame({{a, TouchPhase::Moved}}, {{16, 20}});
    EXPECT_EQ(Kinds(events), (KindList{{kEventMouseDrag, 1}}));

    Mirel::Host::Touch* c = NewTouch();
    Frame({{c, TouchPhase::Began}}, {{50, 60}});
    EXPECT_TRUE(m_Input->GetKey(325));
    Frame({{c, TouchPhase::Ended}}, {{50, 60}});
    Frame({}, {});
    EXPECT_FALSE(m_Input->GetKey(325));
    EXPECT_TRUE(m_Input->GetKey(323));
    EXPECT_TRUE(m_Input->GetKey(324));
    Frame({{a, TouchPhase::Ended}, {b, TouchPhase::Ended}}, {{16, 20}, {30, 40}});
    EXPECT_FALSE(m_Input->GetKey(323));
    EXPECT_FALSE(m_Input->GetKey(324));
}

// A second tap presses with a click count of 2.
TEST_F(TouchMouseEmulation, ADoubleTapPressesWithClickCountTwo)
{
    if (!Start())
        return;
    Mirel::Host::Touch* tap = NewTouch(2);
    const std::vector<InputEvent> events = Frame({{tap, TouchPhase::Began}}, {{10, 20}});
    ASSERT_EQ(Kinds(events), (KindList{{kEventMouseMove, 0}, {kEventMouseDown, 0}}));
    EXPECT_EQ(events[1].clickCount, 2);
}

// Two fingers moving apart by the same amount leave the mean where it was: no move or drag; a
// mean that moves by a whisker more than 1e-3 drags.
TEST_F(TouchMouseEmulation, NoMoveWhileTheMeanPositionStays)
{
    if (!Start())
        return;
    Mirel::Host::Touch* a = NewTouch();
    Mirel::Host::Touch* b = NewTouch();
    Frame({{a, TouchPhase::Began}, {b, TouchPhase::Began}}, {{100, 100}, {200, 100}});
    EXPECT_TRUE(Frame({{a, TouchPhase::Moved}, {b, TouchPhase::Moved}}, {{90, 100}, {210, 100}}).empty());
    EXPECT_TRUE(Frame({}, {}).empty());
    EXPECT_EQ(Kinds(Frame({{a, TouchPhase::Moved}}, {{90.01f, 100}})), (KindList{{kEventMouseDrag, 1}}));
    Frame({{a, TouchPhase::Ended}, {b, TouchPhase::Ended}}, {{90, 100}, {210, 100}});
}

} // namespace touch_mouse_test
