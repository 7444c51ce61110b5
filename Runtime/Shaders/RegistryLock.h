#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// The lock of the shaders' name registries (property names, keywords, tags): readers share it, a
// writer holds it alone. Lookups of known names are what every material, parse and renderer does,
// so a reader pays one atomic add; new names are rare and wait for the readers. Constant-
// initialised, so names declared as static objects may take it before any initialiser ran. Meets
// the standard's shared-lockable requirements (std::shared_lock, std::unique_lock).
class RegistryLock
{
public:
    constexpr RegistryLock() = default;
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    void lock_shared()
    {
        for (;;)
        {
            if ((m_State.fetch_add(1, std::memory_order_acquire) & kWriter) == 0)
                return;
            // A writer is inside: take the count back and wait for it to leave.
            m_State.fetch_sub(1, std::memory_order_relaxed);
            while ((m_State.load(std::memory_order_relaxed) & kWriter) != 0)
                std::this_thread::yield();
        }
    }
    void unlock_shared() { m_State.fetch_sub(1, std::memory_order_release); }
    void lock()
    {
        for (;;)
        {
            uint32_t idle = 0;
            if (m_State.compare_exchange_weak(idle, kWriter, std::memory_order_acquire))
                return;
            std::this_thread::yield();
        }
    }
    // Readers turned away may still hold their count for a moment, so only the writer bit goes.
    void unlock() { m_State.fetch_sub(kWriter, std::memory_order_release); }

private:
    static constexpr uint32_t kWriter = 0x80000000u;
    // The readers inside, plus kWriter while a writer is.
    std::atomic<uint32_t> m_State{0};
};
