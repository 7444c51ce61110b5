/*
 * Reads script fields from data whose stored layout differs from the class's present fields and
 * checks what each field ends up holding. A test lists the stored nodes, turns them into a type
 * tree, writes the matching bytes by hand and passes both to ConvertFields, which runs a
 * TypeTreeConvertingRead over a script object. The tree is the reader's only guide to the bytes,
 * so a layout and its data have to be changed together. Conversions and one global rename are
 * registered by a gtest environment before the first test runs. The last test sets reads that go
 * through a script cache record against reads without one.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/ConversionFunctions.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace script_field_converting_read_tests
{
using namespace FieldTestGame;
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Runs once, before the first test. The int to float pair stands for the whole set of primitive
// conversions: if it is found, the set counts as registered and is not registered a second time.
class ConvertingEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        StartScriptFieldTestRuntime();
        // What the persistent manager registers when it starts.
        if (FindConversion("int", "float") == nullptr)
            RegisterPrimitiveConversions();
        // Lets m_CustomStyles of GUISkin be filled from data stored as customStyles. The end of
        // BoolStringVectorAndRenamedFields depends on it.
        RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    }
};
// Registration happens while this variable is initialised, so before the tests run. Googletest
// takes ownership of the environment, which is why nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ConvertingEnvironment);

// One stored node, in pre-order with its depth below the root "Base".
struct Node
{
    // Starts at 1 for a field of the root, and may be at most one more than the depth of the node
    // before it.
    int depth;
    const char* type;
    const char* name;
    // -1 where the size depends on the content, as in the strings, vectors and curves below.
    int32_t byteSize;
    // Set on the node whose two children are the count and one element, which describes all the
    // elements.
    bool isArray = false;
    int16_t version = 1;
    // The tests set only kAlignBytesFlag, on values whose data is padded to four bytes.
    uint32_t metaFlags = 0;
};

// Works in one pass with path as the stack of open ancestors: path[0] is the root and path[d] the
// latest node at depth d. A node at depth 2 cuts the stack to two entries and becomes a child of
// the second. Depth 0 is not allowed, as it would leave the stack empty when its last entry is
// taken.
TypeTree TreeOf(const std::vector<Node>& nodes)
{
    TypeTree tree;
    tree.SetType(tree.Root(), "MonoBehaviour");
    tree.SetName(tree.Root(), "Base");
    tree.EditNode(tree.Root()).m_ByteSize = -1;
    std::vector<TypeTreeIterator> path{tree.Root()};
    for (const Node& node : nodes)
    {
        // Closes what earlier nodes left open. After depths 1, 2, 2 the stack holds three entries,
        // and a node at depth 1 cuts it back to the root alone.
        path.resize(size_t(node.depth));
        TypeTreeIterator it = tree.AddChild(path.back());
        tree.SetType(it, node.type);
        tree.SetName(it, node.name);
        TypeTreeNode& edit = tree.EditNode(it);
        edit.m_ByteSize = node.byteSize;
        edit.m_IsArray = node.isArray ? 1 : 0;
        edit.m_Version = node.version;
        edit.m_MetaFlag = node.metaFlags;
        path.push_back(it);
    }
    return tree;
}

// Lets a test write its layout as a braced list in the call. Layouts that are put together in
// steps go to TreeOf directly.
TypeTree StoredTree(std::initializer_list<Node> nodes)
{
    return TreeOf(std::vector<Node>(nodes));
}

// Little-endian stored values, back to back as the tree above lays them out.
class Data
{
public:
    // Copies the value's memory as it is, so T has to be trivially copyable and decides the width:
    // Put(int32_t(1)) adds four bytes and Put(uint8_t(1)) one. Callers cast for that reason.
    template <class T>
    Data& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (uint8_t byte : raw)
            m_Bytes.push_back(byte);
        return *this;
    }
    // Writes the length as an int32 and then the characters without a terminator: "abc" gives 03
    // 00 00 00 61 62 63. No padding follows, which agrees with StringNodes, whose nodes carry no
    // align flag.
    Data& Text(const char* text)
    {
        Put(int32_t(std::strlen(text)));
        for (const char* c = text; *c != '\0'; ++c)
            m_Bytes.push_back(uint8_t(*c));
        return *this;
    }
    // Pads by the size of the whole buffer and not of the last value. A buffer of 5 bytes gets
    // three zeros, one of 8 gets none.
    Data& Pad4()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const dynamic_array<uint8_t>& Bytes() const { return m_Bytes; }

private:
    dynamic_array<uint8_t> m_Bytes;
};

// The read the persistent manager makes of a behaviour whose stored layout differs: the root's
// expected type name is the script class's name.
void ConvertFields(System::Object* object, const TypeTree& tree, const Data& data, MonoScriptCache* record = nullptr,
                   const FieldRenames* renames = nullptr)
{
    MemoryCacheReader source(data.Bytes());
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(source, 0, data.Bytes().size(), tree.Root());
    // Null unless the caller brings renames of its own; the globally registered ones need nothing
    // here.
    read.SetPerReadRenames(renames);
    RuntimeClass* klass = ScriptingObjectGetClass(object);
    ConversionFunction conversion;
    // The tree's root is a "MonoBehaviour" while the expected type is the script class's name, so
    // the flag is needed for the two to match. The conversion is an output that the call asks for
    // and that is not used afterwards.
    read.BeginTransfer("Base", ScriptingClassGetName(klass), &conversion, kAcceptAnyTypeNameMetaFlag);
    // Has to run between BeginTransfer and EndTransfer, because the fields are looked up among the
    // children of the root that is open at that time.
    TransferScriptFields(read, object, klass, record);
    read.EndTransfer();
}

// The cast is not checked, so T must be the native class behind the wrapper. The tests assert
// first that the wrapper is not null.
template <class T>
T* NativeOf(const Ref<System::Object>& wrapper)
{
    return static_cast<T*>(GetScriptWrapperNativeValue(wrapper.GetObject()));
}

// Gives exactly four nodes: the string, its array, the count and the character. The data writer in
// the last test counts on that number when it skips the three after the first.
std::vector<Node> StringNodes(int depth, const char* name, const char* type = "string")
{
    return {{depth, type, name, -1},
            {depth + 1, "Array", "Array", -1, true},
            {depth + 2, "int", "size", 4},
            {depth + 2, "char", "data", 1}};
}

} // namespace

// Each case stores m_Int as another type with a plain int for m_Last behind it. If m_Last comes
// out as 11, the reader has moved on by exactly the stored width, whether the value was converted
// or not.
TEST(ScriptFieldConvertingRead, IntFieldConvertsFromWiderAndNarrowerIntegersOnly)
{
    struct Case
    {
        const char* storedType;
        int32_t byteSize;
        // The value's bit pattern, of which the lowest byteSize bytes are written.
        uint64_t stored;
        int32_t expected;
    };
    // A wider value keeps its low 32 bits, so 2^40 + 77 becomes 77. A narrower signed one is
    // sign-extended: -300 is stored as FED4 and has to come back as -300. UInt64 converts to int
    // but SInt64 does not, although its 5 would fit.
    const Case cases[] = {
        {"UInt8", 1, 200, 200},
        {"SInt16", 2, uint16_t(-300), -300},
        {"bool", 1, 1, 1},
        {"UInt64", 8, (uint64_t(1) << 40) | 77, 77},
        {"int", 4, uint32_t(-9), -9},
        // No conversion: the field keeps its value.
        {"float", 4, 0x40600000, 42},
        {"SInt64", 8, 5, 42},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedType);
        Ref<AllKinds> object = SR::New<AllKinds>();
        // No case stores 42 for m_Int or 3 for m_Last, so a field that was left alone can be told
        // from one that was written.
        object->m_Int = 42;
        object->m_Last = 3;
        Data data;
        // Lowest byte first: -300 as SInt16 gives D4 and then FE.
        for (int32_t i = 0; i < c.byteSize; ++i)
            data.Put(uint8_t(c.stored >> (8 * i)));
        data.Put(int32_t(11));
        ConvertFields(object.Get(), StoredTree({{1, c.storedType, "m_Int", c.byteSize}, {1, "int", "m_Last", 4}}), data);
        EXPECT_EQ(object->m_Int, c.expected);
        EXPECT_EQ(object->m_Last, 11);
    }
}

// One read shows three outcomes of a mismatch: a value that is converted, one that is reset to an
// empty value and one that keeps what the object had.
TEST(ScriptFieldConvertingRead, BoolStringVectorAndRenamedFields)
{
    Ref<AllKinds> object = SR::New<AllKinds>();
    object->m_Bool = true;
    object->m_String = System::String::New("before");
    object->m_Vector3 = {9, 9, 9};
    object->m_Vector4 = {1, 2, 3, 4};
    object->m_Last = 5;
    // Stored in another order, a bool as "int" 256, a string as "int", the vector 3 as a "Vector4f"
    // and the vector 4 as a "Vector3f"; m_Last under a name no rename knows.
    const TypeTree tree = StoredTree({
        {1, "int", "m_String", 4},
        {1, "Vector3f", "m_Vector4", 12},
        {2, "float", "x", 4},
        {2, "float", "y", 4},
        {2, "float", "z", 4},
        {1, "Vector4f", "m_Vector3", 16},
        {2, "float", "x", 4},
        {2, "float", "y", 4},
        {2, "float", "z", 4},
        {2, "float", "w", 4},
        {1, "int", "m_Bool", 4},
        {1, "int", "m_LastOfAll", 4},
    });
    Data data;
    // In the tree's order: 7 for m_String, 10 to 30 for m_Vector4 and 1 to 4 for m_Vector3. The
    // last of these is a w, for which a vector of three has no member, and it must be stepped
    // over.
    data.Put(int32_t(7)).Put(10.0f).Put(20.0f).Put(30.0f).Put(1.0f).Put(2.0f).Put(3.0f).Put(4.0f);
    data.Put(int32_t(256)).Put(int32_t(99));
    ConvertFields(object.Get(), tree, data);

    // 256 is not zero, but its lowest byte is, and the result follows that byte.
    EXPECT_FALSE(object->m_Bool);
    ASSERT_FALSE(object->m_String.IsNull());
    // An int does not become a string. The field loses "before" and holds an empty string, not
    // null.
    EXPECT_EQ(object->m_String->ToUTF8(), "");
    EXPECT_EQ(object->m_Vector3.x, 1);
    EXPECT_EQ(object->m_Vector3.z, 3);
    EXPECT_EQ(object->m_Vector4.x, 10);
    EXPECT_EQ(object->m_Vector4.z, 30);
    // The stored Vector3f has no w, so this is the 4 which the object held before the read.
    EXPECT_EQ(object->m_Vector4.w, 4);
    EXPECT_EQ(object->m_Last, 5);

    // A former name registered under the script class's name finds the stored field.
    Ref<GUISkin> skin = SR::New<GUISkin>();
    Data skinData;
    skinData.Put(int32_t(17));
    ConvertFields(skin.Get(), StoredTree({{1, "int", "customStyles", 4}}), skinData);
    EXPECT_EQ(skin->m_CustomStyles, 17);
}

// Stored structures may lack children that the native type has. The curve here comes without a
// rotation order and the style with only a name and a font size; the rest must show the defaults
// of the native type.
TEST(ScriptFieldConvertingRead, StructuredKindsTakeDefaultsForAbsentChildren)
{
    Ref<AllKinds> object = SR::New<AllKinds>();
    // Collected in steps because the nodes from StringNodes have to stand between the style and
    // its font size. The position in the list decides both a node's parent and where its value
    // lies in the data.
    std::vector<Node> nodes = {
        {1, "BitField", "m_Mask", 4, false, 1},
        {2, "unsigned int", "m_Bits", 4},
        {1, "AnimationCurve", "m_Curve", -1, false, 2},
        {2, "vector", "m_Curve", -1},
        {3, "Array", "Array", -1, true},
        {4, "int", "size", 4},
        {4, "Keyframe", "data", 16},
        {5, "float", "time", 4},
        {5, "float", "value", 4},
        {5, "float", "inSlope", 4},
        {5, "float", "outSlope", 4},
        {2, "int", "m_PreInfinity", 4},
        {2, "int", "m_PostInfinity", 4},
        {1, "GUIStyle", "m_Style", -1},
    };
    for (const Node& node : StringNodes(2, "m_Name"))
        nodes.push_back(node);
    nodes.push_back({2, "int", "m_FontSize", 4});
    nodes.push_back({1, "PPtr<$GameObject>", "m_Target", 12});
    nodes.push_back({2, "int", "m_FileID", 4});
    nodes.push_back({2, "SInt64", "m_PathID", 8});
    nodes.push_back({1, "PPtr<$Transform>", "m_Transform", 12});
    nodes.push_back({2, "int", "m_FileID", 4});
    nodes.push_back({2, "SInt64", "m_PathID", 8});

    GameObject& target = CreateGameObject("Referenced", nullptr);
    const InstanceID targetID = target.GetInstanceID();
    Data data;
    data.Put(uint32_t(0x20));
    // The count, one key with time 0.5, value 2 and two flat slopes, and then the modes before and
    // after the keys.
    data.Put(int32_t(1)).Put(0.5f).Put(2.0f).Put(0.0f).Put(0.0f).Put(int32_t(1)).Put(int32_t(0));
    // With no padding after the three characters, the font size starts at offset 39. The reader
    // must not align unless the tree says so.
    data.Text("box").Put(int32_t(14));
    // The read runs without the serialized-file option, so the file id member carries the instance
    // id itself and the path id stays 0.
    data.Put(int32_t(targetID)).Put(int64_t(0));
    // A game object where the field holds a transform: the field's class could not hold it.
    data.Put(int32_t(targetID)).Put(int64_t(0));
    ConvertFields(object.Get(), TreeOf(nodes), data);

    // The node is a BitField of version 1. For that version the upper sixteen bits are expected to
    // come back set, which turns 0x20 into 0xFFFF0020.
    EXPECT_EQ(object->m_Mask.m_Mask, 0xFFFF0020u);
    ASSERT_FALSE(object->m_Curve.IsNull());
    const AnimationCurve& curve = *NativeOf<AnimationCurve>(object->m_Curve);
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).value, 2);
    EXPECT_EQ(curve.GetPreInfinity(), 1);
    EXPECT_EQ(curve.GetPostInfinity(), 0);
    // Not in the stored curve, so 4 is the default, as in the curve without any data further down.
    EXPECT_EQ(curve.GetRotationOrder(), 4);
    ASSERT_FALSE(object->m_Style.IsNull());
    const GUIStyle& style = *NativeOf<GUIStyle>(object->m_Style);
    EXPECT_EQ(style.m_Name, "box");
    EXPECT_EQ(style.m_FontSize, 14);
    // Neither this flag nor the next is stored; both come from the style's defaults.
    EXPECT_TRUE(style.m_RichText);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_EQ(object->m_Style->m_AfterDeserializeCalls, 1);
    EXPECT_EQ(object->m_Target.GetObject(), ObjectToScriptingObject(&target));
    EXPECT_TRUE(object->m_Transform.IsNull());
    // Absent: left null.
    EXPECT_TRUE(object->m_Gradient.IsNull());
    EXPECT_TRUE(object->m_Offsets.IsNull());

    // A curve found under a stored float keeps no keys, the default modes and no style callback
    // runs on a style that is absent.
    Ref<AllKinds> second = SR::New<AllKinds>();
    Data floatData;
    floatData.Put(1.5f);
    ConvertFields(second.Get(), StoredTree({{1, "float", "m_Curve", 4}}), floatData);
    ASSERT_FALSE(second->m_Curve.IsNull());
    EXPECT_EQ(NativeOf<AnimationCurve>(second->m_Curve)->GetKeyCount(), 0);
    // Without stored modes a curve has 2 here, unlike the 1 that was read for the first object.
    EXPECT_EQ(NativeOf<AnimationCurve>(second->m_Curve)->GetPreInfinity(), 2);
    EXPECT_EQ(NativeOf<AnimationCurve>(second->m_Curve)->GetRotationOrder(), 4);
    EXPECT_TRUE(second->m_Style.IsNull());
}

TEST(ScriptFieldConvertingRead, ArraysAndListsTakeTheStoredCount)
{
    const RuntimeClass* klass = AllLists::StaticClass();
    // One record serves both passes of the loop, so the second read can use what the first one
    // cached. Release gives the reference back after the last read.
    MonoScriptCache* record = AcquireScriptCache(const_cast<RuntimeClass*>(klass), false, nullptr);
    // The argument is ignored: the layout is the same for any count, which stands only in the
    // data.
    auto floatsTree = [](int) {
        return StoredTree({
            {1, "vector", "m_Floats", -1},
            {2, "Array", "Array", -1, true},
            {3, "int", "size", 4},
            {3, "float", "data", 4},
        });
    };
    auto floatsData = [](int count) {
        Data data;
        data.Put(int32_t(count));
        for (int i = 0; i < count; ++i)
            data.Put(float(i) + 0.5f);
        return data;
    };
    // The list starts with three elements, so a stored 5 changes its size and a stored 3 does not.
    for (int stored : {5, 3})
    {
        SCOPED_TRACE(stored);
        Ref<AllLists> object = SR::New<AllLists>();
        object->m_Floats = SR::New<List<float>>();
        for (int i = 0; i < 3; ++i)
            object->m_Floats->Add(9.0f);
        // Kept only to compare addresses after the read.
        const void* items = object->m_Floats->_items.Get();
        ConvertFields(object.Get(), floatsTree(stored), floatsData(stored), record);
        ASSERT_EQ(object->m_Floats->Count(), stored);
        EXPECT_EQ((*object->m_Floats)[stored - 1], float(stored - 1) + 0.5f);
        // With the same count the items array is filled in place; with another count it is
        // replaced.
        EXPECT_EQ(object->m_Floats->_items.Get() == items, stored == 3);
        // Absent from the data: a null list stays null.
        EXPECT_TRUE(object->m_Ints.IsNull());
    }
    record->Release();

    // Ints stored as floats: no conversion, zeros of the stored count. Floats stored as ints are
    // converted one by one.
    Ref<AllArrays> arrays = SR::New<AllArrays>();
    Data data;
    // The two floats that cannot become ints must still be stepped over. Otherwise the count of
    // m_Floats would be taken from the wrong bytes.
    data.Put(int32_t(2)).Put(1.5f).Put(2.5f).Put(int32_t(2)).Put(int32_t(-4)).Put(int32_t(6));
    ConvertFields(arrays.Get(), StoredTree({
                                    {1, "vector", "m_Ints", -1},
                                    {2, "Array", "Array", -1, true},
                                    {3, "int", "size", 4},
                                    {3, "float", "data", 4},
                                    {1, "vector", "m_Floats", -1},
                                    {2, "Array", "Array", -1, true},
                                    {3, "int", "size", 4},
                                    {3, "int", "data", 4},
                                }),
                  data);
    ASSERT_FALSE(arrays->m_Ints.IsNull());
    ASSERT_EQ(arrays->m_Ints->GetLength(), 2);
    EXPECT_EQ((*arrays->m_Ints)[0], 0);
    EXPECT_EQ((*arrays->m_Ints)[1], 0);
    ASSERT_FALSE(arrays->m_Floats.IsNull());
    ASSERT_EQ(arrays->m_Floats->GetLength(), 2);
    EXPECT_EQ((*arrays->m_Floats)[0], -4.0f);
    EXPECT_EQ((*arrays->m_Floats)[1], 6.0f);
}

// A count that the data cannot bear out gives an empty array and not null. 1 << 28 ints would take
// a gigabyte, while eight bytes follow the count. The direct binary read differs here: it keeps
// the elements that are there.
TEST(ScriptFieldConvertingRead, HostileCountsAreRefused)
{
    struct Case
    {
        const char* name;
        int32_t count;
    };
    const Case cases[] = {{"negative", -3}, {"past the data", 1 << 28}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Ref<AllArrays> arrays = SR::New<AllArrays>();
        Data data;
        data.Put(c.count).Put(int32_t(1)).Put(int32_t(2));
        ConvertFields(arrays.Get(), StoredTree({
                                        {1, "vector", "m_Ints", -1},
                                        {2, "Array", "Array", -1, true},
                                        {3, "int", "size", 4},
                                        {3, "int", "data", 4},
                                    }),
                      data);
        ASSERT_FALSE(arrays->m_Ints.IsNull());
        EXPECT_EQ(arrays->m_Ints->GetLength(), 0);
    }
}

// The callbacks append to one shared list, so it is cleared before each read whose events are
// compared.
TEST(ScriptFieldConvertingRead, CallbacksRunOncePerReadAndNotForPassedOverNestedFields)
{
    CallbackEvents().clear();
    Ref<Receiver> object = SR::New<Receiver>();
    Data data;
    data.Put(int32_t(3));
    // The stored m_Removed matches no field, so m_Later is not found either and the receiver's
    // callback still sees -1.
    ConvertFields(object.Get(), StoredTree({{1, "int", "m_Removed", 4}}), data);
    // The null nested field holds a new default object whose own callback never ran.
    ASSERT_FALSE(object->m_First.IsNull());
    EXPECT_EQ(object->m_First->m_Value, 0);
    EXPECT_EQ(CallbackEvents(), (std::vector<std::string>{"receiver later -1"}));

    // Found, the nested class's callback runs when its own fields are done.
    CallbackEvents().clear();
    Data nestedData;
    nestedData.Put(int32_t(8)).Put(int32_t(4));
    // The same receiver is read again, now with a payload that the first read gave it.
    ConvertFields(object.Get(),
                  StoredTree({{1, "Payload", "m_First", 4}, {2, "int", "m_Value", 4}, {1, "int", "m_Later", 4}}),
                  nestedData);
    EXPECT_EQ(object->m_First->m_Value, 8);
    EXPECT_EQ(CallbackEvents(), (std::vector<std::string>{"payload 8", "receiver later 4"}));
}

// Reads through the class's record follow a plan per stored layout; whatever layouts and renames
// successive reads bring, and however many layouts there are, each reads what a read without a
// record reads.
TEST(ScriptFieldConvertingRead, ReadsThroughARecordReadWhatReadsWithoutOneRead)
{
    MonoScriptCache* record = AcquireScriptCache(AllKinds::StaticClass(), false, nullptr);
    FieldRenames renames;
    // Applies only to reads that are given this table; then a stored m_Former is read into m_Int.
    renames.Add("AllKinds", "m_Former", "m_Int");

    struct Layout
    {
        const char* name;
        std::vector<Node> nodes;
        // Whether both reads of this layout are given the rename table.
        bool withRenames;
    };
    const std::vector<Node> vector3 = {{1, "Vector3f", "m_Vector3", 12}, {2, "float", "x", 4}, {2, "float", "y", 4},
                                       {2, "float", "z", 4}};
    const std::vector<Node> rect = {{1, "Rectf", "m_Rect", 16},  {2, "float", "x", 4},     {2, "float", "y", 4},
                                    {2, "float", "width", 4}, {2, "float", "height", 4}};
    auto join = [](std::initializer_list<std::vector<Node>> parts) {
        std::vector<Node> nodes;
        for (const std::vector<Node>& part : parts)
            nodes.insert(nodes.end(), part.begin(), part.end());
        return nodes;
    };
    // Small values with the padding after them; a bool's stored byte 2 or more reads as true.
    const Node storedBool{1, "UInt8", "m_Bool", 1, false, 1, kAlignBytesFlag};
    const Node storedByte{1, "UInt8", "m_Byte", 1, false, 1, kAlignBytesFlag};
    const Node storedShort{1, "SInt16", "m_Short", 2, false, 1, kAlignBytesFlag};
    // The first four contents get the record's plans: "renamed" is read with and without its renames.
    std::vector<Layout> layouts = {
        // Runs of fields stored one after the other, numbers and then values.
        {"stored order",
         join({{storedBool, storedByte, storedShort, {1, "int", "m_Int", 4}, {1, "unsigned int", "m_UInt", 4},
                {1, "SInt64", "m_Long", 8}, {1, "UInt64", "m_ULong", 8}, {1, "float", "m_Float", 4},
                {1, "double", "m_Double", 8}},
               vector3,
               {{1, "Vector2f", "m_Vector2", 8}, {2, "float", "x", 4}, {2, "float", "y", 4}},
               rect, {{1, "int", "m_Last", 4}}}),
         false},
        {"converted and reordered children",
         join({{{1, "int", "m_Int", 4}, {1, "int", "m_Float", 4}},
               {{1, "Vector3f", "m_Vector3", 12}, {2, "float", "z", 4}, {2, "float", "y", 4}, {2, "float", "x", 4}},
               {{1, "Rectf", "m_Rect", 12}, {2, "float", "x", 4}, {2, "int", "y", 4}, {2, "float", "height", 4}},
               {{1, "int", "m_Last", 4}}}),
         false},
        {"renamed and out of order",
         join({{{1, "int", "m_Last", 4}, storedShort, storedByte}, rect,
               {{1, "int", "m_Former", 4}, storedBool, {1, "float", "m_Float", 4}}, vector3}),
         true},
        {"renamed, read without the renames",
         join({{{1, "int", "m_Last", 4}, storedShort, storedByte}, rect,
               {{1, "int", "m_Former", 4}, storedBool, {1, "float", "m_Float", 4}}, vector3}),
         false},
        {"string between",
         join({{{1, "int", "m_Int", 4}}, StringNodes(1, "m_String"), vector3, {{1, "int", "m_Last", 4}}}), false},
    };
    // More layouts than a record keeps plans for.
    for (int extra = 1; extra <= 6; ++extra)
    {
        // One to six leading ints that match no field. Each number of them is a layout of its own
        // and moves m_Int four bytes further on; with the five above, that makes eleven layouts.
        std::vector<Node> nodes;
        for (int i = 0; i < extra; ++i)
            nodes.push_back({1, "int", "m_Gone", 4});
        nodes = join({nodes, {{1, "int", "m_Int", 4}}, vector3, {{1, "int", "m_Last", 4}}});
        layouts.push_back({"extra fields", nodes, false});
    }

    // Each layout's bytes: every stored value distinct, the string "abc".
    auto dataFor = [](const std::vector<Node>& nodes, int round) {
        // Values come from the node's index and the round, so the second read of a layout meets
        // other data than the first. An int at index 3 is 3 in round 0 and 103 in round 1.
        Data data;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const Node& node = nodes[i];
            if (std::strcmp(node.type, "string") == 0)
            {
                data.Text("abc");
                // The text covers the string's array, count and character nodes, so these three
                // are passed over; the loop's own step then leads to the next field.
                i += 3;
            }
            else if (node.byteSize == 1)
                data.Put(uint8_t(2 + round + int(i))).Pad4();
            else if (node.byteSize == 2)
                data.Put(int16_t(-round * 100 - int(i))).Pad4();
            else if (node.byteSize == 8 && std::strcmp(node.type, "double") == 0)
                data.Put(double(round * 100 + int(i)) + 0.25);
            else if (node.byteSize == 8)
                data.Put(int64_t(round * 100 + int(i)) << 33);
            else if (node.byteSize == 4 && std::strcmp(node.type, "float") == 0)
                data.Put(float(round * 100 + int(i)) + 0.5f);
            else if (node.byteSize == 4)
                data.Put(int32_t(round * 100 + int(i)));
        }
        return data;
    };
    // Floating-point members are compared byte by byte, as the two reads must agree to the bit: ==
    // would call 0 and -0 equal and a NaN unequal to itself.
    auto sameFields = [](const AllKinds& a, const AllKinds& b) {
        return a.m_Bool == b.m_Bool && a.m_Byte == b.m_Byte && a.m_Short == b.m_Short && a.m_Int == b.m_Int &&
               a.m_UInt == b.m_UInt && a.m_Long == b.m_Long && a.m_ULong == b.m_ULong &&
               std::memcmp(&a.m_Float, &b.m_Float, sizeof(a.m_Float)) == 0 &&
               std::memcmp(&a.m_Double, &b.m_Double, sizeof(a.m_Double)) == 0 &&
               std::memcmp(&a.m_Vector2, &b.m_Vector2, sizeof(a.m_Vector2)) == 0 &&
               std::memcmp(&a.m_Vector3, &b.m_Vector3, sizeof(a.m_Vector3)) == 0 &&
               std::memcmp(&a.m_Rect, &b.m_Rect, sizeof(a.m_Rect)) == 0 && a.m_Last == b.m_Last &&
               a.m_String.IsNull() == b.m_String.IsNull() &&
               (a.m_String.IsNull() || a.m_String->ToUTF8() == b.m_String->ToUTF8());
    };
    // Every layout twice over, so that later reads of a layout meet its plan.
    for (int round = 0; round < 2; ++round)
    {
        for (const Layout& layout : layouts)
        {
            SCOPED_TRACE(layout.name);
            const TypeTree tree = TreeOf(layout.nodes);
            const Data data = dataFor(layout.nodes, round);
            const FieldRenames* used = layout.withRenames ? &renames : nullptr;
            Ref<AllKinds> planned = SR::New<AllKinds>();
            Ref<AllKinds> unplanned = SR::New<AllKinds>();
            // Both objects start with the same values, so a field that only one of the two reads
            // writes shows up as a difference.
            for (AllKinds* object : {planned.Get(), unplanned.Get()})
            {
                object->m_Int = 1;
                object->m_Float = 2;
                object->m_Vector3 = {3, 4, 5};
                object->m_Rect = {6, 7, 8, 9};
                object->m_Last = -10;
            }
            ConvertFields(planned.Get(), tree, data, record, used);
            ConvertFields(unplanned.Get(), tree, data, nullptr, used);
            EXPECT_TRUE(sameFields(*planned, *unplanned));
            // Each layout stores m_Last. If -10 were still there, both reads would have missed it
            // alike, which the comparison above could not show.
            EXPECT_NE(planned->m_Last, -10);
            uint8_t boolByte;
            // Looks at the byte itself, because a C++ bool whose byte is neither 0 nor 1 has no
            // defined value to compare.
            std::memcpy(&boolByte, &planned->m_Bool, 1);
            EXPECT_LE(boolByte, 1);
        }
    }
    record->Release();
}
} // namespace script_field_converting_read_tests
