#include "Tests/Runtime/IMGUI/IMGUITestSupport.h"

namespace
{
GUIContent Text(const char16_t* text, InstanceID image = 0)
{
    GUIContent content;
    content.text = text;
    content.image = image;
    return content;
}

TEST_F(GUIStatesTest, StylesMeasureTheirContent)
{
    ScopedStyleMedia media;
    GUIStyle style;
    style.m_Padding = RectOffset{1, 2, 2, 3};
    style.m_FixedWidth = 50.0f;
    EXPECT_EQ(style.CalcSize(State(), Text(u"ab")), Vector2f(50, 25));

    style.m_FixedWidth = 0.0f;
    // Empty content is one line high.
    EXPECT_EQ(style.CalcSize(State(), Text(u"")), Vector2f(3, 18 + 5));
    // An image of 100 x 50 left of a 40-wide text within 100: the image shrinks to 60 x 30.
    EXPECT_EQ(style.CalcSizeWithConstraints(State(), Text(u"abcd", 1), Vector2f(100, 0)), Vector2f(100 + 3, 30 + 5));

    float minWidth = 0;
    float maxWidth = 0;
    style.m_Padding = RectOffset();
    const GUIContent wide = Text(u"abcdefghijklmnopqrst");
    style.CalcMinMaxWidth(State(), wide, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 200.0f);
    EXPECT_EQ(maxWidth, 200.0f);
    style.m_WordWrap = true;
    style.CalcMinMaxWidth(State(), wide, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 32.0f);
    EXPECT_EQ(maxWidth, 200.0f);
}

TEST(GUIContentLayout, AnImageLeftOfTextShrinksToTheContentHeight)
{
    const GUIContentLayout layout =
        LayoutGUIContent(Rectf(0, 0, 100, 20), Vector2f(40, 40), Vector2f(30, 10), 0, 0, Vector2f());
    EXPECT_EQ(layout.imageRect.width, 20.0f);
    EXPECT_EQ(layout.imageRect.height, 20.0f);
    EXPECT_EQ(layout.textRect.x, layout.imageRect.x + 21.0f);
    EXPECT_EQ(layout.size, Vector2f(50, 20));
}

TEST_F(GUIStatesTest, StateChoiceNeedsALiveBackground)
{
    ScopedStyleMedia media;
    GUIStyle style;
    style.m_Hover.m_Background = 3;
    struct Case
    {
        bool enabled;
        bool hover;
        bool on;
        bool focused;
        const GUIStyleState* expected;
    };
    const Case cases[] = {
        {true, true, false, false, &style.m_Hover},
        {false, true, false, false, &style.m_Normal},
        // Focused without a focused background takes the hover one, mouse elsewhere or not.
        {true, false, false, true, &style.m_Hover},
        // On, nothing qualifies and on normal has no background: normal.
        {true, true, true, false, &style.m_Normal},
    };
    for (const Case& c : cases)
    {
        State().m_Enabled = c.enabled;
        EXPECT_EQ(&style.SelectState(State(), c.hover, false, c.on, c.focused), c.expected);
    }
}

TEST_F(GUIStatesTest, DrawingBelowTheVisibleRectDrawsNothingButStillMarksTheMouse)
{
    ScopedStyleMedia media;
    GUIStyle style;
    style.m_Normal.m_Background = 3;
    InputEvent& event = Begin(kEventRepaint, {15, 15});
    State().m_Clip.Push(event, Rectf(0, 0, 100, 100), {}, {}, false);
    style.Draw(State(), Rectf(0, 200, 50, 20), Text(u"x"), 7, false);
    EXPECT_TRUE(media.media.drawnTextures.empty());

    GUIContent tip = Text(u"x");
    tip.tooltip = u"tip";
    style.Draw(State(), Rectf(10, 10, 50, 20), tip, 7, false);
    EXPECT_EQ(State().m_MouseUsed, 1);
    EXPECT_EQ(State().m_MouseTooltip, std::u16string(u"tip"));
    EXPECT_EQ(media.media.drawnTextures, std::vector<InstanceID>{3});
    ASSERT_EQ(media.media.textRects.size(), 1u);
}
TEST_F(GUIStatesTest, WrappedTextBesideAnImageWrapsInTheWidthLeftToIt)
{
    ScopedStyleMedia media;
    // Ten characters of 10 pixels in a content rectangle 100 wide; image 4 is 32 x 32.
    struct Case
    {
        const char* what;
        bool wordWrap;
        int32_t imagePosition;
        InstanceID image;
        float height;
        int32_t lines;
    };
    const Case cases[] = {
        // 100 - 32 leaves 68: six characters a line.
        {"image left", true, 0, 4, 40, 2},
        // The image scaled to the 16-pixel height: 84 left, eight a line.
        {"image left, scaled", true, 0, 4, 16, 2},
        {"no image", true, 0, 0, 40, 1},
        {"image gone", true, 0, 9, 40, 1},
        {"image above", true, 1, 4, 60, 1},
        {"no wrap", false, 0, 4, 40, 1},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        style.m_WordWrap = c.wordWrap;
        style.m_ImagePosition = c.imagePosition;
        InputEvent& event = Begin(kEventRepaint);
        State().m_Clip.Push(event, Rectf(0, 0, 200, 200), {}, {}, false);
        media.media.textLines.clear();
        media.media.textRects.clear();
        style.Draw(State(), Rectf(0, 0, 100, c.height), Text(u"abcdefghij", c.image), false, false, false, false);
        ASSERT_EQ(media.media.textLines.size(), 1u) << c.what;
        EXPECT_EQ(media.media.textLines[0], c.lines) << c.what;
        // Measured as drawn: the text's rectangle holds those lines.
        EXPECT_EQ(media.media.textRects[0].height, 20.0f * float(c.lines)) << c.what;
    }
}

TEST_F(GUIStatesTest, TextIsDrawnInItsEightBitColour)
{
    ScopedStyleMedia media;
    struct Case
    {
        float value;
        bool enabled;
        int32_t channel;
        int32_t alpha;
    };
    // Clamped to [0, 1], then x 255 + 0.5 truncated; disabled halves the alpha first.
    const Case cases[] = {
        {0.5f, true, 128, 255},
        {0.2f, true, 51, 255},
        {1.5f, true, 255, 255},
        {-0.25f, true, 0, 255},
        {0.5f, false, 128, 128},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        style.m_Normal.m_TextColor = ColorRGBAf(c.value, c.value, c.value, 1.0f);
        State().m_Enabled = c.enabled;
        InputEvent& event = Begin(kEventRepaint);
        State().m_Clip.Push(event, Rectf(0, 0, 200, 200), {}, {}, false);
        media.media.textColours.clear();
        style.Draw(State(), Rectf(0, 0, 100, 20), Text(u"grey"), false, false, false, false);
        ASSERT_EQ(media.media.textColours.size(), 1u) << c.value;
        const ColorRGBAf drawn = media.media.textColours[0];
        EXPECT_EQ(drawn.r, float(c.channel) / 255.0f) << c.value;
        EXPECT_EQ(drawn.b, float(c.channel) / 255.0f) << c.value;
        EXPECT_EQ(drawn.a, float(c.alpha) / 255.0f) << c.value;
    }
}

TEST_F(GUIStatesTest, CursorsAndSelectionsAreDrawnBetweenTheirIndices)
{
    ScopedStyleMedia media;
    GUIStyle style;
    const GUIContent text = Text(u"abcdefghijklmnopqrstuvwxyz");
    const Rectf rect(0, 0, 100, 60);
    Begin(kEventRepaint);
    const ColorRGBAf white(1, 1, 1, 1);
    struct Case
    {
        int32_t first;
        int32_t last;
        std::vector<Rectf> expected;
    };
    const Case cases[] = {
        // A cursor: one bar one pixel wide.
        {3, 3, {Rectf(30, 0, 1, 18)}},
        // One line.
        {1, 4, {Rectf(10, 0, 31, 18)}},
        // Three lines: to the right edge, the middle line whole, the start of the last.
        {5, 25, {Rectf(50, 0, 50, 18), Rectf(0, 18, 100, 22), Rectf(0, 40, 51, 18)}},
        // Ending at the content's left edge: no third rectangle.
        {5, 20, {Rectf(50, 0, 50, 18), Rectf(0, 18, 100, 22)}},
    };
    for (const Case& c : cases)
    {
        media.media.rects.clear();
        style.DrawWithTextSelection(State(), rect, text, false, false, false, true, false, c.first, c.last, white, white);
        EXPECT_EQ(media.media.rects, c.expected) << c.first << "-" << c.last;
    }

    // A cursor after the last character at the rectangle's right edge moves one to the left.
    media.media.rects.clear();
    const GUIContent five = Text(u"abcde");
    style.DrawWithTextSelection(State(), Rectf(0, 0, 50, 20), five, false, false, false, true, false, 5, 5, white, white);
    style.DrawWithTextSelection(State(), Rectf(0, 0, 50, 20), five, false, false, false, true, false, 4, 4, white, white);
    ASSERT_EQ(media.media.rects.size(), 2u);
    EXPECT_EQ(media.media.rects[0].x, 49.0f);
    EXPECT_EQ(media.media.rects[1].x, 40.0f);

    // Without keyboard focus only the content is drawn.
    media.media.rects.clear();
    style.DrawWithTextSelection(State(), rect, text, false, false, false, false, false, 1, 4, white, white);
    EXPECT_TRUE(media.media.rects.empty());
}
} // namespace
