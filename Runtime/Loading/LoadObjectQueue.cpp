/*
 * Passes fixed-size items from a producer thread to a consumer thread through linked blocks.
 * PushBytes copies an item and then publishes it by moving the write position; PeekBytes, PopBytes
 * and IsEmpty look for it through ReadableBlock, which also frees drained blocks, so even the
 * const calls belong to the consumer alone.
 */
#include "Runtime/Loading/LoadObjectQueue.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>

namespace
{
// Gives 128 for 100, leaves 4096 as it is and turns 0 into 1.
uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    uint32_t power = 1;
    while (power < value)
        power <<= 1;
    return power;
}
} // namespace

LoadObjectQueueBase::LoadObjectQueueBase(size_t itemSize, uint32_t firstBlockSize, uint32_t growthSize,
                                         MemoryLabel label)
    : m_ItemSize(itemSize),
      m_FirstBlockSize(RoundUpToPowerOfTwo(std::max<uint32_t>(firstBlockSize, uint32_t(itemSize)))),
      m_GrowthSize(RoundUpToPowerOfTwo(std::max<uint32_t>(growthSize, uint32_t(itemSize)))),
      m_Label(label)
{
    MIREL_ASSERT(itemSize > 0);
    // Made here rather than on the first push, so that the consumer never reads a head pointer
    // the producer is writing.
    m_First = m_Last = NewBlock(m_FirstBlockSize);
}

LoadObjectQueueBase::~LoadObjectQueueBase()
{
    Clear();
}

LoadObjectQueueBase::Block* LoadObjectQueueBase::NewBlock(uint32_t capacity)
{
    Block* block = MIREL_NEW(Block, m_Label);
    block->data = static_cast<uint8_t*>(MallocWithLabel(capacity, m_Label, 16, __FILE__, __LINE__));
    block->capacity = capacity;
    return block;
}

void LoadObjectQueueBase::FreeBlock(Block* block)
{
    FreeWithLabel(block->data, m_Label);
    MIREL_DELETE(block, m_Label);
}

void LoadObjectQueueBase::Clear()
{
    Block* block = m_First;
    while (block != nullptr)
    {
        Block* next = block->next.load(std::memory_order_relaxed);
        FreeBlock(block);
        block = next;
    }
    m_First = nullptr;
    m_Last = nullptr;
}

void LoadObjectQueueBase::PushBytes(const void* item)
{
    if (m_Last == nullptr)
    {
        // Used again after Clear, while neither side runs concurrently.
        m_Last = NewBlock(m_FirstBlockSize);
        m_First = m_Last;
    }
    Block* block = m_Last;
    uint32_t write = block->writePosition.load(std::memory_order_relaxed);
    // With items of 12 bytes in a 64-byte block, five end at 60 and the sixth finds 4 bytes left,
    // so it opens a new block. The padding is always shorter than an item, so the consumer cannot
    // take it for one.
    if (block->capacity - write < m_ItemSize)
    {
        // Too short for an item: the rest of this block is padding, the item goes to a new block.
        Block* grown = NewBlock(m_GrowthSize);
        block->writePosition.store(block->capacity, std::memory_order_release);
        // Linked last, because the consumer may free the old block as soon as it sees the link;
        // the producer does not touch that block afterwards.
        block->next.store(grown, std::memory_order_release);
        m_Last = grown;
        block = grown;
        write = 0;
    }
    std::memcpy(block->data + write, item, m_ItemSize);
    // Release order makes the copied bytes visible to a consumer that acquires this position, so
    // the store must follow the memcpy.
    block->writePosition.store(write + uint32_t(m_ItemSize), std::memory_order_release);
}

LoadObjectQueueBase::Block* LoadObjectQueueBase::ReadableBlock() const
{
    Block* block = m_First;
    while (block != nullptr)
    {
        const uint32_t read = block->readPosition.load(std::memory_order_relaxed);
        const uint32_t write = block->writePosition.load(std::memory_order_acquire);
        if (write - read >= m_ItemSize)
            return block;
        // Drained: move on only when the producer has finished the block and linked the next one.
        Block* next = block->next.load(std::memory_order_acquire);
        // The link alone is not enough: write was read before next, so the producer may have added
        // an item and linked a new block in between. A write position short of the capacity then
        // keeps the block for the next call.
        if (next == nullptr || write != block->capacity)
            return nullptr;
        m_First = next;
        const_cast<LoadObjectQueueBase*>(this)->FreeBlock(block);
        block = next;
    }
    return nullptr;
}

bool LoadObjectQueueBase::PeekBytes(void* item) const
{
    Block* block = ReadableBlock();
    if (block == nullptr)
        return false;
    std::memcpy(item, block->data + block->readPosition.load(std::memory_order_relaxed), m_ItemSize);
    return true;
}

bool LoadObjectQueueBase::PopBytes(void* item)
{
    Block* block = ReadableBlock();
    if (block == nullptr)
        return false;
    const uint32_t read = block->readPosition.load(std::memory_order_relaxed);
    std::memcpy(item, block->data + read, m_ItemSize);
    block->readPosition.store(read + uint32_t(m_ItemSize), std::memory_order_relaxed);
    return true;
}

bool LoadObjectQueueBase::IsEmpty() const
{
    return ReadableBlock() == nullptr;
}
