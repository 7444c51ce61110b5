#include "Runtime/Image/ImageBlitter.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageBlitterRows.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"

#include <algorithm>
#include <cstring>

using namespace ImageBlitterRows;

int32_t GetImageFormatBytesPerPixel(int32_t format)
{
    // R16 and the block formats have no image form; the float image layout and ABGR32 do.
    const bool image = (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) ||
                       (format >= kTexFormatRGBA4444 && format <= 21) || format == kTexFormatRGBFloat ||
                       format == kTexFormatABGR32;
    return image ? GetTextureFormatBytesPerPixel(format) : 0;
}

bool IsFloatImageFormat(int32_t format)
{
    return GetFloatLayout(format) != nullptr;
}

namespace
{
// Value 21 is two bytes without a layout: no converter, scaler or description has it, so every
// operation that meets it leaves the destination alone.
bool HasPixelLayout(int32_t format)
{
    return IsImageFormat(format) && format != 21;
}

bool IsEmpty(const ImageReference& image)
{
    return image.GetImageData() == nullptr || image.GetWidth() <= 0 || image.GetHeight() <= 0;
}

// The row buffers of one blit, in one temporary block freed when the blit ends.
class RowBlock
{
public:
    RowBlock() = default;
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;
    ~RowBlock() { MIREL_FREE(kMemTempAlloc, m_Block); }

    // Reserves a row of the given bytes; pointers are handed out by Commit.
    size_t Reserve(size_t bytes)
    {
        const size_t offset = m_Size;
        m_Size += (bytes + 15) & ~size_t(15);
        return offset;
    }
    void Commit()
    {
        if (m_Size != 0)
            m_Block = static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, m_Size));
    }
    uint8_t* At(size_t offset) const { return m_Block + offset; }

private:
    uint8_t* m_Block = nullptr;
    size_t m_Size = 0;
};

// A temporary image of its own block (the float path's intermediate); no block (and an error) for
// one of 2 GiB or more, whose offsets would wrap.
class TemporaryImage
{
public:
    TemporaryImage(int32_t width, int32_t height, int32_t format)
    {
        const int64_t rowBytes = int64_t(width) * GetImageFormatBytesPerPixel(format);
        const int64_t bytes = rowBytes * height;
        if (bytes >= (int64_t(1) << 31))
        {
            MIREL_LOG_ERROR("Image of %d x %d pixels in format %d needs %lld bytes, 2 GiB or more: not allocated",
                            width, height, format, static_cast<long long>(bytes));
            return;
        }
        m_Data = static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, size_t(bytes) + 16));
        m_Image = ImageReference(format, width, height, int32_t(rowBytes), m_Data);
    }
    TemporaryImage(const TemporaryImage&) = delete;
    TemporaryImage& operator=(const TemporaryImage&) = delete;
    ~TemporaryImage() { MIREL_FREE(kMemTempAlloc, m_Data); }
    bool IsValid() const { return m_Data != nullptr; }
    const ImageReference& Image() const { return m_Image; }

private:
    uint8_t* m_Data = nullptr;
    ImageReference m_Image;
};

// 16.16 fixed-point source positions of one axis. 64-bit, so that no edge length wraps them.
struct AxisMapping
{
    int64_t start;
    int64_t step;
};

AxisMapping NearestMapping(int32_t source, int32_t destination)
{
    const int64_t step = int64_t(source) * 65536 / destination;
    return {step / 2, step};
}

AxisMapping BilinearMapping(int32_t source, int32_t destination)
{
    if (destination < source)
    {
        const int64_t step = int64_t(source) * 65536 / destination;
        return {step / 2 - 32768, step};
    }
    // The first destination pixel lands on the first source pixel and the last (nearly) on the last.
    return {0, int64_t(source - 1) * 65536 / std::max(destination - 1, 1)};
}

int32_t SourceRow(int64_t position, int32_t height)
{
    return int32_t(std::clamp<int64_t>(position >> 16, 0, height - 1));
}

