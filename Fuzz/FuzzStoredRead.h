#pragma once

// The read targets of stored engine objects share this: one selector byte picks the read (native,
// byte-swapped, the converting read through the class's own type tree, or through an older layout
// the target set), the rest of the input
// is the object's stored data; then what was read is written, read back into a fresh object of the
// class and must write the same bytes again.
//
//   fuzz::StoredObjectReader<Shader> s_Reader;        // after StartEngineClasses
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
//   {
//       Shader* shader = s_Reader.Read(data, size);   // null when the input has no selector
//       if (shader != nullptr)
//       {
//           ... checks of what the shader holds ...
//           s_Reader.RequireRewritesSame();
//       }
//       return 0;
//   }
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <cstdint>
#include <type_traits>

namespace fuzz
{
// An object's stored bytes through its own write slot; a write that does not finish is a finding.
inline dynamic_array<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer transfer(kNoTransferOptions);
    transfer.Begin(sink);
    object.TransferWrite(transfer);
    Require(transfer.Finish());
    return data;
}

// The object written, read back natively into `again` (a fresh object of its class) and written
// again: the same bytes.
template <class T>
void RequireRewritesSame(T& object, T& again)
{
    const dynamic_array<uint8_t> written = WriteObject(object);
    Require(ReadStoredBinary<false>(again, written));
    RequireSameBytes(written, WriteObject(again));
}

template <class T>
class StoredObjectReader
{
public:
    StoredObjectReader() = default;
    StoredObjectReader(const StoredObjectReader&) = delete;
    StoredObjectReader& operator=(const StoredObjectReader&) = delete;
    ~StoredObjectReader() { Release(); }

    // A fresh object read from the input in the kind its first byte picks; null for an empty input.
    // The object lives until the next Read.
    T* Read(const uint8_t* data, size_t size)
    {
        uint8_t selector = 0;
        if (!TakeLeading(data, size, selector))
            return nullptr;
        Release();
        m_Object = Produce();
        if (!m_TreeBuilt)
        {
            TypeTreeBuildTransfer build(m_Tree, kNoTransferOptions, m_Object, sizeof(T));
            m_Object->TransferGenerateTypeTree(build);
            m_TreeBuilt = true;
        }
        m_Input = CopyInput(data, size);
        // With an older layout set, a fourth kind reads through it (renamed fields).
        const int kind = m_HasOlderTree ? selector % 4 : selector % 3;
        if (kind == 3)
            ReadStored(*m_Object, m_Input, kConvertingRead, m_OlderTree);
        else
            ReadStored(*m_Object, m_Input, kind, m_Tree);
        return m_Object;
    }

    // The class's own tree, for a target to derive an older layout from.
    TypeTree BuildOwnTree()
    {
        T* object = Produce();
        TypeTree tree;
        TypeTreeBuildTransfer build(tree, kNoTransferOptions, object, sizeof(T));
        object->TransferGenerateTypeTree(build);
        DestroySingleObject(object);
        return tree;
    }
    void SetOlderTree(const TypeTree& tree)
    {
        m_OlderTree = tree;
        m_HasOlderTree = true;
    }

    const dynamic_array<uint8_t>& GetInput() const { return m_Input; }

    // The object written, read back natively into a new one, and written again: the same bytes.
    void RequireRewritesSame()
    {
        T* again = Produce();
        fuzz::RequireRewritesSame(*m_Object, *again);
        DestroySingleObject(again);
    }

private:
    static T* Produce()
    {
        Object* object = ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        Require(object != nullptr);
        return static_cast<T*>(object);
    }
    void Release()
    {
        if (m_Object == nullptr)
            return;
        // The input may name any live instance id as a component's game object (a plain read
        // takes the stored file id as the instance id), such as the hidden game object of the
        // renderers' identity transform that an earlier run made, and the target's consistency
        // repair then puts the component in that game object's list. The low-level destroy unlinks
        // nothing, as the engine only uses it on a component that goes with its game object or
        // has left it: so the component leaves the list first, or the next run that names the
        // game object reads it freed from there.
        if constexpr (std::is_base_of_v<Component, T>)
        {
            if (GameObject* owner = m_Object->GetGameObjectPtr())
            {
                const int index = owner->GetComponentIndex(m_Object);
                if (index >= 0)
                    owner->RemoveComponentAtIndex(index);
            }
        }
        DestroySingleObject(m_Object);
        m_Object = nullptr;
    }

    TypeTree m_Tree;
    bool m_TreeBuilt = false;
    TypeTree m_OlderTree;
    bool m_HasOlderTree = false;
    T* m_Object = nullptr;
    dynamic_array<uint8_t> m_Input;
};
} // namespace fuzz
