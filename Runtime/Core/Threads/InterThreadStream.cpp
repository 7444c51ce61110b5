#include "Runtime/Core/Threads/InterThreadStream.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/AtomicDoubleWord.h"
#include "Runtime/Core/Threads/Semaphore.h"

#include <algorithm>
#include <chrono>

namespace
{
constexpr int kBufferAlignment = 64;
constexpr int kGrownBufferAlignment = 16;

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Semaphore* NewSemaphore()
{
    Semaphore* semaphore = MIREL_NEW(Semaphore, kMemUtility);
    semaphore->Create();
    return semaphore;
}

void DeleteSemaphore(Semaphore*& semaphore)
{
    if (semaphore == nullptr)
        return;
    semaphore->Destroy();
    MIREL_DELETE(semaphore, kMemUtility);
    semaphore = nullptr;
}

uint32_t ClampToRing(int32_t available, uint32_t size)
{
    if (available <= 0)
        return 0;
    return std::min(uint32_t(available), size);
}
}

void InterThreadStream::Create(Mode mode, uint32_t size)
{
    MIREL_ASSERT(m_Shared.buffer == nullptr && m_Shared.writerSemaphore == nullptr);
    m_Shared.mode = mode;
    if (size != 0)
        m_Shared.buffer = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemUtility, size, kBufferAlignment));
    m_Shared.size = size;
    m_ReaderPublished.value.store(0);
    m_WriterPublished.value.store(0);
    m_Reader.position = m_Reader.limit = m_Reader.base = 0;
    m_Writer.position = m_Writer.base = 0;
    m_Writer.limit = size;
    m_Writer.buffer = m_Shared.buffer;
    if (mode == kModeThreaded)
    {
        m_Shared.writerSemaphore = NewSemaphore();
        m_Shared.readerSemaphore = NewSemaphore();
    }
}

void InterThreadStream::CreateReadOnly(const void* data, uint32_t size)
{
    MIREL_ASSERT(m_Shared.buffer == nullptr && m_Shared.writerSemaphore == nullptr);
    m_Shared.mode = kModeReadOnly;
    // Never written through: the write limit stays 0.
    m_Shared.buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    m_Shared.size = size;
    m_ReaderPublished.value.store(0);
    m_WriterPublished.value.store(size);
    m_Reader.position = m_Reader.base = 0;
    m_Reader.limit = size;
    m_Writer.position = m_Writer.limit = m_Writer.base = 0;
    m_Writer.buffer = m_Shared.buffer;
}

void InterThreadStream::Destroy()
{
    if (m_Shared.mode != kModeReadOnly && m_Shared.buffer != nullptr)
        MIREL_FREE(kMemUtility, m_Shared.buffer);
    if (m_Writer.dropBuffer != nullptr)
        MIREL_FREE(kMemUtility, m_Writer.dropBuffer);
    if (m_Shared.mode == kModeThreaded)
    {
        DeleteSemaphore(m_Shared.writerSemaphore);
        DeleteSemaphore(m_Shared.readerSemaphore);
    }
    m_Shared = SharedConfig();
    m_ReaderPublished.value.store(0);
    m_WriterPublished.value.store(0);
    m_Sleeping.writerSleeping.store(0);
    m_Sleeping.readerSleeping.store(0);
    m_Reader = SideState();
    m_Writer = SideState();
}

void InterThreadStream::ResetReadWritePositions()
{
    m_Reader.position = m_Reader.limit = m_Reader.base = 0;
    m_Writer.position = m_Writer.base = 0;
    m_Writer.limit = m_Shared.size;
}

void InterThreadStream::Wake(std::atomic<int32_t>& sleeping, Semaphore* semaphore)
{
    // Only the side that turns the flag back to 0 signals, so each sleep gets exactly one signal
    // however many wakers race for it. The plain load first spares the common case (nobody
    // asleep) an exclusive hold on the flag's line.
    int32_t expected = 1;
    if (sleeping.load() == 1 && sleeping.compare_exchange_strong(expected, 0))
        semaphore->Signal();
}

