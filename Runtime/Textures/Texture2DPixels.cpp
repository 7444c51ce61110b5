// Texture2D's pixel operations: reads and writes of its CPU pixels, the active render target read
// back into it, resize, apply and PNG encoding.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageEncoder.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Image/TextureDecompression.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const ColorRGBAf kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr const char* kUnsupportedFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
constexpr const char* kNoImageMessage = "Unable to retrieve image reference";

// The text is measured first and printed second, so a message of any length fits. A va_list is
// used up by one pass, hence the copy for the measuring call. A formatting error gives an empty
// string.
std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    // The size passed is one more than the text because vsnprintf also writes a terminator, which
    // lands on the null the string already keeps after its last character.
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

// The floor of 1 matters for images that are not square: a 64 x 16 image at mip 5 is 2 x 1, since
// 16 >> 5 is 0. The shift needs a mip of zero or more, so callers reject negative levels first.
int32_t LevelEdge(int32_t size, int32_t mip)
{
    return std::max(size >> mip, 1);
}

// Bytes from a level's start to the end of the block: what a reader of the level may touch.
size_t BytesFrom(const SharedTextureData& data, const uint8_t* level)
{
    // The level must point into this same block, or the unsigned subtraction wraps. With 1360
    // bytes in all and a level starting at byte 1024, 336 remain.
    return data.GetDataSize() - size_t(level - data.GetData());
}
} // namespace

// The presence of pixel data decides the answer. m_IsReadable only picks the message, so a texture
// with the flag off passes while it still holds pixels. A true result also guarantees that
// m_SharedData is not null, which the pixel methods rely on when they dereference it.
bool Texture2D::CheckReadable() const
{
    if (m_SharedData != nullptr)
    {
        if (m_SharedData->GetWidth() != 0 && m_SharedData->GetHeight() != 0)
            return true;
        LogMessageOnce(FormatText("Texture '%s' is degenerate (dimensions %dx%d)", GetName(),
                                  m_SharedData->GetWidth(), m_SharedData->GetHeight())
                           .c_str(),
                       kLogError, GetInstanceID());
        return false;
    }
    const char* message = m_IsReadable
                              ? "Texture '%s' has no data"
                              : "Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                "You can make the texture readable in the Texture Import Settings.";
    LogMessageOnce(FormatText(message, GetName()).c_str(), kLogError, GetInstanceID());
    return false;
}

// Changes only level 0 of the CPU pixels. The lower levels and the device copy stay as they were
// until the caller applies the texture.
void Texture2D::SetPixel(int32_t frame, int32_t x, int32_t y, const ColorRGBAf& colour)
{
    if (!CheckReadable())
        return;
    if (frame < 0 || frame >= GetImageCount())
    {
        LogTextureError(FormatText("SetPixel called on an undefined image (valid values are 0 - %d",
                                   GetImageCount() - 1)
                            .c_str(),
                        GetInstanceID());
        return;
    }
    ImageBuffer view;
    // Missing pixels were already ruled out above, so a block format is the expected reason for a
    // refusal here; the format then selects which message is logged.
    if (!GetWritableImage(view, frame, 0))
    {
        LogTextureError(IsCompressedTextureFormat(GetEffectiveFormat()) ? kUnsupportedFormatMessage : kNoImageMessage,
                        GetInstanceID());
        return;
    }
    SetImagePixel(view, x, y, GetWrapMode() == 1, colour);
}

// Shared by the single-pixel reads, which turn a null result into opaque white. The pointer refers
// to memory owned by m_SharedData, so it must not be kept across anything that replaces or drops
// the pixels.
const uint8_t* Texture2D::ReadableImageLevel(int32_t frame, const char* caller) const
{
    if (!CheckReadable())
        return nullptr;
    if (frame < 0 || frame >= GetImageCount())
    {
        LogTextureError(FormatText("%s called on an undefined image (valid values are 0 - %d", caller,
                                   GetImageCount() - 1)
                            .c_str(),
                        GetInstanceID());
        return nullptr;
    }
    return m_SharedData->GetLevelData(frame, 0);
}

