/*
 * Exercises the script-facing calls for system information, quality, screen, layers, render
 * settings, culling groups and unhandled exceptions. A test looks its functions up by registered
 * name, calls them as a script would, and compares the result with the native state behind them.
 * That state is global: the capability record, the manager table, the graphics device, the
 * preferences store and the host screen. The fixtures therefore install what a group of tests
 * needs in SetUp and undo it in TearDown. Exceptions raised by a call are caught and turned into a
 * pair of class name and message, so that they compare like values.
 */
#include "Platform/Host/Device/DefaultsStore.h"
#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/Device/DeviceInfoTesting.h"
#include "Platform/Host/HostScreen.h"
#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/TestSupport/LinearColorSpace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Mirel::ScriptRuntime::ManagedException;

// The internal call registered under the name, as a call site of that type finds it.
template <class F>
F* Call(const char* name)
{
    // The type given here has to match the registered function exactly in arguments and result,
    // because the call is then made through this plain pointer.
    F* function = ResolveInternalCall<F>(name);
    // A non-fatal check, since the fatal ones of gtest work only in functions that return void.
    // The message carries the name that was not found.
    EXPECT_NE(function, nullptr) << name;
    return function;
}

std::string Text(ManagedString* string)
{
    EXPECT_NE(string, nullptr);
    return ScriptingStringToUTF8(string);
}

// The class and message of what the call raised.
template <class Function>
std::pair<std::string, std::string> Raised(Function call)
{
    try
    {
        call();
    }
    catch (const ManagedException& e)
    {
        // The class name comes without its namespace, so tests compare with "ArgumentException"
        // and not with a qualified name.
        System::Exception* exception = e.GetException();
        return {exception->GetRuntimeClass()->name, ScriptingStringToUTF8(exception->_message.Get())};
    }
    // Not a possible class name, so a test that expects an exception fails with a readable text
    // when none came, and a test can also expect this value.
    return {"<nothing raised>", ""};
}

// The capability record as a test leaves it is the record as it found it.
class SystemInfoBindings : public testing::Test
{
protected:
    // A full copy of the record. The tests write to the global one through a reference, and
    // TearDown puts the copy back whatever they changed.
    void SetUp() override { m_Caps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_Caps; }

    GraphicsCapabilities m_Caps;
};

TEST_F(SystemInfoBindings, RenderTextureFormatsAreCheckedThenNeedRenderTextures)
{
    auto* supports = Call<int32_t(int32_t)>("MirelEngine.SystemInfo::SupportsRenderTextureFormat(MirelEngine.RenderTextureFormat)");
    const char* kMessage = "Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";
    // 22 is the first value past the valid formats, as 21 is accepted below. The negative and the
    // far value check that both ends of the range are guarded before the support table is indexed.
    for (int32_t format : {22, -1, 1000})
    {
        EXPECT_EQ(Raised([&] { supports(format); }), std::make_pair(std::string("ArgumentException"), std::string(kMessage)))
            << format;
    }

    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.renderTextureFormatSupport[0] = true;
    caps.renderTextureFormatSupport[21] = true;
    // Format 0 is marked as supported, yet the answer stays 0 until render textures as a whole are
    // supported: both flags must be set.
    caps.supportsRenderTextures = false;
    EXPECT_EQ(supports(0), 0);
    caps.supportsRenderTextures = true;
    EXPECT_EQ(supports(0), 1);
    EXPECT_EQ(supports(21), 1);
    // Format 5 lies in the valid range but was not marked above, so it gives 0 and raises nothing.
    EXPECT_EQ(supports(5), 0);
}

