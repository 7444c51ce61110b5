/*
 * Checks Sha256 and HmacSha256 against known results, with Hex turning each digest into text so
 * that a mismatch prints readably.
 */
#include "Platform/Host/Digests/Sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
std::string Hex(const Mirel::Host::Sha256Digest& digest)
{
    std::string text;
    // Two digits and the terminating zero; 32 bytes make a text of 64 characters.
    char byte[3];
    for (uint8_t value : digest)
    {
        std::snprintf(byte, sizeof(byte), "%02x", value);
        text += byte;
    }
    return text;
}
}

// The published test vectors, including messages that straddle the padding boundary.
TEST(Sha256, MatchesPublishedVectors)
{
    struct Case { std::string message; const char* expected; };
    // The 56-byte message needs a second block: with the marker byte and the 8-byte length it
    // comes to 65 bytes, one more than a block holds.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Mirel::Host::Sha256(c.message.data(), c.message.size())), c.expected) << c.message.size();
}

TEST(Sha256, HmacMatchesPublishedVectors)
{
    // Four bytes, shorter than the 64-byte block, so HMAC pads the key with zeros; the 131-byte
    // key further down takes the other path.
    const std::string shortKey = "Jefe";
    const std::string message = "what do ya want for nothing?";
    EXPECT_EQ(Hex(Mirel::Host::HmacSha256(shortKey.data(), shortKey.size(), message.data(), message.size())),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");

    // A key longer than the block is hashed first.
    const std::string longKey(131, '\xaa');
    const std::string longMessage = "Test Using Larger Than Block-Size Key - Hash Key First";
    EXPECT_EQ(Hex(Mirel::Host::HmacSha256(longKey.data(), longKey.size(), longMessage.data(), longMessage.size())),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}
