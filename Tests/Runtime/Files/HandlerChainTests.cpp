#include "Runtime/Files/CurrentDirectory.h"
#include "Runtime/Files/HandlerChain.h"

#include "Tests/Runtime/Files/FakeFileSystemHandler.h"

#include <gtest/gtest.h>

#include <string>

TEST(FileEntry, CutsThePathAndTurnsBackslashesIntoSlashes)
{
    const FileEntry entry("res:a\\b\\c");
    EXPECT_STREQ(entry.path, "res:a/b/c");
    // Without a file system every entry binds to the stand-alone local handler.
    ASSERT_NE(entry.handler, nullptr);
    EXPECT_STREQ(entry.handler->GetName(), "Local");
    EXPECT_EQ(entry.status, kFileStatusOk);

    const std::string longPath(2000, 'x');
    const FileEntry cut(longPath.c_str());
    EXPECT_EQ(std::string(cut.path), longPath.substr(0, FileEntry::kMaxPathLength));
}

TEST(FileSystemHandler, DefaultsReportNotSupportedAndDeleteRecursiveAlwaysSucceeds)
{
    FakeFileSystemHandler handler("Fake");
    FileEntry entry("/x");
    FileEntry other("/y");
    uint32_t flags = 0;
    core::string parent;

    struct Case
    {
        const char* name;
        bool (*call)(FileSystemHandler&, FileEntry&, FileEntry&);
    };
    const Case notSupported[] = {
        {"ReservedEntryQuery", [](FileSystemHandler& h, FileEntry& e, FileEntry&) { return h.ReservedEntryQuery(e); }},
        {"IsSymbolicLink", [](FileSystemHandler& h, FileEntry& e, FileEntry&) { return h.IsSymbolicLink(e); }},
        {"IsLocked", [](FileSystemHandler& h, FileEntry& e, FileEntry&) { return h.IsLocked(e); }},
        {"ResolveSymbolicLink",
         [](FileSystemHandler& h, FileEntry& e, FileEntry& o) { return h.ResolveSymbolicLink(e, o); }},
        {"Lock", [](FileSystemHandler& h, FileEntry& e, FileEntry&) { return h.Lock(e, 2); }},
        {"Copy", [](FileSystemHandler& h, FileEntry& e, FileEntry& o) { return h.Copy(e, o); }},
        {"Move", [](FileSystemHandler& h, FileEntry& e, FileEntry& o) { return h.Move(e, o); }},
        {"CheckAccess", [](FileSystemHandler& h, FileEntry& e, FileEntry&) { return h.CheckAccess(e, 0); }},
        {"ReservedEntryOperation",
         [](FileSystemHandler& h, FileEntry& e, FileEntry&) { return h.ReservedEntryOperation(e); }},
    };
    for (const Case& c : notSupported)
    {
        entry.status = kFileStatusOk;
        EXPECT_FALSE(c.call(handler, entry, other)) << c.name;
        EXPECT_EQ(entry.status, kFileStatusNotSupported) << c.name;
        EXPECT_EQ(other.status, kFileStatusOk) << c.name;
    }
    entry.status = kFileStatusOk;
    EXPECT_TRUE(handler.GetModificationTime(entry).IsEmpty());
    EXPECT_EQ(entry.status, kFileStatusNotSupported);

    // Plain false, no status.
    entry.status = kFileStatusOk;
    EXPECT_FALSE(handler.GetFileFlags(entry, flags));
    EXPECT_FALSE(handler.SetFileFlags(entry, 1, 1));
    EXPECT_FALSE(handler.CreateAsFile(entry));
    EXPECT_FALSE(handler.GetParentDirectory("/a/b", parent));
    EXPECT_EQ(handler.GetFileName("/a/b"), nullptr);
    const ReservedEntryPair pair = handler.ReservedEntryPairQuery(entry);
    EXPECT_EQ(pair.first | pair.second, 0u);
    EXPECT_EQ(entry.status, kFileStatusOk);

    // The deletion fails, the recursive form still answers true.
    EXPECT_TRUE(handler.DeleteRecursive(entry));
    EXPECT_EQ(handler.calls.back(), "Delete");
}

