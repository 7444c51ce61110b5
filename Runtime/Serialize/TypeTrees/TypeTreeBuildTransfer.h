#pragma once

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <cstddef>
#include <cstdint>

// The transfer kind that describes a layout instead of moving bytes: every field becomes a node of
// the tree, in the order the routine transfers it. Byte offsets are recorded for fields that lie
// inside the live object (or, with the top bit set, inside the script instance). Builds on the
// calling thread and only reads the object; the tree is the caller's.
class TypeTreeBuildTransfer : public TransferBase
{
public:
    TypeTreeBuildTransfer(TypeTree& tree, uint32_t options, const void* objectAddress = nullptr,
                          size_t objectSize = 0);
    // The open nodes start in storage of the transfer's own.
    TypeTreeBuildTransfer(const TypeTreeBuildTransfer&) = delete;
    TypeTreeBuildTransfer& operator=(const TypeTreeBuildTransfer&) = delete;

    // For script components: fields inside the script instance get offsets with the top bit set.
    void SetScriptInstance(const void* address, size_t size);

    static constexpr bool IsBuildingTypeTree() { return true; }

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template <class T>
    void TransferRoot(T& object, const char* className)
    {
        BeginTransfer("Base", className, &object, kNoTransferFlags);
        object.Transfer(*this);
        EndTransfer();
    }

    template <class T>
    void TransferBasicData(T&)
    {
        m_Tree->EditNode(m_Current).m_ByteSize = int32_t(sizeof(T));
    }

    // The element is described once, from a default value: the layout does not depend on the count.
    template <class Container>
    void TransferArray(Container&, uint32_t metaFlags = kNoTransferFlags)
    {
        using Element = typename Container::value_type;
        BeginArrayTransfer("Array", "Array", nullptr, metaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    template <class Map>
    void TransferMap(Map&, uint32_t metaFlags = kNoTransferFlags)
    {
        BeginArrayTransfer("Array", "Array", nullptr, metaFlags);
        serialize_detail::MapEntry<Map> entry{};
        Transfer(entry, "data");
        EndArrayTransfer();
    }

    void TransferPPtr(InstanceID& instanceID);

    void TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags = kNoTransferFlags);
    void TransferTypelessBytes(int32_t, void*) {}
    void TransferStreamingInfo(const char* name, StreamingInfo& info, uint32_t metaFlags = kNoTransferFlags);

    // Opens a node as a child of the current one (or the root when there is none) and makes it
    // current; the field address, when given, gives the byte offset.
    void BeginTransfer(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags);
    // Closes the current node into its parent's byte size and alignment flags.
    void EndTransfer();
    // An array node with its "size" child; the caller transfers the element as "data" next.
    void BeginArrayTransfer(const char* name, const char* typeName, const void* fieldAddress, uint32_t metaFlags);
    void EndArrayTransfer();

    void SetVersion(int version);
    // Adds meta flags to the current node alone: children closed before keep theirs.
    void AddMetaFlag(uint32_t metaFlags) { m_Tree->EditNode(m_Current).m_MetaFlag |= metaFlags; }
    // Marks the last closed child of the current node for padding to 4.
    void Align();

    TypeTreeIterator GetCurrentNode() const { return m_Current; }

    static TypeTreeFragmentSummary SummarizeFragment(const TypeTree& fragment);

    // Appends the children of another tree's root (with their subtrees) under the open node, as
    // if they had been transferred here: depths, inherited flags, indices, the open node's size
    // and alignment follow. For layouts that are the same every time, built once and kept; the
    // summary must be the fragment's own.
    void AppendFragment(const TypeTree& fragment) { AppendFragment(fragment, SummarizeFragment(fragment)); }
    void AppendFragment(const TypeTree& fragment, const TypeTreeFragmentSummary& summary);
    // Whether field offsets inside a script instance are being recorded (a kept fragment has none).
    bool RecordsScriptInstanceOffsets() const { return m_ScriptInstanceAddress != nullptr; }

private:
    void RecordByteOffset(const TypeTreeIterator& node, const void* fieldAddress);
    // The reference of a name or type name, each distinct text looked up in the tree once per
    // transfer: the same few names recur in every vector, array and reference.
    uint32_t StringReference(const char* text);
    void GrowStringIndex();

    // An open node and the last child closed under it (the one Align marks), so that closing and
    // aligning never walk the tree.
    struct OpenNode
    {
        uint32_t node;
        int32_t lastChild;
    };
    struct IndexedString
    {
        uint32_t hash;
        uint32_t reference;
        const char* text;
    };

    // Layouts rarely nest deeper than this: a tree built per object then takes no heap block for
    // its open nodes.
    static constexpr size_t kInlineOpenNodes = 16;

    TypeTree* m_Tree;
    TypeTreeIterator m_Current;
    OpenNode m_InlineOpen[kInlineOpenNodes];
    dynamic_array<OpenNode> m_Open{kMemTypeTree};
    // Open addressing over the texts met so far; a power of two in size.
    dynamic_array<IndexedString> m_StringIndex{kMemTypeTree};
    size_t m_IndexedCount = 0;
    // The size of the tree's string buffer when every text in it is indexed; SIZE_MAX once the
    // buffer held texts this transfer did not put there, which then are searched for.
    size_t m_IndexedBufferSize;
    int32_t m_NextIndex = 0;
    const uint8_t* m_ObjectAddress;
    size_t m_ObjectSize;
    const uint8_t* m_ScriptInstanceAddress = nullptr;
    size_t m_ScriptInstanceSize = 0;
};

// A "string" node named so, holding the "Array" (flags 1) of "size" and "data" "char", aligned inside
// the string node: the subtree every stored string has, for callers that have no string to
// transfer (script fields, style names).
void TransferStringTypeTree(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags);

// The "m_FileID" ("int") and "m_PathID" ("SInt64") pair of a stored reference, each with flags 1,
// into the open node.
void TransferPPtrTypeTree(TypeTreeBuildTransfer& transfer);

// Resets the tree to a single root and fills it from the object's routine, wrapped in the root
// "Base" named after the class. Byte offsets are taken relative to the object.
template <class T>
void BuildTypeTree(T& object, const char* className, TypeTree& tree, uint32_t options)
{
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, options, &object, sizeof(T));
    TransferClassRoot(object, className, transfer);
}
