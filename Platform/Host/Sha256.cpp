/*
 * Computes SHA-256 digests and, on top of them, keyed HMAC digests. Sha256State gathers input into
 * 64-byte blocks and compresses each full one into m_Hash; Finish pads the last block through the
 * same Update path and reads the hash out. HMAC runs two such states in turn, feeding the inner
 * digest to the outer one.
 */
#include "Platform/Host/Sha256.h"

#include <algorithm>
#include <cstring>

namespace Mirel::Host
{
namespace
{

constexpr uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must lie between 1 and 31: at 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
constexpr uint32_t RotateRight(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }

// Good for one message: Finish feeds padding into the state, so it cannot be continued or finished
// again.
class Sha256State
{
public:
    void Update(const uint8_t* data, size_t size)
    {
        m_Length += size;
        while (size > 0)
        {
            // Takes no more than the block has room for. With 60 bytes held and 10 arriving, 4
            // complete the block and the other 6 start the next.
            const size_t take = std::min(size, sizeof(m_Block) - m_Used);
            std::memcpy(m_Block + m_Used, data, take);
            m_Used += take;
            data += take;
            size -= take;
            if (m_Used == sizeof(m_Block))
            {
                Compress();
                m_Used = 0;
            }
        }
    }

    Sha256Digest Finish()
    {
        // Read before padding, because Update counts the padding bytes into m_Length too.
        const uint64_t bitLength = static_cast<uint64_t>(m_Length) * 8;
        const uint8_t one = 0x80;
        Update(&one, 1);
        const uint8_t zero = 0;
        // Leaves exactly 8 bytes for the length. A 3-byte message gets 52 zeros; a 60-byte one
        // fills its block with 3 zeros, then needs 56 more in a second block.
        while (m_Used != 56)
            Update(&zero, 1);
        uint8_t lengthBytes[8];
        for (int i = 0; i < 8; ++i)
            lengthBytes[i] = static_cast<uint8_t>(bitLength >> (56 - 8 * i));
        // Brings the block to 64 bytes, which triggers the last Compress; m_Hash is final only
        // after this.
        Update(lengthBytes, 8);

        Sha256Digest digest;
        for (int i = 0; i < 8; ++i)
            for (int b = 0; b < 4; ++b)
                digest[static_cast<size_t>(i * 4 + b)] = static_cast<uint8_t>(m_Hash[i] >> (24 - 8 * b));
        return digest;
    }

private:
    void Compress()
    {
        uint32_t w[64];
        // Assembles big-endian words byte by byte, so the result does not depend on the host's
        // byte order.
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t(m_Block[i * 4]) << 24) | (uint32_t(m_Block[i * 4 + 1]) << 16) |
                   (uint32_t(m_Block[i * 4 + 2]) << 8) | uint32_t(m_Block[i * 4 + 3]);
        for (int i = 16; i < 64; ++i)
        {
            const uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = m_Hash[0], b = m_Hash[1], c = m_Hash[2], d = m_Hash[3];
        uint32_t e = m_Hash[4], f = m_Hash[5], g = m_Hash[6], h = m_Hash[7];
        for (int i = 0; i < 64; ++i)
        {
            const uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
            const uint32_t choose = (e & f) ^ (~e & g);
            const uint32_t t1 = h + s1 + choose + kRoundConstants[i] + w[i];
            const uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const uint32_t t2 = s0 + majority;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the previous hash, not replacing it, chains each block to those before it.
        m_Hash[0] += a;
        m_Hash[1] += b;
        m_Hash[2] += c;
        m_Hash[3] += d;
        m_Hash[4] += e;
        m_Hash[5] += f;
        m_Hash[6] += g;
        m_Hash[7] += h;
    }

    uint32_t m_Hash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t m_Block[64] = {};
    size_t m_Used = 0;
    size_t m_Length = 0;
};

} // namespace

Sha256Digest Sha256(const void* data, size_t size)
{
    Sha256State state;
    state.Update(static_cast<const uint8_t*>(data), size);
    return state.Finish();
}

Sha256Digest HmacSha256(const void* key, size_t keySize, const void* message, size_t messageSize)
{
    // The zero fill pads short keys. A 64-byte key is used as it is, while one of 65 bytes is
    // replaced by its 32-byte digest followed by 32 zeros.
    uint8_t block[64] = {};
    if (keySize > sizeof(block))
    {
        const Sha256Digest keyDigest = Sha256(key, keySize);
        std::memcpy(block, keyDigest.data(), keyDigest.size());
    }
    else if (keySize > 0)
    {
        std::memcpy(block, key, keySize);
    }

    uint8_t pad[64];
    for (size_t i = 0; i < sizeof(pad); ++i)
        pad[i] = block[i] ^ 0x36;
    Sha256State inner;
    inner.Update(pad, sizeof(pad));
    inner.Update(static_cast<const uint8_t*>(message), messageSize);
    const Sha256Digest innerDigest = inner.Finish();

    // Built from block again, not from pad, which already carries the inner mask.
    for (size_t i = 0; i < sizeof(pad); ++i)
        pad[i] = block[i] ^ 0x5c;
    Sha256State outer;
    outer.Update(pad, sizeof(pad));
    outer.Update(innerDigest.data(), innerDigest.size());
    return outer.Finish();
}

} // namespace Mirel::Host
