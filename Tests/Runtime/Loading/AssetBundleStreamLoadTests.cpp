/*
 * Feeds bundle archives in chunks to stream operations and checks whether they load from memory,
 * load through the cache or are refused. A typical test makes an operation, feeds it, which also
 * queues it and waits for the preload manager, then looks up the bundle by instance ID and finally
 * drops the operation. Errors in the stream itself make feeding return false, while a refusal in
 * the later load step shows only in the operation's result and message. The file system, caching
 * root, caching manager and bundle registry are global, so loaded bundles are recorded and
 * unloaded before the rest is torn down.
 */
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Loading/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Player/UnloadResourceFile.h"
#include "Runtime/Utilities/FileUtility.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using StreamOperation = AssetBundleLoadFromStreamAsyncOperation;

// A file that can't be opened yields an empty vector, not an error, so callers that depend on the
// contents have to check for emptiness themselves.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Bundles the content builder writes (an LZ4 one, and an old one whose bundle object lacks the
// runtime-compatibility stamp), fed to stream operations in chunks as a download would, then
// loaded by the preload manager's main-thread step.
class StreamLoad : public testing::Test
{
protected:
    void SetUp() override
    {
        // The file system may already exist when the test runs. The flag makes TearDown destroy it
        // only if this fixture created it.
        if (GetFileSystemPtr() == nullptr)
        {
            CreateFileSystem();
            m_MadeFileSystem = true;
        }
        // Each archive source lists a file that another source here produces: test.bundle wraps
        // test-assets, and old.bundle wraps CAB-old.
        const std::vector<ContentSource> sources = {
            {"cab", "test-assets",
             R"({"bundle": {"name": "test", "assets": {"assets/note.txt": "Note"}},
                 "objects": [{"name": "Note", "class": "TextAsset"}]})"},
            {"archive", "test.bundle", R"({"archive": {"files": ["test-assets"], "compression": "lz4"}})"},
            {"old", "CAB-old", R"({"objects": [{"name": "Old", "class": "AssetBundle",
                                                 "fields": {"m_RuntimeCompatibility": 0}}]})"},
            {"oldarchive", "old.bundle", R"({"archive": {"files": ["CAB-old"]}})"},
        };
        BuiltContent built;
        std::string error;
        ASSERT_TRUE(BuildContent(sources, built, error)) << error;
        ASSERT_TRUE(WriteBuiltContent(built, m_Folder.PathOf(""), error)) << error;
        m_Bundle = ReadBytes(m_Folder.PathOf("test.bundle"));
        ASSERT_FALSE(m_Bundle.empty());
        // Puts the cache inside this test's temporary folder; the cached tests build their
        // expected paths from the same MirelCache folder.
        SetCachingRoot(core::string(m_Folder.PathOf("MirelCache").c_str()));
    }
    void TearDown() override
    {
        // Bundles go first, while the caching manager and the file system they may depend on still
        // exist. The list must hold live bundles only, so a test that destroys one itself has to
        // take it out.
        for (AssetBundle* bundle : m_Loaded)
        {
            UnloadResourceFile(*bundle, true);
            DestroySingleObject(bundle);
        }
        DestroyCachingManager();
        SetCachingRoot(core::string());
        if (m_MadeFileSystem)
            DestroyFileSystem();
    }

    // Fed in chunks; queued and completed after a successful Finish.
    static bool Feed(StreamOperation& operation, const std::vector<uint8_t>& bytes, size_t chunk = 1000)
    {
        // The last chunk is cut to what remains: 2500 bytes with a chunk of 1000 go in as 1000,
        // 1000 and 500. The first refused chunk ends the feeding, and the operation is then
        // neither finished nor queued.
        for (size_t offset = 0; offset < bytes.size(); offset += chunk)
            if (!operation.FeedData(bytes.data() + offset, std::min(chunk, bytes.size() - offset)))
                return false;
        if (!operation.Finish())
            return false;
        // Reached only after a successful Finish. A true return therefore means the operation has
        // been run, not that a bundle was loaded; callers read GetResult() for that.
        GetPreloadManager().QueueOperation(operation);
        GetPreloadManager().WaitForAllOperations();
        return true;
    }

    AssetBundle* LoadedBundle(StreamOperation& operation)
    {
        // The cast gives nullptr both for an ID without an object and for an object of another
        // class. Call this once per loaded bundle, since each successful call adds an entry that
        // TearDown will unload and destroy.
        auto* bundle = dynamic_cast<AssetBundle*>(FindObjectInInstanceIDMap(operation.GetAssetBundleInstanceID()));
        if (bundle != nullptr)
            m_Loaded.push_back(bundle);
        return bundle;
    }

    // The caller owns the operation and must hand it to Drop once, after the last read of its
    // result, message or cache name.
    static StreamOperation* Make(const char* name)
    {
        auto* operation = new StreamOperation(core::string(name));
        operation->SetConverterOption(true);
        return operation;
    }
    // Both of the creator's references.
    static void Drop(StreamOperation* operation)
    {
        operation->Release();
        operation->Release();
    }

    TempFolder m_Folder;
    std::vector<uint8_t> m_Bundle;
    std::vector<AssetBundle*> m_Loaded;
    bool m_MadeFileSystem = false;
};
} // namespace

