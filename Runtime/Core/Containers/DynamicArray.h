#pragma once

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// The engine's growable array of plain values. The storage is one labelled block owned by the
// array, or a buffer lent by the caller (never freed here; copied into owned storage as soon as
// the array must grow). Elements are moved and copied bytewise, hence trivially copyable only.
// Not synchronised: one thread at a time owns an instance.
template <class T>
class dynamic_array
{
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array copies its elements bytewise");

public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;

    explicit dynamic_array(MemoryLabel label = kMemDynamicArray) noexcept : m_Label(label) {}

    // The copy owns its storage (even when the source holds a lent buffer) under the source's label.
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label)
    {
        if (!assign(other.begin(), other.end()))
            FailOutOfMemory();
    }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.ForgetStorage();
    }
    ~dynamic_array() { ReleaseStorage(); }

    // Keeps this array's label.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other && !assign(other.begin(), other.end()))
            FailOutOfMemory();
        return *this;
    }
    // Takes the other array's storage and with it its label, which the storage must be freed with.
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            ReleaseStorage();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.ForgetStorage();
        }
        return *this;
    }

    // Makes room for n elements; the capacity becomes exactly n. False (the array unchanged) when
    // the memory manager refused: a size that does not fit the size range is handed to it as the
    // largest size value, so it reports the overflow instead of serving a wrapped small block.
    bool reserve(size_t n)
    {
        if (n <= capacity())
            return true;
        const size_t bytes = ByteSize(n);
        T* storage;
        if (!owns_data())
        {
            storage = static_cast<T*>(MallocWithLabel(bytes, m_Label, kAlignment, __FILE__, __LINE__));
            if (storage == nullptr)
                return false;
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(storage), m_Data, m_Size * sizeof(T));
        }
        else
        {
            storage = static_cast<T*>(
                ReallocWithLabel(m_Data, bytes, kAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            if (storage == nullptr)
                return false;
        }
        m_Data = storage;
        m_Capacity = n;
        return true;
    }

    // Elements past the old size become fillValue (which may be an element of this array). When n
    // exceeds the capacity, doubleOnGrow asks for twice the old capacity if that holds n. Shrinking
    // keeps the storage. False (the array unchanged) when the storage could not grow.
    bool resize(size_t n, const T& fillValue = T(), bool doubleOnGrow = false)
    {
        const T value = fillValue;
        const size_t cap = capacity();
        if (n > cap)
        {
            const bool doubled = doubleOnGrow && cap <= kCapacityMask / 2 && n < cap * 2;
            if (!reserve(doubled ? cap * 2 : n))
                return false;
        }
        // Through a local pointer: stores of char elements may alias the members, which would
        // otherwise be reloaded at every step.
        T* const elements = m_Data;
        for (size_t i = m_Size; i < n; ++i)
            elements[i] = value;
        m_Size = n;
        return true;
    }

    // Grows the size to n and leaves the new elements unwritten, for a caller that writes each of
    // them whole next; otherwise as resize.
    bool resize_uninitialized(size_t n, bool doubleOnGrow = false)
    {
        const size_t cap = capacity();
        if (n > cap)
        {
            const bool doubled = doubleOnGrow && cap <= kCapacityMask / 2 && n < cap * 2;
            if (!reserve(doubled ? cap * 2 : n))
                return false;
        }
        m_Size = n;
        return true;
    }

    // Appends count elements copied from first, which must not lie in this array. When the
    // capacity is exceeded, doubleOnGrow asks for twice the old capacity if that holds the new
    // size. False (the array unchanged) when the storage could not grow.
    bool append(const T* first, size_t count, bool doubleOnGrow = false)
    {
        const size_t n = m_Size + count;
        const size_t cap = capacity();
        if (n > cap)
        {
            const bool doubled = doubleOnGrow && cap <= kCapacityMask / 2 && n < cap * 2;
            if (!reserve(doubled ? cap * 2 : n))
                return false;
        }
        if (count != 0)
            std::memcpy(static_cast<void*>(m_Data + m_Size), first, count * sizeof(T));
        m_Size = n;
        return true;
    }

    // The range may lie inside this array's own storage. False (the array unchanged) when the
    // storage could not grow.
    bool assign(const T* first, const T* last)
    {
        MIREL_ASSERT(first <= last);
        const size_t n = size_t(last - first);
        if (n > capacity() && !reserve(n))
            return false;
        if (n != 0)
            std::memmove(static_cast<void*>(m_Data), first, n * sizeof(T));
        m_Size = n;
        return true;
    }

    // Lends the caller's elements to the array: size and capacity become their count, and the
    // array never frees them. The caller keeps the buffer alive while the array uses it.
    void assign_external(T* first, T* last)
    {
        MIREL_ASSERT(first <= last);
        ReleaseStorage();
        m_Data = first;
        m_Size = size_t(last - first);
        m_Capacity = m_Size | kNotOwnedBit;
    }

    // Grows the size by one and returns the new last element for the caller to fill. The capacity
    // doubles when full (1 after 0).
    T& push_back()
    {
        if (m_Size == capacity())
            Grow();
        return m_Data[m_Size++];
    }
    // The value may be an element of this array.
    void push_back(const T& value)
    {
        const T copy = value;
        push_back() = copy;
    }
    void pop_back()
    {
        MIREL_ASSERT(m_Size != 0);
        --m_Size;
    }
    // Removes one element; the later ones move down and keep their order.
    void erase(iterator position)
    {
        MIREL_ASSERT(position >= begin() && position < end());
        std::memmove(static_cast<void*>(position), position + 1, size_t(end() - position - 1) * sizeof(T));
        --m_Size;
    }

    // Keeps the storage.
    void clear() noexcept { m_Size = 0; }

    size_t size() const noexcept { return m_Size; }
    bool empty() const noexcept { return m_Size == 0; }
    size_t capacity() const noexcept { return m_Capacity & kCapacityMask; }
    bool owns_data() const noexcept { return (m_Capacity & kNotOwnedBit) == 0; }

    MemoryLabel get_memory_label() const noexcept { return m_Label; }
    // Only while the array owns no storage: a block must be freed with the label it was taken with.
    void set_memory_label(MemoryLabel label)
    {
        MIREL_ASSERT(m_Data == nullptr || !owns_data());
        m_Label = label;
    }

    T* data() noexcept { return m_Data; }
    const T* data() const noexcept { return m_Data; }
    T& operator[](size_t index)
    {
        MIREL_ASSERT(index < m_Size);
        return m_Data[index];
    }
    const T& operator[](size_t index) const
    {
        MIREL_ASSERT(index < m_Size);
        return m_Data[index];
    }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }
    T& back() { return (*this)[m_Size - 1]; }
    const T& back() const { return (*this)[m_Size - 1]; }

    iterator begin() noexcept { return m_Data; }
    iterator end() noexcept { return m_Data + m_Size; }
    const_iterator begin() const noexcept { return m_Data; }
    const_iterator end() const noexcept { return m_Data + m_Size; }

