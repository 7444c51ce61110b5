#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A byte stream with one writer and one reader, threaded, growable or read-only.

class Semaphore;

// A byte stream with exactly one writer and one reader.
//
// Threaded (kModeThreaded): a ring buffer shared by two threads. The writer appends values and
// publishes its running total with WriteSubmitData; the reader consumes them and publishes its own
// with ReadReleaseData. A side that finds the other behind spins for a while, then sleeps on its
// semaphore. The writer thread only touches the writer state, the reader thread only the reader
// state. Values larger than the ring pass in chunks (WriteStreamingData / ReadStreamingData).
// The ring must hold what the writer has written but not submitted plus what the reader has read
// but not released: a side waits for the other's publish, never for its unpublished bytes.
//
// Growable (kModeGrowable): one thread records into a buffer that grows as it is written.
// Read-only (kModeReadOnly): wraps bytes the caller owns, so that a recording reads back with the
// same code.
//
// Create, CreateReadOnly, Destroy, ResetReadWritePositions and the hook setters belong to the
// owner, called while neither side is running.
class InterThreadStream
{
public:
    enum Mode : uint32_t
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    static constexpr uint32_t kDefaultGrowthMinimum = 8192;
    static constexpr uint32_t kDefaultSpinCount = 10000;
    // Follows every chunk of a streaming transfer.
    static constexpr uint32_t kStreamingChunkMarker = 1234;

    // Called with true just before a side sleeps and with false after it wakes.
    using WaitHook = void (*)(bool sleeping);
    // Called while the reader spins; true starts the spin count over.
    using PollHook = bool (*)();
    // The writer's wait for room, in place of an unlimited wait on its semaphore: false gives the
    // reader up (AbandonReader) and the write goes on.
    using SleepHook = bool (*)(Semaphore& semaphore);

    InterThreadStream() = default;
    ~InterThreadStream() { Destroy(); }
    InterThreadStream(const InterThreadStream&) = delete;
    InterThreadStream& operator=(const InterThreadStream&) = delete;

    void Create(Mode mode, uint32_t size);
    void CreateReadOnly(const void* data, uint32_t size);
    void Destroy();
    // Both sides start over at the beginning of the buffer; the published positions are kept.
    void ResetReadWritePositions();

    // In growable mode the bytes recorded, otherwise the buffer size.
    uint32_t GetCurrentSize() const { return m_Shared.mode == kModeGrowable ? m_Writer.position : m_Shared.size; }
    uint8_t* GetBuffer() const { return m_Shared.buffer; }
    uint32_t GetBufferSize() const { return m_Shared.size; }
    uint32_t GetStreamingChunkSize() const { return m_Shared.size / 2; }
    Mode GetMode() const { return Mode(m_Shared.mode); }

    void SetReaderWaitHook(WaitHook hook) { m_Reader.waitHook = hook; }
    void SetWriterWaitHook(WaitHook hook) { m_Writer.waitHook = hook; }
    void SetReaderPollHook(PollHook hook) { m_Reader.pollHook = hook; }
    void SetWriterSleepHook(SleepHook hook) { m_Writer.sleepHook = hook; }

    // Total time each side has slept; each side reads its own.
    double GetReaderWaitSeconds() const { return m_Reader.waitSeconds; }
    double GetWriterWaitSeconds() const { return m_Writer.waitSeconds; }

    // --- Writer side ---

    template <class T>
    void WriteValueType(const T& value)
    {
        void* p = GetWriteDataPointer(sizeof(T), alignof(T));
        if (p != nullptr)
            std::memcpy(p, &value, sizeof(T));
    }

