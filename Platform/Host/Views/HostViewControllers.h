#pragma once

#include "Platform/Host/HostApplication.h"

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The phone's view-controller layer on Linux: affine transforms, view controllers (the orientations
// they support, their appearance, the controller they present), the window's root controller, the
// interface and device orientations, and a notification centre on which the application's
// lifecycle posts. A device rotation (the headless script's "rotate" line, or a window resized
// across portrait and landscape) reaches the root controller as a size transition with its target
// transform, and as the older pair of rotation messages; a controller answers the ones it wants.
// Orientation codes: 1 portrait, 2 portrait upside down, 3 and 4 the two landscapes (the interface's
// numbers; the mask bit of code n is 1 << n). Main thread only.
namespace Mirel::Host
{

AffineTransform AffineTransformMakeRotation(float radians);
// t1 followed by t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// A transform that cannot be inverted comes back unchanged.
AffineTransform AffineTransformInvert(const AffineTransform& t);
bool AffineTransformIsIdentity(const AffineTransform& t);

// A notification: its name, the object that posted it (not owned) and its user information.
struct Notification
{
    std::string name;
    const void* object = nullptr;
    std::any userInfo;
};

// The default notification centre. An observer is any object; it is called by name (any sender),
// in the order of registration, until it is removed. Observers added while a post runs hear the
// next post; observers removed while it runs are not called.
using NotificationHandler = std::function<void(const Notification&)>;
void AddNotificationObserver(const void* observer, const std::string& name, NotificationHandler handler);
// Removes every registration of the observer (of one name, or of all names with an empty one).
void RemoveNotificationObserver(const void* observer, const std::string& name = std::string());
void PostNotification(const std::string& name, const void* object, std::any userInfo = {});
size_t GetNotificationObserverCount(const void* observer);

// The lifecycle's names, posted after the application delegate's message of the same name.
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;
extern const char* const kApplicationDidReceiveMemoryWarningNotification;
extern const char* const kApplicationSignificantTimeChangeNotification;
extern const char* const kApplicationWillChangeStatusBarFrameNotification;
extern const char* const kApplicationWillChangeStatusBarOrientationNotification;

// What a size transition hands the controller: the rotation it makes, and the blocks to run
// alongside and after it (the completions run when the transition is over, in order).
class TransitionCoordinator
{
public:
    AffineTransform targetTransform;
    void AnimateAlongsideTransition(std::function<void()> animation, std::function<void()> completion);
    // Runs the completions (the host, once the interface has turned).
    void Complete();

private:
    std::vector<std::function<void()>> m_Completions;
};

// A view controller. The defaults are the system's: it rotates to any orientation, shows the status
// bar and its rotation messages do nothing.
class ViewController
{
public:
    virtual ~ViewController();

    View* view = nullptr; // not owned
    ViewController* presentedViewController = nullptr;
    bool wantsFullScreenLayout = false;

    virtual int32_t SupportedInterfaceOrientations() const { return 30; }
    virtual bool ShouldAutorotate() const { return true; }
    virtual bool PrefersStatusBarHidden() const { return false; }
    virtual int32_t PreferredStatusBarStyle() const { return 0; }
    // The interface's orientation (the status bar's), which every controller shares.
    int32_t InterfaceOrientation() const;

    virtual void ViewWillAppear(bool) {}
    virtual void ViewDidAppear(bool) {}
    virtual void ViewWillDisappear(bool) {}
    virtual void ViewDidDisappear(bool) {}
    virtual void ViewDidLayoutSubviews() {}
    virtual void WillRotateToInterfaceOrientation(int32_t, double) {}
    virtual void DidRotateFromInterfaceOrientation(int32_t) {}
    virtual void ViewWillTransitionToSize(Size, TransitionCoordinator*) {}

    // The system checks the device's orientation against the root controller's again.
    static void AttemptRotationToDeviceOrientation();
};

// The window's root controller (not owned). A new one disappears the old and appears (and lays
// out); the interface keeps its orientation (the window does not turn by itself: a controller
// that wants another orientation turns its view, or the application sets the status bar's).
void SetWindowRootViewController(ViewController* controller);
ViewController* GetWindowRootViewController();

// The interface's orientation (the status bar's); before the first root controller, the screen's
// shape: 3 when wider than high, else 1.
int32_t GetStatusBarOrientation();
void SetStatusBarOrientation(int32_t orientation);

// The device turns to a code 1 ... 4: when the root controller rotates and supports it, the
// interface turns with a size transition (the screen's bounds swap between portrait and
// landscape). False when nothing turned.
bool RotateDevice(int32_t orientation);
int32_t GetDeviceOrientation();
// The window's size changed (a resize): across portrait and landscape it is a rotation of the
// interface by a quarter turn; true when the root controller took it so.
bool RotateInterfaceForWindowSize(Size size);

// UIView animations and the drawing transaction; nothing animates here, the flags are kept.
void SetViewAnimationsEnabled(bool enabled);
bool AreViewAnimationsEnabled();
void BeginDrawingTransaction();
void CommitDrawingTransaction();
int32_t GetDrawingTransactionDepth();

// Forgets the root controller, the orientations and every observer (the host's start and stop).
void ResetViewControllerLayer();

} // namespace Mirel::Host
