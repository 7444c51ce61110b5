#include "Runtime/Serialize/TypeTrees/TypeTreeIO.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
constexpr uint32_t kMaxNestedChildCount = 5000;
constexpr int kMaxNestedLevel = 50;

uint16_t Swap16(uint16_t v)
{
    return uint16_t((v >> 8) | (v << 8));
}

uint32_t Swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}

void SwapNode(TypeTreeNode& node)
{
    node.m_Version = int16_t(Swap16(uint16_t(node.m_Version)));
    node.m_Type = Swap32(node.m_Type);
    node.m_Name = Swap32(node.m_Name);
    node.m_ByteSize = int32_t(Swap32(uint32_t(node.m_ByteSize)));
    node.m_Index = int32_t(Swap32(uint32_t(node.m_Index)));
    node.m_MetaFlag = Swap32(node.m_MetaFlag);
}

// A bounded view of the bytes that remain in the metadata block.
struct StoredBytes
{
    const uint8_t* cursor;
    const uint8_t* end;
    bool swapped;

    uint64_t Remaining() const { return uint64_t(end - cursor); }

    bool ReadU32(uint32_t& value)
    {
        if (Remaining() < 4)
            return false;
        std::memcpy(&value, cursor, 4);
        if (swapped)
            value = Swap32(value);
        cursor += 4;
        return true;
    }
    bool ReadI32(int32_t& value)
    {
        uint32_t raw;
        if (!ReadU32(raw))
            return false;
        value = int32_t(raw);
        return true;
    }
    // A zero-terminated text inside the block. One that runs into the end of the block would end
    // there, but then the numbers that must follow it cannot be read either, so it fails here.
    bool ReadString(const char*& text)
    {
        const void* zero = std::memchr(cursor, 0, size_t(Remaining()));
        if (zero == nullptr)
            return false;
        text = reinterpret_cast<const char*>(cursor);
        cursor = static_cast<const uint8_t*>(zero) + 1;
        return true;
    }
};

// A local reference is usable when a zero follows its offset inside the buffer. Offset 0 of an
// empty buffer is the "no text" of a new tree's root and resolves to nothing.
bool IsValidLocalReference(uint32_t offset, uint32_t bufferSize, uint64_t lastZeroPlusOne)
{
    if (bufferSize == 0)
        return offset == 0;
    return uint64_t(offset) < lastZeroPlusOne;
}

bool IsValidReference(uint32_t reference, uint32_t bufferSize, uint64_t lastZeroPlusOne)
{
    if ((reference & kCommonStringFlag) != 0)
        return (reference & ~kCommonStringFlag) < kCommonStringsSize;
    return IsValidLocalReference(reference, bufferSize, lastZeroPlusOne);
}

// Trees from the blob form are taken as stored, so their structure is checked before anyone walks
// them: one root at depth 0, each later node at most one level below its predecessor and below
// the root, and every text reference inside the common block or the buffer, ending in a zero.
const char* FindBlobFault(const dynamic_array<TypeTreeNode>& nodes, const dynamic_array<char>& buffer)
{
    if (nodes[0].m_Depth != 0)
        return "the root is not at depth 0";
    const uint32_t bufferSize = uint32_t(buffer.size());
    uint64_t lastZeroPlusOne = 0;
    for (size_t i = buffer.size(); i-- > 0;)
    {
        if (buffer[i] == 0)
        {
            lastZeroPlusOne = uint64_t(i) + 1;
            break;
        }
    }
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const TypeTreeNode& node = nodes[i];
        if (i != 0 && (node.m_Depth == 0 || node.m_Depth > nodes[i - 1].m_Depth + 1))
            return "node depths are inconsistent";
        if (!IsValidReference(node.m_Type, bufferSize, lastZeroPlusOne) ||
            !IsValidReference(node.m_Name, bufferSize, lastZeroPlusOne))
            return "a string reference lies outside the strings";
    }
    return nullptr;
}

