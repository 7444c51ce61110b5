/*
 * Collects objects with their type trees and lays them out in memory as one complete serialized
 * file. Each object's bytes are first turned into the file's byte order and tied to an entry in a
 * shared type list. Writing then builds the metadata in a buffer of its own, because the header
 * needs its size and the object table needs data positions worked out beforehand. Types, script
 * types, externals and objects must all be added before the write, which leaves the collected
 * state unchanged and can be repeated.
 */
#include "Runtime/Persistence/SerializedFileWriter.h"

#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeIO.h"
#include "Runtime/Utilities/SpookyHash.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;
// Objects start at multiples of this from the file start, so that the 4-byte alignment of the
// stored data, which the readers count from the stream position, holds.
constexpr uint32_t kObjectAlignment = 8;
// A multiple of kObjectAlignment, so a position aligned relative to the data offset is equally
// aligned from the file start.
constexpr uint32_t kDataAlignment = 16;

// Works only for alignments that are powers of two, since the mask clears the low bits. For 21 and
// 8, 21 + 7 = 28 and the mask gives 24; a value that is already a multiple stays as it is.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Appends values in the file's byte order.
class MetadataBuilder
{
public:
    // The array must start out empty, because Align4 counts from its first byte. It is held by
    // reference so that WriteStoredTypeTree can append to the same array between two puts.
    MetadataBuilder(dynamic_array<uint8_t>& out, bool swapped) : m_Out(out), m_Swapped(swapped) {}

    // The argument's type sets the stored width, hence the explicit casts at the calls: dropping
    // one could change the file layout without any compile error.
    template <class T>
    void Put(T value)
    {
        if (m_Swapped)
            value = serialize_detail::ByteSwapped(value);
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (uint8_t byte : raw)
            m_Out.push_back(byte);
    }
    void PutHash(const uint32_t (&hash)[4])
    {
        for (uint32_t word : hash)
            Put(word);
    }
    void PutString(const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
            m_Out.push_back(uint8_t(*c));
        m_Out.push_back(0);
    }
    // Padding to the next multiple of 4, counted from the first metadata byte.
    void Align4()
    {
        while (m_Out.size() % 4 != 0)
            m_Out.push_back(0);
    }

private:
    dynamic_array<uint8_t>& m_Out;
    bool m_Swapped;
};

// Header words go out in this order whatever the file's own byte order is, so they can be read
// before the endianness byte at offset 16 is known.
void PutBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

void ReverseBytes(uint8_t* bytes, size_t size)
{
    std::reverse(bytes, bytes + size);
}

bool IsColorRGBA32Word(const TypeTreeIterator& it)
{
    const TypeTreeIterator parent = it.Parent();
    return parent && std::strcmp(it.GetName(), "rgba") == 0 && std::strcmp(parent.GetType(), "ColorRGBA") == 0;
}

// The walk of the stored form: arrays are a count and the elements, other composites their
// children, and any node may end with padding to 4 (counted from the object's start, which lies
// at a multiple of 4 in the file).
bool SwapNode(const TypeTreeIterator& it, uint8_t* data, size_t size, size_t& position)
{
    // position never exceeds size on entry or on a successful return, which keeps the unsigned
    // size - position from wrapping around.
    const TypeTreeNode& node = it.GetNode();
    if (node.m_IsArray != 0)
    {
        if (size - position < 4)
            return false;
        // The count is taken before its bytes are reversed, so the data must come in with the
        // running machine's byte order. Walking data that is already swapped would misread the
        // lengths.
        int32_t count;
        std::memcpy(&count, data + position, 4);
        ReverseBytes(data + position, 4);
        position += 4;
        // An array node's first child stands for the count and its second for the element. That
        // one element node is walked again for every element.
        const TypeTreeIterator first = it.FirstChild();
        const TypeTreeIterator element = first ? first.NextSibling() : TypeTreeIterator();
        // A count above the number of bytes left is refused before the loop starts: with 10 bytes
        // left, 11 elements fail at once. An array without an element node passes only when it is
        // empty.
        if (count < 0 || (count > 0 && !element) || uint64_t(count) > size - position)
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            if (!SwapNode(element, data, size, position))
                return false;
        }
    }
    else if (!it.FirstChild())
    {
        if (node.m_ByteSize < 0 || size - position < size_t(node.m_ByteSize))
            return false;
        // A 32-bit colour keeps its four bytes r, g, b, a in memory order in either byte order.
        if (node.m_ByteSize > 1 && !IsColorRGBA32Word(it))
            ReverseBytes(data + position, size_t(node.m_ByteSize));
        position += size_t(node.m_ByteSize);
    }
    else
    {
        // A composite's own byte size is not consulted; its extent is whatever its children
        // consume.
        for (TypeTreeIterator child = it.FirstChild(); child; child = child.NextSibling())
        {
            if (!SwapNode(child, data, size, position))
                return false;
        }
    }
    // Applies to arrays, leaves and composites alike, after their content. Position 5 moves to 8,
    // but in data of 6 bytes it stops at 6, so missing padding at the very end is accepted.
    if ((node.m_MetaFlag & kAlignBytesFlag) != 0)
        position = std::min(size, (position + 3) & ~size_t(3));
    return true;
}
} // namespace

