// ByteCompressor.Compress and Decompress, managed arrays in and out, on 1 MiB of replay-like bytes:
// lines of text between runs of binary records whose fields change a little from record to record.
// The reference is liblzf's lzf_compress and lzf_decompress on the same bytes into buffers made
// beforehand (it is told the exact size to decompress to). "input_bytes" and "ours_bytes" and
// "liblzf_bytes" report the sizes.
#include "Benchmarks/BenchmarkCompare.h"
#include "Game/Utilities/ByteCompressor.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Tests/Game/Persistence/SaveModelTestRuntime.h"

#include <benchmark/benchmark.h>

#include <lzf.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::ByteCompressor;
using SR::Ref;

constexpr size_t kInputBytes = size_t(1) << 20;

// A stretch of log-like text, then a run of 16-byte records of one object: its id and flags stay,
// its time steps on, its position moves a little, as a recorded track's keys do.
std::vector<uint8_t> ReplayLikeBytes()
{
    static const char* const kWords[] = {"Vehicle", "Wheel", "Deck", "Cable", "position", "rotation", "active"};
    std::mt19937 random(17);
    std::vector<uint8_t> bytes;
    uint16_t object = 0;
    while (bytes.size() < kInputBytes)
    {
        std::string line;
        for (int word = 0; word < 8; ++word)
            line += std::string(kWords[random() % 7]) + std::to_string(random() % 200) + ' ';
        bytes.insert(bytes.end(), line.begin(), line.end());
        uint16_t record[8] = {++object, 0x0101, 0, 0, 0, 0, 0x3C00, 0x3C00};
        const int records = 20 + int(random() % 60);
        for (int i = 0; i < records; ++i)
        {
            record[2] = static_cast<uint16_t>(i);
            if (random() % 4 == 0)
                record[3 + random() % 3] += static_cast<uint16_t>(random() % 8);
            const uint8_t* raw = reinterpret_cast<const uint8_t*>(record);
            bytes.insert(bytes.end(), raw, raw + sizeof(record));
        }
    }
    bytes.resize(kInputBytes);
    return bytes;
}

struct Fixture
{
    std::vector<uint8_t> input;
    Ref<ByteCompressor::ByteArray> managedInput;
    Ref<ByteCompressor::ByteArray> compressed;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> restored;
    size_t referenceBytes = 0;
};

Fixture& GetFixture()
{
    static Fixture* fixture = [] {
        save_model_test::StartSaveModelRuntime();
        auto* made = new Fixture;
        made->input = ReplayLikeBytes();
        // The fixture lives outside the collector's heap: each managed object it holds gets its
        // handle before the next allocation.
        made->managedInput = ByteCompressor::ByteArray::New(int32_t(made->input.size()));
        SR::RuntimeApiGCHandleNew(made->managedInput.Get(), true);
        std::memcpy(made->managedInput->Data(), made->input.data(), made->input.size());
        made->compressed = ByteCompressor::Compress(made->managedInput);
        SR::RuntimeApiGCHandleNew(made->compressed.Get(), true);
        made->scratch.resize(made->input.size() * 2);
        made->restored.resize(made->input.size());
        made->referenceBytes = lzf_compress(made->input.data(), unsigned(made->input.size()), made->scratch.data(),
                                            unsigned(made->scratch.size()));
        return made;
    }();
    return *fixture;
}

void ReportSizes(benchmark::State& state, const Fixture& fixture)
{
    state.counters["input_bytes"] = double(fixture.input.size());
    state.counters["ours_bytes"] = double(fixture.compressed->GetLength());
    state.counters["liblzf_bytes"] = double(fixture.referenceBytes);
}

void BM_Compress(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    CompareWithReference(
        state,
        {.ours = "ours", .reference = "liblzf", .unitsPerRound = double(kInputBytes),
         .unit = BenchmarkUnit::kGigabytesPerSecond},
        [&] { benchmark::DoNotOptimize(ByteCompressor::Compress(fixture.managedInput).Get()); },
        [&] {
            benchmark::DoNotOptimize(lzf_compress(fixture.input.data(), unsigned(fixture.input.size()),
                                                  fixture.scratch.data(), unsigned(fixture.scratch.size())));
        });
    ReportSizes(state, fixture);
}
BENCHMARK(BM_Compress)->Unit(benchmark::kMillisecond);

void BM_Decompress(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    // liblzf reads our bytes: both sides decode the same stream.
    CompareWithReference(
        state,
        {.ours = "ours", .reference = "liblzf", .unitsPerRound = double(kInputBytes),
         .unit = BenchmarkUnit::kGigabytesPerSecond},
        [&] { benchmark::DoNotOptimize(ByteCompressor::Decompress(fixture.compressed).Get()); },
        [&] {
            benchmark::DoNotOptimize(lzf_decompress(fixture.compressed->Data(),
                                                    unsigned(fixture.compressed->GetLength()),
                                                    fixture.restored.data(), unsigned(fixture.restored.size())));
        });
    ReportSizes(state, fixture);
    if (Ref<ByteCompressor::ByteArray> back = ByteCompressor::Decompress(fixture.compressed);
        back->GetLength() != int32_t(fixture.input.size()) ||
        std::memcmp(back->Data(), fixture.input.data(), fixture.input.size()) != 0)
        state.SkipWithError("the bytes did not come back");
}
BENCHMARK(BM_Decompress)->Unit(benchmark::kMillisecond);
} // namespace
