#pragma once

// The allocators every blob record, array block, workspace and output record of the animation
// runtime comes from, and the create helpers built on them. Records are plain data: creation
// allocates with the record's alignment and constructs the defaults in place; a create operation
// whose allocator returns null fails and returns null (releasing what it had already taken).

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace veltrin::memory
{
class Allocator
{
public:
    // Null when the allocator is exhausted.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~Allocator() = default;
};

// The engine's labelled aligned allocation under one label; out of memory is fatal there.
class VeltrinAllocator final : public Allocator
{
public:
    explicit VeltrinAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// Hands out memory by advancing a cursor through a chain of blocks, opening a new 16-aligned block
// of at least the block size when a request does not fit. Deallocate does nothing; every block is
// released with the allocator. Null when the engine allocation of a new block fails.
class ChainedAllocator final : public Allocator
{
public:
    explicit ChainedAllocator(size_t blockSize = 4096, MemoryLabel label = kMemAnimation);
    ~ChainedAllocator();
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Nothing for 0. An empty chain opens a first block of exactly n bytes; otherwise a block of
    // max(n, block size) bytes is appended, so a blob of known stored size lands in one block.
    void Reserve(size_t n);
    // Releases every block; the allocator is empty again.
    void Reset();
    size_t GetBlockCount() const;
    // The data bytes of every block together.
    size_t GetReservedBytes() const;

private:
    struct Block
    {
        Block* next;
        size_t size;
    };
    bool OpenBlock(size_t size);

    size_t m_BlockSize;
    MemoryLabel m_Label;
    Block* m_Head = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint8_t* m_End = nullptr;
};

// Advances a cursor through one caller-provided buffer {cursor, base, size}: the cursor is rounded
// up to the alignment first; a request that would end past base + size returns null and leaves the
// cursor unchanged. Deallocate does nothing.
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* base, size_t size) : m_Cursor(static_cast<uint8_t*>(base)), m_Base(static_cast<uint8_t*>(base)), m_Size(size) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    size_t GetUsed() const { return size_t(m_Cursor - m_Base); }

private:
    uint8_t* m_Cursor;
    uint8_t* m_Base;
    size_t m_Size;
};

// One record with its defaults, or null when the allocator is exhausted.
template <class T>
T* New(Allocator& allocator, size_t alignment = alignof(T))
{
    void* memory = allocator.Allocate(sizeof(T), alignment < alignof(T) ? alignof(T) : alignment);
    return memory != nullptr ? new (memory) T() : nullptr;
}

// count elements with their defaults; null for 0, and (with ok false) when the allocator is
// exhausted. A count whose byte size overflows is refused like an exhausted allocator.
template <class T>
T* NewArray(Allocator& allocator, size_t count, bool& ok, size_t alignment = alignof(T))
{
    ok = true;
    if (count == 0)
        return nullptr;
    if (count > SIZE_MAX / sizeof(T))
    {
        ok = false;
        return nullptr;
    }
    void* memory = allocator.Allocate(count * sizeof(T), alignment < alignof(T) ? alignof(T) : alignment);
    if (memory == nullptr)
    {
        ok = false;
        return nullptr;
    }
    T* elements = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// Records are plain data: releasing is the allocator's alone. Null is ignored.
inline void Delete(Allocator& allocator, void* pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
}
} // namespace veltrin::memory
