/*
 * Runs the local file handlers against real files, folders, links and FIFOs placed under a
 * TempFolder, and uses std::filesystem or the log to check what the handlers report. A FileEntry
 * carries the state between calls: Open fills in its handler, stream and status, reads and writes
 * work on that stream, and Close clears it, after which path queries such as Size still work. Some
 * cases use the Posix handler, some the iPhone one, and the last two compare both. Cases that
 * change process-wide state, namely HOME or the current directory, save the old value first and
 * put it back before they end.
 */
#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/Files/CurrentDirectory.h"
#include "Runtime/Files/LocalFileSystem.h"

#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Follows one entry through its whole life: open, positional read, seek and read, end of file,
// close, and then use after close. The same entry is reused throughout, so each step depends on
// the state the step before left behind.
TEST(LocalFileSystem, OpensReadsAndClosesWithStatuses)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::vector<unsigned char> bytes = CountingBytes(64);
    const std::string path = folder.Write("data.bin", bytes);
    LocalFileSystemiPhone local;

    FileEntry entry(path.c_str());
    ASSERT_TRUE(local.Open(entry, kFileModeRead, 0));
    EXPECT_EQ(entry.handler, &local);
    EXPECT_EQ(entry.status, kFileStatusOk);
    EXPECT_EQ(local.Size(entry), 64u);

    std::vector<unsigned char> out(64);
    uint64_t count = 0;
    // Ten bytes are asked for at offset 60 of a 64-byte file, so 64 - 60 = 4 arrive. A short read
    // still returns true, which is why callers must look at the count and not just at the result.
    EXPECT_TRUE(local.ReadAt(entry, 60, 10, out.data(), &count));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(out[0], bytes[60]);
    EXPECT_TRUE(local.Seek(entry, 2, kFileOriginBegin));
    EXPECT_TRUE(local.Read(entry, 3, out.data(), &count));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(out[0], bytes[2]);
    // The seek put the stream at 2 and the read took 3 bytes, so it now stands at 5.
    EXPECT_EQ(local.Position(entry), 5u);
    // The end of the file: nothing read, no error.
    EXPECT_TRUE(local.Seek(entry, 0, kFileOriginEnd));
    EXPECT_FALSE(local.Read(entry, 1, out.data(), &count));
    // Read returns false both here and on a failure. The status is what tells the two apart, so it
    // must stay Ok at the end of the file.
    EXPECT_EQ(entry.status, kFileStatusOk);
    EXPECT_TRUE(local.Close(entry));
    EXPECT_EQ(entry.file, nullptr);
    // Without a stream: reads fail, close succeeds.
    EXPECT_FALSE(local.ReadAt(entry, 0, 1, out.data(), &count));
    EXPECT_TRUE(local.Close(entry));

    FileEntry missing(folder.PathOf("missing").c_str());
    EXPECT_FALSE(local.Open(missing, kFileModeRead, 0));
    EXPECT_EQ(missing.status, kFileStatusNotFound);
    // A mode outside the four named ones used in these tests is refused instead of being treated
    // as some default mode.
    EXPECT_FALSE(local.Open(entry, FileMode(7), 0));
}

TEST(LocalFileSystem, OnlyRegularFilesOpenForReadingAndNothingElseBlocks)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // Without a writer on the FIFO, a blocking open would never return.
    const std::string fifo = folder.PathOf("fifo");
    // The owner may read and write the FIFO, so a refused open is due to the kind of file and not
    // to its permissions.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.PathOf("folder"));
    LocalFileSystemiPhone local;
    for (const std::string& path : {fifo, folder.PathOf("folder")})
    {
        for (FileMode mode : {kFileModeRead, kFileModeReadWrite})
        {
            SCOPED_TRACE(path + " mode " + std::to_string(int(mode)));
            FileEntry entry(path.c_str());
            EXPECT_FALSE(local.Open(entry, mode, 0));
            // The path exists, so the status is the general error and not the NotFound a missing
            // file gives. No stream may stay behind in the entry after the refusal.
            EXPECT_EQ(entry.status, kFileStatusError);
            EXPECT_EQ(entry.file, nullptr);
        }
    }
    // Still what it was: read-write does not fall back to creating a file in its place.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
}

