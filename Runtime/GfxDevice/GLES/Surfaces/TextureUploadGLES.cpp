// Texture uploads of the OpenGL ES device: every engine texture format is accepted, and one the GPU
// cannot sample is decompressed or converted on the CPU first (TextureUploadPlanGLES.h). Sparse
// textures commit and fill their tiles here too.
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GLES/Surfaces/TextureUploadPlanGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureDecompression.h"
#include "Runtime/Image/TextureFormat.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <map>

namespace
{
// What CreateSparseTexture learns about a texture and UploadSparseTextureTile needs later: the
// size of mip 0, the tile size in texels, where the tail starts and the format row of the storage.
struct SparseTextureGLES
{
    int32_t width;
    int32_t height;
    int32_t tileWidth;
    int32_t tileHeight;
    // Filled with the tail level of CreateSparseTextureStorage. Mips below this number have their
    // pages committed tile by tile; mips from it on are uploaded without a commit.
    int32_t sparseLevels;
    // The linear row the storage was made with. Tile uploads use the same row, so their data has
    // to be in that format: there is no fallback or conversion on the sparse path.
    uint32_t row;
};

// Process-wide, as the texture ids are; emptied when a device goes.
std::map<TextureId, SparseTextureGLES>& SparseTextures()
{
    // Built on the first call. The map has no lock of its own, so calls that read or change it
    // must not overlap.
    static std::map<TextureId, SparseTextureGLES> s_Textures;
    return s_Textures;
}

// Conversions of 2 GiB or more are refused rather than allocated: level sizes are 64-bit, but the
// upload calls take 32-bit byte counts.
constexpr uint64_t kMaxScratchBytes = uint64_t(1) << 31;

// One scratch block for the conversions of one upload, from the temporary allocator.
class ScratchBuffer
{
public:
    // Zero bytes allocates nothing and leaves Data() null. That is the case of a direct upload,
    // whose plan has scratchBytes 0 and which reads the caller's data instead.
    explicit ScratchBuffer(uint64_t bytes)
        : m_Data(bytes != 0 ? static_cast<uint8_t*>(MIREL_MALLOC(kMemTempAlloc, size_t(bytes))) : nullptr)
    {
    }
    // Frees the block on every way out of the upload, early returns included.
    ~ScratchBuffer()
    {
        if (m_Data != nullptr)
            MIREL_FREE(kMemTempAlloc, m_Data);
    }
    // Two copies would free the same block twice.
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    uint8_t* Data() const { return m_Data; }

private:
    uint8_t* m_Data;
};

// Tests the engine's own format, not the upload format, because UploadTexture takes the swizzle
// from the row of the format the texture was given in.
bool UsesRowSwizzle(int32_t format)
{
    return format == kTexFormatAlpha8 || format == kTexFormatBGR24 || format == kTexFormatR16 ||
           format == kTexFormatBGRA32;
}

// Converts or decompresses one level (all its slices) from the source into the scratch block.
void PrepareLevel(const TextureUploadPlanGLES& plan, const TextureUploadLevelGLES& level, const uint8_t* source,
                  uint8_t* scratch)
{
    // Source and upload slices have different sizes when the formats differ, so each side gets its
    // own stride. A 4 x 4 slice is 64 bytes in a 32-bit format, so slice 2 starts at byte 128
    // there, but at byte 64 in a 16-bit one.
    const uint64_t sourceSlice = GetTextureFormatImageSize(level.width, level.height, plan.sourceFormat);
    const uint64_t uploadSlice = GetTextureFormatImageSize(level.width, level.height, plan.uploadFormat);
    for (int32_t slice = 0; slice < level.depth; ++slice)
    {
        const uint8_t* from = source + sourceSlice * uint64_t(slice);
        uint8_t* to = scratch + uploadSlice * uint64_t(slice);
        if (plan.kind == kTextureUploadDecompress)
        {
            // A family without a decoder here, or a level shorter than its blocks, uploads
            // transparent black rather than stale memory.
            if (!DecompressTextureImage(plan.sourceFormat, level.width, level.height, from, size_t(sourceSlice),
                                        level.width, level.height, to))
                std::memset(to, 0, size_t(uploadSlice));
            continue;
        }
        // Both images only wrap memory that is already there, with tightly packed rows. The cast
        // is needed because the constructor takes a mutable pointer; here the source image serves
        // only as the argument of CopyFrom.
        ImageBuffer sourceImage(plan.sourceFormat, level.width, level.height,
                                int32_t(GetTextureFormatRowBytes(level.width, plan.sourceFormat)),
                                const_cast<uint8_t*>(from));
        ImageBuffer uploadImage(plan.uploadFormat, level.width, level.height,
                                int32_t(GetTextureFormatRowBytes(level.width, plan.uploadFormat)), to);
        uploadImage.CopyFrom(sourceImage, false, kImageCopyConvert);
    }
}
} // namespace

