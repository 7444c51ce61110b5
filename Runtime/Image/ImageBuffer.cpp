/*
 * Owns, views and converts uncompressed pixel blocks, and lays out compressed blocks and mip
 * chains in memory the caller supplies. An image either owns its block, through Allocate or
 * Reformat, or borrows one, through Init or GetSubImage; the methods here do not check which, so
 * the caller must know whether FreePixels may be called. A null m_Data means no pixels, even when
 * a size and format are set, and the copying methods return early on it. Assign and
 * ReplaceWithConverted first obtain a block of the right shape, then fill it with CopyFrom, which
 * goes to the blitter or the resampler.
 */
#include "Runtime/Image/ImageBuffer.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageBlitter.h"
#include "Runtime/Image/ImageBlitterRows.h"
#include "Runtime/Image/ImageResample.h"
#include "Runtime/Image/ImageSize.h"

#include <algorithm>
#include <cstring>

namespace
{
// Row code may read this far past an owned image's last pixel.
constexpr size_t kTrailingBytes = 16;
// Offsets inside an image are 32-bit in places (rowBytes, the device's sizes): a block of 2 GiB or
// more is refused rather than wrapped.
constexpr int64_t kMaxPixelBytes = int64_t(1) << 31;

// Init, Allocate and Reformat keep a non-null m_Data only when this holds. GetSubImage can still
// return a zero width or height beside a non-null pointer.
bool CanHoldPixels(int32_t width, int32_t height, int32_t format)
{
    return width > 0 && height > 0 && format > 0 && IsImageFormat(format);
}

bool HasPixels(const ImageReference& image)
{
    return image.GetImageData() != nullptr;
}

// A new owned block for the size and format, or null (with the error for a size that is too large).
uint8_t* AllocatePixels(int32_t width, int32_t height, int32_t format, int32_t& rowBytes)
{
    // rowBytes is written even when the call then fails, and a row of 2 GiB or more is stored as 0
    // rather than cut to 32 bits. 40000 x 20000 pixels of 4 bytes make 3,200,000,000 bytes, too
    // many for an int32_t, and are refused.
    const int64_t row = int64_t(width) * GetImageFormatBytesPerPixel(format);
    rowBytes = row < kMaxPixelBytes ? int32_t(row) : 0;
    if (!CanHoldPixels(width, height, format))
        return nullptr;
    const int64_t bytes = row * height;
    if (bytes >= kMaxPixelBytes)
    {
        MIREL_LOG_ERROR("Image of %d x %d pixels in format %d needs %lld bytes, 2 GiB or more: not allocated", width,
                        height, format, static_cast<long long>(bytes));
        return nullptr;
    }
    uint8_t* data = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemNewDelete, size_t(bytes) + kTrailingBytes, 16));
    // Only the tail is cleared; the pixels are for the caller to write.
    std::memset(data + bytes, 0, kTrailingBytes);
    return data;
}

// The block Reformat compares: the rows plus one pixel.
int64_t ReformatSize(int32_t height, int64_t rowBytes, int32_t format)
{
    // The extra pixel makes blocks with equal row data but different pixel sizes compare unequal:
    // 4 x 4 at 4 bytes gives 68 and 8 x 8 at 1 byte gives 65, so an exact-size Reformat between
    // them allocates a new block.
    return int64_t(height) * rowBytes + GetImageFormatBytesPerPixel(format);
}

// Mode 3's working format: the resampler reads it as it is.
int32_t HighQualityWorkingFormat(int32_t source, int32_t destination)
{
    // The order is a priority: the first entry that matches either side wins. RGBA32 to RGB24
    // works in RGB24, so the conversion comes before the resampling.
    static const int32_t kOrder[] = {
        kTexFormatAlpha8, kTexFormatRGB24,    kTexFormatBGR24,     kTexFormatRGBA32,    kTexFormatBGRA32,
        kTexFormatARGB32, kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat,
    };
    for (int32_t format : kOrder)
        if (format == source || format == destination)
            return format;
    const auto either = [&](int32_t format) { return source == format || destination == format; };
    // Reached only when neither side is in the list. The packed formats widen to 8 bits per
    // channel, and the order matters again: RGBA4444 to RGB565 works in RGBA32, not RGB24.
    if (either(kTexFormatARGB4444))
        return kTexFormatARGB32;
    if (either(kTexFormatRGBA4444))
        return kTexFormatRGBA32;
    if (either(kTexFormatRGB565))
        return kTexFormatRGB24;
    return 0;
}