TEST(HandlerChain, EmptyChainAnswersNeutrally)
{
    HandlerChain chain;
    FileEntry entry("/a/b");
    FileEntry other("/c");
    dynamic_array<EnumeratedEntry> listed(kMemFile);
    uint32_t flags = 0;
    core::string parent;
    unsigned char byte = 0;
    uint64_t count = 0;

    EXPECT_FALSE(chain.Open(entry, kFileModeRead, 0));
    EXPECT_FALSE(chain.ReadAt(entry, 0, 1, &byte, &count));
    EXPECT_FALSE(chain.Read(entry, 1, &byte, &count));
    EXPECT_FALSE(chain.WriteAt(entry, 0, 1, &byte, &count));
    EXPECT_FALSE(chain.Write(entry, 1, &byte, &count));
    EXPECT_TRUE(chain.Close(entry));
    EXPECT_FALSE(chain.Seek(entry, 0, kFileOriginBegin));
    EXPECT_EQ(chain.Position(entry), 0u);
    EXPECT_FALSE(chain.SetLength(entry, 0));
    EXPECT_EQ(chain.Size(entry), 0u);
    EXPECT_FALSE(chain.IsHandled(entry.path));
    EXPECT_TRUE(chain.ToAbsolutePath("a/b") == "a/b");
    EXPECT_FALSE(chain.IsAbsolutePath("/a"));
    EXPECT_STREQ(chain.GetName(), "Chain");
    EXPECT_FALSE(chain.GetParentDirectory("/a/b", parent));
    EXPECT_EQ(chain.GetFileName("/a/b"), nullptr);
    EXPECT_FALSE(chain.IsDirectory(entry));
    EXPECT_FALSE(chain.ReservedEntryQuery(entry));
    EXPECT_FALSE(chain.IsSymbolicLink(entry));
    EXPECT_TRUE(chain.GetModificationTime(entry).IsEmpty());
    EXPECT_FALSE(chain.IsLocked(entry));
    EXPECT_FALSE(chain.GetFileFlags(entry, flags));
    EXPECT_FALSE(chain.SetFileFlags(entry, 1, 1));
    EXPECT_FALSE(chain.CreateAsFile(entry));
    EXPECT_FALSE(chain.CreateDirectory(entry));
    EXPECT_FALSE(chain.Delete(entry, true));
    EXPECT_FALSE(chain.DeleteRecursive(entry));
    EXPECT_FALSE(chain.ResolveSymbolicLink(entry, other));
    EXPECT_FALSE(chain.Lock(entry, 2));
    EXPECT_FALSE(chain.Copy(entry, other));
    EXPECT_FALSE(chain.Move(entry, other));
    const ReservedEntryPair pair = chain.ReservedEntryPairQuery(entry);
    EXPECT_EQ(pair.first | pair.second, 0u);
    EXPECT_FALSE(chain.CheckAccess(entry, 0));
    EXPECT_FALSE(chain.Enumerate(entry, listed, false, nullptr, 0));
    EXPECT_FALSE(chain.ReservedEntryOperation(entry));
    EXPECT_FALSE(chain.Exists(entry));
    // The chain records nothing itself.
    EXPECT_EQ(entry.status, kFileStatusOk);

    chain.BindEntry(entry);
    EXPECT_EQ(entry.handler, &chain);
    EXPECT_EQ(entry.accessor, &chain);
}

