/*
 * Drives the GUI clip stack with hand-made input events and checks how a push, a pop and a matrix
 * change the event's mouse position, and which log messages come out. A push moves the position
 * into the clip's own coordinates and cuts the clip to its parent; the pops undo this in reverse
 * order, and ending the stack reports pushes and pops that do not match. The last tests cover the
 * small texture and the matrix that cut drawing at a clip's edge.
 */
#include "Runtime/IMGUI/GUIResources.h"
#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
TEST_F(GUIStatesTest, PushMapsTheMouseIntoTheClipAndCutsChildren)
{
    struct Case
    {
        Vector2f mouse;
        Vector2f local;
        bool inside;
    };
    // Local position is mouse minus clip origin: (15, 25) - (10, 20) = (5, 5), which is inside.
    // With x = 5 the result is -5, left of the clip, so the mouse counts as outside although its y
    // still fits.
    for (const Case& c : {Case{{15, 25}, {5, 5}, true}, Case{{5, 25}, {-5, 5}, false}})
    {
        InputEvent& event = Begin(kEventMouseDown, c.mouse);
        GUIClipState& clip = State().m_Clip;
        clip.Push(event, Rectf(10, 20, 100, 50), {}, {}, false);
        EXPECT_EQ(event.mousePosition, c.local);
        EXPECT_EQ(clip.IsMouseInside(), c.inside);
    }

    InputEvent& event = Begin(kEventMouseDrag, {40, 30});
    event.delta = Vector2f(2, 3);
    GUIClipState& clip = State().m_Clip;
    // The delta is written after Begin, so the stack is reset to start again from the finished
    // event.
    clip.Reset(event);
    clip.Push(event, Rectf(10, 0, 100, 50), {}, {}, false);
    // A child starting left of its parent is cut; its origin stays at parent x - 30.
    clip.Push(event, Rectf(-30, 0, 100, 50), {}, {}, false);
    // The parent covers x 10 to 110. The child starts at 10 - 30 = -20 and ends at 80, so the
    // visible part runs from 10 to 80, a width of 70. The lost 30 units stay in the scroll offset,
    // and the mouse x becomes 40 - 10 + 30 = 60.
    EXPECT_EQ(clip.GetTop().physicalRect, Rectf(10, 0, 70, 50));
    EXPECT_EQ(clip.GetTop().scrollOffset, Vector2f(-30, 0));
    EXPECT_EQ(event.mousePosition, Vector2f(60, 30));
    // Pushes only shift the origin here, so a movement keeps its size while the position changes.
    EXPECT_EQ(event.delta, Vector2f(2, 3));
    // Entirely outside the parent: no width.
    clip.Push(event, Rectf(500, 0, 10, 10), {}, {}, false);
    EXPECT_EQ(clip.GetTop().physicalRect.width, 0.0f);
    clip.Pop(event);
    clip.Pop(event);
    clip.Pop(event);
    // Popping back restores the top-level mapping.
    EXPECT_EQ(event.mousePosition, Vector2f(40, 30));
}

TEST_F(GUIStatesTest, ScrollWheelDeltaIsKeptThroughPushes)
{
    InputEvent& event = State().GetEvent();
    InitInputEvent(event, 0);
    event.SetType(kEventScrollWheel);
    event.mousePosition = Vector2f(20, 20);
    event.delta = Vector2f(0, 3);
    State().m_Clip.Reset(event);
    State().m_Clip.Push(event, Rectf(10, 10, 50, 50), {}, {}, false);
    EXPECT_EQ(event.delta, Vector2f(0, 3));
}

