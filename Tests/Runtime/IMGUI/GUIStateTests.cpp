/*
 * Checks the per-display GUI state and the controls built on it: how control IDs are given out,
 * how focus moves, which events a control sees, and when buttons and toggles react. IDs are found
 * again by asking in the same order within one object's pass, so the tests run a layout pass first
 * and then repeat the same requests for the real event. Each pass on an object begins with Begin
 * and finishes with EndGUIObject.
 */
#include "Runtime/IMGUI/GUIControls.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
TEST_F(GUIStatesTest, ControlIDsAreStableAcrossPassesAndGrowOnInsertion)
{
    // Outside a GUI function: the shared counter.
    EXPECT_EQ(GetControlID(State(), 5, kGUIFocusKeyboard), 1);
    EXPECT_EQ(GetControlID(State(), 5, kGUIFocusKeyboard), 2);

    ObjectGUIState object;
    // One layout pass over the same object, returning the ID for each hint in order. The object
    // keeps its IDs between calls, which the comparisons below depend on.
    auto pass = [&](std::vector<int32_t> hints) {
        Begin(kEventLayout, {}, &object);
        std::vector<int32_t> ids;
        for (int32_t hint : hints)
            ids.push_back(GetControlID(State(), hint, kGUIFocusKeyboard));
        EndGUIObject(State());
        return ids;
    };
    const std::vector<int32_t> first = pass({5, 5});
    EXPECT_EQ(pass({5, 5}), first);
    // A new control in front: it and the two after it are new (the lookup resumes past it).
    const std::vector<int32_t> inserted = pass({7, 5, 5});
    EXPECT_NE(inserted[1], first[0]);
    EXPECT_NE(inserted[2], first[1]);
    // The list has settled after the insertion: asking in the same order again gives the same IDs.
    EXPECT_EQ(pass({7, 5, 5}), inserted);

    // A used event answers -1.
    Begin(kEventUsed, {}, &object);
    EXPECT_EQ(GetControlID(State(), 5, kGUIFocusKeyboard), -1);
    EndGUIObject(State());
}

TEST_F(GUIStatesTest, TabScanAndCycleMoveFocusOverFocusableControls)
{
    // Three focusable controls a, b, c with b focused, and a native one that never takes part.
    ObjectGUIState object;
    Begin(kEventLayout, {}, &object);
    const int32_t a = GetControlID(State(), 1, kGUIFocusKeyboard);
    const int32_t b = GetControlID(State(), 1, kGUIFocusKeyboard);
    GetControlID(State(), 1, kGUIFocusNative);
    const int32_t c = GetControlID(State(), 1, kGUIFocusKeyboard);
    EndGUIObject(State());

    // The focus is set before the key pass, because the scan compares each requested ID with it as
    // the controls go by.
    State().m_KeyboardControl = b;
    Begin(kEventKeyDown, {}, &object);
    // The focus kinds repeat the order of the layout pass, so the requests find a, b, the native
    // ID and c again.
    for (int32_t focus : {kGUIFocusKeyboard, kGUIFocusKeyboard, kGUIFocusNative, kGUIFocusKeyboard})
        GetControlID(State(), 1, focus);
    EndGUIObject(State());
    EXPECT_EQ(object.firstFocusableID, a);
    EXPECT_EQ(object.beforeKeyboardID, a);
    EXPECT_EQ(object.afterKeyboardID, c);
    EXPECT_EQ(object.lastFocusableID, c);
    EXPECT_EQ(CycleKeyboardFocus({&object}, true), c);
    EXPECT_EQ(CycleKeyboardFocus({&object}, false), a);

    // From the last control forward wraps to the next object's first.
    ObjectGUIState other;
    other.firstFocusableID = 42;
    // -1 means that no control follows the focused one, so the cycle goes on to the next object
    // and takes its first control, 42.
    object.afterKeyboardID = -1;
    EXPECT_EQ(CycleKeyboardFocus({&object, &other}, true), 42);
    EXPECT_EQ(CycleKeyboardFocus({}, true), 0);
}

TEST_F(GUIStatesTest, NamedControlsTakeFocusAndUnknownNamesClearIt)
{
    ObjectGUIState object;
    Begin(kEventLayout, {}, &object);
    // The name waits in the state until a control takes it, so it has to be set before the ID is
    // requested.
    SetNextControlName(State(), "name");
    // A native id does not consume the pending name.
    GetControlID(State(), 1, kGUIFocusNative);
    const int32_t named = GetControlID(State(), 1, kGUIFocusKeyboard);
    EndGUIObject(State());

    FocusControl(State(), "name");
    EXPECT_EQ(State().m_KeyboardControl, named);
    FocusControl(State(), "other");
    EXPECT_EQ(State().m_KeyboardControl, 0);
}

