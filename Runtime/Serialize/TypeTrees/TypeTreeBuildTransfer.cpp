/*
 * Turns a sequence of begin and end calls, made while an object's fields are walked, into the
 * nodes of a type tree. Opening a field appends a node under the current one and stacks it;
 * closing it adds its size and alignment to its parent, which becomes current again, so calls must
 * nest strictly. Names go through a hash index that keeps the tree's string buffer free of
 * repeated searches. A finished tree can also be spliced in whole, with the same bookkeeping done
 * once from a summary. The helpers at the end spell out the fixed shapes of arrays, strings and
 * references.
 */
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include "Runtime/Serialize/CommonStrings.h"

#include "Runtime/Core/Diagnostics/Assert.h"

#include <cstring>

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, uint32_t options, const void* objectAddress,
                                             size_t objectSize)
    : TransferBase(options), m_Tree(&tree), m_ObjectAddress(static_cast<const uint8_t*>(objectAddress)),
      m_ObjectSize(objectSize)
{
    // The fast path in StringReference needs every text in the buffer to be indexed. That holds at
    // once for an empty buffer; otherwise SIZE_MAX, which no buffer size equals, sends each new
    // text through the search.
    m_IndexedBufferSize = tree.GetStringBuffer().empty() ? 0 : SIZE_MAX;
    // Lent, with room for kInlineOpenNodes: deeper layouts move to a block of their own.
    m_Open.assign_external(m_InlineOpen, m_InlineOpen + kInlineOpenNodes);
    m_Open.clear();
}

namespace
{
// Marks a free slot of the index. Zero would not do, because a reference of 0 is the first text in
// the tree's own buffer.
constexpr uint32_t kNoStringReference = UINT32_MAX;

// FNV-1a over the bytes up to the terminating zero. Reading them as unsigned char gives the same
// hash whether or not plain char is signed. The text must not be null.
uint32_t HashText(const char* text)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

// Whether a text is a common string, remembered per thread by the text's address and hash: names
// come from string literals and the script runtime's field records, which live as long as the
// process. A stale entry can only make a common text be stored in the tree's own buffer, which
// reads back the same.
const char* FindCommonStringCached(const char* text, uint32_t hash)
{
    struct Entry
    {
        const char* text;
        uint32_t hash;
        const char* common;
    };
    thread_local Entry cache[256] = {};
    // Each text has one possible entry, and a text landing on a taken one replaces it. For address
    // 0x1000 and hash 5 the entry is (0x200 ^ 5) & 255 = 5. The mask must stay one less than the
    // entry count.
    Entry& entry = cache[(reinterpret_cast<uintptr_t>(text) >> 3 ^ hash) & 255];
    if (entry.text == text && entry.hash == hash)
    {
        // A remembered common string is compared again, since the memory at that address may by
        // now hold another text with the same hash. This keeps a wrong common reference from being
        // returned.
        if (entry.common == nullptr || std::strcmp(entry.common, text) == 0)
            return entry.common;
    }
    entry = Entry{text, hash, FindCommonString(text)};
    return entry.common;
}
} // namespace

// Doubles the index, from 32 slots at first, and places every entry anew, because an entry's slot
// depends on the table size through the mask. The old entries are distinct texts, so finding a
// free slot is enough and no texts are compared.
void TypeTreeBuildTransfer::GrowStringIndex()
{
    const dynamic_array<IndexedString> old = m_StringIndex;
    m_StringIndex.clear();
    m_StringIndex.resize(old.empty() ? 32 : old.size() * 2, IndexedString{0, kNoStringReference, nullptr});
    const size_t mask = m_StringIndex.size() - 1;
    for (const IndexedString& entry : old)
    {
        if (entry.reference == kNoStringReference)
            continue;
        size_t slot = entry.hash & mask;
        while (m_StringIndex[slot].reference != kNoStringReference)
            slot = (slot + 1) & mask;
        m_StringIndex[slot] = entry;
    }
}

