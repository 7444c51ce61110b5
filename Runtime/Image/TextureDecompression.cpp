#include "Runtime/Image/TextureDecompression.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/TextureFormat.h"

#include <algorithm>
#include <cstring>

namespace
{
struct Rgba
{
    uint8_t r, g, b, a;
};

Rgba Expand565(uint16_t v)
{
    const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return {uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255};
}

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
    const uint32_t indices = uint32_t(block[4]) | (uint32_t(block[5]) << 8) | (uint32_t(block[6]) << 16) |
                             (uint32_t(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        out[i] = palette[(indices >> (2 * i)) & 3];
}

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
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        pixels[i].a = palette[(bits >> (3 * i)) & 7];
}
} // namespace

bool TextureFormatNeedsDecompression(int32_t format)
{
    if (!IsCompressedTextureFormat(format) || format < 0 || format >= kTextureFormatCount)
        return false;
    return !GetGraphicsCaps().textureFormatSupport[format];
}

void WarnTextureFormatDecompressed(int32_t format)
{
    const char* family = nullptr;
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        family = "DXT";
    else if (format >= kTexFormatPVRTC_2BPP_RGB && format <= kTexFormatPVRTC_4BPP_RGBA)
        family = "PVRTC";
    else if (format == kTexFormatETC1_RGB8)
        family = "ETC";
    else if (format == kTexFormatATC_RGB || format == kTexFormatATC_RGBA)
        family = "ATC";
    else if (format >= kTexFormatEAC_R11 && format <= kTexFormatEAC_RG11_SIGNED)
        family = "EAC";
    else if (format >= kTexFormatETC2_RGB8 && format <= kTexFormatETC2_RGBA8)
        family = "ETC2";
    else if (format >= kTexFormatASTC_4x4_RGB && format <= kTexFormatASTC_12x12_RGBA)
        family = "ASTC";
    else if (format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched)
        family = "Crunch";
    if (family != nullptr)
        LogPrintf("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        LogPrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

bool DecompressTextureImage(int32_t format, int32_t width, int32_t height, const uint8_t* source,
                            int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    if (format != kTexFormatDXT1 && format != kTexFormatDXT3 && format != kTexFormatDXT5)
        return false;
    if (width <= 0 || height <= 0 || source == nullptr || destination == nullptr)
        return true;
    const int32_t blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int32_t blocksX = (width + 3) / 4;
    const int32_t blocksY = (height + 3) / 4;
    const int32_t columns = std::min(width, destinationWidth);
    const int32_t rows = std::min(height, destinationHeight);
    Rgba pixels[16];
    for (int32_t by = 0; by < blocksY; ++by)
        for (int32_t bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = source + (size_t(by) * size_t(blocksX) + size_t(bx)) * size_t(blockBytes);
            if (format == kTexFormatDXT1)
            {
                DecodeColorBlock(block, true, pixels);
            }
            else
            {
                DecodeColorBlock(block + 8, false, pixels);
                if (format == kTexFormatDXT3)
                    DecodeExplicitAlpha(block, pixels);
                else
                    DecodeInterpolatedAlpha(block, pixels);
            }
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
                    std::memcpy(destination + (size_t(y) * size_t(destinationWidth) + size_t(x)) * 4, &pixels[py * 4 + px],
                                4);
                }
            }
        }
    return true;
}
