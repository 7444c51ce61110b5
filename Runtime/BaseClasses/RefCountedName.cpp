#include "Runtime/BaseClasses/RefCountedName.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialize/CommonStrings.h"

#include <atomic>
#include <cstring>

namespace
{
constexpr uint32_t kCountMask = 0xFFFFu;
constexpr int kLabelShift = 16;
constexpr int kBlockAlignment = 16;

uint32_t* HeaderOf(const char* text)
{
    return reinterpret_cast<uint32_t*>(const_cast<char*>(text)) - 1;
}

bool IsCounted(const char* text)
{
    return text != nullptr && !IsCommonStringPointer(text);
}

// The table ends with an empty entry: the last byte of the block.
const char* CommonEmptyString()
{
    return GetCommonStringsBlock() + kCommonStringsSize - 1;
}
}

void RefCountedName::Assign(const char* text, MemoryLabel label)
{
    Release();
    if (text == nullptr)
        return;
    if (text[0] == '\0')
    {
        m_Text = CommonEmptyString();
        return;
    }
    if (const char* common = FindCommonString(text))
    {
        m_Text = common;
        return;
    }
    // The label travels in 16 bits of the header; every label of the engine fits.
    MIREL_ASSERT(uint32_t(label) <= 0xFFFFu);
    const size_t length = std::strlen(text);
    char* block = static_cast<char*>(MIREL_MALLOC_ALIGNED(label, length + 5, kBlockAlignment));
    const uint32_t header = 1u | (uint32_t(label) << kLabelShift);
    std::memcpy(block, &header, sizeof(header));
    std::memcpy(block + sizeof(header), text, length + 1);
    m_Text = block + sizeof(header);
}

void RefCountedName::CopyFrom(const RefCountedName& other)
{
    // Counted before our own text is dropped: copying a name onto itself (or onto a name sharing
    // its block) must not free the block it is about to take.
    const char* text = other.m_Text;
    if (IsCounted(text))
    {
        std::atomic_ref<uint32_t> header(*HeaderOf(text));
        uint32_t current = header.load(std::memory_order_relaxed);
        // A full count saturates instead of spilling into the label bits. A saturated name is
        // never freed: with more holders than the count can tell apart, the last release cannot be
        // recognised, and a leaked block is better than freeing text that holders still read.
        while ((current & kCountMask) != kSaturatedCount &&
               !header.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel,
                                             std::memory_order_relaxed))
        {
        }
    }
    Release();
    m_Text = text;
}

void RefCountedName::Release()
{
    const char* text = m_Text;
    m_Text = nullptr;
    if (!IsCounted(text))
        return;
    uint32_t* word = HeaderOf(text);
    std::atomic_ref<uint32_t> header(*word);
    uint32_t current = header.load(std::memory_order_relaxed);
    uint32_t next;
    do
    {
        if ((current & kCountMask) == kSaturatedCount)
            return;
        next = current - 1;
    } while (!header.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    if ((next & kCountMask) == 0)
        FreeWithLabel(word, MemoryLabel(next >> kLabelShift));
}

void RefCountedName::SetEmpty()
{
    Release();
    m_Text = CommonEmptyString();
}
