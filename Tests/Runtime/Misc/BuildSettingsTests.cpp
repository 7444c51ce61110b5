/*
 * Checks how build settings are stored, read back and queried, by writing data through a test twin
 * of the class and reading it into the real one. The twin's Transfer fixes the byte layout;
 * WriteData and WriteFile turn a filled twin into bytes or a file, and the transfers or ReadFile
 * bring those into a real BuildSettings whose getters are compared. FillSample and ExpectSample
 * are two halves of one sample, so a value changed in one must change in the other. Level names
 * and level lookups need the set-up that ReadFile brings; a bare transfer fills the fields and the
 * packed version but leaves the level count at zero.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Utilities/VersionString.h"
#include "Tests/Runtime/Misc/SettingsFileSupport.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace settings_test;

namespace
{
// Builds a hash from its two 64-bit words. The low word holds the first eight bytes, so on a
// little-endian host H(0x0807060504030201, ...) starts with the bytes 1, 2, 3.
Hash128 H(uint64_t low, uint64_t high)
{
    Hash128 hash;
    hash.u64[0] = low;
    hash.u64[1] = high;
    return hash;
}
} // namespace

// The stored layout written the way the build pipeline writes it, with fields open to the tests.
// Named like the real class so that its type tree matches and the plain reads serve it.
namespace stored
{
// Shares class id 141 and the field names with the real class. Its defaults must equal the real
// ones too, because StoredForm writes fields it has not set and compares the resulting bytes.
class BuildSettings : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)

public:
    explicit BuildSettings(MemoryLabel label) : GlobalGameManager(label) {}

    std::vector<core::string> scenes;
    std::vector<core::string> preloadedPlugins;
    // Indexed in step with kNames in Transfer: 0 is hasShadows, 4 is isDebugBuild and 6 is
    // hasClusterRendering, the one that starts false.
    bool flags[7] = {true, true, true, true, true, true, false};
    core::string version = "1.6.0";
    ::BuildSettings::ClassHashes classHashes;
    ::BuildSettings::ScriptHashes scriptHashes;
    dynamic_array<int32_t> graphicsAPIs;
    // An older layout: no graphics interfaces, an extra field the reader does not know.
    bool older = false;
};

// The order of these calls is the byte order of the stored form, and the names and types make up
// the type tree. Moving, renaming or retyping a field here makes the layout differ from the real
// class, and the reads that expect no conversion stop matching.
template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The older form differs in version number as well as in fields, so reading it has to go
    // through the stored type tree instead of the plain path.
    transfer.SetVersion(older ? 1 : 2);
    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    static constexpr const char* kNames[7] = {"hasShadows",   "hasSoftShadows",    "hasLocalLightShadows",
                                              "enableDynamicBatching", "isDebugBuild", "usesOnMouseEvents",
                                              "hasClusterRendering"};
    for (int i = 0; i < 7; ++i)
        transfer.Transfer(flags[i], kNames[i]);
    // Seven one-byte flags leave the position one byte short of a multiple of four; this adds that
    // byte so that the length of the version text starts aligned.
    transfer.Align();
    transfer.Transfer(version, "m_Version");
    transfer.Transfer(classHashes, "runtimeClassHashes");
    transfer.Transfer(scriptHashes, "scriptHashes");
    if (older)
    {
        // A field the real class does not have. The value 77 appears in no check; the reader has
        // to step over it and still end up with the other fields intact.
        int32_t retired = 77;
        transfer.Transfer(retired, "m_RetiredField");
    }
    else
    {
        transfer.Transfer(graphicsAPIs, "m_GraphicsAPIs");
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(BuildSettings)
} // namespace stored

namespace
{
// Fills the sample that ExpectSample checks. Both hash lists are in ascending order here, by class
// id and by low word then high word, so H(2, 0) comes before H(2, 5). Tests that need another
// order replace the lists afterwards.
void FillSample(stored::BuildSettings& data)
{
    // Three shapes of path for the name lookups: a scene in a subfolder, one directly under
    // Assets, and one with neither folder nor extension.
    data.scenes = {"Assets/Scenes/Main.ext", "Assets/Menu.ext", "Bare"};
    data.preloadedPlugins = {"libPlugin"};
    // Shadows off, soft shadows on: soft shadows still count as off.
    data.flags[0] = false;
    data.flags[4] = false;
    data.flags[6] = true;
    data.version = "2.3.1b4";
    data.classHashes.entries = {{-5, H(1, 1)}, {4, H(2, 2)}, {141, H(3, 3)}};
    data.scriptHashes.entries = {{H(1, 9), H(10, 0)}, {H(2, 0), H(20, 0)}, {H(2, 5), H(25, 0)}};
    // Stored in descending order, so a reader that sorted the list would fail the check on its
    // first element.
    data.graphicsAPIs.push_back(16);
    data.graphicsAPIs.push_back(8);
}

// The sixteen byte fields of a hash inside a map entry.
std::string HashBytes()
{
    std::string text;
    // Ten spaces are depth five at two per level: map, Array, pair, Hash128, then the bytes.
    for (int i = 0; i < 16; ++i)
        text += "          UInt8 bytes[" + std::to_string(i) + "]\n";
    return text;
}

// Pass false for withAPIs when the data came from the older layout, which carries no graphics
// list. A failed ASSERT here leaves this helper but not the calling test, which runs on.
void ExpectSample(const BuildSettings& settings, bool withAPIs = true)
{
    ASSERT_EQ(settings.GetScenes().size(), 3u);
    EXPECT_STREQ(settings.GetScenes()[1].c_str(), "Assets/Menu.ext");
    ASSERT_EQ(settings.GetPreloadedPlugins().size(), 1u);
    EXPECT_STREQ(settings.GetPreloadedPlugins()[0].c_str(), "libPlugin");
    EXPECT_FALSE(settings.GetHasShadows());
    // The stored soft shadow flag is true. The getter answers false because shadows are off, while
    // the field keeps its value: the round-trip test writes it out again unchanged.
    EXPECT_FALSE(settings.GetHasSoftShadows());
    EXPECT_TRUE(settings.GetHasLocalLightShadows());
    EXPECT_TRUE(settings.GetEnableDynamicBatching());
    EXPECT_FALSE(settings.GetIsDebugBuild());
    EXPECT_TRUE(settings.GetUsesOnMouseEvents());
    EXPECT_TRUE(settings.GetHasClusterRendering());
    EXPECT_STREQ(settings.GetVersion().c_str(), "2.3.1b4");
    EXPECT_EQ(settings.GetPackedVersion(), VersionStringToNumber("2.3.1b4"));
    EXPECT_EQ(settings.GetRuntimeClassHashes().entries.size(), 3u);
    // H(2, 5) shares its low word with H(2, 0), so a lookup that compared the low word alone could
    // answer H(20, 0) instead.
    EXPECT_EQ(settings.GetScriptHash(H(2, 5)), H(25, 0));
    if (withAPIs)
    {
        ASSERT_EQ(settings.GetGraphicsAPIs().size(), 2u);
        EXPECT_EQ(settings.GetGraphicsAPIs()[0], 16);
        EXPECT_EQ(settings.GetGraphicsAPIs()[1], 8);
    }
}

TEST(BuildSettings, IsAProducibleGlobalManagerInSlotTen)
{
    const ClassRecord* record = FindClassRecord(141);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "BuildSettings");
    EXPECT_EQ(GetSuperClassId(141), 6);
    Object* object = ProduceObject(141, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetName(), "BuildSettings");
    // Producing the object does not make it the current manager; that takes the SetGlobalManager
    // call below. The check also relies on no earlier test having left a manager in the slot.
    EXPECT_EQ(GetBuildSettings(), nullptr);
    SetGlobalManager(kManagerBuildSettings, object);
    EXPECT_EQ(GetBuildSettings(), static_cast<BuildSettings*>(object));
    // Destroying the object also empties its manager slot, so no dangling pointer is left for
    // later tests.
    DestroySingleObject(object);
    EXPECT_EQ(GetBuildSettings(), nullptr);
}

TEST(BuildSettings, DefaultsBeforeAnyLoad)
{
    BuildSettings settings(kMemDefault);
    EXPECT_TRUE(settings.GetScenes().empty());
    EXPECT_TRUE(settings.GetEnableDynamicBatching());
    EXPECT_TRUE(settings.GetHasShadows());
    EXPECT_TRUE(settings.GetHasSoftShadows());
    EXPECT_TRUE(settings.GetHasLocalLightShadows());
    EXPECT_TRUE(settings.GetIsDebugBuild());
    EXPECT_TRUE(settings.GetUsesOnMouseEvents());
    EXPECT_FALSE(settings.GetHasClusterRendering());
    EXPECT_STREQ(settings.GetVersion().c_str(), "1.6.0");
    // The packed number is already in place for the default version text, without a read having
    // run.
    EXPECT_EQ(settings.GetPackedVersion(), 0x01608000u);
    EXPECT_TRUE(settings.GetGraphicsAPIs().empty());
    EXPECT_EQ(settings.GetLevelCount(), 0u);
    EXPECT_EQ(settings.GetRuntimeClassHash(4), Hash128());
    EXPECT_EQ(settings.GetLevelIndexByName("anything"), -1);
}

TEST(BuildSettings, StoredForm)
{
    BuildSettings settings(kMemDefault);
    const TypeTree tree = BuildTree(settings, sizeof(BuildSettings));
    EXPECT_EQ(TypeTreeIterator(&tree, 0).GetNode().m_Version, 2);
    const std::string bytes16 = HashBytes();
    // The dump indents two spaces per level and marks with "align" the nodes followed by padding:
    // the character arrays of the texts and the last of the seven flags. The real class is dumped
    // here, so this text pins its layout independently of the twin.
    const std::string expected =
        "BuildSettings Base\n"
        "  vector scenes\n    Array Array\n      int size\n      string data\n        Array Array align\n"
        "          int size\n          char data\n"
        "  vector preloadedPlugins\n    Array Array\n      int size\n      string data\n        Array Array align\n"
        "          int size\n          char data\n"
        "  bool hasShadows\n  bool hasSoftShadows\n  bool hasLocalLightShadows\n  bool enableDynamicBatching\n"
        "  bool isDebugBuild\n  bool usesOnMouseEvents\n  bool hasClusterRendering align\n"
        "  string m_Version\n    Array Array align\n      int size\n      char data\n"
        "  map runtimeClassHashes\n    Array Array\n      int size\n      pair data\n        int first\n"
        "        Hash128 second\n" + bytes16 +
        "  map scriptHashes\n    Array Array\n      int size\n      pair data\n        Hash128 first\n" + bytes16 +
        "        Hash128 second\n" + bytes16 +
        "  vector m_GraphicsAPIs\n    Array Array\n      int size\n      int data\n";
    EXPECT_EQ(Dump(tree, "align"), expected);

    // The bytes: counts, padded texts, the flags padded to 4, hashes as their sixteen bytes.
    stored::BuildSettings data(kMemDefault);
    data.scenes = {"ab"};
    data.version = "1";
    // The words are chosen so that the sixteen stored bytes read 1 to 16 in sequence, which shows
    // up a swapped word or a reversed byte at once.
    data.classHashes.entries = {{7, H(0x0807060504030201ull, 0x100F0E0D0C0B0A09ull)}};
    data.graphicsAPIs.push_back(11);
    const dynamic_array<uint8_t> bytes = WriteData(data);
    // The scene entry, for example, is count 1, length 2, the two letters and two bytes of
    // padding, twelve bytes in total. The pieces add up to 68 bytes, and each one ends on a
    // multiple of four.
    const std::vector<uint8_t> expectedBytes = {
        1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0,  // scenes
        0, 0, 0, 0,                             // preloadedPlugins
        1, 1, 1, 1, 1, 1, 0, 0,                 // seven flags and the padding
        1, 0, 0, 0, '1', 0, 0, 0,               // m_Version
        1, 0, 0, 0, 7, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
        0, 0, 0, 0,                             // scriptHashes
        1, 0, 0, 0, 11, 0, 0, 0,                // m_GraphicsAPIs
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expectedBytes);
}

TEST(BuildSettings, ReadsFromFilesInBothByteOrdersAndThroughAnOlderLayout)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        stored::BuildSettings data(kMemDefault);
        FillSample(data);
        BuildSettings settings(kMemDefault);
        const ReadOutcome outcome = ReadFile(WriteFile(data, bigEndian), settings);
        ASSERT_EQ(outcome.result, ReadObjectResult::kRead);
        // The layouts match, so even the file in the other byte order is read directly, without
        // conversion through the type tree.
        EXPECT_FALSE(outcome.throughTree);
        ExpectSample(settings);
        // What was read is what is written again.
        const dynamic_array<uint8_t> again = WriteData(settings);
        // WriteData takes no byte order, so the two results can be compared whichever order the
        // file had.
        const dynamic_array<uint8_t> original = WriteData(data);
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(original.begin(), original.end()));
    }

    stored::BuildSettings older(kMemDefault);
    FillSample(older);
    // FillSample has still put 16 and 8 in the graphics list, but Transfer skips that list in the
    // older form. The settings must therefore end up with an empty one.
    older.older = true;
    BuildSettings settings(kMemDefault);
    const ReadOutcome outcome = ReadFile(WriteFile(older, false), settings);
    ASSERT_EQ(outcome.result, ReadObjectResult::kRead);
    EXPECT_TRUE(outcome.throughTree);
    ExpectSample(settings, false);
    EXPECT_TRUE(settings.GetGraphicsAPIs().empty());
}

// Runs the same sample through the plain, the byte-swapped and the converting transfer. Each is a
// separate entry point, and each has to derive the packed version from the text it has just read,
// not keep the number of the default version.
TEST(BuildSettings, EveryReadKindPacksTheVersionItRead)
{
    stored::BuildSettings data(kMemDefault);
        FillSample(data);
    const dynamic_array<uint8_t> bytes = WriteData(data);
    const TypeTree tree = BuildTree(data, sizeof(data));
    // The swap works in place on a copy, since the plain and the converting read below still need
    // the original bytes.
    dynamic_array<uint8_t> swapped = bytes;
    ASSERT_TRUE(SwapStoredData(tree, swapped));
    const uint32_t expected = VersionStringToNumber("2.3.1b4");

    BuildSettings plain(kMemDefault);
    {
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, bytes.size());
        static_cast<Object&>(plain).TransferRead(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    EXPECT_EQ(plain.GetPackedVersion(), expected);

    BuildSettings swappedRead(kMemDefault);
    {
        MemoryCacheReader reader(swapped);
        SwappedBinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, swapped.size());
        static_cast<Object&>(swappedRead).TransferReadSwapped(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    EXPECT_EQ(swappedRead.GetPackedVersion(), expected);
    ExpectSample(swappedRead);

    BuildSettings converted(kMemDefault);
    {
        MemoryCacheReader reader(bytes);
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        // The tree describes exactly these bytes, so no field needs converting; what is tested is
        // the step after the fields are read.
        read.Init(reader, 0, bytes.size(), TypeTreeIterator(&tree, 0));
        static_cast<Object&>(converted).TransferSafeRead(read);
        EXPECT_FALSE(read.IsCorrupted());
    }
    EXPECT_EQ(converted.GetPackedVersion(), expected);
    // The level names come only with the set-up after load.
    EXPECT_EQ(converted.GetLevelCount(), 0u);
    // Index 0 would be a valid level, as three scenes were read, but the name is empty until the
    // set-up has run.
    EXPECT_STREQ(converted.GetLevelName(0).c_str(), "");
}

TEST(BuildSettings, LevelNamesAndLookupsByName)
{
    stored::BuildSettings data(kMemDefault);
        FillSample(data);
    BuildSettings settings(kMemDefault);
    ASSERT_EQ(ReadFile(WriteFile(data, false), settings).result, ReadObjectResult::kRead);
    ASSERT_EQ(settings.GetLevelCount(), 3u);

    struct NameCase { int32_t index; const char* name; };
    // The index is checked at both ends: with three levels, 3 is the first one out of range, and
    // negative or huge values also give an empty text instead of a read outside the list.
    for (const NameCase& c : {NameCase{0, "level0"}, NameCase{2, "level2"}, NameCase{3, ""}, NameCase{-1, ""},
                              NameCase{INT32_MAX, ""}})
        EXPECT_STREQ(settings.GetLevelName(c.index).c_str(), c.name) << c.index;

    struct IndexCase { const char* name; int32_t index; };
    // A scene answers to two names, compared without regard to case: its bare file name, and its
    // path without the leading Assets folder and the extension. "Assets/Scenes/Main.ext" gives
    // "Main" and "Scenes/Main", so the full path, the name with its extension and the folder alone
    // find nothing.
    const IndexCase cases[] = {
        {"main", 0}, {"Scenes/Main", 0}, {"MAIN", 0}, {"MENU", 1}, {"Menu", 1},
        {"Assets/Scenes/Main", -1}, {"Main.ext", -1}, {"Scenes", -1},
        // The scene without a folder: its name, and its empty second candidate.
        {"bare", 2}, {"", 2},
    };
    for (const IndexCase& c : cases)
        EXPECT_EQ(settings.GetLevelIndexByName(c.name), c.index) << c.name;

    // Dots in folder names are not extensions.
    stored::BuildSettings dotted(kMemDefault);
    // The last dot lies in the folder "v1.2". Cutting the extension there would lose "/Level", so
    // a dot counts only after the last slash.
    dotted.scenes = {"Assets/v1.2/Level"};
    BuildSettings other(kMemDefault);
    ASSERT_EQ(ReadFile(WriteFile(dotted, false), other).result, ReadObjectResult::kRead);
    EXPECT_EQ(other.GetLevelIndexByName("level"), 0);
    EXPECT_EQ(other.GetLevelIndexByName("v1.2/Level"), 0);
    // This scene has a folder, so neither of its names is empty and the empty text finds nothing,
    // unlike with "Bare" above.
    EXPECT_EQ(other.GetLevelIndexByName(""), -1);
}

TEST(BuildSettings, HashLookupsFindStoredEntriesAndAnswerZeroOtherwise)
{
    stored::BuildSettings data(kMemDefault);
        FillSample(data);
    // Ordered by the first eight bytes as a little-endian number: H(0x100, 0) after H(0xFF, 7).
    data.scriptHashes.entries = {{H(0xFF, 7), H(1, 0)}, {H(0x100, 0), H(2, 0)}, {H(0x100, 3), H(3, 0)}};
    BuildSettings settings(kMemDefault);
    ASSERT_EQ(ReadFile(WriteFile(data, false), settings).result, ReadObjectResult::kRead);

    struct ClassCase { int32_t classID; Hash128 hash; };
    // The misses lie below the first id (-6), between two ids (0) and above the last (500), so a
    // search running off either end would show.
    for (const ClassCase& c : {ClassCase{-5, H(1, 1)}, ClassCase{4, H(2, 2)}, ClassCase{141, H(3, 3)},
                               ClassCase{0, Hash128()}, ClassCase{-6, Hash128()}, ClassCase{500, Hash128()}})
        EXPECT_EQ(settings.GetRuntimeClassHash(c.classID), c.hash) << c.classID;

    // As numbers 0xFF comes before 0x100, but their stored bytes start FF 00 and 00 01, so a
    // bytewise comparison would reverse them. H(0x100, 1) falls between two keys with the same low
    // word and must still miss.
    struct ScriptCase { Hash128 key; Hash128 value; };
    for (const ScriptCase& c : {ScriptCase{H(0xFF, 7), H(1, 0)}, ScriptCase{H(0x100, 0), H(2, 0)},
                                ScriptCase{H(0x100, 3), H(3, 0)}, ScriptCase{H(0x100, 1), Hash128()},
                                ScriptCase{H(0, 0), Hash128()}, ScriptCase{H(0xFF, 8), Hash128()}})
        EXPECT_EQ(settings.GetScriptHash(c.key), c.value);
}

TEST(BuildSettings, ListsStoredOutOfOrderStillAnswerAndKeepTheirOrder)
{
    stored::BuildSettings data(kMemDefault);
        FillSample(data);
    // A binary search over this raw order would lose 141: the middle entry is -5, so it would go
    // right and miss the front. H(2, 5) is placed in the same way in the script list.
    data.classHashes.entries = {{141, H(3, 3)}, {-5, H(1, 1)}, {4, H(2, 2)}};
    data.scriptHashes.entries = {{H(2, 5), H(25, 0)}, {H(1, 9), H(10, 0)}, {H(2, 0), H(20, 0)}};
    BuildSettings settings(kMemDefault);
    ASSERT_EQ(ReadFile(WriteFile(data, false), settings).result, ReadObjectResult::kRead);
    EXPECT_EQ(settings.GetRuntimeClassHash(-5), H(1, 1));
    EXPECT_EQ(settings.GetRuntimeClassHash(4), H(2, 2));
    EXPECT_EQ(settings.GetRuntimeClassHash(141), H(3, 3));
    EXPECT_EQ(settings.GetRuntimeClassHash(5), Hash128());
    EXPECT_EQ(settings.GetScriptHash(H(1, 9)), H(10, 0));
    EXPECT_EQ(settings.GetScriptHash(H(2, 0)), H(20, 0));
    EXPECT_EQ(settings.GetScriptHash(H(2, 5)), H(25, 0));
    // Finding entries must not reorder the stored list, or writing the settings again would change
    // the bytes.
    EXPECT_EQ(settings.GetRuntimeClassHashes().entries[0].first, 141);
}

TEST(BuildSettings, BadCountsAndLengthsAreRefusedBeforeAnythingIsSized)
{
    stored::BuildSettings data(kMemDefault);
        FillSample(data);
    const dynamic_array<uint8_t> good = WriteData(data);
    // Offsets: the scene count at 0, the first scene's length at 4.
    struct Case { size_t offset; int32_t value; };
    // Each value is either negative or far larger than the data that follows. Sizing a container
    // from it before checking would ask for a huge amount of memory.
    for (const Case& c : {Case{0, 0x7FFFFFFF}, Case{0, -1}, Case{4, 0x40000000}, Case{4, -8}})
    {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.value);
        dynamic_array<uint8_t> bytes = good;
        // Overwrites four bytes in the host's order, which is what the plain read expects.
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        BuildSettings settings(kMemDefault);
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, bytes.size());
        static_cast<Object&>(settings).TransferRead(read);
        EXPECT_TRUE(read.IsCorrupted());
        // A bad count leaves no scenes at all. A bad length comes after a valid count of 3, so the
        // list has been sized and its first text exists but is empty; that is why element 0 can be
        // read.
        if (c.offset == 0)
            EXPECT_TRUE(settings.GetScenes().empty());
        else
            EXPECT_STREQ(settings.GetScenes()[0].c_str(), "");
    }
}

TEST(BuildSettings, HoldsNoReferences)
{
    BuildSettings settings(kMemDefault);
    // Records the object references that the remap pass reports. No visits means that these
    // settings hold none to be remapped.
    RecordingIDFunctor functor;
    InstanceIdRemapTransfer remap(functor, true);
    static_cast<Object&>(settings).TransferRemapPPtr(remap);
    EXPECT_EQ(functor.visits.size(), 0u);
}
} // namespace
