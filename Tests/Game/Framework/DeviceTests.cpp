#include "Game/Framework/Components/PlatformInfo.h"
#include "Game/Framework/Components/PreventSleeping.h"
#include "Game/Framework/Utilities/Scene/PlatformExclusion.h"
#include "Game/Utilities/Logging/LogConsole.h"
#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/InternalCalls/Input/InputBindings.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Platform/iOSDevice.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Mirel::ScriptRuntime::Ref;
using namespace Tarnwell;

// With the screen manager the player makes at start-up, over the headless host screen.
class DeviceTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        CreateScreenManager();
    }
    void TearDown() override
    {
        FrameworkTest::TearDown();
        ReleaseScreenManager();
    }
};

TEST_F(DeviceTest, ThePhonePlayersClassComesFromTheScreenSize)
{
    struct Case
    {
        int32_t platform, width, height;
        DeviceClass expected;
    };
    const Case cases[] = {
        {8, 640, 1136, DeviceClass::IosPhone1136}, {8, 1136, 640, DeviceClass::IosPhone1136},
        {8, 1136, 700, DeviceClass::IosOther},     {8, 1024, 600, DeviceClass::IosTablet},
        {8, 768, 1024, DeviceClass::IosTablet},    {8, 2048, 1536, DeviceClass::IosTabletRetina},
        {8, 960, 640, DeviceClass::IosPhone960},   {8, 960, 600, DeviceClass::IosOther},
        {8, 640, 960, DeviceClass::IosPhone960},   {8, 750, 1334, DeviceClass::IosPhoneHD},
        {8, 1920, 1080, DeviceClass::IosPhoneHD},  {8, 320, 480, DeviceClass::IosOther},
        {8, 1234, 567, DeviceClass::IosOther},     {11, 640, 1136, DeviceClass::Android},
        {3, 0, 0, DeviceClass::WebPlayer},         {5, 0, 0, DeviceClass::WebPlayer},
        {22, 0, 0, DeviceClass::BlackBerry},       {21, 0, 0, DeviceClass::WindowsPhone},
        {19, 0, 0, DeviceClass::WindowsStore},     {13, 0, 0, DeviceClass::OtherPlatform},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatformInfo::ClassifyDevice(c.platform, c.width, c.height), c.expected)
            << c.platform << " " << c.width << "x" << c.height;
}

TEST_F(DeviceTest, TheHeadlessScreenIsATabletAndTheClassIsKept)
{
    EXPECT_EQ(MirelEngine::Screen::get_width(), 1024);
    EXPECT_EQ(PlatformInfo::DetectDeviceClass(), DeviceClass::IosTablet);
    PlatformInfo::cachedDeviceClass = int32_t(DeviceClass::IosPhoneHD); // as if computed on another screen
    EXPECT_EQ(PlatformInfo::DetectDeviceClass(), DeviceClass::IosPhoneHD);
    PlatformInfo::cachedDeviceClass = int32_t(DeviceClass::IosTablet);
    EXPECT_TRUE(PlatformInfo::IsIosDeviceClass());
}

TEST_F(DeviceTest, TheClassGroupsAndTheDeviceGeneration)
{
    EXPECT_TRUE(PlatformInfo::IsIosDeviceClass(DeviceClass::AnyIos));
    EXPECT_FALSE(PlatformInfo::IsIosDeviceClass(DeviceClass::WebPlayer));
    EXPECT_TRUE(PlatformInfo::IsNonIosClassName(System::String::New("Reserved7")));
    EXPECT_TRUE(PlatformInfo::IsNonIosClassName(System::String::New("Reserved8")));
    EXPECT_FALSE(PlatformInfo::IsNonIosClassName(System::String::New("WebPlayer")));
    EXPECT_FALSE(PlatformInfo::IsNonIosClassName(System::String::New("reserved7")));

    const int32_t generation = Mirel::Host::GetDeviceGeneration();
    EXPECT_EQ(MirelEngine::iOS::Device::get_generation(), generation);
    EXPECT_EQ(PlatformInfo::IsLegacyIosDevice(), generation >= 1 && generation <= 9);
}

TEST_F(DeviceTest, APlatformExclusionExcludesOnlyItsListedPlatforms)
{
    Ref<Game::PlatformExclusion> filter = AddScript<Game::PlatformExclusion>(MakeGameObject("Service"));
    ASSERT_FALSE(filter->platforms.IsNull());
    EXPECT_TRUE(filter->platforms->IsActiveOnCurrentPlatform());
    filter->platforms->Add(MirelEngine::RuntimePlatform::Android);
    EXPECT_TRUE(filter->platforms->IsActiveOnCurrentPlatform());
    filter->platforms->Add(MirelEngine::RuntimePlatform::IPhonePlayer);
    EXPECT_FALSE(filter->platforms->IsActiveOnCurrentPlatform());
}

// --- Prevent sleeping ---

int32_t s_Touches = 0;

class PreventSleepingTest : public DeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        InputTouchSource touches;
        touches.touchCount = [] { return s_Touches; };
        SetInputTouchSource(touches);
        s_Touches = 0;
        MirelEngine::Screen::set_sleepTimeout(kSystemTimeout);
        PreventSleeping::idleTime = 0.0f;
        PreventSleeping::idleTimeout = -1.0f;
        PreventSleeping::initialized = false;
        PreventSleeping::sleepPrevented = false;
    }
    void TearDown() override
    {
        SetInputTouchSource({});
        MirelEngine::Screen::set_sleepTimeout(kSystemTimeout);
        DeviceTest::TearDown();
    }

    // Frames of the given length until the frame count is a multiple of 3 again (one counted check).
    void Check(double seconds)
    {
        do
            m_Frames.Frame(seconds / 3.0);
        while (MirelEngine::Time::get_frameCount() % 3 != 0);
    }

    // The system's own time-out as the headless screen reports it while the idle timer is on.
    static constexpr int32_t kSystemTimeout = 15;
};

