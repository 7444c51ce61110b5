#pragma once

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Serialize/Caches/BlockCacheWriter.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The write kind: appends every field in the stored (binary) form, native order, at the writer's
// position. Lives on the stack of one thread for one object; the sink is the caller's.
class BinaryWriteTransfer : public TransferBase
{
public:
    // The player's own target platform.
    static constexpr int32_t kCurrentTargetPlatform = -2;

    explicit BinaryWriteTransfer(uint32_t options = kNoTransferOptions, int32_t targetPlatform = kCurrentTargetPlatform,
                                 void* userData = nullptr)
        : TransferBase(options), m_UserData(userData), m_TargetPlatform(targetPlatform)
    {
    }

    static constexpr bool IsWriting() { return true; }

    void Begin(CacheWriterBase& sink) { m_Cache.Begin(sink); }
    // Completes the sink at the current position; the sink's answer.
    bool Finish() { return m_Cache.Finish(); }
    BlockCacheWriter& GetCachedWriter() { return m_Cache; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }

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
            m_Cache.WriteValue(uint8_t(data ? 1 : 0));
        else
            m_Cache.WriteValue(data);
    }

    template <class Container>
    void TransferArray(Container& data, uint32_t = kNoTransferFlags)
    {
        using Element = typename Container::value_type;
        int32_t count = int32_t(data.size());
        TransferBasicData(count);
        if constexpr (std::is_arithmetic_v<Element> && !std::is_same_v<Element, bool>)
        {
            if (count != 0)
                m_Cache.Write(data.data(), size_t(count) * sizeof(Element));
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
        int32_t count = int32_t(data.size());
        TransferBasicData(count);
        for (auto& [key, value] : data)
        {
            Entry entry(key, value);
            SerializeTraits<Entry>::Transfer(entry, *this);
        }
    }

    // Bit 0 with a remapper installed: the file key of the target (0, 0 for a null reference).
    // Otherwise the instance id as the file id and 0 as the path id.
    void TransferPPtr(InstanceID& instanceID);

    void TransferTypelessSize(int32_t& size, const char*, uint32_t = kNoTransferFlags) { TransferBasicData(size); }
    // Nothing at all for size 0, as the read kinds skip nothing and do not align then either:
    // padding written here would shift every later field of the read.
    void TransferTypelessBytes(int32_t size, const void* buffer)
    {
        if (size <= 0)
            return;
        MIREL_ASSERT(buffer != nullptr);
        if (buffer != nullptr)
            m_Cache.Write(buffer, size_t(size));
        Align();
    }

    void TransferStreamingInfo(const char*, StreamingInfo& info, uint32_t = kNoTransferFlags);

    // Zero bytes up to the next multiple of 4.
    void Align() { m_Cache.Align4(); }

private:
    void* m_UserData;
    int32_t m_TargetPlatform;
    BlockCacheWriter m_Cache;
};

// Writes a stored string: its signed 32-bit byte length, then the bytes; no alignment (the callers
// align).
template <class String>
void TransferStringWrite(BinaryWriteTransfer& transfer, const String& text)
{
    BlockCacheWriter& writer = transfer.GetCachedWriter();
    writer.WriteValue(int32_t(text.size()));
    if (!text.empty())
        writer.Write(text.data(), text.size());
}
