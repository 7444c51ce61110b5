/*
 * Runs the GUI manager over fake behaviours and checks the order they are called in, who receives
 * an event, and what happens to keyboard focus and the event queue. The fakes reach the manager
 * only through a table of callbacks, and each call adds a letter to a global string that the tests
 * compare. A second group calls the script entry point with recording callbacks to check its
 * begin, call and end steps. Both the string and the registered script calls are global, so they
 * are reset around the tests.
 */
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIScriptCalls.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"

#include <string>

namespace
{
// A behaviour as the pass sees it: its depth, display mask and whether it uses the event.
struct FakeBehaviour
{
    // Must stay the first member: tests set the depth by brace initialisation, as in
    // FakeBehaviour{2}.
    int32_t depth = 0;
    int32_t mask = 1;
    bool layout = true;
    bool usesEvent = false;
    // The letter added to g_Calls when this behaviour runs.
    char name = '?';
    int32_t controls = 0;
    // Declares this window (0: none) in every pass.
    int32_t window = 0;
    // The control IDs from the latest pass; each run refills the list.
    std::vector<int32_t> ids;
    ObjectGUIState object;
    // The link in the manager's list. Its owner pointer leads back to this object.
    UpdateListNode node;
};

std::string g_Calls;

// Undoes the cast made in Add. There is no real Behaviour behind the reference, so it must not be
// used as one; only the callbacks below may look inside.
FakeBehaviour& Fake(Behaviour& behaviour)
{
    return reinterpret_cast<FakeBehaviour&>(behaviour);
}

// The entries are positional: run the GUI, then answer the display mask, the layout flag and the
// GUI state object.
const GUIBehaviourCalls kCalls = {
    [](Behaviour& b, int32_t layout, int32_t, int32_t) {
        FakeBehaviour& fake = Fake(b);
        GUIState& state = GetGUIState();
        BeginGUIObject(state, fake.object);
        // No callback reports a depth, so the state is where a pass can learn it, and only while
        // the behaviour runs.
        state.m_Depth = fake.depth;
        fake.ids.clear();
        for (int32_t i = 0; i < fake.controls; ++i)
            fake.ids.push_back(GetControlID(state, 1, kGUIFocusKeyboard));
        if (fake.window != 0)
            DoWindow(state, fake.window, Rectf(0, 0, 50, 50), GUIWindowHandles{100, 0, 0}, GUIContent(), false, false);
        const int32_t type = state.GetEvent().GetType();
        // Layout passes are left out, so the string has one letter per behaviour for the event
        // itself and not a second one for the layout before it.
        if (type != kEventLayout || layout == 0)
            g_Calls += fake.name;
        // Layout and repaint events are never marked as used, whatever the fake's setting.
        const bool used = fake.usesEvent && type != kEventLayout && type != kEventRepaint;
        if (used)
            state.GetEvent().SetType(kEventUsed);
        EndGUIObject(state);
        return used;
    },
    [](Behaviour& b) { return Fake(b).mask; },
    [](Behaviour& b) { return Fake(b).layout; },
    [](Behaviour& b) { return &Fake(b).object; },
};

class GUIManagerTest : public GUIStatesTest
{
protected:
    void SetUp() override
    {
        GUIStatesTest::SetUp();
        g_Calls.clear();
    }
    // The manager links the node inside the fake, so the fake must stay alive while passes run.
    void Add(FakeBehaviour& fake)
    {
        fake.node.owner = reinterpret_cast<Behaviour*>(&fake);
        m_Manager.AddGUIBehaviour(fake.node);
    }
    InputEvent Event(int32_t type, int32_t display = 0)
    {
        InputEvent event(display);
        event.SetType(type);
        return event;
    }

