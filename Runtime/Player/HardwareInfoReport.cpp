/*
 * Sends the one-time hardware survey and the recurring usage reports, taking its settings and
 * values from the installed services. Start subscribes to pause changes and posts the survey if
 * its conditions hold; later pause changes, and an identifier that arrives late, go through
 * OnPauseChanged, which decides whether a usage report is due. Services must be installed before
 * Start for a survey to go out.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Player/AdsIdHandler.h"
#include "Runtime/Player/HardwareSurvey.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace
{
// Loaded once per function into a local, so that the null check and the calls after it use the
// same pointer.
std::atomic<IHardwareReportServices*> s_Services{nullptr};
// Seconds since the epoch; the first resume is always past it.
double s_NextUsageReportTime = 0.0;

constexpr const char* kStatsDoneKey = "StatsDone";
constexpr int32_t kAdvertisingIdPlatform = 11;

WWW* Post(const std::string& url, const std::string& form)
{
    const WWWHeaderDictionary headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    return WWW::Create(url, reinterpret_cast<const uint8_t*>(form.data()), static_cast<int32_t>(form.size()), headers);
}

void ReportOnIdentifier(HardwareInfoReporter&)
{
    HardwareInfoReporter::OnPauseChanged(false);
}
} // namespace

void SetHardwareReportServices(IHardwareReportServices* services)
{
    s_Services.store(services);
}

void HardwareInfoReporter::Start()
{
    IHardwareReportServices* services = s_Services.load();
    // Done on the first call only, and ahead of the survey's early returns, so usage reports still
    // go out on a device whose survey is already marked as done.
    if (!m_Registered)
    {
        m_Registered = true;
        GetGlobalCallbacks().pauseChanged.Register(&HardwareInfoReporter::OnPauseChanged);
        // An identifier that arrives later reports as a resume does.
        SetHardwareInfoReportStart(&ReportOnIdentifier);
        // Only that platform gives the reports an advertising identifier.
        if (services != nullptr && services->GetPlatformId() == kAdvertisingIdPlatform)
            GetAdsIdHandler().Request(this);
    }
    if (services == nullptr || services->IsBatchOrAutomated() || !services->GetSubmitAnalytics() ||
        services->GetBoolPreference(kStatsDoneKey, false))
        return;
    const StatisticsSettings settings = services->GetStatisticsSettings();
    // Returns before the mark is set, so a later start with complete settings can still send the
    // survey.
    if (!settings.IsComplete())
        return;
    // Before anything goes out: a survey lost in transit is not sent again.
    services->SetBoolPreference(kStatsDoneKey, true);
    const std::string form = BuildHardwareSurveyForm(settings.salt, services->GatherSurveyValues());
    if (m_SurveyRequest != nullptr)
        WWW::Release(m_SurveyRequest);
    m_SurveyRequest = Post(HardwareSurveyUrl(settings), form);
}

void HardwareInfoReporter::Shutdown()
{
    if (m_SurveyRequest != nullptr)
        WWW::Release(m_SurveyRequest);
    if (m_UpdateRequest != nullptr)
        WWW::Release(m_UpdateRequest);
    m_SurveyRequest = nullptr;
    m_UpdateRequest = nullptr;
    GetGlobalCallbacks().pauseChanged.Unregister(&HardwareInfoReporter::OnPauseChanged);
}

void HardwareInfoReporter::OnPauseChanged(bool paused)
{
    IHardwareReportServices* services = s_Services.load();
    if (services == nullptr || !services->GetSubmitAnalytics())
        return;
    const double now = services->GetSecondsSinceEpoch();
    HardwareInfoReporter& reporter = GetHardwareInfoReporter();
    if (reporter.m_Registered && !paused && now >= s_NextUsageReportTime)
        reporter.SendUpdateReport();
    // Moved on by pauses and by resumes that sent nothing, too: after a pause at time T, a resume
    // reports only from T plus the interval on.
    s_NextUsageReportTime = now + kUsageReportInterval;
}

void HardwareInfoReporter::SendUpdateReport()
{
    IHardwareReportServices* services = s_Services.load();
    if (services == nullptr)
        return;
    const StatisticsSettings settings = services->GetStatisticsSettings();
    if (!settings.IsComplete())
        return;
    UsageReportValues values = services->GatherUsageValues();
    values.advertisingId = m_AdvertisingId.c_str();
    values.trackingEnabled = m_TrackingEnabled != 0;
    // The member holds one request, so the previous one is released before its pointer is
    // overwritten.
    if (m_UpdateRequest != nullptr)
        WWW::Release(m_UpdateRequest);
    m_UpdateRequest = Post(UsageReportUrl(settings), BuildUsageReportForm(values));
}
