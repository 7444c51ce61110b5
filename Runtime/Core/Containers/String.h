#pragma once

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// The engine's string type, whose buffers come from labelled memory.

namespace core
{
// Where engine strings take their buffers: labelled heap blocks, 16-byte aligned, freed with the
// label they were taken with. Stateless; any thread (a temporary label's block must be freed on
// the thread that took it).
template <MemoryLabel Label>
struct LabelAllocator
{
    static constexpr MemoryLabel kLabel = Label;

    static void* Allocate(size_t bytes)
    {
        return MallocWithLabel(bytes, Label, kDefaultMemoryAlignment, __FILE__, __LINE__);
    }
    static void Deallocate(void* p, size_t /*bytes*/) { FreeWithLabel(p, Label); }
};

namespace string_detail
{
// Characters held in the object itself; the 23rd byte is the terminator, the 24th the tag.
constexpr size_t kInlineCapacity = 22;
// The longest text a string accepts; longer assignments and growth throw std::length_error.
constexpr size_t kMaxLength = 0x7FFFFFEF;
// Once the old capacity reaches this, growth jumps straight to kMaxLength instead of doubling.
constexpr size_t kGrowthCapThreshold = 1073741799;
constexpr size_t kMinHeapCapacity = 23;

// A heap buffer for n characters is n + 1 bytes rounded up to 16: (n + 16) rounded down to 16.
constexpr size_t HeapBufferBytes(size_t capacity)
{
    return (capacity + 16) & ~size_t(15);
}

// The capacity asked for when a string of oldCapacity must hold `required` characters.
size_t GrownCapacity(size_t oldCapacity, size_t required);

[[noreturn]] void ThrowLengthError();
[[noreturn]] void ThrowOutOfMemory();
}

// The engine's string of single-byte characters: 24 bytes, up to 22 characters inline with no
// heap storage, longer text in one buffer from Allocator that always ends in a zero byte. The
// buffer grows by at least doubling and never shrinks by itself. Not synchronised: one thread at a
// time owns an instance.
template <class Allocator>
class basic_string
{
public:
    using value_type = char;
    using size_type = size_t;
    using iterator = char*;
    using const_iterator = const char*;
    using allocator_type = Allocator;

    basic_string() noexcept = default;
    basic_string(const char* text) { Construct(text, std::strlen(text)); }
    basic_string(const char* text, size_t length) { Construct(text, length); }
    basic_string(const basic_string& other) { Construct(other.data(), other.size()); }
    basic_string(basic_string&& other) noexcept
    {
        std::memcpy(m_Bytes, other.m_Bytes, sizeof(m_Bytes));
        other.ResetToEmpty();
    }
    ~basic_string() { ReleaseHeap(); }

    basic_string& operator=(const basic_string& other)
    {
        if (this != &other)
            assign(other.data(), other.size());
        return *this;
    }
    basic_string& operator=(basic_string&& other) noexcept
    {
        if (this != &other)
        {
            ReleaseHeap();
            std::memcpy(m_Bytes, other.m_Bytes, sizeof(m_Bytes));
            other.ResetToEmpty();
        }
        return *this;
    }
    basic_string& operator=(const char* text) { return assign(text, std::strlen(text)); }

    // The text may lie inside this string's own buffer.
    basic_string& assign(const char* text, size_t length)
    {
        const size_t cap = capacity();
        if (length <= cap)
        {
            char* d = data();
            if (length != 0)
                std::memmove(d, text, length);
            d[length] = 0;
            SetSize(length);
            return *this;
        }
        if (length > string_detail::kMaxLength)
            string_detail::ThrowLengthError();
        // The source is copied before the old buffer goes: it may be a part of it.
        const Buffer grown = AllocateBuffer(string_detail::GrownCapacity(cap, length));
        std::memcpy(grown.chars, text, length);
        grown.chars[length] = 0;
        Adopt(grown, length);
        return *this;
    }
    basic_string& assign(const char* text) { return assign(text, std::strlen(text)); }

