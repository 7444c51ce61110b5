/*
 * Supplies the per-row work of a blit: pixel conversion, nearest and bilinear sampling, and
 * half-float encoding. Integer formats meet in a common "hub" pixel, so one format reaches another
 * through two stages, or through a single function where a pair has its own. Float formats convert
 * among themselves without the hub and pass through it to reach an integer format. Callers first
 * ask the Find functions for row functions by format, then run those on each row with 16.16 source
 * positions; the scalers trust those positions to lie inside the row. The half tables are the
 * shared state, built on first use.
 */
#include "Runtime/Image/ImageBlitterRows.h"

#include "Runtime/Image/ImageSize.h"

#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ImageBlitterRows
{
namespace
{
// Goes through memcpy because a pixel may sit at any address, where a direct uint16_t read could
// be misaligned. The shifts used on the result assume a little-endian machine.
uint32_t Load16(const uint8_t* p)
{
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
}

void Store16(uint8_t* p, uint32_t value)
{
    const uint16_t v = uint16_t(value);
    std::memcpy(p, &v, 2);
}

uint32_t Load32(const uint8_t* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

void Store32(uint8_t* p, uint32_t value)
{
    std::memcpy(p, &value, 4);
}

// The hub pixel: the bytes A, R, G, B of ARGB32 as one little-endian word.
constexpr uint32_t Hub(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // Each argument must already be within 0-255, since nothing is masked here and a larger value
    // would spill into the next channel. Hub(255, 1, 2, 3) is 0x030201FF, stored as the bytes FF
    // 01 02 03.
    return a | (r << 8) | (g << 16) | (b << 24);
}
constexpr uint32_t HubA(uint32_t hub) { return hub & 0xFF; }
constexpr uint32_t HubR(uint32_t hub) { return (hub >> 8) & 0xFF; }
constexpr uint32_t HubG(uint32_t hub) { return (hub >> 16) & 0xFF; }
constexpr uint32_t HubB(uint32_t hub) { return hub >> 24; }

// Widening repeats the top bits; narrowing keeps them.
constexpr uint32_t Widen4(uint32_t x) { return x * 17; }
// Full scale stays full scale: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. Narrowing
// with >> 3 gives back the original five bits, so a trip through the hub loses nothing.
constexpr uint32_t Widen5(uint32_t x) { return (x << 3) | (x >> 2); }
constexpr uint32_t Widen6(uint32_t x) { return (x << 2) | (x >> 4); }

// Each integer format as read into and written from a hub pixel.
struct Alpha8
{
    static constexpr int32_t kBytes = 1;
    // Colour is set to 0, not 255, so Alpha8 turned into a colour format comes out black, with its
    // alpha kept where the target has one.
    static uint32_t ToHub(const uint8_t* p) { return Hub(p[0], 0, 0, 0); }
    static void FromHub(uint32_t hub, uint8_t* p) { p[0] = uint8_t(HubA(hub)); }
};
struct ARGB4444
{
    static constexpr int32_t kBytes = 2;
    static uint32_t ToHub(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        // Alpha is the top nibble and blue the lowest: 0xF80C gives A 255, R 136, G 0, B 204.
        return Hub(Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15));
    }
    static void FromHub(uint32_t hub, uint8_t* p)
    {
        // Truncates instead of rounding: both 0x80 and 0x8F are stored as 8.
        Store16(p, ((HubA(hub) >> 4) << 12) | ((HubR(hub) >> 4) << 8) | ((HubG(hub) >> 4) << 4) | (HubB(hub) >> 4));
    }
};
struct RGB24
{
    static constexpr int32_t kBytes = 3;
    // A format without alpha reads as opaque; RGB565 and BGR24 follow the same rule.
    static uint32_t ToHub(const uint8_t* p) { return Hub(255, p[0], p[1], p[2]); }
    static void FromHub(uint32_t hub, uint8_t* p)
    {
        p[0] = uint8_t(HubR(hub));
        p[1] = uint8_t(HubG(hub));
        p[2] = uint8_t(HubB(hub));
    }
};
struct RGBA32
{
    static constexpr int32_t kBytes = 4;
    static uint32_t ToHub(const uint8_t* p) { return Hub(p[3], p[0], p[1], p[2]); }
    // Rotating the word right by one byte moves alpha from the first byte to the last: 0x030201FF
    // becomes 0xFF030201, stored as 01 02 03 FF.
    static void FromHub(uint32_t hub, uint8_t* p) { Store32(p, (hub >> 8) | (hub << 24)); }
};
struct ARGB32
{
    static constexpr int32_t kBytes = 4;
    static uint32_t ToHub(const uint8_t* p) { return Load32(p); }
    // This format is the hub layout itself, which is why FindRowConverter drops a stage whenever
    // ARGB32 is on either side.
    static void FromHub(uint32_t hub, uint8_t* p) { Store32(p, hub); }
};
struct RGB565
{
    static constexpr int32_t kBytes = 2;
    static uint32_t ToHub(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        return Hub(255, Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31));
    }
    static void FromHub(uint32_t hub, uint8_t* p)
    {
        Store16(p, ((HubR(hub) >> 3) << 11) | ((HubG(hub) >> 2) << 5) | (HubB(hub) >> 3));
    }
};
struct BGR24
{
    static constexpr int32_t kBytes = 3;
    static uint32_t ToHub(const uint8_t* p) { return Hub(255, p[2], p[1], p[0]); }
    static void FromHub(uint32_t hub, uint8_t* p)
    {
        p[0] = uint8_t(HubB(hub));
        p[1] = uint8_t(HubG(hub));
        p[2] = uint8_t(HubR(hub));
    }
};
struct RGBA4444
{
    static constexpr int32_t kBytes = 2;
    static uint32_t ToHub(const uint8_t* p)
    {
        const uint32_t v = Load16(p);
        // Here alpha is the lowest nibble and red the highest, so the nibbles are one place higher
        // than in ARGB4444 for the colours.
        return Hub(Widen4(v & 15), Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15));
    }
    static void FromHub(uint32_t hub, uint8_t* p)
    {
        Store16(p, ((HubR(hub) >> 4) << 12) | ((HubG(hub) >> 4) << 8) | ((HubB(hub) >> 4) << 4) | (HubA(hub) >> 4));
    }
};
struct BGRA32
{
    static constexpr int32_t kBytes = 4;
    static uint32_t ToHub(const uint8_t* p) { return Hub(p[3], p[2], p[1], p[0]); }
    // Reversing the four bytes turns A, R, G, B into B, G, R, A.
    static void FromHub(uint32_t hub, uint8_t* p) { Store32(p, __builtin_bswap32(hub)); }
};
struct ABGR32
{
    static constexpr int32_t kBytes = 4;
    static uint32_t ToHub(const uint8_t* p) { return Hub(p[0], p[3], p[2], p[1]); }
    static void FromHub(uint32_t hub, uint8_t* p)
    {
        p[0] = uint8_t(HubA(hub));
        p[1] = uint8_t(HubB(hub));
        p[2] = uint8_t(HubG(hub));
        p[3] = uint8_t(HubR(hub));
    }
};