void CopyRows(const ImageReference& source, const ImageReference& destination)
{
    const int32_t height = std::min(source.GetHeight(), destination.GetHeight());
    const size_t bytes = size_t(std::min(source.GetWidth(), destination.GetWidth())) *
                         size_t(GetImageFormatBytesPerPixel(source.GetFormat()));
    for (int32_t y = 0; y < height; ++y)
        std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
}

// Converts the overlap of two images row by row.
void ConvertRows(const ImageReference& source, const ImageReference& destination)
{
    const int32_t width = std::min(source.GetWidth(), destination.GetWidth());
    const int32_t height = std::min(source.GetHeight(), destination.GetHeight());
    RowConverter converter;
    if (!FindRowConverter(source.GetFormat(), destination.GetFormat(), converter))
        return;
    RowBlock block;
    const size_t hub = converter.NeedsHubRow() ? block.Reserve(size_t(width + 1) * 4) : 0;
    block.Commit();
    if (converter.NeedsHubRow())
        converter.hubRow = block.At(hub);
    for (int32_t y = 0; y < height; ++y)
        converter.Run(source.GetRowPtr(y), destination.GetRowPtr(y), width);
}

int32_t IntegerWorkingFormat(int32_t source, int32_t destination, int32_t mode, bool destinationNarrower)
{
    if (source == destination)
        return source;
    if (mode == kBlitNearest)
        return destinationNarrower ? source : destination;
    static const int32_t kPreference[] = {
        kTexFormatARGB32, kTexFormatABGR32, kTexFormatBGRA32,   kTexFormatRGBA32,   kTexFormatRGB24,
        kTexFormatBGR24,  kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8,
    };
    for (int32_t format : kPreference)
        if (format == source || format == destination)
            return format;
    return kTexFormatARGB32;
}

// One source row in the working format, converted once and kept while the next destination row
// still samples it.
struct CachedRow
{
    uint8_t* pixels = nullptr;
    int32_t row = -1;
};