// The common path of the 2D, cube and 3D uploads. It picks the upload format, allocates immutable
// storage if the row asks for it, plans the levels that the data really holds and uploads them in
// plan order, through the scratch block when the format changes. The result is the planned upload
// bytes, or 0 when the arguments or the scratch size are refused.
int32_t GfxDeviceGLES::UploadTexture(GLuint texture, int32_t dimension, int32_t format, const uint8_t* data,
                                     size_t dataSize, size_t faceDataSize, int32_t width, int32_t height,
                                     int32_t depth, int32_t mipCount, int32_t colorSpace)
{
    // Checked before any GL state is touched. Format 0 is refused like the negative ones, and the
    // upper bound keeps later format lookups in range.
    if (texture == 0 || data == nullptr || format <= 0 || format >= kTextureFormatCount)
        return 0;
    const GLTranslationGLES& tables = m_Layer.Translation();
    const bool sRGB = colorSpace == 1;
    // The row of the original format serves only the swizzle; storage and pixel uploads use
    // uploadRow further down.
    const uint32_t row = tables.TextureFormatRow(format, sRGB);
    // Has to come before the swizzle call, which names a dimension but no texture.
    SetDeviceTexture(m_State, texture, dimension, 0, 4);
    const GLESCapabilities& gles = GetGLESCaps();
    if (gles.textureSwizzleSupport == 2 && UsesRowSwizzle(format))
        m_Layer.SetTextureSwizzle(dimension, tables.FormatRow(row).swizzle);

    const int32_t uploadFormat = GetUploadFallbackFormat(format, GetGraphicsCaps());
    const uint32_t uploadRow = tables.TextureFormatRow(uploadFormat, sRGB);
    if (TextureFormatNeedsDecompression(format))
        WarnTextureFormatDecompressed(format);
    // The count that comes back replaces the requested one before planning, so the plan walks the
    // mips of the storage and not those the asset claims.
    if ((tables.FormatRow(uploadRow).flags & kGLFormatImmutableStorage) != 0)
        mipCount = m_Layer.AllocateTextureStorage(texture, dimension, uploadRow, mipCount, width, height, depth);

    const TextureUploadPlanGLES plan = PlanTextureUpload(format, uploadFormat, dimension, width, height, depth,
                                                         mipCount, dataSize, faceDataSize);
    if (plan.truncated)
        MIREL_LOG_WARNING("Texture data of %" PRIu64 " bytes is smaller than its size and mip count need; "
                          "uploading the levels it holds",
                          uint64_t(dataSize));
    // Tested before the allocation. Direct uploads always pass, as their scratch size is 0.
    if (plan.scratchBytes >= kMaxScratchBytes)
    {
        MIREL_LOG_ERROR("Texture of %d x %d x %d needs %" PRIu64 " bytes to convert for upload; not uploaded", width,
                        height, depth, plan.scratchBytes);
        return 0;
    }
    // One block serves every level in turn, because the plan sized it for the largest of them and
    // each level is uploaded before the next one overwrites it.
    ScratchBuffer scratch(plan.scratchBytes);
    // Ends as the smallest mip count among the faces in the plan. A cube map whose last face holds
    // 2 of 4 mips gives 2, since all faces share one maximum level.
    int32_t fewestMips = mipCount;
    int32_t faceMips = 0;
    // For 2D and 3D textures this is -1, as in all their levels, so the face change below never
    // happens. The empty check guards front().
    int32_t face = plan.levels.empty() ? 0 : plan.levels.front().face;
    for (const TextureUploadLevelGLES& level : plan.levels)
    {
        // The plan lists all mips of one face before the next face, so a new face number means
        // that the count of the previous one is complete.
        if (level.face != face)
        {
            fewestMips = std::min(fewestMips, faceMips);
            face = level.face;
            faceMips = 0;
        }
        ++faceMips;
        const uint8_t* pixels = data + level.sourceOffset;
        if (plan.kind != kTextureUploadDirect)
        {
            PrepareLevel(plan, level, pixels, scratch.Data());
            pixels = scratch.Data();
        }
        // The byte count is that of the upload format, which for a converted level differs from
        // sourceBytes.
        m_Layer.UploadTextureImage(texture, dimension, level.face, uploadRow, level.mip, level.width, level.height,
                                   level.depth, int32_t(level.uploadBytes), pixels);
    }
    // Closes the last face, which no face change follows. With an empty plan both counts reach 0
    // here and the level limit below is left alone, as it would be -1.
    fewestMips = std::min(fewestMips, faceMips);
    // What was not uploaded is left out of sampling, so the texture stays complete.
    if (plan.truncated && fewestMips > 0 && GetGraphicsCaps().hasMipMaxLevel)
    {
        // TexParameteri acts on the bound texture, so this one is set again after the level
        // uploads.
        SetDeviceTexture(m_State, texture, dimension, 0, 4);
        // The parameter is an index and not a count: with 3 complete mips the last one sampled is
        // level 2.
        m_Layer.gl.TexParameteri(tables.TextureTarget(dimension), GL_TEXTURE_MAX_LEVEL, fewestMips - 1);
    }
    // The total is 64-bit; clamping keeps a very large one from turning negative in the result.
    return int32_t(std::min<uint64_t>(plan.totalUploadBytes, INT32_MAX));
}

