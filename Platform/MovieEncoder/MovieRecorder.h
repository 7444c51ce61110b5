#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

// One recording of the movie encoder: 32-bit frames in, an Ogg Theora file (or a pipe) out. The
// frames are converted to video-range BT.601 YCbCr 4:2:0 and encoded at once, on the caller's
// thread, so a frame's memory is free again when EncodeFrame returns. One frame is held back until
// the next arrives (or the recording ends), because the last packet of a stream must say that it
// is the last. A pipe is written without blocking: what its reader has not taken yet waits in the
// recorder, and while anything waits a new frame is dropped whole (counted with the encoder's
// drops) before it reaches the encoder, so the reader still gets one decodable stream. Not
// thread-safe: the library's table serialises the calls.
namespace Mirel::MovieEncoder
{
// How the caller's 32-bit pixels are laid out.
enum class PixelLayout : int32_t
{
    kRGBA = 0,   // bytes R, G, B, A per pixel
    kBGRA = 1,   // bytes B, G, R, A per pixel
    kYCbCr422 = 2, // two pixels per texel: bytes Y0, Cb, Y1, Cr (the frame is half as wide)
};

struct RecorderSettings
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRate = 0;
    PixelLayout layout = PixelLayout::kRGBA;
    bool topDown = true;
    bool realTime = true;
};

// The largest side and frame rate a recorder takes: far beyond any screen, small enough that a
// frame's buffers stay well within memory and the encoder's limits.
constexpr int32_t kMaxSide = 8192;
constexpr int32_t kMaxFrameRate = 1000;

// Whether the settings can be recorded: sides 1 to kMaxSide (even for the packed layout), a rate
// of 1 to kMaxFrameRate, a known layout.
bool AreValidSettings(const RecorderSettings& settings);

class MovieRecorder
{
public:
    using Clock = std::chrono::steady_clock;

    // Takes the open output; writes nothing until Open.
    MovieRecorder(const RecorderSettings& settings, std::FILE* output);
    // Takes the open pipe, set not to block.
    MovieRecorder(const RecorderSettings& settings, int pipe);
    ~MovieRecorder();
    MovieRecorder(const MovieRecorder&) = delete;
    MovieRecorder& operator=(const MovieRecorder&) = delete;

    // Makes the encoder and writes the stream's headers; false when either fails.
    bool Open();

    // Recording runs (again after a pause). Nothing once stopped.
    void Start(Clock::time_point now);
    void Pause(Clock::time_point now);
    // The held frame goes out as the last, the output is flushed and closed. Once. A pipe's reader
    // gets kPipeFinishMilliseconds to take what still waits; the rest is left out.
    void Stop();
    static constexpr int kPipeFinishMilliseconds = 1000;

    // Running, and (in real time) the next frame's moment has come.
    bool IsNewFrameDue(Clock::time_point now) const;
    // Encodes the frame while running (false otherwise, or for no pixels). In real time, the frame
    // moments that passed without a frame count as dropped.
    bool EncodeFrame(const void* pixels, Clock::time_point now);

    uint32_t DroppedFrames() const { return m_DroppedFrames; }
    uint32_t DroppedEncoderFrames() const { return m_DroppedEncoderFrames; }
    uint32_t EncodedFrames() const { return m_EncodedFrames; }
    uint32_t EncodedSeconds() const { return m_EncodedFrames / static_cast<uint32_t>(m_Settings.frameRate); }
    const RecorderSettings& Settings() const { return m_Settings; }

private:
    struct Encoder;
    // Recorded time since the first start, pauses left out.
    double RunningSeconds(Clock::time_point now) const;
    void ConvertFrame(const uint8_t* pixels);
    bool SubmitHeld(bool last);
    bool WritePages(bool flush);
    bool Emit(const void* bytes, size_t size);
    // Hands on what waits for the pipe as far as it takes it; false when the pipe broke.
    bool DrainPipe();
    bool IsPipeBackedUp() const { return m_PendingStart < m_Pending.size(); }

    RecorderSettings m_Settings;
    std::FILE* m_Output = nullptr;
    int m_Pipe = -1;
    // The pipe's bytes its reader has not taken, from m_PendingStart on.
    std::vector<uint8_t> m_Pending;
    size_t m_PendingStart = 0;
    Encoder* m_Encoder = nullptr;
    std::vector<uint8_t> m_Luma;
    std::vector<uint8_t> m_Cb;
    std::vector<uint8_t> m_Cr;
    bool m_HasHeld = false;
    bool m_Running = false;
    bool m_Stopped = false;
    bool m_Failed = false;
    double m_RecordedSeconds = 0.0;
    Clock::time_point m_RunningSince{};
    uint64_t m_NextSlot = 0;
    uint32_t m_DroppedFrames = 0;
    uint32_t m_DroppedEncoderFrames = 0;
    uint32_t m_EncodedFrames = 0;
};
} // namespace Mirel::MovieEncoder
