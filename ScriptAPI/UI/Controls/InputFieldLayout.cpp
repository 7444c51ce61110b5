/*
 * Answers hit tests, caret moves, window fitting and rectangle queries from the character and line
 * records of a laid-out text, and keeps no state between calls. The y axis points up, so a line's
 * bottom is its top minus its height and lower lines have smaller tops. Positions and caret
 * indices are first resolved to a line, and the line's start and end then bound the walk over its
 * characters. Window fitting rewrites the caller's start and end in place, so the previous window
 * is an input as well as the result.
 */
#include "ScriptAPI/UI/Controls/InputFieldLayout.h"

#include <algorithm>
#include <utility>

namespace MirelEngine::UI
{
namespace
{
// Top and Height index without a range check, unlike CursorX and Advance, so a caller must have
// ruled out an empty line list first.
float Top(const TextLayoutView& layout, int32_t line)
{
    return layout.lines[size_t(line)].top;
}

float Height(const TextLayoutView& layout, int32_t line)
{
    return float(layout.lines[size_t(line)].height);
}

// An index outside the character list gives 0 instead of a read past its end.
float CursorX(const TextLayoutView& layout, int32_t c)
{
    return c >= 0 && c < layout.CharacterCount() ? layout.characters[size_t(c)].cursorPosition.x : 0.0f;
}

float Advance(const TextLayoutView& layout, int32_t c)
{
    return c >= 0 && c < layout.CharacterCount() ? layout.characters[size_t(c)].width : 0.0f;
}

// Needs at least one line, which FitVisibleWindow checks before calling.
void FitLines(const TextLayoutView& layout, int32_t caret, int32_t& visibleStart, int32_t& visibleEnd)
{
    const float height = layout.extents.y;
    const int32_t caretLine = LineOfCharacter(layout, caret);
    if (visibleEnd < caret)
    {
        // The caret lies after the window: it ends on the caret's line, and lines above join while
        // they fit.
        visibleEnd = LineEndIndex(layout, caretLine);
        const float bottom = Top(layout, caretLine) - Height(layout, caretLine);
        int32_t first = caretLine;
        while (first > 0 && Top(layout, first - 1) - bottom <= height)
            --first;
        visibleStart = LineStartIndex(layout, first);
        return;
    }
    // Unless the caret lies above the window, the old start is kept, so the text does not jump
    // while the caret moves inside it.
    if (caret < visibleStart)
        visibleStart = LineStartIndex(layout, caretLine);
    const int32_t startLine = LineOfCharacter(layout, visibleStart);
    const float top = Top(layout, startLine);
    int32_t last = startLine;
    float bottom = top - Height(layout, startLine);
    while (last < layout.LineCount() - 1)
    {
        const float nextBottom = Top(layout, last + 1) - Height(layout, last + 1);
        if (top - nextBottom > height)
        {
            // The line that does not fit still sets bottom: the span is then already taller than
            // the field, so the loop below adds no line above the start.
            bottom = nextBottom;
            break;
        }
        ++last;
        bottom = nextBottom;
    }
    visibleEnd = LineEndIndex(layout, last);
    // If the last line was reached with room to spare, for instance after text was deleted, lines
    // above the start fill the gap.
    int32_t first = startLine;
    while (first > 0 && Top(layout, first - 1) - bottom <= height)
        --first;
    visibleStart = LineStartIndex(layout, first);
}

// Here visibleEnd is the index after the last shown character.
void FitCharacters(const TextLayoutView& layout, int32_t caret, int32_t& visibleStart, int32_t& visibleEnd)
{
    const float width = layout.extents.x;
    const int32_t count = layout.visibleCharacterCount;
    visibleEnd = std::min(visibleEnd, count);
    // A caret on the right edge of an already scrolled window is refitted leftwards too. With a
    // width of 50 and advances of 10, caret 9 gives the window 4 to 9.
    if (caret > visibleEnd || (caret == visibleEnd && visibleStart > 0))
    {
        // Fill leftwards from the caret.
        visibleEnd = caret;
        visibleStart = caret;
        float sum = 0.0f;
        for (int32_t i = caret - 1; i >= 0; --i)
        {
            if (sum + Advance(layout, i) > width)
                break;
            sum += Advance(layout, i);
            visibleStart = i;
        }
        return;
    }
    if (caret < visibleStart)
        visibleStart = caret;
    // The end is rebuilt from the start each time, because edits may have changed the advances;
    // the character that would cross the width stays out.
    visibleEnd = visibleStart;
    float sum = 0.0f;
    while (visibleEnd < count)
    {
        sum += Advance(layout, visibleEnd);
        if (sum > width)
            break;
        ++visibleEnd;
    }
}

} // namespace

int32_t LineOfCharacter(const TextLayoutView& layout, int32_t c)
{
    const int32_t count = layout.LineCount();
    for (int32_t i = 0; i < count - 1; ++i)
        if (layout.lines[size_t(i + 1)].startCharIndex > c)
            return i;
    return std::max(count - 1, 0);
}

int32_t LineStartIndex(const TextLayoutView& layout, int32_t line)
{
    if (layout.lines.empty())
        return 0;
    return layout.lines[size_t(std::clamp(line, 0, layout.LineCount() - 1))].startCharIndex;
}

int32_t LineEndIndex(const TextLayoutView& layout, int32_t line)
{
    line = std::max(line, 0);
    if (line + 1 < layout.LineCount())
        return layout.lines[size_t(line + 1)].startCharIndex - 1;
    return layout.visibleCharacterCount;
}

int32_t LineAtPosition(const TextLayoutView& layout, Vector2 position, bool multiLine, float pixelsPerUnit)
{
    if (!multiLine)
        return 0;
    const float y = position.y * pixelsPerUnit;
    float previousBottom = 0.0f;
    for (int32_t i = 0; i < layout.LineCount(); ++i)
    {
        const float top = Top(layout, i);
        const float height = Height(layout, i);
        // Lines are visited top down, so a y above this top was below the previous line. Above the
        // first line the result can be -1, which CharacterIndexAtPosition turns into index 0.
        if (y > top)
        {
            // In the leading above the line: the nearer line.
            return y > top - 0.5f * (top - previousBottom) ? i - 1 : i;
        }
        if (y > top - height)
            return i;
        previousBottom = top - height;
    }
    return layout.LineCount();
}

int32_t CharacterIndexAtPosition(const TextLayoutView& layout, Vector2 position, bool multiLine, float pixelsPerUnit)
{
    if (layout.lines.empty())
        return 0;
    const int32_t line = LineAtPosition(layout, position, multiLine, pixelsPerUnit);
    if (line < 0)
        return 0;
    if (line >= layout.LineCount())
        return layout.visibleCharacterCount;
    const int32_t end = LineEndIndex(layout, line);
    const int32_t limit = std::min(layout.visibleCharacterCount, layout.CharacterCount());
    for (int32_t i = layout.lines[size_t(line)].startCharIndex; i < end && i < limit; ++i)
    {
        const float x = CursorX(layout, i) / pixelsPerUnit;
        const float w = Advance(layout, i) / pixelsPerUnit;
        // Picks the character once the position is in its left half. At x 10 and width 8, position
        // 13 gives this index, while 15 moves on to the next.
        if (position.x - x < x + w - position.x)
            return i;
    }
    return end;
}

void FitVisibleWindow(const TextLayoutView& layout, int32_t caret, bool multiLine, int32_t& visibleStart,
                      int32_t& visibleEnd)
{
    if (layout.lines.empty())
        return;
    if (multiLine)
        FitLines(layout, caret, visibleStart, visibleEnd);
    else
        FitCharacters(layout, caret, visibleStart, visibleEnd);
}

int32_t LineUpIndex(const TextLayoutView& layout, int32_t index, bool toFirst)
{
    if (index > layout.visibleCharacterCount || layout.lines.empty())
        return 0;
    const float x = CursorX(layout, index);
    const int32_t line = LineOfCharacter(layout, index);
    if (line <= 0)
        return toFirst ? 0 : index;
    // The last index of the line above. It is excluded from the search and serves as the fallback
    // when that line is too short to reach x.
    const int32_t end = layout.lines[size_t(line)].startCharIndex - 1;
    for (int32_t j = layout.lines[size_t(line - 1)].startCharIndex; j < end; ++j)
        if (CursorX(layout, j) >= x)
            return j;
    return end;
}

int32_t LineDownIndex(const TextLayoutView& layout, int32_t index, bool toLast, int32_t textLength)
{
    // An index at the visible count has nothing below it, whereas LineUpIndex still accepts that
    // index and looks for a line above.
    if (index >= layout.visibleCharacterCount || layout.lines.empty())
        return textLength;
    const float x = CursorX(layout, index);
    const int32_t line = LineOfCharacter(layout, index);
    if (line + 1 >= layout.LineCount())
        return toLast ? textLength : index;
    const int32_t end = LineEndIndex(layout, line + 1);
    for (int32_t j = layout.lines[size_t(line + 1)].startCharIndex; j < end; ++j)
        if (CursorX(layout, j) >= x)
            return j;
    return end;
}

bool CaretRectangle(const TextLayoutView& layout, int32_t index, float width, float pixelsPerUnit, float rightEdge,
                    EdgeRect& out)
{
    if (layout.lines.empty())
        return false;
    index = std::max(index, 0);
    // The records are divided by pixelsPerUnit, while width and rightEdge are already in local
    // units and are used as they are.
    const float x = std::min(CursorX(layout, index) / pixelsPerUnit, rightEdge);
    const int32_t line = LineOfCharacter(layout, index);
    const float top = Top(layout, line) / pixelsPerUnit;
    const float height = Height(layout, line) / pixelsPerUnit;
    out = {x, top - height, x + width, top};
    return true;
}

std::vector<EdgeRect> SelectionRectangles(const TextLayoutView& layout, int32_t start, int32_t end,
                                          float pixelsPerUnit, float leftEdge, float rightEdge)
{
    std::vector<EdgeRect> rects;
    start = std::max(start, 0);
    end = std::max(end, 0);
    if (start > end)
        std::swap(start, end);
    // From here the range is inclusive; equal start and end put last before start, so the loop
    // does not run and the list stays empty.
    const int32_t last = end - 1;
    if (layout.lines.empty())
        return rects;
    int32_t runStart = start;
    int32_t line = LineOfCharacter(layout, runStart);
    int32_t lineEnd = LineEndIndex(layout, line);
    for (int32_t c = runStart; c <= last && c < layout.CharacterCount() && line < layout.LineCount(); ++c)
    {
        // A rectangle closes at the line's end or the selection's end. With lines starting at 0
        // and 5, a selection from 3 to 8 yields the runs 3 to 4 and 5 to 7.
        if (c != lineEnd && c != last)
            continue;
        EdgeRect rect;
        rect.left = CursorX(layout, runStart) / pixelsPerUnit;
        rect.top = Top(layout, line) / pixelsPerUnit;
        rect.right = (CursorX(layout, c) + Advance(layout, c)) / pixelsPerUnit;
        rect.bottom = rect.top - Height(layout, line) / pixelsPerUnit;
        // The generator leaves characters without geometry at 0.
        if (rect.right > rightEdge || rect.right < leftEdge)
            rect.right = rightEdge;
        rects.push_back(rect);
        runStart = c + 1;
        ++line;
        lineEnd = LineEndIndex(layout, line);
    }
    return rects;
}

} // namespace MirelEngine::UI
