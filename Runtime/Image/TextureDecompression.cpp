/*
 * Decodes block-compressed textures (DXT, ETC1, ETC2, PVRTC and ASTC) on the CPU into 32-bit RGBA
 * pixels. DecompressTextureImage takes a whole image: it refuses formats without a decoder, turns
 * null pointers into zero sizes and passes on to the decoder of the family, which checks the
 * source length before it reads a block. DecompressImageRegion builds on it, decoding the whole
 * image for PVRTC and otherwise strips one block high that cover the rectangle. The DXT, ETC and
 * PVRTC code keeps no state between calls. The ASTC contexts are shared by all threads, made on
 * first use and guarded by mutexes.
 */
#include "Runtime/Image/TextureDecompression.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/TextureFormat.h"

#include <astcenc.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstring>

namespace
{
// The member order is the byte order of the output: decoded pixels are copied to the destination
// with a 4-byte memcpy, so this must stay four bytes in r, g, b, a order.
struct Rgba
{
    uint8_t r, g, b, a;
};

// Temporaries this large are refused: their sizes would not survive the 32-bit arithmetic of the
// callers that use them.
constexpr uint64_t kMaxTemporaryBytes = uint64_t(1) << 31;

uint8_t Clamp255(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

// Puts byte 0 in bits 56-63, so that the bit numbers used by the ETC and EAC decoders count down
// from 63 at the start of the block, whatever the byte order of the machine.
uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | p[i];
    return word;
}

uint32_t ReadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Writes the part of a decoded 4x4 block (row-major) that lies inside `columns` x `rows`.
void StoreBlock(const Rgba pixels[16], int32_t bx, int32_t by, int32_t columns, int32_t rows, uint8_t* destination,
                int32_t destinationWidth)
{
    // Both loops stop at the first row or column outside the limits, so blocks that overhang the
    // right or bottom edge are cut. With columns = 10, block bx = 2 covers x = 8 to 11 and stores
    // only 8 and 9.
    for (int32_t py = 0; py < 4; ++py)
    {
        const int32_t y = by * 4 + py;
        if (y >= rows)
            break;
        for (int32_t px = 0; px < 4; ++px)
        {
            const int32_t x = bx * 4 + px;
            if (x >= columns)
                break;
            // The factors are widened to size_t before they are multiplied, because the offset
            // into a large destination can exceed 32 bits. Rows are destinationWidth pixels apart,
            // not columns.
            std::memcpy(destination + (size_t(y) * size_t(destinationWidth) + size_t(x)) * 4, &pixels[py * 4 + px], 4);
        }
    }
}

// The constant false result lets a decoder log and fail in one return statement.
bool ReportShortSource(size_t sourceSize, uint64_t needed, int32_t width, int32_t height)
{
    MIREL_LOG_ERROR("Compressed texture data of %zu bytes is shorter than the %" PRIu64
                    " bytes its %d x %d image needs; nothing decoded",
                    sourceSize, needed, width, height);
    return false;
}

// --- DXT ---

Rgba Expand565(uint16_t v)
{
    // The top bits of each channel are repeated in the low bits, so that the full range is
    // reached: 31 becomes 248 | 7 = 255 and 0 stays 0, where a plain shift would stop at 248.
    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return {uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255};
}

// The weights must add up to total, which keeps the result within 0 to 255. The division
// truncates: 10 and 0 mixed 2:1 give 20 / 3 = 6.
uint8_t Mix(uint8_t a, uint8_t b, int wa, int wb, int total)
{
    return uint8_t((int(a) * wa + int(b) * wb) / total);
}

// The four colours of a colour block; a 3-colour block (c0 <= c1, DXT1 only) has transparent black
// as its fourth.
void DecodeColorBlock(const uint8_t* block, bool allowThreeColor, Rgba out[16])
{
    const uint16_t c0 = uint16_t(block[0] | (block[1] << 8));
    const uint16_t c1 = uint16_t(block[2] | (block[3] << 8));
    Rgba palette[4];
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    // The order of the two raw 16-bit values is itself the mode switch, so they are compared
    // before expansion. Equal values count as a 3-colour block when that mode is allowed. DXT3 and
    // DXT5 pass false, because their alpha comes from a separate half of the block.
    if (c0 > c1 || !allowThreeColor)
    {
        palette[2] = {Mix(palette[0].r, palette[1].r, 2, 1, 3), Mix(palette[0].g, palette[1].g, 2, 1, 3),
                      Mix(palette[0].b, palette[1].b, 2, 1, 3), 255};
        palette[3] = {Mix(palette[0].r, palette[1].r, 1, 2, 3), Mix(palette[0].g, palette[1].g, 1, 2, 3),
                      Mix(palette[0].b, palette[1].b, 1, 2, 3), 255};
    }
    else
    {
        palette[2] = {Mix(palette[0].r, palette[1].r, 1, 1, 2), Mix(palette[0].g, palette[1].g, 1, 1, 2),
                      Mix(palette[0].b, palette[1].b, 1, 1, 2), 255};
        palette[3] = {0, 0, 0, 0};
    }
    // Two bits per pixel, row by row, with pixel 0 in the lowest bits: pixel 5 (x = 1, y = 1) uses
    // bits 10 and 11.
    const uint32_t indices = ReadLittleEndian32(block + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

// Replaces only the alpha that the colour decode left in pixels. Each byte holds two pixels, the
// first in its low nibble, and the factor 17 maps 0..15 exactly onto 0..255 (15 * 17 = 255).
void DecodeExplicitAlpha(const uint8_t* block, Rgba pixels[16])
{
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t nibble = uint8_t((block[i / 2] >> ((i & 1) * 4)) & 15);
        pixels[i].a = uint8_t(nibble * 17);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, Rgba pixels[16])
{
    const int a0 = block[0], a1 = block[1];
    uint8_t palette[8] = {uint8_t(a0), uint8_t(a1)};
    // The order of the end values selects the palette: six steps between them when a0 > a1,
    // otherwise four steps plus fixed 0 and 255. For a0 = 255 and a1 = 0, entry 2 is 6 * 255 / 7 =
    // 218. Equal values take the second form.
    if (a0 > a1)
        for (int i = 1; i <= 6; ++i)
            palette[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    else
    {
        for (int i = 1; i <= 4; ++i)
            palette[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        palette[6] = 0;
        palette[7] = 255;
    }
    // The 16 indices of 3 bits fill 48 bits and cross byte borders, so the six bytes are first
    // joined into one little-endian number.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        pixels[i].a = palette[(bits >> (3 * i)) & 7];
}

// --- ETC1, ETC2 and EAC alpha ---

// Bits [high .. high - count + 1] of a block word.
uint32_t Bits(uint64_t word, int high, int count)
{
    // The count must stay below 32, or the mask's shift would be undefined. Bits(word, 63, 4)
    // shifts by 60 and keeps the top four bits.
    return uint32_t(word >> (high - count + 1)) & ((1u << count) - 1);
}

uint8_t Expand4(uint32_t v)
{
    return uint8_t(v * 17);
}

uint8_t Expand5(uint32_t v)
{
    return uint8_t((v << 3) | (v >> 2));
}

uint8_t Expand6(uint32_t v)
{
    return uint8_t((v << 2) | (v >> 4));
}

uint8_t Expand7(uint32_t v)
{
    return uint8_t((v << 1) | (v >> 6));
}

// Reads a 3-bit two's complement number: 0 to 3 stay as they are, and 4 to 7 become -4 to -1.
int SignExtend3(uint32_t v)
{
    return v >= 4 ? int(v) - 8 : int(v);
}

// Small and large brightness step of each table; the pixel index picks one of the two and its
// sign.
constexpr int kEtcModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
constexpr int kEtcDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
constexpr int kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// The 2-bit index of pixel (x, y): indices run down the columns, the high bits in bits 16-31.
uint32_t EtcPixelIndex(uint64_t word, int x, int y)
{
    // Pixel (1, 2) has i = 6 and takes its high bit from bit 22 and its low bit from bit 6. The
    // cast keeps the lower 32 bits, where all the indices lie.
    const int i = x * 4 + y;
    return (((uint32_t(word) >> (i + 16)) & 1) << 1) | ((uint32_t(word) >> i) & 1);
}

Rgba Offset(const Rgba& base, int delta)
{
    return {Clamp255(base.r + delta), Clamp255(base.g + delta), Clamp255(base.b + delta), 255};
}

// T and H modes: four paint colours chosen by the pixel index; index 2 is transparent in a
// punch-through block without the opaque flag.
void DecodePaintColors(uint64_t word, const Rgba paint[4], bool transparentIndex2, Rgba out[16])
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint32_t index = EtcPixelIndex(word, x, y);
            out[y * 4 + x] = transparentIndex2 && index == 2 ? Rgba{0, 0, 0, 0} : paint[index];
        }
}

// A gradient through three colours: the origin at (0, 0), one at x = 4 and one at y = 4, the last
// two just outside the block. The channels have 6, 7 and 6 bits, and some are split around the
// bits that signal the mode. The result is opaque in punch-through blocks too.
void DecodeEtcPlanar(uint64_t word, Rgba out[16])
{
    const int ro = Expand6(Bits(word, 62, 6));
    const int go = Expand7((Bits(word, 56, 1) << 6) | Bits(word, 54, 6));
    const int bo = Expand6((Bits(word, 48, 1) << 5) | (Bits(word, 44, 2) << 3) | Bits(word, 41, 3));
    const int rh = Expand6((Bits(word, 38, 5) << 1) | Bits(word, 32, 1));
    const int gh = Expand7(Bits(word, 31, 7));
    const int bh = Expand6(Bits(word, 24, 6));
    const int rv = Expand6(Bits(word, 18, 6));
    const int gv = Expand7(Bits(word, 12, 7));
    const int bv = Expand6(Bits(word, 5, 6));
    // The sums are four times the colour, and the 2 rounds before the shift. From ro = 0 to rh =
    // 255, pixel x = 3, y = 0 gets (765 + 2) >> 2 = 191. Steep gradients can leave 0..255 in
    // either direction, hence the clamp.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            out[y * 4 + x] = {Clamp255((x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2),
                              Clamp255((x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2),
                              Clamp255((x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2), 255};
}

// An ETC2 colour block (ETC1 blocks are valid ones). With punchThrough, bit 33 is the opaque flag
// instead of the differential flag, and the block is always differential.
void DecodeEtc2Color(uint64_t word, bool punchThrough, Rgba out[16])
{
    const bool flag33 = Bits(word, 33, 1) != 0;
    const bool differential = punchThrough || flag33;
    // Without the opaque flag, pixel index 2 means transparent black in each mode except planar.
    const bool transparent = punchThrough && !flag33;
    Rgba base[2];
    if (!differential)
    {
        base[0] = {Expand4(Bits(word, 63, 4)), Expand4(Bits(word, 55, 4)), Expand4(Bits(word, 47, 4)), 255};
        base[1] = {Expand4(Bits(word, 59, 4)), Expand4(Bits(word, 51, 4)), Expand4(Bits(word, 43, 4)), 255};
    }
    else
    {
        // The second base colour is the first plus a signed 3-bit difference. A sum outside 0..31
        // is no colour but selects another mode: red for T, green for H, blue for planar. For
        // example, r = 30 with a difference of 3 gives 33 and so T mode. The tests must run in
        // this order, since a later channel means nothing once an earlier one has overflowed.
        const int r = int(Bits(word, 63, 5)), g = int(Bits(word, 55, 5)), b = int(Bits(word, 47, 5));
        const int r2 = r + SignExtend3(Bits(word, 58, 3));
        const int g2 = g + SignExtend3(Bits(word, 50, 3));
        const int b2 = b + SignExtend3(Bits(word, 42, 3));
        if (r2 < 0 || r2 > 31)
        {
            // T mode.
            const Rgba c1 = {Expand4((Bits(word, 60, 2) << 2) | Bits(word, 57, 2)), Expand4(Bits(word, 55, 4)),
                             Expand4(Bits(word, 51, 4)), 255};
            const Rgba c2 = {Expand4(Bits(word, 47, 4)), Expand4(Bits(word, 43, 4)), Expand4(Bits(word, 39, 4)), 255};
            const int d = kEtcDistances[(Bits(word, 35, 2) << 1) | Bits(word, 32, 1)];
            // The first colour is used as it is, while the second also appears lighter and darker
            // by the distance.
            const Rgba paint[4] = {c1, Offset(c2, d), c2, Offset(c2, -d)};
            DecodePaintColors(word, paint, transparent, out);
            return;
        }
        if (g2 < 0 || g2 > 31)
        {
            // H mode: the lowest distance bit is the order of the two base colours.
            const uint32_t r1 = Bits(word, 62, 4), g1 = (Bits(word, 58, 3) << 1) | Bits(word, 52, 1);
            const uint32_t b1 = (Bits(word, 51, 1) << 3) | Bits(word, 49, 3);
            const uint32_t r2h = Bits(word, 46, 4), g2h = Bits(word, 42, 4), b2h = Bits(word, 38, 4);
            // The order bit takes no space in the block: it comes from comparing the two colours
            // packed as 12-bit numbers. The comparison uses the 4-bit channels, before expansion,
            // and equal colours give 1.
            const uint32_t order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2h << 8) | (g2h << 4) | b2h) ? 1 : 0;
            const int d = kEtcDistances[(Bits(word, 34, 1) << 2) | (Bits(word, 32, 1) << 1) | order];
            const Rgba c1 = {Expand4(r1), Expand4(g1), Expand4(b1), 255};
            const Rgba c2 = {Expand4(r2h), Expand4(g2h), Expand4(b2h), 255};
            const Rgba paint[4] = {Offset(c1, d), Offset(c1, -d), Offset(c2, d), Offset(c2, -d)};
            DecodePaintColors(word, paint, transparent, out);
            return;
        }
        if (b2 < 0 || b2 > 31)
        {
            DecodeEtcPlanar(word, out);
            return;
        }
        base[0] = {Expand5(uint32_t(r)), Expand5(uint32_t(g)), Expand5(uint32_t(b)), 255};
        base[1] = {Expand5(uint32_t(r2)), Expand5(uint32_t(g2)), Expand5(uint32_t(b2)), 255};
    }
    // The flip bit splits the block into top and bottom halves; without it the halves are left and
    // right. Each half has its own base colour and modifier table.
    const bool flip = Bits(word, 32, 1) != 0;
    const uint32_t tables[2] = {Bits(word, 39, 3), Bits(word, 36, 3)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const uint32_t index = EtcPixelIndex(word, x, y);
            const int* modifiers = kEtcModifiers[tables[sub]];
            Rgba& pixel = out[y * 4 + x];
            if (transparent && index == 2)
            {
                pixel = {0, 0, 0, 0};
                continue;
            }
            // Without the opaque flag the small modifiers are zero.
            const int small = transparent ? 0 : modifiers[0];
            // The high index bit is the sign and the low bit chooses the larger step. With table 0
            // and a base channel of 100, the indices 0 to 3 give 102, 108, 98 and 92.
            const int delta = index == 0 ? small : index == 1 ? modifiers[1] : index == 2 ? -small : -modifiers[1];
            pixel = Offset(base[sub], delta);
        }
}

// Writes alpha only, so it has to run after the colour decode, which sets alpha to 255 or 0. A
// multiplier of 0 gives all pixels the base value.
void DecodeEacAlpha(uint64_t word, Rgba pixels[16])
{
    const int base = int(word >> 56);
    const int multiplier = int((word >> 52) & 15);
    const int* modifiers = kEacModifiers[(word >> 48) & 15];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            // Pixels run down the columns as in the colour block, but the first one sits in the
            // highest index bits. With base 100, multiplier 2 and table 0, index 7 gives 100 + 14
            // * 2 = 128 and index 3 gives 100 - 15 * 2 = 70.
            const int i = x * 4 + y;
            const int index = int((word >> (45 - 3 * i)) & 7);
            pixels[y * 4 + x].a = Clamp255(base + modifiers[index] * multiplier);
        }
}

// DXT and the ETC family: 4x4 blocks in row-major order.
bool DecompressBlocks4x4(int32_t format, int32_t width, int32_t height, const uint8_t* source, size_t sourceSize,
                         int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    const bool wide = format == kTexFormatDXT3 || format == kTexFormatDXT5 || format == kTexFormatETC2_RGBA8;
    const uint64_t blockBytes = wide ? 16 : 8;
    // Partial blocks are stored whole, so the counts round up: a 10 x 6 image has 3 x 2 blocks,
    // which is 96 bytes at 16 bytes each. The sum is made in 64 bits, so that a size near the
    // 32-bit limit does not overflow.
    const int32_t blocksX = int32_t((int64_t(width) + 3) / 4);
    const int32_t blocksY = int32_t((int64_t(height) + 3) / 4);
    const uint64_t needed = uint64_t(blocksX) * uint64_t(blocksY) * blockBytes;
    // The source must hold the whole image even if the destination shows only part of it. This one
    // check covers the block reads below.
    if (needed > sourceSize)
        return ReportShortSource(sourceSize, needed, width, height);
    const int32_t columns = std::min(width, destinationWidth);
    const int32_t rows = std::min(height, destinationHeight);
    if (columns <= 0 || rows <= 0)
        return true;
    // Block rows wholly below the destination decode to nothing.
    const int32_t usedBlocksY = std::min(blocksY, int32_t((int64_t(rows) + 3) / 4));
    const int32_t usedBlocksX = std::min(blocksX, int32_t((int64_t(columns) + 3) / 4));
    Rgba pixels[16];
    for (int32_t by = 0; by < usedBlocksY; ++by)
        for (int32_t bx = 0; bx < usedBlocksX; ++bx)
        {
            // Steps by blocksX, the stored width, and not by usedBlocksX, which is smaller when
            // the destination is narrower than the image.
            const uint8_t* block = source + (uint64_t(by) * uint64_t(blocksX) + uint64_t(bx)) * blockBytes;
            switch (format)
            {
            case kTexFormatDXT1:
                DecodeColorBlock(block, true, pixels);
                break;
            case kTexFormatDXT3:
                // The colour half comes second in the block but is decoded first, because it
                // writes all four channels; the alpha decode then replaces the alpha.
                DecodeColorBlock(block + 8, false, pixels);
                DecodeExplicitAlpha(block, pixels);
                break;
            case kTexFormatDXT5:
                DecodeColorBlock(block + 8, false, pixels);
                DecodeInterpolatedAlpha(block, pixels);
                break;
            case kTexFormatETC2_RGB8A1:
                DecodeEtc2Color(ReadBigEndian64(block), true, pixels);
                break;
            case kTexFormatETC2_RGBA8:
                DecodeEtc2Color(ReadBigEndian64(block + 8), false, pixels);
                DecodeEacAlpha(ReadBigEndian64(block), pixels);
                break;
            default: // ETC1_RGB8, ETC2_RGB8
                DecodeEtc2Color(ReadBigEndian64(block), false, pixels);
                break;
            }
            StoreBlock(pixels, bx, by, columns, rows, destination, destinationWidth);
        }
    return true;
}

// --- PVRTC ---

bool IsPvrtc(int32_t format)
{
    return format >= kTexFormatPVRTC_2BPP_RGB && format <= kTexFormatPVRTC_4BPP_RGBA;
}

// The word index of block (x, y): the bits of x and y interleaved (y in the even positions) as far
// as the smaller block dimension reaches, the longer dimension's remaining bits above them.
uint64_t TwiddleBlockIndex(uint32_t blocksX, uint32_t blocksY, uint32_t x, uint32_t y)
{
    // For 4 x 2 blocks and block (3, 1), the loop runs once and sets bits 0 and 1. The remaining x
    // bit, 3 >> 1 = 1, goes above them as 4, so the index is 7, the last of the eight words.
    const uint32_t smaller = std::min(blocksX, blocksY);
    const uint64_t longer = blocksY < blocksX ? x : y;
    uint64_t twiddled = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift)
    {
        if ((y & bit) != 0)
            twiddled |= uint64_t(1) << (2 * shift);
        if ((x & bit) != 0)
            twiddled |= uint64_t(1) << (2 * shift + 1);
    }
    return twiddled | ((longer >> shift) << (2 * shift));
}

