#pragma once

#include <lzma/LzmaEnc.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// Makes LZMA test data in the stored form (5 property bytes, then the raw stream). The engine
// only ever decodes LZMA, so the SDK's encoder is built for the tests alone.
inline std::vector<uint8_t> EncodeLzmaForTest(const std::vector<uint8_t>& input, bool endMark = true)
{
    static ISzAlloc allocator = {[](void*, size_t size) { return std::malloc(size); },
                                 [](void*, void* address) { std::free(address); }};
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.level = 5;
    properties.dictSize = 1 << 16;
    std::vector<uint8_t> output(input.size() + input.size() / 2 + 1024);
    SizeT streamSize = output.size() - 5;
    SizeT propertySize = 5;
    const SRes result = LzmaEncode(output.data() + 5, &streamSize, input.data(), input.size(), &properties,
                                   output.data(), &propertySize, endMark ? 1 : 0, nullptr, &allocator, &allocator);
    if (result != SZ_OK || propertySize != 5)
        return {};
    output.resize(streamSize + 5);
    return output;
}

// Text-like bytes that compress well, the same for every run.
inline std::vector<uint8_t> MakeCompressibleBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1103515245u + 12345u;
        bytes[i] = uint8_t("archive block data "[(state >> 16) % 8 + (i % 11)]);
    }
    return bytes;
}

// Bytes no compressor can shrink.
inline std::vector<uint8_t> MakeNoiseBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < size; ++i)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        bytes[i] = uint8_t(state >> 24);
    }
    return bytes;
}
