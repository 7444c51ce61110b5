// Script components built from content: the script asset names a class of the linked script
// assemblies (here the script field tests' "FieldTests.dll"), the component's fields are set by
// name through its own type tree, and the files load back through the persistent manager in every
// layout with the same field values.
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"
#include "Tests/Runtime/Mono/ScriptFieldTestWrite.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace FieldTestGame;

namespace
{
// Starts the script runtime once, before any test of the program, since both the builds and the
// loads below need the classes of "FieldTests.dll".
class ScriptContentEnvironment : public testing::Environment
{
public:
    void SetUp() override { StartScriptFieldTestRuntime(); }
};
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ScriptContentEnvironment);

// Goes through a C string, so a text is cut at its first zero byte; the names used here hold none.
core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

// One script of every single field kind and one of arrays and lists, with a target for their
// references, in the layout asked for.
std::string ScriptContent(int version, bool typeTrees, bool bigEndian)
{
    // Many values sit where a wrong width or sign would show: 4000000000 does not fit a signed
    // 32-bit integer, 9223372036854775808 is one above the largest signed 64-bit one, and 60000
    // does not fit a signed short. Structures such as the matrix name only some of their members,
    // which the builder accepts.
    std::ostringstream text;
    text << "{\"formatVersion\": " << version << ", \"typeTrees\": " << (typeTrees ? "true" : "false")
         << ", \"bigEndian\": " << (bigEndian ? "true" : "false") << R"(, "objects": [
        {"name": "AllKindsScript", "class": "MonoScript", "pathID": 1,
         "fields": {"m_ClassName": "AllKinds", "m_Namespace": "Game", "m_AssemblyName": "FieldTests.dll"}},
        {"name": "AllArraysScript", "class": "MonoScript", "pathID": 2,
         "fields": {"m_ClassName": "AllArrays", "m_Namespace": "Game", "m_AssemblyName": "FieldTests.dll"}},
        {"name": "Target", "class": "GameObject", "pathID": 3},
        {"name": "Kinds", "class": "MonoBehaviour", "pathID": 4, "fields": {
            "m_Script": "AllKindsScript",
            "m_Bool": true, "m_Char": 90, "m_SByte": -5, "m_Byte": 200, "m_Short": -300, "m_UShort": 60000,
            "m_Int": -70000, "m_UInt": 4000000000, "m_Long": -1099511627776, "m_ULong": 9223372036854775808,
            "m_Float": 1.5, "m_Double": 2.25, "m_String": "bridge",
            "m_Vector3": {"x": 1, "y": 2, "z": 3}, "m_Vector2": {"x": 4, "y": 5},
            "m_Vector4": {"x": 6, "y": 7, "z": 8, "w": 9},
            "m_Rect": {"x": 10, "y": 11, "width": 12, "height": 13}, "m_Quaternion": {"w": 1},
            "m_Matrix": {"e00": 1, "e01": 2, "e23": 23, "e33": 1},
            "m_Bounds": {"m_Center": {"x": 1, "y": 2, "z": 3}, "m_Extent": {"x": 4, "y": 5, "z": 6}},
            "m_Color": {"r": 0.25, "g": 0.5, "b": 0.75, "a": 1}, "m_Color32": {"rgba": 1144201745},
            "m_Mask": {"m_Bits": 2147483649}, "m_IntMode": 1, "m_ByteMode": 1,
            "m_Curve": {"m_Curve": [{"time": 0.5, "value": 2, "inSlope": 0, "outSlope": 0}],
                        "m_PreInfinity": 1, "m_PostInfinity": 2},
            "m_Gradient": {"key1": {"rgba": 4278190335}, "ctime1": 65535, "atime1": 65535},
            "m_Offsets": {"m_Left": 1, "m_Right": 2, "m_Top": 3, "m_Bottom": 4},
            "m_Style": {"m_Name": "box", "m_FontSize": 14, "m_WordWrap": true,
                        "m_Normal": {"m_TextColor": {"r": 1, "g": 0, "b": 0, "a": 1}}},
            "m_Target": "Target", "m_Transform": null,
            "m_Inner": {"m_A": 41, "m_B": 0.5}, "m_Payload": {"m_Value": 99}, "m_Last": 12345}},
        {"name": "Arrays", "class": "MonoBehaviour", "pathID": 5, "fields": {
            "m_Script": "AllArraysScript",
            "m_Bools": [true, false, true], "m_Bytes": [1, 2, 3], "m_Shorts": [-1], "m_Ints": [7, 8],
            "m_Doubles": [0.5], "m_Strings": ["a", "longer than twenty-two characters"],
            "m_Vector3s": [{"x": 1}, {"y": 2}], "m_Color32s": [{"rgba": 287454020}],
            "m_Curves": [{"m_RotationOrder": 2}], "m_Targets": ["Target", null],
            "m_Inners": [{"m_A": 1}, {"m_B": 2}], "m_Payloads": [{"m_Value": 5}],
            "m_IntList": [4, 5, 6], "m_StringList": ["x"], "m_PayloadList": [{"m_Value": 6}],
            "m_Last": -1}}
    ]})";
    return text.str();
}

