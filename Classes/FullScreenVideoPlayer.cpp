/*
 * Shows a movie over the whole root view while the engine is paused, with two presenters that
 * follow the same life cycle. A constructor pauses the engine, makes itself the current presenter
 * and queues startMovie for a later main-queue turn. The finish methods, reached from
 * notifications, delegate callbacks, a touch or the destructor, take the views down, stop playback
 * and resume the engine. Since finish can run inside a callback of the objects it removes, several
 * of them are handed to the main queue and destroyed there.
 */
#include "Classes/FullScreenVideoPlayer.h"

#include "Classes/MirelAppController.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

using namespace Mirel::Media;
using Mirel::Host::Notification;
using Mirel::Host::View;
using Mirel::Host::ViewController;

namespace
{
// The app controller's root view wins over the window's, which serves while there is no controller
// or it has no view yet. The result may be null, so callers test it.
View* RootView()
{
    MirelAppController* controller = GetAppController();
    if (controller != nullptr && controller->rootView() != nullptr)
        return controller->rootView();
    return Mirel::Host::GetWindowRootView();
}

// Copies origin and bounds from the root view, or takes the main screen's bounds at the zero
// origin while there is no root view. With neither, the view keeps the frame it had.
void FillRootBounds(View* view)
{
    if (View* root = RootView())
    {
        view->origin = root->origin;
        view->bounds = root->bounds;
    }
    else if (const Mirel::Host::Screen* screen = Mirel::Host::GetMainScreen())
    {
        view->origin = {};
        view->bounds = screen->bounds;
    }
}

// Finds the controller a movie can be presented from. Without an app controller it follows the
// chain of presentations from the window's root: if A presents B and B presents C, the answer is
// C.
ViewController* TopMostController()
{
    if (MirelAppController* controller = GetAppController())
        return controller->topMostController();
    ViewController* top = Mirel::Host::GetWindowRootViewController();
    while (top != nullptr && top->presentedViewController != nullptr)
        top = top->presentedViewController;
    return top;
}

// Pauses the engine for the movie; a presenter resumes it only when it is still paused then.
void PauseForMovie()
{
    HostSetPaused(1);
}

void ResumeAfterMovie()
{
    if (HostIsPaused())
        HostSetPaused(0);
}

// The player view controller of this platform answers the orientations with the application's
// root controller, as the class is made to once it is found.
class MirelPlayerViewController final : public PlayerViewController
{
public:
    int32_t SupportedInterfaceOrientations() const override
    {
        // Looked up on every call, so a root controller that appears later is followed; until then
        // the base class answers.
        if (const ViewController* root = ShellRootViewController())
            return root->SupportedInterfaceOrientations();
        return PlayerViewController::SupportedInterfaceOrientations();
    }
};

// Both flags change only in InitClass, so IsSupported answers false until that has run.
bool g_AVKitClassInited = false;
bool g_AVKitSupported = false;
} // namespace

VideoSize ShellMovieScreenSize()
{
    const Mirel::Host::Screen* screen = Mirel::Host::GetMainScreen();
    if (screen == nullptr)
        return {};
    return {screen->bounds.width, screen->bounds.height};
}

// Takes the root's frame at once rather than waiting for a layout message. The registration made
// here must be undone in the destructor, or the listener list would keep a pointer to a dead view.
CancelOnTouchView::CancelOnTouchView(std::function<void()> block) : onTouch(std::move(block))
{
    FillRootBounds(this);
    RegisterViewControllerListener(this);
}

CancelOnTouchView::~CancelOnTouchView()
{
    UnregisterViewControllerListener(this);
}

// Gives the subviews the same origin and bounds as this view, so a movie view placed inside it
// follows every new layout of the root view.
void CancelOnTouchView::onMirelUpdateViewLayout()
{
    FillRootBounds(this);
    for (View* child : GetSubviews())
    {
        child->origin = origin;
        child->bounds = bounds;
    }
}

// Calls a local copy of the function: if the call destroys this view, onTouch goes with it, while
// the copy lives until the call returns. An empty function is skipped.
void CancelOnTouchView::TouchesEnded(const std::vector<Mirel::Host::Touch*>&, const std::vector<Mirel::Host::Touch*>&)
{
    // The block may destroy this view (the movie ends).
    if (std::function<void()> block = onTouch)
        block();
}

// ---- MPVideoPlayback ----

MPVideoPlayback* MPVideoPlayback::currentMoviePlayback = nullptr;

// The queued start holds only a weak reference to m_Alive, which expires with the presenter. It is
// tested before m_Finished, because reading that member of a destroyed object would be invalid;
// m_Finished covers a presenter that was finished before the queue turned.
MPVideoPlayback::MPVideoPlayback(const std::string& url, uint32_t color, int64_t controls, int64_t scaling, bool cancel)
    : bgColor(color), controlMode(controls), scalingMode(scaling), cancelOnTouch(cancel)
{
    PauseForMovie();
    RegisterViewControllerListener(this);
    currentMoviePlayback = this;
    std::weak_ptr<bool> alive = m_Alive;
    Mirel::Host::DispatchToMainQueue([this, alive, url] {
        if (!alive.expired() && !m_Finished)
            startMovie(url);
    });
}

