/*
 * Answers the hardware survey and usage reports with facts about the player, the device and the
 * graphics capabilities. One services object is owned here and lent to the reporter as a plain
 * pointer, so installing and removing it bracket the time in which the reporter may call it. The
 * gather methods read the current managers and settings on each call and keep nothing between
 * calls. Yes/no preferences pass through the player preferences as text.
 */
#include "Runtime/PlayerHost/HardwareReportServices.h"

#include "Platform/Host/Device/DeviceInfo.h"

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/PlayerHost/ShellServices.h"
#include "Runtime/Utilities/LanguageCodes.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/PlayerUtility.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

namespace
{
// Owns the object whose plain pointer the reporter holds, so it must outlive that registration.
std::unique_ptr<PlayerHardwareReportServices> s_Installed;

// Building a std::string from a null pointer is undefined, so a missing device text becomes empty
// first.
std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// The texture formats whose support the survey reports, bit 1 upwards.
constexpr int kSurveyTextureFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
// Entries of the format table, in which the render-texture formats follow the texture formats.
constexpr int kSurveyRenderTableEntries[] = {63, 65, 64, 73, 70, 76, 75};

// One index covers both tables: an entry equal to kTextureFormatCount is render-texture format 0.
// An entry past the end of both reads as unsupported, because the range check runs before the
// lookup.
bool FormatTableEntry(const GraphicsCapabilities& caps, int entry)
{
    if (entry < kTextureFormatCount)
        return caps.textureFormatSupport[entry];
    const int renderFormat = entry - kTextureFormatCount;
    return renderFormat < kRenderTextureFormatCount && caps.renderTextureFormatSupport[renderFormat];
}

// The feature bits the service is told: full non-power-of-two textures, half and byte vertex
// components, more than one render target.
int32_t GraphicsFeatureFlags(const GraphicsCapabilities& caps)
{
    // The bits add up independently: full non-power-of-two support and four render targets, with
    // neither vertex format, give 1 | 8 = 9.
    int32_t flags = 0;
    if (caps.npotSupport == kNPOTFull)
        flags |= 1;
    if (caps.supportsHalfVertexFormat)
        flags |= 2;
    if (caps.supportsByteVertexFormat)
        flags |= 4;
    if (caps.maxMRTs > 1)
        flags |= 8;
    return flags;
}
} // namespace

PlayerHardwareReportServices::PlayerHardwareReportServices(std::string settingsPath)
    : m_SettingsPath(std::move(settingsPath))
{
}

bool PlayerHardwareReportServices::IsBatchOrAutomated()
{
    return !IsInteractiveRun();
}

bool PlayerHardwareReportServices::GetSubmitAnalytics()
{
    // Without loaded player settings the answer is yes; only loaded settings can turn it off.
    const PlayerSettings* settings = GetPlayerSettings();
    return settings == nullptr || settings->GetSubmitAnalytics();
}

bool PlayerHardwareReportServices::GetBoolPreference(const char* key, bool defaultValue)
{
    if (key == nullptr)
        return defaultValue;
    // A value of another kind reads as the empty text, so as the default too.
    const core::string text = PlayerPrefs::GetString(key);
    // The match is exact, so "Yes" or "1" falls through to the default.
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return defaultValue;
}

void PlayerHardwareReportServices::SetBoolPreference(const char* key, bool value)
{
    if (key == nullptr)
        return;
    PlayerPrefs::SetString(key, value ? "yes" : "no");
    PlayerPrefs::Sync();
}

