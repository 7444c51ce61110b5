/*
 * Runs the on-disk cache of downloaded bundles against real folders: the text records beside the
 * entries, the naming of entries, the cleanup at start, eviction, and space accounting. The
 * fixture points the process-wide caching root at a fresh folder, and tests lay out entries there
 * before the first GetCachingManager() call, because indexing starts from what is on disk.
 * WaitForIndex() then has to return before entries or sizes are checked. Since the root and the
 * manager are global, the fixture destroys the manager on both sides of a test.
 */
#include "Runtime/AssetBundles/CacheInfoRecords.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Utilities/FileUtility.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// In seconds, the unit of the last-use times written into the records.
constexpr int64_t kDay = 24 * 60 * 60;

// A cache root of its own under a fresh folder; every test starts the manager itself, as a run
// of the player would.
class CacheFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is global, so a running one has to go before the root changes; the next
        // GetCachingManager() call then starts on this test's folder.
        DestroyCachingManager();
        m_Root = m_Folder.PathOf("MirelCache");
        SetCachingRoot(core::string(m_Root.c_str()));
        CreateFolderRecursive(core::string((m_Root + "/Shared").c_str()));
        CreateFolderRecursive(core::string((m_Root + "/Temp").c_str()));
    }
    void TearDown() override
    {
        // The manager goes while its root is still set and the test's locks are still held.
        // Closing the descriptors afterwards is what releases the locks.
        DestroyCachingManager();
        SetCachingRoot(core::string());
        for (int descriptor : m_Locks)
            close(descriptor);
    }

    // An entry folder with a data file of `size` bytes and, unless lastUse is null, its record.
    std::string MakeEntry(const std::string& relative, const int64_t* lastUse, size_t size = 100)
    {
        // The relative path picks the role of the folder: "Shared/..." is a finished entry,
        // "Temp/..." one that is still being written.
        const std::string folder = m_Root + "/" + relative;
        CreateFolderRecursive(core::string(folder.c_str()));
        // The content is arbitrary; the tests depend on the size alone.
        const std::vector<unsigned char> data(size, 1);
        WriteBytesToFile(data.data(), data.size(), (folder + "/__data").c_str());
        if (lastUse != nullptr)
        {
            // The write reports 0 when it fails. The item is named relative to its folder here.
            EXPECT_NE(WriteCacheFolderInfo(core::string(folder.c_str()), {core::string("__data")}, *lastUse), 0u);
        }
        return folder;
    }
    // Holds an exclusive lock on the file, as a writer in another process would.
    void HoldLock(const std::string& path)
    {
        // O_CREAT lets a test lock a file that does not exist yet, such as Temp/writing/__lock. A
        // flock lock belongs to the open file description, so another open of the same file
        // conflicts with it even inside this process.
        const int descriptor = open(path.c_str(), O_RDWR | O_CREAT, 0644);
        ASSERT_GE(descriptor, 0);
        // LOCK_NB makes a lock that is already taken fail the test instead of hanging it.
        ASSERT_EQ(flock(descriptor, LOCK_EX | LOCK_NB), 0);
        m_Locks.push_back(descriptor);
    }

    TempFolder m_Folder;
    std::string m_Root;
    // Open descriptors, owned until TearDown; a lock lasts as long as its descriptor stays open.
    std::vector<int> m_Locks;
};
} // namespace