TEST_F(StreamLoad, ABundleFedInChunksLoadsFromMemoryAndASecondCopyIsRefused)
{
    StreamOperation* first = Make("first");
    // The chunk size differs from the default, so the chunk borders fall elsewhere in the same
    // data.
    ASSERT_TRUE(Feed(*first, m_Bundle, 777));
    AssetBundle* bundle = LoadedBundle(*first);
    ASSERT_NE(bundle, nullptr);
    EXPECT_STREQ(bundle->m_AssetBundleName.c_str(), "test");
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("test"), bundle);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(bundle->m_DataPath.rfind("mem:/CAB-", 0), 0u) << bundle->m_DataPath;
    EXPECT_FALSE(bundle->m_IsCached);
    EXPECT_EQ(first->GetResult(), 0);

    StreamOperation* second = Make("second");
    LogCapture log;
    // Feeding succeeds because the data is intact; the duplicate is found only in the load step.
    // The operation's name differs from the first one's, so the clash must come from the files
    // inside.
    ASSERT_TRUE(Feed(*second, m_Bundle));
    EXPECT_EQ(second->GetResult(), 7);
    EXPECT_EQ(second->GetAssetBundleInstanceID(), 0);
    const std::string expected = "The AssetBundle 'second' can't be loaded because another AssetBundle with the same "
                                 "files is already loaded.";
    EXPECT_EQ(second->GetErrorMessage().c_str(), expected);
    EXPECT_NE(log.Text().find(expected), std::string::npos);
    // The first is untouched: still registered, its assets still load.
    EXPECT_EQ(GetAssetBundleManager().FindBundleByName("test"), bundle);
    const auto note = bundle->FindByPath("assets/note.txt");
    // FindByPath returns a range whose two ends are equal when nothing matches, so this has to
    // hold before note.first is dereferenced.
    ASSERT_NE(note.first, note.second);
    EXPECT_NE(DereferenceInstanceID(note.first->second.asset.GetInstanceID()), nullptr);
    Drop(first);
    Drop(second);
}

TEST_F(StreamLoad, AWrongCrcIsRefusedWithBothValuesAndTheRightOneLoads)
{
    StreamOperation* wrong = Make("crc");
    wrong->SetExpectedCRC(0x1234);
    // The mismatch makes feeding fail, so this operation never gets to the preload manager.
    EXPECT_FALSE(Feed(*wrong, m_Bundle));
    EXPECT_EQ(wrong->GetResult(), 2);
    const std::string message = wrong->GetErrorMessage().c_str();
    std::vector<std::string> fields;
    // The % captures the calculated value, which the second half of the test needs as fields[0].
    ASSERT_TRUE(MatchFields(message, "CRC Mismatch. Provided 1234, calculated % from data. Will not load AssetBundle 'crc'",
                            fields))
        << message;
    // Fed no further once failed.
    EXPECT_FALSE(wrong->FeedData(m_Bundle.data(), 1));
    Drop(wrong);

    StreamOperation* right = Make("crc");
    // The message prints both values in hexadecimal without a prefix (0x1234 appears as 1234),
    // hence base 16 here.
    right->SetExpectedCRC(uint32_t(std::stoul(fields[0], nullptr, 16)));
    ASSERT_TRUE(Feed(*right, m_Bundle));
    EXPECT_NE(LoadedBundle(*right), nullptr);
    Drop(right);
}

