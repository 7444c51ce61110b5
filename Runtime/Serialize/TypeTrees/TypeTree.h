#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Serialize/CommonStrings.h"

#include <cstddef>
#include <cstdint>

// Type trees: the description of an object's stored fields, node by node.

class TypeTree;

// Meta-flag bits that the type tree itself gives meaning to.
enum TypeTreeMetaFlags : uint32_t
{
    // The stored data is padded to a multiple of 4 after this field.
    kAlignBytesFlag = 0x4000,
    // Some descendant carries kAlignBytesFlag.
    kAnyChildUsesAlignBytesFlag = 0x8000,
};

// One stored field: 24 bytes, laid out exactly as in the stored blob form. m_Type and m_Name are
// string references: with kCommonStringFlag set, an offset into the common-strings block,
// otherwise an offset into the owning tree's string buffer.
struct TypeTreeNode
{
    int16_t m_Version;
    uint8_t m_Depth;
    uint8_t m_IsArray;
    uint32_t m_Type;
    uint32_t m_Name;
    // -1 when the size varies (arrays, strings and anything holding them).
    int32_t m_ByteSize;
    // Running number of the node in the tree; -1 for nodes left out of the count.
    int32_t m_Index;
    uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24, "type tree nodes are stored as 24-byte records");

// A position in a tree: the tree and a node index. An iterator without a tree is "none", which
// is what every step that leaves the tree gives. Valid while the tree is not changed; used by
// the thread that uses the tree.
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }
    bool operator==(const TypeTreeIterator& other) const = default;

    const TypeTree* GetTree() const { return m_Tree; }
    size_t GetIndex() const { return m_Index; }

    const TypeTreeNode& GetNode() const;
    // The resolved texts; "" for a reference that holds no text (the root of a new tree).
    const char* GetName() const;
    const char* GetType() const;

    // The next node when it lies exactly one level deeper, else none.
    TypeTreeIterator FirstChild() const;
    // The next node at the same level before the parent's subtree ends, else none.
    TypeTreeIterator NextSibling() const;
    // The nearest earlier node one level shallower; none for the root.
    TypeTreeIterator Parent() const;
    // The last of this node's siblings that follow it (the node itself when it is the last).
    TypeTreeIterator LastSibling() const;

private:
    const TypeTree* m_Tree = nullptr;
    size_t m_Index = 0;
};

// The stored layout of one class: its fields in pre-order (each node followed by its whole
// subtree, node 0 the root), the texts the nodes refer to, and, for trees built from a live
// object, each field's byte offset inside that object. Flat arrays without pointers, so a tree
// copies or loads as two blocks. Owned by whoever made it (a file's type entry, a layout
// comparison, an object copy); allocated under kMemTypeTree unless told otherwise. One thread at
// a time.
class TypeTree
{
public:
    // A new tree holds exactly its root: version 1, depth 0, no texts, size -1, index -1.
    explicit TypeTree(MemoryLabel label = kMemTypeTree);
    // A moved-from tree holds no nodes: reset or destroy it, nothing else.
    TypeTree(const TypeTree& other) = default;
    TypeTree(TypeTree&& other) noexcept = default;
    TypeTree& operator=(const TypeTree& other) = default;
    TypeTree& operator=(TypeTree&& other) noexcept = default;

