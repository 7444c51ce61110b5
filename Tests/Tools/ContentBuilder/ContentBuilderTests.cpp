/*
 * Builds serialized files in memory from JSON text, writes them to a fresh folder and loads them
 * back through the engine's persistent manager to compare the objects with what the JSON asked
 * for. A global environment first registers the engine's classes, BuilderSample and the script
 * runtime. Tests on ContentBuilderLoading call BuildContent, then Install, then Load, since Load
 * finds a file by the data name that Install mapped to its path. Refusal tests stop at
 * BuildContent and match the error text. The object store, key remapper, graphics device and
 * physics module are process-wide, so tests that replace them also put them back.
 */
#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Platform/Host/Device/DefaultsStore.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageEncoder.h"
#include "Runtime/Image/TextureDecompression.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/IPhysics.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Hash.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/NullPhysics.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/ContentBuilder/ContentScriptAssemblies.h"

#include "Runtime/Graphics/GraphicsSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// --- A class with every kind of stored field ---

struct SampleInner
{
    // This name is quoted in a refusal the tests match: a number given for m_Inner is answered
    // with "expected an object (the field is a 'SampleInner')". Renaming it means changing that
    // expected text too.
    static const char* GetTypeString() { return "SampleInner"; }

    int32_t m_Count = 0;
    std::vector<float> m_Weights;

    // The order of the two calls is the stored order, and also the order in which the
    // unknown-field refusal lists the names: "the fields here: m_Count, m_Weights". An element
    // that names one of them keeps the other's default, so {"m_Weights": [2]} loads with a count
    // of 0.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Count);
        TRANSFER(m_Weights);
    }
};

// Has one member for each kind of value the builder must write: every integer width, both floating
// types, text, arrays, a nested struct, an array of structs, and references. The defaults matter
// to the tests, because a field the content leaves out must come back with the value given here.
class BuilderSample : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(BuilderSample, Object, 321)

public:
    explicit BuilderSample(MemoryLabel label) : Object(label) {}

    bool m_Enabled = false;
    int8_t m_Small = -1;
    uint8_t m_Byte = 7;
    int16_t m_Short = 0;
    uint16_t m_UShort = 0;
    int32_t m_Value = 5;
    uint32_t m_Flags = 0;
    int64_t m_Big = 0;
    uint64_t m_UBig = 0;
    float m_Scale = 1.0f;
    // The sample content does not name this field. The round trip expects 2.5, which shows that
    // the builder starts from a constructed object and not from zeroed memory.
    double m_Precise = 2.5;
    core::string m_Label;
    // Starts with two elements so that an empty array in the content has something to replace.
    // With an empty default, a builder that skipped "m_List": [] would pass the round trip
    // unnoticed.
    std::vector<int32_t> m_List{9, 9};
    SampleInner m_Inner;
    std::vector<SampleInner> m_Inners;
    // Takes a reference to an object of any class, while m_Owner below takes a GameObject. The
    // refusal test relies on the difference: naming the BuilderSample 'Other' in m_Owner fails
    // with "'Other' is a BuilderSample, not a GameObject".
    PPtr<Object> m_Target;
    PPtr<GameObject> m_Owner;
    // Kept within 0 to 100 by the read, so that a value outside is one the class does not keep.
    int32_t m_Percent = 50;
};

// One template serves both reading and writing, so the order of the calls is the layout of the
// stored object. Moving, adding or removing a line changes the bytes, the type tree and the start
// of the field list that the unknown-field refusal quotes (m_Enabled, m_Small).
template <class TransferFunction>
void BuilderSample::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Enabled);
    TRANSFER(m_Small);
    TRANSFER(m_Byte);
    TRANSFER(m_Short);
    TRANSFER(m_UShort);
    // The five fields above take 1 + 1 + 1 + 2 + 2 = 7 bytes, so without padding here the 32-bit
    // field that follows would start at an odd distance from them. The call stands outside any
    // reading or writing condition because both directions must skip the same bytes.
    transfer.Align();
    TRANSFER(m_Value);
    TRANSFER(m_Flags);
    TRANSFER(m_Big);
    TRANSFER(m_UBig);
    TRANSFER(m_Scale);
    TRANSFER(m_Precise);
    TRANSFER(m_Label);
    TRANSFER(m_List);
    TRANSFER(m_Inner);
    TRANSFER(m_Inners);
    TRANSFER(m_Target);
    TRANSFER(m_Owner);
    TRANSFER(m_Percent);
    // The clamp is compiled in for reading transfers alone, so a write stores the member as it is.
    // This gives the builder a value that fits its type but does not survive: 150 is written,
    // reads back as 100, and the build is refused with "the class does not keep the value 150".
    // The bounds 0 and 100 are kept, as the sample's 100 shows.
    if constexpr (TransferFunction::IsReading())
        m_Percent = std::clamp(m_Percent, 0, 100);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(BuilderSample)

namespace
{
Object* ProduceSample(MemoryLabel label, ObjectCreationMode)
{
    // The label is given twice because the first one goes to the allocation and the second to the
    // constructor, which hands it on to Object. The creation mode is left unnamed since the sample
    // is built the same way for each mode.
    return MIREL_NEW(BuilderSample, label, label);
}

void RegisterSample()
{
    // The text "BuilderSample" is what content writes as an object's "class", and ProduceSample is
    // how an instance of it is made. The size is passed as a 32-bit number, hence the cast from
    // sizeof.
    AddClassRecord(BuilderSample::kClassID, 0, "BuilderSample", int32_t(sizeof(BuilderSample)), &ProduceSample, false);
}

// Prepares the process once for the whole test program. The individual tests depend on the class
// registry and the script runtime being up, and none of them starts either by itself.
class ContentBuilderEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters. The engine's classes and the sample are handed over first, so that
        // InitializeClassRegistry finds both sets, and the class callbacks run once the registry
        // is complete. A class registered after that step would not be covered by it.
        RegisterAllClasses();
        AddClassRegistration(BuilderSample::kClassID, &RegisterSample, nullptr, nullptr, nullptr);
        InitializeClassRegistry();
        RunClassInitCallbacks();
        // The committed content's script components bind to the game's classes, as the builder's
        // own run binds them.
        std::string error;
        // Takes in what the runtime logs while it starts, up to the end of this function. A failed
        // start is still reported, through the error text in the assertion below; as a fatal
        // failure in a global environment it keeps gtest from running the tests at all.
        LogCapture quiet;
        ASSERT_TRUE(StartContentScriptRuntime(error)) << error;
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the script runtime, which was started last, stops while the
        // classes are still initialised, and their cleanup callbacks follow.
        StopContentScriptRuntime();
        RunClassCleanupCallbacks();
    }
};

// The initialiser runs before main and registers the environment with gtest, which takes ownership
// and deletes it, so nothing here may free it. The pointer is kept only to have a static to
// initialise and is not read, hence the attribute.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ContentBuilderEnvironment);

// Converts for the engine calls that take its own string type. The text goes through c_str(), so
// it would end at an embedded zero; the data names and paths passed here contain none.
core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

// Describes a content file that exists only as text: the path is the data name plus ".json" and
// nothing is read from it. Builder messages open with that path, so a source named "bad" gives
// errors starting "bad.json:". Tests whose content refers to files beside it, such as images or
// meshes, make their ContentSource by hand with a path in a real folder.
ContentSource Source(const std::string& dataName, const std::string& text)
{
    return ContentSource{dataName + ".json", dataName, text};
}

// Returns a pointer into the given result, valid while its list of files is neither changed nor
// destroyed, and null when no file has that data name. The comparison is exact, with no folder or
// extension removed.
const BuiltSerializedFile* FindBuilt(const BuiltContent& built, const std::string& dataName)
{
    for (const BuiltSerializedFile& file : built.serializedFiles)
    {
        if (file.dataName == dataName)
            return &file;
    }
    return nullptr;
}

// A persistent manager installed as the object store and reference mapping, reading the built
// files from a fresh folder under their data names; every object it loaded is deleted afterwards.
std::vector<InstanceID> LiveObjectIds()
{
    dynamic_array<InstanceID> live(kMemTempAlloc);
    Object::FindAllObjectIDsOfType(Object::kClassID, live, true);
    std::vector<InstanceID> ids(live.begin(), live.end());
    // TearDown passes this list and the one taken in SetUp to set_difference, which gives a
    // meaningful result only when both ranges are in ascending order.
    std::ranges::sort(ids);
    return ids;
}

// Gives each test its own manager and folder. Since gtest makes a new fixture object for each
// test, path mappings and loaded files do not carry over, but the live objects and the two
// installed pointers are global and are handled in SetUp and TearDown.
class ContentBuilderLoading : public testing::Test
{
protected:
    void SetUp() override
    {
        // The earlier store and remapper are read before they are replaced, and the list of live
        // objects is taken before the test loads anything. Whatever is alive at the end and
        // missing from that list belongs to the test.
        ASSERT_TRUE(m_Folder.IsValid());
        m_PreviousStore = GetPersistentObjectStore();
        m_PreviousRemapper = GetFileKeyRemapper();
        SetPersistentObjectStore(&m_Manager);
        SetFileKeyRemapper(&m_Manager);
        m_Existing = LiveObjectIds();
    }

    void TearDown() override
    {
        // What a load brought in besides the object asked for (a material's shader, components a
        // repair on load gave a game object) goes with it.
        std::vector<InstanceID> loaded;
        // Leaves the ids that are alive now and were not before: with 2 and 5 at the start and 2,
        // 5, 8 and 9 now, the result is 8 and 9. Objects that were already alive are left alone,
        // even if the test used them.
        std::ranges::set_difference(LiveObjectIds(), m_Existing, std::back_inserter(loaded));
        for (InstanceID id : loaded)
        {
            if (Object* object = FindObjectInInstanceIDMap(id))
            {
                // The links between transforms are cut in a pass of their own, before the first
                // object is deleted. The deletes below run in id order, which has nothing to do
                // with parents and children, so a transform could otherwise still point at a
                // relative that is already gone.
                if (object->GetClassID() == Transform::kClassID)
                {
                    static_cast<Transform*>(object)->GetChildrenInternal().clear();
                    static_cast<Transform*>(object)->SetParentInternal(nullptr);
                }
            }
        }
        {
            // Held over the whole loop, so that the map lookups and the deletes happen under one
            // lock. The inner braces release it before the store and remapper are put back.
            Mutex::AutoLock lock(GetObjectMutex());
            for (InstanceID id : loaded)
                DeleteObjectInternal(FindObjectInInstanceIDMap(id));
        }
        // m_Manager is a member and is destroyed with the fixture, so the global pointers must
        // stop referring to it here. They go back to what SetUp found, which may have been null.
        SetPersistentObjectStore(m_PreviousStore);
        SetFileKeyRemapper(m_PreviousRemapper);
    }

    // Writes the whole build result into the test's folder and then tells the manager where each
    // serialized file is. Only the data names are mapped: a file that others refer to by a path of
    // its own needs one more mapping from the test, and stream files and assembly markers are
    // found in the folder directly.
    void Install(const BuiltContent& built)
    {
        std::string error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
        for (const BuiltSerializedFile& file : built.serializedFiles)
            m_Manager.SetPathRemap(S(file.dataName), S(m_Folder.PathOf(file.dataName)));
    }

    // Turns data name and path id into an instance id and loads the object if it is not alive yet.
    // Returns null when nothing could be loaded, so callers assert on the result before using it.
    // The class must match T exactly; an object of a class derived from T counts as a failure too.
    // The object belongs to the fixture, which deletes it in TearDown.
    template <class T>
    T* Load(const std::string& dataName, int64_t pathID)
    {
        const InstanceID id = m_Manager.InstanceIDForPathObject(S(dataName), pathID);
        Object* object = LoadObjectByInstanceId(id);
        if (object == nullptr)
            return nullptr;
        EXPECT_EQ(object->GetClassID(), T::kClassID);
        return static_cast<T*>(object);
    }

    PathNamePersistentManager m_Manager;
    TempFolder m_Folder;
    // The objects alive before the test, in id order.
    std::vector<InstanceID> m_Existing;
    IPersistentObjectStore* m_PreviousStore = nullptr;
    IFileKeyRemapper* m_PreviousRemapper = nullptr;
};

// A fragment and not a whole document: the test puts the layout options in front and adds the
// closing brace. The integers sit at the ends of their types' ranges, and the 64-bit ones have
// more digits than a double holds exactly, so they get through only if the builder keeps them as
// integers. "Owner" has no path id, and "Sample" is listed after an object with a higher one, so
// ids and order must be worked out.
const char kSampleObjects[] = R"(
    "objects": [
        {"name": "Target", "class": "BuilderSample", "pathID": 40, "fields": {"m_Value": -7}},
        {"name": "Owner", "class": "GameObject"},
        {"name": "Sample", "class": "BuilderSample", "pathID": 3, "fields": {
            "m_Enabled": true, "m_Small": -128, "m_Byte": 255, "m_Short": -32768, "m_UShort": 65535,
            "m_Value": 2147483647, "m_Flags": 4294967295, "m_Big": -9223372036854775808,
            "m_UBig": 18446744073709551615, "m_Scale": -0.25,
            "m_Label": "a label longer than twenty-two characters",
            "m_List": [], "m_Inner": {"m_Count": 3, "m_Weights": [0.5, 1.5]},
            "m_Inners": [{"m_Count": 1}, {"m_Weights": [2]}],
            "m_Target": "Target", "m_Owner": "Owner", "m_Percent": 100}}
    ])";
} // namespace

