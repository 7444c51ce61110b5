// The engine's side of the host interface: the lifecycle the shell drives and the queries it asks.
// Surfaces, present and displays are in RenderSurfaces.cpp.
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include "Classes/MirelAppController.h"
#include "Platform/Host/Views/HostAdverts.h"
#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/HostApplication.h"
#include "Platform/Services/AdSdkStandIn.h"
#include "Platform/Services/AdvertStandIn.h"
#include "Platform/Services/AppAchievements.h"
#include "Platform/Services/PushStandIn.h"
#include "Platform/Services/ServiceJournal.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/AssetCatalogFileSystemHandler.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Runtime/Graphics/RenderSurfaceIdMap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/SensorReadings.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/Subsystems/NotificationServices.h"
#include "Runtime/Player/PlatformReports.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerRendering.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Runtime/Network/Web/WWWTransport.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"
#include "Runtime/PlayerHost/Boundary/WWWConnectionBridge.h"
#include "Runtime/PlayerHost/HardwareReportServices.h"
#include "Runtime/PlayerHost/RenderSurfaces.h"
#include "Runtime/PlayerHost/ScriptingHostServices.h"
#include "Runtime/PlayerHost/TouchScreenKeyboard.h"
#include "Runtime/PlayerHost/TouchTable.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#include "Platform/Host/HostGraphics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <malloc.h>
#include <string>

