#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <atomic>
#include <cstdint>

// A heap block shared between owners that may sit on different threads: it starts with one
// reference (its creator's), and the last Release destroys it and frees it under the label it
// was created with. Create it with MIREL_NEW under that same label; never delete it directly.
class ThreadSharedObject
{
public:
    explicit ThreadSharedObject(MemoryLabel label) : m_Label(label) {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }

    // Drops one reference; the last one destroys the block.
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        const MemoryLabel label = m_Label;
        this->~ThreadSharedObject();
        FreeWithLabel(this, label);
    }

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemoryLabel GetMemoryLabel() const { return m_Label; }

protected:
    virtual ~ThreadSharedObject() = default;

private:
    std::atomic<int32_t> m_RefCount {1};
    MemoryLabel m_Label;
};
