/*
 * Builds the launch splash, picks its picture and keeps it the right way up until it is hidden.
 * Showing it creates a controller, which derives the flags from the property list and the device,
 * makes the splash view, becomes the window's root and has the picture chosen. On rotation, a
 * splash that follows it chooses again, while a fixed one is turned back afterwards. View and
 * controller live in two globals, which hiding releases after detaching them from the window.
 */
#include "Classes/UI/SplashScreen.h"

#include "Classes/DisplayManager.h"
#include "Classes/MirelAppController.h"
#include "Classes/UI/OrientationSupport.h"

#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include <algorithm>
#include <cstring>

using Mirel::Host::Size;

namespace
{
std::unique_ptr<SplashScreen> g_Splash;
std::unique_ptr<SplashScreenController> g_SplashController;

// Either side may match, so the test gives the same answer for portrait and landscape bounds. The
// comparison is exact, in points.
bool HasSide(Size size, float side)
{
    return size.width == side || size.height == side;
}

// A missing list contains nothing, so an absent property list key leaves the flags false.
bool Contains(const std::vector<std::string>* list, const char* value)
{
    return list != nullptr && std::find(list->begin(), list->end(), value) != list->end();
}

// Unlike ClampOrientation, this also turns 0 (unknown) into portrait, because the splash needs a
// definite orientation.
int32_t ClampSplashOrientation(int32_t orientation)
{
    return orientation >= 5 || orientation <= 0 ? 1 : orientation;
}
} // namespace

SplashOrientationFlags ComputeSplashOrientationFlags(const Mirel::Host::InfoPlist& info, const SplashDevice& device)
{
    SplashOrientationFlags flags;
    const std::vector<std::string>* supported = info.GetTextList("UISupportedInterfaceOrientations");
    flags.portrait = Contains(supported, "UIInterfaceOrientationPortrait");
    flags.portraitUpsideDown = Contains(supported, "UIInterfaceOrientationPortraitUpsideDown");
    flags.landscapeRight = Contains(supported, "UIInterfaceOrientationLandscapeRight");
    flags.landscapeLeft = Contains(supported, "UIInterfaceOrientationLandscapeLeft");
    flags.followsRotation = device.idiom != kSplashIdiomPhone || HasSide(device.screen, 736.0f);
    const char* launchFile = LaunchInterfaceFileName(device.idiom);
    // The null test must come before strcmp. The launch file counts only if the storyboard's name
    // is exactly the one for this idiom.
    flags.usesLaunchFile = device.atLeast8 && device.launchStoryboardName != nullptr &&
                           std::strcmp(device.launchStoryboardName, launchFile) == 0;
    flags.landscapeOnlyLaunchFile = flags.usesLaunchFile && !flags.portrait && !flags.portraitUpsideDown;
    // A fixed splash settles on one family, and portrait wins: a 667-point phone that lists
    // portrait and both landscapes ends with mask 2. With landscapes only and a launch file, right
    // is kept and left dropped, giving mask 8. That is orientation 3, the one such a splash is
    // turned to.
    if (!flags.followsRotation)
    {
        if (flags.portrait || flags.portraitUpsideDown)
            flags.landscapeRight = flags.landscapeLeft = false;
        if (flags.landscapeRight && flags.usesLaunchFile)
            flags.landscapeLeft = false;
    }
    return flags;
}

int32_t SplashSupportedOrientations(const SplashOrientationFlags& flags)
{
    // Each bit is 1 shifted by the orientation code, so landscape right, code 3, is 8.
    return (flags.portrait ? 2 : 0) | (flags.portraitUpsideDown ? 4 : 0) | (flags.landscapeRight ? 8 : 0) |
           (flags.landscapeLeft ? 16 : 0);
}

std::string SplashOrientationSuffix(const SplashOrientationFlags& flags, int32_t orientation)
{
    if (!flags.followsRotation)
        return std::string();
    const bool portrait = flags.portrait || flags.portraitUpsideDown;
    const bool landscape = flags.landscapeRight || flags.landscapeLeft;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    // Reached when the current orientation is not in a listed family. Orientation 3 in a
    // portrait-only application still gives "-Portrait", so the name refers to a supported
    // picture.
    return portrait ? "-Portrait" : "-Landscape";
}

std::string LaunchImageAssetName(const SplashDevice& device)
{
    // The empty name makes updateOrientation skip the asset lookup and go straight to the bundle
    // resource.
    if (!device.atLeast7)
        return std::string();
    if (device.idiom == kSplashIdiomPad)
        return "LaunchImage~iPad";
    if (device.idiom != kSplashIdiomPhone)
        return "LaunchImage";
    if (HasSide(device.screen, 568.0f))
        return "LaunchImage~568h";
    if (HasSide(device.screen, 667.0f))
        return "LaunchImage~667h";
    if (HasSide(device.screen, 736.0f))
        return "LaunchImage~736h";
    return "LaunchImage";
}

