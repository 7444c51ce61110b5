#include "Runtime/Serialize/BlobBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace blob_builder_tests
{
namespace
{
constexpr int32_t kThisPlayer = -2;
constexpr int32_t kNarrowTarget = 9;

// One value and one pointer to a value: the smallest structure with both kinds of member.
struct ValueAndPointer
{
    int32_t m_Value;
    const int32_t* m_Target;

    static BlobLayout GetBlobLayout(size_t pointerSize)
    {
        return pointerSize == 8 ? BlobLayout{16, 8} : BlobLayout{8, 4};
    }
    void WriteBlob(BlobBuilder& builder) const
    {
        builder.Transfer(m_Value);
        builder.TransferPointer(m_Target);
    }
};

// A structure whose pointer target itself holds a pointer.
struct ListNode
{
    int32_t m_Id;
    const ListNode* m_Next;

    void WriteBlob(BlobBuilder& builder) const
    {
        builder.Transfer(m_Id);
        builder.TransferPointer(m_Next);
    }
};

// Two targets of different alignment, so the second one starts after padding.
struct ByteAndDouble
{
    const uint8_t* m_Byte;
    const double* m_Double;

    void WriteBlob(BlobBuilder& builder) const
    {
        builder.TransferPointer(m_Byte);
        builder.TransferPointer(m_Double);
    }
};

template <class T>
std::vector<uint8_t> Build(const T& root, TransferOptions options, int32_t targetPlatform)
{
    dynamic_array<uint8_t> data;
    BlobBuilder builder(data, options, targetPlatform);
    builder.TransferStructure(root);
    EXPECT_EQ(builder.GetDepth(), 0u);
    return std::vector<uint8_t>(data.begin(), data.end());
}

template <class T>
T ReadAt(const uint8_t* bytes, size_t position)
{
    T value;
    std::memcpy(&value, bytes + position, sizeof(T));
    return value;
}

// Follows an 8-byte relative pointer stored at `position`; 0 for a null pointer.
size_t FollowPointer(const uint8_t* bytes, size_t position)
{
    const int64_t offset = ReadAt<int64_t>(bytes, position);
    return offset == 0 ? 0 : size_t(int64_t(position) + offset);
}
}

TEST(BlobBuilder, PointerWidthFollowsTheTargetPlatform)
{
    struct Case
    {
        int32_t target;
        size_t pointerSize;
    };
    const Case cases[] = {{-2, 8}, {19, 8}, {24, 8}, {25, 8}, {-1, 4}, {0, 4}, {9, 4}, {20, 4}};
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> data;
        BlobBuilder builder(data, kNoTransferOptions, c.target);
        EXPECT_EQ(builder.GetPointerSize(), c.pointerSize) << c.target;
        EXPECT_TRUE(builder.GetAllocateNext());
        EXPECT_FALSE(builder.GetSwapEndian());
    }
}