// Writes four bytes for each pixel, so the destination row needs count * 4 bytes whatever the
// source format. The rows must not overlap when the source pixel is narrower: the forward loop
// would overwrite pixels it has yet to read.
template <class From>
void RowToHub(const uint8_t* source, uint8_t* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        Store32(destination + 4 * i, From::ToHub(source + From::kBytes * i));
}

template <class To>
void RowFromHub(const uint8_t* source, uint8_t* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        To::FromHub(Load32(source + 4 * i), destination + To::kBytes * i);
}

// The same result as through a hub row, in one pass.
template <class From, class To>
void RowDirect(const uint8_t* source, uint8_t* destination, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        To::FromHub(From::ToHub(source + From::kBytes * i), destination + To::kBytes * i);
}

// The two halves of every conversion involving one integer format. Pairing toHub of one entry with
// fromHub of another covers any integer pair, so a new format needs one entry here and not a
// function for each partner.
struct IntegerRows
{
    int32_t format;
    RowFunction toHub;
    RowFunction fromHub;
};
template <class Format>
constexpr IntegerRows MakeIntegerRows(int32_t format)
{
    return {format, &RowToHub<Format>, &RowFromHub<Format>};
}
constexpr IntegerRows kIntegerRows[] = {
    MakeIntegerRows<Alpha8>(kTexFormatAlpha8),     MakeIntegerRows<ARGB4444>(kTexFormatARGB4444),
    MakeIntegerRows<RGB24>(kTexFormatRGB24),       MakeIntegerRows<RGBA32>(kTexFormatRGBA32),
    MakeIntegerRows<ARGB32>(kTexFormatARGB32),     MakeIntegerRows<RGB565>(kTexFormatRGB565),
    MakeIntegerRows<BGR24>(kTexFormatBGR24),       MakeIntegerRows<RGBA4444>(kTexFormatRGBA4444),
    MakeIntegerRows<BGRA32>(kTexFormatBGRA32),     MakeIntegerRows<ABGR32>(kTexFormatABGR32),
};

// A null result means the format is not an integer one; FindRowConverter then relies on the float
// index to decide whether it is known at all.
const IntegerRows* FindIntegerRows(int32_t format)
{
    for (const IntegerRows& rows : kIntegerRows)
        if (rows.format == format)
            return &rows;
    return nullptr;
}

