/*
 * Drives the persistent manager, its pending table and the set-up queue through real files written
 * to a temporary folder. ProbeFile serializes probes into file bytes, the fixture's Write stores
 * them and maps a short name to the path, and IdOf turns a name and local identifier into the
 * instance id that loads start from. A loaded probe records its own preparation and set-up, so the
 * tests can compare what was read, in which order it was integrated and what is still pending. The
 * fixture installs its manager globally for each test, then deletes leftover probes and restores
 * the previous globals.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/PendingObjectTable.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/Persistence/SerializedFileTestClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace object_loading_tests
{
// --- The probe class ---

// The stored fields of the probe below.
class ProbeFields : public Object
{
    MIREL_DECLARE_OBJECT_CLASS(ProbeFields, Object, 301)

public:
    explicit ProbeFields(MemoryLabel label) : Object(label) {}

    // The target as dereferenced from within the read, when reads are told to dereference.
    Object* m_TargetSeenWhileReading = nullptr;

    int32_t m_Value = 0;
    core::string m_Name;
    PPtr<Object> m_Target;
};

// A stored object that can answer as any class (so that the bucket classes, which have no C++
// type here, can be loaded) and records its set-up.
class LoadProbe : public ProbeFields
{
public:
    // Names the class id explicitly, so that the table lookups and default arguments below can use
    // LoadProbe without a class declaration of its own.
    static constexpr ClassID kClassID = ProbeFields::kClassID;

    explicit LoadProbe(MemoryLabel label);
    ~LoadProbe() override;

    // Set-up buckets are chosen by class id, so answering with a settable id lets one C++ type
    // stand in each bucket.
    ClassID GetDynamicClassID() const override { return m_AnswerClassID; }
    // May run on the loading thread while the main thread integrates, hence an atomic flag rather
    // than a plain bool.
    void PrepareAfterLoadThreaded() override { m_Prepared.store(true); }
    void InitializeAfterLoad(int awakeMode) override;

    // Set by ProduceProbe straight after construction. Probes built directly, as in ProbeFile,
    // keep the default.
    ClassID m_AnswerClassID = kClassID;
    std::atomic<bool> m_Prepared{false};
};

namespace
{
// One recorded InitializeAfterLoad call. The vector's order is the set-up order that the tests
// compare.
struct SetUpCall
{
    InstanceID instanceID;
    ClassID classID;
    int mode;
};

// InitializeAfterLoad runs on the main thread only.
std::vector<SetUpCall>& SetUpCalls()
{
    // Lives for the whole process, so SetUp has to clear it or one test would see the calls of the
    // one before.
    static std::vector<SetUpCall> calls;
    return calls;
}

// Every probe alive, so that each test can delete what it made, integrated or not.
std::mutex s_ProbesMutex;
// Guarded by s_ProbesMutex, because probes are constructed on the loader thread as well as on the
// main thread.
std::set<LoadProbe*> s_Probes;
// Switches on the dereference inside ProbeFields::Transfer. It is global because the read creates
// its probe itself and a test can't reach that object beforehand.
std::atomic<bool> s_DereferenceWhileReading{false};

// Stored class ids of the probes and the class each answers as.
struct ProbeClass
{
    // The id written to the file, which selects the factory. It differs from answerID so that the
    // probes register under ids of their own: a probe stored as 306 is produced by its own factory
    // and then answers 54.
    ClassID storedID;
    ClassID answerID;
    const char* name;
};
constexpr ProbeClass kProbeClasses[] = {
    {302, 5, "ProbeTimeManager"},      {303, 156, "ProbeTerrainData"}, {304, 223, "ProbeCanvas"},
    {305, 224, "ProbeRectTransform"}, {306, 54, "ProbeRigidbody"},    {307, 50, "ProbeRigidbody2D"},
    {308, 53, "ProbeCollider2D"},     {309, 65, "ProbeBoxCollider"},  {310, 95, "ProbeAnimator"},
    {311, 114, "ProbeMonoBehaviour"},
};

// Maps an answer to the id it is stored under, for example 54 to 306. An answer outside the table
// falls back to the plain probe's id, whose factory leaves m_AnswerClassID at its default.
ClassID StoredIDOf(ClassID answer)
{
    for (const ProbeClass& probe : kProbeClasses)
    {
        if (probe.answerID == answer)
            return probe.storedID;
    }
    return LoadProbe::kClassID;
}
} // namespace

LoadProbe::LoadProbe(MemoryLabel label) : ProbeFields(label)
{
    std::lock_guard<std::mutex> lock(s_ProbesMutex);
    s_Probes.insert(this);
}

// Takes s_ProbesMutex, so a probe must not be deleted by code that already holds it; std::mutex is
// not recursive.
LoadProbe::~LoadProbe()
{
    std::lock_guard<std::mutex> lock(s_ProbesMutex);
    s_Probes.erase(this);
}

// Records the class through GetClassID, which reflects the answered id, not the stored one. The
// whole-file test depends on that.
void LoadProbe::InitializeAfterLoad(int awakeMode)
{
    SetUpCalls().push_back({GetInstanceID(), GetClassID(), awakeMode});
}

// One body serves type tree building, writing and reading, so the three agree on field order.
template <class TransferFunction>
void ProbeFields::Transfer(TransferFunction& transfer)
{
    // The order below is also relied on by ProbeFile: m_Value fills bytes 0 to 3 of the stored
    // object and the length of m_Name starts at byte 4. A field added ahead of m_Name would move
    // the length away from the bytes that the corrupt option overwrites.
    Super::Transfer(transfer);
    TRANSFER(m_Value);
    TRANSFER(m_Name);
    TRANSFER(m_Target);
    // Compiled for the binary read alone, so writing a probe or building its type tree never
    // triggers a load.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
    {
        // By now m_Target has been read and remapped, so this asks for a real instance id in the
        // middle of a read.
        if (s_DereferenceWhileReading.load())
            m_TargetSeenWhileReading = DereferenceInstanceID(m_Target.GetInstanceID());
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ProbeFields)

namespace
{
// The factory gets no argument that says which class was asked for, so each table row has its own
// instantiation. The index one past the table, 10 for ten rows, makes a plain probe; if constexpr
// drops the table access there.
template <size_t kIndex>
Object* ProduceProbe(MemoryLabel label, ObjectCreationMode)
{
    LoadProbe* probe = MIREL_NEW(LoadProbe, label, label);
    if constexpr (kIndex < std::size(kProbeClasses))
        probe->m_AnswerClassID = kProbeClasses[kIndex].answerID;
    return probe;
}

// Registers the factory of the same index under the row's stored id. The index past the end
// registers the plain probe.
template <size_t kIndex>
void RegisterProbe()
{
    if constexpr (kIndex < std::size(kProbeClasses))
        AddClassRecord(kProbeClasses[kIndex].storedID, 0, kProbeClasses[kIndex].name, int32_t(sizeof(LoadProbe)),
                       &ProduceProbe<kIndex>, false);
    else
        AddClassRecord(LoadProbe::kClassID, 0, "LoadProbe", int32_t(sizeof(LoadProbe)), &ProduceProbe<kIndex>, false);
}

// The fold expands to one registration per index, in ascending order. For the index past the table
// the conditional picks the plain id, so the array is not read out of bounds.
template <size_t... kIndices>
void RegisterProbeClasses(std::index_sequence<kIndices...>)
{
    (AddClassRegistration(kIndices < std::size(kProbeClasses) ? kProbeClasses[kIndices].storedID : LoadProbe::kClassID,
                          &RegisterProbe<kIndices>, nullptr, nullptr, nullptr),
     ...);
}

// Writing a reference: the instance id encodes the stored key as fileID * 1000 + pathID.
class EncodedKeys : public IFileKeyRemapper
{
public:
    // Splits 1003 into file 1, object 3. This works for local identifiers from 0 to 999; a larger
    // one would spill into the file part.
    void InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = instanceID / 1000;
        pathID = instanceID % 1000;
    }
    InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) override { return InstanceID(fileID * 1000 + pathID); }
};

// Same encoding as EncodedKeys, usable in initializers: StoredKey(1, 3) is 1003 and StoredKey(0,
// 2) is 2, where file 0 is the file that holds the reference.
constexpr InstanceID StoredKey(int32_t fileID, int64_t pathID)
{
    return InstanceID(fileID * 1000 + pathID);
}

// Filled positionally by the tests, so the member order is part of its use: {2, 65, 2, 0, true} is
// object 2 answering as 65, with value 2, no target and a corrupt name.
struct StoredProbe
{
    int64_t pathID;
    ClassID answerID = LoadProbe::kClassID;
    int32_t value = 0;
    // Written as a reference: fileID * 1000 + pathID.
    InstanceID target = 0;
    // The name's stored length made to run far beyond the object.
    bool corrupt = false;
    // Stored under a class id no factory answers.
    ClassID storedClassOverride = -1;
};

// Builds a complete serialized file in memory. Each entry becomes a temporary probe that yields a
// type tree and its data, and both go to the writer under the stored class id. Failures are
// reported with EXPECT, so the function still reaches the line that restores the remapper.
dynamic_array<uint8_t> ProbeFile(const std::vector<StoredProbe>& probes,
                                 const std::vector<std::string>& externals = {})
{
    EncodedKeys keys;
    IFileKeyRemapper* previous = GetFileKeyRemapper();
    // While writing, references must go through the fixed encoding instead of the manager's id
    // table, so that a test can name a target in a file that doesn't exist yet.
    SetFileKeyRemapper(&keys);
    SerializedFileWriter writer{SerializedFileWriteSettings()};
    for (const StoredProbe& stored : probes)
    {
        // Enters s_Probes on construction and leaves it at the end of the iteration, so writing a
        // file adds nothing to the probes a test counts or TearDown deletes.
        LoadProbe probe(kMemBaseObject);
        probe.m_Value = stored.value;
        probe.m_Name = "probe";
        probe.m_Target = PPtr<Object>(stored.target);
        // The tree is generated from the same probe as the data and passed along with it, so the
        // file describes the layout of its own objects.
        TypeTree tree(kMemTypeTree);
        TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
        probe.TransferGenerateTypeTree(build);
        dynamic_array<uint8_t> data(kMemSerialization);
        MemoryCacheWriter sink(data);
        BinaryWriteTransfer write(kReadWriteFromSerializedFile);
        write.Begin(sink);
        probe.TransferWrite(write);
        EXPECT_TRUE(write.Finish());
        if (stored.corrupt)
        {
            // A length of 100000 in an object of a few dozen bytes forces the read past the
            // object's end. Only the four length bytes change, so the size handed to the writer
            // stays true and the neighbouring objects remain readable.
            const int32_t hugeLength = 100000;
            std::memcpy(data.data() + 4, &hugeLength, 4);
        }
        // The override wins over the table; -1 means there is none.
        const ClassID classID =
            stored.storedClassOverride != -1 ? stored.storedClassOverride : StoredIDOf(stored.answerID);
        EXPECT_TRUE(writer.AddObjectData(stored.pathID, classID, tree, data));
    }
    // File numbers in references count from 1 in this order, so the first name is the one that
    // StoredKey(1, ...) points into.
    for (const std::string& name : externals)
    {
        ExternalReference reference;
        reference.filePath = core::string(name.c_str());
        writer.AddExternal(reference);
    }
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(writer.Write(bytes));
    // keys is a local, so the global pointer has to be put back before returning or it would
    // dangle.
    SetFileKeyRemapper(previous);
    return bytes;
}

core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

// A manager installed as the object store and reference remapper, files in a fresh folder named
// by remaps, and every probe deleted afterwards.
class ObjectLoading : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The registry is global and outlives the suite, while gtest may set a suite up again when
        // tests are repeated. The flag keeps the classes from being registered twice.
        static bool registered = false;
        if (!registered)
        {
            // One index more than the table has rows, for the plain probe. All registrations come
            // before the registry is initialized.
            RegisterProbeClasses(std::make_index_sequence<std::size(kProbeClasses) + 1>());
            InitializeClassRegistry();
            registered = true;
        }
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/loading-XXXXXX";
        // mkdtemp replaces the X characters in place and creates the directory, so the buffer must
        // be a writable array.
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Folder = made;
        // Both previous globals are saved before the manager replaces them, for TearDown to
        // restore.
        m_PreviousStore = GetPersistentObjectStore();
        m_PreviousRemapper = GetFileKeyRemapper();
        SetPersistentObjectStore(&m_Manager);
        SetFileKeyRemapper(&m_Manager);
        SetUpCalls().clear();
        s_DereferenceWhileReading.store(false);
    }

    void TearDown() override
    {
        // Copies the pointers under the lock and releases it before deleting, since each
        // destructor locks s_ProbesMutex and erases itself from the set. Deleting inside the first
        // block would deadlock and invalidate the iteration.
        std::vector<LoadProbe*> probes;
        {
            std::lock_guard<std::mutex> lock(s_ProbesMutex);
            probes.assign(s_Probes.begin(), s_Probes.end());
        }
        {
            // DeleteObjectInternal is called with the object mutex held, once around the whole
            // batch. The test's manager is still installed as the store at this point.
            Mutex::AutoLock lock(GetObjectMutex());
            for (LoadProbe* probe : probes)
                DeleteObjectInternal(probe);
        }
        SetPersistentObjectStore(m_PreviousStore);
        SetFileKeyRemapper(m_PreviousRemapper);
        s_DereferenceWhileReading.store(false);
        std::error_code ignored;
        // The error_code overload reports a failed clean-up without throwing out of TearDown.
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // Writes the file and names it name for the manager.
    core::string Write(const std::string& name, const dynamic_array<uint8_t>& bytes)
    {
        // The stream is closed before the name is mapped, so the bytes are on disk by the time the
        // manager can open the file. Tests refer to the short name; the temporary path stays in
        // here.
        const std::string path = m_Folder + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        m_Manager.SetPathRemap(S(name), S(path));
        return S(name);
    }

    // Works for files and objects that don't exist, which the failure tests use: the id stands for
    // a name and a local identifier, and loading it is a separate step.
    InstanceID IdOf(const std::string& name, int64_t pathID)
    {
        return m_Manager.InstanceIDForPathObject(S(name), pathID);
    }

    // Sees integrated objects only, as pending ones are not in the id map. The cast holds because
    // every id the tests look up belongs to a probe. The lock covers just the lookup, not the use
    // of the result.
    static LoadProbe* Alive(InstanceID instanceID)
    {
        Mutex::AutoLock lock(GetObjectMutex());
        return static_cast<LoadProbe*>(FindObjectInInstanceIDMap(instanceID));
    }

    std::vector<ClassID> SetUpClassOrder() const
    {
        std::vector<ClassID> order;
        for (const SetUpCall& call : SetUpCalls())
            order.push_back(call.classID);
        return order;
    }

    // gtest builds a new fixture for each test, so every test starts with its own id table and
    // pending table.
    PathNamePersistentManager m_Manager;
    std::string m_Folder;
    IPersistentObjectStore* m_PreviousStore = nullptr;
    IFileKeyRemapper* m_PreviousRemapper = nullptr;
};
} // namespace

// --- Pending table ---

TEST(PendingObjectTable, GrowsBeforeHalfFullAndShrinksAfterDeletions)
{
    struct Case { size_t inserted; size_t buckets; };
    // The bucket count doubles when an insertion would take the table past half full: 16 entries
    // still fit in 32 buckets and the 17th makes 64. Likewise 33 entries need 128, and 200 pass
    // the steps at 65 and 129 to end at 512.
    const Case cases[] = {{0, 32}, {16, 32}, {17, 64}, {32, 64}, {33, 128}, {200, 512}};
    for (const Case& c : cases)
    {
        PendingObjectTable table;
        for (size_t i = 0; i < c.inserted; ++i)
        {
            PendingObjectEntry entry;
            entry.instanceID = InstanceID(2 * (i + 1));
            table.Insert(entry);
        }
        EXPECT_EQ(table.BucketCount(), c.buckets) << c.inserted;
        EXPECT_EQ(table.Size(), c.inserted);
        for (size_t i = 0; i < c.inserted; ++i)
            ASSERT_NE(table.Find(InstanceID(2 * (i + 1))), nullptr);
        // The next id in the sequence was not inserted. The lookup must end with null instead of
        // probing on without end.
        EXPECT_EQ(table.Find(InstanceID(2 * (c.inserted + 1))), nullptr);
    }

    PendingObjectTable table;
    for (InstanceID id = 2; id <= 400; id += 2)
    {
        PendingObjectEntry entry;
        entry.instanceID = id;
        table.Insert(entry);
    }
    EXPECT_EQ(table.BucketCount(), 512u);
    // Deleting alone changes no size; the next insertion shrinks (not below 32).
    for (InstanceID id = 2; id <= 396; id += 2)
        EXPECT_TRUE(table.Erase(id));
    EXPECT_FALSE(table.Erase(2));
    EXPECT_EQ(table.BucketCount(), 512u);
    PendingObjectEntry entry;
    entry.instanceID = 1000;
    // This one insertion goes from 512 buckets straight to 32, and the two survivors must be
    // carried over to the smaller table.
    table.Insert(entry);
    EXPECT_EQ(table.BucketCount(), 32u);
    EXPECT_EQ(table.Size(), 3u);
    EXPECT_NE(table.Find(398), nullptr);
    EXPECT_NE(table.Find(400), nullptr);
    EXPECT_NE(table.Find(1000), nullptr);
    // The reserved keys are never found.
    EXPECT_EQ(table.Find(-1), nullptr);
    EXPECT_EQ(table.Find(-2), nullptr);
    table.Clear();
    EXPECT_EQ(table.BucketCount(), 32u);
    EXPECT_TRUE(table.Empty());
}

TEST(PendingObjectTable, ReusedDeletedSlotsKeepEveryEntryFindable)
{
    PendingObjectTable table;
    // Churn within one size: deleted slots must neither hide entries nor fill the table.
    for (int round = 0; round < 50; ++round)
    {
        for (InstanceID id = 2; id <= 20; id += 2)
        {
            PendingObjectEntry entry;
            // Each round uses new ids, for instance 302 to 320 in round 3, so 500 different keys
            // pass through the table with at most ten present at once.
            entry.instanceID = id + round * 100;
            table.Insert(entry);
        }
        for (InstanceID id = 2; id <= 20; id += 2)
            ASSERT_NE(table.Find(id + round * 100), nullptr);
        for (InstanceID id = 2; id <= 20; id += 2)
            ASSERT_TRUE(table.Erase(id + round * 100));
    }
    EXPECT_TRUE(table.Empty());
    // If deleted slots counted as used for good, 500 insertions would have forced growth beyond 32
    // buckets.
    EXPECT_EQ(table.BucketCount(), 32u);
}

// --- Integration queue ---

TEST(InitializeAfterLoadQueue, BucketsFollowTheClassTable)
{
    struct Case { ClassID classID; int bucket; };
    // Lower buckets are set up first. Rigid bodies of both kinds (50 and 54) share bucket 5, which
    // puts them ahead of the 2D collider in 6 and the box collider in 7. Several ids share bucket
    // 7, among them 1, 4 and 33.
    const Case cases[] = {
        {95, 8}, {114, 9}, {156, 1}, {50, 5}, {54, 5}, {53, 6}, {1, 7}, {223, 3}, {224, 4},
        {4, 7}, {65, 7}, {33, 7}, {5, 0}, {9, 0}, {28, 2}, {326, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InitializeAfterLoadQueue::GetBucketForClass(c.classID), c.bucket) << c.classID;
}

// --- Loading one object ---

TEST_F(ObjectLoading, LoadingAnObjectReadsItAndIntegratesItWithMode3)
{
    Write("a.assets", ProbeFile({{1, LoadProbe::kClassID, 41}, {2, LoadProbe::kClassID, 42}}));
    const InstanceID id = IdOf("a.assets", 2);
    // A single call covers the whole path: find the file, read the object, prepare it, enter it in
    // the id map and run its set-up.
    Object* object = LoadObjectByInstanceId(id);
    ASSERT_NE(object, nullptr);
    LoadProbe* probe = static_cast<LoadProbe*>(object);
    EXPECT_EQ(probe->m_Value, 42);
    EXPECT_EQ(probe->m_Name, S("probe"));
    EXPECT_TRUE(probe->m_Prepared.load());
    EXPECT_TRUE(probe->IsPersistent());
    EXPECT_EQ(Alive(id), probe);
    EXPECT_EQ(m_Manager.GetPendingObjectCount(), 0u);
    ASSERT_EQ(SetUpCalls().size(), 1u);
    EXPECT_EQ(SetUpCalls()[0].instanceID, id);
    EXPECT_EQ(SetUpCalls()[0].mode, 3);
    // Only the asked-for object was read.
    EXPECT_EQ(Alive(IdOf("a.assets", 1)), nullptr);
    // With -1 no file is being read. A stale index here would make a later dereference look like
    // one made during a read.
    EXPECT_EQ(m_Manager.GetReadingFileIndex(), -1);
}

TEST_F(ObjectLoading, MissingFilesKeysAndObjectsGiveNull)
{
    Write("a.assets", ProbeFile({{1}}, {"gone.assets"}));
    // No key at all, an id of a file that does not exist, an object the file lacks.
    EXPECT_EQ(LoadObjectByInstanceId(98765), nullptr);
    EXPECT_EQ(LoadObjectByInstanceId(IdOf("never.assets", 1)), nullptr);
    EXPECT_EQ(LoadObjectByInstanceId(IdOf("a.assets", 7)), nullptr);
    EXPECT_EQ(LoadObjectByInstanceId(0), nullptr);
    EXPECT_EQ(LoadObjectByInstanceId(-12), nullptr);
    // LoadWholeFile returns 1 on failure and 0 on success.
    EXPECT_EQ(m_Manager.LoadWholeFile(S("never.assets")), 1);
    EXPECT_EQ(m_Manager.GetPendingObjectCount(), 0u);
    // None of the failed requests may leave a half-made object that gets set up.
    EXPECT_TRUE(SetUpCalls().empty());
}

TEST_F(ObjectLoading, AReferenceIntoAnotherFileResolvesOnceThatFileIsThere)
{
    // a's object refers to object 3 of the file a names first among its externals.
    Write("a.assets", ProbeFile({{1, LoadProbe::kClassID, 1, StoredKey(1, 3)}}, {"b.assets"}));
    LoadProbe* source = static_cast<LoadProbe*>(LoadObjectByInstanceId(IdOf("a.assets", 1)));
    ASSERT_NE(source, nullptr);
    // Reading turned the stored pair (1, 3) into a run-time id through a's list of externals. It
    // equals the id that the name b.assets gives, although that file has not been written.
    const InstanceID target = source->m_Target.GetInstanceID();
    EXPECT_EQ(target, IdOf("b.assets", 3));

    // b is registered but not on disk yet: null, and no crash.
    EXPECT_EQ(DereferenceInstanceID(target), nullptr);

    // The failed attempt above must not be remembered: the same id has to load once the file can
    // be found.
    Write("b.assets", ProbeFile({{3, LoadProbe::kClassID, 33}}));
    LoadProbe* loaded = static_cast<LoadProbe*>(DereferenceInstanceID(target));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Value, 33);
    EXPECT_EQ(Alive(target), loaded);
}

TEST_F(ObjectLoading, DereferencingWhileReadingIsRefusedWithTheRecursionMessage)
{
    // Object 1 refers to object 2 of its own file, so the target is loadable and the refusal can
    // come only from the read in progress.
    Write("a.assets", ProbeFile({{1, LoadProbe::kClassID, 1, StoredKey(0, 2)}, {2, LoadProbe::kClassID, 2}}));
    s_DereferenceWhileReading.store(true);
    LogCapture log;
    LoadProbe* source = static_cast<LoadProbe*>(LoadObjectByInstanceId(IdOf("a.assets", 1)));
    // Switched off before the last check, because that check loads object 2 and its read would
    // otherwise dereference too.
    s_DereferenceWhileReading.store(false);
    ASSERT_NE(source, nullptr);
    // The target exists on disk, and still the read gets null.
    EXPECT_EQ(source->m_TargetSeenWhileReading, nullptr);
    EXPECT_NE(log.Text().find("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                              "(Constructors of C# classes may not load objects either eg. "
                              "EditorGUIUtility.TextContent should be moved to OnEnable. See stacktrace.)"),
              std::string::npos)
        << log.Text();
    // Outside a read the same reference loads.
    EXPECT_NE(DereferenceInstanceID(source->m_Target.GetInstanceID()), nullptr);
}

// --- Whole files and integration order ---

TEST_F(ObjectLoading, AWholeFileIsSetUpBucketByBucketInIdOrder)
{
    // Stored in the reverse of the set-up order, so that neither file order nor id order gives it.
    const ClassID answers[] = {114, 95, 65, 53, 50, 54, 224, 223, LoadProbe::kClassID, 156, 5};
    std::vector<StoredProbe> probes;
    // Local identifiers run from 1 to 11 in the order of answers, and the extra rigid body gets
    // 12. Ids ascend with them, so class 50 (5) precedes the two of class 54 (6 and 12) within
    // their shared bucket.
    int64_t pathID = 1;
    for (ClassID answer : answers)
        probes.push_back({pathID++, answer});
    // A second rigid body later in the file: within a bucket, ascending id.
    probes.push_back({pathID++, 54, 7});
    Write("scene.assets", ProbeFile(probes));

    EXPECT_EQ(m_Manager.LoadWholeFile(S("scene.assets")), 0);
    // Buckets 0 to 9 in turn. The plain probe, third here, falls in bucket 2.
    const std::vector<ClassID> expected = {5, 156, LoadProbe::kClassID, 223, 224, 50, 54, 54, 53, 65, 95, 114};
    EXPECT_EQ(SetUpClassOrder(), expected);
    // The rigid bodies in ascending id order, all before the 2D collider and the box collider.
    ASSERT_EQ(SetUpCalls().size(), expected.size());
    EXPECT_LT(SetUpCalls()[5].instanceID, SetUpCalls()[6].instanceID);
    EXPECT_LT(SetUpCalls()[6].instanceID, SetUpCalls()[7].instanceID);
    for (const SetUpCall& call : SetUpCalls())
    {
        EXPECT_EQ(call.mode, 3);
        EXPECT_NE(Alive(call.instanceID), nullptr);
    }
    EXPECT_EQ(m_Manager.GetPendingObjectCount(), 0u);
    // Everything is alive already, and the call still reports success.
    EXPECT_TRUE(m_Manager.LoadFileCompletely("scene.assets"));
}

TEST_F(ObjectLoading, ACorruptedObjectIsReportedDroppedAndTheRestOfTheFileWorks)
{
    // The corrupt object sits between two good ones, so the file must stay usable both before and
    // after it.
    Write("a.assets", ProbeFile({{1, 54, 1}, {2, 65, 2, 0, true}, {3, 65, 3}}));
    const InstanceID bad = IdOf("a.assets", 2);
    LogCapture log;
    // A corrupt object doesn't fail the file: the result is still 0 and the log carries the error.
    EXPECT_EQ(m_Manager.LoadWholeFile(S("a.assets")), 0);
    EXPECT_NE(log.Text().find("could not be read: its data is corrupted"), std::string::npos) << log.Text();

    EXPECT_EQ(Alive(bad), nullptr);
    // The bad object must be gone from the pending table as well as the id map, or a later
    // integration would pick it up.
    EXPECT_EQ(m_Manager.FindPendingObject(bad), nullptr);
    ASSERT_NE(Alive(IdOf("a.assets", 1)), nullptr);
    ASSERT_NE(Alive(IdOf("a.assets", 3)), nullptr);
    EXPECT_EQ(Alive(IdOf("a.assets", 3))->m_Value, 3);
    // Only the good objects were set up; the bad one was destroyed, not leaked.
    EXPECT_EQ(SetUpCalls().size(), 2u);
    {
        std::lock_guard<std::mutex> lock(s_ProbesMutex);
        EXPECT_EQ(s_Probes.size(), 2u);
    }

    // Asked for directly, it gives null and leaves nothing pending.
    log.Clear();
    // A second attempt reads the same bad bytes again and must clean up just as fully.
    EXPECT_EQ(LoadObjectByInstanceId(bad), nullptr);
    EXPECT_EQ(m_Manager.GetPendingObjectCount(), 0u);
    EXPECT_EQ(Alive(bad), nullptr);
    EXPECT_EQ(m_Manager.GetReadingFileIndex(), -1);
}

TEST_F(ObjectLoading, ClassesThatCannotBeProducedAreLeftOutWithOneErrorEach)
{
    Write("a.assets", ProbeFile({{1, LoadProbe::kClassID, 1, 0, false, kUnproducibleStoredClassID},
                                 {2, LoadProbe::kClassID, 2},
                                 {3, LoadProbe::kClassID, 3, 0, false, kUnproducibleStoredClassID}}));
    LogCapture log;
    LoadProgress progress;
    dynamic_array<int64_t> localIDs;
    dynamic_array<InstanceID> ids;
    localIDs.push_back(1);
    localIDs.push_back(2);
    localIDs.push_back(3);
    // The ids are matched to localIDs by position, so ids[1] belongs to local identifier 2.
    ids.resize(3, 0);
    EXPECT_EQ(m_Manager.ReadWholeFile(S("a.assets"), localIDs, ids, 3, false, progress), 0);
    const std::string expected = "Could not produce class with ID 324.\nThis could be caused by a class being stripped "
                                 "from the build even though it is needed. Try disabling 'Strip Engine Code' in Player "
                                 "Settings.";
    size_t count = 0;
    for (const LogCapture::Print& print : log.Prints())
        count += print.text.find(expected) != std::string::npos ? 1 : 0;
    // Objects 1 and 3 share the missing class, and each gets its own message.
    EXPECT_EQ(count, 2u) << log.Text();
    // Only object 2 was produced. ReadWholeFile reads into the pending table and leaves
    // integration to a later call.
    EXPECT_EQ(m_Manager.GetPendingObjectCount(), 1u);
    EXPECT_NE(m_Manager.FindLoadedPendingObject(ids[1]), nullptr);
    EXPECT_EQ(LoadObjectByInstanceId(ids[0]), nullptr);
}

// --- Bulk reads into the pending table ---

TEST_F(ObjectLoading, ReadObjectListSkipsAliveAndPendingIdsButStepsForEach)
{
    Write("a.assets", ProbeFile({{1}, {2}, {3}, {4}}));
    const InstanceID alive = IdOf("a.assets", 1);
    ASSERT_NE(LoadObjectByInstanceId(alive), nullptr);
    const InstanceID pending = IdOf("a.assets", 2);
    {
        // A progress object of its own, so this preparatory read doesn't count towards the steps
        // checked below.
        LoadProgress first;
        m_Manager.ReadObjectList(&pending, 1, first);
    }
    ASSERT_NE(m_Manager.FindLoadedPendingObject(pending), nullptr);
    Object* pendingObject = m_Manager.FindPendingObject(pending);

    std::vector<InstanceID> seen;
    // Starts at -1, a value progress does not produce, so a missing write would show.
    std::atomic<float> out{-1.0f};
    LoadProgress progress;
    progress.progressOut = &out;
    // Progress is scaled by done over total: after five steps of five, 0.9 * 5 / 5 gives 0.9.
    progress.scale = 0.9f;
    progress.total = 5.0f;
    progress.callbacks.push_back({[](Object& object, void* user) {
                                      static_cast<std::vector<InstanceID>*>(user)->push_back(object.GetInstanceID());
                                  },
                                  &seen});
    const InstanceID list[] = {alive, pending, 0, IdOf("a.assets", 3), IdOf("a.assets", 4)};
    m_Manager.ReadObjectList(list, 5, progress);
    // The alive id, the pending id and the zero count as steps too. Otherwise progress would stop
    // at 2 of 5 and never reach its end.
    EXPECT_EQ(progress.done, 5.0f);
    EXPECT_FLOAT_EQ(out.load(), 0.9f);
    // The callback runs for objects that were really read, so the three skipped entries are
    // absent.
    EXPECT_EQ(seen, (std::vector<InstanceID>{list[3], list[4]}));
    // Not read again: the same object, still pending.
    EXPECT_EQ(m_Manager.FindPendingObject(pending), pendingObject);
    // The one pending from before plus the two just read.
    EXPECT_EQ(m_Manager.GetPendingObjectCount(), 3u);
    // Pending objects are invisible to the id map until integrated.
    EXPECT_EQ(Alive(list[3]), nullptr);

    // Dereferencing a loaded pending object finishes it at once; a later integration finds nothing.
    SetUpCalls().clear();
    Object* loadedPending = m_Manager.FindPendingObject(list[3]);
    ASSERT_NE(loadedPending, nullptr);
    // The same pointer comes back: the data is already in memory, so it is only integrated and not
    // read again.
    EXPECT_EQ(LoadObjectByInstanceId(list[3]), loadedPending);
    EXPECT_EQ(Alive(list[3]), loadedPending);
    ASSERT_EQ(SetUpCalls().size(), 1u);
    EXPECT_EQ(SetUpCalls()[0].mode, 3);
    // IntegrateLoadedObject is entered with the integration lock held, and the test does no
    // unlocking of its own around it.
    m_Manager.GetIntegrationLock().Lock();
    EXPECT_EQ(m_Manager.IntegrateLoadedObject(list[3]), nullptr);
    // Still one call: an object is not set up a second time by a late integration.
    EXPECT_EQ(SetUpCalls().size(), 1u);

    m_Manager.IntegrateAllPendingObjects();
    EXPECT_EQ(m_Manager.GetPendingObjectCount(), 0u);
    EXPECT_NE(Alive(pending), nullptr);
    EXPECT_NE(Alive(list[4]), nullptr);
}

TEST_F(ObjectLoading, ProgressWithTotalZeroReadsOne)
{
    std::atomic<float> out{-1.0f};
    LoadProgress progress;
    progress.progressOut = &out;
    progress.Step();
    // With a total of zero there is no ratio to form, so a step reports 1 and leaves done
    // untouched.
    EXPECT_EQ(out.load(), 1.0f);
    EXPECT_EQ(progress.done, 0.0f);
}

TEST_F(ObjectLoading, NonPersistentLoadGivesFreshIdsTiedToNoFile)
{
    Write("level.scene", ProbeFile({{12, LoadProbe::kClassID, 12}, {1, LoadProbe::kClassID, 1}, {5}}));
    LoadProgress progress;
    dynamic_array<int64_t> localIDs;
    dynamic_array<InstanceID> ids;
    const InstanceID before = m_Manager.GetIDTable().GetHighestID();
    // Empty lists and a count of -1 ask for all objects of the file, and the call fills both
    // lists. The true argument makes the load non-persistent.
    EXPECT_EQ(m_Manager.ReadWholeFile(S("level.scene"), localIDs, ids, -1, true, progress), 0);
    EXPECT_EQ(progress.total, 3.0f);
    // Ids are spaced by two, so an object's id is start + 2 * local identifier: 1 gives start + 2,
    // 5 gives start + 10 and 12 gives start + 24.
    const InstanceID start = before + 2;
    ASSERT_EQ(ids.size(), 3u);
    // Listed in file order: local identifiers 1, 5, 12.
    EXPECT_EQ(ids[0], start + 2);
    EXPECT_EQ(ids[1], start + 10);
    EXPECT_EQ(ids[2], start + 24);
    // The next id handed out lies just past the whole range. The gaps left by unused local
    // identifiers are not filled.
    EXPECT_EQ(m_Manager.InstanceIDForPathObject(S("other.assets"), 1), start + 26);

    LoadProbe* last = static_cast<LoadProbe*>(m_Manager.FindLoadedPendingObject(ids[2]));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_Value, 12);
    EXPECT_FALSE(last->IsPersistent());
    FileObjectKey key;
    // No file key exists for such an id, so the object can't be traced back to the file it was
    // read from.
    EXPECT_FALSE(m_Manager.LookupFileObjectKey(ids[2], key));

    InitializeAfterLoadQueue queue(kMemTempAlloc);
    // Integration done by hand: entries leave the pending table for the queue, all are registered,
    // and only then are they set up. Registering first makes every object findable by id before
    // any set-up runs.
    m_Manager.MovePendingToQueue(ids.data(), ids.size(), queue);
    EXPECT_EQ(m_Manager.GetPendingObjectCount(), 0u);
    EXPECT_EQ(queue.GetBucketSize(2), 3u);
    queue.RegisterAllObjects();
    queue.InitializeInIDOrder(3);
    m_Manager.QueueSetUp();
    ASSERT_EQ(SetUpCalls().size(), 3u);
    EXPECT_EQ(SetUpCalls()[0].instanceID, ids[0]);
    EXPECT_EQ(SetUpCalls()[2].instanceID, ids[2]);
}

TEST_F(ObjectLoading, NonPersistentLoadWhoseIdsWouldLeaveTheRangeIsRefused)
{
    struct Case
    {
        const char* path;
        int64_t first;
        int64_t second;
        const char* error;
    } cases[] = {
        // A range of 2.2 billion ids would wrap onto the run-time objects' ids.
        {"large.scene", 1, 1100000000, "local identifier 1100000000 needs more instance ids than remain"},
        // An id below the range lies on ids already handed out.
        {"negative.scene", -3, 2, "local identifier -3 lies below the instance id range"},
    };
    for (const Case& c : cases)
    {
        Write(c.path, ProbeFile({{c.first, LoadProbe::kClassID, 1}, {c.second, LoadProbe::kClassID, 2}}));
        LoadProgress progress;
        dynamic_array<int64_t> localIDs;
        dynamic_array<InstanceID> ids;
        const InstanceID before = m_Manager.GetIDTable().GetHighestID();
        LogCapture log;
        EXPECT_EQ(m_Manager.ReadWholeFile(S(c.path), localIDs, ids, -1, true, progress), 1) << c.error;
        EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
        // Both entries are listed but stay 0: the refusal covers the whole file, including the
        // object whose own id would have fitted.
        EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{0, 0})) << c.error;
        EXPECT_EQ(m_Manager.GetPendingObjectCount(), 0u) << c.error;
        EXPECT_FALSE(m_Manager.GetIDTable().IsRangeActive()) << c.error;
        // No id was used up.
        EXPECT_EQ(m_Manager.InstanceIDForPathObject(S("other.assets"), c.second), before + 2) << c.error;
    }
}

TEST_F(ObjectLoading, FilteringAndCollectingSeePendingAndAliveIds)
{
    Write("a.assets", ProbeFile({{1}, {2}, {3}}));
    const InstanceID alive = IdOf("a.assets", 1);
    const InstanceID pending = IdOf("a.assets", 2);
    const InstanceID unread = IdOf("a.assets", 3);
    ASSERT_NE(LoadObjectByInstanceId(alive), nullptr);
    LoadProgress progress;
    m_Manager.ReadObjectList(&pending, 1, progress);

    InstanceID ids[] = {alive, pending, unread};
    // Handled entries are zeroed in place and the array isn't compacted. ReadObjectList accepts
    // such zeros and skips them.
    m_Manager.FilterLoadedInstanceIDs(ids, 3);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], unread);

    dynamic_array<InstanceID> collected;
    m_Manager.CollectPendingInstanceIDs(collected);
    ASSERT_EQ(collected.size(), 1u);
    EXPECT_EQ(collected[0], pending);

    // Reserving gives the alive and pending objects as they are and preallocates the unread one,
    // which the next load step reads.
    EXPECT_EQ(m_Manager.ReserveObject(alive), Alive(alive));
    EXPECT_EQ(m_Manager.ReserveObject(pending), m_Manager.FindPendingObject(pending));
    Object* reserved = m_Manager.ReserveObject(unread);
    ASSERT_NE(reserved, nullptr);
    // The entry exists but holds no data yet. FindPendingObject would return it, whereas
    // FindLoadedPendingObject waits for the read.
    EXPECT_EQ(m_Manager.FindLoadedPendingObject(unread), nullptr);
    // Time-sliced integration leaves an unread entry alone.
    m_Manager.GetIntegrationLock().Lock();
    EXPECT_EQ(m_Manager.IntegrateLoadedObject(unread), nullptr);
    EXPECT_EQ(m_Manager.FindPendingObject(unread), reserved);
    // The read fills the reserved object itself, so pointers obtained from ReserveObject stay
    // valid.
    m_Manager.ReadPreallocatedObjects();
    EXPECT_EQ(m_Manager.FindLoadedPendingObject(unread), reserved);
    EXPECT_EQ(static_cast<LoadProbe*>(reserved)->m_Value, 0);
    EXPECT_EQ(m_Manager.ReserveObject(IdOf("nothing.assets", 1)), nullptr);
}

TEST_F(ObjectLoading, RereadRestoresStoredDataAndReportsObjectsNotOnDisk)
{
    Write("a.assets", ProbeFile({{1, LoadProbe::kClassID, 10}}));
    LoadProbe* probe = static_cast<LoadProbe*>(LoadObjectByInstanceId(IdOf("a.assets", 1)));
    ASSERT_NE(probe, nullptr);
    probe->m_Value = 99;
    // Drops the call made by the first load, so the one counted below comes from the reread.
    SetUpCalls().clear();
    EXPECT_TRUE(m_Manager.RereadObject(*probe));
    EXPECT_EQ(probe->m_Value, 10);
    ASSERT_EQ(SetUpCalls().size(), 1u);
    EXPECT_EQ(SetUpCalls()[0].mode, 3);

    LogCapture log;
    // An id with no file behind it gives the first message. Being a local, the probe leaves
    // s_Probes before TearDown, which therefore won't try to delete it.
    LoadProbe loose(kMemBaseObject);
    loose.SetInstanceID(-40);
    EXPECT_FALSE(m_Manager.RereadObject(loose));
    EXPECT_NE(log.Text().find("Trying to reload asset from disk that is not stored on disk"), std::string::npos);
    LoadProbe orphan(kMemBaseObject);
    // This id does map to a.assets, but the file has no object 77, hence a different message.
    orphan.SetInstanceID(IdOf("a.assets", 77));
    EXPECT_FALSE(m_Manager.RereadObject(orphan));
    EXPECT_NE(log.Text().find("Trying to reload asset but can't find object on disk"), std::string::npos);
}

// --- Threads ---

TEST_F(ObjectLoading, TheLoadingThreadReadsWhileTheMainThreadIntegrates)
{
    constexpr int kObjects = 64;
    std::vector<StoredProbe> stored;
    for (int i = 1; i <= kObjects; ++i)
        stored.push_back({i, i % 2 == 0 ? 54 : 65, i * 10});
    Write("big.assets", ProbeFile(stored));
    // All ids are looked up on the main thread before the loader starts, so the loader only reads
    // this vector.
    std::vector<InstanceID> ids;
    for (int i = 1; i <= kObjects; ++i)
        ids.push_back(IdOf("big.assets", i));

    std::atomic<bool> done{false};
    std::thread loader([&] {
        // One load step per small batch, as the loading thread holds the manager lock per step.
        for (int first = 0; first < kObjects; first += 8)
        {
            // The manager lock is released after every eight objects, eight times in all, so the
            // two threads can interleave.
            m_Manager.LockManager();
            LoadProgress progress;
            m_Manager.ReadObjectList(ids.data() + first, 8, progress);
            m_Manager.UnlockManager();
        }
        done.store(true);
    });

    // The main thread never waits: a missed try-lock means "next frame".
    std::set<InstanceID> integrated;
    while (integrated.size() < size_t(kObjects))
    {
        // Must be sampled before the pass over the ids. If it is true here, every object was
        // already pending when the pass began, so one still missing afterwards is a real failure
        // and not just a late arrival.
        const bool finished = done.load();
        for (InstanceID id : ids)
        {
            // The order of the tests matters: an id already integrated is skipped before the lock
            // is tried, so the lock is taken only when the call below follows.
            if (integrated.count(id) != 0 || !m_Manager.GetIntegrationLock().TryLock())
                continue;
            // Null means the object has not been read yet; the id is tried again on the next pass.
            if (m_Manager.IntegrateLoadedObject(id) != nullptr)
                integrated.insert(id);
        }
        if (finished && integrated.size() < size_t(kObjects))
        {
            // Reports without returning. Leaving the test here would destroy a joinable
            // std::thread, which terminates the program.
            ADD_FAILURE() << "objects left unintegrated after the loading thread finished";
            break;
        }
        std::this_thread::yield();
    }
    loader.join();

    // Exactly one set-up per object, although most ids may have been tried many times.
    ASSERT_EQ(SetUpCalls().size(), size_t(kObjects));
    for (int i = 0; i < kObjects; ++i)
    {
        LoadProbe* probe = Alive(ids[size_t(i)]);
        ASSERT_NE(probe, nullptr);
        // ids[i] belongs to local identifier i + 1, whose stored value is ten times that: ids[0]
        // holds 10 and ids[63] holds 640.
        EXPECT_EQ(probe->m_Value, (i + 1) * 10);
        EXPECT_TRUE(probe->m_Prepared.load());
    }
    EXPECT_EQ(m_Manager.GetPendingObjectCount(), 0u);
}
} // namespace object_loading_tests
