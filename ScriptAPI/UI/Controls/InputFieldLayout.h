#pragma once

#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Text/TextGenerator.h"

#include <cstdint>
#include <span>
#include <vector>

// The text-layout side of a text input field: the queries that map between character indices,
// lines and local positions on a laid-out text, the window of characters that fits the field, the
// line-wise caret moves, and the rectangles of the caret and the selection. They read a layout as
// the text generator hands it out (character and line records, the visible character count and the
// layout rectangle), in generator units; pixelsPerUnit converts to the text's local units. No
// record outside the lists is read. Main thread only, like the field.
namespace MirelEngine::UI
{

struct TextLayoutView
{
    std::span<const UICharInfo> characters;
    std::span<const UILineInfo> lines;
    // The characters that produced geometry.
    int32_t visibleCharacterCount = 0;
    // The size of the layout rectangle.
    Vector2 extents{};

    int32_t LineCount() const { return int32_t(lines.size()); }
    int32_t CharacterCount() const { return int32_t(characters.size()); }
};

// The line holding character c: the first line whose next line starts after c, else the last.
int32_t LineOfCharacter(const TextLayoutView& layout, int32_t c);
int32_t LineStartIndex(const TextLayoutView& layout, int32_t line);
// The last character of the line (the next line's start - 1), or the visible character count for
// the last line.
int32_t LineEndIndex(const TextLayoutView& layout, int32_t line);
// The line at a local position; 0 for a single-line field, the line count below the last line.
int32_t LineAtPosition(const TextLayoutView& layout, Vector2 position, bool multiLine, float pixelsPerUnit);
// The character index nearest a local position, on the line at that position.
int32_t CharacterIndexAtPosition(const TextLayoutView& layout, Vector2 position, bool multiLine, float pixelsPerUnit);

// The window of characters shown, moved the least so that the caret is inside it: whole lines
// that fit the height in a multi-line field, characters that fit the width in a single-line one.
// Unchanged when the layout has no lines.
void FitVisibleWindow(const TextLayoutView& layout, int32_t caret, bool multiLine, int32_t& visibleStart,
                      int32_t& visibleEnd);

// The index one line up or down at the nearest cursor x; past the first or last line, the text's
// start or end when asked to go there, else the index itself.
int32_t LineUpIndex(const TextLayoutView& layout, int32_t index, bool toFirst);
int32_t LineDownIndex(const TextLayoutView& layout, int32_t index, bool toLast, int32_t textLength);

// An axis-aligned rectangle in the text's local units.
struct EdgeRect
{
    float left = 0, bottom = 0, right = 0, top = 0;
};

// The caret before character index of the label, width units wide and as tall as its line; its x
// is that character's cursor x (0 past the character list), at most rightEdge. False without lines.
bool CaretRectangle(const TextLayoutView& layout, int32_t index, float width, float pixelsPerUnit, float rightEdge,
                    EdgeRect& out);

// One rectangle per label line of the characters from start up to, not including, end. A run
// that ends on a character without geometry, or outside left..right, extends to the right edge.
std::vector<EdgeRect> SelectionRectangles(const TextLayoutView& layout, int32_t start, int32_t end,
                                          float pixelsPerUnit, float leftEdge, float rightEdge);

} // namespace MirelEngine::UI
