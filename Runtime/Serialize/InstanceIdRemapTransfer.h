#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

// What a remap pass calls for every object reference it visits: the reference's instance id and
// the meta flags in force (the field's own OR-ed onto the enclosing ones); the answer replaces the
// reference when the pass writes back. Owned by whoever runs the pass.
class GenerateIDFunctor
{
public:
    virtual ~GenerateIDFunctor() = default;
    virtual InstanceID VisitInstanceID(InstanceID instanceID, uint32_t metaFlags) = 0;
};

// The remap kind: only object references do anything. Fields with meta flags of their own push
// them (OR-ed onto the current top) around everything inside; types that cannot hold a reference
// are not walked at all. Lives on the stack of one thread for one object.
class InstanceIdRemapTransfer : public TransferBase
{
public:
    InstanceIdRemapTransfer(GenerateIDFunctor& functor, bool writeBack, uint32_t options = kNoTransferOptions);

    static constexpr bool IsRemapPPtrTransfer() { return true; }
    bool IsWritingBack() const { return m_WriteBack; }

    template <class T>
    void Transfer(T& data, const char*, uint32_t metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::kMightContainPPtr)
        {
            if (metaFlags != 0)
            {
                PushTransferMetaFlags(metaFlags);
                SerializeTraits<T>::Transfer(data, *this);
                PopTransferMetaFlags();
            }
            else
            {
                SerializeTraits<T>::Transfer(data, *this);
            }
        }
    }

    template <class T>
    void TransferRoot(T& object, const char*)
    {
        object.Transfer(*this);
    }

    template <class T>
    void TransferBasicData(T&)
    {
    }

    template <class Container>
    void TransferArray(Container& data, uint32_t metaFlags = kNoTransferFlags)
    {
        using Element = typename Container::value_type;
        if constexpr (SerializeTraits<Element>::kMightContainPPtr)
        {
            for (Element& element : data)
                Transfer(element, "data", metaFlags);
        }
    }

    // Keys are const inside the map: they are visited, never rewritten.
    template <class Map>
    void TransferMap(Map& data, uint32_t metaFlags = kNoTransferFlags)
    {
        using Key = typename Map::key_type;
        using Value = typename Map::mapped_type;
        for (auto& entry : data)
        {
            if constexpr (SerializeTraits<Key>::kMightContainPPtr)
            {
                Key key = entry.first;
                const bool writeBack = m_WriteBack;
                m_WriteBack = false;
                Transfer(key, "first", metaFlags);
                m_WriteBack = writeBack;
            }
            if constexpr (SerializeTraits<Value>::kMightContainPPtr)
                Transfer(entry.second, "second", metaFlags);
        }
    }

    void TransferPPtr(InstanceID& instanceID)
    {
        const InstanceID remapped = m_Functor->VisitInstanceID(instanceID, m_CurrentMetaFlags);
        if (m_WriteBack)
            instanceID = remapped;
    }

    void TransferTypelessSize(int32_t&, const char*, uint32_t = kNoTransferFlags) {}
    void TransferTypelessBytes(int32_t, void*) {}
    void TransferStreamingInfo(const char*, StreamingInfo&, uint32_t = kNoTransferFlags) {}
    void Align() {}

    // Pushes the flags OR-ed onto the current top and makes the result current.
    void PushTransferMetaFlags(uint32_t metaFlags);
    void PopTransferMetaFlags();
    uint32_t GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }

private:
    GenerateIDFunctor* m_Functor;
    dynamic_array<uint32_t> m_MetaFlagStack;
    uint32_t m_CurrentMetaFlags = 0;
    bool m_WriteBack;
};
