#pragma once

// Where each level of a texture upload comes from. A texture asset says its format, size, mip
// count and (for cube maps) the bytes of one face, and hands over its bytes; nothing guarantees
// that they agree. The plan walks faces and mips in upload order and keeps only the levels whose
// source bytes lie wholly inside the data (and, for cube maps, inside their face), so an upload
// never reads past the end of what it was given. Pure: no GL, no globals; any thread.
#include <cstdint>
#include <vector>

struct GraphicsCapabilities;

// What the device uploads a texture format as when it cannot (or should not) sample it as it is:
// unsupported block formats are decompressed to RGBA32, and a few uncompressed formats are
// converted (ARGB32, BGR24 and alpha without swizzle on desktop levels to their RGBA relatives).
int32_t GetUploadFallbackFormat(int32_t format, const GraphicsCapabilities& caps);

struct TextureUploadLevelGLES
{
    // The cube face 0-5, or -1 for other dimensions.
    int32_t face;
    int32_t mip;
    int32_t width;
    int32_t height;
    int32_t depth;
    // Within the data given to the upload: sourceOffset + sourceBytes <= data size.
    uint64_t sourceOffset;
    uint64_t sourceBytes;
    // The level's bytes in the upload format.
    uint64_t uploadBytes;
};

enum TextureUploadKindGLES : int32_t
{
    kTextureUploadDirect = 0,
    kTextureUploadConvert = 1,
    kTextureUploadDecompress = 2,
};

struct TextureUploadPlanGLES
{
    int32_t sourceFormat = 0;
    int32_t uploadFormat = 0;
    int32_t kind = kTextureUploadDirect;
    std::vector<TextureUploadLevelGLES> levels;
    // The sum of the levels' upload bytes.
    uint64_t totalUploadBytes = 0;
    // The temporary buffer a conversion or decompression needs: the largest planned level in the
    // upload format, each edge at least the format's smallest block; 0 for direct uploads.
    uint64_t scratchBytes = 0;
    // Some level did not fit in the data and was left out with every later mip of its face.
    bool truncated = false;
};

// dimension 2, 3 or 4 (cube: 6 faces of faceDataSize bytes each, face i at i x faceDataSize).
// Mip counts below 1 count as 1 and above 32 as 32; a width, height or depth below 1 plans
// nothing.
TextureUploadPlanGLES PlanTextureUpload(int32_t sourceFormat, int32_t uploadFormat, int32_t dimension, int32_t width,
                                        int32_t height, int32_t depth, int32_t mipCount, uint64_t dataSize,
                                        uint64_t faceDataSize);
