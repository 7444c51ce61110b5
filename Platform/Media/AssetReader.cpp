#include "Platform/Media/AssetReader.h"

#include "Platform/Media/TheoraMovie.h"

namespace Mirel::Media
{
AssetReaderTrackOutput::~AssetReaderTrackOutput()
{
    if (m_Reader != nullptr)
        m_Reader->m_Output = nullptr;
}

std::shared_ptr<SampleBuffer> AssetReaderTrackOutput::CopyNextSampleBuffer()
{
    if (m_Reader == nullptr)
        return nullptr;
    return m_Reader->ReadNext(*this);
}

AssetReader::AssetReader(std::shared_ptr<Asset> asset) : m_Asset(std::move(asset)) {}

AssetReader::~AssetReader()
{
    if (m_Output != nullptr)
        m_Output->m_Reader = nullptr;
}

std::unique_ptr<AssetReader> AssetReader::Create(std::shared_ptr<Asset> asset, std::string& error)
{
    if (asset == nullptr || asset->StatusOfValue("tracks") != KeyValueStatus::Loaded || asset->GetBytes() == nullptr)
    {
        error = "The asset is not loaded";
        return nullptr;
    }
    if (asset->TracksWithMediaType(kMediaTypeVideo).empty())
    {
        error = "The asset has no video track";
        return nullptr;
    }
    return std::unique_ptr<AssetReader>(new AssetReader(std::move(asset)));
}

void AssetReader::SetTimeRange(const MediaTime& start, const MediaTime& duration)
{
    m_RangeStart = start;
    m_RangeDuration = duration;
}

bool AssetReader::CanAddOutput(const AssetReaderTrackOutput& output) const
{
    return m_Status == AssetReaderStatus::Unknown && m_Output == nullptr && output.m_Reader == nullptr &&
           output.GetTrack().mediaType == kMediaTypeVideo && output.GetPixelFormat() == PixelBuffer::kPixelFormat32BGRA;
}

void AssetReader::AddOutput(AssetReaderTrackOutput* output)
{
    if (output == nullptr || !CanAddOutput(*output))
        return;
    m_Output = output;
    output->m_Reader = this;
}

bool AssetReader::StartReading()
{
    if (m_Status != AssetReaderStatus::Unknown)
        return false;
    m_Movie = std::make_unique<TheoraMovieReader>();
    std::string error;
    if (!m_Movie->Open(m_Asset->GetBytes(), maxVideoDimension, error) || !m_Movie->StartDecoding(error))
    {
        m_Movie.reset();
        m_Status = AssetReaderStatus::Failed;
        m_Error = error;
        return false;
    }
    m_Status = AssetReaderStatus::Reading;
    return true;
}

void AssetReader::CancelReading()
{
    if (m_Status == AssetReaderStatus::Reading)
        m_Status = AssetReaderStatus::Cancelled;
    m_Movie.reset();
}

std::shared_ptr<SampleBuffer> AssetReader::ReadNext(AssetReaderTrackOutput& output)
{
    if (m_Status != AssetReaderStatus::Reading)
        return nullptr;
    const TheoraMovieFormat& format = m_Movie->GetFormat();
    for (;;)
    {
        int64_t frame = 0;
        if (!m_Movie->DecodeNextFrame(frame))
        {
            if (m_Movie->GetLastError().empty())
                m_Status = AssetReaderStatus::Completed;
            else
            {
                m_Status = AssetReaderStatus::Failed;
                m_Error = m_Movie->GetLastError();
            }
            m_Movie.reset();
            output.m_Pool.clear();
            return nullptr;
        }
        const MediaTime time = MakeMediaTime(frame * format.fpsDenominator, static_cast<int32_t>(format.fpsNumerator));
        if (m_RangeStart.IsValid() && time < m_RangeStart)
            continue;
        if (m_RangeStart.IsValid() && m_RangeDuration.IsValid())
        {
            const MediaTime end = MakeMediaTimeWithSeconds(m_RangeStart.Seconds() + m_RangeDuration.Seconds(), time.timescale);
            if (time >= end && m_RangeDuration.value > 0)
            {
                m_Status = AssetReaderStatus::Completed;
                m_Movie.reset();
                output.m_Pool.clear();
                return nullptr;
            }
        }
        // A pooled buffer that only the pool holds is refilled; else a new one joins the pool
        // while there is room.
        std::shared_ptr<PixelBuffer> pixels;
        for (const std::shared_ptr<PixelBuffer>& pooled : output.m_Pool)
            if (pooled.use_count() == 1)
            {
                pixels = pooled;
                break;
            }
        if (pixels == nullptr)
        {
            pixels = CreatePixelBuffer(format.pictureWidth, format.pictureHeight, output.GetPixelFormat());
            if (pixels != nullptr && output.m_Pool.size() < AssetReaderTrackOutput::kPooledBuffers)
                output.m_Pool.push_back(pixels);
        }
        if (pixels == nullptr)
        {
            m_Status = AssetReaderStatus::Failed;
            m_Error = "The frame buffer could not be made";
            m_Movie.reset();
            return nullptr;
        }
        m_Movie->ConvertToBGRA(pixels->bytes.data(), pixels->bytesPerRow);
        ++output.m_Copied;
        auto sample = std::make_shared<SampleBuffer>();
        sample->presentationTime = time;
        sample->imageBuffer = std::move(pixels);
        return sample;
    }
}
} // namespace Mirel::Media
