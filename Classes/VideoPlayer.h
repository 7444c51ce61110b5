#pragma once

// The shell's player of one movie at a time, over the media stack: it loads the asset on the
// loading thread and continues on the main queue, tells its delegate when the movie is ready, and
// shows it in a view, plays it without a picture, or decodes a file movie itself and hands out the
// current frame as a texture of the selected API (one decode, one conversion to BGRA and one
// upload per new frame). Main thread.
#include "Classes/Mirel/CMVideoSampling.h"

#include "Platform/Host/HostApplication.h"
#include "Platform/Media/AssetReader.h"
#include "Platform/Media/MediaPlayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// An error handed to the delegate: the description and, when there is one, the failure reason.
struct VideoPlayerError
{
    std::string description;
    std::string failureReason;
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // Null for an error given only as text.
    virtual void onPlayerError(const VideoPlayerError* error) = 0;
};

// A view whose layer shows a player's picture.
class VideoPlayerView : public Mirel::Host::View
{
public:
    std::shared_ptr<Mirel::Media::Player> player;
};

struct VideoSize
{
    double width = 0.0;
    double height = 0.0;
};

class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    VideoPlayerDelegate* delegate = nullptr; // not owned

    bool loadVideo(const std::string& url);
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    // The current frame's texture (0 for none), once per rendered frame.
    uintptr_t curFrameTexture();

    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(const Mirel::Media::MediaTime& time);
    bool setAudioVolume(float volume);
    bool readyToPlay() const { return m_PlayerReady; }
    VideoSize videoSize() const { return m_VideoSize; }
    Mirel::Media::MediaTime duration() const { return m_Duration; }
    double durationSeconds() const;
    void unloadPlayer();

    Mirel::Media::Player* player() const { return m_Player.get(); }
    // The movie-texture mode's output (null outside it).
    const Mirel::Media::AssetReaderTrackOutput* videoOutput() const { return m_VideoOut.get(); }

    static bool CanPlayToTexture(const std::string& url);
    static bool CheckScalingModeAspectFill(VideoSize videoSize, VideoSize screenSize);

    // The clock that new players of the shell run on, the presenters' too (null: the system's);
    // for tests.
    static void SetMediaClockForTesting(Mirel::Media::MediaClock* clock);
    static Mirel::Media::MediaClock& MediaClockForPlayers();

private:
    void prepareAsset(const std::shared_ptr<Mirel::Media::Asset>& asset);
    void itemStatusChanged(Mirel::Media::PlayerItemStatus status);
    void currentItemChanged(Mirel::Media::PlayerItem* item);
    void playerItemDidReachEnd();
    void audioRouteChanged();
    void checkReady();
    bool playWithPrepareBlock(const std::function<bool()>& prepare);
    bool prepareReader();
    void reportError(const char* category, const VideoPlayerError* error);
    void reportError(const char* category, const char* text);

    std::shared_ptr<Mirel::Media::Asset> m_Asset;
    std::shared_ptr<Mirel::Media::PlayerItem> m_PlayerItem;
    std::shared_ptr<Mirel::Media::Player> m_Player;
    std::unique_ptr<Mirel::Media::AssetReader> m_Reader;
    std::unique_ptr<Mirel::Media::AssetReaderTrackOutput> m_VideoOut;
    std::shared_ptr<Mirel::Media::SampleBuffer> m_CmSampleBuffer;
    CMVideoSampling m_VideoSampling;
    Mirel::Media::MediaTime m_Duration;
    Mirel::Media::MediaTime m_CurTime;
    Mirel::Media::MediaTime m_CurFrameTimestamp;
    Mirel::Media::MediaTime m_LastFrameTimestamp;
    VideoSize m_VideoSize;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;
    bool m_AudioRouteWasChanged = false;
    // Answers of the loading thread and the main queue check it: the player may be gone.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