// --- Round trips through the engine's reader ---

TEST_F(ContentBuilderLoading, EveryFieldKindRoundTripsInEveryLayout)
{
    struct Case
    {
        int version;
        bool typeTrees;
        bool bigEndian;
    };
    // Version 17 is tried in all four combinations of type trees and byte order. The older
    // versions take one or two each: 9 with trees in little-endian and without them in big-endian,
    // 14 with trees in big-endian, 15 without trees in little-endian. The builder accepts versions
    // 9 to 17, so both ends of the range are covered.
    const Case cases[] = {
        {17, true, false}, {17, true, true}, {17, false, false}, {17, false, true},
        {9, true, false},  {9, false, true}, {14, true, true},   {15, false, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " trees " << c.typeTrees << " big-endian "
                                        << c.bigEndian);
        // Each layout gets a data name of its own (case0.assets, case1.assets and so on) because
        // one manager serves the whole loop. Instance ids are tied to data name and path id, so a
        // repeated name would lead back to the objects of the layout before.
        const std::string name = "case" + std::to_string(index++) + ".assets";
        std::ostringstream text;
        text << "{\"formatVersion\": " << c.version << ", \"typeTrees\": " << (c.typeTrees ? "true" : "false")
             << ", \"bigEndian\": " << (c.bigEndian ? "true" : "false") << "," << kSampleObjects << "}";
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent({Source(name, text.str())}, built, error)) << error;
        ASSERT_EQ(built.serializedFiles.size(), 1u);

        // The reader sees the layout asked for, objects in path-id order at aligned starts.
        dynamic_array<uint8_t> bytes;
        // The file is first opened straight from memory, without the manager, because the header's
        // flags and the object table can be checked only on the reader itself. The bytes are
        // copied since the memory reader takes the engine's array type.
        bytes.assign(built.serializedFiles[0].bytes.data(),
                     built.serializedFiles[0].bytes.data() + built.serializedFiles[0].bytes.size());
        AssetDataFile file;
        ASSERT_EQ(file.Open(std::make_unique<MemoryCacheReader>(bytes), name.c_str(), 0), kSerializedFileOpened);
        EXPECT_EQ(file.HasTypeTrees(), c.typeTrees);
        EXPECT_EQ(file.IsSwapped(), c.bigEndian);
        ASSERT_EQ(file.GetObjects().size(), 3u);
        // The path ids 3 and 40 come from the content. "Owner" gives none and receives 1, which
        // neither of the others uses. The table is sorted by id, although the content lists 40
        // first and 3 last.
        EXPECT_EQ(file.GetObjects()[0].pathID, 1);
        EXPECT_EQ(file.GetObjects()[1].pathID, 3);
        EXPECT_EQ(file.GetObjects()[2].pathID, 40);
        for (const ObjectEntry& entry : file.GetObjects())
            EXPECT_EQ(entry.byteStart % 8, 0u);

        Install(built);
        BuilderSample* sample = Load<BuilderSample>(name, 3);
        ASSERT_NE(sample, nullptr);
        EXPECT_TRUE(sample->m_Enabled);
        EXPECT_EQ(sample->m_Small, -128);
        EXPECT_EQ(sample->m_Byte, 255);
        EXPECT_EQ(sample->m_Short, -32768);
        EXPECT_EQ(sample->m_UShort, 65535);
        EXPECT_EQ(sample->m_Value, 2147483647);
        EXPECT_EQ(sample->m_Flags, 4294967295u);
        EXPECT_EQ(sample->m_Big, INT64_MIN);
        EXPECT_EQ(sample->m_UBig, UINT64_MAX);
        EXPECT_EQ(sample->m_Scale, -0.25f);
        // Not named: the class's default.
        EXPECT_EQ(sample->m_Precise, 2.5);
        EXPECT_EQ(sample->m_Label, S("a label longer than twenty-two characters"));
        // The class starts with {9, 9}, so an empty list here means that the array was written as
        // empty and not passed over.
        EXPECT_TRUE(sample->m_List.empty());
        EXPECT_EQ(sample->m_Inner.m_Count, 3);
        EXPECT_EQ(sample->m_Inner.m_Weights, (std::vector<float>{0.5f, 1.5f}));
        ASSERT_EQ(sample->m_Inners.size(), 2u);
        // Elements of a struct array are filled in one by one, from the struct's own defaults. The
        // first names only its count and has no weights; the second names only its weights and has
        // a count of 0.
        EXPECT_EQ(sample->m_Inners[0].m_Count, 1);
        EXPECT_TRUE(sample->m_Inners[0].m_Weights.empty());
        EXPECT_EQ(sample->m_Inners[1].m_Count, 0);
        EXPECT_EQ(sample->m_Inners[1].m_Weights, std::vector<float>{2.0f});
        EXPECT_EQ(sample->m_Percent, 100);

        // References land on the named objects, loaded on demand.
        Object* target = DereferenceInstanceID(sample->m_Target.GetInstanceID());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(static_cast<BuilderSample*>(target)->m_Value, -7);
        EXPECT_EQ(sample->m_Target.GetInstanceID(), m_Manager.InstanceIDForPathObject(S(name), 40));
        Object* owner = DereferenceInstanceID(sample->m_Owner.GetInstanceID());
        ASSERT_NE(owner, nullptr);
        // The object's name went into its stored name.
        EXPECT_STREQ(owner->GetName(), "Owner");
    }
}

TEST_F(ContentBuilderLoading, ReferencesReachObjectsOfOtherFilesThroughTheExternals)
{
    const std::string shared =
        R"({"objects": [{"name": "Shared", "class": "BuilderSample", "fields": {"m_Value": 11}}]})";
    // The externals list "other.assets" first and "shared.assets" second, so the reference to
    // "Shared" reaches the right file only if the builder stores the position of the file it
    // names. The scene is also passed to BuildContent before the file it refers to, which means
    // names must be resolved across all sources and not in reading order.
    const std::string scene = R"({"externals": ["other.assets", "shared.assets"], "objects": [
        {"name": "User", "class": "BuilderSample", "fields": {
            "m_Target": {"file": "shared.assets", "name": "Shared"},
            "m_Inners": [{"m_Count": 2}]}},
        {"name": "Local", "class": "BuilderSample", "fields": {"m_Target": {"file": "other.assets", "pathID": 9}}}]})";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({Source("scene", scene), Source("shared.assets", shared)}, built, error)) << error;
    Install(built);

    BuilderSample* user = Load<BuilderSample>("scene", 1);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->m_Target.GetInstanceID(), m_Manager.InstanceIDForPathObject(S("shared.assets"), 1));
    Object* shared1 = DereferenceInstanceID(user->m_Target.GetInstanceID());
    ASSERT_NE(shared1, nullptr);
    EXPECT_EQ(static_cast<BuilderSample*>(shared1)->m_Value, 11);

    // An object the build does not make is named by its path id.
    BuilderSample* local = Load<BuilderSample>("scene", 2);
    ASSERT_NE(local, nullptr);
    // Only the id is compared. No "other.assets" is built or installed, so there is no object to
    // load behind the reference.
    EXPECT_EQ(local->m_Target.GetInstanceID(), m_Manager.InstanceIDForPathObject(S("other.assets"), 9));
}

// A file with a path of its own is stored under that path in the other files' externals, and
// their references reach its objects there.
TEST_F(ContentBuilderLoading, AFileReferencedByItsOwnPathIsStoredSoInTheExternals)
{
    const std::string resources = R"({"referencedAs": "library/sample resources", "objects": [
        {"name": "Builtin", "class": "BuilderSample", "pathID": 17, "fields": {"m_Value": 5}}]})";
    const std::string user = R"({"externals": ["sample resources"], "objects": [
        {"name": "User", "class": "BuilderSample", "fields": {"m_Target": {"file": "sample resources", "name": "Builtin"}}}]})";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({Source("user.assets", user), Source("sample resources", resources)}, built, error))
        << error;
    Install(built);
    // Install mapped the file under its data name, "sample resources". The user file stores the
    // other path in its externals, so the manager is told that this path leads to the same file on
    // disk.
    m_Manager.SetPathRemap(S("library/sample resources"), S(m_Folder.PathOf("sample resources")));

    BuilderSample* sample = Load<BuilderSample>("user.assets", 1);
    ASSERT_NE(sample, nullptr);
    // The expected id is made from the library path, because that is the name under which the
    // reference was stored. The object was given path id 17 in the content, and 17 stays its id
    // whichever name the file goes by.
    EXPECT_EQ(sample->m_Target.GetInstanceID(), m_Manager.InstanceIDForPathObject(S("library/sample resources"), 17));
    Object* builtin = DereferenceInstanceID(sample->m_Target.GetInstanceID());
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(static_cast<BuilderSample*>(builtin)->m_Value, 5);
}

// A material names its shader like any reference and writes its saved properties and tag map as
// objects keyed by name, in any order; it loads with them.
TEST_F(ContentBuilderLoading, MaterialsBindTheirShaderAndSavedPropertiesByName)
{
    const std::string assets = R"({"objects": [
        {"name": "Plain", "class": "Shader", "fields": {"m_Script":
            "Shader \"Test/Plain\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }"}},
        {"name": "Red", "class": "Material", "fields": {
            "m_Shader": "Plain", "m_ShaderKeywords": "FOG_LINEAR", "m_CustomRenderQueue": 2450,
            "stringTagMap": {"RenderType": "Opaque"},
            "m_SavedProperties": {
                "m_TexEnvs": {"_MainTex": {"m_Scale": {"x": 2, "y": 3}}},
                "m_Floats": {"_Glossiness": 0.25, "_Cutoff": 0.5},
                "m_Colors": {"_MainColor": {"r": 0, "g": 1, "b": 0, "a": 1}, "_Color": {"r": 1, "g": 0, "b": 0, "a": 1}}}}}]})";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({Source("materials.assets", assets)}, built, error)) << error;
    Install(built);

    // Loading parses the shader, which needs a device; the shader has no programs the device
    // makes, so it falls back, and the material keeps what it saved.
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    LogCapture unsupported;
    Mirel::Material* material = Load<Mirel::Material>("materials.assets", 2);
    ASSERT_NE(material, nullptr);
    Shader* shader = material->ResolveShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetInstanceID(), m_Manager.InstanceIDForPathObject(S("materials.assets"), 1));
    EXPECT_STREQ(material->GetShaderKeywords().c_str(), "FOG_LINEAR");
    EXPECT_EQ(material->GetCustomRenderQueue(), 2450);
    EXPECT_EQ(material->GetTag(ShaderTagNameToID("RenderType")), ShaderTagNameToID("Opaque"));
    const MirelPropertySheet& saved = material->GetSavedProperties();
    // These counts come before the lookups with at() so that a missing property is reported as a
    // failed check on its name. The keys are property ids made from the names, the same way the
    // engine looks them up.
    ASSERT_EQ(saved.m_Floats.count(GetPropertyID("_Cutoff")), 1u);
    ASSERT_EQ(saved.m_TexEnvs.count(GetPropertyID("_MainTex")), 1u);
    ASSERT_EQ(saved.m_Colors.count(GetPropertyID("_MainColor")), 1u);
    ASSERT_EQ(saved.m_Colors.count(GetPropertyID("_Color")), 1u);
    EXPECT_FLOAT_EQ(saved.m_Floats.at(GetPropertyID("_Cutoff")), 0.5f);
    EXPECT_FLOAT_EQ(saved.m_Floats.at(GetPropertyID("_Glossiness")), 0.25f);
    EXPECT_FLOAT_EQ(saved.m_TexEnvs.at(GetPropertyID("_MainTex")).m_Scale.y, 3.0f);
    EXPECT_FLOAT_EQ(saved.m_Colors.at(GetPropertyID("_MainColor")).g, 1.0f);
    EXPECT_FLOAT_EQ(saved.m_Colors.at(GetPropertyID("_Color")).r, 1.0f);
    // Must come before the end of the test, when the device is destroyed. The refusal below only
    // builds content and does not load the material again.
    SetGfxDevice(nullptr);

    // A map keyed by references cannot be written by name.
    const std::string byName = R"({"objects": [{"name": "ScriptMapper", "class": "ScriptMapper",
        "fields": {"m_Shaders": {"m_ObjectToName": {"Plain": "Test/Plain"}}}}]})";
    EXPECT_FALSE(BuildContent({Source("bad.assets", byName)}, built, error));
    EXPECT_NE(error.find("field 'm_Shaders.m_ObjectToName': the map is not keyed by text"), std::string::npos) << error;
}

