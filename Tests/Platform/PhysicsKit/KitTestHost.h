#pragma once

// A stand-alone host for the physics kit, for its tests and benchmarks: aligned heap memory with a
// count (and, when asked, freed blocks poisoned and kept), an error callback that records every
// report, and dispatchers that run tasks at once or on a thread of their own.
#include "Platform/PhysicsKit/Foundation.h"
#include "Platform/PhysicsKit/Tasks.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kittest
{

class CountingAllocator final : public PhysicsKit::AllocatorCallback
{
public:
    ~CountingAllocator() override
    {
        for (void* pointer : m_Kept)
            std::free(pointer);
    }
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++allocations;
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* pointer) override
    {
        if (pointer == nullptr || !poisonFreed)
        {
            std::free(pointer);
            return;
        }
        // Filled with NaNs and never handed out again, so a read after the free shows in the
        // results rather than depending on what reused the block.
        std::memset(pointer, 0xff, malloc_usable_size(pointer));
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Kept.push_back(pointer);
    }
    std::atomic<int64_t> allocations{0};
    // Freed blocks are poisoned and kept until the allocator goes.
    std::atomic<bool> poisonFreed{false};

private:
    std::mutex m_Mutex;
    std::vector<void*> m_Kept;
};

struct Report
{
    PhysicsKit::ErrorCode code;
    std::string message;
};

class RecordingErrors final : public PhysicsKit::ErrorCallback
{
public:
    void reportError(PhysicsKit::ErrorCode code, const char* message, const char*, int) override
    {
        reports.push_back({code, message});
    }
    std::vector<Report> reports;
};

// Runs every task on the calling thread at once.
class InlineDispatcher final : public PhysicsKit::CpuDispatcher
{
public:
    void submitTask(PhysicsKit::BaseTask& task) override
    {
        task.run();
        task.release();
    }
    uint32_t getWorkerCount() const override { return 0; }
};

// Runs every task on a new thread, joined before the next one starts or the dispatcher goes.
class ThreadDispatcher final : public PhysicsKit::CpuDispatcher
{
public:
    ~ThreadDispatcher() override { Join(); }
    void submitTask(PhysicsKit::BaseTask& task) override
    {
        std::thread worker([&task] {
            task.run();
            task.release();
        });
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Threads.push_back(std::move(worker));
    }
    uint32_t getWorkerCount() const override { return 1; }
    // Until none is left: a task joined here may itself have started the next one, whose thread
    // it files only after starting it.
    void Join()
    {
        for (;;)
        {
            std::vector<std::thread> threads;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                threads.swap(m_Threads);
            }
            if (threads.empty())
                return;
            for (std::thread& t : threads)
                t.join();
        }
    }

private:
    std::mutex m_Mutex;
    std::vector<std::thread> m_Threads;
};

} // namespace kittest