// An endpoint colour: 5-bit channels and 4-bit alpha.
struct PvrtcColor
{
    int r, g, b, a;
};

// Colour A: the low half of the colour word, one blue bit less (bit 0 is the modulation mode).
PvrtcColor PvrtcColorA(uint32_t color)
{
    // The top bit marks an opaque colour with 5, 5 and 4 bits. Otherwise the channels have 4, 4
    // and 3 bits and alpha has 3. All are brought to 5 bits by repeating their top bits, so that
    // both kinds can be mixed. Alpha is only doubled, so a translucent endpoint reaches at most 14
    // of 15.
    if ((color & 0x8000) != 0)
    {
        const uint32_t b4 = (color >> 1) & 15;
        return {int((color >> 10) & 31), int((color >> 5) & 31), int((b4 << 1) | (b4 >> 3)), 15};
    }
    const uint32_t r4 = (color >> 8) & 15, g4 = (color >> 4) & 15, b3 = (color >> 1) & 7;
    return {int((r4 << 1) | (r4 >> 3)), int((g4 << 1) | (g4 >> 3)), int((b3 << 2) | (b3 >> 1)),
            int(((color >> 12) & 7) << 1)};
}

// Like colour A but from the high half of the word and with a full-width blue: 5 bits when opaque,
// 4 when translucent.
PvrtcColor PvrtcColorB(uint32_t color)
{
    if ((color & 0x80000000u) != 0)
        return {int((color >> 26) & 31), int((color >> 21) & 31), int((color >> 16) & 31), 15};
    const uint32_t r4 = (color >> 24) & 15, g4 = (color >> 20) & 15, b4 = (color >> 16) & 15;
    return {int((r4 << 1) | (r4 >> 3)), int((g4 << 1) | (g4 >> 3)), int((b4 << 1) | (b4 >> 3)),
            int(((color >> 28) & 7) << 1)};
}

