#pragma once

#include "Runtime/Math/Rect.h"

#include <cstdint>
#include <vector>

// The glyph cache of dynamic fonts: glyphs a text asks for are rendered through FreeType, packed
// into the font's Alpha8 texture and recorded as character records. A full texture is cleared and
// refilled with the glyphs still in use, growing when that would not leave room, up to the
// device's largest texture (at most 4096). Main thread only.

namespace TextRenderingPrivate
{
class Font;

// One glyph as FreeType rendered it: 8-bit coverage (null for an empty glyph), its metrics in
// pixels of the font size.
struct GlyphBitmap
{
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t rows = 0;
    uint32_t pitch = 0;
    // Left bearing, top above the baseline, width, -rows; all divided by the pixel scale.
    Rectf vert;
    float advance = 0.0f;
};

// A size and style change that a run of characters carries from its markup: the length characters
// from start on are markup and skipped, and the characters after them take this size and style.
// The layout's tags are turned into these.
struct GlyphRunFormat
{
    int32_t start = 0;
    int32_t length = 0;
    int32_t size = 0;
    int32_t style = 0;
};

// Renders one glyph at size (0: the font's own) and pixel scale; false when no face has it.
bool RenderGlyphBitmap(Font& font, uint32_t character, int32_t size, float pixelScale, int32_t style,
                       GlyphBitmap& bitmap);

// Makes every character of the run present at its size and style; the formats, sorted by start,
// change both from their start on. True for static fonts; false when the glyphs do not fit even
// after growing to the limit, or when the texture is missing.
bool RequestGlyphs(Font& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                   const std::vector<GlyphRunFormat>& formats, float pixelScale);

// The index of the character whose advance makes the sum exceed width; -1 as soon as a character
// has no advance; the length when all fit.
int32_t GetCharacterIndexAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                 float width);

// Clears the texture and every record; false (with the error naming the font and the limit) when
// the texture is larger than the device allows, or when it is missing or cannot be reallocated.
bool ResetGlyphTexture(Font& font);

// Flushes the text mesh cache and has every text mesh rebuild, through the hook the text module
// installs (nothing before).
void RefreshAllText();
using RefreshAllTextHook = void (*)();
RefreshAllTextHook SetRefreshAllTextHook(RefreshAllTextHook hook);

// ResetGlyphTexture on every live font, then RefreshAllText; then every dynamic font tells its
// scripts that its texture was rebuilt (not when run from within a refresh).
void ResetAllDynamicFontTextures();

// Doubles the texture's shorter side (the height of a square) and widens the packer's block for
// glyphs of size maxSize.
void GrowGlyphTexture(Font& font, int32_t maxSize);

} // namespace TextRenderingPrivate