// The lines of an entry record are -1, the last use, the item count and then the items. The last
// use is reported even for a refused record once the first line is right: "-1\n100\n" is refused
// but yields 100, while a first line of 1 leaves it at 0.
TEST(CacheRecords, EntryRecordsAreTrustedOnlyAsFarAsTheirLines)
{
    // With withItems false the parser gets a null list and does not look for item lines, so
    // "-1\n100\n1\n" is valid without a list and refused with one.
    struct Case { const char* text; bool withItems; bool valid; int64_t lastUse; std::vector<std::string> items; };
    const Case cases[] = {
        {"-1\n100\n1\n__data\n", true, true, 100, {"__data"}},
        // Empty lines are skipped.
        {"-1\n\n100\n\n1\n__data", true, true, 100, {"__data"}},
        // More item lines than the count: the extra ones are ignored.
        {"-1\n100\n1\na\nb\n", true, true, 100, {"a"}},
        // A count beyond the lines present is refused, never used as a size.
        {"-1\n100\n2147483647\na\n", true, false, 100, {}},
        {"-1\n100\n3\na\nb\n", true, false, 100, {}},
        {"-1\n100\n0\nx\n", true, true, 100, {}},
        {"-1\n100\n1\n", true, false, 100, {}},
        {"-1\n100\n1\n", false, true, 100, {}},
        {"-1\n100\n", false, false, 100, {}},
        {"1\n100\n1\n__data\n", true, false, 0, {}},
        {"", false, false, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int64_t lastUse = 0;
        std::vector<core::string> items;
        EXPECT_EQ(ParseCacheFolderInfo(core::string(c.text), lastUse, c.withItems ? &items : nullptr), c.valid);
        EXPECT_EQ(lastUse, c.lastUse);
        // After a refusal the content of the list is left open, so it is compared for valid
        // records alone.
        if (c.valid)
        {
            std::vector<std::string> got;
            for (const core::string& item : items)
                got.push_back(item.c_str());
            EXPECT_EQ(got, c.items);
        }
    }
    EXPECT_EQ(FormatCacheFolderInfo({core::string("__data")}, 1234), "-1\n1234\n1\n__data\n");

    // The cache-wide record may be the expiration alone, which gives an oldest use of 0. Once a
    // second line is present it has to be 1 and a third has to follow, so "77\n1\n" is refused,
    // though 77 has already been stored.
    struct InfoCase { const char* text; bool valid; uint64_t expiration; uint64_t oldest; };
    const InfoCase infos[] = {
        {"2000000000\n1\n1500\n", true, 2000000000, 1500},
        {"77\n", true, 77, 0},
        {"77\n0\n1500\n", false, 77, 0},
        {"77\n1\n", false, 77, 0},
        {"", false, 0, 0},
    };
    for (const InfoCase& c : infos)
    {
        SCOPED_TRACE(c.text);
        uint64_t expiration = 0;
        uint64_t oldest = 0;
        EXPECT_EQ(ParseCacheInfo(core::string(c.text), expiration, oldest), c.valid);
        EXPECT_EQ(expiration, c.expiration);
        EXPECT_EQ(oldest, c.oldest);
    }
    EXPECT_EQ(FormatCacheInfo(2000000000, 0), "2000000000\n1\n0\n");
}

TEST(CacheName, IsTheSha1OfTheFileNameAndTheHashDigits)
{
    const core::string url("http://h/a/x.bundle?v=3");
    EXPECT_EQ(MakeCacheName(url, Hash128{}), "d1e5703a1c8e983d5c7e2b5e63a4e52bb40ba20e");
    Hash128 hash;
    // The sixteen bytes all differ, so a change in the order of bytes or digits would change the
    // name.
    hash.u64[0] = 0x0706050403020100ull;
    hash.u64[1] = 0x0F0E0D0C0B0A0908ull;
    EXPECT_EQ(MakeCacheName(url, hash), "d7ac1621eb3da331861c8da047a62cc24325180c");
    // Equal to the first name: scheme, host, path and query do not count, so a file fetched from
    // another address shares the entry.
    EXPECT_EQ(MakeCacheName(core::string("x.bundle"), Hash128{}), "d1e5703a1c8e983d5c7e2b5e63a4e52bb40ba20e");
    // A url ending in '/' names nothing, and still gets a full 40-digit name.
    EXPECT_EQ(MakeCacheName(core::string("http://h/a/"), Hash128{}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(CacheFolders, AtStartExpiredEntriesAndAbandonedTempFoldersGoAndUnreadableEntriesComeFirst)
{
    // Read before the manager starts, so that the expiration the manager computes later cannot be
    // below now + kExpirationPeriod.
    const int64_t now = GetCacheTimeNow();
    const int64_t old = now - 151 * kDay;
    const int64_t recent = now - kDay;
    const std::string expired = MakeEntry("Shared/expired", &old);
    // Without a record the last use counts as 0. That is not taken as expired: the entry stays and
    // becomes the first candidate for eviction.
    const std::string unreadable = MakeEntry("Shared/unreadable", nullptr, 50);
    // The "@7" suffix is where the entry's version comes from.
    const std::string fresh = MakeEntry("Shared/fresh@7", &recent, 70);
    const std::string abandoned = MakeEntry("Temp/abandoned", nullptr);
    const std::string writing = MakeEntry("Temp/writing", nullptr);
    // The held lock is the one difference between the two Temp folders, and it is what keeps this
    // one from being removed.
    HoldLock(writing + "/__lock");

    Cache& cache = GetCachingManager().GetCurrentCache();
    // The index is built on another thread; the checks below would race with it otherwise.
    cache.WaitForIndex();
    EXPECT_FALSE(IsDirectoryCreated(core::string(expired.c_str())));
    EXPECT_TRUE(IsDirectoryCreated(core::string(unreadable.c_str())));
    EXPECT_FALSE(IsDirectoryCreated(core::string(abandoned.c_str())));
    EXPECT_TRUE(IsDirectoryCreated(core::string(writing.c_str())));

    const auto entries = cache.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.begin()->path, unreadable.c_str());
    EXPECT_EQ(entries.begin()->lastUse, 0);
    EXPECT_EQ(std::next(entries.begin())->lastUse, recent);
    EXPECT_EQ(std::next(entries.begin())->version, 7);
    // The size of a whole folder counts, its record included, and not just the data file.
    EXPECT_EQ(cache.GetUsedBytes(), GetFolderSize(core::string(unreadable.c_str())) +
                                        GetFolderSize(core::string(fresh.c_str())));
    std::vector<std::string> fields;
    const std::string info = ReadText(m_Root + "/Shared/__info");
    ASSERT_TRUE(MatchFields(info, "#\n1\n0\n", fields)) << info;
    EXPECT_GE(std::stoll(fields[0]), now + Cache::kExpirationPeriod);
}

TEST_F(CacheFolders, EvictionSkipsFoldersInUseOrHoldingALockedFile)
{
    const int64_t now = GetCacheTimeNow();
    const int64_t times[] = {now - 300, now - 200, now - 100};
    const std::string inUse = MakeEntry("Shared/a", &times[0], 300);
    const std::string locked = MakeEntry("Shared/b", &times[1], 300);
    const std::string free = MakeEntry("Shared/c", &times[2], 300);
    GetCachingManager().SetCurrentCache(core::string("Shared"), 1000);
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    // Two different protections: the first folder is marked inside this process, the second has a
    // lock on its data file.
    cache.MarkInUse(core::string(inUse.c_str()));
    HoldLock(locked + "/__data");

    // The three data files alone take 900 of the 1000 bytes, and 900 more would need usage at 100
    // or less. Just the third folder can go, which leaves over 600, so the call fails, yet that
    // folder has been deleted.
    EXPECT_FALSE(cache.EnsureSpace(900));
    EXPECT_TRUE(IsDirectoryCreated(core::string(inUse.c_str())));
    EXPECT_TRUE(IsDirectoryCreated(core::string(locked.c_str())));
    EXPECT_FALSE(IsDirectoryCreated(core::string(free.c_str())));
    EXPECT_EQ(cache.GetEntries().size(), 2u);

    // Once released, the least recently used goes first and eviction stops when there is room.
    cache.ReleaseInUse(core::string(inUse.c_str()));
    // Two folders of a little over 300 bytes remain. Dropping the older one leaves room for 500
    // within 1000, so the locked one need not be tried.
    EXPECT_TRUE(cache.EnsureSpace(500));
    EXPECT_FALSE(IsDirectoryCreated(core::string(inUse.c_str())));
    EXPECT_TRUE(IsDirectoryCreated(core::string(locked.c_str())));
    EXPECT_TRUE(cache.FreeSpaceFor(500));
    // More than the limit itself, so no eviction could make room for it.
    EXPECT_FALSE(cache.FreeSpaceFor(1001));
    EXPECT_TRUE(IsDirectoryCreated(core::string(locked.c_str())));
}

TEST_F(CacheFolders, TheDefaultLimitLeavesTheFreeDiskSpaceAndTouchReordersEntries)
{
    // A file system is made here when there is none, and just that one is destroyed at the end, so
    // one set up elsewhere survives.
    const bool made = GetFileSystemPtr() == nullptr;
    if (made)
        CreateFileSystem();
    const int64_t now = GetCacheTimeNow();
    const int64_t first = now - 20;
    const int64_t second = now - 10;
    const std::string a = MakeEntry("Shared/a", &first);
    MakeEntry("Shared/b", &second);
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();

    struct statvfs info {};
    ASSERT_EQ(statvfs(m_Root.c_str(), &info), 0);
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize.
    const double disk = double(info.f_bavail) * double(info.f_frsize);
    // Other processes may write to the disk between the two readings, hence the 64 MiB of
    // tolerance.
    EXPECT_NEAR(double(cache.GetAvailableSpace()), disk, 64.0 * 1024 * 1024);

    // The entry was 10 seconds older than its neighbour; with the new time it moves to the end,
    // the last place eviction would reach.
    cache.Touch(core::string(a.c_str()), now);
    EXPECT_EQ(std::prev(cache.GetEntries().end())->path, a.c_str());
    if (made)
        DestroyFileSystem();
}

TEST_F(CacheFolders, AMoveOntoAnExistingFolderIsRefused)
{
    const std::string source = MakeEntry("Temp/x", nullptr);
    const std::string destination = MakeEntry("Shared/x", nullptr);
    LogCapture log;
    EXPECT_FALSE(MoveCacheFolder(core::string(source.c_str()), core::string(destination.c_str())));
    EXPECT_NE(log.Text().find("Unable to move cache folder '" + source + "' to '" + destination +
                              "': destination exists"),
              std::string::npos);
    const core::string moved((m_Root + "/Shared/y").c_str());
    // Moving the same source again also shows that the refused move left it in place.
    EXPECT_TRUE(MoveCacheFolder(core::string(source.c_str()), moved));
    EXPECT_TRUE(IsFileCreated(core::string((m_Root + "/Shared/y/__data").c_str())));
}

// The space query reads the counters while other threads register folders (the index thread, a
// download finishing); the TSAN build checks that the reads need no lock.
TEST_F(CacheFolders, SpaceQueriesRunWhileFoldersAreRegistered)
{
    GetCachingManager().SetCurrentCache(core::string("Shared"), 1u << 30);
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    std::atomic<bool> done{false};
    std::thread registering([&] {
        // The folders do not exist; the size passed in is taken as given, so 200 times 1000 makes
        // 200000 used bytes.
        for (int i = 0; i < 200; ++i)
            cache.RegisterFolder(core::string((m_Root + "/Shared/missing" + std::to_string(i)).c_str()), 1000);
        done.store(true);
    });
    // Starts at the maximum, so the last check still holds if the thread finishes before the first
    // reading.
    uint64_t lowest = ~uint64_t(0);
    while (!done.load())
        lowest = std::min(lowest, cache.GetAvailableSpace());
    registering.join();
    EXPECT_EQ(cache.GetUsedBytes(), 200000u);
    EXPECT_LE(cache.GetAvailableSpace(), (uint64_t(1) << 30) - 200000u);
    // Registering folders uses space up, so no reading taken on the way may be below the final
    // one.
    EXPECT_GE(lowest, cache.GetAvailableSpace());
}