std::string LaunchImageResourceName(const SplashDevice& device, const std::string& orientationSuffix)
{
    // On a pad the orientation comes before the scale and "~ipad" ends the name, as in
    // "LaunchImage-700-Landscape@2x~ipad".
    if (device.idiom == kSplashIdiomPad)
        return std::string("LaunchImage") + (device.atLeast7 ? "-700" : "") + orientationSuffix +
               (device.scale > 1.0f ? "@2x" : "") + "~ipad";
    // Scales above 3 are named as 3. A 568-point phone at scale 2 from system 7.0, with no
    // orientation suffix, gives "LaunchImage-700-568h@2x".
    const float scale = std::min(device.scale, 3.0f);
    std::string scaleSuffix = scale <= 1.0f ? "" : scale <= 2.0f ? "@2x" : "@3x";
    std::string version = device.atLeast7 ? "-700" : "";
    std::string sizeTag;
    if (HasSide(device.screen, 568.0f))
        sizeTag = "-568h";
    else if (HasSide(device.screen, 667.0f))
    {
        version = "-800";
        sizeTag = "-667h";
        // The 667-point picture is named "@2x" even on a screen of scale 3, unlike the 736-point
        // one, which keeps "@3x".
        if (scale > 2.0f)
            scaleSuffix = "@2x";
    }
    else if (HasSide(device.screen, 736.0f))
    {
        // The larger sizes replace the version part whatever the system is. At 736 points, scale 3
        // and portrait the name is "LaunchImage-800-Portrait-736h@3x".
        version = "-800";
        sizeTag = "-736h";
    }
    return "LaunchImage" + version + orientationSuffix + sizeTag + scaleSuffix;
}

const char* LaunchInterfaceFileName(SplashIdiom idiom)
{
    return idiom != kSplashIdiomPhone ? "LaunchScreen-iPad" : "LaunchScreen-iPhone";
}

// Sets only size and scale. There is no picture until updateOrientation is called.
SplashScreen::SplashScreen(Size frame, float scale, const SplashDevice& device, const SplashOrientationFlags& flags)
    : m_Device(device), m_Flags(flags)
{
    bounds = frame;
    contentScaleFactor = scale;
}

void SplashScreen::updateOrientation(int32_t orientation)
{
    const std::string suffix = SplashOrientationSuffix(m_Flags, orientation);
    const char* launchFile = LaunchInterfaceFileName(m_Device.idiom);
    // The PNG must also exist in the bundle. If it does not, the launch images below are tried
    // even though the flag is set.
    if (m_Flags.usesLaunchFile && !Mirel::Host::PathForBundleResource(launchFile, "png").empty())
    {
        // The interface file is loaded once; a rotation changes nothing of it.
        if (m_XibView == nullptr)
        {
            m_XibView = std::make_unique<Mirel::Host::ImageView>();
            m_XibView->image = Mirel::Host::LoadBundleImage(launchFile, "png");
            AddSubview(m_XibView.get());
            LayoutSubviews();
        }
        return;
    }
    std::shared_ptr<const Mirel::Host::Image> picture;
    // Cleared on each choice, so that a name from an earlier orientation does not remain when an
    // asset is found this time.
    m_LoadedResourceName.clear();
    const std::string asset = LaunchImageAssetName(m_Device);
    if (!asset.empty())
        picture = Mirel::Host::ImageNamed(asset);
    // The asset name carries no orientation. Only this fallback uses the suffix, so only here does
    // a rotation change the name asked for.
    if (picture == nullptr)
    {
        m_LoadedResourceName = LaunchImageResourceName(m_Device, suffix);
        picture = Mirel::Host::LoadBundleImage(m_LoadedResourceName, "png");
    }
    if (m_ImageView == nullptr)
    {
        m_ImageView = std::make_unique<Mirel::Host::ImageView>();
        AddSubview(m_ImageView.get());
    }
    // The view is made once and later rotations replace just its image. If neither lookup finds a
    // picture the image is null, and Picture returns null.
    m_ImageView->image = std::move(picture);
    LayoutSubviews();
}

void SplashScreen::LayoutSubviews()
{
    // Both pointers are null until the first updateOrientation, and a layout before then does
    // nothing.
    Mirel::Host::View* fill = m_XibView != nullptr ? m_XibView.get() : m_ImageView.get();
    if (fill != nullptr)
    {
        fill->origin = origin;
        fill->bounds = bounds;
    }
}

void SplashScreen::FreeSubviews()
{
    m_ImageView.reset();
    m_XibView.reset();
}

SplashScreen* SplashScreen::Instance()
{
    return g_Splash.get();
}

std::shared_ptr<const Mirel::Host::Image> SplashScreen::Picture() const
{
    if (m_XibView != nullptr)
        return m_XibView->image;
    return m_ImageView != nullptr ? m_ImageView->image : nullptr;
}