// A pair is matched in one direction. RGB565 to ARGB4444 and its reverse are two entries, and a
// direction that is not listed takes the two-stage route with the same result.
struct DirectPair
{
    int32_t from, to;
    RowFunction row;
};
// The pairs common enough to skip the hub row; the pairs with ARGB32 on one side are the hub's own.
constexpr DirectPair kDirectPairs[] = {
    {kTexFormatRGB565, kTexFormatRGB24, &RowDirect<RGB565, RGB24>},
    {kTexFormatRGB565, kTexFormatARGB4444, &RowDirect<RGB565, ARGB4444>},
    {kTexFormatRGB565, kTexFormatBGR24, &RowDirect<RGB565, BGR24>},
    {kTexFormatRGB24, kTexFormatRGB565, &RowDirect<RGB24, RGB565>},
    {kTexFormatRGB24, kTexFormatARGB4444, &RowDirect<RGB24, ARGB4444>},
    {kTexFormatARGB4444, kTexFormatRGB565, &RowDirect<ARGB4444, RGB565>},
    {kTexFormatARGB4444, kTexFormatRGB24, &RowDirect<ARGB4444, RGB24>},
    {kTexFormatARGB4444, kTexFormatABGR32, &RowDirect<ARGB4444, ABGR32>},
    {kTexFormatRGBA4444, kTexFormatABGR32, &RowDirect<RGBA4444, ABGR32>},
    {kTexFormatBGRA32, kTexFormatABGR32, &RowDirect<BGRA32, ABGR32>},
    {kTexFormatRGBA32, kTexFormatABGR32, &RowDirect<RGBA32, ABGR32>},
};

// Float and half formats, in the order of the converter tables below.
constexpr FloatLayout kFloatLayouts[] = {
    {kTexFormatRFloat, 1, false, {0, -1, -1, -1}},    {kTexFormatRGFloat, 2, false, {0, 1, -1, -1}},
    {kTexFormatRGBFloat, 3, false, {0, 1, 2, -1}},    {kTexFormatRGBAFloat, 4, false, {0, 1, 2, 3}},
    {kTexFormatARGBFloat, 4, false, {1, 2, 3, 0}},    {kTexFormatRHalf, 1, true, {0, -1, -1, -1}},
    {kTexFormatRGHalf, 2, true, {0, 1, -1, -1}},      {kTexFormatRGBAHalf, 4, true, {0, 1, 2, 3}},
};
constexpr int32_t kFloatFormatCount = int32_t(sizeof(kFloatLayouts) / sizeof(kFloatLayouts[0]));

// The returned position also indexes kFloatPairs, kFloatToHub and kHubToFloat, whose functions are
// instantiated from the same positions; -1 means the format is not a float or half one and must
// not be used as an index.
int32_t FloatLayoutIndex(int32_t format)
{
    for (int32_t i = 0; i < kFloatFormatCount; ++i)
        if (kFloatLayouts[i].format == format)
            return i;
    return -1;
}

// The index counts values within the pixel, not bytes. A half is decoded by lookup, with its 16
// bits as the table position, so every bit pattern has an entry.
template <bool Half>
float ReadValue(const BlitterHalfTables& tables, const uint8_t* p, int32_t index)
{
    if constexpr (Half)
        return tables.halfToFloat[Load16(p + 2 * index)];
    float value;
    std::memcpy(&value, p + 4 * index, 4);
    return value;
}

// Halves are rounded on this path, unlike in ScaleFloatRow, which truncates.
template <bool Half>
void WriteValue(const BlitterHalfTables& tables, uint8_t* p, int32_t index, float value)
{
    if constexpr (Half)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Store16(p + 2 * index, EncodeHalfRounded(tables, bits));
    }
    else
    {
        std::memcpy(p + 4 * index, &value, 4);
    }
}

// Channels matched by name; a channel the source lacks becomes 1.
template <int32_t From, int32_t To>
void FloatToFloatRow(const uint8_t* source, uint8_t* destination, int32_t count)
{
    // The layouts are compile-time constants, so each pair gets its own loop with the channel
    // choices already settled.
    constexpr FloatLayout from = kFloatLayouts[From];
    constexpr FloatLayout to = kFloatLayouts[To];
    const BlitterHalfTables& tables = GetBlitterHalfTables();
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* p = source + from.PixelBytes() * i;
        uint8_t* q = destination + to.PixelBytes() * i;
        // c runs over R, G, B, A, and index[c] is that channel's place in the pixel. From
        // RGBAFloat to ARGBFloat, alpha (c = 3) is read from place 3 and written to place 0.
        for (int32_t c = 0; c < 4; ++c)
        {
            if (to.index[c] < 0)
                continue;
            // The fill of 1 applies to colour as well as alpha: an RFloat pixel of 0.25 becomes
            // (0.25, 1, 1, 1) in RGBAFloat.
            const float value = from.index[c] < 0 ? 1.0f : ReadValue<from.half>(tables, p, from.index[c]);
            WriteValue<to.half>(tables, q, to.index[c], value);
        }
    }
}

// Clamps before converting, because turning a NaN or an out-of-range float into an integer is
// undefined. Rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and exactly 1.0 gives 255.5, cut to
// 255.
uint32_t QuantizeByte(float value)
{
    // NaN counts as below 0.
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    return uint32_t(value * 255.0f + 0.5f);
}

