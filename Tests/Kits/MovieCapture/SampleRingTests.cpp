// The listener's sound ring: blocks cut to the free space and dropped while full, and a mixer
// thread writing while the main thread takes, every float arriving once and in order.
#include "Kits/MovieCapture/SampleRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using Kits::MovieCapture::SampleRing;

TEST(SampleRing, ABlockBeyondTheFreeSpaceIsCutAndLaterOnesDroppedUntilTaken)
{
    std::vector<float> storage(8);
    SampleRing ring;
    ring.Reset(storage.data(), 8);
    const float first[5] = {1, 2, 3, 4, 5};
    const float second[5] = {6, 7, 8, 9, 10};
    const float third[2] = {11, 12};
    EXPECT_EQ(ring.Write(first, 5), 5u);
    EXPECT_EQ(ring.Write(second, 5), 3u);
    EXPECT_EQ(ring.Write(third, 2), 0u);
    float out[16] = {};
    ASSERT_EQ(ring.Take(out, 16), 8u);
    EXPECT_EQ(std::vector<float>(out, out + 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Emptied, the ring takes blocks again, wrapping round its end.
    EXPECT_EQ(ring.Write(third, 2), 2u);
    EXPECT_EQ(ring.Write(first, 5), 5u);
    ring.Discard();
    EXPECT_EQ(ring.Size(), 0u);
    EXPECT_EQ(ring.Write(second, 5), 5u);
    ASSERT_EQ(ring.Take(out, 3), 3u);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{6, 7, 8}));
    ASSERT_EQ(ring.Take(out, 16), 2u);
    EXPECT_EQ(std::vector<float>(out, out + 2), (std::vector<float>{9, 10}));

    SampleRing unbound;
    EXPECT_EQ(unbound.Write(first, 5), 0u);
    EXPECT_EQ(unbound.Take(out, 16), 0u);
}

// The mixer writes numbered floats in blocks; what the main thread takes is the written sequence
// with only whole tails of blocks missing (cut or dropped), never a float twice or out of order.
TEST(SampleRing, AMixerThreadAndTheMainThreadShareItWithoutLossOfOrder)
{
    constexpr uint32_t kCapacity = 96;
    constexpr int kBlocks = 20000;
    constexpr uint32_t kBlock = 32;
    std::vector<float> storage(kCapacity);
    SampleRing ring;
    ring.Reset(storage.data(), kCapacity);
    std::atomic<bool> done{false};
    std::vector<float> written;
    std::thread mixer([&] {
        std::vector<float> block(kBlock);
        float next = 1.0f;
        for (int b = 0; b < kBlocks; ++b)
        {
            for (float& value : block)
                value = next++;
            const uint32_t n = ring.Write(block.data(), kBlock);
            written.insert(written.end(), block.begin(), block.begin() + n);
        }
        done.store(true, std::memory_order_release);
    });
    std::vector<float> taken;
    float out[40];
    for (;;)
    {
        const bool finished = done.load(std::memory_order_acquire);
        const uint32_t n = ring.Take(out, 40);
        taken.insert(taken.end(), out, out + n);
        if (finished && n == 0)
            break;
    }
    mixer.join();
    EXPECT_EQ(taken, written);
}
} // namespace
