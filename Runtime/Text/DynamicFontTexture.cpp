/*
 * Keeps the glyphs of dynamic fonts in an alpha texture that is filled on demand. RequestGlyphs
 * looks up each character and has missing ones rendered through FreeType, packed into square
 * blocks, uploaded and recorded in the font. When a glyph finds no room, the texture is cleared,
 * grown if needed, and filled again with the request plus the glyphs used in this frame. Such a
 * rebuild moves glyphs, so all text is refreshed and the font's scripts are told. Packing state
 * lives in each font's GlyphTextureState, while the scratch buffer, refresh hook and nesting
 * counter are shared by all fonts without locking.
 */
#include "Runtime/Text/DynamicFontTexture.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Textures/Texture2D.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace TextRenderingPrivate
{
namespace
{
constexpr uint32_t kMaxGlyphTextureSize = 4096;

RefreshAllTextHook s_RefreshHook = nullptr;
// Raised around the refresh that follows a rebuild, so that requests it makes do not tell scripts.
int s_RefreshNesting = 0;

// Scratch of turned and repacked glyphs, kept between glyphs.
std::vector<uint8_t>& GlyphScratch()
{
    static std::vector<uint8_t> scratch;
    return scratch;
}

// Rounds up, leaving powers of two as they are: 100 gives 128, 128 stays and 0 stays 0. The bound
// on p stops the shift from overflowing to 0, which would loop forever, so larger input gives
// 0x80000000.
uint32_t NextPowerOfTwo(uint32_t v)
{
    if (v == 0)
        return 0;
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Looked up by id on each call, so a texture that was destroyed or is of another type comes back
// as null.
Texture2D* GlyphTexture(Font& font)
{
    Object* object = DereferenceInstanceID(font.GetTexture().GetInstanceID());
    return dynamic_cast<Texture2D*>(object);
}

Font* BuiltinFont()
{
    BuiltinResources& builtins = GetResourceManagerBuiltins();
    if (!builtins.IsRegistered())
        return nullptr;
    Object* object = builtins.GetBuiltinResource(Font::kClassID, "Arial.ttf");
    return dynamic_cast<Font*>(object);
}

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// The font's own size is stored as 0, so a request for 0 and one for the actual size share a
// record. For a font of size 16, 16 becomes 0 and 24 stays 24; sizes above the maximum are
// clamped.
int32_t NormalizedSize(const Font& font, int32_t size)
{
    if (size == font.GetFontSize())
        return 0;
    return size > kMaxFontSize ? kMaxFontSize : size;
}

// Rectangles are half-open, so cells may touch: next to a cell at x = 0 with width 10, x = 10 is
// free. The sums against the side use 64 bits so that they cannot overflow.
bool IsFree(const Font::GlyphTextureState& state, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int64_t side = state.blockSide;
    if (x < 0 || y < 0 || int64_t(x) + w > side || int64_t(y) + h > side)
        return false;
    for (const GlyphPackRect& r : state.placed)
    {
        if (x < r.x + r.width && r.x < x + w && y < r.y + r.height && r.y < y + h)
            return false;
    }
    return true;
}

// Finds room for a w x h cell in the current block, moving on to the next block when it is full.
bool PlaceCell(Font::GlyphTextureState& state, int32_t w, int32_t h, int32_t& outX, int32_t& outY)
{
    // Scans from the cursor to the end, then once more from the start if it began midway, and only
    // then moves to the next block. A block that has been left is not searched again until the
    // texture is reset.
    for (;;)
    {
        const bool fromFirst = state.cursor == state.candidates.begin();
        for (auto it = state.cursor; it != state.candidates.end(); ++it)
        {
            int32_t x = it->x;
            int32_t y = it->y;
            if (!IsFree(state, x, y, w, h))
                continue;
            // Slides the cell left and then towards y = 0 as far as it stays free, closing gaps
            // that the corner point alone would leave.
            while (x > 0 && IsFree(state, x - 1, y, w, h))
                --x;
            while (y > 0 && IsFree(state, x, y - 1, w, h))
                --y;
            state.placed.push_back(GlyphPackRect{x, y, w, h});
            // The used point gives way to the cell's two outer corners: a 10 x 12 cell at (0, 0)
            // leaves (10, 0) and (0, 12). The cursor is kept across the inserts and into the next
            // call, so the container must not invalidate iterators on insertion. Points that did
            // not fit stay for smaller cells.
            state.cursor = state.candidates.erase(it);
            state.candidates.insert(GlyphPackPoint{x + w, y});
            state.candidates.insert(GlyphPackPoint{x, y + h});
            outX = x;
            outY = y;
            return true;
        }
        if (!fromFirst)
        {
            state.cursor = state.candidates.begin();
            continue;
        }
        // A 512 x 512 texture with a side of 256 has four blocks, so the search fails after block
        // index 3.
        const uint64_t blocks = uint64_t(state.height / state.blockSide) * (state.width / state.blockSide);
        if (uint64_t(state.blockIndex) + 1 >= blocks)
            return false;
        ++state.blockIndex;
        state.placed.clear();
        state.candidates = {GlyphPackPoint{0, 0}};
        state.cursor = state.candidates.begin();
    }
}

// Renders, packs and records one glyph; false when the texture has no room for it.
bool AddGlyph(Font& font, uint32_t character, int32_t size, int32_t style, float pixelScale)
{
    GlyphBitmap bitmap;
    if (!RenderGlyphBitmap(font, character, size, pixelScale, style | int32_t(font.GetDefaultStyle()), bitmap) ||
        (bitmap.pixels == nullptr && bitmap.width * bitmap.rows != 0))
    {
        // A glyph that cannot be rendered goes on as an empty bitmap and is recorded all the same.
        // False is kept for lack of room, which makes the caller rebuild the texture.
        bitmap = GlyphBitmap();
    }

    uint32_t width = bitmap.width;
    uint32_t rows = bitmap.rows;
    const uint8_t* pixels = bitmap.pixels;
    bool flipped = false;
    std::vector<uint8_t>& scratch = GlyphScratch();
    // Wide glyphs are turned so that cells are never wider than tall, apart from rows of zero size
    // being swapped further down. The pixel at column i, row j moves to row width - 1 - i, column
    // rows - 1 - j: in a 3 x 2 bitmap the first pixel becomes the last. The record's flipped flag
    // tells of the turn.
    if (pixels != nullptr && width > rows)
    {
        scratch.resize(size_t(width) * rows);
        for (uint32_t j = 0; j < rows; ++j)
        {
            for (uint32_t i = 0; i < width; ++i)
                scratch[size_t(width - 1 - i) * rows + (rows - 1 - j)] = pixels[size_t(j) * bitmap.pitch + i];
        }
        std::swap(width, rows);
        pixels = scratch.data();
        flipped = true;
    }
    else if (pixels != nullptr && bitmap.pitch > width)
    {
        // The upload takes width * rows bytes without gaps, so the padding at the end of each
        // source row is removed.
        scratch.resize(size_t(width) * rows);
        for (uint32_t j = 0; j < rows; ++j)
            std::copy_n(pixels + size_t(j) * bitmap.pitch, width, scratch.data() + size_t(j) * width);
        pixels = scratch.data();
    }
    else if (pixels == nullptr && width > rows)
    {
        std::swap(width, rows);
        flipped = true;
    }

    const int32_t padding = font.GetCharacterPadding();
    // The rectangle's height is negative, so subtracting the padding enlarges it: with padding 1,
    // (2, 10, 6, -8) becomes (1, 11, 8, -10).
    const Rectf vert(bitmap.vert.x - float(padding), bitmap.vert.y + float(padding),
                     bitmap.vert.width + 2.0f * float(padding), bitmap.vert.height - 2.0f * float(padding));
    // Spacing belongs to the cell but not to the texture coordinates, so it separates neighbours
    // without being drawn. Width 10 with spacing 1 and padding 1 takes 13.
    const int64_t cellW = int64_t(width) + font.GetCharacterSpacing() + 2 * int64_t(padding);
    const int64_t cellH = int64_t(rows) + font.GetCharacterSpacing() + 2 * int64_t(padding);
    Font::GlyphTextureState& state = font.GetGlyphTextureState();
    if (cellW < 0 || cellH < 0 || cellW > int64_t(state.blockSide) || cellH > int64_t(state.blockSide))
        return false;

    int32_t x = 0;
    int32_t y = 0;
    if (!PlaceCell(state, int32_t(cellW), int32_t(cellH), x, y))
        return false;
    // Turns the block number into a column and a row: with width 512 and side 256, block 3 has the
    // origin 768, which gives x = 256 and y = 256.
    const uint32_t blockOrigin = state.blockIndex * state.blockSide;
    const int32_t texX = x + int32_t(blockOrigin % state.width);
    const int32_t texY = y + int32_t(state.blockSide * (blockOrigin / state.width));
    if (pixels != nullptr && width * rows != 0 && GetGfxDevicePtr() != nullptr)
    {
        if (Texture2D* texture = GlyphTexture(font))
        {
            // Only the inner area is written; the padding around it keeps the zeros from
            // ResetGlyphTexture.
            const RectInt region{texX + padding, texY + padding, int32_t(width), int32_t(rows)};
            const int32_t colorSpace = GetActiveColorSpace() == 1 ? 1 : 0;
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels, size_t(width) * rows, 0, region,
                                                  kTexFormatAlpha8, colorSpace);
        }
    }
    const float w = float(state.width);
    const float h = float(state.height);
    const float p2 = 2.0f * float(padding);
    // Starts at the far edge of the padded glyph and runs back with a negative height, matching
    // the sign of the vertex rectangle. The turned width and rows are used here.
    const Rectf uv(float(texX) / w, (float(texY) + float(rows) + p2) / h, (float(width) + p2) / w,
                   -(float(rows) + p2) / h);
    font.AddCharacterInfo(uv, vert, character, flipped, size, style, bitmap.advance);
    // Remembered separately so that IsPresent can answer for glyphs without an advance, and they
    // are not rendered and packed again at each request.
    if (bitmap.advance == 0.0f)
        state.knownEmpty.insert({character - uint32_t(font.GetAsciiStartOffset()), NormalizedSize(font, size), style});
    return true;
}

struct RequestedGlyph
{
    uint32_t character;
    int32_t size;
    int32_t style;
};

// Expects a size already normalised, as the keys in knownEmpty are; the raw font size would miss
// them.
bool IsPresent(Font& font, uint32_t character, int32_t size, int32_t style)
{
    if (font.TouchGlyph(character, size, style))
        return true;
    const Font::GlyphTextureState& state = font.GetGlyphTextureState();
    return !state.knownEmpty.empty() &&
           state.knownEmpty.count({character - uint32_t(font.GetAsciiStartOffset()), size, style}) != 0;
}

// The requested glyphs first, then every record used in this frame.
std::vector<RequestedGlyph> CombinedList(Font& font, const std::vector<RequestedGlyph>& requested, int32_t frame)
{
    // Must run before the texture is reset, which clears the records read here. A glyph may appear
    // twice in the result; the second one is then found present and skipped.
    std::vector<RequestedGlyph> combined = requested;
    std::vector<CharacterInfo> used;
    for (const CharacterInfo& info : font.GetCharacterRects())
    {
        if (info.lastUsedFrame == frame)
            used.push_back(info);
    }
    // ASCII slots in slot order, then the sized glyphs in key order.
    std::stable_sort(used.begin(), used.end(), [](const CharacterInfo& a, const CharacterInfo& b) {
        const bool asciiA = a.index < 256 && a.size == 0 && a.style == 0;
        const bool asciiB = b.index < 256 && b.size == 0 && b.style == 0;
        if (asciiA != asciiB)
            return asciiA;
        if (a.index != b.index)
            return a.index < b.index;
        return a.size != b.size ? a.size < b.size : a.style < b.style;
    });
    // Records hold the character less the font's ASCII offset, so it is added back to get the
    // character code.
    for (const CharacterInfo& info : used)
        combined.push_back(RequestedGlyph{info.index + uint32_t(font.GetAsciiStartOffset()), info.size, info.style});
    return combined;
}
} // namespace

// Leaves the bitmap empty on failure. On success the pixels are borrowed from FreeType's glyph
// slot or the shared conversion bitmap, so they must be used before the next glyph is rendered.
bool RenderGlyphBitmap(Font& font, uint32_t character, int32_t size, float pixelScale, int32_t style,
                       GlyphBitmap& bitmap)
{
    bitmap = GlyphBitmap();
    if (size == 0)
        size = font.GetFontSize();
    FT_Face face =
        FindFaceForNames(font.GetFaceCache(), font.GetFontNames(), font.GetFallbackFonts(), style, character);
    // The built-in font is tried only after the font's own names and fallbacks, and not when it is
    // the font being rendered.
    if (face == nullptr)
    {
        Font* builtin = BuiltinFont();
        if (builtin != nullptr && builtin != &font)
            face = FindFaceForNames(builtin->GetFaceCache(), builtin->GetFontNames(), builtin->GetFallbackFonts(),
                                    style, character);
    }
    if (face == nullptr)
        return false;

    FT_Matrix transform;
    // In 16.16 fixed point, 0x14000 widens by 1.25 to imitate bold and 0x4000 slants by 0.25 to
    // imitate italic, each only when the face lacks that style. The transform is set for every
    // glyph because the cached face keeps the last one.
    transform.xx = ((style & kFontStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD)) ? 0x14000 : 0x10000;
    transform.xy = ((style & kFontStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 0x4000 : 0;
    transform.yx = 0;
    transform.yy = 0x10000;
    FT_Set_Transform(face, &transform, nullptr);

    // FreeType takes sizes in 1/64 units: size 16 at scale 1 is 1024, and at 72 dpi a point is a
    // pixel. The range check also turns away a zero, negative or non-finite scale before the
    // division by pixelScale below.
    const double height = double(size) * double(pixelScale) * 64.0;
    if (!std::isfinite(height) || height < 1.0 || height > 1.0e7)
        return false;
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(height), 72, 72) != 0)
        return false;
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, character);
    // Index 0 is the face's missing-glyph symbol, which is not to be drawn in place of the
    // character.
    if (glyphIndex == 0)
        return false;

    FT_Int32 flags = FT_LOAD_NO_HINTING;
    switch (font.GetFontRenderingMode())
    {
    case 0:
    case 3:
        break;
    case 1:
        flags = FT_LOAD_DEFAULT;
        break;
    case 2:
        flags = FT_LOAD_TARGET_MONO;
        break;
    // An unknown mode is reported, and rendering goes on without hinting.
    default:
        LogMessage("Unknown font rendering mode.", 0, "", 0, kLogError, font.GetInstanceID(), 0, 0);
        break;
    }
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // The render mode sits in bits 16 to 19 of the load flags, so mono loading also renders mono
    // and the other modes give the normal grey one.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_Render_Mode((flags >> 16) & 15)) != 0)
        return false;

    const FT_Bitmap* source = &slot->bitmap;
    // Mono bitmaps pack eight pixels into a byte, while the texture needs one byte for each. Rows
    // are aligned to 4 bytes here, so the pitch can exceed the width.
    if (source->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        FT_Bitmap& converted = GetSharedConversionBitmap();
        if (FT_Bitmap_Convert(GetFreeTypeLibrary(), source, &converted, 4) != 0)
            return false;
        // Stretches the grey levels to 0 to 255: with two levels 1 becomes 255, and with four
        // levels 2 becomes 170.
        if (converted.num_grays != 256 && converted.num_grays > 1)
        {
            const uint32_t levels = uint32_t(converted.num_grays) - 1;
            const size_t bytes = size_t(converted.rows) * size_t(std::abs(converted.pitch));
            for (size_t i = 0; i < bytes; ++i)
                converted.buffer[i] = uint8_t(uint32_t(converted.buffer[i]) * 255u / levels);
        }
        source = &converted;
    }
    // Later code steps through rows by an unsigned pitch from the top, so bottom-up bitmaps are
    // refused.
    if (source->pitch < 0 || uint32_t(source->pitch) < source->width)
        return false;

    const float inv = 1.0f / pixelScale;
    bitmap.width = source->width;
    bitmap.rows = source->rows;
    bitmap.pitch = uint32_t(source->pitch);
    // Divided by the scale to get back to text units; the height is negative because the rectangle
    // runs down from the glyph's top.
    bitmap.vert = Rectf(float(slot->bitmap_left) * inv, float(slot->bitmap_top) * inv, float(source->width) * inv,
                        -float(source->rows) * inv);
    // Converts from 1/64 pixels and rounds to a whole unit: 603 / 64 is about 9.42 and gives 9.
    // Blank glyphs keep their advance although they have no pixels.
    bitmap.advance = std::floor(inv * float(slot->advance.x) / 64.0f + 0.5f);
    if (bitmap.width * bitmap.rows != 0)
        bitmap.pixels = source->buffer;
    return true;
}