// An owned image freed when it goes out of scope.
class OwnedImage
{
public:
    // The allocation can be refused, which leaves a null block, so users test HasPixels before
    // passing the image on.
    OwnedImage(int32_t width, int32_t height, int32_t format) { m_Image.Allocate(width, height, format); }
    // A copy would hold the same m_Data, and both destructors would free it.
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    ~OwnedImage() { m_Image.FreePixels(); }
    ImageBuffer& Image() { return m_Image; }

private:
    ImageBuffer m_Image;
};

void CopyHighQuality(ImageBuffer& destination, const ImageReference& source, bool sRGB)
{
    // A view clipped to nothing can have a non-null pointer, so CopyFrom's pixel test does not
    // rule out empty images.
    if (source.GetWidth() <= 0 || source.GetHeight() <= 0 || destination.GetWidth() <= 0 ||
        destination.GetHeight() <= 0)
        return;
    const int32_t working = HighQualityWorkingFormat(source.GetFormat(), destination.GetFormat());
    // No working format (RHalf to RGFloat, say): no path, the destination stays as it is.
    if (working == 0)
        return;
    // ResampleImage only ever gets two images in the working format. A conversion before it runs
    // at the source's size, one after it at the destination's, so the blits never scale. RGB24 to
    // RGB565 needs only the one after; RGB565 to ARGB4444, working in ARGB32, needs both.
    const bool sourceWorks = source.GetFormat() == working;
    const bool destinationWorks = destination.GetFormat() == working;
    if (sourceWorks && destinationWorks)
    {
        ResampleImage(source, destination, sRGB);
        return;
    }
    if (sourceWorks)
    {
        OwnedImage resampled(destination.GetWidth(), destination.GetHeight(), working);
        if (!HasPixels(resampled.Image()))
            return;
        ResampleImage(source, resampled.Image(), sRGB);
        BlitImage(resampled.Image(), destination, kBlitCopy);
        return;
    }
    if (destinationWorks)
    {
        OwnedImage converted(source.GetWidth(), source.GetHeight(), working);
        if (!HasPixels(converted.Image()))
            return;
        BlitImage(source, converted.Image(), kBlitCopy);
        ResampleImage(converted.Image(), destination, sRGB);
        return;
    }
    OwnedImage converted(source.GetWidth(), source.GetHeight(), working);
    OwnedImage resampled(destination.GetWidth(), destination.GetHeight(), working);
    if (!HasPixels(converted.Image()) || !HasPixels(resampled.Image()))
        return;
    BlitImage(source, converted.Image(), kBlitCopy);
    ResampleImage(converted.Image(), resampled.Image(), sRGB);
    BlitImage(resampled.Image(), destination, kBlitCopy);
}

bool IsHalfFormat(int32_t format)
{
    return format == kTexFormatRHalf || format == kTexFormatRGHalf || format == kTexFormatRGBAHalf;
}

