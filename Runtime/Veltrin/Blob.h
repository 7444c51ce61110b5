#pragma once

// What every blob record shares: the self-relative offset pointer, blob arrays (a count beside an
// offset pointer to the elements) and fixed-capacity arrays ("staticvector"), and how they are
// stored in every transfer kind. Every transfer that reads or writes blob records carries, in its
// user-data slot, the veltrin::memory::Allocator the records and arrays are created from.

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Veltrin/Math.h"
#include "Runtime/Veltrin/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace veltrin
{
// The distance in bytes from the field itself to its target; 0 is null. A record holding offset
// pointers keeps its meaning only when it moves together with everything it reaches, so an
// offset pointer is never copied: copies copy the targets' contents.
template <class T>
class OffsetPtr
{
public:
    using value_type = T;

    OffsetPtr() = default;
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;
    OffsetPtr& operator=(T* target)
    {
        m_Offset = target == nullptr ? 0 : int64_t(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
        return *this;
    }

    T* Get() const
    {
        return m_Offset == 0 ? nullptr
                             : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + intptr_t(m_Offset));
    }
    bool IsNull() const { return m_Offset == 0; }
    int64_t GetOffset() const { return m_Offset; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t i) const { return Get()[i]; }

private:
    int64_t m_Offset = 0;
};
static_assert(sizeof(OffsetPtr<int>) == 8);

// The allocator a transfer creates blob records from (its user-data slot).
template <class TransferFunction>
memory::Allocator* GetBlobAllocator(TransferFunction& transfer)
{
    if constexpr (requires { transfer.GetUserData(); })
        return static_cast<memory::Allocator*>(transfer.GetUserData());
    else
        return nullptr;
}

// A read or write that needs a record and has no allocator, or whose allocator is exhausted,
// cannot go on: blobs are read through the asset's chained allocator, whose exhaustion is the
// engine's out-of-memory.
[[noreturn]] void FailBlobAllocation();

template <class T, class TransferFunction>
T* CreateBlobRecord(TransferFunction& transfer, size_t alignment = alignof(T))
{
    memory::Allocator* allocator = GetBlobAllocator(transfer);
    T* record = allocator != nullptr ? memory::New<T>(*allocator, alignment) : nullptr;
    if (record == nullptr)
        FailBlobAllocation();
    return record;
}

// A blob array seen as a container by the transfers: count and offset pointer are the record's
// own fields. Resizing allocates a new block from the transfer's allocator, filled with element
// defaults (null for 0); an earlier block is not released.
template <class T>
class BlobArrayRef
{
public:
    using value_type = T;

    BlobArrayRef(uint32_t& count, OffsetPtr<T>& data, memory::Allocator* allocator, size_t alignment = alignof(T))
        : m_Count(count), m_Data(data), m_Allocator(allocator), m_Alignment(alignment)
    {
    }

    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    T* data() const { return m_Data.Get(); }
    T& operator[](size_t i) const { return m_Data.Get()[i]; }
    T* begin() const { return m_Data.Get(); }
    T* end() const { return m_Data.Get() + m_Count; }
    void clear()
    {
        m_Count = 0;
        m_Data = nullptr;
    }
    void resize(size_t count)
    {
        clear();
        if (count == 0)
            return;
        bool ok = false;
        T* elements = m_Allocator != nullptr ? memory::NewArray<T>(*m_Allocator, count, ok, m_Alignment) : nullptr;
        if (elements == nullptr)
            FailBlobAllocation();
        m_Data = elements;
        m_Count = uint32_t(count);
    }

private:
    uint32_t& m_Count;
    OffsetPtr<T>& m_Data;
    memory::Allocator* m_Allocator;
    size_t m_Alignment;
};

// One blob array field: "vector" of "Array" with "size" and "data" elements.
template <class T, class TransferFunction>
void TransferBlobArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& data, const char* name,
                       size_t alignment = alignof(T))
{
    BlobArrayRef<T> array(count, data, GetBlobAllocator(transfer), alignment);
    transfer.Transfer(array, name);
}

// A fixed-capacity array of exactly N elements with no count in memory, stored as "staticvector"
// like a blob array. A read keeps at most N stored elements (the rest are read and dropped);
// elements past a smaller stored count keep their defaults. A write writes N and all N.
template <class T, uint32_t N>
struct StaticVector
{
    T m_Data[N]{};

    static constexpr uint32_t kCapacity = N;
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T* data() { return m_Data; }
    static constexpr size_t size() { return N; }
};
} // namespace veltrin

template <class T>
struct SerializeTraits<veltrin::BlobArrayRef<T>> : serialize_detail::VectorTraits<veltrin::BlobArrayRef<T>>
{
};

// A pointer to one record: "OffsetPtr" holding "data" of the record; in binary forms the record's
// fields in place. A null pointer first receives a new default record from the transfer's
// allocator in every kind that reads or writes (a converting read only when the field is stored).
template <class T>
struct SerializeTraits<veltrin::OffsetPtr<T>>
{
    static const char* GetTypeString() { return "OffsetPtr"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return SerializeTraits<T>::MinimumStoredSize(); }
    template <class TransferFunction>
    static void Transfer(veltrin::OffsetPtr<T>& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            T temporary{};
            transfer.Transfer(temporary, "data");
        }
        else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
        }
        else
        {
            if (data.IsNull())
                data = veltrin::CreateBlobRecord<T>(transfer);
            transfer.Transfer(*data, "data");
        }
    }
};

template <class T, uint32_t N>
struct SerializeTraits<veltrin::StaticVector<T, N>>
{
    static const char* GetTypeString() { return "staticvector"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 4; }
    template <class TransferFunction>
    static void Transfer(veltrin::StaticVector<T, N>& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferFlags);
            T element{};
            transfer.Transfer(element, "data");
            transfer.EndArrayTransfer();
        }
        else if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
        }
        else if constexpr (TransferFunction::IsConvertingRead())
        {
            int32_t count = 0;
            if (!transfer.BeginArrayTransfer("Array", "Array", count))
                return;
            for (int32_t i = 0; i < count; ++i)
            {
                T surplus{};
                transfer.Transfer(uint32_t(i) < N ? data.m_Data[i] : surplus, "data");
            }
            transfer.EndArrayTransfer();
        }
        else if constexpr (TransferFunction::IsReading())
        {
            int32_t count = 0;
            transfer.TransferBasicData(count);
            if (!serialize_detail::StoredCountFits(transfer.GetCachedReader(), count, SerializeTraits<T>::MinimumStoredSize()))
                return;
            for (int32_t i = 0; i < count; ++i)
            {
                T surplus{};
                SerializeTraits<T>::Transfer(uint32_t(i) < N ? data.m_Data[i] : surplus, transfer);
            }
        }
        else
        {
            int32_t count = int32_t(N);
            transfer.TransferBasicData(count);
            for (uint32_t i = 0; i < N; ++i)
                SerializeTraits<T>::Transfer(data.m_Data[i], transfer);
        }
    }
};