// A variant collection lists its shaders by name, each with its variants' keywords and pass types.
TEST_F(ContentBuilderLoading, ShaderVariantCollectionsNameTheirShaders)
{
    // The collection's map is keyed by shader references, so it is written as a list of "first"
    // and "second" pairs and not as an object with names for keys. That form lets "first" be an
    // ordinary reference by name. The second variant gives no keywords and must load with an empty
    // set.
    const std::string assets = R"({"objects": [
        {"name": "Plain", "class": "Shader", "fields": {"m_Script": "Shader \"Test/Plain\" { SubShader { Pass { } } }"}},
        {"name": "Warm", "class": "ShaderVariantCollection", "fields": {"m_Shaders": [
            {"first": "Plain", "second": {"variants": [
                {"keywords": "FOG_LINEAR DIRECTIONAL", "passType": 4}, {"passType": 8}]}}]}}]})";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({Source("variants.assets", assets)}, built, error)) << error;
    Install(built);
    ShaderVariantCollection* collection = Load<ShaderVariantCollection>("variants.assets", 2);
    ASSERT_NE(collection, nullptr);
    ASSERT_EQ(collection->GetShaders().size(), 1u);
    // The map's only entry, taken apart into key and value; the size check above guarantees that
    // begin() may be dereferenced. The shader is compared by instance id and is not loaded, so
    // this test needs no graphics device.
    const auto& [shader, info] = *collection->GetShaders().begin();
    EXPECT_EQ(shader.GetInstanceID(), m_Manager.InstanceIDForPathObject(S("variants.assets"), 1));
    ASSERT_EQ(info.variants.size(), 2u);
    EXPECT_EQ(info.variants[0].passType, 4);
    EXPECT_TRUE(info.variants[0].keywordSet.IsEnabled(kShaderKeywordFogLinear));
    EXPECT_TRUE(info.variants[0].keywordSet.IsEnabled(kShaderKeywordDirectional));
    EXPECT_EQ(info.variants[1].passType, 8);
    EXPECT_TRUE(info.variants[1].keywordSet.IsEmpty());
}

// Text assets need nothing of their own from the builder; a script manager gets the markers of its
// assemblies in the "Managed" folder, and a name that is not a plain file name is refused.
TEST_F(ContentBuilderLoading, TextAssetsAndTheScriptManagersAssemblies)
{
    const std::string assets = R"({"objects": [
        {"name": "Credits", "class": "TextAsset", "fields": {"m_Script": "Made by us", "m_PathName": "Assets/credits.txt"}},
        {"name": "MonoManager", "class": "MonoManager", "fields": {"m_AssemblyNames": ["MirelEngine.dll", "", "Game.dll"]}}]})";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({Source("texts.assets", assets)}, built, error)) << error;
    // The content lists "MirelEngine.dll", an empty name and "Game.dll". The empty entry is
    // dropped, and mscorlib.dll is present although nobody named it. The comparison covers the
    // order too: mscorlib.dll first, then the listed ones.
    EXPECT_EQ(built.managedAssemblies, (std::vector<std::string>{"mscorlib.dll", "Game.dll", "MirelEngine.dll"}));
    Install(built);
    TextAsset* text = Load<TextAsset>("texts.assets", 1);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetName(), "Credits");
    EXPECT_STREQ(text->GetScript().c_str(), "Made by us");
    EXPECT_STREQ(text->GetPathName().c_str(), "Assets/credits.txt");
    for (const char* name : {"mscorlib.dll", "Game.dll", "MirelEngine.dll"})
        EXPECT_TRUE(HasAssemblyMarker(m_Folder.PathOf("Managed"), name)) << name;

    // The marker of an assembly is a file written into the "Managed" folder under the assembly's
    // name, so a name with ".." in it would place the file somewhere else. The build fails before
    // anything is written.
    const std::string escaping = R"({"objects": [
        {"name": "MonoManager", "class": "MonoManager", "fields": {"m_AssemblyNames": ["../../outside.dll"]}}]})";
    EXPECT_FALSE(BuildContent({Source("bad.assets", escaping)}, built, error));
    EXPECT_NE(error.find("'../../outside.dll' is not a plain assembly file name"), std::string::npos) << error;
}

// A text asset given as bytes keeps them byte for byte, zeros and bytes that are no UTF-8 among
// them (a bridge file's bytes, say).
TEST_F(ContentBuilderLoading, ATextAssetGivenAsBytesKeepsThemByteForByte)
{
    const std::string assets = R"({"objects": [
        {"name": "Blob", "class": "TextAsset", "bytes": [0, 1, 255, 128, 10, 0, 65]}]})";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({Source("blobs.assets", assets)}, built, error)) << error;
    Install(built);
    TextAsset* text = Load<TextAsset>("blobs.assets", 1);
    ASSERT_NE(text, nullptr);
    const core::string& script = text->GetScript();
    // Both strings are made with an explicit length because the data contains zeros, where a plain
    // C string would end. In the literal, \0 is followed by A, which is no octal digit, so it
    // stays a zero byte and then 65, making seven bytes in all.
    EXPECT_EQ(std::string(script.data(), script.size()), std::string("\0\x01\xff\x80\n\0A", 7));
}

TEST_F(ContentBuilderLoading, TheCommittedContentBuildsAndLoadsAsPlayerData)
{
    // Reads the five content files from the folder the build configuration defines. All of them go
    // into one BuildContent call, since they refer to each other by name. An unreadable file shows
    // up here as empty text, with its path, and not later as a JSON error.
    std::vector<ContentSource> sources;
    for (const char* name : {"globalgamemanagers", "level0", "sharedassets0.assets", "globalgamemanagers.assets",
                             "mirel default resources"})
    {
        const std::string path = std::string(MIREL_CONTENT_DIR) + "/" + name + ".json";
        sources.push_back({path, DataNameOfContentPath(path), ReadText(path)});
        ASSERT_FALSE(sources.back().text.empty()) << path;
    }
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent(sources, built, error)) << error;
    Install(built);

    // The time manager sits where its manager slot says (slot 7, local id 8).
    TimeManager* time = Load<TimeManager>("globalgamemanagers", 8);
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->GetFixedTime().deltaTime, 0.02f);
    EXPECT_FLOAT_EQ(time->GetTimeScale(), 1.0f);

    // The name map lists the engine's shaders by their declared names, all in the built-in resource
    // file under its engine path, the error and clear shaders at the local ids the engine asks for. The map's entries
    // come back whatever order the content lists them in. (Dereferencing them would parse them, which needs a graphics
    // device; the player's start-up and the OpenGL ES suites load them.) It is stored at the local id of its manager
    // slot (slot + 1), where the player's start-up looks for it.
    ScriptMapper* mapper = Load<ScriptMapper>("globalgamemanagers", kManagerScriptMapper + 1);
    ASSERT_NE(mapper, nullptr);
    // Keyed by instance id, so the order of the lines does not matter. The comparison further down
    // is for the whole map: a shader added to, renamed in or removed from the committed name map
    // needs the same change here. The ids are made from the library path, because the managers'
    // file refers to the resources by that path and not by their data name.
    const std::map<InstanceID, std::string> expected = {
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 17), "Hidden/InternalErrorShader"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 68), "Hidden/InternalClear"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 200), "Standard"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10770), "UI/Default"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 66), "Hidden/BlitCopy"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 64),
         "Hidden/Internal-PrePassCollectShadows"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10771), "Hidden/CubeBlend"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10772), "Hidden/CubeCopy"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10773), "Hidden/CubeBlur"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 102), "Hidden/Internal-Flare"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 105), "Hidden/Internal-Halo"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 65),
         "Hidden/Internal-CombineDepthNormals"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 62),
         "Hidden/Camera-DepthNormalTexture"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10780), "Hidden/AtlasCopy"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10781), "Hidden/AtlasCopyNormals"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10760), "Unlit/VertexColor"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10782), "MeshModelling/VertexSquare"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10783),
         "MovieCapture/SceneConversion"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10790), "Nature/Terrain/Diffuse"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10791),
         "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10792), "Diffuse"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10793),
         "Nature/Terrain/Standard"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10794),
         "Hidden/TerrainEngine/Splatmap/Standard-AddPass"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10795),
         "Nature/Terrain/Specular"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10796),
         "Hidden/TerrainEngine/Splatmap/Specular-AddPass"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10797),
         "Hidden/TerrainEngine/Splatmap/Specular-Base"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10798),
         "Nature/Soft Occlusion Leaves"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10799),
         "Hidden/Nature/Soft Occlusion Leaves Rendertex"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10800),
         "Hidden/TerrainEngine/BillboardTree"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10801),
         "Hidden/TerrainEngine/Details/BillboardWavingDoublePass"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10802),
         "Hidden/TerrainEngine/Details/Vertexlit"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10803),
         "Hidden/TerrainEngine/Details/WavingDoublePass"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10804), "Unlit/Color"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10805), "Hidden/GIDebug/TextureUV"},
        {m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 10806),
         "Hidden/GIDebug/UV1sAsPositions"},
    };
    // Copies the mapper's entries into the same type as the expected map, with plain ids for keys.
    // Only the ids of the references are read, so no shader is loaded.
    std::map<InstanceID, std::string> listed;
    for (const auto& [shader, name] : mapper->GetObjectToName())
        listed[shader.GetInstanceID()] = name.c_str();
    EXPECT_EQ(listed, expected);

    // The graphics settings name the deferred paths' built-in shaders.
    GraphicsSettings* graphics = Load<GraphicsSettings>("globalgamemanagers", kManagerGraphicsSettings + 1);
    ASSERT_NE(graphics, nullptr);
    // Pairs of shader kind and path id in the built-in resources. The settings must hold a
    // reference to exactly that object for each kind.
    const std::pair<int, int64_t> deferredShaders[] = {{0, 70}, {1, 71}, {2, 72}};
    for (const auto& [kind, pathID] : deferredShaders)
    {
        EXPECT_EQ(graphics->GetBuiltinShaderSettings(kind).shader.GetInstanceID(),
                  m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), pathID))
            << "kind " << kind;
        EXPECT_EQ(graphics->GetBuiltinShaderSettings(kind).mode, 1) << "kind " << kind;
    }

    // The resource folders list the mesh modelling kit's default face material, lower-cased.
    ResourceManager* resources = Load<ResourceManager>("globalgamemanagers", kManagerResourceManager + 1);
    ASSERT_NE(resources, nullptr);
    const ResourceManager::Range faces = resources->FindResources("MeshModelling/DefaultFace");
    // FindResources gives a range of entries, which is empty when the name is not listed. The
    // check has to come before the first entry is dereferenced. The name is asked for in mixed
    // case and still finds the lower-cased entry.
    ASSERT_NE(faces.first, faces.second);
    EXPECT_EQ(faces.first->second.GetInstanceID(),
              m_Manager.InstanceIDForPathObject(S("library/mirel default resources"), 13001));
    // The same object as above, reached by another route. The reference in the resource manager
    // was stored with the library path, while this load goes by the data name that Install mapped,
    // so the two have different instance ids.
    EXPECT_NE(Load<Mirel::Material>("mirel default resources", 13001), nullptr);

    // The test flare: its elements in order, its atlas the soft texture beside it.
    Flare* flare = Load<Flare>("mirel default resources", 10900);
    ASSERT_NE(flare, nullptr);
    // The expected id uses the data name here, not the library path as above. The flare and its
    // texture are in the same file, and a reference within a file resolves under the name the file
    // was loaded by.
    EXPECT_EQ(flare->GetTextureInstanceID(), m_Manager.InstanceIDForPathObject(S("mirel default resources"), 10001));
    EXPECT_EQ(flare->GetTextureLayout(), 2);
    EXPECT_FALSE(flare->GetUseFog());
    ASSERT_EQ(flare->GetElements().size(), 2u);
    EXPECT_FLOAT_EQ(flare->GetElements()[1].position, 1.5f);
    EXPECT_FLOAT_EQ(flare->GetElements()[1].color.g, 0.6f);
    EXPECT_TRUE(flare->GetElements()[1].rotate);
    EXPECT_FALSE(flare->GetElements()[1].useLightColor);
    EXPECT_TRUE(flare->GetElements()[0].zoom);

    // Every game object of the scene holds its transform first, and the transform points back:
    // the whole scene file loads in one step, each reference resolving to its object however the
    // objects are ordered in the file.
    ASSERT_EQ(m_Manager.LoadWholeFile(S("level0")), 0);
    dynamic_array<int64_t> ids;
    m_Manager.ListObjectsInFile(S("level0"), ids);
    std::vector<Object*> objects;
    for (int64_t pathID : ids)
    {
        // Looks the object up among the live ones and does not ask for a load, so an object that
        // LoadWholeFile left out is caught with its path id.
        Object* object = FindObjectInInstanceIDMap(m_Manager.InstanceIDForPathObject(S("level0"), pathID));
        ASSERT_NE(object, nullptr) << pathID;
        objects.push_back(object);
    }
    int gameObjects = 0;
    for (Object* object : objects)
    {
        if (object->GetClassID() != GameObject::kClassID)
            continue;
        ++gameObjects;
        GameObject* gameObject = static_cast<GameObject*>(object);
        EXPECT_GT(std::strlen(gameObject->GetName()), 0u);
        ASSERT_GE(gameObject->GetComponentCount(), 1);
        ASSERT_NE(&gameObject->GetComponentAtIndex(0), nullptr);
        Component& first = gameObject->GetComponentAtIndex(0);
        EXPECT_EQ(first.GetClassID(), Transform::kClassID);
        EXPECT_EQ(first.GetGameObjectPtr(), gameObject);
    }
    // Without a lower limit, a scene file with no game objects would go through the loop above
    // without a single check and pass.
    EXPECT_GE(gameObjects, 2);
}