// Gives the reference to store for a text, trying the common strings, then this transfer's index,
// then the tree's buffer. Whatever the last step yields is indexed, so the buffer is searched at
// most once for a text that stays in the index.
uint32_t TypeTreeBuildTransfer::StringReference(const char* text)
{
    // Common texts need no index of this tree's buffer.
    const uint32_t hash = HashText(text);
    if (const char* common = FindCommonStringCached(text, hash))
        return uint32_t(common - GetCommonStringsBlock()) | kCommonStringFlag;
    // Keeps the index at most half full, so the probing below always reaches a free slot and ends.
    // With 32 slots the 16th text still fits (32 > 32 is false) and the 17th grows the table to
    // 64. Growing has to come before the probe, as it would make the slot found there meaningless.
    if ((m_IndexedCount + 1) * 2 > m_StringIndex.size())
        GrowStringIndex();
    const size_t mask = m_StringIndex.size() - 1;
    size_t slot = hash & mask;
    for (; m_StringIndex[slot].reference != kNoStringReference; slot = (slot + 1) & mask)
    {
        const IndexedString& entry = m_StringIndex[slot];
        if (entry.hash != hash)
            continue;
        // The same address with the same hash is the same text: the callers' names are literals
        // and runtime records, or, composed, are never changed in place between two lookups.
        if (entry.text == text)
            return entry.reference;
        const char* known = m_Tree->ResolveString(entry.reference);
        if (known != nullptr && std::strcmp(known, text) == 0)
            return entry.reference;
    }
    // A text that is not common and not indexed is not in a buffer that holds only indexed texts.
    uint32_t reference;
    if (m_IndexedBufferSize == m_Tree->GetStringBuffer().size())
    {
        reference = m_Tree->AppendStringReference(text);
        // Taking the new size keeps the buffer counted as fully indexed. If anything else appends
        // to it, the sizes differ and the next new text is searched for.
        m_IndexedBufferSize = m_Tree->GetStringBuffer().size();
    }
    else
    {
        // Texts the transfer did not put there are in the buffer: search it.
        reference = m_Tree->MakeStringReference(text);
        m_IndexedBufferSize = SIZE_MAX;
    }
    // The probe stopped at this free slot, so later lookups of the same hash pass through it. The
    // kept text pointer is only compared, not read, so it may outlive the text.
    m_StringIndex[slot] = IndexedString{hash, reference, text};
    ++m_IndexedCount;
    return reference;
}

// Offsets are recorded as each field is opened, so this must be called before the script's fields
// are transferred. It has no effect on a transfer made without an object address.
void TypeTreeBuildTransfer::SetScriptInstance(const void* address, size_t size)
{
    m_ScriptInstanceAddress = static_cast<const uint8_t*>(address);
    m_ScriptInstanceSize = size;
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* fieldAddress,
                                          uint32_t metaFlags)
{
    TypeTreeIterator node;
    // The tree already holds its root, so the outermost field fills that node in instead of adding
    // one.
    if (m_Current.IsNull())
    {
        node = m_Tree->Root();
        m_Tree->EditNode(node).m_MetaFlag = metaFlags;
    }
    else
    {
        // A child takes over its parent's flags, except the one that speaks of the parent's
        // descendants, which would be untrue of a new node.
        const uint32_t inherited = m_Tree->EditNode(m_Current).m_MetaFlag & ~uint32_t(kAnyChildUsesAlignBytesFlag);
        node = m_Tree->AddChild(m_Current);
        m_Tree->EditNode(node).m_MetaFlag = metaFlags | inherited;
    }
    const uint32_t typeReference = StringReference(typeName);
    const uint32_t nameReference = StringReference(name);

    TypeTreeNode& stored = m_Tree->EditNode(node);
    stored.m_Type = typeReference;
    stored.m_Name = nameReference;
    // Starts the sum that closing children add to; a basic value overwrites it with its own size.
    // Left at the -1 of a new node, the size would count as varying all the way up to the root.
    stored.m_ByteSize = 0;
    // An omitted node uses up no number, so the next counted node follows on without a gap. As
    // flags are inherited, the nodes below it are omitted too.
    if ((stored.m_MetaFlag & kOmitFromIndexMetaFlag) != 0 && HasOption(kOmitFlaggedNodesFromIndex))
        stored.m_Index = -1;
    else
        stored.m_Index = m_NextIndex++;

    RecordByteOffset(node, fieldAddress);
    m_Current = node;
    m_Open.push_back(OpenNode{uint32_t(node.GetIndex()), -1});
}

// Records where a field lies in the object, or else in the script instance. Temporaries, such as
// an array's size and its sample element, normally lie in neither and keep an unknown offset.
void TypeTreeBuildTransfer::RecordByteOffset(const TypeTreeIterator& node, const void* fieldAddress)
{
    if (fieldAddress == nullptr || m_ObjectAddress == nullptr)
        return;
    // Compared as integers: the field may belong to neither block.
    const uintptr_t field = reinterpret_cast<uintptr_t>(fieldAddress);
    const uintptr_t object = reinterpret_cast<uintptr_t>(m_ObjectAddress);
    // Subtracting after the lower check avoids forming an end address that could wrap. With an
    // object of 0x40 bytes at 0x1000, a field at 0x1010 gets 16 and one at 0x1040 is outside.
    if (field >= object && field - object < m_ObjectSize)
    {
        m_Tree->SetByteOffset(node, int32_t(field - object));
        return;
    }
    const uintptr_t script = reinterpret_cast<uintptr_t>(m_ScriptInstanceAddress);
    // The top bit tells the two blocks apart: a field 8 bytes into the script instance is stored
    // as 0x80000008.
    if (m_ScriptInstanceAddress != nullptr && field >= script && field - script < m_ScriptInstanceSize)
        m_Tree->SetByteOffset(node, int32_t(uint32_t(field - script) | 0x80000000u));
}