    GUIManager m_Manager{kCalls};
};

TEST_F(GUIManagerTest, InputRunsLowestDepthFirstAndRepaintHighestFirst)
{
    FakeBehaviour a{2}, b{0}, c{1};
    a.name = 'a';
    b.name = 'b';
    c.name = 'c';
    for (FakeBehaviour* fake : {&a, &b, &c})
        Add(*fake);

    InputEvent down = Event(kEventKeyDown);
    // The fakes are added as a, b, c with depths 2, 0, 1. Input visits 0, 1, 2, which gives "bca";
    // the repaint below goes the other way and gives "acb".
    m_Manager.DoGUIEvent(down, true);
    EXPECT_EQ(g_Calls, "bca");

    g_Calls.clear();
    // Once c has used the event, a is not called, so the string stops at "bc".
    c.usesEvent = true;
    m_Manager.DoGUIEvent(down, true);
    EXPECT_EQ(g_Calls, "bc");
    EXPECT_EQ(down.GetType(), kEventUsed);

    g_Calls.clear();
    m_Manager.Repaint(0);
    EXPECT_EQ(g_Calls, "acb");
    EXPECT_EQ(GetGUIDisplayStackDepth(), 0);
}

TEST_F(GUIManagerTest, AnUnusedMouseDownClearsTheKeyboardControl)
{
    FakeBehaviour a;
    Add(a);
    // The key event leaves the focus at 7; only the mouse down that no behaviour takes sets it to
    // 0.
    m_Manager.GetKeyboardState(0).keyboardControl = 7;
    InputEvent key = Event(kEventKeyDown);
    m_Manager.DoGUIEvent(key, true);
    EXPECT_EQ(m_Manager.GetKeyboardState(0).keyboardControl, 7);
    InputEvent down = Event(kEventMouseDown);
    m_Manager.DoGUIEvent(down, true);
    EXPECT_EQ(m_Manager.GetKeyboardState(0).keyboardControl, 0);
}

TEST_F(GUIManagerTest, BehavioursRunOnlyForTheDisplaysOfTheirMask)
{
    FakeBehaviour a;
    // The mask has one bit per display: 2 is bit 1, so only display 1 matches.
    a.mask = 2;
    a.name = 'a';
    Add(a);
    for (int32_t display : {0, 1, 2})
    {
        g_Calls.clear();
        InputEvent key = Event(kEventKeyDown, display);
        m_Manager.DoGUIEvent(key, true);
        EXPECT_EQ(g_Calls, display == 1 ? "a" : "") << display;
    }
}

TEST_F(GUIManagerTest, TabMovesTheKeyboardControlAndAPassWithoutBehavioursUsesNothing)
{
    FakeBehaviour a;
    a.controls = 3;
    Add(a);
    InputEvent layout = Event(kEventLayout);
    m_Manager.DoGUIEvent(layout, true);
    // Copied because the passes below refill a.ids.
    const std::vector<int32_t> ids = a.ids;
    struct Case
    {
        uint16_t character;
        int32_t modifiers;
        int32_t expected;
    };
    // Tab, Shift-Tab, character 25 and another key, each from the middle control.
    for (const Case& c : {Case{9, 0, ids[2]}, Case{9, 1, ids[0]}, Case{25, 0, ids[2]}, Case{65, 0, ids[1]}})
    {
        // Every round starts again at the middle ID. Character 9 moves on to ids[2], the same
        // character with modifier 1 goes back to ids[0], and 65 leaves the focus alone.
        m_Manager.GetKeyboardState(0).keyboardControl = ids[1];
        InputEvent tab = Event(kEventKeyDown);
        tab.character = c.character;
        tab.modifiers = c.modifiers;
        m_Manager.DoGUIEvent(tab, true);
        EXPECT_EQ(m_Manager.GetKeyboardState(0).keyboardControl, c.expected) << c.character;
    }

    GUIManager empty{kCalls};
    InputEvent key = Event(kEventKeyDown);
    empty.DoGUIEvent(key, true);
    EXPECT_EQ(key.GetType(), kEventKeyDown);
}

TEST_F(GUIManagerTest, UsedQueuedEventsLeaveTheQueueAndRepaintsKeepTheLastPosition)
{
    GUIEventManager& queue = *GetGUIEventManager();
    // The queue is shared by the whole process, so it is emptied before and after the test.
    queue.Clear();
    FakeBehaviour a;
    a.usesEvent = true;
    a.mask = 1;
    Add(a);
    InputEvent down = Event(kEventMouseDown);
    down.mousePosition = Vector2f(3, 4);
    // The behaviour's mask covers display 0 only, so this event finds no taker and stays queued
    // while the mouse down is removed.
    InputEvent other = Event(kEventKeyDown, 1);
    queue.QueueEvent(down);
    queue.QueueEvent(other);
    m_Manager.ProcessInputEvents();
    ASSERT_EQ(queue.GetEventCount(), 1u);
    EXPECT_EQ(queue.GetEventAt(0).displayIndex, 1);
    // The position outlives the used event.
    EXPECT_EQ(m_Manager.GetLastEvent(0).mousePosition, Vector2f(3, 4));
    queue.Clear();
}
} // namespace