TEST_F(GUIStatesTest, UnbalancedClipsAreReported)
{
    struct Case
    {
        int32_t pushes;
        int32_t pops;
        const char* message;
    };
    // With two pushes and one pop a clip is left over, which End reports. A pop without a push is
    // reported by the pop, and the balanced pair must log no text.
    const Case cases[] = {
        {0, 1, "Invalid GUIClip stack popping"},
        {2, 1, "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)"},
        {1, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        InputEvent& event = Begin(kEventRepaint, {15, 25});
        for (int32_t i = 0; i < c.pushes; ++i)
            State().m_Clip.Push(event, Rectf(10, 20, 100, 50), {}, {}, false);
        for (int32_t i = 0; i < c.pops; ++i)
            State().m_Clip.Pop(event);
        State().m_Clip.End(event);
        if (c.message == nullptr)
            EXPECT_EQ(log.Text(), "");
        else
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        // End restores the outer position even with a clip left over: in the second case the event
        // is still at (5, 5) after the single pop.
        EXPECT_EQ(event.mousePosition, Vector2f(15, 25));
    }

    // Ending an empty stack leaves the event where it was.
    LogCapture log;
    InputEvent& event = Begin(kEventRepaint, {15, 25});
    State().m_Clip.Push(event, Rectf(10, 20, 100, 50), {}, {}, false);
    // Clear drops the entries without mapping the event back, so the position stays at the clip's
    // (5, 5) and does not return to (15, 25).
    State().m_Clip.Clear();
    State().m_Clip.End(event);
    EXPECT_NE(log.Text().find("You are popping more GUIClips than you are pushing"), std::string::npos);
    EXPECT_EQ(event.mousePosition, Vector2f(5, 5));
}

TEST_F(GUIStatesTest, AMatrixWithoutInverseIsRefused)
{
    InputEvent& event = Begin(kEventRepaint, {20, 20});
    Matrix4x4f scale;
    scale.SetIdentity();
    // Positions go through the inverse of the matrix: a scale of 2 turns (20, 20) into (10, 10).
    scale.Get(0, 0) = 2.0f;
    scale.Get(1, 1) = 2.0f;
    State().m_Clip.SetMatrix(event, scale);
    EXPECT_EQ(event.mousePosition, Vector2f(10, 10));

    LogCapture log;
    Matrix4x4f flat = scale;
    // A zero z scale makes the determinant zero, so there is no inverse to map the mouse with. The
    // previous matrix stays in force, which is why the z scale reads 1 afterwards.
    flat.Get(2, 2) = 0.0f;
    State().m_Clip.SetMatrix(event, flat);
    EXPECT_NE(log.Text().find("Ignoring invalid matrix assinged to GUI.matrix"), std::string::npos);
    EXPECT_EQ(State().m_Clip.GetMatrix().Get(2, 2), 1.0f);
}

TEST(GUIClipTexture, TheBorderIsTransparentAndTheInsideOpaque)
{
    struct Case
    {
        int32_t x;
        int32_t y;
        uint8_t expected;
    };
    for (const Case& c : {Case{0, 5, 0}, Case{15, 5, 0}, Case{5, 15, 0}, Case{1, 1, 255}, Case{14, 14, 255}})
        EXPECT_EQ(GUIClipTexel(c.x, c.y, kGUIClipTextureSize, kGUIClipTextureSize), c.expected) << c.x << "," << c.y;
}

TEST(GUIClipTexture, TheMatrixMapsTheVisibleRectOntoTheOpaqueTexels)
{
    // The rectangle's corners land on 1/16 and 15/16, the inner edges of the one-texel border, so
    // any point outside the rectangle samples beyond the opaque area.
    const Matrix4x4f m = MakeGUIClipTextureMatrix(Rectf(10, 20, 100, 50));
    const Vector2f low = MapGUIPoint(m, Vector2f(10, 20));
    const Vector2f high = MapGUIPoint(m, Vector2f(110, 70));
    EXPECT_FLOAT_EQ(low.x, 0.0625f);
    EXPECT_FLOAT_EQ(low.y, 0.0625f);
    EXPECT_FLOAT_EQ(high.x, 0.9375f);
    EXPECT_FLOAT_EQ(high.y, 0.9375f);
}
} // namespace