// Changes only the numbers, so ResetGlyphTexture has to follow. The shorter side doubles, as in
// 256 x 256, 256 x 512, 512 x 512. Blocks grow with the largest glyph, 48 asking for 256, but
// never beyond the texture's width.
void GrowGlyphTexture(Font& font, int32_t maxSize)
{
    Font::GlyphTextureState& state = font.GetGlyphTextureState();
    if (state.width < state.height)
        state.width *= 2;
    else
        state.height *= 2;
    const uint32_t wanted = NextPowerOfTwo(uint32_t(std::max(maxSize, 0)) * 4u);
    state.blockSide = std::min(state.width, std::max(state.blockSide, wanted));
}

bool RequestGlyphs(Font& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                   const std::vector<GlyphRunFormat>& formats, float pixelScale)
{
    if (!font.IsDynamic())
        return true;
    if (GlyphTexture(font) == nullptr && !ResetGlyphTexture(font))
        return false;

    // The requested glyphs with their sizes and styles, built once.
    std::vector<RequestedGlyph> requested;
    requested.reserve(size_t(std::max(count, 0)));
    size_t nextFormat = 0;
    int32_t runSize = size;
    int32_t runStyle = style;
    for (int32_t e = 0; e < count;)
    {
        // A format applies from its end onwards, and the characters it covers are not requested.
        // With start 3 and length 8, characters 0 to 2 use the old format, 3 to 10 are skipped and
        // 11 takes the new one. Formats must be sorted by start; the loop handles several in a
        // row.
        while (nextFormat < formats.size() && formats[nextFormat].start <= e)
        {
            runSize = formats[nextFormat].size;
            runStyle = formats[nextFormat].style;
            e += std::max(formats[nextFormat].length, 0);
            ++nextFormat;
        }
        if (e >= count)
            break;
        requested.push_back(RequestedGlyph{characters[e], NormalizedSize(font, runSize), runStyle});
        ++e;
    }

    std::vector<RequestedGlyph> combined;
    bool rebuilt = false;
    const std::vector<RequestedGlyph>* pass = &requested;
    // Each failed pass clears the texture and starts over. It ends when everything fits, or when
    // growth passes the size limit and ResetGlyphTexture returns false.
    for (;;)
    {
        int32_t maxSize = 0;
        bool failed = false;
        for (const RequestedGlyph& glyph : *pass)
        {
            // Normalised again because a size clamped to the maximum may equal the font's own
            // size, which is stored as 0.
            const int32_t glyphSize = NormalizedSize(font, glyph.size);
            maxSize = std::max(maxSize, glyphSize);
            if (glyph.character < 32)
                continue;
            if (IsPresent(font, glyph.character, glyphSize, glyph.style))
                continue;
            if (!AddGlyph(font, glyph.character, glyphSize, glyph.style, pixelScale))
            {
                failed = true;
                break;
            }
        }
        if (!failed)
            break;
        if (!rebuilt)
        {
            rebuilt = true;
            combined = CombinedList(font, requested, CurrentFrame());
            // Old glyphs may be all that fills the texture. With 100 records and 50 glyphs still
            // wanted, clearing is tried at the same size; with 85 the texture grows at once. Later
            // failures grow it each time.
            if (double(combined.size()) > 0.8 * double(font.GetCharacterRects().size()))
                GrowGlyphTexture(font, maxSize);
        }
        else
        {
            GrowGlyphTexture(font, maxSize);
        }
        if (!ResetGlyphTexture(font))
            return false;
        // The reset removed every glyph, so the next pass covers the whole combined list and not
        // just the request.
        pass = &combined;
    }

    if (rebuilt)
    {
        // The refreshed text may request glyphs and come back here. While the counter is raised,
        // such inner calls skip the notification, and the outermost one sends it when the refresh
        // is done.
        ++s_RefreshNesting;
        RefreshAllText();
        --s_RefreshNesting;
        if (s_RefreshNesting == 0)
            font.NotifyTextureRebuilt();
    }
    return true;
}

