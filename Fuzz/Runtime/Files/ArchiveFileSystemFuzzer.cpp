// Treats the input as an archive and serves it through the archive file system: lists every node,
// opens each one and reads it in pieces, seeks from each origin and reads past its end. The node
// paths, offsets and sizes are the input's; whatever they say, every read stays inside the node,
// never counts more than it was asked for, and never reaches another node's bytes by wrapping.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/MemoryFile.h"

#include <cstdint>
#include <vector>

namespace
{
// Caps that keep one input fast, far above the corpus' archives.
constexpr uint64_t kMaxReadPerNode = 1 << 20;
constexpr size_t kMaxNodesOpened = 64;
constexpr uint64_t kPiece = 4096;

void ReadNode(ArchiveFileSystem& archive, FileEntry& entry, std::vector<uint8_t>& buffer)
{
    const uint64_t size = archive.Size(entry);
    uint64_t total = 0;
    while (total < kMaxReadPerNode)
    {
        uint64_t count = 0;
        if (!archive.Read(entry, kPiece, buffer.data(), &count) || count == 0)
            break;
        fuzz::Require(count <= kPiece);
        total += count;
    }
    fuzz::Require(total <= size);
    uint64_t count = 0;
    fuzz::Require(!archive.ReadAt(entry, size, kPiece, buffer.data(), &count) || count == 0);
    // A node may claim the largest size there is; one past it would wrap to its start.
    if (size != ~uint64_t(0))
        fuzz::Require(!archive.ReadAt(entry, size + 1, kPiece, buffer.data(), &count) && count == 0);
    for (int32_t origin : {kFileOriginBegin, kFileOriginCurrent, kFileOriginEnd})
    {
        fuzz::Require(!archive.Seek(entry, 1, FileOrigin(origin)) || archive.Position(entry) < size);
        archive.ReadAt(entry, archive.Position(entry), kPiece, buffer.data(), &count);
        fuzz::Require(count <= kPiece);
    }
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The entry borrows the input; the reader's last close of its copy frees the adapter.
    FileEntry archiveEntry = CreateMemoryFileEntry(kMemFile, kFileModeRead, const_cast<uint8_t*>(data), size, false);
    ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
    if (reader->ReadHeader(archiveEntry, 0) == 0)
    {
        {
            ArchiveFileSystem archive("fuzz:");
            archive.AddStorage(reader);
            FileEntry root;
            root.SetPath("fuzz:/");
            archive.BindEntry(root);
            dynamic_array<EnumeratedEntry> listed;
            archive.Enumerate(root, listed, true, nullptr, 0);
            std::vector<uint8_t> buffer(kPiece);
            for (size_t i = 0; i < listed.size() && i < kMaxNodesOpened; ++i)
            {
                FileEntry entry;
                entry.SetPath(listed[i].entry.path);
                archive.BindEntry(entry);
                if (!archive.Open(entry, kFileModeRead, 0))
                    continue;
                ReadNode(archive, entry, buffer);
                archive.Close(entry);
            }
            archive.RemoveStorage(reader);
        }
        reader->CloseFile();
    }
    reader->Release();
    return 0;
}
