/*
 * Loads one movie at a time and plays it to a view, without a picture, or as a texture that is
 * refreshed frame by frame. loadVideo leads through the loading thread and the main queue to
 * prepareAsset, which builds the item and the player; their two callbacks meet in checkReady,
 * which tells the delegate. The play methods share playWithPrepareBlock and return false until
 * that point. In texture mode prepareReader opens a decoder beside the player, and curFrameTexture
 * pulls samples from it to keep up with the player's clock. unloadPlayer takes everything down,
 * and the destructor calls it too.
 */
#include "Classes/VideoPlayer.h"

#include "Classes/ShellReport.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include "Platform/Host/Views/HostViewControllers.h"
#include "Platform/UrlLoading/Url.h"

#include <cmath>

using namespace Mirel::Media;
using Mirel::Host::ReportSeverity;

namespace
{
// Not owned: the test that sets it must keep the clock alive while players use it.
MediaClock* g_TestClock = nullptr;
// The Metal device's largest texture side (it reports 4096 for every kind of texture).
constexpr GLint kMetalMaxTextureSize = 4096;

// The starting value of the four time members, and the value unloadPlayer puts back.
const MediaTime kZeroTime = MakeMediaTime(0, 1);
} // namespace

void VideoPlayer::SetMediaClockForTesting(MediaClock* clock)
{
    g_TestClock = clock;
}

// Read when prepareAsset creates a Player. The player is kept across loads, so a changed clock
// reaches this object only after unloadPlayer and another load.
MediaClock& VideoPlayer::MediaClockForPlayers()
{
    return g_TestClock != nullptr ? *g_TestClock : GetSystemMediaClock();
}

VideoPlayer::VideoPlayer()
    : m_Duration(kZeroTime), m_CurTime(kZeroTime), m_CurFrameTimestamp(kZeroTime), m_LastFrameTimestamp(kZeroTime)
{
}

VideoPlayer::~VideoPlayer()
{
    unloadPlayer();
}

// Looks at the URL's scheme alone; whether the file exists or decodes shows up later, in loadVideo
// and prepareReader.
bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    Mirel::UrlLoading::UrlParts parts;
    return Mirel::UrlLoading::SplitUrl(url, parts) && Mirel::UrlLoading::SchemeIs(parts.scheme, "file");
}

// True when scaling both sides by the quotient of the two aspect ratios and rounding up gives the
// same size back, so whole-number sizes pass only if the shapes match to within a pixel. For
// 1920x1080 on 1334x750 the quotient is about 0.9995, giving 1919.04 and 1079.46, which round up
// to 1920 and 1080: true. On 1136x640 it is about 1.0016, and 1920 becomes 1924: false.
bool VideoPlayer::CheckScalingModeAspectFill(VideoSize videoSize, VideoSize screenSize)
{
    const double w = videoSize.width, h = videoSize.height;
    const double W = screenSize.width, H = screenSize.height;
    // These are the divisors below; a zero video width is harmless as a dividend.
    if (h == 0.0 || W == 0.0 || H == 0.0)
        return false;
    const double ratio = (w / h) / (W / H);
    return w == std::ceil(w * ratio) && h == std::ceil(h * ratio);
}

// Error must not be null. The callers here pass a local variable, so the delegate has to copy
// whatever it wants to keep after the call.
void VideoPlayer::reportError(const char* category, const VideoPlayerError* error)
{
    ShellReport(ReportSeverity::Log, "[%s]Error: %s\n", category, error->description.c_str());
    if (!error->failureReason.empty())
        ShellReport(ReportSeverity::Log, "%s\n", error->failureReason.c_str());
    if (delegate != nullptr)
        delegate->onPlayerError(error);
}

void VideoPlayer::reportError(const char* category, const char* text)
{
    ShellReport(ReportSeverity::Log, "[%s]Error: %s\n", category, text);
    if (delegate != nullptr)
        delegate->onPlayerError(nullptr);
}

