#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Serialize/Caches/BlockCacheReader.h"
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// The converting read: data whose stored type tree differs from the running code's, read field by name.

class FieldRenames;

// The read kind for data whose stored type tree differs from the one the running code builds.
// The class's field-description routine runs as usual, but every field is looked up by name among
// the stored children of the current stored node, at its stored position: a field of the
// requested type is read directly, one of another type goes through the registered conversion
// function (ConversionFunctions.h), and an absent one keeps its value (its default, since the
// object is reset before the read). Fields renamed since the data was written are found through
// the global rename registry and an optional per-read set (RenameRegistry.h). Positions come from
// the stored tree, so Align does nothing here. Stored counts are checked against the bytes that
// remain before anything is sized by them. Lives on the stack of one thread for one object; the
// stored tree, the source and an attached rename set must outlive it.
class TypeTreeConvertingRead : public TransferBase
{
public:
    // BeginTransfer's answers.
    enum LookupResult : int
    {
        kNeedsConversion = -1,
        kNotFound = 0,
        kMatchesType = 1,
        kFastPathMatchesType = 2,
    };

    explicit TypeTreeConvertingRead(uint32_t options = kNoTransferOptions, MemoryLabel label = kMemDefault,
                                    void* userData = nullptr);

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsConvertingRead() { return true; }
    bool ConvertEndianess() const { return HasOption(kSwapEndianess); }

    // Binds the read to the object's bytes [position, position + size) of the source, laid out as
    // the stored tree's node oldBaseType describes them. The position stack must be empty.
    void Init(CacheReaderBase& source, uint64_t position, uint64_t size, const TypeTreeIterator& oldBaseType);
    // Renames that apply to this read only, checked before the global ones; null for none.
    void SetPerReadRenames(const FieldRenames* renames) { m_PerReadRenames = renames; }

    BlockCacheReader& GetCachedReader() { return m_Cache; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    // The stored object's bytes: no part of it can describe more.
    uint64_t GetRemainingBytes() const { return m_DataEnd - m_DataStart; }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }
    bool IsCorrupted() const { return m_Cache.IsOutOfBounds(); }
    bool DidReadLastField() const { return m_DidReadLastField; }

    // --- The lookup ---

