/*
 * Turns captured pictures into a Theora stream in Ogg pages and sends it to a file or a pipe.
 * EncodeFrame submits the frame held since the previous call, then converts the new one into the
 * luma and chroma planes and holds it, so that Stop can submit the final frame marked as the last.
 * Finished pages pass through Emit, which writes them to the file or queues them in m_Pending for
 * DrainPipe to send as the reader allows. Open has to succeed before frames are encoded, and a
 * stopped recorder cannot be started again. Nothing here locks, so calls on one recorder must not
 * overlap.
 */
#include "Platform/MovieEncoder/MovieRecorder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace Mirel::MovieEncoder
{
namespace
{
// The encoder's quality (0 to 63): high enough that a screen capture keeps its text legible.
constexpr int kQuality = 48;
// A key frame at least every 64 frames.
constexpr int kKeyframeShift = 6;
// The Ogg stream's serial number.
constexpr int kSerial = 0x4d4f5643;

uint8_t Clamp8(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Video-range BT.601, the decoder's inverse.
uint8_t LumaOf(int r, int g, int b)
{
    // The weights sum to 220, so white gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235, and
    // black gives 16.
    return Clamp8(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
// Left as an int because ConvertFrame sums several before rounding. The weights cancel for any
// grey, which gives exactly 128; pure blue gives 112 + 128 = 240.
int CbOf(int r, int g, int b)
{
    return ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
}
int CrOf(int r, int g, int b)
{
    return ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
}

// Theora codes whole 16 x 16 blocks, so the coded frame is rounded up: 1080 becomes 1088, while
// 1920 stays as it is.
uint32_t Align16(int32_t side)
{
    return (static_cast<uint32_t>(side) + 15u) & ~15u;
}

// A write to a pipe whose reader is gone fails with EPIPE instead of ending the process: the
// signal is held back for the write and taken if it came.
ssize_t WriteToPipe(int pipe, const uint8_t* bytes, size_t size)
{
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t written = ::write(pipe, bytes, size);
    // Saved because the signal calls below may change errno, and DrainPipe decides by it whether
    // to retry, wait or give up.
    const int error = errno;
    if (written < 0 && error == EPIPE)
    {
        // A zero timeout takes a pending signal and returns at once if there is none. Taking it
        // before the old mask is restored keeps it from being delivered then.
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}
} // namespace

bool AreValidSettings(const RecorderSettings& settings)
{
    // The layout may have been cast from a caller's plain integer, so its range is checked as a
    // number.
    const int32_t layout = static_cast<int32_t>(settings.layout);
    if (settings.width < 1 || settings.width > kMaxSide || settings.height < 1 || settings.height > kMaxSide)
        return false;
    if (settings.frameRate < 1 || settings.frameRate > kMaxFrameRate || layout < 0 || layout > 2)
        return false;
    // The packed layout stores two pixels in each 4-byte texel, so an odd width would leave half a
    // texel.
    return settings.layout != PixelLayout::kYCbCr422 || settings.width % 2 == 0;
}

// The codec and Ogg state, freed together. The constructor initialises info and comment, so the
// destructor can clear them however far Open got; the context and the stream are released only if
// they were made.
struct MovieRecorder::Encoder
{
    th_info info{};
    th_comment comment{};
    th_enc_ctx* context = nullptr;
    ogg_stream_state stream{};
    bool streamStarted = false;

    Encoder()
    {
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~Encoder()
    {
        if (context != nullptr)
            th_encode_free(context);
        if (streamStarted)
            ogg_stream_clear(&stream);
        th_comment_clear(&comment);
        th_info_clear(&info);
    }
};

// The recorder owns the output from here on: Stop closes it, even when Open failed or was never
// called.
MovieRecorder::MovieRecorder(const RecorderSettings& settings, std::FILE* output)
    : m_Settings(settings), m_Output(output)
{
}

MovieRecorder::MovieRecorder(const RecorderSettings& settings, int pipe) : m_Settings(settings), m_Pipe(pipe)
{
}

MovieRecorder::~MovieRecorder()
{
    // Has to come before the delete, since submitting the held frame still uses the encoder.
    Stop();
    delete m_Encoder;
}

// Sets up the encoder and writes the stream's headers. On false, whatever was made so far stays in
// m_Encoder for the destructor to free.
bool MovieRecorder::Open()
{
    if ((m_Output == nullptr && m_Pipe < 0) || !AreValidSettings(m_Settings))
        return false;
    m_Encoder = new Encoder();
    th_info& info = m_Encoder->info;
    info.frame_width = Align16(m_Settings.width);
    info.frame_height = Align16(m_Settings.height);
    // The picture sits at offset 0, 0 of the larger coded frame, and players show only this part:
    // for 1920 x 1080, the coded rows 1080 to 1087 are hidden.
    info.pic_width = static_cast<uint32_t>(m_Settings.width);
    info.pic_height = static_cast<uint32_t>(m_Settings.height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = static_cast<uint32_t>(m_Settings.frameRate);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = kQuality;
    info.keyframe_granule_shift = kKeyframeShift;
    m_Encoder->context = th_encode_alloc(&info);
    if (m_Encoder->context == nullptr)
        return false;
    if (ogg_stream_init(&m_Encoder->stream, kSerial) != 0)
        return false;
    m_Encoder->streamStarted = true;
    th_comment_add_tag(&m_Encoder->comment, const_cast<char*>("ENCODER"), const_cast<char*>("Mirel movie capture"));

    ogg_packet packet;
    bool first = true;
    int result = 0;
    // The encoder hands out its header packets one by one until it returns 0, and all must be
    // taken before the first frame goes in.
    while ((result = th_encode_flushheader(m_Encoder->context, &m_Encoder->comment, &packet)) > 0)
    {
        ogg_stream_packetin(&m_Encoder->stream, &packet);
        // The identification header sits alone on the first page, as readers expect.
        if (first && !WritePages(true))
            return false;
        first = false;
    }
    // Flushing here ends the page after the last header, so the first frame's data begins on a
    // fresh one.
    if (result < 0 || !WritePages(true))
        return false;
    // The planes start as black: luma 16 with neutral chroma 128. Chroma has half the width and
    // half the height, as 4:2:0 needs.
    m_Luma.assign(size_t{info.frame_width} * info.frame_height, 16);
    m_Cb.assign(size_t{info.frame_width / 2} * (info.frame_height / 2), 128);
    m_Cr.assign(m_Cb.size(), 128);
    // For a pipe, success means it has not failed; header bytes it could not take yet stay queued.
    return m_Pipe >= 0 ? DrainPipe() : std::fflush(m_Output) == 0;
}

// Time spent recording, without the pauses: 2 s before a pause and 0.5 s since the restart give
// 2.5.
double MovieRecorder::RunningSeconds(Clock::time_point now) const
{
    double seconds = m_RecordedSeconds;
    if (m_Running)
        seconds += std::chrono::duration<double>(now - m_RunningSince).count();
    return seconds;
}

void MovieRecorder::Start(Clock::time_point now)
{
    // A second Start while running must not move m_RunningSince, or the time since the first would
    // be lost.
    if (m_Stopped || m_Running)
        return;
    m_Running = true;
    m_RunningSince = now;
}

void MovieRecorder::Pause(Clock::time_point now)
{
    if (!m_Running)
        return;
    // Read while m_Running is still true; otherwise the current run would not be added.
    m_RecordedSeconds = RunningSeconds(now);
    m_Running = false;
}

bool MovieRecorder::IsNewFrameDue(Clock::time_point now) const
{
    if (!m_Running)
        return false;
    if (!m_Settings.realTime)
        return true;
    // Slots are numbered from 0 at the frame rate: at 30 frames a second, slot 15 is due once 0.5
    // s have been recorded.
    return RunningSeconds(now) * m_Settings.frameRate >= static_cast<double>(m_NextSlot);
}

// Fills the three planes from one picture, top row first. It overwrites the held frame, so that
// one must have been submitted already. Rows of the input are taken to be tightly packed.
void MovieRecorder::ConvertFrame(const uint8_t* pixels)
{
    const int32_t width = m_Settings.width;
    const int32_t height = m_Settings.height;
    const uint32_t lumaStride = m_Encoder->info.frame_width;
    const uint32_t chromaStride = lumaStride / 2;
    const size_t rowBytes = size_t(m_Settings.layout == PixelLayout::kYCbCr422 ? width / 2 : width) * 4;
    // Chroma sums over each 2 x 2 block of the picture, halved again at the end.
    std::vector<int> cbSum(size_t(chromaStride) * 2, 0);
    std::vector<int> crSum(cbSum.size(), 0);
    std::vector<int> count(cbSum.size(), 0);
    const int ri = m_Settings.layout == PixelLayout::kBGRA ? 2 : 0;
    const int bi = 2 - ri;
    for (int32_t y = 0; y < height; ++y)
    {
        // Row y of the picture, counted from its top.
        const uint8_t* row = pixels + rowBytes * size_t(m_Settings.topDown ? y : height - 1 - y);
        uint8_t* luma = m_Luma.data() + size_t(y) * lumaStride;
        // The sums hold two rows, one for the even and one for the odd picture row of a block.
        const size_t sumRow = size_t(y & 1) * chromaStride;
        for (int32_t x = 0; x < width; ++x)
        {
            int cb = 0;
            int cr = 0;
            if (m_Settings.layout == PixelLayout::kYCbCr422)
            {
                // A texel is luma, Cb, luma, Cr: even pixels read byte 0, odd ones byte 2, and
                // both share the chroma.
                const uint8_t* texel = row + size_t(x / 2) * 4;
                luma[x] = texel[(x & 1) * 2];
                cb = texel[1];
                cr = texel[3];
            }
            else
            {
                const uint8_t* pixel = row + size_t(x) * 4;
                const int r = pixel[ri];
                const int g = pixel[1];
                const int b = pixel[bi];
                luma[x] = LumaOf(r, g, b);
                cb = CbOf(r, g, b);
                cr = CrOf(r, g, b);
            }
            cbSum[sumRow + size_t(x / 2)] += cb;
            crSum[sumRow + size_t(x / 2)] += cr;
            ++count[sumRow + size_t(x / 2)];
        }
        // The frame's padding repeats the picture's last column.
        std::fill(luma + width, luma + lumaStride, luma[width - 1]);
        // A block row is complete after its odd row, or at the picture's end when the height is
        // odd.
        if ((y & 1) == 1 || y == height - 1)
        {
            uint8_t* cbRow = m_Cb.data() + size_t(y / 2) * chromaStride;
            uint8_t* crRow = m_Cr.data() + size_t(y / 2) * chromaStride;
            const uint32_t columns = static_cast<uint32_t>(width + 1) / 2;
            for (uint32_t c = 0; c < columns; ++c)
            {
                // Four samples inside the picture, two in the last column or row of an odd size,
                // one in the corner where both are odd. Never 0, as the columns stop at the
                // picture's edge. Adding n / 2 rounds to the nearest.
                const int n = count[c] + count[chromaStride + c];
                cbRow[c] = Clamp8((cbSum[c] + cbSum[chromaStride + c] + n / 2) / n);
                crRow[c] = Clamp8((crSum[c] + crSum[chromaStride + c] + n / 2) / n);
            }
            std::fill(cbRow + columns, cbRow + chromaStride, cbRow[columns - 1]);
            std::fill(crRow + columns, crRow + chromaStride, crRow[columns - 1]);
            std::fill(cbSum.begin(), cbSum.end(), 0);
            std::fill(crSum.begin(), crSum.end(), 0);
            std::fill(count.begin(), count.end(), 0);
        }
    }
    // And its last row.
    const uint32_t frameHeight = m_Encoder->info.frame_height;
    // Repeating the edge avoids a hard step inside the last blocks, which would cost bits and blur
    // into the visible picture.
    for (uint32_t y = static_cast<uint32_t>(height); y < frameHeight; ++y)
        std::copy_n(m_Luma.data() + size_t(height - 1) * lumaStride, lumaStride, m_Luma.data() + size_t(y) * lumaStride);
    const uint32_t chromaRows = static_cast<uint32_t>(height + 1) / 2;
    for (uint32_t y = chromaRows; y < frameHeight / 2; ++y)
    {
        std::copy_n(m_Cb.data() + size_t(chromaRows - 1) * chromaStride, chromaStride, m_Cb.data() + size_t(y) * chromaStride);
        std::copy_n(m_Cr.data() + size_t(chromaRows - 1) * chromaStride, chromaStride, m_Cr.data() + size_t(y) * chromaStride);
    }
}

// Without flush, only pages that libogg considers full come out and the rest waits for more
// packets; with it, everything buffered does. A page points into the stream's own memory, so it is
// emitted before the next is asked for.
bool MovieRecorder::WritePages(bool flush)
{
    ogg_page page;
    while ((flush ? ogg_stream_flush(&m_Encoder->stream, &page) : ogg_stream_pageout(&m_Encoder->stream, &page)) > 0)
    {
        if (!Emit(page.header, size_t(page.header_len)) || !Emit(page.body, size_t(page.body_len)))
            return false;
    }
    return true;
}

bool MovieRecorder::Emit(const void* bytes, size_t size)
{
    // A file takes the bytes now. For a pipe they are only queued, so a page is never cut short by
    // a full pipe.
    if (m_Pipe < 0)
        return std::fwrite(bytes, 1, size, m_Output) == size;
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    m_Pending.insert(m_Pending.end(), first, first + size);
    return true;
}

// Sends what the pipe will take without waiting. True means the pipe still works, not that it is
// empty, so callers ask IsPipeBackedUp afterwards. With 10,000 bytes queued and 4,096 taken,
// m_PendingStart becomes 4,096 and the next call goes on from there.
bool MovieRecorder::DrainPipe()
{
    while (IsPipeBackedUp())
    {
        const ssize_t written =
            WriteToPipe(m_Pipe, m_Pending.data() + m_PendingStart, m_Pending.size() - m_PendingStart);
        if (written > 0)
            m_PendingStart += size_t(written);
        else if (written < 0 && errno == EINTR)
            continue;
        else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        else
            return false;
    }
    m_Pending.clear();
    m_PendingStart = 0;
    return true;
}

// Hands the planes to the encoder and moves the resulting packets into Ogg pages. With last set,
// the final packet is marked as the end of the stream and the partly filled page is flushed too.
bool MovieRecorder::SubmitHeld(bool last)
{
    const th_info& info = m_Encoder->info;
    th_ycbcr_buffer buffer;
    buffer[0] = {static_cast<int>(info.frame_width), static_cast<int>(info.frame_height),
                 static_cast<int>(info.frame_width), m_Luma.data()};
    buffer[1] = {static_cast<int>(info.frame_width / 2), static_cast<int>(info.frame_height / 2),
                 static_cast<int>(info.frame_width / 2), m_Cb.data()};
    buffer[2] = {static_cast<int>(info.frame_width / 2), static_cast<int>(info.frame_height / 2),
                 static_cast<int>(info.frame_width / 2), m_Cr.data()};
    if (th_encode_ycbcr_in(m_Encoder->context, buffer) != 0)
        return false;
    // Cleared as soon as the encoder has the frame, so a later failure cannot submit it twice.
    m_HasHeld = false;
    ogg_packet packet;
    int result = 0;
    while ((result = th_encode_packetout(m_Encoder->context, last ? 1 : 0, &packet)) > 0)
        ogg_stream_packetin(&m_Encoder->stream, &packet);
    return result >= 0 && WritePages(last);
}

bool MovieRecorder::EncodeFrame(const void* pixels, Clock::time_point now)
{
    if (!m_Running || pixels == nullptr)
        return false;
    if (m_Settings.realTime)
    {
        // The moments that passed since the last frame without one of their own.
        const double slot = std::floor(RunningSeconds(now) * m_Settings.frameRate);
        // At 30 frames a second with slot 10 next, a frame at 0.45 s falls in slot 13: three are
        // counted as dropped and 14 comes next. A frame that comes early skips this and takes the
        // next slot.
        if (slot > static_cast<double>(m_NextSlot))
        {
            // Capped so that the counter stops at its maximum instead of wrapping.
            const double missed = std::min(slot - static_cast<double>(m_NextSlot), double(UINT32_MAX - m_DroppedFrames));
            m_DroppedFrames += static_cast<uint32_t>(missed);
            m_NextSlot = static_cast<uint64_t>(slot);
        }
    }
    ++m_NextSlot;
    // Checked before the encoder sees anything: dropping a whole picture leaves the stream valid,
    // while dropping encoded bytes would break it. The frame already held is kept.
    if (m_Pipe >= 0 && !m_Failed)
    {
        if (!DrainPipe())
            m_Failed = true;
        else if (IsPipeBackedUp())
        {
            // The reader is behind: this frame is left out whole.
            ++m_DroppedEncoderFrames;
            return false;
        }
    }
    // The order matters: the held frame must leave the planes before ConvertFrame reuses them.
    // Bytes the pipe does not take here are no failure; they wait for the next call. m_Failed is
    // never reset, so later frames are refused as well.
    if (m_Failed || (m_HasHeld && !SubmitHeld(false)) || (m_Pipe >= 0 && !DrainPipe()))
    {
        // The output or the encoder gave up: the frame is counted, not written.
        m_Failed = true;
        ++m_DroppedEncoderFrames;
        return false;
    }
    ConvertFrame(static_cast<const uint8_t*>(pixels));
    m_HasHeld = true;
    // Counted when accepted; the frame reaches the encoder at the next call or in Stop.
    ++m_EncodedFrames;
    return true;
}

void MovieRecorder::Stop()
{
    if (m_Stopped)
        return;
    // Set first, so that the destructor's call after an explicit Stop does nothing.
    m_Stopped = true;
    m_Running = false;
    if (m_Encoder != nullptr && m_Encoder->context != nullptr && m_HasHeld && !m_Failed)
        SubmitHeld(true);
    if (m_Pipe >= 0)
    {
        // The reader gets a limited time to take the rest, so a stalled one cannot hold the caller
        // for good.
        const auto until = Clock::now() + std::chrono::milliseconds(kPipeFinishMilliseconds);
        while (!m_Failed && DrainPipe() && IsPipeBackedUp())
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            pollfd ready{m_Pipe, POLLOUT, 0};
            // The wait is for the time left only. An interrupted poll goes round again with a
            // fresh remainder, and a reader that has gone wakes it, after which the write fails
            // and ends the loop.
            if (left <= 0 || ::poll(&ready, 1, int(left)) == 0)
                break;
        }
        ::close(m_Pipe);
        m_Pipe = -1;
        m_Pending.clear();
        m_PendingStart = 0;
    }
    if (m_Output != nullptr)
    {
        std::fclose(m_Output);
        m_Output = nullptr;
    }
}
} // namespace Mirel::MovieEncoder
