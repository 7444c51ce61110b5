#include "Game/Utilities/Codecs/JpegEncoder.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Graphics/Texture2D.h"
#include "ScriptAPI/Math/Color.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace jpeg_encoder_tests
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::JpegEncoder;
using SR::Ref;
using Bytes = std::vector<uint8_t>;
using ColorArray = Game::JpegPixelSource::ColorArray;

// A picture as the encoder takes it: colour of column x and picture row y (0 at the top).
using Picture = std::function<ME::Color(int32_t x, int32_t y)>;

Ref<ColorArray> ColorsOf(int32_t width, int32_t height, const Picture& picture)
{
    Ref<ColorArray> colors = ColorArray::New(width * height);
    // Stored bottom row first.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            (*colors)[(height - 1 - y) * width + x] = picture(x, y);
    return colors;
}

Bytes BytesOf(const Ref<JpegEncoder>& encoder)
{
    Ref<JpegEncoder::ByteArray> bytes = encoder->GetBytes();
    return Bytes(bytes->begin(), bytes->end());
}

Bytes Encoded(Ref<JpegEncoder> encoder)
{
    encoder->Encode();
    return BytesOf(encoder);
}

Bytes Encode(int32_t width, int32_t height, int32_t quality, const Picture& picture)
{
    return Encoded(SR::New<JpegEncoder>(ColorsOf(width, height, picture), width, height, quality));
}

// The installed decoder's view of a file: its size and RGB samples, or why it refused.
struct Decoded
{
    int32_t width = 0;
    int32_t height = 0;
    Bytes rgb;
    std::string failure;
};