// b averaged into a: halves as floats encoded truncating, floats as floats, everything else byte
// by byte (inside packed 16-bit pixels too).
void AverageSlices(uint8_t* a, const uint8_t* b, size_t bytes, int32_t format)
{
    // Taken before the float test, so halves are handled as two-byte values whatever
    // IsFloatImageFormat answers for them.
    if (IsHalfFormat(format))
    {
        const ImageBlitterRows::BlitterHalfTables& tables = ImageBlitterRows::GetBlitterHalfTables();
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t x, y;
            std::memcpy(&x, a + i, 2);
            std::memcpy(&y, b + i, 2);
            // The mean must be taken on decoded values: 1.0 (0x3C00) and 4.0 (0x4400) give 2.5
            // (0x4100), while averaging the bit patterns would give 0x4000, which is 2.0.
            const uint16_t mean =
                FloatToHalf(tables.truncating, (tables.halfToFloat[x] + tables.halfToFloat[y]) * 0.5f);
            std::memcpy(a + i, &mean, 2);
        }
        return;
    }
    if (IsFloatImageFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, b + i, 4);
            const float mean = (x + y) * 0.5f;
            std::memcpy(a + i, &mean, 4);
        }
        return;
    }
    // Widened before adding so that the carry survives, then rounded down: 255 and 254 give 254.
    for (size_t i = 0; i < bytes; ++i)
        a[i] = uint8_t((uint32_t(a[i]) + b[i]) >> 1);
}
} // namespace

// Wraps the caller's memory without copying it. The size and format are stored even when they
// cannot hold pixels; only the pointer is then dropped to null.
ImageBuffer& ImageBuffer::Init(int32_t width, int32_t height, int32_t rowBytes, int32_t format, uint8_t* data)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    m_Data = data != nullptr && CanHoldPixels(width, height, format) ? data : nullptr;
    return *this;
}

// Overwrites m_Data without freeing it, so an image that owns a block must release it first, as
// Reformat does.
void ImageBuffer::Allocate(int32_t width, int32_t height, int32_t format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_Data = AllocatePixels(width, height, format, m_RowBytes);
}

// For images that own their block or have none, since a block that is not kept is freed. The
// pixels are neither converted nor preserved for the new shape; callers such as Assign fill them
// afterwards.
void ImageBuffer::Reformat(int32_t width, int32_t height, int32_t format, bool exactSize)
{
    const int64_t newRowBytes = int64_t(width) * GetImageFormatBytesPerPixel(format);
    // The old size comes from the present fields, not from what was first allocated. A 100 x 100
    // image at 4 bytes (40004) keeps its block for 50 x 50 (10004), but going back to 100 x 100
    // allocates again.
    const int64_t oldSize = ReformatSize(m_Height, m_RowBytes, m_Format);
    const int64_t newSize = ReformatSize(height, newRowBytes, format);
    // A kept block must also be one that the new size and format may hold at all.
    const bool keep = m_Data != nullptr && CanHoldPixels(width, height, format) && newRowBytes * height < kMaxPixelBytes &&
                      (exactSize ? oldSize == newSize : oldSize >= newSize);
    if (keep)
    {
        m_Format = format;
        m_Width = width;
        m_Height = height;
        m_RowBytes = int32_t(newRowBytes);
        return;
    }
    FreePixels();
    Allocate(width, height, format);
}

void ImageBuffer::FreePixels()
{
    // The size and format stay as they were; clearing the pointer is what marks the image as
    // empty.
    MIREL_FREE(kMemNewDelete, m_Data);
    m_Data = nullptr;
}

// The view shares this image's block and row stride, so it must not outlive the block or be freed
// itself: its pointer may lie in the middle of the allocation.
ImageBuffer ImageBuffer::GetSubImage(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    ImageBuffer view;
    view.m_Format = m_Format;
    if (m_Data == nullptr)
        return view;
    // The origin is clamped before the extent is added, so a negative x moves the view rather than
    // shortening it: x = -5 with width 20 in a 100-pixel row gives columns 0 to 19. The sums are
    // 64-bit so that a huge width cannot wrap.
    const int64_t left = std::clamp(x, 0, m_Width);
    const int64_t bottom = std::clamp(y, 0, m_Height);
    view.m_Width = int32_t(std::max<int64_t>(std::min<int64_t>(int64_t(left) + width, m_Width) - left, 0));
    view.m_Height = int32_t(std::max<int64_t>(std::min<int64_t>(int64_t(bottom) + height, m_Height) - bottom, 0));
    view.m_RowBytes = m_RowBytes;
    view.m_Data = m_Data + int64_t(m_RowBytes) * bottom + left * GetImageFormatBytesPerPixel(m_Format);
    return view;
}

