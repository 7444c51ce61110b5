// Fixed-size reads through the block reader against plain memcpy of the same bytes from one
// contiguous buffer. Both sides read 64 KiB as 4-byte values in one run; "ratio" = ours / memcpy.
// The reader crosses a block boundary every block size bytes, so small blocks show the slow path.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Serialize/Caches/BlockCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacherReadBlocks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kBytes = 64 * 1024;
constexpr size_t kValues = kBytes / sizeof(uint32_t);

void FixedSizeReads(benchmark::State& state)
{
    const size_t blockSize = size_t(state.range(0));
    std::vector<uint8_t> bytes(kBytes);
    for (size_t i = 0; i < kBytes; ++i)
        bytes[i] = uint8_t(i * 31);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < kBytes; at += blockSize)
        blocks.push_back(bytes.data() + at);
    MemoryCacherReadBlocks source(blocks.data(), kBytes, blockSize);

    CompareWithReference(
        state, {.reference = "memcpy", .unitsPerRound = kValues},
        [&] {
            BlockCacheReader reader;
            reader.Init(source, 0, kBytes);
            uint32_t sum = 0;
            for (size_t i = 0; i < kValues; ++i)
            {
                uint32_t value;
                reader.ReadValue(value);
                sum += value;
            }
            reader.End();
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            const uint8_t* cursor = bytes.data();
            uint32_t referenceSum = 0;
            for (size_t i = 0; i < kValues; ++i)
            {
                uint32_t value;
                std::memcpy(&value, cursor, sizeof(value));
                benchmark::DoNotOptimize(cursor);
                cursor += sizeof(value);
                referenceSum += value;
            }
            benchmark::DoNotOptimize(referenceSum);
        });
}
}

BENCHMARK(FixedSizeReads)->Arg(256)->Arg(7168);
