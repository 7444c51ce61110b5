/*
 * Holds the player's project-wide settings as a global manager: it gives them defaults, moves them
 * to and from their stored form, corrects values out of range and answers a few questions about
 * them. The default cursor is the one setting pushed out to another system from here. That needs
 * both the loaded settings and a graphics device, which can come in either order, so
 * InitializeAfterLoad and InitializeGraphicsClass each try it. A new field usually needs a line in
 * both ResetToDefaults and Transfer, and one in CheckConsistency if its range is limited.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/Cursor.h"

#include <cmath>

namespace
{
// The meta flag the stored form gives the hotspot node; carried into built trees unchanged.
constexpr uint32_t kCursorHotspotMetaFlag = 0x200000;

// The did-load bits of an awake mode: set for objects read from a file.
constexpr int kAwakeDidLoadBits = 3;

// Both bounds are allowed results: with the range 0 to 3, -1 gives 0, 3 stays 3 and 7 gives 3.
int32_t Clamped(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

PlayerSettings::PlayerSettings(MemoryLabel label) : GlobalGameManager(label) {}

// The graphics start-up hook, covering settings that were loaded before the device existed. It
// works on the manager in the global slot and does nothing when none is loaded;
// InitializeAfterLoad then applies the cursor once the settings arrive.
void PlayerSettings::InitializeGraphicsClass()
{
    if (const PlayerSettings* settings = GetPlayerSettings())
        settings->ApplyDefaultCursor();
}

// Changes fields only: the cursor on screen stays as it is until ApplyDefaultCursor runs. The
// company and product names, the supported aspect ratios, the cloud project id, the project name
// and the organization id are not assigned here, so they keep whatever they held before the call.
void PlayerSettings::ResetToDefaults()
{
    m_AndroidProfiler = false;
    m_DefaultScreenOrientation = 4;
    m_TargetDevice = 2;
    m_UseOnDemandResources = false;
    m_AccelerometerFrequency = 60;
    // An empty reference, so a reset drops the link to the texture set before. The hotspot goes
    // back to the origin with it, since the two are handed over together.
    m_DefaultCursor = PPtr<DefaultCursorTexture>();
    m_CursorHotspot = Vector2f(0.0f, 0.0f);
    m_DefaultScreenWidth = 1024;
    m_DefaultScreenHeight = 768;
    m_DefaultScreenWidthWeb = 960;
    m_DefaultScreenHeightWeb = 600;
    // The defaults of both rendering paths and of the color space lie inside the ranges
    // CheckConsistency enforces, so it leaves a freshly reset object unchanged. Keep that true
    // when changing one of them.
    m_RenderingPath = 1;
    m_MobileRenderingPath = 1;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    m_Stereoscopic3D = false;
    m_IosShowActivityIndicatorOnLoading = -1;
    m_AndroidShowActivityIndicatorOnLoading = -1;
    m_IosAppInBackgroundBehavior = 0;
    m_DisplayResolutionDialog = 1;
    m_IosAllowHTTPDownload = true;
    // With all four set, GetAllowedAutorotation answers true for each index from 0 to 3 after a
    // reset.
    m_AllowedAutorotateToPortrait = true;
    m_AllowedAutorotateToPortraitUpsideDown = true;
    m_AllowedAutorotateToLandscapeRight = true;
    m_AllowedAutorotateToLandscapeLeft = true;
    m_UseOSAutorotation = true;
    m_Use32BitDisplayBuffer = true;
    m_DisableDepthAndStencilBuffers = false;
    m_DefaultIsFullScreen = true;
    m_DefaultIsNativeResolution = true;
    m_RunInBackground = false;
    m_CaptureSingleScreen = false;
    m_OverrideIPodMusic = false;
    m_PrepareIOSForRecording = false;
    m_SubmitAnalytics = true;
    m_UsePlayerLog = true;
    m_BakeCollisionMeshes = false;
    m_ForceSingleInstance = false;
    m_ResizableWindow = false;
    m_GpuSkinning = false;
    m_XboxPIXTextureCapture = false;
    m_XboxEnableAvatar = false;
    m_XboxEnableKinect = false;
    m_XboxEnableKinectAutoTracking = false;
    m_XboxEnableFitness = false;
    m_VisibleInBackground = false;
    m_AllowFullscreenSwitch = true;
    m_MacFullscreenMode = 2;
    m_D3d9FullscreenMode = 1;
    m_D3d11FullscreenMode = 1;
    m_XboxSpeechDB = 0;
    m_XboxEnableHeadOrientation = false;
    m_XboxEnableGuest = false;
    m_XboxEnablePIXSampling = false;
    m_XboxEnableEnableRenderThreadRunsJobs = false;
    m_N3dsDisableStereoscopicView = false;
    m_N3dsEnableSharedListOpt = true;
    m_N3dsEnableVSync = false;
    m_UiUse16BitDepthBuffer = false;
    m_IgnoreAlphaClear = false;
    m_XboxOneResolution = 0;
    m_XboxOneMonoLoggingLevel = 0;
    m_XboxOneLoggingLevel = 1;
    m_VideoMemoryForVertexBuffers = 0;
    m_Psp2PowerMode = 0;
    m_Psp2AcquireBGM = true;
    m_WiiUTVResolution = 0;
    m_WiiUGamePadMSAA = 1;
    m_WiiUSupportsNunchuk = false;
    m_WiiUSupportsClassicController = false;
    m_WiiUSupportsBalanceBoard = false;
    m_WiiUSupportsMotionPlus = false;
    m_WiiUSupportsProController = false;
    m_WiiUAllowScreenCapture = true;
    m_WiiUControllerCount = 0;
    m_BundleIdentifier = "com.Company.ProductName";
    m_BundleVersion = "1.0";
    m_PreloadedAssets.clear();
    m_MetroEnableIndependentInputSource = false;
    m_MetroEnableLowLatencyPresentationAPI = false;
    m_XboxOneDisableKinectGpuReservation = false;
    m_VirtualRealitySupported = false;
    m_CloudEnabled = false;
}

// Stored values can be anything a file holds, so the fields with a fixed set of values are forced
// into it here. Values already in range are left alone, which makes a second run harmless.
void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // A stored 9 becomes 3 and a stored -2 becomes 0; the nearest end is taken, not the default of
    // 1.
    m_RenderingPath = Clamped(m_RenderingPath, 0, 3);
    // The path this player renders with; it takes the same four values, so it is held to them too.
    m_MobileRenderingPath = Clamped(m_MobileRenderingPath, 0, 3);
    m_ActiveColorSpace = Clamped(m_ActiveColorSpace, 0, 1);
    // NaN needs its own test because every ordered comparison with it is false: Clamped would hand
    // it back unchanged. Each coordinate is mended separately, so a good y survives a bad x. Other
    // values, negative ones included, pass through.
    if (std::isnan(m_CursorHotspot.x))
        m_CursorHotspot.x = 0.0f;
    if (std::isnan(m_CursorHotspot.y))
        m_CursorHotspot.y = 0.0f;
}

// Either did-load bit is enough: awake modes 1, 2 and 3 pass the test, while 4 or 0 leaves the
// cursor alone. The base class goes first, so its part of the awakening is done before the cursor
// is touched.
void PlayerSettings::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // Without a device there is nothing to draw a cursor with; the graphics start-up hook applies
    // it once there is.
    if ((awakeMode & kAwakeDidLoadBits) != 0 && IsGfxDeviceCreated())
        ApplyDefaultCursor();
}

// The settings keep only an instance ID for the texture, so it is looked up anew on each call and
// no pointer to it is held here. Being const, this can be repeated at will without altering the
// settings.
void PlayerSettings::ApplyDefaultCursor() const
{
    SetDefaultCursor(DereferenceInstanceID(m_DefaultCursor.GetInstanceID()), m_CursorHotspot);
}

// The index order is a contract with the callers: portrait, portrait upside down, landscape right,
// landscape left. It is the same order in which the four flags are reset and transferred, but each
// case is tied to its field by hand, so moving a field changes nothing here.
bool PlayerSettings::GetAllowedAutorotation(int32_t index) const
{
    switch (index)
    {
    case 0:
        return m_AllowedAutorotateToPortrait;
    case 1:
        return m_AllowedAutorotateToPortraitUpsideDown;
    case 2:
        return m_AllowedAutorotateToLandscapeRight;
    case 3:
        return m_AllowedAutorotateToLandscapeLeft;
    default:
        // An index such as 4 or -1 counts as an orientation that is not allowed. The error carries
        // this object's instance ID, which ties the message to the settings.
        LogMessage("orientation out of range", 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        return false;
    }
}

// The stored color space is a wish that the graphics device may be unable to meet. A stored 1 is
// answered as 0 when the capabilities lack support, yet the field keeps its 1, so writing the
// settings out again does not lose the choice. The capabilities are read at each call, so the
// answer is only meaningful once they have been filled in.
int32_t PlayerSettings::GetDesiredColorSpace() const
{
    return GetGraphicsCaps().supportsStoredColorSpace ? m_ActiveColorSpace : 0;
}

// One body serves every kind of transfer it is instantiated with, so reading and writing cannot
// drift apart. The order of the lines, the names and the Align calls together form the stored
// layout: where data is read by position, moving, adding or dropping one shifts everything after
// it.
template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first in the layout and must stay ahead of those below.
    Super::Transfer(transfer);
    // The version of this layout. Nothing below branches on it: the same fields are transferred in
    // the same order in every case.
    transfer.SetVersion(8);
    transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
    transfer.Align();
    transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(m_TargetDevice, "targetDevice");
    transfer.Transfer(m_UseOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    transfer.Transfer(m_DefaultCursor, "defaultCursor");
    // The extra argument marks this one node; the other fields here are transferred without a flag
    // of their own.
    transfer.Transfer(m_CursorHotspot, "cursorHotspot", kCursorHotspotMetaFlag);
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    // Stored names follow no single pattern: some carry the m_ prefix, others do not. Each is part
    // of the stored form, so renaming a member must leave its string as it is.
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    // Flags are transferred in runs, and an Align closes the run before wider values follow. A
    // flag added to a run belongs before its Align.
    transfer.Align();
    transfer.Transfer(m_IosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(m_IosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(m_IosAllowHTTPDownload, "iosAllowHTTPDownload");
    transfer.Transfer(m_AllowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(m_AllowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(m_AllowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(m_AllowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
    transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(m_DisableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_DefaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    // The spaces and capitals in this name and the next are part of the stored form, too.
    transfer.Transfer(m_OverrideIPodMusic, "Override IPod Music");
    transfer.Transfer(m_PrepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(m_SubmitAnalytics, "submitAnalytics");
    transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
    transfer.Transfer(m_BakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(m_ForceSingleInstance, "forceSingleInstance");
    transfer.Transfer(m_ResizableWindow, "resizableWindow");
    transfer.Transfer(m_GpuSkinning, "gpuSkinning");
    transfer.Transfer(m_XboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(m_XboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(m_XboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(m_XboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(m_VisibleInBackground, "visibleInBackground");
    transfer.Transfer(m_AllowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(m_MacFullscreenMode, "macFullscreenMode");
    transfer.Transfer(m_D3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(m_D3d11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(m_XboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(m_XboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Align();
    transfer.Transfer(m_XboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(m_XboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    transfer.Transfer(m_XboxEnableEnableRenderThreadRunsJobs, "xboxEnableEnableRenderThreadRunsJobs");
    transfer.Align();
    transfer.Transfer(m_N3dsDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(m_N3dsEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(m_N3dsEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(m_UiUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(m_IgnoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(m_XboxOneResolution, "xboxOneResolution");
    transfer.Transfer(m_XboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(m_XboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(m_VideoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(m_Psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(m_Psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(m_WiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(m_WiiUGamePadMSAA, "wiiUGamePadMSAA");
    transfer.Transfer(m_WiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(m_WiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(m_WiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(m_WiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(m_WiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(m_WiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(m_WiiUControllerCount, "wiiUControllerCount");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(m_BundleIdentifier, "bundleIdentifier");
    transfer.Transfer(m_BundleVersion, "bundleVersion");
    transfer.Transfer(m_PreloadedAssets, "preloadedAssets");
    transfer.Transfer(m_MetroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(m_MetroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Transfer(m_XboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    transfer.Transfer(m_VirtualRealitySupported, "virtualRealitySupported");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_CloudProjectId, "cloudProjectId");
    transfer.Transfer(m_ProjectName, "projectName");
    transfer.Transfer(m_OrganizationId, "organizationId");
    transfer.Transfer(m_CloudEnabled, "cloudEnabled");
}

// The body of Transfer is visible only in this source file, so its instantiations have to be made
// here, after the definition.
MIREL_IMPLEMENT_OBJECT_TRANSFERS(PlayerSettings)

PlayerSettings* GetPlayerSettings()
{
    // The cast is not checked at run time: it relies on this slot holding nothing but a
    // PlayerSettings. An empty slot comes back as null, which callers have to test for, as
    // InitializeGraphicsClass does.
    return static_cast<PlayerSettings*>(GetGlobalManager(kManagerPlayerSettings));
}
