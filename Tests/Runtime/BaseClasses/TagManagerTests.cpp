/*
 * Checks how TagManager fills its tag, layer and sorting layer tables, both from its defaults and
 * from stored data. Two hand-filled classes, StoredTags and StoredTagsVersion1, declare the same
 * class id 78 and write the field names of two stored layouts. Read loads one of them into a
 * TagManager, and the tests then look names, ids and sorting values up in the result. The
 * converting flag is passed straight on to the shared transfer helper. The last test goes the
 * other way, writing a filled manager and comparing its bytes with the hand-made form.
 */
#include "Runtime/BaseClasses/Managers/TagManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The current stored layout, filled by hand.
class StoredTags : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(StoredTags, GlobalGameManager, 78)

public:
    explicit StoredTags(MemoryLabel label) : GlobalGameManager(label) {}
    std::vector<core::string> tags;
    std::vector<core::string> layers;
    std::vector<SortingLayerEntry> sortingLayers;
    bool withSortingLayers = true;
};

// The first layout: 32 separate layer fields, of which only some may be present.
class StoredTagsVersion1 : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(StoredTagsVersion1, GlobalGameManager, 78)

public:
    explicit StoredTagsVersion1(MemoryLabel label) : GlobalGameManager(label) {}
    std::vector<core::string> tags;
    core::string layers[32];
    // Fields below this layer are not written at all, which is not the same as writing them empty:
    // with 3, the layer data starts at "Builtin Layer 3".
    int firstStoredLayer = 0;
};
} // namespace

// The names and order of the fields have to match what TagManager writes, because the last test
// compares the two outputs byte for byte.
template <class TransferFunction>
void StoredTags::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 2 is the layout that keeps the layers as one list; StoredTagsVersion1 sets no
    // version.
    transfer.SetVersion(2);
    transfer.Transfer(tags, "tags", 0x800);
    transfer.Transfer(layers, "layers", 0x800);
    if (withSortingLayers)
        transfer.Transfer(sortingLayers, "m_SortingLayers");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(StoredTags)

template <class TransferFunction>
void StoredTagsVersion1::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(tags, "tags", 0x800);
    for (int layer = firstStoredLayer; layer < 32; ++layer)
    {
        char name[32];
        // The number is the layer's index among all 32 in both groups, so "Builtin Layer 7" is
        // followed by "User Layer 8", not by a new count from 0. The longest name has 15
        // characters and fits the buffer with its terminator.
        std::snprintf(name, sizeof(name), layer < 8 ? "Builtin Layer %d" : "User Layer %d", layer);
        transfer.Transfer(layers[layer], name);
    }
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(StoredTagsVersion1)