// Missing channels become 255.
template <int32_t From>
void FloatToHubRow(const uint8_t* source, uint8_t* destination, int32_t count)
{
    constexpr FloatLayout from = kFloatLayouts[From];
    const BlitterHalfTables& tables = GetBlitterHalfTables();
    const auto channel = [&](const uint8_t* p, int32_t index) -> uint32_t {
        return index < 0 ? 255u : QuantizeByte(ReadValue<from.half>(tables, p, index));
    };
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t* p = source + from.PixelBytes() * i;
        // The hub takes alpha first while the layout lists it last, hence index[3] ahead of the
        // others. An RFloat value of 0.5 yields A 255, R 128, G 255, B 255.
        Store32(destination + 4 * i, Hub(channel(p, from.index[3]), channel(p, from.index[0]),
                                         channel(p, from.index[1]), channel(p, from.index[2])));
    }
}

// Channels the float format lacks are dropped.
template <int32_t To>
void HubToFloatRow(const uint8_t* source, uint8_t* destination, int32_t count)
{
    constexpr FloatLayout to = kFloatLayouts[To];
    const BlitterHalfTables& tables = GetBlitterHalfTables();
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t hub = Load32(source + 4 * i);
        // Put into R, G, B, A order to match FloatLayout::index, so that one counter walks both.
        const uint32_t bytes[4] = {HubR(hub), HubG(hub), HubB(hub), HubA(hub)};
        uint8_t* q = destination + to.PixelBytes() * i;
        // The factor is about 1/255, mapping bytes onto 0 to 1; a byte of 51 becomes roughly 0.2.
        for (int32_t c = 0; c < 4; ++c)
            if (to.index[c] >= 0)
                WriteValue<to.half>(tables, q, to.index[c], float(bytes[c]) * 0.003921569f);
    }
}

// Builds one line of the pair table: From is fixed and the sequence expands To over every float
// layout. The parameter has no name because only its type carries the indices.
template <int32_t From, int32_t... To>
constexpr std::array<RowFunction, sizeof...(To)> FloatRowsFrom(std::integer_sequence<int32_t, To...>)
{
    return {&FloatToFloatRow<From, To>...};
}
template <int32_t... From>
constexpr std::array<std::array<RowFunction, kFloatFormatCount>, kFloatFormatCount>
FloatPairTable(std::integer_sequence<int32_t, From...>)
{
    return {FloatRowsFrom<From>(std::make_integer_sequence<int32_t, kFloatFormatCount>())...};
}
// Indexed as [from][to] by positions in kFloatLayouts. The tables are generated from that array,
// so adding or reordering a layout there keeps them in step.
constexpr auto kFloatPairs = FloatPairTable(std::make_integer_sequence<int32_t, kFloatFormatCount>());

template <int32_t... Index>
constexpr std::array<RowFunction, kFloatFormatCount> FloatToHubTable(std::integer_sequence<int32_t, Index...>)
{
    return {&FloatToHubRow<Index>...};
}
template <int32_t... Index>
constexpr std::array<RowFunction, kFloatFormatCount> HubToFloatTable(std::integer_sequence<int32_t, Index...>)
{
    return {&HubToFloatRow<Index>...};
}
constexpr auto kFloatToHub = FloatToHubTable(std::make_integer_sequence<int32_t, kFloatFormatCount>());
constexpr auto kHubToFloat = HubToFloatTable(std::make_integer_sequence<int32_t, kFloatFormatCount>());

template <int32_t Bytes>
void CopyRow(const uint8_t* source, uint8_t* destination, int32_t count)
{
    std::memmove(destination, source, size_t(count) * Bytes);
}

// Covers the pixel sizes of the integer and float layouts. A layout with another size needs a case
// here, or FindRowConverter fails for a blit between two images of that format.
RowFunction FindCopyRow(int32_t bytes)
{
    switch (bytes)
    {
    case 1: return &CopyRow<1>;
    case 2: return &CopyRow<2>;
    case 3: return &CopyRow<3>;
    case 4: return &CopyRow<4>;
    case 8: return &CopyRow<8>;
    case 12: return &CopyRow<12>;
    case 16: return &CopyRow<16>;
    default: return nullptr;
    }
}

// Copies whole pixels, so only their size matters. Positions are not clamped: start and step must
// keep every x >> 16 inside the row. Shrinking 4 pixels to 2 with NearestMapping gives step 131072
// and start 65536, which picks columns 1 and 3.
template <int32_t Bytes>
void NearestRow(const uint8_t* row, uint8_t* destination, int32_t count, int64_t start, int64_t step)
{
    int64_t x = start;
    for (int32_t i = 0; i < count; ++i, x += step)
        std::memcpy(destination + Bytes * i, row + Bytes * (x >> 16), Bytes);
}