    // Back to a new tree's single root; keeps the storage.
    void Reset();
    void CopyFrom(const TypeTree& other);

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }

    // Appends a node one level below the parent: version 1, not an array, no texts, size -1,
    // index -1, no meta flags. Nodes only ever go at the end, so the parent must be the last
    // node or one of its ancestors: children are added in pre-order.
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);

    // Store a text as a common-strings reference when it is one, else as the offset of the same
    // text already in the buffer, else appended to the buffer.
    void SetType(const TypeTreeIterator& node, const char* text);
    void SetName(const TypeTreeIterator& node, const char* text);
    // The reference SetType and SetName would store for the text; and, for a builder that knows
    // the text is neither common nor in the buffer yet, the text appended without the search.
    uint32_t MakeStringReference(const char* text);
    uint32_t AppendStringReference(const char* text);
    // For a builder that copies another tree's nodes: their texts appended whole (the offset the
    // block starts at is returned), and room for its nodes. The caller keeps the pre-order.
    uint32_t AppendStringBlock(const dynamic_array<char>& block);
    // Appends count nodes and answers the first, for the caller to write each of them whole.
    TypeTreeNode* AppendUnwrittenNodes(size_t count);

    // Write access to a node of this tree, for whoever builds it.
    TypeTreeNode& EditNode(const TypeTreeIterator& node);

    void SetByteOffset(const TypeTreeIterator& node, int32_t offset);
    // -1 when unknown.
    int32_t GetByteOffset(const TypeTreeIterator& node) const;

    // Follows a path of field names joined by "." from the node down its children; each segment
    // must match a child's name exactly. None when a segment is not found.
    TypeTreeIterator FindByPath(const TypeTreeIterator& node, const char* path) const;

    // Two subtrees are equal when each node pair has the same byte size, version, name, type name
    // and kAlignBytesFlag, with the same number of children, equal pair by pair.
    static bool Equals(const TypeTreeIterator& lhs, const TypeTreeIterator& rhs);

    // Reads one tree in the stored form of the file's format version (blob for 10 and from 12 on,
    // nested for the others) and moves the cursor past it. On failure the tree and the cursor are
    // left as they were. Defined with the stored forms in TypeTreeIO.cpp.
    static bool ReadStored(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int formatVersion,
                           bool swapped);

    // The text a reference of this tree points at; null when it holds none (outside the block or
    // the buffer).
    const char* ResolveString(uint32_t reference) const
    {
        const uint32_t offset = reference & ~kCommonStringFlag;
        if ((reference & kCommonStringFlag) != 0)
            return offset < kCommonStringsSize ? GetCommonStringsBlock() + offset : nullptr;
        // Texts in the buffer always end in a zero, and trees read from files are checked for it.
        return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : nullptr;
    }

    const dynamic_array<TypeTreeNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<char>& GetStringBuffer() const { return m_StringBuffer; }
    const dynamic_array<int32_t>& GetByteOffsets() const { return m_ByteOffsets; }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    MemoryLabel GetMemoryLabel() const { return m_Nodes.get_memory_label(); }

private:
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
};

// What appending a tree kept as a fragment under another tree's open node needs to know of it,
// found once when it is kept (TypeTreeBuildTransfer::SummarizeFragment).
struct TypeTreeFragmentSummary
{
    // Of the root's children: the sum of their sizes (-1 when one varies), whether one holds an
    // aligned node, and the index of the last one (0 for none).
    int32_t childrenByteSize = 0;
    bool anyChildAligned = false;
    size_t lastChild = 0;
    // Every node is numbered by its place (the root's first child 1) and none is flagged to be
    // left out of the numbering.
    bool numberedInOrder = true;
};

// The iterator's steps are inline: the converting read takes several of them for every field.

inline const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    MIREL_ASSERT(m_Tree != nullptr && m_Index < m_Tree->GetNodeCount());
    return m_Tree->GetNodes()[m_Index];
}

inline const char* TypeTreeIterator::GetName() const
{
    const char* text = m_Tree->ResolveString(GetNode().m_Name);
    return text != nullptr ? text : "";
}

inline const char* TypeTreeIterator::GetType() const
{
    const char* text = m_Tree->ResolveString(GetNode().m_Type);
    return text != nullptr ? text : "";
}

inline TypeTreeIterator TypeTreeIterator::FirstChild() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->GetNodes();
    const size_t next = m_Index + 1;
    if (next < nodes.size() && nodes[next].m_Depth == nodes[m_Index].m_Depth + 1)
        return TypeTreeIterator(m_Tree, next);
    return TypeTreeIterator();
}

inline TypeTreeIterator TypeTreeIterator::NextSibling() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->GetNodes();
    const uint8_t depth = nodes[m_Index].m_Depth;
    for (size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Depth <= depth)
            return nodes[i].m_Depth == depth ? TypeTreeIterator(m_Tree, i) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}
