#pragma once

#include "Runtime/Core/Diagnostics/Log.h"

#include <atomic>
#include <cstdint>

// Callback arrays: fixed hook lists that modules register plain functions in.

constexpr uint32_t kMaxCallback = 64;

// Reports a registration into a full array; shared by every CallbackArray instantiation.
void ReportCallbackArrayFull();

// A fixed hook list: modules register plain functions, the owner of the hook point calls them in
// registration order. Constant-initialised (all empty), so arrays in static records are usable
// before any start-up code runs. Register and Unregister belong to the main thread; Invoke may
// run on any thread at the same time (a concurrent caller sees each entry either before or after
// the change, never a torn one).
template <class Function>
class CallbackArray
{
public:
    constexpr CallbackArray() = default;
    CallbackArray(const CallbackArray&) = delete;
    CallbackArray& operator=(const CallbackArray&) = delete;

    // Appends the function; duplicates are allowed. A full array logs and stays unchanged.
    void Register(Function function)
    {
        const uint32_t count = m_Count.load(std::memory_order_relaxed);
        if (count >= kMaxCallback)
        {
            ReportCallbackArrayFull();
            return;
        }
        m_Callbacks[count].store(function, std::memory_order_relaxed);
        m_Count.store(count + 1, std::memory_order_release);
    }

    // Removes the first entry equal to the function; later entries move down. Nothing when absent.
    void Unregister(Function function)
    {
        const uint32_t count = m_Count.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (m_Callbacks[i].load(std::memory_order_relaxed) != function)
                continue;
            // The vacated last slot keeps its old value, so a caller still walking the old
            // count never meets an empty entry.
            for (uint32_t j = i + 1; j < count; ++j)
                m_Callbacks[j - 1].store(m_Callbacks[j].load(std::memory_order_relaxed), std::memory_order_relaxed);
            m_Count.store(count - 1, std::memory_order_release);
            return;
        }
    }

    // Calls every registered function in registration order.
    template <class... Args>
    void Invoke(Args&&... args) const
    {
        const uint32_t count = m_Count.load(std::memory_order_acquire);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (Function function = m_Callbacks[i].load(std::memory_order_relaxed))
                function(args...);
        }
    }

    uint32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    Function operator[](uint32_t index) const { return m_Callbacks[index].load(std::memory_order_relaxed); }

private:
    std::atomic<Function> m_Callbacks[kMaxCallback] {};
    std::atomic<uint32_t> m_Count {0};
};