// The published positions and the sleeping flags are only touched with sequentially consistent
// operations, which give the full barriers around each publish: the bytes are visible before the
// position, and the position before this side looks at the other's flag (x86 emits the store as an
// exchange). Standalone fences would add nothing, and the thread sanitizer cannot follow them.
void InterThreadStream::WriteSubmitData()
{
    if (m_Writer.dropBuffer != nullptr)
        return;
    m_WriterPublished.value.store(m_Writer.base + m_Writer.position);
    Wake(m_Sleeping.readerSleeping, m_Shared.readerSemaphore);
}

void InterThreadStream::ReadReleaseData()
{
    m_ReaderPublished.value.store(m_Reader.base + m_Reader.position);
    Wake(m_Sleeping.writerSleeping, m_Shared.writerSemaphore);
}

uint32_t InterThreadStream::ComputeWriteLimit(uint32_t readerPublished) const
{
    return ClampToRing(int32_t(readerPublished + m_Shared.size - m_Writer.base), m_Shared.size);
}

uint32_t InterThreadStream::ComputeReadLimit(uint32_t writerPublished) const
{
    return ClampToRing(int32_t(writerPublished - m_Reader.base), m_Shared.size);
}

bool InterThreadStream::HandleWriteOverflow(uint32_t& position, uint32_t& end)
{
    const uint32_t size = m_Shared.size;
    if (m_Shared.mode == kModeGrowable)
    {
        uint32_t grownSize = size + std::max(end - position, m_Shared.growthMinimum);
        // An aligned start can lie past the old end; the item must still fit whole.
        grownSize = std::max(grownSize, end);
        m_Shared.buffer = static_cast<uint8_t*>(ReallocWithLabel(m_Shared.buffer, grownSize, kGrownBufferAlignment,
                                                                 kMemUtility, kAllocateOptionNone, __FILE__, __LINE__));
        m_Shared.size = grownSize;
        m_Writer.limit = grownSize;
        m_Writer.buffer = m_Shared.buffer;
        return true;
    }

    // A read-only stream has no room to write, and an item larger than the ring would wait for
    // space that never comes.
    MIREL_ASSERT(m_Shared.mode == kModeThreaded);
    MIREL_ASSERT(end - position <= size);
    if (m_Shared.mode != kModeThreaded || end - position > size)
        return false;

    if (m_Writer.readerGone)
    {
        // Nobody reads what is written any more: start over at the drop buffer's beginning.
        end -= position;
        position = 0;
        m_Writer.position = 0;
        m_Writer.limit = size;
        return true;
    }

    if (end > size)
    {
        end -= position;
        position = 0;
        m_Writer.position = 0;
        m_Writer.base += size;
    }

    uint32_t readerPublished = m_ReaderPublished.value.load();
    m_Writer.limit = ComputeWriteLimit(readerPublished);
    uint32_t spins = 0;
    while (end > m_Writer.limit)
    {
        if (spins < m_Shared.spinCount)
            ++spins;
        else
        {
            if (!SleepWriter(readerPublished))
            {
                // Given up: the item goes to the start of the drop buffer.
                end -= position;
                position = 0;
                m_Writer.position = 0;
                return true;
            }
            spins = 0;
        }
        readerPublished = m_ReaderPublished.value.load();
        m_Writer.limit = ComputeWriteLimit(readerPublished);
    }
    return true;
}

bool InterThreadStream::HandleReadOverflow(uint32_t& position, uint32_t& end)
{
    const uint32_t size = m_Shared.size;
    // Only a threaded stream has a writer to wait for: elsewhere this is a read past the end.
    MIREL_ASSERT(m_Shared.mode == kModeThreaded);
    MIREL_ASSERT(end - position <= size);
    if (m_Shared.mode != kModeThreaded || end - position > size)
        return false;

    // The writer wrapped at the same point: both apply this rule to the same item sizes.
    if (end > size)
    {
        end -= position;
        position = 0;
        m_Reader.position = 0;
        m_Reader.base += size;
    }

    uint32_t writerPublished = m_WriterPublished.value.load();
    m_Reader.limit = ComputeReadLimit(writerPublished);
    uint32_t spins = 0;
    while (end > m_Reader.limit)
    {
        if (m_Reader.pollHook != nullptr)
        {
            if (m_Reader.pollHook())
                spins = 0;
            else
                CpuYield();
        }
        if (++spins > m_Shared.spinCount)
        {
            SleepReader(writerPublished);
            spins = 0;
        }
        writerPublished = m_WriterPublished.value.load();
        m_Reader.limit = ComputeReadLimit(writerPublished);
    }
    return true;
}