TEST_F(GUIStatesTest, EventTypesAsControlsSeeThem)
{
    struct Case
    {
        int32_t type;
        bool enabled;
        bool mouseInside;
        int32_t hot;
        int32_t keyboard;
        int32_t control;
        int32_t expected;
    };
    // A disabled GUI still sees repaints but no keys or presses, even for the hot control. Outside
    // the clip a mouse down is hidden while a scroll wheel passes. With 5 hot, a drag outside
    // reaches 5 and not 6. Keys follow the keyboard control: 6 gets its key although 5 is hot, and
    // gets none when the keyboard control is 0.
    const Case cases[] = {
        {kEventKeyDown, false, true, 0, 0, 1, kEventIgnore},
        {kEventRepaint, false, true, 0, 0, 1, kEventRepaint},
        {kEventMouseDown, true, false, 0, 0, 1, kEventIgnore},
        {kEventScrollWheel, true, false, 0, 0, 1, kEventScrollWheel},
        {kEventMouseDrag, true, false, 5, 0, 5, kEventMouseDrag},
        {kEventMouseDrag, true, false, 5, 0, 6, kEventIgnore},
        {kEventKeyDown, true, false, 5, 6, 6, kEventKeyDown},
        {kEventKeyDown, true, false, 5, 0, 6, kEventIgnore},
        {kEventMouseDown, false, true, 5, 0, 5, kEventIgnore},
        {kEventRepaint, true, false, 5, 0, 6, kEventRepaint},
    };
    for (const Case& c : cases)
    {
        // Inside the top-level clip, or pushed out of a 10 x 10 group.
        InputEvent& event = Begin(c.type, c.mouseInside ? Vector2f(5, 5) : Vector2f(50, 50));
        State().m_Clip.Push(event, Rectf(0, 0, 10, 10), {}, {}, false);
        State().m_Enabled = c.enabled;
        State().m_IDs->hotControl = c.hot;
        State().m_KeyboardControl = c.keyboard;
        EXPECT_EQ(GetEventTypeForControl(State(), event, c.control), c.expected) << c.type << " for " << c.control;
        // The filtered type is only an answer; the event keeps its own type for the other
        // controls.
        EXPECT_EQ(event.GetType(), c.type);
    }
    // The last case leaves 5 as the hot control, so it is released here.
    State().m_IDs->hotControl = 0;
}

TEST_F(GUIStatesTest, TheDisplayStackRefusesAPushWhenFull)
{
    LogCapture log;
    for (int32_t i = 0; i < kGUIDisplayStackCapacity; ++i)
        ASSERT_TRUE(PushGUIDisplay(i % kGUIDisplayCount));
    // The pushes go round the displays, so the top entry is the last index modulo the display
    // count.
    EXPECT_EQ(&GetGUIState(), &GetGUIStateForDisplay((kGUIDisplayStackCapacity - 1) % kGUIDisplayCount));
    EXPECT_FALSE(PushGUIDisplay(1));
    EXPECT_EQ(GetGUIDisplayStackDepth(), kGUIDisplayStackCapacity);
    EXPECT_EQ(log.Prints().size(), 1u);
    // One pop for each accepted push; the refused one added no entry. With the stack empty, the
    // current state is display 0's.
    for (int32_t i = 0; i < kGUIDisplayStackCapacity; ++i)
        PopGUIDisplay();
    EXPECT_EQ(&GetGUIState(), &GetGUIStateForDisplay(0));
}

TEST_F(GUIStatesTest, ButtonsClickOnMouseUpInsideAndTogglesInvert)
{
    GUIStyle style;
    ObjectGUIState object;
    const Rectf rect(10, 10, 100, 40);
    struct Case
    {
        Vector2f up;
        bool clicked;
    };
    // The rectangle spans x 10 to 110 and y 10 to 50. The press at (50, 30) is inside both times;
    // the release is inside once and at x = 500 once, where it must not click but still has to let
    // go of the hot control.
    for (const Case& c : {Case{{50, 30}, true}, Case{{500, 30}, false}})
    {
        Begin(kEventMouseDown, {50, 30}, &object);
        // The press takes the event but is not yet a click.
        EXPECT_FALSE(DoButton(State(), rect, GUIContent(), style));
        EXPECT_EQ(State().GetEvent().GetType(), kEventUsed);
        EndGUIObject(State());
        Begin(kEventMouseUp, c.up, &object);
        EXPECT_EQ(DoButton(State(), rect, GUIContent(), style), c.clicked);
        EXPECT_EQ(State().m_Changed, c.clicked ? 1 : 0);
        EXPECT_EQ(State().m_IDs->hotControl, 0);
        EndGUIObject(State());
    }

    // Space on the focused button clicks it; a toggle flips on a click only.
    Begin(kEventLayout, {}, &object);
    // Asks with the button's own hint and focus kind on the same object, so DoButton finds this ID
    // again below and counts as focused.
    const int32_t id = GetControlID(State(), kGUIButtonHint, kGUIFocusPassive);
    EndGUIObject(State());
    State().m_KeyboardControl = id;
    Begin(kEventKeyDown, {}, &object);
    State().GetEvent().character = 32;
    EXPECT_TRUE(DoButton(State(), rect, GUIContent(), style));
    EndGUIObject(State());
    Begin(kEventKeyDown, {}, &object);
    State().GetEvent().character = 32;
    // Space turns the passed value true into false. The layout pass below has no click, so it
    // returns the value unchanged.
    EXPECT_FALSE(DoToggle(State(), rect, id, true, GUIContent(), style));
    EndGUIObject(State());
    Begin(kEventLayout, {}, &object);
    EXPECT_TRUE(DoToggle(State(), rect, id, true, GUIContent(), style));
    EndGUIObject(State());
}
} // namespace