void ScaleInteger(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    const int32_t sourceWidth = source.GetWidth(), sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth(), height = destination.GetHeight();
    const int32_t working = IntegerWorkingFormat(source.GetFormat(), destination.GetFormat(), mode,
                                                 width < sourceWidth);
    const int32_t workingBytes = GetImageFormatBytesPerPixel(working);
    const bool convertSource = source.GetFormat() != working;
    const bool convertDestination = destination.GetFormat() != working;

    RowConverter into, outOf;
    if ((convertSource && !FindRowConverter(source.GetFormat(), working, into)) ||
        (convertDestination && !FindRowConverter(working, destination.GetFormat(), outOf)))
        return;
    const NearestRowScaler nearest = mode == kBlitNearest ? FindNearestRowScaler(workingBytes) : nullptr;
    const BilinearRowScaler bilinear = mode == kBlitBilinear ? FindBilinearRowScaler(working) : nullptr;
    if (nearest == nullptr && bilinear == nullptr)
        return;

    // Two cached source rows and one destination row of the working format, and the hub rows of
    // two-stage converters: one block for the whole blit.
    const size_t rowPixels = size_t(std::max(sourceWidth, width)) + 1;
    RowBlock block;
    size_t cached[2] = {0, 0}, out = 0, intoHub = 0, outOfHub = 0;
    if (convertSource)
    {
        cached[0] = block.Reserve(rowPixels * size_t(workingBytes));
        if (mode == kBlitBilinear)
            cached[1] = block.Reserve(rowPixels * size_t(workingBytes));
        if (into.NeedsHubRow())
            intoHub = block.Reserve(rowPixels * 4);
    }
    if (convertDestination)
    {
        out = block.Reserve(rowPixels * size_t(workingBytes));
        if (outOf.NeedsHubRow())
            outOfHub = block.Reserve(rowPixels * 4);
    }
    block.Commit();
    if (into.NeedsHubRow())
        into.hubRow = block.At(intoHub);
    if (outOf.NeedsHubRow())
        outOf.hubRow = block.At(outOfHub);
    CachedRow rows[2];
    rows[0].pixels = convertSource ? block.At(cached[0]) : nullptr;
    rows[1].pixels = convertSource && mode == kBlitBilinear ? block.At(cached[1]) : nullptr;

    // A source row in the working format; keep names the slot that must survive (the other row of
    // the same destination row). Rows only move down the source, so otherwise the older one goes.
    const auto sourceRow = [&](int32_t row, int keep) -> const uint8_t* {
        if (!convertSource)
            return source.GetRowPtr(row);
        for (CachedRow& cachedRow : rows)
            if (cachedRow.pixels != nullptr && cachedRow.row == row)
                return cachedRow.pixels;
        int evict = 0;
        if (rows[1].pixels != nullptr)
            evict = keep >= 0 ? 1 - keep : (rows[1].row < rows[0].row ? 1 : 0);
        CachedRow& slot = rows[evict];
        into.Run(source.GetRowPtr(row), slot.pixels, sourceWidth);
        slot.row = row;
        return slot.pixels;
    };
    const auto slotOf = [&](const uint8_t* pixels) { return pixels == rows[0].pixels ? 0 : 1; };

    const AxisMapping horizontal =
        mode == kBlitNearest ? NearestMapping(sourceWidth, width) : BilinearMapping(sourceWidth, width);
    const AxisMapping vertical =
        mode == kBlitNearest ? NearestMapping(sourceHeight, height) : BilinearMapping(sourceHeight, height);
    uint8_t* const outRow = convertDestination ? block.At(out) : nullptr;
    for (int32_t j = 0; j < height; ++j)
    {
        const int64_t y = vertical.start + int64_t(j) * vertical.step;
        const int32_t r0 = SourceRow(y, sourceHeight);
        uint8_t* target = convertDestination ? outRow : destination.GetRowPtr(j);
        if (mode == kBlitNearest)
        {
            nearest(sourceRow(r0, -1), target, width, horizontal.start, horizontal.step);
        }
        else
        {
            const int32_t r1 = std::min(r0 + 1, sourceHeight - 1);
            const uint8_t* row0 = sourceRow(r0, -1);
            const uint8_t* row1 = sourceRow(r1, convertSource ? slotOf(row0) : -1);
            bilinear(row0, row1, target, width, horizontal.start, horizontal.step, uint32_t(y & 0xFFFF),
                     sourceWidth);
        }
        if (convertDestination)
            outOf.Run(outRow, destination.GetRowPtr(j), width);
    }
}

// Bilinear between two images of one float or half format, the mapping of mode 2 on both axes.
void ScaleFloat(const ImageReference& source, const ImageReference& destination)
{
    const FloatLayout& layout = *GetFloatLayout(source.GetFormat());
    const int32_t sourceWidth = source.GetWidth(), sourceHeight = source.GetHeight();
    const int32_t width = destination.GetWidth(), height = destination.GetHeight();
    const AxisMapping horizontal = BilinearMapping(sourceWidth, width);
    const AxisMapping vertical = BilinearMapping(sourceHeight, height);
    for (int32_t j = 0; j < height; ++j)
    {
        const int64_t y = vertical.start + int64_t(j) * vertical.step;
        const int32_t r0 = SourceRow(y, sourceHeight);
        const int32_t r1 = std::min(r0 + 1, sourceHeight - 1);
        ScaleFloatRow(layout, source.GetRowPtr(r0), source.GetRowPtr(r1), destination.GetRowPtr(j), width,
                      horizontal.start, horizontal.step, float(y & 0xFFFF) * (1.0f / 65536.0f), sourceWidth);
    }
}

