/*
 * Stores the bytes of memory files in three ways: a table of equal blocks allocated when first
 * written, a ring of recycled blocks between a producer and a consumer, and one contiguous array
 * that can start out on a caller's buffer. Each object guards its state with its own mutex; the
 * ring alone copies bytes outside it. For the table and the array, a successful Lock keeps the
 * mutex until Unlock, so the bytes lent out cannot move meanwhile. In the ring, ReleaseBefore
 * recycles what the consumer is done with and wakes a producer waiting in GetWritePointer.
 */
#include "Runtime/Files/MemoryFileData.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kBlockAlignment = 16;

uint8_t* AllocateBlock(MemoryLabel label, uint64_t size)
{
    return static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(label, size_t(size), kBlockAlignment));
}
}

// ---------------------------------------------------------------------------------------------
// Multi-block files

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_Label(label), m_BlockSize(blockSize), m_Blocks(label)
{
    MIREL_ASSERT(blockSize != 0);
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    // Null slots are blocks that were never written.
    for (uint8_t* block : m_Blocks)
    {
        if (block != nullptr)
            MIREL_FREE(m_Label, block);
    }
}

// The caller must hold the mutex. This lets Lock, which has already taken it, share the copy loop
// with Read.
uint64_t MultiBlocksMemoryFileData::ReadLocked(uint64_t offset, uint64_t size, void* buffer)
{
    if (offset >= m_Size)
        return 0;
    const uint64_t count = std::min(size, m_Size - offset);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < count)
    {
        const uint64_t at = offset + done;
        const uint64_t index = at / m_BlockSize;
        const uint64_t inside = at % m_BlockSize;
        // A piece ends at the block border or at the end of the request. With blocks of 4096,
        // reading 200 bytes at 4000 takes 96 from block 0 and then 104 from block 1.
        const uint64_t piece = std::min(count - done, m_BlockSize - inside);
        // The length may reach past the table after SetLength grew the file.
        const uint8_t* block = index < m_Blocks.size() ? m_Blocks[size_t(index)] : nullptr;
        if (block != nullptr)
            std::memcpy(out + done, block + inside, size_t(piece));
        else
            std::memset(out + done, 0, size_t(piece));
        done += piece;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t offset, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    return ReadLocked(offset, size, buffer);
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    uint64_t end;
    if (__builtin_add_overflow(offset, size, &end))
        return 0;
    uint64_t done = 0;
    if (size != 0)
    {
        // The table grows before any byte is copied, so a failure here leaves contents and length
        // as they were. An end on a block border asks for one slot more than needed: with blocks
        // of 4096, an end of 8192 gives 3 slots, the last of which stays null and costs no block.
        const uint64_t needed = end / m_BlockSize + 1;
        if (needed > m_Blocks.size() && (needed > SIZE_MAX || !m_Blocks.resize(size_t(needed), nullptr)))
            return 0;
        const uint8_t* in = static_cast<const uint8_t*>(source);
        while (done < size)
        {
            const uint64_t at = offset + done;
            const size_t index = size_t(at / m_BlockSize);
            const uint64_t inside = at % m_BlockSize;
            const uint64_t piece = std::min(size - done, m_BlockSize - inside);
            uint8_t*& block = m_Blocks[index];
            if (block == nullptr)
            {
                block = AllocateBlock(m_Label, m_BlockSize);
                // Running out of memory midway keeps the pieces already copied; the count returned
                // is then short and the length covers only those.
                if (block == nullptr)
                    break;
                // Only the bytes this write leaves untouched need clearing.
                std::memset(block, 0, size_t(m_BlockSize));
            }
            std::memcpy(block + inside, in + done, size_t(piece));
            done += piece;
        }
    }
    // A zero-size write beyond the end still extends the length.
    if (done != 0 || size == 0)
        m_Size = std::max(m_Size, offset + done);
    return done;
}

