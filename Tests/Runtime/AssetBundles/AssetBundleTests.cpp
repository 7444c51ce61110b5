/*
 * Tests an AssetBundle on its own: its default state, its searches by file name, path and asset
 * id, the bounds check on preload runs, and the reading of stored data. m_Container holds the
 * entries, and RebuildLookups derives m_AssetLookup and m_AssetsByFileName from it. Reading,
 * writing and building a type tree refresh these tables as well. Old layouts are written from
 * stored::AssetBundle and read into the current class.
 */
#include "Runtime/AssetBundles/AssetBundle.h"

#include "Fuzz/Runtime/AssetBundles/AssetBundleStoredLayouts.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>


namespace
{
// Initialised before main, so the environment is registered before the tests run. GoogleTest owns
// and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new EngineClassesEnvironment);

// Takes the range as given, without any check, so that entries with impossible runs can be built
// too.
AssetInfo Info(int32_t index, int32_t size, InstanceID asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = PPtr<Object>(asset);
    return info;
}

struct BundleDeleter
{
    void operator()(AssetBundle* bundle) const { DestroySingleObject(bundle); }
};
using BundlePtr = std::unique_ptr<AssetBundle, BundleDeleter>;

BundlePtr NewBundle()
{
    return BundlePtr(static_cast<AssetBundle*>(ProduceObject(142, 0, kMemBaseObject, kCreateObjectDefault)));
}

// Preload table 100, 102, 104, 106; assets 2, 4, 6 and runs inside and outside it.
BundlePtr SampleBundle()
{
    BundlePtr bundle = NewBundle();
    for (InstanceID id : {100, 102, 104, 106})
        bundle->m_PreloadTable.push_back(PPtr<Object>(id));
    // Asset 2 appears under two keys with different runs, and three keys share the file name "x".
    // The searches below rely on both.
    bundle->m_Container.emplace("a/x.prefab", Info(0, 2, 2));
    bundle->m_Container.emplace("b/x.mat", Info(2, 2, 4));
    bundle->m_Container.emplace("x", Info(3, 1, 6));
    bundle->m_Container.emplace("a.b/c", Info(1, 3, 2));
    bundle->m_Container.emplace("bad/negative", Info(-1, 2, 8));
    bundle->m_Container.emplace("bad/size", Info(0, -1, 10));
    // Starts at the last of four entries and asks for two: 3 + 2 = 5 is one too many.
    bundle->m_Container.emplace("bad/past", Info(3, 2, 12));
    // Added in 32 bits, start and size would wrap to -2, which a plain comparison with the table
    // size of 4 would let through.
    bundle->m_Container.emplace("bad/huge", Info(0x7FFFFFFF, 0x7FFFFFFF, 14));
    bundle->m_AssetBundleName.Assign("sample", kMemString);
    bundle->m_Dependencies.resize(1);
    bundle->m_Dependencies[0].Assign("other", kMemString);
    // Needed after filling the container by hand: the searches read the derived tables.
    bundle->RebuildLookups();
    return bundle;
}

// Returns asset ids as text, in the order in which the range yields its entries.
std::vector<std::string> KeysUnderFileName(const AssetBundle& bundle, const char* name)
{
    std::vector<std::string> keys;
    for (auto [it, end] = bundle.FindByFileName(core::string(name)); it != end; ++it)
        keys.emplace_back(std::to_string(it->second.asset.GetInstanceID()));
    return keys;
}

// GetPreloadData appends to the list, so the marker must still be first afterwards; skipping it
// leaves just the ids this call added.
std::vector<InstanceID> Preload(const AssetBundle& bundle, InstanceID asset, bool& found)
{
    dynamic_array<InstanceID> ids;
    ids.push_back(-99); // what the caller had stays in front
    found = bundle.GetPreloadData(asset, ids);
    return std::vector<InstanceID>(ids.begin() + 1, ids.end());
}
} // namespace

