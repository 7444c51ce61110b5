// CRC-32 against zlib's crc32 on the same buffers, and the engine's string hash against a plain
// FNV-1a loop and the standard library's string hash, on short identifier-like names.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Utilities/Hash.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// A xorshift generator with a fixed start value, so each run hashes the same bytes. The start must
// not be zero, because shifts and XORs would keep it zero for good.
std::vector<uint8_t> MakeBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 2463534242u;
    for (uint8_t& b : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state);
    }
    return bytes;
}

// The engine's side goes through its start, update and finish steps, while zlib does the same in
// one call that begins from 0.
void CRC32_VersusZlib(benchmark::State& state)
{
    const std::vector<uint8_t> data = MakeBytes(size_t(state.range(0)));
    CompareWithReference(
        state,
        {.unitsPerRound = double(data.size()), .unit = BenchmarkUnit::kGigabytesPerSecond, .roundsPerIteration = 16},
        [&] { benchmark::DoNotOptimize(CRC32Finish(CRC32Update(CRC32Init(), data.data(), data.size()))); },
        [&] { benchmark::DoNotOptimize(crc32(0L, data.data(), uInt(data.size()))); });
}

// Names like input axes and properties: 4 to 28 characters.
std::vector<std::string> MakeNames()
{
    std::vector<std::string> names;
    const char* stems[] = {"Horizontal", "Vertical", "Fire1", "Jump", "Mouse ScrollWheel", "_MainTex", "Submit"};
    // Every third name is a bare stem, so the list has repeats: 21 gives "Horizontal", while 7
    // gives "Horizontal_7".
    for (int i = 0; i < 512; ++i)
        names.push_back(std::string(stems[i % 7]) + (i % 3 == 0 ? "" : "_" + std::to_string(i)));
    return names;
}

// Terminating zeros are not counted, so the throughput covers only the characters hashed.
size_t TotalLength(const std::vector<std::string>& names)
{
    size_t total = 0;
    for (const std::string& name : names)
        total += name.size();
    return total;
}

// The XOR comes before the multiplication, which is what makes this the 1a variant. The cast keeps
// bytes above 0x7F from being sign-extended, and an empty string returns the start value.
uint32_t PlainFNV1a(const char* text)
{
    uint32_t h = 0x811C9DC5u;
    for (const char* p = text; *p != 0; ++p)
        h = (h ^ uint8_t(*p)) * 16777619u;
    return h;
}

void HashString32_VersusPlainLoop(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    CompareWithReference(
        state,
        {.unitsPerRound = double(TotalLength(names)),
         .unit = BenchmarkUnit::kGigabytesPerSecond,
         .roundsPerIteration = 16},
        [&] {
            for (const std::string& name : names)
                benchmark::DoNotOptimize(HashString32(name.c_str()));
        },
        [&] {
            for (const std::string& name : names)
                benchmark::DoNotOptimize(PlainFNV1a(name.c_str()));
        });
}

void HashString32_VersusStdHash(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    const std::hash<std::string_view> hasher;
    CompareWithReference(
        state,
        {.unitsPerRound = double(TotalLength(names)),
         .unit = BenchmarkUnit::kGigabytesPerSecond,
         .roundsPerIteration = 16},
        [&] {
            for (const std::string& name : names)
                benchmark::DoNotOptimize(HashString32(name.c_str()));
        },
        [&] {
            // The view is built from the bare pointer, so this side also has to find the length,
            // just as HashString32 is given no length.
            for (const std::string& name : names)
                benchmark::DoNotOptimize(hasher(std::string_view(name.c_str())));
        });
}
}

// Sizes are 64 bytes, 4 KiB and 1 MiB.
BENCHMARK(CRC32_VersusZlib)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(HashString32_VersusPlainLoop);
BENCHMARK(HashString32_VersusStdHash);