// The built file installed under its data name and read through a persistent manager; the loaded
// objects are deleted at the end.
class ScriptContentLoading : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        m_PreviousStore = GetPersistentObjectStore();
        m_PreviousRemapper = GetFileKeyRemapper();
        // The references between the loaded objects have to be resolved by this fixture's manager
        // too, so it is installed for the whole test and not just around each load.
        SetPersistentObjectStore(&m_Manager);
        SetFileKeyRemapper(&m_Manager);
    }
    void TearDown() override
    {
        // The target game object was given a transform on load.
        for (InstanceID id : std::vector<InstanceID>(m_Loaded))
        {
            if (auto* gameObject = dynamic_cast<GameObject*>(FindObjectInInstanceIDMap(id)))
            {
                // The outer loop runs over a copy of the list because this line appends to the
                // original, and growing a vector that is being iterated would invalidate the
                // iterators. Ids with no object, or with an object of another class, give a null
                // cast and are skipped.
                for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                    m_Loaded.push_back(gameObject->GetComponentAtIndex(i).GetInstanceID());
            }
        }
        {
            Mutex::AutoLock lock(GetObjectMutex());
            // The list can name one object twice, for example a component that was recorded by a
            // test and found again through its game object. Ids are kept instead of pointers so
            // that each entry is looked up afresh, not followed to an object already deleted.
            for (InstanceID id : m_Loaded)
                DeleteObjectInternal(FindObjectInInstanceIDMap(id));
        }
        // Comes after the deletion, so the objects go while the manager that read them is still
        // the installed one.
        SetPersistentObjectStore(m_PreviousStore);
        SetFileKeyRemapper(m_PreviousRemapper);
    }

    void Install(const BuiltContent& built)
    {
        std::string error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
        // Maps every data name of the build to its file, so that the plain names used by the tests
        // lead into the temporary folder.
        for (const BuiltSerializedFile& file : built.serializedFiles)
            m_Manager.SetPathRemap(S(file.dataName), S(m_Folder.PathOf(file.dataName)));
    }

    // Gives back an object of any class, or null; callers cast it and check. Only objects that did
    // load are recorded for deletion.
    Object* Load(const std::string& dataName, int64_t pathID)
    {
        const InstanceID id = m_Manager.InstanceIDForPathObject(S(dataName), pathID);
        Object* object = LoadObjectByInstanceId(id);
        if (object != nullptr)
            m_Loaded.push_back(id);
        return object;
    }

    PathNamePersistentManager m_Manager;
    TempFolder m_Folder;
    std::vector<InstanceID> m_Loaded;
    IPersistentObjectStore* m_PreviousStore = nullptr;
    IFileKeyRemapper* m_PreviousRemapper = nullptr;
};