TEST(LocalFileSystem, ReadAtKeepingPositionLeavesTheStreamWhereItWas)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::vector<unsigned char> bytes = CountingBytes(64);
    const std::string path = folder.Write("data.bin", bytes);
    LocalFileSystemiPhone local;
    FileEntry entry(path.c_str());
    ASSERT_TRUE(local.Open(entry, kFileModeRead, 0));
    std::vector<unsigned char> out(64);
    uint64_t count = 0;
    // Moves the stream to 3 first. At position 0, a handler that rewound the stream after its
    // positional read would go unnoticed.
    ASSERT_TRUE(local.Read(entry, 3, out.data(), &count));

    struct Case
    {
        uint64_t position;
        uint64_t size;
        uint64_t expected;
    };
    // Inside, cut at the end, at the end and past it: short reads without an error.
    const Case cases[] = {{10, 20, 20}, {60, 10, 4}, {64, 1, 0}, {1000, 1, 0}};
    for (const Case& c : cases)
    {
        // A value no case expects, so a call that returned without writing the count would fail
        // the comparison below, even where the expected count is 0.
        count = 99;
        EXPECT_TRUE(local.ReadAtKeepingPosition(entry, c.position, c.size, out.data(), &count)) << c.position;
        EXPECT_EQ(entry.status, kFileStatusOk) << c.position;
        // This stops the test on a mismatch because the count sets the length of the comparison
        // that follows; a count above 64 would run past the end of the buffer.
        ASSERT_EQ(count, c.expected) << c.position;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + count, bytes.begin() + c.position)) << c.position;
    }
    // The position is 2^64 - 5, so adding the size of 8 wraps around to 3. A bounds check on that
    // sum would take the range to lie inside the 64-byte file; the call has to refuse it and
    // report a count of 0.
    EXPECT_FALSE(local.ReadAtKeepingPosition(entry, ~uint64_t(0) - 4, 8, out.data(), &count));
    EXPECT_EQ(count, 0u);
    // The stream goes on where its own read stopped.
    EXPECT_EQ(local.Position(entry), 3u);
    ASSERT_TRUE(local.Read(entry, 2, out.data(), &count));
    // Three bytes were read before the positional reads, so the next one from the stream is byte
    // 3.
    EXPECT_EQ(out[0], bytes[3]);
    EXPECT_TRUE(local.Close(entry));
    EXPECT_FALSE(local.ReadAtKeepingPosition(entry, 0, 1, out.data(), &count));

    // Bytes written through the stream and not yet flushed are read too.
    ASSERT_TRUE(local.Open(entry, kFileModeReadWrite, 0));
    const unsigned char written[] = {200, 201};
    // Puts 200 and 201 at offsets 5 and 6. The four bytes read from offset 4 then cover 4 to 7:
    // old, new, new, old. The old neighbours also show that opening read-write did not truncate
    // the file, and the new ones that the read does not miss data still held in the stream's
    // buffer.
    ASSERT_TRUE(local.WriteAt(entry, 5, 2, written, &count));
    ASSERT_TRUE(local.ReadAtKeepingPosition(entry, 4, 4, out.data(), &count));
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 4),
              (std::vector<unsigned char>{bytes[4], 200, 201, bytes[7]}));
    EXPECT_TRUE(local.Close(entry));
}

