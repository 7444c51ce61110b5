// Reading a 1 MiB GI data file on the local disk in 4-byte elements, as the kit reads headers and
// counts, through the kit's stream (one virtual call a read, served from its page buffer) against
// fread of 4 bytes from a FILE* (stdio's buffer and its per-call lock), in the same run. "ratio" =
// stream time / fread time.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/GI/Enlighten/MirelGeoStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t kFileBytes = 1u << 20;
constexpr size_t kElements = kFileBytes / 4;

std::string MakeFile()
{
    char path[] = "/tmp/mirel-gi-stream-XXXXXX";
    const int fd = mkstemp(path);
    std::vector<uint32_t> values(kElements);
    for (size_t i = 0; i < kElements; ++i)
        values[i] = uint32_t(i * 2654435761u);
    const ssize_t written = write(fd, values.data(), kFileBytes);
    close(fd);
    return written == ssize_t(kFileBytes) ? path : "";
}

void BM_GIStreamSmallReads(benchmark::State& state)
{
    const std::string path = MakeFile();
    if (path.empty())
    {
        state.SkipWithError("no temporary file");
        return;
    }
    FileAccessor file;
    FILE* stdioFile = std::fopen(path.c_str(), "rb");
    if (!file.OpenPath(path.c_str(), kFileModeRead) || !stdioFile)
    {
        state.SkipWithError("cannot open the file");
        return;
    }
    MirelGeoStream stream(file);
    GIKit::Geo::IGeoStream& kitStream = stream;
    uint32_t oursSum = 0;
    uint32_t referenceSum = 0;
    CompareWithReference(
        state, {.ours = "stream", .reference = "fread", .unitsPerRound = double(kElements)},
        [&] {
            kitStream.SetPosition(0);
            uint32_t value = 0;
            for (size_t i = 0; i < kElements; ++i)
            {
                kitStream.Read(&value, 4, 1);
                oursSum += value;
            }
            benchmark::DoNotOptimize(oursSum);
        },
        [&] {
            std::rewind(stdioFile);
            uint32_t value = 0;
            for (size_t i = 0; i < kElements; ++i)
            {
                if (std::fread(&value, 4, 1, stdioFile) == 1)
                    referenceSum += value;
            }
            benchmark::DoNotOptimize(referenceSum);
        });
    if (oursSum != referenceSum)
        state.SkipWithError("the two sides read different bytes");
    std::fclose(stdioFile);
    file.Close();
    std::remove(path.c_str());
}
BENCHMARK(BM_GIStreamSmallReads)->Unit(benchmark::kMillisecond);

} // namespace