// What a loaded behaviour's script fields are, written out with their references cleared (those
// name objects of the file that was read), after checking that the references found the target.
std::vector<uint8_t> StoredFieldsOf(MonoBehaviour& behaviour, Object& target)
{
    auto* instance = static_cast<System::Object*>(behaviour.GetInstance());
    EXPECT_NE(instance, nullptr);
    // The fatal checks of the test framework need a function returning void, so a null instance is
    // reported by the check above and left here by hand with an empty result.
    if (instance == nullptr)
        return {};
    // An instance of any class other than AllKinds is taken for AllArrays without a further check,
    // so only these two may be passed.
    if (ScriptingObjectGetClass(instance) == AllKinds::StaticClass())
    {
        auto* kinds = static_cast<AllKinds*>(instance);
        EXPECT_EQ(ScriptingObjectGetInstanceId(kinds->m_Target.GetObject()), target.GetInstanceID());
        // This changes the loaded object itself, so a test has to look at the live references
        // before it calls this function.
        kinds->m_Target = nullptr;
    }
    else
    {
        auto* arrays = static_cast<AllArrays*>(instance);
        EXPECT_FALSE(arrays->m_Targets.IsNull());
        // The content stores two targets, the object and a null. The length is checked first so
        // that a short array is not indexed.
        if (!arrays->m_Targets.IsNull() && arrays->m_Targets->GetLength() == 2)
        {
            EXPECT_EQ(ScriptingObjectGetInstanceId((*arrays->m_Targets)[0].GetObject()), target.GetInstanceID());
            // The whole array is dropped, not just its first element, so none of its references
            // reaches the bytes being compared.
            arrays->m_Targets = nullptr;
        }
    }
    return WriteScriptFields(instance);
}
} // namespace

TEST_F(ScriptContentLoading, ScriptFieldsLoadTheSameInEveryLayout)
{
    struct Case
    {
        int version;
        bool typeTrees;
        bool bigEndian;
    };
    // All four pairings of type trees and byte order at one format version. The first, without
    // trees and little-endian, sets the bytes that the others are compared with.
    const Case cases[] = {{17, false, false}, {17, true, true}, {17, true, false}, {17, false, true}};
    // One slot for the single-field component and one for the arrays. An empty slot means that no
    // layout has been recorded yet.
    std::vector<uint8_t> expected[2];
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "trees " << c.typeTrees << " big-endian " << c.bigEndian);
        // One manager serves all the cases, so each layout gets a data name of its own; with a
        // shared name, a later case could be handed the objects of an earlier one.
        const std::string name = "scripts" + std::to_string(index++) + ".assets";
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent({{name + ".json", name, ScriptContent(c.version, c.typeTrees, c.bigEndian)}}, built,
                                 error))
            << error;
        Install(built);

        // Opened after the install, so the text searched below comes from the loads alone.
        LogCapture log;
        // Scripts come first, then the target, then the components that refer to them. Loading a
        // component before its script is left to the last test.
        ASSERT_NE(Load(name, 1), nullptr);
        ASSERT_NE(Load(name, 2), nullptr);
        Object* target = Load(name, 3);
        ASSERT_NE(target, nullptr);
        auto* kinds = dynamic_cast<MonoBehaviour*>(Load(name, 4));
        auto* arrays = dynamic_cast<MonoBehaviour*>(Load(name, 5));
        ASSERT_NE(kinds, nullptr);
        ASSERT_NE(arrays, nullptr);
        // Read as stored, not through a conversion: the layout is the script's own.
        EXPECT_FALSE(Contains(log.Text(), "different serialization layout")) << log.Text();

        auto* instance = static_cast<AllKinds*>(kinds->GetInstance());
        ASSERT_NE(instance, nullptr);
        // The comparison between layouts would also pass if all of them were wrong in the same
        // way, so some values are checked against the content itself.
        EXPECT_TRUE(instance->m_Bool);
        // The stored 9223372036854775808 is 2 to the power 63, which a signed 64-bit integer
        // cannot hold.
        EXPECT_EQ(instance->m_ULong, uint64_t(1) << 63);
        EXPECT_EQ(instance->m_String->ToUTF8(), "bridge");
        // The stored 1144201745 is 0x44332211. Red is its lowest byte, 0x11, and alpha its
        // highest, 0x44, and this must hold for big-endian files as well.
        EXPECT_EQ(instance->m_Color32.r, 0x11);
        EXPECT_EQ(instance->m_Color32.a, 0x44);
        // The stored 2147483649 is 0x80000001, with the highest and the lowest bit set, so a mask
        // that lost its top bit would show.
        EXPECT_EQ(instance->m_Mask.m_Mask, 0x80000001u);
        EXPECT_EQ(instance->m_Payload->m_Value, 99);
        EXPECT_EQ(instance->m_Last, 12345);
        auto* lists = static_cast<AllArrays*>(arrays->GetInstance());
        ASSERT_NE(lists, nullptr);
        ASSERT_FALSE(lists->m_IntList.IsNull());
        EXPECT_EQ(lists->m_IntList->Count(), 3);
        ASSERT_FALSE(lists->m_Color32s.IsNull());
        // Here the stored number is 287454020, or 0x11223344, the bytes of the other colour in
        // reverse, so red is 0x44.
        EXPECT_EQ((*lists->m_Color32s)[0].r, 0x44);

        // Field for field the same as the first layout's.
        const std::vector<uint8_t> fields[2] = {StoredFieldsOf(*kinds, *target), StoredFieldsOf(*arrays, *target)};
        for (int i = 0; i < 2; ++i)
        {
            // The first layout fills the slot and the later ones are compared with it byte by
            // byte. The fields are written out from the live instances, so the files' own byte
            // order plays no part.
            if (expected[i].empty())
                expected[i] = fields[i];
            else
                EXPECT_EQ(fields[i], expected[i]) << "object " << i;
        }
    }
}

