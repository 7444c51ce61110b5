#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The content builder's Ogg Vorbis encoder over libvorbisenc: interleaved float samples become one
// Ogg Vorbis stream at a chosen VBR quality. Its own small library (no engine), so that the audio
// kit's tests make their compressed fixtures with it as the builder makes clips. Any thread.
struct VorbisEncodeSettings
{
    int channels = 1;
    int sampleRate = 48000;
    // libvorbisenc's VBR quality, -0.1 (smallest) to 1.0 (best).
    float quality = 0.6f;
    // Seeds the stream's serial number, so that the same samples give the same bytes.
    int serial = 1;
};

// Encodes frames × channels interleaved samples in -1..1. False with `error` set when the encoder
// refuses the settings; `out` then holds nothing.
bool EncodeOggVorbis(const float* samples, uint32_t frames, const VorbisEncodeSettings& settings,
                     std::vector<uint8_t>& out, std::string& error);
