#pragma once

// The launch splash: from the launch until the game view is shown the window shows a copy of the
// system's launch picture, so that nothing changes when the engine takes over. It is either the
// launch interface file ("LaunchScreen-iPhone" or "LaunchScreen-iPad", a PNG here) or the launch
// image that matches the device, the screen's size, scale and orientation, and the system version.
// On a phone whose screen is not 736 points, the splash does not follow rotation. The loading
// activity indicator (ActivityIndicator.h) spins over it while the engine loads. Main thread.
#include "Classes/UI/MirelViewControllerBaseiOS.h"

#include "Platform/Host/HostImages.h"
#include "Platform/Host/Device/InfoPlist.h"

#include <cstdint>
#include <memory>
#include <string>

// Interface idioms: the phone's, the pad's, and any other device's (a television).
enum SplashIdiom : int32_t
{
    kSplashIdiomPhone = 0,
    kSplashIdiomPad = 1,
    kSplashIdiomOther = 2,
};

struct SplashOrientationFlags
{
    bool portrait = false;           // "UIInterfaceOrientationPortrait"
    bool portraitUpsideDown = false; // "UIInterfaceOrientationPortraitUpsideDown"
    bool landscapeRight = false;     // "UIInterfaceOrientationLandscapeRight"
    bool landscapeLeft = false;      // "UIInterfaceOrientationLandscapeLeft"
    bool followsRotation = false;
    bool usesLaunchFile = false;
    bool landscapeOnlyLaunchFile = false;
};

// What the splash's choices depend on.
struct SplashDevice
{
    SplashIdiom idiom = kSplashIdiomPhone;
    Mirel::Host::Size screen;
    float scale = 1.0f;
    bool atLeast7 = true;
    bool atLeast8 = true;
    const char* launchStoryboardName = nullptr;
};

// The flags from the information property list and the device, with the landscape flags dropped
// as a splash that does not follow rotation drops them.
SplashOrientationFlags ComputeSplashOrientationFlags(const Mirel::Host::InfoPlist& info, const SplashDevice& device);
// The mask of the remaining flags: portrait 2, upside down 4, landscape right 8, landscape left 16.
int32_t SplashSupportedOrientations(const SplashOrientationFlags& flags);
// "-Portrait" or "-Landscape" for an orientation, only when the splash follows rotation.
std::string SplashOrientationSuffix(const SplashOrientationFlags& flags, int32_t orientation);
// The asset-catalog name tried first from system 7.0 (empty before), and the bundle resource
// (type "png") tried without such an asset.
std::string LaunchImageAssetName(const SplashDevice& device);
std::string LaunchImageResourceName(const SplashDevice& device, const std::string& orientationSuffix);
// The launch interface file's name for the idiom.
const char* LaunchInterfaceFileName(SplashIdiom idiom);

class SplashScreen : public Mirel::Host::ImageView
{
public:
    SplashScreen(Mirel::Host::Size frame, float scale, const SplashDevice& device, const SplashOrientationFlags& flags);

    // Chooses the picture for the orientation (1 ... 4).
    void updateOrientation(int32_t orientation);
    // The interface view, or else the image view, fills the splash.
    void LayoutSubviews() override;
    void FreeSubviews();
    static SplashScreen* Instance();

    // The picture shown (the interface file's or the launch image), null when none was found.
    std::shared_ptr<const Mirel::Host::Image> Picture() const;
    // The bundle resource name the launch image was loaded as (empty for an asset or the file).
    const std::string& LoadedResourceName() const { return m_LoadedResourceName; }
    const SplashOrientationFlags& Flags() const { return m_Flags; }

private:
    std::unique_ptr<Mirel::Host::ImageView> m_ImageView;
    std::unique_ptr<Mirel::Host::ImageView> m_XibView;
    SplashDevice m_Device;
    SplashOrientationFlags m_Flags;
    std::string m_LoadedResourceName;
};

class SplashScreenController : public MirelViewControllerBase
{
public:
    void create(Mirel::Host::View* window);
    bool ShouldAutorotate() const override { return true; }
    int32_t SupportedInterfaceOrientations() const override;
    void WillRotateToInterfaceOrientation(int32_t to, double duration) override;
    void DidRotateFromInterfaceOrientation(int32_t from) override;
    void ViewWillTransitionToSize(Mirel::Host::Size size, Mirel::Host::TransitionCoordinator* coordinator) override;
    static SplashScreenController* Instance();

private:
    void turnBack();
};

// The device as the shell runs on it (a phone).
SplashDevice CurrentSplashDevice();
void ShowSplashScreen(Mirel::Host::View* window);
void HideSplashScreen();