// A view of the block words for decoding single pixels. It does not own the memory and does not
// check its length, so the caller must first compare NeededBytes with the size of the data.
class PvrtcImage
{
public:
    PvrtcImage(const uint8_t* words, bool twoBpp, uint32_t blocksX, uint32_t blocksY)
        : m_Words(words), m_TwoBpp(twoBpp), m_BlockWidth(twoBpp ? 8 : 4), m_BlocksX(blocksX), m_BlocksY(blocksY)
    {
    }

    // When the block counts are not powers of two the index has gaps, so this can exceed count
    // times 8: for 3 x 3 blocks the last index is 12, which needs 13 words or 104 bytes.
    static uint64_t NeededBytes(uint32_t blocksX, uint32_t blocksY)
    {
        // Twiddling keeps the order of each coordinate, so the last block has the highest index.
        return (TwiddleBlockIndex(blocksX, blocksY, blocksX - 1, blocksY - 1) + 1) * 8;
    }

    Rgba Pixel(int64_t x, int64_t y) const
    {
        const int64_t extentX = int64_t(m_BlocksX) * m_BlockWidth, extentY = int64_t(m_BlocksY) * kBlockHeight;
        // Brings the position into the block grid, which is made of whole blocks and can differ in
        // size from the image. The modulation lookup below depends on this.
        x %= extentX;
        y %= extentY;
        // The four blocks whose centres surround the pixel, and its place between them.
        const int64_t fromX = x - m_BlockWidth / 2, fromY = y - kBlockHeight / 2;
        // Division rounds towards zero, so the half block before the first centre needs its own
        // case. In a 4-pixel-wide block, x = 0 gives fromX = -2, wordX = -1 and qx = 2, half way
        // between the wrapped last block and block 0. Without the case, wordX would be 0 and qx
        // negative.
        const int64_t wordX = fromX < 0 ? -1 : fromX / m_BlockWidth;
        const int64_t wordY = fromY < 0 ? -1 : fromY / kBlockHeight;
        const int qx = int(fromX - wordX * m_BlockWidth), qy = int(fromY - wordY * kBlockHeight);
        const uint32_t colorP = ColorWord(wordX, wordY), colorQ = ColorWord(wordX + 1, wordY);
        const uint32_t colorR = ColorWord(wordX, wordY + 1), colorS = ColorWord(wordX + 1, wordY + 1);
        // The four weights add up to the pixel count of a block, 16 or 32. At qx = 0 and qy = 0
        // block P has all the weight.
        const int wp = (m_BlockWidth - qx) * (kBlockHeight - qy), wq = qx * (kBlockHeight - qy);
        const int wr = (m_BlockWidth - qx) * qy, ws = qx * qy;
        const Rgba a = Upscale(PvrtcColorA(colorP), PvrtcColorA(colorQ), PvrtcColorA(colorR), PvrtcColorA(colorS),
                               wp, wq, wr, ws);
        const Rgba b = Upscale(PvrtcColorB(colorP), PvrtcColorB(colorQ), PvrtcColorB(colorR), PvrtcColorB(colorS),
                               wp, wq, wr, ws);
        bool punchThrough = false;
        const int weight = ModulationWeight(x, y, punchThrough);
        const auto blend = [weight](uint8_t from, uint8_t to) {
            // The weight is in eighths, from 0 (colour A) to 8 (colour B). From 100 to 50 with
            // weight 3 gives (800 - 150) >> 3 = 81.
            return uint8_t((8 * int(from) + weight * (int(to) - int(from))) >> 3);
        };
        return {blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b), punchThrough ? uint8_t(0) : blend(a.a, b.a)};
    }