TEST_F(StreamLoad, TheRuntimeCompatibilityCheckRefusesAnOldBundleUnlessDisabled)
{
    const std::vector<uint8_t> old = ReadBytes(m_Folder.PathOf("old.bundle"));
    StreamOperation* checked = Make("old");
    {
        // The capture lives only in this block, so it covers the checked load and not the one with
        // the check disabled.
        LogCapture log;
        // The compatibility stamp is judged in the load step, so feeding an old bundle still
        // succeeds and only the result tells of the refusal.
        ASSERT_TRUE(Feed(*checked, old));
        EXPECT_EQ(checked->GetResult(), 6);
        EXPECT_NE(log.Text().find("is not compatible with this newer version"), std::string::npos);
    }
    EXPECT_EQ(checked->GetAssetBundleInstanceID(), 0);
    Drop(checked);

    StreamOperation* unchecked = Make("old");
    unchecked->DisableCompatibilityChecks();
    ASSERT_TRUE(Feed(*unchecked, old));
    AssetBundle* bundle = LoadedBundle(*unchecked);
    ASSERT_NE(bundle, nullptr);
    // The stamp stays 0 after loading: disabling the check lets the old value through without
    // rewriting it.
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 0u);
    Drop(unchecked);
}

// Archives written by hand: one whose directory has no serialized file, one whose first entry
// would name a folder above the memory root.
TEST_F(StreamLoad, ArchivesWithoutSerializedFilesOrWithAClimbingFirstNameAreRefused)
{
    // The finishes field is the expected return of Feed. Both rows end in result 4, but the first
    // is turned away while feeding and the second only once it has been queued.
    struct Case { const char* node; uint32_t flags; int32_t result; bool finishes; };
    const Case cases[] = {
        {"data.resS", 0, 4, false},
        {"CAB-x/..", 4, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.node);
        const std::string path = m_Folder.PathOf("hand.bundle");
        ArchiveStorageWriter writer;
        const std::vector<uint8_t> payload(300, 7);
        ASSERT_TRUE(writer.Create(core::string(path.c_str()), false, false));
        ASSERT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 0x20000));
        ASSERT_TRUE(writer.AddData(payload.data(), payload.size()));
        // The node spans the whole payload, from offset 0 for 300 bytes, so the directory itself
        // is consistent with the data and the refusal comes from the entry's flags or name.
        ASSERT_TRUE(writer.AddNode(core::string(c.node), c.flags, 0, payload.size()));
        // The writer is still in scope when the file is read back below, so the archive has to be
        // completed here and not left to the destructor.
        ASSERT_TRUE(writer.Finalize(nullptr));

        StreamOperation* operation = Make("hand");
        LogCapture log;
        EXPECT_EQ(Feed(*operation, ReadBytes(path)), c.finishes);
        if (c.finishes)
        {
            // The memory folder takes the entry's last component only, and never "..".
            EXPECT_EQ(std::string(operation->GetPath().c_str(), 0, 21), "mem:/MirelAssetBundle");
        }
        EXPECT_EQ(operation->GetResult(), c.result);
        EXPECT_EQ(operation->GetAssetBundleInstanceID(), 0);
        Drop(operation);
    }
}

