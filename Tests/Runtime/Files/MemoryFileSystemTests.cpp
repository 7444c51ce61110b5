/*
 * Checks the in-memory file handler by writing, listing, moving and deleting entries under a
 * "mem:/" root, without touching the disk. Paths are reduced to lower-case keys without the root,
 * so different spellings reach the same entry, and listings show the lower-case form. Directories
 * are entries of their own: a file can exist below a path that was never created as one. An open
 * writer shuts out later opens and moves onto its file, so each test has to close its entries
 * before it goes on. Several results differ on purpose from those of the local handler, and the
 * tests pin them down.
 */
#include "Runtime/Files/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Creates or replaces a file in one step. The calls are chained so that each runs only if the one
// before it succeeded, and Close is part of the result because a file left open for writing could
// not be opened again.
bool WriteFile(MemoryFileSystem& memory, const char* path, const std::string& text)
{
    FileEntry entry(path);
    uint64_t count = 0;
    return memory.Open(entry, kFileModeWrite, 0) && memory.Write(entry, text.size(), text.data(), &count) &&
           memory.Close(entry);
}

// Returns the whole content, or a marker when the file does not open, so a refused open cannot be
// confused with an empty file.
std::string ReadFile(MemoryFileSystem& memory, const char* path)
{
    FileEntry entry(path);
    if (!memory.Open(entry, kFileModeRead, 0))
        return "<closed>";
    std::string text(size_t(memory.Size(entry)), 0);
    uint64_t count = 0;
    memory.ReadAt(entry, 0, text.size(), text.data(), &count);
    memory.Close(entry);
    // Cuts the text to the bytes that really arrived. The count starts at 0, so a read that
    // delivers nothing gives an empty string and not a run of zero bytes.
    text.resize(size_t(count));
    return text;
}
}