TEST(AssetBundle, IsAHiddenNamedObjectWithTheCurrentStamp)
{
    BundlePtr bundle = NewBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetHideFlags(), 61u);
    EXPECT_TRUE(bundle->TypeFlagQuery());
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_EQ(bundle->m_AssetLookup.bucket_count(), 32u);
}

TEST(AssetBundle, FileNamesAndTheFirstEntryOfAnAsset)
{
    EXPECT_EQ(AssetBundle::FileNameOfKey("x"), core::string("x"));
    // The folder is cut off before the extension, so a dot in a folder name does not count. In the
    // last case only the final extension goes and "x.y" stays.
    EXPECT_EQ(AssetBundle::FileNameOfKey("a.b/c"), core::string("c"));
    EXPECT_EQ(AssetBundle::FileNameOfKey("a/x.prefab"), core::string("x"));
    EXPECT_EQ(AssetBundle::FileNameOfKey("a/x.y.mat"), core::string("x.y"));

    BundlePtr bundle = SampleBundle();
    EXPECT_EQ(KeysUnderFileName(*bundle, "x"), (std::vector<std::string>{"2", "4", "6"}));
    EXPECT_EQ(KeysUnderFileName(*bundle, "c"), (std::vector<std::string>{"2"}));
    // "a.b/c" sorts before "a/x.prefab": its run is the one asset 2 answers with.
    const AssetInfo* info = bundle->FindAsset(2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->preloadIndex, 1);
    EXPECT_EQ(bundle->FindAsset(3), nullptr);
    EXPECT_EQ(bundle->FindByPath("b/x.mat").first->second.asset.GetInstanceID(), 4);
}

TEST(AssetBundle, PreloadDataOnlyForRunsInsideTheTable)
{
    BundlePtr bundle = SampleBundle();
    struct Case
    {
        InstanceID asset;
        bool found;
        std::vector<InstanceID> ids;
    };
    // Assets 8 to 14 are in the container, so it is their run that gets them refused, not a failed
    // search. A refused run must add no ids at all, not even the part that fits.
    const Case cases[] = {
        {2, true, {102, 104, 106}},
        {4, true, {104, 106}},
        {6, true, {106}},
        {3, false, {}},  // not in the bundle
        {8, false, {}},  // negative start
        {10, false, {}}, // negative size
        {12, false, {}}, // past the end
        {14, false, {}}, // start + size overflows 32 bits
    };
    for (const Case& c : cases)
    {
        bool found = false;
        EXPECT_EQ(Preload(*bundle, c.asset, found), c.ids) << c.asset;
        EXPECT_EQ(found, c.found) << c.asset;
    }
}

TEST(AssetBundle, AContainerCountTheBytesCannotHoldIsRefused)
{
    // One entry stored, its count raised to 8: the bytes after the count hold the entry (24 bytes
    // with its empty name) and the fields after the container, far less than eight entries.
    BundlePtr source = NewBundle();
    source->m_Container.emplace("", Info(0, 0, 2));
    dynamic_array<uint8_t> data = ObjectTransferTesting::Write(*source);
    // Four bytes for the length of the empty name and four for the count of the empty table.
    // Either one filled would move the container's count.
    constexpr size_t kCountAt = 8; // after the empty name and the empty preload table
    uint32_t count = 0;
    std::memcpy(&count, data.data() + kCountAt, sizeof(count));
    // Guards the offset: if the layout changes, the test stops here instead of overwriting some
    // other field.
    ASSERT_EQ(count, 1u);
    count = 8;
    std::memcpy(data.data() + kCountAt, &count, sizeof(count));

    BundlePtr read = NewBundle();
    MemoryCacheReader reader(data);
    BinaryReadTransfer transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(reader, 0, data.size());
    read->TransferRead(transfer);
    // Eight entries would need at least 8 * 24 = 192 bytes. The reader has to mark the data as
    // corrupted and leave the container empty, without keeping the one entry that is really there.
    EXPECT_TRUE(transfer.IsCorrupted());
    EXPECT_TRUE(read->m_Container.empty());
}