TEST_F(StreamLoad, ACachedLoadLeavesItsFolderAndRecordsInTheSharedCache)
{
    const core::string name = MakeCacheName(core::string("http://h/a/test.bundle?v=1"), Hash128{});
    StreamOperation* operation = Make("http://h/a/test.bundle?v=1");
    operation->SetCacheName(name);
    // Taken before the load, so every time the cache records for this entry must be equal or
    // later.
    const int64_t before = GetCacheTimeNow();
    ASSERT_TRUE(Feed(*operation, m_Bundle));
    AssetBundle* bundle = LoadedBundle(*operation);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->m_IsCached);
    EXPECT_EQ(operation->GetCacheName(), name);

    const std::string folder = m_Folder.PathOf("MirelCache/Shared/") + name.c_str();
    EXPECT_EQ(bundle->m_DataPath, folder);
    EXPECT_TRUE(IsFileCreated(core::string((folder + "/__data").c_str())));
    // The lock file must be gone once the load is complete, while the data file next to it stays.
    EXPECT_FALSE(IsFileCreated(core::string((folder + "/__lock").c_str())));
    const std::string info = ReadText(folder + "/__info");
    std::vector<std::string> fields;
    // The # captures a number, here the time on the second line, which becomes fields[0].
    ASSERT_TRUE(MatchFields(info, "-1\n#\n1\n__data\n", fields)) << info;
    EXPECT_GE(std::stoll(fields[0]), before);

    Cache& cache = GetCachingManager().GetCurrentCache();
    // The folder counts as in use for as long as the bundle read from it is loaded.
    EXPECT_TRUE(cache.IsInUse(core::string(folder.c_str())));
    // Nothing is left in the temporary folders.
    std::set<core::string> temp;
    GetFolderContents(m_Folder.PathOf("MirelCache/Temp").c_str(), 0, temp);
    EXPECT_TRUE(temp.empty());

    // Unloading lets the folder be evicted again.
    UnloadResourceFile(*bundle, true);
    DestroySingleObject(bundle);
    // The bundle has just been destroyed by hand. Left in the list, it would be unloaded and
    // destroyed a second time in TearDown.
    m_Loaded.clear();
    EXPECT_FALSE(cache.IsInUse(core::string(folder.c_str())));

    // The next start counts the entry and writes the cache's own record.
    DestroyCachingManager();
    // Asking again after the destruction creates a new manager, which has to find the entry from
    // what is on disk. The earlier cache reference belongs to the old manager and must not be used
    // from here on.
    Cache& next = GetCachingManager().GetCurrentCache();
    // The entries and the used size are complete only once indexing has ended.
    next.WaitForIndex();
    ASSERT_EQ(next.GetEntries().size(), 1u);
    EXPECT_EQ(next.GetEntries().begin()->path, folder.c_str());
    EXPECT_EQ(next.GetUsedBytes(), GetFolderSize(core::string(folder.c_str())));
    const std::string record = ReadText(m_Folder.PathOf("MirelCache/Shared/__info"));
    fields.clear();
    ASSERT_TRUE(MatchFields(record, "#\n1\n#\n", fields)) << record;
    // This pattern has two captures, so fields[1] is the record's last line, the time, and not its
    // first.
    EXPECT_GE(std::stoll(fields[1]), before);
    Drop(operation);
}

// A second download into the folder of a bundle that is still loaded from the cache must not
// replace or delete that folder: it warns, goes to memory and is refused there as a duplicate.
TEST_F(StreamLoad, ASecondCachedLoadLeavesTheLoadedBundlesFolderAlone)
{
    // Both operations get the same cache name and therefore aim at the same folder.
    const core::string name = MakeCacheName(core::string("http://h/a/test.bundle"), Hash128{});
    StreamOperation* first = Make("http://h/a/test.bundle");
    first->SetCacheName(name);
    ASSERT_TRUE(Feed(*first, m_Bundle));
    AssetBundle* bundle = LoadedBundle(*first);
    ASSERT_NE(bundle, nullptr);
    const std::string folder = m_Folder.PathOf("MirelCache/Shared/") + name.c_str();
    const std::vector<uint8_t> data = ReadBytes(folder + "/__data");
    // ReadBytes also returns an empty vector for a missing file. Without this check, the
    // comparison at the end could pass with two failed reads.
    ASSERT_FALSE(data.empty());

    StreamOperation* second = Make("http://h/a/test.bundle");
    second->SetCacheName(name);
    LogCapture log;
    ASSERT_TRUE(Feed(*second, m_Bundle));
    EXPECT_NE(log.Text().find("Couldn't remove existing cached file '" + folder + "'."), std::string::npos);
    EXPECT_EQ(second->GetResult(), 7);
    // The empty cache name shows that the operation gave up on the cache and went on from memory.
    EXPECT_TRUE(second->GetCacheName().empty());
    // Dropped before the checks below, so they also cover the cleanup that goes with releasing the
    // operation.
    Drop(second);

    EXPECT_EQ(ReadBytes(folder + "/__data"), data);
    EXPECT_EQ(bundle->m_DataPath, folder);
    EXPECT_TRUE(GetCachingManager().GetCurrentCache().IsInUse(core::string(folder.c_str())));
    Drop(first);
}