private:
    static constexpr int kBlockHeight = 4;

    const uint8_t* Word(int64_t wordX, int64_t wordY) const
    {
        // The image wraps at its edges, so indices from -1 up to the block count are valid here.
        // The count is added first because the remainder of a negative number would be negative.
        const uint32_t bx = uint32_t((wordX + m_BlocksX) % m_BlocksX);
        const uint32_t by = uint32_t((wordY + m_BlocksY) % m_BlocksY);
        return m_Words + TwiddleBlockIndex(m_BlocksX, m_BlocksY, bx, by) * 8;
    }
    // Bytes 0-3 of a block hold the modulation bits and bytes 4-7 the two endpoint colours.
    uint32_t ColorWord(int64_t wordX, int64_t wordY) const { return ReadLittleEndian32(Word(wordX, wordY) + 4); }

    // The bilinear mix of four endpoint colours (weights summing to the block's pixel count),
    // widened to 8 bits.
    Rgba Upscale(PvrtcColor p, PvrtcColor q, PvrtcColor r, PvrtcColor s, int wp, int wq, int wr, int ws) const
    {
        const auto mix = [&](int PvrtcColor::* channel) {
            return p.*channel * wp + q.*channel * wq + r.*channel * wr + s.*channel * ws;
        };
        const int red = mix(&PvrtcColor::r), green = mix(&PvrtcColor::g), blue = mix(&PvrtcColor::b);
        const int alpha = mix(&PvrtcColor::a);
        // Sixteen (4 bpp) or thirty-two (2 bpp) times the 5-bit and 4-bit values.
        if (m_TwoBpp)
            return {uint8_t((red >> 7) + (red >> 2)), uint8_t((green >> 7) + (green >> 2)),
                    uint8_t((blue >> 7) + (blue >> 2)), uint8_t((alpha >> 5) + (alpha >> 1))};
        // Scaling to 8 bits and repeating the top bits are done in one step. Full red is 31 * 16 =
        // 496, and (496 >> 6) + (496 >> 1) = 7 + 248 = 255. Full alpha is 15 * 16 = 240, which
        // gives 15 + 240 = 255.
        return {uint8_t((red >> 6) + (red >> 1)), uint8_t((green >> 6) + (green >> 1)),
                uint8_t((blue >> 6) + (blue >> 1)), uint8_t((alpha >> 4) + alpha)};
    }

    // The stored 2-bit modulation value at a stored position of a 2 bpp block, or the doubled bit
    // of a block in direct mode.
    static uint32_t StoredModulation2Bpp(const uint8_t* word, int lx, int ly)
    {
        // In direct mode each of the 32 pixels has one bit. Otherwise only every second pixel, in
        // a checkerboard, has a 2-bit value, and lx / 2 is its place in the row; other positions
        // must not be asked for then.
        uint32_t bits = ReadLittleEndian32(word);
        if ((ReadLittleEndian32(word + 4) & 1) == 0)
            return ((bits >> (ly * 8 + lx)) & 1) != 0 ? 3 : 0;
        // In the H-only and V-only modes the centre's low bit chose the mode: its value is its
        // high bit doubled. The first value's low bit is the mode flag: likewise.
        if ((bits & 1) != 0)
            bits = (bits & ~(1u << 20)) | (((bits >> 21) & 1) << 20);
        // Overwrites the mode flag in bit 0, so it must follow the test of that flag above.
        bits = (bits & ~1u) | ((bits >> 1) & 1);
        return (bits >> (2 * (ly * 4 + lx / 2))) & 3;
    }

    int Modulation2BppAt(int64_t x, int64_t y) const
    {
        static constexpr int kWeights[4] = {0, 3, 5, 8};
        const int64_t extentX = int64_t(m_BlocksX) * m_BlockWidth, extentY = int64_t(m_BlocksY) * kBlockHeight;
        // Callers step one pixel past a border, to -1 or to the extent, and the wrap turns these
        // into the opposite edge.
        x = (x + extentX) % extentX;
        y = (y + extentY) % extentY;
        return kWeights[StoredModulation2Bpp(Word(x / m_BlockWidth, y / kBlockHeight), int(x % m_BlockWidth),
                                             int(y % kBlockHeight))];
    }

    // Expects x and y already reduced to the grid. punchThrough is written only for a 4 bpp block
    // with the mode flag set, so the caller has to start it at false.
    int ModulationWeight(int64_t x, int64_t y, bool& punchThrough) const
    {
        const uint8_t* word = Word(x / m_BlockWidth, y / kBlockHeight);
        const uint32_t bits = ReadLittleEndian32(word);
        const bool modeFlag = (ReadLittleEndian32(word + 4) & 1) != 0;
        const int lx = int(x % m_BlockWidth), ly = int(y % kBlockHeight);
        if (!m_TwoBpp)
        {
            static constexpr int kWeights[4] = {0, 3, 5, 8};
            // The punch-through mode: value 2 is half way and transparent.
            static constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};
            const uint32_t value = (bits >> (2 * (ly * 4 + lx))) & 3;
            if (!modeFlag)
                return kWeights[value];
            punchThrough = value == 2;
            return kPunchThroughWeights[value];
        }
        // Positions where lx and ly are both even or both odd are stored. Block sizes are even, so
        // the pattern continues across borders, and the direct neighbours of a pixel that is not
        // stored are stored ones.
        if (!modeFlag || ((lx ^ ly) & 1) == 0)
            return Modulation2BppAt(x, y);
        // Not stored: interpolated from the stored neighbours, which may lie in other blocks.
        const int left = Modulation2BppAt(x - 1, y), right = Modulation2BppAt(x + 1, y);
        const int up = Modulation2BppAt(x, y - 1), down = Modulation2BppAt(x, y + 1);
        // Bit 0 clear means the average of all four neighbours; set, bit 20 chooses between
        // vertical and horizontal. The added 2 or 1 rounds: weights 8, 0, 3 and 5 give 18 / 4 = 4.
        if ((bits & 1) == 0)
            return (left + right + up + down + 2) / 4;
        if (((bits >> 20) & 1) != 0)
            return (up + down + 1) / 2;
        return (left + right + 1) / 2;
    }

    const uint8_t* m_Words;
    bool m_TwoBpp;
    int m_BlockWidth;
    uint32_t m_BlocksX;
    uint32_t m_BlocksY;
};