void InterThreadStream::AbandonReader()
{
    if (m_Writer.readerGone)
        return;
    m_Writer.readerGone = true;
    if (m_Shared.mode != kModeThreaded || m_Shared.size == 0)
        return;
    m_Writer.dropBuffer = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemUtility, m_Shared.size, kBufferAlignment));
    m_Writer.buffer = m_Writer.dropBuffer;
    m_Writer.position = 0;
    m_Writer.limit = m_Shared.size;
}

bool InterThreadStream::SleepWriter(uint32_t readerPublishedSeen)
{
    // Raise the flag before the last look: a release after this point either shows in the look
    // (and the writer wakes itself) or finds the flag raised and signals.
    m_Sleeping.writerSleeping.fetch_add(1);
    if (m_ReaderPublished.value.load() != readerPublishedSeen)
        Wake(m_Sleeping.writerSleeping, m_Shared.writerSemaphore);
    // The reader may be asleep on data already submitted; both asleep would never wake.
    Wake(m_Sleeping.readerSleeping, m_Shared.readerSemaphore);
    if (m_Writer.waitHook != nullptr)
        m_Writer.waitHook(true);
    const auto start = std::chrono::steady_clock::now();
    bool woken = true;
    if (m_Writer.sleepHook != nullptr)
        woken = m_Writer.sleepHook(*m_Shared.writerSemaphore);
    else
        m_Shared.writerSemaphore->WaitForSignal();
    m_Writer.waitSeconds += float(SecondsSince(start));
    if (m_Writer.waitHook != nullptr)
        m_Writer.waitHook(false);
    if (!woken)
        AbandonReader();
    return woken;
}

void InterThreadStream::SleepReader(uint32_t writerPublishedSeen)
{
    m_Sleeping.readerSleeping.fetch_add(1);
    if (m_WriterPublished.value.load() != writerPublishedSeen)
        Wake(m_Sleeping.readerSleeping, m_Shared.readerSemaphore);
    Wake(m_Sleeping.writerSleeping, m_Shared.writerSemaphore);
    if (m_Reader.waitHook != nullptr)
        m_Reader.waitHook(true);
    const auto start = std::chrono::steady_clock::now();
    m_Shared.readerSemaphore->WaitForSignal();
    m_Reader.waitSeconds += float(SecondsSince(start));
    if (m_Reader.waitHook != nullptr)
        m_Reader.waitHook(false);
}

void InterThreadStream::WriteStreamingData(const void* source, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    MIREL_ASSERT(chunkSize != 0);
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    const uint32_t padAlignment = std::max(alignment, 4u);
    WriteValueType<uint32_t>(size);
    // 64-bit so that the last step cannot wrap around below size.
    for (uint64_t offset = 0; chunkSize != 0 && offset < size; offset += chunkSize)
    {
        const uint32_t n = uint32_t(std::min<uint64_t>(chunkSize, size - offset));
        const uint32_t padded = (n + padAlignment - 1) & ~(padAlignment - 1);
        if (void* p = GetWriteDataPointer(padded, alignment))
            std::memcpy(p, bytes + offset, n);
        WriteValueType<uint32_t>(kStreamingChunkMarker);
        WriteSubmitData();
    }
    WriteSubmitData();
}

void InterThreadStream::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    MIREL_ASSERT(chunkSize != 0);
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    const uint32_t padAlignment = std::max(alignment, 4u);
    // The caller passes the writer's size; the stored one only keeps the layouts in step.
    ReadValueType<uint32_t>();
    for (uint64_t offset = 0; chunkSize != 0 && offset < size; offset += chunkSize)
    {
        const uint32_t n = uint32_t(std::min<uint64_t>(chunkSize, size - offset));
        const uint32_t padded = (n + padAlignment - 1) & ~(padAlignment - 1);
        const void* p = GetReadDataPointer(padded, alignment);
        if (p != nullptr && bytes != nullptr)
            std::memcpy(bytes + offset, p, n);
        ReadValueType<uint32_t>();
        // Hand the chunk back at once so the writer can refill it while this side copies on.
        ReadReleaseData();
    }
}