TEST(HandlerChain, OpensFromTheNewestHandlerThatSucceedsAndBindsTheEntryToIt)
{
    FakeFileSystemHandler local("Local");
    FakeFileSystemHandler archive("Archive");
    local.openable = {"/data/level0", "/data/only-local"};
    archive.openable = {"/data/level0"};
    HandlerChain chain;
    chain.Add(&local);
    chain.Add(&archive);

    struct Case
    {
        const char* path;
        FileSystemHandler* expected;
    };
    const Case cases[] = {
        {"/data/level0", &archive}, {"/data/only-local", &local}, {"/data/nowhere", nullptr}};
    for (const Case& c : cases)
    {
        FileEntry entry(c.path);
        chain.BindEntry(entry);
        EXPECT_EQ(chain.Open(entry, kFileModeRead, 0), c.expected != nullptr) << c.path;
        if (c.expected != nullptr)
        {
            EXPECT_EQ(entry.handler, c.expected) << c.path;
            EXPECT_EQ(entry.accessor, c.expected) << c.path;
            entry.accessor->Close(entry);
        }
        else
        {
            EXPECT_EQ(entry.handler, &chain);
        }
    }
}

TEST(HandlerChain, OwnerQueriesGoOnlyToTheNewestHandlerThatHasTheEntry)
{
    FakeFileSystemHandler local("Local");
    FakeFileSystemHandler archive("Archive");
    local.existing = {"/data/folder", "/data/local-file"};
    local.directories = {"/data/folder"};
    local.size = 11;
    archive.existing = {"/data/folder"};
    archive.size = 22;
    HandlerChain chain;
    chain.Add(&local);
    chain.Add(&archive);

    // The archive's node of the same path is no directory, and it hides the local directory.
    FileEntry shared("/data/folder");
    EXPECT_TRUE(chain.Exists(shared));
    EXPECT_FALSE(chain.IsDirectory(shared));
    EXPECT_EQ(chain.Size(shared), 22u);
    EXPECT_TRUE(local.calls.empty());

    FileEntry localOnly("/data/local-file");
    EXPECT_EQ(chain.Size(localOnly), 11u);
    FileEntry missing("/data/missing");
    EXPECT_EQ(chain.Size(missing), 0u);
    EXPECT_FALSE(chain.IsDirectory(missing));
}

TEST(HandlerChain, AbsolutePathsFileNamesAndListingsFollowTheirRules)
{
    FakeFileSystemHandler first("First");
    FakeFileSystemHandler second("Second");
    FakeFileSystemHandler third("Third");
    first.claimPrefix = "one:";
    third.claimPrefix = "three:";
    first.listing = {"/d/local-a", "/d/shared"};
    second.listing = {"/d/archive-a", "/d/shared"};
    first.answerEnumerate = true;
    HandlerChain chain;
    chain.Add(&first);
    chain.Add(&second);
    chain.Add(&third);

    // Third answers first with a changed path; Second answers the path unchanged and is skipped.
    EXPECT_TRUE(chain.ToAbsolutePath("x") == "three:x");

    FileEntry folder("/d");
    dynamic_array<EnumeratedEntry> listed(kMemFile);
    listed.push_back().entry.SetPath("kept");
    EXPECT_TRUE(chain.Enumerate(folder, listed, false, nullptr, 0));
    // Newest handler first, duplicates kept, the array never cleared.
    const char* expected[] = {"kept", "/d/archive-a", "/d/shared", "/d/local-a", "/d/shared"};
    ASSERT_EQ(listed.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_STREQ(listed[i].entry.path, expected[i]);
}

TEST(CurrentDirectory, SetReturnsThePreviousValueAndKeepsAtMost1039Characters)
{
    const core::string saved = SetCurrentDirectory("/data");
    EXPECT_TRUE(SetCurrentDirectory("/other") == "/data");
    const std::string longPath(2000, 'd');
    SetCurrentDirectory(longPath.c_str());
    EXPECT_EQ(std::string(GetCurrentDirectory().c_str()), longPath.substr(0, 1039));
    SetCurrentDirectory(saved.c_str());
}