namespace
{
AssetCatalogFileSystemHandler* s_AssetCatalog = nullptr;
// The next HostSetPaused comes from the application losing or regaining activity: its message
// is the queued one.
bool s_ResignActivateMark = false;
bool s_EngineUp = false;
// The scene the shell's start-up requires (empty for none): checked once the first scene is in.
std::string s_RequiredScene;
// Frames a second of game time in a run that captures a frame: the display link's rate (the
// headless display refreshes 60 times a virtual second).
constexpr int32_t kFrameCaptureRate = 60;
// The achievements record in the player's data folder, the platform's own beside the game's
// Documents and Library.
constexpr const char* kGameCenterRecordName = "GameCenter.dat";

// Where the player's sound goes, chosen before the audio manager loads and sets its system up:
// "-audioOut <file>" writes it to a WAV file, mixed as far as the player's clock has come, so the
// file follows the frames played; a headless player otherwise makes no sound; a window plays it on
// the device the kit finds.
void ChoosePlayerAudioOutput()
{
    const std::string wavFile = GetFirstCommandLineValue("audioOut");
    if (!wavFile.empty())
    {
        SetAudioOutputChoice(Mirel::AudioKit::kOutputTypeWavWriterNRT, wavFile.c_str());
        SetAudioOutputPacedByPlayerClock(true);
        return;
    }
    const char* host = Mirel::Host::GetApplicationHostName();
    if (host != nullptr && std::string(host) == "headless")
        SetAudioOutputChoice(Mirel::AudioKit::kOutputTypeNoSound, nullptr);
}

// The notification service's stand-in answers through the application delegate, as the phone's
// service answers the application: a local notification presented at once, a remote payload and
// the device token, each a frame later.
void InstallNotificationServices()
{
    Mirel::Host::SetLocalNotificationPresenter([](const Mirel::Host::LocalNotification& notification) {
        auto delivery = [notification] {
            if (Mirel::Host::ApplicationDelegate* delegate = GetAppController())
                delegate->DidReceiveLocalNotification(notification);
        };
        Mirel::Services::PresentLocalNotification(notification.alertBody.value_or(std::string()), notification.fireDate,
                                                  std::move(delivery));
    });
    Mirel::Host::SetRemotePayloadReceiver([](const std::string& json) { Mirel::Services::DeliverRemotePayload(json); });
    Mirel::Services::PushSinks sinks;
    sinks.remotePayload = [](const std::string& json) {
        Mirel::Host::PlistValue payload;
        std::string error;
        if (!Mirel::Host::PlistFromJson(json.data(), json.size(), payload, error) ||
            payload.kind != Mirel::Host::PlistValue::Dictionary)
        {
            MIREL_LOG_ERROR("Remote notification refused: %s", error.empty() ? "not a JSON object" : error.c_str());
            return;
        }
        if (Mirel::Host::ApplicationDelegate* delegate = GetAppController())
            delegate->DidReceiveRemoteNotification(payload);
    };
    sinks.deviceToken = [](const std::vector<uint8_t>& token) {
        if (Mirel::Host::ApplicationDelegate* delegate = GetAppController())
            delegate->DidRegisterForRemoteNotificationsWithDeviceToken(token);
    };
    Mirel::Services::SetPushSinks(std::move(sinks));
}

// The achievements stand-ins hold the game's achievements as the service does, and keep the
// player's states in the player's data folder between starts.
void InstallGameCenterServices()
{
    Mirel::Services::GameCenterScript gameCenter;
    gameCenter.descriptions = Mirel::Services::AppGameCenterDescriptions();
    Mirel::Services::SetGameCenterScript(std::move(gameCenter));
    Mirel::Services::GameKitScript gameKit;
    gameKit.descriptions = Mirel::Services::AppAchievementDescriptions();
    Mirel::Services::SetGameKitScript(std::move(gameKit));
    const char* folder = Mirel::Host::GetDataFolderPath();
    if (folder == nullptr)
    {
        MIREL_LOG_ERROR("The achievements are not kept: there is no data folder");
        return;
    }
    std::string message;
    const auto read =
        Mirel::Services::OpenGameCenterRecord(std::string(folder) + "/" + kGameCenterRecordName, message,
                                              [](const std::string& error) { MIREL_LOG_ERROR("%s", error.c_str()); });
    if (read == Mirel::Services::GameCenterRecordRead::Damaged ||
        read == Mirel::Services::GameCenterRecordRead::Unreadable)
        MIREL_LOG_ERROR("%s", message.c_str());
}

void RemoveNotificationServices()
{
    Mirel::Host::SetLocalNotificationPresenter(nullptr);
    Mirel::Host::SetRemotePayloadReceiver(nullptr);
    Mirel::Services::ResetPushStandIn();
    ResetNotificationStores();
}

// The shell's advert views load through the advert service's stand-in, which answers them by their
// ids on the run loop's next pass (the engine may be paused for the advert); the headless script's
// "ad" lines reach it too.
static_assert(int(Mirel::Host::AdvertKind::Interstitial) == int(Mirel::Services::AdvertKind::Interstitial) &&
                  int(Mirel::Host::AdvertAnswer::Done) == int(Mirel::Services::AdvertAnswer::Done),
              "the host's and the stand-in's advert values are passed through by number");

void InstallAdvertServices()
{
    Mirel::Host::AdvertProvider provider;
    provider.load = [](Mirel::Host::AdvertKind kind, uint64_t id) {
        Mirel::Services::RequestAdvert(static_cast<Mirel::Services::AdvertKind>(kind), id);
    };
    provider.release = [](Mirel::Host::AdvertKind kind, uint64_t id) {
        Mirel::Services::ReleaseAdvert(static_cast<Mirel::Services::AdvertKind>(kind), id);
    };
    provider.present = [](uint64_t id) { Mirel::Services::PresentAdvert(id); };
    provider.advance = [] { Mirel::Services::AdvanceAdvertFrame(); };
    Mirel::Host::SetAdvertProvider(std::move(provider));
    Mirel::Host::SetAdvertScriptReceiver([](Mirel::Host::AdvertKind kind, Mirel::Host::AdvertAnswer answer) {
        Mirel::Services::ScriptAdvertAnswer(static_cast<Mirel::Services::AdvertKind>(kind),
                                            static_cast<Mirel::Services::AdvertAnswer>(answer));
    });
    Mirel::Host::SetAdSdkScriptReceiver([](const std::string& location, int32_t answer) {
        Mirel::Services::ScriptAdSdkAnswer(location, static_cast<Mirel::Services::AdSdkAnswer>(answer));
    });
    Mirel::Services::SetAdvertSink([](Mirel::Services::AdvertKind kind, uint64_t id, Mirel::Services::AdvertAnswer answer) {
        Mirel::Host::AnswerAdvert(static_cast<Mirel::Host::AdvertKind>(kind), id, static_cast<Mirel::Host::AdvertAnswer>(answer));
    });
}

void RemoveAdvertServices()
{
    Mirel::Host::SetAdvertProvider({});
    Mirel::Host::SetAdvertScriptReceiver(nullptr);
    Mirel::Host::SetAdSdkScriptReceiver(nullptr);
    Mirel::Services::ResetAdvertStandIn();
    Mirel::Services::ResetAdSdkStandIn();
}

[[noreturn]] void ExitAfterFailedStart()
{
    std::fflush(stdout);
    std::exit(1);
}

[[noreturn]] void StartupFailed(const char* message)
{
    LogPrintf("   %s\n", message);
    ExitAfterFailedStart();
}

ScreenManagerLinux* GetLinuxScreen()
{
    return static_cast<ScreenManagerLinux*>(GetScreenManager());
}

int32_t MapGraphicsAPICode(int32_t code)
{
    switch (code)
    {
    case 16: return apiMetal;
    case 11: return apiOpenGLES3;
    case 8: return apiOpenGLES2;
    default: return apiNone;
    }
}
} // namespace

