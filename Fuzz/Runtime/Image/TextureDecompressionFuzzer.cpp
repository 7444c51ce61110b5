// Decodes arbitrary bytes as any texture format, at any size (capped), into destinations of sizes
// near the image's, and reads regions of them. Whatever the input: nothing is read past the data
// (a copy of exactly its size), nothing is written past the destination (exactly its size) or
// outside the image's pixels that fit in it, a refused image leaves the destination as it was,
// and a decoded region holds the pixels it was asked for.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/TextureDecompression.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Large enough for every block edge and the PVRTC minimums, small enough for quick runs.
constexpr int32_t kMaxEdge = 512;
constexpr uint8_t kUntouched = 0xA5;

int16_t ReadInt16(const uint8_t* bytes)
{
    return int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
}

// A signed size in -kMaxEdge .. kMaxEdge.
int32_t Size(const uint8_t* bytes)
{
    return int32_t(ReadInt16(bytes)) % (kMaxEdge + 1);
}

// The destination's edge: the image's plus or minus up to 8, never negative.
int32_t Near(int32_t edge, uint8_t delta)
{
    return std::max(0, std::max(edge, 0) + int32_t(delta % 17) - 8);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t header[16];
    if (!fuzz::TakeLeading(data, size, header))
        return 0;
    const int32_t format = header[0] % 64;
    const int32_t width = Size(header + 1);
    const int32_t height = Size(header + 3);
    const int32_t destinationWidth = Near(width, header[5]);
    const int32_t destinationHeight = Near(height, header[6]);
    const dynamic_array<uint8_t> source = fuzz::CopyInput(data, size);

    std::vector<uint8_t> destination(size_t(destinationWidth) * size_t(destinationHeight) * 4, kUntouched);
    const bool decoded = DecompressTextureImage(format, width, height, source.data(), source.size(),
                                                destinationWidth, destinationHeight, destination.data());
    const int32_t columns = decoded ? std::clamp(width, 0, destinationWidth) : 0;
    const int32_t rows = decoded ? std::clamp(height, 0, destinationHeight) : 0;
    for (int32_t y = 0; y < destinationHeight; ++y)
        for (int32_t x = 0; x < destinationWidth; ++x)
        {
            if (x < columns && y < rows)
                continue;
            const uint8_t* pixel = &destination[(size_t(y) * size_t(destinationWidth) + size_t(x)) * 4];
            fuzz::Require(pixel[0] == kUntouched && pixel[1] == kUntouched && pixel[2] == kUntouched &&
                          pixel[3] == kUntouched);
        }

    const int32_t x = Size(header + 7), y = Size(header + 9);
    const int32_t regionWidth = Size(header + 11), regionHeight = Size(header + 13);
    const DecompressedImageRegion region = DecompressImageRegion(source.data(), source.size(), width, height, format,
                                                                 x, y, regionWidth, regionHeight);
    if (region.pixels != nullptr)
    {
        fuzz::Require(region.width > 0 && region.height > 0 && region.blockEdge > 0);
        if (region.blockEdge != region.width || region.width != width)
        {
            // Widened to whole blocks around the region, so (x, y) lies inside.
            fuzz::Require(x >= 0 && y >= 0);
            fuzz::Require(x % region.blockEdge + regionWidth <= region.width &&
                          y % region.blockEdge + regionHeight <= region.height);
            fuzz::Require(region.width % region.blockEdge == 0 && region.height % region.blockEdge == 0);
        }
        // Every pixel is there to read (the sanitizers see a short block).
        uint32_t sum = 0;
        for (size_t i = 0; i < size_t(region.width) * size_t(region.height) * 4; ++i)
            sum += region.pixels[i];
        fuzz::Require(sum <= 255u * uint32_t(region.width) * uint32_t(region.height) * 4);
        MIREL_FREE(kMemTempAlloc, region.pixels);
    }
    return 0;
}