TEST(ContentBuilderScripts, RefusesBadScriptFieldsNamingFileObjectAndField)
{
    // Its class has the fields m_Byte and m_Int, which the cases below set wrongly or set without
    // naming the script.
    const std::string script = R"({"name": "S", "class": "MonoScript", "pathID": 1,
         "fields": {"m_ClassName": "ByteThenInt", "m_Namespace": "Game", "m_AssemblyName": "FieldTests.dll"}})";
    struct Case
    {
        std::string fields;
        std::string message;
    };
    // 256 is the first value past the 0 to 255 of a byte. In the last case the script object is
    // found by name, but its class is not in the assembly.
    const Case cases[] = {
        {R"("m_Script": "S", "m_Nope": 1)", "b.json: object 'B': field 'm_Nope': unknown field"},
        {R"("m_Script": "S", "m_Int": "seven")", "b.json: object 'B': field 'm_Int': expected an integer"},
        {R"("m_Script": "S", "m_Byte": 256)", "b.json: object 'B': field 'm_Byte': 256 is out of range"},
        // Without its script the component has no script fields.
        {R"("m_Int": 1)", "b.json: object 'B': field 'm_Int': unknown field"},
        {R"("m_Script": "Missing")", "b.json: object 'B': field 'm_Script': the script names no class"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fields);
        // Both script assets are in every document, and the one without a class does no harm until
        // a component names it, so each error is about object 'B'.
        std::string text = R"({"objects": [)" + script + R"(,
            {"name": "Missing", "class": "MonoScript", "pathID": 2,
             "fields": {"m_ClassName": "NoSuchClass", "m_Namespace": "Game", "m_AssemblyName": "FieldTests.dll"}},
            {"name": "B", "class": "MonoBehaviour", "pathID": 3, "fields": {)" +
                           c.fields + "}}]}";
        BuiltContent built;
        std::string error;
        LogCapture quiet;
        EXPECT_FALSE(BuildContent({{"b.json", "b", text}}, built, error));
        EXPECT_TRUE(Contains(error, c.message)) << error;
    }
}

