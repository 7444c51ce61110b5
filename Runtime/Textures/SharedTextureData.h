#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <cstddef>
#include <cstdint>

// The CPU pixels of a 2D texture or cube map, shared with the uploads in flight.

class ImageBuffer;

// The CPU pixels of a 2D texture or a cube map: imageCount images one after another, each a mip
// chain of imageSize bytes in one format. Reference counted across threads: the texture holds one
// reference and every upload in flight another, so the texture copies the block before it writes
// while another holder exists (Texture2D::UnshareData). Made with MIREL_NEW under its label.
class SharedTextureData : public ThreadSharedObject
{
public:
    // Allocation flags: kAllocatePixels sizes the block to imageSize x imageCount plus one pixel of
    // padding (uncompressed formats only); kZeroFillPixels clears it as well.
    static constexpr uint32_t kZeroFillPixels = 0x01;
    static constexpr uint32_t kAllocatePixels = 0x100;

    // The caller has checked that imageSize x imageCount plus the padding stays below 2 GiB.
    SharedTextureData(MemoryLabel label, int32_t width, int32_t height, int32_t format, int32_t imageSize,
                      int32_t imageCount, int32_t mipCount, uint32_t allocationFlags);

    // A copy with its own block and one reference, under label.
    SharedTextureData* Clone(MemoryLabel label) const;

    // A view of one mip level of one image: false for an empty block, a block-compressed format,
    // or a level that does not lie inside the block.
    bool GetImageView(ImageBuffer& view, int32_t image, int32_t mip) const;
    // Where the level starts (image x imageSize plus the levels before it), or null when the level
    // does not lie inside the block.
    uint8_t* GetLevelData(int32_t image, int32_t mip) const;

    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }
    bool HasPixels() const { return !m_Data.empty(); }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    int32_t GetImageSize() const { return m_ImageSize; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetMipCount() const { return m_MipCount; }

    // One pixel of an uncompressed format, none for block-compressed ones: the slack after the
    // last image that lets the last 1 x 1 level of a chain counted against the device size lie in
    // the block.
    static int32_t GetPaddingBytes(int32_t format);

private:
    dynamic_array<uint8_t> m_Data;
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_Format;
    int32_t m_ImageSize;
    int32_t m_ImageCount;
    int32_t m_MipCount;
};
