// The inter-thread stream against a ring buffer behind a std::mutex and two condition variables,
// doing the same work: 64 MB pass from a writer thread to a reader thread in 32 KB chunks through a
// 64 KB ring, every chunk copied in and out. The threads and buffers are made before the timed
// loop; each iteration is one whole transfer. A single-threaded case (write a batch of small
// values, then read it back, no waiting) measures the per-value cost alone.
#include "Runtime/Core/Threads/InterThreadStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kTransferBytes = 64u << 20;
constexpr uint32_t kChunkBytes = 32u << 10;
constexpr uint32_t kRingBytes = 64u << 10;

// The reference: a byte ring whose two counters are guarded by one mutex; each side sleeps on its
// own condition variable when the other is behind.
class MutexRing
{
public:
    explicit MutexRing(size_t size) : m_Buffer(size) {}

    void Write(const uint8_t* data, size_t size)
    {
        while (size != 0)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_NotFull.wait(lock, [&] { return m_Written - m_Read < m_Buffer.size(); });
            const size_t free = m_Buffer.size() - (m_Written - m_Read);
            const size_t at = m_Written % m_Buffer.size();
            const size_t n = std::min({size, free, m_Buffer.size() - at});
            lock.unlock();
            // Only the writer touches these bytes until it publishes them.
            std::memcpy(m_Buffer.data() + at, data, n);
            lock.lock();
            m_Written += n;
            lock.unlock();
            m_NotEmpty.notify_one();
            data += n;
            size -= n;
        }
    }

    void Read(uint8_t* data, size_t size)
    {
        while (size != 0)
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_NotEmpty.wait(lock, [&] { return m_Written != m_Read; });
            const size_t available = m_Written - m_Read;
            const size_t at = m_Read % m_Buffer.size();
            const size_t n = std::min({size, available, m_Buffer.size() - at});
            lock.unlock();
            std::memcpy(data, m_Buffer.data() + at, n);
            lock.lock();
            m_Read += n;
            lock.unlock();
            m_NotFull.notify_one();
            data += n;
            size -= n;
        }
    }

private:
    std::vector<uint8_t> m_Buffer;
    std::mutex m_Mutex;
    std::condition_variable m_NotFull;
    std::condition_variable m_NotEmpty;
    size_t m_Written = 0;
    size_t m_Read = 0;
};

// Runs `writeAll` on a second thread once per iteration, `readAll` on the benchmark thread.
template <class WriteAll, class ReadAll>
void RunTransfers(benchmark::State& state, WriteAll writeAll, ReadAll readAll)
{
    std::mutex startMutex;
    std::condition_variable startSignal;
    int64_t startedRounds = 0;
    bool quit = false;
    std::thread writer([&] {
        for (int64_t round = 1;; ++round)
        {
            {
                std::unique_lock<std::mutex> lock(startMutex);
                startSignal.wait(lock, [&] { return quit || startedRounds >= round; });
                if (quit)
                    return;
            }
            writeAll();
        }
    });
    for (auto _ : state)
    {
        {
            std::lock_guard<std::mutex> lock(startMutex);
            ++startedRounds;
        }
        startSignal.notify_one();
        readAll();
    }
    {
        std::lock_guard<std::mutex> lock(startMutex);
        quit = true;
    }
    startSignal.notify_one();
    writer.join();
    state.SetBytesProcessed(state.iterations() * int64_t(kTransferBytes));
}

void BM_InterThreadStream_Transfer64MB(benchmark::State& state)
{
    const std::vector<uint8_t> source(kTransferBytes, 0x5A);
    std::vector<uint8_t> destination(kTransferBytes);
    InterThreadStream stream;
    stream.Create(InterThreadStream::kModeThreaded, kRingBytes);
    RunTransfers(
        state, [&] { stream.WriteStreamingData(source.data(), kTransferBytes, 16, kChunkBytes); },
        [&] {
            stream.ReadStreamingData(destination.data(), kTransferBytes, 16, kChunkBytes);
            benchmark::DoNotOptimize(destination.data());
        });
}

void BM_MutexRing_Transfer64MB(benchmark::State& state)
{
    const std::vector<uint8_t> source(kTransferBytes, 0x5A);
    std::vector<uint8_t> destination(kTransferBytes);
    MutexRing ring(kRingBytes);
    RunTransfers(
        state,
        [&] {
            for (uint32_t offset = 0; offset < kTransferBytes; offset += kChunkBytes)
                ring.Write(source.data() + offset, kChunkBytes);
        },
        [&] {
            for (uint32_t offset = 0; offset < kTransferBytes; offset += kChunkBytes)
                ring.Read(destination.data() + offset, kChunkBytes);
            benchmark::DoNotOptimize(destination.data());
        });
}

// Single thread, ring never full or empty: 1,024 commands of a 32-bit id and a 64-bit argument
// written and submitted, then read and released.
constexpr uint32_t kCommands = 1024;

void BM_InterThreadStream_SingleThreadCommands(benchmark::State& state)
{
    InterThreadStream stream;
    stream.Create(InterThreadStream::kModeThreaded, kRingBytes);
    uint64_t sum = 0;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kCommands; ++i)
        {
            stream.WriteValueType<uint32_t>(i);
            stream.WriteValueType<uint64_t>(uint64_t(i) * 3);
        }
        stream.WriteSubmitData();
        for (uint32_t i = 0; i < kCommands; ++i)
        {
            sum += stream.ReadValueType<uint32_t>();
            sum += stream.ReadValueType<uint64_t>();
        }
        stream.ReadReleaseData();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kCommands);
}

void BM_MutexRing_SingleThreadCommands(benchmark::State& state)
{
    MutexRing ring(kRingBytes);
    uint64_t sum = 0;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kCommands; ++i)
        {
            const uint32_t id = i;
            const uint64_t argument = uint64_t(i) * 3;
            ring.Write(reinterpret_cast<const uint8_t*>(&id), sizeof(id));
            ring.Write(reinterpret_cast<const uint8_t*>(&argument), sizeof(argument));
        }
        for (uint32_t i = 0; i < kCommands; ++i)
        {
            uint32_t id;
            uint64_t argument;
            ring.Read(reinterpret_cast<uint8_t*>(&id), sizeof(id));
            ring.Read(reinterpret_cast<uint8_t*>(&argument), sizeof(argument));
            sum += id + argument;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kCommands);
}
}

BENCHMARK(BM_InterThreadStream_Transfer64MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MutexRing_Transfer64MB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InterThreadStream_SingleThreadCommands);
BENCHMARK(BM_MutexRing_SingleThreadCommands);