bool MultiBlocksMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    // Rounds up without adding to length first, which could overflow. With blocks of 4096, a
    // length of 5000 keeps 2 blocks and a length of 8192 also keeps 2. Growing allocates nothing,
    // since missing blocks read as zeros.
    const uint64_t kept = length / m_BlockSize + (length % m_BlockSize != 0 ? 1 : 0);
    if (kept < m_Blocks.size())
    {
        for (size_t i = size_t(kept); i < m_Blocks.size(); ++i)
        {
            if (m_Blocks[i] != nullptr)
                MIREL_FREE(m_Label, m_Blocks[i]);
        }
        m_Blocks.resize(size_t(kept));
    }
    // The cut-off tail of the last kept block must read as zeros if the file grows again.
    if (length < m_Size && length % m_BlockSize != 0)
    {
        const size_t last = size_t(length / m_BlockSize);
        if (last < m_Blocks.size() && m_Blocks[last] != nullptr)
        {
            // For a length of 5000 and blocks of 4096, block 1 is cleared from byte 904 to its
            // end.
            const uint64_t inside = length % m_BlockSize;
            std::memset(m_Blocks[last] + inside, 0, size_t(m_BlockSize - inside));
        }
    }
    m_Size = length;
    return true;
}

uint64_t MultiBlocksMemoryFileData::GetLength()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

bool MultiBlocksMemoryFileData::Lock(void** bytes)
{
    // Stays held on every successful return, the empty file with its null pointer included, so
    // each success needs an Unlock. On failure it is released here and Unlock must not follow.
    m_Mutex.Lock();
    *bytes = nullptr;
    if (m_Size == 0)
        return true;
    // Content that fits in the first block is lent in place, so changes made through the pointer
    // reach the file.
    if (m_Size <= m_BlockSize && !m_Blocks.empty() && m_Blocks[0] != nullptr)
    {
        *bytes = m_Blocks[0];
        return true;
    }
    // A file that never had its first block written has no block to lend: it is joined too.
    uint8_t* copy = m_Size <= SIZE_MAX ? AllocateBlock(m_Label, m_Size) : nullptr;
    if (copy == nullptr)
    {
        m_Mutex.Unlock();
        return false;
    }
    // The joined bytes are a snapshot: Unlock frees them without writing anything back to the
    // blocks.
    ReadLocked(0, m_Size, copy);
    m_LockedCopy = copy;
    *bytes = copy;
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void*)
{
    // The copy is freed while the mutex is still held, because the next Lock may set m_LockedCopy
    // as soon as it is released.
    if (m_LockedCopy != nullptr)
        MIREL_FREE(m_Label, m_LockedCopy);
    m_LockedCopy = nullptr;
    m_Mutex.Unlock();
}

// ---------------------------------------------------------------------------------------------
// Ring buffer

RingBufferMemoryFileData::RingBufferMemoryFileData(MemoryLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_Label(label), m_Blocks(label), m_FreeBlocks(label), m_BlockSize(blockSize)
{
    MIREL_ASSERT(blockSize != 0);
    m_Blocks.reserve(8);
    m_FreeBlocks.reserve(8);
    m_WriterWakeUp.Create();
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Finished = true;
        m_NonBlocking = true;
        m_WriterWakeUp.Signal();
    }
    for (uint8_t* block : m_Blocks)
        MIREL_FREE(m_Label, block);
    for (uint8_t* block : m_FreeBlocks)
        MIREL_FREE(m_Label, block);
    m_WriterWakeUp.Destroy();
}

// Refuses without taking the mutex, which is why Unlock has nothing to release.
bool RingBufferMemoryFileData::Lock(void** bytes)
{
    *bytes = nullptr;
    return false;
}

void RingBufferMemoryFileData::Unlock(void*)
{
}

// Returns where the byte at offset is to be written and cuts size down to what fits in that block,
// so the caller has to loop. Null means that the offset lies before the held range or that no
// block could be allocated.
uint8_t* RingBufferMemoryFileData::GetWritePointer(uint64_t offset, uint64_t& size)
{
    Mutex::AutoLock lock(m_Mutex);
    // The producer waits only when more than the permitted lead is buffered. The mutex has to be
    // free during the wait, or ReleaseBefore could never get in to signal.
    if (!m_NonBlocking && m_Buffered > kMaxBlocksAhead * m_BlockSize)
    {
        m_Mutex.Unlock();
        m_WriterWakeUp.WaitForSignal();
        m_Mutex.Lock();
    }
    // Checked after the wait, since m_Start may have moved during it. Bytes before m_Start are in
    // recycled blocks and can't be rewritten.
    if (offset < m_Start)
        return nullptr;
    // m_Blocks[0] begins at m_Start, so indexes are relative to it: with blocks of 100 and a start
    // of 200, offset 350 is byte 50 of block 1.
    const uint64_t index = (offset - m_Start) / m_BlockSize;
    const uint64_t inside = (offset - m_Start) % m_BlockSize;
    size = std::min(size, m_BlockSize - inside);
    // Appends as many blocks as it takes to reach the index, so that a writer that skips ahead
    // never indexes past the table.
    while (index >= m_Blocks.size())
    {
        uint8_t* block;
        // Recycled blocks go first, so a steady stream soon stops allocating.
        if (!m_FreeBlocks.empty())
        {
            block = m_FreeBlocks.back();
            m_FreeBlocks.pop_back();
        }
        else
        {
            block = AllocateBlock(m_Label, m_BlockSize);
            if (block == nullptr)
                return nullptr;
        }
        m_Blocks.push_back(block);
    }
    return m_Blocks[size_t(index)] + inside;
}

