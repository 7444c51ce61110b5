// Fixed-size reads through the block reader against plain memcpy of the same bytes from one
// contiguous buffer. Both sides read 64 KiB as 4-byte values in one run; "ratio" = ours / memcpy.
// The reader crosses a block boundary every block size bytes, so small blocks show the slow path.
#include "Runtime/Serialize/BlockCacheReader.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr size_t kBytes = 64 * 1024;
constexpr size_t kValues = kBytes / sizeof(uint32_t);

void FixedSizeReads(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const size_t blockSize = size_t(state.range(0));
    std::vector<uint8_t> bytes(kBytes);
    for (size_t i = 0; i < kBytes; ++i)
        bytes[i] = uint8_t(i * 31);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < kBytes; at += blockSize)
        blocks.push_back(bytes.data() + at);
    MemoryCacherReadBlocks source(blocks.data(), kBytes, blockSize);

    double oursSeconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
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
        const Clock::time_point middle = Clock::now();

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
        const Clock::time_point end = Clock::now();
        oursSeconds += std::chrono::duration<double>(middle - start).count();
        referenceSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double reads = double(state.iterations()) * double(kValues);
    state.counters["ours_ns"] = oursSeconds * 1e9 / reads;
    state.counters["memcpy_ns"] = referenceSeconds * 1e9 / reads;
    state.counters["ratio"] = referenceSeconds > 0 ? oursSeconds / referenceSeconds : 0;
}
}

BENCHMARK(FixedSizeReads)->Arg(256)->Arg(7168);
