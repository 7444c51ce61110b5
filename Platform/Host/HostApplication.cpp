/*
 * Holds the running application's state in one global and drives its loop: each pass polls the
 * backend, dispatches the events, runs queued work and fires the display link.
 * StartApplicationHost must come before ApplicationMain, whose loop does not run without a
 * backend, and StopApplicationHost drops what was set up. Lifecycle changes reach the delegate
 * first and then go out as notifications, while finger events become touches sent to views.
 * Termination is a flag tested between the steps of a pass. The state has no lock, so calls belong
 * on the loop's thread.
 */
#include "Platform/Host/HostApplication.h"

#include "Platform/Host/Views/HostAdverts.h"
#include "Platform/Host/HostBackend.h"
#include "Platform/Host/HostWheelPinch.h"
#include "Platform/Host/Views/HostControls.h"
#include "Platform/Host/Views/HostViewControllers.h"
#include "Platform/Host/TimeSinceStartup.h"

#include <csignal>
#include <cstdlib>
#include <deque>
#include <map>

namespace Mirel::Host
{
namespace
{

// The root view, display link and delegate are borrowed, while the touches in fingers are held
// until they end or are forgotten. A tick is one pass of the loop, a frame one firing of the
// display link, and presents counts the calls of NotePresent.
struct ApplicationState
{
    std::unique_ptr<Detail::Backend> backend;
    ApplicationOptions options;
    Screen screen;
    View* rootView = nullptr;
    DisplayLink* displayLink = nullptr;
    std::deque<std::function<void()>> mainQueue;
    std::map<int64_t, Touch*> fingers;
    // The mouse wheel's pinch fingers.
    Detail::WheelPinch wheel;
    ApplicationDelegate* delegate = nullptr;
    uint64_t tick = 0;
    uint64_t frames = 0;
    uint64_t presents = 0;
    bool active = false;
    bool terminate = false;
};

ApplicationState g_App;

// SIGINT and SIGTERM end the run the way the system's termination does.
volatile std::sig_atomic_t g_TerminationSignal = 0;

// Only stores the number, as little else is allowed inside a signal handler; the loop looks at it
// on each pass.
void OnTerminationSignal(int signal)
{
    g_TerminationSignal = signal;
}

// The touches come in the order of their finger numbers, as the map keeps them.
std::vector<Touch*> AllTouches()
{
    std::vector<Touch*> all;
    all.reserve(g_App.fingers.size());
    for (const auto& [finger, touch] : g_App.fingers)
        all.push_back(touch);
    return all;
}

// The lifecycle's notifications follow the delegate's messages, with the application as object.
void PostLifecycle(const char* name)
{
    PostNotification(name, &g_App);
}

// Sends its messages only on a change, so that losing focus and then entering the background does
// not resign twice. Without a delegate just the flag changes.
void Resign()
{
    if (g_App.active && g_App.delegate != nullptr)
    {
        g_App.delegate->WillResignActive();
        PostLifecycle(kApplicationWillResignActiveNotification);
    }
    g_App.active = false;
}

void Activate()
{
    if (!g_App.active && g_App.delegate != nullptr)
    {
        g_App.delegate->DidBecomeActive();
        PostLifecycle(kApplicationDidBecomeActiveNotification);
    }
    g_App.active = true;
}

void Dispatch(const Detail::BackendEvent& event)
{
    using Kind = Detail::BackendEvent::Kind;
    switch (event.kind)
    {
    case Kind::Finger: DeliverFingerEvent(event.finger, event.phase, event.x, event.y, event.touchType); break;
    case Kind::Focus:
        if (event.on)
            Activate();
        else
            Resign();
        break;
    case Kind::Pause:
        if (g_App.delegate != nullptr)
            g_App.delegate->SetPausedFromOutside(event.on);
        break;
    // Entering the background includes resigning, which must be told first; coming back runs in
    // the mirrored order.
    case Kind::Background:
        Resign();
        if (g_App.delegate != nullptr)
        {
            g_App.delegate->DidEnterBackground();
            PostLifecycle(kApplicationDidEnterBackgroundNotification);
        }
        break;
    case Kind::Foreground:
        if (g_App.delegate != nullptr)
        {
            g_App.delegate->WillEnterForeground();
            PostLifecycle(kApplicationWillEnterForegroundNotification);
        }
        Activate();
        break;
    case Kind::MemoryWarning:
        if (g_App.delegate != nullptr)
        {
            g_App.delegate->DidReceiveMemoryWarning();
            PostLifecycle(kApplicationDidReceiveMemoryWarningNotification);
        }
        break;
    case Kind::Quit: RequestTermination(); break;
    case Kind::Resize:
        // Across portrait and landscape the interface turns with the window, when its root
        // controller allows; otherwise the views only take the new size.
        if (RotateInterfaceForWindowSize({event.x, event.y}))
            break;
        // The sizes must be in place before the layout, which works from them.
        g_App.screen.bounds = {event.x, event.y};
        if (g_App.rootView != nullptr)
        {
            g_App.rootView->bounds = g_App.screen.bounds;
            g_App.rootView->LayoutSubviews();
        }
        break;
    case Kind::Rotate: RotateDevice(event.orientation); break;
    // Turned into the pinch's fingers before the pass's events are dispatched.
    case Kind::Wheel: break;
    case Kind::Service:
        if (event.service != nullptr)
            Detail::DeliverServiceEvent(*event.service, GetEventTime());
        break;
    }
}

} // namespace

namespace Detail
{
Backend* GetBackend()
{
    return g_App.backend.get();
}

void NotePresent()
{
    ++g_App.presents;
}
} // namespace Detail

const char* GetApplicationHostName()
{
    return g_App.backend != nullptr ? g_App.backend->Name() : nullptr;
}

// Copies the options, but the script in them remains the caller's and must live until the host is
// stopped. On failure no backend is left, so a new start may be tried.
bool StartApplicationHost(const ApplicationOptions& options, std::string& error)
{
    if (g_App.backend != nullptr)
    {
        error = "host already started";
        return false;
    }
    g_App.options = options;
    std::string windowError;
    if (!options.headless)
        g_App.backend = Detail::CreateWindowedBackend(options.script, options.unpaced, windowError);
    // Also the fallback when no window could be made; the window's error is then dropped if this
    // backend works. It keeps real time only with neither a script nor a frame limit, otherwise
    // its ticks run as fast as they can.
    if (g_App.backend == nullptr)
        g_App.backend = Detail::CreateHeadlessBackend(options.script, options.script == nullptr && options.frameLimit == 0,
                                                      options.readBackFrames, error);
    if (g_App.backend == nullptr)
    {
        // Both reasons are given, the window's first.
        if (!windowError.empty())
            error = windowError + "; " + error;
        return false;
    }
    g_App.backend->InitScreen(g_App.screen);
    // The state is global and outlives a stop, so a second start has to begin its counts and flags
    // anew.
    g_App.tick = g_App.frames = g_App.presents = 0;
    g_App.terminate = false;
    g_App.active = false;
    ResetViewControllerLayer();
    WatchTerminationSignals();
    return true;
}

// Queued work is discarded without being run, and fingers still down are released without a
// message to their views.
void StopApplicationHost()
{
    StopWatchingTerminationSignals();
    ForgetFingers();
    g_App.mainQueue.clear();
    g_App.rootView = nullptr;
    g_App.displayLink = nullptr;
    g_App.delegate = nullptr;
    g_App.backend.reset();
    ResetViewControllerLayer();
}

Screen* GetMainScreen()
{
    return &g_App.screen;
}

void SetScreenSaverEnabled(bool enabled)
{
    if (g_App.backend != nullptr)
        g_App.backend->SetScreenSaverEnabled(enabled);
}

bool IsScreenSaverEnabled()
{
    // Without a backend nothing holds the screen saver off, so the answer is true.
    return g_App.backend == nullptr || g_App.backend->IsScreenSaverEnabled();
}

void SetWindowRootView(View* view)
{
    g_App.rootView = view;
}

View* GetWindowRootView()
{
    return g_App.rootView;
}

void ShowWindow()
{
    if (g_App.backend != nullptr)
        g_App.backend->Show();
}

// Runs launch, loop and termination, and returns once the delegate has been told of the end. The
// delegate must outlive the call.
int ApplicationMain(ApplicationDelegate& delegate)
{
    // An unpaced virtual display runs a second of ticks in a few milliseconds of the host clock;
    // the platform clock, and the engine's time with it, follows the ticks instead, so that what a
    // script does at a tick happens at that tick's time in the game too.
    const bool virtualClock = g_App.backend != nullptr && g_App.backend->RefreshesAtOnce();
    if (virtualClock)
        BeginFollowingVirtualClock();
    g_App.delegate = &delegate;
    delegate.WillFinishLaunching();
    delegate.DidFinishLaunching();
    PostLifecycle(kApplicationDidFinishLaunchingNotification);
    // The delegate may ask for termination while launching; it is then not activated and the loop
    // is skipped, but WillTerminate still follows.
    if (!g_App.terminate)
        Activate();

    std::vector<Detail::BackendEvent> events;
    while (!g_App.terminate && g_App.backend != nullptr)
    {
        events.clear();
        g_App.backend->PollEvents(g_App.tick, events);
        // All wheel turns of the pass go in before the single Tick, which runs on every pass, even
        // without a turn. Dispatch passes over the Wheel events themselves.
        for (size_t i = 0, polled = events.size(); i < polled; ++i)
            if (events[i].kind == Detail::BackendEvent::Wheel)
                g_App.wheel.Turn(events[i].x, events[i].y, events[i].steps);
        g_App.wheel.Tick(events);
        // Placed behind the polled events, so that those are dispatched first.
        if (g_TerminationSignal != 0)
            events.push_back(Detail::BackendEvent{});
        for (const Detail::BackendEvent& event : events)
        {
            Dispatch(event);
            if (g_App.terminate)
                break;
        }
        if (g_App.terminate)
            break;

        DrainMainQueue();
        if (g_App.terminate)
            break;
        // The system keyboard's notifications of the last frame.
        DeliverKeyboardNotifications();
        if (g_App.terminate)
            break;
        // The advert provider's answers, also while the engine is paused for an advert.
        AdvanceAdverts();
        if (g_App.terminate)
            break;

        // Compared with the count after the link has fired, this tells EndTick whether the tick
        // presented anything.
        const uint64_t presentsBefore = g_App.presents;
        // Read anew on each pass, since the events and work before it may have set or removed the
        // link.
        DisplayLink* link = g_App.displayLink;
        const int32_t interval = link != nullptr ? link->frameInterval : 1;
        if (link != nullptr && !link->paused && g_App.backend->ShouldFireDisplayLink(g_App.tick, interval))
        {
            // Set before the link fires, so that it already holds for the frame about to be
            // presented.
            g_App.backend->SetSwapInterval(interval);
            link->Fire();
            ++g_App.frames;
            // The limit counts firings and not ticks: on the headless backend, with an interval of
            // 2 and a limit of 10, an unpaused link fires on ticks 0 to 18 and the run takes 19
            // ticks. The last tick is still ended properly.
            if (g_App.options.frameLimit != 0 && g_App.frames >= g_App.options.frameLimit)
                RequestTermination();
        }
        g_App.backend->EndTick(g_App.tick, interval, g_App.presents != presentsBefore);
        // Moves the clock by the length of the tick just ended, 1/60 of a second on the headless
        // backend.
        if (virtualClock)
            AdvanceVirtualClock(g_App.backend->Now(g_App.tick + 1) - g_App.backend->Now(g_App.tick));
        ++g_App.tick;
    }

    delegate.WillTerminate();
    PostLifecycle(kApplicationWillTerminateNotification);
    // Cleared only after the last notification, so that its receivers still find the run loop
    // running.
    g_App.delegate = nullptr;
    if (virtualClock)
        StopFollowingVirtualClock();
    return 0;
}

// Returns at once; the loop ends at its next test of the flag, skipping the remaining steps of the
// pass if it is set before the display link's turn.
void RequestTermination()
{
    g_App.terminate = true;
}

bool IsTerminationRequested()
{
    return g_App.terminate;
}

bool IsRunLoopRunning()
{
    return g_App.delegate != nullptr;
}

void WatchTerminationSignals()
{
    // Forgets a signal from an earlier run, which would otherwise end the new one on its first
    // pass.
    g_TerminationSignal = 0;
    std::signal(SIGINT, OnTerminationSignal);
    std::signal(SIGTERM, OnTerminationSignal);
}

void StopWatchingTerminationSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

bool IsTerminationSignalPending()
{
    return g_TerminationSignal != 0;
}

// Raises the signal again under its default action, so that the parent process sees a death by
// signal and not an ordinary exit. SIGTERM stands in when none is pending.
void EndProcessForTerminationSignal()
{
    const int signal = g_TerminationSignal != 0 ? int(g_TerminationSignal) : SIGTERM;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Not reached: the default action of both signals ends the process.
    std::_Exit(128 + signal);
}

void DispatchToMainQueue(std::function<void()> work)
{
    g_App.mainQueue.push_back(std::move(work));
}

void DrainMainQueue()
{
    // Work queued while draining waits for the next pass, as on the phone's main queue.
    std::deque<std::function<void()>> pending;
    // Everything taken here runs, even when one piece of work asks for termination.
    pending.swap(g_App.mainQueue);
    for (auto& work : pending)
        work();
}

void SetRunLoopDisplayLink(DisplayLink* link)
{
    g_App.displayLink = link;
}

double GetEventTime()
{
    return g_App.backend != nullptr ? g_App.backend->Now(g_App.tick) : 0.0;
}

uint64_t GetFrameCount()
{
    return g_App.frames;
}

namespace
{
// The root view's topmost subview that takes touches and holds the point, else the root view.
View* TouchTarget(float x, float y)
{
    View* root = g_App.rootView;
    if (root == nullptr)
        return nullptr;
    const std::vector<View*>& subviews = root->GetSubviews();
    // Walked from the back, because later subviews lie on top of earlier ones.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
    {
        const View* v = *it;
        // The left and top edges belong to the view, the right and bottom ones do not: at x 10
        // with a width of 20 it takes 10 up to just below 30, so neighbours never share a point.
        if (v->TakesTouches() && !v->hidden && x >= v->origin.x && y >= v->origin.y &&
            x < v->origin.x + v->bounds.width && y < v->origin.y + v->bounds.height)
            return *it;
    }
    return root;
}

// The view a touch began on while it is still a subview of the root view (a view that went away
// has left it), else the root view. Compared by address only: the view may be gone.
View* TouchOwner(const Touch* touch)
{
    View* root = g_App.rootView;
    if (root == nullptr || touch->view == root)
        return root;
    for (View* v : root->GetSubviews())
        if (v == touch->view)
            return v;
    return root;
}
} // namespace

// The view is chosen when the finger begins, and later phases go to that view even when the finger
// has moved off it. Other phases of an unknown finger are ignored.
void DeliverFingerEvent(int64_t finger, TouchPhase phase, float x, float y, int32_t type)
{
    auto it = g_App.fingers.find(finger);
    const double now = GetEventTime();
    View* view = phase == TouchPhase::Began ? TouchTarget(x, y) : nullptr;
    if (phase == TouchPhase::Began)
    {
        // A finger that begins again without having ended: the system lost the old one.
        if (it != g_App.fingers.end())
            DeliverFingerEvent(finger, TouchPhase::Cancelled, it->second->location.x, it->second->location.y);
        Touch* touch = new Touch;
        touch->phase = TouchPhase::Began;
        touch->type = type;
        touch->timestamp = now;
        touch->view = view;
        touch->location = touch->previousLocation = {x, y};
        // The iterator found above must not be used here, as cancelling an old touch erased its
        // entry. That erasure is also needed because emplace does not replace an existing one.
        g_App.fingers.emplace(finger, touch);
        if (view != nullptr)
            view->TouchesBegan({touch}, AllTouches());
        return;
    }
    if (it == g_App.fingers.end())
        return;
    Touch* touch = it->second;
    touch->phase = phase;
    touch->timestamp = now;
    // Must be saved before the new location overwrites it.
    touch->previousLocation = touch->location;
    touch->location = {x, y};
    // Gathered before the finger is removed, so a touch that ends is still among them.
    const std::vector<Touch*> all = AllTouches();
    view = TouchOwner(touch);
    if (view != nullptr)
    {
        if (phase == TouchPhase::Ended)
            view->TouchesEnded({touch}, all);
        else if (phase == TouchPhase::Cancelled)
            view->TouchesCancelled({touch}, all);
        else
            view->TouchesMoved({touch}, all);
    }
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled)
    {
        // Given up only after the view's message, which is passed the touch itself.
        g_App.fingers.erase(it);
        touch->Release();
    }
}

size_t GetActiveFingerCount()
{
    return g_App.fingers.size();
}

// Views are not told. A later move or end of these fingers finds no entry and is ignored.
void ForgetFingers()
{
    for (auto& [finger, touch] : g_App.fingers)
        touch->Release();
    g_App.fingers.clear();
}

} // namespace Mirel::Host
