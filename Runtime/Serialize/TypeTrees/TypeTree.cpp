/*
 * Keeps a tree as a flat node array in depth-first order, where position and depth alone tell a
 * node's parent, children and siblings. Types and names are 32-bit references, either into the
 * shared common strings or, without the common flag, into the tree's own buffer. Building goes
 * from AddChild to SetType and SetName, and byte offsets sit in a side table indexed like the
 * nodes. Iterators hold a tree and an index, so they outlive a reallocation that breaks node
 * references.
 */
#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Serialize/CommonStrings.h"

#include <cstring>

namespace
{
// Two references name the same text: two common references only when they point at the same
// entry, otherwise by content; a missing text equals only another missing text.
bool StringsEqual(const TypeTree& lhsTree, uint32_t lhs, const TypeTree& rhsTree, uint32_t rhs)
{
    if ((lhs & kCommonStringFlag) != 0 && (rhs & kCommonStringFlag) != 0)
        return lhs == rhs;
    const char* a = lhsTree.ResolveString(lhs);
    const char* b = rhsTree.ResolveString(rhs);
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

// A new node's fields.
TypeTreeNode MakeDefaultTypeTreeNode(uint8_t depth)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Depth = depth;
    node.m_IsArray = 0;
    // Without the common flag, 0 means offset 0 of the tree's own buffer, so a type or name left
    // unset refers to whatever text was stored there first.
    node.m_Type = 0;
    node.m_Name = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}
} // namespace

// --- TypeTreeIterator ---

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->GetNodes();
    const uint8_t depth = nodes[m_Index].m_Depth;
    if (depth == 0)
        return TypeTreeIterator();
    // The nearest earlier node one level up is the parent. With depths 0, 1, 2, 2, 1, index 3
    // passes index 2 and stops at index 1.
    for (size_t i = m_Index; i-- > 0;)
    {
        if (nodes[i].m_Depth == depth - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::LastSibling() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = NextSibling(); next; next = next.NextSibling())
        last = next;
    return last;
}

// --- TypeTree ---

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(MakeDefaultTypeTreeNode(0));
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
    m_Nodes.push_back(MakeDefaultTypeTreeNode(0));
}

void TypeTree::CopyFrom(const TypeTree& other)
{
    if (this == &other)
        return;
    // References are offsets, not pointers, so they stay right in the copy as long as nodes and
    // buffer are copied together.
    m_Nodes = other.m_Nodes;
    m_StringBuffer = other.m_StringBuffer;
    m_ByteOffsets = other.m_ByteOffsets;
}

TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    MIREL_ASSERT(parent.GetTree() == this && parent.GetIndex() < m_Nodes.size());
    const uint8_t parentDepth = m_Nodes[parent.GetIndex()].m_Depth;
    MIREL_ASSERT(parentDepth < UINT8_MAX);
    // Appending keeps depth-first order only if the parent is the last node or one of its
    // ancestors. With depths 0, 1, 1, a child added to index 1 would land behind index 2 and count
    // as that node's child.
    m_Nodes.push_back(MakeDefaultTypeTreeNode(uint8_t(parentDepth + 1)));
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

uint32_t TypeTree::MakeStringReference(const char* text)
{
    MIREL_ASSERT(text != nullptr);
    if (const char* common = FindCommonString(text))
        return uint32_t(common - GetCommonStringsBlock()) | kCommonStringFlag;

    const size_t length = std::strlen(text);
    const char* buffer = m_StringBuffer.data();
    const size_t size = m_StringBuffer.size();
    // Steps from entry to entry and compares whole texts, so tails are not shared: in a buffer
    // holding ab and cd, cd is found at 3, while b is appended at 6.
    for (size_t offset = 0; offset < size;)
    {
        const void* zero = std::memchr(buffer + offset, 0, size - offset);
        if (zero == nullptr)
            break;
        const size_t end = size_t(static_cast<const char*>(zero) - buffer);
        if (end - offset == length && std::memcmp(buffer + offset, text, length) == 0)
            return uint32_t(offset);
        offset = end + 1;
    }

    return AppendStringReference(text);
}

uint32_t TypeTree::AppendStringReference(const char* text)
{
    const size_t length = std::strlen(text);
    const size_t size = m_StringBuffer.size();
    // The buffer must stay addressable by the 31 bits of a reference.
    MIREL_ASSERT(size + length + 1 <= kCommonStringFlag);
    const uint32_t offset = uint32_t(size);
    if (!m_StringBuffer.resize(size + length + 1, '\0', true))
        std::abort(); // out of memory is fatal; the memory manager has reported it
    // The zero fill of the resize has already supplied the terminator, so only the characters are
    // copied.
    std::memcpy(m_StringBuffer.data() + offset, text, length);
    return offset;
}

