/*
 * Checks how a StreamedResource is stored, read back, described as a type tree and compared. Write
 * and Read run one resource through the binary transfers over in-memory buffers, while the Append
 * helpers spell out stored bytes separately, so an error shared by writing and reading still
 * shows. The tree tests build a TypeTree from the same type, and one edits that tree to describe a
 * different stored layout before reading bytes by it.
 */
#include "Runtime/Serialize/StreamedResource.h"

#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace streamed_resource_tests
{
namespace
{
using Bytes = std::vector<uint8_t>;

StreamedResource MakeResource(const char* source, uint64_t offset, uint64_t size)
{
    StreamedResource resource;
    resource.m_Source = source;
    resource.m_Offset = offset;
    resource.m_Size = size;
    return resource;
}

Bytes Write(StreamedResource& resource)
{
    // The buffer outlives the sink and the transfer, which both end with the inner block before
    // the bytes are copied out.
    dynamic_array<uint8_t> data;
    {
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer transfer;
        transfer.Begin(sink);
        transfer.Transfer(resource, "m_StreamData");
        EXPECT_TRUE(transfer.Finish());
    }
    return Bytes(data.begin(), data.end());
}

// kSwap picks the reader that reverses byte order. A corrupted read fails the test, yet the
// resource is still returned to the caller.
template <bool kSwap>
StreamedResource Read(const Bytes& bytes)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    StreamedBinaryRead<kSwap> transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, bytes.size());
    StreamedResource resource;
    transfer.Transfer(resource, "m_StreamData");
    EXPECT_FALSE(transfer.IsCorrupted());
    return resource;
}

// Little-endian 8-byte value, or big-endian when swapped.
void Append64(Bytes& bytes, uint64_t value, bool bigEndian = false)
{
    // Shifting keeps the result independent of the machine's byte order. For i = 0 the
    // little-endian form emits the lowest byte, and the big-endian form shifts by 56 and emits the
    // highest.
    for (int i = 0; i < 8; ++i)
        bytes.push_back(uint8_t(value >> (8 * (bigEndian ? 7 - i : i))));
}
void Append32(Bytes& bytes, uint32_t value, bool bigEndian = false)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * (bigEndian ? 3 - i : i))));
}
} // namespace

TEST(StreamedResource, StoredFormIsLengthBytesPaddingOffsetAndSize)
{
    StreamedResource resource = MakeResource("abcde", 0x0102030405060708ull, 0x1122334455667788ull);
    Bytes expected;
    Append32(expected, 5);
    // The length of 5 leaves out the padding: 4 + 5 bytes end at 9, so three zeros bring the
    // offset to byte 12. The whole form takes 12 + 8 + 8 = 28 bytes.
    expected.insert(expected.end(), {'a', 'b', 'c', 'd', 'e', 0, 0, 0});
    Append64(expected, 0x0102030405060708ull);
    Append64(expected, 0x1122334455667788ull);
    EXPECT_EQ(Write(resource), expected);
    EXPECT_EQ(Read<false>(expected), resource);
}

TEST(StreamedResource, SwappedReadSwapsBothSixtyFourBitValues)
{
    Bytes bigEndian;
    Append32(bigEndian, 4, true);
    // Four characters already end on a multiple of four, so no padding follows, and text keeps its
    // order in either byte order.
    bigEndian.insert(bigEndian.end(), {'r', 'e', 's', 'S'});
    Append64(bigEndian, 4096, true);
    Append64(bigEndian, 0xA0B0C0D0E0F00010ull, true);
    EXPECT_EQ(Read<true>(bigEndian), MakeResource("resS", 4096, 0xA0B0C0D0E0F00010ull));
}

TEST(StreamedResource, TypeTreeNamesItsThreeFields)
{
    TypeTree tree;
    StreamedResource resource;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions);
    build.Transfer(resource, "m_StreamData");
    std::string dump;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        char line[128];
        // A size of -1 marks a node whose stored length varies: the string, its array and
        // therefore the whole resource.
        std::snprintf(line, sizeof(line), "%d %s %s %d\n", int(it.GetNode().m_Depth), it.GetType(), it.GetName(),
                      it.GetNode().m_ByteSize);
        dump += line;
    }
    EXPECT_EQ(dump, "0 StreamedResource m_StreamData -1\n"
                    "1 string m_Source -1\n"
                    "2 Array Array -1\n"
                    "3 int size 4\n"
                    "3 char data 1\n"
                    "1 UInt64 m_Offset 8\n"
                    "1 UInt64 m_Size 8\n");
}

TEST(StreamedResource, ConvertingReadAcceptsAnOffsetStoredAsInt)
{
    RegisterPrimitiveConversions();
    // The stored layout: the same fields, the offset a 32-bit int.
    StreamedResource current;
    TypeTree tree;
    {
        TypeTreeBuildTransfer build(tree, kNoTransferOptions);
        build.TransferRoot(current, "StreamedResource");
    }
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        if (std::string(it.GetName()) == "m_Offset")
        {
            // Type and size change together, so the tree describes a 4-byte int where the current
            // field is a UInt64 of 8 bytes.
            tree.SetType(it, "int");
            tree.EditNode(it).m_ByteSize = 4;
        }
    }
    Bytes bytes;
    // The bytes follow the edited tree: 4 for the length, 4 for the padded text, 4 for the offset
    // and 8 for the size. Taking 8 bytes for the offset would run into the size.
    Append32(bytes, 2);
    bytes.insert(bytes.end(), {'o', 'k', 0, 0});
    Append32(bytes, 77);
    Append64(bytes, 9);
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());

    MemoryCacheReader source(data);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, data.size(), tree.Root());
    StreamedResource resource;
    read.TransferRoot(resource, "StreamedResource");
    EXPECT_FALSE(read.IsCorrupted());
    EXPECT_EQ(resource, MakeResource("ok", 77, 9));
}

TEST(StreamedResource, EqualOnlyWhenAllThreeFieldsAre)
{
    const StreamedResource base = MakeResource("a.resS", 16, 32);
    struct Case { StreamedResource other; bool equal; };
    // Each unequal case differs from base in a single field, so a comparison that left out a field
    // would fail here.
    const Case cases[] = {
        {MakeResource("a.resS", 16, 32), true},
        {MakeResource("a.resS", 16, 33), false},
        {MakeResource("a.resS", 17, 32), false},
        {MakeResource("b.resS", 16, 32), false},
        {MakeResource("", 16, 32), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(base == c.other, c.equal) << c.other.m_Source.c_str() << " " << c.other.m_Offset << " " << c.other.m_Size;
}
} // namespace streamed_resource_tests
