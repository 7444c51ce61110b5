#pragma once

// The two full-screen movie presenters: MPVideoPlayback over the older movie-player controller,
// AVKitVideoPlayback over the player view controller and a VideoPlayer. Both pause the engine while
// the movie runs (the shell shows the movie's full-window view instead of the game) and resume it
// at the end, and both can end the movie on a touch through a CancelOnTouchView. The movie starts
// on the next main-queue turn after creation. Main thread.
#include "Classes/AppDelegateListener.h"
#include "Classes/VideoPlayer.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Media/MovieControllers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A transparent view over the movie that fills the root view; a touch that ends on it runs the
// block, other phases are ignored. It takes the touches that begin on it.
class CancelOnTouchView : public Mirel::Host::View, public MirelViewControllerListener
{
public:
    explicit CancelOnTouchView(std::function<void()> onTouch);
    ~CancelOnTouchView() override;

    std::function<void()> onTouch;

    bool TakesTouches() const override { return true; }
    void TouchesEnded(const std::vector<Mirel::Host::Touch*>& touches, const std::vector<Mirel::Host::Touch*>& all) override;
    uint32_t RespondsToViewControllerMessages() const override { return kRespondsToViewDidLayoutSubviews; }
    void viewDidLayoutSubviews(const Mirel::Host::Notification&) override { onMirelUpdateViewLayout(); }
    // Fills the root view's bounds again, its subviews with it.
    void onMirelUpdateViewLayout();
};

class MPVideoPlayback : public MirelViewControllerListener
{
public:
    MPVideoPlayback(const std::string& url, uint32_t bgColor, int64_t controls, int64_t scaling, bool cancelOnTouch);
    ~MPVideoPlayback() override;
    MPVideoPlayback(const MPVideoPlayback&) = delete;
    MPVideoPlayback& operator=(const MPVideoPlayback&) = delete;

    void finish();

    uint32_t RespondsToViewControllerMessages() const override { return kRespondsToViewDidLayoutSubviews; }
    void viewDidLayoutSubviews(const Mirel::Host::Notification&) override;

    std::unique_ptr<Mirel::Media::MoviePlayerController> moviePlayer;
    std::unique_ptr<CancelOnTouchView> cancelOnTouchView;
    uint32_t bgColor = 0;
    int64_t controlMode = 0;
    int64_t scalingMode = 0;
    bool cancelOnTouch = false;

    // The presenter being shown (not owned).
    static MPVideoPlayback* currentMoviePlayback;

private:
    void startMovie(const std::string& url);
    void layoutMovieView();

    bool m_Finished = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

class AVKitVideoPlayback : public VideoPlayerDelegate
{
public:
    AVKitVideoPlayback(const std::string& url, uint32_t bgColor, bool showControls, const std::string& videoGravity,
                       bool cancelOnTouch);
    ~AVKitVideoPlayback() override;
    AVKitVideoPlayback(const AVKitVideoPlayback&) = delete;
    AVKitVideoPlayback& operator=(const AVKitVideoPlayback&) = delete;

    static void InitClass();
    static bool IsSupported();

    void finish();

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override { finish(); }
    void onPlayerError(const VideoPlayerError*) override { finish(); }

    std::unique_ptr<Mirel::Media::PlayerViewController> videoViewController;
    std::unique_ptr<VideoPlayer> videoPlayer;
    std::unique_ptr<CancelOnTouchView> cancelOnTouchView;
    uint32_t bgColor = 0;
    std::string videoGravity;
    bool showControls = false;
    bool cancelOnTouch = false;

    static AVKitVideoPlayback* currentMoviePlayback;

private:
    void startMovie(const std::string& url);

    bool m_Finished = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// The screen's size in points, as the presenters compare a movie's aspect ratio with it.
VideoSize ShellMovieScreenSize();