// One path goes through three modes in turn, and each size depends on the mode before: read-write
// creates the file with 4 bytes, append makes it 4 + 2 = 6, and write cuts it to 0.
TEST(LocalFileSystem, WriteModesCreateTruncateAndAppend)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    LocalFileSystemPosix local;
    FileEntry entry(folder.PathOf("made.bin").c_str());
    const unsigned char data[4] = {1, 2, 3, 4};
    uint64_t count = 0;

    ASSERT_TRUE(local.Open(entry, kFileModeReadWrite, 0));
    EXPECT_TRUE(local.Write(entry, 4, data, &count));
    EXPECT_TRUE(local.Close(entry));
    // The entry is closed by now, so the size has to come from the path and not from an open
    // stream.
    EXPECT_EQ(local.Size(entry), 4u);

    ASSERT_TRUE(local.Open(entry, kFileModeAppend, 0));
    EXPECT_TRUE(local.Write(entry, 2, data, &count));
    EXPECT_TRUE(local.Close(entry));
    EXPECT_EQ(local.Size(entry), 6u);

    // Nothing is written between open and close, so the truncation must come from the open itself.
    ASSERT_TRUE(local.Open(entry, kFileModeWrite, 0));
    EXPECT_TRUE(local.Close(entry));
    EXPECT_EQ(local.Size(entry), 0u);
}

TEST(LocalFileSystem, PathQueries)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string file = folder.Write("f", CountingBytes(1));
    std::filesystem::create_symlink(file, folder.PathOf("link"));
    LocalFileSystemiPhone local;

    FileEntry fileEntry(file.c_str());
    FileEntry folderEntry(folder.PathOf("").c_str());
    FileEntry linkEntry(folder.PathOf("link").c_str());
    FileEntry missing(folder.PathOf("missing").c_str());
    EXPECT_TRUE(local.Exists(fileEntry));
    EXPECT_FALSE(local.Exists(missing));
    EXPECT_TRUE(local.IsDirectory(folderEntry));
    EXPECT_FALSE(local.IsDirectory(fileEntry));
    // The link points to a regular file. The query has to look at the link itself, since following
    // it would give the same answer as for the file.
    EXPECT_TRUE(local.IsSymbolicLink(linkEntry));
    EXPECT_FALSE(local.IsSymbolicLink(fileEntry));
    // A missing file reports 0, the same as an empty one. Callers that need the difference have to
    // ask Exists.
    EXPECT_EQ(local.Size(missing), 0u);

    FileEntry made(folder.PathOf("sub").c_str());
    EXPECT_TRUE(local.CreateDirectory(made));
    // A folder that is already there counts as a failure, so callers cannot use this call to mean
    // "make sure it exists".
    EXPECT_FALSE(local.CreateDirectory(made));
    EXPECT_TRUE(local.IsDirectory(made));

    EXPECT_STREQ(local.GetName(), "Local");
    // The local handler accepts any path, even one that looks as if it had a scheme. Memory paths
    // such as "mem:/a" would be accepted too, so a caller that picks a handler by this answer has
    // to ask the more specific ones first.
    EXPECT_TRUE(local.IsHandled("anything:at/all"));
    EXPECT_TRUE(local.IsAbsolutePath("/a"));
    EXPECT_FALSE(local.IsAbsolutePath("a"));
    EXPECT_STREQ(local.GetFileName("/a/b.txt"), "b.txt");
    EXPECT_STREQ(local.GetFileName("a\\b"), "b");
    EXPECT_STREQ(local.GetFileName("plain"), "plain");
}

TEST(LocalFileSystem, ToAbsolutePathUsesHomeAndCurrentDirectory)
{
    LocalFileSystemPosix local;
    const char* home = std::getenv("HOME");
    const std::string homeText = home != nullptr ? home : "";
    // The call returns the previous directory, which is kept for the restore at the end. The new
    // one is not created by this test; the paths below are expected to be joined as text.
    const core::string saved = SetCurrentDirectory("/data/folder");

    EXPECT_TRUE(local.ToAbsolutePath("/x/y") == "/x/y");
    EXPECT_TRUE(local.ToAbsolutePath("x") == "/data/folder/x");
    // Without a HOME there is nothing to expand "~" to, so these checks are left out on such
    // machines.
    if (!homeText.empty())
    {
        EXPECT_EQ(std::string(local.ToAbsolutePath("~").c_str()), homeText);
        EXPECT_EQ(std::string(local.ToAbsolutePath("~/x").c_str()), homeText + "/x");
    }
    // The current directory is shared by the process. Left as it is, relative paths in later tests
    // would resolve under "/data/folder". The checks above are EXPECT and not ASSERT, so a failing
    // one does not skip this line.
    SetCurrentDirectory(saved.c_str());
}

