#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"

#include <cstdint>

// The bytes of one memory file, shared by the memory file system's entry and every file open on
// it, so that deleting the entry never pulls the bytes from under an open file. Reference-counted
// (the creator holds the first reference); each kind guards its bytes with its own lock, so files
// on different threads may share one. Create with MIREL_NEW under the label given to the
// constructor.
class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemoryLabel label) : ThreadSharedObject(label) {}

    // A contiguous view of the whole data in *bytes (null when empty). On true the data's lock
    // stays held by the calling thread until Unlock(*bytes).
    virtual bool Lock(void** bytes) = 0;
    virtual void Unlock(void* bytes) = 0;
    // The bytes copied; fewer than size at the end of the data.
    virtual uint64_t Read(uint64_t offset, uint64_t size, void* buffer) = 0;
    // The bytes written; 0 when offset + size does not fit 64 bits.
    virtual uint64_t Write(uint64_t offset, uint64_t size, const void* source) = 0;
    // False when the memory for the new length could not be had.
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t GetLength() = 0;
};

// A growable file in fixed-size blocks, so that growing never copies earlier bytes. A block that
// was never written is not allocated and reads as zeros.
class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize);
    ~MultiBlocksMemoryFileData() override;

    // Hands out the first block itself when it holds the whole file, else a joined copy.
    bool Lock(void** bytes) override;
    void Unlock(void* bytes) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t GetLength() override;

private:
    // Under m_Mutex.
    uint64_t ReadLocked(uint64_t offset, uint64_t size, void* buffer);

    MemoryLabel m_Label;
    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size = 0;
    Mutex m_Mutex;
    // The joined copy handed out by Lock, freed by Unlock.
    uint8_t* m_LockedCopy = nullptr;
};

// A stream from one producer thread to one consumer thread. The producer writes at increasing
// offsets; the consumer reads what has arrived and releases what it has consumed, whose blocks
// are recycled for later writes. In blocking mode the producer waits once it is more than seven
// blocks ahead, until the consumer releases data or switches blocking off.
class RingBufferMemoryFileData : public MemoryFileData
{
public:
    RingBufferMemoryFileData(MemoryLabel label, uint64_t blockSize);
    ~RingBufferMemoryFileData() override;

    // No contiguous view of a stream.
    bool Lock(void** bytes) override;
    void Unlock(void* bytes) override;
    // Never waits: copies only what is buffered, 0 before the first held byte.
    uint64_t Read(uint64_t offset, uint64_t size, void* buffer) override;
    // Producer only; may wait in blocking mode.
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    // A stream keeps its length: nothing happens.
    bool SetLength(uint64_t length) override;
    uint64_t GetLength() override;

    // Producer only. Where the bytes at offset go, with size cut to the end of their block; null
    // for an offset that was already released.
    uint8_t* GetWritePointer(uint64_t offset, uint64_t& size);
    // Consumer only: recycles the held blocks that end before offset.
    void ReleaseBefore(uint64_t offset);
    void SetBlocking(bool blocking);

private:
    static constexpr uint64_t kMaxBlocksAhead = 7;

    MemoryLabel m_Label;
    uint64_t m_Start = 0;
    dynamic_array<uint8_t*> m_Blocks;
    dynamic_array<uint8_t*> m_FreeBlocks;
    uint64_t m_Buffered = 0;
    uint64_t m_BlockSize;
    Mutex m_Mutex;
    bool m_Finished = false;
    bool m_NonBlocking = true;
    Semaphore m_WriterWakeUp;
};

// One contiguous buffer: either the caller's memory used in place or an array of its own. Lent
// memory is never freed here and writes stop at its end; handed-over memory (allocated under the
// same label) is owned from then on and grows like an own array.
class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    SingleBlockMemoryFileData(MemoryLabel label, void* buffer, uint64_t size, bool handOver);
    // Empty, with room for reserve bytes.
    SingleBlockMemoryFileData(MemoryLabel label, uint64_t reserve);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void** bytes) override;
    void Unlock(void* bytes) override;
    uint64_t Read(uint64_t offset, uint64_t size, void* buffer) override;
    uint64_t Write(uint64_t offset, uint64_t size, const void* source) override;
    bool SetLength(uint64_t length) override;
    uint64_t GetLength() override;

private:
    // Under m_Mutex. Frees handed-over memory once the array has moved to storage of its own.
    bool Reserve(size_t capacity);

    MemoryLabel m_Label;
    dynamic_array<uint8_t> m_Bytes;
    Mutex m_Mutex;
    // Handed-over memory still in use by m_Bytes, which does not know that it owns it.
    uint8_t* m_HandedOver = nullptr;
};