namespace
{
// The script asset of the edited script, and a component of it whose data follows the script's
// earlier form, named field by field.
std::string EarlierLayoutContent(bool bigEndian, const std::string& storedFields, const std::string& fields)
{
    // Takes the stored fields without their brackets and the field values without their braces.
    // The values follow "m_Script" and a comma, so they must not be empty. Type trees are always
    // on, since a stored layout is refused without them.
    return std::string(R"({"formatVersion": 17, "typeTrees": true, "bigEndian": )") + (bigEndian ? "true" : "false") +
           R"(, "objects": [
        {"name": "EditedScript", "class": "MonoScript", "pathID": 1,
         "fields": {"m_ClassName": "EditedScript", "m_Namespace": "Game", "m_AssemblyName": "FieldTests.dll"}},
        {"name": "Edited", "class": "MonoBehaviour", "pathID": 2, "storedFields": [)" +
           storedFields + R"(], "fields": {"m_Script": "EditedScript", )" + fields + "}}]}";
}

// Listed in the order in which the data is laid out in the file. The types are the earlier ones,
// such as a short for m_Count, and m_Added, which the test reads from the class, has no entry.
const char* const kEarlierFields = R"({"name": "m_Count", "type": "short"}, {"name": "m_Label", "type": "string"},
    {"name": "m_Speed", "type": "float"}, {"name": "m_Removed", "type": "int"}, {"name": "m_Offset", "type": "Vector3"},
    {"name": "m_Weights", "type": "int[]"}, {"name": "m_Ratio", "type": "int"})";
} // namespace

TEST_F(ScriptContentLoading, DataOfAnEarlierScriptLayoutLoadsThroughTheConvertingRead)
{
    // Byte order matters to a converting read, because each value has to be swapped at its stored
    // width: -12 as a short is 0xFFF4, and with its bytes the wrong way round it would read as
    // -2817.
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian);
        // The two byte orders need different names, since the manager and the loaded objects live
        // on through both passes.
        const std::string name = std::string("earlier") + (bigEndian ? "-big" : "") + ".assets";
        BuiltContent built;
        std::string error;
        const std::string text = EarlierLayoutContent(
            bigEndian, kEarlierFields,
            R"("m_Count": -12, "m_Label": "girder", "m_Speed": 2.5, "m_Removed": 99,
               "m_Offset": {"x": 1, "y": 2, "z": 3}, "m_Weights": [1, 2, -3], "m_Ratio": 7)");
        ASSERT_TRUE(BuildContent({{name + ".json", name, text}}, built, error)) << error;
        Install(built);

        LogCapture log;
        ASSERT_NE(Load(name, 1), nullptr);
        auto* behaviour = dynamic_cast<MonoBehaviour*>(Load(name, 2));
        ASSERT_NE(behaviour, nullptr);
        // The stored layout does differ from the class here, yet this message must not appear,
        // because the type tree in the file describes how the data lies and the read can match it
        // field by field.
        EXPECT_FALSE(Contains(log.Text(), "different serialization layout")) << log.Text();
        auto* edited = static_cast<EditedScript*>(behaviour->GetInstance());
        ASSERT_NE(edited, nullptr);
        // Retyped: a short converts to an int, an int array to floats element by element; an int
        // has no conversion to a double, which keeps its initial value.
        EXPECT_EQ(edited->m_Count, -12);
        // These checks are fatal because the element read below needs an array that exists and has
        // three entries.
        ASSERT_FALSE(edited->m_Weights.IsNull());
        ASSERT_EQ(edited->m_Weights->GetLength(), 3);
        EXPECT_EQ((*edited->m_Weights)[2], -3.0f);
        EXPECT_EQ(edited->m_Ratio, 0.5);
        // Swapped fields are found by name; the added one keeps its initial value.
        EXPECT_EQ(edited->m_Speed, 2.5f);
        ASSERT_FALSE(edited->m_Label.IsNull());
        EXPECT_EQ(edited->m_Label->ToUTF8(), "girder");
        EXPECT_EQ(edited->m_Offset.z, 3.0f);
        EXPECT_EQ(edited->m_Added, 42);
    }
}

