#include "Platform/Host/Device/DeviceInfoTesting.h"
#include "Platform/UrlLoading/UrlConnection.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Player/AdsIdHandler.h"
#include "Runtime/Player/HardwareSurvey.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Tests/TestSupport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace
{
TEST(EscapeQueryValue, EncodesFormValues)
{
    const std::pair<std::string, std::string> cases[] = {
        {"A B/C", "A+B%2fC"},
        {"plain-text_1.2~*()$,[]", "plain-text_1.2~*()$,[]"},
        {"@&;:<>=?\"'/\\!#%+", "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b"},
        {std::string("\x01\x1f\x7f\x80\xff", 5), "%01%1f%7f%80%ff"},
        {std::string("a\0b", 3), "a%00b"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(EscapeQueryValue(text), escaped);
    }
}

TEST(HardwareSurvey, TheVersionLosesTheDriverTextFromItsThirdCharacterOn)
{
    struct Case
    {
        const char* version;
        const char* driver;
        const char* result;
    };
    const Case cases[] = {
        {"OpenGL ES 3.0 Apple A8 GPU", "Apple A8 GPU", "OpenGL ES 3.0"},
        {"Apple A8 GPU 3.0", "Apple A8 GPU", "Apple A8 GPU 3.0"},
        {"xApple", "Apple", "xApple"},
        {"xyApple z", "Apple", "x z"},
        {"OpenGL ES 3.0", "", "OpenGL ES 3.0"},
        {"OpenGL ES 3.0", "Mali", "OpenGL ES 3.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoveDriverFromVersion(c.version, c.driver), c.result) << c.version;
}

constexpr const char kSalt[] = "0123456789abcdef0123456789ab";
// md5sum of the salt and the digest's fields, one after the other, worked out beside this test.
constexpr const char kDigest[] = "a32a7eacb1a9d2ba3ec3875338a8b860";

HardwareSurveyValues SurveyValues()
{
    HardwareSurveyValues values;
    values.os = "Linux 6.1";
    values.cpu = "x86_64";
    values.gfxName = "Mesa Rend & Co/1";
    values.gfxVendor = "Intel";
    values.gfxVersion = "OpenGL ES 3.0 Mesa 23.1";
    values.gfxDriver = "Mesa 23.1";
    values.gfxShader = 30;
    values.gfxApi = 11;
    values.gfxTex = 1 | 2 | 64;
    values.gfxRt = 1 | 8;
    values.cpuCount = 4;
    values.ram = 7936;
    values.vram = 512;
    values.screen = "1280 x 720";
    values.dpi = 96;
    values.appId = "com.example.bridge";
    values.uuid = "UUID-1";
    values.model = "pc&x=1";
    values.engineVersion = "5.3.7f1";
    values.build = "1.0 beta";
    return values;
}

TEST(HardwareSurvey, TheFormEscapesEveryTextAndCarriesTheSaltedDigest)
{
    HardwareSurveyValues values = SurveyValues();
    EXPECT_EQ(HardwareSurveyDigest(kSalt, values), kDigest);
    std::string expected = "os=Linux+6.1&cpu=x86_64&gfxname=Mesa+Rend+%26+Co%2f1&gfxvendor=Intel&gfxversion=OpenGL+ES+3.0";
    expected += "&gfxdriver=Mesa+23.1&gfxshader=30&gfxapi=11&gfxtex=67&gfxrt=9&gfxflags=0&cpucount=4";
    expected += "&cpufreq=0&ram=7936&vram=512&screen=1280+x+720&dpi=96&platform=8&flags=-1073741824&hash=";
    expected += kDigest;
    expected += "&appId=com.example.bridge&uuid=UUID-1&model=pc%26x%3d1&mirel=5.3.7f1&build=1.0+beta";
    EXPECT_EQ(BuildHardwareSurveyForm(kSalt, values), expected);
    // Without a graphics device no renderer id; a project id only when there is one.
    values.gfxApi.reset();
    values.projectId = "p/1";
    const std::string form = BuildHardwareSurveyForm(kSalt, values);
    EXPECT_EQ(form.find("&gfxapi="), std::string::npos);
    EXPECT_EQ(form.substr(form.size() - 16), "&projectId=p%2f1");
}

TEST(HardwareSurvey, TheUsageReportNamesTheAdvertisingIdentifierOnlyWhenKnown)
{
    UsageReportValues values;
    values.language = "English";
    values.engineVersion = "5.3.7f1";
    values.os = "Linux 6.1";
    values.appId = "com.example";
    values.uuid = "U&1";
    EXPECT_EQ(BuildUsageReportForm(values),
              "&lang=English&mirel=5.3.7f1&os=Linux+6.1&appId=com.example&uuid=U%261&platform=8");
    values.projectId = "p";
    values.advertisingId = "AD-1";
    EXPECT_EQ(BuildUsageReportForm(values).substr(0, 42), "&projectId=p&adId=AD-1&limitAdTracking=1&l");
    values.trackingEnabled = true;
    EXPECT_NE(BuildUsageReportForm(values).find("&limitAdTracking=0&"), std::string::npos);
}

TEST(StatisticsSettings, ComeFromTheDeploymentsFileOrNotAtAll)
{
    struct Case
    {
        std::string text;
        bool complete;
    };
    const Case cases[] = {
        {"host=stats.example:8443\nsalt=abc\n", true},
        {"# comment\r\nsalt=abc\r\nhost=h\r\n", true},
        {"host=h\n", false},
        {"salt=s\n", false},
        {"host=h\nsalt=s\nport=1\n", false},
        {"host=h\nsalt\n", false},
        {"host=h/path\nsalt=s\n", false},
        {"host=u@h\nsalt=s\n", false},
        {"host=h\nsalt=" + std::string(5000, 's') + "\n", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(ParseStatisticsSettings(c.text).IsComplete(), c.complete);
    }
    EXPECT_FALSE(ReadStatisticsSettings("/nonexistent/statistics.txt").IsComplete());
    const StatisticsSettings settings = ParseStatisticsSettings("host=h:1\nsalt=s\n");
    EXPECT_EQ(HardwareSurveyUrl(settings), "https://h:1/HWStats.cgi");
    EXPECT_EQ(UsageReportUrl(settings), "https://h:1/HWStatsUpdate.cgi");
}

const WWWConnectionFunctions kShellConnections = {
    &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
    &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
};

// The player as the reporter reads it, with a clock the test moves.
class FakeServices final : public IHardwareReportServices
{
public:
    bool submit = true;
    bool batch = false;
    double now = 1000.0;
    int32_t platform = 8;
    std::map<std::string, bool> preferences;
    StatisticsSettings settings;

    bool IsBatchOrAutomated() override { return batch; }
    bool GetSubmitAnalytics() override { return submit; }
    bool GetBoolPreference(const char* key, bool defaultValue) override
    {
        const auto found = preferences.find(key);
        return found != preferences.end() ? found->second : defaultValue;
    }
    void SetBoolPreference(const char* key, bool value) override { preferences[key] = value; }
    HardwareSurveyValues GatherSurveyValues() override { return SurveyValues(); }
    UsageReportValues GatherUsageValues() override
    {
        UsageReportValues values;
        values.language = "English";
        values.os = "Linux 6.1";
        return values;
    }
    StatisticsSettings GetStatisticsSettings() override { return settings; }
    double GetSecondsSinceEpoch() override { return now; }
    int32_t GetPlatformId() override { return platform; }
};

class StatisticsReports : public testing::Test
{
protected:
    LoopbackHttpServer server{[](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Make(200, "OK", {}, ""); },
                              {true}};
    FakeServices services;

    void SetUp() override
    {
        Mirel::UrlLoading::SetTrustedCertificatesFileForTesting(server.CertificateFile());
        SetWWWConnectionFunctions(&kShellConnections);
        services.settings.host = server.BaseUrl().substr(std::string("https://").size());
        services.settings.salt = kSalt;
        SetHardwareReportServices(&services);
    }
    void TearDown() override
    {
        GetHardwareInfoReporter().Shutdown();
        SetHardwareReportServices(nullptr);
        SetWWWConnectionFunctions(nullptr);
        Mirel::UrlLoading::SetTrustedCertificatesFileForTesting({});
    }
    // The requests once count have arrived (or the time is up), then a little longer for any
    // that should not have come.
    std::vector<LoopbackHttpServer::Request> Received(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (server.Requests().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return server.Requests();
    }
    // The requests after a short wait in which one that should not go would reach a loopback
    // server: no more than count are expected.
    std::vector<LoopbackHttpServer::Request> ReceivedAtMost(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (server.Requests().size() <= count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return server.Requests();
    }
};

// One process: the first start sends the survey, a second finds "StatsDone"; resumes send usage
// reports at most every 30 minutes, and none while "submitAnalytics" is off.
TEST_F(StatisticsReports, OneSurveyPerInstallationAndUsageReportsOnResume)
{
    HardwareInfoReporter& reporter = GetHardwareInfoReporter();
    const uint32_t callbacks = GetGlobalCallbacks().pauseChanged.GetCount();
    reporter.Start();
    EXPECT_TRUE(services.preferences["StatsDone"]);
    std::vector<LoopbackHttpServer::Request> requests = Received(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/HWStats.cgi");
    ASSERT_NE(requests[0].FindHeader("Content-Type"), nullptr);
    EXPECT_EQ(*requests[0].FindHeader("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_NE(requests[0].body.find(std::string("&hash=") + kDigest + "&"), std::string::npos) << requests[0].body;
    EXPECT_EQ(requests[0].body, BuildHardwareSurveyForm(kSalt, SurveyValues()));

    // Started again: no survey, and the pause callback is still in place once.
    reporter.Start();
    EXPECT_EQ(GetGlobalCallbacks().pauseChanged.GetCount(), callbacks + 1);
    EXPECT_EQ(ReceivedAtMost(1).size(), 1u);

    // The first resume reports at once; one 10 s later does not; one 30 minutes after that does.
    GetGlobalCallbacks().pauseChanged.Invoke(false);
    requests = Received(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/HWStatsUpdate.cgi");
    EXPECT_EQ(requests[1].body, "&lang=English&mirel=&os=Linux+6.1&appId=&uuid=&platform=8");
    services.now += 10;
    GetGlobalCallbacks().pauseChanged.Invoke(false);
    EXPECT_EQ(ReceivedAtMost(2).size(), 2u);

    // With the setting off nothing goes, and the next report's time stays where it was.
    services.submit = false;
    services.now += HardwareInfoReporter::kUsageReportInterval;
    GetGlobalCallbacks().pauseChanged.Invoke(false);
    EXPECT_EQ(ReceivedAtMost(2).size(), 2u);
    services.submit = true;
    GetGlobalCallbacks().pauseChanged.Invoke(false);
    EXPECT_EQ(Received(3).size(), 3u);

    reporter.Shutdown();
    EXPECT_EQ(GetGlobalCallbacks().pauseChanged.GetCount(), callbacks);
    EXPECT_EQ(reporter.GetSurveyRequest(), nullptr);
    EXPECT_EQ(reporter.GetUpdateRequest(), nullptr);
}

TEST_F(StatisticsReports, NothingGoesWithoutTheSettingOrInBatchMode)
{
    struct Case
    {
        bool submit;
        bool batch;
    };
    for (const Case c : {Case{false, false}, Case{true, true}})
    {
        services.preferences.clear();
        services.submit = c.submit;
        services.batch = c.batch;
        GetHardwareInfoReporter().Start();
        EXPECT_FALSE(services.preferences["StatsDone"]);
        EXPECT_EQ(GetHardwareInfoReporter().GetSurveyRequest(), nullptr);
    }
    EXPECT_EQ(ReceivedAtMost(0).size(), 0u);
}
// The advertising identifier is asked for at the first start only where the platform gives one.
TEST(HardwareInfoReporterStart, AsksForTheAdvertisingIdentifierOnlyOnItsPlatform)
{
    for (const int32_t platform : {8, 11})
    {
        SCOPED_TRACE(platform);
        FakeServices services;
        services.platform = platform;
        SetHardwareReportServices(&services);
        Mirel::Host::SetAdvertisingIdentifierForTesting("AD-11", true);
        HardwareInfoReporter reporter;
        reporter.Start();
        EXPECT_STREQ(reporter.GetAdvertisingId().c_str(), platform == 11 ? "AD-11" : "");
        EXPECT_EQ(reporter.GetTrackingEnabled(), platform == 11 ? 1 : 0);
        reporter.Shutdown();
        Mirel::Host::SetAdvertisingIdentifierForTesting(nullptr, false);
        SetHardwareReportServices(nullptr);
    }
}
} // namespace