// The right-hand pixel past the last column has weight 0 (it happens only at the last pixel of an
// enlargement), so the left-hand one stands in for it and nothing beyond the row is read.
inline int32_t RightOf(int32_t i0, int32_t sourceWidth)
{
    return i0 + 1 < sourceWidth ? i0 + 1 : i0;
}

#if defined(__SSE2__)
// Two pixels' four channels widened to 16-bit lanes, each weighted and summed with its neighbour:
// a x (256 - w) + b x w stays below 65536, so the lanes never carry into each other.
inline __m128i LerpLanes(__m128i pair, __m128i weights)
{
    // The low four lanes hold the left pixel and the high four the right one; shifting by 8 bytes
    // lays the right over the left for the sum. Values 100 and 200 with w = 64 give (19200 +
    // 12800) >> 8 = 125. The result is in the low four lanes, and callers ignore the rest.
    const __m128i products = _mm_mullo_epi16(pair, weights);
    return _mm_srli_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), 8);
}

inline __m128i PixelPair(const uint8_t* row, int32_t i0, int32_t sourceWidth)
{
    const __m128i zero = _mm_setzero_si128();
    // The load takes eight bytes, pixels i0 and i0 + 1 together, so it may run only when both lie
    // inside the row.
    if (i0 + 1 < sourceWidth)
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 4 * i0)), zero);
    // The last column: its right-hand neighbour (weight 0) is itself, and nothing past it is read.
    const __m128i pixel = _mm_cvtsi32_si128(int(Load32(row + 4 * i0)));
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(pixel, pixel), zero);
}

inline __m128i WeightPair(uint32_t w)
{
    // Gives the left pixel's lanes 256 - w and the right pixel's lanes w. With w = 0 the left
    // weight is 256, and the shift by 8 in LerpLanes returns that pixel unchanged.
    return _mm_unpacklo_epi64(_mm_set1_epi16(short(256 - w)), _mm_set1_epi16(short(w)));
}

// Treats the four bytes of a pixel alike, so the channel order is irrelevant and all 32-bit
// integer formats share it. Both interpolation steps truncate to whole values, exactly as the
// scalar version does, so the two give identical bytes.
void BilinearRow8x4(const uint8_t* row0, const uint8_t* row1, uint8_t* destination, int32_t count, int64_t start,
                    int64_t step, uint32_t fractionY, int32_t sourceWidth)
{
    const __m128i vertical = WeightPair(fractionY >> 8);
    int64_t x = start;
    for (int32_t i = 0; i < count; ++i, x += step)
    {
        const int32_t i0 = int32_t(x >> 16);
        // The upper eight bits of the fraction are the weight: x = 0x2C000 is column 2 with w =
        // 192, three quarters of the way to column 3.
        const __m128i horizontal = WeightPair(uint32_t(x >> 8) & 0xFF);
        const __m128i top = LerpLanes(PixelPair(row0, i0, sourceWidth), horizontal);
        const __m128i bottom = LerpLanes(PixelPair(row1, i0, sourceWidth), horizontal);
        // Putting the two horizontal results side by side lets the same lane code blend them
        // vertically, the upper row on the left.
        const __m128i out = LerpLanes(_mm_unpacklo_epi64(top, bottom), vertical);
        Store32(destination + 4 * i, uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, out))));
    }
}
#else
// (a x (256 - w) + b x w) / 256 for the two channels in bits 0-7 and 16-23 at once.
inline uint32_t LerpTwo8(uint32_t a, uint32_t b, uint32_t w)
{
    // Each sum is at most 255 * 256 = 65280 and fits its 16 bits, so the lower channel never
    // carries into the upper one. The mask removes the upper channel's remainder, which the shift
    // drops into bits 8-15.
    return ((a * (256 - w) + b * w) >> 8) & 0x00FF00FF;
}

inline uint32_t Lerp8x4(uint32_t a, uint32_t b, uint32_t w)
{
    // The channels in the odd bytes are moved down first so that each has eight free bits above it
    // for the product, then moved back.
    return LerpTwo8(a & 0x00FF00FF, b & 0x00FF00FF, w) | (LerpTwo8((a >> 8) & 0x00FF00FF, (b >> 8) & 0x00FF00FF, w) << 8);
}

void BilinearRow8x4(const uint8_t* row0, const uint8_t* row1, uint8_t* destination, int32_t count, int64_t start,
                    int64_t step, uint32_t fractionY, int32_t sourceWidth)
{
    const uint32_t wy = fractionY >> 8;
    int64_t x = start;
    for (int32_t i = 0; i < count; ++i, x += step)
    {
        const int32_t i0 = int32_t(x >> 16);
        const int32_t i1 = RightOf(i0, sourceWidth);
        const uint32_t wx = uint32_t(x >> 8) & 0xFF;
        const uint32_t top = Lerp8x4(Load32(row0 + 4 * i0), Load32(row0 + 4 * i1), wx);
        const uint32_t bottom = Lerp8x4(Load32(row1 + 4 * i0), Load32(row1 + 4 * i1), wx);
        Store32(destination + 4 * i, Lerp8x4(top, bottom, wy));
    }
}
#endif