namespace
{
// Lists a folder and returns the paths relative to it. They come back as a set because the order
// in which a real folder yields its items is not fixed. A failed listing is recorded with EXPECT,
// as ASSERT cannot be used in a function that returns a value.
std::set<std::string> ListedNames(LocalFileSystemPosix& local, const std::string& folder, bool recursive,
                                  uint32_t filter)
{
    dynamic_array<EnumeratedEntry> listed(kMemFile);
    FileEntry entry(folder.c_str());
    EXPECT_TRUE(local.Enumerate(entry, listed, recursive, nullptr, filter));
    // Length to cut off each path, including the separator. For "/t" that is 2 + 1 = 3 and for
    // "/t/" it is 3, so "/t/a" becomes "a" either way.
    const size_t prefix = folder.back() == '/' ? folder.size() : folder.size() + 1;
    std::set<std::string> names;
    for (const EnumeratedEntry& item : listed)
        names.insert(std::string(item.entry.path).substr(prefix));
    return names;
}
}

TEST(LocalFileSystem, EnumerateFiltersByKindAndName)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    for (const char* name : {"plain", ".hidden", "notes~", "CVS", "a.TMP"})
        folder.Write(name, CountingBytes(1));
    for (const char* name : {"dir", ".git", "b.TMP"})
        std::filesystem::create_directory(folder.PathOf(name));
    // Lies one level down, so it must not show up in the flat listings of the table below.
    folder.Write("dir/inner", CountingBytes(1));
    LocalFileSystemPosix local;

    struct Case
    {
        uint32_t filter;
        std::set<std::string> expected;
    };
    // Each filter is tried alone on the same eight items. Hidden items are judged apart from plain
    // ones: excluding files keeps ".hidden" and excluding directories keeps ".git", as each has a
    // flag of its own. The version control filter drops ".hidden", ".git", "CVS" and "notes~". The
    // temporary filter ignores case but applies to files, so "a.TMP" goes while the folder "b.TMP"
    // stays.
    const Case cases[] = {
        {0, {"plain", ".hidden", "notes~", "CVS", "a.TMP", "dir", ".git", "b.TMP"}},
        {kEnumerateExcludeHiddenFiles, {"plain", "notes~", "CVS", "a.TMP", "dir", ".git", "b.TMP"}},
        {kEnumerateExcludeHiddenDirectories, {"plain", ".hidden", "notes~", "CVS", "a.TMP", "dir", "b.TMP"}},
        {kEnumerateExcludeFiles, {".hidden", "dir", ".git", "b.TMP"}},
        {kEnumerateExcludeDirectories, {"plain", ".hidden", "notes~", "CVS", "a.TMP", ".git"}},
        {kEnumerateExcludeVersionControlAndBackups, {"plain", "a.TMP", "dir", "b.TMP"}},
        {kEnumerateExcludeTemporaryFiles, {"plain", ".hidden", "notes~", "CVS", "dir", ".git", "b.TMP"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListedNames(local, folder.PathOf(""), false, c.filter), c.expected) << c.filter;

    // Recursive walks descend only into kept folders.
    EXPECT_EQ(ListedNames(local, folder.PathOf(""), true, kEnumerateExcludeFiles | kEnumerateExcludeHiddenFiles),
              (std::set<std::string>{"dir", ".git", "b.TMP"}));
    // "dir" is not hidden, so it is kept and the walk goes on into it and finds the file inside.
    EXPECT_EQ(ListedNames(local, folder.PathOf(""), true, kEnumerateExcludeHiddenDirectories).count("dir/inner"), 1u);

    // Records carry what the listing learnt; the array is appended to, never cleared.
    std::filesystem::create_directory_symlink(folder.PathOf("dir"), folder.PathOf("link"));
    dynamic_array<EnumeratedEntry> listed(kMemFile);
    // A marker in slot 0. It must still be there after the listing, which shows that new records
    // go behind existing ones.
    listed.push_back().entry.SetPath("kept");
    FileEntry entry(folder.PathOf("").c_str());
    ASSERT_TRUE(local.Enumerate(entry, listed, false, nullptr, 0));
    EXPECT_STREQ(listed[0].entry.path, "kept");
    for (const EnumeratedEntry& item : listed)
    {
        const std::string name = item.entry.GetFileName();
        if (name == "link")
        {
            // Both flags are set for a link to a folder: one describes what the link points to,
            // the other the link itself. Code that walks folders has to check both if it does not
            // want to follow links.
            EXPECT_TRUE(item.isDirectory && item.isSymbolicLink);
        }
        else if (name == ".git")
        {
            EXPECT_TRUE(item.isDirectory && item.isHidden && !item.isSymbolicLink);
        }
        else if (name == "plain")
        {
            EXPECT_TRUE(!item.isDirectory && !item.isHidden && !item.modificationTime.IsEmpty());
        }
    }
    FileEntry missing(folder.PathOf("missing").c_str());
    EXPECT_FALSE(local.Enumerate(missing, listed, false, nullptr, 0));
}

TEST(LocalFileSystem, DeleteRemovesFilesTreesAndLinksButNotWhatLinksPointTo)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    std::filesystem::create_directories(folder.PathOf("tree/sub"));
    folder.Write("tree/a", CountingBytes(1));
    folder.Write("tree/sub/b", CountingBytes(1));
    std::filesystem::create_directory(folder.PathOf("target"));
    folder.Write("target/keep", CountingBytes(1));
    // The link sits inside the tree but leads out of it. A recursive delete that followed it would
    // remove "target/keep", which the test looks for afterwards.
    std::filesystem::create_directory_symlink(folder.PathOf("target"), folder.PathOf("tree/link"));
    LocalFileSystemPosix local;

    FileEntry tree(folder.PathOf("tree").c_str());
    // Without the recursive flag a folder that has contents is refused, and it must still exist
    // after the attempt.
    EXPECT_FALSE(local.Delete(tree, false));
    EXPECT_TRUE(local.Exists(tree));
    EXPECT_TRUE(local.Delete(tree, true));
    EXPECT_FALSE(local.Exists(tree));
    EXPECT_TRUE(std::filesystem::exists(folder.PathOf("target/keep")));

    FileEntry missing(folder.PathOf("missing").c_str());
    EXPECT_FALSE(local.Delete(missing, false));
    EXPECT_EQ(missing.status, kFileStatusNotFound);
    // Here a missing path is a success, because the wanted end state is already reached. Delete,
    // by contrast, fails on the same path and records NotFound.
    EXPECT_TRUE(local.DeleteRecursive(missing));
}

