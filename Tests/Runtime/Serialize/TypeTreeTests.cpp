/*
 * Checks the common string block, the building and navigation of type trees, and their stored
 * forms. A tree is a flat node array in depth-first order plus one buffer of zero-ended texts; a
 * node refers to its type and name by an offset into that buffer or, with kCommonStringFlag set,
 * into the common block. Most tests build a tree with AddField or BuildTransformTree, turn it into
 * bytes with Write, sometimes alter those bytes, and hand them to Read, which also checks the
 * cursor. Stored data comes in a nested form, with the texts inside each record, and a blob form,
 * with a header, the node array and the buffer. A refused read must leave the target tree as it
 * was.
 */
#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeIO.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace type_tree_tests
{
namespace
{
// Expected in the log when the nested form is refused for its child count or depth. The blob form
// differs: it logs "Invalid type tree" for a broken structure and nothing for a block that is too
// short.
const char kHeaderInvalid[] = "Fatal error while reading file. Header is invalid!";

// One text of the common block and where it starts. Each offset is the previous one plus the
// text's length plus one for its zero: "AABB" at 0 puts "AnimationClip" at 0 + 4 + 1 = 5.
struct CommonEntry
{
    uint32_t offset;
    const char* text;
};

// The offsets are part of the stored format.
const CommonEntry kCommonEntries[] = {
    {0, "AABB"}, {5, "AnimationClip"}, {19, "AnimationCurve"}, {34, "AnimationState"}, {49, "Array"},
    {55, "Base"}, {60, "BitField"}, {69, "bitset"}, {76, "bool"}, {81, "char"}, {86, "ColorRGBA"},
    {96, "Component"}, {106, "data"}, {111, "deque"}, {117, "double"}, {124, "dynamic_array"},
    {138, "FastPropertyName"}, {155, "first"}, {161, "float"}, {167, "Font"}, {172, "GameObject"},
    {183, "Generic Mono"}, {196, "GradientNEW"}, {208, "GUID"}, {213, "GUIStyle"}, {222, "int"}, {226, "list"},
    {231, "long long"}, {241, "map"}, {245, "Matrix4x4f"}, {256, "MdFour"}, {263, "MonoBehaviour"},
    {277, "MonoScript"}, {288, "m_ByteSize"}, {299, "m_Curve"}, {307, "m_EditorClassIdentifier"},
    {331, "m_EditorHideFlags"}, {349, "m_Enabled"}, {359, "m_ExtensionPtr"}, {374, "m_GameObject"},
    {387, "m_Index"}, {395, "m_IsArray"}, {405, "m_IsStatic"}, {416, "m_MetaFlag"}, {427, "m_Name"},
    {434, "m_ObjectHideFlags"}, {452, "m_PrefabInternal"}, {469, "m_PrefabParentObject"}, {490, "m_Script"},
    {499, "m_StaticEditorFlags"}, {519, "m_Type"}, {526, "m_Version"}, {536, "Object"}, {543, "pair"},
    {548, "PPtr<Component>"}, {564, "PPtr<GameObject>"}, {581, "PPtr<Material>"}, {596, "PPtr<MonoBehaviour>"},
    {616, "PPtr<MonoScript>"}, {633, "PPtr<Object>"}, {646, "PPtr<Prefab>"}, {659, "PPtr<Sprite>"},
    {672, "PPtr<TextAsset>"}, {688, "PPtr<Texture>"}, {702, "PPtr<Texture2D>"}, {718, "PPtr<Transform>"},
    {734, "Prefab"}, {741, "Quaternionf"}, {753, "Rectf"}, {759, "RectInt"}, {767, "RectOffset"},
    {778, "second"}, {785, "set"}, {789, "short"}, {795, "size"}, {800, "SInt16"}, {807, "SInt32"},
    {814, "SInt64"}, {821, "SInt8"}, {827, "staticvector"}, {840, "string"}, {847, "TextAsset"},
    {857, "TextMesh"}, {866, "Texture"}, {874, "Texture2D"}, {884, "Transform"}, {894, "TypelessData"},
    {907, "UInt16"}, {914, "UInt32"}, {921, "UInt64"}, {928, "UInt8"}, {934, "unsigned int"},
    {947, "unsigned long long"}, {966, "unsigned short"}, {981, "vector"}, {988, "Vector2f"}, {997, "Vector3f"},
    {1006, "Vector4f"}, {1015, "m_ScriptingClassIdentifier"},
};

// Copies the written bytes into a std::vector, so that tests can patch, cut or extend them before
// reading them back.
std::vector<uint8_t> Write(const TypeTree& tree, int version, bool swapped)
{
    dynamic_array<uint8_t> out;
    WriteStoredTypeTree(tree, version, swapped, out);
    return std::vector<uint8_t>(out.begin(), out.end());
}

// Reads the whole of bytes; the cursor must land at the end on success and stay put on failure.
bool Read(TypeTree& tree, const std::vector<uint8_t>& bytes, int version, bool swapped)
{
    // begin stays fixed while ReadStored moves cursor, so the two can be compared afterwards.
    const uint8_t* begin = bytes.data();
    const uint8_t* cursor = begin;
    const bool ok = TypeTree::ReadStored(tree, cursor, begin + bytes.size(), version, swapped);
    // An EXPECT rather than an ASSERT, since gtest's ASSERT macros return without a value and this
    // helper returns bool.
    EXPECT_EQ(cursor, ok ? begin + bytes.size() : begin);
    return ok;
}

// Stricter than TypeTree::Equals: it compares the raw nodes, so indices, all meta flags and the
// string references must match too, and texts must lie in the buffer in the same order. Byte
// offsets set with SetByteOffset are not compared.
void ExpectSameTree(const TypeTree& a, const TypeTree& b)
{
    // Must come first: with unequal counts the memcmp below would run past the shorter array. It
    // leaves only this helper, not the calling test.
    ASSERT_EQ(a.GetNodeCount(), b.GetNodeCount());
    EXPECT_EQ(0, std::memcmp(a.GetNodes().data(), b.GetNodes().data(), a.GetNodeCount() * sizeof(TypeTreeNode)));
    // Built from iterator pairs because the buffer holds zeros between its texts; a plain C string
    // comparison would stop after the first one.
    EXPECT_EQ(std::string(a.GetStringBuffer().begin(), a.GetStringBuffer().end()),
              std::string(b.GetStringBuffer().begin(), b.GetStringBuffer().end()));
}

TypeTreeIterator AddField(TypeTree& tree, const TypeTreeIterator& parent, const char* type, const char* name,
                          int32_t byteSize)
{
    // Callers complete one node's children before adding its next sibling, which keeps the flat
    // array in depth-first order.
    const TypeTreeIterator node = tree.AddChild(parent);
    tree.SetType(node, type);
    tree.SetName(node, name);
    // The remaining fields keep a new node's defaults: version 1, index -1, not an array, no meta
    // flags.
    tree.EditNode(node).m_ByteSize = byteSize;
    return node;
}

// Base { m_LocalPosition { x y z } m_LocalRotation { x y z w } m_Children { Array { size data } } m_Tag }
void BuildTransformTree(TypeTree& tree)
{
    // The finished tree has 15 nodes: root 0, position 1 with its axes at 2 to 4, rotation 5 with
    // its axes at 6 to 9, m_Children 10, Array 11, size 12, data 13 and m_Tag 14. Several tests
    // patch stored bytes by these positions.
    const TypeTreeIterator root = tree.Root();
    tree.SetType(root, "Transform");
    tree.SetName(root, "Base");
    const TypeTreeIterator position = AddField(tree, root, "Vector3f", "m_LocalPosition", 12);
    for (const char* axis : {"x", "y", "z"})
        AddField(tree, position, "float", axis, 4);
    const TypeTreeIterator rotation = AddField(tree, root, "Quaternionf", "m_LocalRotation", 16);
    for (const char* axis : {"x", "y", "z", "w"})
        AddField(tree, rotation, "float", axis, 4);
    const TypeTreeIterator children = AddField(tree, root, "vector", "m_Children", -1);
    const TypeTreeIterator array = AddField(tree, children, "Array", "Array", -1);
    // A new node starts with 0 here, so without this line no node would show whether the array
    // mark survives storage.
    tree.EditNode(array).m_IsArray = 1;
    AddField(tree, array, "int", "size", 4);
    AddField(tree, array, "PPtr<Transform>", "data", 8);
    tree.EditNode(children).m_MetaFlag = kAnyChildUsesAlignBytesFlag;
    tree.EditNode(array).m_MetaFlag = kAlignBytesFlag;
    // Neither text is a common entry, so both go to the string buffer. AddField sets the type
    // first, which makes "m_Tag" the last text in the buffer, straight after "MyTag".
    AddField(tree, root, "MyTag", "m_Tag", 4);
    // Gives every node its own position as index, 0 to 14. Left at the default -1, the indices
    // could not show whether a stored form keeps them or drops them.
    int32_t index = 0;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        tree.EditNode(TypeTreeIterator(&tree, i)).m_Index = index++;
}

// Little-endian nested-form records written by hand, independent of the writer.
struct NestedBytes
{
    // Grows with each call; Text, I32 and Leaf return the object itself, so calls chain in the
    // order the fields are stored.
    std::vector<uint8_t> bytes;

    NestedBytes& Text(const char* text)
    {
        // The + 1 copies the terminating zero as well, which is what ends a text in the nested
        // form.
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    NestedBytes& I32(int32_t value)
    {
        uint8_t raw[4];
        // Copies the value in the host's byte order, so the records are little-endian on a
        // little-endian host.
        std::memcpy(raw, &value, 4);
        bytes.insert(bytes.end(), raw, raw + 4);
        return *this;
    }
    // A leaf of format 4 or later: type, name, size, index, is array, version, meta flags, no children.
    NestedBytes& Leaf(const char* type, const char* name)
    {
        return Text(type).Text(name).I32(4).I32(0).I32(0).I32(1).I32(0).I32(0);
    }
};
} // namespace

TEST(CommonStrings, BlockHoldsTheEntriesAtTheirStoredOffsets)
{
    const char* block = GetCommonStringsBlock();
    ASSERT_EQ(std::size(kCommonEntries), size_t(kCommonStringsCount));
    // Computed from the texts alone, so a gap, an overlap or a mistyped offset in the table shows
    // up at the first entry it affects.
    size_t expectedOffset = 0;
    for (const CommonEntry& entry : kCommonEntries)
    {
        EXPECT_EQ(entry.offset, expectedOffset) << entry.text;
        EXPECT_STREQ(block + entry.offset, entry.text);
        // Found by content from a copy outside the block, and as itself from inside it.
        const std::string copy(entry.text);
        // Both arguments are char pointers, so EXPECT_EQ compares addresses: the result must point
        // into the block itself, not merely at equal text.
        EXPECT_EQ(FindCommonString(copy.c_str()), block + entry.offset) << entry.text;
        EXPECT_EQ(FindCommonString(block + entry.offset), block + entry.offset);
        expectedOffset = entry.offset + std::strlen(entry.text) + 1;
    }
    // The entries end in their zeros, then the block's one extra zero.
    EXPECT_EQ(expectedOffset + 1, kCommonStringsSize);
    // The last entry starts at 1015 and has 26 letters, so its own zero is at 1041 and the extra
    // one at 1042, for a block of 1043 bytes.
    EXPECT_EQ(block[kCommonStringsSize - 2], '\0');
    EXPECT_EQ(block[kCommonStringsSize - 1], '\0');

    // Spot checks that the named constants lead to the right entries, taken from the middle and
    // the very end of the table.
    EXPECT_EQ(CommonString(kCommonString_m_Name), block + 427);
    EXPECT_EQ(CommonString(kCommonString_PPtr_Object), block + 633);
    EXPECT_EQ(CommonString(kCommonString_unsigned_int), block + 934);
    EXPECT_EQ(CommonString(kCommonString_m_ScriptingClassIdentifier), block + 1015);
}

TEST(CommonStrings, TextsThatAreNotEntriesAreNotFound)
{
    // Near misses: another case, a trailing space, a cut-off entry, an entry with a letter added.
    // A lookup by prefix, or one that ignored case, would accept some of them.
    for (const char* text : {"", "Int", "int ", "m_Nam", "m_NameX", "PPtr<Mesh>", "SInt3"})
        EXPECT_EQ(FindCommonString(text), nullptr) << '"' << text << '"';
    EXPECT_EQ(FindCommonString(nullptr), nullptr);
}

TEST(TypeTree, NewTreeHoldsOnlyItsRoot)
{
    TypeTree tree;
    ASSERT_EQ(tree.GetNodeCount(), 1u);
    const TypeTreeNode& root = tree.Root().GetNode();
    EXPECT_EQ(root.m_Version, 1);
    EXPECT_EQ(root.m_Depth, 0);
    EXPECT_EQ(root.m_IsArray, 0);
    // Reference 0 is the default here, yet it is also the valid reference of the first text put in
    // the buffer, so 0 does not by itself mean that no text was set.
    EXPECT_EQ(root.m_Type, 0u);
    EXPECT_EQ(root.m_Name, 0u);
    EXPECT_EQ(root.m_ByteSize, -1);
    EXPECT_EQ(root.m_Index, -1);
    EXPECT_EQ(root.m_MetaFlag, 0u);
    EXPECT_TRUE(tree.GetStringBuffer().empty());
    EXPECT_STREQ(tree.Root().GetName(), "");
    EXPECT_TRUE(tree.Root().FirstChild().IsNull());
    EXPECT_TRUE(tree.Root().Parent().IsNull());
    EXPECT_TRUE(tree.Root().NextSibling().IsNull());
    EXPECT_EQ(tree.GetMemoryLabel(), kMemTypeTree);
}

TEST(TypeTree, AddChildAppendsADefaultNodeOneLevelDown)
{
    TypeTree tree;
    const TypeTreeIterator child = tree.AddChild(tree.Root());
    const TypeTreeIterator grandChild = tree.AddChild(child);
    const TypeTreeIterator second = tree.AddChild(tree.Root());
    EXPECT_EQ(child.GetIndex(), 1u);
    EXPECT_EQ(grandChild.GetIndex(), 2u);
    EXPECT_EQ(second.GetIndex(), 3u);
    const TypeTreeNode& node = grandChild.GetNode();
    EXPECT_EQ(node.m_Depth, 2);
    EXPECT_EQ(node.m_Version, 1);
    EXPECT_EQ(node.m_IsArray, 0);
    EXPECT_EQ(node.m_ByteSize, -1);
    EXPECT_EQ(node.m_Index, -1);
    EXPECT_EQ(node.m_MetaFlag, 0u);
    EXPECT_EQ(second.GetNode().m_Depth, 1);
    // The sibling search has to step over grandChild, which lies between the two in the array
    // (indices 1, 2, 3) but one level deeper.
    EXPECT_EQ(child.NextSibling(), second);
    EXPECT_EQ(grandChild.Parent(), child);
}

TEST(TypeTree, TextsBecomeCommonReferencesOrSharedBufferEntries)
{
    TypeTree tree;
    const TypeTreeIterator a = tree.AddChild(tree.Root());
    const TypeTreeIterator b = tree.AddChild(tree.Root());
    const TypeTreeIterator c = tree.AddChild(tree.Root());

    tree.SetName(a, "m_Name");
    // "m_Name" starts at 427 in the common block, so the reference is that offset with the flag
    // bit added, and the tree's own buffer stays empty.
    EXPECT_EQ(a.GetNode().m_Name, kCommonStringFlag | 427u);
    // Passes a pointer that already lies in the common block; it must give the same kind of
    // reference as a text from outside.
    tree.SetType(a, CommonString(kCommonString_Vector3f));
    EXPECT_EQ(a.GetNode().m_Type, kCommonStringFlag | 997u);
    EXPECT_TRUE(tree.GetStringBuffer().empty());

    tree.SetName(b, "m_Speed");
    tree.SetName(c, "m_Speed");
    // Both nodes share the one "m_Speed" at the start of the buffer, as the second SetName finds
    // the text already there.
    EXPECT_EQ(b.GetNode().m_Name, 0u);
    EXPECT_EQ(c.GetNode().m_Name, 0u);
    tree.SetType(b, "MyStruct");
    tree.SetType(c, "m_Sp");
    // "m_Speed" takes 7 letters and a zero, bytes 0 to 7, so "MyStruct" begins at 8 and, with its
    // 9 bytes, leaves 17 as the next free offset.
    EXPECT_EQ(b.GetNode().m_Type, 8u);
    // A prefix of an entry is a text of its own, not a match.
    EXPECT_EQ(c.GetNode().m_Type, 17u);
    // The length 22 (8 + 9 + 5) is given explicitly because the literal contains zeros, at which
    // the one-argument constructor would stop.
    EXPECT_EQ(std::string(tree.GetStringBuffer().begin(), tree.GetStringBuffer().end()),
              std::string("m_Speed\0MyStruct\0m_Sp\0", 22));
    EXPECT_STREQ(b.GetName(), "m_Speed");
    EXPECT_STREQ(c.GetType(), "m_Sp");
    EXPECT_STREQ(a.GetType(), "Vector3f");
}

TEST(TypeTree, NavigatesByDepth)
{
    TypeTree tree;
    BuildTransformTree(tree);
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator position = root.FirstChild();
    ASSERT_TRUE(position);
    EXPECT_STREQ(position.GetName(), "m_LocalPosition");
    const TypeTreeIterator rotation = position.NextSibling();
    EXPECT_STREQ(rotation.GetName(), "m_LocalRotation");
    const TypeTreeIterator children = rotation.NextSibling();
    EXPECT_STREQ(children.GetName(), "m_Children");
    const TypeTreeIterator tag = children.NextSibling();
    EXPECT_STREQ(tag.GetName(), "m_Tag");
    EXPECT_TRUE(tag.NextSibling().IsNull());
    // LastSibling walks on to the final node of the same level, and a node that is already last
    // yields itself.
    EXPECT_EQ(position.LastSibling(), tag);
    EXPECT_EQ(tag.LastSibling(), tag);

    const TypeTreeIterator z = position.FirstChild().NextSibling().NextSibling();
    EXPECT_STREQ(z.GetName(), "z");
    // The last child's next node is a shallower one: no sibling.
    EXPECT_TRUE(z.NextSibling().IsNull());
    EXPECT_TRUE(z.FirstChild().IsNull());
    EXPECT_EQ(z.Parent(), position);
    EXPECT_EQ(position.Parent(), root);
    // Goes from m_Children to Array, on to size and then to its sibling data, so two Parent steps
    // lead back to m_Children.
    const TypeTreeIterator data = children.FirstChild().FirstChild().NextSibling();
    EXPECT_STREQ(data.GetName(), "data");
    EXPECT_EQ(data.Parent().Parent(), children);
    // A default iterator belongs to no tree; navigating from it must yield another null iterator,
    // so chained calls need no check in between.
    EXPECT_TRUE(TypeTreeIterator().FirstChild().IsNull());
    EXPECT_TRUE(TypeTreeIterator().LastSibling().IsNull());
}

TEST(TypeTree, FindByPathFollowsNamesThroughChildren)
{
    TypeTree tree;
    BuildTransformTree(tree);
    struct Case
    {
        const char* path;
        const char* expectedType;
        const char* expectedName;
    };
    // The refused paths each break one rule: "w" exists only under the other parent, "m_LocalPos"
    // is just part of a name, a trailing dot leaves an empty last step, "x" is not a direct child
    // of the root, and m_Tag has no children.
    const Case cases[] = {
        {"m_LocalPosition.x", "float", "x"},
        {"m_LocalRotation.w", "float", "w"},
        {"m_LocalPosition", "Vector3f", "m_LocalPosition"},
        {"m_Children.Array.data", "PPtr<Transform>", "data"},
        {"m_LocalPosition.w", nullptr, nullptr},
        {"m_LocalPos", nullptr, nullptr},
        {"m_LocalPosition.", nullptr, nullptr},
        {"x", nullptr, nullptr},
        {"m_Tag.x", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        const TypeTreeIterator found = tree.FindByPath(tree.Root(), c.path);
        if (c.expectedName == nullptr)
        {
            EXPECT_TRUE(found.IsNull()) << c.path;
            continue;
        }
        ASSERT_TRUE(found) << c.path;
        EXPECT_STREQ(found.GetName(), c.expectedName) << c.path;
        EXPECT_STREQ(found.GetType(), c.expectedType) << c.path;
    }
    const TypeTreeIterator rotation = tree.FindByPath(tree.Root(), "m_LocalRotation");
    // A path is relative to the node passed in, so starting at the rotation and asking for "w"
    // reaches the same node as the full path from the root.
    EXPECT_EQ(tree.FindByPath(rotation, "w"), tree.FindByPath(tree.Root(), "m_LocalRotation.w"));
}

TEST(TypeTree, EqualsComparesLayoutButNotIndicesOrOtherFlags)
{
    TypeTree reference;
    BuildTransformTree(reference);
    struct Case
    {
        const char* what;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing; everything a change needs has to be looked up in the tree it receives.
        void (*change)(TypeTree&);
        bool equal;
    };
    const Case cases[] = {
        {"unchanged", [](TypeTree&) {}, true},
        {"index", [](TypeTree& t) { t.EditNode(t.FindByPath(t.Root(), "m_Tag")).m_Index = 77; }, true},
        {"other meta bits",
         [](TypeTree& t) { t.EditNode(t.FindByPath(t.Root(), "m_Tag")).m_MetaFlag |= 0x1 | 0x40 | 0x8000; }, true},
        {"is array", [](TypeTree& t) { t.EditNode(t.FindByPath(t.Root(), "m_Children.Array")).m_IsArray = 0; }, true},
        {"leaf byte size", [](TypeTree& t) { t.EditNode(t.FindByPath(t.Root(), "m_LocalRotation.w")).m_ByteSize = 8; },
         false},
        {"align bit", [](TypeTree& t) { t.EditNode(t.FindByPath(t.Root(), "m_Children.Array")).m_MetaFlag = 0; },
         false},
        {"version", [](TypeTree& t) { t.EditNode(t.FindByPath(t.Root(), "m_LocalPosition")).m_Version = 2; }, false},
        {"name", [](TypeTree& t) { t.SetName(t.FindByPath(t.Root(), "m_Tag"), "m_Label"); }, false},
        {"type name", [](TypeTree& t) { t.SetType(t.FindByPath(t.Root(), "m_Tag"), "int"); }, false},
        {"extra trailing child", [](TypeTree& t) { AddField(t, t.Root(), "int", "m_Extra", 4); }, false},
        {"extra trailing grandchild",
         [](TypeTree& t) { AddField(t, t.FindByPath(t.Root(), "m_Tag"), "int", "m_Extra", 4); }, false},
    };
    for (const Case& c : cases)
    {
        // Built anew for every case, so that one change cannot carry over into the next
        // comparison.
        TypeTree changed;
        BuildTransformTree(changed);
        c.change(changed);
        EXPECT_EQ(TypeTree::Equals(reference.Root(), changed.Root()), c.equal) << c.what;
        // Repeated with the sides exchanged, since an extra node could be missed by a comparison
        // that only walks the nodes of its first argument.
        EXPECT_EQ(TypeTree::Equals(changed.Root(), reference.Root()), c.equal) << c.what;
    }
}

TEST(TypeTree, EqualsMatchesACommonReferenceAndTheSameTextInTheBuffer)
{
    // A blob may hold "int" as its own text where a built tree uses the common entry.
    TypeTree built;
    built.SetType(built.Root(), "Transform");
    built.SetName(built.Root(), "Base");
    AddField(built, built.Root(), "int", "m_Count", 4);
    TypeTree stored;
    stored.SetType(stored.Root(), "Transform");
    stored.SetName(stored.Root(), "Base");
    // "MyInt" is not a common entry, so it is written into the buffer at offset 0, with "m_Count"
    // following at 6. That gives the test bytes to overwrite.
    AddField(stored, stored.Root(), "MyInt", "m_Count", 4);
    std::vector<uint8_t> bytes = Write(stored, 17, false);
    // Type "MyInt" at buffer offset 0 becomes "\0yInt": point the type past the "My".
    const size_t bufferStart = 8 + 2 * sizeof(TypeTreeNode);
    // Overwrites the five letters with two spaces and "int" and keeps the zero behind them, so
    // offset 2 now reads as "int" while "m_Count" stays at 6.
    std::memcpy(&bytes[bufferStart], "  int", 5);
    uint32_t typeReference = 2;
    // Skips the 8 header bytes and the 24-byte root node; the type reference is at byte 4 of a
    // node, so this patches byte 36 of the block.
    std::memcpy(&bytes[8 + sizeof(TypeTreeNode) + 4], &typeReference, 4);
    TypeTree read;
    ASSERT_TRUE(Read(read, bytes, 17, false));
    // The blob reader keeps the reference as stored instead of turning it into a common one.
    // Equals must therefore compare the texts behind the references, not the references.
    EXPECT_EQ(read.FindByPath(read.Root(), "m_Count").GetNode().m_Type, 2u);
    EXPECT_TRUE(TypeTree::Equals(built.Root(), read.Root()));
}

TEST(TypeTree, ByteOffsetsAndCopies)
{
    TypeTree tree;
    BuildTransformTree(tree);
    const TypeTreeIterator y = tree.FindByPath(tree.Root(), "m_LocalPosition.y");
    EXPECT_EQ(tree.GetByteOffset(y), -1);
    tree.SetByteOffset(y, 20);
    // Has the top bit set and is therefore negative as an int32_t (-2147483632). It must come back
    // unchanged and not be taken for the -1 that marks an unset offset.
    const int32_t managed = int32_t(0x80000000u | 16u);
    const TypeTreeIterator tag = tree.FindByPath(tree.Root(), "m_Tag");
    tree.SetByteOffset(tag, managed);
    EXPECT_EQ(tree.GetByteOffset(y), 20);
    EXPECT_EQ(tree.GetByteOffset(tag), managed);
    EXPECT_EQ(tree.GetByteOffset(tree.Root()), -1);
    // Setting the offset of y must not touch its parent, which still reports -1.
    EXPECT_EQ(tree.GetByteOffset(y.Parent()), -1);

    TypeTree copy(kMemSerialization);
    copy.CopyFrom(tree);
    ExpectSameTree(copy, tree);
    // An iterator is tied to its tree, so the node in the copy is addressed by building a new one
    // from the same index.
    EXPECT_EQ(copy.GetByteOffset(TypeTreeIterator(&copy, y.GetIndex())), 20);
    // CopyFrom takes over nodes, texts and byte offsets, but the copy stays under the memory label
    // it was constructed with.
    EXPECT_EQ(copy.GetMemoryLabel(), kMemSerialization);
    EXPECT_TRUE(TypeTree::Equals(copy.Root(), tree.Root()));

    copy.Reset();
    EXPECT_EQ(copy.GetNodeCount(), 1u);
    EXPECT_TRUE(copy.GetStringBuffer().empty());
    EXPECT_EQ(copy.GetByteOffset(copy.Root()), -1);
}

TEST(TypeTreeStoredForms, RoundTripsInEveryVersionAndByteOrder)
{
    auto build = [](TypeTree& tree) {
        BuildTransformTree(tree);
        // A negative version checks the sign: a reader that widened the 16 bits unsigned would
        // return 65533 instead of -3.
        tree.EditNode(tree.FindByPath(tree.Root(), "m_LocalRotation")).m_Version = -3;
    };
    TypeTree tree;
    build(tree);
    for (int version : {2, 3, 4, 9, 10, 11, 12, 15, 17})
    {
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "v" << version << (swapped ? " swapped" : ""));
            const std::vector<uint8_t> bytes = Write(tree, version, swapped);
            TypeTree read;
            ASSERT_TRUE(Read(read, bytes, version, swapped));
            // Format 3 keeps no meta flags, so the alignment bit is gone.
            EXPECT_EQ(TypeTree::Equals(tree.Root(), read.Root()), version != 3);
            // The blob form stores nodes and buffer as they are, so everything must match exactly.
            // The nested form stores texts, from which the reader makes its own references, so
            // only the other fields are compared one by one.
            if (IsTypeTreeBlobFormat(version))
            {
                ExpectSameTree(read, tree);
            }
            else
            {
                ASSERT_EQ(read.GetNodeCount(), tree.GetNodeCount());
                for (size_t i = 0; i < tree.GetNodeCount(); ++i)
                {
                    const TypeTreeNode& a = tree.GetNodes()[i];
                    const TypeTreeNode& b = read.GetNodes()[i];
                    EXPECT_EQ(b.m_Depth, a.m_Depth);
                    EXPECT_EQ(b.m_IsArray, a.m_IsArray);
                    EXPECT_EQ(b.m_Version, a.m_Version);
                    // Format 3 stores neither index nor meta flags, so the nodes keep the defaults
                    // -1 and 0.
                    EXPECT_EQ(b.m_Index, version == 3 ? -1 : a.m_Index);
                    EXPECT_EQ(b.m_MetaFlag, version == 3 ? 0u : a.m_MetaFlag);
                }
            }
            // A refused read of a prefix leaves the tree it was given as it was.
            TypeTree untouched;
            // Holds the same content as tree, so any partial change made by the failing read shows
            // as a difference. A fresh one-node tree would prove less.
            build(untouched);
            const std::vector<uint8_t> prefix(bytes.begin(), bytes.end() - 1);
            LogCapture capture;
            EXPECT_FALSE(Read(untouched, prefix, version, swapped));
            ExpectSameTree(untouched, tree);
        }
    }
}

TEST(TypeTreeStoredForms, NestedFormFieldsByVersion)
{
    // Root "Base" of type "MyClass" holding one "m_Value" of type "SInt32".
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        int32_t index;
        uint32_t metaFlag;
    };
    auto node = [](int version, const char* type, const char* name, int32_t index, uint32_t flags, int32_t children) {
        NestedBytes b;
        b.Text(type).Text(name).I32(4);
        // Format 2 has one more value between size and index. If the reader did not skip it, 12345
        // would turn up as the index and every later field would shift by four bytes.
        if (version == 2)
            b.I32(12345);
        if (version != 3)
            b.I32(index);
        b.I32(0x101).I32(0x10002); // is array: low byte 1; version: kept as 16 bits, 2
        if (version != 3)
            b.I32(int32_t(flags));
        // The child count ends a record and the children's records follow directly, so appending
        // the child's bytes to the root's gives a complete tree.
        b.I32(children);
        return b.bytes;
    };
    std::vector<Case> cases;
    for (int version : {2, 3, 4})
    {
        std::vector<uint8_t> bytes = node(version, "MyClass", "Base", 0, 0x8000, 1);
        const std::vector<uint8_t> child = node(version, "SInt32", "m_Value", 1, 0x4001, 0);
        bytes.insert(bytes.end(), child.begin(), child.end());
        cases.push_back({version, bytes, version == 3 ? -1 : 1, version == 3 ? 0u : 0x4001u});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "v" << c.version);
        TypeTree tree;
        ASSERT_TRUE(Read(tree, c.bytes, c.version, false));
        ASSERT_EQ(tree.GetNodeCount(), 2u);
        EXPECT_STREQ(tree.Root().GetType(), "MyClass");
        const TypeTreeIterator value = tree.FindByPath(tree.Root(), "m_Value");
        ASSERT_TRUE(value);
        // The stored "SInt32" comes back as "int". The constant is the entry's offset in the
        // block, 222, so adding the flag gives the whole reference.
        EXPECT_EQ(value.GetNode().m_Type, kCommonStringFlag | kCommonString_int);
        EXPECT_EQ(value.GetNode().m_Index, c.index);
        EXPECT_EQ(value.GetNode().m_MetaFlag, c.metaFlag);
        EXPECT_EQ(value.GetNode().m_IsArray, 1);
        EXPECT_EQ(value.GetNode().m_Version, 2);
        EXPECT_EQ(value.GetNode().m_ByteSize, 4);
        EXPECT_EQ(value.GetNode().m_Depth, 1);
    }
}