// Handles one- and three-byte pixels a byte at a time, truncating after each direction. Four
// neighbours of 10, 20 above and 30, 40 below, with both weights 128, give 15, then 35, then 25.
template <int32_t Bytes>
void BilinearRow8(const uint8_t* row0, const uint8_t* row1, uint8_t* destination, int32_t count, int64_t start,
                  int64_t step, uint32_t fractionY, int32_t sourceWidth)
{
    const uint32_t wy = fractionY >> 8;
    int64_t x = start;
    for (int32_t i = 0; i < count; ++i, x += step)
    {
        const int32_t i0 = int32_t(x >> 16);
        const int32_t i1 = RightOf(i0, sourceWidth);
        const uint32_t wx = uint32_t(x >> 8) & 0xFF;
        for (int32_t c = 0; c < Bytes; ++c)
        {
            const uint32_t top = (row0[Bytes * i0 + c] * (256 - wx) + row0[Bytes * i1 + c] * wx) >> 8;
            const uint32_t bottom = (row1[Bytes * i0 + c] * (256 - wx) + row1[Bytes * i1 + c] * wx) >> 8;
            destination[Bytes * i + c] = uint8_t((top * (256 - wy) + bottom * wy) >> 8);
        }
    }
}

// Packed 16-bit pixels: each channel interpolated with n = 2^WeightBits.
template <int32_t WeightBits, int32_t... Field>
void BilinearRowPacked16(const uint8_t* row0, const uint8_t* row1, uint8_t* destination, int32_t count,
                         int64_t start, int64_t step, uint32_t fractionY, int32_t sourceWidth)
{
    // The weights have the precision of the format: n is 32 for RGB565 and 16 for the 4444
    // formats.
    constexpr uint32_t n = 1u << WeightBits;
    // Field pairs: shift, width.
    constexpr int32_t fields[] = {Field...};
    // fractionY must be a bare 16-bit fraction; anything larger would make wy exceed n and n - wy
    // wrap around. With five weight bits, 0x8000 becomes 16, half of 32.
    const uint32_t wy = fractionY >> (16 - WeightBits);
    int64_t x = start;
    for (int32_t i = 0; i < count; ++i, x += step)
    {
        const int32_t i0 = int32_t(x >> 16);
        const int32_t i1 = RightOf(i0, sourceWidth);
        // The mask is needed because x also carries the column number above its fraction.
        const uint32_t wx = uint32_t(x & 0xFFFF) >> (16 - WeightBits);
        const uint32_t a = Load16(row0 + 2 * i0), b = Load16(row0 + 2 * i1);
        const uint32_t c = Load16(row1 + 2 * i0), d = Load16(row1 + 2 * i1);
        uint32_t out = 0;
        for (size_t f = 0; f < sizeof(fields) / sizeof(fields[0]); f += 2)
        {
            const int32_t shift = fields[f];
            const uint32_t mask = (1u << fields[f + 1]) - 1;
            const auto channel = [&](uint32_t pixel) { return (pixel >> shift) & mask; };
            // Channels are blended at their stored width, without widening to eight bits: 10 and
            // 21 at wx = 16 of 32 give (160 + 336) / 32 = 15.
            const uint32_t top = (channel(a) * (n - wx) + channel(b) * wx) / n;
            const uint32_t bottom = (channel(c) * (n - wx) + channel(d) * wx) / n;
            out |= ((top * (n - wy) + bottom * wy) / n) << shift;
        }
        Store16(destination + 2 * i, out);
    }
}

// Per format: bytes in a pixel, then the width and shift of R, G, B and A within the pixel read as
// a little-endian word. {0, 0} marks an absent channel. ClearImage builds its fill value and write
// mask from these, so they must agree with the pixel structs above.
constexpr IntegerLayout kIntegerLayouts[] = {
    {kTexFormatAlpha8, 1, {0, 0}, {0, 0}, {0, 0}, {8, 0}},
    {kTexFormatARGB4444, 2, {4, 8}, {4, 4}, {4, 0}, {4, 12}},
    {kTexFormatRGB24, 3, {8, 0}, {8, 8}, {8, 16}, {0, 0}},
    {kTexFormatRGBA32, 4, {8, 0}, {8, 8}, {8, 16}, {8, 24}},
    {kTexFormatARGB32, 4, {8, 8}, {8, 16}, {8, 24}, {8, 0}},
    {kTexFormatRGB565, 2, {5, 11}, {6, 5}, {5, 0}, {0, 0}},
    {kTexFormatBGR24, 3, {8, 16}, {8, 8}, {8, 0}, {0, 0}},
    {kTexFormatRGBA4444, 2, {4, 12}, {4, 8}, {4, 4}, {4, 0}},
    {kTexFormatBGRA32, 4, {8, 16}, {8, 8}, {8, 0}, {8, 24}},
    {kTexFormatABGR32, 4, {8, 24}, {8, 16}, {8, 8}, {8, 0}},
};

