#pragma once

#include "Runtime/Files/IFile.h"

#include <cstdint>

// One archive node opened for reading as a file.

class ArchiveStorageReader;
struct ArchiveNode;

// One node of an archive opened for reading: its bytes come through the archive's shared storage
// reader and block cache. Holds a reference to the reader and keeps the archive file open until it
// is closed, so it keeps working after its archive has been removed from the archive file system.
// Read-only; used by one thread at a time.
class ArchiveReadFile : public IFile
{
public:
    // node must belong to reader. The reader's OpenFile answer is not kept: a file whose archive
    // cannot be opened still reports itself open, and its reads fail.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override;

    bool IsOpen() override;
    bool Close() override;
    // Reads at most up to the node's end; a position beyond it reads nothing and fails.
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(uint64_t size, const void* data, uint64_t* count) override;
    // The target must lie inside the node: seeking to its end is refused.
    bool Seek(uint64_t offset, int32_t origin) override;
    uint64_t Position() override;
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    bool IsUsable() override;

private:
    ArchiveStorageReader* m_Reader = nullptr;
    const ArchiveNode* m_Node = nullptr;
    uint64_t m_Position = 0;
};
