/*
 * Drives the persistent manager and its id table through small serialized files that the tests
 * write into temporary folders. The helpers build a file of StoredSample objects, resolve a
 * reference as if a given file were being read, and put an object into the live id map. The tests
 * then follow a path to its file index, a file index with a local identifier to an instance id,
 * and that id back to the stored object. Most tests make their own manager or table, so exact
 * indices and ids such as 0 and 2 can be expected. The singleton test must pair creation with
 * cleanup, since it sets process-wide pointers.
 */
#include "Runtime/BaseClasses/Managers/GlobalManagerLoader.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialize/PPtr.h"
#include "Tests/Runtime/Persistence/SerializedFileTestClasses.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A fresh folder under /tmp, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/persist-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_Path = made != nullptr ? made : "/tmp";
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw. An exception leaving a destructor would
        // end the process.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    // A copy would remove the same folder a second time, while the first owner may still be using
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // An empty name gives the folder itself with a trailing slash, which the open-failure test
    // uses.
    std::string Path(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Replaces whatever the file held. The stream closes on return, so the manager can open the file
// right after the call.
void WriteBytes(const std::string& path, const dynamic_array<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file of StoredSample objects at the given local identifiers, naming the given external files.
dynamic_array<uint8_t> SampleFile(const std::vector<int64_t>& localIdentifiers,
                                  const std::vector<std::string>& externals = {})
{
    SerializedFileWriter writer{SerializedFileWriteSettings()};
    for (int64_t id : localIdentifiers)
    {
        StoredSample sample(kMemBaseObject);
        sample.SetClassBits();
        // The count repeats the local identifier, cut to 32 bits, so objects of one file differ in
        // content.
        sample.m_Count = int32_t(id);
        EXPECT_TRUE(writer.AddObject(id, sample));
    }
    // The order matters: references count external files from 1, so the first name here is file id
    // 1 and file id 0 stays the file itself.
    for (const std::string& name : externals)
    {
        ExternalReference reference;
        reference.filePath = core::string(name.c_str());
        writer.AddExternal(reference);
    }
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(writer.Write(bytes));
    return bytes;
}

core::string S(const std::string& text)
{
    return core::string(text.c_str());
}

// The manager reads references of the file at index while a read is in progress.
InstanceID ReadReference(PersistentManager& manager, int32_t index, int32_t fileID, int64_t pathID)
{
    // File ids have a meaning only relative to the file being read, so the index must be set
    // before the call and put back to -1 after it.
    manager.SetReadingFileIndex(index);
    // Starts at -1 so that a result of 0, the null reference, must have been written by the
    // manager.
    InstanceID instanceID = -1;
    manager.StoredReferenceToInstanceID(fileID, pathID, instanceID);
    manager.SetReadingFileIndex(-1);
    return instanceID;
}

// A StoredSample entered into the id map under id, persistent as asked; removed again on scope exit.
class LiveObject
{
public:
    LiveObject(InstanceID instanceID, bool persistent)
    {
        m_Object = MIREL_NEW(StoredSample, kMemBaseObject, kMemBaseObject);
        // The id has to be set before registration, because the object is entered into the map
        // under it.
        m_Object->SetInstanceID(instanceID);
        m_Object->SetClassBits();
        m_Object->SetIsPersistent(persistent);
        EXPECT_TRUE(Object::RegisterInstanceIdLocked(*m_Object));
    }
    ~LiveObject()
    {
        {
            // The map is changed under the object mutex. The inner block releases the mutex before
            // the object is deleted, and the entry goes first so that the map never points to
            // freed memory.
            Mutex::AutoLock lock(GetObjectMutex());
            EraseFromInstanceIDMap(*m_Object);
        }
        MIREL_DELETE(m_Object, kMemBaseObject);
    }
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;

    StoredSample& Get() { return *m_Object; }

private:
    StoredSample* m_Object;
};
} // namespace

// --- File registry ---

TEST(PersistentManager, RegistersPathsCaseInsensitivelyKeepingTheFirstSpelling)
{
    PathNamePersistentManager manager;
    // With false the call only looks the path up: an unknown path gives -1 and stays unregistered,
    // so index 0 still has an empty path.
    EXPECT_EQ(manager.RegisterFilePath(S("Assets/A.asset"), false), -1);
    EXPECT_EQ(manager.GetRegisteredPath(0), S(""));

    EXPECT_EQ(manager.RegisterFilePath(S("Assets/A.asset"), true), 0);
    EXPECT_EQ(manager.RegisterFilePath(S("assets/a.asset"), true), 0);
    // Looking up without registering still finds an entry that differs only in case.
    EXPECT_EQ(manager.RegisterFilePath(S("ASSETS/A.ASSET"), false), 0);
    EXPECT_EQ(manager.GetRegisteredPath(0), S("Assets/A.asset"));
    // A new index is the number of paths registered before it.
    EXPECT_EQ(manager.RegisterFilePath(S("other"), true), 1);
    // The registry keeps only the path of a reference. The type 3 and the guid word 7 set here
    // come back as 0.
    ExternalReference reference;
    reference.filePath = S("THIRD");
    reference.type = 3;
    reference.guid[0] = 7;
    EXPECT_EQ(manager.RegisterFileReference(reference, true), 2);
    EXPECT_EQ(manager.RegisterFilePath(S("third"), false), 2);

    const ExternalReference back = manager.GetFileReference(2);
    EXPECT_EQ(back.filePath, S("THIRD"));
    EXPECT_EQ(back.type, 0);
    EXPECT_EQ(back.guid[0] | back.guid[1] | back.guid[2] | back.guid[3], 0u);
}

TEST(PersistentManager, PathsFoldOnlyAsciiLetters)
{
    struct Case { const char* a; const char* b; bool equal; };
    // The third pair is one accented letter in UTF-8, upper and lower case. Like '[' and '{', its
    // last bytes differ by 0x20, just as ASCII letter cases do, so folding by that bit without
    // checking for A to Z would wrongly make both pairs equal.
    const Case cases[] = {
        {"ABC", "abc", true}, {"a/B/c", "A/b/C", true}, {"\xC3\x84", "\xC3\xA4", false}, {"a[", "A{", false},
        {"abc", "abcd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComparePathsCaseInsensitive(S(c.a), S(c.b)) == 0, c.equal) << c.a << " " << c.b;
    EXPECT_EQ(ToLowerPath(S("Data/Level0.ASSETS")), S("data/level0.assets"));
}

TEST(PersistentManager, RemapsPathsCaseInsensitively)
{
    PathNamePersistentManager manager;
    // The entries are added out of alphabetical order, so finding them must not depend on the
    // order of insertion.
    manager.SetPathRemap(S("library/mirel default resources"), S("/start/Data/mirel default resources"));
    manager.SetPathRemap(S("b"), S("/b1"));
    manager.SetPathRemap(S("a"), S("/a1"));
    EXPECT_EQ(manager.ResolveFilePath(S("Library/Mirel Default Resources")), S("/start/Data/mirel default resources"));
    EXPECT_EQ(manager.ResolveFilePath(S("A")), S("/a1"));
    // A key that differs only in case replaces the earlier entry instead of adding a second one.
    manager.SetPathRemap(S("B"), S("/b2"));
    EXPECT_EQ(manager.ResolveFilePath(S("b")), S("/b2"));
    // Removed: the file system's absolute path again.
    manager.SetPathRemap(S("a"), S(""));
    EXPECT_EQ(manager.ResolveFilePath(S("/x/a")), S("/x/a"));
    EXPECT_NE(manager.ResolveFilePath(S("a")), S("/a1"));
}

// --- Instance ids ---

TEST(PersistentIDTable, HandsOutEvenIdsOnceEach)
{
    PersistentIDTable table;
    // A negative file index means no file. It gives the null id 0 and uses up nothing, so the next
    // key still gets 2.
    EXPECT_EQ(table.GetOrCreateInstanceID({-1, 5}), 0);
    EXPECT_EQ(table.GetOrCreateInstanceID({0, 5}), 2);
    EXPECT_EQ(table.GetOrCreateInstanceID({0, 6}), 4);
    EXPECT_EQ(table.GetOrCreateInstanceID({0, 5}), 2);
    // The same local identifier in another file is a different object and gets its own id.
    EXPECT_EQ(table.GetOrCreateInstanceID({1, 5}), 6);

    FileObjectKey key;
    ASSERT_TRUE(table.LookupKey(4, key));
    EXPECT_EQ(key, (FileObjectKey{0, 6}));
    // 8 has not been handed out yet. A failed lookup also resets the key, so the result of the
    // previous lookup does not linger.
    EXPECT_FALSE(table.LookupKey(8, key));
    EXPECT_EQ(key, (FileObjectKey{-1, 0}));

    // A forgotten id is never handed out again; its key gets a new one.
    table.ForgetInstanceID(2);
    EXPECT_FALSE(table.LookupKey(2, key));
    EXPECT_EQ(table.GetOrCreateInstanceID({0, 5}), 8);
}

TEST(PersistentIDTable, ForgettingAFileDropsOnlyItsIds)
{
    PersistentIDTable table;
    // The smallest and largest local identifiers mark both ends of file 1's keys, and files 0 and
    // 2 are its neighbours on either side. An error at either bound would keep an id of file 1 or
    // drop one of theirs.
    const InstanceID a = table.GetOrCreateInstanceID({1, INT64_MIN});
    const InstanceID b = table.GetOrCreateInstanceID({1, INT64_MAX});
    const InstanceID other = table.GetOrCreateInstanceID({2, 1});
    const InstanceID before = table.GetOrCreateInstanceID({0, 1});
    dynamic_array<InstanceID> removed;
    table.ForgetFile(1, &removed);
    EXPECT_EQ(std::vector<InstanceID>(removed.begin(), removed.end()), (std::vector<InstanceID>{a, b}));
    FileObjectKey key;
    EXPECT_FALSE(table.LookupKey(a, key));
    EXPECT_FALSE(table.LookupKey(b, key));
    EXPECT_TRUE(table.LookupKey(other, key));
    EXPECT_TRUE(table.LookupKey(before, key));
}

TEST(PersistentIDTable, RangeIdsComeFromLocalIdentifiers)
{
    PersistentIDTable table;
    table.GetOrCreateInstanceID({0, 1});
    // One id, 2, is already taken, so the range starts at 4. An object's id is the start plus
    // twice its local identifier: 7 gives 4 + 14 = 18, and the largest, 12, gives 28, the range
    // end.
    const InstanceID start = table.BeginRange(3, 12);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(table.GetRangeEnd(), start + 24);
    EXPECT_EQ(table.GetOrCreateInstanceID({3, 7}), start + 14);
    EXPECT_EQ(table.GetOrCreateInstanceID({3, 12}), start + 24);
    // Identifiers outside the range would reuse ids of other objects: they get none.
    EXPECT_EQ(table.GetOrCreateInstanceID({3, -1}), 0);
    EXPECT_EQ(table.GetOrCreateInstanceID({3, 13}), 0);
    EXPECT_EQ(table.GetOrCreateInstanceID({3, INT64_MIN}), 0);
    // Other files keep using the maps.
    EXPECT_EQ(table.GetOrCreateInstanceID({0, 1}), 2);
    FileObjectKey key;
    // The way back reverses the sum: (18 - 4) / 2 = 7, in the file the range was begun for.
    ASSERT_TRUE(table.LookupKey(start + 14, key));
    EXPECT_EQ(key, (FileObjectKey{3, 7}));

    // Ending the range makes its ids unknown but does not free them. The next id is 30, just past
    // the old end of 28.
    table.EndRange();
    EXPECT_FALSE(table.LookupKey(start + 14, key));
    EXPECT_EQ(table.GetOrCreateInstanceID({0, 2}), start + 26);
}

TEST(PersistentIDTable, ARangeThatWouldPassTheLargestIdIsRefused)
{
    // Each value fails differently: -1 is no identifier, INT32_MAX / 2 would end at 2 +
    // 2147483646, one past the largest int, and doubling INT64_MAX would overflow even 64 bits. A
    // refusal returns 0 and leaves the table as it was.
    for (const int64_t largest : {int64_t(-1), int64_t(INT32_MAX / 2), INT64_MAX})
    {
        PersistentIDTable table;
        EXPECT_EQ(table.BeginRange(3, largest), 0) << largest;
        EXPECT_FALSE(table.IsRangeActive()) << largest;
        EXPECT_EQ(table.GetHighestID(), 0) << largest;
    }

    // A file whose range takes over half of the ids, loaded twice: the second range would wrap.
    PersistentIDTable table;
    // The range ends at 2 + 2 * 587202561 = 1174405124. A second one would end at 2348810248,
    // above INT32_MAX.
    EXPECT_EQ(table.BeginRange(3, 587202561), 2);
    table.EndRange();
    const InstanceID highest = table.GetHighestID();
    EXPECT_EQ(table.BeginRange(3, 587202561), 0);
    EXPECT_EQ(table.GetHighestID(), highest);
    // After the refusal the file's objects get ids one by one from the maps, as in a file without
    // a range.
    EXPECT_EQ(table.GetOrCreateInstanceID({3, 7}), highest + 2);
    // What remains is handed out to the last even id, and no further.
    const int64_t rest = (int64_t(INT32_MAX) - highest - 4) / 2;
    EXPECT_EQ(table.BeginRange(3, rest), highest + 4);
    EXPECT_EQ(table.GetRangeEnd(), INT32_MAX - 1);
    EXPECT_EQ(table.GetOrCreateInstanceID({3, rest}), INT32_MAX - 1);
    table.EndRange();
    // Even a range for local identifier 0 alone needs one id, and none is left.
    EXPECT_EQ(table.BeginRange(3, 0), 0);
}

TEST(PersistentIDTable, StartupReservationRaisesTheHighestId)
{
    struct Case { int handedOut; InstanceID next; };
    // The reservation lifts the highest id to at least 10000 and never lowers it. After 617
    // objects it stands at 1234 and is raised, so the next is 10002; after 10000 objects it stands
    // at 20000 and stays, so the next is 20002.
    const Case cases[] = {{0, 10002}, {617, 10002}, {10000, 20002}};
    for (const Case& c : cases)
    {
        PathNamePersistentManager manager;
        for (int i = 0; i < c.handedOut; ++i)
            manager.InstanceIDForPathObject(S("f"), i + 1);
        manager.ReserveStartupInstanceIDs();
        EXPECT_EQ(manager.InstanceIDForPathObject(S("g"), 1), c.next) << c.handedOut;
    }
    // The run-time counter is at -10000 or below now.
    EXPECT_LE(TakeNextRuntimeInstanceId(), -10002);
}

TEST(PersistentManager, InstanceIdsForPathObjectsIgnoreCase)
{
    PathNamePersistentManager manager;
    const InstanceID first = manager.InstanceIDForPathObject(S("Data/Level0"), 3);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(manager.InstanceIDForPathObject(S("data/LEVEL0"), 3), first);
    EXPECT_EQ(manager.InstanceIDForPathObject(S("data/level0"), 4), 4);
    FileObjectKey key;
    ASSERT_TRUE(manager.LookupFileObjectKey(first, key));
    EXPECT_EQ(key, (FileObjectKey{0, 3}));
    // Neither the file nor the object exists: the id stands, but nothing is behind it.
    EXPECT_EQ(manager.StoredClassIDOfInstance(first), -1);
    EXPECT_FALSE(manager.CanLoadObject(first));
    // A file that does not exist is not reported as a failure to open: the description is empty.
    EXPECT_EQ(manager.DescribeOpenFailure(S("Data/Level0")), S(""));
    EXPECT_FALSE(manager.IsFileOpen(S("Data/Level0")));
}

// --- Files and references ---

TEST(PersistentManager, ReferencesToAnotherFileMapToThatFilesIds)
{
    TempFolder folder;
    // File ids 1 and 3 both name B, in different case, and file id 2 names a file that is never
    // written.
    WriteBytes(folder.Path("A.assets"), SampleFile({1, 2, 5}, {"B.assets", "c.assets", "b.ASSETS"}));
    WriteBytes(folder.Path("B.assets"), SampleFile({3}));
    PathNamePersistentManager manager;
    // The references hold only the bare name, so the remap is what leads to the file in the
    // temporary folder.
    manager.SetPathRemap(S("b.assets"), S(folder.Path("B.assets")));

    const core::string a = S(folder.Path("A.assets"));
    EXPECT_EQ(manager.StoredClassIDAtPath(a, 2), StoredSample::kClassID);
    EXPECT_EQ(manager.StoredClassIDAtPath(a, 3), -1);
    // Asking for the class above already registered A, so a plain lookup finds it at index 0.
    const int32_t indexA = manager.RegisterFilePath(a, false);
    ASSERT_EQ(indexA, 0);

    const InstanceID inB = manager.InstanceIDForPathObject(S("B.Assets"), 3);
    // Both file ids that name B give B's object; file id 0 is the file itself.
    EXPECT_EQ(ReadReference(manager, indexA, 1, 3), inB);
    EXPECT_EQ(ReadReference(manager, indexA, 3, 3), inB);
    EXPECT_EQ(ReadReference(manager, indexA, 0, 5), manager.InstanceIDForPathObject(a, 5));
    // Path id 0 is null whatever the file id; a file id the file does not name is null.
    EXPECT_EQ(ReadReference(manager, indexA, 1, 0), 0);
    // A names three external files, so 3 is the last valid file id and 4 is past the end.
    EXPECT_EQ(ReadReference(manager, indexA, 4, 3), 0);
    EXPECT_EQ(ReadReference(manager, indexA, -1, 3), 0);
    EXPECT_EQ(manager.StoredClassIDOfInstance(inB), StoredSample::kClassID);
    EXPECT_TRUE(manager.CanLoadObject(inB));

    // The missing file is registered and its objects get ids, but there is nothing behind them.
    const InstanceID inC = ReadReference(manager, indexA, 2, 9);
    EXPECT_GT(inC, 0);
    EXPECT_EQ(manager.StoredClassIDOfInstance(inC), -1);
    EXPECT_FALSE(manager.IsFileOpen(S("c.assets")));

    // Writing into A: a file named twice uses its later number.
    manager.SetWritingFileIndex(indexA);
    // Both start at -1, so the zeros expected for a null reference below have to be written by the
    // call.
    int32_t fileID = -1;
    int64_t pathID = -1;
    manager.InstanceIDToStoredReference(inB, fileID, pathID);
    EXPECT_EQ(fileID, 3);
    EXPECT_EQ(pathID, 3);
    manager.InstanceIDToStoredReference(0, fileID, pathID);
    EXPECT_EQ(fileID, 0);
    EXPECT_EQ(pathID, 0);
    // This id was never handed out by the table, so it is stored as null.
    manager.InstanceIDToStoredReference(-40, fileID, pathID);
    EXPECT_EQ(fileID, 0);
    // A file A did not name yet is appended to its external references.
    const InstanceID inD = manager.InstanceIDForPathObject(S("d.assets"), 8);
    manager.InstanceIDToStoredReference(inD, fileID, pathID);
    EXPECT_EQ(fileID, 4);
    EXPECT_EQ(pathID, 8);
    // File ids count from 1 and the external list from 0, so file id 4 is entry 3.
    EXPECT_EQ(manager.GetAssetDataFile(a)->GetExternal(3).filePath, S("d.assets"));
    EXPECT_EQ(ReadReference(manager, indexA, 4, 8), inD);
    // Without a file being written there is nowhere to name the file.
    manager.SetWritingFileIndex(-1);
    manager.InstanceIDToStoredReference(inB, fileID, pathID);
    EXPECT_EQ(fileID, 0);
    EXPECT_EQ(pathID, 0);
}

TEST(PersistentManager, RefusesExternalPathsThatLeaveTheData)
{
    struct Case { const char* name; bool followed; };
    // Relative names and paths inside an archive are followed. Rooted paths, drive letters, other
    // schemes, backslashes, empty names and any ".." part are refused, even where ".." follows a
    // folder or the archive prefix.
    const Case cases[] = {
        {"sharedassets0.assets", true},
        {"Folder/level1", true},
        {"archive:/CAB-1/CAB-1", true},
        {"library/mirel default resources", true},
        {"/etc/passwd", false},
        {"\\server\\share", false},
        {"../outside.assets", false},
        {"data/../../outside.assets", false},
        {"data\\..\\x", false},
        {"archive:/../x", false},
        {"archive://x", false},
        {"C:/Windows/x", false},
        {"mem:/x", false},
        {"", false},
    };
    std::vector<std::string> names;
    for (const Case& c : cases)
        names.push_back(c.name);

    TempFolder folder;
    WriteBytes(folder.Path("A.assets"), SampleFile({1}, names));
    PathNamePersistentManager manager;
    // The target does not exist. A reference is followed by its name alone, so it still gets an
    // id.
    manager.SetPathRemap(S("library/mirel default resources"), S(folder.Path("missing")));
    const core::string a = S(folder.Path("A.assets"));
    // Capturing begins before the file is opened, so a refusal logged during opening is caught
    // too.
    LogCapture log;
    ASSERT_NE(manager.GetAssetDataFile(a), nullptr);
    const int32_t indexA = manager.RegisterFilePath(a, false);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        // The lookup registers nothing itself, so it shows whether opening A registered the name.
        // It must come before the reference is read.
        EXPECT_EQ(manager.RegisterFilePath(S(c.name), false) >= 0, c.followed) << c.name;
        // Entry i of the externals is file id i + 1. The path id is 1 because path id 0 would give
        // null for every case.
        const InstanceID reference = ReadReference(manager, indexA, int32_t(i + 1), 1);
        EXPECT_EQ(reference != 0, c.followed) << c.name;
    }
    EXPECT_NE(log.Text().find("Refusing external reference '/etc/passwd'"), std::string::npos);
    EXPECT_NE(log.Text().find("Refusing external reference '../outside.assets'"), std::string::npos);
}

TEST(PersistentManager, ReportsWhyAFileDidNotOpen)
{
    TempFolder folder;
    dynamic_array<uint8_t> newer = SampleFile({1});
    // Bytes 8 to 11 of the header hold the format version, highest byte first, so this makes it
    // 18. The rest of the file stays valid.
    newer[8] = 0;
    newer[9] = 0;
    newer[10] = 0;
    newer[11] = 18;
    WriteBytes(folder.Path("Newer.assets"), newer);
    // A valid header whose metadata is cut off.
    dynamic_array<uint8_t> garbage = SampleFile({1});
    garbage.resize(24);
    WriteBytes(folder.Path("Garbage.assets"), garbage);

    PathNamePersistentManager manager;
    const core::string newerPath = S(folder.Path("Newer.assets"));
    const std::string expectedNewer = "Failed to load '" + folder.Path("Newer.assets") +
                                      "' because its serialized file version is higher than what this version of "
                                      "Mirel supports.";
    // Nothing has opened the file yet: asking for the reason makes the manager try it.
    EXPECT_EQ(manager.DescribeOpenFailure(newerPath), S(expectedNewer));
    EXPECT_FALSE(manager.IsFileOpen(newerPath));
    EXPECT_EQ(manager.GetAssetDataFile(newerPath), nullptr);
    EXPECT_EQ(manager.StoredClassIDAtPath(newerPath, 1), -1);

    const core::string garbagePath = S(folder.Path("Garbage.assets"));
    EXPECT_EQ(manager.DescribeOpenFailure(garbagePath),
              S("Unknown error occurred while loading '" + folder.Path("Garbage.assets") + "'."));
    // A folder is not a file.
    EXPECT_EQ(manager.GetAssetDataFile(S(folder.Path(""))), nullptr);
    // Like a missing file, a folder gives no description.
    EXPECT_EQ(manager.DescribeOpenFailure(S(folder.Path(""))), S(""));
}

TEST(PersistentManager, DestroyedObjectsAreNeverReadFromTheirFileAgain)
{
    TempFolder folder;
    WriteBytes(folder.Path("A.assets"), SampleFile({1, 2, 3}));
    PathNamePersistentManager manager;
    const core::string a = S(folder.Path("A.assets"));
    const InstanceID id = manager.InstanceIDForPathObject(a, 2);
    EXPECT_TRUE(manager.CanLoadObject(id));

    // With true the manager drops the id and also records local identifier 2 as destroyed for this
    // file.
    manager.DetachObjectFromFile(id, true);
    FileObjectKey key;
    EXPECT_FALSE(manager.LookupFileObjectKey(id, key));
    // The key can still be mapped and gets a fresh id, but the destroyed mark belongs to the
    // file's object and not to the id, so the new id leads nowhere.
    const InstanceID again = manager.InstanceIDForPathObject(a, 2);
    EXPECT_NE(again, id);
    EXPECT_EQ(manager.StoredClassIDOfInstance(again), -1);
    EXPECT_FALSE(manager.CanLoadObject(again));

    dynamic_array<int64_t> ids;
    dynamic_array<ClassID> classes;
    // The listing leaves out destroyed objects, though their data is still in the file.
    manager.ListObjectsInFileWithClass(a, ids, classes);
    EXPECT_EQ(std::vector<int64_t>(ids.begin(), ids.end()), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(std::vector<ClassID>(classes.begin(), classes.end()),
              (std::vector<ClassID>{StoredSample::kClassID, StoredSample::kClassID}));

    // Detached without the destroyed mark: the object can be read again under a new id.
    const InstanceID one = manager.InstanceIDForPathObject(a, 1);
    manager.DetachObjectFromFile(one, false);
    EXPECT_TRUE(manager.CanLoadObject(manager.InstanceIDForPathObject(a, 1)));
}

TEST(PersistentManager, DetachingALiveObjectClearsItsPersistentFlag)
{
    PathNamePersistentManager manager;
    const InstanceID persistentID = manager.InstanceIDForPathObject(S("x"), 1);
    const InstanceID runtimeID = manager.InstanceIDForPathObject(S("x"), 2);
    LiveObject persistent(persistentID, true);
    LiveObject runtime(runtimeID, false);

    // Mapped but not alive: not collected.
    manager.InstanceIDForPathObject(S("x"), 3);
    std::set<InstanceID> loaded;
    // An object is collected when its id belongs to the file and is in the live map, whether it is
    // persistent or not.
    manager.CollectLoadedObjectsOfFile(S("X"), loaded);
    EXPECT_EQ(loaded, (std::set<InstanceID>{persistentID, runtimeID}));

    manager.DetachObjectFromFile(persistentID, false);
    EXPECT_FALSE(persistent.Get().IsPersistent());
    // A live object that is not persistent is left alone.
    manager.DetachObjectFromFile(runtimeID, true);
    FileObjectKey key;
    EXPECT_FALSE(manager.LookupFileObjectKey(persistentID, key));
    EXPECT_TRUE(manager.LookupFileObjectKey(runtimeID, key));

    // Unlike detaching, this drops the ids of objects that are live but not persistent. The result
    // tells whether the path was registered.
    EXPECT_TRUE(manager.ForgetFileObjects(S("x")));
    EXPECT_FALSE(manager.LookupFileObjectKey(runtimeID, key));
    EXPECT_FALSE(manager.ForgetFileObjects(S("never registered")));
}

TEST(PersistentManager, ClosingUnusedFilesKeepsExternalStreamsAndDestroyedLists)
{
    TempFolder folder;
    WriteBytes(folder.Path("A.assets"), SampleFile({1, 2}));
    WriteBytes(folder.Path("B.assets"), SampleFile({1}));
    WriteBytes(folder.Path("C.assets"), SampleFile({1}));
    PathNamePersistentManager manager;
    const core::string a = S(folder.Path("A.assets"));
    const core::string b = S(folder.Path("B.assets"));
    // Marking an object destroyed opens A, because the list of destroyed objects is kept with the
    // open file.
    manager.DetachObjectFromFile(manager.InstanceIDForPathObject(a, 2), true);
    ASSERT_NE(manager.GetAssetDataFile(b), nullptr);
    ASSERT_TRUE(manager.OpenFileUnderName(S("archive:/cab/c"), S(folder.Path("C.assets")), 0));
    EXPECT_TRUE(manager.IsOpenedUnderName(S("archive:/cab/c")));

    LogCapture log;
    manager.CloseUnusedFiles();
    // Three files are open. A stays for its destroyed list and C because it was opened under a
    // name, so only B is closed and two remain.
    EXPECT_EQ(log.Text(), "Unloading 1 Unused Serialized files (Serialized files now loaded: 2)\n");
    EXPECT_TRUE(manager.IsFileOpen(a));
    EXPECT_FALSE(manager.IsFileOpen(b));
    EXPECT_TRUE(manager.IsFileOpen(S("Archive:/CAB/C")));
    // Reopened on demand.
    EXPECT_EQ(manager.StoredClassIDAtPath(b, 1), StoredSample::kClassID);

    manager.CloseFile(S("archive:/cab/c"), true);
    EXPECT_FALSE(manager.IsOpenedUnderName(S("archive:/cab/c")));
    EXPECT_FALSE(manager.IsFileOpen(S("archive:/cab/c")));
    // Closed while keeping the destroyed list: the destroyed object stays unreadable after reopening.
    manager.CloseFile(a, false);
    EXPECT_FALSE(manager.IsFileOpen(a));
    EXPECT_EQ(manager.StoredClassIDAtPath(a, 2), -1);
    EXPECT_EQ(manager.StoredClassIDAtPath(a, 1), StoredSample::kClassID);
}

TEST(PersistentManager, OpeningUnderANameThatIsOpenChangesNothing)
{
    TempFolder folder;
    WriteBytes(folder.Path("C.assets"), SampleFile({4}));
    WriteBytes(folder.Path("D.assets"), SampleFile({5}));
    PathNamePersistentManager manager;
    // A failed open must leave the name free, or the same name could not be opened two steps
    // later.
    EXPECT_FALSE(manager.OpenFileUnderName(S("archive:/x/c"), S(folder.Path("missing")), 0));
    EXPECT_FALSE(manager.IsOpenedUnderName(S("archive:/x/c")));
    ASSERT_TRUE(manager.OpenFileUnderName(S("archive:/x/c"), S(folder.Path("C.assets")), 0));

    LogCapture log;
    EXPECT_FALSE(manager.OpenFileUnderName(S("archive:/x/C"), S(folder.Path("D.assets")), 0));
    EXPECT_NE(log.Text().find("Tryng to load a stream which is already loaded."), std::string::npos);
    // Identifier 4 is only in C and 5 only in D, so these two checks show which file is behind the
    // name.
    EXPECT_EQ(manager.StoredClassIDAtPath(S("archive:/x/c"), 4), StoredSample::kClassID);
    EXPECT_EQ(manager.StoredClassIDAtPath(S("archive:/x/c"), 5), -1);
}

// --- The singleton and the object system's interfaces ---

TEST(PersistentManager, SingletonServesTheObjectSystemsInterfaces)
{
    TempFolder folder;
    WriteBytes(folder.Path("A.assets"), SampleFile({1}, {"b.assets"}));
    // Creation installs one object behind three interfaces, so an id obtained through one of them
    // is valid in the others.
    CreatePersistentManager();
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(GetPersistentObjectStore(), &manager);
    EXPECT_EQ(GetGlobalManagerStore(), &manager);
    EXPECT_EQ(GetFileKeyRemapper(), &manager);

    const core::string a = S(folder.Path("A.assets"));
    const InstanceID id = GetGlobalManagerStore()->GetInstanceIDFromPathAndLocalID(a.c_str(), 1);
    EXPECT_EQ(id, manager.InstanceIDForPathObject(a, 1));
    EXPECT_EQ(GetPersistentObjectStore()->GetStoredObjectClassID(id), StoredSample::kClassID);
    EXPECT_TRUE(IsObjectAvailable(id));

    // The reading index is state of the manager itself, so the lock is held from setting it until
    // it is cleared.
    manager.LockManager();
    manager.SetReadingFileIndex(manager.RegisterFilePath(a, false));
    // File id 1 is b.assets, which does not exist. The reference still gets an id, the same one
    // its path gives.
    const InstanceID inB = GetFileKeyRemapper()->FileKeyToInstanceID(1, 6);
    manager.SetReadingFileIndex(-1);
    manager.UnlockManager();
    EXPECT_EQ(inB, manager.InstanceIDForPathObject(S("B.assets"), 6));

    // Does the same as detaching with the destroyed mark, so even a new id for the object finds
    // nothing to load.
    GetPersistentObjectStore()->ForgetInstanceID(id, true);
    EXPECT_FALSE(IsObjectAvailable(manager.InstanceIDForPathObject(a, 1)));

    // Cleanup also clears the three interface pointers, and the manager reference must not be used
    // after it.
    CleanupPersistentManager();
    EXPECT_EQ(GetPersistentManagerPtr(), nullptr);
    EXPECT_EQ(GetPersistentObjectStore(), nullptr);
    EXPECT_EQ(GetGlobalManagerStore(), nullptr);
    EXPECT_EQ(GetFileKeyRemapper(), nullptr);
}
