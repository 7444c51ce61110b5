#pragma once

// A movie file the engine recorded, decoded through the media stack's reader into its pictures,
// for the suites that look at what was recorded.
#include "Platform/Media/TheoraMovie.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test
{

struct DecodedMovie
{
    // Whether the file opened and its decoding started; the reason in error when not.
    bool opened = false;
    std::string error;
    // The headers' format (all zero when they could not be read).
    Mirel::Media::TheoraMovieFormat format;
    // Every picture decoded, BGRA rows from the top.
    std::vector<std::vector<uint8_t>> pictures;
};

// A recording's bytes as they came (from a file or a pipe).
inline DecodedMovie DecodeMovieBytes(std::vector<uint8_t> recorded)
{
    // Beyond any side the recorder takes.
    constexpr uint32_t kMaxDimension = 8192;
    DecodedMovie movie;
    auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(recorded));
    Mirel::Media::TheoraMovieReader reader;
    if (!reader.Open(bytes, kMaxDimension, movie.error))
        return movie;
    movie.format = reader.GetFormat();
    if (!reader.StartDecoding(movie.error))
        return movie;
    movie.opened = true;
    const size_t rowBytes = size_t(movie.format.pictureWidth) * 4;
    int64_t index = 0;
    while (reader.DecodeNextFrame(index))
    {
        movie.pictures.emplace_back(rowBytes * movie.format.pictureHeight);
        reader.ConvertToBGRA(movie.pictures.back().data(), rowBytes);
    }
    return movie;
}

inline DecodedMovie DecodeMovieFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return DecodeMovieBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

} // namespace test
