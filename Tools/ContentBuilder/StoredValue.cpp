/*
 * Converts between serialized bytes and a tree of values that mirrors a type tree. Parsing,
 * writing and making defaults recurse over the same three shapes: an array with a count, a leaf
 * with raw bytes, and a structure with its children in order. Reader and writer must agree on
 * counts and on the padding after aligned nodes, or bytes parsed and written again would shift.
 * The remaining functions look up children, describe values for messages and find where two trees
 * part.
 */
#include "Tools/ContentBuilder/StoredValue.h"

#include <cstring>

namespace
{
// The size is the number of bytes DescribeLeaf copies into an 8-byte integer, so no entry may
// exceed 8.
constexpr LeafType kLeafTypes[] = {
    {"bool", LeafKind::kBool, 1},         {"UInt8", LeafKind::kUnsigned, 1},     {"SInt8", LeafKind::kSigned, 1},
    {"char", LeafKind::kSigned, 1},       {"SInt16", LeafKind::kSigned, 2},      {"UInt16", LeafKind::kUnsigned, 2},
    {"int", LeafKind::kSigned, 4},        {"unsigned int", LeafKind::kUnsigned, 4}, {"float", LeafKind::kFloat, 4},
    {"SInt64", LeafKind::kSigned, 8},     {"UInt64", LeafKind::kUnsigned, 8},    {"double", LeafKind::kFloat, 8},
};

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t AlignedTo4(size_t position)
{
    return (position + 3) & ~size_t(3);
}

bool IsAligned(const TypeTreeIterator& node)
{
    return (node.GetNode().m_MetaFlag & kAlignBytesFlag) != 0;
}

// A string is a structure of type "string" around a single array of characters, so both the type
// name and the shape are tested before StringText reaches into items[0].
bool IsString(const StoredValue& value)
{
    return std::strcmp(value.node.GetType(), "string") == 0 && value.items.size() == 1 && value.items[0].IsArray();
}

std::string StringText(const StoredValue& value)
{
    std::string text;
    for (const StoredValue& c : value.items[0].items)
        text.push_back(c.bytes.empty() ? '\0' : char(c.bytes[0]));
    return text;
}
} // namespace

// Returns an entry of the static table, which callers may keep, or null for a type not listed.
const LeafType* FindLeafType(const char* typeName)
{
    for (const LeafType& type : kLeafTypes)
    {
        if (std::strcmp(type.name, typeName) == 0)
            return &type;
    }
    return nullptr;
}

// An array node's first child describes its count and the second its element. The result is an
// invalid iterator if either is absent.
TypeTreeIterator ArrayElementNode(const TypeTreeIterator& arrayNode)
{
    const TypeTreeIterator first = arrayNode.FirstChild();
    return first ? first.NextSibling() : TypeTreeIterator();
}

// Reads one node at position and advances past it. position must not exceed size on entry, or the
// unsigned subtractions wrap. On false, value and position are left partly advanced and should be
// discarded.
bool ParseStoredValue(const TypeTreeIterator& node, const uint8_t* data, size_t size, size_t& position,
                      StoredValue& value)
{
    value.node = node;
    value.bytes.clear();
    value.items.clear();
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_IsArray != 0)
    {
        if (size - position < 4)
            return false;
        int32_t count;
        std::memcpy(&count, data + position, 4);
        position += 4;
        const TypeTreeIterator element = ArrayElementNode(node);
        // Every element takes at least a byte unless its layout is empty, so a count beyond the
        // bytes left is refused before anything is reserved.
        const bool emptyElement = element && element.GetNode().m_ByteSize == 0;
        if (count < 0 || (count > 0 && !element) || (!emptyElement && uint64_t(count) > size - position))
            return false;
        value.items.resize(size_t(count));
        for (StoredValue& item : value.items)
        {
            if (!ParseStoredValue(element, data, size, position, item))
                return false;
        }
    }
    else if (!node.FirstChild())
    {
        // The negative size is ruled out first, since the cast to size_t would turn it into a huge
        // number.
        if (stored.m_ByteSize < 0 || size - position < size_t(stored.m_ByteSize))
            return false;
        value.bytes.assign(data + position, data + position + stored.m_ByteSize);
        position += size_t(stored.m_ByteSize);
    }
    else
    {
        for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
        {
            value.items.emplace_back();
            if (!ParseStoredValue(child, data, size, position, value.items.back()))
                return false;
        }
    }
    // Padding follows the whole node and is counted from the start of data. Five one-byte
    // characters after a count at offset 0 end at 9, so an aligned array moves position to 12.
    if (IsAligned(node))
    {
        const size_t aligned = AlignedTo4(position);
        if (aligned > size)
            return false;
        position = aligned;
    }
    return true;
}

