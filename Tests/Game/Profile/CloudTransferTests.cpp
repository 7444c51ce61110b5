// A download lands under the save root only for a plain relative cloud name; a name from another
// device that climbs out, is rooted or holds control characters writes nothing at all.
#include "Game/Persistence/Cloud/CloudFileRoutines.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using Game::Persistence::ByteArray;
using Game::Persistence::CloudContext;
using Game::Persistence::CloudFileRoutines;
using Game::Persistence::CloudStorageHelper;
using Game::Persistence::ICloudOperation;
using Game::Persistence::ICloudStore;
using Game::Persistence::OfflineCloudStore;
using profile_test::Text;
using SR::Ref;

class CloudTransferTest : public profile_test::SaveFolderTest
{
protected:
    Ref<ICloudOperation> Download(const std::string& bytes)
    {
        Ref<ICloudOperation> operation = SR::New<ICloudOperation>();
        operation->IsDone = true;
        operation->Succeeded = true;
        operation->Bytes = ByteArray::New(int32_t(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            (*operation->Bytes)[int32_t(i)] = uint8_t(bytes[i]);
        return operation;
    }
    Ref<CloudContext> Context()
    {
        Ref<ICloudStore> store = SR::RefCast<ICloudStore>(Ref<System::Object>(SR::New<OfflineCloudStore>()));
        return SR::New<CloudContext>(nullptr, store, 1);
    }
    // Every entry under the save root, one path a line.
    std::string Tree()
    {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Root))
            all += std::filesystem::relative(entry.path(), m_Root).string() + "\n";
        return all;
    }
};

TEST_F(CloudTransferTest, AHostileCloudNameWritesNothingLocally)
{
    const std::string hostile[] = {"../x",      "/etc/x",     "a/../../b", "a/./b",  "a//b",     "\\x",
                                   "C:/x",      "a/\x01x",    "line\nx",   "tab\tx", "del\x7fx", "..",
                                   "a/b/",      "",           "x/..\\..\\y"};
    for (const std::string& name : hostile)
    {
        TakeLog();
        CloudFileRoutines::SaveDownloaded(Context(), Download("evil"), Text(m_Root), Text(name));
        EXPECT_EQ(Tree(), "") << "name: " << name;
        EXPECT_NE(TakeLog().find("Cloud download refused"), std::string::npos) << "name: " << name;
        EXPECT_FALSE(CloudFileRoutines::IsPlainCloudName(Text(name))) << "name: " << name;
    }
    EXPECT_FALSE(std::filesystem::exists(m_Root + "/../x"));
}

TEST_F(CloudTransferTest, NamesWithAnIgnorePrefixAreIgnoredAndLogged)
{
    for (const char* prefix : CloudStorageHelper::kIgnorePrefixes)
    {
        TakeLog();
        EXPECT_TRUE(CloudStorageHelper::IsIgnored(Text(std::string(prefix) + "file"), true)) << prefix;
        EXPECT_NE(TakeLog().find(std::string(prefix) + "file"), std::string::npos) << prefix;
    }
    EXPECT_FALSE(CloudStorageHelper::IsIgnored(Text("profile.dat"), true));
    EXPECT_EQ(TakeLog(), "");
}
} // namespace

namespace
{
// A plain name, also one in a subfolder that is not there yet, lands under the save root as it is,
// with the root given as the worker gives it (a slash at its end) or without one.
TEST_F(CloudTransferTest, APlainCloudNameLandsUnderTheSaveRoot)
{
    for (const std::string& root : {m_Root + "/", m_Root})
        for (const std::string name : {"profile.dat", "Replays/level 1.dat"})
        {
            const std::string bytes = "bytes of " + name + " under " + root;
            EXPECT_TRUE(CloudFileRoutines::IsPlainCloudName(Text(name))) << name;
            EXPECT_EQ(profile_test::Raised([&] {
                          CloudFileRoutines::SaveDownloaded(Context(), Download(bytes), Text(root), Text(name));
                      }),
                      "")
                << name;
            EXPECT_EQ(profile_test::FileText(m_Root + "/" + name), bytes);
        }
}
} // namespace