// Covers faults inside the stored layout, fields set outside it, and objects that may not have one
// at all.
TEST(ContentBuilderScripts, RefusesBadStoredLayouts)
{
    // A single valid entry. Listed twice it makes the duplicate case, and on its own it is a sound
    // layout in which m_Speed does not exist.
    const std::string current = R"({"name": "m_Count", "type": "int"})";
    struct Case
    {
        std::string text;
        std::string message;
    };
    // 'm_Script' counts as stored already although the list names it once, because the component's
    // built-in fields come before the script's. In the last two cases the list is empty, so the
    // mere presence of the key is what gets refused.
    const Case cases[] = {
        {EarlierLayoutContent(false, R"({"name": "m_Count", "type": "shortish"})", R"("m_Count": 1)"),
         "field 'storedFields[0].type': unknown script field type 'shortish'"},
        {EarlierLayoutContent(false, current + ", " + current, R"("m_Count": 1)"),
         "field 'storedFields[1].name': the field 'm_Count' is stored twice"},
        {EarlierLayoutContent(false, R"({"name": "m_Script", "type": "int"})", R"("m_Count": 1)"),
         "field 'storedFields[0].name': the field 'm_Script' is stored twice"},
        {EarlierLayoutContent(false, R"({"name": "m_Count", "type": "int", "size": 4})", R"("m_Count": 1)"),
         "unknown key 'size'"},
        // The fields set are those of the stored layout.
        {EarlierLayoutContent(false, current, R"("m_Speed": 1)"), "field 'm_Speed': unknown field"},
        {R"({"typeTrees": false, "objects": [{"name": "B", "class": "MonoBehaviour", "storedFields": []}]})",
         "'storedFields' needs a file with type trees"},
        {R"({"objects": [{"name": "G", "class": "GameObject", "storedFields": []}]})",
         "only a script component takes 'storedFields'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        BuiltContent built;
        std::string error;
        LogCapture quiet;
        EXPECT_FALSE(BuildContent({{"s.json", "s", c.text}}, built, error));
        EXPECT_TRUE(Contains(error, c.message)) << error;
    }
}

// A file holds one type tree per script: a second component of the script in another layout would
// be described by the first one's tree.
TEST(ContentBuilderScripts, RefusesTwoLayoutsOfOneScriptInAFile)
{
    // 'Current' gives no stored fields and so takes the layout of the class, while 'Earlier'
    // describes a single short. The error names the second of the two in file order, as the first
    // is accepted on its own.
    const std::string text = R"({"objects": [
        {"name": "EditedScript", "class": "MonoScript", "pathID": 1,
         "fields": {"m_ClassName": "EditedScript", "m_Namespace": "Game", "m_AssemblyName": "FieldTests.dll"}},
        {"name": "Current", "class": "MonoBehaviour", "pathID": 2, "fields": {"m_Script": "EditedScript"}},
        {"name": "Earlier", "class": "MonoBehaviour", "pathID": 3, "storedFields": [{"name": "m_Count", "type": "short"}],
         "fields": {"m_Script": "EditedScript"}}]})";
    BuiltContent built;
    std::string error;
    LogCapture quiet;
    EXPECT_FALSE(BuildContent({{"two.json", "two", text}}, built, error));
    EXPECT_TRUE(Contains(error, "two.json: object 'Earlier': an earlier object of the file has the same class and script "
                                "in another layout"))
        << error;
}

