/*
 * Checks how the splash screen picks its launch image, its orientations and its activity
 * indicator, and then that the picture really reaches the window. The first tests need no shell:
 * they fill in a device description by hand and compare the computed names, masks and flags with
 * tables. The last one starts a headless shell on a scripted screen, with a bundle directory
 * holding one generated picture, and reads back the pixels presented. The bundle path is shared
 * state, so it is set before the launch and cleared after it.
 */
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/SplashScreen.h"
#include "Tests/Classes/ShellTestFixture.h"
#include "Tests/TestSupport/PngBytes.h"

#include "Platform/Host/Device/DeviceInfoTesting.h"
#include "Platform/Host/HostScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

// The two version flags are passed separately, so version 7 without 8 can be described. The
// storyboard name is not set here; the orientation test fills it in on its own copy.
SplashDevice Device(SplashIdiom idiom, float width, float height, float scale, bool atLeast7, bool atLeast8)
{
    SplashDevice device;
    device.idiom = idiom;
    device.screen = {width, height};
    device.scale = scale;
    device.atLeast7 = atLeast7;
    device.atLeast8 = atLeast8;
    return device;
}

// The resource name is built in the order version, orientation, height, scale, idiom, as in
// "-800", "-Portrait", "-736h", "@3x". The height comes from the longer side, so 568 by 320 still
// gives "568h". Scale 4 is written as "@3x", and the 667-point phone gets "@2x" even at scale 3.
TEST(SplashScreen, LaunchImageNames)
{
    struct Case
    {
        SplashDevice device;
        // The orientation suffix goes into the resource name alone; the asset name is computed
        // from the device without it.
        const char* suffix;
        // Empty for the devices below version 7, which have no asset name and rely on the resource
        // name.
        const char* asset;
        const char* resource;
    };
    const Case cases[] = {
        {Device(kSplashIdiomPhone, 375, 667, 3, true, true), "", "LaunchImage~667h", "LaunchImage-800-667h@2x"},
        {Device(kSplashIdiomPad, 1024, 768, 2, true, false), "-Landscape", "LaunchImage~iPad",
         "LaunchImage-700-Landscape@2x~ipad"},
        {Device(kSplashIdiomPad, 768, 1024, 1, false, false), "-Portrait", "", "LaunchImage-Portrait~ipad"},
        {Device(kSplashIdiomPhone, 320, 568, 2, true, true), "", "LaunchImage~568h", "LaunchImage-700-568h@2x"},
        {Device(kSplashIdiomPhone, 568, 320, 2, false, false), "", "", "LaunchImage-568h@2x"},
        {Device(kSplashIdiomPhone, 414, 736, 3, true, true), "-Portrait", "LaunchImage~736h",
         "LaunchImage-800-Portrait-736h@3x"},
        {Device(kSplashIdiomPhone, 320, 480, 2, true, true), "", "LaunchImage", "LaunchImage-700@2x"},
        {Device(kSplashIdiomPhone, 320, 480, 1, false, false), "", "", "LaunchImage"},
        {Device(kSplashIdiomPhone, 320, 480, 4, true, true), "", "LaunchImage", "LaunchImage-700@3x"},
        {Device(kSplashIdiomOther, 1920, 1080, 1, true, true), "-Landscape", "LaunchImage", "LaunchImage-700-Landscape"},
    };
    for (const Case& c : cases)
    {
        // Asset names repeat between rows and can be empty, so the resource name identifies the
        // failing row.
        EXPECT_EQ(LaunchImageAssetName(c.device), c.asset) << c.resource;
        EXPECT_EQ(LaunchImageResourceName(c.device, c.suffix), c.resource);
    }
}

// Each orientation n contributes the bit 1 << n: portrait 1, upside down 2, landscape right 3,
// landscape left 4. Both portraits give 2 + 4 = 6, both landscapes 8 + 16 = 24, and all four give
// 30.
TEST(SplashScreen, OrientationFlagsAndMasks)
{
    const char* all = R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationPortrait",
        "UIInterfaceOrientationPortraitUpsideDown", "UIInterfaceOrientationLandscapeRight",
        "UIInterfaceOrientationLandscapeLeft"]})";
    const char* landscape = R"({"UISupportedInterfaceOrientations": ["UIInterfaceOrientationLandscapeRight",
        "UIInterfaceOrientationLandscapeLeft"]})";
    struct Case
    {
        const char* json;
        SplashDevice device;
        // The launch file counts in the rows where the name matches the device's idiom and the
        // system is at least 8. The large phone given the iPad name does not use it, nor does the
        // phone at version 7.
        const char* storyboard;
        int32_t mask;
        bool follows;
        bool launchFile;
        // The suffix for orientation 3, landscape right. It is empty wherever rotation is not
        // followed, even if the application supports landscape alone.
        std::string suffixForLandscape;
    };
    const Case cases[] = {
        // A phone that does not follow rotation keeps the portrait masks only.
        {all, Device(kSplashIdiomPhone, 320, 480, 2, true, true), nullptr, 6, false, false, ""},
        {all, Device(kSplashIdiomPhone, 414, 736, 3, true, true), nullptr, 30, true, false, "-Landscape"},
        {all, Device(kSplashIdiomPad, 768, 1024, 2, true, true), "LaunchScreen-iPad", 30, true, true, "-Landscape"},
        // Landscape only with the launch file: landscape right alone.
        {landscape, Device(kSplashIdiomPhone, 320, 480, 2, true, true), "LaunchScreen-iPhone", 8, false, true, ""},
        {landscape, Device(kSplashIdiomPhone, 320, 480, 2, true, false), "LaunchScreen-iPhone", 24, false, false, ""},
        {landscape, Device(kSplashIdiomPhone, 414, 736, 3, true, true), "LaunchScreen-iPad", 24, true, false, "-Landscape"},
    };
    for (const Case& c : cases)
    {
        Mirel::Host::InfoPlist info;
        std::string error;
        ASSERT_TRUE(Mirel::Host::ParseInfoPlist(c.json, std::strlen(c.json), info, error)) << error;
        SplashDevice device = c.device;
        device.launchStoryboardName = c.storyboard;
        const SplashOrientationFlags flags = ComputeSplashOrientationFlags(info, device);
        EXPECT_EQ(SplashSupportedOrientations(flags), c.mask) << c.json << " " << device.screen.height;
        EXPECT_EQ(flags.followsRotation, c.follows);
        EXPECT_EQ(flags.usesLaunchFile, c.launchFile);
        EXPECT_EQ(SplashOrientationSuffix(flags, 3), c.suffixForLandscape);
    }
}

