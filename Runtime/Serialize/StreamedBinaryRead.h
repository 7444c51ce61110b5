#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Serialize/Caches/BlockCacheReader.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The binary read kinds of serialization, plain and byte-swapped.

namespace serialize_detail
{
// Reverses the bytes of a value wider than one byte.
template <class T>
T ByteSwapped(T value)
{
    if constexpr (sizeof(T) == 1)
    {
        return value;
    }
    else
    {
        using Bits = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
        static_assert(sizeof(Bits) == sizeof(T));
        Bits bits;
        std::memcpy(&bits, &value, sizeof(T));
        if constexpr (sizeof(T) == 2)
            bits = __builtin_bswap16(bits);
        else if constexpr (sizeof(T) == 4)
            bits = __builtin_bswap32(bits);
        else
            bits = __builtin_bswap64(bits);
        std::memcpy(&value, &bits, sizeof(T));
        return value;
    }
}

// True when count values of at least minimumSize bytes each still lie inside the object's range.
// A count that does not fit (negative, or more bytes than remain) flags the reader as corrupted
// with its own report, so no allocation is ever sized by it. readableEnd, when known, is the end
// of the bytes the reader may touch (the object's end or the source's, whichever comes first) and
// spares the reader a visit to the block at the end of the values.
bool StoredCountFits(BlockCacheReader& reader, int64_t count, uint64_t minimumSize,
                     uint64_t readableEnd = UINT64_MAX);
}

// The read kinds: every field is read at the reader's position in the stored (binary) form. The
// swapped read reverses every multi-byte value (big-endian files). A read outside the object's
// range is reported by the block reader and yields zeros; the caller compares the bytes consumed
// with the object's size. Stored counts and lengths are checked against the bytes that remain
// before anything is allocated: a bad one flags the reader and leaves the value empty.
// Allocations made while reading take the label of the object being read. Lives on the stack of
// one thread for one object.
template <bool kSwap>
class StreamedBinaryRead : public TransferBase
{
public:
    explicit StreamedBinaryRead(uint32_t options = kNoTransferOptions, MemoryLabel label = kMemDefault,
                                void* userData = nullptr)
        : TransferBase(options), m_UserData(userData), m_MemoryLabel(label)
    {
    }

    static constexpr bool IsReading() { return true; }
    static constexpr bool ConvertEndianess() { return kSwap; }

    // Binds the reader to the object's bytes [position, position + size) of the source.
    void Init(CacheReaderBase& source, uint64_t position, uint64_t size)
    {
        m_Cache.Init(source, position, size);
        uint64_t end;
        if (__builtin_add_overflow(position, size, &end))
            end = UINT64_MAX;
        m_ReadableEnd = end < source.GetTotalLength() ? end : source.GetTotalLength();
    }
    BlockCacheReader& GetCachedReader() { return m_Cache; }
    void* GetUserData() const { return m_UserData; }
    // For a record that reads part of itself into storage of its own (the previous pointer is the
    // caller's to restore).
    void SetUserData(void* userData) { m_UserData = userData; }
    // The bytes between the reader's position and the end of what it may read.
    uint64_t GetRemainingBytes()
    {
        const uint64_t position = m_Cache.GetPosition();
        return position < m_ReadableEnd ? m_ReadableEnd - position : 0;
    }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    bool IsCorrupted() const { return m_Cache.IsOutOfBounds(); }

