#pragma once

// A view of one image in memory: format, size, the bytes between two rows and where the pixels
// are. The view owns nothing. Uncompressed formats only (TextureFormat.h); any thread.
//
//   ImageBuffer destination;
//   destination.Init(kTexFormatRGBA32, width, height, width * 4, pixels);
//   destination.CopyFrom(source, 0);   // converts; rows from the bottom in both
#include <cstdint>

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int32_t format, int32_t width, int32_t height, int32_t rowBytes, uint8_t* data)
        : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Data(data)
    {
    }

    int32_t GetFormat() const { return m_Format; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int32_t y) const { return m_Data + int64_t(m_RowBytes) * y; }

protected:
    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

class ImageBuffer : public ImageReference
{
public:
    using ImageReference::ImageReference;
    void Init(int32_t format, int32_t width, int32_t height, int32_t rowBytes, uint8_t* data)
    {
        *this = ImageBuffer(format, width, height, rowBytes, data);
    }

    // Copies the source into this image, converting between the formats; the smaller of the two
    // sizes is copied. The same format copies rows as they are; otherwise every pixel goes through
    // floating-point RGBA (integer channels clamped and rounded). Pairs with a format that has no
    // pixel size here (block formats) copy nothing. flags: none defined yet.
    void CopyFrom(const ImageReference& source, uint32_t flags);
};

// Whether CopyFrom can read and write the format.
bool IsImageFormatConvertible(int32_t format);