int SelectRenderingAPIsFromCodes(const int32_t* codes, int codeCount, int maxCount, int32_t* apis)
{
    int written = 0;
    const int n = std::min(maxCount, codeCount);
    for (int i = 0; i < n; ++i)
    {
        const int32_t api = MapGraphicsAPICode(codes[i]);
        if (api != apiNone)
            apis[written++] = api;
    }
    if (written > 0)
        return written;
    apis[0] = apiOpenGLES2;
    return 1;
}

namespace
{
// The shell's web connections, handed to the web requests, which cannot see the shell.
const WWWConnectionFunctions kShellConnections = {
    &WWWConnectionCreate, &WWWConnectionSend,  &WWWConnectionIsDone,
    &WWWConnectionWait,   &WWWConnectionAbort, &WWWConnectionDestroy,
    &WWWConnectionSendWithManualRedirect,
};
} // namespace

void HostInitialize(int argc, const char* const* argv)
{
    SetWWWConnectionFunctions(&kShellConnections);
    // The command line first: the memory manager reads its options when the runtime starts.
    SetupCommandLine(argc, argv);
    RegisterRuntimeModules();
    RuntimeInitialize();
    InstallScriptingHostServices();
    // From here the script runtime's and the host layer's messages are lines of the log.
    InstallPlatformReportHandlers();
}

void HostStartupCore(const char* bundleRoot)
{
    const core::string dataFolder = AppendPathName(bundleRoot, "Data");
    // The script runtime comes first: it prints its own failure line.
    if (!PlayerInitScriptingRuntime(dataFolder.c_str()))
        ExitAfterFailedStart();

    if (GetFileSystemPtr() == nullptr)
        CreateFileSystem();
    // The application's named data assets are the files below the data folder.
    s_AssetCatalog = MIREL_NEW(AssetCatalogFileSystemHandler, kMemPermanent, "res:", dataFolder.c_str());
    GetFileSystem().AddHandler(s_AssetCatalog);

    ChoosePlayerAudioOutput();
    if (!PlayerInitEngineNoGraphics(dataFolder.c_str(), bundleRoot))
        StartupFailed("engine intialization failed");
    s_EngineUp = true;
    // The allowed orientations, then the default orientation as the request.
    ApplyPlayerSettingsToScreen();
    InstallNotificationServices();
    InstallAdvertServices();
    InstallGameCenterServices();
    // Before the graphics start-up, which starts the statistics reports.
    InstallHardwareReportServices(bundleRoot);
}

int HostSelectRenderingAPIs(int maxCount, int32_t* apis)
{
    if (apis == nullptr)
        return 0;
    const BuildSettings* build = GetBuildSettings();
    if (build == nullptr || maxCount <= 0)
        return SelectRenderingAPIsFromCodes(nullptr, 0, 0, apis);
    const dynamic_array<int32_t>& codes = build->GetGraphicsAPIs();
    return SelectRenderingAPIsFromCodes(codes.data(), static_cast<int>(codes.size()), maxCount, apis);
}

namespace
{
// The player's real devices: the Metal device for the Metal renderer, the OpenGL ES device for the
// others.
GfxDevice* CreatePlayerRealGfxDevice(int32_t renderer)
{
    return renderer == kGfxRendererMetal ? CreateGfxDeviceMetal() : CreateRealGfxDevice(renderer);
}
} // namespace

void HostStartupGraphics()
{
    // The device reaches the shell's contexts (or its Metal objects) and present through the
    // player's platform.
    InstallPlayerGLESPlatform();
    if (MirelSelectedRenderingAPI() == apiMetal)
        InstallPlayerMetalPlatform();
    if (CreateGfxDevice(GfxRendererFromShellAPI(MirelSelectedRenderingAPI()), 0, &CreatePlayerRealGfxDevice) == nullptr)
        StartupFailed("gfx device intialization failed");
    // The rest of the device's creation that belongs to the layers above it: the colour space,
    // the render surfaces by identifier and the back buffer as the target.
    GetActiveColorSpace();
    CreateRenderSurfaceIdMap();
    InstallAsyncUploadQueue();
    InstallDeviceResourceReloads();
    InstallRenderTextureLookups();
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    SetDisplayCountQuery(&ShellDisplayCount);
    ShellGfxInited();
    if (!PlayerInitEngineGraphics())
        StartupFailed("gfx intialization failed");
    // The touch table starts its frames; the acceleration queue counts them from the sensor thread.
    AccelerationQueueClear();
    SetAccelerationFrameQuery(&GetTouchFrame);
    TouchTableStart();
    MotionSensorsStart();
    InstallKeyboardLevelLoadHide(true);
}

