/*
 * Passes the host's view and rotation callbacks on to the engine as notifications and calls on the
 * app controller. Rotation goes through one table of function pointers, filled when the first
 * controller is constructed and chosen by system version. The overrides look in that table and run
 * either the handler or the system's behaviour. A handler ends by calling the system's version
 * itself, so the override has nothing more to do. The controllers locked to one orientation report
 * it to the app controller before the appearance notification goes out.
 */
#include "Classes/UI/MirelViewControllerBaseiOS.h"

#include "Classes/AppDelegateListener.h"
#include "Classes/MirelAppController.h"
#include "Classes/MirelView.h"
#include "Classes/ShellReport.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"

#include "Runtime/PlayerHost/Boundary/HostInterface.h"

using Mirel::Host::Size;
using Mirel::Host::TransitionCoordinator;

namespace
{

// One table for all controllers in the process. A null entry means that the override falls through
// to the system's behaviour.
MirelViewControllerBase::RotationHandlers g_Handlers;
bool g_HandlersInstalled = false;

void UpdateAppOrientation(int32_t orientation)
{
    if (MirelAppController* controller = GetAppController())
        controller->updateAppOrientation(orientation);
}

// Before system 8.0: the interface is about to turn.
void WillRotateHandler(MirelViewControllerBase* controller, int32_t to, double duration)
{
    // Animations stay on during the turn only when the system does the autorotation.
    // DidRotateHandler switches them on again whatever was set here.
    Mirel::Host::SetViewAnimationsEnabled(HostUseOSAutorotation());
    if (MirelAppController* app = GetAppController())
        app->interfaceWillChangeOrientationTo(to);
    KeyboardDelegate::StartReorientation();
    PostViewControllerNotification(kMirelInterfaceWillChangeOrientation);
    // The qualified name bypasses virtual dispatch. A plain call would enter the override again,
    // which would call this handler again without end.
    controller->Mirel::Host::ViewController::WillRotateToInterfaceOrientation(to, duration);
}

// Before system 8.0: the interface has turned.
void DidRotateHandler(MirelViewControllerBase* controller, int32_t from)
{
    // The view is laid out first, so the app controller and the notification's listeners run after
    // the layout.
    if (controller->view != nullptr)
        controller->view->LayoutSubviews();
    if (MirelAppController* app = GetAppController())
        app->interfaceDidChangeOrientationFrom(from);
    KeyboardDelegate::FinishReorientation();
    Mirel::Host::SetViewAnimationsEnabled(true);
    PostViewControllerNotification(kMirelInterfaceDidChangeOrientation);
    controller->Mirel::Host::ViewController::DidRotateFromInterfaceOrientation(from);
}

// From system 8.0: a size transition, which is a rotation when its transform turns. An orientation
// the controller does not support is left alone, without even the system's behaviour.
void WillTransitionHandler(MirelViewControllerBase* controller, Size size, TransitionCoordinator* coordinator)
{
    // Read before the turn, because the completion below reports it as the orientation that was
    // left.
    const int32_t current = ClampOrientation(controller->InterfaceOrientation());
    // Without a coordinator the matrix is all zeros. Its angle, atan2(0, 0), is 0, so the size
    // change counts as no turn and next equals current.
    const Mirel::Host::AffineTransform target =
        coordinator != nullptr ? coordinator->targetTransform : Mirel::Host::AffineTransform{0, 0, 0, 0, 0, 0};
    const int32_t next = OrientationAfterTransform(current, target);
    const int32_t clamped = ClampOrientation(next);
    // Bit n of the mask stands for orientation n. From portrait (1), a turn of +90 degrees gives
    // 3, which needs bit 8. The test comes before animations and keyboard are touched, so an early
    // return leaves nothing to undo. Code 0 tests bit 0, which no controller in this file sets, so
    // an unknown orientation also returns here.
    if ((controller->SupportedInterfaceOrientations() & (1 << clamped)) == 0)
        return;
    Mirel::Host::SetViewAnimationsEnabled(HostUseOSAutorotation());
    KeyboardDelegate::StartReorientation();
    if (MirelAppController* app = GetAppController())
        app->interfaceWillChangeOrientationTo(clamped);
    // Nothing is animated alongside. The closing steps wait for the completion and keep the order
    // of DidRotateHandler: layout, app controller, keyboard, animations.
    if (coordinator != nullptr)
        coordinator->AnimateAlongsideTransition(nullptr, [controller, current] {
            if (controller->view != nullptr)
                controller->view->LayoutSubviews();
            if (MirelAppController* app = GetAppController())
                app->interfaceDidChangeOrientationFrom(current);
            KeyboardDelegate::FinishReorientation();
            Mirel::Host::SetViewAnimationsEnabled(true);
        });
    controller->Mirel::Host::ViewController::ViewWillTransitionToSize(size, coordinator);
}

// The system version flags must be filled in before the first controller is constructed, because
// the choice is made once and later constructions return early.
void InstallRotationHandlers()
{
    if (g_HandlersInstalled)
        return;
    g_HandlersInstalled = true;
    // Only one family is installed. From 8.0 the two older entries stay null, and before 8.0
    // willTransition does, so a single turn is not handled by both.
    if (g_SystemVersionFlags.atLeast8_0)
        g_Handlers.willTransition = &WillTransitionHandler;
    else
    {
        g_Handlers.willRotate = &WillRotateHandler;
        g_Handlers.didRotate = &DidRotateHandler;
    }
}

} // namespace