// Blob form: node count, buffer size, the node records, the buffer. A block too short for the
// announced counts fails without a message; the file's open reports it.
bool ReadBlob(dynamic_array<TypeTreeNode>& nodes, dynamic_array<char>& buffer, StoredBytes& bytes)
{
    uint32_t nodeCount = 0;
    uint32_t bufferSize = 0;
    if (!bytes.ReadU32(nodeCount) || !bytes.ReadU32(bufferSize))
        return false;
    // In 64 bits: 24 x a 32-bit count overflows 32 bits and would pass a short block.
    const uint64_t needed = uint64_t(nodeCount) * sizeof(TypeTreeNode) + uint64_t(bufferSize);
    if (needed > bytes.Remaining())
        return false;
    if (nodeCount == 0)
    {
        MIREL_LOG_ERROR("Invalid type tree: it has no root node");
        return false;
    }

    if (!nodes.resize(nodeCount) || !buffer.resize(bufferSize))
        std::abort(); // out of memory is fatal; the memory manager has reported it
    std::memcpy(static_cast<void*>(nodes.data()), bytes.cursor, size_t(nodeCount) * sizeof(TypeTreeNode));
    bytes.cursor += size_t(nodeCount) * sizeof(TypeTreeNode);
    if (bufferSize != 0)
        std::memcpy(buffer.data(), bytes.cursor, bufferSize);
    bytes.cursor += bufferSize;
    if (bytes.swapped)
    {
        for (TypeTreeNode& node : nodes)
            SwapNode(node);
    }

    if (const char* fault = FindBlobFault(nodes, buffer))
    {
        MIREL_LOG_ERROR("Invalid type tree: %s", fault);
        return false;
    }
    return true;
}

// Nested form, one node and its children; the node exists already (the root, or appended by its
// parent). The level is this read's own: readers on other threads keep theirs.
bool ReadNestedNode(TypeTree& tree, size_t nodeIndex, StoredBytes& bytes, int formatVersion, int level)
{
    const TypeTreeIterator node(&tree, nodeIndex);
    const char* type = nullptr;
    const char* name = nullptr;
    if (!bytes.ReadString(type) || !bytes.ReadString(name))
        return false;
    tree.SetType(node, type);
    tree.SetName(node, name);

    // One spelling per primitive, so that trees of old files compare equal to built ones.
    TypeTreeNode& stored = tree.EditNode(node);
    if (stored.m_Type == (kCommonStringFlag | kCommonString_SInt32))
        stored.m_Type = kCommonStringFlag | kCommonString_int;
    else if (stored.m_Type == (kCommonStringFlag | kCommonString_UInt32))
        stored.m_Type = kCommonStringFlag | kCommonString_unsigned_int;

    int32_t byteSize = 0;
    int32_t index = -1;
    int32_t isArray = 0;
    int32_t version = 0;
    uint32_t metaFlag = 0;
    uint32_t childCount = 0;
    if (!bytes.ReadI32(byteSize))
        return false;
    if (formatVersion == 2)
    {
        int32_t unused;
        if (!bytes.ReadI32(unused))
            return false;
    }
    if (formatVersion != 3 && !bytes.ReadI32(index))
        return false;
    if (!bytes.ReadI32(isArray) || !bytes.ReadI32(version))
        return false;
    if (formatVersion != 3 && !bytes.ReadU32(metaFlag))
        return false;
    if (!bytes.ReadU32(childCount))
        return false;

    stored.m_ByteSize = byteSize;
    stored.m_Index = index;
    stored.m_IsArray = uint8_t(isArray & 0xFF);
    stored.m_Version = int16_t(version);
    stored.m_MetaFlag = metaFlag;

    if (childCount > kMaxNestedChildCount || level >= kMaxNestedLevel)
        return false;
    for (uint32_t i = 0; i < childCount; ++i)
    {
        const TypeTreeIterator child = tree.AddChild(TypeTreeIterator(&tree, nodeIndex));
        if (!ReadNestedNode(tree, child.GetIndex(), bytes, formatVersion, level + 1))
            return false;
    }
    return true;
}

