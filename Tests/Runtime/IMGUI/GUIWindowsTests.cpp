/*
 * Runs GUI windows through layout and mouse events and checks their order, focus, movement,
 * modality and the lifetime of their function handles. The fixture installs a call table that
 * leads to ScriptSide, so a window callback runs whatever function the test has set and a released
 * handle is only recorded. Windows are declared under a layout event, BeginWindows runs their
 * functions on later events, and EndWindows closes a pass.
 */
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <functional>

namespace
{
// Window functions and the handle table of a test: handles name functions; released ones are
// recorded.
struct ScriptSide
{
    // Static because Call and Release have no object to reach. SetUp clears both, so nothing
    // carries over from the test before.
    static inline std::function<void(const GUIWindow&)> s_Function;
    static inline std::vector<uint32_t> s_Released;

    static GUIScriptOutcome Call(const GUIWindow& window)
    {
        if (s_Function)
            s_Function(window);
        return kGUIScriptReturned;
    }
    static void Release(uint32_t handle) { s_Released.push_back(handle); }
};

class GUIWindowsTest : public GUIStatesTest
{
protected:
    void SetUp() override
    {
        GUIStatesTest::SetUp();
        m_Calls.callWindowFunction = &ScriptSide::Call;
        m_Calls.releaseHandle = &ScriptSide::Release;
        SetGUIScriptCalls(&m_Calls);
        ScriptSide::s_Released.clear();
        ScriptSide::s_Function = nullptr;
    }
    void TearDown() override
    {
        // The states go while the call table is still installed, so a handle released on the way
        // still reaches Release. They are created again because the base TearDown destroys them
        // once more.
        DestroyGUIStates();
        CreateGUIStates();
        SetGUIScriptCalls(nullptr);
        GUIStatesTest::TearDown();
    }
    Rectf Declare(int32_t id, const Rectf& rect, bool modal = false, uint32_t function = 100)
    {
        return DoWindow(State(), id, rect, GUIWindowHandles{function, 0, 0}, GUIContent(), false, modal);
    }

    GUIScriptCalls m_Calls;
};

TEST_F(GUIWindowsTest, ASecondModalWindowIsRefused)
{
    Begin(kEventLayout);
    Declare(1, Rectf(0, 0, 10, 10), true, 101);
    LogCapture log;
    // A refused declaration still hands back the caller's rectangle unchanged.
    EXPECT_EQ(Declare(2, Rectf(5, 5, 10, 10), true, 102), Rectf(5, 5, 10, 10));
    EXPECT_NE(log.Text().find("You cannot show two modal windows at once"), std::string::npos);
    // The refused declaration's handle is freed at once; the modal one is still held.
    EXPECT_EQ(ScriptSide::s_Released, std::vector<uint32_t>{102});
    EXPECT_EQ(State().m_Windows->modalWindow->function, 101u);
}

TEST_F(GUIWindowsTest, WindowsKeepTheirHandlesUntilThePassEndsAndUndeclaredOnesGo)
{
    Begin(kEventLayout);
    BeginWindows(State(), true, true);
    Declare(1, Rectf(0, 0, 10, 10), false, 101);
    Declare(2, Rectf(20, 0, 10, 10), false, 102);
    State().m_Clip.Reset(State().GetEvent());
    EndWindows(State(), true);
    EXPECT_TRUE(ScriptSide::s_Released.empty());
    ASSERT_EQ(State().m_Windows->windows.size(), 2u);
    // Depth matches the index in the list, with the front window at 0.
    EXPECT_EQ(State().m_Windows->windows[0]->depth, 0);
    EXPECT_EQ(State().m_Windows->windows[1]->depth, 1);

    // A mouse down on the back window brings it to the front and focuses it.
    GUIWindow* back = State().m_Windows->windows[1];
    // The windows do not overlap, so a point one pixel inside this one's left edge hits it alone.
    Begin(kEventMouseDown, Vector2f(back->rect.x + 1, 1));
    BeginWindows(State(), true, true);
    EXPECT_EQ(State().m_Windows->windows[0], back);
    EXPECT_EQ(State().m_Windows->focusedWindow, back->id);
    State().m_Clip.Reset(State().GetEvent());
    EndWindows(State(), true);
    // Nothing was declared in the mouse pass, yet its end releases both handles held since the
    // layout.
    EXPECT_EQ(ScriptSide::s_Released.size(), 2u);

    // Only window 2 declared in the next layout: window 1 goes.
    Begin(kEventLayout);
    BeginWindows(State(), true, true);
    Declare(2, Rectf(20, 0, 10, 10));
    State().m_Clip.Reset(State().GetEvent());
    EndWindows(State(), true);
    ASSERT_EQ(State().m_Windows->windows.size(), 1u);
    EXPECT_EQ(State().m_Windows->windows[0]->id, 2);
    EXPECT_EQ(GetWindowRect(State(), 1), Rectf());
}

TEST_F(GUIWindowsTest, DraggingMovesTheWindowByTheMouse)
{
    Begin(kEventLayout);
    Declare(1, Rectf(50, 50, 100, 80));
    // The drag strip is in the window's own coordinates: the press at (60, 55) is (10, 5) inside a
    // window at (50, 50), within the 20-pixel strip.
    ScriptSide::s_Function = [this](const GUIWindow&) { DragWindow(State(), Rectf(0, 0, 100, 20)); };
    for (auto [type, mouse] : {std::pair{kEventMouseDown, Vector2f(60, 55)}, std::pair{kEventMouseDrag, Vector2f(70, 60)},
                               std::pair{kEventMouseUp, Vector2f(70, 60)}})
    {
        Begin(type, mouse);
        BeginWindows(State(), true, true);
        EXPECT_EQ(State().GetEvent().GetType(), kEventUsed);
    }
    // The mouse went from (60, 55) to (70, 60), so the corner moves by (10, 5) from (50, 50) and
    // the size stays.
    EXPECT_EQ(GetWindowRect(State(), 1), Rectf(60, 55, 100, 80));
    // The next declaration with the old rectangle keeps the moved one, once.
    EXPECT_EQ(Declare(1, Rectf(50, 50, 100, 80)), Rectf(60, 55, 100, 80));
    EXPECT_EQ(Declare(1, Rectf(50, 50, 100, 80)), Rectf(50, 50, 100, 80));

    // Moving to the same rectangle does not mark it moved.
    MoveWindow(State(), 1, Rectf(50, 50, 100, 80));
    // The window already stood at that rectangle after the last declaration, so the declared one
    // wins here.
    EXPECT_EQ(Declare(1, Rectf(0, 0, 1, 1)), Rectf(0, 0, 1, 1));

    LogCapture log;
    DragWindow(State(), Rectf());
    EXPECT_NE(log.Text().find("Dragwindow can only be called within a window callback"), std::string::npos);
}

TEST_F(GUIWindowsTest, AModalWindowTakesTheMouseDownFromEverythingBehind)
{
    Begin(kEventLayout);
    Declare(1, Rectf(0, 0, 10, 10), false, 101);
    Declare(2, Rectf(100, 100, 10, 10), true, 102);
    // Keeps the ID of the last window called; 0 would mean that no function ran.
    int32_t calledID = 0;
    ScriptSide::s_Function = [&](const GUIWindow& window) { calledID = window.id; };
    // The point lies inside window 1 and outside the modal window, yet only the modal one may
    // answer.
    Begin(kEventMouseDown, Vector2f(5, 5));
    BeginWindows(State(), true, false);
    EXPECT_EQ(calledID, 2);
    EXPECT_EQ(State().GetEvent().GetType(), kEventIgnore);
}
} // namespace