// Gives the index of the first character that ends beyond the width: advances of 10 and a width of
// 25 give 2. Ending exactly at the width still fits, and count means that all fit. A character
// with zero advance stops the search with -1.
int32_t GetCharacterIndexAtWidth(Font& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                                 float width)
{
    RequestGlyphs(font, characters, count, size, style, {}, 1.0f);
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float advance = font.GetGlyphAdvance(characters[i], size, style);
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return count;
}

// Empties the font's records, gives the texture the size held in the state and restarts the
// packing. Glyphs must be requested again afterwards, and texture coordinates read earlier no
// longer hold.
bool ResetGlyphTexture(Font& font)
{
    if (!font.IsDynamic())
        return true;
    font.SetCharacterRects({});
    font.RebuildCharacterLookup();
    Font::GlyphTextureState& state = font.GetGlyphTextureState();
    state.knownEmpty.clear();

    const uint32_t deviceMax = uint32_t(std::max(GetGraphicsCaps().maxTextureSize, 0));
    // The smaller of the two limits wins: a device maximum of 16384 still gives 4096, and one of
    // 2048 gives 2048.
    const uint32_t limit = std::min(deviceMax, kMaxGlyphTextureSize);
    if (state.width > limit || state.height > limit)
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single "
                      "texture (max size %i). Try using less text or a smaller font size.",
                      font.GetName(), int(limit));
        LogMessage(message, 0, "", 0, kLogError, font.GetInstanceID(), 0, 0);
        // Brings the size back to the limit, so that a later reset can succeed with the largest
        // texture allowed.
        state.width = limit;
        state.height = limit;
        return false;
    }
    Texture2D* texture = GlyphTexture(font);
    if (texture == nullptr)
        return false;
    if (!texture->Resize(int32_t(state.width), int32_t(state.height), kTexFormatAlpha8, 0, 1, 1, nullptr))
        return false;
    texture->UploadTexture(false);
    if (GetGfxDevicePtr() != nullptr)
    {
        // Zeroes the device's copy, since later uploads cover only the glyphs and leave the
        // padding and gaps as they are.
        const std::vector<uint8_t> zeros(size_t(state.width) * state.height, uint8_t(0));
        const RectInt region{0, 0, int32_t(state.width), int32_t(state.height)};
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), zeros.size(), 0, region,
                                              kTexFormatAlpha8, GetActiveColorSpace() == 1 ? 1 : 0);
    }

    state.placed.clear();
    state.candidates = {GlyphPackPoint{0, 0}};
    // Replacing the candidates invalidates the old cursor, so it is set again at once.
    state.cursor = state.candidates.begin();
    state.blockIndex = 0;
    // Blocks start at eight times the font size, rounded up: 16 gives 128. A side that is already
    // larger is kept, up to the texture's width.
    const uint32_t wanted = NextPowerOfTwo(uint32_t(std::max(font.GetFontSize(), 0)) * 8u);
    state.blockSide = std::min(state.width, std::max(state.blockSide, wanted));
    return true;
}

