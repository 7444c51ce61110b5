/*
 * Turns an array of colours, bottom row first, into a baseline JPEG file in memory, without chroma
 * subsampling. A constructor only prepares the standard tables, the pixels and the scale factor;
 * Encode does the work and GetBytes hands out the result. Encode builds the derived tables, writes
 * the headers, then walks 8 by 8 blocks left to right and top to bottom, converting each into
 * three components that are transformed, quantised and Huffman coded in turn. Entropy-coded bits
 * share one pending byte, so blocks run on without alignment. The pixels are released at the end,
 * so one instance encodes one picture.
 */
#include "Game/Utilities/Codecs/JpegEncoder.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
const char kNoFileError[] = "JpegEncoder: there are no bytes before Encode has finished";
const char kNoPixelsError[] = "JpegEncoder: Encode was called again; the pixels were released by the first";

// For each coefficient in natural order (row x 8 + column), its place in the zig-zag sequence.
constexpr int32_t kZigZag[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63,
};

// The example tables of the JPEG standard's annex K, natural order.
constexpr int32_t kLumBase[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35,  55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr int32_t kChromBase[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Counts of codes by length 1..16 (element 0 unused) and symbols in code order.
constexpr int32_t kLumDcCounts[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr int32_t kChromDcCounts[17] = {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// Shared by both DC tables, which differ only in their code lengths. A symbol here is the bit
// count of a DC difference, 0 meaning no change.
constexpr int32_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int32_t kLumAcCounts[17] = {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
// ProcessBlock forms an AC symbol as run x 16 + category: 0x31 means three zeros, then a value of
// category 1. Two symbols stand apart: 0x00 ends the block and 0xF0 skips sixteen zeros.
constexpr int32_t kLumAcSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};
constexpr int32_t kChromAcCounts[17] = {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr int32_t kChromAcSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

constexpr int32_t CountSum(const int32_t (&counts)[17])
{
    int32_t sum = 0;
    for (int k = 1; k <= 16; ++k)
        sum += counts[k];
    return sum;
}
// CodesOf steps through the symbols by these counts, so a sum above the number of symbols would
// read past their end and a smaller one would leave symbols without a code.
static_assert(CountSum(kLumDcCounts) == 12 && CountSum(kChromDcCounts) == 12, "a DC table codes 12 categories");
static_assert(CountSum(kLumAcCounts) == 162 && CountSum(kChromAcCounts) == 162, "an AC table codes 162 symbols");

// Copies a constant table into a managed array, the form CodesOf and WriteHeaders take; N comes
// from the argument, so length and contents cannot disagree.
template <class T, size_t N>
Ref<SR::ManagedArray<T>> ArrayOf(const T (&values)[N])
{
    Ref<SR::ManagedArray<T>> array = SR::ManagedArray<T>::New(static_cast<int32_t>(N));
    std::copy(values, values + N, array->Data());
    return array;
}

// The canonical codes of annex C: lengths in order, consecutive values within a length.
Ref<JpegEncoder::CodeArray> CodesOf(const Ref<JpegEncoder::IntArray>& counts, const Ref<JpegEncoder::IntArray>& symbols)
{
    // Indexed by symbol, not by position in the list, so ProcessBlock can look a code up directly;
    // symbols are bytes, hence 256 places.
    Ref<JpegEncoder::CodeArray> codes = JpegEncoder::CodeArray::New(256);
    int32_t code = 0;
    int32_t p = 0;
    for (int32_t length = 1; length <= 16; ++length)
    {
        for (int32_t i = 0; i < (*counts)[length]; ++i)
        {
            (*codes)[(*symbols)[p]] = JpegBitCode{length, code};
            ++p;
            ++code;
        }
        // Moving to the next length appends a zero bit. With the luminance DC counts, length 2
        // gives symbol 0 the code 00; the next value, 1, doubles to 2, so symbols 1 to 5 get 010
        // to 110 at length 3; then 7 doubles to 14 and symbol 6 gets 1110.
        code *= 2;
    }
    return codes;
}

// Quality to the percentage of the base tables, in float as the format's reference does.
int32_t ScaleFactorOf(int32_t quality)
{
    float q = static_cast<float>(quality);
    // The lower bound also keeps the division below away from zero. Quality 25 gives 200, 50 gives
    // 100, 75 gives 50 and 100 gives 0.
    if (q <= 0)
        q = 1;
    if (q > 100)
        q = 100;
    return static_cast<int32_t>(q < 50 ? 5000.0f / q : 200.0f - 2.0f * q);
}

// One line of the scaled forward transform, in place.
void TransformLine(float* d, int32_t stride)
{
    // References, so results land in the block itself. All eight inputs are folded into t0 to t7
    // before the first output is stored; storing earlier would corrupt the sums still to come.
    float& d0 = d[0 * stride];
    float& d1 = d[1 * stride];
    float& d2 = d[2 * stride];
    float& d3 = d[3 * stride];
    float& d4 = d[4 * stride];
    float& d5 = d[5 * stride];
    float& d6 = d[6 * stride];
    float& d7 = d[7 * stride];
    const float t0 = d0 + d7;
    const float t7 = d0 - d7;
    const float t1 = d1 + d6;
    const float t6 = d1 - d6;
    const float t2 = d2 + d5;
    const float t5 = d2 - d5;
    const float t3 = d3 + d4;
    const float t4 = d3 - d4;

    // The sums yield the even outputs. A flat line of eight values v makes t10 and t11 both 4v, so
    // d0 becomes 8v and every other output 0.
    float t10 = t0 + t3;
    const float t13 = t0 - t3;
    float t11 = t1 + t2;
    float t12 = t1 - t2;
    d0 = t10 + t11;
    d4 = t10 - t11;
    const float z1 = (t12 + t13) * 0.70710677f;
    d2 = t13 + z1;
    d6 = t13 - z1;

    // The differences yield the odd outputs. t10 to t12 are reused here, so the even half has to
    // be finished first. Outputs keep a per-frequency scale, which the divisors of BuildTables
    // remove.
    t10 = t4 + t5;
    t11 = t5 + t6;
    t12 = t6 + t7;
    const float z5 = (t10 - t12) * 0.38268343f;
    const float z2 = 0.5411961f * t10 + z5;
    const float z4 = 1.306563f * t12 + z5;
    const float z3 = t11 * 0.70710677f;
    const float z11 = t7 + z3;
    const float z13 = t7 - z3;
    d5 = z13 + z2;
    d3 = z13 - z2;
    d1 = z11 + z4;
    d7 = z11 - z4;
}
} // namespace

// Coordinates outside the picture take the nearest edge pixel. This fills the blocks that overhang
// a side not divisible by 8: at width 10, columns 10 to 15 of the second block repeat column 9.
MirelEngine::Color JpegPixelSource::GetPixel(int32_t x, int32_t y)
{
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return (*colors)[y * width + x];
}

// The colours are read as rows of width entries, the bottom row of the picture first, so there
// must be at least width x height of them.
JpegEncoder::JpegEncoder(Ref<JpegPixelSource::ColorArray> colors, int32_t width, int32_t height, int32_t quality)
{
    Initialize(SR::New<JpegPixelSource>(width, height, colors), quality);
}

JpegEncoder::JpegEncoder(Ref<MirelEngine::Texture2D> texture, int32_t quality)
{
    Initialize(SR::New<JpegPixelSource>(texture->get_width(), texture->get_height(), texture->GetPixels(0)), quality);
}

// Shared by both constructors. The divisor and quantiser arrays are only allocated here;
// BuildTables fills them when Encode runs.
void JpegEncoder::Initialize(Ref<JpegPixelSource> pixels, int32_t quality)
{
    zigZag = ArrayOf(kZigZag);
    lumQuant = IntArray::New(64);
    chromQuant = IntArray::New(64);
    lumDivisors = FloatArray::New(64);
    chromDivisors = FloatArray::New(64);
    lumDcCounts = ArrayOf(kLumDcCounts);
    lumDcSymbols = ArrayOf(kDcSymbols);
    lumAcCounts = ArrayOf(kLumAcCounts);
    lumAcSymbols = ArrayOf(kLumAcSymbols);
    chromDcCounts = ArrayOf(kChromDcCounts);
    chromDcSymbols = ArrayOf(kDcSymbols);
    chromAcCounts = ArrayOf(kChromAcCounts);
    chromAcSymbols = ArrayOf(kChromAcSymbols);
    block = IntArray::New(64);
    // Scratch blocks, refilled by ConvertBlock for each position and overwritten in place by the
    // transform.
    yBlock = FloatArray::New(64);
    cbBlock = FloatArray::New(64);
    crBlock = FloatArray::New(64);
    output = SR::New<JpegBitBuffer>();
    bitPosition = 7;
    source = pixels;
    scaleFactor = ScaleFactorOf(quality);
}

// Must run before WriteHeaders, which writes the quantisers computed here, and before any
// ProcessBlock, which needs the codes and divisors.
void JpegEncoder::BuildTables()
{
    lumDcCodes = CodesOf(lumDcCounts, lumDcSymbols);
    chromDcCodes = CodesOf(chromDcCounts, chromDcSymbols);
    lumAcCodes = CodesOf(lumAcCounts, lumAcSymbols);
    chromAcCodes = CodesOf(chromAcCounts, chromAcSymbols);

    // Both tables are indexed by kMagnitudeRange + v, so negative values have a place too. The
    // loops reach 32767 either side of zero, and kMagnitudeRange must be no smaller than that.
    magnitudeBits = CodeArray::New(2 * kMagnitudeRange + 1);
    magnitudeCategory = IntArray::New(2 * kMagnitudeRange + 1);
    for (int32_t n = 1; n <= 15; ++n)
    {
        const int32_t low = 1 << (n - 1);
        const int32_t high = 1 << n;
        for (int32_t v = low; v < high; ++v)
        {
            (*magnitudeCategory)[kMagnitudeRange + v] = n;
            (*magnitudeBits)[kMagnitudeRange + v] = JpegBitCode{n, v};
        }
        // A negative value is sent as its offset from the lowest of its category, which leaves its
        // leading bit 0. For -5, n is 3 and high is 8, so the bits are 7 - 5 = 2, or 010, while +5
        // is sent as 101.
        for (int32_t v = -(high - 1); v <= -low; ++v)
        {
            (*magnitudeCategory)[kMagnitudeRange + v] = n;
            (*magnitudeBits)[kMagnitudeRange + v] = JpegBitCode{n, high - 1 + v};
        }
    }

    for (int32_t i = 0; i < 64; ++i)
    {
        // Adding 50 before dividing by 100 rounds to nearest. A base of 16 at scale 50 gives 850 /
        // 100, floored to 8. The clamp keeps the quantiser in one byte and above zero: at scale 0
        // every entry becomes 1.
        const auto quantized = [&](int32_t base) {
            const int32_t t = static_cast<int32_t>(std::floor(static_cast<float>(base * scaleFactor + 50) / 100.0f));
            return std::clamp(t, 1, 255);
        };
        (*lumQuant)[kZigZag[i]] = quantized(kLumBase[i]);
        (*chromQuant)[kZigZag[i]] = quantized(kChromBase[i]);
    }

    // The transform leaves coefficient (r, c) too large by scale[r] x scale[c] x 8. Folding that
    // into the reciprocal of the quantiser lets ProcessBlock do both corrections with one
    // multiplication. The quantisers lie in zig-zag order and the divisors in natural order, hence
    // the lookup through kZigZag.
    float scale[8];
    scale[0] = 1.0f;
    for (int32_t k = 1; k < 8; ++k)
        scale[k] = static_cast<float>(std::sqrt(2.0) * std::cos(k * 3.14159265358979323846 / 16.0));
    for (int32_t r = 0; r < 8; ++r)
    {
        for (int32_t c = 0; c < 8; ++c)
        {
            const int32_t i = 8 * r + c;
            (*lumDivisors)[i] = 1.0f / (static_cast<float>((*lumQuant)[kZigZag[i]]) * scale[r] * scale[c] * 8.0f);
            (*chromDivisors)[i] =
                1.0f / (static_cast<float>((*chromQuant)[kZigZag[i]]) * scale[r] * scale[c] * 8.0f);
        }
    }
}

// High byte first, as JPEG requires. Only the low 16 bits are written, so a width or height has to
// fit in them.
void JpegEncoder::WriteWord(int32_t value)
{
    WriteByte((value >> 8) & 0xFF);
    WriteByte(value & 0xFF);
}

void JpegEncoder::WriteBits(const JpegBitCode& code)
{
    // Highest bit first, filling the byte from bit 7 down. On an empty byte, a code of length 3
    // and value 5 sets bits 7 and 5 and leaves bitPosition at 4.
    for (int32_t bit = code.length - 1; bit >= 0; --bit)
    {
        if ((code.value >> bit) & 1)
            pendingByte |= 1 << bitPosition;
        --bitPosition;
        if (bitPosition < 0)
        {
            WriteByte(pendingByte);
            // A data byte FF would read as a marker: it is stuffed with a 00.
            if (pendingByte == 0xFF)
                WriteByte(0x00);
            pendingByte = 0;
            bitPosition = 7;
        }
    }
}

// Segments go out byte by byte without the stuffing of WriteBits, so no entropy-coded bits may be
// pending. Each length word counts itself but not the marker before it.
void JpegEncoder::WriteHeaders()
{
    WriteWord(0xFFD8);

    WriteWord(0xFFE0);
    WriteWord(16);
    for (uint8_t c : {0x4A, 0x46, 0x49, 0x46, 0x00})
        WriteByte(c);
    WriteWord(0x0101);
    WriteByte(0);
    WriteWord(1);
    WriteWord(1);
    WriteWord(0);

    WriteWord(0xFFDB);
    // 132 bytes: the length word and two tables of one identifier and 64 quantisers. The arrays
    // are already in zig-zag order, as the format wants them.
    WriteWord(0x84);
    WriteByte(0);
    for (int32_t i = 0; i < 64; ++i)
        WriteByte((*lumQuant)[i]);
    WriteByte(1);
    for (int32_t i = 0; i < 64; ++i)
        WriteByte((*chromQuant)[i]);

    WriteWord(0xFFC0);
    WriteWord(0x11);
    WriteByte(8);
    WriteWord(source->height);
    WriteWord(source->width);
    WriteByte(3);
    for (uint8_t c : {0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01})
        WriteByte(c);

    WriteWord(0xFFC4);
    // 418 bytes: the length word, four tables of 1 + 16 bytes, and 12 + 162 + 12 + 162 symbols. A
    // change to any symbol table must change this number too.
    WriteWord(0x01A2);
    const auto table = [&](int32_t classAndId, const Ref<IntArray>& counts, const Ref<IntArray>& symbols) {
        WriteByte(classAndId);
        for (int32_t k = 1; k <= 16; ++k)
            WriteByte((*counts)[k]);
        for (int32_t i = 0; i < symbols->GetLength(); ++i)
            WriteByte((*symbols)[i]);
    };
    table(0x00, lumDcCounts, lumDcSymbols);
    table(0x10, lumAcCounts, lumAcSymbols);
    table(0x01, chromDcCounts, chromDcSymbols);
    table(0x11, chromAcCounts, chromAcSymbols);

    WriteWord(0xFFDA);
    WriteWord(0x0C);
    WriteByte(3);
    for (uint8_t c : {0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00})
        WriteByte(c);
}

void JpegEncoder::ConvertBlock(int32_t x0, int32_t y0)
{
    for (int32_t j = 0; j < 8; ++j)
    {
        for (int32_t i = 0; i < 8; ++i)
        {
            // The picture's top row is the colours' last.
            const MirelEngine::Color color = source->GetPixel(x0 + i, source->height - 1 - (y0 + j));
            // Channels are expected from 0 to 1. Luminance is shifted down by 128 to centre it on
            // zero; the chroma sums are centred already. White gives 127, 0 and 0.
            const float r = color.r * 255.0f;
            const float g = color.g * 255.0f;
            const float b = color.b * 255.0f;
            const int32_t k = 8 * j + i;
            (*yBlock)[k] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
            (*cbBlock)[k] = -0.16874f * r - 0.33126f * g + 0.5f * b;
            (*crBlock)[k] = 0.5f * r - 0.41869f * g - 0.08131f * b;
        }
    }
}

int32_t JpegEncoder::ProcessBlock(const Ref<FloatArray>& component, const Ref<FloatArray>& divisors,
                                  int32_t previousDc, const Ref<CodeArray>& dcCodes, const Ref<CodeArray>& acCodes)
{
    float* data = component->Data();
    // Rows first, then columns with a stride of 8, both in place: the component no longer holds
    // samples afterwards.
    for (int32_t row = 0; row < 8; ++row)
        TransformLine(data + 8 * row, 1);
    for (int32_t column = 0; column < 8; ++column)
        TransformLine(data + column, 8);
    for (int32_t j = 0; j < 64; ++j)
        (*block)[kZigZag[j]] = static_cast<int32_t>(std::nearbyint(data[j] * (*divisors)[j]));

    // Only the change from the same component's previous block is coded. After a DC of 50, a DC of
    // 47 gives -3: the code for category 2, then the bits 00.
    const int32_t diff = (*block)[0] - previousDc;
    if (diff == 0)
        WriteBits((*dcCodes)[0]);
    else
    {
        WriteBits((*dcCodes)[(*magnitudeCategory)[kMagnitudeRange + diff]]);
        WriteBits((*magnitudeBits)[kMagnitudeRange + diff]);
    }

    int32_t last = 0;
    for (int32_t i = 63; i >= 1; --i)
    {
        if ((*block)[i] != 0)
        {
            last = i;
            break;
        }
    }
    if (last == 0)
    {
        WriteBits((*acCodes)[0x00]);
        return (*block)[0];
    }
    for (int32_t i = 1; i <= last; ++i)
    {
        const int32_t start = i;
        // Needs no bound of its own, since i starts no later than last and the coefficient at last
        // is not zero.
        while ((*block)[i] == 0)
            ++i;
        int32_t run = i - start;
        // A symbol has room for a run of at most 15. A run of 35 before the value 3 writes 0xF0
        // twice, then symbol 0x32 for the remaining three zeros and category 2, then the bits 11.
        for (; run >= 16; run -= 16)
            WriteBits((*acCodes)[0xF0]);
        const int32_t v = (*block)[i];
        WriteBits((*acCodes)[run * 16 + (*magnitudeCategory)[kMagnitudeRange + v]]);
        WriteBits((*magnitudeBits)[kMagnitudeRange + v]);
    }
    // The end-of-block code stands for trailing zeros, so a block whose coefficient 63 is not zero
    // goes without it.
    if (last < 63)
        WriteBits((*acCodes)[0x00]);
    return (*block)[0];
}

void JpegEncoder::Encode()
{
    // Cleared before anything can fail, and the output is replaced as well, so a call without
    // pixels leaves GetBytes nothing from an earlier run. Fetch the bytes before calling again.
    done = false;
    output = SR::New<JpegBitBuffer>();
    if (source.IsNull())
    {
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(kNoPixelsError)));
        return;
    }
    BuildTables();
    pendingByte = 0;
    bitPosition = 7;
    WriteHeaders();

    pendingByte = 0;
    bitPosition = 7;
    // One predictor per component, starting at zero as a decoder's do, and carried across block
    // rows without a reset.
    int32_t yDc = 0;
    int32_t cbDc = 0;
    int32_t crDc = 0;
    for (int32_t y0 = 0; y0 < source->height; y0 += 8)
    {
        for (int32_t x0 = 0; x0 < source->width; x0 += 8)
        {
            ConvertBlock(x0, y0);
            yDc = ProcessBlock(yBlock, lumDivisors, yDc, lumDcCodes, lumAcCodes);
            cbDc = ProcessBlock(cbBlock, chromDivisors, cbDc, chromDcCodes, chromAcCodes);
            crDc = ProcessBlock(crBlock, chromDivisors, crDc, chromDcCodes, chromAcCodes);
        }
    }
    // Fills the last byte with ones. With bitPosition at 2, three bits are open and the value is
    // 7. This must precede the closing marker, which bypasses the pending byte.
    if (bitPosition >= 0)
        WriteBits(JpegBitCode{bitPosition + 1, (1 << (bitPosition + 1)) - 1});
    WriteWord(0xFFD9);
    done = true;
    source = nullptr;
}

Ref<JpegEncoder::ByteArray> JpegEncoder::GetBytes()
{
    if (!done)
    {
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(System::String::New(kNoFileError)));
        // A caller that comes too early gets a single zero byte, not null or an empty array, so
        // the length alone does not show that encoding succeeded.
        Ref<ByteArray> empty = ByteArray::New(1);
        (*empty)[0] = 0;
        return empty;
    }
    return output->ToArray();
}

} // namespace Game
