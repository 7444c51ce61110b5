#pragma once

// The engine's one description of a 2D block of pixels in memory: format, size, the bytes between
// two rows and where row 0 (the bottom row) starts. ImageReference is the record; ImageBuffer adds
// the operations. Either may be a view into someone else's memory (a texture's mip, a decoder's
// output, a read-back) or own its pixels: an owned image's block comes from Allocate (height x
// rowBytes bytes, then 16 zero bytes so that row code may read a little past the last pixel) and
// its owner frees it with FreePixels; the record itself frees nothing. Image formats only
// (ImageBlitter.h: 1-8, 13-21, 23, 1000); any other format keeps no data. Any thread, one image at a
// time.
//
//   ImageBuffer destination;
//   destination.Init(width, height, width * 4, kTexFormatRGBA32, pixels);
//   destination.CopyFrom(source, false, kImageCopyBilinear);   // scales and converts
#include "Runtime/Math/Color.h"

#include <cstdint>

class ImageReference
{
public:
    ImageReference() = default;
    // Stores the fields as given (no check): for device read-backs and upload scratch, whose
    // callers know the layout.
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

// CopyFrom's modes.
enum ImageCopyMode : int32_t
{
    kImageCopyConvert = 0,
    kImageCopyNearest = 1,
    kImageCopyBilinear = 2,
    // stb_image_resize's filters (Mitchell to shrink, cubic B-spline to enlarge).
    kImageCopyHighQuality = 3,
};

class ImageBuffer : public ImageReference
{
public:
    using ImageReference::ImageReference;

    // A view: data is kept only for a positive size in an image format, else null.
    ImageBuffer& Init(int32_t width, int32_t height, int32_t rowBytes, int32_t format, uint8_t* data);
    // An owned image of rowBytes = width x bytes per pixel; no block for an empty size or a format
    // that is not an image format, and none (with an error) for a block of 2 GiB or more.
    void Allocate(int32_t width, int32_t height, int32_t format);
    // Changes size and format, keeping the owned block when it is large enough (exactSize: exactly
    // as large); the pixels are not converted.
    void Reformat(int32_t width, int32_t height, int32_t format, bool exactSize);
    // Frees an owned block (data null afterwards).
    void FreePixels();

    // A view of the rectangle, clipped to the image: the origin clamped into it, the extent cut at
    // the far edges.
    ImageBuffer GetSubImage(int32_t x, int32_t y, int32_t width, int32_t height) const;

    // Source into this image (ImageCopyMode). sRGB picks the colour space of mode 3's filter.
    void CopyFrom(const ImageReference& source, bool sRGB, int32_t mode);
    // Reformat to the source's size and format, then copy it.
    void Assign(const ImageReference& source, bool exactSize);
    // A new owned block of the given size and format with source copied in (mode), replacing this
    // image's block; source may be this image.
    void ReplaceWithConverted(const ImageReference& source, int32_t width, int32_t height, int32_t format,
                              int32_t mode);
    void ResizeAndConvert(int32_t width, int32_t height, int32_t format, int32_t mode);
    // Source copied (mode 0) with its origin at (x, y), clipped to this image.
    void BlitAt(int32_t x, int32_t y, const ImageReference& source);

    void FlipVertically();
    // colour replaces the channels channelMask selects (bit 0: R, G and B; bit 1: A).
    void Clear(ColorRGBA32 colour, int32_t channelMask);
};

// Upload helpers on raw memory.

// Pads an image whose first validWidth columns and validHeight rows hold pixels out to its full
// size by repeating the last valid column and row.
void ExtendImageEdges(const ImageReference& image, int32_t validWidth, int32_t validHeight);
// A block-compressed image copied block row by block row into a larger one (zeroPad: the rest of
// the destination zeroed).
void CopyBlockRows(int32_t format, const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                   int32_t destinationWidth, int32_t destinationHeight, bool zeroPad);
// The bytes CopyBlockRows reads from (or writes to) an image of width x height in format: whole
// 4 x 4 blocks (ASTC: its own edge). For formats whose stored size goes by bit rate (PVRTC, ETC and
// EAC off the block grid) this can exceed the image's stored size.
uint64_t GetBlockRowsSize(int32_t format, int32_t width, int32_t height);
// DXT1 blocks made opaque DXT5 blocks (an 0xFF alpha block before each); returns the position after
// the last source block read.
const uint8_t* ExpandDXT1BlocksToDXT5(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                                      int32_t destinationWidth);

// Fills levels 1.. of a full mip chain of an uncompressed image format from level 0 (levels one
// after another, each width x height x depth pixels).
void GenerateMipChain(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format);