namespace
{
// DoGUI with script calls that record what ran and let OnGUI raise.
struct RecordingScript
{
    // Static because the script callbacks are lambdas without captures and have no other place to
    // keep state.
    static inline std::string s_Log;
    static inline GUIScriptOutcome s_Outcome = kGUIScriptReturned;
    static inline int32_t s_Pushes = 0;
};

TEST_F(GUIStatesTest, DoGUIEndsThePassAndAnUntakenExceptionCountsAsNotUsed)
{
    GUIScriptCalls calls;
    calls.beginGUI = [](int32_t, int32_t, int32_t layout) { RecordingScript::s_Log += layout ? "B1" : "B0"; };
    calls.endGUI = [](int32_t) { RecordingScript::s_Log += "E"; };
    calls.invokeOnGUI = [](void*, void*, int32_t) {
        GUIState& state = GetGUIState();
        for (int32_t i = 0; i < RecordingScript::s_Pushes; ++i)
            state.m_Clip.Push(state.GetEvent(), Rectf(0, 0, 10, 10), {}, {}, false);
        // Without pushes the script uses the event and the call returns true. With pushes the
        // event stays a mouse down, so the result is false.
        if (RecordingScript::s_Pushes == 0)
            state.GetEvent().SetType(kEventUsed);
        RecordingScript::s_Log += "G";
        return RecordingScript::s_Outcome;
    };
    SetGUIScriptCalls(&calls);
    struct Case
    {
        GUIScriptOutcome outcome;
        int32_t pushes;
        bool used;
        const char* log;
        bool unbalancedMessage;
    };
    // "B1GE" reads as begin with layout, OnGUI, end. Both exception outcomes stop after "G" and
    // report no use.
    const Case cases[] = {
        {kGUIScriptReturned, 0, true, "B1GE", false},
        {kGUIScriptReturned, 2, false, "B1GE", true},
        // The managed end is skipped after an exception; the clip stack is emptied quietly.
        {kGUIScriptExceptionHandled, 2, false, "B1G", false},
        {kGUIScriptExceptionLogged, 2, false, "B1G", false},
    };
    for (const Case& c : cases)
    {
        RecordingScript::s_Log.clear();
        RecordingScript::s_Outcome = c.outcome;
        RecordingScript::s_Pushes = c.pushes;
        ObjectGUIState object;
        Begin(kEventMouseDown);
        ASSERT_TRUE(PushGUIDisplay(0));
        LogCapture log;
        EXPECT_EQ(DoGUI(State(), object, 1, 0, nullptr, nullptr, 7), c.used);
        PopGUIDisplay();
        EXPECT_EQ(RecordingScript::s_Log, c.log);
        // The end removes the top-level entry only: unbalanced pushes stay until the next reset.
        EXPECT_EQ(State().m_Clip.GetCount(), c.outcome == kGUIScriptReturned ? size_t(c.pushes) : 0u);
        // The object and the depth counter must be unwound on every path, including the ones that
        // skip the managed end.
        EXPECT_EQ(State().m_ObjectGUIState, nullptr);
        EXPECT_EQ(State().m_GUIDepth, 0);
        // The leftover clips are reported only when the script returned normally; after an
        // exception the message would be noise.
        EXPECT_EQ(log.Text().find("pushing more GUIClips") != std::string::npos, c.unbalancedMessage);
    }
    // The table is a local variable, so it is unregistered before the function ends.
    SetGUIScriptCalls(nullptr);
}

// Windows go with the entry in front of the behaviours: with depths -1 and 3 a mouse down on a
// window reaches it with the depth-3 behaviour, and the repaint draws the windows after that one
// and before the depth -1 one (the layout pass calls the windows first).
TEST_F(GUIManagerTest, WindowsRunWithTheFirstBehaviourInFront)
{
    GUIScriptCalls calls;
    // Unlike the fakes, this callback also records layout passes, which explains the first 'w' in
    // each expected string.
    calls.callWindowFunction = [](const GUIWindow&) {
        g_Calls += 'w';
        return kGUIScriptReturned;
    };
    SetGUIScriptCalls(&calls);
    FakeBehaviour back{-1}, front{3};
    back.name = 'b';
    // The window is declared by the behaviour at the back, yet it runs next to the front one: the
    // position comes from the depths, not from the owner.
    back.window = 1;
    front.name = 'f';
    Add(back);
    Add(front);
    struct Case
    {
        int32_t type;
        bool isInput;
        const char* calls;
    };
    // After the layout's 'w', input runs b at depth -1, then the window, then f at depth 3. The
    // repaint turns this round: f, the window, b. The mouse at (10, 10) lies inside the 50 x 50
    // window.
    for (const Case& c : {Case{kEventMouseDown, true, "wbwf"}, Case{kEventRepaint, false, "wfwb"}})
    {
        g_Calls.clear();
        InputEvent event = Event(c.type);
        event.mousePosition = Vector2f(10, 10);
        m_Manager.DoGUIEvent(event, c.isInput);
        EXPECT_EQ(g_Calls, c.calls) << c.type;
    }
    SetGUIScriptCalls(nullptr);
}
} // namespace
