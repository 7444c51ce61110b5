#pragma once

#include "Platform/Media/MediaTime.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Media assets: a movie behind a URL, its tracks and the loading of its keys.

namespace Mirel::Media
{
enum class KeyValueStatus
{
    Unknown,
    Loading,
    Loaded,
    Failed,
};

// A track of an asset as the file describes it. Only video tracks exist here.
struct AssetTrack
{
    std::string mediaType; // "vide"
    double naturalWidth = 0.0;
    double naturalHeight = 0.0;
    MediaTime duration;
};

extern const char* const kMediaTypeVideo;
extern const char* const kMediaTypeAudio;

// A movie behind a URL: a file URL read from disk, an http or https URL fetched into memory
// through the URL loading system. Its keys ("tracks", "playable", "duration") load together on a
// loading thread of their own; the completion runs on that thread, once, after the statuses are final.
// A file whose headers are not a Theora movie loads with no tracks and is not playable; a file
// that cannot be read fails its keys. Shared: the reader and the player items hold it.
class Asset : public std::enable_shared_from_this<Asset>
{
public:
    // The headers' limit on a side of the coded frame: past it a movie is not playable, whatever
    // the device. A texture's own limit is the reader's.
    static constexpr uint32_t kMaxVideoDimension = 32768;
    // A fetched movie larger than this fails to load.
    static constexpr size_t kMaxMovieBytes = 512u * 1024u * 1024u;

    // Null when the URL has no scheme and authority (a file URL is "file://" and a path).
    static std::shared_ptr<Asset> CreateWithUrl(const std::string& url);

    const std::string& GetUrl() const { return m_Url; }
    bool IsFileUrl() const { return m_IsFileUrl; }

    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    // The key's status; the error's description when it failed.
    KeyValueStatus StatusOfValue(const std::string& key, std::string* error = nullptr) const;
    bool IsPlayable() const;
    std::vector<AssetTrack> TracksWithMediaType(const std::string& mediaType) const;
    MediaTime GetDuration() const;
    // The movie's bytes once loaded (null before or on failure).
    std::shared_ptr<const std::vector<uint8_t>> GetBytes() const;

    // Blocks until no asset is loading (tests).
    static void WaitForLoadingForTesting();

private:
    explicit Asset(std::string url, bool isFileUrl) : m_Url(std::move(url)), m_IsFileUrl(isFileUrl) {}
    void Load();

    const std::string m_Url;
    const bool m_IsFileUrl;
    mutable std::mutex m_Lock;
    bool m_Started = false;
    KeyValueStatus m_Status = KeyValueStatus::Unknown;
    std::string m_Error;
    bool m_Playable = false;
    std::vector<AssetTrack> m_Tracks;
    MediaTime m_Duration;
    std::shared_ptr<const std::vector<uint8_t>> m_Bytes;
    std::vector<std::function<void()>> m_Completions;
};

// 32-bit BGRA pixels in rows, the only format the media stack hands out. Shared between the
// reader that filled it, the sample that carries it and the texture made of it.
struct PixelBuffer
{
    static constexpr uint32_t kPixelFormat32BGRA = 0x42475241; // 'BGRA'
    uint32_t width = 0;
    uint32_t height = 0;
    size_t bytesPerRow = 0;
    uint32_t pixelFormat = kPixelFormat32BGRA;
    std::vector<uint8_t> bytes;
};

// Null when a side is 0 or the bytes would pass 1 GiB.
std::shared_ptr<PixelBuffer> CreatePixelBuffer(uint32_t width, uint32_t height, uint32_t pixelFormat);

// One decoded frame: its presentation time and its picture.
struct SampleBuffer
{
    MediaTime presentationTime;
    std::shared_ptr<PixelBuffer> imageBuffer;
};
} // namespace Mirel::Media