    // The text may lie inside this string's own buffer.
    basic_string& append(const char* text, size_t length)
    {
        const size_t oldSize = size();
        if (length > string_detail::kMaxLength - oldSize)
            string_detail::ThrowLengthError();
        const size_t newSize = oldSize + length;
        const size_t cap = capacity();
        if (newSize <= cap)
        {
            char* d = data();
            if (length != 0)
                std::memmove(d + oldSize, text, length);
            d[newSize] = 0;
            SetSize(newSize);
            return *this;
        }
        const Buffer grown = AllocateBuffer(string_detail::GrownCapacity(cap, newSize));
        std::memcpy(grown.chars, data(), oldSize);
        std::memcpy(grown.chars + oldSize, text, length);
        grown.chars[newSize] = 0;
        Adopt(grown, newSize);
        return *this;
    }
    basic_string& append(const char* text) { return append(text, std::strlen(text)); }
    basic_string& append(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& operator+=(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& operator+=(const char* text) { return append(text, std::strlen(text)); }

    // Growing fills the new characters with `fill`; shrinking keeps the buffer.
    void resize(size_t length, char fill = 0)
    {
        const size_t oldSize = size();
        if (length <= oldSize)
        {
            data()[length] = 0;
            SetSize(length);
            return;
        }
        if (length > string_detail::kMaxLength)
            string_detail::ThrowLengthError();
        const size_t cap = capacity();
        if (length <= cap)
        {
            char* d = data();
            std::memset(d + oldSize, fill, length - oldSize);
            d[length] = 0;
            SetSize(length);
            return;
        }
        const Buffer grown = AllocateBuffer(string_detail::GrownCapacity(cap, length));
        std::memcpy(grown.chars, data(), oldSize);
        std::memset(grown.chars + oldSize, fill, length - oldSize);
        grown.chars[length] = 0;
        Adopt(grown, length);
    }

    void clear() noexcept
    {
        data()[0] = 0;
        SetSize(0);
    }

    size_t size() const noexcept { return IsHeap() ? HeapSize() : InlineSize(); }
    size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    size_t capacity() const noexcept { return IsHeap() ? HeapCapacity() : string_detail::kInlineCapacity; }
    static constexpr size_t max_size() noexcept { return string_detail::kMaxLength; }

    char* data() noexcept { return IsHeap() ? HeapData() : reinterpret_cast<char*>(m_Bytes); }
    const char* data() const noexcept
    {
        return IsHeap() ? HeapData() : reinterpret_cast<const char*>(m_Bytes);
    }
    const char* c_str() const noexcept { return data(); }

    // Index size() reads the terminator.
    char& operator[](size_t index)
    {
        MIREL_ASSERT(index <= size());
        return data()[index];
    }
    const char& operator[](size_t index) const
    {
        MIREL_ASSERT(index <= size());
        return data()[index];
    }

    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size(); }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size(); }

    // Lengths first, then the bytes.
    friend bool operator==(const basic_string& a, const basic_string& b) noexcept
    {
        return Equal(a, b.data(), b.size());
    }
    friend bool operator==(const basic_string& a, const char* b) noexcept { return Equal(a, b, std::strlen(b)); }

    // Bytes compared unsigned, the shorter text first when one is a prefix of the other.
    friend std::strong_ordering operator<=>(const basic_string& a, const basic_string& b) noexcept
    {
        const size_t common = a.size() < b.size() ? a.size() : b.size();
        const int c = std::memcmp(a.data(), b.data(), common);
        if (c != 0)
            return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        return a.size() <=> b.size();
    }

    // Joins a C string and a string into a new string whose capacity is exactly their total length.
    friend basic_string operator+(const char* a, const basic_string& b)
    {
        return Join(a, std::strlen(a), b.data(), b.size());
    }

private:
    static_assert(std::endian::native == std::endian::little, "the heap tag lives in the capacity's top byte");

    // Heap form: {data pointer, size, capacity | kHeapFlag}. Inline form: 23 bytes of text and
    // terminator, then the size in the tag byte. The capacity never comes near 2^56, so the tag
    // byte of a heap string is exactly the flag's byte and cannot be mistaken for an inline size.
    static constexpr size_t kTagByte = 23;
    static constexpr uint64_t kHeapFlag = uint64_t(1) << 63;
    static constexpr uint8_t kHeapTag = 0x80;

    struct Buffer
    {
        char* chars;
        size_t capacity;
    };

