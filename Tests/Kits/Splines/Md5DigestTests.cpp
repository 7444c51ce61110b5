#include "Kits/Splines/Tools/Md5Digest.h"
#include "Platform/Host/Digests/Md5.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/Text/ManagedEncoding.h"
#include "Tests/Kits/Splines/SplineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The kit's MD5 against the RFC 1321 vectors and the host's digest, in all three forms.
namespace spline_test
{
namespace
{
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;
using ByteArray = SR::ManagedArray<uint8_t>;

using Md5Digests = SplineTest;

Ref<ByteArray> Md5Bytes(const std::string& text)
{
    Ref<ByteArray> bytes = ByteArray::New(int32_t(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*bytes)[int32_t(i)] = uint8_t(text[i]);
    return bytes;
}

std::string Md5HexOf(const uint8_t* digest, bool upper)
{
    std::string text;
    char pair[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x", digest[i]);
        text += pair;
    }
    return text;
}

Ref<System::String> Md5Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

TEST_F(Md5Digests, MatchTheRfcVectorsAndTheHostDigestAcrossBlockEdges)
{
    struct Case
    {
        std::string input;
        const char* rfc;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'x'), nullptr},
        {std::string(56, 'x'), nullptr},
        {std::string(63, 'x'), nullptr},
        {std::string(64, 'x'), nullptr},
        {std::string(65, 'x'), nullptr},
        {std::string(1000, 'q'), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input.size());
        uint8_t oracle[16];
        Mirel::Host::ComputeMd5(c.input.data(), c.input.size(), oracle);
        const std::string lower = Md5HexOf(oracle, false), upper = Md5HexOf(oracle, true);
        if (c.rfc != nullptr)
        {
            EXPECT_EQ(lower, c.rfc);
        }
        const Ref<ByteArray> digest = Md5Digest::Hash(Md5Bytes(c.input));
        ASSERT_EQ(digest->GetLength(), 16);
        EXPECT_EQ(Md5HexOf(digest->Data(), false), lower);
        EXPECT_EQ(Md5Digest::HashToText(Md5Bytes(c.input))->ToUTF8(), upper);
        EXPECT_EQ(Md5Digest::HashToText(Md5Text(c.input))->ToUTF8(), upper);
        EXPECT_EQ(Md5TextHelper::Md5Hex(Md5Text(c.input))->ToUTF8(), lower);
    }
}

TEST_F(Md5Digests, PiecesOfAnySizeDigestAsOneRun)
{
    std::string input;
    for (int i = 0; i < 300; ++i)
        input += char('a' + i % 26);
    const Ref<ByteArray> bytes = Md5Bytes(input);
    const std::string whole = Md5HexOf(Md5Digest::Hash(bytes)->Data(), false);
    const int pieces[][6] = {{1, 62, 1, 64, 100, 72}, {63, 2, 127, 0, 65, 43}, {0, 0, 300, 0, 0, 0}};
    for (const auto& sizes : pieces)
    {
        Ref<Md5HashAlgorithm> md5(SR::New<Md5HashAlgorithm>());
        EXPECT_EQ(md5->hashSizeValue, 128);
        int32_t at = 0;
        for (int size : sizes)
        {
            md5->HashCore(bytes, at, size);
            at += size;
        }
        ASSERT_EQ(at, 300);
        EXPECT_EQ(md5->totalLength, 300);
        EXPECT_EQ(Md5HexOf(md5->HashFinal()->Data(), false), whole);
        EXPECT_EQ(Md5HexOf(md5->hashValue->Data(), false), whole);
    }
    // Initialize starts over.
    Ref<Md5HashAlgorithm> md5(SR::New<Md5HashAlgorithm>());
    md5->HashCore(bytes, 0, 10);
    md5->Initialize();
    EXPECT_EQ(Md5HexOf(md5->ComputeHash(Md5Bytes(""))->Data(), false), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(Md5Digests, TextFormsUseUtf8AndRefuseMissingArguments)
{
    const std::string accented = "\xC3\xA9t\xC3\xA9";
    uint8_t oracle[16];
    Mirel::Host::ComputeMd5(accented.data(), accented.size(), oracle);
    EXPECT_EQ(Md5TextHelper::Md5Hex(Md5Text(accented))->ToUTF8(), Md5HexOf(oracle, false));
    Ref<System::Text::Encoding> utf16 = System::Text::Encoding::get_Unicode();
    const Ref<ByteArray> wide = utf16->GetBytes(Md5Text("ab"));
    EXPECT_EQ(Md5Digest::HashToText(Md5Text("ab"), utf16)->ToUTF8(), Md5Digest::HashToText(wide)->ToUTF8());

    EXPECT_THROW(Md5Digest::Hash(Ref<ByteArray>()), SR::ManagedException);
    EXPECT_THROW(Md5Digest::Hash(Ref<System::String>()), SR::ManagedException);
    EXPECT_THROW(Md5Digest::HashToText(Md5Text("a"), Ref<System::Text::Encoding>()), SR::ManagedException);
    EXPECT_THROW(Md5TextHelper::Md5Hex(Ref<System::String>()), SR::ManagedException);
    Ref<Md5HashAlgorithm> md5(SR::New<Md5HashAlgorithm>());
    EXPECT_THROW(md5->HashCore(Md5Bytes("abc"), 2, 2), SR::ManagedException);
}

} // namespace
} // namespace spline_test
