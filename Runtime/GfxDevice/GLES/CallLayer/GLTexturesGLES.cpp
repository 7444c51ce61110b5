// Textures, renderbuffers and sampler objects: creation, storage, uploads, parameters, deletion.
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>

namespace
{
// Desktop-only and sparse-texture values the ES headers lack.
constexpr GLenum kGLTextureLodBias = 0x8501;
constexpr GLenum kGLVirtualPageSizeX = 0x9195;
constexpr GLenum kGLVirtualPageSizeY = 0x9196;
constexpr GLenum kGLTextureSparse = 0x91A6;
constexpr GLenum kGLNumSparseLevels = 0x91AA;

bool IsDesktopLevel(int32_t level)
{
    return level >= 6;
}

// The side below which the row's blocks stop the mip chain.
int32_t MinimumMipSize(uint32_t row, const GLFormatDescGLES& desc, int32_t dimension)
{
    switch (row)
    {
    case 39: case 40: case 43: case 44:
        return 16;
    case 41: case 42: case 45: case 46:
        return dimension == kGLTexDim2D ? 8 : 16;
    default:
        return (desc.flags & kGLFormatMinMip4x4) != 0 ? 4 : 1;
    }
}

int32_t FullMipCount(int32_t size)
{
    int32_t count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

// Remembers the active unit's binding and puts it back when the work is done.
class BorrowedUnit
{
public:
    BorrowedUnit(GLCallLayerGLES& layer, GLuint texture, int32_t dimension) : m_Layer(layer)
    {
        const int32_t unit = std::max(layer.GetActiveTextureUnit(), 0);
        m_Texture = layer.GetUnitTexture(unit);
        m_Dimension = layer.GetUnitDimension(unit);
        layer.BindTexture(texture, dimension);
    }
    ~BorrowedUnit()
    {
        // A unit never bound has no dimension yet; GL's own default is 2D.
        m_Layer.BindTexture(m_Texture, m_Dimension >= kGLTexDim2D ? m_Dimension : kGLTexDim2D);
    }
    BorrowedUnit(const BorrowedUnit&) = delete;
    BorrowedUnit& operator=(const BorrowedUnit&) = delete;

private:
    GLCallLayerGLES& m_Layer;
    GLuint m_Texture = 0;
    int32_t m_Dimension = kGLTexDim2D;
};

// ES 2.0 takes the pixel format as the internal format.
GLint UncompressedInternalFormat(const GLFormatDescGLES& desc)
{
    return GLint(GetGLESCaps().apiLevel == 1 ? desc.format : desc.internalFormat);
}
} // namespace

GLuint GLCallLayerGLES::GenTexture()
{
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    return texture;
}

GLuint GLCallLayerGLES::CreateTexture(int32_t dimension, uint32_t row, int32_t mipCount, int32_t width, int32_t height,
                                      int32_t depth)
{
    const GLuint texture = GenTexture();
    AllocateTextureStorage(texture, dimension, row, mipCount, width, height, depth);
    return texture;
}

int32_t GLCallLayerGLES::AllocateTextureStorage(GLuint texture, int32_t dimension, uint32_t row, int32_t mipCount,
                                                int32_t width, int32_t height, int32_t depth)
{
    const GLFormatDescGLES& desc = Translation().FormatRow(row);
    const GLESCapabilities& gles = GetGLESCaps();
    int32_t allocated = mipCount;
    if (mipCount >= 2)
    {
        const int32_t minimum = MinimumMipSize(row, desc, dimension);
        const int32_t smallest = FullMipCount(std::max(minimum, depth));
        allocated = mipCount < smallest ? 1 : mipCount - smallest + 1;
    }

    BorrowedUnit borrowed(*this, texture, dimension);
    const GLenum target = Translation().TextureTarget(dimension);
    if (gles.hasTextureStorage)
    {
        GLint immutable = 0;
        gl.GetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return allocated;
    }

    gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (gles.hasTextureBaseLevel)
        gl.TexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    if (GetGraphicsCaps().hasMipMaxLevel)
        gl.TexParameteri(target, GL_TEXTURE_MAX_LEVEL, allocated - 1);

    if ((desc.flags & kGLFormatImmutableStorage) != 0)
    {
        const GLsizei levels = gles.hasTextureMaxLevel ? mipCount : allocated;
        if (dimension == kGLTexDim3D)
            gl.TexStorage3D(target, levels, desc.internalFormat, width, height, depth);
        else
            gl.TexStorage2D(target, levels, desc.internalFormat, width, height);
        return allocated;
    }

    const bool cube = dimension == kGLTexDimCube;
    if ((desc.flags & kGLFormatCompressed) != 0)
    {
        // Compressed volumes have no allocation call without immutable storage; they are left
        // for the first upload to specify.
        if (dimension == kGLTexDim2D)
            gl.CompressedTexImage2D(target, 0, desc.internalFormat, width, height, 0, 0, nullptr);
        else if (cube)
            for (GLenum face = 0; face < 6; ++face)
                gl.CompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, desc.internalFormat, width, height,
                                        0, 0, nullptr);
    }
    else
    {
        const GLint internalFormat = UncompressedInternalFormat(desc);
        if (dimension == kGLTexDim2D)
            gl.TexImage2D(target, 0, internalFormat, width, height, 0, desc.format, desc.type, nullptr);
        else if (cube)
            for (GLenum face = 0; face < 6; ++face)
                gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internalFormat, width, height, 0, desc.format,
                              desc.type, nullptr);
        else
            gl.TexImage3D(target, 0, internalFormat, width, height, depth, 0, desc.format, desc.type, nullptr);
    }
    if (mipCount >= 2)
        gl.GenerateMipmap(target);
    return allocated;
}