    static basic_string Join(const char* a, size_t aLength, const char* b, size_t bLength)
    {
        basic_string result;
        if (aLength > string_detail::kMaxLength || bLength > string_detail::kMaxLength - aLength)
            string_detail::ThrowLengthError();
        const size_t total = aLength + bLength;
        char* d = result.data();
        if (total > string_detail::kInlineCapacity)
        {
            const Buffer buffer = AllocateBuffer(total);
            result.Adopt(buffer, total);
            d = buffer.chars;
        }
        else
        {
            result.SetSize(total);
        }
        if (aLength != 0)
            std::memcpy(d, a, aLength);
        if (bLength != 0)
            std::memcpy(d + aLength, b, bLength);
        d[total] = 0;
        return result;
    }

    static bool Equal(const basic_string& a, const char* b, size_t bLength) noexcept
    {
        return a.size() == bLength && std::memcmp(a.data(), b, bLength) == 0;
    }

    bool IsHeap() const noexcept { return (m_Bytes[kTagByte] & kHeapTag) != 0; }

    size_t InlineSize() const noexcept
    {
        const size_t length = m_Bytes[kTagByte];
        // Told to the optimiser so that it does not warn about inline writes past the object.
        if (length > string_detail::kInlineCapacity)
            __builtin_unreachable();
        return length;
    }

    char* HeapData() const noexcept
    {
        char* p;
        std::memcpy(&p, m_Bytes, sizeof(p));
        return p;
    }
    size_t HeapSize() const noexcept
    {
        uint64_t v;
        std::memcpy(&v, m_Bytes + 8, sizeof(v));
        return size_t(v);
    }
    size_t HeapCapacity() const noexcept
    {
        uint64_t v;
        std::memcpy(&v, m_Bytes + 16, sizeof(v));
        return size_t(v & ~kHeapFlag);
    }

    void SetSize(size_t length) noexcept
    {
        if (IsHeap())
        {
            const uint64_t v = length;
            std::memcpy(m_Bytes + 8, &v, sizeof(v));
        }
        else
        {
            m_Bytes[kTagByte] = uint8_t(length);
        }
    }

    void ResetToEmpty() noexcept { std::memset(m_Bytes, 0, sizeof(m_Bytes)); }

    // A buffer for at least `capacity` characters; the whole rounded buffer is usable.
    static Buffer AllocateBuffer(size_t capacity)
    {
        if (capacity < string_detail::kMinHeapCapacity)
            capacity = string_detail::kMinHeapCapacity;
        const size_t bytes = string_detail::HeapBufferBytes(capacity);
        char* chars = static_cast<char*>(Allocator::Allocate(bytes));
        if (chars == nullptr)
            string_detail::ThrowOutOfMemory();
        return Buffer{chars, bytes - 1};
    }

    void Adopt(const Buffer& buffer, size_t length) noexcept
    {
        ReleaseHeap();
        const uint64_t size = length;
        const uint64_t capacity = uint64_t(buffer.capacity) | kHeapFlag;
        std::memcpy(m_Bytes, &buffer.chars, sizeof(buffer.chars));
        std::memcpy(m_Bytes + 8, &size, sizeof(size));
        std::memcpy(m_Bytes + 16, &capacity, sizeof(capacity));
    }

    void ReleaseHeap() noexcept
    {
        if (IsHeap())
            Allocator::Deallocate(HeapData(), HeapCapacity() + 1);
    }

    void Construct(const char* text, size_t length)
    {
        if (length <= string_detail::kInlineCapacity)
        {
            if (length != 0)
                std::memcpy(m_Bytes, text, length);
            m_Bytes[length] = 0;
            m_Bytes[kTagByte] = uint8_t(length);
            return;
        }
        if (length > string_detail::kMaxLength)
            string_detail::ThrowLengthError();
        const Buffer buffer = AllocateBuffer(length);
        std::memcpy(buffer.chars, text, length);
        buffer.chars[length] = 0;
        Adopt(buffer, length);
    }

    alignas(8) uint8_t m_Bytes[24] = {};
};

// The ordinary engine string.
using string = basic_string<LabelAllocator<kMemString>>;
// Strings that live only while a transfer reads; their buffers come from the temporary allocator,
// so they must be freed on the thread that made them.
using temp_string = basic_string<LabelAllocator<kMemTempAlloc>>;
// Strings held inside archive readers.
using file_string = basic_string<LabelAllocator<kMemFile>>;

static_assert(sizeof(string) == 24);

// A copy with only the ASCII letters A to Z lowered; every other byte is kept as it is.
template <class Allocator>
basic_string<Allocator> ToLower(const basic_string<Allocator>& text)
{
    basic_string<Allocator> result(text);
    for (char& c : result)
    {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}
}