void HostRequireScene(const char* name)
{
    s_RequiredScene = name != nullptr ? name : "";
}

void HostLoadFirstScene()
{
    if (!PlayerLoadFirstScene())
        StartupFailed("first scene loading failed");
    // Checked before any frame, so that a start that asked for a scene the data lacks fails
    // rather than running an empty one.
    if (!s_RequiredScene.empty() && !PlayerHasLoadableScene(s_RequiredScene.c_str()))
    {
        const std::string message = "the scene '" + s_RequiredScene + "' could not be loaded";
        StartupFailed(message.c_str());
    }
    // A run that captures a frame moves game time on by one display refresh a frame from its first
    // frame on, whatever each frame took: the frame it writes is then the same picture on every
    // run, however busy the machine was. Set after the load, whose clock reset clears it.
    if (HostGetFrameCaptureState() == FrameCaptureState::Pending)
        if (TimeManager* time = GetTimeManager())
            time->SetCaptureFramerate(kFrameCaptureRate);
}

void HostRunFrame()
{
    PlayerLoop(false, true);
    const InputManager* input = GetInputManager();
    // The shell ends the run and shuts the engine down for it.
    if (input != nullptr && input->GetQuitRequested())
        ShellQuitApplication();
}

void HostUpdateInput()
{
    if (GetPlayerPause() == kPlayerRunning)
    {
        MotionSensorsUpdate();
        TouchTablePublish();
    }
}

void HostSetFocus(bool focused)
{
    SetPlayerFocus(focused);
}

void HostSetPaused(int paused)
{
    if (!s_ResignActivateMark)
    {
        MessagePayload payload = MessagePayload::Bool(paused == 1);
        SendMessageToAllGameObjects(kOnApplicationPause, payload);
    }
    s_ResignActivateMark = false;
    SetPlayerPause(paused != 0 ? kPlayerPaused : kPlayerRunning, true);
    PlayerPrefs::Sync();
}

bool HostIsPaused()
{
    return GetPlayerPause() == kPlayerPaused;
}

void HostWillResignActive()
{
    s_ResignActivateMark = true;
    QueueApplicationPauseEvent(true);
}

void HostDidBecomeActive()
{
    s_ResignActivateMark = true;
    QueueApplicationPauseEvent(false);
}

namespace
{
// The run's service journal, for tests and a developer at a desktop: when MIREL_SERVICE_JOURNAL
// names a file, the journal's lines go there once the engine is down.
void WriteServiceJournal()
{
    const char* path = std::getenv("MIREL_SERVICE_JOURNAL");
    if (path == nullptr || *path == '\0')
        return;
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : Mirel::Services::CopyJournal())
        out << line << '\n';
    if (!out)
        LogPrintf("The service journal could not be written to %s\n", path);
}

// With the "memoryLabels" option: what each memory label holds as the game ends, before the
// engine's clean-up.
void PrintMemoryByLabel()
{
    if (!GetMemoryManager().IsCountingLabels())
        return;
    static char s_Table[16384];
    GetMemoryManager().PrintLabelTotals(s_Table, sizeof(s_Table));
    PrintLongText(s_Table);
    // The system heap under it all, the libraries' blocks included (the displays' surfaces are gone
    // by now): what is in use, what it holds free, and what it mapped on its own for large blocks.
    const struct mallinfo2 heap = mallinfo2();
    LogPrintf("System heap: %.2f MiB in use, %.2f MiB held free, %.2f MiB in %zu mappings of their own\n",
              double(heap.uordblks) / 1048576.0, double(heap.fordblks) / 1048576.0, double(heap.hblkhd) / 1048576.0,
              heap.hblks);
}

void ShutdownEngine()
{
    RemoveNotificationServices();
    RemoveAdvertServices();
    if (s_AssetCatalog != nullptr)
    {
        if (FileSystem* files = GetFileSystemPtr())
            files->RemoveHandler(s_AssetCatalog);
        MIREL_DELETE(s_AssetCatalog, kMemPermanent);
        s_AssetCatalog = nullptr;
    }
    // Termination after a quit has shut the engine down already.
    if (s_EngineUp)
    {
        s_EngineUp = false;
        PrintMemoryByLabel();
        PlayerCleanup(true);
        InstallKeyboardLevelLoadHide(false);
        TouchTableStop();
        AccelerationQueueClear();
        SetDisplayCountQuery(nullptr);
        // The device goes last: the clean-up lets it finish its rendering first.
        ReleasePlayerMetalCopySource();
        DestroyGfxDevice();
        RemovePlayerMetalPlatform();
        DestroyRenderSurfaceIdMap();
        WriteServiceJournal();
    }
    RemoveHardwareReportServices();
}
} // namespace