void GLCallLayerGLES::UploadTextureImage(GLuint texture, int32_t dimension, int32_t face, uint32_t row, int32_t level,
                                         int32_t width, int32_t height, int32_t depth, int32_t dataSize,
                                         const void* data)
{
    const GLFormatDescGLES& desc = Translation().FormatRow(row);
    BorrowedUnit borrowed(*this, texture, dimension);
    const GLenum target = face >= 0 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : Translation().TextureTarget(dimension);
    const bool compressed = (desc.flags & kGLFormatCompressed) != 0;
    if ((desc.flags & kGLFormatImmutableStorage) != 0)
    {
        if (compressed)
            gl.CompressedTexSubImage2D(target, level, 0, 0, width, height, desc.internalFormat, dataSize, data);
        else if (dimension == kGLTexDim3D)
            gl.TexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.format, desc.type, data);
        else
            gl.TexSubImage2D(target, level, 0, 0, width, height, desc.format, desc.type, data);
        return;
    }
    if (compressed)
        gl.CompressedTexImage2D(target, level, desc.internalFormat, width, height, 0, dataSize, data);
    else if (dimension == kGLTexDim3D)
        gl.TexImage3D(target, level, UncompressedInternalFormat(desc), width, height, depth, 0, desc.format, desc.type,
                      data);
    else
        gl.TexImage2D(target, level, UncompressedInternalFormat(desc), width, height, 0, desc.format, desc.type, data);
}

void GLCallLayerGLES::UploadTextureSubImage(GLuint texture, int32_t dimension, uint32_t row, int32_t level, int32_t x,
                                            int32_t y, int32_t z, int32_t width, int32_t height, int32_t depth,
                                            int32_t dataSize, const void* data)
{
    const GLFormatDescGLES& desc = Translation().FormatRow(row);
    BorrowedUnit borrowed(*this, texture, dimension);
    const GLenum target = Translation().TextureTarget(dimension);
    if ((desc.flags & kGLFormatCompressed) != 0)
        gl.CompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, dataSize, data);
    else if (dimension == kGLTexDim3D)
        gl.TexSubImage3D(target, level, x, y, z, width, height, depth, desc.format, desc.type, data);
    else
        gl.TexSubImage2D(target, level, x, y, width, height, desc.format, desc.type, data);
}

void GLCallLayerGLES::GenerateMipmaps(GLuint texture, int32_t dimension)
{
    BorrowedUnit borrowed(*this, texture, dimension);
    gl.GenerateMipmap(Translation().TextureTarget(dimension));
}

void GLCallLayerGLES::ApplyTextureSamplerSettings(int32_t dimension, int32_t filter, int32_t wrap, int32_t anisotropy,
                                                  bool hasMipmaps, int32_t compareMode, float mipBias,
                                                  int32_t sRGBDecodeMode)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const GLESCapabilities& gles = caps.gles;
    const GLenum target = Translation().TextureTarget(dimension);
    const GLint wrapMode = GLint(GetGLWrapMode(wrap));
    gl.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (caps.has3DTextures)
        gl.TexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(GetGLMagFilter(filter)));
    gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(GetGLMinFilter(filter, hasMipmaps)));
    if (anisotropy > 0 && caps.hasAnisoFilter)
        gl.TexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisotropy));
    if (IsDesktopLevel(gles.apiLevel))
        gl.TexParameterf(target, kGLTextureLodBias, mipBias);
    if (caps.hasShadowSamplers)
    {
        if (compareMode == 0)
        {
            gl.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            gl.TexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (compareMode == 1)
        {
            gl.TexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        }
    }
    if (gles.hasSRGBDecode && (sRGBDecodeMode == 0 || sRGBDecodeMode == 1))
        gl.TexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, sRGBDecodeMode == 0 ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
}