TEST_F(SystemInfoBindings, CapabilitiesReadTheRecord)
{
    auto* level = Call<int32_t()>("MirelEngine.SystemInfo::get_graphicsShaderLevel");
    auto* renderTextures = Call<int32_t()>("MirelEngine.SystemInfo::get_supportsRenderTextures");
    auto* imageEffects = Call<int32_t()>("MirelEngine.SystemInfo::get_supportsImageEffects");
    auto* compute = Call<int32_t()>("MirelEngine.SystemInfo::get_supportsComputeShaders");
    auto* npot = Call<int32_t()>("MirelEngine.SystemInfo::get_npotSupport");
    auto* version = Call<ManagedString*()>("MirelEngine.SystemInfo::get_graphicsDeviceVersion");

    // Before a device fills the record.
    EXPECT_EQ(level(), 20);
    EXPECT_EQ(renderTextures(), 0);
    EXPECT_EQ(compute(), 0);
    EXPECT_EQ(npot(), 0);
    EXPECT_EQ(Text(version()), "");

    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.graphicsDeviceVersion = "OpenGL ES 3.0 Mesa";
    caps.graphicsShaderLevel = 35;
    caps.supportsComputeShaders = true;
    // The general support level is read back as a number, 1 for restricted. The image effect cases
    // below depend on npotSupportRT, a separate field.
    caps.npotSupport = kNPOTRestricted;
    EXPECT_EQ(Text(version()), "OpenGL ES 3.0 Mesa");
    EXPECT_EQ(level(), 35);
    EXPECT_EQ(compute(), 1);
    EXPECT_EQ(npot(), 1);

    // Image effects need render textures of any size.
    struct Case
    {
        bool renderToTexture;
        NPOTSupport npotRT;
        int32_t expected;
    };
    // Render textures are required, and so is some support for other than power-of-two sizes on
    // them; restricted support is enough. The first case has full size support but no render
    // textures and gives 0, the second the reverse.
    const Case cases[] = {{false, kNPOTFull, 0}, {true, kNPOTNone, 0}, {true, kNPOTRestricted, 1}, {true, kNPOTFull, 1}};
    for (const Case& c : cases)
    {
        caps.supportsRenderTextures = c.renderToTexture;
        caps.npotSupportRT = c.npotRT;
        EXPECT_EQ(renderTextures(), c.renderToTexture ? 1 : 0);
        EXPECT_EQ(imageEffects(), c.expected) << c.renderToTexture << " " << c.npotRT;
    }
}

TEST_F(SystemInfoBindings, DeviceTextsWithoutAValueAreEmpty)
{
    auto* identifier = Call<ManagedString*()>("MirelEngine.SystemInfo::get_deviceUniqueIdentifier");
    auto* name = Call<ManagedString*()>("MirelEngine.SystemInfo::get_deviceName");
    auto* model = Call<ManagedString*()>("MirelEngine.SystemInfo::get_deviceModel");
    auto* system = Call<ManagedString*()>("MirelEngine.SystemInfo::get_operatingSystem");

    // The operating system text is the system's name and version with one space between them.
    EXPECT_EQ(Text(system()), std::string(Mirel::Host::GetSystemName()) + " " + Mirel::Host::GetSystemVersion());
    EXPECT_EQ(Text(name()), Mirel::Host::GetDeviceName());
    EXPECT_EQ(Text(model()), Mirel::Host::GetDeviceModel());

    // The path is changed before the caches are dropped, so that the next read looks at the
    // missing file and not at an identifier found earlier.
    Mirel::Host::SetMachineIdPathForTesting("/nonexistent/machine-id");
    Mirel::Host::ResetDeviceInfoCachesForTesting();
    // Makes sure the native side really has no identifier; only then does the next line show that
    // null reaches scripts as an empty string and not as a null string.
    ASSERT_EQ(Mirel::Host::GetUniqueDeviceIdentifier(), nullptr);
    EXPECT_EQ(Text(identifier()), "");
    // The path and the caches belong to the process, so both are put back in the same order for
    // the tests that follow.
    Mirel::Host::SetMachineIdPathForTesting(nullptr);
    Mirel::Host::ResetDeviceInfoCachesForTesting();
}

