/*
 * Runs PNG and JPEG data through the engine's decoders and encoders and checks the results against
 * other libraries or bytes written out by hand. PngFixture assembles PNG files from header fields
 * and raw rows, so a test can produce depths, chunks and faults that an encoder would not write.
 * DecodeAll drives a decoder in the order it needs: first the input, which makes the size known,
 * then the pixels. Encoded files are read back with libpng or stb_image. Files hold the top row
 * first and images the bottom row first, so many checks turn on the flip between the two.
 */
#include "Runtime/Image/ImageBlitter.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageDecoder.h"
#include "Runtime/Image/ImageEncoder.h"
#include "Runtime/Image/ImageSize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The oracles: PNGs are built here byte by byte (zlib for the pixel stream), and what the encoders
// write is read back with libpng's own simplified reader and with stb_image.
#include <png.h>
#include <stb_image.h>
#include <zlib.h>

namespace image_codec_tests
{
namespace
{
using Bytes = std::vector<uint8_t>;

// PNG stores its numbers with the most significant byte first: 100000 is 0x000186A0 and goes out
// as 00 01 86 A0.
void PutBE32(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data, bool corruptCrc = false)
{
    PutBE32(out, uint32_t(data.size()));
    // The length field counts the data alone, while the CRC covers the type and the data but not
    // the length. The start is therefore taken after the length has been written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = uint32_t(crc32(0, out.data() + start, uInt(out.size() - start)));
    // The complement differs from the right value in all 32 bits, so it can never match by chance.
    PutBE32(out, corruptCrc ? ~crc : crc);
}

// A PNG of the given header; rows are the filtered-free scanlines (no filter byte), top row first.
struct PngFixture
{
    // The defaults describe a single grey pixel of 8 bits, so a test sets just the fields it is
    // about.
    uint32_t width = 1, height = 1;
    uint8_t bitDepth = 8, colourType = 0;
    // Build does not compare the rows with the header. Their number and byte length must suit
    // height, width, depth and colour type, or the decoder meets a stream that is too short or too
    // long.
    std::vector<Bytes> rows;
    Bytes palette, transparency;
    // The gAMA value x 100000, 0 for none.
    uint32_t gamma = 0;
    // Spoils the CRC of the pixel chunk alone; the header and the compressed data stay correct.
    bool corruptDataCrc = false;

