#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Tiny Ogg Theora movies made in the process by libtheora's encoder, for the tests, benchmarks
// and fuzz seeds of the media stack. Frame i is filled with the luma of lumaOf(i) (a flat grey
// with a brighter left half, so that conversion and orientation show) and neutral chroma.
struct TheoraTestMovieOptions
{
    uint32_t width = 64;
    uint32_t height = 36;
    uint32_t frames = 4;
    uint32_t fpsNumerator = 4;
    uint32_t fpsDenominator = 1;
    // Luma of frame i is firstLuma + i * lumaStep (clamped to 16 ... 235).
    int firstLuma = 40;
    int lumaStep = 40;
    // Instead of the flat frames: noise in every sample (the decoder's worst case), or a diagonal
    // gradient of luma and chroma that moves a few pixels a frame (a smooth picture, cheap to
    // decode).
    enum class Pattern
    {
        Flat,
        Noise,
        MovingGradient,
    };
    Pattern pattern = Pattern::Flat;
};

std::vector<uint8_t> MakeTheoraTestMovie(const TheoraTestMovieOptions& options);
// Writes the movie to path; false when it cannot.
bool WriteTheoraTestMovie(const std::string& path, const TheoraTestMovieOptions& options);
// The luma frame i was filled with.
int TheoraTestMovieLuma(const TheoraTestMovieOptions& options, uint32_t frame);
