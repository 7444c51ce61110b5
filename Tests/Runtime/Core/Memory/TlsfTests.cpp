/*
 * Runs a Tlsf heap inside ordinary vector memory and checks both the pointers it returns and the
 * layout it leaves behind. The fixture creates the heap in its own storage; tests reach the heap
 * with `->` and the fixture's layout helpers with `.`. Most tests end by freeing what they took
 * and expecting one free block again, which shows that splits were merged back. The last test
 * drives random operations and compares the results with a map of the blocks that should be live.
 */
#include "Runtime/Core/Memory/Tlsf.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace
{
// A pool in plain test memory, 16-byte aligned like the system heap's blocks.
class TlsfPool
{
public:
    // Rounds up to whole 16-byte chunks and adds a spare: 100 bytes give 115 / 16 + 1 = 8 chunks,
    // or 128 bytes.
    explicit TlsfPool(size_t bytes) : m_Memory((bytes + 15) / 16 + 1)
    {
        // The heap is told the exact byte count, not the rounded one, so tests can probe the
        // minimum to the byte. The result is null when the size is refused.
        m_Tlsf = Tlsf::Create(m_Memory.data(), bytes);
    }

    Tlsf* operator->() const { return m_Tlsf; }
    Tlsf* Get() const { return m_Tlsf; }

    // Blocks of the pool in address order: {size, used}.
    std::vector<std::pair<size_t, bool>> Blocks() const
    {
        std::vector<std::pair<size_t, bool>> blocks;
        // The lambda captures nothing; the vector reaches it through the user pointer.
        auto collect = [](void*, size_t size, bool used, void* user) {
            static_cast<std::vector<std::pair<size_t, bool>>*>(user)->emplace_back(size, used);
        };
        EXPECT_TRUE(m_Tlsf->WalkPool(collect, &blocks));
        return blocks;
    }

    // The size of the single free block of an empty pool.
    size_t WholeFreeSize() const
    {
        // Also called just for its expectations, with the result dropped. These don't stop the
        // test, so the empty case is handled before blocks[0] is read.
        const auto blocks = Blocks();
        EXPECT_EQ(blocks.size(), 1u);
        EXPECT_FALSE(blocks.empty() || blocks[0].second);
        return blocks.empty() ? 0 : blocks[0].first;
    }

private:
    struct alignas(16) Chunk
    {
        unsigned char bytes[16];
    };
    std::vector<Chunk> m_Memory;
    Tlsf* m_Tlsf = nullptr;
};
}

TEST(Tlsf, CreateRefusesBlocksBelowTheMinimum)
{
    const size_t minimum = Tlsf::MinimumPoolSize();
    EXPECT_EQ(TlsfPool(minimum - 1).Get(), nullptr);

    TlsfPool pool(minimum);
    ASSERT_NE(pool.Get(), nullptr);
    EXPECT_TRUE(pool->CheckIntegrity());
    // The smallest pool still holds one smallest block.
    void* p = pool->Allocate(16, Tlsf::kMinimumBlockSize);
    ASSERT_NE(p, nullptr);
    // The first block took all the room, so even one byte must fail.
    EXPECT_EQ(pool->Allocate(16, 1), nullptr);
    pool->Free(p);
    EXPECT_TRUE(pool->CheckIntegrity());

    alignas(16) static unsigned char small[64];
    EXPECT_EQ(Tlsf::Create(small, sizeof(small)), nullptr);
    EXPECT_EQ(Tlsf::Create(nullptr, 1 << 20), nullptr);
}

TEST(Tlsf, AllocationsAreAlignedAndAtLeastTheRequestedSize)
{
    TlsfPool pool(256 * 1024);
    const size_t alignments[] = {1, 8, 16, 32, 64, 256, 4096};
    const size_t sizes[] = {0, 1, 15, 16, 17, 100, 511, 512, 513, 5000};
    std::vector<void*> blocks;
    for (size_t alignment : alignments)
    {
        for (size_t size : sizes)
        {
            void* p = pool->Allocate(alignment, size);
            ASSERT_NE(p, nullptr) << "alignment " << alignment << " size " << size;
            // Requests for 1 or 8 are still held to kAlignment.
            const size_t effective = alignment < Tlsf::kAlignment ? Tlsf::kAlignment : alignment;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % effective, 0u) << alignment;
            EXPECT_GE(Tlsf::GetUsableSize(p), size);
            EXPECT_EQ(Tlsf::GetUsableSize(p) % Tlsf::kAlignment, 0u);
            blocks.push_back(p);
        }
    }
    EXPECT_TRUE(pool->CheckIntegrity());
    for (void* p : blocks)
        pool->Free(p);
    EXPECT_TRUE(pool->CheckIntegrity());
    pool.WholeFreeSize();
}