// --- Refusals ---

TEST(ContentBuilder, RefusesBadContentNamingFileObjectAndField)
{
    // One refused value: the "fields" text for the object 'S' and the beginning of the message it
    // must give. Since only the beginning is compared, a long list of field names or the class
    // after "expected a reference" can be left off.
    struct Case
    {
        std::string fields;
        std::string expected;
    };
    const std::string at = "bad.json: object 'S': field ";
    // The range rows lie just outside their types: 256 for a maximum of 255, -129 for a minimum of
    // -128, 2147483648 for 2147483647. 1e39 is a valid double but above the largest float, about
    // 3.4e38. The last row differs: 150 fits its integer type and is refused because reading it
    // back gives 100. Nested fields are named with their full path, such as
    // m_Inners[1].m_Weights[1], counted from zero.
    const Case cases[] = {
        {R"({"m_Missing": 1})", at + "'m_Missing': unknown field (the fields here: m_Enabled, m_Small"},
        {R"({"m_Inner": {"m_Cuont": 1}})",
         at + "'m_Inner.m_Cuont': unknown field (the fields here: m_Count, m_Weights)"},
        {R"({"m_Inners": [{}, {"m_Weights": [1, "x"]}]})",
         at + "'m_Inners[1].m_Weights[1]': expected a number, not string"},
        {R"({"m_Value": "12"})", at + "'m_Value': expected an integer (the field is a 'int'), not string"},
        {R"({"m_Value": 1.5})", at + "'m_Value': expected an integer (the field is a 'int'), not 1.5"},
        {R"({"m_Enabled": 1})", at + "'m_Enabled': expected true or false, not number"},
        {R"({"m_List": {"a": 1}})", at + "'m_List': expected an array, not object"},
        {R"({"m_Inner": 3})", at + "'m_Inner': expected an object (the field is a 'SampleInner'), not number"},
        {R"({"m_Label": 3})", at + "'m_Label': expected a string, not number"},
        {R"({"m_Byte": 256})", at + "'m_Byte': 256 is out of range for a 'UInt8'"},
        {R"({"m_Small": -129})", at + "'m_Small': -129 is out of range for a 'SInt8'"},
        {R"({"m_UShort": -1})", at + "'m_UShort': -1 is out of range for a 'UInt16'"},
        {R"({"m_Value": 2147483648})", at + "'m_Value': 2147483648 is out of range for a 'int'"},
        {R"({"m_Big": 9223372036854775808})", at + "'m_Big': 9223372036854775808 is out of range for a 'SInt64'"},
        {R"({"m_UBig": -1})", at + "'m_UBig': -1 is out of range for a 'UInt64'"},
        {R"({"m_Scale": 1e39})", at + "'m_Scale': 1e+39 is out of range for a 'float'"},
        {R"({"m_Target": "Nobody"})", at + "'m_Target': no object named 'Nobody' in 'bad'"},
        {R"({"m_Owner": "Other"})", at + "'m_Owner': 'Other' is a BuilderSample, not a GameObject"},
        {R"({"m_Target": {"file": "elsewhere", "name": "X"}})",
         at + "'m_Target': 'elsewhere' is not among the file's externals"},
        {R"({"m_Target": 5})", at + "'m_Target': expected a reference"},
        {R"({"m_Percent": 150})", at + "'m_Percent': the class does not keep the value 150 (it reads back as 100)"},
    };
    // The builder makes real objects to write and read back. The size of the global id map is
    // compared after each refusal, so a failure path that forgets to delete one is caught at the
    // very case that leaks it.
    const size_t objectsBefore = GetInstanceIDMapSize();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fields);
        // "Other" is there for the m_Owner row, which needs an existing object of the wrong class
        // to refer to. In the remaining rows it makes no difference.
        const std::string text = R"({"objects": [{"name": "Other", "class": "BuilderSample"},
            {"name": "S", "class": "BuilderSample", "fields": )" +
                                 c.fields + "}]}";
        BuiltContent built;
        std::string error;
        EXPECT_FALSE(BuildContent({Source("bad", text)}, built, error));
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // that the error begins with the expected text.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
        EXPECT_TRUE(built.serializedFiles.empty());
        // Nothing the failed build made is left behind.
        EXPECT_EQ(GetInstanceIDMapSize(), objectsBefore);
    }
}

TEST(ContentBuilder, RefusesBadFilesObjectsAndArchives)
{
    // One refused set of content files, each a data name and its JSON text, with the beginning of
    // the expected message. Several files are needed where the fault lies between them, and the
    // message then opens with the file that is to be corrected.
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> files;
        std::string expected;
    };
    // The last row shows how far references are followed. 'T' in b has the child 'C' in p, whose
    // game object 'G' is in q. The bundle must list 'G' among the objects it loads, but b names
    // only p in its externals and has no way to point into q, so b is the file refused. Adding "q"
    // to b's externals would give it one.
    const Case cases[] = {
        {{{"bad", "{"}}, "bad.json: not valid JSON"},
        {{{"bad", "[]"}}, "bad.json: expected a JSON object at the top"},
        // Valid JSON whose number no double holds: the library's own out-of-range refusal.
        {{{"bad", R"({"objects": [{"name": "T", "class": "TerrainData", "heights": 1e505}]})"}},
         "bad.json: a number is out of range"},
        {{{"bad", R"({"object": []})"}}, "bad.json: unknown key 'object'"},
        {{{"bad", R"({"formatVersion": 8})"}}, "bad.json: 'formatVersion' must be an integer from 9 to 17"},
        {{{"bad", R"({"bigEndian": "yes"})"}}, "bad.json: 'bigEndian' must be true or false"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "Nothing"}]})"}},
         "bad.json: object 'A': unknown class 'Nothing'"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "GameManager"}]})"}},
         "bad.json: object 'A': the class 'GameManager' cannot be made"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "GameObject"}, {"name": "A", "class": "GameObject"}]})"}},
         "bad.json: object 'A': the name is used twice in the file"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "GameObject", "pathID": 2},
                                  {"name": "B", "class": "GameObject", "pathID": 2}]})"}},
         "bad.json: object 'B': the path id 2 is used twice in the file"},
        {{{"bad", R"({"objects": [{"class": "GameObject"}]})"}}, "bad.json: object 0: needs a 'name'"},
        // A text asset's text file sits beside the content file.
        {{{"bad", R"({"objects": [{"name": "A", "class": "GameObject", "text": "a.txt"}]})"}},
         "bad.json: object 'A': only a 'TextAsset' takes 'text'"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "TextAsset", "text": "../a.txt"}]})"}},
         "bad.json: object 'A': 'text' must be a plain file name beside the content file, not '../a.txt'"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "TextAsset", "text": 3}]})"}},
         "bad.json: object 'A': 'text' must be a file name"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "TextAsset", "programs": []}]})"}},
         "bad.json: object 'A': only a 'Shader' takes 'programs'"},
        // A text asset's bytes: values of 0 to 255, in place of a text file.
        {{{"bad", R"({"objects": [{"name": "A", "class": "GameObject", "bytes": [1]}]})"}},
         "bad.json: object 'A': only a 'TextAsset' takes 'bytes'"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "TextAsset", "text": "a.txt", "bytes": [1]}]})"}},
         "bad.json: object 'A': a text asset takes 'text' or 'bytes', not both"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "TextAsset", "bytes": "abc"}]})"}},
         "bad.json: object 'A': field 'bytes': 'bytes' must be an array of byte values"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "TextAsset", "bytes": [0, 256]}]})"}},
         "bad.json: object 'A': field 'bytes[1]': a byte value from 0 to 255 is expected"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "TextAsset", "bytes": [-1]}]})"}},
         "bad.json: object 'A': field 'bytes[0]': a byte value from 0 to 255 is expected"},
        // A shader's compiled sub-programs: inline records or a JSON file beside.
        {{{"bad", R"({"objects": [{"name": "S", "class": "Shader", "programs": [{"code": "x"}]}]})"}},
         "bad.json: object 'S': programs: program 0: 'type': is missing"},
        {{{"bad", R"({"objects": [{"name": "S", "class": "Shader", "programs": {"type": 5}}]})"}},
         "bad.json: object 'S': programs: 'programs' must be an array of sub-program records"},
        {{{"bad", R"({"objects": [{"name": "S", "class": "Shader", "programs": "../p.json"}]})"}},
         "bad.json: object 'S': 'programs' must be a plain file name beside the content file, not '../p.json'"},
        {{{"bad", R"({"referencedAs": ""})"}},
         "bad.json: 'referencedAs' must be the path other files store for this one"},
        {{{"bad", R"({"objects": [{"name": "A", "class": "GameObject", "field": {}}]})"}},
         "bad.json: object 0: unknown key 'field'"},
        {{{"bad",
           R"({"objects": [{"name": "A", "class": "GameObject", "fields": {"m_Component": [{"first": 4, "second": "T"}]}},
                                  {"name": "T", "class": "GameObject"}]})"}},
         "bad.json: object 'A': field 'm_Component[0].second': 'T' is a GameObject, not a Component"},
        {{{"bad", R"({"archive": {"files": ["missing"]}})"}},
         "bad.json: the archive's file 'missing' is not a serialized file"},
        {{{"bad", R"({"archive": {"files": [], "compression": "lzma"}})"}},
         "bad.json: 'compression' must be \"none\" or \"lz4\""},
        {{{"bad", "{}"}, {"bad", "{}"}}, "bad.json: the data file 'bad' is described twice"},
        {{{"scenes", R"({"bundle": {"name": "s", "scenes": true, "assets": {"Assets/A.mirel": "a"}}})"},
          {"a", "{}"},
          {"pack", R"({"archive": {"files": ["scenes"]}})"}},
         "scenes.json: bundle: the scene 'Assets/A.mirel' names 'a', which is no other file of the bundle's archive"},
        {{{"scenes", R"({"bundle": {"name": "s", "scenes": true}})"},
          {"pack", R"({"archive": {"files": ["scenes"]}})"}},
         "scenes.json: bundle: a scene bundle needs at least one scene"},
        // A preload run names its objects by file: what a followed reference reaches through
        // another file must be in a file the bundle's file names.
        {{{"b", R"({"externals": ["p"], "bundle": {"name": "b", "assets": {"a": "T"}},
                    "objects": [{"name": "T", "class": "Transform", "fields": {"m_Children": [{"file": "p", "name": "C"}]}}]})"},
          {"p", R"({"externals": ["q"],
                    "objects": [{"name": "C", "class": "Transform", "fields": {"m_GameObject": {"file": "q", "name": "G"}}}]})"},
          {"q", R"({"objects": [{"name": "G", "class": "GameObject"}]})"}},
         "b.json: bundle: the asset 'a' reaches 'G' of 'q', which is not among the file's externals"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        std::vector<ContentSource> sources;
        for (const auto& [name, text] : c.files)
            sources.push_back(Source(name, text));
        BuiltContent built;
        std::string error;
        EXPECT_FALSE(BuildContent(sources, built, error));
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    }
}

// --- Archives ---

