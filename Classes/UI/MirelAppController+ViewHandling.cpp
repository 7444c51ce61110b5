// The application delegate's view handling: the root view controller for the engine's orientation
// requests, the turns of the interface, and the window's user interface before and after the
// engine has started.
#include "Classes/MirelAppController.h"

#include "Classes/DisplayManager.h"
#include "Classes/MirelView.h"
#include "Classes/ShellReport.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/MirelViewControllerBaseiOS.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/ActivityIndicator.h"
#include "Classes/UI/SplashScreen.h"

#include "Platform/Host/Device/InfoPlist.h"

#include <algorithm>
#include <climits>

#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

using Mirel::Host::ViewController;

// The controller for slot 0, used while the engine allows autorotation. Other methods tell that
// mode by comparing the root controller with this slot.
std::unique_ptr<ViewController> MirelAppController::createAutorotatingMirelViewController()
{
    return std::make_unique<MirelDefaultViewController>();
}

// Makes a new controller on each call and keeps none; createRootViewControllerForOrientation
// stores the result. Codes 1 to 4 have one each, and others are reported and give null.
std::unique_ptr<ViewController> MirelAppController::createMirelViewControllerForOrientation(int32_t orientation)
{
    switch (orientation)
    {
    case 1: return std::make_unique<MirelPortraitOnlyViewController>();
    case 2: return std::make_unique<MirelPortraitUpsideDownOnlyViewController>();
    case 3: return std::make_unique<MirelLandscapeRightOnlyViewController>();
    case 4: return std::make_unique<MirelLandscapeLeftOnlyViewController>();
    default:
        SHELL_ASSERT(false, "bad UIInterfaceOrientation provided");
        return nullptr;
    }
}

ViewController* MirelAppController::createRootViewControllerForOrientation(int32_t orientation)
{
    SHELL_ASSERT(orientation != 0, "Bad UIInterfaceOrientation provided");
    // A code past the slots has no controller (the clamp keeps the engine's requests inside them).
    if (orientation < 0 || orientation > 4)
    {
        SHELL_ASSERT(false, "bad UIInterfaceOrientation provided");
        return nullptr;
    }
    // Each slot is filled on first use, and later turns reuse the same controller. The slot keeps
    // ownership and the caller gets a plain pointer; a failed creation leaves the slot empty.
    std::unique_ptr<ViewController>& slot = m_ViewControllerForOrientation[orientation];
    if (slot == nullptr)
        slot = createMirelViewControllerForOrientation(orientation);
    return slot.get();
}

ViewController* MirelAppController::createRootViewController()
{
    ViewController* controller = nullptr;
    if (HostIsAutoRotation())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0] = createAutorotatingMirelViewController();
        controller = m_ViewControllerForOrientation[0].get();
    }
    else
        controller = createRootViewControllerForOrientation(ClampOrientation(HostGetRequestedOrientation()));
    // 0 means that no orientation has been set yet. The first controller supplies it, so
    // orientInterface later has a real value to compare with.
    if (m_CurOrientation == 0 && controller != nullptr)
        updateAppOrientation(ClampOrientation(ControllerOrientation(controller)));
    return controller;
}

ViewController* MirelAppController::topMostController() const
{
    // Follows the chain of presented controllers to its end: a root that presents A, which
    // presents B, gives B. Without a root controller the result is null.
    ViewController* top = Mirel::Host::GetWindowRootViewController();
    while (top != nullptr && top->presentedViewController != nullptr)
        top = top->presentedViewController;
    return top;
}

void MirelAppController::willStartWithViewController(ViewController* controller)
{
    (void)controller;
    m_MirelView->contentScaleFactor = ScreenScaleFactor(Mirel::Host::GetMainScreen());
    m_MirelView->autoresizingMask = 18;
    // Set before the root controller is given its view; createUI has already stored that
    // controller, and it is the member, not the argument, that is used.
    m_RootView = m_MirelView.get();
    if (m_RootController != nullptr)
    {
        m_RootController->view = m_RootView;
        m_RootController->wantsFullScreenLayout = true;
    }
}

void MirelAppController::willTransitionToViewController(ViewController* to, ViewController* from)
{
    // The view is taken from the old controller before the new one gets it, so the two do not hold
    // it at once. If both are the same controller, it ends up with the view again.
    if (from != nullptr)
        from->view = nullptr;
    if (to != nullptr)
        to->view = m_RootView;
}

void MirelAppController::transitionToViewController(ViewController* controller)
{
    // Reads m_RootController as the controller being left, so it must run before the member is
    // overwritten.
    willTransitionToViewController(controller, m_RootController);
    m_RootController = controller;
    Mirel::Host::SetWindowRootViewController(controller);
    if (m_RootView != nullptr)
        m_RootView->LayoutSubviews();
}

// Sets an orientation without a turn from another one: both halves of the rotation run at once,
// with 0 as the old value. Without a view the orientation is still remembered.
void MirelAppController::updateAppOrientation(int32_t orientation)
{
    m_CurOrientation = orientation;
    if (m_MirelView == nullptr)
        return;
    m_MirelView->willRotateToOrientation(orientation, 0);
    m_MirelView->didRotate();
}

void MirelAppController::interfaceWillChangeOrientationTo(int32_t orientation)
{
    // Read before the member changes, as the view needs both the old and the new orientation.
    const int32_t old = m_CurOrientation;
    m_CurOrientation = orientation;
    if (m_MirelView != nullptr)
        m_MirelView->willRotateToOrientation(orientation, old);
}

// Completes what interfaceWillChangeOrientationTo began, so the two calls belong in pairs around
// the change of controller.
void MirelAppController::interfaceDidChangeOrientationFrom(int32_t)
{
    if (m_MirelView != nullptr)
        m_MirelView->didRotate();
}

