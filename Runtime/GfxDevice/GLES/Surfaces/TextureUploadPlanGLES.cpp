/*
 * Decides how texture bytes of unknown consistency are cut into levels that can be uploaded.
 * GetUploadFallbackFormat first chooses the format to upload in; PlanTextureUpload then compares
 * it with the source format to choose between direct upload, conversion and decompression, and
 * walks the faces and mips while their bytes fit. Sizes are unsigned 64-bit and products saturate,
 * so a huge size fails the fit test instead of wrapping around to a small one.
 */
#include "Runtime/GfxDevice/GLES/Surfaces/TextureUploadPlanGLES.h"

#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/TextureFormat.h"

#include <algorithm>
#include <limits>

namespace
{
// Keeps the largest shift of a 32-bit edge at 31, which is still defined.
constexpr int32_t kMaxMipCount = 32;

uint64_t SaturatingMultiply(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<uint64_t>::max() : product;
}

// The range test comes first, since the format indexes the support table.
bool Supported(const GraphicsCapabilities& caps, int32_t format)
{
    return format >= 0 && format < kTextureFormatCount && caps.textureFormatSupport[format];
}
} // namespace

int32_t GetUploadFallbackFormat(int32_t format, const GraphicsCapabilities& caps)
{
    // Settles unsupported block formats before the switch; supported ones pass through its default
    // case unchanged.
    if (IsCompressedTextureFormat(format) && !Supported(caps, format))
        return kTexFormatRGBA32;
    switch (format)
    {
    case kTexFormatAlpha8:
        return caps.gles.textureSwizzleSupport != 2 && caps.gles.isDesktop ? kTexFormatRGBA32 : format;
    case kTexFormatARGB4444:
        return kTexFormatRGBA4444;
    case kTexFormatARGB32:
        return kTexFormatRGBA32;
    case kTexFormatARGBFloat:
        if (Supported(caps, format))
            return format;
        // Keeps float precision if the reordered float format is supported and only then drops to
        // 8 bits a channel.
        return Supported(caps, kTexFormatRGBAFloat) ? kTexFormatRGBAFloat : kTexFormatRGBA32;
    case kTexFormatBGR24:
        return kTexFormatRGB24;
    case kTexFormatBGRA32:
        return Supported(caps, format) ? format : kTexFormatRGBA32;
    default:
        return format;
    }
}

TextureUploadPlanGLES PlanTextureUpload(int32_t sourceFormat, int32_t uploadFormat, int32_t dimension, int32_t width,
                                        int32_t height, int32_t depth, int32_t mipCount, uint64_t dataSize,
                                        uint64_t faceDataSize)
{
    TextureUploadPlanGLES plan;
    plan.sourceFormat = sourceFormat;
    plan.uploadFormat = uploadFormat;
    if (uploadFormat != sourceFormat)
        plan.kind = IsCompressedTextureFormat(sourceFormat) ? kTextureUploadDecompress : kTextureUploadConvert;
    const bool cube = dimension == 4;
    if (dimension != 3)
        depth = 1;
    if (width < 1 || height < 1 || depth < 1)
        return plan;
    mipCount = std::clamp(mipCount, 1, kMaxMipCount);
    const int32_t faces = cube ? 6 : 1;
    const int32_t minimumBlock = GetTextureFormatMinBlockSize(uploadFormat);

    for (int32_t face = 0; face < faces; ++face)
    {
        // Each face ends where the data or its own bytes end, whichever comes first.
        const uint64_t faceStart = cube ? SaturatingMultiply(uint64_t(face), faceDataSize) : 0;
        uint64_t faceEnd = dataSize;
        // With faces of 100 bytes and 250 bytes of data, face 2 covers 200 to 250, and face 3
        // starts and ends at 300, so no level fits in it. Testing faceStart first keeps the
        // subtraction from wrapping.
        if (cube)
            faceEnd = faceStart >= dataSize ? faceStart : faceStart + std::min(faceDataSize, dataSize - faceStart);
        uint64_t offset = faceStart;
        for (int32_t mip = 0; mip < mipCount; ++mip)
        {
            const int32_t w = std::max(width >> mip, 1);
            const int32_t h = std::max(height >> mip, 1);
            const int32_t d = std::max(depth >> mip, 1);
            const uint64_t sourceBytes = SaturatingMultiply(GetTextureFormatImageSize(w, h, sourceFormat), uint64_t(d));
            // Comparing with the bytes left avoids the overflow that offset + sourceBytes could
            // have. A level of size 0 counts as not fitting. The break ends this face only; the
            // next one starts at its own offset.
            if (sourceBytes == 0 || offset > faceEnd || sourceBytes > faceEnd - offset)
            {
                plan.truncated = true;
                break;
            }
            TextureUploadLevelGLES level;
            level.face = cube ? face : -1;
            level.mip = mip;
            level.width = w;
            level.height = h;
            level.depth = d;
            level.sourceOffset = offset;
            level.sourceBytes = sourceBytes;
            level.uploadBytes = SaturatingMultiply(GetTextureFormatImageSize(w, h, uploadFormat), uint64_t(d));
            plan.levels.push_back(level);
            plan.totalUploadBytes += level.uploadBytes;
            if (plan.kind != kTextureUploadDirect)
            {
                // A 1 x 1 mip with a smallest block of 4 reserves room for 4 x 4, so a tail mip
                // has a whole block to be written into.
                const uint64_t scratch = SaturatingMultiply(
                    GetTextureFormatImageSize(std::max(w, minimumBlock), std::max(h, minimumBlock), uploadFormat),
                    uint64_t(d));
                plan.scratchBytes = std::max(plan.scratchBytes, scratch);
            }
            offset += sourceBytes;
        }
    }
    return plan;
}