ColorRGBAf Texture2D::GetPixel(int32_t frame, int32_t x, int32_t y) const
{
    const uint8_t* level = ReadableImageLevel(frame, "GetPixel");
    if (level == nullptr)
        return kOpaqueWhite;
    // Size and format come from the shared data, not from the texture's own fields, because they
    // must describe the memory that level points to.
    return GetImagePixel(level, m_SharedData->GetWidth(), m_SharedData->GetHeight(), m_SharedData->GetFormat(),
                         GetWrapMode() == 1, x, y);
}

// Samples level 0 only; u and v never select a smaller mip level.
ColorRGBAf Texture2D::GetPixelBilinear(int32_t frame, float u, float v) const
{
    const uint8_t* level = ReadableImageLevel(frame, "GetPixelBilinear");
    if (level == nullptr)
        return kOpaqueWhite;
    return GetImagePixelBilinear(level, m_SharedData->GetWidth(), m_SharedData->GetHeight(),
                                 m_SharedData->GetFormat(), GetWrapMode() == 1, u, v);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, const ColorRGBAf* colours,
                          int32_t colourCount, int32_t mip, int32_t frame)
{
    // An empty block counts as nothing to do and returns before the checks, so it logs nothing
    // even on a texture without pixels.
    if (blockWidth == 0 || blockHeight == 0)
        return;
    if (!CheckReadable())
        return;
    if (mip < 0 || mip >= GetMipmapCount())
    {
        LogTextureError("Invalid mip level", GetInstanceID());
        return;
    }
    if (frame < 0 || frame >= GetImageCount())
    {
        LogTextureError(FormatText("SetPixels called on an undefined image (valid values are 0 - %d",
                                   GetImageCount() - 1)
                            .c_str(),
                        GetInstanceID());
        return;
    }
    // Unsharing comes after the checks, so that a refused call does not cost a copy, and before
    // the level pointer is fetched, because it can put a different block behind m_SharedData. A
    // pointer taken earlier could still lead to pixels that an upload in flight is using.
    UnshareData();
    uint8_t* level = m_SharedData->GetLevelData(frame, mip);
    if (level == nullptr)
        return;
    SetImagePixels(level, LevelEdge(m_SharedData->GetWidth(), mip), LevelEdge(m_SharedData->GetHeight(), mip),
                   m_SharedData->GetFormat(), x, y, blockWidth, blockHeight, colourCount, colours);
}

// The common body of both GetPixels overloads, which differ only in colour type and in the reader
// they pass. As a free function it cannot reach m_SharedData, so the caller hands it over as data.
// That may be null on entry and is dereferenced only after CheckReadable has succeeded.
template <class Colour, class Reader>
static bool ReadPixelBlock(const Texture2D& texture, const SharedTextureData* data, int32_t x, int32_t y,
                           int32_t blockWidth, int32_t blockHeight, int32_t mip, Colour* colours, int32_t frame,
                           Reader read)
{
    // An empty block is a success: the result is true, colours is left untouched and the texture's
    // state is not looked at.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    if (!texture.CheckReadable())
        return false;
    if (mip < 0 || mip >= texture.GetMipmapCount())
    {
        LogTextureError("Invalid mip level", texture.GetInstanceID());
        return false;
    }
    if (frame < 0 || frame >= texture.GetImageCount())
    {
        LogTextureError(FormatText("GetPixels called on an undefined image (valid values are 0 - %d",
                                   texture.GetImageCount() - 1)
                            .c_str(),
                        texture.GetInstanceID());
        return false;
    }
    const uint8_t* level = data->GetLevelData(frame, mip);
    if (level == nullptr)
        return false;
    return read(level, LevelEdge(data->GetWidth(), mip), LevelEdge(data->GetHeight(), mip), data->GetFormat(), x, y,
                blockWidth, blockHeight, colours);
}

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mip,
                          ColorRGBAf* colours, int32_t frame) const
{
    return ReadPixelBlock(*this, m_SharedData, x, y, blockWidth, blockHeight, mip, colours, frame, GetImagePixels);
}

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mip,
                          ColorRGBA32* colours, int32_t frame) const
{
    return ReadPixelBlock(*this, m_SharedData, x, y, blockWidth, blockHeight, mip, colours, frame,
                          GetImagePixels32);
}

