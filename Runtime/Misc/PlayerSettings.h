#pragma once

#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// Which screen aspect ratios a desktop player offers. Stored in its own order ("4:3", "5:4",
// "16:10", "16:9", "Others") and padded to 4; unused by this player.
struct AspectRatios
{
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
        transfer.Align();
    }
};

// Names the class of the default cursor's texture in stored trees until the texture classes
// exist; the reference itself is a plain instance id like every other.
struct DefaultCursorTexture
{
    static const char* GetClassStringStatic() { return "Texture2D"; }
};

// The project's player configuration as the build pipeline wrote it: identity, default screen
// size and orientation, the allowed autorotation directions, rendering path and colour space,
// background behaviour, audio-session options, the default cursor, and many options of other
// target platforms that are stored and read but never used here. Global manager slot 0, the first
// manager loaded; the platform layer, the screen manager, rendering, audio and the caches read
// single fields. Only "runInBackground" changes at run time. Main thread.
class PlayerSettings : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)

public:
    explicit PlayerSettings(MemoryLabel label);

    // The graphics start-up hook of the class: applies the default cursor once the graphics run,
    // when the settings are loaded.
    static void InitializeGraphicsClass();

    // Repairs loaded values without a message: the rendering paths into 0 ... 3, the colour space
    // into 0 ... 1, a NaN hotspot coordinate to 0.
    void CheckConsistency() override;
    // After a load from a file (modes with bit 1 or 2) and with a graphics device: hands the default
    // cursor to the engine.
    void InitializeAfterLoad(int awakeMode) override;
    // Every stored setting back to its default, except the texts without one and the aspect ratios.
    void ResetToDefaults() override;
    // Nothing to adapt to.
    void Reset() override {}

    // Index 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left. Any other index
    // logs "orientation out of range" and answers false.
    bool GetAllowedAutorotation(int32_t index) const;
    // The stored colour space (0 gamma, 1 linear) when the graphics capabilities allow it, else 0.
    int32_t GetDesiredColorSpace() const;
    // Hands "defaultCursor" (dereferenced; possibly none) and "cursorHotspot" to the cursor store.
    void ApplyDefaultCursor() const;

    // 0 ... 3 ask for one fixed orientation, 4 for automatic rotation.
    int32_t GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    bool GetUseOSAutorotation() const { return m_UseOSAutorotation; }
    // Motion-sensor updates per second.
    int32_t GetAccelerometerFrequency() const { return m_AccelerometerFrequency; }
    int32_t GetIOSAppInBackgroundBehavior() const { return m_IosAppInBackgroundBehavior; }
    bool GetDisableDepthAndStencilBuffers() const { return m_DisableDepthAndStencilBuffers; }
    bool GetRunInBackground() const { return m_RunInBackground; }
    // The pause handling writes it when the setting changes at run time.
    void SetRunInBackground(bool run) { m_RunInBackground = run; }
    bool GetOverrideIPodMusic() const { return m_OverrideIPodMusic; }
    bool GetPrepareIOSForRecording() const { return m_PrepareIOSForRecording; }
    bool GetSubmitAnalytics() const { return m_SubmitAnalytics; }
    bool GetGPUSkinning() const { return m_GpuSkinning; }
    void SetGPUSkinning(bool enabled) { m_GpuSkinning = enabled; }
    int32_t GetRenderingPath() const { return m_RenderingPath; }
    int32_t GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    // The stored choice; renderers ask GetDesiredColorSpace.
    int32_t GetStoredColorSpace() const { return m_ActiveColorSpace; }
    bool GetVirtualRealitySupported() const { return m_VirtualRealitySupported; }
    PPtr<DefaultCursorTexture> GetDefaultCursor() const { return m_DefaultCursor; }
    Vector2f GetCursorHotspot() const { return m_CursorHotspot; }
    const core::string& GetCompanyName() const { return m_CompanyName; }
    const core::string& GetProductName() const { return m_ProductName; }
    const core::string& GetBundleIdentifier() const { return m_BundleIdentifier; }
    const core::string& GetBundleVersion() const { return m_BundleVersion; }
    const core::string& GetCloudProjectId() const { return m_CloudProjectId; }
    int32_t GetDefaultScreenWidth() const { return m_DefaultScreenWidth; }
    int32_t GetDefaultScreenHeight() const { return m_DefaultScreenHeight; }
    const AspectRatios& GetSupportedAspectRatios() const { return m_SupportedAspectRatios; }
    // Kept alive with the settings.
    const dynamic_array<PPtr<Object>>& GetPreloadedAssets() const { return m_PreloadedAssets; }
    // Not stored, and nothing in this player fills it: always empty.
    const core::string& GetAbsoluteURL() const { return m_AbsoluteURL; }