// Where a manager, the settings or the graphics device is absent, its fields keep the values that
// HardwareSurveyValues starts with.
HardwareSurveyValues PlayerHardwareReportServices::GatherSurveyValues()
{
    HardwareSurveyValues values;
    values.os = Mirel::Host::GetOperatingSystemText();
    values.cpu = GetProcessorArchitecture();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    values.gfxName = caps.rendererString;
    values.gfxVendor = caps.vendorString;
    values.gfxVersion = caps.versionString;
    values.gfxDriver = caps.driverVersionString;
    values.gfxShader = caps.graphicsShaderLevel;
    if (const GfxDevice* device = GetGfxDevicePtr())
        values.gfxApi = device->GetRenderer();
    // The bit moves on for unsupported formats too, so each position stays tied to its place in
    // the list: format 12 gives 2, format 33 gives 4, and the last, 18, gives 512. Reordering the
    // list would change what the reported bits mean.
    int32_t bit = 2;
    for (const int format : kSurveyTextureFormats)
    {
        if (FormatTableEntry(caps, format))
            values.gfxTex |= bit;
        bit <<= 1;
    }
    // The mask starts again at 2 for the second list: entry 63 gives 2 and the last, 75, gives
    // 128.
    bit = 2;
    for (const int entry : kSurveyRenderTableEntries)
    {
        if (FormatTableEntry(caps, entry))
            values.gfxRt |= bit;
        bit <<= 1;
    }
    values.gfxFlags = GraphicsFeatureFlags(caps);
    values.cpuCount = Mirel::Host::GetProcessorCount();
    values.ram = GetSystemMemoryMB();
    values.vram = static_cast<int32_t>(caps.videoMemoryMB);
    if (const ScreenManager* screen = GetScreenManager())
    {
        // Two 32-bit numbers of at most 10 digits, the 3 characters between them and the
        // terminator need 24 bytes, so the text is not cut.
        char text[32];
        std::snprintf(text, sizeof(text), "%u x %u", static_cast<unsigned>(screen->GetWidth()),
                      static_cast<unsigned>(screen->GetHeight()));
        values.screen = text;
        values.dpi = static_cast<int32_t>(screen->GetDPI());
    }
    values.platform = GetPlatformId();
    values.uuid = TextOrEmpty(Mirel::Host::GetVendorIdentifier());
    values.model = TextOrEmpty(Mirel::Host::GetDeviceModel());
    values.engineVersion = kSerializedFileEngineVersion;
    if (const PlayerSettings* settings = GetPlayerSettings())
    {
        values.appId = settings->GetBundleIdentifier().c_str();
        values.projectId = settings->GetCloudProjectId().c_str();
    }
    if (const BuildSettings* build = GetBuildSettings())
        values.build = build->GetVersion().c_str();
    return values;
}

// Unlike the survey, this reads neither the graphics capabilities nor the screen.
UsageReportValues PlayerHardwareReportServices::GatherUsageValues()
{
    UsageReportValues values;
    // The system's language tag goes through the engine's language value, so the report carries
    // the engine's code for it and not the tag itself.
    values.language = SystemLanguageToCode(SystemLanguageFromTag(Mirel::Host::GetSystemLanguage()));
    values.engineVersion = kSerializedFileEngineVersion;
    values.os = Mirel::Host::GetOperatingSystemText();
    values.uuid = TextOrEmpty(Mirel::Host::GetVendorIdentifier());
    values.platform = GetPlatformId();
    if (const PlayerSettings* settings = GetPlayerSettings())
    {
        values.appId = settings->GetBundleIdentifier().c_str();
        values.projectId = settings->GetCloudProjectId().c_str();
    }
    return values;
}

StatisticsSettings PlayerHardwareReportServices::GetStatisticsSettings()
{
    return ReadStatisticsSettings(m_SettingsPath);
}

double PlayerHardwareReportServices::GetSecondsSinceEpoch()
{
    // Wall-clock time with its fraction kept, 1500 ms being 1.5; it can step backwards when the
    // system clock is set.
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int32_t PlayerHardwareReportServices::GetPlatformId()
{
    return GetRuntimePlatform();
}

void InstallHardwareReportServices(const char* bundleRoot)
{
    const core::string settingsPath = AppendPathName(bundleRoot != nullptr ? bundleRoot : "", kStatisticsSettingsFileName);
    s_Installed = std::make_unique<PlayerHardwareReportServices>(settingsPath.c_str());
    SetHardwareReportServices(s_Installed.get());
}

void RemoveHardwareReportServices()
{
    // The reporter lets go of the pointer before the object is destroyed; the other order would
    // leave it dangling in between. With nothing installed both steps are harmless, so a repeated
    // engine shutdown may call this again.
    SetHardwareReportServices(nullptr);
    s_Installed.reset();
}
