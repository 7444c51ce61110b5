// The upload queue's conversion job over any file bytes: the leading bytes declare the loaded
// chain (format, size, levels, images) and the scaled and padded sets, the rest are the file's
// bytes, repeated to the declared size. Whatever they hold, and whatever the declared sizes:
// nothing is read past the loaded bytes or written past either set (exact allocations followed
// by guard bytes), and a usage mode of 6 leaves the scaled set alone.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/AsyncUploadQueue.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int32_t kMaxEdge = 64;
constexpr size_t kGuardBytes = 32;
constexpr uint8_t kGuard = 0x5A;

// Image formats, the block formats the job decodes or copies as blocks, and some it cannot.
const int32_t kFormats[] = {kTexFormatAlpha8,   kTexFormatRGB24,  kTexFormatRGBA32, kTexFormatARGB32,
                            kTexFormatRGB565,   kTexFormatBGRA32, kTexFormatRHalf,  kTexFormatRGBAFloat,
                            kTexFormatDXT1,     kTexFormatDXT5,   kTexFormatETC1_RGB8, kTexFormatETC2_RGBA8,
                            kTexFormatASTC_4x4_RGBA, kTexFormatPVRTC_4BPP_RGBA, kTexFormatDXT1Crunched, 0};

int32_t Format(uint8_t byte)
{
    return kFormats[byte % (sizeof(kFormats) / sizeof(kFormats[0]))];
}

int32_t Edge(uint8_t byte)
{
    return int32_t(byte % (kMaxEdge + 1));
}

// The declared size of a set: its chain, or (bit 7 of the byte) anything up to it.
uint32_t DeclaredSize(int32_t width, int32_t height, int32_t format, int32_t mips, uint8_t byte)
{
    const uint64_t chain = GetMipChainImageSize(width, height, format, mips);
    return uint32_t((byte & 0x80) != 0 ? chain * (byte & 0x7F) / 127 : chain);
}

struct Block
{
    std::vector<uint8_t> bytes;
    size_t size = 0;

    void Make(size_t n)
    {
        size = n;
        bytes.assign(n + kGuardBytes, kGuard);
    }
    bool GuardsHold() const
    {
        return std::all_of(bytes.begin() + ptrdiff_t(size), bytes.end(), [](uint8_t b) { return b == kGuard; });
    }
};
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
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);

    AsyncUploadRequest request;
    request.format = Format(header[0]);
    request.width = Edge(header[1]);
    request.height = Edge(header[2]);
    const int32_t mips = 1 + header[3] % 8;
    request.imageCount = header[4] % 3;
    const int32_t usageMode = (header[5] & 1) != 0 ? 6 : 0;
    request.SetPacked(mips, 1, kTexDim2D, usageMode, 1, 0, 0, kAsyncUploadScaled);
    request.imageSize = DeclaredSize(request.width, request.height, request.format, mips, header[6]);

    AsyncUploadImageSet* sets[2] = {&request.scaledImage, &request.paddedImage};
    Block blocks[2];
    for (int i = 0; i < 2; ++i)
    {
        AsyncUploadImageSet& set = *sets[i];
        set.width = Edge(header[7 + 3 * i]);
        set.height = Edge(header[8 + 3 * i]);
        set.format = (header[9 + 3 * i] & 0x40) != 0 ? Format(header[9 + 3 * i])
                     : i == 0 && IsCompressedTextureFormat(request.format) ? int32_t(kTexFormatRGBA32)
                                                                          : request.format;
        set.imageCount = request.imageCount;
        set.imageSize = DeclaredSize(set.width, set.height, set.format, mips, header[9 + 3 * i] & 0x80);
        blocks[i].Make(size_t(set.imageSize) * size_t(set.imageCount));
        set.data = blocks[i].bytes.data();
    }

    // The file's bytes, exactly as many as declared.
    Block loaded;
    loaded.Make(size_t(request.imageSize) * size_t(request.imageCount));
    for (size_t i = 0; i < loaded.size; ++i)
        loaded.bytes[i] = input.empty() ? 0 : input[i % input.size()];
    request.data = loaded.bytes.data();

    const std::vector<uint8_t> scaledBefore = blocks[0].bytes;
    AsyncUploadQueue::ConvertRequest(request);
    for (const Block& block : blocks)
        fuzz::Require(block.GuardsHold());
    fuzz::Require(loaded.GuardsHold());
    if (usageMode == 6)
        fuzz::Require(blocks[0].bytes == scaledBefore);
    return 0;
}
