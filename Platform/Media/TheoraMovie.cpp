#include "Platform/Media/TheoraMovie.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <dlfcn.h>

namespace Mirel::Media
{
namespace
{
// Bytes handed to the page reader at a time: the reader copies what it is given, so a whole movie
// is never held twice.
constexpr size_t kFeedBytes = 64 * 1024;

// The Theora decoder is opened with the first movie, not at start-up: it and the drawing library
// it is built against would otherwise be loaded and relocated by every run of the player.
struct TheoraLibrary
{
    void (*infoInit)(th_info* info) = nullptr;
    void (*infoClear)(th_info* info) = nullptr;
    void (*commentInit)(th_comment* comment) = nullptr;
    void (*commentClear)(th_comment* comment) = nullptr;
    int (*decodeHeaderIn)(th_info* info, th_comment* comment, th_setup_info** setup, ogg_packet* packet) = nullptr;
    th_dec_ctx* (*decodeAlloc)(const th_info* info, const th_setup_info* setup) = nullptr;
    void (*setupFree)(th_setup_info* setup) = nullptr;
    void (*decodeFree)(th_dec_ctx* decoder) = nullptr;
    int (*decodePacketIn)(th_dec_ctx* decoder, const ogg_packet* packet, ogg_int64_t* granule) = nullptr;
    int (*decodeYCbCrOut)(th_dec_ctx* decoder, th_ycbcr_buffer buffer) = nullptr;
    ogg_int64_t (*granuleFrame)(void* decoder, ogg_int64_t granule) = nullptr;
    bool loaded = false;
};

TheoraLibrary g_Theora;

template <class Function>
bool LoadSymbol(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Opens the library once (kept open for the process's life); false when it or one of its
// functions is missing.
bool EnsureTheoraLoaded()
{
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = ::dlopen("libtheoradec.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        TheoraLibrary& th = g_Theora;
        th.loaded = LoadSymbol(library, "th_info_init", th.infoInit) &&
                    LoadSymbol(library, "th_info_clear", th.infoClear) &&
                    LoadSymbol(library, "th_comment_init", th.commentInit) &&
                    LoadSymbol(library, "th_comment_clear", th.commentClear) &&
                    LoadSymbol(library, "th_decode_headerin", th.decodeHeaderIn) &&
                    LoadSymbol(library, "th_decode_alloc", th.decodeAlloc) &&
                    LoadSymbol(library, "th_setup_free", th.setupFree) &&
                    LoadSymbol(library, "th_decode_free", th.decodeFree) &&
                    LoadSymbol(library, "th_decode_packetin", th.decodePacketIn) &&
                    LoadSymbol(library, "th_decode_ycbcr_out", th.decodeYCbCrOut) &&
                    LoadSymbol(library, "th_granule_frame", th.granuleFrame);
    });
    return g_Theora.loaded;
}
} // namespace

struct TheoraMovieReader::Stream
{
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    bool streamStarted = false;
    int serial = 0;
    size_t fed = 0;
    th_info info{};
    th_comment comment{};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    th_ycbcr_buffer picture{};
    // The first frame's packet, met while the headers ended and decoded first.
    ogg_packet pending{};
    bool hasPending = false;

    Stream()
    {
        ogg_sync_init(&sync);
        g_Theora.infoInit(&info);
        g_Theora.commentInit(&comment);
    }
    ~Stream()
    {
        if (decoder != nullptr)
            g_Theora.decodeFree(decoder);
        if (setup != nullptr)
            g_Theora.setupFree(setup);
        g_Theora.commentClear(&comment);
        g_Theora.infoClear(&info);
        if (streamStarted)
            ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }

    // Hands the next bytes to the page reader; false when all were handed over.
    bool Feed(const std::vector<uint8_t>& bytes)
    {
        if (fed >= bytes.size())
            return false;
        const size_t count = std::min(kFeedBytes, bytes.size() - fed);
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(count));
        if (buffer == nullptr)
            return false;
        std::memcpy(buffer, bytes.data() + fed, count);
        ogg_sync_wrote(&sync, static_cast<long>(count));
        fed += count;
        return true;
    }

    // The next page of the file; false at its end.
    bool NextPage(const std::vector<uint8_t>& bytes, ogg_page& page)
    {
        for (;;)
        {
            const int result = ogg_sync_pageout(&sync, &page);
            if (result == 1)
                return true;
            // -1: bytes skipped to find the next page; 0: more bytes needed.
            if (result == 0 && !Feed(bytes))
                return false;
        }
    }