    template <class T>
    void Transfer(T& data, const char*, uint32_t = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T>
    void TransferRoot(T& object, const char*)
    {
        object.Transfer(*this);
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any nonzero byte is true: a bool never holds another bit pattern.
            uint8_t byte;
            m_Cache.ReadValue(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.ReadValue(data);
            if constexpr (kSwap)
                data = serialize_detail::ByteSwapped(data);
        }
    }

    template <class Container>
    void TransferArray(Container& data, uint32_t = kNoTransferFlags)
    {
        using Element = typename Container::value_type;
        const int32_t count = ReadCount();
        if (!serialize_detail::StoredCountFits(m_Cache, count, SerializeTraits<Element>::MinimumStoredSize(),
                                              m_ReadableEnd))
        {
            data.clear();
            return;
        }
        serialize_detail::AdoptReadLabel(data, m_MemoryLabel);
        serialize_detail::ResizeContainer(data, size_t(count));
        if (count == 0)
            return;
        // Single bytes, and wider values already in native order, come as one block.
        if constexpr (std::is_arithmetic_v<Element> && !std::is_same_v<Element, bool> &&
                      (sizeof(Element) == 1 || !kSwap))
        {
            m_Cache.Read(data.data(), size_t(count) * sizeof(Element));
        }
        else
        {
            for (Element& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
        }
    }

    template <class Map>
    void TransferMap(Map& data, uint32_t = kNoTransferFlags)
    {
        using Entry = serialize_detail::MapEntry<Map>;
        data.clear();
        const int32_t count = ReadCount();
        if (!serialize_detail::StoredCountFits(m_Cache, count, SerializeTraits<Entry>::MinimumStoredSize(), m_ReadableEnd))
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            Entry entry{};
            SerializeTraits<Entry>::Transfer(entry, *this);
            serialize_detail::InsertMapEntry(data, entry);
        }
    }

    // Bit 0 with a remapper installed: the stored file key is mapped to an instance id. Otherwise
    // the file id is the instance id and the path id is ignored.
    void TransferPPtr(InstanceID& instanceID)
    {
        int32_t fileID;
        int64_t pathID;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        IFileKeyRemapper* remapper = NeedsInstanceIDRemapping() ? GetFileKeyRemapper() : nullptr;
        if (remapper == nullptr)
            instanceID = fileID;
        else
            instanceID = pathID == 0 ? 0 : remapper->FileKeyToInstanceID(fileID, pathID);
    }

    // A size larger than the bytes that remain flags the reader and reads as 0.
    void TransferTypelessSize(int32_t& size, const char*, uint32_t = kNoTransferFlags)
    {
        size = ReadCount();
        if (!serialize_detail::StoredCountFits(m_Cache, size, 1, m_ReadableEnd))
            size = 0;
    }
    // Nothing at all for size 0 (not even the alignment); a null buffer skips the bytes.
    void TransferTypelessBytes(int32_t size, void* buffer)
    {
        if (size <= 0)
            return;
        if (buffer != nullptr)
            m_Cache.Read(buffer, size_t(size));
        else
            m_Cache.Skip(uint64_t(size));
        Align();
    }

    void TransferStreamingInfo(const char*, StreamingInfo& info, uint32_t = kNoTransferFlags)
    {
        TransferBasicData(info.offset);
        TransferBasicData(info.size);
        SerializeTraits<core::string>::Transfer(info.path, *this);
        Align();
    }

    void ReadBytes(void* buffer, size_t count) { m_Cache.Read(buffer, count); }

    // For readers that keep what the data holds rather than refuse a damaged count: the stored
    // count or length, where a negative one reads as 0 and flags the reader at once, and one beyond
    // what the remaining bytes can hold at minimumSize bytes each is cut to what they can hold and
    // sets `cut`. After reading the values that are there, the caller flags the reader with
    // MarkTruncated, so the file is reported and every later read gives zeros.
    int32_t ReadBoundedCount(uint64_t minimumSize, bool& cut)
    {
        cut = false;
        const int32_t count = ReadCount();
        if (count == 0 || m_Cache.IsOutOfBounds())
            return 0;
        if (count < 0)
        {
            MarkTruncated();
            return 0;
        }
        if (minimumSize == 0)
            minimumSize = 1;
        uint64_t remaining;
        if (m_ReadableEnd == UINT64_MAX)
            remaining = serialize_detail::StoredCountFits(m_Cache, count, minimumSize) ? uint64_t(count) * minimumSize : 0;
        else
        {
            const uint64_t position = m_Cache.GetPosition();
            remaining = position < m_ReadableEnd ? m_ReadableEnd - position : 0;
        }
        if (uint64_t(count) <= remaining / minimumSize)
            return count;
        cut = true;
        return int32_t(remaining / minimumSize);
    }
    void MarkTruncated()
    {
        if (!m_Cache.IsOutOfBounds())
            m_Cache.SetPosition(UINT64_MAX);
    }

    void Align() { m_Cache.Align4(); }

private:
    int32_t ReadCount()
    {
        int32_t count;
        TransferBasicData(count);
        return count;
    }

    void* m_UserData;
    MemoryLabel m_MemoryLabel;
    BlockCacheReader m_Cache;
    // Unknown (the largest value) until Init.
    uint64_t m_ReadableEnd = UINT64_MAX;
};

// Native (little-endian) stored data.
using BinaryReadTransfer = StreamedBinaryRead<false>;
// Big-endian stored data.
using SwappedBinaryReadTransfer = StreamedBinaryRead<true>;

// Reads a stored string: its signed 32-bit byte length (byte-swapped by the swapping kind), then
// the bytes as stored; no alignment (the callers align). A negative length reads as empty and one
// beyond the data keeps the bytes that are there; both flag the reader
// (StreamedBinaryRead::ReadBoundedCount).
template <bool kSwap, class String>
void TransferStringRead(StreamedBinaryRead<kSwap>& transfer, String& text)
{
    bool cut = false;
    const int32_t length = transfer.ReadBoundedCount(1, cut);
    text.resize(size_t(length));
    if (length != 0)
        transfer.ReadBytes(text.data(), size_t(length));
    if (cut)
        transfer.MarkTruncated();
}

template <class String>
void TransferStringSwappedRead(SwappedBinaryReadTransfer& transfer, String& text)
{
    TransferStringRead(transfer, text);
}
