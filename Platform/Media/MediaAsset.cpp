#include "Platform/Media/MediaAsset.h"

#include "Platform/Media/TheoraMovie.h"
#include "Platform/UrlLoading/Url.h"
#include "Platform/UrlLoading/UrlConnection.h"

#include <pthread.h>

#include <condition_variable>
#include <thread>

namespace Mirel::Media
{
const char* const kMediaTypeVideo = "vide";
const char* const kMediaTypeAudio = "soun";

namespace
{
// Each load runs on a thread of its own that ends with it: a thread kept for the process would
// end only at exit, after the TLS library's clean-up, and take that library's state for the thread
// with it unreleased. The count lets tests wait; the record is never destroyed, so a load still
// running at exit finds it.
struct LoadingThreads
{
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;
};

LoadingThreads& Loading()
{
    static LoadingThreads* threads = new LoadingThreads;
    return *threads;
}

void RunLoading(std::function<void()> work)
{
    LoadingThreads& loading = Loading();
    {
        std::lock_guard<std::mutex> lock(loading.lock);
        ++loading.running;
    }
    std::thread([work = std::move(work)] {
        pthread_setname_np(pthread_self(), "MirelMediaLoad");
        work();
        LoadingThreads& done = Loading();
        std::lock_guard<std::mutex> lock(done.lock);
        if (--done.running == 0)
            done.idle.notify_all();
    }).detach();
}

// Collects one transfer's bytes, refusing a body past the limit and an http answer other than
// 200.
class FetchDelegate final : public UrlLoading::UrlConnectionDelegate
{
public:
    void DidReceiveResponse(UrlLoading::UrlConnection& connection, const UrlLoading::UrlResponse& response) override
    {
        if (response.isHttp && response.status != 200)
        {
            error = "HTTP status " + std::to_string(response.status);
            connection.Cancel();
        }
    }
    void DidReceiveData(UrlLoading::UrlConnection& connection, const uint8_t* data, size_t count) override
    {
        if (bytes.size() + count > Asset::kMaxMovieBytes)
        {
            error = "the movie is too large";
            connection.Cancel();
            return;
        }
        bytes.insert(bytes.end(), data, data + count);
    }
    void DidFail(UrlLoading::UrlConnection&, const UrlLoading::UrlError& failure) override
    {
        error = failure.description.empty() ? "the movie could not be loaded" : failure.description;
    }
    void DidFinishLoading(UrlLoading::UrlConnection&) override { finished = true; }

    std::vector<uint8_t> bytes;
    std::string error;
    bool finished = false;
};
} // namespace

std::shared_ptr<Asset> Asset::CreateWithUrl(const std::string& url)
{
    UrlLoading::UrlParts parts;
    if (!UrlLoading::SplitUrl(url, parts))
        return nullptr;
    return std::shared_ptr<Asset>(new Asset(url, UrlLoading::SchemeIs(parts.scheme, "file")));
}

void Asset::LoadValuesAsynchronously(const std::vector<std::string>&, std::function<void()> completion)
{
    // The keys load together: asking for some loads them all.
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Status == KeyValueStatus::Loaded || m_Status == KeyValueStatus::Failed)
    {
        RunLoading(std::move(completion));
        return;
    }
    m_Completions.push_back(std::move(completion));
    if (m_Started)
        return;
    m_Started = true;
    m_Status = KeyValueStatus::Loading;
    RunLoading([self = shared_from_this()] { self->Load(); });
}

void Asset::Load()
{
    auto delegate = std::make_shared<FetchDelegate>();
    {
        UrlLoading::UrlRequest request;
        request.url = m_Url;
        UrlLoading::UrlConnection connection(request, delegate);
        connection.Run();
    }
    std::vector<AssetTrack> tracks;
    bool playable = false;
    MediaTime duration;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    const bool failed = !delegate->finished || !delegate->error.empty();
    if (!failed)
    {
        bytes = std::make_shared<const std::vector<uint8_t>>(std::move(delegate->bytes));
        TheoraMovieReader movie;
        std::string ignored;
        if (movie.Open(bytes, kMaxVideoDimension, ignored))
        {
            const TheoraMovieFormat& format = movie.GetFormat();
            AssetTrack track;
            track.mediaType = kMediaTypeVideo;
            track.naturalWidth = format.pictureWidth;
            track.naturalHeight = format.pictureHeight;
            track.duration = MakeMediaTime(format.frameCount * format.fpsDenominator, static_cast<int32_t>(format.fpsNumerator));
            duration = track.duration;
            tracks.push_back(track);
            playable = format.frameCount > 0;
        }
    }
    std::vector<std::function<void()>> completions;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Status = failed ? KeyValueStatus::Failed : KeyValueStatus::Loaded;
        m_Error = failed ? (delegate->error.empty() ? std::string("the movie could not be loaded") : delegate->error)
                         : std::string();
        m_Tracks = std::move(tracks);
        m_Playable = playable;
        m_Duration = duration;
        m_Bytes = std::move(bytes);
        completions.swap(m_Completions);
    }
    for (std::function<void()>& completion : completions)
        completion();
}

KeyValueStatus Asset::StatusOfValue(const std::string& key, std::string* error) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (key != "tracks" && key != "playable" && key != "duration")
    {
        if (error != nullptr)
            *error = "unknown key " + key;
        return KeyValueStatus::Failed;
    }
    if (error != nullptr)
        *error = m_Error;
    return m_Status;
}

bool Asset::IsPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Playable;
}

std::vector<AssetTrack> Asset::TracksWithMediaType(const std::string& mediaType) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<AssetTrack> result;
    for (const AssetTrack& track : m_Tracks)
        if (track.mediaType == mediaType)
            result.push_back(track);
    return result;
}

MediaTime Asset::GetDuration() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Duration;
}

std::shared_ptr<const std::vector<uint8_t>> Asset::GetBytes() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Bytes;
}

void Asset::WaitForLoadingForTesting()
{
    LoadingThreads& loading = Loading();
    std::unique_lock<std::mutex> lock(loading.lock);
    loading.idle.wait(lock, [&loading] { return loading.running == 0; });
}

std::shared_ptr<PixelBuffer> CreatePixelBuffer(uint32_t width, uint32_t height, uint32_t pixelFormat)
{
    if (width == 0 || height == 0 || pixelFormat != PixelBuffer::kPixelFormat32BGRA)
        return nullptr;
    const uint64_t bytes = uint64_t{width} * height * 4;
    if (bytes > (uint64_t{1} << 30))
        return nullptr;
    auto buffer = std::make_shared<PixelBuffer>();
    buffer->width = width;
    buffer->height = height;
    buffer->bytesPerRow = size_t{width} * 4;
    buffer->pixelFormat = pixelFormat;
    buffer->bytes.resize(static_cast<size_t>(bytes));
    return buffer;
}
} // namespace Mirel::Media