std::unique_ptr<Mirel::Host::View> MirelAppController::createSnapshotView() const
{
    // The window keeps its last picture here; the snapshot is a view of the root view's frame.
    if (!g_SystemVersionFlags.atLeast8_0 || m_RootView == nullptr)
        return nullptr;
    // Copies the position and size of the moment; later changes to the root view do not reach it.
    // The caller owns the view and has to expect null.
    auto snapshot = std::make_unique<Mirel::Host::View>();
    snapshot->origin = m_RootView->origin;
    snapshot->bounds = m_RootView->bounds;
    return snapshot;
}

void MirelAppController::createUI()
{
    SHELL_ASSERT(m_MirelView != nullptr, "_mirelView should be inited at this point");
    SHELL_ASSERT(m_Window != nullptr, "_window should be inited at this point");
    // Repeats the two checks as a real exit, since the code below uses the view and the window.
    if (m_MirelView == nullptr || m_Window == nullptr)
        return;
    // Comes before willStartWithViewController, which hands the root view to this controller.
    m_RootController = createRootViewController();
    willStartWithViewController(m_RootController);
    SHELL_ASSERT(m_RootView != nullptr, "_rootView  should be inited at this point");
    SHELL_ASSERT(m_RootController != nullptr, "_rootController should be inited at this point");
    // The touches reach the engine's view from the start.
    Mirel::Host::SetWindowRootView(m_RootView);
    Mirel::Host::ShowWindow();
    // Stays off through the start; showGameUI turns animations on again after the first picture.
    Mirel::Host::SetViewAnimationsEnabled(false);
    ShowSplashScreen(m_Window.get());
    const long long style = Mirel::Host::GetMainBundleInfo().GetInteger("Mirel_LoadingActivityIndicatorStyle", -1);
    // Clamped before the cast, so that a large number in the bundle does not wrap: 5000000000
    // becomes INT32_MAX and not 705032704. A missing entry and values below -1 both give -1.
    ShowActivityIndicator(m_Window.get(), static_cast<int32_t>(std::clamp<long long>(style, -1, INT32_MAX)));
}

void MirelAppController::showGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    // The surface is made anew before the first frame below is drawn into it.
    if (m_MirelView != nullptr)
        m_MirelView->recreateGLESSurface();
    if (m_Window != nullptr && m_RootView != nullptr)
        m_Window->AddSubview(m_RootView);
    Mirel::Host::SetWindowRootView(m_RootView);
    Mirel::Host::SetWindowRootViewController(m_RootController);
    // Set before the first frame; from here on orientInterface finishes rendering before it turns
    // the view.
    MarkEngineStarted();
    // The first frame draws without showing, so that the window shows a whole frame next.
    SetPresentSuppressed(true);
    if (!HostIsPaused())
        ShellFrame();
    // Lifted before repaint, whose frame is the one meant to be seen.
    SetPresentSuppressed(false);
    repaint();
    Mirel::Host::SetViewAnimationsEnabled(true);
}

void MirelAppController::orientInterface(int32_t orientation)
{
    // The same orientation still needs work when the autorotating controller is in place: a
    // request for 1 while already at 1 must replace it with the fixed portrait one.
    if (orientation == m_CurOrientation && m_RootController != m_ViewControllerForOrientation[0].get())
        return;
    // Pending drawing is finished before the view beneath it changes; before the engine has
    // started there is none to finish.
    if (IsEngineStarted())
        HostFinishRendering();
    // The keyboard's pair encloses the whole turn: its input is taken down while the old layout
    // stands and comes back after the transaction is committed, into the new one.
    KeyboardDelegate::StartReorientation();
    Mirel::Host::BeginDrawingTransaction();
    const int32_t old = m_CurOrientation;
    interfaceWillChangeOrientationTo(orientation);
    // The controller is exchanged between the two notifications, so the view knows the new
    // orientation when transitionToViewController lays it out.
    transitionToViewController(createRootViewControllerForOrientation(orientation));
    interfaceDidChangeOrientationFrom(old);
    Mirel::Host::SetStatusBarOrientation(orientation);
    Mirel::Host::CommitDrawingTransaction();
    KeyboardDelegate::FinishReorientation();
}

void MirelAppController::checkOrientationRequest()
{
    if (HostIsAutoRotation())
    {
        // With the autorotating controller already in place there is nothing to change, so
        // repeated checks cost little.
        if (m_RootController != nullptr && m_RootController == m_ViewControllerForOrientation[0].get())
            return;
        transitionToViewController(createRootViewController());
        // Follows the exchange of controllers, so that the device's present position is tried
        // against the new controller and not the fixed one.
        ViewController::AttemptRotationToDeviceOrientation();
        return;
    }
    orientMirel(ClampOrientation(HostGetRequestedOrientation()));
}

void ShellAttemptRotation()
{
    ViewController::AttemptRotationToDeviceOrientation();
}

ViewController* ShellRootViewController()
{
    const MirelAppController* controller = GetAppController();
    // Null until the application delegate exists; callers have to allow for that.
    return controller != nullptr ? controller->rootViewController() : nullptr;
}

Mirel::Host::View* ShellMainView()
{
    const MirelAppController* controller = GetAppController();
    return controller != nullptr ? controller->mirelView() : nullptr;
}

int32_t ShellContentOrientation()
{
    const MirelAppController* controller = GetAppController();
    const MirelView* view = controller != nullptr ? controller->mirelView() : nullptr;
    // 0 is no orientation, as the fixed ones start at 1; it is returned while there is no delegate
    // or no view.
    return view != nullptr ? view->contentOrientation() : 0;
}
