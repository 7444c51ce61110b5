/*
 * Holds the pixels of one or more images in a single block, image after image, each with its mip
 * levels in order. The constructor sizes the block, Clone duplicates it, and GetLevelData turns an
 * image and mip index into an address inside it. GetImageView builds on that address, so both fail
 * when no pixels were allocated.
 */
#include "Runtime/Textures/SharedTextureData.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"

#include <algorithm>
#include <cstring>

SharedTextureData::SharedTextureData(MemoryLabel label, int32_t width, int32_t height, int32_t format,
                                     int32_t imageSize, int32_t imageCount, int32_t mipCount,
                                     uint32_t allocationFlags)
    : ThreadSharedObject(label), m_Data(label), m_Width(width), m_Height(height), m_Format(format),
      m_ImageSize(imageSize), m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if ((allocationFlags & kAllocatePixels) == 0)
        return;
    // Negative sizes count as zero. The padding adds one pixel after the last image for
    // uncompressed formats.
    const size_t bytes = size_t(std::max(imageSize, 0)) * size_t(std::max(imageCount, 0)) + size_t(GetPaddingBytes(format));
    m_Data.resize_uninitialized(bytes);
    if ((allocationFlags & kZeroFillPixels) != 0 && bytes != 0)
        std::memset(m_Data.data(), 0, bytes);
}

SharedTextureData* SharedTextureData::Clone(MemoryLabel label) const
{
    // Flags of 0 leave the new block empty, so the assign below does the only allocation and
    // brings the padding along.
    SharedTextureData* copy =
        MIREL_NEW(SharedTextureData, label, label, m_Width, m_Height, m_Format, m_ImageSize, m_ImageCount, m_MipCount, 0);
    copy->m_Data.assign(m_Data.data(), m_Data.data() + m_Data.size());
    return copy;
}

int32_t SharedTextureData::GetPaddingBytes(int32_t format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetTextureFormatBytesPerPixel(format);
}

uint8_t* SharedTextureData::GetLevelData(int32_t image, int32_t mip) const
{
    // A mip of 32 or more would make the 32-bit shifts below undefined.
    if (m_Data.empty() || image < 0 || image >= m_ImageCount || mip < 0 || mip >= 32)
        return nullptr;
    // With 84-byte images of 4x4 four-byte pixels, image 1, mip 1 starts at 84 + 64 = 148.
    const uint64_t offset =
        uint64_t(image) * uint64_t(std::max(m_ImageSize, 0)) + GetMipChainImageSize(m_Width, m_Height, m_Format, mip);
    const uint64_t size = GetTextureFormatImageSize(std::max(m_Width >> mip, 1), std::max(m_Height >> mip, 1), m_Format);
    // Testing the offset first keeps the unsigned subtraction from wrapping.
    if (offset > m_Data.size() || size > m_Data.size() - offset)
        return nullptr;
    return const_cast<uint8_t*>(m_Data.data()) + offset;
}

bool SharedTextureData::GetImageView(ImageBuffer& view, int32_t image, int32_t mip) const
{
    if (IsCompressedTextureFormat(m_Format))
        return false;
    uint8_t* level = GetLevelData(image, mip);
    if (level == nullptr)
        return false;
    const int32_t width = std::max(m_Width >> mip, 1);
    const int32_t height = std::max(m_Height >> mip, 1);
    // The view points into this block without copying, so writes through it change the shared
    // pixels.
    view.Init(width, height, int32_t(GetTextureFormatRowBytes(width, m_Format)), m_Format, level);
    return view.GetImageData() != nullptr;
}