void BlitFloat(const ImageReference& source, const ImageReference& destination, bool scale)
{
    const bool floatSource = IsFloatImageFormat(source.GetFormat());
    const bool floatDestination = IsFloatImageFormat(destination.GetFormat());
    if (!scale)
    {
        ConvertRows(source, destination);
        return;
    }
    if (floatSource && floatDestination)
    {
        if (source.GetFormat() != destination.GetFormat())
        {
            MIREL_LOG_ERROR("Bilinear floating-point blitter is not supported for different pixel formats");
            return;
        }
        ScaleFloat(source, destination);
        return;
    }
    if (floatSource)
    {
        // Scaled in the source's format, then converted to the destination's.
        TemporaryImage scaled(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
        if (!scaled.IsValid())
            return;
        ScaleFloat(source, scaled.Image());
        ConvertRows(scaled.Image(), destination);
        return;
    }
    // Converted to the destination's format at the source's size, then scaled.
    TemporaryImage converted(source.GetWidth(), source.GetHeight(), destination.GetFormat());
    if (!converted.IsValid())
        return;
    ConvertRows(source, converted.Image());
    ScaleFloat(converted.Image(), destination);
}
} // namespace

void BlitImage(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    if (IsEmpty(source) || IsEmpty(destination) || !HasPixelLayout(source.GetFormat()) ||
        !HasPixelLayout(destination.GetFormat()))
        return;
    const bool scale = (mode == kBlitNearest || mode == kBlitBilinear) &&
                       (source.GetWidth() != destination.GetWidth() || source.GetHeight() != destination.GetHeight());
    const bool convert = source.GetFormat() != destination.GetFormat();
    if (!scale && !convert)
    {
        CopyRows(source, destination);
        return;
    }
    if (IsFloatImageFormat(source.GetFormat()) || IsFloatImageFormat(destination.GetFormat()))
    {
        BlitFloat(source, destination, scale);
        return;
    }
    if (!scale)
    {
        ConvertRows(source, destination);
        return;
    }
    ScaleInteger(source, destination, mode);
}

void ClearImage(const ImageReference& image, ColorRGBA32 colour, int32_t channelMask)
{
    if (IsEmpty(image) || !HasPixelLayout(image.GetFormat()))
        return;
    if (IsFloatImageFormat(image.GetFormat()))
    {
        MIREL_LOG_ERROR("Clearing float images not supported in player");
        return;
    }
    const IntegerLayout& layout = *GetIntegerLayout(image.GetFormat());
    // Each byte's top bit lands on its channel's top bit; narrower channels keep the byte's top bits.
    const auto place = [](uint8_t byte, const ChannelBits& channel) -> uint32_t {
        if (channel.bits == 0)
            return 0;
        return (uint32_t(byte) >> (8 - channel.bits)) << channel.shift;
    };
    const uint32_t value = place(colour.r, layout.r) | place(colour.g, layout.g) | place(colour.b, layout.b) |
                           place(colour.a, layout.a);
    uint32_t writeMask = 0;
    if (channelMask & 1)
        writeMask |= layout.r.Mask() | layout.g.Mask() | layout.b.Mask();
    if (channelMask & 2)
        writeMask |= layout.a.Mask();
    if (writeMask == 0)
        return;
    const int32_t bytes = layout.bytes;
    const uint32_t fill = value & writeMask;
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int32_t x = 0; x < image.GetWidth(); ++x, p += bytes)
        {
            uint32_t pixel = 0;
            std::memcpy(&pixel, p, size_t(bytes));
            pixel = fill | (pixel & ~writeMask);
            std::memcpy(p, &pixel, size_t(bytes));
        }
    }
}

void FlipImageVertically(const ImageReference& image)
{
    if (IsEmpty(image) || !HasPixelLayout(image.GetFormat()))
        return;
    // Every swap unit (a whole pixel, a half or a float) is a run of bytes, so swapping the rows'
    // bytes swaps the units.
    const size_t bytes = size_t(image.GetWidth()) * size_t(GetImageFormatBytesPerPixel(image.GetFormat()));
    for (int32_t top = 0, bottom = image.GetHeight() - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = image.GetRowPtr(top);
        uint8_t* b = image.GetRowPtr(bottom);
        std::swap_ranges(a, a + bytes, b);
    }
}

float HalfToFloatExact(uint16_t half)
{
    return GetBlitterHalfTables().halfToFloat[half];
}

uint16_t FloatToHalfRounded(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return EncodeHalfRounded(GetBlitterHalfTables(), bits);
}
