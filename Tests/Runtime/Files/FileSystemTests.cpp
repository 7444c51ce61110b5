#include "Runtime/Files/AssetCatalogFileSystemHandler.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include "Tests/Runtime/Files/FakeFileSystemHandler.h"

#include <gtest/gtest.h>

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
    fileSystem.RegisterHandler(&catalog);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("res:/level/data")), &catalog);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("res:level/data")), &catalog);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("/data/level0")), fileSystem.GetDefaultHandler());
    fileSystem.UnregisterHandler(&catalog);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("res:/level/data")), fileSystem.GetDefaultHandler());
}

TEST(FileSystem, AsksRegisteredHandlersFromTheLastRegistered)
{
    FileSystem fileSystem;
    FakeFileSystemHandler early("Early");
    FakeFileSystemHandler late("Late");
    early.claimPrefix = "bundle:";
    late.claimPrefix = "bundle:";
    fileSystem.RegisterHandler(&early);
    fileSystem.RegisterHandler(nullptr);
    fileSystem.RegisterHandler(&late);

    EXPECT_EQ(fileSystem.FindHandler(FileEntry("bundle:x")), &late);
    // The later handler answered, so the earlier one was never asked.
    EXPECT_TRUE(early.calls.empty());
    fileSystem.UnregisterHandler(&late);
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
    for (FileSystemHandler* h : {static_cast<FileSystemHandler*>(&a), static_cast<FileSystemHandler*>(&b),
                                 static_cast<FileSystemHandler*>(&b), static_cast<FileSystemHandler*>(&c),
                                 static_cast<FileSystemHandler*>(&b)})
        fileSystem.RegisterHandler(h);

    fileSystem.UnregisterHandler(&b);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("p:x")), &c);
    fileSystem.UnregisterHandler(&c);
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("p:x")), &a);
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
    EXPECT_EQ(fileSystem.AcquireMemoryFileSystem(), memory);
    EXPECT_EQ(fileSystem.FindHandler(memoryPath), memory);

    // Registered once: one unregistration removes it.
    fileSystem.UnregisterHandler(memory);
    EXPECT_EQ(fileSystem.FindHandler(memoryPath), fileSystem.GetDefaultHandler());
}

TEST(FileSystem, ProcessWideInstanceLivesBetweenCreateAndDestroy)
{
    CreateFileSystem();
    FileSystem& fileSystem = GetFileSystem();
    EXPECT_EQ(fileSystem.FindHandler(FileEntry("/x")), fileSystem.GetLocalHandler());
    DestroyFileSystem();
}
