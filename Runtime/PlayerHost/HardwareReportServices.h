#pragma once

#include "Runtime/Player/HardwareSurvey.h"

#include <cstdint>
#include <string>

// The player host's side of the hardware survey and usage reports: the run's mode, the player
// setting, the engine's yes/no preferences among the player preferences, the device's and the
// graphics capabilities' facts, and the deployment's statistics settings file. Main thread.

// The deployment's statistics settings, beside the player's Data folder.
constexpr const char kStatisticsSettingsFileName[] = "statistics.txt";

class PlayerHardwareReportServices final : public IHardwareReportServices
{
public:
    // The settings are read from the file at settingsPath whenever they are asked for.
    explicit PlayerHardwareReportServices(std::string settingsPath);

    bool IsBatchOrAutomated() override;
    bool GetSubmitAnalytics() override;
    // Kept as the text "yes" or "no"; anything else reads as the default.
    bool GetBoolPreference(const char* key, bool defaultValue) override;
    // Written to disk at once: a survey lost in transit must not go again after a crash.
    void SetBoolPreference(const char* key, bool value) override;
    HardwareSurveyValues GatherSurveyValues() override;
    UsageReportValues GatherUsageValues() override;
    StatisticsSettings GetStatisticsSettings() override;
    double GetSecondsSinceEpoch() override;
    int32_t GetPlatformId() override;

    const std::string& GetSettingsPath() const { return m_SettingsPath; }

private:
    std::string m_SettingsPath;
};

// The player's own services, with the settings file in the bundle folder, handed to the
// reporter; Remove takes them back.
void InstallHardwareReportServices(const char* bundleRoot);
void RemoveHardwareReportServices();