// A dimension of none is taken as 2D. The data size is passed for the face size as well, which the
// plan reads for cube maps only.
void GfxDeviceGLES::UploadTexture2D(TextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                    int32_t width, int32_t height, int32_t format, int32_t mipCount,
                                    uint32_t /*uploadFlags*/, int32_t colorSpace)
{
    const int32_t dim = dimension == kTexDimNone ? kTexDim2D : dimension;
    const GLuint name = EnsureGLTexture(texture, dim);
    UploadTexture(name, dim, format, data, dataSize, dataSize, width, height, 1, mipCount, colorSpace);
}

// Faces are square, so one size gives both edges, and face i is read from i x faceDataSize.
void GfxDeviceGLES::UploadTextureCube(TextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                      int32_t size, int32_t format, int32_t mipCount, uint32_t /*uploadFlags*/,
                                      int32_t colorSpace)
{
    const GLuint name = EnsureGLTexture(texture, kTexDimCube);
    UploadTexture(name, kTexDimCube, format, data, dataSize, faceDataSize, size, size, 1, mipCount, colorSpace);
}

// There is no colour space argument: volume textures are uploaded as linear.
void GfxDeviceGLES::UploadTexture3D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t width,
                                    int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                    uint32_t /*uploadFlags*/)
{
    const GLuint name = EnsureGLTexture(texture, kTexDim3D);
    UploadTexture(name, kTexDim3D, format, data, dataSize, dataSize, width, height, depth, mipCount, 0);
}

// Replaces a rectangle of one mip. No storage is allocated here, so the level has to exist
// already. Data that needs no conversion goes straight through; otherwise the region is planned
// and prepared like a texture of its own.
void GfxDeviceGLES::UploadTextureSubData2D(TextureId texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                           const RectInt& region, int32_t format, int32_t colorSpace)
{
    if (data == nullptr || format <= 0 || format >= kTextureFormatCount || region.width <= 0 || region.height <= 0)
        return;
    // All or nothing, unlike UploadTexture, which uploads the levels that fit. The size is counted
    // in the source format: a 16 x 16 region of a 32-bit format needs 1024 bytes.
    if (GetTextureFormatImageSize(region.width, region.height, format) > dataSize)
    {
        MIREL_LOG_WARNING("Texture data of %" PRIu64 " bytes is smaller than the region it is uploaded to",
                          uint64_t(dataSize));
        return;
    }
    const GLuint name = EnsureGLTexture(texture, kTexDim2D);
    const int32_t uploadFormat = GetUploadFallbackFormat(format, GetGraphicsCaps());
    const GLTranslationGLES& tables = m_Layer.Translation();
    const uint32_t row = tables.TextureFormatRow(uploadFormat, colorSpace == 1);
    SetDeviceTexture(m_State, name, kTexDim2D, 0, 4);
    if (uploadFormat == format)
    {
        m_Layer.UploadTextureSubImage(name, kTexDim2D, row, mipLevel, region.x, region.y, 0, region.width,
                                      region.height, 1, int32_t(dataSize), data);
        return;
    }
    const TextureUploadPlanGLES plan =
        PlanTextureUpload(format, uploadFormat, kTexDim2D, region.width, region.height, 1, 1, dataSize, 0);
    // One face and one mip were planned, so the list has one level or none. It is empty when the
    // region's size comes out as 0 bytes, and front() below needs an entry.
    if (plan.levels.empty())
        return;
    if (plan.scratchBytes >= kMaxScratchBytes)
    {
        MIREL_LOG_ERROR("Texture of %d x %d x %d needs %" PRIu64 " bytes to convert for upload; not uploaded",
                        region.width, region.height, 1, plan.scratchBytes);
        return;
    }
    ScratchBuffer scratch(plan.scratchBytes);
    PrepareLevel(plan, plan.levels.front(), data, scratch.Data());
    m_Layer.UploadTextureSubImage(name, kTexDim2D, row, mipLevel, region.x, region.y, 0, region.width, region.height,
                                  1, int32_t(plan.levels.front().uploadBytes), scratch.Data());
}

