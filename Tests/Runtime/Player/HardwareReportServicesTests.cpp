#include "Platform/Host/Device/DefaultsStore.h"
#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Network/Web/WWWTransport.h"
#include "Runtime/Player/AdsIdHandler.h"
#include "Runtime/Player/HardwareSurvey.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Runtime/PlayerHost/HardwareReportServices.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Mirel::Host::DefaultsStore;

// The player host's services over preferences and a bundle folder of their own.
class PlayerHardwareReports : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mirel-hwreport-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Root = made;
        m_Store = std::make_unique<DefaultsStore>(m_Root + "/PlayerPrefs.dat");
        PlayerPrefs::SetStoreForTesting(m_Store.get());
    }
    void TearDown() override
    {
        RemoveHardwareReportServices();
        PlayerPrefs::SetStoreForTesting(nullptr);
        std::filesystem::remove_all(m_Root);
    }

    std::string m_Root;
    std::unique_ptr<DefaultsStore> m_Store;
};

TEST_F(PlayerHardwareReports, PreferencesAreYesOrNoTextsAndReachTheDisk)
{
    PlayerHardwareReportServices services(m_Root + "/statistics.txt");
    EXPECT_FALSE(services.GetBoolPreference("StatsDone", false));
    EXPECT_TRUE(services.GetBoolPreference("StatsDone", true));
    services.SetBoolPreference("StatsDone", true);
    DefaultsStore reread(m_Store->GetPath());
    ASSERT_EQ(reread.Load(), DefaultsStore::LoadResult::Loaded);
    DefaultsStore::Value value;
    ASSERT_TRUE(reread.Get("StatsDone", &value));
    EXPECT_EQ(value.text, "yes");
    EXPECT_TRUE(services.GetBoolPreference("StatsDone", false));
    services.SetBoolPreference("StatsDone", false);
    EXPECT_FALSE(services.GetBoolPreference("StatsDone", true));

    // Any other text, or a value of another kind, reads as the default.
    m_Store->SetText("StatsDone", "true");
    EXPECT_FALSE(services.GetBoolPreference("StatsDone", false));
    EXPECT_TRUE(services.GetBoolPreference("StatsDone", true));
    m_Store->SetInteger("StatsDone", 1);
    EXPECT_FALSE(services.GetBoolPreference("StatsDone", false));
}

TEST_F(PlayerHardwareReports, TheSurveyTakesTheDevicesFactsAndTheCapabilities)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    const GraphicsCapabilities saved = caps;
    caps.rendererString = "Test Renderer";
    caps.vendorString = "Test Vendor";
    caps.versionString = "OpenGL ES 3.0 Drv 7";
    caps.driverVersionString = "Drv 7";
    caps.graphicsShaderLevel = 35;
    caps.videoMemoryMB = 511.9f;
    for (bool& supported : caps.textureFormatSupport)
        supported = false;
    for (bool& supported : caps.renderTextureFormatSupport)
        supported = false;
    // Texture formats 12 and 57, the last texture format entry 63 and render-texture formats 1
    // (entry 65) and 12 (entry 76).
    caps.textureFormatSupport[12] = caps.textureFormatSupport[57] = caps.textureFormatSupport[63] = true;
    caps.renderTextureFormatSupport[1] = caps.renderTextureFormatSupport[12] = true;

    PlayerHardwareReportServices services(m_Root + "/statistics.txt");
    const HardwareSurveyValues values = services.GatherSurveyValues();
    caps = saved;
    EXPECT_EQ(values.gfxName, "Test Renderer");
    EXPECT_EQ(values.gfxVendor, "Test Vendor");
    EXPECT_EQ(values.gfxVersion, "OpenGL ES 3.0 Drv 7");
    EXPECT_EQ(values.gfxDriver, "Drv 7");
    EXPECT_EQ(values.gfxShader, 35);
    EXPECT_EQ(values.vram, 511);
    EXPECT_EQ(values.gfxTex, 1 | 2 | 64);
    EXPECT_EQ(values.gfxRt, 1 | 2 | 4 | 64);
    // No device in this process: no renderer id.
    EXPECT_FALSE(values.gfxApi.has_value());
    const char* vendorId = Mirel::Host::GetVendorIdentifier();
    EXPECT_EQ(values.uuid, vendorId != nullptr ? vendorId : "");
    EXPECT_EQ(values.os, Mirel::Host::GetOperatingSystemText());
    EXPECT_EQ(values.platform, 8);
    EXPECT_EQ(services.GatherUsageValues().uuid, values.uuid);
}

const WWWConnectionFunctions kHostConnections = {
    &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
    &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
};

// As the player starts: the services installed with the bundle folder, whose statistics settings
// name a loopback server; the reporter's start sends the survey once and marks it done.
TEST_F(PlayerHardwareReports, TheInstalledServicesSendTheSurveyToTheBundlesStatisticsHost)
{
    LoopbackHttpServer server{[](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Make(200, "OK", {}, ""); },
                              {true}};
    Mirel::UrlLoading::SetTrustedCertificatesFileForTesting(server.CertificateFile());
    SetWWWConnectionFunctions(&kHostConnections);
    const std::string host = server.BaseUrl().substr(std::string("https://").size());
    const std::string salt = "0123456789abcdef0123456789ab";
    std::ofstream(m_Root + "/" + kStatisticsSettingsFileName) << "host=" << host << "\nsalt=" << salt << "\n";

    InstallHardwareReportServices(m_Root.c_str());
    GetHardwareInfoReporter().Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    GetHardwareInfoReporter().Shutdown();
    SetWWWConnectionFunctions(nullptr);
    Mirel::UrlLoading::SetTrustedCertificatesFileForTesting({});

    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/HWStats.cgi");
    PlayerHardwareReportServices services(m_Root + "/" + kStatisticsSettingsFileName);
    EXPECT_EQ(requests[0].body, BuildHardwareSurveyForm(salt, services.GatherSurveyValues()));
    EXPECT_TRUE(services.GetBoolPreference("StatsDone", false));
}
} // namespace