void BuildHalfTables(BlitterHalfTables& tables)
{
    for (uint32_t half = 0; half < 65536; ++half)
        tables.halfToFloat[half] = HalfToFloat(uint16_t(half));
    // The index is the top nine bits of a float: sign, then exponent. Exponents 113-141 are normal
    // halves after rebiasing by 112; 1.0 has exponent 127, giving 15 << 10 = 0x3C00, and -1.0
    // gives 0xBC00. Other entries are 0; those exponents are the ones
    // EncodeHalfRoundedOutsideTable has branches for.
    for (uint32_t index = 0; index < 512; ++index)
    {
        const uint32_t exponent = index & 0xFF;
        const uint32_t sign = (index >> 8) << 15;
        tables.floatToHalfBase[index] =
            exponent >= 113 && exponent <= 141 ? uint16_t(((exponent - 112) << 10) | sign) : uint16_t(0);
    }
    // A separate set of tables for ScaleFloatRow, which encodes by truncation.
    InitializeHalfConversionTables(tables.truncating);
}
} // namespace

// Picks one or two stages for a format pair, and returns false when either format is unknown. With
// two stages the caller must set hubRow to a buffer of four bytes per pixel before calling Run, as
// ConvertRows does.
bool FindRowConverter(int32_t from, int32_t to, RowConverter& converter)
{
    // Clears a reused converter, so that a second stage from an earlier search cannot survive into
    // a one-stage result.
    converter = RowConverter();
    const IntegerRows* integerFrom = FindIntegerRows(from);
    const IntegerRows* integerTo = FindIntegerRows(to);
    const int32_t floatFrom = FloatLayoutIndex(from);
    const int32_t floatTo = FloatLayoutIndex(to);
    if ((integerFrom == nullptr && floatFrom < 0) || (integerTo == nullptr && floatTo < 0))
        return false;
    // Equal formats are copied byte for byte, so no value is decoded and encoded again.
    if (from == to)
    {
        for (const IntegerLayout& layout : kIntegerLayouts)
            if (layout.format == from)
                converter.first = FindCopyRow(layout.bytes);
        if (floatFrom >= 0)
            converter.first = FindCopyRow(kFloatLayouts[floatFrom].PixelBytes());
        return converter.first != nullptr;
    }
    // Staying in floating point keeps precision and values outside 0 to 1, which the eight-bit hub
    // would lose.
    if (floatFrom >= 0 && floatTo >= 0)
    {
        converter.first = kFloatPairs[size_t(floatFrom)][size_t(floatTo)];
        return true;
    }
    if (floatFrom >= 0)
    {
        // This first stage already produces ARGB32, so that destination needs nothing more; any
        // other integer format unpacks the hub row in a second stage.
        converter.first = kFloatToHub[size_t(floatFrom)];
        if (to != kTexFormatARGB32)
            converter.second = integerTo->fromHub;
        return true;
    }
    if (floatTo >= 0)
    {
        if (from == kTexFormatARGB32)
        {
            converter.first = kHubToFloat[size_t(floatTo)];
            return true;
        }
        converter.first = integerFrom->toHub;
        converter.second = kHubToFloat[size_t(floatTo)];
        return true;
    }
    if (from == kTexFormatARGB32)
    {
        converter.first = integerTo->fromHub;
        return true;
    }
    if (to == kTexFormatARGB32)
    {
        converter.first = integerFrom->toHub;
        return true;
    }
    // Reached with two different integer formats, neither of them ARGB32. A pair missing from the
    // list, such as Alpha8 to RGB24, falls through to the two stages below.
    for (const DirectPair& pair : kDirectPairs)
    {
        if (pair.from == from && pair.to == to)
        {
            converter.first = pair.row;
            return true;
        }
    }
    converter.first = integerFrom->toHub;
    converter.second = integerTo->fromHub;
    return true;
}

// Null for sizes other than 1-4 bytes; ScaleInteger then returns without touching the destination.
NearestRowScaler FindNearestRowScaler(int32_t bytesPerPixel)
{
    switch (bytesPerPixel)
    {
    case 1: return &NearestRow<1>;
    case 2: return &NearestRow<2>;
    case 3: return &NearestRow<3>;
    case 4: return &NearestRow<4>;
    default: return nullptr;
    }
}

