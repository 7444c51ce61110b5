#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"

#include <cstdint>

// The immutable name text that objects and assets carry. Copies share one heap block through its
// reference count; names equal to a type-tree common string point into that table and own no
// block at all. One instance belongs to one thread at a time, but the shared text and its count
// may be copied and released from any thread (the loading thread names objects too).
//
// A heap block is a 32-bit header (low 16 bits the count, high 16 bits the memory label it was
// allocated with) followed by the text and its zero; the name points at the text.
class RefCountedName
{
public:
    RefCountedName() = default;
    RefCountedName(const RefCountedName& other) { CopyFrom(other); }
    RefCountedName& operator=(const RefCountedName& other)
    {
        CopyFrom(other);
        return *this;
    }
    ~RefCountedName() { Release(); }

    // Replaces the name with a copy of text (null leaves the name null); a new heap block is
    // allocated under label unless the text is a common string.
    void Assign(const char* text, MemoryLabel label);
    // Shares the other name's text (one atomic increment, no allocation).
    void CopyFrom(const RefCountedName& other);
    // Drops the text; the name becomes null.
    void Release();
    // Releases, then points at the common table's empty string.
    void SetEmpty();

    // The text, or null when unset.
    const char* c_str() const { return m_Text; }
    bool IsNull() const { return m_Text == nullptr; }

    // The count bits of a header; a count that reaches this value stays there.
    static constexpr uint32_t kSaturatedCount = 0xFFFFu;

private:
    const char* m_Text = nullptr;
};