    // The next packet of the Theora stream; false at the end of the file.
    bool NextPacket(const std::vector<uint8_t>& bytes, ogg_packet& packet)
    {
        for (;;)
        {
            if (streamStarted)
            {
                const int result = ogg_stream_packetout(&stream, &packet);
                if (result == 1)
                    return true;
                if (result == -1)
                    continue; // a gap in the stream: the packets after it still decode
            }
            ogg_page page;
            if (!NextPage(bytes, page))
                return false;
            if (!streamStarted || ogg_page_serialno(&page) != serial)
                continue;
            ogg_stream_pagein(&stream, &page);
        }
    }
};

TheoraMovieReader::TheoraMovieReader() = default;
TheoraMovieReader::~TheoraMovieReader() = default;

void TheoraMovieReader::Reset()
{
    m_Stream = std::make_unique<Stream>();
    m_NextFrame = 0;
    m_HaveFrame = false;
}

bool TheoraMovieReader::ReadHeaders(std::string& error)
{
    Reset();
    Stream& s = *m_Stream;
    // The Theora stream is the first whose opening packet is a Theora header; the others (sound,
    // skeletons) are passed over.
    ogg_page page;
    while (!s.streamStarted)
    {
        if (!s.NextPage(*m_Bytes, page))
        {
            error = "no Theora stream";
            return false;
        }
        if (!ogg_page_bos(&page))
            continue;
        ogg_stream_state probe;
        ogg_stream_init(&probe, ogg_page_serialno(&page));
        ogg_stream_pagein(&probe, &page);
        ogg_packet packet;
        bool theora = false;
        if (ogg_stream_packetout(&probe, &packet) == 1)
            theora = g_Theora.decodeHeaderIn(&s.info, &s.comment, &s.setup, &packet) > 0;
        if (theora)
        {
            s.stream = probe;
            s.streamStarted = true;
            s.serial = ogg_page_serialno(&page);
        }
        else
        {
            ogg_stream_clear(&probe);
            g_Theora.infoClear(&s.info);
            g_Theora.infoInit(&s.info);
        }
    }
    for (;;)
    {
        ogg_packet packet;
        if (!s.NextPacket(*m_Bytes, packet))
        {
            error = "the Theora headers are incomplete";
            return false;
        }
        const int result = g_Theora.decodeHeaderIn(&s.info, &s.comment, &s.setup, &packet);
        if (result < 0)
        {
            error = "a Theora header is damaged";
            return false;
        }
        if (result == 0)
        {
            s.pending = packet;
            s.hasPending = true;
            return true;
        }
    }
}

bool TheoraMovieReader::Open(std::shared_ptr<const std::vector<uint8_t>> bytes, uint32_t maxDimension, std::string& error)
{
    m_Bytes = std::move(bytes);
    m_Format = TheoraMovieFormat{};
    if (!EnsureTheoraLoaded())
    {
        error = "the movie decoder library (libtheoradec.so.1) could not be loaded";
        m_Stream.reset();
        return false;
    }
    if (m_Bytes == nullptr || !ReadHeaders(error))
    {
        if (error.empty())
            error = "no movie data";
        m_Stream.reset();
        return false;
    }
    const th_info& info = m_Stream->info;
    TheoraMovieFormat format;
    format.pictureWidth = info.pic_width;
    format.pictureHeight = info.pic_height;
    format.pictureX = info.pic_x;
    format.pictureY = info.pic_y;
    format.frameWidth = info.frame_width;
    format.frameHeight = info.frame_height;
    format.fpsNumerator = info.fps_numerator;
    format.fpsDenominator = info.fps_denominator;
    format.pixelFormat = info.pixel_fmt;
    if (format.pictureWidth == 0 || format.pictureHeight == 0 ||
        uint64_t{format.pictureX} + format.pictureWidth > format.frameWidth ||
        uint64_t{format.pictureY} + format.pictureHeight > format.frameHeight)
        error = "the picture lies outside the frame";
    else if (format.fpsNumerator == 0 || format.fpsDenominator == 0 || format.fpsNumerator > INT32_MAX)
        error = "the frame rate is invalid";
    else if (format.pixelFormat != TH_PF_420 && format.pixelFormat != TH_PF_422 && format.pixelFormat != TH_PF_444)
        error = "the pixel format is unsupported";
    // The coded frame is what the decoder allocates; the picture is what becomes a texture.
    else if (format.frameWidth > maxDimension || format.frameHeight > maxDimension)
        error = "the video size " + std::to_string(format.pictureWidth) + "x" + std::to_string(format.pictureHeight) +
                " exceeds the maximum texture size " + std::to_string(maxDimension);
    if (!error.empty())
    {
        m_Stream.reset();
        return false;
    }

    // The frame count from the last granule position of the stream's pages: its key-frame part
    // plus the frames after it (from stream version 3.2.1 on the position counts frames from 1).
    int64_t lastGranule = -1;
    {
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        size_t fed = 0;
        ogg_page page;
        for (;;)
        {
            const int result = ogg_sync_pageout(&sync, &page);
            if (result == 1)
            {
                if (ogg_page_serialno(&page) == m_Stream->serial && ogg_page_granulepos(&page) >= 0)
                    lastGranule = ogg_page_granulepos(&page);
                continue;
            }
            if (result == -1)
                continue;
            if (fed >= m_Bytes->size())
                break;
            const size_t count = std::min(kFeedBytes, m_Bytes->size() - fed);
            char* buffer = ogg_sync_buffer(&sync, static_cast<long>(count));
            if (buffer == nullptr)
                break;
            std::memcpy(buffer, m_Bytes->data() + fed, count);
            ogg_sync_wrote(&sync, static_cast<long>(count));
            fed += count;
        }
        ogg_sync_clear(&sync);
    }
    if (lastGranule >= 0)
    {
        const int shift = info.keyframe_granule_shift;
        const int64_t keyframe = lastGranule >> shift;
        const int64_t delta = lastGranule - (keyframe << shift);
        const bool countsFromOne = info.version_major > 3 || (info.version_major == 3 && info.version_minor > 2) ||
                                   (info.version_major == 3 && info.version_minor == 2 && info.version_subminor >= 1);
        format.frameCount = keyframe + delta + (countsFromOne ? 0 : 1);
        if (format.frameCount < 0)
            format.frameCount = 0;
    }
    m_Format = format;
    return true;
}

bool TheoraMovieReader::StartDecoding(std::string& error)
{
    if (m_Bytes == nullptr || m_Format.pictureWidth == 0)
    {
        error = "the movie is not open";
        return false;
    }
    if (!ReadHeaders(error))
        return false;
    m_Stream->decoder = g_Theora.decodeAlloc(&m_Stream->info, m_Stream->setup);
    if (m_Stream->decoder == nullptr)
    {
        error = "the decoder refused the headers";
        return false;
    }
    return true;
}

bool TheoraMovieReader::DecodeNextFrame(int64_t& frameIndex)
{
    if (m_Stream == nullptr || m_Stream->decoder == nullptr)
        return false;
    Stream& s = *m_Stream;
    ogg_packet packet;
    if (s.hasPending)
    {
        packet = s.pending;
        s.hasPending = false;
    }
    else if (!s.NextPacket(*m_Bytes, packet))
        return false;
    ogg_int64_t granule = -1;
    const int result = g_Theora.decodePacketIn(s.decoder, &packet, &granule);
    if (result < 0)
    {
        m_LastError = "a Theora packet is damaged";
        return false;
    }
    if (g_Theora.decodeYCbCrOut(s.decoder, s.picture) != 0)
    {
        m_LastError = "the decoder gave no picture";
        return false;
    }
    m_HaveFrame = true;
    int64_t index = m_NextFrame;
    if (granule >= 0)
    {
        const ogg_int64_t fromGranule = g_Theora.granuleFrame(s.decoder, granule);
        if (fromGranule >= 0)
            index = fromGranule;
    }
    m_NextFrame = index + 1;
    frameIndex = index;
    return true;
}

const void* TheoraMovieReader::GetYCbCr() const
{
    return m_HaveFrame ? m_Stream->picture : nullptr;
}

void TheoraMovieReader::ConvertToBGRA(uint8_t* bgra, size_t bytesPerRow) const
{
    if (!m_HaveFrame)
        return;
    const th_ycbcr_buffer& p = m_Stream->picture;
    const int shiftX = m_Format.pixelFormat == TH_PF_444 ? 0 : 1;
    const int shiftY = m_Format.pixelFormat == TH_PF_420 ? 1 : 0;
    const uint32_t x = m_Format.pictureX;
    const uint32_t y = m_Format.pictureY;
    const uint8_t* luma = p[0].data + static_cast<ptrdiff_t>(y) * p[0].stride + x;
    const uint8_t* cb = p[1].data + static_cast<ptrdiff_t>(y >> shiftY) * p[1].stride + (x >> shiftX);
    const uint8_t* cr = p[2].data + static_cast<ptrdiff_t>(y >> shiftY) * p[2].stride + (x >> shiftX);
    ConvertYCbCrToBGRA(luma, p[0].stride, cb, p[1].stride, cr, p[2].stride, shiftX, shiftY, m_Format.pictureWidth,
                       m_Format.pictureHeight, bgra, bytesPerRow);
}

namespace
{
// Pixels converted per pass of the 4:4:4 loop, whose chroma is widened to one value per pixel
// first.
constexpr uint32_t kChunk = 1024;

inline int32_t Clamp255(int32_t v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// One pixel, its bytes in memory order B, G, R, A. The fixed-size copy is a plain store that the
// compiler keeps in vector registers.
inline void StorePixel(uint8_t* out, int32_t c, int32_t bu, int32_t guv, int32_t rv)
{
    const uint32_t value = static_cast<uint32_t>(Clamp255((c + bu) >> 8)) |
                           static_cast<uint32_t>(Clamp255((c + guv) >> 8)) << 8 |
                           static_cast<uint32_t>(Clamp255((c + rv) >> 8)) << 16 | 0xFF000000u;
    std::memcpy(out, &value, 4);
}
} // namespace

// Chosen at load by the processor: 32-bit multiplies in eight lanes where AVX2 has them, which
// the baseline x86-64 instruction set lacks. Not under TSan: the choosing runs while the
// dynamic loader relocates the program, before the sanitizer's runtime is up, and its
// instrumented code crashes the process there.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void ConvertYCbCrToBGRA(const uint8_t* y, ptrdiff_t yStride, const uint8_t* cb, ptrdiff_t cbStride, const uint8_t* cr,
                        ptrdiff_t crStride, int chromaShiftX, int chromaShiftY, uint32_t width, uint32_t height,
                        uint8_t* bgra, size_t bytesPerRow)
{
    int16_t du[kChunk];
    int16_t dv[kChunk];
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint8_t* yRow = y + static_cast<ptrdiff_t>(row) * yStride;
        const uint8_t* cbRow = cb + static_cast<ptrdiff_t>(row >> chromaShiftY) * cbStride;
        const uint8_t* crRow = cr + static_cast<ptrdiff_t>(row >> chromaShiftY) * crStride;
        uint8_t* out = bgra + static_cast<size_t>(row) * bytesPerRow;
        if (chromaShiftX == 1)
        {
            // Chroma sample i covers pixels 2i and 2i + 1: the pair shares its terms.
            const uint32_t pairs = width / 2;
            for (uint32_t i = 0; i < pairs; ++i)
            {
                const int32_t d = cbRow[i] - 128;
                const int32_t e = crRow[i] - 128;
                const int32_t bu = 516 * d;
                const int32_t guv = -100 * d - 208 * e;
                const int32_t rv = 409 * e;
                StorePixel(out + 8 * size_t{i}, 298 * (yRow[2 * i] - 16) + 128, bu, guv, rv);
                StorePixel(out + 8 * size_t{i} + 4, 298 * (yRow[2 * i + 1] - 16) + 128, bu, guv, rv);
            }
            if ((width & 1) != 0)
            {
                const int32_t d = cbRow[pairs] - 128;
                const int32_t e = crRow[pairs] - 128;
                StorePixel(out + 8 * size_t{pairs}, 298 * (yRow[width - 1] - 16) + 128, 516 * d, -100 * d - 208 * e,
                           409 * e);
            }
            continue;
        }
        for (uint32_t start = 0; start < width; start += kChunk)
        {
            const uint32_t count = width - start < kChunk ? width - start : kChunk;
            for (uint32_t x = 0; x < count; ++x)
            {
                du[x] = static_cast<int16_t>(cbRow[start + x] - 128);
                dv[x] = static_cast<int16_t>(crRow[start + x] - 128);
            }
            const uint8_t* luma = yRow + start;
            uint8_t* pixels = out + size_t{start} * 4;
            for (uint32_t x = 0; x < count; ++x)
            {
                const int32_t d = du[x];
                const int32_t e = dv[x];
                StorePixel(pixels + 4 * size_t{x}, 298 * (luma[x] - 16) + 128, 516 * d, -100 * d - 208 * e, 409 * e);
            }
        }
    }
}
} // namespace Mirel::Media