    // Room for size bytes at the given alignment (honoured above 4). Null only on a misuse that
    // the assert reports (writing into a read-only stream past its end).
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment)
    {
        uint32_t position = AlignPosition(m_Writer.position, alignment);
        uint32_t end = position + size;
        if (end > m_Writer.limit && !HandleWriteOverflow(position, end))
            return nullptr;
        m_Writer.position = end;
        return m_Writer.buffer + position;
    }

    // Makes everything written so far readable and wakes the reader.
    void WriteSubmitData();
    // The reader has stopped for good: from now on the writer never waits for room and publishes
    // nothing, and what it writes is dropped. Threaded, it writes into a buffer of its own, since
    // a reader that has not ended (stuck in a command) may still read the ring. Writer thread only.
    void AbandonReader();
    bool IsReaderAbandoned() const { return m_Writer.readerGone; }
    void WriteStreamingData(const void* source, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    // --- Reader side ---

    // A value-initialised T on a misuse that the assert reports (reading past the end of a stream
    // that is not threaded).
    template <class T>
    T ReadValueType()
    {
        const void* p = GetReadDataPointer(sizeof(T), alignof(T));
        if (p == nullptr)
            return T();
        T value;
        std::memcpy(&value, p, sizeof(T));
        return value;
    }

    const void* GetReadDataPointer(uint32_t size, uint32_t alignment)
    {
        uint32_t position = AlignPosition(m_Reader.position, alignment);
        uint32_t end = position + size;
        if (end > m_Reader.limit && !HandleReadOverflow(position, end))
            return nullptr;
        m_Reader.position = end;
        return m_Shared.buffer + position;
    }

    // Lets the writer reuse everything read so far and wakes it.
    void ReadReleaseData();
    // destination may be null: the bytes are skipped.
    void ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);

private:
    static uint32_t AlignPosition(uint32_t position, uint32_t alignment)
    {
        return alignment > 4 ? (position + alignment - 1) & ~(alignment - 1) : position;
    }

    // Both take the item's start and end and return them moved when the item wraps to the start
    // of the ring. False only on a misuse of a stream that is not threaded.
    bool HandleWriteOverflow(uint32_t& position, uint32_t& end);
    bool HandleReadOverflow(uint32_t& position, uint32_t& end);

    uint32_t ComputeWriteLimit(uint32_t readerPublished) const;
    uint32_t ComputeReadLimit(uint32_t writerPublished) const;
    // False when the sleep hook gave the reader up.
    bool SleepWriter(uint32_t readerPublishedSeen);
    void SleepReader(uint32_t writerPublishedSeen);
    static void Wake(std::atomic<int32_t>& sleeping, Semaphore* semaphore);

    static constexpr size_t kCacheLine = 64;

    // Set by Create and read by both sides afterwards.
    struct alignas(kCacheLine) SharedConfig
    {
        uint32_t mode = kModeReadOnly;
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        uint32_t growthMinimum = kDefaultGrowthMinimum;
        uint32_t spinCount = kDefaultSpinCount;
        Semaphore* writerSemaphore = nullptr;
        Semaphore* readerSemaphore = nullptr;
    };

    // Written by one side each, read by the other; its own line so that neither publish
    // invalidates the other side's state.
    struct alignas(kCacheLine) PublishedPosition
    {
        std::atomic<uint32_t> value{0};
    };

    struct alignas(kCacheLine) SleepFlags
    {
        std::atomic<int32_t> writerSleeping{0};
        std::atomic<int32_t> readerSleeping{0};
    };

    struct alignas(kCacheLine) SideState
    {
        uint32_t position = 0;
        uint32_t limit = 0;
        uint32_t base = 0;
        double waitSeconds = 0.0;
        WaitHook waitHook = nullptr;
        PollHook pollHook = nullptr;
        // Writer only: where it writes (the ring, or the drop buffer once the reader is given up).
        uint8_t* buffer = nullptr;
        SleepHook sleepHook = nullptr;
        uint8_t* dropBuffer = nullptr;
        // Writer only: set by AbandonReader.
        bool readerGone = false;
    };

    SharedConfig m_Shared;
    // Everything before it may be overwritten.
    PublishedPosition m_ReaderPublished;
    // Everything before it may be read.
    PublishedPosition m_WriterPublished;
    SleepFlags m_Sleeping;
    SideState m_Reader;
    SideState m_Writer;
};