// Chosen by format and not by size, because a two-byte pixel must be split at its own channel
// borders: RGB565 and the 4444 formats have equal size but different fields.
BilinearRowScaler FindBilinearRowScaler(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return &BilinearRow8<1>;
    case kTexFormatRGB24:
    case kTexFormatBGR24: return &BilinearRow8<3>;
    case kTexFormatARGB32:
    case kTexFormatRGBA32:
    case kTexFormatBGRA32:
    case kTexFormatABGR32: return &BilinearRow8x4;
    case kTexFormatRGB565: return &BilinearRowPacked16<5, 11, 5, 5, 6, 0, 5>;
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444: return &BilinearRowPacked16<4, 12, 4, 8, 4, 4, 4, 0, 4>;
    default: return nullptr;
    }
}

// Null doubles as the answer "not a float format", which IsFloatImageFormat relies on. The pointer
// refers to a constant table and stays valid for the whole run.
const FloatLayout* GetFloatLayout(int32_t format)
{
    const int32_t index = FloatLayoutIndex(format);
    return index < 0 ? nullptr : &kFloatLayouts[index];
}

const IntegerLayout* GetIntegerLayout(int32_t format)
{
    for (const IntegerLayout& layout : kIntegerLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

// Both rows and the destination share one layout, so channels are blended by position and their
// names do not matter. fractionY is already a fraction from 0 up to 1, unlike the 16-bit integer
// the integer scalers take, and results are not clamped.
void ScaleFloatRow(const FloatLayout& layout, const uint8_t* row0, const uint8_t* row1, uint8_t* destination,
                   int32_t count, int64_t start, int64_t step, float fractionY, int32_t sourceWidth)
{
    const BlitterHalfTables& tables = GetBlitterHalfTables();
    const int32_t pixelBytes = layout.PixelBytes();
    const auto read = [&](const uint8_t* row, int32_t pixel, int32_t channel) {
        const uint8_t* p = row + pixelBytes * pixel;
        return layout.half ? ReadValue<true>(tables, p, channel) : ReadValue<false>(tables, p, channel);
    };
    int64_t x = start;
    for (int32_t i = 0; i < count; ++i, x += step)
    {
        const int32_t i0 = int32_t(x >> 16);
        const int32_t i1 = RightOf(i0, sourceWidth);
        // Uses all 16 fraction bits where the integer scalers keep at most eight: x = 0x18000 is
        // column 1 with fx = 0.5.
        const float fx = float(x & 0xFFFF) * (1.0f / 65536.0f);
        uint8_t* q = destination + pixelBytes * i;
        for (int32_t c = 0; c < layout.channels; ++c)
        {
            const float value = (1.0f - fractionY) * ((1.0f - fx) * read(row0, i0, c) + fx * read(row0, i1, c)) +
                                fractionY * ((1.0f - fx) * read(row1, i0, c) + fx * read(row1, i1, c));
            if (layout.half)
                Store16(q + 2 * c, FloatToHalf(tables.truncating, value));
            else
                std::memcpy(q + 4 * c, &value, 4);
        }
    }
}

const BlitterHalfTables& GetBlitterHalfTables()
{
    // Static storage (no allocation), filled once by whichever thread gets here first.
    static BlitterHalfTables s_Tables;
    // The comma expression turns the void build call into an initialiser. A local static is
    // initialised once and other threads wait for it, so no caller gets partly filled tables.
    static const bool s_Built = (BuildHalfTables(s_Tables), true);
    (void)s_Built;
    return s_Tables;
}

// Valid only for exponents outside 113-141: inside that range the last rounding branch would
// compute a wrong shift.
uint16_t EncodeHalfRoundedOutsideTable(uint32_t floatBits)
{
    const uint32_t sign = (floatBits >> 16) & 0x8000;
    const uint32_t exponent = (floatBits >> 23) & 0xFF;
    const uint32_t mantissa = floatBits & 0x7FFFFF;
    // Infinity has a zero mantissa and becomes 0x7C00 plus its sign; a NaN keeps its top ten
    // mantissa bits.
    if (exponent == 255)
        return uint16_t(sign | 0x7C00 | (mantissa >> 13));
    if (exponent >= 142)
    {
        // Rounded; whatever no longer fits is infinity.
        const uint32_t half = ((exponent - 112) << 10) + ((mantissa + 4096) >> 13);
        // The rounded mantissa is added, not ORed, so a carry moves into the exponent. 65504 gives
        // 0x7BFF, the largest finite half, while 65520 carries to 0x7C00 and so becomes infinity.
        return uint16_t(sign | (half >= 0x7C00 ? 0x7C00 : half));
    }
    if (exponent >= 102)
    {
        // A subnormal half, rounded; the top one may round up into the smallest normal.
        const uint32_t shift = 126 - exponent;
        // ORing in 0x800000 restores the float's implicit leading bit, and adding half of the last
        // kept unit rounds ties up. 2^-24 has exponent 103 and shift 23, giving 1, the smallest
        // subnormal; 2^-25 is an exact tie and also gives 1.
        return uint16_t(sign | (((mantissa | 0x800000) + (1u << (shift - 1))) >> shift));
    }
    // Too small for a half: +0, the sign dropped.
    return 0;
}
} // namespace ImageBlitterRows