Hash128 ComputeTypeTreeLayoutHash(const TypeTree& tree)
{
    Hash128 hash;
    // Nodes are hashed in stored order and each carries its depth, so the nesting counts as well
    // as the names. A change in any hashed number, type or name is meant to give another hash.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        const TypeTreeNode& node = it.GetNode();
        const int32_t numbers[] = {node.m_Version, node.m_Depth, node.m_IsArray, node.m_ByteSize,
                                   int32_t(node.m_MetaFlag)};
        HashInto(hash, numbers, sizeof(numbers));
        // Each string with its terminator, so that names cannot run into each other.
        HashInto(hash, it.GetType(), std::strlen(it.GetType()) + 1);
        HashInto(hash, it.GetName(), std::strlen(it.GetName()) + 1);
    }
    return hash;
}

bool SwapStoredData(const TypeTree& tree, dynamic_array<uint8_t>& data)
{
    size_t position = 0;
    // The tree must account for every byte, so leftover data is a failure too. On failure the
    // array may be partly swapped and must be discarded.
    return SwapNode(tree.Root(), data.data(), data.size(), position) && position == data.size();
}

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriteSettings& settings) : m_Settings(settings) {}

bool SerializedFileWriter::AddObject(int64_t pathID, Object& object, int16_t scriptTypeIndex)
{
    // The tree and the data come from two separate passes over the object. Both use the same
    // transfer options, because the tree must describe exactly the fields that the second pass
    // writes.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, m_Settings.transferOptions);
    object.TransferGenerateTypeTree(build);

    dynamic_array<uint8_t> data(kMemSerialization);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer write(m_Settings.transferOptions);
    write.Begin(sink);
    object.TransferWrite(write);
    if (!write.Finish())
        return false;
    return AddObjectData(pathID, object.GetDynamicClassID(), tree, data, scriptTypeIndex);
}

bool SerializedFileWriter::AddObjectData(int64_t pathID, ClassID classID, const TypeTree& tree,
                                         const dynamic_array<uint8_t>& data, int16_t scriptTypeIndex)
{
    // Swapping happens on this copy and before the type is registered, so a failure leaves the
    // caller's data, the type list and the object list untouched.
    PendingObject object{pathID, classID, scriptTypeIndex, 0, dynamic_array<uint8_t>(kMemSerialization)};
    object.data.assign(data.begin(), data.end());
    if (m_Settings.bigEndian && !SwapStoredData(tree, object.data))
        return false;
    object.type = FindOrAddType(classID, scriptTypeIndex, tree);
    m_Objects.push_back(std::move(object));
    return true;
}

// The first tree seen for an entry is kept and later ones are ignored. The returned index is
// stored in the object and written as its type id from format 17 on, so entries must not be
// reordered or removed.
size_t SerializedFileWriter::FindOrAddType(ClassID classID, int16_t scriptTypeIndex, const TypeTree& tree)
{
    // One entry per class; from format 17 on a script type of its own per script.
    const bool perScript = m_Settings.formatVersion >= 17;
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        if (m_Types[i].classID == classID && (!perScript || m_Types[i].scriptTypeIndex == scriptTypeIndex))
            return i;
    }
    m_Types.push_back(PendingType{classID, scriptTypeIndex, tree});
    return m_Types.size() - 1;
}

void SerializedFileWriter::AddScriptType(const ScriptTypeReference& reference)
{
    m_ScriptTypes.push_back(reference);
}

// The order of calls matters: a stored file index of 1 names the first reference added, 2 the
// second.
void SerializedFileWriter::AddExternal(const ExternalReference& reference)
{
    m_Externals.push_back(reference);
}