// Formats that can be viewed as an image are converted straight into the destination; block
// formats go through the decompressor. Either way the rows are packed without gaps at four bytes a
// colour. Missing pixels give false without a log entry.
bool Texture2D::GetPixels32(int32_t mip, ColorRGBA32* destination, int32_t capacity) const
{
    if (m_SharedData == nullptr)
        return false;
    const int32_t width = m_SharedData->GetWidth(), height = m_SharedData->GetHeight();
    if (width == 0 || height == 0)
    {
        LogTextureError(FormatText("GetPixels32 called on a degenerate image (dimensions %dx%d)", width, height).c_str(),
                        GetInstanceID());
        return false;
    }
    // Capacity counts colours, not bytes. The product is taken in 64 bits, as 65536 x 65536 would
    // not fit in 32.
    const auto roomFor = [capacity](int32_t w, int32_t h) {
        if (int64_t(capacity) >= int64_t(w) * h)
            return true;
        MIREL_LOG_ERROR("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", capacity,
                        w, h);
        return false;
    };
    ImageBuffer view;
    if (m_SharedData->GetImageView(view, 0, mip))
    {
        if (!roomFor(view.GetWidth(), view.GetHeight()))
            return false;
        // The target image is laid over the caller's memory, so the conversion writes there
        // directly and no second copy is needed.
        ImageBuffer target;
        target.Init(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, kTexFormatRGBA32,
                    reinterpret_cast<uint8_t*>(destination));
        target.CopyFrom(view, false, kImageCopyConvert);
        return true;
    }
    const int32_t format = m_SharedData->GetFormat();
    // For an uncompressed format the failed view is final. Only block formats have another way to
    // be read.
    if (!IsCompressedTextureFormat(format))
        return false;
    const uint8_t* level = m_SharedData->GetLevelData(0, mip);
    if (mip < 0 || level == nullptr)
        return false;
    const int32_t edge = std::max(GetTextureFormatMinBlockSize(format), 1);
    // A level smaller than one block is still delivered as a whole block. With 4 x 4 blocks, mip 3
    // of a 16 x 16 texture is 2 x 2 but yields 4 x 4, so the destination needs room for 16
    // colours. GetScriptPixels32Count applies the same minimum, and the two must stay in step.
    const int32_t w = std::max(LevelEdge(width, mip), edge), h = std::max(LevelEdge(height, mip), edge);
    if (!roomFor(w, h))
        return false;
    uint8_t* out = reinterpret_cast<uint8_t*>(destination);
    const size_t available = BytesFrom(*m_SharedData, level);
    if (w % edge == 0 && h % edge == 0)
        return DecompressTextureImage(format, w, h, level, available, w, h, out);
    // Decoded at the block grid's size; the top-left w x h part is the level.
    const int32_t paddedWidth = (w + edge - 1) / edge * edge, paddedHeight = (h + edge - 1) / edge * edge;
    // Needed when an edge is at least a block but not a multiple of it. A 6 x 4 level with 4 x 4
    // blocks is decoded at 8 x 4 into 128 bytes.
    std::vector<uint8_t> padded(size_t(paddedWidth) * paddedHeight * 4);
    if (!DecompressTextureImage(format, paddedWidth, paddedHeight, level, available, paddedWidth, paddedHeight,
                                padded.data()))
        return false;
    // The strides differ: in the 6 x 4 example each decoded row is 32 bytes long, of which the
    // first 24 are kept and packed end to end.
    for (int32_t row = 0; row < h; ++row)
        std::copy_n(padded.data() + size_t(row) * paddedWidth * 4, size_t(w) * 4, out + size_t(row) * w * 4);
    return true;
}