bool StatusBarHiddenFromInfo(const Mirel::Host::InfoPlist& info)
{
    return info.GetBool("UIStatusBarHidden", true);
}

int32_t StatusBarStyleFromInfo(const Mirel::Host::InfoPlist& info)
{
    const std::string* style = info.GetText("UIStatusBarStyle");
    // A missing key gives a null pointer, which is tested before the text is compared and leads to
    // style 0.
    return style != nullptr && (*style == "UIStatusBarStyleBlackOpaque" || *style == "UIStatusBarStyleBlackTranslucent")
               ? 1
               : 0;
}

MirelViewControllerBase::MirelViewControllerBase()
{
    InstallRotationHandlers();
}

// The reference is to the live table, so a caller that keeps it sees later installs and
// uninstalls.
const MirelViewControllerBase::RotationHandlers& MirelViewControllerBase::InstalledRotationHandlers()
{
    return g_Handlers;
}

// Controllers that already exist lose their handlers too, and follow the system's behaviour until
// another controller is constructed.
void MirelViewControllerBase::UninstallRotationHandlersForTesting()
{
    g_Handlers = RotationHandlers();
    g_HandlersInstalled = false;
}

bool MirelViewControllerBase::PrefersStatusBarHidden() const
{
    // Read from the property list on the first call and kept for the life of the process, for all
    // controllers.
    static const bool hidden = StatusBarHiddenFromInfo(Mirel::Host::GetMainBundleInfo());
    return hidden;
}

int32_t MirelViewControllerBase::PreferredStatusBarStyle() const
{
    static const int32_t style = StatusBarStyleFromInfo(Mirel::Host::GetMainBundleInfo());
    return style;
}

void MirelViewControllerBase::ViewDidLayoutSubviews()
{
    // The system's own work comes first and the notification last, so listeners run after it. The
    // four appearance overrides below keep the same order.
    ViewController::ViewDidLayoutSubviews();
    PostViewControllerNotification(kMirelViewDidLayoutSubviews);
}

void MirelViewControllerBase::ViewDidDisappear(bool animated)
{
    ViewController::ViewDidDisappear(animated);
    PostViewControllerNotification(kMirelViewDidDisappear);
}

void MirelViewControllerBase::ViewWillDisappear(bool animated)
{
    ViewController::ViewWillDisappear(animated);
    PostViewControllerNotification(kMirelViewWillDisappear);
}

void MirelViewControllerBase::ViewDidAppear(bool animated)
{
    ViewController::ViewDidAppear(animated);
    PostViewControllerNotification(kMirelViewDidAppear);
}

void MirelViewControllerBase::ViewWillAppear(bool animated)
{
    ViewController::ViewWillAppear(animated);
    PostViewControllerNotification(kMirelViewWillAppear);
}

void MirelViewControllerBase::WillRotateToInterfaceOrientation(int32_t to, double duration)
{
    if (g_Handlers.willRotate != nullptr)
        g_Handlers.willRotate(this, to, duration);
    else
        ViewController::WillRotateToInterfaceOrientation(to, duration);
}

void MirelViewControllerBase::DidRotateFromInterfaceOrientation(int32_t from)
{
    if (g_Handlers.didRotate != nullptr)
        g_Handlers.didRotate(this, from);
    else
        ViewController::DidRotateFromInterfaceOrientation(from);
}

void MirelViewControllerBase::ViewWillTransitionToSize(Size size, TransitionCoordinator* coordinator)
{
    if (g_Handlers.willTransition != nullptr)
        g_Handlers.willTransition(this, size, coordinator);
    else
        ViewController::ViewWillTransitionToSize(size, coordinator);
}

int32_t MirelDefaultViewController::SupportedInterfaceOrientations() const
{
    SHELL_ASSERT(HostIsAutoRotation(), "MirelDefaultViewController should be used only if mirel is set to autorotate");
    // Codes 1 to 4 become bits 2, 4, 8 and 16. If the engine allows 1 and 3, the mask is 2 | 8 =
    // 10.
    int32_t mask = 0;
    for (int32_t code = 1; code <= 4; ++code)
        if (HostIsOrientationAllowed(code))
            mask |= 1 << code;
    return mask;
}

void MirelPortraitOnlyViewController::ViewWillAppear(bool animated)
{
    // Must precede the base call, which posts the will-appear notification: listeners then run
    // after the app controller has been told. The code has to match the bit in this class's mask,
    // here 1 << 1.
    UpdateAppOrientation(1);
    MirelViewControllerBase::ViewWillAppear(animated);
}

void MirelPortraitUpsideDownOnlyViewController::ViewWillAppear(bool animated)
{
    UpdateAppOrientation(2);
    MirelViewControllerBase::ViewWillAppear(animated);
}

void MirelLandscapeLeftOnlyViewController::ViewWillAppear(bool animated)
{
    // Landscape left is code 4 and landscape right is code 3, matching their masks 1 << 4 and 1 <<
    // 3. Exchanging them would report an orientation that the controller does not support.
    UpdateAppOrientation(4);
    MirelViewControllerBase::ViewWillAppear(animated);
}

void MirelLandscapeRightOnlyViewController::ViewWillAppear(bool animated)
{
    UpdateAppOrientation(3);
    MirelViewControllerBase::ViewWillAppear(animated);
}
