// Treats the input as an archive file in any layout: the reader reads its header, block table and
// directory, then every node's bytes, every block whole and, for an old web archive, its data from
// the start until the directory is found. Whatever the bytes, the reader answers and logs; it never reads outside
// its buffers, never allocates on a count the input cannot back, and never hangs.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/MemoryFile.h"

#include <cstdint>
#include <vector>

namespace
{
// Reads are capped so that one input stays fast; the caps are far above the corpus' archives.
constexpr uint64_t kMaxReadPerNode = 1 << 20;
constexpr size_t kMaxNodesRead = 64;

void ReadRange(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, std::vector<uint8_t>& buffer)
{
    if (size > kMaxReadPerNode)
        size = kMaxReadPerNode;
    buffer.resize(size_t(size));
    uint64_t count = 0;
    fuzz::Require(!reader.Read(offset, size, buffer.data(), &count) || count <= size);
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The entry borrows the input: the memory file neither copies nor frees it. The reader's
    // last close of its copy of the entry frees the adapter and the file.
    FileEntry entry = CreateMemoryFileEntry(kMemFile, kFileModeRead, const_cast<uint8_t*>(data), size, false);
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    if (reader->ReadHeader(entry, 0) == 0)
    {
        std::vector<uint8_t> buffer;
        if (!reader->IsDirectoryKnown())
        {
            // Old web archives find their directory in the first bytes they read.
            for (uint64_t offset = 0; offset < 4096 && !reader->IsDirectoryKnown(); offset += 512)
                ReadRange(*reader, offset, 512, buffer);
        }
        const ArchiveNodes& nodes = reader->GetNodes();
        for (size_t i = 0; i < nodes.size() && i < kMaxNodesRead; ++i)
            ReadRange(*reader, nodes[i].offset, nodes[i].size, buffer);
        const dynamic_array<uint64_t>& offsets = reader->GetUncompressedOffsets();
        // Each block whole, as a large read hands its inner blocks to the reader: these are
        // decompressed straight into the caller's buffer.
        for (size_t i = 0; i + 1 < offsets.size() && i < kMaxNodesRead; ++i)
        {
            if (offsets[i + 1] - offsets[i] <= kMaxReadPerNode)
                ReadRange(*reader, offsets[i], offsets[i + 1] - offsets[i], buffer);
        }
        // Backwards over the data once, for the streamed blocks' restarts.
        if (!offsets.empty())
        {
            const uint64_t total = offsets[offsets.size() - 1];
            ReadRange(*reader, total > 0 ? total - 1 : 0, 1, buffer);
            ReadRange(*reader, 0, 64, buffer);
        }
        reader->CloseFile();
    }
    reader->Release();
    return 0;
}