TEST_F(PreventSleepingTest, IdleTimeGivesTheSleepBackAndATouchTakesItAgain)
{
    Ref<PreventSleeping> keeper = AddScript<PreventSleeping>(MakeGameObject("Keeper"));
    keeper->seconds = 30.0f;
    Frames(1); // the start applies the time-out
    EXPECT_EQ(PreventSleeping::get_IdleTimeout(), 30.0f);
    EXPECT_EQ(PreventSleeping::savedSleepTimeout, kSystemTimeout);
    // The first counted check prevents sleeping; the next ones count one second each at most.
    Check(1.2);
    EXPECT_EQ(MirelEngine::Screen::get_sleepTimeout(), PreventSleeping::kNeverSleep);
    const float first = PreventSleeping::idleTime;
    EXPECT_GT(first, 0.0f);
    Check(5.0); // a gap of 5 s counts as 1 s
    EXPECT_FLOAT_EQ(PreventSleeping::idleTime, first + 1.0f);
    int checks = 0;
    while (MirelEngine::Screen::get_sleepTimeout() == PreventSleeping::kNeverSleep && checks < 60)
    {
        Check(1.2);
        ++checks;
    }
    // The saved value comes back once 30 s of idleness are counted.
    EXPECT_EQ(MirelEngine::Screen::get_sleepTimeout(), kSystemTimeout);
    EXPECT_EQ(checks, int(std::ceil(30.0f - (first + 1.0f))));
    Check(1.2);
    EXPECT_EQ(MirelEngine::Screen::get_sleepTimeout(), kSystemTimeout);

    // A touch prevents sleeping again at once; one on a frame between checks changes nothing.
    s_Touches = 1;
    m_Frames.Frame(0.1);
    EXPECT_EQ(MirelEngine::Screen::get_sleepTimeout(), kSystemTimeout);
    Check(0.1);
    EXPECT_EQ(MirelEngine::Screen::get_sleepTimeout(), PreventSleeping::kNeverSleep);
    EXPECT_EQ(PreventSleeping::idleTime, 0.0f);

    // Switched off: the system value comes back; disabling restores it as well.
    PreventSleeping::set_IdleTimeout(0.0f);
    EXPECT_EQ(MirelEngine::Screen::get_sleepTimeout(), kSystemTimeout);
    EXPECT_EQ(PreventSleeping::get_IdleTimeout(), 0.0f);
    PreventSleeping::set_IdleTimeout(10.0f);
    Check(0.1);
    EXPECT_EQ(MirelEngine::Screen::get_sleepTimeout(), PreventSleeping::kNeverSleep);
    keeper->set_enabled(false);
    EXPECT_EQ(MirelEngine::Screen::get_sleepTimeout(), kSystemTimeout);
}

TEST_F(PreventSleepingTest, WithoutATimeOutTheSleepSettingIsNeverTouched)
{
    Ref<PreventSleeping> keeper = AddScript<PreventSleeping>(MakeGameObject("Keeper"));
    MirelEngine::Screen::set_sleepTimeout(PreventSleeping::kNeverSleep);
    s_Touches = 1;
    Frames(6);
    PreventSleeping::set_IdleTimeout(0.0f); // never set: stays -1, so a later start still applies
    EXPECT_EQ(PreventSleeping::get_IdleTimeout(), -1.0f);
    keeper->set_enabled(false);
    EXPECT_EQ(MirelEngine::Screen::get_sleepTimeout(), PreventSleeping::kNeverSleep);
    EXPECT_FALSE(PreventSleeping::initialized);

    // The focus message resets the idle time.
    PreventSleeping::idleTime = 4.0f;
    keeper->OnApplicationFocus(false);
    EXPECT_EQ(PreventSleeping::idleTime, 4.0f);
    keeper->OnApplicationFocus(true);
    EXPECT_EQ(PreventSleeping::idleTime, 0.0f);
}
// The debug console reads the screen's size when it is made; it starts with its reference layout,
// no scrolling finger and a style, a measuring content and a log processing of its own.
TEST_F(DeviceTest, TheDebugConsoleStartsWithItsDefaultsAndItsOwnGuiObjects)
{
    Ref<Game::LogConsole> console = AddScript<Game::LogConsole>(MakeGameObject("Console"));
    EXPECT_EQ(console->buttonSize.x, 110.0f);
    EXPECT_EQ(console->referenceHeight, 480.0f);
    EXPECT_EQ(console->scrollFinger, -1);
    EXPECT_EQ(console->screenWidth, static_cast<float>(MirelEngine::Screen::get_width()));
    EXPECT_TRUE(console->sendReady);
    ASSERT_FALSE(console->labelStyle.IsNull());
    EXPECT_NE(console->labelStyle->m_Ptr.value, nullptr) << "a native default style";
    ASSERT_FALSE(console->content.IsNull());
    EXPECT_EQ(console->content->get_text()->ToUTF8(), "");
    EXPECT_TRUE(console->content->get_image().IsNull());
    EXPECT_FALSE(console->store.IsNull()) << "made in Awake";
    EXPECT_EQ(console->edgeTargets->GetLength(), 2);
}

} // namespace
