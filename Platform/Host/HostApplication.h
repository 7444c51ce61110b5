#pragma once

#include "Platform/Host/HostGraphics.h"
#include "Platform/Host/HostNotifications.h"
#include "Platform/Host/HostScript.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The phone application's frame on Linux: the application object with its delegate and main run
// loop, the screen, views, touches and the display link. Two backends stand behind it: a window
// (SDL2 with an OpenGL ES context through EGL; the mouse is finger 0) and a headless one (EGL on
// Mesa's surfaceless platform, a virtual display refreshing 60 times a virtual second). Either
// takes input and lifecycle events from a script as well. Everything here runs on the main thread.
namespace Mirel::Host
{

struct Size
{
    float width = 0.0f;
    float height = 0.0f;
};

struct Point
{
    float x = 0.0f;
    float y = 0.0f;
};

// The one screen of the player: its size in points and its scale (pixels per point).
class Screen
{
public:
    Size bounds;
    float scale = 1.0f;
    float nativeScale = 1.0f;
};

class Touch;

// [a b 0; c d 0; tx ty 1]: a point (x, y) maps to (a x + c y + tx, b x + d y + ty). The operations
// are in HostViewControllers.h.
struct AffineTransform
{
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
};

// A rectangle of the window, in points, origin top left. Every view's frame is in window
// coordinates; a view added to another only records the link (for the controls the shell lays over
// the game), it is not placed relative to it.
class View
{
public:
    virtual ~View()
    {
        RemoveFromSuperview();
        for (View* child : m_Subviews)
            child->m_Superview = nullptr;
    }

    Point origin;
    Size bounds;
    float contentScaleFactor = 1.0f;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;
    bool hidden = false;
    // How the view is turned in its superview (the interface's rotation); the frame is unchanged.
    AffineTransform transform;
    // UIViewAutoresizing bits (18: flexible width and height).
    uint32_t autoresizingMask = 0;
    Layer* GetLayer() { return &m_Layer; }

    View* GetSuperview() const { return m_Superview; }
    void AddSubview(View* child)
    {
        child->RemoveFromSuperview();
        child->m_Superview = this;
        m_Subviews.push_back(child);
    }
    void RemoveFromSuperview()
    {
        if (m_Superview == nullptr)
            return;
        std::vector<View*>& siblings = m_Superview->m_Subviews;
        for (size_t i = 0; i < siblings.size(); ++i)
            if (siblings[i] == this)
            {
                siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        m_Superview = nullptr;
    }
    const std::vector<View*>& GetSubviews() const { return m_Subviews; }

    // Touch delivery, as the system hands them to the view under the finger: the touches that
    // changed and every touch of the event.
    virtual void TouchesBegan(const std::vector<Touch*>&, const std::vector<Touch*>&) {}
    virtual void TouchesMoved(const std::vector<Touch*>&, const std::vector<Touch*>&) {}
    virtual void TouchesEnded(const std::vector<Touch*>&, const std::vector<Touch*>&) {}
    virtual void TouchesCancelled(const std::vector<Touch*>&, const std::vector<Touch*>&) {}
    // Called when the window changed the view's size.
    virtual void LayoutSubviews() {}
    // A subview of the root view that takes touches gets those that begin inside its frame (the
    // topmost such one), instead of the root view.
    virtual bool TakesTouches() const { return false; }

private:
    Layer m_Layer;
    View* m_Superview = nullptr;
    std::vector<View*> m_Subviews;
};

// Touch::type: the platform's direct, indirect and stylus touches, and the window's mouse, which
// reaches the game as a touch of its own kind (its pointer hides nothing under it).
constexpr int32_t kTouchTypeDirect = 0;
constexpr int32_t kTouchTypeIndirect = 1;
constexpr int32_t kTouchTypeStylus = 2;
constexpr int32_t kTouchTypeMouse = 3;

// One finger on the glass, from the event that began it to the one that ended it. Reference
// counted: whoever keeps a touch past the event retains it.
class Touch
{
public:
    void Retain() { ++m_References; }
    void Release()
    {
        if (--m_References == 0)
            delete this;
    }

    TouchPhase phase = TouchPhase::Began;
    int32_t tapCount = 1;
    double timestamp = 0.0;
    int32_t type = kTouchTypeDirect; // set when the touch begins
    float force = 0.0f;
    float maximumPossibleForce = 0.0f;
    float majorRadius = 0.0f;
    float majorRadiusTolerance = 0.0f;
    View* view = nullptr;
    Point location;         // window points
    Point previousLocation; // window points

