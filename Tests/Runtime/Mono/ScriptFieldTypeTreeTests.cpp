/*
 * Builds type trees from script objects by running the same field transfer that reads and writes
 * them, then checks each node's type, size, flags and version. The helpers open a root node, let
 * TransferScriptFields add its children, and compare nodes by dotted path or whole subtrees as
 * text. One test also writes the fields and byte-swaps them along the tree, which ties the tree to
 * the real stream. Later tests cover the path through a class's kept fragment, a whole
 * MonoBehaviour, two threads racing to make one fragment, and the node builders called directly.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommandCache.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Mono/Serialization/ScriptFieldTypeTree.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/Runtime/Mono/ScriptFieldTestWrite.h"
#include "Tests/Runtime/Mono/StoredBytes.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace script_field_type_tree_tests
{
using namespace FieldTestGame;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// The script fields' nodes under a root of the script's class, as a script component gives them.
TypeTree BuildScriptTree(System::Object* object, MonoScriptCache* record = nullptr)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
    // The field nodes become children of whatever node is open, so the root has to be opened
    // before the fields are transferred and closed after them. That is why paths in the tests
    // start at a field name and leave out "Base".
    transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), record);
    transfer.EndTransfer();
    return tree;
}

// Uses EXPECT because the ASSERT macros need a function returning void. A missing path is recorded
// as a failure and an empty iterator comes back, so a caller that may go on without the node has
// to test it first.
TypeTreeIterator At(const TypeTree& tree, const char* path)
{
    const TypeTreeIterator node = tree.FindByPath(tree.Root(), path);
    EXPECT_TRUE(node) << path;
    return node;
}

// Counts direct children only: the loop goes from sibling to sibling and never descends, so a
// Vector3f inside counts as one and its floats not at all.
size_t CountChildren(const TypeTreeIterator& node)
{
    size_t count = 0;
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
        ++count;
    return count;
}

// A subtree as text, one node per line (type, name, size, array flag, version, flags), so that
// two fields' subtrees compare whole.
std::string Dump(const TypeTreeIterator& node, const char* name = nullptr)
{
    const TypeTreeNode& stored = node.GetNode();
    // The replacement name applies to the top node alone, since the recursion passes none. This
    // lets fields with different names compare equal while their inner names still have to match.
    // Flags are printed in decimal, so 0x800 appears as 2048.
    std::string text = std::string(node.GetType()) + " " + (name != nullptr ? name : node.GetName()) + " " +
                       std::to_string(stored.m_ByteSize) + " " + std::to_string(stored.m_IsArray) + " " +
                       std::to_string(stored.m_Version) + " " + std::to_string(stored.m_MetaFlag) + "\n";
    // Parents come before their children and siblings keep their stored order, so a reordered
    // field changes the text as well.
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.NextSibling())
        text += Dump(child);
    return text;
}

// Copies the bytes into the array type that SwapStoredData changes in place.
dynamic_array<uint8_t> ToArray(const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data;
    data.assign(bytes.data(), bytes.data() + bytes.size());
    return data;
}

// Returns void so that ASSERT_EQ can be used. A failed assertion leaves only this helper, and the
// calling test carries on.
void ReadFields(System::Object* object, const StoredBytes& bytes)
{
    MemoryCacheReader source(bytes.Bytes());
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, bytes.Size());
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), nullptr);
    // The reader has to stop exactly at the end: a field read too narrow, too wide or without its
    // padding leaves the position off the size.
    ASSERT_EQ(transfer.GetCachedReader().GetPosition(), bytes.Size());
}
} // namespace

TEST(ScriptFieldTypeTree, SmallValuesAreMarkedForAlignment)
{
    Ref<ByteThenInt> object = SR::New<ByteThenInt>();
    const TypeTree tree = BuildScriptTree(object.Get());
    // Three nodes are the root and the two fields; the padding after the byte gets no node of its
    // own.
    ASSERT_EQ(tree.GetNodeCount(), 3u);
    const TypeTreeNode& byte = At(tree, "m_Byte").GetNode();
    EXPECT_STREQ(At(tree, "m_Byte").GetType(), "UInt8");
    // The size stays 1 although the stream uses four bytes for the field. The padding is expressed
    // by the align flag alone, so code that walks the data has to add it from the flag.
    EXPECT_EQ(byte.m_ByteSize, 1);
    EXPECT_EQ(byte.m_MetaFlag, 0x800u | kAlignBytesFlag);
    const TypeTreeNode& integer = At(tree, "m_Int").GetNode();
    EXPECT_STREQ(At(tree, "m_Int").GetType(), "int");
    EXPECT_EQ(integer.m_ByteSize, 4);
    EXPECT_EQ(integer.m_MetaFlag, 0x800u);
    // The root has to tell that something below it is aligned. The mask leaves its other flag bits
    // out of the check.
    EXPECT_EQ(tree.Root().GetNode().m_MetaFlag & kAnyChildUsesAlignBytesFlag, kAnyChildUsesAlignBytesFlag);
}

TEST(ScriptFieldTypeTree, EveryFieldKindsNode)
{
    Ref<AllKinds> object = SR::New<AllKinds>();
    const TypeTree tree = BuildScriptTree(object.Get());
    struct Case
    {
        // Dotted path from the root, with "Array", "size" and "data" as ordinary steps for strings
        // and vectors.
        const char* path;
        const char* type;
        // Bytes of the node with its children, or -1 when the length depends on the data. A -1
        // spreads upwards: m_Style holds a string, so it is -1 too, while m_Bounds is 24 from two
        // vectors of 12 and a reference is 12 from an int and an SInt64.
        int32_t size;
        // The exact flag word. Two bits work together: 0x4000 on a node shows as 0x8000 on the
        // node above it. So m_String is 0x8800 over an Array of 0x4801, and m_Style.m_Name is
        // 0xC800 because it has both.
        uint32_t flags;
        int version;
    };
    const Case cases[] = {
        {"m_Bool", "UInt8", 1, 0x900 | 0x4000, 1},
        {"m_Char", "UInt16", 2, 0x2000800 | 0x4000, 1},
        {"m_SByte", "SInt8", 1, 0x4800, 1},
        {"m_Short", "SInt16", 2, 0x4800, 1},
        {"m_UInt", "unsigned int", 4, 0x800, 1},
        {"m_Long", "SInt64", 8, 0x800, 1},
        {"m_ULong", "UInt64", 8, 0x800, 1},
        {"m_Double", "double", 8, 0x800, 1},
        {"m_String", "string", -1, 0x8800, 1},
        {"m_String.Array", "Array", -1, 0x4801, 1},
        {"m_String.Array.size", "int", 4, 0x801, 1},
        {"m_String.Array.data", "char", 1, 0x801, 1},
        {"m_Vector3", "Vector3f", 12, 0x200800, 1},
        {"m_Vector3.z", "float", 4, 0x200800, 1},
        {"m_Vector2", "Vector2f", 8, 0x200800, 1},
        {"m_Vector4", "Vector4f", 16, 0x200800, 1},
        {"m_Rect", "Rectf", 16, 0x800, 2},
        {"m_Rect.height", "float", 4, 0x800, 1},
        {"m_Quaternion", "Quaternionf", 16, 0x200800, 1},
        {"m_Matrix", "Matrix4x4f", 64, 0x800, 1},
        {"m_Matrix.e23", "float", 4, 0x800, 1},
        {"m_Bounds", "AABB", 24, 0x800, 1},
        {"m_Bounds.m_Extent", "Vector3f", 12, 0x200800, 1},
        {"m_Color", "ColorRGBA", 16, 0x200800, 1},
        {"m_Color.a", "float", 4, 0x200801, 1},
        {"m_Color32", "ColorRGBA", 4, 0x800, 2},
        {"m_Color32.rgba", "unsigned int", 4, 0x801, 1},
        {"m_Mask", "BitField", 4, 0x800, 2},
        {"m_Mask.m_Bits", "unsigned int", 4, 0x400801, 1},
        {"m_IntMode", "int", 4, 0x800, 1},
        {"m_ByteMode", "UInt8", 1, 0x4800, 1},
        {"m_Curve", "AnimationCurve", -1, 0x800, 2},
        {"m_Curve.m_Curve", "vector", -1, 0x801, 1},
        {"m_Curve.m_Curve.Array.data", "Keyframe", 16, 0x801, 1},
        {"m_Curve.m_Curve.Array.data.outSlope", "float", 4, 0x801, 1},
        {"m_Curve.m_RotationOrder", "int", 4, 0x801, 1},
        {"m_Gradient", "GradientNEW", 66, 0x8800, 1},
        {"m_Gradient.key7", "ColorRGBA", 4, 0x801, 2},
        {"m_Gradient.m_NumAlphaKeys", "UInt8", 1, 0x4801, 1},
        {"m_Offsets", "RectOffset", 16, 0x800, 1},
        {"m_Offsets.m_Bottom", "int", 4, 0x800, 1},
        {"m_Style", "GUIStyle", -1, 0x8800, 1},
        {"m_Style.m_Name", "string", -1, 0xC800, 1},
        {"m_Style.m_OnFocused.m_Background", "PPtr<Texture2D>", 12, 0x800, 1},
        {"m_Style.m_OnFocused.m_Background.m_FileID", "int", 4, 0x801, 1},
        {"m_Style.m_Normal.m_TextColor", "ColorRGBA", 16, 0x200800, 1},
        {"m_Style.m_Font", "PPtr<Font>", 12, 0x800, 1},
        {"m_Style.m_RichText", "bool", 1, 0x4800, 1},
        {"m_Style.m_ContentOffset", "Vector2f", 8, 0x200800, 1},
        {"m_Style.m_StretchHeight", "bool", 1, 0x4800, 1},
        {"m_Target", "PPtr<$GameObject>", 12, 0x800, 1},
        {"m_Target.m_PathID", "SInt64", 8, 0x801, 1},
        {"m_Transform", "PPtr<$Transform>", 12, 0x800, 1},
        {"m_Inner", "Inner", 8, 0x800, 1},
        {"m_Inner.m_B", "float", 4, 0x800, 1},
        {"m_Payload", "Payload", 4, 0x800, 1},
        {"m_Last", "int", 4, 0x800, 1},
    };
    for (const Case& c : cases)
    {
        // All rows share the same assertion lines, so the path in the trace is what tells which
        // row failed.
        SCOPED_TRACE(c.path);
        const TypeTreeIterator node = At(tree, c.path);
        // At has already recorded the failure; going on to the next row avoids using an empty
        // iterator and still checks the rest of the table.
        if (!node)
            continue;
        EXPECT_STREQ(node.GetType(), c.type);
        EXPECT_EQ(node.GetNode().m_ByteSize, c.size);
        EXPECT_EQ(node.GetNode().m_MetaFlag, c.flags);
        EXPECT_EQ(node.GetNode().m_Version, c.version);
    }
    EXPECT_EQ(At(tree, "m_String.Array").GetNode().m_IsArray, 1);
    EXPECT_EQ(CountChildren(At(tree, "m_Gradient")), 26u);
    // Sixteen floats of 4 bytes each make up the 64 bytes listed for m_Matrix above.
    EXPECT_EQ(CountChildren(At(tree, "m_Matrix")), 16u);
    EXPECT_EQ(CountChildren(At(tree, "m_Style")), 26u);
    // A field that is not stored must have no node. FindByPath is called directly here because At
    // would count the missing path as a failure. The listed size of 4 for m_Payload agrees with
    // this.
    EXPECT_FALSE(tree.FindByPath(tree.Root(), "m_Payload.m_Untouched"));
}

TEST(ScriptFieldTypeTree, TheTreeDescribesTheBinaryWriteByteForByte)
{
    // Swapped along the tree, the written fields give the big-endian fixture exactly: every width,
    // count and pad of the tree matches the stream.
    GameObject& target = CreateGameObject("Target", nullptr);
    Ref<AllKinds> object = SR::New<AllKinds>();
    // Fills the object with known values first, so that strings, curves and styles have real
    // content and the swap has to follow their counts.
    ReadFields(object.Get(), AllKindsBytes(0, 0));
    const TypeTree tree = BuildScriptTree(object.Get());
    dynamic_array<uint8_t> data = ToArray(WriteScriptFields(object.Get()));
    // Swaps in place, guided only by the tree. A wrong width or a forgotten pad would shift
    // everything behind it, and nothing after a failed swap is worth comparing, hence ASSERT.
    ASSERT_TRUE(SwapStoredData(tree, data));
    const StoredBytes bigEndian = AllKindsBytes(0, 0, true);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()),
              std::vector<uint8_t>(bigEndian.Bytes().begin(), bigEndian.Bytes().end()));
    DestroyObjectHighLevel(&target);

    // Arrays and lists with elements: the one "data" node describes each of them.
    Ref<AllArrays> arrays = SR::New<AllArrays>();
    // Three bytes and one short are lengths that do not fill a multiple of four, so the padding
    // after the elements is exercised: the bytes need one pad byte and the short needs two.
    arrays->m_Bytes = Array<uint8_t>::New(3);
    arrays->m_Shorts = Array<int16_t>::New(1);
    arrays->m_Strings = Array<Ref<System::String>>::New(2);
    arrays->m_Inners = Array<Inner>::New(2);
    arrays->m_Payloads = Array<Ref<Payload>>::New(1);
    arrays->m_Curves = Array<Ref<FieldTestEngine::AnimationCurve>>::New(1);
    arrays->m_IntList = List<int32_t>::New();
    arrays->m_IntList->Add(5);
    const TypeTree arrayTree = BuildScriptTree(arrays.Get());
    dynamic_array<uint8_t> arrayData = ToArray(WriteScriptFields(arrays.Get()));
    // There is no big-endian fixture for the arrays, so this checks that the swap succeeds along
    // the tree and does not compare the swapped bytes.
    EXPECT_TRUE(SwapStoredData(arrayTree, arrayData));
}

TEST(ScriptFieldTypeTree, ArraysAndListsOfEveryElementKind)
{
    // Every array and list is still null in a new object. The element nodes come from the field's
    // type, not from elements, so they have to be there all the same.
    Ref<AllArrays> object = SR::New<AllArrays>();
    const TypeTree tree = BuildScriptTree(object.Get());
    // The columns are type, name, size, array flag, version and flags. Only the "Array" line has a
    // 1 in the fourth column, and both it and the vector are -1 because the element count is not
    // fixed.
    EXPECT_EQ(Dump(At(tree, "m_Ints")), "vector m_Ints -1 0 1 2048\n"
                                        "Array Array -1 1 1 2048\n"
                                        "int size 4 0 1 2048\n"
                                        "int data 4 0 1 2048\n");
    // A list is stored as the array of its items.
    EXPECT_EQ(Dump(At(tree, "m_IntList"), "m_Ints"), Dump(At(tree, "m_Ints")));
    // The second argument renames only the list's top node, which is the one line where the two
    // subtrees may differ.
    EXPECT_EQ(Dump(At(tree, "m_Vector3List"), "m_Vector3s"), Dump(At(tree, "m_Vector3s")));

    // Alignment moves from the element to the array. A single m_Bool is 0x4900, but as an element
    // it is 0x900, and the field node m_Bools carries the padding with 0xC900. If elements kept
    // the bit, each bool would take four bytes.
    struct Case
    {
        const char* path;
        uint32_t flags;
    };
    // Bytes are packed and padded inside and after; 1- and 2-byte elements after the field.
    const Case cases[] = {
        {"m_Bytes", 0x4800 | 0x8000},       {"m_Bytes.Array", 0x4800},
        {"m_Bools", 0xC900},                {"m_Bools.Array.data", 0x900},
        {"m_SBytes", 0x4800},               {"m_SBytes.Array", 0x800},
        {"m_Shorts", 0x4800},               {"m_Chars", 0x2004800},
        {"m_Chars.Array.data", 0x2000800},  {"m_Strings", 0x8800},
        {"m_Strings.Array.data", 0x8800},   {"m_Strings.Array.data.Array", 0x4801},
        {"m_Doubles", 0x800},               {"m_Masks.Array.data.m_Bits", 0x400801},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // An absent node was already reported by At, so the row is skipped without being used.
        if (const TypeTreeIterator node = At(tree, c.path))
        {
            EXPECT_EQ(node.GetNode().m_MetaFlag, c.flags);
        }
    }
    EXPECT_STREQ(At(tree, "m_Targets.Array.data").GetType(), "PPtr<$GameObject>");
    EXPECT_STREQ(At(tree, "m_Gradients.Array.data").GetType(), "GradientNEW");

    // Arrays of a nested class take the element class's name, and one "Generic Mono" element.
    EXPECT_EQ(Dump(At(tree, "m_Inners")), "Inner m_Inners -1 0 1 2048\n"
                                          "Array Array -1 1 1 2048\n"
                                          "int size 4 0 1 2048\n"
                                          "Generic Mono data 8 0 1 2048\n"
                                          "int m_A 4 0 1 2048\n"
                                          "float m_B 4 0 1 2048\n");
    // The list follows the same rule as the array: the class name sits on the outer node and the
    // element is "Generic Mono". This differs from a single field such as m_Inner, whose own node
    // is typed "Inner".
    EXPECT_STREQ(At(tree, "m_PayloadList").GetType(), "Payload");
    EXPECT_STREQ(At(tree, "m_PayloadList.Array.data").GetType(), "Generic Mono");
    EXPECT_TRUE(tree.FindByPath(tree.Root(), "m_PayloadList.Array.data.m_Value"));
}

TEST(ScriptFieldTypeTree, OnlyNullNestedObjectsAreFilledAndNoCallbackRuns)
{
    // The event log is shared by the tests, so entries left by an earlier one would make the check
    // at the end fail.
    CallbackEvents().clear();
    Ref<AllKinds> kinds = SR::New<AllKinds>();
    ASSERT_TRUE(kinds->m_Payload.IsNull());
    BuildScriptTree(kinds.Get());
    // Building a tree has a side effect on the object: a null nested object of a script class is
    // created so its fields can be visited. Null strings, curves and styles are described without
    // being filled.
    EXPECT_FALSE(kinds->m_Payload.IsNull());
    EXPECT_TRUE(kinds->m_String.IsNull());
    EXPECT_TRUE(kinds->m_Curve.IsNull());
    EXPECT_TRUE(kinds->m_Style.IsNull());

    Ref<AllArrays> arrays = SR::New<AllArrays>();
    BuildScriptTree(arrays.Get());
    // Null arrays stay null even when the element is a nested class, as with m_Payloads: the
    // single "data" node needs no array to exist.
    EXPECT_TRUE(arrays->m_Ints.IsNull());
    EXPECT_TRUE(arrays->m_IntList.IsNull());
    EXPECT_TRUE(arrays->m_Payloads.IsNull());

    // A receiver and its nested receiver: the same nodes as without callbacks, and none called.
    Ref<Receiver> receiver = SR::New<Receiver>();
    const TypeTree tree = BuildScriptTree(receiver.Get());
    // The four are the root, the nested receiver, its one value and the outer receiver's own
    // field.
    EXPECT_EQ(tree.GetNodeCount(), 4u);
    EXPECT_TRUE(CallbackEvents().empty());
}

TEST(ScriptFieldTypeTree, AReferenceNamesItsClassWhateverTheNamesLength)
{
    Ref<LongNameHolder> holder = SR::New<LongNameHolder>();
    const TypeTree tree = BuildScriptTree(holder.Get());
    const std::string name = ScriptingClassGetName(LongNamedAsset::StaticClass());
    // Guards the test itself: with a short class name the comparison below would pass without
    // showing that a long one survives uncut.
    ASSERT_GT(name.size(), 120u);
    EXPECT_EQ(std::string(At(tree, "m_Asset").GetType()), "PPtr<$" + name + ">");
}

TEST(ScriptFieldTypeTree, TheClassesKeptNodesGiveTheSameTreeAsTheList)
{
    // With the class's record the nodes come from the class's kept fragment; without one the list
    // runs command by command. Both give the same nodes, indices included, and both fill null
    // nested objects.
    for (RuntimeClass* klass : {AllKinds::StaticClass(), AllArrays::StaticClass(), Receiver::StaticClass()})
    {
        SCOPED_TRACE(ScriptingClassGetName(klass));
        MonoScript* script = CreateMonoScriptForClass(klass);
        ASSERT_NE(script, nullptr);
        MonoScriptCache* record = script->GetScriptCache();
        ASSERT_NE(record, nullptr);
        // Two separate objects, one for each path, so that nested objects filled by one build
        // cannot hide a missing fill in the other.
        ManagedObject* listed = NewConstructedScriptObject(klass);
        ManagedObject* kept = NewConstructedScriptObject(klass);
        const TypeTree temporary = BuildScriptTree(reinterpret_cast<System::Object*>(listed));
        // Twice: the second build appends the fragment the first one made.
        BuildScriptTree(reinterpret_cast<System::Object*>(kept), record);
        const TypeTree cached = BuildScriptTree(reinterpret_cast<System::Object*>(kept), record);
        EXPECT_EQ(Dump(temporary.Root()), Dump(cached.Root()));
        // Has to hold before the loop, which uses one index for both node arrays. The loop is
        // needed because Dump does not print m_Index.
        ASSERT_EQ(temporary.GetNodeCount(), cached.GetNodeCount());
        for (size_t i = 0; i < temporary.GetNodeCount(); ++i)
            EXPECT_EQ(temporary.GetNodes()[i].m_Index, cached.GetNodes()[i].m_Index);
        // The cast to AllKinds is valid only for this class; the other two have different layouts.
        if (klass == AllKinds::StaticClass())
        {
            EXPECT_FALSE(reinterpret_cast<AllKinds*>(kept)->m_Payload.IsNull());
            EXPECT_TRUE(reinterpret_cast<AllKinds*>(kept)->m_String.IsNull());
        }
        // The record was borrowed from the script and is not released here, unlike one obtained
        // from AcquireScriptCache.
        DestroySingleObject(script);
    }
}

TEST(ScriptFieldTypeTree, AScriptComponentsTreeHoldsItsOwnFieldsFirst)
{
    MonoScript* script = CreateMonoScriptForClass(ByteThenInt::StaticClass());
    ASSERT_NE(script, nullptr);
    auto* behaviour =
        static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetScript(script->GetInstanceID());
    // The tree can hold the script's fields only once the component has an instance of the class,
    // so a failure here explains missing names below.
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
    // No root is opened here: the component's own transfer adds "Base", and opening another would
    // put the whole tree one level too deep.
    behaviour->TransferGenerateTypeTree(transfer);
    EXPECT_STREQ(tree.Root().GetName(), "Base");
    EXPECT_STREQ(tree.Root().GetType(), "MonoBehaviour");
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.NextSibling())
        names.push_back(child.GetName());
    // Makes the index arithmetic below valid: size() is unsigned, so size() - 4 would wrap to a
    // huge index for a shorter list.
    ASSERT_GE(names.size(), 4u);
    // Only the last four names are fixed, counted from the end, so fields the component stores
    // before m_Script do not matter to this test.
    EXPECT_EQ(names[names.size() - 4], "m_Script");
    EXPECT_EQ(names[names.size() - 3], "m_Name");
    EXPECT_EQ(names[names.size() - 2], "m_Byte");
    EXPECT_EQ(names.back(), "m_Int");
    // The component goes first because it still refers to the script.
    DestroySingleObject(behaviour);
    DestroySingleObject(script);
}

TEST(ScriptFieldTypeTree, TwoThreadsDescribingTheFirstObjectsOfAClassKeepOneFragment)
{
    MonoScriptCache* record = AcquireScriptCache(LongNameHolder::StaticClass(), false, nullptr);
    // The race exists only while the record has no command cache. If one were already installed,
    // both threads would just read it and the test would prove nothing.
    ASSERT_EQ(record->fieldCommandCache.load(), nullptr);
    std::atomic<int> ready{0};
    std::string dumps[2];
    auto describe = [&](int index) {
        // A thread has to be attached to the script domain before it creates managed objects, and
        // it detaches when its work is done.
        ScriptingThread* thread = ScriptingThreadAttach(ScriptingGetDomain());
        Ref<LongNameHolder> object = SR::New<LongNameHolder>();
        // The two threads wait for each other here, after the slower attaching and object
        // creation, so both builds start as close together as possible.
        ready.fetch_add(1);
        while (ready.load() < 2)
        {
        }
        // Each thread writes only its own slot, so the strings need no lock; they are read after
        // both joins.
        dumps[index] = Dump(BuildScriptTree(object.Get(), record).Root());
        ScriptingThreadDetach(thread);
    };
    std::thread first(describe, 0);
    std::thread second(describe, 1);
    first.join();
    second.join();

    EXPECT_EQ(dumps[0], dumps[1]);
    // Whichever thread came first, the record ends up with one cache that holds a finished
    // fragment, and both threads must have produced the same tree.
    ScriptFieldCommandCache* installed = record->fieldCommandCache.load();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(installed->typeTreeFragment.load(), nullptr);
    // Balances AcquireScriptCache above. The installed pointer belongs to the record and must not
    // be used after this.
    record->Release();
}

TEST(ScriptFieldTypeTreeBuilders, ArrayReferenceAndListOfReferences)
{
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions);
    transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    // TransferScriptArrayTypeTree adds only the Array node with its size and data, so the caller
    // opens and closes the vector around it. The two reference builders below add their outer node
    // themselves.
    transfer.BeginTransfer("numbers", "vector", nullptr, kNoTransferFlags);
    TransferScriptArrayTypeTree({"numbers", "int", 0}, transfer);
    transfer.EndTransfer();
    TransferScriptPPtrTypeTree({"target", "Bridge", 0x10}, transfer);
    TransferScriptPPtrVectorTypeTree({"targets", "Deck", 0x4000}, transfer);
    transfer.EndTransfer();
    // This Dump takes a whole tree, indents by depth, prints flags in hex and marks arrays with
    // "[]". The given flags reach every node below, and the two parts of a reference add 1: 0x10
    // on "target" becomes 0x11 on m_FileID, and 0x4000 on "targets" becomes 0x4001.
    EXPECT_EQ(Dump(tree, "meta array"), "MonoBehaviour Base 0x0\n"
                                        "  vector numbers 0x0\n"
                                        "    Array Array 0x0 []\n"
                                        "      int size 0x0\n"
                                        "      int data 0x0\n"
                                        "  PPtr<$Bridge> target 0x10\n"
                                        "    int m_FileID 0x11\n"
                                        "    SInt64 m_PathID 0x11\n"
                                        "  vector targets 0x4000\n"
                                        "    Array Array 0x4000 []\n"
                                        "      int size 0x4000\n"
                                        "      PPtr<$Deck> data 0x4000\n"
                                        "        int m_FileID 0x4001\n"
                                        "        SInt64 m_PathID 0x4001\n");
}
} // namespace script_field_type_tree_tests