uint64_t RingBufferMemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    uint64_t end;
    if (__builtin_add_overflow(offset, size, &end))
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        // Goes in as the bytes left and comes back as the part that fits in the target block.
        uint64_t piece = size - done;
        uint8_t* target = GetWritePointer(offset + done, piece);
        if (target == nullptr)
            break;
        // Outside the lock: the consumer only reads below the buffered end, which this write
        // moves only after the copy.
        std::memcpy(target, in + done, size_t(piece));
        done += piece;
        Mutex::AutoLock lock(m_Mutex);
        // Measured from the written end, so rewriting held bytes does not count them twice.
        const uint64_t writtenEnd = offset + done;
        if (writtenEnd > m_Start + m_Buffered)
            m_Buffered = writtenEnd - m_Start;
    }
    return done;
}

uint64_t RingBufferMemoryFileData::Read(uint64_t offset, uint64_t size, void* buffer)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        const uint8_t* block;
        uint64_t piece;
        uint64_t inside;
        {
            Mutex::AutoLock lock(m_Mutex);
            const uint64_t at = offset + done;
            // Stops at the buffered end instead of waiting for the producer, so a short count can
            // simply mean that no more has been written yet.
            if (at < m_Start || at >= m_Start + m_Buffered)
                break;
            const uint64_t index = (at - m_Start) / m_BlockSize;
            inside = (at - m_Start) % m_BlockSize;
            piece = std::min({size - done, m_BlockSize - inside, m_Start + m_Buffered - at});
            block = m_Blocks[size_t(index)];
        }
        // Outside the lock: only this consumer recycles blocks, and the producer writes only past
        // the buffered end.
        std::memcpy(out + done, block + inside, size_t(piece));
        done += piece;
    }
    return done;
}

bool RingBufferMemoryFileData::SetLength(uint64_t)
{
    return true;
}

uint64_t RingBufferMemoryFileData::GetLength()
{
    Mutex::AutoLock lock(m_Mutex);
    // Counts from the start of the stream, released bytes included. ReleaseBefore moves a block's
    // size from m_Buffered to m_Start, so the sum does not change.
    return m_Start + m_Buffered;
}

void RingBufferMemoryFileData::ReleaseBefore(uint64_t offset)
{
    Mutex::AutoLock lock(m_Mutex);
    bool released = false;
    // Only whole blocks that are fully written: the producer may still be filling a later one.
    while (!m_Blocks.empty() && m_Buffered >= m_BlockSize && m_Start + m_BlockSize < offset)
    {
        // The comparison above is strict, so a block that ends exactly at offset is kept. With
        // blocks of 100, a start of 0 and 250 bytes buffered, releasing before 200 recycles only
        // the first block and leaves a start of 100 with 150 buffered.
        m_FreeBlocks.push_back(m_Blocks[0]);
        // The remaining pointers shift down to keep stream order, with the first one matching the
        // new m_Start.
        std::memmove(m_Blocks.data(), m_Blocks.data() + 1, (m_Blocks.size() - 1) * sizeof(uint8_t*));
        m_Blocks.pop_back();
        m_Start += m_BlockSize;
        m_Buffered -= m_BlockSize;
        released = true;
    }
    if (released && !m_NonBlocking)
        m_WriterWakeUp.Signal();
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    Mutex::AutoLock lock(m_Mutex);
    if (blocking)
    {
        // The producer never waits in non-blocking mode, so nobody is on the semaphore while it
        // is replaced.
        if (m_NonBlocking && !m_Finished)
        {
            // Drops signals left from the switch to non-blocking, which would otherwise let the
            // producer's next wait return at once. After the destructor has set m_Finished,
            // blocking mode can't come back.
            m_WriterWakeUp.Reset();
            m_NonBlocking = false;
        }
    }
    else
    {
        m_NonBlocking = true;
        // Frees a producer that is already waiting; later calls skip the wait because of the flag.
        m_WriterWakeUp.Signal();
    }
}