// Data committed to the cache by a load that then fails is deleted with the operation, and leaves
// the cache's accounting with it.
TEST_F(StreamLoad, AFailedLoadsCachedDataLeavesTheAccounting)
{
    // Loaded without a cache name, this copy exists only to make the cached one fail as a
    // duplicate, after its data has been written.
    StreamOperation* first = Make("memory");
    ASSERT_TRUE(Feed(*first, m_Bundle));
    ASSERT_NE(LoadedBundle(*first), nullptr);

    const core::string name = MakeCacheName(core::string("http://h/b/test.bundle"), Hash128{});
    Cache& cache = GetCachingManager().GetCurrentCache();
    // Indexing must be finished first, so that the counts below reflect the second operation
    // alone.
    cache.WaitForIndex();
    StreamOperation* second = Make("http://h/b/test.bundle");
    second->SetCacheName(name);
    LogCapture log;
    ASSERT_TRUE(Feed(*second, m_Bundle));
    EXPECT_EQ(second->GetResult(), 7);
    const std::string folder = m_Folder.PathOf("MirelCache/Shared/") + name.c_str();
    // The refusal by itself deletes nothing: the folder and its entry last until the operation is
    // dropped.
    EXPECT_TRUE(IsDirectoryCreated(core::string(folder.c_str())));
    EXPECT_EQ(cache.GetEntries().size(), 1u);
    Drop(second);

    EXPECT_FALSE(IsDirectoryCreated(core::string(folder.c_str())));
    EXPECT_FALSE(cache.IsInUse(core::string(folder.c_str())));
    EXPECT_TRUE(cache.GetEntries().empty());
    // Removing the folder alone isn't enough; its size must be taken off as well, or the cache
    // would seem fuller than it is.
    EXPECT_EQ(cache.GetUsedBytes(), 0u);
    Drop(first);
}

TEST_F(StreamLoad, ACacheWithoutRoomWarnsAndTheBundleLoadsFromMemory)
{
    // A limit of 16 is too small for the bundle, so committing it to the cache has to fail.
    GetCachingManager().SetCurrentCache(core::string("Shared"), 16);
    StreamOperation* operation = Make("full");
    operation->SetCacheName(MakeCacheName(core::string("http://h/full.bundle"), Hash128{}));
    LogCapture log;
    ASSERT_TRUE(Feed(*operation, m_Bundle));
    EXPECT_NE(log.Text().find("Not enough space in cache to write file."), std::string::npos);
    bool warned = false;
    // The text and the level must match in the same print; the search above would also accept the
    // message at another level.
    for (const LogCapture::Print& print : log.Prints())
        warned |= print.text.find("Not enough space") != std::string::npos && print.level == GetPrintLevelForMode(kLogScriptingWarning);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(operation->GetCacheName().empty());
    AssetBundle* bundle = LoadedBundle(*operation);
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(bundle->m_IsCached);
    EXPECT_EQ(bundle->m_DataPath.rfind("mem:/", 0), 0u);
    Drop(operation);
}

TEST_F(StreamLoad, AStreamThatNeverFinishesOrIsCutShortLoadsNothing)
{
    StreamOperation* unfinished = Make("cut");
    unfinished->SetConverterOption(false);
    // Before any data arrives the total size is unknown, so it is reported as 0, and progress must
    // still be 0.
    EXPECT_EQ(unfinished->GetProgress(), 0.0f);
    EXPECT_EQ(unfinished->GetArchiveSize(), 0u);
    ASSERT_TRUE(unfinished->FeedData(m_Bundle.data(), m_Bundle.size() / 2));
    // Half the data already gives the full size, so the figure comes from the archive's own header
    // and not from the bytes received.
    EXPECT_EQ(unfinished->GetArchiveSize(), m_Bundle.size());
    EXPECT_LT(unfinished->GetProgress(), 1.0f);
    // Finish is called directly, as Feed would supply the whole bundle. It fails on the missing
    // half, and the operation is never queued.
    EXPECT_FALSE(unfinished->Finish());
    EXPECT_EQ(unfinished->GetResult(), 9);
    EXPECT_EQ(unfinished->GetErrorMessage(), "Failed to decompress data for the AssetBundle 'cut'.");
    Drop(unfinished);

    StreamOperation* never = Make("never");
    // Queued with no data and no Finish, the operation must still let the wait return. Its result
    // stays 0, the same as after a good load, so only the instance ID of 0 shows that nothing was
    // loaded.
    GetPreloadManager().QueueOperation(*never);
    GetPreloadManager().WaitForAllOperations();
    EXPECT_EQ(never->GetResult(), 0);
    EXPECT_EQ(never->GetAssetBundleInstanceID(), 0);
    Drop(never);
}