// The six built-in quality levels in slot 11, preferences in memory, a screen, and a graphics
// device, for the life of each test.
class QualitySettingsBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        // The store is swapped before the settings are made, so that the quality level the tests
        // set is written to m_Store and not to the user's preferences.
        PlayerPrefs::SetStoreForTesting(&m_Store);
        CreateScreenManager();
        m_Settings = static_cast<QualitySettings*>(ProduceObject(QualitySettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->ResetToDefaults();
        // The calls take no object and find the settings through this table slot, so a test can
        // compare their results with m_Settings directly.
        SetGlobalManager(kManagerQualitySettings, m_Settings);
    }
    void TearDown() override
    {
        // A test's device is a local of its body and already destroyed by now; this takes the
        // leftover pointer out of the global slot before the rest is torn down.
        SetGfxDevice(nullptr);
        DestroySingleObject(m_Settings);
        ReleaseScreenManager();
        PlayerPrefs::SetStoreForTesting(nullptr);
        DestroyLODGroupManager();
        GetGraphicsCaps() = m_Caps;
    }

    Mirel::Host::DefaultsStore m_Store{""};
    QualitySettings* m_Settings = nullptr;
    GraphicsCapabilities m_Caps;
};

TEST_F(QualitySettingsBindings, LevelsAreClampedRememberedAndNamedInOrder)
{
    auto* set = Call<void(int32_t, int32_t)>("MirelEngine.QualitySettings::SetQualityLevel(System.Int32,System.Boolean)");
    auto* get = Call<int32_t()>("MirelEngine.QualitySettings::GetQualityLevel");
    auto* names = Call<ScriptingArray*()>("MirelEngine.QualitySettings::get_names");

    // Six levels give the range 0 to 5: 99 becomes 5, -3 becomes 0, and 2 stays.
    const std::pair<int32_t, int32_t> cases[] = {{99, 5}, {-3, 0}, {2, 2}};
    for (const auto& [index, expected] : cases)
    {
        set(index, 1);
        EXPECT_EQ(get(), expected) << index;
        // The clamped index is what gets stored, not the one given. The default of -1 is no level,
        // so a missing write would show.
        EXPECT_EQ(PlayerPrefs::GetInt("MirelGraphicsQuality", -1), expected) << index;
    }

    ScriptingArray* array = names();
    const std::vector<std::string> expected = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    // Fatal, because the loop below indexes the array by the expected length.
    ASSERT_EQ(GetScriptingArrayLength(array), int32_t(expected.size()));
    // Checks the array's own class, a one-dimensional array of strings; the elements alone would
    // not show if it had been made as an array of objects.
    EXPECT_EQ(ScriptingObjectGetClass(array), ScriptingArrayClassOf(mono_test::Manager().GetCoreScriptingClasses().string, 1));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Text(static_cast<ManagedString*>(ScriptingArrayGetObject(array, int32_t(i)))), expected[i]);
}