TEST(ContentBuilder, AnArchiveOfTheBuiltFilesReadsBackThroughTheArchiveFileSystem)
{
    // Builds two serialized files and packs them into an archive, which is then mounted and read
    // through the archive file system. Both are compared with the bytes the builder made, once
    // stored plainly and once compressed with lz4.
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // Creates the global file system for this test, which does not use the loading fixture.
    // DestroyFileSystem at the end is its counterpart, after both compressions have run.
    CreateFileSystem();
    for (const char* compression : {"none", "lz4"})
    {
        SCOPED_TRACE(compression);
        const std::string managers =
            R"({"objects": [{"name": "Time", "class": "TimeManager", "pathID": 8, "fields": {"m_TimeScale": 0.5}}]})";
        const std::string level = R"({"bigEndian": true, "objects": [{"name": "A", "class": "GameObject"}]})";
        // The archive is a source like the others. Its description names its members by data name,
        // and its own data name becomes the file name on disk, data-none.mirel3d or
        // data-lz4.mirel3d. The members are listed in a different order from the sources, so they
        // are found by name.
        const std::string archive =
            std::string(R"({"archive": {"files": ["level0", "globalgamemanagers"], "compression": ")") + compression +
            "\"}}";
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent({Source("globalgamemanagers", managers), Source("level0", level),
                                  Source(std::string("data-") + compression + ".mirel3d", archive)},
                                 built, error))
            << error;
        ASSERT_TRUE(WriteBuiltContent(built, folder.PathOf(""), error)) << error;

        // The members appear under this prefix: "level0" in the archive is opened as
        // "/player/Data/level0". No such folder has to exist on disk.
        ArchiveFileSystem archives("/player/Data/");
        const std::string archivePath = folder.PathOf(std::string("data-") + compression + ".mirel3d");
        ASSERT_TRUE(archives.MountArchive(archivePath.c_str(), nullptr));
        for (const char* member : {"level0", "globalgamemanagers"})
        {
            SCOPED_TRACE(member);
            FileEntry entry;
            entry.SetPath((std::string("/player/Data/") + member).c_str());
            archives.BindEntry(entry);
            // The entry is first given its path, then bound to the archive system, and only after
            // that opened. The buffer is sized from the entry while it is open, and a read that
            // comes up short is caught by comparing count with size.
            ASSERT_TRUE(archives.Open(entry, kFileModeRead, 0));
            const uint64_t size = archives.Size(entry);
            std::vector<uint8_t> bytes(size_t(size), 0);
            uint64_t count = 0;
            ASSERT_TRUE(archives.Read(entry, size, bytes.data(), &count));
            archives.Close(entry);
            ASSERT_EQ(count, size);
            // The expected bytes come from the build result in memory, not from the file on disk,
            // so writing, packing, compressing and reading are all covered by this one comparison.
            EXPECT_EQ(bytes, FindBuilt(built, member)->bytes);

            // And the node is a serialized file the reader opens.
            dynamic_array<uint8_t> data;
            data.assign(bytes.data(), bytes.data() + bytes.size());
            AssetDataFile file;
            ASSERT_EQ(file.Open(std::make_unique<MemoryCacheReader>(data), member, 0), kSerializedFileOpened);
            EXPECT_EQ(file.GetObjects().size(), 1u);
            if (std::string(member) == "globalgamemanagers")
            {
                // Reads one object by hand, without a persistent manager. It is made empty and
                // given its defaults first, because ReadObject only fills an object that exists.
                // The 8 is the path id from the content above, and the time scale of 0.5 differs
                // from the default of 1.
                TimeManager* time = static_cast<TimeManager*>(
                    ProduceObject(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
                time->ResetToDefaults();
                EXPECT_EQ(file.ReadObject(8, 1, false, nullptr, nullptr, *time), ReadObjectResult::kRead);
                EXPECT_FLOAT_EQ(time->GetTimeScale(), 0.5f);
                // No fixture cleans up after this test, so the object made here is deleted here,
                // under the lock that deletion needs.
                Mutex::AutoLock lock(GetObjectMutex());
                DeleteObjectInternal(time);
            }
        }
    }
    DestroyFileSystem();
}

// Settings written with values out of their ranges load clamped into them, never refused.
TEST_F(ContentBuilderLoading, SettingsLoadFromBuiltFilesClampedIntoTheirRanges)
{
    // PlayerPrefs keeps the address of this local store, so the last line of the test resets it
    // before the store is destroyed. It stands in for the machine's own preferences while the
    // settings load.
    Mirel::Host::DefaultsStore preferences("");
    PlayerPrefs::SetStoreForTesting(&preferences);
    const std::string managers = R"({"objects": [
        {"name": "PlayerSettings", "class": "PlayerSettings", "pathID": 1,
         "fields": {"m_ActiveColorSpace": 7, "productName": "Clamped"}},
        {"name": "InputManager", "class": "InputManager", "pathID": 2,
         "fields": {"m_Axes": [{"m_Name": "Steer", "dead": 2.0, "gravity": -3.0, "sensitivity": 1.0}]}},
        {"name": "TimeManager", "class": "TimeManager", "pathID": 8,
         "fields": {"Fixed Timestep": 0.0, "m_TimeScale": 500.0}},
        {"name": "QualitySettings", "class": "QualitySettings", "pathID": 12, "fields": {"m_CurrentQuality": 40}}]})";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({Source("globalgamemanagers", managers)}, built, error)) << error;
    Install(built);

    PlayerSettings* player = Load<PlayerSettings>("globalgamemanagers", 1);
    ASSERT_NE(player, nullptr);
    // The loaded values show the limits: colour space 7 comes back as 1, a dead zone of 2 as
    // something below 1, a gravity of -3 as 0, a time scale of 500 as 100, and a fixed step of 0
    // as 0.0001. These files build without complaint, unlike BuilderSample's m_Percent, whose
    // change on reading is refused.
    EXPECT_EQ(player->GetStoredColorSpace(), 1);
    InputManager* input = Load<InputManager>("globalgamemanagers", 2);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->GetAxes().size(), 1u);
    EXPECT_LT(input->GetAxes()[0].dead, 1.0f);
    EXPECT_EQ(input->GetAxes()[0].gravity, 0.0f);
    TimeManager* time = Load<TimeManager>("globalgamemanagers", 8);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetTimeScale(), 100.0f);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.0001f);
    QualitySettings* quality = Load<QualitySettings>("globalgamemanagers", 12);
    ASSERT_NE(quality, nullptr);
    // The content asks for level 40. The expected index is worked out from the number of levels,
    // so it stays right if the default list of levels grows or shrinks.
    EXPECT_EQ(quality->GetCurrentIndex(), int32_t(quality->GetLevels().size()) - 1);
    PlayerPrefs::SetStoreForTesting(nullptr);
}

// --- Meshes ---

TEST_F(ContentBuilderLoading, MeshesLoadWithTheirObjGeometry)
{
    const std::string path = std::string(MIREL_CONTENT_DIR) + "/sharedassets0.assets.json";
    BuiltContent built;
    std::string error;
    // The source carries its real path, because the mesh's geometry is read from files beside the
    // content file. Only this one file is built, without the others it ships with.
    ASSERT_TRUE(BuildContent({{path, DataNameOfContentPath(path), ReadText(path)}}, built, error)) << error;
    Install(built);
    Mesh* mesh = Load<Mesh>("sharedassets0.assets", 2);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "RoadSegment");
    // The deck and the rail share two corners; each other corner is one vertex.
    EXPECT_EQ(mesh->GetVertexCount(), 6u);
    EXPECT_EQ(mesh->GetAvailableChannels(),
              uint32_t(kShaderChannelVertexMask | kShaderChannelNormalMask | kShaderChannelTexCoord0Mask));
    ASSERT_EQ(mesh->GetSubMeshCount(), 2u);
    EXPECT_EQ(mesh->GetSubMesh(0).firstByte, 0u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 6u);
    // The first submesh has 6 indices of 2 bytes each, so the second starts at byte 12 of the
    // shared index buffer.
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(mesh->GetSubMesh(1).indexCount, 6u);
    // The rail uses only the vertices 0, 1, 4 and 5, as its indices below show, yet the count is
    // 6: it covers the span from the lowest index to the highest, the unused 2 and 3 included.
    EXPECT_EQ(mesh->GetSubMesh(1).vertexCount, 6u);
    dynamic_array<uint32_t> rail;
    mesh->GetIndices(rail, 1);
    EXPECT_EQ(Contents(rail), (std::vector<uint32_t>{0, 1, 4, 0, 4, 5}));
    const BlendShapeData& shapes = mesh->GetBlendShapeData();
    ASSERT_EQ(shapes.channels.size(), 1u);
    EXPECT_STREQ(shapes.channels[0].name.c_str(), "sag");
    // The hash is a CRC-32 over the three letters of the name, without a terminating zero. The
    // engine finds channels by this value, so the builder must work it out from the same bytes.
    EXPECT_EQ(shapes.channels[0].nameHash, CRC32Finish(CRC32Update(CRC32Init(), "sag", 3)));
    ASSERT_EQ(shapes.shapes.size(), 1u);
    // Of the mesh's six vertices only the two that move are stored. The first one's offset of -0.2
    // in y is also the new lower edge of the bounds, checked below.
    EXPECT_EQ(shapes.shapes[0].vertexCount, 2u);
    EXPECT_FLOAT_EQ(shapes.vertices[0].vertex.y, -0.2f);
    EXPECT_FLOAT_EQ(shapes.fullWeights[0], 100.0f);
    // The sagging corners widen the bounds downwards.
    EXPECT_FLOAT_EQ(mesh->GetBounds().GetMin().y, -0.2f);
}

namespace
{
// Counts the shapes cooked while a mesh loads.
class CookCounter final : public NullPhysics
{
public:
    // Returns its own address as the handle, since the mesh needs something that is not null to
    // keep and to hand back later. The conditional picks one of the two counters and the increment
    // then applies to that one. Convex and triangle shapes are released through separate calls,
    // but both end in the same count.
    void* CreateCollisionMesh(Mesh&, bool convex, const Matrix4x4f&, int) override
    {
        ++(convex ? convexCooks : triangleCooks);
        return this;
    }
    void ReleaseConvexMesh(void*) override { ++releases; }
    void ReleaseTriangleMesh(void*) override { ++releases; }
    int convexCooks = 0;
    int triangleCooks = 0;
    int releases = 0;
};
} // namespace

TEST_F(ContentBuilderLoading, InlineGeometryKeepsItsFieldsCompressionLevel)
{
    CookCounter physics;
    // The module in use is remembered and the counter put in its place before the load, because
    // the shapes are cooked while the mesh is being read. Installed any later, it would count
    // nothing.
    IPhysics* const published = GetPhysicsModule();
    SetPhysicsModule(&physics);
    const char text[] = R"({"objects": [{"name": "Plate", "class": "Mesh", "pathID": 5,
        "fields": {"m_MeshCompression": 2, "m_MeshUsageFlags": 6},
        "geometry": {"vertices": [[0, 0, 0], [2, 0, 0], [0, 2, 0]], "subMeshes": [[0, 1, 2]],
                     "colors": [[1, 0, 0, 1], [0, 1, 0, 0.5], [0, 0, 1, 0]]}}]})";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({Source("sharedassets1.assets", text)}, built, error)) << error;
    Install(built);
    Mesh* mesh = Load<Mesh>("sharedassets1.assets", 5);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetMeshCompression(), 2);
    ASSERT_EQ(mesh->GetVertexCount(), 3u);
    Vector3f positions[3];
    mesh->GetVertices(positions);
    // Compressed data comes back close to what was given, not equal, so positions and colours are
    // compared within a tolerance. For colours it is 0.01, which has room for eight-bit channels,
    // where 0.5 becomes 128 / 255, about 0.502.
    EXPECT_NEAR(positions[1].x, 2.0f, 1e-4f);
    ColorRGBAf colours[3];
    mesh->GetColors(colours);
    EXPECT_NEAR(colours[1].g, 1.0f, 1e-2f);
    EXPECT_NEAR(colours[1].a, 0.5f, 1e-2f);
    EXPECT_NEAR(colours[2].b, 1.0f, 1e-2f);
    EXPECT_NEAR(colours[2].r, 0.0f, 1e-2f);
    dynamic_array<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    EXPECT_EQ(Contents(triangles), (std::vector<uint32_t>{0, 1, 2}));
    // The usage flags asked for both shapes: the load cooked them, once each.
    EXPECT_EQ(physics.convexCooks, 1);
    EXPECT_EQ(physics.triangleCooks, 1);
    // Released while the counter is still installed, so the two handles go back to the module that
    // gave them out. The mesh itself lives on until TearDown, when the earlier module is in place
    // again and must not be handed them. The count of 2 is one convex and one triangle shape.
    mesh->GetCollisionShapes().Release();
    EXPECT_EQ(physics.releases, 2);
    SetPhysicsModule(published);
}

