// A movie file from a URL is outside input: any bytes either open as a Theora movie whose picture
// lies in its frame within the size limit, or are refused with a reason; an opened movie decodes
// packet by packet, each frame converting into a buffer of the picture's size, until its end or a
// refused packet.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Media/TheoraMovie.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Small enough that every input decodes quickly; the limit is what is tested, not its value.
constexpr uint32_t kMaxDimension = 512;
constexpr int kMaxFrames = 512;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    Mirel::Media::TheoraMovieReader reader;
    std::string error;
    if (!reader.Open(bytes, kMaxDimension, error))
    {
        fuzz::Require(!error.empty());
        return 0;
    }
    const Mirel::Media::TheoraMovieFormat& format = reader.GetFormat();
    fuzz::Require(format.frameWidth <= kMaxDimension && format.frameHeight <= kMaxDimension);
    fuzz::Require(format.pictureWidth > 0 && format.pictureHeight > 0);
    fuzz::Require(uint64_t{format.pictureX} + format.pictureWidth <= format.frameWidth);
    fuzz::Require(uint64_t{format.pictureY} + format.pictureHeight <= format.frameHeight);
    fuzz::Require(format.fpsNumerator > 0 && format.fpsDenominator > 0);
    if (!reader.StartDecoding(error))
    {
        fuzz::Require(!error.empty());
        return 0;
    }
    std::vector<uint8_t> bgra(size_t{format.pictureWidth} * format.pictureHeight * 4);
    int64_t frame = 0;
    for (int i = 0; i < kMaxFrames && reader.DecodeNextFrame(frame); ++i)
    {
        fuzz::Require(reader.GetYCbCr() != nullptr);
        reader.ConvertToBGRA(bgra.data(), size_t{format.pictureWidth} * 4);
    }
    return 0;
}
