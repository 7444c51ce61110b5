#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/IFile.h"
#include "Runtime/Files/MemoryFileData.h"

#include <cstdint>

// One open memory file: a reference to its data, the open mode and its own position. Reads are
// refused in the write-only modes and writes in read mode. The data may be shared with other
// files on other threads; the file itself is used by one thread at a time.
class MemoryFile : public IFile
{
public:
    // Takes a reference to data; without data the file makes a growable one of its own under label.
    MemoryFile(MemoryFileData* data, int32_t mode, MemoryLabel label = kMemFile);
    ~MemoryFile() override;

    bool IsOpen() override;
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(uint64_t size, void* buffer, uint64_t* count) override;
    // Refused when position + size does not fit 64 bits.
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(uint64_t size, const void* data, uint64_t* count) override;
    bool Seek(uint64_t offset, int32_t origin) override;
    uint64_t Position() override;
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    bool IsUsable() override;

    MemoryFileData* GetData() const { return m_Data; }
    // The label the file was allocated under, for whoever frees it.
    MemoryLabel GetMemoryLabel() const { return m_Label; }

private:
    MemoryFileData* m_Data;
    int32_t m_Mode;
    MemoryLabel m_Label;
    uint64_t m_Position = 0;
};

// An entry, bound to no handler, whose accessor reads and writes the size bytes at buffer in
// place through a memory file opened with mode. The memory stays the caller's unless handOver is
// set, in which case it must have been allocated under label and is freed with the data. Closing
// the entry through its accessor frees the file and the accessor.
FileEntry CreateMemoryFileEntry(MemoryLabel label, FileMode mode, void* buffer, uint64_t size, bool handOver);
