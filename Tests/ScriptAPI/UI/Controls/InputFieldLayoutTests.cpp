#include "ScriptAPI/UI/Controls/InputFieldLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace input_field_layout_tests
{
namespace
{
using namespace MirelEngine;
using namespace MirelEngine::UI;

// A known label: every character 10 units wide, lines 20 high with their tops at 0, -20, -40...
// A line break ends its line and takes no room; the layout rectangle is width x height.
struct KnownLabel
{
    std::vector<UICharInfo> characters;
    std::vector<UILineInfo> lines;
    TextLayoutView view;

    KnownLabel(const std::string& text, float width, float height)
    {
        float x = 0;
        float top = 0;
        lines.push_back(Line(0, top));
        for (size_t i = 0; i < text.size(); ++i)
        {
            UICharInfo info{};
            info.cursorPosition = Vector2{x, top};
            info.width = text[i] == '\n' ? 0.0f : 10.0f;
            characters.push_back(info);
            x += info.width;
            if (text[i] == '\n')
            {
                x = 0;
                top -= 20;
                lines.push_back(Line(int32_t(i + 1), top));
            }
        }
        view.characters = characters;
        view.lines = lines;
        view.visibleCharacterCount = int32_t(text.size());
        view.extents = Vector2{width, height};
    }

    static UILineInfo Line(int32_t start, float top)
    {
        UILineInfo line{};
        line.startCharIndex = start;
        line.height = 20;
        line.top = top;
        return line;
    }
};

TEST(InputFieldLayout, IndicesLinesAndPositionsMapBothWays)
{
    // Lines start at 0, 5 and 10.
    const KnownLabel label("abcd\nefgh\nij", 100, 100);
    const TextLayoutView& v = label.view;
    struct LineCase
    {
        int32_t character, line;
    };
    for (const LineCase c : {LineCase{0, 0}, {4, 0}, {5, 1}, {9, 1}, {10, 2}, {12, 2}, {40, 2}})
        EXPECT_EQ(LineOfCharacter(v, c.character), c.line) << c.character;
    EXPECT_EQ(LineStartIndex(v, 1), 5);
    EXPECT_EQ(LineStartIndex(v, 9), 10);
    EXPECT_EQ(LineEndIndex(v, 0), 4);
    EXPECT_EQ(LineEndIndex(v, 2), 12);

    struct PointCase
    {
        Vector2 point;
        bool multiLine;
        int32_t line, character;
    };
    const PointCase points[] = {
        {{14, -10}, true, 0, 1},  // nearer the left edge of b
        {{16, -10}, true, 0, 2},  // nearer its right edge
        {{27, -30}, true, 1, 8},  // on the second line, at h
        {{95, -30}, true, 1, 9},  // past the line's end: its end
        {{4, -50}, true, 2, 10},
        {{5, -90}, true, 3, 12},  // below the last line: the visible count
        {{5, 15}, true, -1, 0},   // above the first line
        {{27, -30}, false, 0, 3}, // one line: the height does not matter
    };
    for (const PointCase& c : points)
    {
        EXPECT_EQ(LineAtPosition(v, c.point, c.multiLine, 1.0f), c.line) << c.point.x << "," << c.point.y;
        EXPECT_EQ(CharacterIndexAtPosition(v, c.point, c.multiLine, 1.0f), c.character)
            << c.point.x << "," << c.point.y;
    }
    // Generator units are pixels: at 2 pixels per unit the same characters sit at half the place.
    EXPECT_EQ(CharacterIndexAtPosition(v, Vector2{8, -5}, true, 2.0f), 2);
}

TEST(InputFieldLayout, SingleLineWindowFollowsTheCaret)
{
    // Twenty characters, room for five and a half.
    const KnownLabel label("abcdefghijklmnopqrst", 55, 20);
    struct Case
    {
        int32_t start, end, caret;
        int32_t expectedStart, expectedEnd;
    };
    const Case cases[] = {
        {0, 20, 0, 0, 5},    // unfocused window: the beginning that fits
        {0, 5, 20, 15, 20},  // the caret at the end: the longest tail ending there
        {15, 20, 17, 15, 20}, // inside the window: unchanged
        {15, 20, 3, 3, 8},   // before the window: starts at the caret
        {10, 15, 15, 10, 15}, // on the window's end with room to the left: filled leftwards
    };
    for (const Case& c : cases)
    {
        int32_t start = c.start;
        int32_t end = c.end;
        FitVisibleWindow(label.view, c.caret, false, start, end);
        EXPECT_EQ(start, c.expectedStart) << c.caret;
        EXPECT_EQ(end, c.expectedEnd) << c.caret;
    }
}

TEST(InputFieldLayout, MultiLineWindowScrollsByWholeLines)
{
    // Six lines of two characters (lines start every 3), room for two lines and a bit.
    const KnownLabel label("aa\nbb\ncc\ndd\nee\nff", 100, 45);
    int32_t start = 0;
    int32_t end = 0;
    FitVisibleWindow(label.view, 0, true, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    // The caret on the fifth line: that line and the one above.
    FitVisibleWindow(label.view, 13, true, start, end);
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 14);
    // Back to the second line: the window starts there.
    FitVisibleWindow(label.view, 4, true, start, end);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 8);
    // A layout without lines leaves the window alone.
    TextLayoutView empty;
    FitVisibleWindow(empty, 4, true, start, end);
    EXPECT_EQ(start, 3);
}

TEST(InputFieldLayout, LineMovesKeepTheColumn)
{
    const KnownLabel label("abcd\nefgh\nij", 100, 100);
    const TextLayoutView& v = label.view;
    EXPECT_EQ(LineUpIndex(v, 7, true), 2);
    EXPECT_EQ(LineUpIndex(v, 2, true), 0);
    EXPECT_EQ(LineUpIndex(v, 2, false), 2);
    EXPECT_EQ(LineDownIndex(v, 2, true, 12), 7);
    // Down to a shorter line: its end.
    EXPECT_EQ(LineDownIndex(v, 8, true, 12), 12);
    EXPECT_EQ(LineDownIndex(v, 11, true, 12), 12);
    EXPECT_EQ(LineDownIndex(v, 11, false, 12), 11);
}

TEST(InputFieldLayout, CaretAndSelectionRectanglesOnAKnownLabel)
{
    const KnownLabel label("abcd\nefgh\nij", 100, 100);
    EdgeRect caret;
    ASSERT_TRUE(CaretRectangle(label.view, 7, 2.0f, 1.0f, 50.0f, caret));
    EXPECT_FLOAT_EQ(caret.left, 20);
    EXPECT_FLOAT_EQ(caret.right, 22);
    EXPECT_FLOAT_EQ(caret.top, -20);
    EXPECT_FLOAT_EQ(caret.bottom, -40);
    // A character beyond the rectangle: clamped to its right edge; past the list: x 0.
    ASSERT_TRUE(CaretRectangle(label.view, 3, 2.0f, 1.0f, 25.0f, caret));
    EXPECT_FLOAT_EQ(caret.left, 25);
    ASSERT_TRUE(CaretRectangle(label.view, 99, 1.0f, 1.0f, 50.0f, caret));
    EXPECT_FLOAT_EQ(caret.left, 0);
    EXPECT_FALSE(CaretRectangle(TextLayoutView{}, 0, 1.0f, 1.0f, 50.0f, caret));

    // From b to i across three lines: three quads; the first ends on the line break, which has
    // no width, so it reaches the right edge.
    const std::vector<EdgeRect> rects = SelectionRectangles(label.view, 11, 1, 1.0f, 0.0f, 100.0f);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_FLOAT_EQ(rects[0].left, 10);
    EXPECT_FLOAT_EQ(rects[0].right, 40);
    EXPECT_FLOAT_EQ(rects[0].top, 0);
    EXPECT_FLOAT_EQ(rects[1].left, 0);
    EXPECT_FLOAT_EQ(rects[1].right, 40);
    EXPECT_FLOAT_EQ(rects[1].bottom, -40);
    EXPECT_FLOAT_EQ(rects[2].left, 0);
    EXPECT_FLOAT_EQ(rects[2].right, 10);
    // A run ending on a character left at 0 by the generator extends to the right edge.
    KnownLabel shifted("abcd", 100, 20);
    shifted.characters[2].cursorPosition.x = -30;
    const std::vector<EdgeRect> clipped = SelectionRectangles(shifted.view, 1, 3, 1.0f, 0.0f, 100.0f);
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_FLOAT_EQ(clipped[0].right, 100);
    // The last two characters without geometry: the last line ends at the visible count, and a
    // selection running on past it reads no line that is not there.
    KnownLabel tail("abcd\nefgh\nij", 100, 100);
    tail.view.visibleCharacterCount = 10;
    EXPECT_EQ(SelectionRectangles(tail.view, 6, 12, 1.0f, 0.0f, 100.0f).size(), 2u);
}

} // namespace
} // namespace input_field_layout_tests