TEST_F(ContentBuilderLoading, LightProbesLoadWithTheCellsOfTheirProbeGroups)
{
    // The five positions form two pyramids over one shared triangle, (2, 0, 0), (0, 2, 0) and (0,
    // 0, 2), with their tips at the origin and at (2, 2, 2). The body has six outer faces.
    const char text[] = R"({"objects": [{"name": "Probes", "class": "LightProbes", "pathID": 6,
        "probeGroups": [{"hash": "0f000000000000000000000000000000",
                         "positions": [[0, 0, 0], [2, 0, 0], [0, 2, 0], [0, 0, 2], [2, 2, 2]]}]}]})";
    const char misplaced[] = R"({"objects": [{"name": "Plate", "class": "Mesh", "probeGroups": []}]})";
    BuiltContent built;
    std::string error;
    // Refused first, with the same result and error variables that the good build then reuses. A
    // mesh may not carry probe groups, even an empty list of them.
    EXPECT_FALSE(BuildContent({Source("sharedassets1.assets", misplaced)}, built, error));
    EXPECT_NE(error.find("object 'Plate': only a 'LightProbes' takes 'probeGroups'"), std::string::npos) << error;
    ASSERT_TRUE(BuildContent({Source("sharedassets1.assets", text)}, built, error)) << error;
    Install(built);
    LightProbes* probes = Load<LightProbes>("sharedassets1.assets", 6);
    ASSERT_NE(probes, nullptr);
    EXPECT_STREQ(probes->GetName(), "Probes");
    EXPECT_EQ(probes->GetData().GetProbeCount(), 5u);
    // At least two tetrahedra fill the body and each of its six outer faces gets an outer cell,
    // which makes 8. The check is a lower limit because the same five points can also be split
    // into three tetrahedra.
    EXPECT_GE(probes->GetData().m_Tetrahedralization.m_Tetrahedra.size(), 8u);
    int cell = -1;
    float weights[4];
    SphericalHarmonicsL2 sh;
    // The point lies near the origin, well inside the body, so the search must end in an inner
    // cell. The cell starts at -1 to say that none is known yet, and it is checked before it is
    // used as an index.
    probes->InterpolateProbes(Vector3f(0.2f, 0.2f, 0.2f), cell, weights, sh, 1.0f);
    ASSERT_GE(cell, 0);
    EXPECT_FALSE(probes->GetData().m_Tetrahedralization.m_Tetrahedra[size_t(cell)].IsOuterCell());
}

// A scene's particle system reads back every stored field of its main block and modules; a value
// the main block would clamp is refused when the content is built.
TEST_F(ContentBuilderLoading, ParticleSystemsLoadWithTheirMainBlockAndModules)
{
    // The references run both ways: the game object lists its components, and each component names
    // the game object. "Sparks/Transform" is simply the object's name in the content, with the
    // slash as part of it. The component list is an array of pairs, like the variant collection's
    // map.
    const char text[] = R"({"objects": [
        {"name": "Sparks", "class": "GameObject", "pathID": 1, "fields": {"m_Component": [
            {"first": 4, "second": "Sparks/Transform"}, {"first": 198, "second": "Sparks/ParticleSystem"}],
            "m_IsActive": true}},
        {"name": "Sparks/Transform", "class": "Transform", "pathID": 2, "fields": {"m_GameObject": "Sparks"}},
        {"name": "Sparks/ParticleSystem", "class": "ParticleSystem", "pathID": 3, "fields": {
            "m_GameObject": "Sparks", "lengthInSec": 2.5, "startDelay": {"scalar": 1.5, "minMaxState": 0},
            "speed": 2, "randomSeed": 7, "looping": false, "prewarm": true, "playOnAwake": false,
            "moveWithTransform": false, "scalingMode": 0,
            "InitialModule": {"maxNumParticles": 250, "gravityModifier": 0.5, "rotation3D": true,
                              "randomizeRotationDirection": 0.25, "startLifetime": {"scalar": 3},
                              "startSpeed": {"scalar": 4, "minMaxState": 3}},
            "EmissionModule": {"m_Type": 1, "rate": {"scalar": 12}, "m_BurstCount": 1, "cnt0": 5, "cntmax0": 8,
                               "time0": 0.25},
            "UVModule": {"enabled": true}, "SubModule": {"enabled": true}, "ShapeModule": {"enabled": false}}}]})";
    BuiltContent built;
    std::string error;
    std::string clamped = text;
    // Replaces the 18 characters of "lengthInSec": 2.5 with a text of the same length. The search
    // text must match the content above to the letter; if it is not found, replace throws.
    clamped.replace(clamped.find("\"lengthInSec\": 2.5"), 18, "\"lengthInSec\": 0.0");
    EXPECT_FALSE(BuildContent({Source("level0", clamped)}, built, error));
    EXPECT_NE(error.find("field 'lengthInSec'"), std::string::npos) << error;
    ASSERT_TRUE(BuildContent({Source("level0", text)}, built, error)) << error;
    Install(built);
    // Through its game object, which the fixture's tear-down takes away with its components.
    GameObject* sparks = Load<GameObject>("level0", 1);
    ASSERT_NE(sparks, nullptr);
    ParticleSystem* system = sparks->QueryComponent<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    const ParticleSystemMainParameters& main = system->GetMainParameters();
    EXPECT_EQ(main.lengthInSec, 2.5f);
    EXPECT_EQ(main.startDelay.scalar, 1.5f);
    EXPECT_EQ(main.speed, 2.0f);
    EXPECT_EQ(main.randomSeed, 7u);
    EXPECT_FALSE(main.looping);
    EXPECT_TRUE(main.prewarm);
    EXPECT_FALSE(main.playOnAwake);
    EXPECT_FALSE(main.moveWithTransform);
    EXPECT_EQ(main.scalingMode, 0);
    InitialModule& initial = system->GetInitialModule();
    // The content does not switch this module on; that is its default. The rotation module checked
    // further down is not named either and stays off, so the two show that modules left out keep
    // what the class gives them.
    EXPECT_TRUE(initial.enabled);
    EXPECT_EQ(initial.maxNumParticles, 250);
    EXPECT_EQ(initial.gravityModifier, 0.5f);
    EXPECT_TRUE(initial.rotation3D);
    EXPECT_EQ(initial.randomizeRotationDirection, 0.25f);
    EXPECT_EQ(initial.startLifetime.scalar, 3.0f);
    EXPECT_EQ(initial.startSpeed.minMaxState, kMinMaxStateTwoScalars);
    EmissionModule& emission = system->GetEmissionModule();
    EXPECT_EQ(emission.m_Type, 1);
    EXPECT_EQ(emission.rate.scalar, 12.0f);
    EXPECT_EQ(emission.m_BurstCount, 1);
    // The stored names differ from the members: cnt0, cntmax0 and time0 are the first elements of
    // the three burst arrays. The content uses the stored names throughout.
    EXPECT_EQ(emission.burstMinCount[0], 5);
    EXPECT_EQ(emission.burstMaxCount[0], 8);
    EXPECT_EQ(emission.burstTime[0], 0.25f);
    EXPECT_TRUE(system->GetUVModule().enabled);
    EXPECT_FALSE(system->GetShapeModule().enabled);
    EXPECT_FALSE(system->GetRotationModule().enabled);
    EXPECT_EQ(system->GetGameObjectPtr(), sparks);
}