struct DecoderError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ExitToCaller(j_common_ptr info)
{
    DecoderError* error = reinterpret_cast<DecoderError*>(info->err);
    info->err->format_message(info, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings (corrupt data the decoder works around) count as failures too.
void WarningIsFailure(j_common_ptr info, int level)
{
    if (level < 0)
        ExitToCaller(info);
}

Decoded Decode(const Bytes& file)
{
    Decoded result;
    jpeg_decompress_struct info{};
    DecoderError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &ExitToCaller;
    error.manager.emit_message = &WarningIsFailure;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        result.failure = error.message;
        return result;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    // The exact integer transform, so that what differs from the picture is the encoder's loss.
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    result.width = static_cast<int32_t>(info.output_width);
    result.height = static_cast<int32_t>(info.output_height);
    result.rgb.resize(size_t(result.width) * size_t(result.height) * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = result.rgb.data() + size_t(info.output_scanline) * size_t(result.width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return result;
}

// The luminance coefficients the installed decoder reads, per block in natural order.
std::vector<std::vector<int32_t>> LuminanceCoefficients(const Bytes& file, std::string& failure)
{
    std::vector<std::vector<int32_t>> blocks;
    jpeg_decompress_struct info{};
    DecoderError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &ExitToCaller;
    error.manager.emit_message = &WarningIsFailure;
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        failure = error.message;
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    const jpeg_component_info& luminance = info.comp_info[0];
    for (JDIMENSION row = 0; row < luminance.height_in_blocks; ++row)
    {
        JBLOCKARRAY rows = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[0], row, 1, FALSE);
        for (JDIMENSION column = 0; column < luminance.width_in_blocks; ++column)
            blocks.emplace_back(rows[0][column], rows[0][column] + DCTSIZE2);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return blocks;
}

// Peak signal to noise ratio of the decoded samples against the picture scaled by 255.
double Psnr(const Decoded& decoded, const Picture& picture)
{
    double squares = 0;
    for (int32_t y = 0; y < decoded.height; ++y)
        for (int32_t x = 0; x < decoded.width; ++x)
        {
            const ME::Color c = picture(x, y);
            const float channels[3] = {c.r, c.g, c.b};
            for (int k = 0; k < 3; ++k)
            {
                const double error =
                    decoded.rgb[(size_t(y) * decoded.width + x) * 3 + k] - double(channels[k]) * 255.0;
                squares += error * error;
            }
        }
    const double mean = squares / (double(decoded.width) * decoded.height * 3);
    return mean == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// The entropy-coded bytes: from after the start-of-scan segment to the end-of-image marker.
Bytes ScanData(const Bytes& file)
{
    for (size_t i = 0; i + 3 < file.size(); ++i)
    {
        if (file[i] == 0xFF && file[i + 1] == 0xDA)
        {
            const size_t start = i + 2 + (size_t(file[i + 2]) << 8 | file[i + 3]);
            return Bytes(file.begin() + long(start), file.end() - 2);
        }
    }
    return {};
}

ME::Color Gray(float v)
{
    return ME::Color{v, v, v, 1};
}

// A smooth picture with detail in all three channels.
ME::Color Scene(int32_t x, int32_t y)
{
    return ME::Color{x / 63.0f, y / 63.0f, 0.5f + 0.4f * std::sin(x * 0.3f) * std::cos(y * 0.2f), 1};
}

// Deterministic noise, which codes long Huffman codes and so many FF bytes.
ME::Color Noise(int32_t x, int32_t y)
{
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return ME::Color{(h & 0xFF) / 255.0f, ((h >> 8) & 0xFF) / 255.0f, ((h >> 16) & 0xFF) / 255.0f, 1};
}

class JpegEncoderTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
};

TEST_F(JpegEncoderTest, WritesTheBaselineFileStructure)
{
    const Bytes file = Encode(13, 5, 100, [](int32_t, int32_t) { return Gray(0.5f); });
    ASSERT_GT(file.size(), size_t(20 + 134 + 19 + 420 + 14 + 2));
    const Bytes start = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00,
                         0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x84, 0x00};
    EXPECT_EQ(Bytes(file.begin(), file.begin() + long(start.size())), start);
    // Quality 100: both tables are ones.
    EXPECT_EQ(Bytes(file.begin() + 25, file.begin() + 89), Bytes(64, 1));
    EXPECT_EQ(file[89], 1);
    EXPECT_EQ(Bytes(file.begin() + 90, file.begin() + 154), Bytes(64, 1));
    const Bytes frame = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x05, 0x00, 0x0D, 0x03, 0x01, 0x11,
                         0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4, 0x01, 0xA2, 0x00};
    EXPECT_EQ(Bytes(file.begin() + 154, file.begin() + 154 + long(frame.size())), frame);
    const size_t scan = 154 + 19 + 420;
    const Bytes scanHeader = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00};
    EXPECT_EQ(Bytes(file.begin() + long(scan), file.begin() + long(scan + scanHeader.size())), scanHeader);
    EXPECT_EQ(Bytes(file.end() - 2, file.end()), (Bytes{0xFF, 0xD9}));

    // Quality 50 writes the base tables in zig-zag order, quality 0 and below the base times 50,
    // capped.
    const Bytes half = Encode(8, 8, 50, [](int32_t, int32_t) { return Gray(0.5f); });
    EXPECT_EQ(Bytes(half.begin() + 25, half.begin() + 33), (Bytes{16, 11, 12, 14, 12, 10, 16, 14}));
    EXPECT_EQ(half[25 + 63], 99);
    EXPECT_EQ(Bytes(half.begin() + 90, half.begin() + 94), (Bytes{17, 18, 18, 24}));
    for (int32_t quality : {0, -7})
    {
        const Bytes lowest = Encode(8, 8, quality, [](int32_t, int32_t) { return Gray(0.5f); });
        EXPECT_EQ(Bytes(lowest.begin() + 25, lowest.begin() + 89), Bytes(64, 255)) << quality;
    }
}

TEST_F(JpegEncoderTest, QualityGivesTheScaleFactor)
{
    const int32_t cases[][2] = {{1, 5000}, {10, 500}, {33, 151}, {50, 100}, {75, 50}, {99, 2},
                                {100, 0},  {0, 5000}, {-3, 5000}, {250, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SR::New<JpegEncoder>(ColorArray::New(1), 1, 1, c[0])->scaleFactor, c[1]) << c[0];
}

// The installed decoder reads every file back, close to the picture; it stops on any data the
// coding got wrong (a misplaced end of block, a run without its zero-run codes, an unstuffed FF).
TEST_F(JpegEncoderTest, TheInstalledDecoderReadsThePictureBack)
{
    struct Case
    {
        const char* name;
        int32_t width;
        int32_t height;
        int32_t quality;
        Picture picture;
        double minimumPsnr;
    };
    const Case cases[] = {
        {"scene q90", 64, 64, 90, Scene, 30},
        {"scene q40", 64, 64, 40, Scene, 28},
        {"one pixel", 1, 1, 75, [](int32_t, int32_t) { return ME::Color{0.8f, 0.2f, 0.4f, 1}; }, 30},
        // Edges past the picture repeat its last column and row.
        {"13 x 5 bars", 13, 5, 95, [](int32_t x, int32_t) { return Gray(x < 12 ? 0.2f : 0.9f); }, 30},
        // The finest checkerboard puts its energy in the last coefficient, which ends a block with
        // no end-of-block code.
        {"checkerboard", 16, 8, 100, [](int32_t x, int32_t y) { return Gray((x + y) % 2 ? 1.0f : 0.0f); }, 30},
        {"noise", 40, 24, 100, Noise, 35},
    };
    for (const Case& c : cases)
    {
        const Decoded decoded = Decode(Encode(c.width, c.height, c.quality, c.picture));
        ASSERT_EQ(decoded.failure, "") << c.name;
        EXPECT_EQ(decoded.width, c.width) << c.name;
        EXPECT_EQ(decoded.height, c.height) << c.name;
        EXPECT_GE(Psnr(decoded, c.picture), c.minimumPsnr) << c.name;
    }
}

// Grey blocks made from chosen coefficients by the inverse transform code back to exactly those
// coefficients at quality 100 (tables of ones): a run of 35 zeros needs two zero-run codes, and a
// block whose last coefficient is set ends without an end-of-block code.
TEST_F(JpegEncoderTest, CoefficientsCodeBackExactly)
{
    // Natural index (row x 8 + column) to value, per block.
    const std::vector<std::vector<std::pair<int32_t, int32_t>>> blocks = {
        // Zig-zag places 1 and 37: 35 zeros between them.
        {{1, 10}, {50, 20}},
        // The last coefficient, after a DC change.
        {{0, -16}, {63, 5}},
        {},
        {{8, -3}, {9, 2}, {57, 7}, {63, -4}},
        // Zig-zag places 1 and 18: a run of exactly 16 zeros.
        {{1, 6}, {26, -9}},
    };
    const auto picture = [&](int32_t x, int32_t y) {
        const std::vector<std::pair<int32_t, int32_t>>& coefficients = blocks[size_t(x / 8)];
        double value = 128;
        for (const auto& [index, amount] : coefficients)
        {
            const int32_t v = index / 8;
            const int32_t u = index % 8;
            const double cu = u == 0 ? std::sqrt(0.5) : 1.0;
            const double cv = v == 0 ? std::sqrt(0.5) : 1.0;
            value += 0.25 * cu * cv * amount * std::cos((2 * (x % 8) + 1) * u * M_PI / 16) *
                     std::cos((2 * y + 1) * v * M_PI / 16);
        }
        return Gray(static_cast<float>(value / 255.0));
    };
    std::string failure;
    const std::vector<std::vector<int32_t>> read =
        LuminanceCoefficients(Encode(8 * int32_t(blocks.size()), 8, 100, picture), failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(read.size(), blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        std::vector<int32_t> expected(64, 0);
        for (const auto& [index, amount] : blocks[b])
            expected[size_t(index)] = amount;
        EXPECT_EQ(read[b], expected) << "block " << b;
    }
}

TEST_F(JpegEncoderTest, EntropyCodedFfBytesAreStuffed)
{
    const Bytes data = ScanData(Encode(40, 24, 100, Noise));
    int32_t ffBytes = 0;
    for (size_t i = 0; i < data.size(); ++i)
    {
        if (data[i] != 0xFF)
            continue;
        ++ffBytes;
        ASSERT_LT(i + 1, data.size());
        EXPECT_EQ(data[i + 1], 0x00) << i;
        ++i;
    }
    EXPECT_GT(ffBytes, 10);
}

TEST_F(JpegEncoderTest, EncodesATexture)
{
    Ref<ME::Texture2D> texture(SR::New<ME::Texture2D>(16, 16, ME::TextureFormat::ARGB32, false));
    Ref<ColorArray> colors = ColorArray::New(256);
    for (int32_t i = 0; i < 256; ++i)
        (*colors)[i] = i < 128 ? ME::Color{0, 0, 1, 1} : ME::Color{1, 0, 0, 1};
    texture->SetPixels(0, 0, 16, 16, colors);
    const Decoded decoded = Decode(Encoded(SR::New<JpegEncoder>(texture, 90)));
    ASSERT_EQ(decoded.failure, "");
    // The texture's first rows are the bottom of the picture.
    EXPECT_GT(decoded.rgb[0], 200);
    EXPECT_LT(decoded.rgb[2], 60);
    const size_t bottom = (size_t(15) * 16) * 3;
    EXPECT_LT(decoded.rgb[bottom], 60);
    EXPECT_GT(decoded.rgb[bottom + 2], 200);
}

TEST_F(JpegEncoderTest, RefusesBytesBeforeEncodeAndASecondEncode)
{
    Ref<JpegEncoder> encoder = SR::New<JpegEncoder>(ColorsOf(8, 8, Noise), 8, 8, 80);
    EXPECT_EQ(BytesOf(encoder), Bytes{0});
    EXPECT_NE(TakeLog().find("no bytes before Encode"), std::string::npos);

    encoder->Encode();
    ASSERT_TRUE(encoder->done);
    const Bytes first = BytesOf(encoder);
    EXPECT_EQ(Decode(first).failure, "");
    EXPECT_EQ(BytesOf(encoder), first);
    EXPECT_EQ(TakeLog(), "");

    // The pixels went with the first file: the second Encode writes nothing.
    encoder->Encode();
    EXPECT_FALSE(encoder->done);
    EXPECT_NE(TakeLog().find("Encode was called again"), std::string::npos);
    EXPECT_EQ(BytesOf(encoder), Bytes{0});
    TakeLog();
}
} // namespace jpeg_encoder_tests
