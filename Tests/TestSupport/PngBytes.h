#pragma once

// PNG files built in a test: any colour type and depth, optionally interlaced, with whole or
// damaged chunks, for the readers of launch images.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test
{

inline void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(length >> shift));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.push_back(static_cast<uint8_t>(crc >> shift));
}

// rows: the filtered scanlines' raw bytes without the filter byte, one string per row.
inline std::vector<uint8_t> MakePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                                    const std::vector<std::vector<uint8_t>>& rows,
                                    const std::vector<uint8_t>& palette = {})
{
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(value >> shift));
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    AppendChunk(png, "IHDR", header);
    if (!palette.empty())
        AppendChunk(png, "PLTE", palette);
    std::vector<uint8_t> raw;
    for (const auto& row : rows)
    {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

// A width x height RGBA8 picture of one colour.
inline std::vector<uint8_t> MakeSolidPng(uint32_t width, uint32_t height, const uint8_t (&rgba)[4])
{
    std::vector<std::vector<uint8_t>> rows(height);
    for (auto& row : rows)
        for (uint32_t x = 0; x < width; ++x)
            row.insert(row.end(), rgba, rgba + 4);
    return MakePng(width, height, 8, 6, rows);
}

} // namespace test