void SplashScreenController::create(Mirel::Host::View* window)
{
    const SplashDevice device = CurrentSplashDevice();
    const SplashOrientationFlags flags = ComputeSplashOrientationFlags(Mirel::Host::GetMainBundleInfo(), device);
    // The splash must exist before the controller becomes root: SupportedInterfaceOrientations
    // answers from its flags and would otherwise give the fallback, portrait only (2).
    g_Splash = std::make_unique<SplashScreen>(device.screen, device.scale, device, flags);
    if (flags.followsRotation)
        g_Splash->autoresizingMask = 18;
    view = g_Splash.get();
    wantsFullScreenLayout = true;
    if (window != nullptr)
        window->AddSubview(g_Splash.get());
    Mirel::Host::SetWindowRootViewController(this);

    const int32_t orientation = ClampSplashOrientation(ControllerOrientation(this));
    g_Splash->updateOrientation(orientation);
    // A splash that follows rotation takes the current orientation. A fixed one takes 3 when its
    // launch file is landscape only, and otherwise 1.
    OrientView(this, g_Splash.get(), flags.followsRotation ? orientation : flags.landscapeOnlyLaunchFile ? 3 : 1);
}

int32_t SplashScreenController::SupportedInterfaceOrientations() const
{
    return g_Splash != nullptr ? SplashSupportedOrientations(g_Splash->Flags()) : 2;
}

// Turns a fixed splash relative to the controller's present orientation, so it has to run after
// the rotation. From 8.0, with the controller at 3 and the splash fixed at 1, the view gets -90
// degrees, which cancels the interface's +90.
void SplashScreenController::turnBack()
{
    if (g_Splash != nullptr && !g_Splash->Flags().followsRotation)
        OrientView(this, g_Splash.get(), g_Splash->Flags().landscapeOnlyLaunchFile ? 3 : 1);
}

void SplashScreenController::WillRotateToInterfaceOrientation(int32_t to, double duration)
{
    // The picture is exchanged before the turn starts.
    if (g_Splash != nullptr && g_Splash->Flags().followsRotation)
        g_Splash->updateOrientation(ClampSplashOrientation(to));
    // Calls the system's version directly and passes over MirelViewControllerBase, so the
    // installed handlers, with their keyboard steps and app controller calls, do not run for the
    // splash. The other two rotation overrides do the same.
    ViewController::WillRotateToInterfaceOrientation(to, duration);
}

void SplashScreenController::DidRotateFromInterfaceOrientation(int32_t from)
{
    turnBack();
    ViewController::DidRotateFromInterfaceOrientation(from);
}

void SplashScreenController::ViewWillTransitionToSize(Size size, Mirel::Host::TransitionCoordinator* coordinator)
{
    const Mirel::Host::AffineTransform target =
        coordinator != nullptr ? coordinator->targetTransform : Mirel::Host::AffineTransform();
    // The orientation is clamped first, because OrientationAfterTransform turns only codes 1 to 4
    // and returns others as they are.
    const int32_t orientation = OrientationAfterTransform(ClampSplashOrientation(InterfaceOrientation()), target);
    if (g_Splash != nullptr && g_Splash->Flags().followsRotation)
        g_Splash->updateOrientation(ClampSplashOrientation(orientation));
    // Waits for the completion, when the controller's orientation is the new one that turnBack
    // measures against.
    if (coordinator != nullptr)
        coordinator->AnimateAlongsideTransition(nullptr, [this] { turnBack(); });
    ViewController::ViewWillTransitionToSize(size, coordinator);
}

SplashScreenController* SplashScreenController::Instance()
{
    return g_SplashController.get();
}

SplashDevice CurrentSplashDevice()
{
    SplashDevice device;
    const Mirel::Host::Screen* screen = Mirel::Host::GetMainScreen();
    device.idiom = kSplashIdiomPhone; // the device answers no other idiom here
    device.screen = screen->bounds;
    device.scale = ScreenScaleFactor(screen);
    device.atLeast7 = g_SystemVersionFlags.atLeast7_0;
    device.atLeast8 = g_SystemVersionFlags.atLeast8_0;
    device.launchStoryboardName = HostGetLaunchStoryboardName();
    return device;
}

void ShowSplashScreen(Mirel::Host::View* window)
{
    // The assignment below destroys the previous controller, so the window must stop using it as
    // root first.
    if (Mirel::Host::GetWindowRootViewController() == g_SplashController.get())
        Mirel::Host::SetWindowRootViewController(nullptr);
    g_SplashController = std::make_unique<SplashScreenController>();
    g_SplashController->create(window);
    // The window's first picture: shown at once, before anything is rendered.
    const std::shared_ptr<const Mirel::Host::Image> picture = g_Splash->Picture();
    // When no picture was found, nothing is presented and the splash stays in place without one.
    if (picture != nullptr)
        Mirel::Host::PresentImage(ShellMainContext(), g_Splash->GetLayer(), *picture);
}

void HideSplashScreen()
{
    if (g_Splash != nullptr)
    {
        // The view leaves the window before its subviews and the view itself are freed.
        g_Splash->RemoveFromSuperview();
        g_Splash->FreeSubviews();
    }
    // The root is cleared only while it is still the splash's controller, so a game controller
    // installed in the meantime stays.
    if (g_SplashController != nullptr && Mirel::Host::GetWindowRootViewController() == g_SplashController.get())
        Mirel::Host::SetWindowRootViewController(nullptr);
    // The controller goes first, because its view points at the splash. A second call finds both
    // pointers null and changes nothing.
    g_SplashController.reset();
    g_Splash.reset();
}