// --- Sparse textures ---

std::pair<int32_t, int32_t> GfxDeviceGLES::CreateSparseTexture(TextureId texture, int32_t width, int32_t height,
                                                               int32_t format, int32_t mipCount)
{
    // The old record goes first, so that a creation that fails leaves no outdated tile size for
    // UploadSparseTextureTile to find. Each failure answers a tile of 1 x 1.
    ForgetSparseTexture(texture);
    if (format <= 0 || format >= kTextureFormatCount)
        return {1, 1};
    const GLuint name = EnsureGLTexture(texture, kTexDim2D);
    SetDeviceTexture(m_State, name, kTexDim2D, 0, 4);
    const uint32_t row = m_Layer.Translation().TextureFormatRow(format, false);
    GLint tileWidth = 1;
    GLint tileHeight = 1;
    int32_t tailLevel = 0;
    if (!m_Layer.CreateSparseTextureStorage(kTexDim2D, row, mipCount, width, height, tileWidth, tileHeight, tailLevel))
        return {1, 1};
    // Recorded only once the storage exists; without a record, tile uploads for this id do
    // nothing.
    SparseTextures()[texture] = {width, height, tileWidth, tileHeight, tailLevel, row};
    return {tileWidth, tileHeight};
}

// Tile coordinates count tiles, not texels. With data the tile is committed and then filled; with
// null data its pages are released and nothing is uploaded.
void GfxDeviceGLES::UploadSparseTextureTile(TextureId texture, int32_t tileX, int32_t tileY, int32_t mip,
                                            const uint8_t* data, size_t size, int32_t /*rowPitch*/)
{
    const auto found = SparseTextures().find(texture);
    const TextureGLES* record = FindTexture(texture);
    // The bound on mip also keeps the shifts of the 32-bit sizes below defined.
    if (found == SparseTextures().end() || record == nullptr || mip < 0 || mip >= 32)
        return;
    const SparseTextureGLES& sparse = found->second;
    SetDeviceTexture(m_State, record->texture, kTexDim2D, 0, 4);
    // With tiles of 128 x 128 texels, tile (2, 1) starts at texel (256, 128).
    const int32_t x = tileX * sparse.tileWidth;
    const int32_t y = tileY * sparse.tileHeight;
    // The commit must come before the upload, because texels of an uncommitted page have no memory
    // to land in.
    if (mip < sparse.sparseLevels)
        m_Layer.CommitSparsePages(kTexDim2D, mip, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    // Small mips can be narrower than a tile: a 256 texel wide texture is 64 wide at mip 2, so a
    // 128 wide tile is cut to 64.
    const int32_t width = std::min(sparse.tileWidth, std::max(sparse.width >> mip, 1));
    const int32_t height = std::min(sparse.tileHeight, std::max(sparse.height >> mip, 1));
    const GLFormatDescGLES& row = m_Layer.Translation().FormatRow(sparse.row);
    // Row size times texels gives bytes for uncompressed rows only. At 4 bytes a texel, a 128 x
    // 128 tile needs 65536 bytes; with fewer, nothing is uploaded.
    if ((row.flags & kGLFormatCompressed) == 0 && uint64_t(width) * uint64_t(height) * row.size > size)
        return;
    m_Layer.UploadTextureSubImage(record->texture, kTexDim2D, sparse.row, mip, x, y, 0, width, height, 1,
                                  int32_t(size), data);
}

// Drops the record only and makes no GL call. An id without a record is fine.
void GfxDeviceGLES::ForgetSparseTexture(TextureId id)
{
    SparseTextures().erase(id);
}

void ForgetAllSparseTexturesGLES()
{
    SparseTextures().clear();
}