// The modules of a particle's colour, size, rotation, velocity and sheet frame over its life read
// back every stored field; values their read repairs would change are refused when the content is
// built.
TEST_F(ContentBuilderLoading, ParticleSystemsLoadTheirOverLifeModules)
{
    const char text[] = R"({"objects": [
        {"name": "Smoke", "class": "GameObject", "pathID": 1, "fields": {"m_Component": [
            {"first": 4, "second": "Smoke/Transform"}, {"first": 198, "second": "Smoke/ParticleSystem"}],
            "m_IsActive": true}},
        {"name": "Smoke/Transform", "class": "Transform", "pathID": 2, "fields": {"m_GameObject": "Smoke"}},
        {"name": "Smoke/ParticleSystem", "class": "ParticleSystem", "pathID": 3, "fields": {
            "m_GameObject": "Smoke",
            "SizeModule": {"enabled": true, "curve": {"scalar": 2.5, "minMaxState": 0}},
            "RotationModule": {"enabled": true, "x": {"scalar": 1.5}, "y": {"scalar": -2}, "curve": {"scalar": 3},
                               "separateAxes": true},
            "ColorModule": {"enabled": true, "gradient": {"minMaxState": 2,
                            "minColor": {"rgba": 4278190335}, "maxColor": {"rgba": 4294967295}}},
            "UVModule": {"enabled": true, "frameOverTime": {"scalar": 0.75}, "tilesX": 4, "tilesY": 2,
                         "animationType": 1, "rowIndex": 1, "cycles": 3, "randomRow": false},
            "VelocityModule": {"enabled": true, "x": {"scalar": 1}, "y": {"scalar": 2}, "z": {"scalar": -3},
                               "inWorldSpace": true},
            "SizeBySpeedModule": {"enabled": true, "curve": {"scalar": 0.5}, "range": {"x": 1, "y": 6}},
            "RotationBySpeedModule": {"enabled": true, "curve": {"scalar": 4}, "separateAxes": false,
                                      "range": {"x": 2, "y": 3}},
            "ColorBySpeedModule": {"enabled": true, "gradient": {"minMaxState": 0, "maxColor": {"rgba": 4286611584}},
                                   "range": {"x": 0.5, "y": 9}}}}]})";
    BuiltContent built;
    std::string error;
    // Each pair changes one field to a value the class alters when it reads it back: a row index
    // of 7 on a sheet of two rows, a cycle count that is not whole, and a speed range whose ends
    // are equal. The third search text is found only in the rotation module, since the other two
    // ranges have different numbers.
    const std::pair<const char*, const char*> repaired[] = {
        {"\"rowIndex\": 1", "\"rowIndex\": 7"},
        {"\"cycles\": 3", "\"cycles\": 2.7"},
        {"\"range\": {\"x\": 2, \"y\": 3}", "\"range\": {\"x\": 2, \"y\": 2}"},
    };
    for (const auto& [from, to] : repaired)
    {
        std::string changed = text;
        changed.replace(changed.find(from), std::strlen(from), to);
        EXPECT_FALSE(BuildContent({Source("level0", changed)}, built, error)) << to;
        EXPECT_NE(error.find("the class does not keep"), std::string::npos) << error;
    }
    // The unchanged text must build. That ties each refusal above to the one value that was
    // replaced and to nothing else in the content.
    ASSERT_TRUE(BuildContent({Source("level0", text)}, built, error)) << error;
    Install(built);
    GameObject* smoke = Load<GameObject>("level0", 1);
    ASSERT_NE(smoke, nullptr);
    ParticleSystem* system = smoke->QueryComponent<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->GetSizeModule().enabled);
    EXPECT_EQ(system->GetSizeModule().curve.scalar, 2.5f);
    const RotationModule& rotation = system->GetRotationModule();
    EXPECT_TRUE(rotation.enabled);
    EXPECT_EQ(rotation.x.scalar, 1.5f);
    EXPECT_EQ(rotation.y.scalar, -2.0f);
    EXPECT_EQ(rotation.curve.scalar, 3.0f);
    EXPECT_TRUE(rotation.separateAxes);
    const ColorModule& color = system->GetColorModule();
    EXPECT_TRUE(color.enabled);
    EXPECT_EQ(color.gradient.minMaxState, kMinMaxGradientTwoColors);
    // The stored colour is one 32-bit number with red in the lowest byte and alpha in the highest.
    // 4278190335 is FF0000FF in hexadecimal, so red and alpha are 255 and the rest 0.
    EXPECT_EQ(color.gradient.minColor, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(color.gradient.maxColor, ColorRGBA32(255, 255, 255, 255));
    const UVModule& uv = system->GetUVModule();
    EXPECT_TRUE(uv.enabled);
    EXPECT_EQ(uv.frameOverTime.scalar, 0.75f);
    EXPECT_EQ(uv.tilesX, 4);
    EXPECT_EQ(uv.tilesY, 2);
    EXPECT_EQ(uv.animationType, 1);
    EXPECT_EQ(uv.rowIndex, 1);
    EXPECT_EQ(uv.cycles, 3.0f);
    EXPECT_FALSE(uv.randomRow);
    const VelocityModule& velocity = system->GetVelocityModule();
    EXPECT_TRUE(velocity.enabled);
    EXPECT_EQ(velocity.x.scalar, 1.0f);
    EXPECT_EQ(velocity.y.scalar, 2.0f);
    EXPECT_EQ(velocity.z.scalar, -3.0f);
    EXPECT_TRUE(velocity.inWorldSpace);
    const SizeBySpeedModule& sizeBySpeed = system->GetSizeBySpeedModule();
    EXPECT_TRUE(sizeBySpeed.enabled);
    EXPECT_EQ(sizeBySpeed.curve.scalar, 0.5f);
    EXPECT_EQ(sizeBySpeed.range, Vector2f(1, 6));
    const RotationBySpeedModule& rotationBySpeed = system->GetRotationBySpeedModule();
    EXPECT_TRUE(rotationBySpeed.enabled);
    EXPECT_EQ(rotationBySpeed.curve.scalar, 4.0f);
    EXPECT_FALSE(rotationBySpeed.separateAxes);
    EXPECT_EQ(rotationBySpeed.range, Vector2f(2, 3));
    const ColorBySpeedModule& colorBySpeed = system->GetColorBySpeedModule();
    EXPECT_TRUE(colorBySpeed.enabled);
    // 4286611584 is FF808080 in hexadecimal: alpha 255 and the other three channels 128.
    EXPECT_EQ(colorBySpeed.gradient.maxColor, ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(colorBySpeed.range, Vector2f(0.5f, 9));
}

// Play-on-awake set on any system of a hierarchy goes to its root system and every system below;
// a chain of parents ends at the first game object without a system.
TEST(ParticleSystemHierarchy, PlayOnAwakeReachesTheWholeParticleHierarchy)
{
    // The three tables describe seven objects by index. Root has the children Child and Sibling,
    // and Leaf is below Child; Apart stands alone; Plain has no particle system and Below is its
    // child. Each parent has a lower index than its child, so it already exists when the loop
    // attaches the child.
    const char* const names[] = {"Root", "Child", "Leaf", "Sibling", "Apart", "Plain", "Below"};
    const int fathers[] = {-1, 0, 1, 0, -1, -1, 5};
    const bool withSystem[] = {true, true, true, true, true, false, true};
    GameObject* objects[7];
    for (int i = 0; i < 7; ++i)
    {
        // The component names are a variable argument list and must end with nullptr, which also
        // marks where the shorter list stops.
        objects[i] = withSystem[i] ? &CreateGameObject(names[i], "Transform", "ParticleSystem", nullptr)
                                   : &CreateGameObject(names[i], "Transform", nullptr);
        if (fathers[i] >= 0)
        {
            ASSERT_TRUE(objects[i]->GetTransform().SetParent(&objects[fathers[i]]->GetTransform()));
        }
    }
    auto system = [&](int i) { return objects[i]->QueryComponent<ParticleSystem>(); };
    // Child is in the middle of its hierarchy, so the setting has to go up to Root and from there
    // down to Leaf and Sibling. Below's parent has no system, which makes Below its own root, and
    // its setting goes no further.
    system(1)->SetPlayOnAwake(false);
    system(6)->SetPlayOnAwake(false);
    // Apart is never touched and keeps the default of true. The entry for Plain is a filler, as
    // the loop skips objects without a system.
    const bool expected[] = {false, false, false, false, true, true, false};
    for (int i = 0; i < 7; ++i)
        if (withSystem[i])
        {
            EXPECT_EQ(system(i)->GetMainParameters().playOnAwake, expected[i]) << names[i];
        }

    // Moved under another root, a system and those below it take that root's setting once told of
    // the new parent; a change that came through an ancestor leaves them.
    ASSERT_TRUE(objects[1]->GetTransform().SetParent(&objects[4]->GetTransform()));
    system(1)->TransformChanged(0x20 | 0x100);
    EXPECT_FALSE(system(1)->GetMainParameters().playOnAwake);
    system(1)->TransformChanged(0x20);
    EXPECT_TRUE(system(1)->GetMainParameters().playOnAwake);
    EXPECT_TRUE(system(2)->GetMainParameters().playOnAwake);
    EXPECT_FALSE(system(0)->GetMainParameters().playOnAwake);
    // After the move these three roots hold all seven objects: Root with Sibling, Apart with Child
    // and Leaf, and Plain with Below. This test has no fixture to clean up after it.
    for (int i : {0, 4, 5})
        DestroyGameObjectHierarchy(*objects[i]);
}

// A scene's particle system reads back the force, wind, velocity limit, inherit velocity,
// collision and sub-emitter fields, its plane and sub-emitter references reaching the scene's
// transform and second system.
TEST_F(ContentBuilderLoading, ParticleSystemsLoadWithTheirMotionCollisionAndSubEmitterModules)
{
    // Two complete game objects, so that the references out of the first system have something to
    // reach: "plane2" names a transform, and the sub-emitter names the particle system of "Trail",
    // which comes later in the list. Names are resolved across the whole file, not only backwards.
    const char text[] = R"({"objects": [
        {"name": "Sparks", "class": "GameObject", "pathID": 1, "fields": {"m_Component": [
            {"first": 4, "second": "Sparks/Transform"}, {"first": 198, "second": "Sparks/ParticleSystem"}],
            "m_IsActive": true}},
        {"name": "Sparks/Transform", "class": "Transform", "pathID": 2, "fields": {"m_GameObject": "Sparks"}},
        {"name": "Sparks/ParticleSystem", "class": "ParticleSystem", "pathID": 3, "fields": {
            "m_GameObject": "Sparks",
            "ForceModule": {"enabled": true, "x": {"scalar": -2}, "y": {"scalar": 3, "minMaxState": 3},
                            "z": {"scalar": 0.5}, "inWorldSpace": true, "randomizePerFrame": true},
            "ExternalForcesModule": {"enabled": true, "multiplier": 0.25},
            "ClampVelocityModule": {"enabled": true, "x": {"scalar": 1}, "y": {"scalar": 2}, "z": {"scalar": 3},
                                    "magnitude": {"scalar": 4}, "separateAxis": true, "inWorldSpace": true,
                                    "dampen": 0.75},
            "InheritVelocityModule": {"enabled": true, "m_Mode": 1, "m_Curve": {"scalar": 0.5}},
            "CollisionModule": {"enabled": true, "type": 1, "collisionMode": 1, "plane2": "Sparks/Transform",
                                "m_Dampen": {"scalar": 0.5}, "m_Bounce": {"scalar": 1.5},
                                "m_EnergyLossOnCollision": {"scalar": 0.25}, "minKillSpeed": 2, "radiusScale": 0.5,
                                "collidesWith": {"m_Bits": 240}, "maxCollisionShapes": 16, "quality": 2,
                                "voxelSize": 0.125, "collisionMessages": true, "collidesWithDynamic": false,
                                "interiorCollisions": false},
            "SubModule": {"enabled": true, "subEmitterDeath1": "Trail/ParticleSystem"}}},
        {"name": "Trail", "class": "GameObject", "pathID": 4, "fields": {"m_Component": [
            {"first": 4, "second": "Trail/Transform"}, {"first": 198, "second": "Trail/ParticleSystem"}],
            "m_IsActive": true}},
        {"name": "Trail/Transform", "class": "Transform", "pathID": 5, "fields": {"m_GameObject": "Trail"}},
        {"name": "Trail/ParticleSystem", "class": "ParticleSystem", "pathID": 6, "fields": {"m_GameObject": "Trail"}}]})";
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({Source("level0", text)}, built, error)) << error;
    Install(built);
    GameObject* sparks = Load<GameObject>("level0", 1);
    // Loaded on its own and compared with the sub-emitter below. Both ways of reaching the second
    // system must end at the same live object, not at two copies.
    GameObject* trail = Load<GameObject>("level0", 4);
    ASSERT_NE(sparks, nullptr);
    ASSERT_NE(trail, nullptr);
    ParticleSystem* system = sparks->QueryComponent<ParticleSystem>();
    ASSERT_NE(system, nullptr);
    const ForceModule& force = system->GetForceModule();
    EXPECT_TRUE(force.enabled && force.inWorldSpace && force.randomizePerFrame);
    EXPECT_EQ(force.x.scalar, -2.0f);
    EXPECT_EQ(force.y.minMaxState, kMinMaxStateTwoScalars);
    EXPECT_EQ(force.z.scalar, 0.5f);
    EXPECT_TRUE(system->GetExternalForcesModule().enabled);
    EXPECT_EQ(system->GetExternalForcesModule().multiplier, 0.25f);
    const ClampVelocityModule& limit = system->GetClampVelocityModule();
    EXPECT_TRUE(limit.enabled && limit.separateAxis && limit.inWorldSpace);
    EXPECT_EQ(limit.x.scalar, 1.0f);
    EXPECT_EQ(limit.y.scalar, 2.0f);
    EXPECT_EQ(limit.z.scalar, 3.0f);
    EXPECT_EQ(limit.magnitude.scalar, 4.0f);
    EXPECT_EQ(limit.dampen, 0.75f);
    const InheritVelocityModule& inherit = system->GetInheritVelocityModule();
    EXPECT_TRUE(inherit.enabled);
    EXPECT_EQ(inherit.m_Mode, 1);
    EXPECT_EQ(inherit.m_Curve.scalar, 0.5f);
    const CollisionModule& collision = system->GetCollisionModule();
    EXPECT_TRUE(collision.enabled && collision.collisionMessages);
    EXPECT_FALSE(collision.collidesWithDynamic || collision.interiorCollisions);
    EXPECT_EQ(collision.type, 1);
    EXPECT_EQ(collision.collisionMode, 1);
    // The content fills "plane2" alone. The reference must land at index 2 of the array, and the
    // first plane must stay null and not receive it.
    EXPECT_EQ(collision.planes[2].GetInstanceID(), sparks->GetTransform().GetInstanceID());
    EXPECT_TRUE(collision.planes[0].IsNull());
    EXPECT_EQ(collision.m_Dampen.scalar, 0.5f);
    EXPECT_EQ(collision.m_Bounce.scalar, 1.5f);
    EXPECT_EQ(collision.m_EnergyLossOnCollision.scalar, 0.25f);
    EXPECT_EQ(collision.minKillSpeed, 2.0f);
    EXPECT_EQ(collision.radiusScale, 0.5f);
    EXPECT_EQ(collision.collidesWith, 240u);
    EXPECT_EQ(collision.maxCollisionShapes, 16);
    EXPECT_EQ(collision.quality, 2);
    EXPECT_EQ(collision.voxelSize, 0.125f);
    const SubModule& sub = system->GetSubModule();
    EXPECT_TRUE(sub.enabled);
    // The array has room for every slot of one kind, and the call returns how many it filled. The
    // content sets "subEmitterDeath1", and the system found comes first in the list, at index 0.
    ParticleSystem* deaths[SubModule::kSlotsPerKind] = {};
    ASSERT_EQ(sub.GetDeathSystems(deaths), 1);
    EXPECT_EQ(deaths[0], trail->QueryComponent<ParticleSystem>());
    EXPECT_EQ(sub.CountSubSystems(0), 0);
}

TEST(ContentBuilder, RefusesBadMeshGeometryNamingFileAndLine)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // One triangle, used as a file that is correct in itself. Rows that refuse something other
    // than the obj text, such as a bad path, primitive or inline array, pass it so that the file
    // written for them cannot be what fails.
    const std::string base = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    struct Case
    {
        std::string geometry;
        std::string obj;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"obj": "bad.obj"})", "v 0 0 0\nv 1 0 0\n\nf 1 2 9\n",
         folder.PathOf("bad.obj") + ":4: the face names vertex 9"},
        {R"({"obj": "bad.obj"})", "v 0 0 0\ncurv 1 2\n", folder.PathOf("bad.obj") + ":2: unknown statement 'curv'"},
        {R"({"obj": "../bad.obj"})", base, "'obj' must be a plain file name"},
        {R"({"obj": "bad.obj", "blendShapes": [{"name": "b", "frames": [{"weight": 1, "obj": "target.obj"}]}]})", base,
         "the target does not have the same faces"},
        {R"({"vertices": [[0, 0, 0]], "subMeshes": [[0, 0, 1]]})", base, "index 1 names no vertex"},
        {R"({"primitive": "Torus"})", base, ".primitive: \"Torus\" is none of Sphere, Capsule"},
        {R"({"primitive": 3})", base, ".primitive: 3 is none of"},
        {R"({"primitive": "Cube", "vertices": [[0, 0, 0]]})", base, "'vertices' does not go with it"},
        {R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "colors": [[1, 1, 1, 1]], "subMeshes": [[0, 1, 2]]})",
         base, ".colors: one [r, g, b, a] per vertex"},
        {R"({"vertices": [[0, 0, 0]], "colors": [[1, 2, 1, 1]], "subMeshes": [[0, 0, 0]]})", base,
         ".colors: each channel is a number from 0 to 1"},
        {R"({"obj": "bad.obj", "colors": [[1, 1, 1, 1]]})", base, "'colors' goes with inline 'vertices' only"},
    };
    // The same corners in another face.
    const std::string target = base + "f 3 2 1\n";
    folder.Write("target.obj", std::vector<unsigned char>(target.begin(), target.end()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        folder.Write("bad.obj", std::vector<unsigned char>(c.obj.begin(), c.obj.end()));
        const std::string text = R"({"objects": [{"name": "M", "class": "Mesh", "geometry": )" + c.geometry + "}]}";
        BuiltContent built;
        std::string error;
        // The source's path lies in the temporary folder, because the builder looks for "bad.obj"
        // beside the content file. The obj is written anew for each row, over the one before.
        EXPECT_FALSE(BuildContent({{folder.PathOf("bad.json"), "bad", text}}, built, error));
        // The expected text is searched for anywhere in the message, since the builder puts its
        // own part in front. The check after it pins that part down: content file, object and
        // field, in this order, at the very start.
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(error.rfind(folder.PathOf("bad.json") + ": object 'M': field 'geometry'", 0), 0u) << error;
    }
}

// --- Textures from image files ---