// A movie that has already ended passes through finish without effect, so destruction is also the
// way to cut a running movie short.
MPVideoPlayback::~MPVideoPlayback()
{
    finish();
    UnregisterViewControllerListener(this);
}

void MPVideoPlayback::startMovie(const std::string& url)
{
    moviePlayer = MoviePlayerController::Create(url, VideoPlayer::MediaClockForPlayers());
    if (moviePlayer == nullptr)
        return;
    MoviePlayerController* movie = moviePlayer.get();
    movie->backgroundColor = bgColor;
    movie->PrepareToPlay();
    movie->controlStyle = controlMode;
    movie->scalingMode = scalingMode;

    // Other movie players can post notifications of the same names, so the handlers that use this
    // test act only when the sender is this player.
    auto fromMovie = [movie](const Notification& n) { return n.object == movie; };
    Mirel::Host::AddNotificationObserver(this, kMoviePlayerPlaybackDidFinishNotification, [this, fromMovie](const Notification& n) {
        if (fromMovie(n))
            finish();
    });
    Mirel::Host::AddNotificationObserver(this, kMoviePlayerDidExitFullscreenNotification, [this, fromMovie](const Notification& n) {
        if (fromMovie(n))
            finish();
    });
    // A source whose type is still unknown when this notification comes ends the movie, as does
    // one that reports no media types in the next handler.
    Mirel::Host::AddNotificationObserver(this, kMovieSourceTypeAvailableNotification, [this, fromMovie](const Notification& n) {
        if (fromMovie(n) && moviePlayer->GetMovieSourceType() == MoviePlayerController::kSourceTypeUnknown)
            finish();
    });
    Mirel::Host::AddNotificationObserver(this, kMovieMediaTypesAvailableNotification, [this, fromMovie](const Notification& n) {
        if (fromMovie(n) && moviePlayer->GetMovieMediaTypes() == 0)
            finish();
    });
    Mirel::Host::AddNotificationObserver(this, kMovieNaturalSizeAvailableNotification, [this, fromMovie](const Notification& n) {
        if (!fromMovie(n))
            return;
        const Mirel::Host::Size size = moviePlayer->GetNaturalSize();
        // Aspect fit (1) of a movie with the screen's shape shows it whole anyway; fill (2) avoids
        // the hairline borders of rounding.
        if (VideoPlayer::CheckScalingModeAspectFill({size.width, size.height}, ShellMovieScreenSize()) &&
            moviePlayer->scalingMode == 1)
            moviePlayer->scalingMode = 2;
    });
    // Not filtered by sender, as it concerns the audio session and not one movie: playback is
    // asked to go on after the route has changed.
    Mirel::Host::AddNotificationObserver(this, kAudioSessionRouteChangeNotification, [this](const Notification&) {
        if (moviePlayer != nullptr)
            moviePlayer->Play();
    });

    // The cancel view does not exist yet, so this sizes the movie's view alone; the cancel view
    // takes its own frame when it is constructed.
    layoutMovieView();
    View* shown = movie->GetView();
    if (cancelOnTouch)
    {
        // The block goes through the static pointer instead of capturing this. A touch after
        // finish has cleared the pointer finds null and does nothing.
        cancelOnTouchView = std::make_unique<CancelOnTouchView>([] {
            if (currentMoviePlayback != nullptr)
                currentMoviePlayback->finish();
        });
        // The movie's view becomes a child of the cancel view, so adding the one outer view to the
        // root shows both.
        cancelOnTouchView->AddSubview(shown);
        shown = cancelOnTouchView.get();
    }
    if (View* root = RootView())
        root->AddSubview(shown);
    movie->Play();
}

// Layout messages can arrive from construction on, before startMovie has made a player, and after
// finish has given it up; hence both null tests.
void MPVideoPlayback::layoutMovieView()
{
    if (moviePlayer != nullptr)
        FillRootBounds(moviePlayer->GetView());
    if (cancelOnTouchView != nullptr)
        cancelOnTouchView->onMirelUpdateViewLayout();
}

void MPVideoPlayback::viewDidLayoutSubviews(const Notification&)
{
    layoutMovieView();
}

void MPVideoPlayback::finish()
{
    // Notifications and the cancel view may both end the movie; only the first does.
    if (m_Finished)
        return;
    // Set before the teardown, so that a callback raised by the steps below returns at once. The
    // observers go next, before the player their handlers use.
    m_Finished = true;
    Mirel::Host::RemoveNotificationObserver(this);
    // The view is reached through the player, so it must leave its parent before the player is
    // reset.
    if (moviePlayer != nullptr)
        moviePlayer->GetView()->RemoveFromSuperview();
    if (cancelOnTouchView != nullptr)
        cancelOnTouchView->RemoveFromSuperview();
    // The cancel view's block runs this: the view goes once the main queue turns.
    if (cancelOnTouchView != nullptr)
        Mirel::Host::DispatchToMainQueue([view = std::shared_ptr<CancelOnTouchView>(std::move(cancelOnTouchView))] {});
    if (moviePlayer != nullptr)
        moviePlayer->Stop();
    moviePlayer.reset();
    // A newer presenter may have taken the static pointer since; it is cleared only while it still
    // names this one.
    if (currentMoviePlayback == this)
        currentMoviePlayback = nullptr;
    ResumeAfterMovie();
}