template <class T>
void Append(dynamic_array<uint8_t>& out, const T& value)
{
    const size_t at = out.size();
    if (!out.resize(at + sizeof(T), 0, true))
        std::abort(); // out of memory is fatal; the memory manager has reported it
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void AppendBytes(dynamic_array<uint8_t>& out, const void* data, size_t size)
{
    const size_t at = out.size();
    if (!out.resize(at + size, 0, true))
        std::abort(); // out of memory is fatal; the memory manager has reported it
    if (size != 0)
        std::memcpy(out.data() + at, data, size);
}

void AppendU32(dynamic_array<uint8_t>& out, uint32_t value, bool swapped)
{
    Append(out, swapped ? Swap32(value) : value);
}

void AppendText(dynamic_array<uint8_t>& out, const char* text)
{
    AppendBytes(out, text, std::strlen(text) + 1);
}

void WriteNestedNode(const TypeTreeIterator& node, int formatVersion, bool swapped, dynamic_array<uint8_t>& out)
{
    const TypeTreeNode& stored = node.GetNode();
    AppendText(out, node.GetType());
    AppendText(out, node.GetName());
    AppendU32(out, uint32_t(stored.m_ByteSize), swapped);
    if (formatVersion == 2)
        AppendU32(out, 0, swapped);
    if (formatVersion != 3)
        AppendU32(out, uint32_t(stored.m_Index), swapped);
    AppendU32(out, stored.m_IsArray, swapped);
    AppendU32(out, uint32_t(int32_t(stored.m_Version)), swapped);
    if (formatVersion != 3)
        AppendU32(out, stored.m_MetaFlag, swapped);
    uint32_t childCount = 0;
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
        ++childCount;
    AppendU32(out, childCount, swapped);
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
        WriteNestedNode(child, formatVersion, swapped, out);
}
} // namespace

bool IsTypeTreeBlobFormat(int formatVersion)
{
    return formatVersion == 10 || formatVersion >= 12;
}

bool TypeTree::ReadStored(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int formatVersion,
                          bool swapped)
{
    if (cursor == nullptr || end == nullptr || cursor > end)
        return false;
    StoredBytes bytes{cursor, end, swapped};
    // Read aside and hand over only a complete tree, so a refused one leaves the caller's alone.
    TypeTree read(tree.GetMemoryLabel());
    if (IsTypeTreeBlobFormat(formatVersion))
    {
        if (!ReadBlob(read.m_Nodes, read.m_StringBuffer, bytes))
            return false;
    }
    else if (!ReadNestedNode(read, 0, bytes, formatVersion, 0))
    {
        MIREL_LOG_ERROR("Fatal error while reading file. Header is invalid!");
        return false;
    }
    tree.m_Nodes = std::move(read.m_Nodes);
    tree.m_StringBuffer = std::move(read.m_StringBuffer);
    tree.m_ByteOffsets.clear();
    cursor = bytes.cursor;
    return true;
}

void WriteStoredTypeTree(const TypeTree& tree, int formatVersion, bool swapped, dynamic_array<uint8_t>& out)
{
    if (!IsTypeTreeBlobFormat(formatVersion))
    {
        WriteNestedNode(tree.Root(), formatVersion, swapped, out);
        return;
    }
    const dynamic_array<TypeTreeNode>& nodes = tree.GetNodes();
    const dynamic_array<char>& buffer = tree.GetStringBuffer();
    AppendU32(out, uint32_t(nodes.size()), swapped);
    AppendU32(out, uint32_t(buffer.size()), swapped);
    for (TypeTreeNode node : nodes)
    {
        if (swapped)
            SwapNode(node);
        Append(out, node);
    }
    AppendBytes(out, buffer.data(), buffer.size());
}