    // Locates a field below the current stored node. kNotFound: the caller leaves the field alone
    // and does not call EndTransfer. Otherwise it reads (kMatchesType, kFastPathMatchesType: the
    // stored node has a fixed size without alignment) or converts (kNeedsConversion: *conversion
    // is the registered function, or null for none) and then calls EndTransfer.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* conversion, uint32_t metaFlags);
    void EndTransfer()
    {
        MIREL_ASSERT(!m_Positions.empty());
        if (!m_Positions.empty())
            m_Positions.pop_back();
        m_DidReadLastField = true;
    }
    // Opens an array node and reads its stored "size" into size (left as it was when the stored
    // array has none; 0 with the read flagged corrupted when the count cannot fit the bytes that
    // remain). False when the array is absent: nothing was opened.
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& size,
                            uint32_t metaFlags = kNoTransferFlags);
    void EndArrayTransfer();
    // The requested type name of the current field, used for the rename lookups of its children.
    void SetCurrentTypeName(const char* typeName);

    // --- Lookups planned ahead ---
    // Reads of many objects through stored trees of the same content repeat the same lookups. A
    // caller may remember, for a lookup under the current node, the child its search started from
    // (the node's cursor) and the child it matched in stored order: whenever the cursor is that
    // child again in a tree of the same content, the search passes the same children and matches
    // the same one, so the caller opens it without comparing names. Children are numbered from the
    // current node (its first child is 1); kNoChild is none.
    static constexpr uint32_t kNoChild = UINT32_MAX;
    uint32_t GetCursorChild() const
    {
        if (m_Positions.empty() || m_Positions.back().cursorChild == kNoCursor)
            return kNoChild;
        return uint32_t(m_Positions.back().cursorChild - m_Positions.back().node.GetIndex());
    }
    // The child a lookup of name from the cursor child would match in stored order, comparing names
    // only, or kNoChild; a lookup that would search on from the first child is kNoChild too. Reads
    // and changes nothing.
    uint32_t FindChildInStoredOrder(uint32_t cursor, const char* name) const;
    // The child a lookup of name from the cursor child would match, in stored order or from the
    // first child with this read's renames (inStoredOrder tells which), or kNoChild. Reads and
    // changes nothing.
    uint32_t FindChild(uint32_t cursor, const char* name, bool& inStoredOrder) const;
    // BeginTransfer for the child that the lookup from the current cursor matches in stored order
    // (FindChildInStoredOrder): passes the same children, opens the child with the same answer. Not
    // for the elements of an open array.
    int BeginTransferAt(uint32_t child, const char* typeName, ConversionFunction* conversion, uint32_t metaFlags);
    // The answer BeginTransfer gives when it matches that child of the current node, which depends
    // on the stored node alone; with it BeginTransferAt skips comparing the type names again (a
    // conversion is still looked up).
    int AnswerForChild(uint32_t child, const char* typeName, uint32_t metaFlags) const;
    // The bytes from the cursor child's position to child's when every child passed on the way has
    // a fixed size and no alignment (which depends on the position itself), else kNoAdvance; with
    // it BeginTransferAt skips walking the children passed.
    static constexpr uint32_t kNoAdvance = UINT32_MAX;
    uint32_t FixedAdvanceToChild(uint32_t cursor, uint32_t child) const;
    int BeginTransferAt(uint32_t child, const char* typeName, int answer, uint32_t advance,
                        ConversionFunction* conversion);
    // BeginTransfer for a lookup that, as the caller knows from stored nodes of the same content,
    // matches nothing in stored order from the current cursor: the search from the first child
    // with the renames runs at once, with the same answer. Not for the elements of an open array.
    int BeginTransferFromFirstChild(const char* name, const char* typeName, ConversionFunction* conversion,
                                    uint32_t metaFlags);
    // For a child of the current node whose stored bytes the caller reads itself, at positions it
    // knows: the same as opening the child with BeginTransferAt, reading it and closing it, without
    // a record of its own. Answers the child's data position. Not for the elements of an open array.
    uint64_t PassToChild(uint32_t child, uint32_t advance);
    // The data position of the current node's cursor child, where its next lookup starts.
    uint64_t GetCursorPosition() const
    {
        MIREL_ASSERT(!m_Positions.empty());
        return m_Positions.empty() ? m_DataStart : m_Positions.back().cursorPosition;
    }
    // Whether the current node is the node of an open array, whose children are located as elements.
    bool IsInOpenArray() const;
    // Reads a value at an explicit data position, byte-swapped when the data is.
    template <class T>
    void ReadStoredValueAt(uint64_t position, T& value)
    {
        ReadValueAt(position, value);
    }

    // The current stored node and its data position; for conversion functions.
    TypeTreeIterator GetActiveOldTypeNode() const;
    uint64_t GetActivePosition() const
    {
        MIREL_ASSERT(!m_Positions.empty());
        return m_Positions.empty() ? m_DataStart : m_Positions.back().position;
    }
    // Reads a value of the stored node's own width at its data position, byte-swapped when the
    // data is.
    template <class T>
    void ReadStoredValue(T& value)
    {
        ReadValueAt(GetActivePosition(), value);
    }

    // --- Versions, from the stored tree ---

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsVersion(int version) const;
    bool IsVersionAtMost(int version) const;

    // --- The surface every transfer kind offers ---

    template <class T>
    void Transfer(T& data, const char* name, uint32_t metaFlags = kNoTransferFlags)
    {
        ConversionFunction conversion;
        const int result = BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &conversion, metaFlags);
        if (result == kNotFound)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (conversion != nullptr)
            conversion(&data, *this);
        EndTransfer();
    }

    // The stored root is accepted whatever class name it carries.
    template <class T>
    void TransferRoot(T& object, const char* className)
    {
        ConversionFunction conversion;
        if (BeginTransfer("Base", className, &conversion, kAcceptAnyTypeNameMetaFlag) == kNotFound)
            return;
        object.Transfer(*this);
        EndTransfer();
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any nonzero byte is true: a bool never holds another bit pattern.
            uint8_t byte;
            ReadStoredValue(byte);
            data = byte != 0;
        }
        else
        {
            ReadStoredValue(data);
        }
    }

    template <class Container>
    void TransferArray(Container& data, uint32_t metaFlags = kNoTransferFlags);
    template <class Map>
    void TransferMap(Map& data, uint32_t metaFlags = kNoTransferFlags);
    // "m_FileID" and "m_PathID" are each looked up (absent ones read as 0), then mapped as the
    // binary read maps them.
    void TransferPPtr(InstanceID& instanceID);

    // The size of stored "TypelessData" (0 when absent); the reader then stands on its first byte.
    void TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags = kNoTransferFlags);
    // Reads size bytes at the reader's position; a null buffer reads nothing.
    void TransferTypelessBytes(int32_t size, void* buffer);
    void TransferStreamingInfo(const char* name, StreamingInfo& info, uint32_t metaFlags = kNoTransferFlags);

    void ReadBytes(void* buffer, size_t count) { m_Cache.Read(buffer, count); }
    void Align() {}