    Point LocationInView(const View* v) const { return {location.x - v->origin.x, location.y - v->origin.y}; }
    Point PreviousLocationInView(const View* v) const
    {
        return {previousLocation.x - v->origin.x, previousLocation.y - v->origin.y};
    }

private:
    int m_References = 1;
};

// The application delegate's messages, in the order the system sends them.
class ApplicationDelegate
{
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool WillFinishLaunching() { return true; }
    virtual bool DidFinishLaunching() = 0;
    virtual void DidBecomeActive() {}
    virtual void WillResignActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void WillTerminate() {}
    // The script's "pause" events: the game is paused or resumed from outside.
    virtual void SetPausedFromOutside(bool) {}
    // Notifications and URLs handed to the application (by the notification service's stand-in).
    virtual void DidReceiveLocalNotification(const LocalNotification&) {}
    virtual void DidReceiveRemoteNotification(const PlistValue&) {}
    // The same with a completion the application calls once with its fetch result.
    virtual void DidReceiveRemoteNotificationWithFetch(const PlistValue& payload, const std::function<void(int32_t)>& completion)
    {
        DidReceiveRemoteNotification(payload);
        if (completion)
            completion(1);
    }
    virtual void DidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>&) {}
    // The error's description (null when it has none).
    virtual void DidFailToRegisterForRemoteNotificationsWithError(const std::string*) {}
    virtual bool OpenURL(const std::string&, const std::string*, const PlistValue*) { return false; }
};

// Fires its callback on every refresh of the screen that its frame interval selects (the swap
// interval in a window, the virtual refresh when headless). Created by the shell, driven by the
// run loop.
class DisplayLink
{
public:
    explicit DisplayLink(std::function<void()> callback) : m_Callback(std::move(callback)) {}
    bool paused = false;
    int32_t frameInterval = 1;
    void Fire() { m_Callback(); }

private:
    std::function<void()> m_Callback;
};

struct ApplicationOptions
{
    bool headless = false;              // never try a window
    const HostScript* script = nullptr; // scripted input, windowed or headless; none: no events
    uint64_t frameLimit = 0;            // terminate after this many display-link frames (0: none)
    bool readBackFrames = false;        // headless: keep each presented image as pixels (a test that reads them)
    bool unpaced = false;               // windowed: present each frame at once, not at the display's refresh
};

// The backend chosen by StartApplicationHost: "windowed" or "headless" (null before).
const char* GetApplicationHostName();

// Chooses and starts the backend: a window when options allow one, a display is named
// (DISPLAY or WAYLAND_DISPLAY) and SDL's video starts; headless otherwise. False, with a reason,
// when no backend could start (for instance no EGL at all).
bool StartApplicationHost(const ApplicationOptions& options, std::string& error);
// Ends the backend; contexts made through it must be destroyed first.
void StopApplicationHost();

Screen* GetMainScreen();

// The system's screen saver, which blanks the display after a while without input: the window
// switches the window system's (SDL's); the headless display only keeps the flag. Without a
// started backend nothing changes and the query answers true.
void SetScreenSaverEnabled(bool enabled);
bool IsScreenSaverEnabled();

// The window's root view takes the touches: every touch event goes to it.
void SetWindowRootView(View* view);
View* GetWindowRootView();
void ShowWindow();

// The run loop: delegate launch and activation, then passes of events, queued main-queue work and
// display-link ticks until termination is requested. Returns the exit status 0.
int ApplicationMain(ApplicationDelegate& delegate);

// Asks the run loop to end after the current pass (sends WillTerminate first).
void RequestTermination();
bool IsTerminationRequested();
// True from ApplicationMain's start to its return.
bool IsRunLoopRunning();

// SIGINT and SIGTERM are watched while the application frame runs: the run loop turns one into
// termination on its next pass. Watch starts that alone (the frame's start does it too).
void WatchTerminationSignals();
void StopWatchingTerminationSignals();
// True once a watched signal has arrived.
bool IsTerminationSignalPending();
// Ends the process as the pending signal would have without the watch: for a wait that cannot
// get back to the run loop (a blocking load on the main thread).
[[noreturn]] void EndProcessForTerminationSignal();

// Runs the work on a later pass of the main run loop (after the current one returns).
void DispatchToMainQueue(std::function<void()> work);
// Runs every work item queued so far; for tests that drive the loop by hand.
void DrainMainQueue();

// The display link that the run loop fires (at most one, owned by the caller; null removes it).
void SetRunLoopDisplayLink(DisplayLink* link);

// Seconds of the host's event clock (virtual when headless).
double GetEventTime();
// Display-link ticks fired so far.
uint64_t GetFrameCount();

// For tests: feeds one finger event as a backend would (position in window points). The type is
// the touch's from its beginning on (kTouchType...); later events keep it.
void DeliverFingerEvent(int64_t finger, TouchPhase phase, float x, float y, int32_t type = kTouchTypeDirect);
// For tests: the number of fingers currently down.
size_t GetActiveFingerCount();
// Drops every finger, without events.
void ForgetFingers();

} // namespace Mirel::Host