// True means only that loading has begun. Later failures arrive through onPlayerError, and success
// through onPlayerReady.
bool VideoPlayer::loadVideo(const std::string& url)
{
    std::shared_ptr<Asset> asset = Asset::CreateWithUrl(url);
    if (asset == nullptr)
        return false;
    // Held weakly so that the pending callbacks don't keep the token alive; it expires when this
    // object is destroyed. The lambdas capture the asset itself by shared pointer, which keeps it
    // until prepareAsset has run.
    std::weak_ptr<bool> alive = m_Alive;
    asset->LoadValuesAsynchronously({"tracks", "playable"}, [this, alive, asset] {
        // The token is tested inside the main-queue block, not on the loading thread, so
        // destruction on the main thread cannot slip in between the test and the call.
        Mirel::Host::DispatchToMainQueue([this, alive, asset] {
            if (!alive.expired())
                prepareAsset(asset);
        });
    });
    return true;
}

// Runs on the main queue once the keys have loaded. An asset that fails either check is reported
// and dropped before any member changes, so a movie loaded earlier stays in place.
void VideoPlayer::prepareAsset(const std::shared_ptr<Asset>& asset)
{
    for (const char* key : {"tracks", "playable"})
    {
        std::string error;
        if (asset->StatusOfValue(key, &error) == KeyValueStatus::Failed)
        {
            VideoPlayerError failure{error, {}};
            reportError("prepareAsset", &failure);
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        reportError("prepareAsset", "Item cannot be played");
        return;
    }
    m_Asset = asset;
    // The old item's callbacks capture this object and would otherwise mix their status and end
    // events with those of the new item.
    if (m_PlayerItem != nullptr)
        m_PlayerItem->RemoveObservers(this);
    m_PlayerItem = std::make_shared<PlayerItem>(asset);
    m_PlayerItem->AddStatusObserver(this, [this](PlayerItemStatus status) { itemStatusChanged(status); }, true);
    m_PlayerItem->AddDidPlayToEndObserver(this, [this] { playerItemDidReachEnd(); });

    // The player and its route-change registration are made together, once, and reused by later
    // loads; unloadPlayer removes them together.
    if (m_Player == nullptr)
    {
        m_Player = std::make_shared<Player>(m_PlayerItem, MediaClockForPlayers());
        m_Player->SetCurrentItemObserver([this](PlayerItem* item) { currentItemChanged(item); });
        m_Player->allowsExternalPlayback = false;
        // The audio session is always active on this platform; its route changes still come.
        Mirel::Host::AddNotificationObserver(this, kAudioSessionRouteChangeNotification,
                                             [this](const Mirel::Host::Notification&) { audioRouteChanged(); });
    }
    // A newly made player already holds the item and only needs to go to the start; a reused one
    // still has the previous item and must be switched.
    if (m_Player->GetCurrentItem() != m_PlayerItem)
        m_Player->ReplaceCurrentItem(m_PlayerItem);
    else
        m_Player->Seek(kZeroTime);
}

void VideoPlayer::currentItemChanged(PlayerItem* item)
{
    if (item == nullptr)
        return;
    m_ItemReady = true;
    checkReady();
}

// ReadyToPlay is the first moment the size and duration are taken, and prepareReader relies on
// both. Without a video track m_VideoSize is left as it was.
void VideoPlayer::itemStatusChanged(PlayerItemStatus status)
{
    if (status == PlayerItemStatus::ReadyToPlay)
    {
        const std::vector<AssetTrack> tracks = m_Asset->TracksWithMediaType(kMediaTypeVideo);
        if (!tracks.empty())
            m_VideoSize = {tracks[0].naturalWidth, tracks[0].naturalHeight};
        m_Duration = m_PlayerItem->GetDuration();
        m_AssetReady = true;
        checkReady();
    }
    else if (status == PlayerItemStatus::Failed)
    {
        VideoPlayerError failure{m_PlayerItem->GetError(), {}};
        reportError("prepareAsset", &failure);
    }
}

// The item's status and the player's current item report separately, and either may come first, so
// both handlers call this and the second one completes the pair. m_PlayerReady then blocks further
// onPlayerReady calls until unloadPlayer clears it. While it is set, m_Asset, m_PlayerItem and
// m_Player are non-null, which the other methods depend on.
void VideoPlayer::checkReady()
{
    if (m_PlayerReady || !m_AssetReady || !m_ItemReady)
        return;
    m_PlayerReady = true;
    if (delegate != nullptr)
        delegate->onPlayerReady();
}

void VideoPlayer::playerItemDidReachEnd()
{
    if (delegate != nullptr)
        delegate->onPlayerDidFinishPlayingVideo();
}

// Only leaves a note: curFrameTexture does the restart, setting the rate back to 1 if it finds the
// player stopped.
void VideoPlayer::audioRouteChanged()
{
    m_AudioRouteWasChanged = true;
}

// Prepare may be empty, meaning nothing to set up. If it returns false, neither the timestamps nor
// the playback are touched.
bool VideoPlayer::playWithPrepareBlock(const std::function<bool()>& prepare)
{
    if (!m_PlayerReady)
        return false;
    if (prepare && !prepare())
        return false;
    m_CurFrameTimestamp = m_LastFrameTimestamp = kZeroTime;
    m_Player->Play();
    return true;
}

// The view shares ownership, so the player can outlive unloadPlayer for as long as the view keeps
// it.
bool VideoPlayer::playToView(VideoPlayerView* view)
{
    return playWithPrepareBlock([this, view] {
        if (view != nullptr)
            view->player = m_Player;
        return true;
    });
}

bool VideoPlayer::playToTexture()
{
    return playWithPrepareBlock([this] { return prepareReader(); });
}

bool VideoPlayer::playVideoPlayer()
{
    return playWithPrepareBlock(nullptr);
}

bool VideoPlayer::prepareReader()
{
    if (!m_PlayerReady)
        return false;
    // Logged only; unlike the failures below, this one does not reach the delegate.
    if (!m_Asset->IsFileUrl())
    {
        ShellReport(ReportSeverity::Log, "non-file url. no video to texture.\n");
        return false;
    }
    m_VideoOut.reset();
    m_Reader.reset();
    // The track's size comes from the file: a movie larger than the device's textures is refused
    // here, before the reader makes any frame buffer.
    // Under Metal there is no GL context to ask: the limit is the Metal device's.
    GLint maxTextureSize = kMetalMaxTextureSize;
    if (MirelSelectedRenderingAPI() != apiMetal)
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // A limit of zero or less means the query gave nothing usable, and is refused as well. With a
    // limit of 4096, a 4096x2160 movie passes and a 7680x4320 one does not.
    if (maxTextureSize <= 0 || m_VideoSize.width > maxTextureSize || m_VideoSize.height > maxTextureSize)
    {
        const std::string text = "the video size " + std::to_string(static_cast<long long>(m_VideoSize.width)) + "x" +
                                 std::to_string(static_cast<long long>(m_VideoSize.height)) +
                                 " exceeds the maximum texture size " + std::to_string(maxTextureSize);
        reportError("prepareReader", text.c_str());
        return false;
    }
    std::string error;
    m_Reader = AssetReader::Create(m_Asset, error);
    if (m_Reader == nullptr)
    {
        VideoPlayerError failure{error, {}};
        reportError("prepareReader", &failure);
        return false;
    }
    m_Reader->maxVideoDimension = static_cast<uint32_t>(maxTextureSize);
    m_Reader->SetTimeRange(kZeroTime, m_Duration);
    const std::vector<AssetTrack> tracks = m_Asset->TracksWithMediaType(kMediaTypeVideo);
    m_VideoOut = std::make_unique<AssetReaderTrackOutput>(tracks.empty() ? AssetTrack{} : tracks[0],
                                                          PixelBuffer::kPixelFormat32BGRA);
    m_VideoOut->alwaysCopiesSampleData = false;
    if (!m_Reader->CanAddOutput(*m_VideoOut))
    {
        reportError("prepareReader", "canAddOutput returned false");
        m_VideoOut.reset();
        m_Reader.reset();
        return false;
    }
    // The reader is given a raw pointer; m_VideoOut keeps ownership and has to stay in place while
    // the reader is in use.
    m_Reader->AddOutput(m_VideoOut.get());
    if (!m_Reader->StartReading())
    {
        // The error text is taken before the reader that holds it is released.
        VideoPlayerError failure{m_Reader->GetError(), {}};
        m_VideoOut.reset();
        m_Reader.reset();
        reportError("prepareReader", &failure);
        return false;
    }
    m_CmSampleBuffer.reset();
    CMVideoSampling_Initialize(&m_VideoSampling);
    return true;
}

// Returns the last texture unless the clock has moved and a newer frame was decoded. With frames
// at 0, 0.04 and 0.08 s and the clock at 0.05, the loop reads all three, drops the first two and
// uploads the one at 0.08. A call at 0.06 then reads nothing and returns the same texture.
uintptr_t VideoPlayer::curFrameTexture()
{
    if (m_Reader == nullptr)
        return 0;
    uintptr_t texture = CMVideoSampling_LastSampledTexture(&m_VideoSampling);

    if (m_AudioRouteWasChanged && m_Player->GetRate() == 0.0f)
    {
        m_Player->SetRate(1.0f);
        m_AudioRouteWasChanged = false;
    }

    const MediaTime now = m_Player->GetCurrentTime();
    if (now == m_CurTime || m_Reader->GetStatus() != AssetReaderStatus::Reading)
        return texture;

    m_CurTime = now;
    // Stops at the first sample later than the clock, so late calls skip frames instead of
    // uploading each one.
    while (m_Reader->GetStatus() == AssetReaderStatus::Reading && m_CurFrameTimestamp <= m_CurTime)
    {
        m_CmSampleBuffer.reset();
        m_CmSampleBuffer = m_VideoOut->CopyNextSampleBuffer();
        // No further sample: the sampler's state is released and the caller gets 0.
        if (m_CmSampleBuffer == nullptr)
        {
            CMVideoSampling_Uninitialize(&m_VideoSampling);
            return 0;
        }
        m_CurFrameTimestamp = m_CmSampleBuffer->presentationTime;
    }

    if (m_LastFrameTimestamp >= m_CurFrameTimestamp || m_CmSampleBuffer == nullptr)
        return texture;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    uint32_t width = 0, height = 0;
    texture = CMVideoSampling_SampleBuffer(&m_VideoSampling, *m_CmSampleBuffer, &width, &height);
    m_VideoSize = {static_cast<double>(width), static_cast<double>(height)};
    return texture;
}

bool VideoPlayer::isPlaying() const
{
    return m_PlayerReady && m_Player->GetRate() != 0.0f;
}

void VideoPlayer::pause()
{
    if (isPlaying())
        m_Player->Pause();
}

void VideoPlayer::resume()
{
    if (m_PlayerReady && !isPlaying())
        m_Player->Play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(kZeroTime);
}

// Needs only a player, not readiness, so it can be called before onPlayerReady.
void VideoPlayer::seekTo(float seconds)
{
    if (m_Player != nullptr)
        m_Player->Seek(MakeMediaTimeWithSeconds(seconds, 1));
}

void VideoPlayer::seekToTimestamp(const MediaTime& time)
{
    if (m_Player == nullptr)
        return;
    m_Player->Seek(time);
    // curFrameTexture uploads only frames later than m_LastFrameTimestamp; without this, frames
    // after a backward seek would count as old.
    m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

double VideoPlayer::durationSeconds() const
{
    return m_Duration.IsValid() ? m_Duration.Seconds() : 0.0;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    // One input per audio track; the movies here carry none, so the mix is empty but applied.
    std::vector<float> volumes(m_Asset->TracksWithMediaType(kMediaTypeAudio).size(), volume);
    // The mix is set on the current item, so the volume has to be given again after another load.
    m_PlayerItem->SetAudioMixVolumes(std::move(volumes));
    return true;
}

// Everything returns to the state before loadVideo, and the object can load again.
void VideoPlayer::unloadPlayer()
{
    CMVideoSampling_Uninitialize(&m_VideoSampling);
    m_CmSampleBuffer.reset();
    m_VideoOut.reset();
    m_Reader.reset();
    if (m_PlayerItem != nullptr)
        m_PlayerItem->RemoveObservers(this);
    m_PlayerItem.reset();
    if (m_Player != nullptr)
    {
        // The registration exists only if a player was made, hence inside this check.
        Mirel::Host::RemoveNotificationObserver(this);
        m_Player->SetCurrentItemObserver(nullptr);
        // Dropping our reference may not end playback, since a view from playToView can hold
        // another.
        m_Player->Pause();
    }
    m_Player.reset();
    m_Asset.reset();
    m_VideoSize = {};
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = kZeroTime;
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}
