#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/IFile.h"

#include <atomic>
#include <cstdint>

// The bytes of one memory file, shared by the file system's entry and every file open on it, so
// that deleting the entry never pulls the bytes from under an open file. Reference-counted (the
// creator holds the first reference); every operation takes the data's own lock, so files on
// different threads may share it. Held in one contiguous block for now.
class MemoryFileData
{
public:
    explicit MemoryFileData(MemoryLabel label);
    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the data with its label when the last reference goes.
    void Release();
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_acquire); }

    // The bytes copied: the size cut to the length minus the offset, 0 at or beyond the end.
    uint64_t Read(uint64_t offset, uint64_t size, void* buffer);
    // The bytes written; the length grows to cover them. 0 when offset + size does not fit.
    uint64_t Write(uint64_t offset, uint64_t size, const void* source);
    bool SetLength(uint64_t length);
    uint64_t GetLength();

private:
    ~MemoryFileData() = default;

    MemoryLabel m_Label;
    std::atomic<int32_t> m_References{1};
    dynamic_array<uint8_t> m_Bytes;
    Mutex m_Mutex;
};

// One open memory file: a reference to its data, the open mode and its own position. Reads are
// refused in the write-only modes and writes in read mode.
class MemoryFile : public IFile
{
public:
    // Takes a reference to data.
    MemoryFile(MemoryFileData* data, int32_t mode);
    ~MemoryFile() override;

    bool IsOpen() override;
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count) override;
    bool Read(uint64_t size, void* buffer, uint64_t* count) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count) override;
    bool Write(uint64_t size, const void* data, uint64_t* count) override;
    bool Seek(uint64_t offset, int32_t origin) override;
    uint64_t Position() override;
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;
    bool IsUsable() override;

    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    int32_t m_Mode;
    uint64_t m_Position = 0;
};
