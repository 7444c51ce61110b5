/*
 * Hashes four messages with ComputeSha1, writes each digest as lower-case hex and compares the
 * text with the known result.
 */
#include "Platform/Host/Digests/Sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The FIPS 180 examples, the empty message and the million-'a' message, which spans many blocks.
TEST(Sha1, MatchesFips180Vectors)
{
    struct Case { std::string message; const char* expected; };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
    {
        uint8_t digest[Mirel::Host::kSha1DigestSize];
        Mirel::Host::ComputeSha1(c.message.data(), c.message.size(), digest);
        std::string text;
        // Room for two digits and the terminating zero. The padding matters: the sixth byte for
        // "abc" is 0x06 and must print as 06, or the text would be shorter than 40 characters.
        char byte[3];
        for (uint8_t value : digest)
        {
            std::snprintf(byte, sizeof(byte), "%02x", value);
            text += byte;
        }
        EXPECT_EQ(text, c.expected) << c.message.size();
    }
}