void PvrtcBlockCounts(int32_t format, int32_t width, int32_t height, uint32_t& blocksX, uint32_t& blocksY)
{
    const bool twoBpp = format == kTexFormatPVRTC_2BPP_RGB || format == kTexFormatPVRTC_2BPP_RGBA;
    // Counts round down, but there are at least two blocks each way: a 4 x 4 image at 4 bpp has 2
    // x 2 blocks and needs 32 bytes.
    blocksX = uint32_t(std::max(width / (twoBpp ? 8 : 4), 2));
    blocksY = uint32_t(std::max(height / 4, 2));
}

bool DecompressPvrtc(int32_t format, int32_t width, int32_t height, const uint8_t* source, size_t sourceSize,
                     int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    uint32_t blocksX = 0, blocksY = 0;
    PvrtcBlockCounts(format, width, height, blocksX, blocksY);
    const uint64_t needed = PvrtcImage::NeededBytes(blocksX, blocksY);
    if (needed > sourceSize)
        return ReportShortSource(sourceSize, needed, width, height);
    const bool twoBpp = format == kTexFormatPVRTC_2BPP_RGB || format == kTexFormatPVRTC_2BPP_RGBA;
    const PvrtcImage image(source, twoBpp, blocksX, blocksY);
    const int32_t columns = std::min(width, destinationWidth);
    const int32_t rows = std::min(height, destinationHeight);
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
        {
            const Rgba pixel = image.Pixel(x, y);
            std::memcpy(destination + (size_t(y) * size_t(destinationWidth) + size_t(x)) * 4, &pixel, 4);
        }
    return true;
}