// ---- AVKitVideoPlayback ----

AVKitVideoPlayback* AVKitVideoPlayback::currentMoviePlayback = nullptr;

void AVKitVideoPlayback::InitClass()
{
    if (g_AVKitClassInited)
        return;
    g_AVKitClassInited = true;
    // The player view controller is part of this platform's media layer: always found.
    g_AVKitSupported = true;
}

bool AVKitVideoPlayback::IsSupported()
{
    return g_AVKitSupported;
}

// Pauses and queues the start as the other presenter does, with the same m_Alive guard. It
// registers for no layout messages itself: the cancel view listens on its own.
AVKitVideoPlayback::AVKitVideoPlayback(const std::string& url, uint32_t color, bool controls, const std::string& gravity,
                                       bool cancel)
    : bgColor(color), videoGravity(gravity), showControls(controls), cancelOnTouch(cancel)
{
    PauseForMovie();
    currentMoviePlayback = this;
    std::weak_ptr<bool> alive = m_Alive;
    Mirel::Host::DispatchToMainQueue([this, alive, url] {
        if (!alive.expired() && !m_Finished)
            startMovie(url);
    });
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    finish();
}

// Prepares the controller and starts loading, but presents nothing yet; onPlayerReady does that
// once the video can play.
void AVKitVideoPlayback::startMovie(const std::string& url)
{
    videoViewController = std::make_unique<MirelPlayerViewController>();
    videoViewController->showsPlaybackControls = showControls;
    videoViewController->backgroundColor = bgColor;
    videoViewController->videoGravity = videoGravity;
    // A dismissal that did not come from finish, such as one by the user, ends the movie as well.
    videoViewController->onDismissed = [this] { finish(); };
    if (cancelOnTouch)
    {
        cancelOnTouchView = std::make_unique<CancelOnTouchView>([] {
            if (currentMoviePlayback != nullptr)
                currentMoviePlayback->finish();
        });
        // Over the controller's view, in the window's root view: touches reach only the root
        // view's subviews.
        if (View* root = RootView())
            root->AddSubview(cancelOnTouchView.get());
    }
    videoPlayer = std::make_unique<VideoPlayer>();
    // Set before loadVideo, so that no callback raised by the loading is missed.
    videoPlayer->delegate = this;
    videoPlayer->loadVideo(url);
}

// Hands the loaded player to the controller, starts it and presents the controller. Nothing
// happens once finish has run, since the controller has been given up by then.
void AVKitVideoPlayback::onPlayerReady()
{
    if (m_Finished || videoViewController == nullptr)
        return;
    videoViewController->player = videoPlayer->player();
    // Only plain aspect fit is switched to fill; any other gravity the caller chose is left alone.
    if (VideoPlayer::CheckScalingModeAspectFill(videoPlayer->videoSize(), ShellMovieScreenSize()) &&
        videoViewController->videoGravity == kVideoGravityResizeAspect)
        videoViewController->videoGravity = kVideoGravityResizeAspectFill;
    videoPlayer->playVideoPlayer();
    ViewController* top = TopMostController();
    // A second ready callback must not present the controller twice, so one that is already on top
    // or on its way there is skipped.
    if (top != videoViewController.get() && !videoViewController->IsBeingPresented())
        videoViewController->PresentFrom(top);
}

void AVKitVideoPlayback::finish()
{
    if (m_Finished)
        return;
    m_Finished = true;
    if (videoViewController != nullptr)
    {
        // Cleared before Dismiss, so the presenter's own dismissal does not call back, and the
        // controller, which may outlive the presenter by a turn, keeps no pointer to it.
        videoViewController->onDismissed = nullptr;
        videoViewController->Dismiss();
    }
    if (cancelOnTouchView != nullptr)
    {
        cancelOnTouchView->RemoveFromSuperview();
        Mirel::Host::DispatchToMainQueue([view = std::shared_ptr<CancelOnTouchView>(std::move(cancelOnTouchView))] {});
    }
    if (videoPlayer != nullptr)
    {
        videoPlayer->unloadPlayer();
        // The player lives on until the queue turns, perhaps longer than this presenter, so its
        // delegate pointer is cut here.
        videoPlayer->delegate = nullptr;
        // finish may run inside the player's own callback: the player goes on the next turn.
        Mirel::Host::DispatchToMainQueue([player = std::shared_ptr<VideoPlayer>(std::move(videoPlayer))] {});
    }
    // finish may have been called from the controller's dismissal callback, so the controller too
    // is destroyed on a later turn.
    if (videoViewController != nullptr)
        Mirel::Host::DispatchToMainQueue(
            [controller = std::shared_ptr<PlayerViewController>(std::move(videoViewController))] {});
    if (currentMoviePlayback == this)
        currentMoviePlayback = nullptr;
    ResumeAfterMovie();
}