bool SerializedFileWriter::Write(dynamic_array<uint8_t>& out) const
{
    // Emptied before the version check, so a refused version leaves no old content behind, and the
    // later resize zero-fills the whole file.
    out.clear();
    const uint32_t v = m_Settings.formatVersion;
    if (v < 9 || v > kMaxSerializedFileVersion)
        return false;
    const bool swapped = m_Settings.bigEndian;

    // The reader finds objects by binary search, so the table goes out in path-id order.
    std::vector<const PendingObject*> objects;
    // Sorting pointers leaves m_Objects in its order of adding and moves no object data.
    for (const PendingObject& object : m_Objects)
        objects.push_back(&object);
    std::stable_sort(objects.begin(), objects.end(),
                     [](const PendingObject* a, const PendingObject* b) { return a->pathID < b->pathID; });

    dynamic_array<uint8_t> metadata(kMemSerialization);
    MetadataBuilder put(metadata, swapped);
    if (v >= 7)
        put.PutString(m_Settings.engineVersion.c_str());
    if (v >= 8)
        put.Put(m_Settings.targetPlatform);

    const bool typeTrees = m_Settings.typeTrees;
    // Below format 13 the type table consists of trees alone, so without them it is written with a
    // count of 0. From 13 on the entries are always written, with their hashes, and a leading flag
    // tells whether trees follow.
    if (v < 13)
    {
        put.Put(int32_t(typeTrees ? m_Types.size() : 0));
        for (size_t i = 0; typeTrees && i < m_Types.size(); ++i)
        {
            put.Put(int32_t(m_Types[i].classID));
            WriteStoredTypeTree(m_Types[i].tree, int(v), swapped, metadata);
        }
    }
    else
    {
        put.Put(uint8_t(typeTrees ? 1 : 0));
        put.Put(int32_t(m_Types.size()));
        for (const PendingType& type : m_Types)
        {
            put.Put(int32_t(type.classID));
            if (v >= 17)
            {
                put.Put(uint8_t(0));
                put.Put(type.scriptTypeIndex);
            }
            // This choice sets the length of the entry: a script type has two hashes, 32 bytes,
            // any other type one, 16 bytes. A wrong choice would shift everything that follows.
            const bool isScriptType = v >= 17 ? type.classID == kMonoBehaviourClassID : type.classID < 0;
            // Script types carry no layout hash: a script's fields are checked by its own hash.
            const uint32_t noHash[4] = {};
            if (isScriptType)
            {
                put.PutHash(noHash);
                put.PutHash(noHash);
            }
            else
            {
                const Hash128 layout = ComputeTypeTreeLayoutHash(type.tree);
                uint32_t words[4];
                std::memcpy(words, layout.u64, sizeof(words));
                put.PutHash(words);
            }
            if (typeTrees)
                WriteStoredTypeTree(type.tree, int(v), swapped, metadata);
        }
    }
    if (v >= 7 && v <= 13)
        put.Put(uint32_t(0));

    // Object data positions relative to the data offset, which is itself aligned.
    std::vector<uint32_t> byteStarts;
    uint32_t dataSize = 0;
    for (const PendingObject* object : objects)
    {
        // Objects of 5 and 12 bytes start at 0 and 8 and give a data size of 20; no padding
        // follows the last one.
        dataSize = AlignUp(dataSize, kObjectAlignment);
        byteStarts.push_back(dataSize);
        dataSize += uint32_t(object->data.size());
    }

    put.Put(int32_t(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const PendingObject& object = *objects[i];
        // Below format 14 an id is stored in 32 bits, so larger ids cannot be represented there.
        if (v < 14)
        {
            put.Put(int32_t(object.pathID));
        }
        else
        {
            // In formats 15 and 16 a record takes 25 bytes, so 3 bytes of padding precede the next
            // one. The header's 20 bytes are a multiple of 4, so the alignment also holds from the
            // file start.
            put.Align4();
            put.Put(object.pathID);
        }
        put.Put(byteStarts[i]);
        put.Put(uint32_t(object.data.size()));
        // From format 17 on this is an index into the type table, which therefore has to go out in
        // m_Types order; before that it is the class id itself.
        put.Put(v >= 17 ? int32_t(object.type) : int32_t(object.classID));
        if (v < 17)
        {
            put.Put(int16_t(object.classID));
            put.Put(object.scriptTypeIndex);
            if (v == 15 || v == 16)
                put.Put(uint8_t(0));
        }
    }

    if (v >= 11)
    {
        put.Put(int32_t(m_ScriptTypes.size()));
        for (const ScriptTypeReference& reference : m_ScriptTypes)
        {
            put.Put(reference.fileIndex);
            if (v < 14)
            {
                put.Put(int32_t(reference.localID));
            }
            else
            {
                put.Align4();
                put.Put(reference.localID);
            }
        }
    }

    put.Put(int32_t(m_Externals.size()));
    for (const ExternalReference& external : m_Externals)
    {
        put.PutString("");
        put.PutHash(external.guid);
        put.Put(external.type);
        put.PutString(external.filePath.c_str());
    }
    put.PutString("");

    const uint32_t metadataSize = uint32_t(metadata.size());
    // With 100 bytes of metadata, 20 + 100 = 120 is rounded up to a data offset of 128.
    const uint32_t dataOffset = AlignUp(kSerializedFileHeaderSize + metadataSize, kDataAlignment);
    const uint32_t fileSize = dataOffset + dataSize;
    // The zero fill supplies the reserved header bytes and the gaps before and between objects,
    // which nothing below writes.
    out.resize(fileSize, 0);
    PutBigEndian32(out.data(), metadataSize);
    PutBigEndian32(out.data() + 4, fileSize);
    PutBigEndian32(out.data() + 8, v);
    PutBigEndian32(out.data() + 12, dataOffset);
    out[16] = swapped ? 1 : 0;
    if (metadataSize != 0)
        std::memcpy(out.data() + kSerializedFileHeaderSize, metadata.data(), metadataSize);
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // An empty array may have no storage, and memcpy must not be given a null pointer even for
        // zero bytes.
        if (!objects[i]->data.empty())
            std::memcpy(out.data() + dataOffset + byteStarts[i], objects[i]->data.data(), objects[i]->data.size());
    }
    return true;
}