// Returns the former hook so that the caller can put it back; null switches the refresh off.
RefreshAllTextHook SetRefreshAllTextHook(RefreshAllTextHook hook)
{
    const RefreshAllTextHook previous = s_RefreshHook;
    s_RefreshHook = hook;
    return previous;
}

void RefreshAllText()
{
    if (s_RefreshHook != nullptr)
        s_RefreshHook();
}

// Resets all the fonts before refreshing once, as text laid out in between could still use the
// glyphs of a font not yet cleared. When called from within a refresh, it tells no scripts.
void ResetAllDynamicFontTextures()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(Font::kClassID, fonts, false);
    dynamic_array<InstanceID> dynamicFonts(kMemTempAlloc);
    for (Object* object : fonts)
    {
        auto& font = *static_cast<Font*>(object);
        ResetGlyphTexture(font);
        if (font.IsDynamic())
            dynamicFonts.push_back(font.GetInstanceID());
    }
    ++s_RefreshNesting;
    RefreshAllText();
    --s_RefreshNesting;
    if (s_RefreshNesting != 0)
        return;
    // Text laid out elsewhere (the canvases' text above all) still points at the glyphs just
    // cleared: each dynamic font tells its scripts, whose text then lays itself out again. Fonts
    // are found again by id, as a script may destroy fonts while it is told.
    for (InstanceID id : dynamicFonts)
    {
        if (auto* font = dynamic_cast<Font*>(FindObjectInInstanceIDMap(id)))
            font->NotifyTextureRebuilt();
    }
}

} // namespace TextRenderingPrivate