// --- ASTC ---

bool IsAstc(int32_t format)
{
    return format >= kTexFormatASTC_4x4_RGB && format <= kTexFormatASTC_12x12_RGBA;
}

// The index into this table also selects the context and its mutex, so the order must match that
// of the ASTC formats in the enum.
constexpr int32_t kAstcEdges[6] = {4, 5, 6, 8, 10, 12};

int32_t AstcEdgeIndex(int32_t format)
{
    // The RGB and RGBA formats each list the six sizes in the same order, so the remainder drops
    // the difference: an offset of 7 gives index 1, edge 5.
    return (format - kTexFormatASTC_4x4_RGB) % 6;
}

const char* FileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The codec has no error hook of its own: its failing returns are reported as the hook would.
void ReportAstcError(int line)
{
    LogPrintf("ASTCenc: Internal error: File=%s Line=%d\n", FileName(__FILE__), line);
}

// One decompress-only context per block edge, made once under the lock and then lent to one
// image at a time (a context decodes one image at a time).
class AstcCodec
{
public:
    // Frees the contexts without taking a lock, so no decode may be running any more.
    ~AstcCodec()
    {
        for (std::atomic<astcenc_context*>& context : m_Contexts)
            if (astcenc_context* made = context.load(std::memory_order_acquire))
                astcenc_context_free(made);
    }

    // Returns null, after logging, when the codec cannot be set up. The failure is not remembered,
    // so the next call tries again. A returned context stays valid until the codec object is
    // destroyed, but it may only be used while its lending mutex is held.
    astcenc_context* Context(int32_t edgeIndex)
    {
        // Tested before and again under the lock, so that racing first decodes make one context.
        if (astcenc_context* context = m_Contexts[edgeIndex].load(std::memory_order_acquire))
            return context;
        Mutex::AutoLock lock(m_CreationMutex);
        if (astcenc_context* context = m_Contexts[edgeIndex].load(std::memory_order_relaxed))
            return context;
        const unsigned edge = unsigned(kAstcEdges[edgeIndex]);
        astcenc_config config;
        if (astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY,
                                &config) != ASTCENC_SUCCESS)
        {
            ReportAstcError(__LINE__);
            return nullptr;
        }
        astcenc_context* context = nullptr;
        if (astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
        {
            ReportAstcError(__LINE__);
            return nullptr;
        }
        // The release store pairs with the acquire load above: a thread that sees the pointer
        // without taking the lock also sees the finished context behind it.
        m_Contexts[edgeIndex].store(context, std::memory_order_release);
        m_Made.fetch_add(1, std::memory_order_relaxed);
        return context;
    }