// ---------------------------------------------------------------------------------------------
// Single block

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* buffer, uint64_t size, bool handOver)
    : MemoryFileData(label), m_Label(label), m_Bytes(label)
{
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    if (bytes == nullptr)
        return;
    // The array works directly on the caller's memory, without a copy. m_HandedOver is what
    // separates a buffer to be freed here from one that is only lent.
    m_Bytes.assign_external(bytes, bytes + size);
    if (handOver)
        m_HandedOver = bytes;
}

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, uint64_t reserve)
    : MemoryFileData(label), m_Label(label), m_Bytes(label)
{
    if (reserve <= SIZE_MAX)
        m_Bytes.reserve(size_t(reserve));
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_HandedOver != nullptr)
        MIREL_FREE(m_Label, m_HandedOver);
}

// Makes room for capacity bytes; the caller must hold the mutex. While the request fits, a
// handed-over buffer stays in use. If the array can't grow, it returns false and that buffer is
// kept.
bool SingleBlockMemoryFileData::Reserve(size_t capacity)
{
    if (capacity <= m_Bytes.capacity())
        return true;
    if (!m_Bytes.reserve(capacity))
        return false;
    if (m_HandedOver != nullptr)
    {
        // The array copied the bytes into storage of its own.
        MIREL_FREE(m_Label, m_HandedOver);
        m_HandedOver = nullptr;
    }
    return true;
}

bool SingleBlockMemoryFileData::Lock(void** bytes)
{
    // Held until Unlock, since a Write or SetLength in between could reallocate the array and
    // leave the pointer dangling. An empty file also succeeds, with null bytes, and still needs
    // Unlock.
    m_Mutex.Lock();
    *bytes = m_Bytes.empty() ? nullptr : m_Bytes.data();
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t offset, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t length = m_Bytes.size();
    if (offset >= length || size == 0)
        return 0;
    const uint64_t count = std::min(size, length - offset);
    std::memcpy(buffer, m_Bytes.data() + offset, size_t(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    uint64_t end;
    if (__builtin_add_overflow(offset, size, &end) || end > SIZE_MAX)
        return 0;
    if (!m_Bytes.owns_data() && m_HandedOver == nullptr)
    {
        // Lent memory: never reallocated, so the write stops at its end.
        const uint64_t capacity = m_Bytes.capacity();
        if (offset >= capacity)
            return 0;
        // With a capacity of 100, writing 20 bytes at 90 stores 10 and returns 10.
        size = std::min(size, capacity - offset);
        end = offset + size;
    }
    else if (end > m_Bytes.capacity())
    {
        const size_t capacity = m_Bytes.capacity();
        // Doubling keeps a run of small appends from reallocating each time: from a capacity of
        // 100, an end of 120 reserves 200, while an end of 300 reserves 300. If the larger request
        // fails, the exact end is tried before giving up.
        const size_t doubled = capacity <= SIZE_MAX / 2 ? capacity * 2 : SIZE_MAX;
        if (!Reserve(std::max(size_t(end), doubled)) && !Reserve(size_t(end)))
            return 0;
    }
    // Must come before the copy, which needs the range to exist. It also fills any gap between the
    // old end and offset with zeros.
    if (end > m_Bytes.size())
        m_Bytes.resize(size_t(end), 0);
    if (size != 0)
        std::memcpy(m_Bytes.data() + offset, source, size_t(size));
    return size;
}

bool SingleBlockMemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    // Room is made through Reserve, not by resize alone, so that a handed-over buffer is freed
    // once the array has left it.
    if (length > SIZE_MAX || !Reserve(size_t(length)))
        return false;
    return m_Bytes.resize(size_t(length), 0);
}

uint64_t SingleBlockMemoryFileData::GetLength()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Bytes.size();
}
