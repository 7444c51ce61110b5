#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Ogg Theora movies: their format from the headers, and the reader that decodes their frames.

namespace Mirel::Media
{
// What a movie file says about its video, from its headers alone: the picture size (the natural
// size), the coded frame size, the frame rate as a fraction, and the number of frames its last
// page claims. Nothing is decoded and no frame buffer is made to learn it.
struct TheoraMovieFormat
{
    uint32_t pictureWidth = 0;
    uint32_t pictureHeight = 0;
    uint32_t pictureX = 0;
    uint32_t pictureY = 0;
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    uint32_t fpsNumerator = 0;
    uint32_t fpsDenominator = 0;
    int pixelFormat = 0;
    int64_t frameCount = 0;
};

// One Ogg Theora movie held in memory: the first Theora stream of the file, its headers read
// through libtheora and its packets in file order. Open checks the headers' sizes against a limit
// before any frame buffer exists, so a file cannot make the decoder allocate for a size the
// caller would refuse. Frames are decoded one packet at a time and converted to 32-bit BGRA
// (video-range BT.601). One thread at a time.
class TheoraMovieReader
{
public:
    TheoraMovieReader();
    ~TheoraMovieReader();
    TheoraMovieReader(const TheoraMovieReader&) = delete;
    TheoraMovieReader& operator=(const TheoraMovieReader&) = delete;

    // Reads the headers and counts the frames. False, with the reason, when the bytes hold no
    // complete Theora stream, its picture is empty or lies outside its frame, its frame rate is
    // zero, or a side of its frame or picture exceeds maxDimension.
    bool Open(std::shared_ptr<const std::vector<uint8_t>> bytes, uint32_t maxDimension, std::string& error);
    const TheoraMovieFormat& GetFormat() const { return m_Format; }

    // Makes the decoder and goes back to the first frame. False when the headers were not read.
    bool StartDecoding(std::string& error);
    // Decodes the next packet. False at the end of the stream or when a packet is refused (the
    // reason is kept in GetLastError). frameIndex counts from 0.
    bool DecodeNextFrame(int64_t& frameIndex);
    const std::string& GetLastError() const { return m_LastError; }
    // The last decoded picture into bgra (pictureWidth x pictureHeight pixels, rows of
    // bytesPerRow bytes, at least pictureWidth * 4).
    void ConvertToBGRA(uint8_t* bgra, size_t bytesPerRow) const;
    // The last decoded picture's planes without conversion (for measurement).
    const void* GetYCbCr() const;

private:
    struct Stream;
    bool ReadHeaders(std::string& error);
    void Reset();

    std::shared_ptr<const std::vector<uint8_t>> m_Bytes;
    std::unique_ptr<Stream> m_Stream;
    TheoraMovieFormat m_Format;
    std::string m_LastError;
    int64_t m_NextFrame = 0;
    bool m_HaveFrame = false;
};

// Video-range BT.601 YCbCr 4:2:0, 4:2:2 or 4:4:4 (chroma shifts 1/1, 1/0, 0/0) to BGRA.
void ConvertYCbCrToBGRA(const uint8_t* y, ptrdiff_t yStride, const uint8_t* cb, ptrdiff_t cbStride, const uint8_t* cr,
                        ptrdiff_t crStride, int chromaShiftX, int chromaShiftY, uint32_t width, uint32_t height,
                        uint8_t* bgra, size_t bytesPerRow);
} // namespace Mirel::Media
