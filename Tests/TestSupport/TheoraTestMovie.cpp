/*
 * Encodes a short synthetic movie with libtheora and packs it into Ogg pages in memory, optionally
 * writing the bytes to a file. Each frame is drawn into luma and chroma buffers, given to the
 * encoder, and its packets pass through one Ogg stream whose finished pages are appended to the
 * result. The header packets must be drained before the first frame.
 */
#include "Tests/TestSupport/TheoraTestMovie.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace
{
// Copies at once, because the page points into memory of the stream that later calls may reuse.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

int TheoraTestMovieLuma(const TheoraTestMovieOptions& options, uint32_t frame)
{
    // With the default options frame 4 gives 40 + 4 * 40 = 200, and frame 5 would give 240 but
    // stays at 235.
    return std::clamp(options.firstLuma + static_cast<int>(frame) * options.lumaStep, 16, 235);
}

std::vector<uint8_t> MakeTheoraTestMovie(const TheoraTestMovieOptions& options)
{
    th_info info;
    th_info_init(&info);
    // Theora codes whole 16 x 16 blocks, so the frame is rounded up while the picture keeps the
    // requested size: a height of 36 is coded as 48.
    info.frame_width = (options.width + 15) & ~15u;
    info.frame_height = (options.height + 15) & ~15u;
    info.pic_width = options.width;
    info.pic_height = options.height;
    info.pic_x = 0;
    info.pic_y = 0;
    info.fps_numerator = options.fpsNumerator;
    info.fps_denominator = options.fpsDenominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    // A zero bitrate leaves the quality value in charge of the encoding.
    info.target_bitrate = 0;
    info.quality = 48;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    std::vector<uint8_t> out;
    // Settings the encoder refuses give an empty result, which WriteTheoraTestMovie reports as
    // false.
    if (encoder == nullptr)
    {
        th_info_clear(&info);
        return out;
    }
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4d697265);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    ogg_page page;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0)
    {
        ogg_stream_packetin(&stream, &packet);
        // The identification header sits alone on the first page.
        if (first && ogg_stream_flush(&stream, &page) > 0)
            AppendPage(out, page);
        first = false;
    }
    // Ends the header pages here, since the first video packet has to start on a fresh page.
    while (ogg_stream_flush(&stream, &page) > 0)
        AppendPage(out, page);

    // The buffers cover the padded frame, not just the picture: 64 x 48 luma samples and 32 x 24
    // chroma samples for the defaults.
    std::vector<uint8_t> luma(size_t{info.frame_width} * info.frame_height);
    std::vector<uint8_t> chroma(size_t{info.frame_width / 2} * (info.frame_height / 2), 128);
    // The fixed seed repeats the same noise on every run.
    std::mt19937 random(7);
    for (uint32_t f = 0; f < options.frames; ++f)
    {
        const int value = TheoraTestMovieLuma(options, f);
        using Pattern = TheoraTestMovieOptions::Pattern;
        for (uint32_t y = 0; y < info.frame_height; ++y)
            for (uint32_t x = 0; x < info.frame_width; ++x)
            {
                int v = value;
                // Frame 0 of the default movie is 60 on the left and 40 on the right; at 235 both
                // halves are equal. The other two patterns also stay within 16 to 235.
                if (options.pattern == Pattern::Flat && x < info.frame_width / 2)
                    v = std::min(v + 20, 235);
                else if (options.pattern == Pattern::Noise)
                    v = static_cast<int>(random() % 220) + 16;
                else if (options.pattern == Pattern::MovingGradient)
                    v = 16 + static_cast<int>((x + y + 4 * f) % 440) / 2;
                luma[size_t{y} * info.frame_width + x] = static_cast<uint8_t>(v);
            }
        // Chroma has half the resolution, so its 2 samples per frame keep pace with the 4 of the
        // luma.
        if (options.pattern == Pattern::MovingGradient)
            for (uint32_t y = 0; y < info.frame_height / 2; ++y)
                for (uint32_t x = 0; x < info.frame_width / 2; ++x)
                    chroma[size_t{y} * (info.frame_width / 2) + x] = static_cast<uint8_t>(64 + (x + 2 * f) % 128);
        th_ycbcr_buffer buffer;
        buffer[0] = {static_cast<int>(info.frame_width), static_cast<int>(info.frame_height),
                     static_cast<int>(info.frame_width), luma.data()};
        // Both chroma planes share one buffer.
        for (int plane = 1; plane < 3; ++plane)
            buffer[plane] = {static_cast<int>(info.frame_width / 2), static_cast<int>(info.frame_height / 2),
                             static_cast<int>(info.frame_width / 2), chroma.data()};
        th_encode_ycbcr_in(encoder, buffer);
        // Marks the final frame so that its packet ends the stream. With zero frames the movie
        // holds headers alone.
        const int last = f + 1 == options.frames ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0)
            ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) > 0)
            AppendPage(out, page);
    }
    // The loop above takes only pages that are ready, so the remainder is forced out here.
    while (ogg_stream_flush(&stream, &page) > 0)
        AppendPage(out, page);
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

bool WriteTheoraTestMovie(const std::string& path, const TheoraTestMovieOptions& options)
{
    const std::vector<uint8_t> bytes = MakeTheoraTestMovie(options);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed first, even after a short write, and a failed close counts as failure.
    return std::fclose(file) == 0 && ok && !bytes.empty();
}
