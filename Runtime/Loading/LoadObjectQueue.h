#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A byte queue of fixed-size items between one producer (the loading thread) and one consumer
// (the main thread), without locks: a list of power-of-two blocks. An item never straddles two
// blocks; the remainder of a block too short for an item is skipped. The consumer frees blocks it
// has read completely once they have a successor, so the queue shrinks back as it drains.
class LoadObjectQueueBase
{
public:
    // firstBlockSize and growthSize are rounded up to powers of two of at least itemSize.
    LoadObjectQueueBase(size_t itemSize, uint32_t firstBlockSize, uint32_t growthSize, MemoryLabel label);
    ~LoadObjectQueueBase();
    LoadObjectQueueBase(const LoadObjectQueueBase&) = delete;
    LoadObjectQueueBase& operator=(const LoadObjectQueueBase&) = delete;

    // Producer only.
    void PushBytes(const void* item);
    // Consumer only: copies the next item out; false when none is ready.
    bool PeekBytes(void* item) const;
    bool PopBytes(void* item);
    bool IsEmpty() const;

    // Frees every block; neither side may use the queue meanwhile.
    void Clear();

private:
    struct Block
    {
        uint8_t* data;
        uint32_t capacity;
        std::atomic<uint32_t> readPosition{0};
        std::atomic<uint32_t> writePosition{0};
        std::atomic<Block*> next{nullptr};
    };

    Block* NewBlock(uint32_t capacity);
    void FreeBlock(Block* block);
    // The consumer's current block with an item to read, dropping drained blocks on the way.
    Block* ReadableBlock() const;

    size_t m_ItemSize;
    uint32_t m_FirstBlockSize;
    uint32_t m_GrowthSize;
    MemoryLabel m_Label;
    // The consumer owns m_First, the producer m_Last; the next links hand blocks over.
    mutable Block* m_First = nullptr;
    Block* m_Last = nullptr;
};

template <class T>
class LoadObjectQueue : public LoadObjectQueueBase
{
    static_assert(std::is_trivially_copyable_v<T>, "items are copied bytewise");

public:
    LoadObjectQueue(uint32_t firstBlockSize, uint32_t growthSize, MemoryLabel label)
        : LoadObjectQueueBase(sizeof(T), firstBlockSize, growthSize, label)
    {
    }
    void Push(const T& item) { PushBytes(&item); }
    bool Peek(T& item) const { return PeekBytes(&item); }
    bool Pop(T& item) { return PopBytes(&item); }
};
