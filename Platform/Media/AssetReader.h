#pragma once

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaTime.h"

#include <memory>
#include <string>
#include <vector>

// The media asset reader: the frames of a movie's video track read as pixel buffers.

namespace Mirel::Media
{
class TheoraMovieReader;

enum class AssetReaderStatus
{
    Unknown = 0,
    Reading = 1,
    Completed = 2,
    Failed = 3,
    Cancelled = 4,
};

class AssetReader;

// The frames of one video track as pixel buffers of the asked format (32-bit BGRA only), one per
// copy, in presentation order. The output keeps a few buffers: one that nothing else holds any
// more is filled again rather than made anew, so a steady read (the sample, the texture made of
// it and the next frame) allocates nothing.
class AssetReaderTrackOutput
{
public:
    AssetReaderTrackOutput(AssetTrack track, uint32_t pixelFormat) : m_Track(std::move(track)), m_PixelFormat(pixelFormat) {}
    ~AssetReaderTrackOutput();
    AssetReaderTrackOutput(const AssetReaderTrackOutput&) = delete;
    AssetReaderTrackOutput& operator=(const AssetReaderTrackOutput&) = delete;

    const AssetTrack& GetTrack() const { return m_Track; }
    uint32_t GetPixelFormat() const { return m_PixelFormat; }
    bool alwaysCopiesSampleData = true;

    // The next frame; null at the end of the time range (the reader completes) or on a failure
    // (the reader fails).
    std::shared_ptr<SampleBuffer> CopyNextSampleBuffer();
    // How many frames this output has handed out (each one decoded).
    uint64_t GetCopiedSampleCount() const { return m_Copied; }

private:
    friend class AssetReader;
    AssetTrack m_Track;
    uint32_t m_PixelFormat;
    AssetReader* m_Reader = nullptr;
    static constexpr size_t kPooledBuffers = 3;
    std::vector<std::shared_ptr<PixelBuffer>> m_Pool;
    uint64_t m_Copied = 0;
};

// Decodes a loaded asset's frames for its outputs. Frames whose presentation time lies outside
// the time range are not handed out. The largest side the reader decodes is maxVideoDimension
// (the device's texture limit): a larger movie fails to start before any frame buffer is made.
// The reader does not own its outputs: whichever of the two goes first unlinks itself from the
// other, and an output whose reader is gone hands out nothing. Main thread.
class AssetReader
{
public:
    // Null, with the error, when the asset has not loaded or holds no movie.
    static std::unique_ptr<AssetReader> Create(std::shared_ptr<Asset> asset, std::string& error);
    ~AssetReader();
    AssetReader(const AssetReader&) = delete;
    AssetReader& operator=(const AssetReader&) = delete;

    void SetTimeRange(const MediaTime& start, const MediaTime& duration);
    bool CanAddOutput(const AssetReaderTrackOutput& output) const;
    void AddOutput(AssetReaderTrackOutput* output);
    bool StartReading();
    void CancelReading();

    AssetReaderStatus GetStatus() const { return m_Status; }
    const std::string& GetError() const { return m_Error; }
    const std::shared_ptr<Asset>& GetAsset() const { return m_Asset; }

    uint32_t maxVideoDimension = Asset::kMaxVideoDimension;

private:
    friend class AssetReaderTrackOutput;
    explicit AssetReader(std::shared_ptr<Asset> asset);
    std::shared_ptr<SampleBuffer> ReadNext(AssetReaderTrackOutput& output);

    std::shared_ptr<Asset> m_Asset;
    std::unique_ptr<TheoraMovieReader> m_Movie;
    AssetReaderTrackOutput* m_Output = nullptr;
    AssetReaderStatus m_Status = AssetReaderStatus::Unknown;
    std::string m_Error;
    MediaTime m_RangeStart;
    MediaTime m_RangeDuration;
};
} // namespace Mirel::Media
