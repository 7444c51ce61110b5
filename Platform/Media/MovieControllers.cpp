/*
 * Takes a movie from a URL to playback, and presents a player's view controller over another one.
 * PrepareToPlay loads the asset's values and hops to the main queue, where Loaded announces what
 * it finds in stages and finally builds the item and player. Until then Play and Pause only record
 * the wish to play. The view controller and its presenter hold raw pointers to each other, which
 * Dismiss or the destructor unlinks.
 */
#include "Platform/Media/MovieControllers.h"

namespace Mirel::Media
{
const char* const kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const kMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
const char* const kMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
const char* const kMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";
const char* const kVideoGravityResize = "AVLayerVideoGravityResize";
const char* const kVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const kVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

std::unique_ptr<MoviePlayerController> MoviePlayerController::Create(const std::string& url, MediaClock& clock)
{
    std::shared_ptr<Asset> asset = Asset::CreateWithUrl(url);
    if (asset == nullptr)
        return nullptr;
    return std::unique_ptr<MoviePlayerController>(new MoviePlayerController(std::move(asset), clock));
}

MoviePlayerController::MoviePlayerController(std::shared_ptr<Asset> asset, MediaClock& clock)
    : m_Asset(std::move(asset)), m_Clock(clock)
{
}

MoviePlayerController::~MoviePlayerController()
{
    // The item is shared and can outlive the controller, while its end observer captures a raw
    // this.
    if (m_Item != nullptr)
        m_Item->RemoveObservers(this);
}

void MoviePlayerController::PrepareToPlay()
{
    // The flag is never cleared, so each controller loads its asset at most once, whatever the
    // outcome.
    if (m_Preparing)
        return;
    m_Preparing = true;
    // The weak pointer expires with the controller. It is tested inside the main-queue block, the
    // thread the controller is destroyed on, so it can't go between the test and Loaded.
    std::weak_ptr<bool> alive = m_Alive;
    m_Asset->LoadValuesAsynchronously({"tracks", "playable"}, [this, alive] {
        Host::DispatchToMainQueue([this, alive] {
            if (!alive.expired())
                Loaded();
        });
    });
}

void MoviePlayerController::Loaded()
{
    // An observer may destroy the controller at any notification.
    std::weak_ptr<bool> alive = m_Alive;
    // The source type stays unknown here, and the finish notification ends the wait for a movie
    // that never gets a player.
    if (m_Asset->StatusOfValue("tracks") != KeyValueStatus::Loaded)
    {
        Host::PostNotification(kMovieSourceTypeAvailableNotification, this);
        if (!alive.expired())
            Host::PostNotification(kMoviePlayerPlaybackDidFinishNotification, this);
        return;
    }
    m_SourceType = m_Asset->IsFileUrl() ? kSourceTypeFile : kSourceTypeStreaming;
    Host::PostNotification(kMovieSourceTypeAvailableNotification, this);
    if (alive.expired())
        return;
    const std::vector<AssetTrack> tracks = m_Asset->TracksWithMediaType(kMediaTypeVideo);
    // A zero mask returns below, so tracks[0] is read only when a video track exists.
    m_MediaTypes = m_Asset->IsPlayable() && !tracks.empty() ? uint32_t{kMediaTypeMaskVideo} : 0u;
    Host::PostNotification(kMovieMediaTypesAvailableNotification, this);
    if (alive.expired() || m_MediaTypes == 0)
        return;
    m_NaturalSize = {static_cast<float>(tracks[0].naturalWidth), static_cast<float>(tracks[0].naturalHeight)};
    Host::PostNotification(kMovieNaturalSizeAvailableNotification, this);
    if (alive.expired())
        return;
    m_Item = std::make_shared<PlayerItem>(m_Asset);
    m_Item->AddDidPlayToEndObserver(this, [this] { Host::PostNotification(kMoviePlayerPlaybackDidFinishNotification, this); });
    m_Player = std::make_unique<Player>(m_Item, m_Clock);
    // Honours a Play made while the asset was still loading, unless a later Pause withdrew it.
    if (m_PlayWhenReady)
        m_Player->Play();
}

void MoviePlayerController::Play()
{
    // Recorded even when no player exists yet, since Loaded reads it once the player is built.
    m_PlayWhenReady = true;
    if (!m_Preparing)
        PrepareToPlay();
    if (m_Player != nullptr)
        m_Player->Play();
}

void MoviePlayerController::Pause()
{
    m_PlayWhenReady = false;
    if (m_Player != nullptr)
        m_Player->Pause();
}

void MoviePlayerController::Stop()
{
    // Pausing also clears the pending wish to play, so a Stop during loading keeps the movie from
    // starting by itself; the load still runs on.
    Pause();
    if (m_Player != nullptr)
        m_Player->Seek(MakeMediaTime(0, 1));
}

PlayerViewController::PlayerViewController()
{
    view = &m_View;
    wantsFullScreenLayout = true;
}

PlayerViewController::~PlayerViewController()
{
    // The presenter may have moved on to another controller, whose link must stay.
    if (m_Presenter != nullptr && m_Presenter->presentedViewController == this)
        m_Presenter->presentedViewController = nullptr;
}

void PlayerViewController::PresentFrom(Host::ViewController* presenter)
{
    // A controller already presented ignores a second call until Dismiss clears its presenter.
    if (presenter == nullptr || m_Presenter != nullptr)
        return;
    if (const Host::Screen* screen = Host::GetMainScreen())
        m_View.bounds = screen->bounds;
    m_Presenter = presenter;
    presenter->presentedViewController = this;
    ViewWillAppear(false);
    ViewDidAppear(false);
}

void PlayerViewController::Dismiss()
{
    if (m_Presenter == nullptr)
        return;
    ViewWillDisappear(false);
    if (m_Presenter->presentedViewController == this)
        m_Presenter->presentedViewController = nullptr;
    // Cleared before the callbacks below, so they see the controller as no longer presented and
    // may present it again.
    m_Presenter = nullptr;
    ViewDidDisappear(false);
    if (onDismissed)
    {
        // The delegate may destroy this controller.
        std::function<void()> dismissed = onDismissed;
        // Runs last because no member may be touched after it; the local copy keeps the callable
        // alive if the controller goes.
        dismissed();
    }
}
} // namespace Mirel::Media
