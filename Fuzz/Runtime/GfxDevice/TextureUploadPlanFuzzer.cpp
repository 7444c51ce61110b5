// Plans texture uploads from arbitrary asset headers: format, dimension, size, mip count, face
// size and data size are the input's. Whatever they say, no planned level starts or ends beyond
// the data (or its face), the levels come in face and mip order, and the totals are the levels'.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/GfxDevice/GLES/Surfaces/TextureUploadPlanGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <cstdint>
#include <cstring>

namespace
{
template <typename T> T Read(const uint8_t* data, size_t& offset)
{
    T value{};
    std::memcpy(&value, data + offset, sizeof(T));
    offset += sizeof(T);
    return value;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t header[36];
    if (!fuzz::TakeLeading(data, size, header))
        return 0;
    size_t at = 0;
    const int32_t format = int32_t(Read<uint8_t>(header, at) % 64);
    const int32_t dimension = 2 + Read<uint8_t>(header, at) % 3;
    const uint8_t switches = Read<uint8_t>(header, at);
    const uint8_t supported = Read<uint8_t>(header, at);
    const int32_t width = Read<int32_t>(header, at);
    const int32_t height = Read<int32_t>(header, at);
    const int32_t depth = Read<int32_t>(header, at);
    const int32_t mipCount = Read<int32_t>(header, at);
    const uint64_t faceSize = Read<uint64_t>(header, at);
    // The data size is the rest of the input's, or a large value from it.
    const uint32_t large = Read<uint32_t>(header, at);
    const uint64_t dataSize = (switches & 4) != 0 ? uint64_t(large) << 8 : uint64_t(size);

    GraphicsCapabilities caps;
    caps.gles.isDesktop = (switches & 1) != 0;
    caps.gles.textureSwizzleSupport = (switches & 2) != 0 ? 2 : 0;
    caps.textureFormatSupport[format] = (supported & 1) != 0;
    caps.textureFormatSupport[20] = (supported & 2) != 0;
    const int32_t uploadFormat = GetUploadFallbackFormat(format, caps);

    const TextureUploadPlanGLES plan =
        PlanTextureUpload(format, uploadFormat, dimension, width, height, depth, mipCount, dataSize, faceSize);
    fuzz::Require(plan.levels.size() <= 6 * 32);
    uint64_t total = 0;
    int32_t previousFace = -2;
    int32_t previousMip = -1;
    for (const TextureUploadLevelGLES& level : plan.levels)
    {
        fuzz::Require(level.sourceOffset <= dataSize && level.sourceBytes <= dataSize - level.sourceOffset);
        fuzz::Require(level.sourceBytes > 0 && level.width >= 1 && level.height >= 1 && level.depth >= 1);
        if (dimension == 4)
        {
            fuzz::Require(level.face >= 0 && level.face < 6);
            fuzz::Require(level.sourceOffset >= uint64_t(level.face) * faceSize);
            fuzz::Require(level.sourceOffset + level.sourceBytes - uint64_t(level.face) * faceSize <= faceSize);
        }
        fuzz::Require(level.face > previousFace || (level.face == previousFace && level.mip == previousMip + 1));
        if (level.face != previousFace)
            fuzz::Require(level.mip == 0);
        previousFace = level.face;
        previousMip = level.mip;
        total += level.uploadBytes;
        fuzz::Require(plan.kind == kTextureUploadDirect || plan.scratchBytes >= level.uploadBytes);
    }
    fuzz::Require(total == plan.totalUploadBytes);
    return 0;
}