// Three entries name the same lock file and stand for three independent users of it. The lock
// belongs to the entry that took it, so the others see it even though they live in the same
// process.
TEST(LocalFileSystem, LocksHeldThroughOneEntryAreSeenByEveryOther)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder.PathOf("bundle.lock");
    LocalFileSystemPosix local;
    FileEntry first(path.c_str());
    FileEntry second(path.c_str());
    FileEntry third(path.c_str());

    // The file does not exist yet, and a missing file is not locked. Asking must not be mistaken
    // for taking the lock.
    EXPECT_FALSE(local.IsLocked(first));
    // Locking creates the missing lock file.
    ASSERT_TRUE(local.Lock(first, kFileLockExclusive));
    EXPECT_TRUE(local.Exists(first));
    EXPECT_TRUE(local.IsLocked(second));
    // The same process asking again through another entry is refused, exactly as another
    // process would be, and the refused entry keeps no file open.
    EXPECT_FALSE(local.Lock(second, kFileLockExclusive));
    EXPECT_EQ(second.file, nullptr);
    EXPECT_FALSE(local.Lock(second, kFileLockShared));
    EXPECT_TRUE(local.Lock(first, kFileLockRelease));
    // Releasing also closes the stream that held the lock, which leaves the entry ready to lock
    // again below.
    EXPECT_EQ(first.file, nullptr);
    EXPECT_FALSE(local.IsLocked(second));
    // The entry holds nothing any more, so a second release is reported as a failure.
    EXPECT_FALSE(local.Lock(first, kFileLockRelease));

    // Shared locks share; an exclusive one waits for none of them.
    ASSERT_TRUE(local.Lock(first, kFileLockShared));
    EXPECT_TRUE(local.Lock(second, kFileLockShared));
    // Two shared locks are held at this point. The exclusive request returns false at once instead
    // of waiting for them to be released.
    EXPECT_FALSE(local.Lock(third, kFileLockExclusive));
    EXPECT_FALSE(local.Lock(third, 3));
    EXPECT_TRUE(local.Lock(first, kFileLockRelease));
    EXPECT_TRUE(local.Lock(second, kFileLockRelease));

    // A folder is in use when anything inside it is.
    std::filesystem::create_directories(folder.PathOf("dir/sub"));
    // The locked file is two levels below "dir", so the query on the folder has to search its
    // subfolders and not just its direct contents.
    FileEntry inner(folder.PathOf("dir/sub/f").c_str());
    FileEntry dir(folder.PathOf("dir").c_str());
    EXPECT_FALSE(local.IsLocked(dir));
    ASSERT_TRUE(local.Lock(inner, kFileLockShared));
    EXPECT_TRUE(local.IsLocked(dir));
    EXPECT_TRUE(local.Lock(inner, kFileLockRelease));

    FileEntry missing(folder.PathOf("missing").c_str());
    EXPECT_FALSE(local.IsLocked(missing));
}