    // One mutex per block edge, so images with different block sizes can be decoded at the same
    // time and only those sharing a context wait.
    Mutex& LendingMutex(int32_t edgeIndex) { return m_Lending[edgeIndex]; }
    int32_t Made() const { return m_Made.load(std::memory_order_relaxed); }

private:
    Mutex m_CreationMutex;
    std::atomic<astcenc_context*> m_Contexts[6] = {};
    Mutex m_Lending[6];
    std::atomic<int32_t> m_Made{0};
};

AstcCodec& GetAstcCodec()
{
    // The first call constructs the object, and the language makes that happen once even when
    // threads race. Contexts are not made until they are needed.
    static AstcCodec s_Codec;
    return s_Codec;
}

bool DecompressAstc(int32_t format, int32_t width, int32_t height, const uint8_t* source, size_t sourceSize,
                    int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    const int32_t edgeIndex = AstcEdgeIndex(format);
    const uint64_t edge = uint64_t(kAstcEdges[edgeIndex]);
    // An ASTC block takes 16 bytes whatever its edge. With edge 4, a 10 x 10 image has 3 x 3
    // blocks and needs 144 bytes.
    const uint64_t needed = (uint64_t(width) + edge - 1) / edge * ((uint64_t(height) + edge - 1) / edge) * 16;
    if (needed > sourceSize)
        return ReportShortSource(sourceSize, needed, width, height);
    const int32_t columns = std::min(width, destinationWidth);
    const int32_t rows = std::min(height, destinationHeight);
    if (columns <= 0 || rows <= 0)
        return true;
    AstcCodec& codec = GetAstcCodec();
    astcenc_context* context = codec.Context(edgeIndex);
    if (context == nullptr)
        return false;

    // Rows past the destination are not decoded: the codec walks the block rows of the image it
    // is given. A destination of the image's width takes the pixels directly.
    const uint64_t imageBytes = uint64_t(width) * uint64_t(rows) * 4;
    const bool direct = destinationWidth == width;
    // Only the path through a temporary has this limit, as the direct path allocates nothing.
    if (!direct && imageBytes >= kMaxTemporaryBytes)
    {
        MIREL_LOG_ERROR("ASTC image of %d x %d is too large to decompress", width, height);
        return false;
    }
    uint8_t* pixels = direct ? destination : static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, size_t(imageBytes)));
    void* slices[1] = {pixels};
    // The height is rows, which may be less than that of the stored image. The width stays the
    // full one, because the codec derives the number of blocks per row from it.
    astcenc_image image = {unsigned(width), unsigned(rows), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    astcenc_error result = ASTCENC_SUCCESS;
    {
        // The lock covers the decode and the reset, since both change the shared context. The copy
        // below works on memory of this call and runs after the lock is released.
        Mutex::AutoLock lent(codec.LendingMutex(edgeIndex));
        result = astcenc_decompress_image(context, source, size_t(needed), &image, &identity, 0);
        astcenc_decompress_reset(context);
    }
    if (result != ASTCENC_SUCCESS)
        ReportAstcError(__LINE__);
    else if (!direct)
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(destination + size_t(y) * size_t(destinationWidth) * 4, pixels + size_t(y) * size_t(width) * 4,
                        size_t(columns) * 4);
    // The temporary is freed after a failed decode as well. In that case nothing has been copied
    // to the destination, whereas a direct decode may already have written part of it.
    if (!direct)
        MIREL_FREE(kMemTempAlloc, pixels);
    return result == ASTCENC_SUCCESS;
}

// The ranges rely on the order of the format enum. A format added here also needs a branch in
// DecompressTextureImage, or it falls through to the 4x4 decoder and is read as ETC.
bool HasDecoder(int32_t format)
{
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) || IsPvrtc(format) ||
           format == kTexFormatETC1_RGB8 || (format >= kTexFormatETC2_RGB8 && format <= kTexFormatETC2_RGBA8) ||
           IsAstc(format);
}

// The block edge a region of the format is widened to (4 for the 4x4 families).
int32_t RegionBlockEdge(int32_t format)
{
    return IsAstc(format) ? kAstcEdges[AstcEdgeIndex(format)] : 4;
}

// The source bytes one strip of `columns` x edge pixels decodes from.
uint64_t StripBytes(int32_t format, int32_t columns, int32_t edge)
{
    // Rounds up to whole blocks: 10 columns with edge 4 take 3 blocks. The list of 16-byte formats
    // must agree with the one in DecompressBlocks4x4.
    const uint64_t blocks = (uint64_t(columns) + uint64_t(edge) - 1) / uint64_t(edge);
    const bool wide = IsAstc(format) || format == kTexFormatDXT3 || format == kTexFormatDXT5 ||
                      format == kTexFormatETC2_RGBA8;
    return blocks * (wide ? 16 : 8);
}
} // namespace

bool TextureFormatNeedsDecompression(int32_t format)
{
    // The range check comes before the format is used as an index into the table of supported
    // formats.
    if (!IsCompressedTextureFormat(format) || format < 0 || format >= kTextureFormatCount)
        return false;
    return !GetGraphicsCaps().textureFormatSupport[format];
}

