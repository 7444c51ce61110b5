#include "Runtime/Utilities/PoolAllocator.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace
{
// The line numbers these messages have always been reported with; tools match on them.
constexpr int kLargerThanBlockLine = 142;
constexpr int kOutOfMemoryLine = 123;

uint32_t ClampBlockSize(uint32_t requested)
{
    const uint32_t size = requested & 0x7FFFFFFFu;
    return size < PoolAllocator::kMinBlockSize ? PoolAllocator::kMinBlockSize : size;
}

uint32_t RoundUpPageSize(uint32_t allocationSize)
{
    // Done in 64 bits: the largest sizes would otherwise wrap to a page of nothing.
    const uint64_t rounded = (uint64_t(allocationSize) + PoolAllocator::kPageGranularity - 1) &
                             ~uint64_t(PoolAllocator::kPageGranularity - 1);
    return rounded > UINT32_MAX ? UINT32_MAX & ~(PoolAllocator::kPageGranularity - 1) : uint32_t(rounded);
}

// The pools handed over with RegisterPool; they live until the runtime clean-up.
struct PoolRegistry
{
    dynamic_array<PoolAllocator*> pools{kMemPoolAlloc};

    ~PoolRegistry()
    {
        for (PoolAllocator* pool : pools)
            MIREL_DELETE(pool, kMemPoolAlloc);
    }
};

RuntimeStatic<PoolRegistry> s_PoolRegistry(kMemPoolAlloc, "Utilities", "PoolRegistry",
                                           kRuntimeStaticCreateOnInitialize);
}

PoolAllocator::PoolAllocator(uint32_t blockSize, uint32_t allocationSize, MemoryLabel label, int alignment)
    : m_BlockSize(ClampBlockSize(blockSize)), m_PageSize(RoundUpPageSize(allocationSize)),
      m_BlocksPerPage(m_BlockSize == 0 ? 0 : m_PageSize / m_BlockSize), m_Pages(label), m_Alignment(alignment),
      m_Label(label)
{
}

PoolAllocator::~PoolAllocator()
{
    Destroy();
}

void* PoolAllocator::Allocate(uint32_t size)
{
    if (size > m_BlockSize)
    {
        LogFormatted(kLogError, "", kLargerThanBlockLine,
                     "requested larger amount than block size! requested: %d, blocksize: %d", int(size),
                     int(m_BlockSize));
        return nullptr;
    }
    if (m_FreeList == nullptr && !Grow())
        return nullptr;
    FreeBlock* block = m_FreeList;
    m_FreeList = block->next;
    return block;
}

void PoolAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = m_FreeList;
    m_FreeList = freed;
}

bool PoolAllocator::Grow()
{
    // A page smaller than one block (allocation size below the block size) holds no block at all;
    // handing out its start would let the caller write past the page.
    if (!m_MayGrow || m_BlocksPerPage == 0)
        return false;
    char* page = static_cast<char*>(MallocAlignedWithLabel(m_PageSize, m_Alignment, m_Label,
                                                           kAllocateOptionReturnNullOnFailure, __FILE__, __LINE__));
    if (page == nullptr)
    {
        LogMessage("out of memory!", 0, "", kOutOfMemoryLine, kLogError, 0, 0, 0);
        return false;
    }
    m_Pages.push_back(page);
    // Chained in address order, so that a fresh page hands out its blocks front to back.
    FreeBlock* previousHead = m_FreeList;
    for (uint32_t i = 0; i < m_BlocksPerPage; ++i)
    {
        FreeBlock* block = reinterpret_cast<FreeBlock*>(page + size_t(i) * m_BlockSize);
        block->next = i + 1 < m_BlocksPerPage ? reinterpret_cast<FreeBlock*>(page + size_t(i + 1) * m_BlockSize)
                                              : previousHead;
    }
    m_FreeList = reinterpret_cast<FreeBlock*>(page);
    return true;
}

void PoolAllocator::Destroy()
{
    for (void* page : m_Pages)
        FreeWithLabel(page, m_Label);
    m_Pages = dynamic_array<void*>(m_Label);
    m_FreeList = nullptr;
}

void RegisterPoolAllocatorModule(RuntimeCallbackRegistry& registry)
{
    s_PoolRegistry.Register(registry, 0);
}

void RegisterPool(PoolAllocator* pool)
{
    if (pool == nullptr)
        return;
    // A pool registered before the initialize pass creates the registry itself; the clean-up pass
    // destroys it either way.
    s_PoolRegistry.Create();
    s_PoolRegistry->pools.push_back(pool);
}
