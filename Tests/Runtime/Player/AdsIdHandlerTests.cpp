#include "Runtime/Player/AdsIdHandler.h"

#include "Platform/Host/Device/DeviceInfoTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

struct RecordingListener final : IAdsIdListener
{
    void OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled,
                         const core::string& errorText) override
    {
        heard.push_back(std::string(advertisingId.c_str()) + (trackingEnabled ? " tracked" : " untracked") +
                        (errorText.empty() ? "" : " error"));
        if (requestFromInside != nullptr)
            GetAdsIdHandler().Request(std::exchange(requestFromInside, nullptr));
    }
    std::vector<std::string> heard;
    // Asked for by this listener while it is notified, once.
    IAdsIdListener* requestFromInside = nullptr;
};

class AdsId : public testing::Test
{
protected:
    void TearDown() override
    {
        Mirel::Host::SetAdvertisingIdentifierForTesting(nullptr, false);
        SetHardwareInfoReportStart(nullptr);
        GetHardwareInfoReporter().FreeProcessText();
    }
};

TEST_F(AdsId, EveryRequestReadsAgainAndNotifiesItsListenersOnce)
{
    RecordingListener first, second;
    Mirel::Host::SetAdvertisingIdentifierForTesting("AAAA-1", true);
    EXPECT_TRUE(GetAdsIdHandler().Request(&first));
    Mirel::Host::SetAdvertisingIdentifierForTesting("BBBB-2", false);
    EXPECT_TRUE(GetAdsIdHandler().Request(&second));
    EXPECT_EQ(first.heard, std::vector<std::string>{"AAAA-1 tracked"});
    EXPECT_EQ(second.heard, std::vector<std::string>{"BBBB-2 untracked"});

    // The same listener twice: once per request.
    GetAdsIdHandler().Request(&first);
    GetAdsIdHandler().Request(&first);
    EXPECT_EQ(first.heard, (std::vector<std::string>{"AAAA-1 tracked", "BBBB-2 untracked", "BBBB-2 untracked"}));

    // None on the device: an error, tracking off.
    Mirel::Host::SetAdvertisingIdentifierForTesting(nullptr, false);
    GetAdsIdHandler().Request(&second);
    EXPECT_EQ(second.heard.back(), " untracked error");
}

// A listener that requests while it is notified is heard once for its own request, and the one
// that asked once for its request: the walk no longer runs over a list that grows under it.
TEST_F(AdsId, AListenerMayRequestWhileItIsNotified)
{
    Mirel::Host::SetAdvertisingIdentifierForTesting("CCCC-3", true);
    RecordingListener asker, asked;
    asker.requestFromInside = &asked;
    GetAdsIdHandler().Request(&asker);
    EXPECT_EQ(asker.heard, std::vector<std::string>{"CCCC-3 tracked"});
    EXPECT_EQ(asked.heard, std::vector<std::string>{"CCCC-3 tracked"});
    // Nothing is left waiting: the next request notifies its own listener alone.
    RecordingListener later;
    GetAdsIdHandler().Request(&later);
    EXPECT_EQ(asker.heard.size(), 1u);
    EXPECT_EQ(asked.heard.size(), 1u);
    EXPECT_EQ(later.heard.size(), 1u);
}

int s_ReportStarts = 0;

TEST_F(AdsId, TheReporterKeepsTheFirstIdentifierAndStartsItsReportOnce)
{
    s_ReportStarts = 0;
    SetHardwareInfoReportStart([](HardwareInfoReporter& reporter) {
        EXPECT_EQ(&reporter, &GetHardwareInfoReporter());
        ++s_ReportStarts;
    });
    HardwareInfoReporter& reporter = GetHardwareInfoReporter();
    EXPECT_EQ(reporter.GetSurveyRequest(), nullptr);
    EXPECT_EQ(reporter.GetUpdateRequest(), nullptr);

    struct Step
    {
        const char* identifier; // null: none on the device
        bool tracking;
        const char* kept;
        int32_t trackingKept;
        int starts;
    };
    const Step steps[] = {
        {nullptr, true, "", 0, 0},         // an error: ignored, the flag too
        {"DDDD-4", true, "DDDD-4", 1, 1},  // the first identifier starts the report
        {"EEEE-5", false, "DDDD-4", 0, 1}, // later ones change only the flag
        {nullptr, false, "DDDD-4", 0, 1},  {"DDDD-4", true, "DDDD-4", 1, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.identifier != nullptr ? step.identifier : "none");
        Mirel::Host::SetAdvertisingIdentifierForTesting(step.identifier, step.tracking);
        GetAdsIdHandler().Request(&reporter);
        EXPECT_STREQ(reporter.GetAdvertisingId().c_str(), step.kept);
        EXPECT_EQ(reporter.GetTrackingEnabled(), step.trackingKept);
        EXPECT_EQ(s_ReportStarts, step.starts);
    }
    reporter.FreeProcessText();
    EXPECT_TRUE(reporter.GetAdvertisingId().empty());
}

} // namespace