TEST(Tlsf, FreedNeighboursMergeInEveryOrder)
{
    // Three adjacent blocks between two used ones, freed in every order, end as one free block.
    const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& order : orders)
    {
        TlsfPool pool(64 * 1024);
        const size_t whole = pool.WholeFreeSize();
        void* before = pool->Allocate(16, 100);
        void* blocks[3];
        for (void*& p : blocks)
            p = pool->Allocate(16, 1000);
        void* after = pool->Allocate(16, 100);
        for (int index : order)
        {
            pool->Free(blocks[index]);
            EXPECT_TRUE(pool->CheckIntegrity());
        }
        const auto layout = pool.Blocks();
        // Expected order: before, the merged block, after, then the untouched rest. The checks
        // below index into this, so a wrong count has to stop the test.
        ASSERT_EQ(layout.size(), 4u);
        // Each 1000-byte request is rounded up to 1008. Merging three blocks also turns the two
        // overheads between them into usable space: 3024 bytes plus two overheads.
        EXPECT_EQ(layout[1], std::make_pair(3 * 1008 + 2 * Tlsf::kBlockOverhead, false));
        EXPECT_TRUE(layout[0].second && layout[2].second && !layout[3].second);

        pool->Free(before);
        pool->Free(after);
        EXPECT_EQ(pool.WholeFreeSize(), whole);
    }
}

TEST(Tlsf, AllocateReturnsNullWhenNothingFits)
{
    TlsfPool pool(64 * 1024);
    const size_t whole = pool.WholeFreeSize();
    EXPECT_EQ(pool->Allocate(16, whole + 1), nullptr);
    // Rounding this size up by adding 15 would wrap around to 14, so a heap that skipped the range
    // check could return a tiny block.
    EXPECT_EQ(pool->Allocate(16, SIZE_MAX), nullptr);
    EXPECT_EQ(pool->Allocate(size_t(1) << 40, 16), nullptr);

    // Same-size blocks fill the pool until less than one more block is left.
    std::vector<void*> blocks;
    while (void* p = pool->Allocate(16, 1008))
        blocks.push_back(p);
    EXPECT_GT((blocks.size() + 1) * (1008 + Tlsf::kBlockOverhead), whole);
    EXPECT_TRUE(pool->CheckIntegrity());
    for (void* p : blocks)
        pool->Free(p);
    EXPECT_EQ(pool.WholeFreeSize(), whole);
}

TEST(Tlsf, ReallocateGrowsInPlaceWhenTheNextBlockIsFree)
{
    TlsfPool pool(64 * 1024);
    void* a = pool->Allocate(16, 100);
    void* b = pool->Allocate(16, 100);
    void* c = pool->Allocate(16, 100);
    FillPattern(a, 100, 1);
    FillPattern(b, 100, 2);

    // b's neighbour c is used: growing a moves it; the contents travel with it.
    void* moved = pool->Reallocate(a, 16, 200);
    // Block a is followed by b, which is in use, so it can't extend. Only the 100 bytes written
    // before the move have a known pattern.
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_TRUE(HasPattern(moved, 100, 1));

    // Once c is free, b grows over it in place, and shrinks in place.
    pool->Free(c);
    // Each 100-byte request occupies 112, so b and c offer 224 bytes plus the overhead between
    // them, just enough for 220 rounded up to 224.
    EXPECT_EQ(pool->Reallocate(b, 16, 220), b);
    EXPECT_GE(Tlsf::GetUsableSize(b), 220u);
    EXPECT_EQ(pool->Reallocate(b, 16, 40), b);
    EXPECT_EQ(Tlsf::GetUsableSize(b), 48u);
    EXPECT_TRUE(HasPattern(b, 40, 2));
    EXPECT_TRUE(pool->CheckIntegrity());

    // A stricter alignment than the block has moves it.
    void* aligned = pool->Reallocate(b, 4096, 40);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
    EXPECT_TRUE(HasPattern(aligned, 40, 2));

    // Too big for the pool: null, and the block is untouched.
    EXPECT_EQ(pool->Reallocate(moved, 16, 1 << 20), nullptr);
    EXPECT_TRUE(HasPattern(moved, 100, 1));

    pool->Free(moved);
    // Size 0 acts as a free and returns null; the single free block expected below proves that the
    // memory came back.
    EXPECT_EQ(pool->Reallocate(aligned, 16, 0), nullptr);
    EXPECT_TRUE(pool->CheckIntegrity());
    pool.WholeFreeSize();
}

TEST(Tlsf, IntegrityCheckFindsAnOverrun)
{
    TlsfPool pool(64 * 1024);
    // 64 is already a multiple of 16, so no padding follows the data and the first byte past it
    // belongs to the next tag. A 100-byte block would have 12 spare bytes to absorb the overrun.
    void* a = pool->Allocate(16, 64);
    void* b = pool->Allocate(16, 64);
    ASSERT_TRUE(pool->CheckIntegrity());
    // Writing past the end of a clobbers b's boundary tag.
    std::memset(static_cast<char*>(a) + 64, 0x5A, 8);
    EXPECT_FALSE(pool->CheckIntegrity());
    (void)b;
}

