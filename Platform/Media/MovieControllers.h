#pragma once

#include "Platform/Host/HostApplication.h"
#include "Platform/Host/Views/HostViewControllers.h"
#include "Platform/Media/MediaPlayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The full-screen movie player, its notifications and the player view controller.

namespace Mirel::Media
{
// The movie player's notifications, posted on the default centre with the controller as object.
extern const char* const kMoviePlayerPlaybackDidFinishNotification;
extern const char* const kMoviePlayerDidExitFullscreenNotification;
extern const char* const kMovieSourceTypeAvailableNotification;
extern const char* const kMovieMediaTypesAvailableNotification;
extern const char* const kMovieNaturalSizeAvailableNotification;

// The older full-screen movie player: a full-window view that the shell shows over the game, and a
// player for the URL. PrepareToPlay loads the movie; on the main queue it then tells its source
// type (0 unknown, 1 file, 2 streaming), its media types (bit 0 video) and its natural size, and
// plays when asked to. The end of the movie, or a movie that cannot load, posts "playback did
// finish". Main thread; the controller may go at any time, its pending answers go with it.
class MoviePlayerController
{
public:
    enum : int64_t
    {
        kSourceTypeUnknown = 0,
        kSourceTypeFile = 1,
        kSourceTypeStreaming = 2,
    };
    enum : uint32_t
    {
        kMediaTypeMaskVideo = 1u << 0,
    };

    // Null when the URL cannot be a movie's.
    static std::unique_ptr<MoviePlayerController> Create(const std::string& url, MediaClock& clock = GetSystemMediaClock());
    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    Host::View* GetView() { return &m_View; }
    uint32_t backgroundColor = 0x000000FFu; // RGBA
    int64_t controlStyle = 0;
    int64_t scalingMode = 1;

    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const { return m_Player != nullptr && m_Player->GetRate() != 0.0f; }

    int64_t GetMovieSourceType() const { return m_SourceType; }
    uint32_t GetMovieMediaTypes() const { return m_MediaTypes; }
    Host::Size GetNaturalSize() const { return m_NaturalSize; }
    Player* GetPlayer() const { return m_Player.get(); }

private:
    MoviePlayerController(std::shared_ptr<Asset> asset, MediaClock& clock);
    void Loaded();

    std::shared_ptr<Asset> m_Asset;
    MediaClock& m_Clock;
    Host::View m_View;
    std::shared_ptr<PlayerItem> m_Item;
    std::unique_ptr<Player> m_Player;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    int64_t m_SourceType = kSourceTypeUnknown;
    uint32_t m_MediaTypes = 0;
    Host::Size m_NaturalSize;
    bool m_Preparing = false;
    bool m_PlayWhenReady = false;
};

// The player view controller: a full-window controller showing a player's picture, presented from
// another controller. Its dismissal (by the user, or Dismiss) tells the transitioning delegate.
// Main thread.
class PlayerViewController : public Host::ViewController
{
public:
    PlayerViewController();
    ~PlayerViewController() override;

    Player* player = nullptr; // not owned
    bool showsPlaybackControls = true;
    uint32_t backgroundColor = 0x000000FFu; // RGBA
    std::string videoGravity = "AVLayerVideoGravityResizeAspect";
    // The transitioning delegate's answer to the dismissal.
    std::function<void()> onDismissed;

    // Presents this controller from presenter (without animation).
    void PresentFrom(Host::ViewController* presenter);
    void Dismiss();
    bool IsBeingPresented() const { return m_Presenter != nullptr; }
    Host::ViewController* GetPresentingViewController() const { return m_Presenter; }

private:
    Host::View m_View;
    Host::ViewController* m_Presenter = nullptr;
};

extern const char* const kVideoGravityResize;
extern const char* const kVideoGravityResizeAspect;
extern const char* const kVideoGravityResizeAspectFill;
} // namespace Mirel::Media