TEST(MemoryFileSystem, KeysIgnoreRootCaseAndSurroundingSlashes)
{
    MemoryFileSystem memory("mem:/");
    // The root was given with a slash at its end and is kept without it.
    EXPECT_TRUE(memory.GetRoot() == "mem:");
    struct Case
    {
        const char* path;
        const char* key;
    };
    // Everything up to and including the root is dropped, even when something stands before it, so
    // "x/mem:/a" becomes "a". Slashes at both ends go as well, and the rest is put in lower case.
    // The root itself has the empty key.
    const Case cases[] = {
        {"mem:/Bundle/Data/", "bundle/data"}, {"mem://bundle/data", "bundle/data"}, {"bundle/data", "bundle/data"},
        {"x/mem:/a", "a"}, {"mem:", ""}, {"mem:/", ""},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(memory.MakeKey(c.path) == c.key) << c.path;
    EXPECT_TRUE(memory.IsHandled("x/mem:/a"));
    EXPECT_FALSE(memory.IsHandled("/data/a"));
    EXPECT_TRUE(memory.IsAbsolutePath("mem:/a"));
    EXPECT_TRUE(memory.ToAbsolutePath("a") == "mem:/a");
    EXPECT_STREQ(memory.GetName(), "Memory");
}

TEST(MemoryFileSystem, HoldsFilesThatAreWrittenAppendedAndRead)
{
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(WriteFile(memory, "mem:/a/one", "hello"));
    // Neither "a" nor "A" was created as a directory; writing a file does not need one. The file
    // is read back as "a/two" below, since the case of a path does not matter.
    ASSERT_TRUE(WriteFile(memory, "mem:/A/Two", "xy"));
    EXPECT_EQ(ReadFile(memory, "mem:/a/one"), "hello");
    EXPECT_EQ(ReadFile(memory, "mem:/a/two"), "xy");

    FileEntry append("mem:/a/one");
    uint64_t count = 0;
    ASSERT_TRUE(memory.Open(append, kFileModeAppend, 0));
    EXPECT_TRUE(memory.Write(append, 3, "!!!", &count));
    EXPECT_TRUE(memory.Close(append));
    EXPECT_EQ(ReadFile(memory, "mem:/a/one"), "hello!!!");
    // The entry is closed, so the size is looked up by path: 5 bytes plus the 3 appended.
    EXPECT_EQ(memory.Size(append), 8u);

    // Writing truncates; a missing file does not open for reading.
    ASSERT_TRUE(WriteFile(memory, "mem:/a/one", "z"));
    EXPECT_EQ(ReadFile(memory, "mem:/a/one"), "z");
    EXPECT_EQ(ReadFile(memory, "mem:/missing"), "<closed>");
}

TEST(MemoryFileSystem, OneWriterExcludesOthersAndReadsStopAtTheEnd)
{
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(WriteFile(memory, "mem:/f", "0123456789"));

    FileEntry reader("mem:/f");
    ASSERT_TRUE(memory.Open(reader, kFileModeRead, 0));
    char buffer[16] = {};
    uint64_t count = 0;
    // Offset 8 of 10 bytes leaves 2 to read, and the short read is a success.
    EXPECT_TRUE(memory.ReadAt(reader, 8, 10, buffer, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::memcmp(buffer, "89", 2), 0);
    // Starting past the end also succeeds, with a count of 0. Callers have to use the count to
    // notice the end.
    EXPECT_TRUE(memory.ReadAt(reader, 50, 1, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(memory.Write(reader, 1, "x", &count));
    // The file has 10 bytes, so 11 is out of range and refused.
    EXPECT_FALSE(memory.Seek(reader, 11, kFileOriginBegin));
    // Offsets from the end count backwards: 10 - 3 = 7.
    EXPECT_TRUE(memory.Seek(reader, 3, kFileOriginEnd));
    EXPECT_EQ(memory.Position(reader), 7u);

    // A writer may join readers; while it writes, nobody else opens the file.
    FileEntry writer("mem:/f");
    ASSERT_TRUE(memory.Open(writer, kFileModeReadWrite, 0));
    // Tries both a read and a write while the writer is open. The earlier reader is still open
    // too, but it is the writer that shuts others out.
    FileEntry second("mem:/f");
    EXPECT_FALSE(memory.Open(second, kFileModeRead, 0));
    EXPECT_FALSE(memory.Open(second, kFileModeWrite, 0));
    EXPECT_TRUE(memory.Close(writer));
    EXPECT_TRUE(memory.Close(reader));
    // An entry that is no longer open cannot be closed again. The local handler returns true in
    // the same situation.
    EXPECT_FALSE(memory.Close(reader));
    EXPECT_TRUE(memory.Open(second, kFileModeRead, 0));
    EXPECT_TRUE(memory.Close(second));
}

TEST(MemoryFileSystem, DirectoriesAndDeletion)
{
    MemoryFileSystem memory("mem:/");
    FileEntry root("mem:/");
    FileEntry folder("mem:/d");
    EXPECT_TRUE(memory.IsDirectory(root));
    EXPECT_TRUE(memory.CreateDirectory(folder));
    EXPECT_FALSE(memory.CreateDirectory(folder));
    ASSERT_TRUE(WriteFile(memory, "mem:/d/a", "1"));
    // Its key begins with the same letter as the folder "d" but is not inside it. A recursive
    // delete that compared bare prefixes, without the slash, would remove it too.
    ASSERT_TRUE(WriteFile(memory, "mem:/d-sibling", "2"));
    FileEntry inside("mem:/d/a");
    EXPECT_TRUE(memory.Exists(inside));
    EXPECT_FALSE(memory.IsDirectory(inside));
    FileEntry asFile("mem:/d/b");
    EXPECT_TRUE(memory.CreateAsFile(asFile));
    // An existing file is refused here, whereas the local handler empties it and reports success.
    EXPECT_FALSE(memory.CreateAsFile(asFile));
    EXPECT_FALSE(memory.Open(folder, kFileModeWrite, 0));

    // The root cannot be deleted, not even recursively. Without the recursive flag, a folder with
    // contents is refused as well.
    EXPECT_FALSE(memory.Delete(root, true));
    EXPECT_FALSE(memory.Delete(folder, false));
    EXPECT_TRUE(memory.Exists(inside));

    // An open file keeps its bytes after its entry is deleted.
    FileEntry reader("mem:/d/a");
    ASSERT_TRUE(memory.Open(reader, kFileModeRead, 0));
    EXPECT_TRUE(memory.Delete(folder, true));
    EXPECT_FALSE(memory.Exists(folder));
    EXPECT_FALSE(memory.Exists(inside));
    EXPECT_EQ(ReadFile(memory, "mem:/d-sibling"), "2");
    char byte = 0;
    uint64_t count = 0;
    // The reader was opened before the delete. Its path no longer exists, but the bytes stay
    // available to it until it is closed.
    EXPECT_TRUE(memory.ReadAt(reader, 0, 1, &byte, &count));
    EXPECT_EQ(byte, '1');
    EXPECT_TRUE(memory.Close(reader));
}

TEST(MemoryFileSystem, ReadersShareAFileThatAWriterLocks)
{
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(WriteFile(memory, "mem:/f", "abc"));
    FileEntry first("mem:/f");
    // Differs only in case, so both entries are readers of one file.
    FileEntry second("mem:/F");
    ASSERT_TRUE(memory.Open(first, kFileModeRead, 0));
    ASSERT_TRUE(memory.Open(second, kFileModeRead, 0));
    EXPECT_FALSE(memory.IsLocked(first));
    EXPECT_TRUE(memory.Close(first));
    EXPECT_TRUE(memory.Close(second));

    FileEntry writer("mem:/f");
    ASSERT_TRUE(memory.Open(writer, kFileModeWrite, 0));
    // This entry was closed earlier and holds nothing. The answer is about the file its path
    // names, which the writer has open.
    EXPECT_TRUE(memory.IsLocked(first));
    FileEntry refused("mem:/f");
    // Set to a value that neither success nor a general error would leave, so any write to the
    // status during the refused opens would show.
    refused.status = kFileStatusNotFound;
    EXPECT_FALSE(memory.Open(refused, kFileModeAppend, 0));
    EXPECT_FALSE(memory.Open(refused, kFileModeRead, 0));
    // A refused open leaves the entry's status alone.
    EXPECT_EQ(refused.status, kFileStatusNotFound);
    EXPECT_TRUE(memory.Close(writer));
    EXPECT_FALSE(memory.IsLocked(first));
    ASSERT_TRUE(memory.Open(refused, kFileModeRead, 0));
    EXPECT_TRUE(memory.Close(refused));

    // A directory is never locked and reads as an empty file.
    FileEntry root("mem:/");
    EXPECT_FALSE(memory.IsLocked(root));
    ASSERT_TRUE(memory.Open(root, kFileModeRead, 0));
    EXPECT_EQ(memory.Size(root), 0u);
    EXPECT_TRUE(memory.Close(root));
}

TEST(MemoryFileSystem, MovesFilesButNotDirectories)
{
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(WriteFile(memory, "mem:/a", "from a"));
    ASSERT_TRUE(WriteFile(memory, "mem:/b", "old b"));
    FileEntry a("mem:/a");
    FileEntry b("mem:/B");
    // The destination exists under the key "b", so its old content is replaced by that of the
    // moved file.
    EXPECT_TRUE(memory.Move(a, b));
    EXPECT_FALSE(memory.Exists(a));
    EXPECT_EQ(ReadFile(memory, "mem:/b"), "from a");

    // A missing destination is created as a file.
    FileEntry c("mem:/dir/c");
    // "mem:/dir" was never created, and the move does not need it.
    EXPECT_TRUE(memory.Move(b, c));
    EXPECT_FALSE(memory.IsDirectory(c));
    EXPECT_EQ(ReadFile(memory, "mem:/dir/c"), "from a");

    FileEntry folder("mem:/dir2");
    ASSERT_TRUE(memory.CreateDirectory(folder));
    ASSERT_TRUE(WriteFile(memory, "mem:/d", "d"));
    FileEntry d("mem:/d");
    FileEntry root("mem:/");
    FileEntry missing("mem:/missing");
    // Holds pointers so that the rows share the entries declared above; the same one can then be
    // both source and destination.
    struct Case
    {
        FileEntry* source;
        FileEntry* destination;
    };
    const Case refused[] = {
        {&folder, &missing}, // directories do not move
        {&d, &folder},       // nor replace a directory
        {&c, &c},            // a file onto itself
        {&missing, &d},      // nothing to move
        {&root, &missing},   // the root
    };
    for (const Case& r : refused)
        EXPECT_FALSE(memory.Move(*r.source, *r.destination)) << r.source->path << " " << r.destination->path;
    // A refused move must change neither side: both files keep their content, and the missing
    // destination was not created along the way.
    EXPECT_EQ(ReadFile(memory, "mem:/dir/c"), "from a");
    EXPECT_EQ(ReadFile(memory, "mem:/d"), "d");
    EXPECT_FALSE(memory.Exists(missing));

    // Nor onto a file that is being written.
    FileEntry writer("mem:/d");
    ASSERT_TRUE(memory.Open(writer, kFileModeReadWrite, 0));
    EXPECT_FALSE(memory.Move(c, d));
    EXPECT_TRUE(memory.Close(writer));
    EXPECT_TRUE(memory.Move(c, d));
    EXPECT_EQ(ReadFile(memory, "mem:/d"), "from a");
}

namespace
{
// Lists a path as text, with a slash behind directories. The order is kept because the tests
// expect sorted output. A failed listing gives a marker, which sets it apart from an empty one.
std::vector<std::string> List(MemoryFileSystem& memory, const char* path, bool recursive, uint32_t filter = 0)
{
    FileEntry entry(path);
    dynamic_array<EnumeratedEntry> entries(kMemFile);
    if (!memory.Enumerate(entry, entries, recursive, nullptr, filter))
        return {"<failed>"};
    std::vector<std::string> paths;
    for (const EnumeratedEntry& listed : entries)
        paths.push_back(std::string(listed.entry.path) + (listed.isDirectory ? "/" : ""));
    return paths;
}
}

TEST(MemoryFileSystem, EnumeratesTheDirectoryAndNotItsSiblings)
{
    MemoryFileSystem memory("mem:/");
    // The two siblings are chosen for how they sort. In byte order "dir-x" comes between "dir" and
    // "dir/a", because "-" is less than "/", and "dirt" comes after them all. A walk over sorted
    // keys must step over the first without stopping and must not take in the second.
    for (const char* path : {"mem:/dir/a", "mem:/dir/sub/b", "mem:/dir-x", "mem:/dirt"})
        ASSERT_TRUE(WriteFile(memory, path, "1"));
    FileEntry dir("mem:/dir");
    FileEntry sub("mem:/dir/sub");
    ASSERT_TRUE(memory.CreateDirectory(dir));
    ASSERT_TRUE(memory.CreateDirectory(sub));

    using Paths = std::vector<std::string>;
    EXPECT_EQ(List(memory, "dir", false), (Paths{"dir/a", "dir/sub/"}));
    // The listed paths start the way the caller's did, with or without the root, but the rest is
    // in lower case.
    EXPECT_EQ(List(memory, "mem:/DIR/", true), (Paths{"mem:/dir/a", "mem:/dir/sub/", "mem:/dir/sub/b"}));
    EXPECT_EQ(List(memory, "mem:/", false), (Paths{"mem:/dir/", "mem:/dir-x", "mem:/dirt"}));
    // Four files and the two directories that were created.
    EXPECT_EQ(List(memory, "mem:/", true).size(), 6u);
    EXPECT_EQ(List(memory, "mem:/missing", true), Paths{"<failed>"});
    // A file lists nothing under it.
    EXPECT_EQ(List(memory, "mem:/dirt", true), Paths{});

    // Existing items of the caller's array are kept.
    FileEntry entry("dir/sub");
    dynamic_array<EnumeratedEntry> entries(kMemFile);
    entries.push_back(EnumeratedEntry());
    EXPECT_TRUE(memory.Enumerate(entry, entries, false, nullptr, 0));
    // One record was there before and one was added for the single file in the folder.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[1].entry.path, "dir/sub/b");
    EXPECT_EQ(entries[1].modificationTime.seconds, 0);
    EXPECT_FALSE(entries[1].isHidden);
    EXPECT_FALSE(entries[1].isSymbolicLink);
}

TEST(MemoryFileSystem, EnumerationFilters)
{
    MemoryFileSystem memory("mem:/");
    // "CVS" and "scratch.TMP" are written in capitals but listed in lower case, so the filters
    // have to recognise the names in that form.
    for (const char* path : {"mem:/d/.hidden", "mem:/d/CVS", "mem:/d/backup~", "mem:/d/scratch.TMP", "mem:/d/keep"})
        ASSERT_TRUE(WriteFile(memory, path, "1"));
    FileEntry d("mem:/d");
    FileEntry folder("mem:/d/temp.tmp");
    ASSERT_TRUE(memory.CreateDirectory(d));
    ASSERT_TRUE(memory.CreateDirectory(folder));

    using Paths = std::vector<std::string>;
    struct Case
    {
        uint32_t filter;
        Paths expected;
    };
    // The files filter 0x08 also removes ".hidden", which the local handler would keep, because
    // here it counts as an ordinary file. With 0x20 ".hidden", "backup~" and "cvs" go. With 0x40
    // "scratch.tmp" goes, but the directory "temp.tmp" stays although its name ends the same way.
    const Case cases[] = {
        {0x00, {"d/.hidden", "d/backup~", "d/cvs", "d/keep", "d/scratch.tmp", "d/temp.tmp/"}},
        {0x08, {"d/temp.tmp/"}},
        {0x10, {"d/.hidden", "d/backup~", "d/cvs", "d/keep", "d/scratch.tmp"}},
        {0x20, {"d/keep", "d/scratch.tmp", "d/temp.tmp/"}},
        {0x40, {"d/.hidden", "d/backup~", "d/cvs", "d/keep", "d/temp.tmp/"}},
        // Hidden-item bits never match: memory entries are not hidden.
        {0x06, {"d/.hidden", "d/backup~", "d/cvs", "d/keep", "d/scratch.tmp", "d/temp.tmp/"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(List(memory, "d", false, c.filter), c.expected) << c.filter;
}

TEST(MemoryFileSystem, PathQueriesAndUnsupportedOperations)
{
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(WriteFile(memory, "mem:/a/b/c", "1"));
    FileEntry a("mem:/a");
    ASSERT_TRUE(memory.CreateDirectory(a));

    core::string parent;
    EXPECT_TRUE(memory.GetParentDirectory("mem:/a/b", parent));
    EXPECT_TRUE(parent == "mem:/a");
    // "mem:/a/b" was never made an entry, though a file lies below it.
    EXPECT_FALSE(memory.GetParentDirectory("mem:/a/b/c", parent));
    // The parent's text is filled in even though the call returned false. The result tells whether
    // that parent exists as an entry, so callers must not read it as "no text was written".
    EXPECT_TRUE(parent == "mem:/a/b");
    EXPECT_STREQ(memory.GetFileName("mem:/a/b/c"), "c");

    FileEntry file("mem:/a/b/c");
    FileEntry other("mem:/x");
    EXPECT_TRUE(memory.GetModificationTime(file).IsEmpty());
    // This path does not exist, yet it gives the same empty time as the file above, so the time
    // cannot be used to test for existence.
    EXPECT_TRUE(memory.GetModificationTime(other).IsEmpty());
    EXPECT_FALSE(memory.IsLocked(other));
    EXPECT_FALSE(memory.Lock(file, 1));
    EXPECT_FALSE(memory.Copy(file, other));
    EXPECT_FALSE(memory.CheckAccess(file, 0));
    EXPECT_FALSE(memory.ResolveSymbolicLink(file, other));
    EXPECT_FALSE(memory.ReservedEntryOperation(file));
    EXPECT_FALSE(memory.DeleteRecursive(file));
    // DeleteRecursive is refused and must leave the file in place; Delete with its recursive flag
    // is the call that removes trees here.
    EXPECT_TRUE(memory.Exists(file));
    // Unlike the defaults, nothing records "not supported".
    EXPECT_EQ(file.status, kFileStatusOk);
    EXPECT_EQ(other.status, kFileStatusOk);
}