TEST(TypeTreeStoredForms, NestedFormUsesOneSpellingPerPrimitive)
{
    const struct
    {
        const char* stored;
        const char* read;
        // Whether the type should refer to the common block. "MyInt32" ends in a primitive's name
        // but must be left alone, so only whole names may be replaced.
        bool common;
    } cases[] = {
        {"SInt32", "int", true},       {"UInt32", "unsigned int", true}, {"int", "int", true},
        {"SInt16", "SInt16", true},    {"UInt64", "UInt64", true},      {"MyInt32", "MyInt32", false},
    };
    for (const auto& c : cases)
    {
        NestedBytes b;
        b.Leaf(c.stored, "m_Value");
        TypeTree tree;
        ASSERT_TRUE(Read(tree, b.bytes, 9, false)) << c.stored;
        EXPECT_STREQ(tree.Root().GetType(), c.read);
        EXPECT_EQ((tree.Root().GetNode().m_Type & kCommonStringFlag) != 0, c.common) << c.stored;
    }
}

TEST(TypeTreeStoredForms, NestedFormRefusesTooManyChildrenAndTooDeepNesting)
{
    auto wide = [](uint32_t children) {
        NestedBytes b;
        b.Text("Wide").Text("Base").I32(-1).I32(0).I32(0).I32(1).I32(0).I32(int32_t(children));
        for (uint32_t i = 0; i < children; ++i)
            b.Leaf("int", "e");
        return b.bytes;
    };
    // deepest: nesting level of the innermost node (the root is level 0).
    auto deep = [](int deepest) {
        NestedBytes b;
        // Each record announces one child except the innermost. Levels count from 0, so deep(49)
        // makes 50 nodes and is the deepest chain accepted.
        for (int level = 0; level <= deepest; ++level)
            b.Text("Deep").Text("d").I32(-1).I32(0).I32(0).I32(1).I32(0).I32(level < deepest ? 1 : 0);
        return b.bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
        size_t nodes;
    };
    std::vector<uint8_t> negative = wide(0);
    const int32_t minusOne = -1;
    // With no children, the count is the last field written, so the final four bytes can be turned
    // into -1. Taken as unsigned, that would be over four billion children.
    std::memcpy(&negative[negative.size() - 4], &minusOne, 4);
    const Case cases[] = {
        {"5000 children", wide(5000), true, 5001},
        {"5001 children", wide(5001), false, 0},
        {"negative child count", negative, false, 0},
        {"49 levels", deep(49), true, 50},
        {"50 levels", deep(50), false, 0},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        TypeTree tree;
        EXPECT_EQ(Read(tree, c.bytes, 9, false), c.accepted) << c.what;
        if (c.accepted)
        {
            EXPECT_EQ(tree.GetNodeCount(), c.nodes) << c.what;
            EXPECT_EQ(capture.Text().find(kHeaderInvalid), std::string::npos) << c.what;
        }
        else
        {
            // A new tree has only its root, so a count of 1 shows that no nodes read before the
            // refusal were kept.
            EXPECT_EQ(tree.GetNodeCount(), 1u) << c.what;
            EXPECT_NE(capture.Text().find(kHeaderInvalid), std::string::npos) << c.what;
        }
    }
}