TEST_F(QualitySettingsBindings, CurrentLevelFieldsAndQueuedFrames)
{
    auto* setAniso = Call<void(int32_t)>("MirelEngine.QualitySettings::set_anisotropicFiltering");
    auto* getAniso = Call<int32_t()>("MirelEngine.QualitySettings::get_anisotropicFiltering");
    auto* setVSync = Call<void(int32_t)>("MirelEngine.QualitySettings::set_vSyncCount");
    auto* getVSync = Call<int32_t()>("MirelEngine.QualitySettings::get_vSyncCount");
    auto* queued = Call<void(int32_t)>("MirelEngine.QualitySettings::set_maxQueuedFrames");

    setAniso(2);
    EXPECT_EQ(getAniso(), 2);
    // The setter changes the record of the current level, not a separate copy that only the getter
    // reads.
    EXPECT_EQ(m_Settings->GetCurrent().anisotropicTextures, 2);
    setVSync(2);
    EXPECT_EQ(getVSync(), 2);
    // The shadow distance is the current level's, never negative.
    auto* setShadows = Call<void(float)>("MirelEngine.QualitySettings::set_shadowDistance");
    auto* getShadows = Call<float()>("MirelEngine.QualitySettings::get_shadowDistance");
    // Only the negative distance is altered, -5 to 0. The call raises nothing for it.
    for (const auto& [given, expected] : {std::pair<float, float>{120.0f, 120.0f}, {-5.0f, 0.0f}, {30.5f, 30.5f}})
    {
        setShadows(given);
        EXPECT_EQ(getShadows(), expected) << given;
        EXPECT_EQ(m_Settings->GetCurrent().shadowDistance, expected) << given;
    }
    // The new vertical sync reaches the drawing surface through the screen's mode.
    EXPECT_TRUE(GetScreenManager()->HasPendingResolution());

    // Nothing to tell without a device.
    queued(4);
    RecordingGfxDevice device(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    // The device still reports -1, so the 4 given before there was a device was dropped and not
    // kept for later.
    EXPECT_EQ(device.GetMaxBufferedFrames(), -1);
    // Values are limited to -1 to 10: 50 becomes 10 and -7 becomes -1, while both limits and the 0
    // and 3 between them pass unchanged.
    const std::pair<int32_t, int32_t> frames[] = {{50, 10}, {-7, -1}, {3, 3}, {10, 10}, {-1, -1}, {0, 0}};
    for (const auto& [given, expected] : frames)
    {
        queued(given);
        EXPECT_EQ(device.GetMaxBufferedFrames(), expected) << given;
    }
}

TEST_F(QualitySettingsBindings, ActiveColorSpaceIsGammaWithoutTheCapability)
{
    auto* active = Call<int32_t()>("MirelEngine.QualitySettings::get_activeColorSpace");
    // No player settings have been put in the table by this test yet, and the answer is already 0.
    EXPECT_EQ(active(), 0);

    auto* settings = static_cast<PlayerSettings*>(ProduceObject(PlayerSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    StoredColorSpace linear(kMemDefault);
    // The color space is set by reading it as stored data, the way a loaded settings object gets
    // it; the next line confirms that the value arrived.
    ObjectTransferTesting::Read(*settings, linear, sizeof(linear), true);
    ASSERT_EQ(settings->GetStoredColorSpace(), 1);
    SetGlobalManager(kManagerPlayerSettings, settings);

    // OpenGL ES leaves the flag clear.
    GetGraphicsCaps().supportsStoredColorSpace = false;
    // The settings ask for 1, but the capability flag decides: the same settings give 0 with it
    // clear and 1 with it set.
    EXPECT_EQ(active(), 0);
    GetGraphicsCaps().supportsStoredColorSpace = true;
    EXPECT_EQ(active(), 1);
    DestroySingleObject(settings);
}

// The Linux screen manager over the headless host screen.
class ScreenBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        Mirel::Host::SetScreenCallbacks(nullptr);
        CreateScreenManager();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        // The idle timer is state of the host, not of the screen manager, so releasing the manager
        // does not bring it back after a test has switched it off.
        Mirel::Host::SetIdleTimerEnabled(true);
    }
};

TEST_F(ScreenBindings, SleepTimeoutSwitchesTheIdleTimer)
{
    auto* set = Call<void(int32_t)>("MirelEngine.Screen::set_sleepTimeout");
    auto* get = Call<int32_t()>("MirelEngine.Screen::get_sleepTimeout");
    struct Case
    {
        int32_t timeout;
        bool idleTimer;
        int32_t reported;
    };
    // Only -1 turns the idle timer off and reads back as given. Zero, -2 and 300 turn it on and
    // read back as 15, so a timeout in seconds is not kept. The second -1 checks that switching
    // off works again after switching on.
    const Case cases[] = {{-1, false, -1}, {0, true, 15}, {-1, false, -1}, {-2, true, 15}, {300, true, 15}};
    for (const Case& c : cases)
    {
        set(c.timeout);
        EXPECT_EQ(Mirel::Host::IsIdleTimerEnabled(), c.idleTimer) << c.timeout;
        EXPECT_EQ(get(), c.reported) << c.timeout;
    }
}

TEST_F(ScreenBindings, FullScreenIsRequestedOnlyWhenItChanges)
{
    auto* set = Call<void(int32_t)>("MirelEngine.Screen::set_fullScreen");
    auto* get = Call<int32_t()>("MirelEngine.Screen::get_fullScreen");
    ScreenManager& screen = *GetScreenManager();
    ASSERT_EQ(get(), 0);

    set(0);
    // The mode was already 0, so asking for 0 leaves no request behind.
    EXPECT_FALSE(screen.HasPendingResolution());
    // A pending size stays with the new mode.
    screen.RequestResolution(640, 480, ScreenManager::kKeep, ScreenManager::kKeep);
    set(7);
    // Any nonzero value counts as true: the 7 arrives as 1. The size requested just before, 640 by
    // 480, stays in the request.
    EXPECT_EQ(screen.GetRequestedFullscreen(), 1);
    EXPECT_EQ(screen.GetRequestedWidth(), 640);
    EXPECT_EQ(screen.GetRequestedHeight(), 480);
    // Already asked for: the same request again changes nothing, the other one is taken.
    set(1);
    EXPECT_EQ(screen.GetRequestedFullscreen(), 1);
    set(0);
    // The comparison is with the pending mode, not the current one. The screen is still windowed,
    // as nothing has been applied yet, so a comparison with the current mode would drop this 0 and
    // leave full screen requested.
    EXPECT_EQ(screen.GetRequestedFullscreen(), 0);
    EXPECT_EQ(screen.GetRequestedWidth(), 640);
    // Takes up the pending request, so none is left when TearDown releases the manager.
    screen.ApplyPendingResolution();
}

TEST_F(ScreenBindings, OrientationsAutorotationAndTheScreensFacts)
{
    auto* orientation = Call<void(int32_t)>("MirelEngine.Screen::set_orientation");
    const char* autorotations[] = {"MirelEngine.Screen::set_autorotateToPortrait",
                                   "MirelEngine.Screen::set_autorotateToPortraitUpsideDown",
                                   "MirelEngine.Screen::set_autorotateToLandscapeLeft",
                                   "MirelEngine.Screen::set_autorotateToLandscapeRight"};
    ScreenManager& screen = *GetScreenManager();

    for (const char* name : autorotations)
        Call<void(int32_t)>(name)(1);
    // Each setter owns one bit of the mask. With all four set it is 0xF; clearing the first, bit
    // 0, gives 0xE, and clearing the last, bit 3, gives 0x6. The other bits keep their value.
    EXPECT_EQ(screen.GetAllowedOrientations(), 0xFu);
    Call<void(int32_t)>(autorotations[0])(0);
    EXPECT_EQ(screen.GetAllowedOrientations(), 0xEu);
    Call<void(int32_t)>(autorotations[3])(0);
    EXPECT_EQ(screen.GetAllowedOrientations(), 0x6u);

    // Only the five orientations scripts can name are passed on.
    orientation(kPortrait);
    // 0 and 6 are the neighbours just outside the accepted range. A refused value raises nothing
    // and leaves the earlier portrait request in place.
    for (int32_t refused : {0, 6, -1, 1000})
    {
        orientation(refused);
        EXPECT_EQ(screen.GetRequestedOrientation(), kPortrait) << refused;
    }
    orientation(kAutoRotation);
    EXPECT_EQ(screen.GetRequestedOrientation(), kAutoRotation);

    const Mirel::ScriptRuntime::BindingResolution current =
        Call<Mirel::ScriptRuntime::BindingResolution()>("MirelEngine.Screen::get_currentResolution")();
    // The fixed mode of the headless host screen. The width and height calls below must agree with
    // it.
    EXPECT_EQ((Resolution{current.width, current.height, current.refreshRate}), (Resolution{1024, 768, 60}));
    EXPECT_EQ(Call<int32_t()>("MirelEngine.Screen::get_width")(), 1024);
    EXPECT_EQ(Call<int32_t()>("MirelEngine.Screen::get_height")(), 768);
    EXPECT_EQ(Call<float()>("MirelEngine.Screen::get_dpi")(), Mirel::Host::GetScreenDPI());
}

TEST(LayerMaskBindings, NamesGiveTheirLayerOrMinusOne)
{
    auto* nameToLayer = Call<int32_t(ManagedString*)>("MirelEngine.LayerMask::NameToLayer(System.String)");
    // Asked before this test installs a tag manager, so even a built-in name gives -1; the same
    // name gives 4 further down.
    EXPECT_EQ(nameToLayer(ScriptingStringNew("Water")), -1);

    auto* tags = static_cast<TagManager*>(ProduceObject(TagManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(tags, nullptr);
    tags->ResetToDefaults();
    tags->AddLayerName(9, "Bridge");
    SetGlobalManager(kManagerTagManager, tags);
    EXPECT_EQ(nameToLayer(ScriptingStringNew("Bridge")), 9);
    EXPECT_EQ(nameToLayer(ScriptingStringNew("Water")), 4);
    EXPECT_EQ(nameToLayer(ScriptingStringNew("Road")), -1);
    // Names are compared with case: "Bridge" is layer 9, "bridge" is none.
    EXPECT_EQ(nameToLayer(ScriptingStringNew("bridge")), -1);
    DestroySingleObject(tags);
}

// Scene render settings as the active scene's, and a graphics device for the fog's shader values.
class RenderSettingsBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        // The device is installed before the settings exist, so that fog values they send while
        // being set up have somewhere to go.
        SetGfxDevice(&m_Device);
        m_Settings = static_cast<RenderSettings*>(
            ProduceObject(RenderSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Settings, nullptr);
        m_Settings->ResetToDefaults();
        SetGlobalManager(kManagerRenderSettings, m_Settings);
    }
    void TearDown() override
    {
        // The slot is emptied before the settings are destroyed, so nothing can reach them through
        // the table. One test empties it itself, and doing so twice does no harm.
        SetGlobalManager(kManagerRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        SetGfxDevice(nullptr);
    }

    // Reads back the x component of a built-in shader vector as the recording device last received
    // it, which shows whether a setter also ran its update and did not just store the value.
    float BuiltinX(const char* name) { return m_Device.GetBuiltinParamValues().vectors[FindVectorParam(name)].x; }

    RecordingGfxDevice m_Device{kGfxRendererOpenGLES3x};
    RenderSettings* m_Settings = nullptr;
};

TEST_F(RenderSettingsBindings, FogAndAmbientGoThroughTheSettersAndTheirUpdates)
{
    auto* getFog = Call<int32_t()>("MirelEngine.RenderSettings::get_fog()");
    auto* setFog = Call<void(int32_t)>("MirelEngine.RenderSettings::set_fog(System.Boolean)");
    auto* getAmbient = Call<void(Mirel::ScriptRuntime::BindingColor*)>(
        "MirelEngine.RenderSettings::INTERNAL_get_ambientLight(MirelEngine.Color&)");
    auto* setAmbient = Call<void(const Mirel::ScriptRuntime::BindingColor*)>(
        "MirelEngine.RenderSettings::INTERNAL_set_ambientLight(MirelEngine.Color&)");
    auto* setIntensity = Call<void(float)>("MirelEngine.RenderSettings::set_ambientIntensity(System.Single)");

    setFog(0);
    EXPECT_EQ(getFog(), 0);
    // With fog off the shader gets a density of 0, whatever density the settings hold. Turning it
    // on sends the real density again.
    EXPECT_EQ(BuiltinX("mirel_FogDensity"), 0.0f);
    setFog(1);
    EXPECT_EQ(getFog(), 1);
    EXPECT_TRUE(m_Settings->GetFog());
    EXPECT_EQ(BuiltinX("mirel_FogDensity"), m_Settings->GetFogDensity()) << "the fog update ran";

    const Mirel::ScriptRuntime::BindingColor ambient{0.2f, 0.3f, 0.4f, 1.0f};
    setAmbient(&ambient);
    Mirel::ScriptRuntime::BindingColor read{};
    getAmbient(&read);
    EXPECT_EQ(read.r, 0.2f);
    EXPECT_EQ(read.g, 0.3f);
    EXPECT_EQ(read.b, 0.4f);
    EXPECT_EQ(read.a, 1.0f);

    // Taken before the change, because the check below only asks that the probe's first
    // coefficient grows with the intensity, not for an exact value.
    const float before = m_Settings->GetAmbientProbe().GetCoefficient(0, 0);
    setIntensity(1.5f);
    EXPECT_EQ(m_Settings->GetAmbientIntensity(), 1.5f);
    EXPECT_GT(m_Settings->GetAmbientProbe().GetCoefficient(0, 0), before) << "the ambient probe was updated";

    // Without scene settings nothing changes and nothing fails.
    SetGlobalManager(kManagerRenderSettings, nullptr);
    // The settings object still exists and is only out of the table. The getter answers 0 because
    // there are no scene settings, not because of this call: the object itself keeps fog on and
    // its intensity of 1.5.
    setFog(0);
    setAmbient(&ambient);
    setIntensity(0.5f);
    EXPECT_EQ(getFog(), 0);
    EXPECT_TRUE(m_Settings->GetFog());
    EXPECT_EQ(m_Settings->GetAmbientIntensity(), 1.5f);
}

// A script culling group over the test assembly's class, its native group in the pointer field.
class CullingGroupBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        mono_test::Manager();
        // Creates the list only when there is none, and remembers it, so that TearDown leaves
        // alone a list that something else made.
        m_OwnList = CullingGroups::Get() == nullptr;
        if (m_OwnList)
            CullingGroups::Create();
    }
    void TearDown() override
    {
        if (m_OwnList)
            CullingGroups::Destroy();
    }

    ManagedObject* NewGroup()
    {
        ManagedObject* object = ScriptingObjectNew(FindClassInAssemblies("MirelEngine", "CullingGroup"));
        // The native group is counted in CullingGroups from its creation. The managed object holds
        // its only pointer here, so a test must release it through one of the calls.
        SetPointerHolderField(object, MIREL_NEW(CullingGroup, kMemCulling, 0, 0));
        return object;
    }

    bool m_OwnList = false;
};

TEST_F(CullingGroupBindings, DisposeAndTheFinalizerFreeTheGroupOnce)
{
    const char* kNotDisposed = "Culling group was not disposed. You have to call Dispose explicitly from the main "
                               "thread. This will likely result in a crash.";
    struct Case
    {
        const char* call;
        bool logs;
    };
    // Both calls free the group, but only the finalizer path logs the warning.
    const Case cases[] = {{"MirelEngine.CullingGroup::Dispose()", false},
                          {"MirelEngine.CullingGroup::FinalizerFailure()", true}};
    for (const Case& c : cases)
    {
        auto* release = Call<void(ManagedObject*)>(c.call);
        // Counted relative to the start, as the list may be one that was there before and already
        // hold groups.
        const size_t before = CullingGroups::Get()->GetCount();
        ManagedObject* group = NewGroup();
        ASSERT_EQ(CullingGroups::Get()->GetCount(), before + 1);
        // Empties the log, so that the text taken after the release holds only what the release
        // wrote.
        mono_test::TakeLog();
        release(group);
        EXPECT_EQ(CullingGroups::Get()->GetCount(), before) << c.call << ": the group was freed";
        // The cleared pointer field is how the second call further down knows that there is
        // nothing left to free.
        EXPECT_EQ(GetPointerHolderField(group), nullptr) << c.call;
        const std::string log = mono_test::TakeLog();
        EXPECT_EQ(log.find(kNotDisposed) != std::string::npos, c.logs) << c.call << ": " << log;

        // A second call finds no group: nothing is freed or logged again.
        release(group);
        EXPECT_EQ(CullingGroups::Get()->GetCount(), before) << c.call;
        EXPECT_EQ(mono_test::TakeLog().find(kNotDisposed), std::string::npos) << c.call;
    }
    // A null object raises, unlike an object whose group is already gone. Only the class is
    // compared, not the message.
    EXPECT_EQ(Raised([] { Call<void(ManagedObject*)>("MirelEngine.CullingGroup::Dispose()")(nullptr); }).first,
              "NullReferenceException");
}

// An exception that escaped a script on the main thread ends the process by a trap, once its log
// lines are out; on another thread the call returns.
TEST(UnhandledExceptionBindings, MainThreadTrapsAfterTheLogOtherThreadsReturn)
{
    auto* handler = Call<void()>("MirelEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler");
    // In this style gtest starts the test program anew for the child instead of running on in a
    // bare fork, which matters in a process that may have other threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The log prints on standard output; the check reads the error output.
            SetLogPrintHook(nullptr);
            dup2(2, 1);
            LogMessage("InvalidOperationException: the bridge fell", 0, "", 0, kLogScriptingException, 0, 0, 0);
            handler();
            std::_Exit(5);
        },
        testing::KilledBySignal(SIGILL), "InvalidOperationException: the bridge fell");

    // A plain bool is enough: the thread writes it before it ends, and it is read only after join,
    // which orders the two. It stays false if the handler does not return.
    bool returned = false;
    std::thread other([&] {
        handler();
        returned = true;
    });
    other.join();
    EXPECT_TRUE(returned);
}
} // namespace