// Both images keep their own size and format; the copy scales or converts as the mode allows, and
// an unknown mode does nothing. sRGB matters only to the high-quality path. Other modes are passed
// on unchanged as blit modes, so the two sets of values must stay in step.
void ImageBuffer::CopyFrom(const ImageReference& source, bool sRGB, int32_t mode)
{
    if (m_Data == nullptr || !HasPixels(source))
        return;
    if (mode == kImageCopyHighQuality)
        CopyHighQuality(*this, source, sRGB);
    else if (mode >= kImageCopyConvert && mode <= kImageCopyBilinear)
        BlitImage(source, *this, mode);
}

void ImageBuffer::Assign(const ImageReference& source, bool exactSize)
{
    // Reformat could free the very block about to be read. For the same reason source must not be
    // a view into this image's block.
    if (&source == this)
        return;
    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    CopyFrom(source, false, kImageCopyConvert);
}

void ImageBuffer::ReplaceWithConverted(const ImageReference& source, int32_t width, int32_t height, int32_t format,
                                       int32_t mode)
{
    ImageBuffer converted;
    converted.Allocate(width, height, format);
    // Copied before the old block goes: source may be this image.
    converted.CopyFrom(source, false, mode);
    // The assignment hands the new block over: converted is not freed here, and this image becomes
    // its owner. If the allocation was refused, the image ends up with the new size and no pixels.
    FreePixels();
    *this = converted;
}

void ImageBuffer::ResizeAndConvert(int32_t width, int32_t height, int32_t format, int32_t mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ReplaceWithConverted(*this, width, height, format, mode);
}

void ImageBuffer::BlitAt(int32_t x, int32_t y, const ImageReference& source)
{
    if (m_Data == nullptr || !HasPixels(source))
        return;
    const int32_t sourceBytes = GetImageFormatBytesPerPixel(source.GetFormat());
    const int32_t destinationBytes = GetImageFormatBytesPerPixel(m_Format);
    if (sourceBytes == 0 || destinationBytes == 0)
        return;
    // The destination's bounds intersected with the source placed at (x, y).
    const int64_t left = std::max<int64_t>(x, 0);
    // Here a negative position does clip the source: at x = -5 a 20-pixel-wide source covers
    // columns 0 to 14, read from its column 5.
    const int64_t right = std::min<int64_t>(int64_t(x) + source.GetWidth(), m_Width);
    const int64_t bottom = std::max<int64_t>(y, 0);
    const int64_t top = std::min<int64_t>(int64_t(y) + source.GetHeight(), m_Height);
    if (right <= left || top <= bottom)
        return;
    const int32_t width = int32_t(right - left), height = int32_t(top - bottom);
    // Both references describe only the overlap but keep the full images' strides, so stepping a
    // row still lands in the right column. Their sizes are equal, so the blit never scales.
    const ImageReference from(source.GetFormat(), width, height, source.GetRowBytes(),
                              source.GetRowPtr(int32_t(bottom - y)) + (left - x) * sourceBytes);
    const ImageReference to(m_Format, width, height, m_RowBytes, GetRowPtr(int32_t(bottom)) + left * destinationBytes);
    BlitImage(from, to, kBlitCopy);
}

void ImageBuffer::FlipVertically()
{
    FlipImageVertically(*this);
}

void ImageBuffer::Clear(ColorRGBA32 colour, int32_t channelMask)
{
    ClearImage(*this, colour, channelMask);
}