// A component read before its script asset, in either order of the file's objects and whatever
// is asked for first (the component, or its game object, whose read reaches the component): the
// script is read first, the component comes up with its class and its stored fields.
TEST_F(ScriptContentLoading, AComponentReadBeforeItsScriptIsBoundToIt)
{
    // The last member is the path id that the test asks for first: 3 is the component and 2 is the
    // game object that owns it.
    struct Case
    {
        bool typeTrees;
        bool scriptFirstInFile;
        int64_t loadFirst;
    };
    // Starting from the component, all four pairings of type trees and script position are tried.
    // Starting from the game object, two are enough to have the script both before and after its
    // component.
    const Case cases[] = {{false, true, 3}, {false, false, 3}, {true, true, 3}, {true, false, 3},
                          {false, true, 2}, {true, false, 2}};
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "trees " << c.typeTrees << " script first " << c.scriptFirstInFile
                                        << " loaded first " << c.loadFirst);
        const std::string script = R"({"name": "S", "class": "MonoScript", "pathID": 1,
             "fields": {"m_ClassName": "ByteThenInt", "m_Namespace": "Game", "m_AssemblyName": "FieldTests.dll"}})";
        // Two objects in one text. They refer to each other, the owner listing its components and
        // the transform naming its owner, and the owner also names 'B' from the text that follows,
        // so names must resolve forwards as well as backwards in the file.
        const std::string owner = R"({"name": "Owner", "class": "GameObject", "pathID": 2,
             "fields": {"m_Component": [{"first": 4, "second": "T"}, {"first": 114, "second": "B"}], "m_IsActive": false}},
            {"name": "T", "class": "Transform", "pathID": 4, "fields": {"m_GameObject": "Owner"}})";
        const std::string behaviour = R"({"name": "B", "class": "MonoBehaviour", "pathID": 3,
             "fields": {"m_GameObject": "Owner", "m_Script": "S", "m_Byte": 7, "m_Int": -42}})";
        // Only the script changes place, to the front or to the very end; the owner stays ahead of
        // the component in both orders.
        const std::string objects =
            c.scriptFirstInFile ? script + "," + owner + "," + behaviour : owner + "," + behaviour + "," + script;
        const std::string name = "order" + std::to_string(index++) + ".assets";
        const std::string text = std::string(R"({"formatVersion": 17, "typeTrees": )") +
                                 (c.typeTrees ? "true" : "false") + R"(, "objects": [)" + objects + "]}";
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent({{name + ".json", name, text}}, built, error)) << error;
        Install(built);

        LogCapture log;
        // The only load of the case. Everything else has to come in through the references of this
        // one object.
        ASSERT_NE(Load(name, c.loadFirst), nullptr);
        const InstanceID behaviourID = m_Manager.InstanceIDForPathObject(S(name), 3);
        // Looks the component up without asking for a load, so when the game object was read first
        // this shows that its read did reach the component.
        auto* loaded = dynamic_cast<MonoBehaviour*>(FindObjectInInstanceIDMap(behaviourID));
        ASSERT_NE(loaded, nullptr);
        // Every object of the file is loaded now; the fixture deletes them at the end.
        for (int64_t pathID : {1, 2, 4})
            m_Loaded.push_back(m_Manager.InstanceIDForPathObject(S(name), pathID));
        m_Loaded.push_back(behaviourID);
        // Neither a script reported as missing nor a read that entered itself again may be logged,
        // although the objects refer to each other in a circle.
        EXPECT_FALSE(Contains(log.Text(), "is missing")) << log.Text();
        EXPECT_FALSE(Contains(log.Text(), "Recursive Serialization")) << log.Text();
        // The class shows that the script was ready when the component was set up. The two values
        // below show that its stored fields were then read with that class's layout and not left
        // at their initial values.
        EXPECT_EQ(loaded->GetClass(), ByteThenInt::StaticClass());
        auto* instance = static_cast<ByteThenInt*>(loaded->GetInstance());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->m_Byte, 7);
        EXPECT_EQ(instance->m_Int, -42);
    }
}
