/*
 * Checks how the player settings are registered, defaulted, stored, loaded, clamped and applied to
 * the cursor and the color space. Most tests fill a small stand-alone class with chosen values,
 * write it to a file and load that into the real settings through Load, so each such load also
 * exercises the conversion between differing layouts. Others write the real class and compare
 * bytes or the type tree. The tests share the graphics capabilities, the device flag, the default
 * cursor and the settings' manager slot, which the fixture puts back after each test.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/Cursor.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Tests/Runtime/Misc/SettingsFileSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace settings_test;

// A few stored fields of the settings, as an older build pipeline wrote them (old names with
// "older"), open to the tests. Every other field is absent and keeps its default.
namespace stored
{
// Carries the same class name and ID 129 as the real settings, in a namespace of its own, so that
// its files can be read into the real class. Since it stores just some of the fields, its layout
// differs and the reader has to match fields by name.
class PlayerSettings : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)

public:
    explicit PlayerSettings(MemoryLabel label) : GlobalGameManager(label) {}

    // Chooses which names Transfer writes for the renamed fields. It is not stored itself, so it
    // must be set before the file is written.
    bool older = false;
    // The values from here on differ from the real class's defaults wherever a test relies on them
    // (orientation 1 against 4, version "3.1" against "1.0"), so a field that was not read shows
    // up as its default.
    int32_t defaultScreenOrientation = 1;
    core::string companyName = "Studio";
    PPtr<DefaultCursorTexture> defaultCursor;
    Vector2f cursorHotspot{2.0f, 3.0f};
    int32_t widthWeb = 640;
    int32_t heightWeb = 480;
    int32_t renderingPath = 2;
    int32_t mobileRenderingPath = 0;
    int32_t colorSpace = 1;
    // In the index order of GetAllowedAutorotation: portrait, upside down, landscape right,
    // landscape left. Neighbours differ, so swapping two adjacent flags would be noticed.
    bool autorotate[4] = {false, true, false, true};
    bool submitAnalytics = false;
    core::string bundleIdentifier = "org.example.bridges";
    core::string bundleVersion = "3.1";
    dynamic_array<PPtr<Object>> preloadedAssets;
};

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    // The value is the same under either name; just the name in the written type tree changes, and
    // that is what the reader goes by.
    transfer.Transfer(widthWeb, older ? "defaultWebScreenWidth" : "defaultScreenWidthWeb");
    transfer.Transfer(heightWeb, older ? "defaultWebScreenHeight" : "defaultScreenHeightWeb");
    transfer.Transfer(renderingPath, "m_RenderingPath");
    transfer.Transfer(mobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(colorSpace, "m_ActiveColorSpace");
    transfer.Transfer(autorotate[0], "allowedAutorotateToPortrait");
    transfer.Transfer(autorotate[1], "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(autorotate[2], "allowedAutorotateToLandscapeRight");
    transfer.Transfer(autorotate[3], "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(submitAnalytics, older ? "enableHWStatistics" : "submitAnalytics");
    // Five one-byte flags precede this point, so without padding the next string's length would
    // not start on a 4-byte boundary.
    transfer.Align();
    transfer.Transfer(bundleIdentifier, older ? "iPhoneBundleIdentifier" : "bundleIdentifier");
    transfer.Transfer(bundleVersion, older ? "iPhoneBundleVersion" : "bundleVersion");
    transfer.Transfer(preloadedAssets, "preloadedAssets");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(PlayerSettings)
} // namespace stored

namespace
{
constexpr const char* kOrientationError = "orientation out of range";

// The expected dump of the type tree, one node per line: indentation is the depth, followed by the
// type, the field name and "align" where the node carries that flag. The line order is the byte
// order of the stored data, so moving, renaming or retyping a field, or changing its alignment,
// changes this text and the files it describes.
const char* const kStoredForm = R"(PlayerSettings Base
  bool AndroidProfiler align
  int defaultScreenOrientation
  int targetDevice
  bool useOnDemandResources align
  int accelerometerFrequency align
  string companyName
    Array Array align
      int size
      char data
  string productName
    Array Array align
      int size
      char data
  PPtr<Texture2D> defaultCursor
    int m_FileID
    SInt64 m_PathID
  Vector2f cursorHotspot
    float x
    float y
  int defaultScreenWidth
  int defaultScreenHeight
  int defaultScreenWidthWeb
  int defaultScreenHeightWeb
  int m_RenderingPath
  int m_MobileRenderingPath
  int m_ActiveColorSpace
  bool m_MTRendering
  bool m_MobileMTRendering
  bool m_Stereoscopic3D align
  int iosShowActivityIndicatorOnLoading
  int androidShowActivityIndicatorOnLoading
  int iosAppInBackgroundBehavior
  int displayResolutionDialog
  bool iosAllowHTTPDownload
  bool allowedAutorotateToPortrait
  bool allowedAutorotateToPortraitUpsideDown
  bool allowedAutorotateToLandscapeRight
  bool allowedAutorotateToLandscapeLeft
  bool useOSAutorotation
  bool use32BitDisplayBuffer
  bool disableDepthAndStencilBuffers align
  bool defaultIsFullScreen
  bool defaultIsNativeResolution
  bool runInBackground
  bool captureSingleScreen
  bool Override IPod Music
  bool Prepare IOS For Recording
  bool submitAnalytics
  bool usePlayerLog
  bool bakeCollisionMeshes
  bool forceSingleInstance
  bool resizableWindow
  bool gpuSkinning
  bool xboxPIXTextureCapture
  bool xboxEnableAvatar
  bool xboxEnableKinect
  bool xboxEnableKinectAutoTracking
  bool xboxEnableFitness
  bool visibleInBackground
  bool allowFullscreenSwitch align
  int macFullscreenMode
  int d3d9FullscreenMode
  int d3d11FullscreenMode align
  unsigned int xboxSpeechDB
  bool xboxEnableHeadOrientation align
  bool xboxEnableGuest align
  bool xboxEnablePIXSampling align
  bool xboxEnableEnableRenderThreadRunsJobs align
  bool n3dsDisableStereoscopicView
  bool n3dsEnableSharedListOpt
  bool n3dsEnableVSync
  bool uiUse16BitDepthBuffer
  bool ignoreAlphaClear align
  int xboxOneResolution
  int xboxOneMonoLoggingLevel
  int xboxOneLoggingLevel
  int videoMemoryForVertexBuffers
  int psp2PowerMode
  bool psp2AcquireBGM align
  int wiiUTVResolution
  int wiiUGamePadMSAA
  bool wiiUSupportsNunchuk
  bool wiiUSupportsClassicController
  bool wiiUSupportsBalanceBoard
  bool wiiUSupportsMotionPlus
  bool wiiUSupportsProController
  bool wiiUAllowScreenCapture align
  int wiiUControllerCount
  AspectRatios m_SupportedAspectRatios
    bool 4:3
    bool 5:4
    bool 16:10
    bool 16:9
    bool Others align
  string bundleIdentifier
    Array Array align
      int size
      char data
  string bundleVersion
    Array Array align
      int size
      char data
  vector preloadedAssets
    Array Array
      int size
      PPtr<Object> data
        int m_FileID
        SInt64 m_PathID
  bool metroEnableIndependentInputSource
  bool metroEnableLowLatencyPresentationAPI
  bool xboxOneDisableKinectGpuReservation align
  bool virtualRealitySupported align
  string cloudProjectId
    Array Array align
      int size
      char data
  string projectName
    Array Array align
      int size
      char data
  string organizationId
    Array Array align
      int size
      char data
  bool cloudEnabled
)";

// Loads the partial layout into fresh settings through the converting read, as the loader does.
void Load(stored::PlayerSettings& data, PlayerSettings& settings)
{
    // The false asks for little-endian data. A failed ASSERT leaves just this helper, not the
    // calling test, which then goes on with settings that were not loaded.
    const ReadOutcome outcome = ReadFile(WriteFile(data, false), settings);
    ASSERT_EQ(outcome.result, ReadObjectResult::kRead);
    // Guards the purpose of the helper: if the two layouts ever became equal, the direct read
    // would be taken and the tests would no longer cover conversion.
    EXPECT_TRUE(outcome.throughTree);
}

// Restores the process-wide graphics state the tests change.
class PlayerSettingsTest : public ::testing::Test
{
protected:
    // Keeps a full copy of the capabilities, since tests write to them through the reference, and
    // starts with no cursor set so that a later "has been set" can be put down to the test.
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        ClearDefaultCursor();
    }
    // Runs even when an ASSERT ends a test early. Emptying the slot matters because a test may
    // register settings that live on its own stack.
    void TearDown() override
    {
        GetGraphicsCaps() = m_Caps;
        SetGfxDeviceCreated(false);
        ClearDefaultCursor();
        SetGlobalManager(kManagerPlayerSettings, nullptr);
    }

    GraphicsCapabilities m_Caps;
};

TEST_F(PlayerSettingsTest, IsAProducibleGlobalManagerInSlotZero)
{
    const ClassRecord* record = FindClassRecord(129);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->name, "PlayerSettings");
    EXPECT_EQ(GetSuperClassId(129), 6);
    Object* object = ProduceObject(129, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetName(), "PlayerSettings");
    // Producing the object does not register it; the accessor stays null until the slot is filled.
    EXPECT_EQ(GetPlayerSettings(), nullptr);
    SetGlobalManager(kManagerPlayerSettings, object);
    EXPECT_EQ(GetPlayerSettings(), static_cast<PlayerSettings*>(object));
    DestroySingleObject(object);
    // Destroying the registered object also empties its slot, so no dangling pointer is left
    // behind.
    EXPECT_EQ(GetPlayerSettings(), nullptr);
}

TEST_F(PlayerSettingsTest, StoredForm)
{
    PlayerSettings settings(kMemDefault);
    const TypeTree tree = BuildTree(settings, sizeof(PlayerSettings));
    // Compares the whole layout at once; the root's version, which the dump text does not show, is
    // checked separately below.
    EXPECT_EQ(Dump(tree, "align"), kStoredForm);
    EXPECT_EQ(TypeTreeIterator(&tree, 0).GetNode().m_Version, 8);
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        // Children inherit their parent's flags; "x" and "y" occur only below the hotspot.
        const bool hotspot = std::strcmp(it.GetName(), "cursorHotspot") == 0 || std::strcmp(it.GetName(), "x") == 0 ||
                             std::strcmp(it.GetName(), "y") == 0;
        EXPECT_EQ((it.GetNode().m_MetaFlag & 0x200000u) != 0, hotspot) << it.GetName();
    }
}

TEST_F(PlayerSettingsTest, DefaultsAndResetToDefaults)
{
    PlayerSettings settings(kMemDefault);
    // Used twice, on fresh settings and after a reset, so that the constructor and ResetToDefaults
    // are held to the same table.
    auto expectDefaults = [](const PlayerSettings& s) {
        EXPECT_EQ(s.GetDefaultScreenOrientation(), 4);
        EXPECT_EQ(s.GetAccelerometerFrequency(), 60);
        EXPECT_EQ(s.GetDefaultScreenWidth(), 1024);
        EXPECT_EQ(s.GetDefaultScreenHeight(), 768);
        EXPECT_EQ(s.GetRenderingPath(), 1);
        EXPECT_EQ(s.GetMobileRenderingPath(), 1);
        EXPECT_EQ(s.GetStoredColorSpace(), 0);
        EXPECT_EQ(s.GetIOSAppInBackgroundBehavior(), 0);
        EXPECT_TRUE(s.GetUseOSAutorotation());
        EXPECT_FALSE(s.GetDisableDepthAndStencilBuffers());
        EXPECT_FALSE(s.GetRunInBackground());
        EXPECT_FALSE(s.GetOverrideIPodMusic());
        EXPECT_FALSE(s.GetPrepareIOSForRecording());
        EXPECT_TRUE(s.GetSubmitAnalytics());
        EXPECT_FALSE(s.GetGPUSkinning());
        EXPECT_FALSE(s.GetVirtualRealitySupported());
        EXPECT_TRUE(s.GetDefaultCursor().IsNull());
        EXPECT_EQ(s.GetCursorHotspot(), Vector2f(0.0f, 0.0f));
        EXPECT_STREQ(s.GetBundleIdentifier().c_str(), "com.Company.ProductName");
        EXPECT_STREQ(s.GetBundleVersion().c_str(), "1.0");
        EXPECT_TRUE(s.GetPreloadedAssets().empty());
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_TRUE(s.GetAllowedAutorotation(i));
    };
    expectDefaults(settings);
    EXPECT_STREQ(settings.GetCompanyName().c_str(), "");
    EXPECT_STREQ(settings.GetAbsoluteURL().c_str(), "");

    // ResetToDefaults restores the table, but neither the texts without a default nor the ratios.
    stored::PlayerSettings data(kMemDefault);
    // The load also replaces fields such as the orientation, the color space and the bundle texts.
    // The second expectDefaults therefore proves that the reset really puts them back, while the
    // company name has to survive it.
    data.companyName = "Kept";
    Load(data, settings);
    settings.ResetToDefaults();
    expectDefaults(settings);
    EXPECT_STREQ(settings.GetCompanyName().c_str(), "Kept");
    const AspectRatios& ratios = settings.GetSupportedAspectRatios();
    // The partial layout stores no ratios, so these are still the values the settings were
    // constructed with.
    EXPECT_TRUE(ratios.others && ratios.ratio4x3 && ratios.ratio5x4 && ratios.ratio16x10 && ratios.ratio16x9);
}

TEST_F(PlayerSettingsTest, RoundTripsThroughFilesInBothByteOrders)
{
    PlayerSettings settings(kMemDefault);
    stored::PlayerSettings data(kMemDefault);
    data.preloadedAssets.push_back(PPtr<Object>(1234));
    data.defaultCursor = PPtr<DefaultCursorTexture>(88);
    Load(data, settings);
    settings.SetRunInBackground(true);
    // The reference bytes are taken after the load and the setter, so they hold a mix of loaded,
    // changed and default fields.
    const dynamic_array<uint8_t> original = WriteData(settings);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        PlayerSettings copy(kMemDefault);
        const ReadOutcome outcome = ReadFile(WriteFile(settings, bigEndian), copy);
        ASSERT_EQ(outcome.result, ReadObjectResult::kRead);
        // The writer and the reader are the same class here, so the direct read is expected in
        // either byte order, without going through the type tree.
        EXPECT_FALSE(outcome.throughTree);
        const dynamic_array<uint8_t> again = WriteData(copy);
        // Comparing the rewritten bytes also covers the fields that have no getter.
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(original.begin(), original.end()));
        EXPECT_TRUE(copy.GetRunInBackground());
        EXPECT_STREQ(copy.GetBundleIdentifier().c_str(), "org.example.bridges");
        EXPECT_EQ(copy.GetDefaultCursor().GetInstanceID(), 88);
        ASSERT_EQ(copy.GetPreloadedAssets().size(), 1u);
        EXPECT_EQ(copy.GetPreloadedAssets()[0].GetInstanceID(), 1234);
    }
    // The stored form of the defaults is 4-aligned where the table says and ends unpadded.
    PlayerSettings defaults(kMemDefault);
    // The last field is a one-byte flag that follows an aligned string, and nothing pads it, which
    // leaves a remainder of 1.
    EXPECT_EQ(WriteData(defaults).size() % 4, 1u);
}

TEST_F(PlayerSettingsTest, OldFieldNamesAreReadIntoTheirNewFields)
{
    // Both sets of names must lead to the same values, so the checks below do not depend on the
    // flag.
    for (bool older : {false, true})
    {
        SCOPED_TRACE(older);
        stored::PlayerSettings data(kMemDefault);
        data.older = older;
        PlayerSettings settings(kMemDefault);
        Load(data, settings);
        EXPECT_FALSE(settings.GetSubmitAnalytics());
        EXPECT_STREQ(settings.GetBundleIdentifier().c_str(), "org.example.bridges");
        EXPECT_STREQ(settings.GetBundleVersion().c_str(), "3.1");
        EXPECT_STREQ(settings.GetCompanyName().c_str(), "Studio");
        // The web sizes have no getter; their stored bytes follow the default screen height: five
        // 4-byte fields, "Studio" (4 + 8), the empty product name (4), the cursor (12), the hotspot
        // (8), the default width and height (4 + 4).
        const dynamic_array<uint8_t> bytes = WriteData(settings);
        // Adds up to 64, so the width is at byte 64 and the height at 68. The sum holds for the
        // six-letter company name, padded to 8 bytes, and an empty product name; other texts or a
        // field added earlier would move it.
        const size_t offset = 5 * 4 + 12 + 4 + 12 + 8 + 4 + 4;
        int32_t width = 0;
        int32_t height = 0;
        std::memcpy(&width, bytes.data() + offset, 4);
        std::memcpy(&height, bytes.data() + offset + 4, 4);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
    }
}

TEST_F(PlayerSettingsTest, LoadedValuesAreClampedIntoTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { int32_t path, mobilePath, colorSpace; float hotX, hotY; int32_t pathAfter, mobileAfter, colorAfter; float hotXAfter, hotYAfter; };
    // Rendering paths are limited to 0 to 3 and the color space to 0 or 1, so 7 becomes 3, -2
    // becomes 0 and a color space of 5 becomes 1. A NaN hotspot coordinate becomes 0 on its own
    // and leaves the other one as stored: (NaN, 4) loads as (0, 4).
    const Case cases[] = {
        {7, 1, 5, 1.0f, 2.0f, 3, 1, 1, 1.0f, 2.0f},
        {-2, 3, 1, 1.0f, 2.0f, 0, 3, 1, 1.0f, 2.0f},
        {0, 0, 0, 0.5f, 0.5f, 0, 0, 0, 0.5f, 0.5f},
        {3, 9, -1, nan, 4.0f, 3, 3, 0, 0.0f, 4.0f},
        {INT32_MIN, -4, INT32_MAX, 5.0f, nan, 0, 0, 1, 5.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.mobilePath << " " << c.colorSpace);
        stored::PlayerSettings data(kMemDefault);
        data.renderingPath = c.path;
        data.mobileRenderingPath = c.mobilePath;
        data.colorSpace = c.colorSpace;
        data.cursorHotspot = Vector2f(c.hotX, c.hotY);
        PlayerSettings settings(kMemDefault);
        // Capturing starts before the load, because correcting a value must stay silent.
        const LogCapture log;
        Load(data, settings);
        EXPECT_EQ(settings.GetRenderingPath(), c.pathAfter);
        EXPECT_EQ(settings.GetMobileRenderingPath(), c.mobileAfter);
        EXPECT_EQ(settings.GetStoredColorSpace(), c.colorAfter);
        EXPECT_EQ(settings.GetCursorHotspot(), Vector2f(c.hotXAfter, c.hotYAfter));
        EXPECT_EQ(log.Text(), "");
    }
}

TEST_F(PlayerSettingsTest, AllowedAutorotationByIndex)
{
    stored::PlayerSettings data(kMemDefault);
    PlayerSettings settings(kMemDefault);
    Load(data, settings);
    struct Case { int32_t index; bool allowed; bool logged; };
    // Index 2 and index 4 both return false, but just the second is an error. The logged column
    // tells a flag that is off from an index outside 0 to 3.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, false}, {3, true, false},
                          {4, false, true}, {-1, false, true}, {INT32_MAX, false, true}};
    for (const Case& c : cases)
    {
        const LogCapture log;
        EXPECT_EQ(settings.GetAllowedAutorotation(c.index), c.allowed) << c.index;
        // Compared in both directions: a valid index must not log the message, and an invalid one
        // must.
        EXPECT_EQ(log.Text().find(kOrientationError) != std::string::npos, c.logged) << c.index << log.Text();
    }
}

TEST_F(PlayerSettingsTest, ColorSpaceCountsOnlyWhenTheDeviceSupportsIt)
{
    stored::PlayerSettings data(kMemDefault);
    data.colorSpace = 1;
    Object* object = ProduceObject(129, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    // Refers to the produced object, so it must not be used after the DestroySingleObject below.
    PlayerSettings& settings = static_cast<PlayerSettings&>(*object);
    Load(data, settings);
    SetGlobalManager(kManagerPlayerSettings, object);

    GetGraphicsCaps().supportsStoredColorSpace = false;
    // The stored value is still 1; the capability is looked at on each query, which is why
    // switching it on below changes the answer without another load.
    EXPECT_EQ(settings.GetDesiredColorSpace(), 0);
    EXPECT_EQ(GetActiveColorSpace(), 0);
    // Asked after GetActiveColorSpace on purpose, since that call is what refreshes the cached
    // value.
    EXPECT_EQ(GetCachedActiveColorSpace(), 0);
    GetGraphicsCaps().supportsStoredColorSpace = true;
    EXPECT_EQ(settings.GetDesiredColorSpace(), 1);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    EXPECT_EQ(GetCachedActiveColorSpace(), 1);
    DestroySingleObject(object);
    // Without settings the active space is unknown and the last one read stays cached.
    EXPECT_EQ(GetActiveColorSpace(), -1);
    // The failed query just above returned -1 but did not overwrite the cache.
    EXPECT_EQ(GetCachedActiveColorSpace(), 1);
}

TEST_F(PlayerSettingsTest, DefaultCursorIsHandedOverOnlyWithAGraphicsDevice)
{
    // Any live object stands in for the texture: the store only records its instance id.
    Object* texture = ProduceObject(18, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(texture, nullptr);
    stored::PlayerSettings data(kMemDefault);
    data.defaultCursor = PPtr<DefaultCursorTexture>(texture->GetInstanceID());

    // No device: loading leaves the cursor alone.
    ASSERT_FALSE(IsGfxDeviceCreated());
    PlayerSettings settings(kMemDefault);
    Load(data, settings);
    EXPECT_FALSE(HasDefaultCursorBeenSet());

    // The class's graphics start-up hook applies it once the settings are loaded.
    SetGlobalManager(kManagerPlayerSettings, &settings);
    // The device flag is still off here, so this path hands the cursor over without consulting it,
    // unlike the load above.
    RunClassPostInitCallbacks();
    EXPECT_TRUE(HasDefaultCursorBeenSet());
    EXPECT_EQ(GetDefaultCursorTextureID(), texture->GetInstanceID());
    EXPECT_EQ(GetDefaultCursorHotspot(), Vector2f(2.0f, 3.0f));
    // The calls below work on the settings object directly and need no registered manager. The
    // empty slot is also what the last check of this test relies on.
    SetGlobalManager(kManagerPlayerSettings, nullptr);

    // With a device, a load from a file applies it; other set-ups do not.
    SetGfxDeviceCreated(true);
    struct Case { int mode; bool applied; };
    // Of these modes, the ones with bit 0 or bit 1 set (1, 2 and 3) apply the cursor, while 4, 8
    // and 0 do not.
    for (const Case& c : {Case{3, true}, Case{1, true}, Case{2, true}, Case{4, false}, Case{8, false}, Case{0, false}})
    {
        // Cleared on each round, otherwise a cursor set by an earlier mode would still be reported
        // for the next one.
        ClearDefaultCursor();
        settings.InitializeAfterLoad(c.mode);
        EXPECT_EQ(HasDefaultCursorBeenSet(), c.applied) << c.mode;
    }
    // A reference to nothing loaded hands over no texture.
    stored::PlayerSettings missing(kMemDefault);
    missing.defaultCursor = PPtr<DefaultCursorTexture>(0);
    PlayerSettings other(kMemDefault);
    ClearDefaultCursor();
    // The device flag is on by now, so this load applies the cursor by itself.
    Load(missing, other);
    // Handing over no texture still counts as setting the cursor, so "has been set" and a texture
    // ID of 0 go together.
    EXPECT_TRUE(HasDefaultCursorBeenSet());
    EXPECT_EQ(GetDefaultCursorTextureID(), 0);
    DestroySingleObject(texture);

    // Without settings the graphics hook does nothing.
    ClearDefaultCursor();
    PlayerSettings::InitializeGraphicsClass();
    EXPECT_FALSE(HasDefaultCursorBeenSet());
}

TEST_F(PlayerSettingsTest, TheRemapTransferVisitsTheCursorAndThePreloadedAssets)
{
    stored::PlayerSettings data(kMemDefault);
    data.defaultCursor = PPtr<DefaultCursorTexture>(40);
    data.preloadedAssets.push_back(PPtr<Object>(42));
    data.preloadedAssets.push_back(PPtr<Object>(44));
    PlayerSettings settings(kMemDefault);
    Load(data, settings);
    // Records each ID it is given and returns it raised by 1000, which shows both the visit and
    // the value written back.
    RecordingIDFunctor functor([](InstanceID id) { return id + 1000; });
    InstanceIdRemapTransfer remap(functor, true);
    static_cast<Object&>(settings).TransferRemapPPtr(remap);
    // The order follows the stored layout, where the cursor comes before the preloaded assets.
    EXPECT_EQ(functor.Ids(), (std::vector<InstanceID>{40, 42, 44}));
    EXPECT_EQ(settings.GetDefaultCursor().GetInstanceID(), 1040);
    EXPECT_EQ(settings.GetPreloadedAssets()[1].GetInstanceID(), 1044);
}

TEST_F(PlayerSettingsTest, BadStoredLengthsAreRefused)
{
    PlayerSettings defaults(kMemDefault);
    const dynamic_array<uint8_t> good = WriteData(defaults);
    // The company name's length lies after five fields of 4 bytes each.
    for (int32_t length : {0x7FFFFFF0, -1, int32_t(good.size())})
    {
        // Each length is patched into a fresh copy, so just this one field is wrong.
        dynamic_array<uint8_t> bytes = good;
        std::memcpy(bytes.data() + 20, &length, 4);
        PlayerSettings settings(kMemDefault);
        MemoryCacheReader reader(bytes);
        BinaryReadTransfer read(kNoTransferOptions, kMemDefault);
        read.Init(reader, 0, bytes.size());
        static_cast<Object&>(settings).TransferRead(read);
        // The read has to report the damage through its flag and return normally, leaving the name
        // empty instead of partly filled.
        EXPECT_TRUE(read.IsCorrupted()) << length;
        EXPECT_STREQ(settings.GetCompanyName().c_str(), "") << length;
    }
}
} // namespace
