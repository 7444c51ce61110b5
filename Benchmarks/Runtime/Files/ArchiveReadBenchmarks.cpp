// Reading a 64 MiB archive of 128 KiB LZ4 blocks through the storage reader and its block cache,
// against LZ4 decompression of the same blocks straight from memory and against a plain copy of
// the output, in the same run. "ratio" = reader time / LZ4 time (1 means the reader costs nothing
// beyond the decompression), "ratio_memcpy" likewise against the copy, the ceiling.
// Argument 0 reads the archive from the local disk, 1 from a memory file holding its bytes.
// BM_ArchiveReadLz4Blocks asks the storage reader itself; BM_ArchiveFileSystemReadLz4Blocks reads
// the archive's one node through the archive file system, as the engine's loaders do.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFile.h"

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t kDataSize = 64u << 20;
constexpr uint32_t kBlockSize = 0x20000;

std::vector<uint8_t> MakeData()
{
    // Text-like runs with noise: LZ4 shrinks it to about half, as it does real asset data.
    std::vector<uint8_t> data(kDataSize);
    uint32_t x = 12345;
    for (size_t i = 0; i < data.size(); ++i)
    {
        x = x * 1103515245u + 12345u;
        data[i] = (i % 64) < 40 ? uint8_t("vertex normal uv tangent "[i % 25]) : uint8_t(x >> 24);
    }
    return data;
}

struct Fixture
{
    std::string path;
    std::vector<uint8_t> data;
    // The archive's stored blocks, copied from the file, for the reference.
    std::vector<uint8_t> stored;
    std::vector<ArchiveBlock> blocks;
    std::vector<uint8_t> archive;
};

// A file lies in the page cache as it was first brought in: in the pieces its writes made, or as
// the kernel's read-ahead brought it in for the reads that first asked for it, and later reads copy
// it out faster or slower accordingly. The archive's pages are written back and dropped once the
// fixture has its own copy of the bytes, so that the reader's first reads take it from the disk as
// the player's would.
void DropCachedPages(const std::string& path)
{
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
        return;
    fdatasync(descriptor);
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    close(descriptor);
}