TEST(LocalFileSystem, UnreadableFilesCountAsLocked)
{
    // Permission bits do not stop root from reading, so the file would open and the expected
    // answer would not come up.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string path = folder.Write("secret", CountingBytes(1));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    LocalFileSystemPosix local;
    FileEntry entry(path.c_str());
    // The file cannot be opened to test for a lock, and the answer then is "locked". A missing
    // file is answered the other way, as not locked.
    EXPECT_TRUE(local.IsLocked(entry));
}

TEST(LocalFileSystem, CopyMoveCreateAndResolve)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // The copy is checked by its size: one that stopped early would come out below 200000.
    const std::vector<unsigned char> bytes = CountingBytes(200000);
    const std::string path = folder.Write("source", bytes);
    LocalFileSystemPosix local;

    FileEntry source(path.c_str());
    FileEntry copy(folder.PathOf("copy").c_str());
    ASSERT_TRUE(local.Copy(source, copy));
    EXPECT_EQ(local.Size(copy), bytes.size());
    // With no bytes to transfer, the copy must still create its destination.
    FileEntry empty(folder.Write("empty", {}).c_str());
    FileEntry emptyCopy(folder.PathOf("empty-copy").c_str());
    EXPECT_TRUE(local.Copy(empty, emptyCopy));
    EXPECT_TRUE(local.Exists(emptyCopy));

    FileEntry moved(folder.PathOf("moved").c_str());
    EXPECT_TRUE(local.Move(copy, moved));
    EXPECT_FALSE(local.Exists(copy));
    EXPECT_EQ(local.Size(moved), bytes.size());
    // The first move took the source away, so repeating it fails. The reason is recorded on the
    // source entry, not on the destination.
    EXPECT_FALSE(local.Move(copy, moved));
    EXPECT_EQ(copy.status, kFileStatusNotFound);

    // CreateAsFile makes a file or empties an existing one.
    EXPECT_TRUE(local.CreateAsFile(moved));
    EXPECT_EQ(local.Size(moved), 0u);
    // Missing parent folders are not created on the way, so this path cannot be made into a file.
    FileEntry nowhere(folder.PathOf("no/such/file").c_str());
    EXPECT_FALSE(local.CreateAsFile(nowhere));

    EXPECT_TRUE(local.CheckAccess(source, 0));
    EXPECT_FALSE(local.CheckAccess(source, 1));
    EXPECT_FALSE(local.CheckAccess(nowhere, 0));

    // The target is stored as a relative name. Resolving gives back that text as it stands,
    // without joining it to the folder of the link, so the caller has to do that.
    std::filesystem::create_symlink("source", folder.PathOf("link"));
    FileEntry link(folder.PathOf("link").c_str());
    FileEntry resolved;
    ASSERT_TRUE(local.ResolveSymbolicLink(link, resolved));
    EXPECT_STREQ(resolved.path, "source");
    // A path that is not a link resolves to itself and counts as a success.
    ASSERT_TRUE(local.ResolveSymbolicLink(source, resolved));
    EXPECT_STREQ(resolved.path, source.path);
    // A link may point to something that does not exist, so it can be created with any text. A
    // target this long must make the call fail and not come back cut short.
    const std::string longTarget(1500, 'x');
    std::filesystem::create_symlink(longTarget, folder.PathOf("long"));
    FileEntry longLink(folder.PathOf("long").c_str());
    EXPECT_FALSE(local.ResolveSymbolicLink(longLink, resolved));

    EXPECT_FALSE(local.GetModificationTime(source).IsEmpty());
    EXPECT_TRUE(local.GetModificationTime(nowhere).IsEmpty());
}

