/*
 * Hashes a byte range into two 64-bit halves, seeded by the values already in them. Hash128 sends
 * messages below 192 bytes to ShortHash, which works on four words with ShortMix and ShortEnd;
 * longer ones fill a twelve-word State that takes 96-byte blocks through Mix and the padded tail
 * through End. Constants, rotations and step order together define the result, so changing one
 * makes hashes differ from those computed before.
 */
#include "Runtime/Utilities/SpookyHash.h"

#include <bit>
#include <cstring>

namespace
{
// Start value for the state words that receive no seed.
constexpr uint64_t kConst = 0xDEADBEEFDEADBEEFull;
constexpr size_t kNumVars = 12;
constexpr size_t kBlockSize = kNumVars * 8;
constexpr size_t kBufferSize = 2 * kBlockSize;

inline uint64_t Rot(uint64_t x, int k)
{
    return std::rotl(x, k);
}

// Copied with memcpy because p may have any alignment. The bytes are read in the machine's own
// order, so the hash depends on that order.
inline uint64_t Load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

struct State
{
    uint64_t h[kNumVars];
};

// One 96-byte block into the long-message state.
inline void Mix(const uint8_t* data, State& st)
{
    uint64_t* s = st.h;
    // Word i: s[i] += data; s[i + 2] ^= s[i + 10]; s[i + 11] ^= s[i]; rotate s[i]; s[i + 11] += s[i + 1],
    // indices modulo 12.
    constexpr int kRot[kNumVars] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    for (size_t i = 0; i < kNumVars; ++i)
    {
        // For i = 0 the data enters s[0], s[2] takes s[10], and s[11] takes s[0] before its
        // rotation and then s[1]. Each later step relies on the words the earlier ones changed, so
        // the steps cannot be reordered.
        s[i] += Load64(data + 8 * i);
        s[(i + 2) % kNumVars] ^= s[(i + 10) % kNumVars];
        s[(i + 11) % kNumVars] ^= s[i];
        s[i] = Rot(s[i], kRot[i]);
        s[(i + 11) % kNumVars] += s[(i + 1) % kNumVars];
    }
}

inline void EndPartial(State& st)
{
    uint64_t* h = st.h;
    constexpr int kRot[kNumVars] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    // Step i: h[i + 11] += h[i + 1]; h[i + 2] ^= h[i + 11]; rotate h[i + 1], indices modulo 12.
    for (size_t i = 0; i < kNumVars; ++i)
    {
        h[(i + 11) % kNumVars] += h[(i + 1) % kNumVars];
        h[(i + 2) % kNumVars] ^= h[(i + 11) % kNumVars];
        h[(i + 1) % kNumVars] = Rot(h[(i + 1) % kNumVars], kRot[i]);
    }
}

inline void End(const uint8_t* data, State& st)
{
    for (size_t i = 0; i < kNumVars; ++i)
        st.h[i] += Load64(data + 8 * i);
    // No more input arrives, so three rounds spread the last block over the state before two of
    // its words are taken as the result.
    EndPartial(st);
    EndPartial(st);
    EndPartial(st);
}

// The words take turns: rotate one, add its neighbour, XOR the sum into another. Each step can be
// undone, so no two states merge into one.
inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot(h1, 36); h1 += h2; h3 ^= h1;
}

// XOR, rotate and add in turn, ending on h0 and h1, the two words ShortHash returns.
inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot(h0, 63); h1 += h0;
}

// Messages shorter than two blocks: a cheaper four-word state.
void ShortHash(const uint8_t* p, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    size_t remainder = length % 32;
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConst;
    uint64_t d = kConst;

    if (length > 15)
    {
        // Half of each 32-byte group enters before the mix and half after it. With length 50, one
        // group is taken and 18 bytes remain.
        for (const uint8_t* end = p + (length / 32) * 32; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        // Takes 16 more bytes, so that at most 15 are left, the highest case of the switch. The 18
        // above become 2.
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    // The length fills the top byte of d; below 192 it fits. It keeps apart messages that differ
    // only in trailing zero bytes, and the tail bytes below are shifted by 48 at most, beneath it.
    d += uint64_t(length) << 56;
    // Tail bytes 0 to 7 go to c and 8 to 14 to d. With 10 left, p[9] and p[8] enter d by falling
    // through, then the first eight enter c in one load.
    switch (remainder)
    {
    case 15: d += uint64_t(p[14]) << 48; [[fallthrough]];
    case 14: d += uint64_t(p[13]) << 40; [[fallthrough]];
    case 13: d += uint64_t(p[12]) << 32; [[fallthrough]];
    // Loads bytes 8 to 11 at once, so it must break: falling through would add them a second time.
    case 12: d += Load32(p + 8); c += Load64(p); break;
    case 11: d += uint64_t(p[10]) << 16; [[fallthrough]];
    case 10: d += uint64_t(p[9]) << 8; [[fallthrough]];
    case 9: d += uint64_t(p[8]); [[fallthrough]];
    case 8: c += Load64(p); break;
    case 7: c += uint64_t(p[6]) << 48; [[fallthrough]];
    case 6: c += uint64_t(p[5]) << 40; [[fallthrough]];
    case 5: c += uint64_t(p[4]) << 32; [[fallthrough]];
    case 4: c += Load32(p); break;
    case 3: c += uint64_t(p[2]) << 16; [[fallthrough]];
    case 2: c += uint64_t(p[1]) << 8; [[fallthrough]];
    case 1: c += uint64_t(p[0]); break;
    default: c += kConst; d += kConst; break;
    }
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}
}

void SpookyHash::Hash128(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (length < kBufferSize)
    {
        ShortHash(p, length, hash1, hash2);
        return;
    }

    State st;
    // Seeds and constant repeat in threes across the twelve words, so both seeds take part from
    // the first block.
    st.h[0] = st.h[3] = st.h[6] = st.h[9] = *hash1;
    st.h[1] = st.h[4] = st.h[7] = st.h[10] = *hash2;
    st.h[2] = st.h[5] = st.h[8] = st.h[11] = kConst;

    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, st);

    // The last partial block, zero-padded, with its length in the final byte.
    uint8_t last[kBlockSize] = {};
    // At most 95, so the final byte of the block is free for the count. A length that is a
    // multiple of 96 still ends with a block, all zero.
    const size_t remainder = length % kBlockSize;
    std::memcpy(last, p, remainder);
    last[kBlockSize - 1] = uint8_t(remainder);
    End(last, st);
    *hash1 = st.h[0];
    *hash2 = st.h[1];
}