private:
    // The stored fields, in stored order.
    bool m_AndroidProfiler = false;
    int32_t m_DefaultScreenOrientation = 4;
    int32_t m_TargetDevice = 2;
    bool m_UseOnDemandResources = false;
    int32_t m_AccelerometerFrequency = 60;
    core::string m_CompanyName;
    core::string m_ProductName;
    PPtr<DefaultCursorTexture> m_DefaultCursor;
    Vector2f m_CursorHotspot;
    int32_t m_DefaultScreenWidth = 1024;
    int32_t m_DefaultScreenHeight = 768;
    int32_t m_DefaultScreenWidthWeb = 960;
    int32_t m_DefaultScreenHeightWeb = 600;
    int32_t m_RenderingPath = 1;
    int32_t m_MobileRenderingPath = 1;
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_Stereoscopic3D = false;
    int32_t m_IosShowActivityIndicatorOnLoading = -1;
    int32_t m_AndroidShowActivityIndicatorOnLoading = -1;
    int32_t m_IosAppInBackgroundBehavior = 0;
    int32_t m_DisplayResolutionDialog = 1;
    bool m_IosAllowHTTPDownload = true;
    bool m_AllowedAutorotateToPortrait = true;
    bool m_AllowedAutorotateToPortraitUpsideDown = true;
    bool m_AllowedAutorotateToLandscapeRight = true;
    bool m_AllowedAutorotateToLandscapeLeft = true;
    bool m_UseOSAutorotation = true;
    bool m_Use32BitDisplayBuffer = true;
    bool m_DisableDepthAndStencilBuffers = false;
    bool m_DefaultIsFullScreen = true;
    bool m_DefaultIsNativeResolution = true;
    bool m_RunInBackground = false;
    bool m_CaptureSingleScreen = false;
    bool m_OverrideIPodMusic = false;
    bool m_PrepareIOSForRecording = false;
    bool m_SubmitAnalytics = true;
    bool m_UsePlayerLog = true;
    bool m_BakeCollisionMeshes = false;
    bool m_ForceSingleInstance = false;
    bool m_ResizableWindow = false;
    bool m_GpuSkinning = false;
    bool m_XboxPIXTextureCapture = false;
    bool m_XboxEnableAvatar = false;
    bool m_XboxEnableKinect = false;
    bool m_XboxEnableKinectAutoTracking = false;
    bool m_XboxEnableFitness = false;
    bool m_VisibleInBackground = false;
    bool m_AllowFullscreenSwitch = true;
    int32_t m_MacFullscreenMode = 2;
    int32_t m_D3d9FullscreenMode = 1;
    int32_t m_D3d11FullscreenMode = 1;
    uint32_t m_XboxSpeechDB = 0;
    bool m_XboxEnableHeadOrientation = false;
    bool m_XboxEnableGuest = false;
    bool m_XboxEnablePIXSampling = false;
    bool m_XboxEnableEnableRenderThreadRunsJobs = false;
    bool m_N3dsDisableStereoscopicView = false;
    bool m_N3dsEnableSharedListOpt = true;
    bool m_N3dsEnableVSync = false;
    bool m_UiUse16BitDepthBuffer = false;
    bool m_IgnoreAlphaClear = false;
    int32_t m_XboxOneResolution = 0;
    int32_t m_XboxOneMonoLoggingLevel = 0;
    int32_t m_XboxOneLoggingLevel = 1;
    int32_t m_VideoMemoryForVertexBuffers = 0;
    int32_t m_Psp2PowerMode = 0;
    bool m_Psp2AcquireBGM = true;
    int32_t m_WiiUTVResolution = 0;
    int32_t m_WiiUGamePadMSAA = 1;
    bool m_WiiUSupportsNunchuk = false;
    bool m_WiiUSupportsClassicController = false;
    bool m_WiiUSupportsBalanceBoard = false;
    bool m_WiiUSupportsMotionPlus = false;
    bool m_WiiUSupportsProController = false;
    bool m_WiiUAllowScreenCapture = true;
    int32_t m_WiiUControllerCount = 0;
    AspectRatios m_SupportedAspectRatios;
    core::string m_BundleIdentifier = "com.Company.ProductName";
    core::string m_BundleVersion = "1.0";
    dynamic_array<PPtr<Object>> m_PreloadedAssets;
    bool m_MetroEnableIndependentInputSource = false;
    bool m_MetroEnableLowLatencyPresentationAPI = false;
    bool m_XboxOneDisableKinectGpuReservation = false;
    bool m_VirtualRealitySupported = false;
    core::string m_CloudProjectId;
    core::string m_ProjectName;
    core::string m_OrganizationId;
    bool m_CloudEnabled = false;

    core::string m_AbsoluteURL;
};

// The manager in global manager slot 0, or null before the global managers are loaded.
PlayerSettings* GetPlayerSettings();
