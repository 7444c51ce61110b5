#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The statistics the engine sends about its device: the one-time hardware survey with its salted
// digest, the usage report on resume, their form texts and the deployment's statistics settings.
// The reporter that sends them is HardwareInfoReporter (AdsIdHandler.h).

// Form-value encoding: a blank becomes "+"; bytes outside 0x20-0x7E and the characters
// @ & ; : < > = ? " ' / \ ! # % + become "%" and two lower-case hexadecimal digits.
std::string EscapeQueryValue(std::string_view text);

// The version text without the driver text and the one character before it, when the driver
// text (at least one character) first occurs at position 2 or later.
std::string RemoveDriverFromVersion(std::string_view version, std::string_view driver);

// What the survey reports, gathered from the shell and the graphics device.
struct HardwareSurveyValues
{
    std::string os;
    std::string cpu = "UNKNOWN";
    std::string gfxName;
    std::string gfxVendor;
    // As the capabilities give it; the form and the digest use it without the driver text.
    std::string gfxVersion;
    std::string gfxDriver;
    int32_t gfxShader = 0;
    // The renderer id, only when a graphics device exists.
    std::optional<int32_t> gfxApi;
    int32_t gfxTex = 1;
    int32_t gfxRt = 1;
    int32_t gfxFlags = 0;
    int32_t cpuCount = 0;
    int32_t cpuFreq = 0;
    int32_t ram = 0;
    int32_t vram = 0;
    std::string screen;
    int32_t dpi = 0;
    int32_t platform = 8;
    // Bits 30 and 31 are always set.
    int32_t flags = int32_t(0xC0000000u);
    std::string appId;
    std::string uuid;
    std::string model;
    std::string engineVersion;
    std::string build;
    std::string projectId;
};

// MD5, as 32 lower-case hexadecimal digits, of salt, uuid, os, cpu, gfxname, gfxvendor and
// gfxversion (without the driver text), one after the other.
std::string HardwareSurveyDigest(std::string_view salt, const HardwareSurveyValues& values);
// The survey's form text, with the digest.
std::string BuildHardwareSurveyForm(std::string_view salt, const HardwareSurveyValues& values);

// What a usage report says.
struct UsageReportValues
{
    std::string projectId;
    // Empty while no advertising identifier is known.
    std::string advertisingId;
    bool trackingEnabled = false;
    std::string language;
    std::string engineVersion;
    std::string os;
    std::string appId;
    std::string uuid;
    int32_t platform = 8;
};
std::string BuildUsageReportForm(const UsageReportValues& values);

// Where the reports go and the digest's salt: a deployment's settings, read from a small text
// file of "host=" and "salt=" lines beside the player data. Without both nothing is sent.
struct StatisticsSettings
{
    std::string host;
    std::string salt;
    bool IsComplete() const { return !host.empty() && !salt.empty(); }
};
// The settings in the text; an unknown key, a line without "=", or a text past kMaxSettingsSize
// leaves them incomplete.
StatisticsSettings ParseStatisticsSettings(std::string_view text);
constexpr size_t kMaxStatisticsSettingsSize = 4096;
// The file's settings, or incomplete ones when it is missing or unreadable.
StatisticsSettings ReadStatisticsSettings(const std::string& path);

// The survey's and the usage report's endpoints on the host.
std::string HardwareSurveyUrl(const StatisticsSettings& settings);
std::string UsageReportUrl(const StatisticsSettings& settings);

// What the reporter reads of the player: its mode, settings and preferences, the survey's values,
// the clock. The player host installs its own; the tests install theirs. Main thread.
class IHardwareReportServices
{
public:
    virtual bool IsBatchOrAutomated() = 0;
    // The player setting "submitAnalytics".
    virtual bool GetSubmitAnalytics() = 0;
    virtual bool GetBoolPreference(const char* key, bool defaultValue) = 0;
    virtual void SetBoolPreference(const char* key, bool value) = 0;
    virtual HardwareSurveyValues GatherSurveyValues() = 0;
    // Everything but the advertising identifier, which the reporter keeps.
    virtual UsageReportValues GatherUsageValues() = 0;
    virtual StatisticsSettings GetStatisticsSettings() = 0;
    virtual double GetSecondsSinceEpoch() = 0;
    // The platform number the player reports (8 here; 11 asks the advertising identifier).
    virtual int32_t GetPlatformId() = 0;

protected:
    ~IHardwareReportServices() = default;
};
// Null: the reporter sends nothing.
void SetHardwareReportServices(IHardwareReportServices* services);