TEST(TypeTreeStoredForms, SwappedBlobReversesTheMultiByteFields)
{
    // One root node, big-endian, with an empty buffer.
    const std::vector<uint8_t> bytes = {
        0, 0, 0, 1,        0, 0, 0, 0,                  // node count 1, buffer size 0
        0x00, 0x02,        0x00, 0x01,                  // version 2, depth 0, is array 1
        0x80, 0, 0x03, 0x99, 0x80, 0, 0x00, 0x37,       // type common 921 "UInt64", name common 55 "Base"
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 7, 0, 0, 0x40, 0x01,
    };
    TypeTree tree;
    // Reads with swapping on. Depth and is array are single bytes and keep their places; the
    // 16-bit version and the 32-bit fields are reversed, so 00 00 03 99 with the flag on top
    // becomes offset 921.
    ASSERT_TRUE(Read(tree, bytes, 17, true));
    const TypeTreeNode& root = tree.Root().GetNode();
    EXPECT_EQ(root.m_Version, 2);
    EXPECT_EQ(root.m_Depth, 0);
    EXPECT_EQ(root.m_IsArray, 1);
    EXPECT_STREQ(tree.Root().GetType(), "UInt64");
    EXPECT_STREQ(tree.Root().GetName(), "Base");
    EXPECT_EQ(root.m_ByteSize, -1);
    EXPECT_EQ(root.m_Index, 7);
    EXPECT_EQ(root.m_MetaFlag, 0x4001u);
}