TEST(BlobBuilder, WritesValueAndPointerForEachPointerWidth)
{
    const int32_t target = 0x11223344;
    const ValueAndPointer root{7, &target};
    struct Case
    {
        int32_t platform;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // Value at 0, padding to 8, the pointer at 8 holding 8, the pointee at 16.
        {kThisPlayer, {7, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}},
        // Value at 0, the pointer at 4 holding 4, the pointee at 8.
        {kNarrowTarget, {7, 0, 0, 0, 4, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(root, kNoTransferOptions, c.platform), c.expected) << c.platform;
}

TEST(BlobBuilder, NullPointerStoresZeroAndAppendsNothing)
{
    const ValueAndPointer root{7, nullptr};
    struct Case
    {
        int32_t platform;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {kThisPlayer, {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {kNarrowTarget, {7, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(root, kNoTransferOptions, c.platform), c.expected) << c.platform;

    dynamic_array<uint8_t> data;
    BlobBuilder builder(data, kNoTransferOptions, kThisPlayer);
    builder.TransferStructure(root);
    // The null pointer leaves the next structure without a block of its own to push.
    EXPECT_FALSE(builder.GetAllocateNext());
}

TEST(BlobBuilder, SwappedOptionReversesValuesAndOffsets)
{
    const int32_t target = 0x11223344;
    const ValueAndPointer root{7, &target};
    const std::vector<uint8_t> expected = {0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(Build(root, kSwapEndianess, kThisPlayer), expected);

    const std::vector<uint8_t> narrow = {0, 0, 0, 7, 0, 0, 0, 4, 0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(Build(root, kSwapEndianess, kNarrowTarget), narrow);
}

TEST(BlobBuilder, SwapsArraysElementByElement)
{
    dynamic_array<uint8_t> data;
    BlobBuilder builder(data, kSwapEndianess, kThisPlayer);
    const uint16_t values[2] = {0x0102, 0x0304};
    builder.Push(sizeof(values), values, alignof(uint16_t));
    builder.Transfer(values);
    builder.Pop();
    const std::vector<uint8_t> expected = {1, 2, 3, 4};
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected);
}

TEST(BlobBuilder, PadsTargetsToTheirAlignmentWithZeroes)
{
    const uint8_t byte = 0xAB;
    const double value = 1.5;
    const ByteAndDouble root{&byte, &value};
    const std::vector<uint8_t> bytes = Build(root, kNoTransferOptions, kThisPlayer);

    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(ReadAt<int64_t>(bytes.data(), 0), 16);  // the byte at 16
    EXPECT_EQ(ReadAt<int64_t>(bytes.data(), 8), 16);  // the double at 24, after padding
    EXPECT_EQ(bytes[16], 0xAB);
    for (size_t i = 17; i < 24; ++i)
        EXPECT_EQ(bytes[i], 0u) << i;
    EXPECT_EQ(ReadAt<double>(bytes.data(), 24), 1.5);
}

TEST(BlobBuilder, PositionsCountInTheWholeArray)
{
    // The array already holds three bytes: the root block starts at the next multiple of 8 and
    // every offset stays relative to its own pointer.
    dynamic_array<uint8_t> data;
    for (uint8_t b : {0xEE, 0xEE, 0xEE})
        data.push_back(b);
    const int32_t target = 5;
    const ValueAndPointer root{9, &target};
    BlobBuilder builder(data, kNoTransferOptions, kThisPlayer);
    builder.TransferStructure(root);

    ASSERT_EQ(data.size(), 28u);
    EXPECT_EQ(data[3], 0u);
    EXPECT_EQ(ReadAt<int32_t>(data.data(), 8), 9);
    EXPECT_EQ(ReadAt<int64_t>(data.data(), 16), 8);
    EXPECT_EQ(ReadAt<int32_t>(data.data(), 24), 5);
}

TEST(BlobBuilder, NestedPointersAreUsableInPlaceAfterCopying)
{
    const ListNode third{30, nullptr};
    const ListNode second{20, &third};
    const ListNode first{10, &second};

    dynamic_array<uint8_t> data;
    {
        BlobBuilder builder(data, kNoTransferOptions, kThisPlayer);
        builder.TransferStructure(first);
    }
    ASSERT_EQ(data.size(), 48u);
    EXPECT_EQ(ReadAt<int64_t>(data.data(), 8), 8);
    EXPECT_EQ(ReadAt<int64_t>(data.data(), 24), 8);
    EXPECT_EQ(ReadAt<int64_t>(data.data(), 40), 0);

    // Moved to 16-byte-aligned storage at another address, the offsets still lead from node to node.
    alignas(16) uint8_t copy[16 + 48] = {};
    uint8_t* moved = copy + 16;
    std::memcpy(moved, data.data(), data.size());
    data.clear();

    std::vector<int32_t> ids;
    size_t node = 0;
    for (;;)
    {
        ids.push_back(ReadAt<int32_t>(moved, node));
        const size_t next = FollowPointer(moved, node + 8);
        if (next == 0)
            break;
        node = next;
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{10, 20, 30}));
}

TEST(BlobBuilder, DeepChainsCrossRecordChunks)
{
    // Deeper than one chunk of block records, so open records must survive later pushes.
    constexpr size_t kCount = 300;
    std::vector<ListNode> nodes(kCount);
    for (size_t i = 0; i < kCount; ++i)
        nodes[i] = ListNode{int32_t(i), i + 1 < kCount ? &nodes[i + 1] : nullptr};

    const std::vector<uint8_t> bytes = Build(nodes[0], kNoTransferOptions, kThisPlayer);
    ASSERT_EQ(bytes.size(), kCount * 16);

    size_t node = 0;
    for (size_t i = 0; i < kCount; ++i)
    {
        EXPECT_EQ(ReadAt<int32_t>(bytes.data(), node), int32_t(i));
        node = FollowPointer(bytes.data(), node + 8);
    }
    EXPECT_EQ(node, 0u);
}
} // namespace blob_builder_tests