// Works on image 0 and refuses silently. The count must match exactly: mip 1 of an 8 x 8 texture
// takes 16 colours, and both 15 and 17 leave it unchanged.
void Texture2D::SetPixels32(int32_t mip, const ColorRGBA32* colours, int32_t count)
{
    ImageBuffer view;
    if (colours == nullptr || !GetWritableImage(view, 0, mip))
        return;
    if (int64_t(count) != int64_t(view.GetWidth()) * view.GetHeight())
        return;
    // The const_cast is there because the image reference takes a writable pointer; the colours
    // serve only as the source of the copy.
    const ImageReference source(kTexFormatRGBA32, view.GetWidth(), view.GetHeight(), view.GetWidth() * 4,
                                const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(colours)));
    view.CopyFrom(source, false, kImageCopyConvert);
}

// All refusals come before the clipping, and the clipping comes before the device is asked for
// pixels. Unlike the source corner, a destination corner outside the texture is an error and is
// not clipped.
void Texture2D::ReadPixels(int32_t frame, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                           int32_t destX, int32_t destY, bool flipVertically, bool recalculateMipMaps)
{
    if (destX < 0 || destY < 0 || destX >= GetWidth() || destY >= GetHeight())
    {
        LogTextureError("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        LogTextureError("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    // This case is logged, but the read still goes ahead.
    if (!device->IsInsideFrame() && device->GetActiveRenderColorSurface(0) == device->GetBackBufferColorSurface())
        LogTextureError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                        GetInstanceID());
    if (frame < 0 || frame >= GetImageCount())
    {
        LogTextureError(FormatText("ReadPixels called on undefined image %d (valid values are 0 - %d", frame,
                                   GetImageCount() - 1)
                            .c_str(),
                        GetInstanceID());
        return;
    }
    const int32_t format = GetEffectiveFormat();
    const int32_t renderer = device->GetRenderer();
    // Alpha8 is accepted only on these three renderers; on others it fails the format test below.
    const bool alphaReadable = format == kTexFormatAlpha8 && (renderer == kGfxRendererOpenGLES20 ||
                                                              renderer == kGfxRendererOpenGLES3x ||
                                                              renderer == kGfxRendererMetal);
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32 && format != kTexFormatARGBFloat &&
        format != kTexFormatRGBAHalf && format != kTexFormatRGBAFloat && !alphaReadable)
    {
        LogTextureError("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf",
                        GetInstanceID());
        return;
    }
    ImageBuffer view;
    if (!GetWritableImage(view, frame, 0))
    {
        LogTextureError(kNoImageMessage, GetInstanceID());
        return;
    }
    // Clipped to the source target (when it has a size) and to the texture.
    if (sourceX < 0)
    {
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    const int32_t targetWidth = device->GetActiveRenderTargetWidth();
    const int32_t targetHeight = device->GetActiveRenderTargetHeight();
    // A target that reports no size sets no limit. Otherwise, with a target 1920 wide, sourceX
    // 1900 and width 100 leave 20 columns. The sum is widened to 64 bits so that a large sourceX
    // cannot overflow it.
    if (targetWidth > 0 && int64_t(sourceX) + width > targetWidth)
        width = targetWidth - sourceX;
    if (targetHeight > 0 && int64_t(sourceY) + height > targetHeight)
        height = targetHeight - sourceY;
    if (destX + width > GetWidth())
        width = GetWidth() - destX;
    if (destY + height > GetHeight())
        height = GetHeight() - destY;
    // Clipping can push a size to zero or below: sourceX 2000 on a target 1920 wide gives -80.
    // Nothing overlaps then, which is not treated as an error.
    if (width <= 0 || height <= 0)
        return;
    device->ReadbackImage(view, sourceX, sourceY, width, height, destX, destY);
    // Only the rectangle just read is flipped; the texels around it keep their place. This has to
    // precede the mip rebuild, which takes level 0 as its source.
    if (flipVertically)
        view.GetSubImage(destX, destY, width, height).FlipVertically();
    if (recalculateMipMaps && HasMipMaps())
        UpdateMips();
}

// Encodes level 0 of image 0. Block formats are turned away first so that they get the message
// about formats and not the one about a missing image.
bool Texture2D::EncodeToPNG(dynamic_array<uint8_t>& output)
{
    if (IsCompressedTextureFormat(GetEffectiveFormat()))
    {
        LogTextureError(kUnsupportedFormatMessage, GetInstanceID());
        return false;
    }
    ImageBuffer view;
    if (m_SharedData == nullptr || !m_SharedData->GetImageView(view, 0, 0))
    {
        LogTextureError(kNoImageMessage, GetInstanceID());
        return false;
    }
    if (!EncodeImageToPNG(view, output))
    {
        MIREL_LOG_ERROR("Failed to encode to %s", "PNG");
        return false;
    }
    return true;
}

// Goes by the readable flag, not by the presence of pixels, and tests only the new format, so a
// block-compressed texture can be resized to an uncompressed one. The result has one image, and -1
// leaves the length of the mip chain to Resize.
bool Texture2D::ResizeChecked(int32_t width, int32_t height, int32_t format, bool mipMapped)
{
    if (!m_IsReadable)
    {
        LogTextureError("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        LogTextureError("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return Resize(width, height, format, mipMapped ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1, nullptr);
}

void Texture2D::ApplyWithOptions(bool updateMipmaps, bool makeNoLongerReadable)
{
    // The flags are set before the upload below, so they are already in force while it runs.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_Unreloadable = true;
    }
    // Block formats take the plain upload even when updateMipmaps is set, because their pixels
    // cannot be written as an image to rebuild the chain.
    if (!IsCompressedTextureFormat(GetEffectiveFormat()) && updateMipmaps)
        Apply();
    else
        UploadNow();
}

bool InitializeScriptTexture2D(Texture2D& texture, int32_t width, int32_t height, int32_t format, bool mipMapped,
                               bool linear, void* nativeTexture)
{
    if (!texture.Resize(width, height, format, mipMapped ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1,
                        nativeTexture))
        return false;
    // The colour space is stored before the initialisation, so that step already sees the final
    // value. A refused Resize leaves it unchanged.
    texture.SetStoredColorSpace(linear ? 0 : 1);
    texture.InitializeAfterLoad(4);
    return true;
}

int32_t GetScriptPixels32Count(const Texture2D& texture, int32_t mip)
{
    const int32_t mipCount = texture.GetMipmapCount();
    if (mip < 0 || mip >= mipCount)
    {
        MIREL_LOG_ERROR("GetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount);
        return -1;
    }
    const int32_t edge = std::max(GetTextureFormatMinBlockSize(texture.GetFormat()), 1);
    // Multiplied in 64 bits and capped at INT32_MAX, so a huge level cannot wrap into a negative
    // number and be mistaken for the -1 of an invalid mip.
    const int64_t count = int64_t(std::max(texture.GetWidth() >> mip, edge)) * std::max(texture.GetHeight() >> mip, edge);
    return int32_t(std::min<int64_t>(count, INT32_MAX));
}

void ScriptReadPixels(Texture2D& texture, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                      int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    const GfxDevice* device = GetGfxDevicePtr();
    // Without a device the flip is simply false; ReadPixels then does its own device check and
    // returns.
    const bool flip = device != nullptr && device->GetInvertProjectionMatrix();
    texture.ReadPixels(0, sourceX, sourceY, width, height, destX, destY, flip, recalculateMipMaps);
}

bool ScriptPackTextures(Texture2D& atlas, Texture2D* const* textures, int32_t count, int32_t padding,
                        int32_t maximumAtlasSize, bool makeNoLongerReadable, Rectf* rects)
{
    if (count < 0 || (count > 0 && textures == nullptr))
        return false;
    // Working on a copy leaves the caller's array intact. Unreadable entries are set to null and
    // not removed, so each rectangle keeps the index of its texture.
    std::vector<Texture2D*> readable(textures, textures + count);
    for (Texture2D*& texture : readable)
        if (texture != nullptr && !texture->IsReadable())
        {
            LogTextureError("Texture atlas needs textures to have Readable flag set!", texture->GetInstanceID());
            texture = nullptr;
        }
    return Texture2D::PackTextures(atlas, maximumAtlasSize, int32_t(readable.size()), readable.data(), rects, padding,
                                   true, makeNoLongerReadable);
}