// Repeats the border of the valid area, which starts at row 0 and column 0, over the rest of the
// image. With 4 valid columns of 6, columns 4 and 5 become copies of column 3.
void ExtendImageEdges(const ImageReference& image, int32_t validWidth, int32_t validHeight)
{
    const int32_t bytes = GetImageFormatBytesPerPixel(image.GetFormat());
    if (image.GetImageData() == nullptr || bytes == 0 || validWidth < 1 || validHeight < 1)
        return;
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    for (int32_t y = 0; y < validHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + size_t(validWidth - 1) * size_t(bytes);
        for (int32_t x = validWidth; x < width; ++x)
            std::memcpy(row + size_t(x) * size_t(bytes), edge, size_t(bytes));
    }
    // The last valid row, now extended, is exactly what every row above it becomes.
    const uint8_t* last = image.GetRowPtr(validHeight - 1);
    for (int32_t y = validHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), last, size_t(width) * size_t(bytes));
}

namespace
{
int32_t BlockEdge(int32_t format)
{
    static const int32_t kASTCEdges[] = {4, 5, 6, 8, 10, 12};
    // Relies on the twelve ASTC values being consecutive, six RGB sizes and then six RGBA sizes in
    // the same order: offset 8 gives 8 % 6 = 2, an edge of 6. Any other format is taken to have 4
    // x 4 blocks.
    if (format >= kTexFormatASTC_4x4_RGB && format <= kTexFormatASTC_12x12_RGBA)
        return kASTCEdges[(format - kTexFormatASTC_4x4_RGB) % 6];
    return 4;
}

int32_t BlockBytes(int32_t format)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC1_RGB8:
    case kTexFormatATC_RGB:
    case kTexFormatEAC_R11:
    case kTexFormatEAC_R11_SIGNED:
    case kTexFormatETC2_RGB8:
    case kTexFormatETC2_RGB8A1: return 8;
    // ASTC lands here too: its blocks take 16 bytes whatever their edge.
    default: return 16;
    }
}

int64_t BlocksFor(int32_t pixels, int32_t edge)
{
    // Rounds up, since a partly covered block is stored whole: 10 pixels with an edge of 4 take 3
    // blocks. The sum is 64-bit, so widths near the int32_t limit do not wrap.
    return (int64_t(pixels) + edge - 1) / edge;
}
} // namespace

// Both sides are tightly packed rows of blocks and must not overlap. For 8-byte 4 x 4 blocks, 10 x
// 10 pixels into 16 x 16 copies 3 rows of 24 bytes to a stride of 32; zeroPad clears the last 8
// bytes of each and the whole fourth row. Without it the padding keeps its old contents.
void CopyBlockRows(int32_t format, const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                   int32_t destinationWidth, int32_t destinationHeight, bool zeroPad)
{
    const int32_t edge = BlockEdge(format);
    const size_t blockBytes = size_t(BlockBytes(format));
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return;
    const int64_t sourceRowBlocks = BlocksFor(width, edge), destinationRowBlocks = BlocksFor(destinationWidth, edge);
    const int64_t rows = BlocksFor(height, edge), destinationRows = BlocksFor(destinationHeight, edge);
    // A destination smaller than the source has no room for its rows.
    if (destinationRowBlocks < sourceRowBlocks || destinationRows < rows)
        return;
    const size_t sourceRow = size_t(sourceRowBlocks) * blockBytes;
    const size_t destinationRow = size_t(destinationRowBlocks) * blockBytes;
    for (int64_t row = 0; row < rows; ++row)
    {
        uint8_t* to = destination + size_t(row) * destinationRow;
        std::memcpy(to, source + size_t(row) * sourceRow, sourceRow);
        if (zeroPad)
            std::memset(to + sourceRow, 0, destinationRow - sourceRow);
    }
    if (zeroPad && destinationRows > rows)
        std::memset(destination + size_t(rows) * destinationRow, 0, size_t(destinationRows - rows) * destinationRow);
}

uint64_t GetBlockRowsSize(int32_t format, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int32_t edge = BlockEdge(format);
    // Rounds as CopyBlockRows does, so this is exactly what that function reads for the same size:
    // 100 x 50 in 6 x 6 ASTC is 17 x 9 blocks of 16 bytes, 2448 in all.
    return uint64_t(BlocksFor(width, edge)) * uint64_t(BlocksFor(height, edge)) * uint64_t(BlockBytes(format));
}