namespace
{
// An RGBA32 image, bottom row first, texel (x, y) = (40 x, 60 y, 200, 255 - 10 x).
ImageBuffer RampImage(int32_t width, int32_t height)
{
    // The caller owns the pixels and must call FreePixels. Channels are cut to eight bits, so in
    // the 8 x 8 image a column of 7 gives 280, which is stored as 24; for the 4-wide images red
    // stays exact, at most 120.
    ImageBuffer image;
    image.Allocate(width, height, kTexFormatRGBA32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* texel = image.GetRowPtr(y) + x * 4;
            texel[0] = uint8_t(40 * x);
            texel[1] = uint8_t(60 * y);
            texel[2] = 200;
            texel[3] = uint8_t(255 - 10 * x);
        }
    return image;
}

// Returns nothing because ASSERT_TRUE leaves the function with a plain return, which gtest allows
// only in void functions. Red, green and alpha vary with position, so a flipped or swapped texel
// shows up after loading.
void WritePNG(const std::string& path, int32_t width, int32_t height)
{
    ImageBuffer image = RampImage(width, height);
    ASSERT_TRUE(WriteImageAsPNGFile(image, path.c_str()));
    image.FreePixels();
}

std::string ReadWholeFile(const std::string& path)
{
    // Opened in binary mode so that no byte of the texel data is taken for a line ending. A file
    // that cannot be opened gives an empty string, which the callers' size check turns into a
    // failure.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST_F(ContentBuilderLoading, TexturesLoadWithThePixelsOfTheirImageFiles)
{
    // The images go into the folder the content's path points to, which is also where Install
    // writes the built files. They must exist before BuildContent runs, since it reads them.
    WritePNG(m_Folder.PathOf("ramp.png"), 4, 2);
    WritePNG(m_Folder.PathOf("face.png"), 4, 4);
    {
        ImageBuffer image = RampImage(8, 8);
        dynamic_array<uint8_t> jpeg;
        ASSERT_TRUE(EncodeImageToJPG(image, jpeg, 90));
        image.FreePixels();
        // The stream is closed at the end of this block, so the JPEG is complete on disk before
        // the builder opens it.
        std::ofstream out(m_Folder.PathOf("photo.jpg"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    const std::string text = R"({"objects": [
        {"name": "Ramp", "class": "Texture2D", "pathID": 1, "image": {"source": "ramp.png", "mipmaps": false}},
        {"name": "Mipped", "class": "Texture2D", "pathID": 2, "fields": {"m_TextureSettings": {"m_FilterMode": 2}},
         "image": {"source": "ramp.png", "linear": true}},
        {"name": "Sky", "class": "Cubemap", "pathID": 3,
         "image": {"faces": ["face.png", "face.png", "face.png", "face.png", "face.png", "face.png"]}},
        {"name": "Volume", "class": "Texture3D", "pathID": 4,
         "image": {"slices": ["face.png", "face.png"], "format": 5}},
        {"name": "Blocks", "class": "Texture2D", "pathID": 5, "image": {"source": "face.png", "astc": 4}},
        {"name": "Streamed", "class": "Texture2D", "pathID": 6,
         "image": {"source": "ramp.png", "mipmaps": false, "stream": true}},
        {"name": "Photo", "class": "Texture2D", "pathID": 7, "image": {"source": "photo.jpg", "format": 3}},
        {"name": "Given", "class": "Texture2D", "pathID": 8,
         "image": {"pixels": {"width": 2, "height": 2, "rgba": "ff00008000Ff00ff0000ffff0a0b0c0d"}, "mipmaps": false}}
    ]})";
    const std::string path = m_Folder.PathOf("texassets.json");
    BuiltContent built;
    std::string error;
    ASSERT_TRUE(BuildContent({{path, "texassets", text}}, built, error)) << error;
    // Only "Streamed" asks for its texels outside the serialized file, so there is one stream
    // file, named after the data file with ".resS" added.
    ASSERT_EQ(built.streamFiles.size(), 1u);
    EXPECT_EQ(built.streamFiles[0].dataName, "texassets.resS");
    Install(built);

    Texture2D* ramp = Load<Texture2D>("texassets", 1);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->GetWidth(), 4);
    EXPECT_EQ(ramp->GetHeight(), 2);
    EXPECT_EQ(ramp->GetFormat(), kTexFormatRGBA32);
    EXPECT_EQ(ramp->GetMipCount(), 1);
    // The stored colour space is 1 for an image without "linear" and 0 for "Mipped", which sets
    // it.
    EXPECT_EQ(ramp->GetStoredColorSpace(), 1);
    ASSERT_NE(ramp->GetSharedData(), nullptr);
    // Bottom row first, exactly the PNG's texels.
    const uint8_t* texels = ramp->GetSharedData()->GetData();
    // Texel (3, 1) of a 4-wide image is number 1 * 4 + 3 = 7, at four bytes each. RampImage gives
    // it red 40 * 3 = 120, green 60 and alpha 255 - 30 = 225. In an image stored top row first,
    // green would be 0 here.
    EXPECT_EQ(texels[(1 * 4 + 3) * 4 + 0], 120);
    EXPECT_EQ(texels[(1 * 4 + 3) * 4 + 1], 60);
    EXPECT_EQ(texels[(1 * 4 + 3) * 4 + 3], 225);

    Texture2D* mipped = Load<Texture2D>("texassets", 2);
    ASSERT_NE(mipped, nullptr);
    // Mipmaps are made unless the content turns them off. A 4 x 2 image halves to 2 x 1 and then 1
    // x 1, which is three levels with the full size counted.
    EXPECT_EQ(mipped->GetMipCount(), 3);
    EXPECT_EQ(mipped->GetFilterMode(), 2);
    EXPECT_EQ(mipped->GetStoredColorSpace(), 0);

    Cubemap* sky = Load<Cubemap>("texassets", 3);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetImageCount(), 6);
    EXPECT_EQ(sky->GetMipCount(), 3);

    Texture3D* volume = Load<Texture3D>("texassets", 4);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetDepth(), 2);
    EXPECT_EQ(volume->GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(volume->GetMipCount(), 3);
    ASSERT_NE(volume->GetData(), nullptr);
    // ARGB: alpha first.
    EXPECT_EQ(volume->GetData()[(4 * 4 + 4 + 1) * 4 + 0], 245);

    Texture2D* blocks = Load<Texture2D>("texassets", 5);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->GetFormat(), kTexFormatASTC_4x4_RGBA);
    // A block of this format takes 16 bytes and covers 4 x 4 texels. The levels of 4, 2 and 1
    // texels a side each need one whole block, so three blocks make 48 bytes.
    EXPECT_EQ(blocks->GetSharedData()->GetImageSize(), 3 * 16);
    uint8_t decoded[4 * 4 * 4] = {};
    ASSERT_TRUE(
        DecompressTextureImage(kTexFormatASTC_4x4_RGBA, 4, 4, blocks->GetSharedData()->GetData(), 16, 4, 4, decoded));
    // Texel (3, 2) was red 40 * 3 = 120 and green 60 * 2 = 120. The compression loses detail, so
    // the decoded values may be off by up to 8.
    EXPECT_NEAR(int(decoded[(2 * 4 + 3) * 4 + 0]), 120, 8);
    EXPECT_NEAR(int(decoded[(2 * 4 + 3) * 4 + 1]), 120, 8);

    Texture2D* streamed = Load<Texture2D>("texassets", 6);
    ASSERT_NE(streamed, nullptr);
    // A streamed texture holds no texels of its own, only the name, offset and size of its part of
    // the stream file. The size is 4 * 2 texels of 4 bytes, 32 in all, and the offset is a
    // multiple of 16.
    EXPECT_EQ(streamed->GetSharedData(), nullptr);
    EXPECT_FALSE(streamed->IsReadable());
    EXPECT_EQ(streamed->GetStreamData().path, "texassets.resS");
    EXPECT_EQ(streamed->GetStreamData().size, 32u);
    EXPECT_EQ(streamed->GetStreamData().offset % 16, 0u);
    const std::string stream = ReadWholeFile(m_Folder.PathOf("texassets.resS"));
    // The file ends right after this texture's 32 bytes, as there is nothing else in it. The
    // length check also makes the next line's index valid. That line reads the red value of texel
    // (3, 1) again, 120, this time from the file.
    ASSERT_EQ(stream.size(), size_t(streamed->GetStreamData().offset) + 32);
    EXPECT_EQ(uint8_t(stream[streamed->GetStreamData().offset + (1 * 4 + 3) * 4]), 120);

    Texture2D* photo = Load<Texture2D>("texassets", 7);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetWidth(), 8);
    EXPECT_EQ(photo->GetFormat(), kTexFormatRGB24);

    // Given texels go in as they are written, bottom row first, either case of hex digit.
    Texture2D* given = Load<Texture2D>("texassets", 8);
    ASSERT_NE(given, nullptr);
    ASSERT_EQ(given->GetWidth(), 2);
    ASSERT_EQ(given->GetHeight(), 2);
    ASSERT_NE(given->GetSharedData(), nullptr);
    // Two hex digits make one byte and four bytes one texel, so "00Ff00ff" is the second texel, 0,
    // 255, 0, 255. The sixteen bytes are compared as a block, which covers their order as well.
    const uint8_t expected[16] = {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 255, 10, 11, 12, 13};
    EXPECT_EQ(std::memcmp(given->GetSharedData()->GetData(), expected, sizeof(expected)), 0);
}

TEST_F(ContentBuilderLoading, TextureImagesAreRefusedWithTheirObject)
{
    WritePNG(m_Folder.PathOf("face.png"), 4, 4);
    WritePNG(m_Folder.PathOf("wide.png"), 8, 4);
    {
        // The braces close the file before the builder reads it. It has the right extension and
        // the wrong contents, so its refusal shows that the format is recognised from the data and
        // not from the name.
        std::ofstream out(m_Folder.PathOf("notes.png"), std::ios::binary);
        out << "not an image";
    }
    struct Case
    {
        const char* object;
        const char* message;
    };
    // The image options are checked against the texture's class and against each other. A cube map
    // wants six square faces, so 8 x 4 images fail; "rgba" needs width * height * 8 digits, so six
    // digits fail for one texel, while "ff00ffzz" has the right length and fails on its
    // characters. Where several sources of pixels are given, the message names the one that
    // applies.
    const Case cases[] = {
        {R"({"name": "M", "class": "Mesh", "image": {"source": "face.png"}})",
         "only a 'Texture2D', 'Cubemap' or 'Texture3D' takes 'image'"},
        {R"({"name": "T", "class": "Texture2D", "image": {"source": "notes.png"}})",
         "'notes.png' is neither a PNG nor a JPEG file"},
        {R"({"name": "T", "class": "Texture2D", "image": {"source": "../face.png"}})", "must be a plain file name"},
        {R"({"name": "C", "class": "Cubemap", "image": {"faces": ["face.png"]}})", "'faces' must list six image files"},
        {R"({"name": "C", "class": "Cubemap", "image": {"faces": ["wide.png", "wide.png", "wide.png", "wide.png",
            "wide.png", "wide.png"]}})",
         "the texture cannot be made at 8 x 4"},
        {R"({"name": "T", "class": "Texture2D", "image": {"faces": ["face.png"]}})",
         "this texture takes its pixels from 'source'"},
        {R"({"name": "T", "class": "Texture2D", "image": {"source": "face.png", "format": 10}})",
         "'format' must be an uncompressed texture format"},
        {R"({"name": "T", "class": "Texture2D", "image": {"source": "face.png", "astc": 7}})",
         "'astc' must be a block edge"},
        {R"({"name": "V", "class": "Texture3D", "image": {"slices": ["face.png"], "stream": true}})",
         "a volume texture is neither block-compressed nor streamed"},
        {R"({"name": "T", "class": "Texture2D", "image": {"source": "face.png", "size": 3}})", "unknown key 'size'"},
        {R"({"name": "T", "class": "Texture2D", "image": {"pixels": {"width": 1, "height": 1, "rgba": "ff00ff"}}})",
         "'rgba' must hold 8 hex digits for 1 x 1 texels"},
        {R"({"name": "T", "class": "Texture2D", "image": {"pixels": {"width": 1, "height": 1, "rgba": "ff00ffzz"}}})",
         "'rgba' holds a character that is no hex digit"},
        {R"({"name": "T", "class": "Texture2D", "image": {"pixels": {"width": 0, "height": 1, "rgba": ""}}})",
         "'pixels' must be between 1 and"},
        {R"({"name": "T", "class": "Texture2D", "image": {"pixels": {"width": 1, "rgba": "ff00ffff"}}})",
         "'pixels' must give an integer 'width' and 'height'"},
        {R"({"name": "T", "class": "Texture2D", "image": {"source": "face.png", "pixels": {"width": 1, "height": 1,
            "rgba": "ff00ffff"}}})",
         "this texture takes its pixels from 'pixels'"},
        {R"({"name": "C", "class": "Cubemap", "image": {"pixels": {"width": 1, "height": 1, "rgba": "ff00ffff"}}})",
         "this texture takes its pixels from 'faces'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Each row is a whole object, unlike the mesh table's rows, because the class is part of
        // what is refused. The text around it makes it the only object of the file.
        const std::string text = std::string(R"({"objects": [)") + c.object + "]}";
        BuiltContent built;
        std::string error;
        // Keeps what the image readers log about the bad files out of the test output, for this
        // one case. The check itself goes by the error text.
        LogCapture log;
        EXPECT_FALSE(BuildContent({{m_Folder.PathOf("bad.json"), "bad", text}}, built, error));
        EXPECT_TRUE(Contains(error, c.message)) << error;
    }
}
