/*
 * Decodes a JPEG or PNG held in memory into a Texture2D, and fills the texture with an 8x8
 * question-mark picture when no image could be decoded. LoadImageIntoTexture picks the decoder
 * from the first byte, DecodeIntoTexture resizes the texture and writes its pixels, and LoadImage
 * calls Apply when the result is true. That result does not prove the image was decoded, since the
 * fallback picture also gives true.
 */
#include "Runtime/Textures/TextureImageLoading.h"

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageDecoder.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace
{
// White with a red question mark, by stored row (row 0, the bottom of the picture, first).
const char* const kQuestionMarkRows[8] = {
    "...RR...", "...RR...", "........", "...RR...", "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR..",
};

// The picture as tightly packed 3-byte pixels in 24-byte rows, expanded from the letters above.
struct QuestionMark
{
    uint8_t bytes[kQuestionMarkImageBytes];
    QuestionMark()
    {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                // Pixel x = 3 of row 1 starts at byte (8 + 3) * 3 = 33.
                uint8_t* p = bytes + (y * 8 + x) * 3;
                const bool red = kQuestionMarkRows[y][x] == 'R';
                // The first channel is full for both colours; clearing the other two turns white
                // into red.
                p[0] = 255;
                p[1] = red ? 0 : 255;
                p[2] = red ? 0 : 255;
            }
    }
};

bool IsDXTFormat(int32_t format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// The decoder's image into the texture, resized to it where needed.
bool DecodeIntoTexture(Texture2D& texture, ImageDecoder& decoder, const uint8_t* data, size_t length,
                       int32_t targetFormat, bool compressed)
{
    ImageDecoder::SetMemoryInput(decoder, data, length);
    // Checked before the size is used, as a failed decoder has no dependable width or height.
    if (decoder.HasFailed())
        return false;
    const int32_t width = decoder.GetWidth(), height = decoder.GetHeight();
    // Read before Resize, so that a recreated texture keeps or lacks its mip chain as before.
    const bool mipmapped = texture.HasMipMaps();
    const bool sameSize = texture.GetWidth() == width && texture.GetHeight() == height;
    // A texture that already matches in size and format keeps its storage and is simply
    // overwritten.
    if (!sameSize || texture.GetFormat() != targetFormat)
    {
        const uint32_t flags = (mipmapped ? uint32_t(kTextureCreateMipMaps) : 0u) | uint32_t(kTextureCreateUninitialized);
        if (!texture.Resize(width, height, targetFormat, flags, 1, -1, nullptr))
            return false;
    }
    if (compressed)
    {
        // Without an encoder the pixels are decoded and dropped; the texture stays DXT5.
        if (uint32_t(width) > 0xFFFFFFFCu || uint32_t(height) > 0xFFFFFFFCu)
            return false;
        // For 8x8 this is 256 bytes without mips and 256 + 64 + 16 + 4 = 340 with a full chain.
        const uint64_t bytes = mipmapped ? GetFullMipChainImageSize(width, height, kTexFormatRGBA32)
                                         : GetTextureFormatImageSize(width, height, kTexFormatRGBA32);
        // Refuses an empty size or one of 2 GiB and more before anything is allocated.
        if (bytes == 0 || bytes >= (uint64_t(1) << 31))
            return false;
        uint8_t* temporary = static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, size_t(bytes)));
        decoder.Decode(temporary, width * 4, true, kTexFormatRGBA32);
        MIREL_FREE(kMemTempAlloc, temporary);
        return !decoder.HasFailed();
    }
    ImageBuffer view;
    // The decoder writes rows of its own width and height, so the view must match them exactly.
    if (!texture.GetWritableImage(view, 0, 0) || view.GetWidth() != width || view.GetHeight() != height)
        return false;
    // Writes straight into the texture's level 0, using the view's row stride and format.
    decoder.Decode(view.GetImageData(), view.GetRowBytes(), true, view.GetFormat());
    // Decoding can fail after the texture has been resized and partly written; the caller then
    // replaces it with the picture.
    return !decoder.HasFailed();
}

void WarnQuestionMark(const Texture2D& texture, const char* sourcePath)
{
    core::string message("Texture '");
    message.append(texture.GetName());
    message.append("' could not be loaded from the image data");
    if (sourcePath != nullptr && sourcePath[0] != '\0')
    {
        message.append(" of ");
        message.append(sourcePath);
    }
    message.append(": not a PNG or JPEG image it can decode. The question-mark picture is shown instead.");
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogScriptingWarning, texture.GetInstanceID(), 0, 0);
}
} // namespace

const uint8_t* GetQuestionMarkImage()
{
    // Built on the first call and kept until the program ends, so callers may hold the pointer and
    // must not free it.
    static const QuestionMark s_Picture;
    return s_Picture.bytes;
}

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t length, bool compress,
                          bool markNonReadable, const char* sourcePath)
{
    // A request for compression is ignored where the device lacks S3TC, and the image loads
    // uncompressed.
    const bool compressed = compress && GetGraphicsCaps().hasS3TC;
    texture.UnshareData();
    bool decoded = false;
    // Null or empty input goes straight to the picture with no warning; the length test also
    // guards the read of data[0].
    if (data != nullptr && length > 0)
    {
        // JPEG data starts with 0xFF and PNG with 0x89. One byte is just a hint, so the decoder
        // still has to accept the rest; another first byte leaves decoded false.
        if (data[0] == 0xFF)
        {
            JpegDecoder decoder;
            // JPEG carries no alpha, so three channels are enough; the PNG branch uses ARGB32 to
            // keep transparency.
            decoded = DecodeIntoTexture(texture, decoder, data, length, compressed ? kTexFormatDXT5 : kTexFormatRGB24,
                                        compressed);
        }
        else if (data[0] == 0x89)
        {
            PngDecoder decoder;
            decoded = DecodeIntoTexture(texture, decoder, data, length, compressed ? kTexFormatDXT5 : kTexFormatARGB32,
                                        compressed);
        }
        // Scripts rely on the answer being true here, so the picture is all they would see: the
        // warning says why.
        if (!decoded)
            WarnQuestionMark(texture, sourcePath);
    }
    if (!decoded)
    {
        // Flags of 0 ask for no mip chain, even if the texture had one before.
        if (!texture.Resize(8, 8, kTexFormatRGB24, 0, 1, -1, nullptr))
            return false;
        // Repeated because Resize has run since the first call, and the pixels are about to be
        // written.
        texture.UnshareData();
        ImageBuffer view;
        // Copied row by row, 8 pixels of 3 bytes each, so the view's row stride need not be 24.
        if (texture.GetWritableImage(view, 0, 0))
            for (int32_t y = 0; y < 8; ++y)
                std::memcpy(view.GetRowPtr(y), GetQuestionMarkImage() + y * 24, 24);
    }
    // A DXT texture gives false here, which also skips the flags below and the Apply in LoadImage.
    if (IsDXTFormat(texture.GetFormat()))
        return false;
    // Comes after the last pixel write, and covers the fallback picture as well as a decoded
    // image.
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetUnreloadable(true);
    }
    return true;
}

bool LoadImage(Texture2D& texture, const uint8_t* data, size_t length, bool compress, bool markNonReadable,
               const char* sourcePath)
{
    const bool loaded = LoadImageIntoTexture(texture, data, length, compress, markNonReadable, sourcePath);
    // LoadImageIntoTexture changes the texture's own pixels; callers that use it directly have to
    // call Apply themselves.
    if (loaded)
        texture.Apply();
    return loaded;
}
