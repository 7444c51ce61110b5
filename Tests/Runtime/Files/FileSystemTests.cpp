/*
 * Checks how paths are routed to handlers, and what the file operations built on that routing do.
 * The first tests use a FileSystem of their own; those on FileSystemFixture create the
 * process-wide instance, because a FileEntry binds to a handler there as it is constructed. A
 * handler must therefore be registered before the entries meant for it are built, and removed
 * before it goes out of scope. StoreHandler supplies a second, in-memory file system with faults
 * to arm, which lets copies and moves cross handlers and fail on demand.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/AssetCatalogFileSystemHandler.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include "Tests/Runtime/Files/FakeFileSystemHandler.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(FileSystem, StartsWithTheLocalHandlerAsDefaultForEveryPath)
{
    FileSystem fileSystem;
    ASSERT_NE(fileSystem.GetLocalHandler(), nullptr);
    EXPECT_EQ(fileSystem.GetDefaultHandler(), fileSystem.GetLocalHandler());
    EXPECT_STREQ(fileSystem.GetDefaultHandler()->GetName(), "Local");
    for (const char* path : {"/data/level0", "relative", "res:a", "mem:/x", ""})
        EXPECT_EQ(fileSystem.FindHandler(FileEntry(path)), fileSystem.GetDefaultHandler()) << path;
}

TEST(FileSystem, AssetCatalogClaimsItsPrefixAndLocalPathsStayWithTheDefault)
{
    FileSystem fileSystem;
    AssetCatalogFileSystemHandler catalog("res:", "/tmp");
    fileSystem.AddHandler(&catalog);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("res:/level/data")), &catalog);
    // The prefix alone decides, so the slash after it is optional.
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("res:level/data")), &catalog);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("/data/level0")), fileSystem.GetDefaultHandler());
    fileSystem.RemoveHandler(&catalog);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("res:/level/data")), fileSystem.GetDefaultHandler());
}

TEST(FileSystem, AsksRegisteredHandlersFromTheLastRegistered)
{
    FileSystem fileSystem;
    FakeFileSystemHandler early("Early");
    FakeFileSystemHandler late("Late");
    early.claimPrefix = "bundle:";
    late.claimPrefix = "bundle:";
    fileSystem.AddHandler(&early);
    // A null handler must be ignored. If it were stored between the other two, the lookup made
    // after late is removed would reach it before early.
    fileSystem.AddHandler(nullptr);
    fileSystem.AddHandler(&late);

    EXPECT_EQ(fileSystem.FindHandler(FileEntry("bundle:x")), &late);
    // The later handler answered, so the earlier one was never asked.
    EXPECT_TRUE(early.calls.empty());
    fileSystem.RemoveHandler(&late);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("bundle:x")), &early);
}

TEST(FileSystem, UnregisterRemovesEveryOccurrenceAndKeepsTheOrderOfTheOthers)
{
    FileSystem fileSystem;
    FakeFileSystemHandler a("A");
    FakeFileSystemHandler b("B");
    FakeFileSystemHandler c("C");
    a.claimPrefix = "p:";
    b.claimPrefix = "p:";
    c.claimPrefix = "p:";
    // The order of registration is A, B, B, C, B. With every B gone A, C remain, so the lookup
    // finds C first and then, once C is removed, A.
    for (FileSystemHandler* h : {static_cast<FileSystemHandler*>(&a), static_cast<FileSystemHandler*>(&b),
                                 static_cast<FileSystemHandler*>(&b), static_cast<FileSystemHandler*>(&c),
                                 static_cast<FileSystemHandler*>(&b)})
        fileSystem.AddHandler(h);

    fileSystem.RemoveHandler(&b);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("p:x")), &c);
    fileSystem.RemoveHandler(&c);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("p:x")), &a);
    // No lookup ran while b was registered, so an entry in its log would mean that a stale
    // occurrence was still being asked.
    EXPECT_TRUE(b.calls.empty());
}

TEST(FileSystem, MemoryFileSystemIsRegisteredOnceOnFirstAcquire)
{
    FileSystem fileSystem;
    FileEntry memoryPath("mem:/bundle/data");
    EXPECT_EQ(fileSystem.FindHandler(memoryPath), fileSystem.GetDefaultHandler());

    MemoryFileSystem* memory = fileSystem.AcquireMemoryFileSystem();
    ASSERT_NE(memory, nullptr);
    EXPECT_STREQ(memory->GetName(), "Memory");
    // A second acquire returns the same object and must not register it again; a second
    // registration would survive the single removal below.
    EXPECT_EQ(fileSystem.AcquireMemoryFileSystem(), memory);
    EXPECT_EQ(fileSystem.FindHandler(memoryPath), memory);

    // Registered once: one unregistration removes it.
    fileSystem.RemoveHandler(memory);
    EXPECT_EQ(fileSystem.FindHandler(memoryPath), fileSystem.GetDefaultHandler());
}

TEST(FileSystem, ProcessWideInstanceLivesBetweenCreateAndDestroy)
{
    CreateFileSystem();
    FileSystem& fileSystem = GetFileSystem();
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("/x")), fileSystem.GetLocalHandler());
    DestroyFileSystem();
}

namespace
{
// Files held in a map under a path prefix, with a fault that a test can arm: reads fail once
// failReadsAfter bytes were served, and writes can be refused (a read-only archive).
class StoreHandler : public FileSystemHandler
{
public:
    explicit StoreHandler(std::string prefix) : m_Prefix(std::move(prefix)) {}

    // Maps the full path, prefix included, to the contents, for example "store:a" to "abc".
    std::map<std::string, std::string> files;
    std::set<std::string> directories;
    bool readOnly = false;
    bool refuseDelete = false;
    // The default is the largest 64-bit value, which no sum of position and size can exceed, so
    // reads do not fail by this rule until a test lowers it.
    uint64_t failReadsAfter = UINT64_MAX;
    // When set, Open records whether this local path exists at that moment.
    std::string probePath;
    bool probeExisted = false;

    // What entry.file points to while a file is open. It keeps the path and not a pointer to the
    // contents, so each read or write looks the data up in the map again.
    struct OpenFile
    {
        std::string path;
        uint64_t position = 0;
    };

    bool Open(FileEntry& entry, FileMode mode, uint32_t) override
    {
        // Recorded ahead of any refusal, so a failed open leaves an answer as well. A move test
        // uses this to learn whether the backup existed when the source was opened.
        if (!probePath.empty())
            probeExisted = std::filesystem::exists(probePath);
        // Reading needs an existing file, while any other mode fails only when the store is
        // read-only.
        if (mode == kFileModeRead ? files.count(entry.path) == 0 : readOnly)
            return false;
        // The index operator creates a missing file and clear empties an existing one, so writing
        // starts from nothing either way.
        if (mode == kFileModeWrite)
            files[entry.path].clear();
        BindEntry(entry);
        // The entry owns this object until Close deletes it. CopyFrom must not carry the pointer
        // over, or two entries would close the same object.
        entry.file = new OpenFile{entry.path, 0};
        return true;
    }
    // Moves the shared position and then reads as usual, so the armed fault applies here too and a
    // later Read continues after these bytes.
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override
    {
        OpenFile* open = static_cast<OpenFile*>(entry.file);
        open->position = position;
        return Read(entry, size, buffer, count);
    }
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override
    {
        OpenFile* open = static_cast<OpenFile*>(entry.file);
        const std::string& data = files[open->path];
        // The fault is judged by the end of the requested range, before the request is cut to the
        // file's length. With a limit of 70000, a request for 65536 bytes at 0 passes, but the
        // same request at 65536 would end at 131072 and fails.
        if (open->position + size > failReadsAfter)
            return false;
        // Cuts the request to what is left of the file: at position 8 of 10 bytes, a request for 5
        // gives 2.
        const uint64_t got = std::min<uint64_t>(size, data.size() - std::min<uint64_t>(open->position, data.size()));
        std::memcpy(buffer, data.data() + open->position, got);
        open->position += got;
        *count = got;
        // Reading nothing counts as failure with a count of 0, so the end of a file also answers
        // false. Code that copies until the data runs out has to tell this apart from the armed
        // fault, which returns before it sets the count.
        return got != 0;
    }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    // Appends at the end and ignores the position, which suits files that are written once from
    // front to back. The count is stored without a check, so the caller has to pass a valid
    // pointer.
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) override
    {
        OpenFile* open = static_cast<OpenFile*>(entry.file);
        files[open->path].append(static_cast<const char*>(data), size_t(size));
        *count = size;
        return true;
    }
    bool Close(FileEntry& entry) override
    {
        delete static_cast<OpenFile*>(entry.file);
        entry.file = nullptr;
        return true;
    }
    bool Seek(FileEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    // Works from the path and not from the open file, so it also answers for an entry that was
    // never opened. A missing file gives 0, the same as an empty one.
    uint64_t Size(FileEntry& entry) override
    {
        const auto found = files.find(entry.path);
        return found != files.end() ? found->second.size() : 0;
    }
    bool IsHandled(const char* path) override { return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0; }
    core::string ToAbsolutePath(const char* path) override { return core::string(path); }
    bool IsAbsolutePath(const char* path) override { return IsHandled(path); }
    void BindEntry(FileEntry& entry) override
    {
        entry.handler = this;
        entry.accessor = this;
    }
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() const override { return "Store"; }
    bool IsDirectory(FileEntry& entry) override { return directories.count(entry.path) != 0; }
    // Creating a directory that is already recorded returns false, because insert reports whether
    // it added something.
    bool CreateDirectory(FileEntry& entry) override { return directories.insert(entry.path).second; }
    bool Delete(FileEntry& entry, bool) override
    {
        if (refuseDelete)
            return false;
        return files.erase(entry.path) != 0 || directories.erase(entry.path) != 0;
    }
    bool Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool, void*, uint32_t) override
    {
        // The added slash keeps siblings out: listing "store:tree" matches "store:tree/a" but not
        // "store:tree2/a". Files at any depth below the folder are listed, and the flags are not
        // looked at.
        const std::string prefix = std::string(entry.path) + "/";
        for (const auto& [path, data] : files)
        {
            if (path.compare(0, prefix.size(), prefix) == 0)
                entries.push_back().entry.SetPath(path.c_str());
        }
        return directories.count(entry.path) != 0;
    }
    bool Exists(FileEntry& entry) override { return files.count(entry.path) != 0 || directories.count(entry.path) != 0; }

private:
    std::string m_Prefix;
};

// Goes straight to the disk, so a test can prepare files without the code it is checking. The
// stream is a temporary and closes at the end of the statement, which means the text is written
// out before the function returns.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The process-wide file system for one test, with a temp folder.
class FileSystemFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        CreateFileSystem();
    }
    // The mounter is cleared along with the file system, so a test that installed one does not
    // leave it behind for the next.
    void TearDown() override
    {
        DestroyFileSystem();
        SetPlayerDataArchiveMounter(nullptr);
    }
    std::string Path(const std::string& name) const { return m_Folder.PathOf(name); }

    // A member, so it is destroyed with the fixture, after TearDown has taken the file system
    // down.
    TempFolder m_Folder;
};

// The archive made by the latest successful mount, for tests to compare with and look into. They
// never delete it themselves.
StoreHandler* s_MountedArchive = nullptr;

// The second argument, the archive's path, is not used. Being read-only makes the store refuse
// writes, which is what sends them on to the local disk, and its one file exists nowhere else, so
// reading it proves that the archive answered.
FileSystemHandler* MountTestArchive(const char* mountPoint, const char*)
{
    s_MountedArchive = MIREL_NEW(StoreHandler, kMemFile, mountPoint);
    s_MountedArchive->readOnly = true;
    s_MountedArchive->files[std::string(mountPoint) + "/level0"] = "archived level";
    return s_MountedArchive;
}

// Plays an archive file that is present but cannot be mounted, which leads to the error message.
FileSystemHandler* RefuseArchive(const char*, const char*)
{
    return nullptr;
}
}

TEST_F(FileSystemFixture, EntriesBindToTheRootUntilAHandlerClaimsThem)
{
    FileSystem& fileSystem = GetFileSystem();
    const FileEntry memoryBefore("mem:/bundle/data");
    EXPECT_EQ(memoryBefore.handler, fileSystem.GetLocalHandler());
    EXPECT_EQ(memoryBefore.accessor, fileSystem.GetLocalHandler());

    MemoryFileSystem* memory = fileSystem.AcquireMemoryFileSystem();
    // The binding is made when the entry is constructed, so a new entry with the same path is
    // needed to see the memory file system.
    const FileEntry memoryAfter("mem:/bundle/data");
    EXPECT_EQ(memoryAfter.handler, memory);
    EXPECT_EQ(FileEntry("/data/x").handler, fileSystem.GetLocalHandler());

    // Kept whole at 1039 characters, turned separators.
    const std::string longest = "/" + std::string(FileEntry::kMaxPathLength - 1, 'a');
    EXPECT_EQ(std::string(FileEntry(longest.c_str()).path), longest);
    EXPECT_STREQ(FileEntry("a\\b\\c").path, "a/b/c");
    EXPECT_STREQ(FileEntry("a\\b\\c").GetFileName(), "c");
}

TEST_F(FileSystemFixture, CopyFromRebindsAndLeavesTheOpenFileBehind)
{
    StoreHandler store("store:");
    GetFileSystem().AddHandler(&store);
    store.files["store:a"] = "abc";
    FileEntry opened("store:a");
    ASSERT_TRUE(opened.accessor->Open(opened, kFileModeRead, 0));
    // Set by hand so the checks below can tell a copy that starts fresh from one that takes over
    // the old status.
    opened.status = kFileStatusError;

    FileEntry copy;
    copy.CopyFrom(opened);
    EXPECT_STREQ(copy.path, "store:a");
    EXPECT_EQ(copy.handler, &store);
    EXPECT_EQ(copy.file, nullptr);
    EXPECT_EQ(copy.status, kFileStatusOk);
    // The size comes from the handler by path, so the copy needs no open file to answer 3.
    EXPECT_EQ(copy.Size(), 3u);
    EXPECT_TRUE(opened.accessor->Close(opened));

    // An entry without a handler answers every query with false or 0.
    FileEntry unbound;
    // The chain stops at the first true answer, so the expectation holds only when all seven calls
    // return false.
    EXPECT_FALSE(unbound.Exists() || unbound.IsDirectory() || unbound.IsLocked() || unbound.Delete(true) ||
                 unbound.CreateDirectory() || unbound.SetFileFlags(1, 1) || unbound.Lock(kFileLockShared));
    EXPECT_EQ(unbound.Size(), 0u);
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(unbound, kFileModeRead));
    EXPECT_TRUE(accessor.Close());
    // The store lives on the stack while the process-wide file system lasts until TearDown, so it
    // has to be taken out before the test returns.
    GetFileSystem().RemoveHandler(&store);
}

TEST_F(FileSystemFixture, LockSharesTheOpenFileWithAnAccessorThatNeverClosesIt)
{
    const std::string path = Path("bundle.lock");
    FileEntry lock(path.c_str());
    {
        FileAccessor accessor;
        ASSERT_TRUE(lock.Lock(kFileLockExclusive, &accessor));
        // The accessor can use the file but does not count as having opened it. That is what keeps
        // the file open when the accessor goes out of scope with the lock still held.
        EXPECT_FALSE(accessor.IsOpened());
        EXPECT_EQ(accessor.GetEntry().file, lock.file);
        EXPECT_TRUE(accessor.Write(4, "lock", nullptr));
    }
    // The accessor is gone; the lock and its file are still this entry's.
    ASSERT_NE(lock.file, nullptr);
    EXPECT_TRUE(IsFileOrDirectoryInUse(path.c_str()));
    EXPECT_TRUE(lock.Lock(kFileLockRelease));
    EXPECT_FALSE(IsFileOrDirectoryInUse(path.c_str()));
    EXPECT_EQ(ReadText(path), "lock");
}

TEST_F(FileSystemFixture, PlayerDataMountPutsTheArchiveInFrontOfTheLocalDisk)
{
    FileSystem& fileSystem = GetFileSystem();
    const std::string data = Path("Data");
    std::filesystem::create_directory(data);
    const std::string archive = data + "/data.mirel3d";
    {
        // No archive: nothing happens and nothing is printed.
        LogCapture capture;
        // The mounter is installed, but the archive file does not exist yet, so this case shows
        // that a missing file is passed over quietly.
        SetPlayerDataArchiveMounter(&MountTestArchive);
        fileSystem.MountPlayerData(data.c_str(), archive.c_str());
        EXPECT_EQ(fileSystem.GetDefaultHandler(), fileSystem.GetLocalHandler());
        EXPECT_EQ(capture.Text(), "");
    }
    WriteText(archive, "archive bytes");
    {
        LogCapture capture;
        SetPlayerDataArchiveMounter(&RefuseArchive);
        fileSystem.MountPlayerData(data.c_str(), archive.c_str());
        EXPECT_EQ(fileSystem.GetDefaultHandler(), fileSystem.GetLocalHandler());
        EXPECT_EQ(capture.Text(), "Failed to install Player data archive: " + archive + "!");
    }
    SetPlayerDataArchiveMounter(&MountTestArchive);
    fileSystem.MountPlayerData(data.c_str(), archive.c_str());
    ASSERT_EQ(fileSystem.GetPlayerData(), s_MountedArchive);
    // The default handler is now one that asks the archive and the local disk in turn.
    EXPECT_STREQ(fileSystem.GetDefaultHandler()->GetName(), "Chain");
    {
        LogCapture capture;
        fileSystem.MountPlayerData(data.c_str(), archive.c_str());
        EXPECT_EQ(capture.Text(), "Player data archive is already mounted!");
    }

    // Reads come from the archive, writes fall through to the local disk.
    core::string level;
    // No level0 exists in the folder on disk, so this text can only come from the archive.
    ASSERT_TRUE(ReadStringFromFile(level, (data + "/level0").c_str()));
    EXPECT_STREQ(level.c_str(), "archived level");
    const std::string written = data + "/saved.bin";
    ASSERT_TRUE(WriteBytesToFile("local bytes", 11, written.c_str()));
    EXPECT_EQ(ReadText(written), "local bytes");
    EXPECT_EQ(s_MountedArchive->files.count(written), 0u);
    // Reading it back goes through the chain to the local disk.
    core::string back;
    ASSERT_TRUE(ReadStringFromFile(back, written.c_str()));
    EXPECT_STREQ(back.c_str(), "local bytes");

    // Unmounted, the local disk answers alone; a second unmount does nothing, and the archive can
    // be mounted again without the "already mounted" complaint.
    fileSystem.UnmountPlayerData();
    fileSystem.UnmountPlayerData();
    EXPECT_EQ(fileSystem.GetPlayerData(), nullptr);
    EXPECT_EQ(fileSystem.GetDefaultHandler(), fileSystem.GetLocalHandler());
    // The same path that was readable before now fails, which shows that the archive is out of the
    // lookup.
    EXPECT_FALSE(ReadStringFromFile(level, (data + "/level0").c_str()));
    {
        LogCapture capture;
        fileSystem.MountPlayerData(data.c_str(), archive.c_str());
        EXPECT_EQ(capture.Text(), "");
    }
    // Mounting again builds a new archive, and the mounter has updated s_MountedArchive to it, so
    // the comparison is with the new object.
    ASSERT_EQ(fileSystem.GetPlayerData(), s_MountedArchive);
    ASSERT_TRUE(ReadStringFromFile(level, (data + "/level0").c_str()));
    EXPECT_STREQ(level.c_str(), "archived level");
}

TEST_F(FileSystemFixture, PathFunctions)
{
    FileSystem& fileSystem = GetFileSystem();
    const std::string file = Path("f.txt");
    ASSERT_TRUE(WriteBytesToFile("0123456789", 10, file.c_str()));
    EXPECT_EQ(GetFileLength(file.c_str()), 10u);
    char part[4] = {};
    // Skips 3 bytes and reads 4, which gives "3456" out of "0123456789".
    EXPECT_TRUE(ReadFromFile(file.c_str(), part, 3, 4));
    EXPECT_EQ(std::string(part, 4), "3456");
    // Starts with old text to show that a failed read empties the string as well. An empty file
    // gives an empty string too, so only the return value tells the two apart.
    core::string text("stale");
    EXPECT_FALSE(ReadStringFromFile(text, Path("missing").c_str()));
    EXPECT_TRUE(text.empty());
    ASSERT_TRUE(WriteBytesToFile("", 0, Path("empty").c_str()));
    EXPECT_TRUE(ReadStringFromFile(text, Path("empty").c_str()));
    EXPECT_TRUE(text.empty());

    EXPECT_TRUE(CreateDirectoryAtPath(Path("sub").c_str()));
    // A directory that already exists counts as success, while a file under that name, as in the
    // next call, does not.
    EXPECT_TRUE(CreateDirectoryAtPath(Path("sub").c_str()));
    EXPECT_FALSE(CreateDirectoryAtPath(file.c_str()));
    {
        LogCapture capture;
        // The parent folder is missing too, and parents are not created along the way.
        EXPECT_FALSE(CreateDirectoryAtPath(Path("no/such").c_str()));
        EXPECT_EQ(capture.Text(), "CreateDirectory '" + Path("no/such") + "' failed: \n");
    }
    std::set<core::string> contents;
    EXPECT_TRUE(GetFolderContents(Path("").c_str(), kEnumerateExcludeDirectories, contents));
    // The two are "f.txt" and "empty"; "sub" is left out by the flag.
    EXPECT_EQ(contents.size(), 2u);
    EXPECT_EQ(contents.count(core::string(file.c_str())), 1u);

    dynamic_array<EnumeratedEntry> listed(kMemFile);
    EXPECT_TRUE(fileSystem.Enumerate(FileEntry(Path("").c_str()), listed, true, kEnumerateExcludeFiles));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_STREQ(listed[0].entry.GetFileName(), "sub");

    EXPECT_TRUE(DeleteFileOrDirectory(Path("sub").c_str()));
    EXPECT_FALSE(std::filesystem::exists(Path("sub")));
    // The folder is already gone, so deleting it again answers false.
    EXPECT_FALSE(fileSystem.DeletePath(Path("sub").c_str(), false));

    // Relative paths resolve against the current directory; a handler's own absolute paths stay.
    StoreHandler store("store:");
    fileSystem.AddHandler(&store);
    // Returns the directory that was set before, which is kept so it can be put back at the end of
    // the test.
    const core::string saved = fileSystem.SetCurrentDirectory("/data");
    EXPECT_STREQ(PathToAbsolutePath("x").c_str(), "/data/x");
    EXPECT_STREQ(PathToAbsolutePath("store:x").c_str(), "store:x");
    EXPECT_TRUE(IsAbsoluteFilePath("store:x"));
    EXPECT_TRUE(IsAbsoluteFilePath("/x"));
    EXPECT_FALSE(IsAbsoluteFilePath("x"));
    ClearCurrentDirectory();
    EXPECT_TRUE(fileSystem.GetCurrentDirectory().empty());
    SetCurrentDirectoryPath(saved.c_str());
    fileSystem.RemoveHandler(&store);
}

TEST_F(FileSystemFixture, CopiesEmptyFilesFoldersAndTreesAcrossHandlers)
{
    StoreHandler store("store:");
    GetFileSystem().AddHandler(&store);
    WriteText(Path("empty"), "");
    std::filesystem::create_directories(Path("tree/empty-dir"));
    WriteText(Path("tree/a"), std::string(150000, 'a'));

    struct Case
    {
        std::string source;
        std::string destination;
    };
    // Covers an empty file, an empty folder and a tree within the local disk, then a file that has
    // to cross from the local handler to the store.
    const Case cases[] = {
        {Path("empty"), Path("empty-copy")},
        {Path("tree/empty-dir"), Path("dir-copy")},
        {Path("tree"), Path("tree-copy")},
        {Path("tree/a"), "store:a"},
    };
    for (const Case& c : cases)
    {
        FileEntry source(c.source.c_str());
        FileEntry destination(c.destination.c_str());
        EXPECT_TRUE(CopyFileOrDirectory(source, destination)) << c.source;
    }
    EXPECT_EQ(std::filesystem::file_size(Path("empty-copy")), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(Path("dir-copy")));
    EXPECT_TRUE(std::filesystem::is_directory(Path("tree-copy/empty-dir")));
    EXPECT_EQ(ReadText(Path("tree-copy/a")), std::string(150000, 'a'));
    EXPECT_EQ(store.files["store:a"], std::string(150000, 'a'));

    // Back from the store; a failing read fails the copy.
    FileEntry stored("store:a");
    FileEntry back(Path("back").c_str());
    EXPECT_TRUE(CopyFileOrDirectory(stored, back));
    EXPECT_EQ(ReadText(Path("back")), std::string(150000, 'a'));
    // The file has 150000 bytes, so reading it to the end must ask for a range past 70000, and the
    // copy cannot finish.
    store.failReadsAfter = 70000;
    EXPECT_FALSE(CopyFileOrDirectory(stored, back));
    FileEntry missing(Path("missing").c_str());
    EXPECT_FALSE(CopyFileOrDirectory(missing, back));
    GetFileSystem().RemoveHandler(&store);
}

TEST_F(FileSystemFixture, MoveWithinOneHandlerRenamesAndMakesNoBackup)
{
    WriteText(Path("source"), "new");
    WriteText(Path("destination"), "old");
    FileEntry source(Path("source").c_str());
    FileEntry destination(Path("destination").c_str());
    ASSERT_TRUE(MoveFileOrDirectory(source, destination, kFileTransferBackup));
    EXPECT_EQ(ReadText(Path("destination")), "new");
    EXPECT_FALSE(std::filesystem::exists(Path("source")));
    // Within one handler the move replaces the destination directly, so the backup flag leaves no
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("destination.bak")));
    // The source has just been moved away, so the same move now fails and says why in the status
    // of the source entry.
    EXPECT_FALSE(MoveFileOrDirectory(source, destination, kFileTransferBackup));
    EXPECT_EQ(source.status, kFileStatusNotFound);
}

TEST_F(FileSystemFixture, CrossHandlerMoveWithBackupReplacesOrRestoresTheDestination)
{
    StoreHandler store("store:");
    GetFileSystem().AddHandler(&store);
    const std::string destinationPath = Path("level.data");
    const std::string payload(100000, 'n');

    // The copy fails half way: the partial copy goes, the original comes back.
    store.files["store:level"] = payload;
    // Less than the 100000 bytes of the payload, so the source opens normally and the fault
    // strikes only during the copy.
    store.failReadsAfter = 65536;
    store.probePath = destinationPath + ".bak";
    WriteText(destinationPath, "original");
    {
        LogCapture capture;
        FileEntry source("store:level");
        FileEntry destination(destinationPath.c_str());
        EXPECT_FALSE(MoveFileOrDirectory(source, destination, kFileTransferBackup));
        // The status still names the reason a plain rename was impossible, although it was the
        // copy that failed afterwards.
        EXPECT_EQ(source.status, kFileStatusDifferentFileSystems);
        EXPECT_EQ(capture.Text(), "");
    }
    // The original was set aside while the copy ran.
    EXPECT_TRUE(store.probeExisted);
    EXPECT_EQ(ReadText(destinationPath), "original");
    EXPECT_FALSE(std::filesystem::exists(destinationPath + ".bak"));
    // The source may be deleted only after a complete copy, so a failed move has to leave it in
    // the store.
    EXPECT_EQ(store.files.count("store:level"), 1u);

    // The copy succeeds: the source and the backup are gone.
    store.failReadsAfter = UINT64_MAX;
    {
        FileEntry source("store:level");
        FileEntry destination(destinationPath.c_str());
        // Still true from the failed move, so it is reset to make the next check speak for this
        // move alone.
        store.probeExisted = false;
        EXPECT_TRUE(MoveFileOrDirectory(source, destination, kFileTransferBackup));
        EXPECT_TRUE(store.probeExisted);
    }
    EXPECT_EQ(ReadText(destinationPath), payload);
    EXPECT_FALSE(std::filesystem::exists(destinationPath + ".bak"));
    EXPECT_EQ(store.files.count("store:level"), 0u);

    // A source that cannot be deleted leaves it in place and takes the copy back out.
    store.files["store:kept"] = "x";
    // The copy itself succeeds here and only the final delete is refused. The move then has to
    // remove its own copy, or the file would exist in both places.
    store.refuseDelete = true;
    FileEntry kept("store:kept");
    FileEntry local(Path("kept").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(kept, local));
    EXPECT_EQ(store.files.count("store:kept"), 1u);
    EXPECT_FALSE(std::filesystem::exists(Path("kept")));
    GetFileSystem().RemoveHandler(&store);
}

TEST_F(FileSystemFixture, EntriesAreBuiltWhileHandlersComeAndGo)
{
    FileSystem& fileSystem = GetFileSystem();
    std::atomic<bool> stop{false};
    std::atomic<int> claimed{0};
    StoreHandler store("store:");
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
    {
        // The threads use the locals of this test by reference, so they have to be joined before
        // any of these goes out of scope.
        readers.emplace_back([&] {
            while (!stop.load())
            {
                const FileEntry entry("store:x");
                // Both answers are right, depending on the moment of the lookup. Any other handler
                // would mean that the lookup saw the list in the middle of a change.
                if (entry.handler == &store)
                    claimed.fetch_add(1);
                else
                    EXPECT_EQ(entry.handler, fileSystem.GetLocalHandler());
            }
        });
    }
    for (int i = 0; i < 2000; ++i)
    {
        fileSystem.AddHandler(&store);
        fileSystem.RemoveHandler(&store);
    }
    // The handler stays registered this time, so the wait below ends as soon as one reader builds
    // its next entry. Without this step the loop above could finish before any reader had seen the
    // store.
    fileSystem.AddHandler(&store);
    while (claimed.load() == 0)
        std::this_thread::yield();
    stop.store(true);
    // All readers have to finish before the store is removed and destroyed, because their entries
    // point to it.
    for (std::thread& reader : readers)
        reader.join();
    fileSystem.RemoveHandler(&store);
}