// Sizes of 4 and 8 add up to 12 in the parent, while a single -1 makes the parent -1 for good.
// Padding is not counted in these sums.
void TypeTreeBuildTransfer::EndTransfer()
{
    MIREL_ASSERT(!m_Current.IsNull() && !m_Open.empty());
    const TypeTreeIterator closed = m_Current;
    m_Open.pop_back();
    if (m_Open.empty())
    {
        m_Current = TypeTreeIterator();
        return;
    }
    m_Open.back().lastChild = int32_t(closed.GetIndex());
    m_Current = TypeTreeIterator(m_Tree, m_Open.back().node);
    const TypeTreeNode child = closed.GetNode();
    TypeTreeNode& parent = m_Tree->EditNode(m_Current);
    if (parent.m_ByteSize == -1 || child.m_ByteSize == -1)
        parent.m_ByteSize = -1;
    else
        parent.m_ByteSize += child.m_ByteSize;
    // Carries the mark one level up at each close, so an alignment deep in the tree reaches the
    // root. The node that Align was called on already has it by the time it closes.
    if ((child.m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0)
        parent.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

TypeTreeFragmentSummary TypeTreeBuildTransfer::SummarizeFragment(const TypeTree& fragment)
{
    TypeTreeFragmentSummary summary;
    const dynamic_array<TypeTreeNode>& nodes = fragment.GetNodes();
    for (size_t i = 1; i < nodes.size(); ++i)
    {
        const TypeTreeNode& node = nodes[i];
        summary.numberedInOrder = summary.numberedInOrder && node.m_Index == int32_t(i) &&
                                  (node.m_MetaFlag & kOmitFromIndexMetaFlag) == 0;
        // A child's size already contains its descendants, so only nodes at depth 1 are added up.
        if (node.m_Depth != 1)
            continue;
        summary.childrenByteSize = summary.childrenByteSize == -1 || node.m_ByteSize == -1
                                       ? -1
                                       : summary.childrenByteSize + node.m_ByteSize;
        summary.anyChildAligned = summary.anyChildAligned || (node.m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0;
        summary.lastChild = i;
    }
    return summary;
}

// Does for a whole subtree what a run of BeginTransfer and EndTransfer calls would do, except that
// it records no byte offsets. A fragment with only a root adds nothing.
void TypeTreeBuildTransfer::AppendFragment(const TypeTree& fragment, const TypeTreeFragmentSummary& summary)
{
    MIREL_ASSERT(!m_Current.IsNull() && !m_Open.empty());
    const dynamic_array<TypeTreeNode>& nodes = fragment.GetNodes();
    if (nodes.size() <= 1)
        return;
    // Copied by value, since appending nodes below may move the node storage.
    const TypeTreeNode parent = m_Current.GetNode();
    const uint32_t inherited = parent.m_MetaFlag & ~uint32_t(kAnyChildUsesAlignBytesFlag);
    const uint32_t stringShift = m_Tree->AppendStringBlock(fragment.GetStringBuffer());
    // The appended texts are not indexed: later misses search the buffer.
    if (!fragment.GetStringBuffer().empty())
        m_IndexedBufferSize = SIZE_MAX;
    const size_t count = nodes.size() - 1;
    const size_t first = m_Tree->GetNodeCount();
    const TypeTreeNode* source = nodes.data() + 1;
    TypeTreeNode* added = m_Tree->AppendUnwrittenNodes(count);

    // Under a root without flags, after no texts of its own and where the numbering goes on as its
    // own does, the fragment's nodes are already what they become: copied as they are.
    if (parent.m_Depth == 0 && inherited == 0 && stringShift == 0 && m_NextIndex == 1 && summary.numberedInOrder)
    {
        std::memcpy(static_cast<void*>(added), source, count * sizeof(TypeTreeNode));
        m_NextIndex += int32_t(count);
    }
    else
    {
        const bool omitFlagged = HasOption(kOmitFlaggedNodesFromIndex);
        int32_t nextIndex = m_NextIndex;
        // Each node is read from the fragment and written whole once: reading back a node just
        // copied would wait on the copy's wide stores.
        for (size_t i = 0; i < count; ++i)
        {
            TypeTreeNode node = source[i];
            node.m_Depth = uint8_t(node.m_Depth + parent.m_Depth);
            // The inherited flags must be in place before the numbering test, so that a fragment
            // under an omitted node is left out of the count as well.
            node.m_MetaFlag |= inherited;
            // Only offsets into the fragment's own buffer move with it; common references mean the
            // same in every tree. With 20 bytes already in the buffer, offset 5 becomes 25.
            if ((node.m_Type & kCommonStringFlag) == 0)
                node.m_Type += stringShift;
            if ((node.m_Name & kCommonStringFlag) == 0)
                node.m_Name += stringShift;
            if ((node.m_MetaFlag & kOmitFromIndexMetaFlag) != 0 && omitFlagged)
                node.m_Index = -1;
            else
                node.m_Index = nextIndex++;
            added[i] = node;
        }
        m_NextIndex = nextIndex;
    }

    TypeTreeNode& open = m_Tree->EditNode(m_Current);
    open.m_ByteSize =
        open.m_ByteSize == -1 || summary.childrenByteSize == -1 ? -1 : open.m_ByteSize + summary.childrenByteSize;
    if (summary.anyChildAligned)
        open.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
    // Lets a following Align mark the right node. The fragment's root is not copied, hence the 1:
    // with 3 nodes before the append, the fragment's node 2 is now node 4.
    if (summary.lastChild != 0)
        m_Open.back().lastChild = int32_t(first + summary.lastChild - 1);
}

// Leaves the array node open with its size child closed, ready for the element. The size value is
// a placeholder; only its type matters.
void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, const void* fieldAddress,
                                               uint32_t metaFlags)
{
    BeginTransfer(name, typeName, fieldAddress, metaFlags);
    m_Tree->EditNode(m_Current).m_IsArray = 1;
    int32_t size = 0;
    Transfer(size, "size");
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    // The children describe one element, so their sum is not the array's size: a 4-byte size and a
    // 1-byte element would give 5. Setting -1 before closing makes every enclosing node varying
    // too.
    m_Tree->EditNode(m_Current).m_ByteSize = -1;
    EndTransfer();
}

// Applies to the node open at the time of the call. The value is kept in 16 bits, and nodes
// without a call stay at version 1.
void TypeTreeBuildTransfer::SetVersion(int version)
{
    MIREL_ASSERT(!m_Current.IsNull());
    m_Tree->EditNode(m_Current).m_Version = int16_t(version);
}

// Does nothing until a child has been closed. The flag goes on after that child's own children
// exist, so they do not inherit it.
void TypeTreeBuildTransfer::Align()
{
    if (m_Current.IsNull() || m_Open.empty() || m_Open.back().lastChild < 0)
        return;
    m_Tree->EditNode(TypeTreeIterator(m_Tree, size_t(m_Open.back().lastChild))).m_MetaFlag |= kAlignBytesFlag;
    m_Tree->EditNode(m_Current).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::TransferPPtr(InstanceID&)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    Transfer(pathID, "m_PathID");
}

void TypeTreeBuildTransfer::TransferTypelessSize(int32_t&, const char* name, uint32_t metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", nullptr, metaFlags);
    uint8_t element = 0;
    Transfer(element, "data");
    EndArrayTransfer();
    // Has to follow the close: the array is then the last child of the enclosing node and gets the
    // mark, where earlier it would have gone to the "data" element.
    Align();
}

void TypeTreeBuildTransfer::TransferStreamingInfo(const char* name, StreamingInfo& info, uint32_t metaFlags)
{
    // The real fields are passed here, so their offsets are recorded when the info lies inside the
    // object.
    BeginTransfer(name, "StreamingInfo", &info, metaFlags);
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
}

void TransferStringTypeTree(TypeTreeBuildTransfer& transfer, const char* name, uint32_t metaFlags)
{
    transfer.BeginTransfer(name, "string", nullptr, metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kAcceptAnyTypeNameMetaFlag);
    char character = 0;
    transfer.Transfer(character, "data");
    transfer.EndArrayTransfer();
    // Called between the two closes, so the padding mark lands on "Array" and the string node is
    // only noted as holding an aligned child.
    transfer.Align();
    transfer.EndTransfer();
}

// Needs an open node to receive the pair; without one, the first field would be written into the
// root.
void TransferPPtrTypeTree(TypeTreeBuildTransfer& transfer)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    transfer.Transfer(fileID, "m_FileID", kAcceptAnyTypeNameMetaFlag);
    transfer.Transfer(pathID, "m_PathID", kAcceptAnyTypeNameMetaFlag);
}