    // The order of the chunks matters to a PNG reader: gAMA has to come before PLTE, PLTE before
    // tRNS, and all three before IDAT. IHDR opens the file and IEND closes it.
    Bytes Build() const
    {
        Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Bytes header;
        PutBE32(header, width);
        PutBE32(header, height);
        // The three zeros are the compression method, the filter method and the interlace method,
        // here none.
        header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
        PutChunk(out, "IHDR", header);
        if (gamma != 0)
        {
            Bytes g;
            PutBE32(g, gamma);
            PutChunk(out, "gAMA", g);
        }
        if (!palette.empty())
            PutChunk(out, "PLTE", palette);
        if (!transparency.empty())
            PutChunk(out, "tRNS", transparency);
        Bytes raw;
        for (const Bytes& row : rows)
        {
            // Each scanline starts with a byte naming its filter, and 0 means the bytes are stored
            // as they are.
            raw.push_back(0);
            raw.insert(raw.end(), row.begin(), row.end());
        }
        // compressBound gives the largest size the packed data can take. compress then puts the
        // real size into packedSize, and the resize cuts off the unused tail, which would
        // otherwise end up inside the chunk.
        uLongf packedSize = compressBound(uLong(raw.size()));
        Bytes packed(packedSize);
        compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
        packed.resize(packedSize);
        PutChunk(out, "IDAT", packed, corruptDataCrc);
        PutChunk(out, "IEND", {});
        return out;
    }
};

struct Owned : ImageBuffer
{
    // Frees its block at scope exit. The images of no size further down wrap no memory and are
    // plain ImageBuffers.
    Owned(int32_t width, int32_t height, int32_t format) { Allocate(width, height, format); }
    Owned(const Owned&) = delete;
    ~Owned() { FreePixels(); }
};

// Decodes into a fresh image of the decoder's size; empty when the decoder failed.
Bytes DecodeAll(ImageDecoder& decoder, const Bytes& file, int32_t format, bool flip, int32_t* width = nullptr,
                int32_t* height = nullptr)
{
    // Setting the input already reads the header, so a bad one shows here, before a buffer is
    // sized from the width and height.
    ImageDecoder::SetMemoryInput(decoder, file.data(), file.size());
    if (decoder.HasFailed())
        return {};
    const int32_t bpp = GetImageFormatBytesPerPixel(format);
    // The buffer starts as 0xCD, so pixels the decoder leaves out show up as wrong bytes instead
    // of as plausible zeros.
    Bytes pixels(size_t(decoder.GetWidth()) * decoder.GetHeight() * bpp, 0xCD);
    decoder.Decode(pixels.data(), decoder.GetWidth() * bpp, flip, format);
    // A decoder that failed during Decode reports 0, so these values are the size after decoding
    // and not the one from the header.
    if (width != nullptr)
        *width = decoder.GetWidth();
    if (height != nullptr)
        *height = decoder.GetHeight();
    // A failure part way through may have written some rows. They are thrown away, and the caller
    // sees an empty vector for any kind of failure.
    return decoder.HasFailed() ? Bytes{} : pixels;
}

Bytes DecodePng(const Bytes& file, int32_t format, bool flip = false)
{
    PngDecoder decoder;
    return DecodeAll(decoder, file, format, flip);
}

// Reads an encoded PNG with libpng's simplified API as 8-bit RGBA, file row order.
Bytes ReadWithLibpng(const Bytes& file, uint32_t& width, uint32_t& height, uint32_t& fileFormat)
{
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call. The first call reads the header; the second one converts to whatever format the
    // structure holds by then.
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    // Saves the format found in the file before the field is overwritten with the one wanted for
    // the pixels. The size macro two lines down uses the new value, so it has to come after the
    // change.
    fileFormat = image.format;
    image.format = PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}
} // namespace

TEST(PngDecoder, EveryColourTypeBecomesEightBitColourWithAlpha)
{
    // One 2 x 1 row per case, decoded into RGBA32; the expected bytes are left pixel then right.
    struct Case
    {
        const char* name;
        uint8_t bitDepth, colourType;
        // Palette and transparency are the raw bodies of the PLTE and tRNS chunks. For grey images
        // tRNS is a 16-bit value, so 0x00 0x06 makes grey level 6 transparent. For palette images
        // it is one alpha byte per entry.
        Bytes row, palette, transparency;
        Bytes expected;
    };
    // Packed rows start at the high bits. 0x3F at 4 bits is 3 and 15, scaled by 17 to 0x33 and
    // 0xFF. 0x80 at 1 bit is 1 and 0, giving 255 and 0. 0x40 at 2 bits is entry 1 and then entry
    // 0; its tRNS chunk has a single byte, so entry 0 gets alpha 0x80 and entry 1 stays opaque.
    const Case cases[] = {
        {"grey 8", 8, 0, {0x10, 0xF0}, {}, {}, {0x10, 0x10, 0x10, 255, 0xF0, 0xF0, 0xF0, 255}},
        // 16-bit channels keep their high byte.
        {"grey 16", 16, 0, {0x12, 0x34, 0xAB, 0xCD}, {}, {}, {0x12, 0x12, 0x12, 255, 0xAB, 0xAB, 0xAB, 255}},
        // Packed grey is scaled to 8 bits, not just unpacked.
        {"grey 1", 1, 0, {0x80}, {}, {}, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey 4", 4, 0, {0x3F}, {}, {}, {0x33, 0x33, 0x33, 255, 0xFF, 0xFF, 0xFF, 255}},
        {"grey alpha", 8, 4, {0x20, 0x40, 0x60, 0x80}, {}, {}, {0x20, 0x20, 0x20, 0x40, 0x60, 0x60, 0x60, 0x80}},
        {"grey tRNS", 8, 0, {0x05, 0x06}, {}, {0x00, 0x06}, {5, 5, 5, 255, 6, 6, 6, 0}},
        {"rgb", 8, 2, {1, 2, 3, 4, 5, 6}, {}, {}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgb 16", 16, 2, {1, 9, 2, 9, 3, 9, 4, 9, 5, 9, 6, 9}, {}, {}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {"rgba", 8, 6, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"palette", 8, 3, {1, 0}, {10, 20, 30, 40, 50, 60}, {}, {40, 50, 60, 255, 10, 20, 30, 255}},
        {"palette 2-bit tRNS", 2, 3, {0x40}, {10, 20, 30, 40, 50, 60}, {0x80}, {40, 50, 60, 255, 10, 20, 30, 0x80}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PngFixture png;
        png.width = 2;
        png.bitDepth = c.bitDepth;
        png.colourType = c.colourType;
        png.rows = {c.row};
        png.palette = c.palette;
        png.transparency = c.transparency;
        EXPECT_EQ(DecodePng(png.Build(), kTexFormatRGBA32), c.expected);
    }
}

TEST(PngDecoder, ChannelOrderFollowsTheTargetFormat)
{
    struct Case
    {
        int32_t format;
        // The same colour with and without alpha in the file: the missing alpha must come out as
        // 255, and at the position the format gives it.
        Bytes fromRgb, fromRgba;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, {1, 2, 3, 255}, {1, 2, 3, 4}},
        {kTexFormatARGB32, {255, 1, 2, 3}, {4, 1, 2, 3}},
        {kTexFormatBGRA32, {3, 2, 1, 255}, {3, 2, 1, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        PngFixture rgb;
        rgb.colourType = 2;
        rgb.rows = {{1, 2, 3}};
        EXPECT_EQ(DecodePng(rgb.Build(), c.format), c.fromRgb);
        PngFixture rgba;
        rgba.colourType = 6;
        rgba.rows = {{1, 2, 3, 4}};
        EXPECT_EQ(DecodePng(rgba.Build(), c.format), c.fromRgba);
    }
    // Formats it does not produce fail the decoder, which then reports no size.
    PngFixture png;
    png.rows = {{7}};
    // The file itself is good, so the header is accepted and the refusal comes from Decode. That
    // is the step that turns a known size back into 0.
    for (int32_t format : {kTexFormatRGB24, kTexFormatAlpha8, kTexFormatDXT5})
    {
        PngDecoder decoder;
        EXPECT_TRUE(DecodeAll(decoder, png.Build(), format, false).empty()) << format;
        EXPECT_TRUE(decoder.HasFailed());
        EXPECT_EQ(decoder.GetWidth(), 0);
        EXPECT_EQ(decoder.GetHeight(), 0);
    }
}

TEST(PngDecoder, FlipsRowsIntoBottomFirstStorage)
{
    PngFixture png;
    png.height = 3;
    // One pixel a row, so the bytes at 0, 4 and 8 are the red channel of the three rows, and the
    // grey level tells which file row each came from.
    png.rows = {{10}, {20}, {30}};
    const Bytes asStored = DecodePng(png.Build(), kTexFormatRGBA32, true);
    ASSERT_EQ(asStored.size(), 12u);
    EXPECT_EQ(asStored[0], 30);
    EXPECT_EQ(asStored[4], 20);
    EXPECT_EQ(asStored[8], 10);
    EXPECT_EQ(DecodePng(png.Build(), kTexFormatRGBA32, false)[0], 10);
}

TEST(PngDecoder, GammaChunkCorrectsForAScreenGammaOfTwo)
{
    PngFixture png;
    // gAMA holds the gamma times 100000, so this is 1.0. Combined with a screen gamma of 2 the
    // exponent is 1 / (1.0 x 2).
    png.gamma = 100000; // linear file data
    png.rows = {{64}};
    const Bytes pixels = DecodePng(png.Build(), kTexFormatRGBA32);
    ASSERT_EQ(pixels.size(), 4u);
    // 64/255 raised to 1/2: 128 within rounding; alpha stays opaque.
    EXPECT_NEAR(pixels[0], 128, 1);
    EXPECT_EQ(pixels[3], 255);
}

TEST(PngDecoder, WrongCrcIsUsedUnlessStrict)
{
    PngFixture png;
    png.rows = {{0x42}};
    png.corruptDataCrc = true;
    const Bytes file = png.Build();
    EXPECT_EQ(DecodePng(file, kTexFormatRGBA32), (Bytes{0x42, 0x42, 0x42, 255}));
    PngDecoder strict;
    // Has to be set before the input is handed over, which DecodeAll does as its first step.
    strict.SetCrcStrict(true);
    EXPECT_TRUE(DecodeAll(strict, file, kTexFormatRGBA32, false).empty());
    EXPECT_TRUE(strict.HasFailed());
}

TEST(PngDecoder, BadInputFailsWithoutASize)
{
    PngFixture png;
    png.width = 4;
    png.height = 4;
    png.rows.assign(4, Bytes(4, 9));
    const Bytes good = png.Build();
    struct Case
    {
        const char* name;
        Bytes file;
        bool headerFails;
    };
    // Twenty bytes are the 8 of the signature, 8 for the length and type of the header chunk, and
    // the width alone. Dropping 20 from the end removes the 12 bytes of IEND, the 4 of the pixel
    // chunk's CRC and the last 4 of its compressed data.
    Case cases[] = {
        {"empty", {}, true},
        {"signature only", Bytes(good.begin(), good.begin() + 8), true},
        {"cut in the header", Bytes(good.begin(), good.begin() + 20), true},
        // The header reads; the pixels run out.
        {"cut in the data", Bytes(good.begin(), good.end() - 20), false},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PngDecoder decoder;
        ImageDecoder::SetMemoryInput(decoder, c.file.data(), c.file.size());
        // Tells apart the two moments of failure: a bad header is known as soon as the input is
        // set, while cut pixel data comes to light in Decode.
        EXPECT_EQ(decoder.HasFailed(), c.headerFails);
        Bytes pixels(64);
        // Also called on decoders that have already failed. They must stay failed and go on
        // reporting no size.
        decoder.Decode(pixels.data(), 16, true, kTexFormatRGBA32);
        EXPECT_TRUE(decoder.HasFailed());
        EXPECT_EQ(decoder.GetWidth(), 0);
        EXPECT_EQ(decoder.GetHeight(), 0);
    }
    // No data at all fails at once; so does a row narrower than the image.
    PngDecoder none;
    // The length says 10 bytes but the pointer is null, so the pointer has to be looked at first.
    ImageDecoder::SetMemoryInput(none, nullptr, 10);
    EXPECT_TRUE(none.HasFailed());
    PngDecoder narrow;
    ImageDecoder::SetMemoryInput(narrow, good.data(), good.size());
    // The size is readable between setting the input and decoding, which is when a caller sizes
    // its buffer.
    EXPECT_EQ(narrow.GetWidth(), 4);
    Bytes pixels(64, 0xCD);
    // A row of 4 RGBA32 pixels needs 16 bytes and just 8 are offered. The decoder has to refuse
    // before writing anything, as the untouched 0xCD bytes confirm.
    narrow.Decode(pixels.data(), 8, false, kTexFormatRGBA32);
    EXPECT_TRUE(narrow.HasFailed());
    EXPECT_EQ(pixels, Bytes(64, 0xCD));
}

namespace
{
// Top half red, bottom half blue, in bottom-first storage: rows 0-3 blue, rows 4-7 red.
void FillHalves(const ImageBuffer& image)
{
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
        {
            // Steps 3 bytes a pixel, so the image must be RGB24.
            uint8_t* p = image.GetRowPtr(y) + x * 3;
            // Row 0 is the bottom of the picture, so the rows from half the height upwards form
            // its top. For 16 rows these are rows 8 to 15.
            const bool top = y >= image.GetHeight() / 2;
            p[0] = top ? 250 : 5;
            p[1] = 5;
            p[2] = top ? 5 : 250;
        }
}
} // namespace

TEST(ImageEncoder, JpegWritesTheLastRowFirstAtAnyQuality)
{
    Owned image(16, 16, kTexFormatRGB24);
    FillHalves(image);
    for (int32_t quality : {1, 75, 100})
    {
        SCOPED_TRACE(quality);
        dynamic_array<uint8_t> jpeg;
        ASSERT_TRUE(EncodeImageToJPG(image, jpeg, quality));
        int w = 0, h = 0, n = 0;
        // The last argument asks for 3 channels whatever the file holds, so the indexes below can
        // count on 3 bytes a pixel.
        stbi_uc* decoded = stbi_load_from_memory(jpeg.data(), int(jpeg.size()), &w, &h, &n, 3);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 16);
        // The file's first row is the image's top (its last stored row): red.
        EXPECT_GT(decoded[0], 150);
        // Quality 1 shifts the colours a lot, so the limits only tell red from blue: the source
        // has 250 and 5, and the checks use 150 and 100.
        EXPECT_LT(decoded[2], 100);
        // Blue of the first pixel in the file's last row, which is row 0 of the image.
        EXPECT_GT(decoded[(15 * 16) * 3 + 2], 150);
        stbi_image_free(decoded);
    }
}

TEST(ImageEncoder, JpegLibraryErrorAnswersFalseAndTheProcessGoesOn)
{
    // Wider than the library's 65500 limit, and no size at all: both stop inside the library.
    Owned wide(70000, 1, kTexFormatRGB24);
    dynamic_array<uint8_t> jpeg;
    // The library's own handler for fatal errors ends the process. Getting past this line at all
    // is therefore part of the test, besides the false result.
    EXPECT_FALSE(EncodeImageToJPG(wide, jpeg, 90));
    ImageBuffer empty;
    empty.Init(0, 0, 0, kTexFormatRGB24, nullptr);
    dynamic_array<uint8_t> none;
    EXPECT_FALSE(EncodeImageToJPG(empty, none, 90));
    // A failed encode leaves nothing in the output, so a caller can't take a partial file for a
    // finished one.
    EXPECT_TRUE(none.empty());
    // And the encoder still works afterwards.
    Owned small(8, 8, kTexFormatRGB24);
    FillHalves(small);
    dynamic_array<uint8_t> fine;
    EXPECT_TRUE(EncodeImageToJPG(small, fine, 90));
}

TEST(JpegDecoder, DecodesIntoEveryTargetLayout)
{
    Owned image(16, 16, kTexFormatRGB24);
    FillHalves(image);
    dynamic_array<uint8_t> encoded;
    ASSERT_TRUE(EncodeImageToJPG(image, encoded, 100));
    const Bytes file(encoded.begin(), encoded.end());

    JpegDecoder rgbDecoder;
    // This decode is the reference for the other layouts below, so it is first checked against the
    // source picture.
    const Bytes rgb = DecodeAll(rgbDecoder, file, kTexFormatRGB24, true);
    ASSERT_EQ(rgb.size(), 16u * 16u * 3u);
    // Flipped back into bottom-first storage, the picture matches the source.
    EXPECT_NEAR(rgb[2], 250, 8);
    EXPECT_NEAR(rgb[(15 * 16) * 3], 250, 8);

    // Channel positions of R, G, B and alpha (-1 none) per layout, checked against the RGB decode.
    struct Case
    {
        int32_t format;
        // The positions are byte offsets within a pixel. BGR24 has no alpha byte, and its -1 skips
        // the alpha check.
        int r, g, b, a;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, 0, 1, 2, 3},
        {kTexFormatARGB32, 1, 2, 3, 0},
        {kTexFormatBGR24, 2, 1, 0, -1},
        {kTexFormatBGRA32, 2, 1, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        JpegDecoder decoder;
        const Bytes pixels = DecodeAll(decoder, file, c.format, true);
        const int bpp = GetImageFormatBytesPerPixel(c.format);
        ASSERT_EQ(pixels.size(), 16u * 16u * size_t(bpp));
        // Takes 7 of the 256 pixels: 0, 37, 74 and 111 lie in the blue half, and 148, 185 and 222
        // in the red half.
        for (size_t i = 0; i < 256; i += 37)
        {
            // JPEG is lossy, but both decodes start from the same file, so they must agree exactly
            // and differ just in where the channels go.
            EXPECT_EQ(pixels[i * bpp + c.r], rgb[i * 3 + 0]);
            EXPECT_EQ(pixels[i * bpp + c.g], rgb[i * 3 + 1]);
            EXPECT_EQ(pixels[i * bpp + c.b], rgb[i * 3 + 2]);
            if (c.a >= 0)
            {
                EXPECT_EQ(pixels[i * bpp + c.a], 255);
            }
        }
    }
    JpegDecoder other;
    // The file is the one decoded above, so the target format is the reason for the failure.
    EXPECT_TRUE(DecodeAll(other, file, kTexFormatRGBA4444, true).empty());
    EXPECT_TRUE(other.HasFailed());
}

TEST(JpegDecoder, CutDataCompletesAndGarbageFails)
{
    Owned image(64, 64, kTexFormatRGB24);
    FillHalves(image);
    dynamic_array<uint8_t> encoded;
    ASSERT_TRUE(EncodeImageToJPG(image, encoded, 90));
    const Bytes file(encoded.begin(), encoded.end());

    // Cut a little into the scan: the source ends the data and the library completes the picture.
    size_t scan = 0;
    // Looks for the bytes FF DA, the marker that starts the compressed scan. Everything before it
    // is headers, and a cut there would be a failure and not a shortened picture.
    while (scan + 1 < file.size() && !(file[scan] == 0xFF && file[scan + 1] == 0xDA))
        ++scan;
    // Confirms that at least 40 bytes follow the start of the marker; if none was found, scan is
    // at the end and the test stops here.
    ASSERT_LT(scan + 40, file.size());
    const Bytes cut(file.begin(), file.begin() + scan + 40);
    JpegDecoder decoder;
    int32_t width = 0, height = 0;
    // The full 64 x 64 picture comes back although most of the scan is missing, and the decoder
    // does not count that as a failure.
    EXPECT_EQ(DecodeAll(decoder, cut, kTexFormatRGB24, false, &width, &height).size(), 64u * 64u * 3u);
    EXPECT_FALSE(decoder.HasFailed());
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 64);

    // The fourth case is a start marker and a frame header whose length is 2. The length counts
    // its own two bytes, so nothing is left for the size and the components.
    const Bytes cases[] = {
        {},
        {0xFF, 0xD8},
        Bytes(file.begin(), file.begin() + 40),
        {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x12, 0x34, 0x56},
        {0x89, 'P', 'N', 'G'},
    };
    for (const Bytes& bad : cases)
    {
        SCOPED_TRACE(bad.size());
        JpegDecoder failing;
        ImageDecoder::SetMemoryInput(failing, bad.data(), bad.size());
        EXPECT_TRUE(failing.HasFailed());
        EXPECT_EQ(failing.GetWidth(), 0);
        EXPECT_EQ(failing.GetHeight(), 0);
        Bytes pixels(16);
        // Decoding after a failed header must not write: the buffer was created with zeros and has
        // to be all zeros still.
        failing.Decode(pixels.data(), 4, false, kTexFormatRGBA32);
        EXPECT_EQ(pixels, Bytes(16));
    }
}

TEST(ImageEncoder, PngDecodesWithLibpngToTheSamePixels)
{
    Owned image(5, 3, kTexFormatRGBA32);
    // The largest value is 2 x 50 + 19 x 7 = 233, so nothing wraps and the three rows differ. A
    // swapped row or channel, alpha included, would show.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t i = 0; i < 20; ++i)
            image.GetRowPtr(y)[i] = uint8_t(y * 50 + i * 7);
    dynamic_array<uint8_t> png;
    ASSERT_TRUE(EncodeImageToPNG(image, png));
    uint32_t width = 0, height = 0, format = 0;
    const Bytes pixels = ReadWithLibpng(Bytes(png.begin(), png.end()), width, height, format);
    ASSERT_EQ(width, 5u);
    ASSERT_EQ(height, 3u);
    // The format the file declares, not the one the pixels were converted to.
    EXPECT_EQ(format, uint32_t(PNG_FORMAT_RGBA));
    // The file's rows are the image's from the top (last stored row) down.
    for (int32_t y = 0; y < 3; ++y)
        EXPECT_EQ(Bytes(pixels.begin() + y * 20, pixels.begin() + y * 20 + 20),
                  Bytes(image.GetRowPtr(2 - y), image.GetRowPtr(2 - y) + 20))
            << y;
    // And the engine's decoder reads it back into the same storage.
    EXPECT_EQ(DecodePng(Bytes(png.begin(), png.end()), kTexFormatRGBA32, true),
              Bytes(image.GetImageData(), image.GetImageData() + 60));
}

TEST(ImageEncoder, PngColourTypeFollowsAlpha)
{
    struct Case
    {
        int32_t format;
        uint32_t fileFormat;
    };
    // Formats with an alpha channel are written as RGBA and the others as RGB. Alpha8 counts as
    // having alpha, although it stores no colour.
    const Case cases[] = {
        {kTexFormatAlpha8, PNG_FORMAT_RGBA},
        {kTexFormatRGB565, PNG_FORMAT_RGB},
        {kTexFormatRGB24, PNG_FORMAT_RGB},
        {kTexFormatARGB32, PNG_FORMAT_RGBA},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        Owned image(3, 2, c.format);
        std::memset(image.GetImageData(), 0x80, size_t(image.GetRowBytes()) * 2);
        dynamic_array<uint8_t> png;
        ASSERT_TRUE(EncodeImageToPNG(image, png));
        uint32_t width = 0, height = 0, format = 0;
        // Has to run before the next check, since the call is what fills in format.
        EXPECT_FALSE(ReadWithLibpng(Bytes(png.begin(), png.end()), width, height, format).empty());
        EXPECT_EQ(format, c.fileFormat);
    }
    // An image with no size is a library error, answered false.
    ImageBuffer empty;
    empty.Init(0, 0, 0, kTexFormatRGB24, nullptr);
    dynamic_array<uint8_t> png;
    EXPECT_FALSE(EncodeImageToPNG(empty, png));
}

TEST(ImageEncoder, WritesPngFiles)
{
    Owned image(2, 2, kTexFormatRGB24);
    // The 12 bytes are the whole 2 x 2 image at 3 bytes a pixel. All pixels are equal, so the
    // order of the rows does not matter when the file is read back.
    std::memset(image.GetImageData(), 0x33, 12);
    // The process id keeps test runs that happen at the same time from writing to the same file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("mirel-png-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(WriteImageAsPNGFile(image, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    // The file is read completely before it is removed, and decoding works from the copy in
    // memory.
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    EXPECT_EQ(DecodePng(file, kTexFormatRGBA32), (Bytes{0x33, 0x33, 0x33, 255, 0x33, 0x33, 0x33, 255,
                                                        0x33, 0x33, 0x33, 255, 0x33, 0x33, 0x33, 255}));
    // A folder that is not there fails the write.
    EXPECT_FALSE(WriteImageAsPNGFile(image, "/nonexistent-folder/x.png"));
}
} // namespace image_codec_tests
