#pragma once

#include "Game/Persistence/Cloud/CloudContext.h"
#include "Game/Persistence/Cloud/CloudContextSource.h"
#include "Game/Persistence/Cloud/LoopbackCloudStore.h"
#include "Game/Persistence/Cloud/SaveFileStore.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/Services/CloudStoreStandIn.h"
#include "Platform/Services/ServiceJournal.h"
#include "ScriptAPI/Core/Application.h"
#include "Tests/Game/Profile/ProfileTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The cloud suites' base: the save folder of the profile suites, a loopback cloud store over a
// temporary folder of the test's own (unavailable until Connect; the document plugin's stand-in
// keeps its container there too), a host for the cloud routines, and the network's reachability
// as the engine reports it to these suites (g_Reachability; 2, a local network, at every start).
namespace cloud_test
{
namespace SR = Mirel::ScriptRuntime;
using Game::Persistence::ByteArray;
using Game::Persistence::CloudContext;
using Game::Persistence::ICloudStore;
using SR::Ref;

inline Ref<ByteArray> Bytes(const std::string& text)
{
    Ref<ByteArray> bytes = ByteArray::New(int32_t(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        (*bytes)[int32_t(i)] = uint8_t(text[i]);
    return bytes;
}

inline int32_t g_Reachability = 2;
inline int32_t Reachability()
{
    return g_Reachability;
}

class CloudFolderTest : public profile_test::SaveFolderTest
{
protected:
    static void SetUpTestSuite()
    {
        SR::RegisterInternalCall("MirelEngine.Application::get_internetReachability()", &Reachability);
        SaveFolderTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        SaveFolderTest::SetUp();
        g_Reachability = 2;
        ASSERT_EQ(MirelEngine::Application::get_internetReachability(),
                  MirelEngine::NetworkReachability::ReachableViaLocalAreaNetwork)
            << "the engine's reachability was read before the cloud suites could stand in for it";
        char pattern[] = "/tmp/mirel-cloud-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Cloud = pattern;
        Mirel::Services::SetCloudStoreFolder("");
        Mirel::Services::TakeJournal();
        m_Host = AddScript<Game::Persistence::CloudContextSource>(MakeGameObject("CloudHost"));
        m_Store = SR::RefCast<ICloudStore>(Ref<System::Object>(SR::New<Game::Persistence::LoopbackCloudStore>()));
    }
    void TearDown() override
    {
        g_Reachability = 2;
        Mirel::Services::SetCloudStoreFolder("");
        std::filesystem::remove_all(m_Cloud);
        Game::Persistence::SaveFileStore::rootPath = nullptr;
        SaveFolderTest::TearDown();
    }
    void Connect() { Mirel::Services::SetCloudStoreFolder(m_Cloud); }
    Ref<CloudContext> Context(int32_t attempts = 2)
    {
        return SR::New<CloudContext>(Ref<MirelEngine::MonoBehaviour>(m_Host.Get()), m_Store, attempts);
    }
    // Runs the routine on the host for a few frames (every loopback answer takes one).
    void RunOnHost(Ref<System::Collections::IEnumerator> routine, int frames = 12)
    {
        m_Host->StartCoroutine(routine);
        Frames(frames);
    }
    void WriteLocal(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string CloudFile(const std::string& flatName) { return profile_test::FileText(m_Cloud + "/" + flatName); }
    bool InCloud(const std::string& flatName) { return std::filesystem::exists(m_Cloud + "/" + flatName); }

    std::string m_Cloud;
    Ref<Game::Persistence::CloudContextSource> m_Host;
    Ref<ICloudStore> m_Store;
};
} // namespace cloud_test
