/*
 * Computes CRC-32, a string hash and two Murmur hashes over raw bytes. CRC32Update chooses between
 * a table loop and a carry-less multiplication path that gives the same result, so successive
 * pieces of a message may take different paths. The folded path reduces its input to 16 bytes and
 * hands these and the remaining tail to the table loop. Tables and folding constants are computed
 * at compile time.
 */
#include "Runtime/Utilities/Hash.h"

#include <array>
#include <cstring>
#include <immintrin.h>

namespace
{
// Eight tables for slicing by eight bytes: table k advances a byte through k further zero bytes.
using CRCTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 must be complete before the second loop, which looks up arbitrary entries of it. Entry
// 128 shows the bitwise step: seven shifts bring it to 1, and the eighth yields 0xEDB88320.
constexpr CRCTables MakeCRCTables()
{
    CRCTables tables{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
    {
        for (size_t k = 1; k < 8; ++k)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    }
    return tables;
}

constexpr CRCTables kCRCTables = MakeCRCTables();

template <class T>
T LoadUnaligned(const uint8_t* p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}
}

namespace
{
uint32_t CRC32UpdateTable(uint32_t crc, const uint8_t* p, size_t count)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the sliced loop reads words little-endian");
    while (count >= 8)
    {
        const uint32_t low = LoadUnaligned<uint32_t>(p) ^ crc;
        const uint32_t high = LoadUnaligned<uint32_t>(p + 4);
        // The first byte of the eight has seven more after it and so uses table 7, while the last
        // uses table 0. The incoming crc overlaps only the first four bytes, hence the XOR into
        // low alone.
        crc = kCRCTables[7][low & 0xFF] ^ kCRCTables[6][(low >> 8) & 0xFF] ^ kCRCTables[5][(low >> 16) & 0xFF] ^
              kCRCTables[4][low >> 24] ^ kCRCTables[3][high & 0xFF] ^ kCRCTables[2][(high >> 8) & 0xFF] ^
              kCRCTables[1][(high >> 16) & 0xFF] ^ kCRCTables[0][high >> 24];
        p += 8;
        count -= 8;
    }
    while (count-- != 0)
        crc = kCRCTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

// x^n mod P, bit-reflected and shifted left by one: the multipliers that move a 64-bit half of
// the running remainder n - 64 bits further along the message.
constexpr uint64_t FoldConstant(int n)
{
    // For n = 32, r ends as 0x04C11DB7, which reflects to 0xEDB88320 and is returned as
    // 0x1DB710640. The final shift makes up for the product of two reflected 64-bit values having
    // only 127 bits. The result can need 33 bits, so the type is 64-bit.
    uint64_t r = 1;
    for (int i = 0; i < n; ++i)
    {
        r <<= 1;
        if (r & 0x100000000ull)
            r ^= 0x104C11DB7ull;
    }
    uint64_t reflected = 0;
    for (int i = 0; i < 32; ++i)
        reflected |= ((r >> i) & 1) << (31 - i);
    return reflected << 1;
}

// In reflected order the low half of a register holds the earlier bytes, so it has to move 64 bits
// further than the high half: 544 against 480 across four lanes, 160 against 96 across one.
constexpr uint64_t kFold512Low = FoldConstant(4 * 128 + 32);
constexpr uint64_t kFold512High = FoldConstant(4 * 128 - 32);
constexpr uint64_t kFold128Low = FoldConstant(128 + 32);
constexpr uint64_t kFold128High = FoldConstant(128 - 32);
static_assert(kFold512Low == 0x154442BD4ull && kFold128High == 0xCCAA009Eull);

// Selector 0x00 multiplies the two low halves and 0x11 the two high halves, so constants must hold
// the Low value in its low half. The target attribute enables these instructions for this function
// alone, so callers must check the processor first.
__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i value, __m128i constants, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(value, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(value, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// Carry-less multiplication folds the message, four 16-byte lanes at a time, into one 16-byte
// value with the same remainder; the table finishes that value and the tail. count >= 64.
__attribute__((target("pclmul,sse2"))) uint32_t CRC32UpdateFolded(uint32_t crc, const uint8_t* p, size_t count)
{
    auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    // XORing the running crc into the first four bytes is the same step the table loop makes with
    // low ^ crc.
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x1 = load(p + 16);
    __m128i x2 = load(p + 32);
    __m128i x3 = load(p + 48);
    p += 64;
    count -= 64;

    const __m128i fold512 = _mm_set_epi64x(int64_t(kFold512High), int64_t(kFold512Low));
    while (count >= 64)
    {
        // Each lane moves 64 bytes ahead, onto the same lane of the next block, so the four do not
        // depend on each other.
        x0 = Fold(x0, fold512, load(p));
        x1 = Fold(x1, fold512, load(p + 16));
        x2 = Fold(x2, fold512, load(p + 32));
        x3 = Fold(x3, fold512, load(p + 48));
        p += 64;
        count -= 64;
    }

    const __m128i fold128 = _mm_set_epi64x(int64_t(kFold128High), int64_t(kFold128Low));
    // The lanes are merged in message order, because each fold moves the value exactly 16 bytes
    // ahead.
    __m128i x = Fold(x0, fold128, x1);
    x = Fold(x, fold128, x2);
    x = Fold(x, fold128, x3);
    while (count >= 16)
    {
        x = Fold(x, fold128, load(p));
        p += 16;
        count -= 16;
    }

    alignas(16) uint8_t folded[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
    // The inner call starts from 0 because the incoming crc is already part of x0. For 100 bytes,
    // 64 load the lanes, two single folds take 32, and the last 4 go through the table here.
    return CRC32UpdateTable(CRC32UpdateTable(0, folded, sizeof(folded)), p, count);
}

bool HasCarrylessMultiply()
{
    static const bool supported = [] {
        // Initialises the processor data explicitly, so the query also works during static
        // initialisation.
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    }();
    return supported;
}
}

uint32_t CRC32Update(uint32_t crc, const void* bytes, size_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // The folded path loads 64 bytes before it looks at count again, so shorter input must use the
    // table. A count of 0 returns crc unchanged.
    if (count >= 64 && HasCarrylessMultiply())
        return CRC32UpdateFolded(crc, p, count);
    return CRC32UpdateTable(crc, p, count);
}

uint32_t HashString32(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const char* p = text; *p != 0; ++p)
    {
        // Sign extension makes byte 0xE9 enter as 0xFFFFFFE9, so text with bytes above 0x7F hashes
        // differently from plain FNV-1a. Going through signed char keeps this independent of
        // whether char is signed.
        const uint32_t b = uint32_t(int32_t(static_cast<signed char>(*p)));
        h = (h ^ b) * 16777619u;
    }
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}

// Blocks are loaded in host byte order. A 12-byte input, such as three 32-bit coordinates, is one
// 8-byte block followed by a 4-byte tail.
uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed)
{
    constexpr uint64_t m = 0xC6A4A7935BD1E995ull;
    constexpr int r = 47;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t h = seed ^ (uint64_t(length) * m);

    for (const uint8_t* end = p + (length & ~size_t(7)); p != end; p += 8)
    {
        uint64_t k = LoadUnaligned<uint64_t>(p);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const size_t tail = length & 7;
    if (tail != 0)
    {
        // Places tail byte i at bit 8 * i, so exactly the tail bytes are read and nothing beyond
        // the buffer.
        for (size_t i = tail; i-- > 0;)
            h ^= uint64_t(p[i]) << (8 * i);
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

namespace
{
constexpr uint32_t kMurmur2M = 0x5BD1E995u;

inline void Murmur2Mix(uint32_t& h, uint32_t k)
{
    k *= kMurmur2M;
    k ^= k >> 24;
    k *= kMurmur2M;
    h *= kMurmur2M;
    h ^= k;
}
}

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The length enters the hash as the 32-bit value the algorithm was published with.
    const uint32_t l = uint32_t(length);
    uint32_t h = seed;
    for (const uint8_t* end = p + (length & ~size_t(3)); p != end; p += 4)
        Murmur2Mix(h, LoadUnaligned<uint32_t>(p));

    uint32_t t = 0;
    switch (length & 3)
    {
    case 3:
        t ^= uint32_t(p[2]) << 16;
        [[fallthrough]];
    case 2:
        t ^= uint32_t(p[1]) << 8;
        [[fallthrough]];
    case 1:
        t ^= p[0];
        break;
    default:
        break;
    }
    // The tail is mixed in even when it is empty. Mixing the length next separates inputs that
    // differ only in trailing zeros: the bytes 61 and 61 00 both give t = 0x61, but lengths 1 and
    // 2.
    Murmur2Mix(h, t);
    Murmur2Mix(h, l);
    h ^= h >> 13;
    h *= kMurmur2M;
    h ^= h >> 15;
    return h;
}
