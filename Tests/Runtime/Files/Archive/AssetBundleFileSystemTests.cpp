/*
 * Checks that archive paths go to an archive file system while storage is added and to the default
 * handler otherwise, and how path tests, redirects and the redirect hash behave. The fixture
 * creates the file system around each test. OpenBundle writes a small archive to disk and opens a
 * reader on it, which the test adds, removes and at last releases.
 */
#include "Runtime/Files/Archive/AssetBundleFileSystem.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Files/FileSystem.h"
#include "Tests/Runtime/Files/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class AssetBundleFileSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.IsValid());
        CreateFileSystem();
    }
    void TearDown() override { DestroyFileSystem(); }

    // For "a" the archive holds one file named CAB-a and the reader gets the prefix CAB-a/, hence
    // the path CAB-a/CAB-a in the tests. The caller releases the reader.
    ArchiveStorageReader* OpenBundle(const std::string& name)
    {
        const std::string path = m_Folder.PathOf(name);
        const std::string text = "bytes of " + name;
        std::vector<ArchiveWriterFile> files = {
            {core::string(("CAB-" + name).c_str()), std::vector<uint8_t>(text.begin(), text.end()), 4}};
        EXPECT_TRUE(WriteArchive(core::string(path.c_str()), files, ArchiveWriterSettings()));
        ArchiveStorageReader* reader = MIREL_NEW(ArchiveStorageReader, kMemFile);
        EXPECT_EQ(reader->Initialize(path.c_str(), 0), 0);
        reader->SetNodePrefix(("CAB-" + name + "/").c_str());
        return reader;
    }

    TempFolder m_Folder;
};

TEST_F(AssetBundleFileSystemTest, ArchivePathsReachTheRootUntilABundleIsMountedAndAfterTheLastGoes)
{
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    EXPECT_STREQ(bundles.GetName(), "ArchiveRedirect");
    FileEntry before;
    before.BindPath("archive:/CAB-a/CAB-a");
    EXPECT_EQ(before.handler, GetFileSystem().GetDefaultHandler());

    ArchiveStorageReader* first = OpenBundle("a");
    ASSERT_TRUE(bundles.AddStorage(first));
    ArchiveFileSystem* archive = bundles.GetArchiveFileSystem();
    ASSERT_NE(archive, nullptr);
    // A new entry is bound at each stage, so that its handler is chosen by the state of that
    // moment.
    FileEntry mounted;
    mounted.BindPath("archive:/CAB-a/CAB-a");
    EXPECT_EQ(mounted.handler, archive);
    EXPECT_TRUE(archive->Exists(mounted));

    bundles.RemoveStorage(first);
    EXPECT_FALSE(bundles.IsRegistered());
    FileEntry after;
    after.BindPath("archive:/CAB-a/CAB-a");
    EXPECT_EQ(after.handler, GetFileSystem().GetDefaultHandler());

    // A new reader registers the handler again over the same archive file system.
    ArchiveStorageReader* second = OpenBundle("b");
    ASSERT_TRUE(bundles.AddStorage(second));
    EXPECT_TRUE(bundles.IsRegistered());
    EXPECT_EQ(bundles.GetArchiveFileSystem(), archive);
    bundles.RemoveStorage(second);
    // RemoveStorage leaves the test's own reference alone, so both readers are still released
    // here.
    first->Release();
    second->Release();
}

TEST_F(AssetBundleFileSystemTest, PathsAndRedirects)
{
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    EXPECT_EQ(bundles.ToAbsolutePath("CAB-1/x"), core::string("archive:/CAB-1/x"));
    EXPECT_EQ(bundles.ToAbsolutePath("archive:/CAB-1/x"), core::string("archive:/CAB-1/x"));
    EXPECT_TRUE(bundles.IsAbsolutePath("archive:/x"));
    EXPECT_FALSE(bundles.IsHandled("archive:x"));

    // A listed path is rewritten and bound by the handler of the new path.
    const std::string target = m_Folder.PathOf("redirected.txt");
    bundles.GetRedirectTable()[core::string("moved/file")] = core::string(target.c_str());
    FileEntry entry;
    entry.SetPath("archive://moved/file");
    bundles.BindEntry(entry);
    EXPECT_STREQ(entry.path, target.c_str());
    EXPECT_EQ(entry.handler, GetFileSystem().FindHandler(target.c_str()));
    EXPECT_FALSE(bundles.CheckAccess(entry, 0));
    // Emptied so that the rewrite cannot affect later lookups in this table.
    bundles.GetRedirectTable().clear();

    RedirectPathHash hash;
    // 5381 * 33 ^ 'a'
    EXPECT_EQ(hash(core::string("a")), size_t((5381ull * 33) ^ 'a'));
    // The byte counts as a signed char: 0xff becomes -1 and flips all 64 bits, where an unsigned
    // byte would flip only the low eight.
    EXPECT_EQ(hash(core::string("\xff")), size_t((5381ull * 33) ^ uint64_t(-1)));
}
} // namespace
