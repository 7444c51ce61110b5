// The Ogg Vorbis encoder: libvorbisenc's VBR set-up, the three header packets on pages of their
// own, then the audio in analysis blocks flushed page by page.
#include "Tools/ContentBuilder/Audio/VorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace
{
void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Moves every block the analysis holds into packets and the packets onto pages.
void Drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::vector<uint8_t>& out)
{
    while (vorbis_analysis_blockout(&dsp, &block) == 1)
    {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
        {
            ogg_stream_packetin(&stream, &packet);
            ogg_page page;
            while (ogg_stream_pageout(&stream, &page) != 0)
                Append(out, page);
        }
    }
}
} // namespace

bool EncodeOggVorbis(const float* samples, uint32_t frames, const VorbisEncodeSettings& settings,
                     std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (settings.channels < 1 || settings.channels > 255 || (frames > 0 && samples == nullptr))
    {
        error = "bad channel count or samples";
        return false;
    }
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, settings.channels, settings.sampleRate, settings.quality) != 0)
    {
        vorbis_info_clear(&info);
        error = "libvorbisenc refuses " + std::to_string(settings.channels) + " channels at " +
                std::to_string(settings.sampleRate) + " Hz, quality " + std::to_string(settings.quality);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, settings.serial);

    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    // Audio starts on a fresh page, as decoders expect.
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(out, page);

    constexpr uint32_t kChunk = 1024;
    const size_t channels = size_t(settings.channels);
    for (uint32_t done = 0; done < frames;)
    {
        const uint32_t count = std::min(kChunk, frames - done);
        float** planes = vorbis_analysis_buffer(&dsp, int(count));
        for (uint32_t n = 0; n < count; ++n)
            for (size_t c = 0; c < channels; ++c)
                planes[c][n] = samples[(size_t(done) + n) * channels + c];
        vorbis_analysis_wrote(&dsp, int(count));
        Drain(dsp, block, stream, out);
        done += count;
    }
    // Zero frames written marks the end of the stream; the last page then carries its flag.
    vorbis_analysis_wrote(&dsp, 0);
    Drain(dsp, block, stream, out);
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(out, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}
