/*
 * Matches the running code's field requests against a stored type tree and works out where each
 * matched node's bytes lie. Init binds the data and the root node; the first BeginTransfer opens
 * the root, later ones search the children of the innermost open node, and EndTransfer closes it
 * again. Open fields form the stack m_Positions, whose records carry a search cursor, while
 * m_Arrays holds element counters for the open arrays. Positions are computed by stepping over the
 * siblings in front of a match, which can mean reading array counts through m_Cache. Successful
 * opens and closes must therefore pair up, innermost first.
 */
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/RenameRegistry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// Initial capacity of both record stacks, not a nesting limit: a deeper tree makes the arrays grow
// and may move their records.
constexpr size_t kReservedLevels = 64;
// Either flag makes a node's extent depend on where it starts, through its own trailing padding or
// through padding inside it, so index arithmetic is ruled out for both.
constexpr uint32_t kAlignmentFlags = kAlignBytesFlag | kAnyChildUsesAlignBytesFlag;

// Clamping keeps a position past the data end once it overflows; a wrapped sum could land back
// inside the object's bytes.
uint64_t AddSaturated(uint64_t a, uint64_t b)
{
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// A wrapped product could look small enough to pass the comparison in CountFits; the clamped one
// exceeds any smaller number of remaining bytes.
uint64_t MultiplySaturated(uint64_t a, uint64_t b)
{
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// Stored byte sizes other than -1 below zero are as unknown as -1: never a step backwards.
bool HasKnownSize(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0;
}

// A node whose elements can be addressed as start + index x size.
bool IsFixedSize(const TypeTreeNode& node)
{
    return HasKnownSize(node) && (node.m_MetaFlag & kAlignmentFlags) == 0;
}

// Stored names are short and most candidates differ in their first byte, so an inline comparison
// beats a library call on every child a lookup passes.
inline bool SameText(const char* a, const char* b)
{
    // Stops at the first difference or at the end of a, so the final comparison is true only if
    // both texts end together: "ab" against "abc" stops at the terminator against 'c' and fails.
    // Neither pointer may be null.
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool NameIs(const TypeTreeIterator& node, const char* name)
{
    return SameText(node.GetName(), name);
}

// The lookups walk the stored nodes by index; kNoNode is "none", as the records' kNoCursor.
constexpr size_t kNoNode = SIZE_MAX;

// The node after index's subtree when it is index's next sibling, else kNoNode.
inline size_t NextSiblingIndex(const TypeTreeNode* nodes, size_t count, size_t index)
{
    // Nodes are stored parent first, so a subtree is the run of deeper nodes after its root. With
    // depths 0, 1, 2, 2, 1 the sibling of index 1 is index 4, while index 3 has none, because
    // index 4 is shallower.
    const uint8_t depth = nodes[index].m_Depth;
    for (size_t i = index + 1; i < count; ++i)
    {
        if (nodes[i].m_Depth <= depth)
            return nodes[i].m_Depth == depth ? i : kNoNode;
    }
    return kNoNode;
}

// A name or type reference's text; "" for one that holds none, as the iterator answers.
inline const char* NodeText(const TypeTree& tree, uint32_t reference)
{
    const char* text = tree.ResolveString(reference);
    return text != nullptr ? text : "";
}

inline bool NodeNameIs(const TypeTree& tree, const TypeTreeNode& node, const char* name)
{
    return SameText(NodeText(tree, node.m_Name), name);
}

// The fewest stored bytes one value of the node takes; counts of stored elements are checked
// with it. Alignment only ever adds bytes, so it is left out.
uint64_t MinimumStoredSize(const TypeTreeIterator& node)
{
    const TypeTreeNode& stored = node.GetNode();
    // A stored size is taken as it stands unless something inside the node aligns; then the sum of
    // the children below is the lower bound.
    if (HasKnownSize(stored) && (stored.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
        return uint64_t(stored.m_ByteSize);
    // Even an empty array stores its four-byte count, and no elements can be assumed.
    if (stored.m_IsArray != 0)
        return 4;
    // A structure of a 4-byte integer and an array adds up to at least 4 + 4 = 8 bytes.
    uint64_t size = 0;
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
        size = AddSaturated(size, MinimumStoredSize(child));
    return size;
}

// The element node of an array: its second child.
TypeTreeIterator ArrayElement(const TypeTreeIterator& array)
{
    // The first child is the count, so an array node without a second child gives a null iterator,
    // which callers have to test.
    const TypeTreeIterator first = array.FirstChild();
    return first ? first.NextSibling() : TypeTreeIterator();
}
} // namespace

TypeTreeConvertingRead::TypeTreeConvertingRead(uint32_t options, MemoryLabel label, void* userData)
    // A transfer lives on one thread's stack for one object, so its bookkeeping is a temporary of
    // that thread: loading many small objects then costs no heap traffic.
    : TransferBase(options), m_UserData(userData), m_MemoryLabel(label), m_Positions(kMemTempAlloc),
      m_Arrays(kMemTempAlloc)
{
    m_Positions.reserve(kReservedLevels);
    m_Arrays.reserve(kReservedLevels);
}

void TypeTreeConvertingRead::Init(CacheReaderBase& source, uint64_t position, uint64_t size,
                                  const TypeTreeIterator& oldBaseType)
{
    MIREL_ASSERT(m_Positions.empty());
    m_Cache.Init(source, position, size);
    m_OldBaseType = oldBaseType;
    m_DataStart = position;
    // The upper bound that CountFits measures stored counts against.
    m_DataEnd = AddSaturated(position, size);
    m_Positions.clear();
    m_Arrays.clear();
}

inline void TypeTreeConvertingRead::PushRecord(const TypeTree* tree, size_t node, const char* requestedType,
                                               uint64_t position)
{
    // Filled member by member from scalars: an iterator built on the stack and copied whole would
    // be reloaded wider than it was stored, which stalls every lookup.
    PositionRecord& record = m_Positions.push_back();
    record.node = TypeTreeIterator(tree, node);
    // Just the pointer is kept, so the type name must stay alive while the record is open; rename
    // lookups for the node's children use it.
    record.requestedType = requestedType;
    record.position = position;
    // The version that IsCurrentVersion expects unless SetVersion replaces it for this record.
    record.expectedVersion = 1;
    record.cursorPosition = position;
    const dynamic_array<TypeTreeNode>& nodes = tree->GetNodes();
    // The next node is the first child exactly when it lies one level deeper; otherwise the node
    // is a leaf and a search below it ends at once.
    record.cursorChild =
        node + 1 < nodes.size() && nodes[node + 1].m_Depth == nodes[node].m_Depth + 1 ? node + 1 : kNoCursor;
}

inline void TypeTreeConvertingRead::StepOverChild(const TypeTree& tree, size_t index, uint64_t& position)
{
    // Children of a fixed size are passed by arithmetic alone; the rest may read counts.
    const TypeTreeNode& stored = tree.GetNodes()[index];
    if (HasKnownSize(stored) && (stored.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
    {
        position = AddSaturated(position, uint64_t(stored.m_ByteSize));
        // Rounds the end up to a multiple of four: a one-byte child at position 8 ends at 9, and
        // the next one starts at (9 + 3) & ~3 = 12.
        if ((stored.m_MetaFlag & kAlignBytesFlag) != 0)
            position = AddSaturated(position, 3) & ~uint64_t(3);
        return;
    }
    StepOver(TypeTreeIterator(&tree, index), position);
}

int TypeTreeConvertingRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction* conversion,
                                          uint32_t metaFlags)
{
    // Cleared before the search, so callers can test the pointer after any answer without having
    // set it themselves.
    if (conversion != nullptr)
        *conversion = nullptr;
    // Stays false if nothing matches; EndTransfer sets it once a matched field is closed.
    m_DidReadLastField = false;

    if (m_Positions.empty())
    {
        MIREL_ASSERT(!m_OldBaseType.IsNull());
        if (m_OldBaseType.IsNull())
            return kNotFound;
        // A different root name is logged and the root is opened all the same. Its type name is
        // not compared either, so the root is never converted.
        if (!NameIs(m_OldBaseType, name))
            LogMessage("name != m_OldBaseType.Name ()", 0, __FILE__, __LINE__, kLogAssert, 0, 0, 0);
        PushRecord(m_OldBaseType.GetTree(), m_OldBaseType.GetIndex(), typeName, m_DataStart);
        return kMatchesType;
    }

    const size_t parentDepth = m_Positions.size() - 1;
    const PositionRecord& parent = m_Positions[parentDepth];
    const TypeTree& tree = *parent.node.GetTree();
    const TypeTreeNode* nodes = tree.GetNodes().data();
    const size_t nodeCount = tree.GetNodeCount();

    // Fields requested in stored order: one step from where the last lookup matched.
    size_t match = kNoNode;
    // Works on a copy: the parent's cursor moves in OpenMatch, after a match, so a failed lookup
    // leaves the next one starting where this one did.
    uint64_t position = parent.cursorPosition;
    // The cursor is the last matched child itself, not the one after it. Asking for the same name
    // again finds the same child, which is how repeated "data" lookups in an array keep matching
    // the element node.
    for (size_t child = parent.cursorChild; child != kNoNode;
         child = NextSiblingIndex(nodes, nodeCount, child))
    {
        if (NodeNameIs(tree, nodes[child], name))
        {
            match = child;
            break;
        }
        StepOverChild(tree, child, position);
    }
    // Renames come into play here alone, so a child from the cursor onwards that carries the
    // requested name wins over a renamed child stored before it.
    if (match == kNoNode)
    {
        // Out of order, missing or renamed: search every child from the first, with the renames.
        match = FindFromFirstChild(parent, name, position);
        if (match == kNoNode)
            return kNotFound;
    }

    return OpenMatch(parentDepth, match, position, typeName, conversion, metaFlags);
}

// Restarts at the parent's first child and first data byte, and takes the first child in stored
// order that fits by its own name or by either rename set. The position belongs to a match only
// when an index is returned; after a miss it lies behind the children passed.
size_t TypeTreeConvertingRead::FindFromFirstChild(const PositionRecord& parent, const char* name,
                                                  uint64_t& position)
{
    // Both ranges are fetched once, ahead of the loop, and are keyed by the type name the running
    // code requested for the parent, not by the stored type name.
    FieldRenames::Range perRead;
    if (m_PerReadRenames != nullptr)
        perRead = m_PerReadRenames->Find(parent.requestedType, name);
    FieldRenames::Range global;
    if (const FieldRenames* registry = GetFieldRenameRegistry())
        global = registry->Find(parent.requestedType, name);

    const TypeTree& tree = *parent.node.GetTree();
    const TypeTreeNode* nodes = tree.GetNodes().data();
    const size_t nodeCount = tree.GetNodeCount();
    position = parent.position;
    const TypeTreeIterator first = parent.node.FirstChild();
    for (size_t child = first ? first.GetIndex() : kNoNode; child != kNoNode;
         child = NextSiblingIndex(nodes, nodeCount, child))
    {
        const char* childName = NodeText(tree, nodes[child].m_Name);
        if (SameText(childName, name) || FieldRenames::Contains(perRead, childName) ||
            FieldRenames::Contains(global, childName))
            return child;
        StepOverChild(tree, child, position);
    }
    return kNoNode;
}

int TypeTreeConvertingRead::BeginTransferFromFirstChild(const char* name, const char* typeName,
                                                        ConversionFunction* conversion, uint32_t metaFlags)
{
    // Unlike BeginTransfer this cannot open the root: a parent record must already exist.
    MIREL_ASSERT(!m_Positions.empty() && !IsInOpenArray());
    if (conversion != nullptr)
        *conversion = nullptr;
    m_DidReadLastField = false;
    const size_t parentDepth = m_Positions.size() - 1;
    uint64_t position = 0;
    const size_t match = FindFromFirstChild(m_Positions[parentDepth], name, position);
    if (match == kNoNode)
        return kNotFound;
    return OpenMatch(parentDepth, match, position, typeName, conversion, metaFlags);
}

uint64_t TypeTreeConvertingRead::PassToChild(uint32_t child, uint32_t advance)
{
    MIREL_ASSERT(!m_Positions.empty() && !IsInOpenArray());
    // Child numbers are offsets in the node array that count nested nodes too: with the current
    // node at index 10, child 3 is index 13.
    const size_t match = m_Positions.back().node.GetIndex() + child;
    // The advance is measured from the current cursor, so it must have been computed for that same
    // cursor child; kNoAdvance asks for the walk over the siblings instead.
    const uint64_t position = advance != kNoAdvance ? AddSaturated(m_Positions.back().cursorPosition, advance)
                                                    : PositionOfChild(match);
    PositionRecord& parent = m_Positions.back();
    // The cursor ends up on the child passed, as after a real open, so that the next lookup
    // continues from there.
    parent.cursorChild = match;
    parent.cursorPosition = position;
    m_DidReadLastField = true;
    return position;
}

// Takes the parent by its depth because PushRecord may move the records when the stack grows; the
// reference to the parent is not used after that call.
int TypeTreeConvertingRead::OpenMatch(size_t parentDepth, size_t match, uint64_t position, const char* typeName,
                                      ConversionFunction* conversion, uint32_t metaFlags, int answer)
{
    PositionRecord& cursor = m_Positions[parentDepth];
    const TypeTree& tree = *cursor.node.GetTree();
    // Set before an element is located, so in an array the cursor keeps the first element's
    // position and LocateElement can count from it on each lookup.
    cursor.cursorChild = match;
    cursor.cursorPosition = position;

    // An element of the innermost open array, when that array is the parent.
    if (cursor.node.GetNode().m_IsArray != 0 && match != cursor.node.GetIndex() + 1 && !m_Arrays.empty() &&
        m_Arrays.back().depth == parentDepth)
        position = LocateElement(TypeTreeIterator(&tree, match), position);

    PushRecord(&tree, match, typeName, position);

    const TypeTreeNode& stored = tree.GetNodes()[match];
    // An answer supplied by the caller skips the type name comparison.
    if (answer == kNoAnswer)
        answer = Answer(tree, stored, typeName, metaFlags);
    // Looked up by the pair of stored and requested type names, and just for a mismatch, so
    // matching fields do not pay for the search.
    if (answer == kNeedsConversion && conversion != nullptr)
        *conversion = FindConversion(NodeText(tree, stored.m_Type), typeName);
    return answer;
}

int TypeTreeConvertingRead::Answer(const TypeTree& tree, const TypeTreeNode& stored, const char* typeName,
                                   uint32_t metaFlags)
{
    // Callers treat any answer above zero as a direct read, so both matching answers must stay
    // positive. With the accept-any flag a differing type name counts as a match and no conversion
    // is searched for.
    if ((metaFlags & kAcceptAnyTypeNameMetaFlag) != 0 || SameText(NodeText(tree, stored.m_Type), typeName))
        return IsFixedSize(stored) ? kFastPathMatchesType : kMatchesType;
    return kNeedsConversion;
}

uint32_t TypeTreeConvertingRead::FindChildInStoredOrder(uint32_t cursor, const char* name) const
{
    if (m_Positions.empty() || cursor == kNoChild)
        return kNoChild;
    const PositionRecord& parent = m_Positions.back();
    const TypeTree& tree = *parent.node.GetTree();
    const TypeTreeNode* nodes = tree.GetNodes().data();
    const size_t nodeCount = tree.GetNodeCount();
    const size_t base = parent.node.GetIndex();
    // The bound also covers a starting number that lies outside this tree. For a node at index 10
    // and cursor 3 the search starts at index 13, and a match at index 15 is returned as 5.
    for (size_t child = base + cursor; child != kNoNode && child < nodeCount;
         child = NextSiblingIndex(nodes, nodeCount, child))
    {
        if (NodeNameIs(tree, nodes[child], name))
            return uint32_t(child - base);
    }
    return kNoChild;
}

// No positions are computed, so none of the object's data is read, unlike in a real lookup.
uint32_t TypeTreeConvertingRead::FindChild(uint32_t cursor, const char* name, bool& inStoredOrder) const
{
    inStoredOrder = false;
    if (m_Positions.empty())
        return kNoChild;
    const uint32_t inOrder = FindChildInStoredOrder(cursor, name);
    if (inOrder != kNoChild)
    {
        inStoredOrder = true;
        return inOrder;
    }
    // As BeginTransfer searches on: every child from the first, with the renames.
    const PositionRecord& parent = m_Positions.back();
    // The tests and their order must stay the same as in FindFromFirstChild; otherwise a
    // remembered child could differ from the one a lookup opens.
    FieldRenames::Range perRead;
    if (m_PerReadRenames != nullptr)
        perRead = m_PerReadRenames->Find(parent.requestedType, name);
    FieldRenames::Range global;
    if (const FieldRenames* registry = GetFieldRenameRegistry())
        global = registry->Find(parent.requestedType, name);
    const TypeTree& tree = *parent.node.GetTree();
    const TypeTreeNode* nodes = tree.GetNodes().data();
    const size_t nodeCount = tree.GetNodeCount();
    const TypeTreeIterator first = parent.node.FirstChild();
    for (size_t child = first ? first.GetIndex() : kNoNode; child != kNoNode;
         child = NextSiblingIndex(nodes, nodeCount, child))
    {
        const char* childName = NodeText(tree, nodes[child].m_Name);
        if (SameText(childName, name) || FieldRenames::Contains(perRead, childName) ||
            FieldRenames::Contains(global, childName))
            return uint32_t(child - parent.node.GetIndex());
    }
    return kNoChild;
}

bool TypeTreeConvertingRead::IsInOpenArray() const
{
    // True while the array's own record is on top; opening an element puts another record above
    // it, and closing that one makes it true again.
    return !m_Positions.empty() && !m_Arrays.empty() && m_Arrays.back().depth == m_Positions.size() - 1;
}

int TypeTreeConvertingRead::BeginTransferAt(uint32_t child, const char* typeName, ConversionFunction* conversion,
                                            uint32_t metaFlags)
{
    MIREL_ASSERT(!m_Positions.empty() && !IsInOpenArray());
    if (conversion != nullptr)
        *conversion = nullptr;
    m_DidReadLastField = false;
    const size_t match = m_Positions.back().node.GetIndex() + child;
    // Must come before OpenMatch, which moves the cursor that this walk starts from.
    const uint64_t position = PositionOfChild(match);
    return OpenMatch(m_Positions.size() - 1, match, position, typeName, conversion, metaFlags);
}

int TypeTreeConvertingRead::BeginTransferAt(uint32_t child, const char* typeName, int answer, uint32_t advance,
                                            ConversionFunction* conversion)
{
    MIREL_ASSERT(!m_Positions.empty() && !IsInOpenArray());
    if (conversion != nullptr)
        *conversion = nullptr;
    m_DidReadLastField = false;
    const size_t match = m_Positions.back().node.GetIndex() + child;
    const uint64_t position = advance != kNoAdvance ? AddSaturated(m_Positions.back().cursorPosition, advance)
                                                    : PositionOfChild(match);
    // The flags serve just to work out an answer, and that has already been done by the caller, so
    // none are passed on.
    return OpenMatch(m_Positions.size() - 1, match, position, typeName, conversion, kNoTransferFlags, answer);
}

uint64_t TypeTreeConvertingRead::PositionOfChild(size_t match)
{
    // The children the search by name would pass over on its way.
    const PositionRecord& parent = m_Positions.back();
    const TypeTree& tree = *parent.node.GetTree();
    const TypeTreeNode* nodes = tree.GetNodes().data();
    const size_t nodeCount = tree.GetNodeCount();
    uint64_t position = parent.cursorPosition;
    // The match has to be the cursor child or a later sibling. For any other index the loop would
    // end after the last sibling, and the position would not be that of the match.
    for (size_t passed = parent.cursorChild; passed != match && passed != kNoNode;
         passed = NextSiblingIndex(nodes, nodeCount, passed))
        StepOverChild(tree, passed, position);
    return position;
}

uint32_t TypeTreeConvertingRead::FixedAdvanceToChild(uint32_t cursor, uint32_t child) const
{
    MIREL_ASSERT(!m_Positions.empty());
    const TypeTreeIterator& parent = m_Positions.back().node;
    const TypeTree& tree = *parent.GetTree();
    const TypeTreeNode* nodes = tree.GetNodes().data();
    const size_t nodeCount = tree.GetNodeCount();
    const size_t match = parent.GetIndex() + child;
    uint64_t advance = 0;
    // Passing leaf siblings of 4 and 12 bytes from cursor 1 puts child 3 at an advance of 16. When
    // cursor and child are the same the advance is 0.
    for (size_t passed = parent.GetIndex() + cursor; passed != match;
         passed = NextSiblingIndex(nodes, nodeCount, passed))
    {
        if (passed == kNoNode || passed >= nodeCount)
            return kNoAdvance;
        const TypeTreeNode& stored = nodes[passed];
        if (!HasKnownSize(stored) || (stored.m_MetaFlag & kAlignmentFlags) != 0)
            return kNoAdvance;
        advance += uint64_t(stored.m_ByteSize);
        // Tested after each addition, so the result fits 32 bits and cannot be confused with the
        // kNoAdvance marker.
        if (advance >= kNoAdvance)
            return kNoAdvance;
    }
    return uint32_t(advance);
}

int TypeTreeConvertingRead::AnswerForChild(uint32_t child, const char* typeName, uint32_t metaFlags) const
{
    MIREL_ASSERT(!m_Positions.empty());
    const TypeTreeIterator& parent = m_Positions.back().node;
    const TypeTree& tree = *parent.GetTree();
    return Answer(tree, tree.GetNodes()[parent.GetIndex() + child], typeName, metaFlags);
}

uint64_t TypeTreeConvertingRead::LocateElement(const TypeTreeIterator& element, uint64_t firstElement)
{
    ArrayRecord& array = m_Arrays.back();
    // Locating consumes the index: each opened element moves the array on by one, so elements are
    // opened once each, in order.
    const int64_t index = array.index;
    ++array.index;

    const TypeTreeNode& stored = element.GetNode();
    // With the first element at 100 and a size of 12, index 3 lies at 100 + 3 x 12 = 136, without
    // reading any data.
    if (IsFixedSize(stored))
        return AddSaturated(firstElement, MultiplySaturated(uint64_t(index), uint64_t(stored.m_ByteSize)));

    // Front to back, each element is stepped over once: continue from the last one located.
    int64_t current = 0;
    uint64_t position = firstElement;
    if (array.lastIndex != kNoElement && index >= array.lastIndex)
    {
        current = array.lastIndex;
        position = array.lastPosition;
    }
    // For elements opened in turn this is one step per call, so a whole array costs one pass
    // rather than a restart from the first element each time.
    while (current < index)
    {
        const uint64_t before = position;
        StepOver(element, position);
        // An element that takes no bytes here takes none at the next position either.
        if (position == before || IsCorrupted())
            break;
        ++current;
    }
    array.lastIndex = index;
    array.lastPosition = position;
    return position;
}

// Has three cases: a known size is added, an array is measured by its stored count, and anything
// else is the sum of its children. An array at 20 with three 2-byte elements ends at 20 + 4 + 6 =
// 30, or at 32 if the node itself aligns.
void TypeTreeConvertingRead::StepOver(const TypeTreeIterator& node, uint64_t& position)
{
    const TypeTreeNode& stored = node.GetNode();
    if (HasKnownSize(stored) && (stored.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
    {
        position = AddSaturated(position, uint64_t(stored.m_ByteSize));
    }
    else if (stored.m_IsArray != 0)
    {
        int32_t count = 0;
        ReadValueAt(position, count);
        position = AddSaturated(position, 4);
        const TypeTreeIterator element = ArrayElement(node);
        // A negative or oversized count flags the reader as corrupted and the elements are not
        // walked; the position then stays right behind the count.
        if (element && count != 0 && CountFits(count, element, position))
        {
            const TypeTreeNode& elementNode = element.GetNode();
            if (IsFixedSize(elementNode))
            {
                position = AddSaturated(position, MultiplySaturated(uint64_t(count), uint64_t(elementNode.m_ByteSize)));
            }
            else
            {
                // Variable-size elements have to be walked one by one. The loop ends early on
                // corruption or when an element takes no bytes, so a large count of empty elements
                // costs a single step.
                for (int32_t i = 0; i < count && !IsCorrupted(); ++i)
                {
                    const uint64_t before = position;
                    StepOver(element, position);
                    if (position == before)
                        break;
                }
            }
        }
    }
    else
    {
        for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
            StepOver(child, position);
    }
    // Applies after all three cases, because a node's own padding follows its whole contents.
    if ((stored.m_MetaFlag & kAlignBytesFlag) != 0)
        position = AddSaturated(position, 3) & ~uint64_t(3);
}

bool TypeTreeConvertingRead::CountFits(int64_t count, const TypeTreeIterator& element, uint64_t position)
{
    // Elements that take no stored bytes still cost memory once read: count them as one byte.
    const uint64_t elementSize = element ? std::max<uint64_t>(MinimumStoredSize(element), 1) : 1;
    // A position at or past the end leaves 0 bytes rather than a wrapped difference. With 100
    // bytes left, 25 four-byte elements fit and 26 do not.
    const uint64_t remaining = position < m_DataEnd ? m_DataEnd - position : 0;
    if (count >= 0 && MultiplySaturated(uint64_t(count), elementSize) <= remaining)
        return true;
    // Report it the way the reader reports every read past the object's bytes.
    m_Cache.SetPosition(std::min(position, m_DataEnd));
    serialize_detail::StoredCountFits(m_Cache, count, elementSize);
    // If the reader is still not flagged after that, it is moved one byte past the object's end.
    if (!IsCorrupted())
        m_Cache.SetPosition(AddSaturated(m_DataEnd, 1));
    return false;
}

bool TypeTreeConvertingRead::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size,
                                                uint32_t metaFlags)
{
    ConversionFunction conversion;
    if (BeginTransfer(name, typeName, &conversion, metaFlags) == kNotFound)
        return false;

    // The count is looked up like any other field, so one stored as another type goes through its
    // conversion. This happens before the array record is pushed.
    const int result = BeginTransfer("size", "int", &conversion, kNoTransferFlags);
    if (result != kNotFound)
    {
        if (result > 0)
            ReadStoredValue(size);
        else if (conversion != nullptr)
            conversion(&size, *this);
        EndTransfer();
        // With the count's record closed, the top of the stack is the array node again; its
        // elements start behind the four-byte count.
        const PositionRecord& array = m_Positions.back();
        const uint64_t firstElement = AddSaturated(array.position, 4);
        if (!CountFits(size, ArrayElement(array.node), firstElement))
            size = 0;
    }

    // Pushed even when the count was refused and size set to 0, so a caller that gets true must
    // call EndArrayTransfer in either case.
    ArrayRecord& record = m_Arrays.push_back();
    record.index = 0;
    record.lastIndex = kNoElement;
    record.lastPosition = 0;
    // Ties the counters to the array node's position record, which is how nested arrays are told
    // apart.
    record.depth = m_Positions.size() - 1;
    return true;
}

void TypeTreeConvertingRead::EndArrayTransfer()
{
    MIREL_ASSERT(!m_Arrays.empty());
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

void TypeTreeConvertingRead::SetCurrentTypeName(const char* typeName)
{
    MIREL_ASSERT(!m_Positions.empty());
    // Affects later rename searches among this node's children; the answer already given for the
    // node itself does not change.
    if (!m_Positions.empty())
        m_Positions.back().requestedType = typeName;
}

TypeTreeIterator TypeTreeConvertingRead::GetActiveOldTypeNode() const
{
    MIREL_ASSERT(!m_Positions.empty());
    return m_Positions.empty() ? TypeTreeIterator() : m_Positions.back().node;
}

void TypeTreeConvertingRead::SetVersion(int version)
{
    MIREL_ASSERT(!m_Positions.empty());
    // Belongs to the open record and is dropped with it, so it has to be set again for each object
    // opened.
    if (!m_Positions.empty())
        m_Positions.back().expectedVersion = version;
}

bool TypeTreeConvertingRead::IsCurrentVersion() const
{
    MIREL_ASSERT(!m_Positions.empty());
    const PositionRecord& top = m_Positions.back();
    // A node stored with version 2 is not current until SetVersion(2) has been called, since the
    // expected version starts at 1.
    return top.node.GetNode().m_Version == top.expectedVersion;
}

bool TypeTreeConvertingRead::IsVersion(int version) const
{
    // Compares with the stored version directly, whatever SetVersion was given.
    return GetActiveOldTypeNode().GetNode().m_Version == version;
}

bool TypeTreeConvertingRead::IsVersionAtMost(int version) const
{
    return GetActiveOldTypeNode().GetNode().m_Version <= version;
}

void TypeTreeConvertingRead::TransferPPtr(InstanceID& instanceID)
{
    // Zero to begin with, because Transfer leaves a value alone when its field is absent.
    int32_t fileID = 0;
    int64_t pathID = 0;
    Transfer(fileID, "m_FileID");
    Transfer(pathID, "m_PathID");
    IFileKeyRemapper* remapper = NeedsInstanceIDRemapping() ? GetFileKeyRemapper() : nullptr;
    // Without a remapper the stored m_FileID becomes the instance ID as it is and the path is
    // unused. With one, a path of 0 gives 0 without asking the remapper.
    if (remapper == nullptr)
        instanceID = fileID;
    else
        instanceID = pathID == 0 ? 0 : remapper->FileKeyToInstanceID(fileID, pathID);
}

void TypeTreeConvertingRead::TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags)
{
    size = 0;
    // Closing the array does not move the reader, which is left right behind the count.
    // TransferTypelessBytes reads from there without seeking, so it must follow before another
    // lookup reads elsewhere.
    if (BeginArrayTransfer(name, "TypelessData", size, metaFlags))
        EndArrayTransfer();
}

void TypeTreeConvertingRead::TransferTypelessBytes(int32_t size, void* buffer)
{
    if (size > 0 && buffer != nullptr)
        m_Cache.Read(buffer, size_t(size));
}

void TypeTreeConvertingRead::TransferStreamingInfo(const char* name, StreamingInfo& info, uint32_t)
{
    ConversionFunction conversion;
    // Any stored type name is accepted, so the members are matched by name and those absent keep
    // the values the caller put in info.
    if (BeginTransfer(name, "StreamingInfo", &conversion, kAcceptAnyTypeNameMetaFlag) == kNotFound)
        return;
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
    EndTransfer();
}