TEST(TypeTreeStoredForms, BlobFormRefusesCountsBeyondTheBlock)
{
    TypeTree tree;
    BuildTransformTree(tree);
    const std::vector<uint8_t> good = Write(tree, 17, false);
    // Every shorter block fails, silently: the file's open reports it.
    for (size_t length = 0; length < good.size(); ++length)
    {
        LogCapture capture;
        TypeTree read;
        EXPECT_FALSE(Read(read, std::vector<uint8_t>(good.begin(), good.begin() + length), 17, false)) << length;
        EXPECT_EQ(read.GetNodeCount(), 1u);
        EXPECT_EQ(capture.Text(), "") << length;
    }

    // 24 x 0x0AAAAAAB wraps to 8 in 32 bits: the check must not be fooled into taking 178 million
    // nodes from a few bytes.
    struct Case
    {
        uint32_t nodeCount;
        uint32_t bufferSize;
    };
    // The other sums wrap as well: in 32 bits the second case comes to 8 + 8 + 0xFFFFFFF8 = 8 with
    // its header, and one node with a buffer of 0xFFFFFFFF comes to 24 - 1 = 23. The sizes have to
    // be added in a wider type.
    const Case cases[] = {{0x0AAAAAABu, 0}, {0x0AAAAAABu, 0xFFFFFFF8u}, {1, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        // Only the two header counts change, node count at byte 0 and buffer size at byte 4; the
        // data behind them stays valid, so the refusal must come from the counts.
        std::memcpy(&bytes[0], &c.nodeCount, 4);
        std::memcpy(&bytes[4], &c.bufferSize, 4);
        TypeTree read;
        EXPECT_FALSE(Read(read, bytes, 17, false)) << c.nodeCount << " " << c.bufferSize;
        EXPECT_EQ(read.GetNodeCount(), 1u);
    }
}

TEST(TypeTreeStoredForms, BlobFormRefusesBrokenStructure)
{
    TypeTree tree;
    BuildTransformTree(tree);
    const std::vector<uint8_t> good = Write(tree, 15, false);
    // What remains after the 8-byte header and 15 nodes of 24 bytes (368 bytes in all) is the
    // string buffer, 63 bytes for this tree.
    const size_t bufferSize = good.size() - 8 - tree.GetNodeCount() * sizeof(TypeTreeNode);

    struct Case
    {
        const char* what;
        // Receives the buffer size as an argument because a lambda that captured it could not
        // convert to a function pointer. In the offsets below, 8 is the header and 24 a node;
        // within a node, depth is at byte 2, type at 4 and name at 8.
        void (*change)(std::vector<uint8_t>&, size_t bufferSize);
    };
    const Case cases[] = {
        {"no nodes", [](std::vector<uint8_t>& b, size_t) { std::memset(&b[0], 0, 4); }},
        {"root below depth 0", [](std::vector<uint8_t>& b, size_t) { b[8 + 2] = 1; }},
        {"second root", [](std::vector<uint8_t>& b, size_t) { b[8 + 24 + 2] = 0; }},
        {"depth jumps two levels", [](std::vector<uint8_t>& b, size_t) { b[8 + 24 * 2 + 2] = 3; }},
        {"name past the buffer",
         [](std::vector<uint8_t>& b, size_t size) {
             // The buffer's size is the first offset outside it, so this tests the exact limit
             // rather than some far larger value.
             const uint32_t v = uint32_t(size);
             std::memcpy(&b[8 + 24 + 8], &v, 4);
         }},
        {"type past the common block",
         [](std::vector<uint8_t>& b, size_t) {
             // The same limit for common references: the last byte of the block is at
             // kCommonStringsSize - 1, so this offset is one too far.
             const uint32_t v = kCommonStringFlag | uint32_t(kCommonStringsSize);
             std::memcpy(&b[8 + 24 + 4], &v, 4);
         }},
        {"text without its zero",
         [](std::vector<uint8_t>& b, size_t) {
             // The tag node refers to the text that ends here, so without the zero, reading it
             // would run past the end of the buffer.
             b.back() = 'X'; // the last text, "MyTag", loses its zero
         }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        c.change(bytes, bufferSize);
        LogCapture capture;
        TypeTree read;
        // Filled beforehand so that the comparison after the refusal shows the earlier content was
        // neither replaced nor cleared.
        BuildTransformTree(read);
        EXPECT_FALSE(Read(read, bytes, 15, false)) << c.what;
        ExpectSameTree(read, tree);
        EXPECT_NE(capture.Text().find("Invalid type tree"), std::string::npos) << c.what;
    }

    // The last text may lose its zero when nothing refers to it.
    TypeTree extra;
    BuildTransformTree(extra);
    std::vector<uint8_t> bytes = Write(extra, 15, false);
    // Adds a byte with no zero after it at the end of the buffer. No node refers to it, so the
    // check has to follow the references and not simply demand that the buffer end in a zero.
    bytes.push_back('Z');
    const uint32_t grown = uint32_t(bufferSize + 1);
    // The header must count the added byte too; otherwise the cursor would stop one byte short and
    // the check in Read would fail.
    std::memcpy(&bytes[4], &grown, 4);
    EXPECT_TRUE(Read(extra, bytes, 15, false));
}
} // namespace type_tree_tests