private:
    // One open field.
    struct PositionRecord
    {
        TypeTreeIterator node;
        const char* requestedType;
        uint64_t position;
        int32_t expectedVersion;
        // Where the next child search starts: a child (its index in the tree, kNoCursor for none)
        // and its data position. An index, not an iterator: the record is rewritten at every
        // lookup, and whole iterators copied through the stack stall the store forwarding.
        uint64_t cursorPosition;
        size_t cursorChild;
    };
    // One open array, for locating its elements.
    struct ArrayRecord
    {
        // The index of the next element.
        int64_t index;
        // The last element located by stepping (variable-size elements); kNoElement for none.
        int64_t lastIndex;
        uint64_t lastPosition;
        // The position record of the array node.
        size_t depth;
    };
    static constexpr int64_t kNoElement = 0x7FFFFFFF;
    static constexpr size_t kNoCursor = SIZE_MAX;

    template <class T>
    void ReadValueAt(uint64_t position, T& value)
    {
        // Stored values mostly follow each other: the reader already stands where the next lies.
        if (m_Cache.GetPosition() != position)
            m_Cache.SetPosition(position);
        m_Cache.ReadValue(value);
        if (ConvertEndianess())
            value = serialize_detail::ByteSwapped(value);
    }

    // Moves position past the stored data of node.
    void StepOver(const TypeTreeIterator& node, uint64_t& position);
    // The same for the node at index of the tree, with a fixed-size node passed inline.
    void StepOverChild(const TypeTree& tree, size_t index, uint64_t& position);
    // A stored count of elements of the node fits the bytes from position to the data end;
    // otherwise the reader is flagged corrupted.
    bool CountFits(int64_t count, const TypeTreeIterator& element, uint64_t position);
    // Positions an element "data" below the current array.
    uint64_t LocateElement(const TypeTreeIterator& element, uint64_t firstElement);
    void PushRecord(const TypeTree* tree, size_t node, const char* requestedType, uint64_t position);
    // The matched child becomes the parent's cursor and is opened; the answer of BeginTransfer.
    int OpenMatch(size_t parentDepth, size_t match, uint64_t position, const char* typeName,
                  ConversionFunction* conversion, uint32_t metaFlags, int answer = kNoAnswer);
    // The answer of a match given the stored node and what was asked.
    static int Answer(const TypeTree& tree, const TypeTreeNode& stored, const char* typeName, uint32_t metaFlags);
    // Passes the children from the cursor to the child the lookup matches.
    uint64_t PositionOfChild(size_t match);
    // The search of every child from the first, with the renames of the parent's requested type:
    // the match (kNoNode for none) and its data position.
    size_t FindFromFirstChild(const PositionRecord& parent, const char* name, uint64_t& position);
    static constexpr int kNoAnswer = 100;

    // Reads the count, sizes the container and reads or converts every element.
    template <class Container>
    void ReadElements(Container& data, int32_t count);

    BlockCacheReader m_Cache;
    void* m_UserData;
    MemoryLabel m_MemoryLabel;
    TypeTreeIterator m_OldBaseType;
    uint64_t m_DataStart = 0;
    uint64_t m_DataEnd = 0;
    dynamic_array<PositionRecord> m_Positions;
    dynamic_array<ArrayRecord> m_Arrays;
    const FieldRenames* m_PerReadRenames = nullptr;
    bool m_DidReadLastField = false;
};

template <class Container>
void TypeTreeConvertingRead::TransferArray(Container& data, uint32_t metaFlags)
{
    // Without a stored "size" the container keeps its count.
    int32_t count = int32_t(data.size());
    if (!BeginArrayTransfer("Array", "Array", count, metaFlags))
        return;
    ReadElements(data, count);
    EndArrayTransfer();
}

template <class Container>
void TypeTreeConvertingRead::ReadElements(Container& data, int32_t count)
{
    using Element = typename Container::value_type;
    if (count <= 0)
    {
        data.clear();
        return;
    }
    serialize_detail::AdoptReadLabel(data, m_MemoryLabel);
    serialize_detail::ResizeContainer(data, size_t(count));

    // The first element decides: stored with exactly the requested primitive type, every element
    // lies at the first one's position plus its index times the width, and they come as one block.
    ConversionFunction conversion;
    int result = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &conversion, kNoTransferFlags);
    if constexpr (std::is_arithmetic_v<Element> && !std::is_same_v<Element, bool>)
    {
        if (result == kFastPathMatchesType && GetActiveOldTypeNode().GetNode().m_ByteSize == int32_t(sizeof(Element)))
        {
            const uint64_t start = GetActivePosition();
            EndTransfer();
            Element* elements = &data[0];
            m_Cache.SetPosition(start);
            m_Cache.Read(elements, size_t(count) * sizeof(Element));
            if (ConvertEndianess())
            {
                for (int32_t i = 0; i < count; ++i)
                    elements[i] = serialize_detail::ByteSwapped(elements[i]);
            }
            return;
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        if (i != 0)
            result = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &conversion, kNoTransferFlags);
        if (result == kNotFound)
            continue;
        if (result > 0)
            SerializeTraits<Element>::Transfer(data[i], *this);
        else if (conversion != nullptr)
            conversion(&data[i], *this);
        EndTransfer();
    }
}

template <class Map>
void TypeTreeConvertingRead::TransferMap(Map& data, uint32_t metaFlags)
{
    using Entry = serialize_detail::MapEntry<Map>;
    int32_t count = 0;
    if (!BeginArrayTransfer("Array", "Array", count, metaFlags))
        return;
    data.clear();
    for (int32_t i = 0; i < count; ++i)
    {
        // An entry whose stored form is absent keeps its default key and value.
        Entry entry{};
        Transfer(entry, "data");
        serialize_detail::InsertMapEntry(data, entry);
    }
    EndArrayTransfer();
}
