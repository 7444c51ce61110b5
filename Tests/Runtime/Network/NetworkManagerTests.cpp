/*
 * Checks how NetworkManager settings and a NetworkView are stored and read back, using type trees,
 * raw bytes and loaded objects. For the manager, Stored builds the input bytes by hand, ReadAs
 * sends them down one of three read paths, and ScopedManager owns the object being filled. Because
 * those bytes do not come from the manager's own writer, a mistake shared by writer and reader
 * still shows up. The view is instead written out and loaded into a second object.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Network/Multiplayer/NetworkManager.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Registered during static initialization, so the environment is set up before the first test
// runs. GoogleTest takes ownership of the pointer, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

// Owns one manager for the length of a scope, including when a failed ASSERT leaves the test
// early. Copying is deleted because two owners would destroy the same object twice.
class ScopedManager
{
public:
    ScopedManager()
        : m_Manager(static_cast<NetworkManager*>(
              ProduceObject(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault)))
    {
        // Tests that never set the send rate expect 15 from a fresh manager, so the reset has to
        // come before any use.
        m_Manager->ResetToDefaults();
    }
    ~ScopedManager() { DestroySingleObject(m_Manager); }
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;

    NetworkManager& operator*() { return *m_Manager; }
    NetworkManager* operator->() { return m_Manager; }

private:
    NetworkManager* m_Manager;
};

// Native stored bytes, little-endian, with each value swapped for the swapped read.
struct Stored
{
    // Applied as each value is appended, so set it before the first one: 3 becomes 03 00 00 00
    // normally and 00 00 00 03 when swapped.
    bool swapped = false;
    dynamic_array<uint8_t> bytes;

    Stored& U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * (swapped ? 3 - i : i))));
        return *this;
    }
    Stored& F32(float value)
    {
        // Goes through the bit pattern so that a float gets the same byte order handling as an
        // integer.
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        return U32(bits);
    }
    Stored& U64(uint64_t value)
    {
        // U32 reverses only within a word, so the high word must also go first for all eight bytes
        // to end up reversed.
        if (swapped)
            return U32(static_cast<uint32_t>(value >> 32)).U32(static_cast<uint32_t>(value));
        return U32(static_cast<uint32_t>(value)).U32(static_cast<uint32_t>(value >> 32));
    }
    Stored& Entry(uint32_t first, InstanceID prefab)
    {
        // One map element is 28 bytes: four GUID words, a 4-byte file ID holding the prefab's
        // instance ID, and an 8-byte path ID, with no padding between them.
        return U32(first).U32(0).U32(0).U32(0).U32(static_cast<uint32_t>(prefab)).U64(0);
    }
};

// Reads the stored bytes natively (kind 0), swapped (1) or converting through the class's own
// tree (2); false when the read found them corrupted.
bool ReadAs(int kind, NetworkManager& manager, const Stored& stored)
{
    MemoryCacheReader source(stored.bytes);
    if (kind == 0)
    {
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, stored.bytes.size());
        manager.TransferRead(read);
        return !read.IsCorrupted();
    }
    if (kind == 1)
    {
        SwappedBinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, stored.bytes.size());
        manager.TransferReadSwapped(read);
        return !read.IsCorrupted();
    }
    // The tree describes the class's current layout, so nothing differs in shape; the point is to
    // run the converting path on the same unswapped bytes as kind 0.
    const TypeTree tree = ObjectTransferTesting::BuildTree(manager, sizeof(NetworkManager));
    return ObjectTransferTesting::ReadBytesConverting(manager, stored.bytes, tree);
}

TEST(NetworkManagerSettings, StoredFormNamesEveryField)
{
    ScopedManager manager;
    const char* expected =
        "NetworkManager Base\n"
        "  int m_DebugLevel\n"
        "  float m_Sendrate\n"
        "  map m_AssetToPrefab\n"
        "    Array Array\n"
        "      int size\n"
        "      pair data\n"
        "        GUID first\n"
        "          unsigned int data[0]\n"
        "          unsigned int data[1]\n"
        "          unsigned int data[2]\n"
        "          unsigned int data[3]\n"
        "        PPtr<GameObject> second\n"
        "          int m_FileID\n"
        "          SInt64 m_PathID\n";
    const TypeTree tree = ObjectTransferTesting::BuildTree(*manager, sizeof(NetworkManager));
    EXPECT_EQ(Dump(tree), expected);
    // The dump shows types and names but no meta flags, so the map's lowest flag bit needs its own
    // check.
    EXPECT_EQ(TypeTreeIterator(&tree, ObjectTransferTesting::FindNode(tree, "m_AssetToPrefab")).GetNode().m_MetaFlag & 1u, 1u);
}

TEST(NetworkManagerSettings, AnEmptyMapWritesACountOfZero)
{
    ScopedManager manager;
    manager->SetDebugLevel(2);
    const dynamic_array<uint8_t> written = ObjectTransferTesting::Write(*manager);
    // Twelve bytes: 02 00 00 00, then 15.0f as 00 00 70 41, then a zero count. The chain returns a
    // reference to a temporary, so the result has to be copied here, not bound to a reference.
    const Stored expected = Stored().U32(2).F32(15.0f).U32(0);
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()),
              std::vector<uint8_t>(expected.bytes.begin(), expected.bytes.end()));
}

TEST(NetworkManagerSettings, EveryReadKeepsTheFirstOfEqualGUIDs)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        ScopedManager manager;
        Stored stored;
        stored.swapped = kind == 1;
        // GUID 9 appears twice, with prefabs 100 and 200. Three stored entries therefore load as
        // two, and 200 must not surface in the reverse table either.
        stored.U32(1).F32(30.0f).U32(3).Entry(9, 100).Entry(9, 200).Entry(4, 300);
        ASSERT_TRUE(ReadAs(kind, *manager, stored));
        manager->InitializeAfterLoad(0);
        EXPECT_EQ(manager->GetDebugLevel(), 1);
        EXPECT_EQ(manager->GetSendRate(), 30.0f);
        ASSERT_EQ(manager->GetAssetToPrefab().size(), 2u);
        GUID nine;
        // Relies on the other three words starting at zero, as Entry stores them.
        nine.data[0] = 9;
        EXPECT_EQ(manager->GetAssetToPrefab().at(nine).GetInstanceID(), 100);
        // The reverse table, by prefab.
        ASSERT_EQ(manager->GetPrefabToAsset().size(), 2u);
        EXPECT_EQ(manager->GetPrefabToAsset().at(300).data[0], 4u);
        EXPECT_EQ(manager->GetPrefabToAsset().count(200), 0u);
    }
}

// A count of prefab entries that the bytes after it cannot hold is refused by every read, and no
// entry is made up from zeros.
TEST(NetworkManagerSettings, AStoredCountOfEntriesPastTheEndIsRefused)
{
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        ScopedManager manager;
        Stored stored;
        stored.swapped = kind == 1;
        // Three entries announced, one and a half stored.
        stored.U32(1).F32(30.0f).U32(3).Entry(9, 100).U32(4).U32(0).U32(0);
        EXPECT_FALSE(ReadAs(kind, *manager, stored));
        // The first entry was complete in the bytes, yet it must not be kept once the count is
        // refused.
        EXPECT_TRUE(manager->GetAssetToPrefab().empty());
    }
}

TEST(NetworkManagerSettings, AStoredLayoutWithoutTheSendRateKeepsIt)
{
    ScopedManager source;
    source->SetDebugLevel(2);
    TypeTree tree = ObjectTransferTesting::BuildTree(*source, sizeof(NetworkManager));
    const TypeTreeIterator rate = tree.FindByPath(tree.Root(), "m_Sendrate");
    ASSERT_FALSE(rate.IsNull());
    // Renaming the node makes the tree describe data that has no m_Sendrate. The stored 99 then
    // matches no field and has to be stepped over, while the target keeps its 15.
    tree.SetName(rate, "m_OldRate");
    const Stored stored = Stored().U32(2).F32(99.0f).U32(0);
    ScopedManager target;
    ASSERT_TRUE(ObjectTransferTesting::ReadBytesConverting(*target, stored.bytes, tree));
    EXPECT_EQ(target->GetDebugLevel(), 2);
    EXPECT_EQ(target->GetSendRate(), 15.0f);
}
} // namespace

namespace
{
TEST(NetworkViewStoredForm, StoresTheModeTheObservedComponentAndTheIdWithoutItsPrefix)
{
    auto* view = static_cast<NetworkView*>(ProduceObject(NetworkView::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    const TypeTree tree = ObjectTransferTesting::BuildTree(*view, sizeof(NetworkView));
    const std::string dump = Dump(tree);
    const char* tail = "  int m_StateSynchronization\n"
                       "  PPtr<Component> m_Observed\n"
                       "    int m_FileID\n"
                       "    SInt64 m_PathID\n"
                       "  NetworkViewID m_ViewID\n"
                       "    unsigned int m_ID\n"
                       "    unsigned int m_Type\n";
    // Without this check a shorter dump would make the subtraction below wrap around, and substr
    // would throw. Only the tail is compared, so fields listed ahead of it are not pinned.
    ASSERT_GE(dump.size(), std::strlen(tail));
    EXPECT_EQ(dump.substr(dump.size() - std::strlen(tail)), tail) << dump;
    EXPECT_EQ(TypeTreeIterator(&tree, ObjectTransferTesting::FindNode(tree, "m_ViewID")).GetNode().m_MetaFlag & 16u, 16u);

    view->SetStateSynchronization(NetworkView::kUnreliable);
    // The leading 4 is the prefix. The stored form has only m_ID and m_Type, so it comes back as 0
    // while 9 and the scene type survive.
    view->SetViewID(NetworkViewID{4, 9, NetworkViewID::kScene});
    const dynamic_array<uint8_t> written = ObjectTransferTesting::Write(*view);
    auto* read = static_cast<NetworkView*>(ProduceObject(NetworkView::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(ObjectTransferTesting::ReadBytes(*read, written));
    EXPECT_EQ(read->GetStateSynchronization(), NetworkView::kUnreliable);
    EXPECT_EQ(read->GetViewID(), (NetworkViewID{0, 9, NetworkViewID::kScene}));
    DestroySingleObject(read);
    DestroySingleObject(view);
}
} // namespace
