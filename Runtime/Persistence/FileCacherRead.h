#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Persistence/FileReadSource.h"
#include "Runtime/Serialize/Caches/CacheReaderBase.h"

#include <cstdint>

// A block source over one file with two cache blocks: while the cursor reads one block, the next is
// already being read (read-ahead), so the reading thread overlaps with the file read. Whole-block
// reads of the cursor go straight into its destination. Owned by the serialized file that reads
// through it; one thread at a time, and the file must outlive it.
class FileCacherRead : public CacheReaderBase
{
public:
    // 7168 bytes per block for serialized files.
    FileCacherRead(FileReadSource& file, uint64_t blockSize);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool ReadRange(void* destination, uint64_t position, uint64_t size) override;
    bool AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end) override;
    void ReleaseBlock(int32_t block) override;
    uint64_t GetBlockSize() const override { return m_BlockSize; }
    const char* GetSourceName() const override { return m_Path.c_str(); }
    uint64_t GetTotalLength() const override { return m_FileSize; }

private:
    struct CacheBlock
    {
        uint8_t* data = nullptr;
        int32_t blockIndex = -1;
        int32_t locked = 0;
        FileReadCommand command;
    };

    int FindBlock(int32_t block);
    void RequestBlock(CacheBlock& cache, int32_t block);
    void Wait(FileReadCommand& command);

    FileReadSource* m_File;
    uint64_t m_BlockSize;
    uint64_t m_FileSize;
    core::string m_Path;
    CacheBlock m_Cache[2];
    FileReadCommand m_RangeCommand;
};