// The inverse of ParseStoredValue. Alignment is counted from the start of out, so the value must
// be appended at an offset that agrees with the one it will be read from.
void WriteStoredValue(const StoredValue& value, std::vector<uint8_t>& out)
{
    if (value.IsArray())
    {
        const int32_t count = int32_t(value.items.size());
        uint8_t raw[4];
        std::memcpy(raw, &count, 4);
        out.insert(out.end(), raw, raw + 4);
        for (const StoredValue& item : value.items)
            WriteStoredValue(item, out);
    }
    else if (value.IsLeaf())
    {
        out.insert(out.end(), value.bytes.begin(), value.bytes.end());
    }
    else
    {
        for (const StoredValue& item : value.items)
            WriteStoredValue(item, out);
    }
    if (IsAligned(value.node))
        out.resize(AlignedTo4(out.size()), 0);
}

// Gives every leaf zero bytes of its size and leaves arrays without elements. False means a leaf
// in the layout has no fixed size.
bool MakeDefaultValue(const TypeTreeIterator& node, StoredValue& value)
{
    value.node = node;
    value.bytes.clear();
    value.items.clear();
    const TypeTreeNode& stored = node.GetNode();
    if (stored.m_IsArray != 0)
        return true;
    if (!node.FirstChild())
    {
        if (stored.m_ByteSize < 0)
            return false;
        value.bytes.assign(size_t(stored.m_ByteSize), 0);
        return true;
    }
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
    {
        value.items.emplace_back();
        if (!MakeDefaultValue(child, value.items.back()))
            return false;
    }
    return true;
}

// Searches direct children only and returns the first match. The pointer leads into value.items,
// so adding or removing items there invalidates it.
StoredValue* FindChildValue(StoredValue& value, const char* name)
{
    if (value.IsArray() || value.IsLeaf())
        return nullptr;
    for (StoredValue& item : value.items)
    {
        if (std::strcmp(item.node.GetName(), name) == 0)
            return &item;
    }
    return nullptr;
}

namespace
{
std::string DescribeLeaf(const StoredValue& value)
{
    const LeafType* type = FindLeafType(value.node.GetType());
    // An unlisted type or an unexpected byte count is described by its size alone, which also
    // keeps the copies below within the bytes held.
    if (type == nullptr || value.bytes.size() != type->size)
        return "(" + std::to_string(value.bytes.size()) + " bytes)";
    uint64_t raw = 0;
    std::memcpy(&raw, value.bytes.data(), type->size);
    switch (type->kind)
    {
    case LeafKind::kBool:
        return raw == 0 ? "false" : raw == 1 ? "true" : std::to_string(raw);
    case LeafKind::kUnsigned:
        return std::to_string(raw);
    case LeafKind::kSigned:
    {
        // Moves the value's sign bit to the top and back down to extend it. For one byte 0xFF the
        // shift is 56 and the result -1; for eight bytes it is 0.
        const unsigned shift = 64 - 8 * type->size;
        return std::to_string(int64_t(raw << shift) >> shift);
    }
    case LeafKind::kFloat:
        if (type->size == 4)
        {
            float f;
            std::memcpy(&f, value.bytes.data(), 4);
            return std::to_string(f);
        }
        double d;
        std::memcpy(&d, value.bytes.data(), 8);
        return std::to_string(d);
    }
    return "";
}

} // namespace

std::string DescribeValue(const StoredValue& value)
{
    if (IsString(value))
        return "\"" + StringText(value) + "\"";
    if (value.IsLeaf())
        return DescribeLeaf(value);
    // Accepts the array itself or a structure that only wraps one, so both are described by their
    // element count.
    const StoredValue* array = value.IsArray() ? &value
                               : value.items.size() == 1 && value.items[0].IsArray() ? &value.items[0]
                                                                                      : nullptr;
    if (array != nullptr)
        return std::to_string(array->items.size()) + " elements";
    return "(structure)";
}

// Returns the path of the first difference in depth-first order, such as "m_List[2].x". The two
// out pointers follow the pair being compared, so they name the differing values only when a path
// is returned.
std::string FirstDifference(const StoredValue& a, const StoredValue& b, const std::string& prefix,
                            const StoredValue** differingA, const StoredValue** differingB)
{
    *differingA = &a;
    *differingB = &b;
    // Strings are compared whole, so that a difference names the field and not one character in
    // it.
    if (IsString(a) && IsString(b))
        return StringText(a) == StringText(b) ? std::string() : prefix;
    if (a.IsLeaf() || b.IsLeaf())
        return a.bytes == b.bytes ? std::string() : prefix;
    // Differing counts are reported at the container, without looking for the element that was
    // added or removed.
    if (a.items.size() != b.items.size())
        return prefix;
    for (size_t i = 0; i < a.items.size(); ++i)
    {
        // The "Array" inside a vector or string names no field of its own.
        std::string inner;
        if (a.IsArray())
            inner = prefix + "[" + std::to_string(i) + "]";
        else if (a.items[i].IsArray())
            inner = prefix;
        else
            inner = (prefix.empty() ? std::string() : prefix + ".") + a.items[i].node.GetName();
        std::string found = FirstDifference(a.items[i], b.items[i], inner, differingA, differingB);
        if (!found.empty())
            return found;
    }
    return std::string();
}