void WarnTextureFormatDecompressed(int32_t format)
{
    // Stays null for a format that none of the tests below names; the message then gives its
    // number instead.
    const char* family = nullptr;
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        family = "DXT";
    else if (IsPvrtc(format))
        family = "PVRTC";
    else if (format == kTexFormatETC1_RGB8)
        family = "ETC";
    else if (format == kTexFormatATC_RGB || format == kTexFormatATC_RGBA)
        family = "ATC";
    else if (format >= kTexFormatEAC_R11 && format <= kTexFormatEAC_RG11_SIGNED)
        family = "EAC";
    else if (format >= kTexFormatETC2_RGB8 && format <= kTexFormatETC2_RGBA8)
        family = "ETC2";
    else if (IsAstc(format))
        family = "ASTC";
    else if (format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched)
        family = "Crunch";
    if (family != nullptr)
        LogPrintf("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        LogPrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

bool DecompressTextureImage(int32_t format, int32_t width, int32_t height, const uint8_t* source, size_t sourceSize,
                            int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    // A format without a decoder fails without a log message; a source that is too short is
    // logged.
    if (!HasDecoder(format))
        return false;
    // An empty image counts as success, even with null pointers.
    if (width <= 0 || height <= 0)
        return true;
    // With a size of 0, the length check of each decoder fails and logs before the null pointer is
    // read.
    if (source == nullptr)
        sourceSize = 0;
    // With no destination, the source length is still checked and then nothing is written, so the
    // call can succeed without producing pixels.
    if (destination == nullptr)
        destinationWidth = destinationHeight = 0;
    if (IsPvrtc(format))
        return DecompressPvrtc(format, width, height, source, sourceSize, destinationWidth, destinationHeight,
                               destination);
    if (IsAstc(format))
        return DecompressAstc(format, width, height, source, sourceSize, destinationWidth, destinationHeight,
                              destination);
    return DecompressBlocks4x4(format, width, height, source, sourceSize, destinationWidth, destinationHeight,
                               destination);
}

DecompressedImageRegion DecompressImageRegion(const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                              int32_t format, int32_t x, int32_t y, int32_t regionWidth,
                                              int32_t regionHeight)
{
    // Each failing path returns this empty result with null pixels. On success the pixels,
    // allocated under kMemTempAlloc, are not freed here and pass to the caller.
    DecompressedImageRegion region = {nullptr, 0, 0, 0};
    if (!HasDecoder(format) || data == nullptr || width <= 0 || height <= 0)
        return region;
    if (IsPvrtc(format))
    {
        // PVRTC blocks blend with their neighbours: the whole image is decoded.
        uint32_t blocksX = 0, blocksY = 0;
        PvrtcBlockCounts(format, width, height, blocksX, blocksY);
        const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
        if (PvrtcImage::NeededBytes(blocksX, blocksY) > dataSize)
        {
            ReportShortSource(dataSize, PvrtcImage::NeededBytes(blocksX, blocksY), width, height);
            return region;
        }
        if (bytes >= kMaxTemporaryBytes)
        {
            MIREL_LOG_ERROR("Texture region of %d x %d is too large to decompress", width, height);
            return region;
        }
        uint8_t* pixels = static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, size_t(bytes)));
        if (!DecompressTextureImage(format, width, height, data, dataSize, width, height, pixels))
        {
            MIREL_FREE(kMemTempAlloc, pixels);
            return region;
        }
        // The position and size of the requested rectangle are not used on this path; the result
        // starts at pixel (0, 0) of the image.
        return {pixels, width, height, width};
    }
    // The sums are made in 64 bits, so a large offset plus size cannot overflow and slip past the
    // comparison.
    if (x < 0 || y < 0 || regionWidth <= 0 || regionHeight <= 0 || int64_t(x) + regionWidth > width ||
        int64_t(y) + regionHeight > height)
        return region;
    const int32_t edge = RegionBlockEdge(format);
    // The rectangle grows outwards to whole blocks. With edge 8, x = 6 and a width of 5, x0 is 0
    // and columns is (11 + 7) / 8 * 8 = 16. The requested pixel then lies at column x % edge and
    // row y % edge of the result, and columns may reach past the right edge of the image.
    const int32_t x0 = x - x % edge, y0 = y - y % edge;
    const int32_t columns = int32_t((int64_t(x) + regionWidth - x0 + edge - 1) / edge * edge);
    const int32_t rows = int32_t((int64_t(y) + regionHeight - y0 + edge - 1) / edge * edge);
    // Strips lie further into the data the lower they are: the last one bounds them all.
    const uint64_t left = GetTextureFormatImageSize(x0, edge, format);
    const uint64_t lastStrip =
        GetTextureFormatImageSize(std::max(width, edge), y0 + rows - edge, format) + left + StripBytes(format, columns, edge);
    const uint64_t bytes = uint64_t(columns) * uint64_t(rows) * 4;
    // The length is checked before anything is allocated or decoded, so data that is too short is
    // reported once for the whole region and not per strip.
    if (lastStrip > dataSize)
    {
        ReportShortSource(dataSize, lastStrip, width, height);
        return region;
    }
    if (bytes >= kMaxTemporaryBytes)
    {
        MIREL_LOG_ERROR("Texture region of %d x %d is too large to decompress", columns, rows);
        return region;
    }
    uint8_t* pixels = static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, size_t(bytes)));
    // Each strip is one block row, passed to the decoder as an image of its own of columns x edge
    // pixels. That works because blocks of these formats do not depend on their neighbours.
    for (int32_t row = 0; row < rows; row += edge)
    {
        const uint64_t offset = GetTextureFormatImageSize(std::max(width, edge), y0 + row, format) + left;
        // The offset is compared first, because dataSize - offset would wrap to a huge size if it
        // were larger.
        if (offset > dataSize ||
            !DecompressTextureImage(format, columns, edge, data + offset, dataSize - offset, columns, edge,
                                    pixels + size_t(row) * size_t(columns) * 4))
        {
            MIREL_FREE(kMemTempAlloc, pixels);
            return region;
        }
    }
    return {pixels, columns, rows, edge};
}

int32_t GetASTCCodecContextsMade()
{
    // Counts the contexts made since the start, at most one per block edge. It makes no context
    // itself, and since the load is relaxed, a context being made on another thread may not be
    // counted yet.
    return GetAstcCodec().Made();
}