private:
    static constexpr size_t kNotOwnedBit = size_t(1) << 63;
    static constexpr size_t kCapacityMask = ~kNotOwnedBit;
    static constexpr int kAlignment = alignof(T) > kDefaultMemoryAlignment ? int(alignof(T)) : kDefaultMemoryAlignment;

    static size_t ByteSize(size_t count)
    {
        size_t bytes;
        if (count > kCapacityMask || __builtin_mul_overflow(count, sizeof(T), &bytes))
            return SIZE_MAX;
        return bytes;
    }

    void Grow()
    {
        const size_t cap = capacity();
        if (!reserve(cap == 0 ? 1 : cap * 2))
            FailOutOfMemory();
    }

    // Out of memory is fatal; the memory manager has already reported it.
    [[noreturn]] static void FailOutOfMemory() { std::abort(); }

    void ReleaseStorage() noexcept
    {
        if (owns_data() && m_Data != nullptr)
            FreeWithLabel(m_Data, m_Label);
        ForgetStorage();
    }
    void ForgetStorage() noexcept
    {
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    T* m_Data = nullptr;
    MemoryLabel m_Label;
    size_t m_Size = 0;
    // Top bit: the storage is lent and not owned. The other 63 bits: the capacity in elements.
    size_t m_Capacity = 0;
};