void HostShutdown()
{
    ShutdownEngine();
    RuntimeCleanup();
}

void HostShutdownEngineForTesting()
{
    ShutdownEngine();
}

void HostSetLogPrintHook(HostLogPrintHook hook)
{
    SetLogPrintHook(hook);
}

void HostReport(Mirel::Host::ReportSeverity severity, const char* text)
{
    LogHostReport(severity, text);
}

int32_t HostGetRenderingAPI()
{
    return MirelSelectedRenderingAPI();
}

bool HostHasGLExtension(const char* name)
{
    return Mirel::Host::CurrentContextHasGLExtension(name);
}

void HostFinishRendering()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
}

void HostGetScreenSize(int32_t* width, int32_t* height)
{
    int32_t w = 0, h = 0;
    if (const ScreenManagerLinux* screen = GetLinuxScreen())
        screen->GetSizeForShell(&w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

bool HostIsOrientationAllowed(int32_t orientation)
{
    const ScreenManager* screen = GetScreenManager();
    return screen != nullptr && screen->IsOrientationAllowed(orientation);
}

int32_t HostGetRequestedOrientation()
{
    const ScreenManagerLinux* screen = GetLinuxScreen();
    return screen != nullptr ? screen->GetRequestedOrientationForShell() : kOrientationUnknown;
}

bool HostIsAutoRotation()
{
    const ScreenManagerLinux* screen = GetLinuxScreen();
    return screen != nullptr && screen->IsAutoRotationRequested();
}

int32_t HostSetScreenSize(int32_t width, int32_t height, int32_t orientation)
{
    ScreenManagerLinux* screen = GetLinuxScreen();
    return screen != nullptr ? screen->SetScreenSizeFromShell(width, height, orientation) : orientation;
}

bool HostIsDisplayActive(int32_t display)
{
    return IsDisplayActive(display);
}

int32_t HostGetTargetFrameRate()
{
    const int32_t rate = GetTargetFrameRate();
    return rate <= 0 ? 30 : std::min(rate, 60);
}

int32_t HostGetMSAASamples(int32_t defaultSamples)
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    const int32_t samples = quality != nullptr ? quality->GetCurrent().antiAliasing : defaultSamples;
    return std::clamp(samples, 0, 4);
}

bool HostIsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

bool HostDisableDepthAndStencil()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetDisableDepthAndStencilBuffers();
}

bool HostUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetUseOSAutorotation();
}

int32_t HostGetAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->GetAccelerometerFrequency() : 0;
}

int32_t HostGetBackgroundBehavior()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->GetIOSAppInBackgroundBehavior() : 0;
}

void HostQueueBannerClicked()
{
    QueueAdvertisementEvent(kAdBannerWasClicked);
}

void HostQueueBannerLoaded()
{
    QueueAdvertisementEvent(kAdBannerWasLoaded);
}

void HostQueueBannerFailed()
{
    QueueAdvertisementEvent(kAdBannerFailedToLoad);
}

void HostQueueInterstitialLoaded()
{
    QueueAdvertisementEvent(kAdInterstitialWasLoaded);
}

void HostQueueInterstitialViewed()
{
    QueueAdvertisementEvent(kAdInterstitialWasViewed);
}

void HostAddReceivedLocalNotification(const Mirel::Host::LocalNotification& notification)
{
    AddReceivedLocalNotification(notification);
}

void HostAddReceivedRemoteNotification(const Mirel::Host::PlistValue& payload)
{
    AddReceivedRemoteNotification(payload);
}

void HostSetRemoteNotificationDeviceToken(const uint8_t* bytes, size_t length)
{
    SetRemoteNotificationDeviceToken(bytes, length);
}

void HostSetRemoteNotificationRegistrationError(const char* description)
{
    SetRemoteNotificationRegistrationError(description);
}

void HostTouchesBegan(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all)
{
    TouchTableUpdate(changed, all);
}

void HostTouchesMoved(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all)
{
    TouchTableUpdate(changed, all);
}

void HostTouchesEnded(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all)
{
    TouchTableUpdate(changed, all);
}

void HostTouchesCancelled(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all)
{
    TouchTableUpdate(changed, all);
}