// Random allocate / free / reallocate against a shadow model of the live blocks: no two blocks
// overlap, contents survive every reallocation, the structure stays intact, and freeing everything
// gives back the whole pool.
TEST(Tlsf, RandomOperationsMatchAShadowModel)
{
    TlsfPool pool(512 * 1024);
    const size_t whole = pool.WholeFreeSize();

    struct Live
    {
        size_t size;
        // Regenerates the block's expected contents, so no copy of the bytes is kept.
        unsigned seed;
    };
    // Ordered by address, so only the two nearest entries need checking for overlap.
    std::map<uintptr_t, Live> live;
    std::mt19937 random(12345);
    unsigned nextSeed = 1;

    // Must run before the new block is entered in the map, or the block would collide with itself.
    // A live entry at the same address counts as the one before and is caught.
    auto overlapsNeighbours = [&](uintptr_t address, size_t size) {
        auto after = live.upper_bound(address);
        if (after != live.end() && address + size > after->first)
            return true;
        if (after != live.begin())
        {
            auto before = std::prev(after);
            if (before->first + Tlsf::GetUsableSize(reinterpret_cast<void*>(before->first)) > address)
                return true;
        }
        return false;
    };
    auto randomSize = [&]() -> size_t {
        switch (random() % 4)
        {
        case 0: return random() % 64;
        case 1: return random() % 1024;
        case 2: return random() % 8192;
        default: return random() % 40000;
        }
    };
    const size_t alignments[] = {16, 16, 16, 32, 64, 512};

    for (int step = 0; step < 20000; ++step)
    {
        // 0 to 4 allocate, 5 to 7 free, 8 and 9 reallocate. An empty map forces an allocation,
        // which also keeps the modulo by live.size() from dividing by zero.
        const unsigned op = random() % 10;
        if (op < 5 || live.empty())
        {
            const size_t size = randomSize();
            const size_t alignment = alignments[random() % 6];
            void* p = pool->Allocate(alignment, size);
            // A full pool is a normal outcome here; the step is skipped.
            if (p == nullptr)
                continue;
            const uintptr_t address = reinterpret_cast<uintptr_t>(p);
            ASSERT_EQ(address % alignment, 0u);
            ASSERT_GE(Tlsf::GetUsableSize(p), size);
            ASSERT_FALSE(overlapsNeighbours(address, Tlsf::GetUsableSize(p)));
            FillPattern(p, size, nextSeed);
            live[address] = {size, nextSeed++};
        }
        else
        {
            auto it = std::next(live.begin(), long(random() % live.size()));
            void* p = reinterpret_cast<void*>(it->first);
            // Copied, because the map entry is erased before the values are last used.
            const Live block = it->second;
            ASSERT_TRUE(HasPattern(p, block.size, block.seed));
            if (op < 8)
            {
                pool->Free(p);
                live.erase(it);
            }
            else
            {
                // The 1 keeps the size above zero: a zero-size reallocation frees the block and
                // returns null, which would look like a failure below.
                const size_t size = randomSize() + 1;
                void* q = pool->Reallocate(p, 16, size);
                if (q == nullptr)
                {
                    // After a failed reallocation the old block is still live, so its entry stays
                    // in the map.
                    ASSERT_TRUE(HasPattern(p, block.size, block.seed));
                    continue;
                }
                // Erased before the overlap check: a block resized in place would otherwise clash
                // with its own old entry.
                live.erase(it);
                // Only the shorter length survives: 100 to 60 checks 60 bytes, 100 to 300 checks
                // 100.
                const size_t kept = size < block.size ? size : block.size;
                ASSERT_TRUE(HasPattern(q, kept, block.seed));
                const uintptr_t address = reinterpret_cast<uintptr_t>(q);
                ASSERT_FALSE(overlapsNeighbours(address, Tlsf::GetUsableSize(q)));
                FillPattern(q, size, nextSeed);
                live[address] = {size, nextSeed++};
            }
        }
        if (step % 997 == 0)
        {
            ASSERT_TRUE(pool->CheckIntegrity()) << "step " << step;
        }
    }

    ASSERT_TRUE(pool->CheckIntegrity());
    for (const auto& [address, block] : live)
    {
        ASSERT_TRUE(HasPattern(reinterpret_cast<void*>(address), block.size, block.seed));
        pool->Free(reinterpret_cast<void*>(address));
    }
    EXPECT_TRUE(pool->CheckIntegrity());
    EXPECT_EQ(pool.WholeFreeSize(), whole);
}
