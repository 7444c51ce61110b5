/*
 * Checks how the resource manager is read, written and searched, and how it loads assets together
 * with their dependencies. The first tests build the stored bytes by hand with ManagerBytes and
 * pass them through one of three ways of reading, so they need no files. The later ones write two
 * asset files, load the manager from one of them and watch which assets of the other get loaded,
 * and in what order. LoadResource works on the manager installed in its global slot, so the tests
 * install one before they expect a result.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Tests/Runtime/Misc/ResourceTestSupport.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One key and the object it names. The same key may appear in several entries, and their order is
// part of what the tests check.
struct StoredEntry
{
    std::string key;
    InstanceID target;
};
// An asset and the assets it needs directly. Longer chains arise when a dependency has a record of
// its own.
struct StoredDependency
{
    InstanceID object;
    std::vector<InstanceID> dependencies;
};

// The stored form written by hand; references as plain instance ids (no file keys).
class Bytes
{
public:
    explicit Bytes(bool swapped = false) : m_Swapped(swapped) {}

    // Appends the raw bytes of a number, reversed first when the data is meant for the swapped
    // reader. Returning the object lets calls be chained in the order of the stored fields.
    template <class T>
    Bytes& Put(T value)
    {
        if (m_Swapped)
            value = serialize_detail::ByteSwapped(value);
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (uint8_t byte : raw)
            m_Data.push_back(byte);
        return *this;
    }
    // Writes a length, the characters and zeros up to a multiple of four. The key "b" takes 4 + 1
    // + 3 = 8 bytes, and an empty key takes just the 4 of its length.
    Bytes& String(const std::string& text)
    {
        Put(int32_t(text.size()));
        for (char c : text)
            m_Data.push_back(uint8_t(c));
        // Measured from the start of the whole buffer. That works because the numbers before a
        // string add up to a multiple of four.
        while (m_Data.size() % 4 != 0)
            m_Data.push_back(0);
        return *this;
    }
    // Twelve bytes, as in the stored form: the id sits in the four-byte file field and the
    // eight-byte path field is zero.
    Bytes& Reference(InstanceID instanceID) { return Put(int32_t(instanceID)).Put(int64_t(0)); }
    // The reference is valid as long as the object. Callers that use a temporary copy the data
    // within the same expression.
    const dynamic_array<uint8_t>& Data() const { return m_Data; }

private:
    dynamic_array<uint8_t> m_Data;
    bool m_Swapped;
};

// Writes the records in the order given, without sorting or checking them, so a test can supply
// unsorted or repeated keys and see what the reader makes of them.
dynamic_array<uint8_t> ManagerBytes(const std::vector<StoredEntry>& container,
                                    const std::vector<StoredDependency>& dependents, bool swapped = false)
{
    Bytes bytes(swapped);
    bytes.Put(int32_t(container.size()));
    for (const StoredEntry& entry : container)
        bytes.String(entry.key).Reference(entry.target);
    bytes.Put(int32_t(dependents.size()));
    for (const StoredDependency& dependency : dependents)
    {
        bytes.Reference(dependency.object).Put(int32_t(dependency.dependencies.size()));
        for (InstanceID id : dependency.dependencies)
            bytes.Reference(id);
    }
    return bytes.Data();
}

// The ways an object can take in stored data. The swapped one needs bytes built with the swapped
// flag; the other two expect the byte order of the machine.
enum class ReadKind
{
    kBinary,
    kSwapped,
    kConverting,
};

using ObjectTransferTesting::BuildTree;
using ObjectTransferTesting::Write;

// True when the read stayed inside the data.
bool Read(Object& object, const dynamic_array<uint8_t>& data, ReadKind kind = ReadKind::kBinary)
{
    // Shared by the three branches and declared outside them, so it outlives the transfer that
    // reads from it.
    MemoryCacheReader source(data);
    switch (kind)
    {
    case ReadKind::kBinary:
    {
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, data.size());
        object.TransferRead(read);
        return !read.IsCorrupted();
    }
    case ReadKind::kSwapped:
    {
        SwappedBinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, data.size());
        object.TransferReadSwapped(read);
        return !read.IsCorrupted();
    }
    case ReadKind::kConverting:
    {
        // The tree describes the object itself, so the converting reader runs on a layout that
        // already matches. It has to stay alive while the read uses its root.
        const TypeTree tree = BuildTree(object, sizeof(ResourceManager));
        TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
        read.Init(source, 0, data.size(), tree.Root());
        object.TransferSafeRead(read);
        return !read.IsCorrupted();
    }
    }
    // Reached only with a value outside the enumeration, since the three cases return.
    return false;
}

// Copies keys and ids into plain values that gtest can compare and print. It takes the id from a
// reference without loading the object behind it.
std::vector<std::pair<std::string, InstanceID>> Entries(ResourceManager::Range range)
{
    std::vector<std::pair<std::string, InstanceID>> entries;
    for (auto it = range.first; it != range.second; ++it)
        entries.emplace_back(it->first.c_str(), it->second.GetInstanceID());
    return entries;
}

// The whole container in its own order, which shows sorting and the order of equal keys.
std::vector<std::pair<std::string, InstanceID>> Entries(const ResourceManager& manager)
{
    return Entries({manager.GetContainer().begin(), manager.GetContainer().end()});
}

// Keeps the order of the list, so a comparison also proves how it is sorted.
std::vector<InstanceID> DependentIds(const ResourceManager& manager)
{
    std::vector<InstanceID> ids;
    for (const ResourceManager_Dependency& dependency : manager.GetDependentAssets())
        ids.push_back(dependency.m_Object.GetInstanceID());
    return ids;
}

// A run-time manager, destroyed with its scope.
class ScopedManager
{
public:
    // Produces the object without putting it into the global slot; InstalledManager does that
    // where a test needs it.
    ScopedManager()
        : m_Manager(static_cast<ResourceManager*>(
              ProduceObject(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault)))
    {
    }
    ~ScopedManager() { DestroySingleObject(m_Manager); }
    // A copy would destroy the same manager a second time.
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;

    ResourceManager& operator*() { return *m_Manager; }
    ResourceManager* operator->() { return m_Manager; }
    ResourceManager* Get() { return m_Manager; }

private:
    ResourceManager* m_Manager;
};

// The manager installed in its slot for the scope.
class InstalledManager
{
public:
    // Borrows the manager and does not own it. The scope has to end before the manager is
    // destroyed, and the slot is then set to null, not to what it held before.
    explicit InstalledManager(ResourceManager* manager) { SetGlobalManager(kManagerResourceManager, manager); }
    ~InstalledManager() { SetGlobalManager(kManagerResourceManager, nullptr); }
    InstalledManager(const InstalledManager&) = delete;
    InstalledManager& operator=(const InstalledManager&) = delete;
};
} // namespace

// --- Stored form ---

TEST(ResourceManager, StoredFormNamesEveryField)
{
    ScopedManager manager;
    // Two spaces stand for one level of nesting. The map appears as an array of pairs, and a
    // reference as a file id and a path id. A renamed, added or moved field changes this text and
    // so fails the test.
    const char* expected =
        "ResourceManager Base\n"
        "  map m_Container\n"
        "    Array Array\n"
        "      int size\n"
        "      pair data\n"
        "        string first\n"
        "          Array Array\n"
        "            int size\n"
        "            char data\n"
        "        PPtr<Object> second\n"
        "          int m_FileID\n"
        "          SInt64 m_PathID\n"
        "  vector m_DependentAssets\n"
        "    Array Array\n"
        "      int size\n"
        "      ResourceManager_Dependency data\n"
        "        PPtr<Object> m_Object\n"
        "          int m_FileID\n"
        "          SInt64 m_PathID\n"
        "        vector m_Dependencies\n"
        "          Array Array\n"
        "            int size\n"
        "            PPtr<Object> data\n"
        "              int m_FileID\n"
        "              SInt64 m_PathID\n";
    EXPECT_EQ(Dump(BuildTree(*manager, sizeof(ResourceManager))), expected);
}

TEST(ResourceManager, EveryReadKeepsEqualKeysInOrderAndSortsTheDependencies)
{
    // Keys come back as stored (no lower-casing on reading), in byte order, equal keys in their
    // stored order; the dependent assets sorted by instance id.
    const std::vector<StoredEntry> stored = {{"b", 10}, {"a", 20}, {"b", 30}, {"B", 40}, {"", 50}};
    // Neither sorted nor all positive: -6 has to come first, which holds for a signed comparison.
    // The inner list 4, 2 is out of order on purpose, because only the outer list gets sorted.
    const std::vector<StoredDependency> dependents = {{30, {4, 2}}, {-6, {8}}, {10, {}}};
    // Byte order puts the empty key first and capitals before small letters, so "B" precedes "a".
    // The two "b" entries stay as stored, 10 before 30.
    const std::vector<std::pair<std::string, InstanceID>> expectedEntries = {
        {"", 50}, {"B", 40}, {"a", 20}, {"b", 10}, {"b", 30}};
    // What a write must produce afterwards, in the machine's byte order whichever way the data was
    // read.
    const dynamic_array<uint8_t> sortedBytes =
        ManagerBytes({{"", 50}, {"B", 40}, {"a", 20}, {"b", 10}, {"b", 30}}, {{-6, {8}}, {10, {}}, {30, {4, 2}}});

    const ReadKind kinds[] = {ReadKind::kBinary, ReadKind::kSwapped, ReadKind::kConverting};
    for (ReadKind kind : kinds)
    {
        SCOPED_TRACE(int(kind));
        ScopedManager manager;
        // The bytes have to be built for the reader that will take them, so the swap flag follows
        // the kind.
        ASSERT_TRUE(Read(*manager, ManagerBytes(stored, dependents, kind == ReadKind::kSwapped), kind));
        EXPECT_EQ(Entries(*manager), expectedEntries);
        EXPECT_EQ(DependentIds(*manager), (std::vector<InstanceID>{-6, 10, 30}));
        ASSERT_EQ(manager->GetDependentAssets().size(), 3u);
        const std::vector<PPtr<Object>>& last = manager->GetDependentAssets()[2].m_Dependencies;
        ASSERT_EQ(last.size(), 2u);
        EXPECT_EQ(last[0].GetInstanceID(), 4);
        EXPECT_EQ(last[1].GetInstanceID(), 2);

        // Writing the manager again shows that the sorted order is really held in memory, and that
        // the three ways of reading lead to identical data.
        const dynamic_array<uint8_t> written = Write(*manager);
        EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()),
                  std::vector<uint8_t>(sortedBytes.begin(), sortedBytes.end()));
    }
}

TEST(ResourceManager, ReferenceVisitsReachEveryReference)
{
    ScopedManager manager;
    // The ids 10 and 12 occur both as container targets and as dependent assets, so a visit that
    // skipped one of the two places would be noticed.
    ASSERT_TRUE(Read(*manager, ManagerBytes({{"a", 10}, {"a", 12}}, {{10, {14, 16}}, {12, {}}})));

    // Adds 1000 to every id it is shown.
    RecordingIDFunctor shift([](InstanceID id) { return id + 1000; });
    InstanceIdRemapTransfer remap(shift, true);
    manager->TransferRemapPPtr(remap);
    // The container comes first, then each dependent asset followed by its own dependencies: 10,
    // 12, then 10 with 14 and 16, then 12 with none.
    EXPECT_EQ(shift.Ids(), (std::vector<InstanceID>{10, 12, 10, 14, 16, 12}));
    // The id returned by the functor replaces the old one, so 10 becomes 1010 in the container and
    // in the dependency list.
    EXPECT_EQ(Entries(*manager), (std::vector<std::pair<std::string, InstanceID>>{{"a", 1010}, {"a", 1012}}));
    EXPECT_EQ(DependentIds(*manager), (std::vector<InstanceID>{1010, 1012}));
}

TEST(ResourceManager, CorruptCountsAreRefusedBeforeAnythingIsSized)
{
    struct Case
    {
        const char* what;
        dynamic_array<uint8_t> data;
    };
    std::vector<Case> cases;
    // A count of over two billion with no data behind it. Reserving room before comparing it with
    // the bytes left would ask for a huge allocation.
    cases.push_back({"container count", Bytes().Put(int32_t(0x7FFFFFFF)).Data()});
    // Read as an unsigned number, -1 would turn into the largest count there is.
    cases.push_back({"negative container count", Bytes().Put(int32_t(-1)).Data()});
    cases.push_back({"key length", Bytes().Put(int32_t(1)).Put(int32_t(0x7FFFFFF0)).Data()});
    cases.push_back({"dependents count", Bytes().Put(int32_t(0)).Put(int32_t(0x10000000)).Data()});
    // Everything up to the inner count is valid here, so the reader has already made one dependent
    // asset when it meets the bad number.
    cases.push_back({"dependency count",
                     Bytes().Put(int32_t(0)).Put(int32_t(1)).Reference(2).Put(int32_t(0x20000000)).Data()});
    // One entry announced more than the bytes hold: the count fits, the entry does not.
    cases.push_back({"truncated entry", Bytes().Put(int32_t(1)).Put(int32_t(3)).Data()});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ScopedManager manager;
        EXPECT_FALSE(Read(*manager, c.data));
        // One element is allowed, because some cases announce a single valid entry before the data
        // goes wrong. More than one would mean that a false count had been believed.
        EXPECT_LE(manager->GetContainer().size(), 1u);
        EXPECT_LE(manager->GetDependentAssets().size(), 1u);
        for (const ResourceManager_Dependency& dependency : manager->GetDependentAssets())
            EXPECT_TRUE(dependency.m_Dependencies.empty());
    }
}

// --- Lookups ---

TEST(ResourceManager, FindResourcesLowersOnlyTheRequest)
{
    // The keys cover a repeated entry, a key that merely begins with another, a key with capitals
    // and one with a letter outside ASCII.
    ScopedManager manager;
    ASSERT_TRUE(Read(*manager, ManagerBytes({{"textures/wood", 2},
                                             {"Textures/Stone", 4},
                                             {"textures/wood", 6},
                                             {"textures/woods", 8},
                                             {"\xC3\x84rger", 10}},
                                            {})));
    struct Case
    {
        const char* request;
        std::vector<InstanceID> found;
    };
    // The request is lowered and then compared as a whole: "Textures/WOOD" finds 2 and 6, while
    // "textures/woo" finds nothing. A backslash is left as it is at this level; LoadResource is
    // the one that accepts it as a separator.
    const Case cases[] = {
        {"textures/wood", {2, 6}},
        {"Textures/WOOD", {2, 6}},
        {"textures/woo", {}},
        {"textures\\wood", {}},
        // Stored with capitals: nothing lowered on the stored side, so never found.
        {"Textures/Stone", {}},
        {"textures/stone", {}},
        // Only A to Z fold.
        {"\xC3\x84rger", {10}},
        {"\xC3\xA4rger", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        std::vector<InstanceID> found;
        for (const auto& entry : Entries(manager->FindResources(core::string(c.request))))
            found.push_back(entry.second);
        EXPECT_EQ(found, c.found) << c.request;
    }
}

TEST(ResourceManager, LoadOfAGameObjectGivesItsFirstComponentOfTheClass)
{
    // A real game object with one component, so the test needs no file: the container can point at
    // an instance id that is already in memory.
    GameObject& prefab = CreateGameObject("Prefab", "Transform", nullptr);
    Component* transform = prefab.QueryComponentByClassId(4);
    ASSERT_NE(transform, nullptr);
    ScopedManager manager;
    ASSERT_TRUE(Read(*manager, ManagerBytes({{"prefabs/prefab", prefab.GetInstanceID()}}, {})));

    // Without an installed manager the call gives null, although the entry exists.
    EXPECT_EQ(LoadResource(core::string("prefabs/prefab"), 4), nullptr) << "no manager installed";
    {
        // The inner scope takes the manager out of its slot before the game object is destroyed.
        InstalledManager installed(manager.Get());
        struct Case
        {
            const char* path;
            ClassID classID;
            Object* expected;
        };
        // Class 1 gives the game object, and so does 0, which accepts whatever the entry holds.
        // Class 4 gives the component, and 2 gives the same one because a base class counts as a
        // match. Class 28 is absent from the object, and the ids -1 and 100000 give null as well.
        // Capitals and backslashes in the path make no difference.
        const Case cases[] = {
            {"Prefabs/Prefab", 1, &prefab},    {"prefabs/prefab", 0, &prefab},      {"prefabs\\prefab", 4, transform},
            {"prefabs/prefab", 2, transform}, {"prefabs/prefab", 28, nullptr},     {"prefabs/prefab", -1, nullptr},
            {"prefabs/prefab", 100000, nullptr}, {"prefabs/other", 1, nullptr},
        };
        for (const Case& c : cases)
            EXPECT_EQ(LoadResource(core::string(c.path), c.classID), c.expected) << c.path << " " << c.classID;
    }
    DestroyObjectHighLevel(&prefab);
}

TEST(ResourceManager, ALongDependencyChainIsWalkedWithoutRecursion)
{
    // Each asset depends on the next: as deep as the data says, which a recursive walk would not
    // survive.
    constexpr int kDepth = 200000;
    std::vector<StoredDependency> chain;
    chain.reserve(kDepth);
    // The first record says that -2 needs -4, the next that -4 needs -6, and so on. The last one
    // names -400002, which has no record, and there the chain ends. The ids run downwards, so the
    // read also has to sort the whole list.
    for (int i = 0; i < kDepth; ++i)
        chain.push_back({-2 * (i + 1), {-2 * (i + 2)}});
    ScopedManager manager;
    ASSERT_TRUE(Read(*manager, ManagerBytes({}, chain)));
    ASSERT_EQ(manager->GetDependentAssets().size(), size_t(kDepth));
    // Starts at the head of the chain. There is nothing to compare afterwards: returning without
    // exhausting the stack is the result being tested.
    manager->PreloadResourceDependencies(-2);
}

// --- Through the persistent manager ---

namespace
{
// Writing: the instance id encodes the stored key as fileID * 1000 + pathID.
class EncodedKeys : public IFileKeyRemapper
{
public:
    // Splits the number by thousands: 1003 becomes file 1, path 3. This holds for ids that are not
    // negative and path ids below 1000.
    void InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = instanceID / 1000;
        pathID = instanceID % 1000;
    }
    InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) override { return InstanceID(fileID * 1000 + pathID); }
};

// resources.assets: 1 texture, 2 script, 3 material, 4 texture, 5 script, 6 mesh (each m_Value its
// path id). The manager's file refers to it as file 1, and to a file outside the data as file 2.
class ResourceManagerFiles : public ResourceFileTest
{
protected:
    void SetUp() override
    {
        ResourceFileTest::SetUp();
        // Both files have to be written before the manager is loaded, because its references are
        // resolved against the list of external files.
        WriteFile("resources.assets", TestAssetFile({{1, kTestTextureClass, 1},
                                                     {2, kTestScriptClass, 2},
                                                     {3, kTestMaterialClass, 3},
                                                     {4, kTestTextureClass, 4},
                                                     {5, kTestScriptClass, 5},
                                                     {6, kTestMeshClass, 6}}));
        WriteFile("managers.assets", ManagerFile());

        // Catches what is logged while the manager loads, so that a test can later look for the
        // refused reference.
        LogCapture log;
        Object* object = DereferenceInstanceID(
            GetPersistentManager().InstanceIDForPathObject(core::string("managers.assets"), 13));
        // A failed assertion leaves SetUp here, and m_Manager then stays null.
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetClassID(), ResourceManager::kClassID);
        Own(object);
        m_Manager = static_cast<ResourceManager*>(object);
        // LoadResource finds the manager through this slot, so the tests can call it directly.
        SetGlobalManager(kManagerResourceManager, m_Manager);
        m_LoadLog = log.Text();
        // Empties the record of loads, so a test sees just the assets that it caused to load
        // itself.
        LoadedAssetValues().clear();
    }

    // Fills a manager from handwritten bytes and then writes it out as a real asset file. While
    // writing, EncodedKeys turns an id such as 1003 into a reference to path 3 of external file 1.
    static dynamic_array<uint8_t> ManagerFile()
    {
        ScopedManager stored;
        EXPECT_TRUE(Read(*stored, ManagerBytes(
                                      {
                                          {"materials/brick", 1003},
                                          {"dup", 1004},
                                          {"dup", 1003},
                                          {"Caps/Stored", 1006},
                                          {"missing", 1099},
                                          {"missing", 1006},
                                          {"outside", 2001},
                                          {"textures/wood", 1001},
                                      },
                                      {{1004, {1003, 1005}}, {1003, {1004, 1002}}})));
        EncodedKeys keys;
        IFileKeyRemapper* previous = GetFileKeyRemapper();
        SetFileKeyRemapper(&keys);
        SerializedFileWriter writer{SerializedFileWriteSettings()};
        // Path id 13 is the one that SetUp asks for when it loads the manager.
        EXPECT_TRUE(writer.AddObject(13, *stored));
        ExternalReference resources;
        resources.filePath = core::string("resources.assets");
        // The order of these calls gives the files their numbers: the first becomes 1 and the
        // second 2. Swapping them would send the 1000s to the outside file.
        writer.AddExternal(resources);
        ExternalReference outside;
        outside.filePath = core::string("../outside.assets");
        writer.AddExternal(outside);
        dynamic_array<uint8_t> bytes;
        EXPECT_TRUE(writer.Write(bytes));
        // The encoder is a local object, so the former remapper has to be back in place before the
        // function returns.
        SetFileKeyRemapper(previous);
        return bytes;
    }

    // Instance ids are given out at run time, so tests name an asset by its path id and ask for
    // the rest. Asking does not load the asset.
    InstanceID IdOf(int64_t pathID)
    {
        return GetPersistentManager().InstanceIDForPathObject(core::string("resources.assets"), pathID);
    }

    ResourceManager* m_Manager = nullptr;
    std::string m_LoadLog;
};
} // namespace

TEST_F(ResourceManagerFiles, StoredReferencesBecomeInstanceIdsAndStaySorted)
{
    // The request is lowered to "dup", and the two matches keep their stored order, 4 before 3.
    EXPECT_EQ(Entries(m_Manager->FindResources(core::string("DUP"))),
              (std::vector<std::pair<std::string, InstanceID>>{{"dup", IdOf(4)}, {"dup", IdOf(3)}}));
    // Which of the two assets got the lower instance id is not fixed, so the expected list is
    // sorted in the same way as the manager's.
    std::vector<InstanceID> expected = {IdOf(3), IdOf(4)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DependentIds(*m_Manager), expected);
    // The file named outside the data was never opened: its reference reads as null.
    EXPECT_NE(m_LoadLog.find("Refusing external reference '../outside.assets'"), std::string::npos) << m_LoadLog;
    // The entry itself survives with id 0, so a refused reference does not shift or remove its
    // neighbours.
    EXPECT_EQ(Entries(m_Manager->FindResources(core::string("outside"))),
              (std::vector<std::pair<std::string, InstanceID>>{{"outside", 0}}));
    // Reading the manager turns references into ids but loads none of the assets they name.
    EXPECT_TRUE(LiveTestAssets().empty());
}

TEST_F(ResourceManagerFiles, PreloadLoadsTheScriptsFirstAndVisitsACycleOncePerPass)
{
    // brick (3) -> texture 4 -> brick again and script 5; brick -> script 2.
    m_Manager->PreloadResourceDependencies(IdOf(3));
    // The first pass loads the scripts 5 and 2, the second loads 4 and 3. Assets 3 and 4 name each
    // other, yet each value appears once, so the walk remembers where it has been.
    EXPECT_EQ(LoadedAssetValues(), (std::vector<int32_t>{5, 2, 4, 3}));
    // An asset that lists nothing has nothing to preload.
    LoadedAssetValues().clear();
    m_Manager->PreloadResourceDependencies(IdOf(1));
    // The null id is accepted and loads nothing either.
    m_Manager->PreloadResourceDependencies(0);
    EXPECT_TRUE(LoadedAssetValues().empty());
}

TEST_F(ResourceManagerFiles, LoadTakesTheFirstEntryWhoseObjectHasTheClass)
{
    // Both the capital letters in the path and the class are dealt with here: 21 is the class of
    // the material stored as asset 3.
    EXPECT_EQ(ValueOf(LoadResource(core::string("Materials/Brick"), 21)), 3);
    // The material came first, then its dependencies, scripts before the rest.
    EXPECT_EQ(LoadedAssetValues(), (std::vector<int32_t>{3, 5, 2, 4}));

    struct Case
    {
        const char* path;
        ClassID classID;
        int32_t value; // -1: null
    };
    // For "dup" and class 21 the first entry, texture 4, does not fit, so the search goes on to
    // material 3. Class 28 or 0 stops at 4. For "missing" the first target does not exist and the
    // second, mesh 6, is taken. Class 27 also finds the texture, as a base class of 28. The key
    // stored with capitals is out of reach in either spelling, because the request is lowered and
    // the key is not.
    const Case cases[] = {
        {"materials\\brick", 21, 3}, {"materials/brick", 28, -1}, {"dup", 21, 3},
        {"dup", 28, 4},              {"dup", 0, 4},               {"Caps/Stored", 43, -1},
        {"caps/stored", 43, -1},     {"missing", 43, 6},          {"outside", 0, -1},
        {"textures/wood", 28, 1},    {"textures/wood", 27, 1},    {"nothing", 0, -1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(ValueOf(LoadResource(core::string(c.path), c.classID)), c.value) << c.path << " " << c.classID;
    }
}