bool Build(Fixture& fixture)
{
    fixture.path = "/tmp/mirel-archive-bench-" + std::to_string(getpid()) + ".bin";
    fixture.data = MakeData();
    std::vector<ArchiveWriterFile> files(1);
    files[0].path = "CAB-bench/CAB-bench";
    files[0].data = fixture.data;
    ArchiveWriterSettings settings;
    settings.compressionType = kCompressionLz4;
    settings.chunkSize = kBlockSize;
    if (!WriteArchive(fixture.path.c_str(), files, settings))
        return false;

    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    const bool read = reader->Initialize(fixture.path.c_str(), 0) == 0;
    if (read)
    {
        fixture.blocks.assign(reader->GetBlocks().begin(), reader->GetBlocks().end());
        const uint64_t storedSize = reader->GetCompressedOffsets()[fixture.blocks.size()];
        fixture.stored.resize(size_t(storedSize));
        if (FILE* f = std::fopen(fixture.path.c_str(), "rb"))
        {
            std::fseek(f, 0, SEEK_END);
            fixture.archive.resize(size_t(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            if (std::fread(fixture.archive.data(), 1, fixture.archive.size(), f) != fixture.archive.size())
                fixture.archive.clear();
            std::fclose(f);
        }
        if (fixture.archive.size() >= reader->GetDataStart() + storedSize)
            std::memcpy(fixture.stored.data(), fixture.archive.data() + reader->GetDataStart(), size_t(storedSize));
        else
            fixture.stored.clear();
        reader->CloseFile();
    }
    reader->Release();
    DropCachedPages(fixture.path);
    return read && !fixture.stored.empty();
}

// Opens a reader on the fixture's archive: from its file (argument 0) or from a memory file holding
// its bytes (argument 1). Null when it cannot be read.
ArchiveStorageReader* OpenReader(const Fixture& fixture, int64_t source)
{
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    const int opened =
        source == 0 ? reader->Initialize(fixture.path.c_str(), 0)
                    : reader->ReadHeader(CreateMemoryFileEntry(kMemFile, kFileModeRead,
                                                               const_cast<uint8_t*>(fixture.archive.data()),
                                                               fixture.archive.size(), false),
                                         0);
    if (opened != 0)
    {
        reader->Release();
        return nullptr;
    }
    return reader;
}

// Times readBlock over the whole data against LZ4 and memcpy of the same blocks, interleaved per
// iteration so that all three see the same machine load.
template <typename ReadBlock>
void MeasureAgainstLz4(benchmark::State& state, const Fixture& fixture, ReadBlock readBlock)
{
    std::vector<uint8_t> out(kBlockSize);
    std::vector<uint8_t> copyOut(kBlockSize);

    // One checked pass first: a reader that skipped work or read wrong bytes is not timed.
    for (uint64_t offset = 0; offset < kDataSize; offset += kBlockSize)
    {
        if (!readBlock(offset, out.data()) || std::memcmp(out.data(), fixture.data.data() + offset, kBlockSize) != 0)
        {
            state.SkipWithError("wrong bytes read");
            return;
        }
    }

    BenchmarkComparison comparison(state, {.ours = "reader",
                                           .reference = "lz4",
                                           .unitsPerRound = double(kDataSize),
                                           .unit = BenchmarkUnit::kGigabytesPerSecond});
    const int copy = comparison.AddReference("memcpy");
    bool correct = true;
    for (auto _ : state)
    {
        comparison.TimeOurs([&] {
            for (uint64_t offset = 0; offset < kDataSize; offset += kBlockSize)
                correct = readBlock(offset, out.data()) && correct;
            benchmark::DoNotOptimize(out.data());
        });
        comparison.TimeReference([&] {
            size_t at = 0;
            for (const ArchiveBlock& block : fixture.blocks)
            {
                const char* source = reinterpret_cast<const char*>(fixture.stored.data() + at);
                if (block.compressedSize == block.uncompressedSize)
                    std::memcpy(out.data(), source, block.uncompressedSize);
                else
                    LZ4_decompress_safe(source, reinterpret_cast<char*>(out.data()), int(block.compressedSize),
                                        int(block.uncompressedSize));
                at += block.compressedSize;
            }
            benchmark::DoNotOptimize(out.data());
        });
        comparison.TimeReference(
            [&] {
                for (uint64_t offset = 0; offset < kDataSize; offset += kBlockSize)
                    std::memcpy(copyOut.data(), fixture.data.data() + offset, kBlockSize);
                benchmark::DoNotOptimize(copyOut.data());
            },
            copy);
    }
    if (!correct)
        state.SkipWithError("short read");
    comparison.Report();
    state.counters["blocks"] = double(fixture.blocks.size());
}

void BM_ArchiveReadLz4Blocks(benchmark::State& state)
{
    CreateFileSystem();
    Fixture fixture;
    ArchiveStorageReader* reader = Build(fixture) ? OpenReader(fixture, state.range(0)) : nullptr;
    if (reader == nullptr)
    {
        state.SkipWithError("could not write or read the archive");
        std::remove(fixture.path.c_str());
        DestroyFileSystem();
        return;
    }
    MeasureAgainstLz4(state, fixture, [&](uint64_t offset, uint8_t* out) {
        uint64_t count = 0;
        return reader->Read(offset, kBlockSize, out, &count) && count == kBlockSize;
    });
    reader->CloseFile();
    reader->Release();
    std::remove(fixture.path.c_str());
    DestroyFileSystem();
}
BENCHMARK(BM_ArchiveReadLz4Blocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ArchiveFileSystemReadLz4Blocks(benchmark::State& state)
{
    CreateFileSystem();
    Fixture fixture;
    ArchiveStorageReader* reader = Build(fixture) ? OpenReader(fixture, state.range(0)) : nullptr;
    if (reader == nullptr)
    {
        state.SkipWithError("could not write or read the archive");
        std::remove(fixture.path.c_str());
        DestroyFileSystem();
        return;
    }
    {
        ArchiveFileSystem archive("bench:");
        archive.AddStorage(reader);
        // Open as the engine opens a node: an entry bound to the archive file system.
        FileEntry entry("bench:/CAB-bench/CAB-bench");
        archive.BindEntry(entry);
        if (!archive.Open(entry, kFileModeRead, 0))
        {
            state.SkipWithError("could not open the node");
        }
        else
        {
            MeasureAgainstLz4(state, fixture, [&](uint64_t offset, uint8_t* out) {
                uint64_t count = 0;
                return archive.ReadAt(entry, offset, kBlockSize, out, &count) && count == kBlockSize;
            });
            archive.Close(entry);
        }
        archive.RemoveStorage(reader);
    }
    // The header read left the archive open once.
    reader->CloseFile();
    reader->Release();
    std::remove(fixture.path.c_str());
    DestroyFileSystem();
}
BENCHMARK(BM_ArchiveFileSystemReadLz4Blocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}