void GLCallLayerGLES::SetTextureSwizzle(int32_t dimension, uint32_t swizzle)
{
    const GLenum target = Translation().TextureTarget(dimension);
    const GLint* sources = GetGLSwizzle(swizzle);
    gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_R, sources[0]);
    gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_G, sources[1]);
    gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_B, sources[2]);
    gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_A, sources[3]);
}

void GLCallLayerGLES::DeleteGLTexture(GLuint& texture)
{
    if (texture == 0 || texture == kGLUnsetName)
        return;
    const int32_t active = m_ActiveUnit;
    const int32_t units = std::min(GetGraphicsCaps().maxTextureUnits, int32_t(kMaxTextureUnits));
    for (int32_t unit = 0; unit < units; ++unit)
        if (m_UnitTexture[unit] == texture)
            BindTextureToUnit(unit, 0, m_UnitDimension[unit] >= kGLTexDim2D ? m_UnitDimension[unit] : kGLTexDim2D);
    if (active >= 0)
        ActiveTexture(active);
    gl.DeleteTextures(1, &texture);
    texture = kGLUnsetName;
}

bool GLCallLayerGLES::CreateSparseTextureStorage(int32_t dimension, uint32_t row, int32_t mipCount, int32_t width,
                                                 int32_t height, GLint& tileWidth, GLint& tileHeight,
                                                 int32_t& firstTailLevel)
{
    const GLFormatDescGLES& desc = Translation().FormatRow(row);
    const GLenum target = Translation().TextureTarget(dimension);
    gl.GetInternalformativ(target, desc.internalFormat, kGLVirtualPageSizeX, 1, &tileWidth);
    gl.GetInternalformativ(target, desc.internalFormat, kGLVirtualPageSizeY, 1, &tileHeight);
    const auto fits = [](GLint tile, int32_t size) {
        if (tile == -1)
            return true;
        if (tile == 0)
            return size == 0;
        return size % tile == 0;
    };
    if (!fits(tileWidth, width) || !fits(tileHeight, height))
    {
        MIREL_LOG_ERROR(
                     "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                     "trying to create texture of size %ix%i",
                     tileWidth, tileHeight, width, height);
        return false;
    }
    gl.TexParameteri(target, kGLTextureSparse, GL_TRUE);
    gl.TexStorage2D(target, mipCount, desc.internalFormat, width, height);
    GLint tail = 0;
    gl.GetTexParameteriv(target, kGLNumSparseLevels, &tail);
    firstTailLevel = tail;
    if (firstTailLevel < mipCount)
        CommitSparsePages(dimension, firstTailLevel, 0, 0, 0, std::max(width >> firstTailLevel, 1),
                          std::max(height >> firstTailLevel, 1), 1, true);
    return true;
}

void GLCallLayerGLES::CommitSparsePages(int32_t dimension, int32_t level, int32_t x, int32_t y, int32_t z,
                                        int32_t width, int32_t height, int32_t depth, bool commit)
{
    if (gl.TexPageCommitment != nullptr)
        gl.TexPageCommitment(Translation().TextureTarget(dimension), level, x, y, z, width, height, depth,
                             commit ? GL_TRUE : GL_FALSE);
}

GLuint GLCallLayerGLES::CreateRenderbuffer(int32_t samples, uint32_t row, int32_t width, int32_t height)
{
    const GLFormatDescGLES& desc = Translation().FormatRow(row);
    GLuint renderbuffer = 0;
    gl.GenRenderbuffers(1, &renderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (samples > 1 && GetGraphicsCaps().hasMSAA)
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, desc.internalFormat, width, height);
    else
        gl.RenderbufferStorage(GL_RENDERBUFFER, desc.internalFormat, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void GLCallLayerGLES::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kGLUnsetName)
        return;
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.DeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kGLUnsetName;
}

GLuint GLCallLayerGLES::CreateSampler(int32_t filter, int32_t wrap, int32_t anisotropy)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    GLuint sampler = 0;
    gl.GenSamplers(1, &sampler);
    const GLint wrapMode = GLint(GetGLWrapMode(wrap));
    gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    if (caps.has3DTextures)
        gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapMode);
    gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(GetGLMagFilter(filter)));
    gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(GetGLMinFilter(filter, false)));
    if (anisotropy > 0 && caps.hasAnisoFilter)
        gl.SamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, caps.maxAnisotropy));
    return sampler;
}

void GLCallLayerGLES::DeleteSampler(GLuint& sampler)
{
    if (sampler == 0 || sampler == kGLUnsetName)
        return;
    gl.DeleteSamplers(1, &sampler);
    sampler = kGLUnsetName;
}