uint32_t TypeTree::AppendStringBlock(const dynamic_array<char>& block)
{
    const size_t size = m_StringBuffer.size();
    MIREL_ASSERT(size + block.size() <= kCommonStringFlag);
    if (!m_StringBuffer.append(block.data(), block.size(), true))
        std::abort(); // out of memory is fatal; the memory manager has reported it
    // The base to add to offsets that were relative to the block: 5 in a block appended at 100
    // becomes 105.
    return uint32_t(size);
}

TypeTreeNode* TypeTree::AppendUnwrittenNodes(size_t count)
{
    const size_t size = m_Nodes.size();
    if (!m_Nodes.resize_uninitialized(size + count, true))
        std::abort(); // out of memory is fatal; the memory manager has reported it
    // The caller must fill in every field before the tree is walked, and use the pointer before
    // the nodes grow again.
    return m_Nodes.data() + size;
}

void TypeTree::SetType(const TypeTreeIterator& node, const char* text)
{
    const uint32_t reference = MakeStringReference(text);
    EditNode(node).m_Type = reference;
}

void TypeTree::SetName(const TypeTreeIterator& node, const char* text)
{
    const uint32_t reference = MakeStringReference(text);
    EditNode(node).m_Name = reference;
}

TypeTreeNode& TypeTree::EditNode(const TypeTreeIterator& node)
{
    MIREL_ASSERT(node.GetTree() == this && node.GetIndex() < m_Nodes.size());
    return m_Nodes[node.GetIndex()];
}

void TypeTree::SetByteOffset(const TypeTreeIterator& node, int32_t offset)
{
    MIREL_ASSERT(node.GetTree() == this && node.GetIndex() < m_Nodes.size());
    const size_t index = node.GetIndex();
    // The table grows only when an offset is set: index 5 in an empty table makes six entries, the
    // first five holding -1 for no offset.
    if (index >= m_ByteOffsets.size() && !m_ByteOffsets.resize(index + 1, -1, true))
        std::abort(); // out of memory is fatal; the memory manager has reported it
    m_ByteOffsets[index] = offset;
}

int32_t TypeTree::GetByteOffset(const TypeTreeIterator& node) const
{
    if (node.GetTree() != this || node.GetIndex() >= m_ByteOffsets.size())
        return -1;
    return m_ByteOffsets[node.GetIndex()];
}

TypeTreeIterator TypeTree::FindByPath(const TypeTreeIterator& node, const char* path) const
{
    MIREL_ASSERT(node.GetTree() == this && path != nullptr);
    TypeTreeIterator current = node;
    const char* segment = path;
    for (;;)
    {
        const char* dot = std::strchr(segment, '.');
        const size_t length = dot != nullptr ? size_t(dot - segment) : std::strlen(segment);
        TypeTreeIterator child = current.FirstChild();
        for (; child; child = child.NextSibling())
        {
            const char* name = ResolveString(child.GetNode().m_Name);
            // The check for the end keeps the segment m_Size from matching a longer name such as
            // m_SizeMax.
            if (name != nullptr && std::strncmp(name, segment, length) == 0 && name[length] == '\0')
                break;
        }
        if (!child)
            return TypeTreeIterator();
        // The first child with a matching name is final; a later namesake is not tried when the
        // rest of the path fails.
        current = child;
        if (dot == nullptr)
            return current;
        segment = dot + 1;
    }
}

bool TypeTree::Equals(const TypeTreeIterator& lhs, const TypeTreeIterator& rhs)
{
    const TypeTreeNode& a = lhs.GetNode();
    const TypeTreeNode& b = rhs.GetNode();
    // Running index, array mark and the other meta flags are left out, so trees that differ only
    // there count as equal.
    if (a.m_ByteSize != b.m_ByteSize || a.m_Version != b.m_Version ||
        (a.m_MetaFlag & kAlignBytesFlag) != (b.m_MetaFlag & kAlignBytesFlag))
        return false;
    if (!StringsEqual(*lhs.GetTree(), a.m_Name, *rhs.GetTree(), b.m_Name) ||
        !StringsEqual(*lhs.GetTree(), a.m_Type, *rhs.GetTree(), b.m_Type))
        return false;

    TypeTreeIterator childA = lhs.FirstChild();
    TypeTreeIterator childB = rhs.FirstChild();
    while (childA && childB)
    {
        if (!Equals(childA, childB))
            return false;
        childA = childA.NextSibling();
        childB = childB.NextSibling();
    }
    // Both child lists must end together; a surplus child on either side makes the trees differ.
    return childA.IsNull() && childB.IsNull();
}