TEST(AssetBundle, StoredVersionsReadInBothKinds)
{
    BundlePtr source = SampleBundle();
    source->m_IsStreamedSceneAssetBundle = true;
    // Runs once for the direct read and once for the converting read, which goes through a type
    // tree; both must give the same bundle.
    for (bool converting : {false, true})
    {
        BundlePtr read = NewBundle();
        ObjectTransferTesting::Read(*read, *source, sizeof(AssetBundle), converting);
        EXPECT_EQ(read->m_Container.size(), source->m_Container.size());
        EXPECT_EQ(read->m_PreloadTable.size(), 4u);
        EXPECT_STREQ(read->m_AssetBundleName.c_str(), "sample");
        ASSERT_EQ(read->m_Dependencies.size(), 1u);
        EXPECT_STREQ(read->m_Dependencies[0].c_str(), "other");
        EXPECT_TRUE(read->m_IsStreamedSceneAssetBundle);
        // The current layout through its own tree is still read as version 3.
        EXPECT_EQ(read->m_RuntimeCompatibility, 1u) << converting;
        EXPECT_EQ(read->m_AssetsByFileName.size(), source->m_AssetsByFileName.size());
        // Finding the run of "a.b/c" shows that reading rebuilt the lookups, as nothing here calls
        // RebuildLookups on the new bundle.
        EXPECT_EQ(read->FindAsset(2)->preloadIndex, 1);
    }
    // A write and a tree build rebuild the lookups too.
    source->m_AssetLookup.clear();
    ObjectTransferTesting::Write(*source);
    EXPECT_NE(source->FindAsset(4), nullptr);
    source->m_AssetsByFileName.clear();
    ObjectTransferTesting::BuildTree(*source, sizeof(AssetBundle));
    EXPECT_EQ(source->m_AssetsByFileName.size(), source->m_Container.size());

    // Version 1: a map to plain references, no preload table, no stamp.
    stored::AssetBundle version1(kMemBaseObject);
    version1.oldContainer.emplace("a/x.prefab", PPtr<Object>(2));
    version1.oldMainAsset = PPtr<Object>(2);
    BundlePtr old = NewBundle();
    ObjectTransferTesting::Read(*old, version1, sizeof(version1), true);
    // The layout has no stamp, so it reads as 0 and not as the 1 of a new bundle.
    // CheckRuntimeCompatibility refuses that value.
    EXPECT_EQ(old->m_RuntimeCompatibility, 0u);
    EXPECT_TRUE(old->m_PreloadTable.empty());
    ASSERT_EQ(old->m_Container.size(), 1u);
    const AssetInfo& info = old->m_Container.begin()->second;
    EXPECT_EQ(info.preloadIndex, 0);
    EXPECT_EQ(info.preloadSize, 0);
    EXPECT_EQ(info.asset.GetInstanceID(), 2);
    EXPECT_EQ(old->m_MainAsset.asset.GetInstanceID(), 2);
    bool found = false;
    EXPECT_TRUE(Preload(*old, 2, found).empty());
    // An empty run at index 0 lies inside an empty table, so the asset counts as found although it
    // adds no ids.
    EXPECT_TRUE(found);

    // Version 2: every field but the stamp.
    stored::AssetBundle version2(kMemBaseObject);
    version2.version = 2;
    version2.preloadTable.push_back(PPtr<Object>(100));
    version2.container.emplace("k", Info(0, 1, 2));
    version2.bundleName = "two";
    BundlePtr second = NewBundle();
    ObjectTransferTesting::Read(*second, version2, sizeof(version2), true);
    EXPECT_EQ(second->m_RuntimeCompatibility, 0u);
    EXPECT_STREQ(second->m_AssetBundleName.c_str(), "two");
    // The stored run (0, 1) covers the single table entry, so version 2 keeps its preload data
    // even though its stamp is 0.
    EXPECT_EQ(Preload(*second, 2, found), std::vector<InstanceID>{100});
}
