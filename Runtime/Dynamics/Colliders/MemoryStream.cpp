/*
 * Buffers bytes between one writer and one reader: write appends at the end of an owned block,
 * which moves to a larger one when space runs short, and read copies onward from its own cursor.
 */
#include "Runtime/Dynamics/Colliders/MemoryStream.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
constexpr uint32_t kGrowStep = 4096;
}

MemoryStream::MemoryStream(uint8_t* buffer, uint32_t size) : m_OwnsBuffer(buffer == nullptr), m_Capacity(size), m_Buffer(buffer)
{
    if (m_OwnsBuffer)
        m_Buffer = static_cast<uint8_t*>(MallocWithLabel(size, kMemFile, 16, __FILE__, __LINE__));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        FreeWithLabel(m_Buffer, kMemFile);
}

uint32_t MemoryStream::write(const void* source, uint32_t count)
{
    // Caller data is never written, let alone replaced.
    MIREL_ASSERT(m_OwnsBuffer);
    if (!m_OwnsBuffer)
        return 0;
    // Equality grows too: 96 bytes at length 4000 of capacity 4096 move the data to a block of
    // 8192.
    if (uint64_t(m_Length) + count >= m_Capacity)
    {
        const uint64_t grown = uint64_t(m_Capacity) + (count <= kGrowStep ? uint64_t(kGrowStep) : 2ull * count);
        // The sum is made in 64 bits, and a refusal comes before the old block is touched, so what
        // was written stays readable.
        if (grown > UINT32_MAX)
            return 0;
        uint8_t* buffer = static_cast<uint8_t*>(MallocWithLabel(size_t(grown), kMemFile, 16, __FILE__, __LINE__));
        if (m_Length != 0)
            std::memcpy(buffer, m_Buffer, m_Length);
        // Pointers taken from GetBuffer before this growth end here.
        FreeWithLabel(m_Buffer, kMemFile);
        m_Buffer = buffer;
        m_Capacity = uint32_t(grown);
    }
    if (count != 0)
        std::memcpy(m_Buffer + m_Length, source, count);
    m_Length += count;
    return count;
}

uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    const uint32_t limit = ReadLimit();
    const uint32_t available = m_ReadPosition < limit ? limit - m_ReadPosition : 0;
    // A read past the end is shortened, down to 0 bytes.
    if (count > available)
        count = available;
    if (count != 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, count);
    m_ReadPosition += count;
    return count;
}
