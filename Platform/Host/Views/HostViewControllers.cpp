/*
 * Models the interface layer around one root view controller: named notifications, appear and
 * disappear messages, orientation, and the affine transforms rotation needs. RotateDevice,
 * AttemptRotationToDeviceOrientation and RotateInterfaceForWindowSize all end in TurnInterface,
 * which asks the root for consent and sends its messages around the change of orientation and
 * size. Everything lives in g_State, without a lock. A main screen must exist before an
 * orientation is derived from its shape or a turn is made.
 */
#include "Platform/Host/Views/HostViewControllers.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace Mirel::Host
{

// Posts are matched by the text of the name, not by pointer, so an observer that spells out the
// same string receives them too.
const char* const kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const kApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";
const char* const kApplicationSignificantTimeChangeNotification = "UIApplicationSignificantTimeChangeNotification";
const char* const kApplicationWillChangeStatusBarFrameNotification = "UIApplicationWillChangeStatusBarFrameNotification";
const char* const kApplicationWillChangeStatusBarOrientationNotification =
    "UIApplicationWillChangeStatusBarOrientationNotification";

namespace
{

struct Registration
{
    // Serves only as a key for removing and counting; it is not dereferenced.
    const void* observer;
    std::string name;
    // Shared with a post in progress, which skips a registration removed meanwhile.
    std::shared_ptr<NotificationHandler> handler;
    std::shared_ptr<bool> removed;
};

struct ViewControllerState
{
    std::vector<Registration> observers;
    ViewController* root = nullptr;
    // 0 means not set yet: GetStatusBarOrientation then derives it from the screen's shape.
    int32_t statusBarOrientation = 0;
    // 0 until RotateDevice or a window turn sets it; AttemptRotationToDeviceOrientation does
    // nothing before that.
    int32_t deviceOrientation = 0;
    bool animationsEnabled = true;
    int32_t transactionDepth = 0;
};

ViewControllerState g_State;

bool IsLandscape(int32_t orientation)
{
    return orientation == 3 || orientation == 4;
}

// The device's turn of each interface orientation from portrait, in degrees (the interface's
// landscape right is the device turned a quarter to the left).
int32_t OrientationAngle(int32_t orientation)
{
    switch (orientation)
    {
    case 2: return 180;
    case 3: return 90;
    case 4: return -90;
    default: return 0;
    }
}

// A square screen counts as portrait.
int32_t ShapeOrientation()
{
    const Screen* screen = GetMainScreen();
    return screen->bounds.width > screen->bounds.height ? 3 : 1;
}

// Turns the interface of the root controller from its orientation to another of the same shape or
// the other shape, with the messages of both generations.
bool TurnInterface(ViewController* root, int32_t to, Size size)
{
    const int32_t from = GetStatusBarOrientation();
    // The mask has one bit per orientation number, so orientation 3 needs bit value 8.
    // ShouldAutorotate is asked last, only for a turn that is otherwise possible.
    if (to == from || (root->SupportedInterfaceOrientations() & (1 << to)) == 0 || !root->ShouldAutorotate())
        return false;
    // Brought into -180 to 180 so the turn takes the short way: from 4 to 2 is 180 - (-90) = 270,
    // which becomes -90. A half turn keeps its sign.
    int32_t turn = OrientationAngle(to) - OrientationAngle(from);
    if (turn > 180)
        turn -= 360;
    if (turn < -180)
        turn += 360;
    TransitionCoordinator coordinator;
    coordinator.targetTransform = AffineTransformMakeRotation(static_cast<float>(turn) * 3.14159265358979323846f / 180.0f);
    // The controller hears this while the old orientation and bounds are still in force.
    root->WillRotateToInterfaceOrientation(to, 0.3);
    root->ViewWillTransitionToSize(size, &coordinator);
    g_State.statusBarOrientation = to;
    GetMainScreen()->bounds = size;
    if (root->view != nullptr)
        root->view->bounds = size;
    View* windowRoot = GetWindowRootView();
    // The window's root view can differ from the controller's view; both must end up with the new
    // size.
    if (windowRoot != nullptr && windowRoot != root->view)
        windowRoot->bounds = size;
    root->DidRotateFromInterfaceOrientation(from);
    // Completions run last, when orientation and sizes are final. The coordinator lives on this
    // stack frame, so a controller must not keep its pointer.
    coordinator.Complete();
    return true;
}

// Swaps the sides only when the shape differs: 1280 x 720 becomes 720 x 1280 for orientation 1 and
// stays as it is for 4.
Size SizeForOrientation(int32_t orientation)
{
    const Size bounds = GetMainScreen()->bounds;
    const bool wide = bounds.width > bounds.height;
    if (wide == IsLandscape(orientation) || bounds.width == bounds.height)
        return bounds;
    return {bounds.height, bounds.width};
}

} // namespace

// Points are row vectors, so a quarter turn takes (1, 0) to (0, 1), apart from rounding.
AffineTransform AffineTransformMakeRotation(float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {c, s, -s, c, 0.0f, 0.0f};
}

// Applies t1 first, then t2. Moving by 10 and then scaling by 2 gives tx 20; the other order gives
// 10.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    const float determinant = t.a * t.d - t.b * t.c;
    // A transform that cannot be inverted is returned unchanged rather than divided by zero.
    if (determinant == 0.0f || !std::isfinite(determinant))
        return t;
    const float a = t.d / determinant, b = -t.b / determinant, c = -t.c / determinant, d = t.a / determinant;
    // The translation goes through the inverted matrix and is negated: a scale of 2 with tx 10
    // inverts to 0.5 with tx -5.
    return {a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

// The comparison is exact, so a turn multiplied by its inverse may fail it through rounding.
bool AffineTransformIsIdentity(const AffineTransform& t)
{
    return t.a == 1.0f && t.b == 0.0f && t.c == 0.0f && t.d == 1.0f && t.tx == 0.0f && t.ty == 0.0f;
}

// A null observer or empty handler is ignored. Registering twice is not filtered out, so the
// handler then runs twice per post.
void AddNotificationObserver(const void* observer, const std::string& name, NotificationHandler handler)
{
    if (observer == nullptr || !handler)
        return;
    g_State.observers.push_back(
        {observer, name, std::make_shared<NotificationHandler>(std::move(handler)), std::make_shared<bool>(false)});
}

// An empty name removes all of the observer's registrations.
void RemoveNotificationObserver(const void* observer, const std::string& name)
{
    std::vector<Registration>& list = g_State.observers;
    for (size_t i = 0; i < list.size();)
    {
        if (list[i].observer == observer && (name.empty() || list[i].name == name))
        {
            *list[i].removed = true;
            // Erasing shifts the next entry into this index, so i advances only when nothing was
            // erased.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
}

void PostNotification(const std::string& name, const void* object, std::any userInfo)
{
    const Notification notification{name, object, std::move(userInfo)};
    // A handler may add or remove observers (itself included): the post walks a copy.
    std::vector<Registration> matching;
    // Collected in registration order. A handler added during the post is not in this list and
    // misses the notification.
    for (const Registration& registration : g_State.observers)
        if (registration.name == name)
            matching.push_back(registration);
    for (const Registration& registration : matching)
        if (!*registration.removed)
            (*registration.handler)(notification);
}

size_t GetNotificationObserverCount(const void* observer)
{
    size_t count = 0;
    for (const Registration& registration : g_State.observers)
        if (registration.observer == observer)
            ++count;
    return count;
}

// Nothing is animated, so the first callback is dropped without being run; only the completion is
// kept.
void TransitionCoordinator::AnimateAlongsideTransition(std::function<void()>, std::function<void()> completion)
{
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void TransitionCoordinator::Complete()
{
    std::vector<std::function<void()>> completions;
    // Emptying the list first makes each completion run once; one added meanwhile waits for
    // another Complete.
    completions.swap(m_Completions);
    for (const auto& completion : completions)
        completion();
}

ViewController::~ViewController()
{
    if (g_State.root == this)
        g_State.root = nullptr;
}

int32_t ViewController::InterfaceOrientation() const
{
    return GetStatusBarOrientation();
}

// Retries the last device orientation, for a root that refused it earlier and now allows it.
void ViewController::AttemptRotationToDeviceOrientation()
{
    ViewController* root = g_State.root;
    const int32_t device = g_State.deviceOrientation;
    if (root != nullptr && device >= 1 && device <= 4)
        TurnInterface(root, device, SizeForOrientation(device));
}

void SetWindowRootViewController(ViewController* controller)
{
    ViewController* old = g_State.root;
    if (old == controller)
        return;
    if (old != nullptr)
        old->ViewWillDisappear(false);
    if (controller != nullptr)
        controller->ViewWillAppear(false);
    // The will messages run while the old root is still installed, the did messages once the new
    // one is. The old controller must therefore be alive during the switch.
    g_State.root = controller;
    if (old != nullptr)
        old->ViewDidDisappear(false);
    if (controller != nullptr)
    {
        controller->ViewDidAppear(false);
        controller->ViewDidLayoutSubviews();
    }
}

ViewController* GetWindowRootViewController()
{
    return g_State.root;
}

int32_t GetStatusBarOrientation()
{
    return g_State.statusBarOrientation != 0 ? g_State.statusBarOrientation : ShapeOrientation();
}

// Records the value without asking the root, sending messages or resizing anything.
void SetStatusBarOrientation(int32_t orientation)
{
    if (orientation < 1 || orientation > 4)
        return;
    g_State.statusBarOrientation = orientation;
}

bool RotateDevice(int32_t orientation)
{
    if (orientation < 1 || orientation > 4)
        return false;
    // Remembered even when the root refuses or is missing, so AttemptRotationToDeviceOrientation
    // can apply it later.
    g_State.deviceOrientation = orientation;
    ViewController* root = g_State.root;
    return root != nullptr && TurnInterface(root, orientation, SizeForOrientation(orientation));
}

int32_t GetDeviceOrientation()
{
    return g_State.deviceOrientation;
}

bool RotateInterfaceForWindowSize(Size size)
{
    ViewController* root = g_State.root;
    const int32_t current = GetStatusBarOrientation();
    const bool wide = size.width > size.height;
    // Only a change of shape turns the interface: going from 1280 x 720 to 1600 x 900 in landscape
    // returns false and leaves the bounds to the caller.
    if (root == nullptr || size.width == size.height || wide == IsLandscape(current))
        return false;
    // A quarter turn of the device from the current orientation: to the first landscape from
    // portrait, to portrait from landscape.
    const int32_t to = wide ? 3 : 1;
    g_State.deviceOrientation = to;
    return TurnInterface(root, to, size);
}

void SetViewAnimationsEnabled(bool enabled)
{
    g_State.animationsEnabled = enabled;
}

bool AreViewAnimationsEnabled()
{
    return g_State.animationsEnabled;
}

void BeginDrawingTransaction()
{
    ++g_State.transactionDepth;
}

void CommitDrawingTransaction()
{
    // A commit without a matching begin is ignored, so the depth does not go below 0.
    if (g_State.transactionDepth > 0)
        --g_State.transactionDepth;
}

int32_t GetDrawingTransactionDepth()
{
    return g_State.transactionDepth;
}

void ResetViewControllerLayer()
{
    // Marked before the list is dropped, so a post in progress skips the handlers it has not
    // reached yet.
    for (Registration& registration : g_State.observers)
        *registration.removed = true;
    g_State = ViewControllerState();
}

} // namespace Mirel::Host