namespace
{
using ObjectTransferTesting::BuildTree;
using ObjectTransferTesting::Write;

// The source is a plain Object so that either stored layout, or another TagManager, can be read
// from. Its size comes from the caller because sizeof on the reference would give the size of
// Object only.
void Read(TagManager& manager, Object& stored, size_t storedSize, bool converting)
{
    ObjectTransferTesting::Read(manager, stored, storedSize, converting);
}

// The search resumes one character after each hit, so overlapping matches count too: "aaa" holds
// "aa" twice.
size_t Count(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Gives each index its own name, such as L8 for 8, so that a name landing in the wrong layer shows
// up in the comparison.
core::string LayerName(size_t index)
{
    return core::string(("L" + std::to_string(index)).c_str());
}

SortingLayerEntry Entry(const char* name, uint32_t id)
{
    SortingLayerEntry entry;
    entry.name = name;
    entry.uniqueID = id;
    return entry;
}

TEST(TagManager, IsAProducibleGlobalManagerInSlotTwo)
{
    const ClassRecord* record = FindClassRecord(78);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "TagManager");
    EXPECT_EQ(GetSuperClassId(78), 6);
    Object* object = ProduceObject(78, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->TypeFlagQuery());
    // Constructed but never reset: nothing is registered.
    TagManager& fresh = *static_cast<TagManager*>(object);
    // The three lookups each have their own answer for a miss: -1 for a tag name, the empty string
    // for a tag id and 0 for a sorting value.
    EXPECT_EQ(fresh.TagFromName("Untagged"), -1);
    EXPECT_EQ(fresh.NameOfTag(0), "");
    EXPECT_EQ(fresh.SortingValueOfLayerId(0), 0);

    EXPECT_EQ(GetTagManager(), nullptr);
    // Producing the object does not make it the global manager, as the null check above shows; the
    // table entry has to be set by hand.
    SetGlobalManager(kManagerTagManager, object);
    EXPECT_EQ(GetTagManager(), static_cast<TagManager*>(object));
    // Destroying the manager must also clear its table entry, or GetTagManager would go on
    // returning a pointer to a dead object.
    DestroySingleObject(object);
    EXPECT_EQ(GetTagManager(), nullptr);
}

TEST(TagManager, DefaultsNameTheBuiltInTagsLayersAndSortingLayer)
{
    TagManager manager(kMemDefault);
    manager.ResetToDefaults();
    const std::pair<int, const char*> tags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                                                {4, ""}, {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
    for (const auto& [id, name] : tags)
    {
        EXPECT_EQ(manager.NameOfTag(id), name) << id;
        // Id 4 has an empty name, so only the lookup from id to name is checked for it.
        if (*name)
        {
            EXPECT_EQ(manager.TagFromName(name), id) << name;
        }
    }
    const char* layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (int layer = 0; layer < 8; ++layer)
        EXPECT_EQ(manager.NameOfLayer(layer), layers[layer]) << layer;
    EXPECT_EQ(manager.LayerFromName("Water"), 4);
    EXPECT_EQ(manager.LayerFromName("Nope"), -1);
    EXPECT_EQ(manager.TagFromName("Nope"), -1);
    ASSERT_EQ(manager.GetSortingLayers().size(), 1u);
    EXPECT_EQ(manager.GetSortingLayers()[0].name, "Default");
    EXPECT_TRUE(manager.IsKnownSortingLayerId(0));
    EXPECT_FALSE(manager.IsKnownSortingLayerId(3));

    // The valid layers are 0 to 31, so 32 and -1 are the nearest indices outside on either side.
    // Each gives the empty name and logs one message, which makes two.
    LogCapture capture;
    EXPECT_EQ(manager.NameOfLayer(32), "");
    EXPECT_EQ(manager.NameOfLayer(-1), "");
    EXPECT_EQ(Count(capture.Text(), "Layer index out of bounds"), 2u) << capture.Text();
}

// An empty entry uses up no id: "Pickup" is third in the list but gets 20001, right after "Enemy",
// and 20002 stays without a name. Both reading modes must give the same ids.
TEST(TagManager, StoredTagsTakeIdsFromTwentyThousandSkippingEmptyNames)
{
    for (bool converting : {false, true})
    {
        StoredTags stored(kMemDefault);
        stored.tags = {"Enemy", "", "Pickup"};
        stored.sortingLayers = {Entry("Default", 0)};
        TagManager manager(kMemDefault);
        Read(manager, stored, sizeof(StoredTags), converting);
        EXPECT_EQ(manager.TagFromName("Enemy"), 20000);
        EXPECT_EQ(manager.TagFromName("Pickup"), 20001);
        EXPECT_EQ(manager.NameOfTag(20002), "");
        // The defaults come back with every read.
        EXPECT_EQ(manager.TagFromName("Player"), 6);
    }
}

// The second "A" still takes an id of its own, so 20000 and 20001 both give back "A", while the
// lookup by name stays with 20000.
TEST(TagManager, DuplicateNamesKeepTheFirstRegistrationAndAreLogged)
{
    StoredTags stored(kMemDefault);
    stored.tags = {"A", "A"};
    TagManager manager(kMemDefault);
    // Has to exist before Read, since the message is logged while the tags are being registered.
    LogCapture capture;
    Read(manager, stored, sizeof(StoredTags), true);
    EXPECT_EQ(manager.TagFromName("A"), 20000);
    EXPECT_EQ(manager.NameOfTag(20000), "A");
    EXPECT_EQ(manager.NameOfTag(20001), "A");
    EXPECT_EQ(Count(capture.Text(), "Default GameObject Tag: A already registered"), 1u) << capture.Text();
    // The shorter text would also match a message about another name, so this shows that "A" is
    // the only duplicate reported.
    EXPECT_EQ(Count(capture.Text(), "already registered"), 1u) << capture.Text();
}

TEST(TagManager, StoredLayerListsNameOnlyTheUserLayersTheyReach)
{
    struct Case
    {
        size_t count;
        int firstNamed; // -1: no user layer changes
    };
    // Five names end before the first user layer, 8, so none changes. Ten names reach layers 8 and
    // 9. Forty names fill 8 to 31, and the surplus L32 to L39 has no effect on the layers checked.
    for (const Case c : {Case{5, -1}, Case{10, 8}, Case{40, 8}})
    {
        StoredTags stored(kMemDefault);
        for (size_t i = 0; i < c.count; ++i)
            stored.layers.push_back(LayerName(i));
        TagManager manager(kMemDefault);
        Read(manager, stored, sizeof(StoredTags), true);
        // Built-in layers keep their defaults whatever is stored for them, layer 3 included.
        EXPECT_EQ(manager.NameOfLayer(0), "Default");
        EXPECT_EQ(manager.NameOfLayer(3), "");
        for (int layer = 8; layer < 32; ++layer)
        {
            // With 10 stored names, layers 8 and 9 expect L8 and L9, and 10 to 31 expect the empty
            // string.
            const bool named = c.firstNamed >= 0 && size_t(layer) < c.count;
            EXPECT_EQ(manager.NameOfLayer(layer), named ? LayerName(size_t(layer)) : core::string())
                << c.count << " " << layer;
        }
    }
}

// Every user layer except 9 is stored empty, and the first one registered under a name wins, so
// the empty name finds 8. Built-in layer 3 has no name either, yet it is not the answer.
TEST(TagManager, EmptyUserLayerNamesAreRegisteredSoTheEmptyNameFindsTheFirst)
{
    StoredTags stored(kMemDefault);
    stored.layers.assign(32, core::string());
    stored.layers[9] = "Bridge";
    TagManager manager(kMemDefault);
    Read(manager, stored, sizeof(StoredTags), false);
    EXPECT_EQ(manager.LayerFromName(""), 8);
    EXPECT_EQ(manager.LayerFromName("Bridge"), 9);
}

TEST(TagManager, FirstLayoutReadsTheUserLayerFieldsThatArePresent)
{
    StoredTagsVersion1 stored(kMemDefault);
    // Layers 0 to 2 are missing from the data. Layer 3 is present but built in, so its stored name
    // is dropped, while layer 12 is a user layer and takes "Deck".
    stored.firstStoredLayer = 3;
    stored.layers[3] = "Ignored";
    stored.layers[12] = "Deck";
    TagManager manager(kMemDefault);
    Read(manager, stored, sizeof(StoredTagsVersion1), true);
    EXPECT_EQ(manager.NameOfLayer(3), "");
    EXPECT_EQ(manager.NameOfLayer(12), "Deck");
    EXPECT_EQ(manager.LayerFromName("Deck"), 12);
    // No sorting layers stored: the default one stays.
    ASSERT_EQ(manager.GetSortingLayers().size(), 1u);
}

// A sorting value is the entry's place in the list minus the place of the entry with id 0. Back,
// Default and Front stand at 0, 1 and 2 and so give -1, 0 and 1. The unknown id 7 also gives 0, so
// only IsKnownSortingLayerId tells it from the default layer.
TEST(TagManager, SortingValuesCountFromTheDefaultLayer)
{
    StoredTags stored(kMemDefault);
    stored.sortingLayers = {Entry("Back", 5), Entry("Default", 0), Entry("Front", 9)};
    TagManager manager(kMemDefault);
    Read(manager, stored, sizeof(StoredTags), false);
    EXPECT_EQ(manager.SortingValueOfLayerId(5), -1);
    EXPECT_EQ(manager.SortingValueOfLayerId(0), 0);
    EXPECT_EQ(manager.SortingValueOfLayerId(9), 1);
    EXPECT_EQ(manager.SortingValueOfLayerId(7), 0);
    EXPECT_TRUE(manager.IsKnownSortingLayerId(9));
    EXPECT_FALSE(manager.IsKnownSortingLayerId(7));

    // Without an entry of id 0, "Default" goes first and shifts the others.
    stored.sortingLayers = {Entry("Back", 5), Entry("Front", 9)};
    // Reads into the manager that already holds the first list. The size of 3 shows that the old
    // entries were replaced: the added "Default" at 0, then Back at 1 and Front at 2.
    Read(manager, stored, sizeof(StoredTags), true);
    ASSERT_EQ(manager.GetSortingLayers().size(), 3u);
    EXPECT_EQ(manager.GetSortingLayers()[0].name, "Default");
    EXPECT_EQ(manager.SortingValueOfLayerId(5), 1);
    EXPECT_EQ(manager.SortingValueOfLayerId(9), 2);
}

TEST(TagManager, WritesOnlyTheProjectsTagsAndReadsThemBack)
{
    StoredTags stored(kMemDefault);
    stored.tags = {"Enemy", "Pickup"};
    // The manager writes all 32 layers, built-in names included, so the hand-made form needs them
    // as well for the bytes to match. The default tags are not written, which is why only the
    // project's two are listed.
    stored.layers.assign(32, core::string());
    const char* builtIn[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (int layer = 0; layer < 8; ++layer)
        stored.layers[layer] = builtIn[layer];
    stored.layers[8] = "Road";
    stored.sortingLayers = {Entry("Back", 5), Entry("Default", 0)};
    TagManager first(kMemDefault);
    Read(first, stored, sizeof(StoredTags), false);

    // The manager's own stored form equals the hand-made one, byte for byte and node for node.
    const dynamic_array<uint8_t> written = Write(first);
    const dynamic_array<uint8_t> expected = Write(stored);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), std::vector<uint8_t>(expected.begin(), expected.end()));
    const TypeTree tree = BuildTree(first, sizeof(TagManager));
    // Stops the test before the iterators below touch node 0 of an empty tree.
    ASSERT_GT(tree.GetNodeCount(), 1u);
    EXPECT_STREQ(TypeTreeIterator(&tree, 0).GetType(), "TagManager");
    EXPECT_STREQ(TypeTreeIterator(&tree, 0).GetName(), "Base");

    TagManager second(kMemDefault);
    // Here the source is a real manager, hence sizeof(TagManager). "Pickup" is the second project
    // tag and comes back as 20001, and Back stands one place before Default, which gives -1.
    Read(second, first, sizeof(TagManager), true);
    EXPECT_EQ(second.TagFromName("Pickup"), 20001);
    EXPECT_EQ(second.NameOfLayer(8), "Road");
    EXPECT_EQ(second.SortingValueOfLayerId(5), -1);
}
} // namespace