// Returns the position after the last source block read, or source unchanged when nothing was
// converted. Destination blocks to the right of the source's width are not written.
const uint8_t* ExpandDXT1BlocksToDXT5(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                                      int32_t destinationWidth)
{
    const int64_t rows = BlocksFor(height, 4), blocks = BlocksFor(width, 4);
    const int64_t destinationBlocks = BlocksFor(destinationWidth, 4);
    // Rows narrower than the source's would overlap one another.
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destinationBlocks < blocks)
        return source;
    for (int64_t row = 0; row < rows; ++row)
    {
        uint8_t* to = destination + size_t(row * destinationBlocks) * 16;
        for (int64_t block = 0; block < blocks; ++block, to += 16, source += 8)
        {
            // The alpha half comes first in a DXT5 block. All ones means both endpoints are 255
            // and every index is 7, which decodes to 255 when the endpoints are equal: fully
            // opaque. The DXT1 colour block follows as it is.
            std::memset(to, 0xFF, 8);
            std::memcpy(to + 8, source, 8);
        }
    }
    return source;
}

// data must have room for the whole chain, level after level without padding, with level 0 already
// filled in. Each level is made from the one before: 8 x 4 at 4 bytes puts level 1 at byte 128 and
// level 2 at byte 160.
void GenerateMipChain(uint8_t* data, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    const int32_t bytes = GetImageFormatBytesPerPixel(format);
    if (data == nullptr || bytes == 0 || format == 21 || width <= 0 || height <= 0 || depth <= 0)
        return;
    const int count = CalculateMipMapCount(width, height, depth);
    if (count < 2)
        return;
    // One slice of level 1 plus a pixel, for the second slice of each pair a volume averages.
    uint8_t* scratch = nullptr;
    // Level 1 has the largest slices written, so one allocation serves every later level. With a
    // depth of 1 it stays null, and the branch that uses it is not reached.
    if (depth >= 2)
        scratch = static_cast<uint8_t*>(MIREL_MALLOC(
            kMemTempAlloc, size_t(std::max(width / 2, 1)) * size_t(std::max(height / 2, 1)) * size_t(bytes) + size_t(bytes)));
    uint8_t* level = data;
    int32_t w = width, h = height, d = depth;
    for (int k = 0; k < count - 1; ++k)
    {
        const int32_t nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t slice = size_t(w) * size_t(h) * size_t(bytes);
        const size_t nextSlice = size_t(nw) * size_t(nh) * size_t(bytes);
        uint8_t* next = level + slice * size_t(d);
        // A volume also comes here once its depth is down to 1 while its width or height is still
        // shrinking.
        if (d < 2)
        {
            const ImageReference current(format, w, h, w * bytes, level);
            const ImageReference smaller(format, nw, nh, nw * bytes, next);
            BlitImage(current, smaller, kBlitBilinear);
        }
        else
        {
            const ImageReference temporary(format, nw, nh, nw * bytes, scratch);
            // Slices 2s and 2s + 1 are each halved in width and height, then averaged into slice
            // s. As nd is d / 2 rounded down, 2s + 1 stays below d; a depth of 5 gives two slices,
            // from 0-1 and 2-3.
            for (int32_t s = 0; s < nd; ++s)
            {
                const ImageReference target(format, nw, nh, nw * bytes, next + size_t(s) * nextSlice);
                BlitImage(ImageReference(format, w, h, w * bytes, level + size_t(2 * s) * slice), target, kBlitBilinear);
                BlitImage(ImageReference(format, w, h, w * bytes, level + size_t(2 * s + 1) * slice), temporary,
                          kBlitBilinear);
                AverageSlices(target.GetImageData(), scratch, nextSlice, format);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    MIREL_FREE(kMemTempAlloc, scratch);
}