TEST(LocalFileSystem, ParentDirectories)
{
    LocalFileSystemPosix local;
    struct Case
    {
        const char* path;
        bool found;
        const char* parent;
    };
    // Trailing slashes are dropped before the last part is removed, so "/x/y//" gives "/x".
    // Backslashes count as separators and come out as slashes. For "/a" a parent is found, but its
    // text is empty and not "/". The root and a name without a separator have no parent.
    const Case cases[] = {
        {"/", false, "unchanged"}, {"a/b/", true, "a"},   {"/a", true, ""},
        {"a\\b\\c", true, "a/b"},  {"plain", false, "unchanged"}, {"/x/y//", true, "/x"},
    };
    for (const Case& c : cases)
    {
        // Filled beforehand, because a call that finds no parent must leave the caller's string as
        // it was.
        core::string parent("unchanged");
        EXPECT_EQ(local.GetParentDirectory(c.path, parent), c.found) << c.path;
        EXPECT_STREQ(parent.c_str(), c.parent) << c.path;
    }
}

TEST(LocalFileSystem, FoldersOfTheUserAndTheApplication)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const char* savedHome = std::getenv("HOME");
    // The text is copied since the pointer from getenv may no longer be valid once setenv changes
    // the variable. Afterwards the pointer only serves to tell whether HOME was set.
    const std::string homeText = savedHome != nullptr ? savedHome : "";
    // Points HOME at the temporary folder, so the config and cache folders are created there and
    // not in the real home of whoever runs the tests.
    setenv("HOME", folder.PathOf("").c_str(), 1);
    LocalFileSystemPosix local;
    {
        LogCapture capture;
        const std::string config = local.GetUserConfigFolder().c_str();
        EXPECT_EQ(config, folder.PathOf(".config/mirel3d"));
        EXPECT_TRUE(std::filesystem::is_directory(config));
        EXPECT_NE(capture.Text().find("Creating user config folder: " + config + "\n"), std::string::npos);
        // The folder is private to its owner: group and others get no access bits.
        EXPECT_EQ(std::filesystem::status(config).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        // Only the first call creates it.
        local.GetUserConfigFolder();
        // The search starts at the end of the first logged line, so it finds a creation message
        // only if the second call logged one again.
        EXPECT_EQ(capture.Text().find("Creating user config folder", capture.Text().find('\n')), std::string::npos);
        EXPECT_EQ(std::string(local.GetCachesPath().c_str()), config + "/Caches");
        EXPECT_TRUE(std::filesystem::is_directory(config + "/Caches"));
    }
    setenv("HOME", "", 1);
    // With an empty HOME the result is empty, not a path such as "/.config" that would start at
    // the root.
    EXPECT_TRUE(local.GetUserConfigFolder().empty());
    EXPECT_TRUE(local.GetCachesPath().empty());
    // A HOME that was not set is removed again, since an empty one is a different state. The
    // checks since the change are all EXPECT, so a failure among them still reaches this restore.
    if (savedHome != nullptr)
        setenv("HOME", homeText.c_str(), 1);
    else
        unsetenv("HOME");

    EXPECT_EQ(std::string(local.GetDataPath().c_str()), std::string(local.GetApplicationPath().c_str()) + "/Data");
    EXPECT_EQ(std::string(local.GetManagedPath().c_str()), std::string(local.GetDataPath().c_str()) + "/Managed");
    EXPECT_TRUE(local.GetLastErrorText().empty());

    // The device handler knows the application by its bundle folder.
    LocalFileSystemiPhone device;
    ASSERT_NE(Mirel::Host::GetBundlePath(), nullptr);
    EXPECT_STREQ(device.GetApplicationPath().c_str(), Mirel::Host::GetBundlePath());
    EXPECT_STREQ(local.GetApplicationPath().c_str(), Mirel::Host::GetBundlePath());

    uint64_t bytes = 0;
    EXPECT_TRUE(local.GetFreeSpace(folder.PathOf("").c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    // Starts after the successful call, and the whole text is compared below, so the failing call
    // must log exactly this one line. The errno value 2 is ENOENT, for the missing path.
    LogCapture capture;
    EXPECT_FALSE(local.GetFreeSpace(folder.PathOf("missing").c_str(), bytes));
    EXPECT_EQ(capture.Text(), "statvfs failed with errno=2; path was " + folder.PathOf("missing") + "\n");
}

TEST(LocalFileSystem, DeviceFlagsTouchTheBackupAttributeOnlyWhenAsked)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    LocalFileSystemiPhone device;
    LocalFileSystemPosix posix;
    // A missing file shows whether the attribute was touched: changing it fails there.
    FileEntry missing(folder.PathOf("missing").c_str());
    struct Case
    {
        uint32_t mask;
        uint32_t values;
        bool touched;
    };
    // A flag counts only when its bit is in the mask, so the last row changes nothing although its
    // value bit is set. The backup bit in the mask touches the attribute whether it is being set
    // or cleared. The temporary bit does so only when it is turned on, and the hidden bit does
    // not.
    const Case cases[] = {
        {kFileFlagHidden, kFileFlagHidden, false},
        {kFileFlagTemporary, 0, false},
        {kFileFlagTemporary, kFileFlagTemporary, true},
        {kFileFlagExcludedFromBackup, 0, true},
        {kFileFlagTemporary | kFileFlagHidden | kFileFlagExcludedFromBackup, kFileFlagTemporary | kFileFlagHidden,
         true},
        {0, kFileFlagExcludedFromBackup, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(device.SetFileFlags(missing, c.mask, c.values), !c.touched) << c.mask << "/" << c.values;
        // The Posix handler reports success for the same rows even though the file is missing, so
        // its result says nothing about whether a flag was applied.
        EXPECT_TRUE(posix.SetFileFlags(missing, c.mask, c.values));
    }
}
