#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Utilities/Hash.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace
{
// The published verification procedure of these hash families: keys {}, {0}, {0, 1}, ... of up
// to 255 bytes, each hashed with seed 256 - length; the results, concatenated little-endian, are
// hashed with seed 0 and the first four bytes of that give the value.
template <size_t HashBytes, class Hash>
uint32_t VerificationValue(Hash hash)
{
    uint8_t key[256];
    std::vector<uint8_t> hashes(HashBytes * 256);
    for (int i = 0; i < 256; ++i)
    {
        key[i] = uint8_t(i);
        hash(key, size_t(i), uint64_t(256 - i), &hashes[size_t(i) * HashBytes]);
    }
    uint8_t final[HashBytes];
    hash(hashes.data(), hashes.size(), 0, final);
    return uint32_t(final[0]) | uint32_t(final[1]) << 8 | uint32_t(final[2]) << 16 | uint32_t(final[3]) << 24;
}
}

TEST(Hash, CRC32MatchesTheStandardValueAndZlib)
{
    const char* check = "123456789";
    EXPECT_EQ(CRC32Finish(CRC32Update(CRC32Init(), check, 9)), 0xCBF43926u);
    EXPECT_EQ(CRC32Finish(CRC32Update(CRC32Init(), nullptr, 0)), 0u);

    std::vector<uint8_t> data(4099);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 131 + (i >> 7));
    // Every length through the sliced loop and its tail, from every alignment.
    for (size_t offset = 0; offset < 8; ++offset)
    {
        for (size_t length : {0, 1, 7, 8, 9, 63, 64, 65, 79, 80, 127, 128, 200, 4091})
        {
            const uLong expected = crc32(0L, data.data() + offset, uInt(length));
            EXPECT_EQ(CRC32Finish(CRC32Update(CRC32Init(), data.data() + offset, length)), uint32_t(expected))
                << "offset " << offset << " length " << length;
        }
    }

    // Updating piece by piece gives the whole-buffer value.
    uint32_t crc = CRC32Init();
    crc = CRC32Update(crc, data.data(), 1000);
    crc = CRC32Update(crc, data.data() + 1000, 3);
    crc = CRC32Update(crc, data.data() + 1003, data.size() - 1003);
    EXPECT_EQ(CRC32Finish(crc), uint32_t(crc32(0L, data.data(), uInt(data.size()))));
}

TEST(Hash, HashString32)
{
    EXPECT_EQ(HashString32("abc"), 0x02062503u);
    EXPECT_EQ(HashString32(""), 0x5902879Eu);
    // Bytes above 0x7F enter sign-extended, so they differ from their unsigned reading.
    EXPECT_NE(HashString32("\xE9"), HashString32("\x69"));
}

TEST(Hash, MurmurHashMatchesTheVerificationValues)
{
    EXPECT_EQ(VerificationValue<8>([](const void* data, size_t length, uint64_t seed, uint8_t* out) {
                  const uint64_t h = MurmurHash64A(data, length, seed);
                  std::memcpy(out, &h, 8);
              }),
              0x1F0D3804u);
    EXPECT_EQ(VerificationValue<4>([](const void* data, size_t length, uint64_t seed, uint8_t* out) {
                  const uint32_t h = MurmurHash2A(data, length, uint32_t(seed));
                  std::memcpy(out, &h, 4);
              }),
              0x7FBD4396u);
}

TEST(Hash, SpookyHash128MatchesTheVerificationValue)
{
    EXPECT_EQ(VerificationValue<16>([](const void* data, size_t length, uint64_t seed, uint8_t* out) {
                  uint64_t h1 = seed;
                  uint64_t h2 = seed;
                  SpookyHash::Hash128(data, length, &h1, &h2);
                  std::memcpy(out, &h1, 8);
                  std::memcpy(out + 8, &h2, 8);
              }),
              0x893CFCBEu);
}

TEST(Hash, SpookyHashChainsFields)
{
    // A content hash chained field by field equals the explicit seed-passing calls.
    const uint64_t resource = 0x1122334455667788ull;
    const uint32_t setting = 7;
    const uint8_t flag = 1;
    Hash128 chained;
    HashInto(chained, &resource, sizeof(resource));
    HashInto(chained, &setting, sizeof(setting));
    HashInto(chained, &flag, sizeof(flag));

    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(&resource, sizeof(resource), &h1, &h2);
    SpookyHash::Hash128(&setting, sizeof(setting), &h1, &h2);
    SpookyHash::Hash128(&flag, sizeof(flag), &h1, &h2);
    EXPECT_EQ(chained.u64[0], h1);
    EXPECT_EQ(chained.u64[1], h2);
}

TEST(Hash, Hash128IsStoredAsItsSixteenBytesInEveryTransferKind)
{
    Hash128 hash;
    hash.u64[0] = 0x0706050403020100ull;
    hash.u64[1] = 0x0F0E0D0C0B0A0908ull;
    EXPECT_STREQ(Hash128ToString(hash).c_str(), "000102030405060708090a0b0c0d0e0f");
    EXPECT_STREQ(Hash128ToString(Hash128()).c_str(), "00000000000000000000000000000000");

    TypeTree tree;
    BuildTypeTree(hash, "Hash128", tree, kNoTransferOptions);
    ASSERT_EQ(tree.GetNodeCount(), 17u);
    for (size_t i = 0; i < 16; ++i)
    {
        const TypeTreeIterator node(&tree, i + 1);
        EXPECT_STREQ(node.GetType(), "UInt8");
        EXPECT_EQ(std::string(node.GetName()), "bytes[" + std::to_string(i) + "]");
        EXPECT_EQ(tree.GetByteOffset(node), int32_t(i));
    }

    dynamic_array<uint8_t> data;
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer write(kNoTransferOptions);
        write.Begin(sink);
        write.TransferRoot(hash, "Hash128");
        ASSERT_TRUE(write.Finish());
    }
    ASSERT_EQ(data.size(), 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(data[i], uint8_t(i));

    // Single bytes read the same in either byte order, and through the stored tree.
    Hash128 plain, swapped, converted;
    {
        MemoryCacheReader reader(data);
        BinaryReadTransfer read;
        read.Init(reader, 0, data.size());
        read.TransferRoot(plain, "Hash128");
    }
    {
        MemoryCacheReader reader(data);
        SwappedBinaryReadTransfer read;
        read.Init(reader, 0, data.size());
        read.TransferRoot(swapped, "Hash128");
    }
    {
        MemoryCacheReader reader(data);
        TypeTreeConvertingRead read;
        read.Init(reader, 0, data.size(), tree.Root());
        read.TransferRoot(converted, "Hash128");
    }
    EXPECT_EQ(plain, hash);
    EXPECT_EQ(swapped, hash);
    EXPECT_EQ(converted, hash);
}

