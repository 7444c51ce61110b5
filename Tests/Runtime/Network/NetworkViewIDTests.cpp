/*
 * Checks how network view ids are packed into a bit stream and shown as text, and how an allocator
 * tells which player owns an id. The stream tests write an id, compare the bits used with the
 * expected form and read it back, then give the reader truncated or hand-made bytes. The allocator
 * test hands out batches on a client and a server and asks for owners inside and outside them.
 */
#include "Platform/Net/BitStream.h"
#include "Runtime/Network/Multiplayer/NetworkViewID.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
using Mirel::Net::BitStream;

NetworkViewID Scene(uint32_t prefix, uint32_t id)
{
    return NetworkViewID{prefix, id, NetworkViewID::kScene};
}

NetworkViewID Allocated(uint32_t id)
{
    return NetworkViewID{0, id, NetworkViewID::kAllocated};
}

TEST(NetworkViewID, CompactFormsTakeTheirWidthAndReadBackEqual)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
    };
    // The values sit on the edges of the forms. Scene(15, 1023) needs 4 + 10 bits and fits into
    // 16, while prefix 16 or id 1024 moves to 32; Allocated(16383) needs 14 bits, and 16384 moves
    // to 32.
    const Case cases[] = {
        {Scene(15, 1023), 16}, {Scene(0, 1024), 32},      {Scene(16, 5), 32},       {Scene(32767, 16383), 32},
        {Allocated(16383), 16}, {Allocated(16384), 32}, {Allocated((1u << 29) - 1), 32}, {Allocated(0), 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id.ToString().c_str());
        BitStream stream;
        ASSERT_TRUE(NetworkViewID::Write(c.id, stream));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        NetworkViewID read;
        ASSERT_TRUE(NetworkViewID::Read(read, stream));
        EXPECT_EQ(read, c.id);
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
    // Beyond every form: nothing written.
    for (const NetworkViewID& id : {Allocated(1u << 29), Scene(0, 16384), Scene(32768, 1)})
    {
        BitStream stream;
        EXPECT_FALSE(NetworkViewID::Write(id, stream));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u);
    }
}

TEST(NetworkViewID, ShortStreamsFailAndTheReservedFormReadsEmpty)
{
    BitStream full;
    NetworkViewID::Write(Allocated(5), full);
    BitStream fifteen(full.GetData(), full.GetNumberOfBytesUsed(), 15);
    NetworkViewID read = Allocated(9);
    // One bit short of the 16-bit form: the read fails and also resets its output, so the 9 put in
    // above does not survive.
    EXPECT_FALSE(NetworkViewID::Read(read, fifteen));
    EXPECT_EQ(read, NetworkViewID{});

    // The first two bits are both set. With 64 bits at hand the read succeeds and gives an empty
    // scene id; with 40 it fails.
    const uint8_t reserved[8] = {0xC0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    BitStream wide(reserved, sizeof(reserved));
    ASSERT_TRUE(NetworkViewID::Read(read, wide));
    EXPECT_EQ(read.id, 0u);
    EXPECT_EQ(read.levelPrefix, 0u);
    EXPECT_EQ(read.type, NetworkViewID::kScene);
    BitStream forty(reserved, 5, 40);
    EXPECT_FALSE(NetworkViewID::Read(read, forty));

    // A 32-bit form cut after its first two bits.
    BitStream scene32;
    NetworkViewID::Write(Scene(0, 1024), scene32);
    BitStream cut(scene32.GetData(), 4, 20);
    EXPECT_FALSE(NetworkViewID::Read(read, cut));
}

TEST(NetworkViewID, TextForms)
{
    EXPECT_EQ(Scene(2, 7).ToString(), "SceneID: 7 Level Prefix: 2");
    EXPECT_EQ(Allocated(5).ToString(), "AllocatedID: 5");
    EXPECT_EQ(NetworkViewID{}.ToString(), "AllocatedID: 0");
    EXPECT_NE(Scene(2, 7), Scene(3, 7));
}

TEST(NetworkViewIDAllocator, OwnersOnClientAndServer)
{
    NetworkViewIDAllocator client;
    // With a batch size of 50, batch 2 covers ids 100 to 149, so id 120 belongs to player 4 and id
    // 10 falls to owner 0.
    client.Clear(50, 100, 0, 4);
    client.FeedAvailableBatchOnClient(2);
    EXPECT_EQ(client.FindOwner(Allocated(120)), 4);
    EXPECT_EQ(client.FindOwner(Allocated(10)), 0);
    EXPECT_EQ(client.FindOwner(Scene(1, 120)), 0);
    ASSERT_EQ(client.GetFreeRanges().size(), 1u);
    EXPECT_EQ(client.GetFreeRanges()[0].first, 100u);
    EXPECT_EQ(client.GetFreeRanges()[0].count, 50u);

    NetworkViewIDAllocator server;
    EXPECT_EQ(server.AllocateBatch(0), 0u);
    EXPECT_EQ(server.AllocateBatch(3), 1u);
    EXPECT_EQ(server.FindOwner(Allocated(75)), 3);
    // Id 160 lies in a batch that was not handed out, which the server reports as -1 and not as 0.
    EXPECT_EQ(server.FindOwner(Allocated(160)), -1);

    // A batch size of 0 (as a client init from the wire may carry) owns nothing and divides nothing.
    NetworkViewIDAllocator empty;
    empty.Clear(0, 100, 0, 1);
    EXPECT_EQ(empty.FindOwner(Allocated(7)), 0);
}
} // namespace