// There is one indicator for the whole process, reached through GetActivityIndicator, so the test
// must hide it before the parent view on its stack goes away.
TEST(SplashScreen, ActivityIndicatorStyles)
{
    Mirel::Host::View parent;
    parent.bounds = {320, 480};
    // Style -1 stands for no indicator, so nothing is created or added to the parent.
    ShowActivityIndicator(&parent, -1);
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_TRUE(parent.GetSubviews().empty());
    ShowActivityIndicator(&parent, 2);
    ActivityIndicator* indicator = GetActivityIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->IsAnimating());
    EXPECT_EQ(indicator->Style(), 2);
    EXPECT_EQ(indicator->parent(), &parent);
    // The origin is a corner, so half the size is added to get the centre: 320 / 2 = 160 across
    // and 480 / 2 = 240 down.
    EXPECT_FLOAT_EQ(indicator->origin.x + indicator->bounds.width / 2, 160.0f);
    EXPECT_FLOAT_EQ(indicator->origin.y + indicator->bounds.height / 2, 240.0f);
    ShowActivityIndicator(&parent, 0); // one at a time
    EXPECT_EQ(GetActivityIndicator(), indicator);
    HideActivityIndicator();
    EXPECT_EQ(GetActivityIndicator(), nullptr);
    EXPECT_TRUE(parent.GetSubviews().empty());
    // Hiding with no indicator up must be accepted as well.
    HideActivityIndicator();
}

// The bundle's launch image for a 667-point phone at scale 3 is the window's first picture,
// before the engine has drawn anything; showing the game takes it down.
TEST_F(HeadlessShell, LaunchImageIsTheFirstPresentedFrame)
{
    // The process id keeps test processes running at the same time out of each other's directory.
    const std::filesystem::path bundle =
        std::filesystem::temp_directory_path() / ("mirel-splash-" + std::to_string(::getpid()));
    std::filesystem::create_directories(bundle);
    const uint8_t colour[4] = {200, 40, 10, 255};
    const std::vector<uint8_t> png = test::MakeSolidPng(6, 4, colour);
    // The stream is a temporary, closed at the end of this statement, so the whole picture is on
    // disk before the shell looks for it.
    std::ofstream((bundle / "LaunchImage-800-667h@2x.png").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    Mirel::Host::SetBundlePathForTesting(bundle.c_str());

    // The same size and scale as the first row of the name table, which leads to the file name
    // written above.
    const std::string text = "screen 375 667 3\n";
    Mirel::Host::HostScript script;
    std::string error;
    ASSERT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), script, error)) << error;
    m_ReadBackFrames = true;
    StartHost(&script);
    // When the host does not start, the checks are skipped but the bundle is still cleaned up
    // below.
    if (m_HostStarted)
    {
        SetAppController(&controller);
        controller.DidFinishLaunching();
        SplashScreen* splash = SplashScreen::Instance();
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->LoadedResourceName(), "LaunchImage-800-667h@2x");
        ASSERT_NE(splash->Picture(), nullptr);
        Mirel::Host::Layer* layer = splash->GetLayer();
        EXPECT_EQ(layer->PresentCount(), 1u);
        ASSERT_EQ(layer->PresentedWidth(), 6u);
        // Six by four pixels of four bytes, 96 in all. The loop below relies on this size when it
        // takes four bytes at a time.
        ASSERT_EQ(layer->PresentedPixels().size(), 6u * 4u * 4u);
        for (size_t i = 0; i < layer->PresentedPixels().size(); i += 4)
            EXPECT_EQ(std::vector<uint8_t>(layer->PresentedPixels().begin() + i, layer->PresentedPixels().begin() + i + 4),
                      std::vector<uint8_t>(colour, colour + 4));
        EXPECT_EQ(Mirel::Host::GetWindowRootViewController(), SplashScreenController::Instance());
        // No indicator style is set (-1): none is shown.
        EXPECT_EQ(GetActivityIndicator(), nullptr);

        // Becoming active is followed by a turn of the main queue before the splash is expected
        // gone and the game's controller in its place.
        controller.DidBecomeActive();
        Mirel::Host::DrainMainQueue();
        EXPECT_EQ(SplashScreen::Instance(), nullptr);
        EXPECT_EQ(Mirel::Host::GetWindowRootViewController(), controller.rootViewController());
    }
    Mirel::Host::SetBundlePathForTesting(nullptr);
    std::filesystem::remove_all(bundle);
}

} // namespace
