#pragma once

// What the GI kit's suites share: a stream over bytes in memory, a counting allocator, a thread
// group that runs each task on a thread of its own, and output textures over memory.
#include "Platform/GIKit/GeoCore.h"
#include "Platform/GIKit/UpdateManager.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace gikit_test
{

// Reads and writes share one position, so bytes just written are read back after Rewind or
// SetPosition.
class MemoryStream : public GIKit::Geo::IGeoStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}

    uint64_t Write(const void* source, uint64_t size, uint64_t count) override
    {
        const uint64_t n = size * count;
        // Grows only past the end: a write inside the existing bytes overwrites them, and a gap
        // left by SetPosition is filled with zeros.
        if (m_Bytes.size() < m_Position + n)
            m_Bytes.resize(size_t(m_Position + n));
        std::memcpy(m_Bytes.data() + m_Position, source, size_t(n));
        m_Position += n;
        return count;
    }
    uint64_t Read(void* destination, uint64_t size, uint64_t count) override
    {
        if (size == 0)
            return 0;
        // A position past the end counts as nothing left; the unsigned subtraction would wrap
        // round to a huge count.
        const uint64_t left = m_Position < m_Bytes.size() ? m_Bytes.size() - m_Position : 0;
        // Whole elements only: with 10 bytes left, 3 elements of 4 bytes give 2, the position
        // moves by 8 and the stream is marked failed.
        const uint64_t whole = std::min(count, left / size);
        if (whole > 0)
            std::memcpy(destination, m_Bytes.data() + m_Position, size_t(whole * size));
        m_Position += whole * size;
        // The failure sticks: neither Rewind nor SetPosition clears it.
        if (whole < count)
            m_Ok = false;
        return whole;
    }
    uint64_t GetPosition() const override { return m_Position; }
    bool SetPosition(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return false; }
    bool IsOk() const override { return m_Ok; }

    std::vector<uint8_t>& Bytes() { return m_Bytes; }
    void Rewind() { m_Position = 0; }

private:
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};

// Counts what the kit allocates and remembers the largest block asked for.
class CountingAllocator : public GIKit::Geo::AnsiAllocator
{
public:
    void* Allocate(size_t size, size_t align, const char* file, int line, const char* label) override
    {
        // Noted before the request is passed on, so a huge block counts even if it can't be had.
        largest = std::max(largest.load(), size);
        void* p = AnsiAllocator::Allocate(size, align, file, line, label);
        if (p)
            ++live;
        // Counts failed requests too, unlike live.
        ++allocations;
        return p;
    }
    void Free(void* pointer, const char* file, int line, const char* label) override
    {
        if (pointer)
            --live;
        AnsiAllocator::Free(pointer, file, line, label);
    }
    std::atomic<size_t> largest{0};
    std::atomic<int64_t> live{0};
    std::atomic<int64_t> allocations{0};
};

// Installs the allocator for the scope.
struct ScopedAllocator
{
    explicit ScopedAllocator(GIKit::Geo::IGeoMemoryAllocator& allocator) { GIKit::Geo::SetMemoryAllocator(&allocator); }
    // Sets null, not the allocator installed before, so scopes don't nest.
    ~ScopedAllocator() { GIKit::Geo::SetMemoryAllocator(nullptr); }
};

// Each ExecuteTasks runs task i on a new thread and joins them all; records the threads it used.
class ThreadPerTaskGroup : public GIKit::Enlighten::IThreadGroup
{
public:
    explicit ThreadPerTaskGroup(int32_t count, int* releases = nullptr) : m_Count(count), m_Releases(releases) {}
    void Release() override
    {
        if (m_Releases)
            ++*m_Releases;
        delete this;
    }
    void StartThreads() override { ++starts; }
    void StopThreads() override { ++stops; }
    int32_t GetThreadCount() const override { return m_Count; }
    void ExecuteTasks(GIKit::Enlighten::ThreadGroupTask* tasks) override
    {
        std::vector<std::thread> threads;
        // The array must hold at least m_Count tasks; each thread works on its own copy of one.
        for (int32_t i = 0; i < m_Count; ++i)
            threads.emplace_back([this, task = tasks[i]] {
                {
                    // The lock covers just the insert, so the steps themselves run in parallel.
                    std::lock_guard<std::mutex> lock(m_Mutex);
                    threadIds.insert(std::this_thread::get_id());
                }
                // The stop query is asked after a step, so each task runs at least one; without a
                // query it goes on until a step returns false.
                while (GIKit::Enlighten::RunWorkerStep(task.worker, task.argument) &&
                       !(task.stopQuery && task.stopQuery->ShouldStop()))
                {
                }
            });
        for (std::thread& thread : threads)
            thread.join();
        ++executions;
    }

    int starts = 0;
    int stops = 0;
    int executions = 0;
    // Ids may be reused once a thread is joined, so over several executions this can hold fewer
    // than were started.
    std::set<std::thread::id> threadIds;

private:
    int32_t m_Count;
    int* m_Releases;
    std::mutex m_Mutex;
};

// An output texture's updater over memory of the caller's, rows pitch bytes apart, of the one type
// given or of any (kAnyType).
class MemoryTextureUpdater : public GIKit::Enlighten::IGpuTextureUpdater
{
public:
    static constexpr int32_t kAnyType = -1;

    MemoryTextureUpdater(void* pixels, int32_t pitch, int32_t type = kAnyType)
        : m_Pixels(pixels), m_Pitch(pitch), m_Type(type)
    {
    }
    void Release() override { delete this; }
    void* GetTextureData() override { return m_Pixels; }
    int32_t GetRowPitch() override { return m_Pitch; }
    void* GetNativeTexture() override { return nullptr; }
    bool IsCpuTexture() override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool HasTextureType(int32_t type) override { return m_Type == kAnyType || type == m_Type; }

private:
    void* m_Pixels;
    int32_t m_Pitch;
    int32_t m_Type;
};

// An output texture that owns its updater.
class MemoryTexture : public GIKit::Enlighten::IGpuTexture
{
public:
    explicit MemoryTexture(GIKit::Enlighten::IGpuTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override
    {
        // The updater goes first, while the member naming it still exists.
        m_Updater->Release();
        delete this;
    }
    GIKit::Enlighten::IGpuTextureUpdater* GetTextureUpdater() override { return m_Updater; }

private:
    GIKit::Enlighten::IGpuTextureUpdater* m_Updater;
};

} // namespace gikit_test
