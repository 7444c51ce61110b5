#pragma once

// Engine enumerations to GL values. The backend writes no GL enumeration inline: what depends on
// the running implementation sits in GLTranslationGLES (filled once per call layer, after the
// capability detection), the rest in fixed tables shared by every layer. The GL format table
// below is the backend's one description of every texture and renderbuffer format it creates.
// Lookups do no range checks: callers pass engine values in range.
#include "Runtime/GfxDevice/GLES/CallLayer/GLEntryPointsGLES.h"

#include <cstdint>

struct GraphicsCapabilities;

// Flag bits of a format row.
enum GLFormatFlagsGLES : uint32_t
{
    kGLFormatCompressed = 0x1,
    // The smallest mip level is 4x4 blocks.
    kGLFormatMinMip4x4 = 0x2,
    kGLFormatImmutableStorage = 0x4,
    kGLFormatDepth = 0x8,
    kGLFormatStencil = 0x10,
    kGLFormatFloat32 = 0x20,
    kGLFormatFloat16 = 0x40,
    kGLFormatInteger = 0x80,
};

// One row of the format table.
struct GLFormatDescGLES
{
    uint32_t internalFormat;
    uint32_t format;
    uint32_t type;
    uint32_t flags;
    // Index into the swizzle table (GetGLSwizzle).
    uint32_t swizzle;
    // Bytes per pixel; for compressed rows the block value of the table.
    uint32_t size;
};

constexpr int kGLFormatRowCount = 73;

// Engine buffer targets.
enum GfxBufferTargetGLES : int32_t
{
    kGLBufferElementArray = 0,
    kGLBufferArray = 1,
    kGLBufferCopyWrite = 2,
    kGLBufferCopyRead = 3,
    kGLBufferPixelPack = 4,
    kGLBufferPixelUnpack = 5,
    kGLBufferDispatchIndirect = 6,
    kGLBufferDrawIndirect = 7,
    kGLBufferParameter = 8,
    kGLBufferQuery = 9,
    kGLBufferUniform = 10,
    kGLBufferTransformFeedback = 11,
    kGLBufferShaderStorage = 12,
    kGLBufferAtomicCounter = 13,
    kGLBufferTargetCount = 14,
};

// Engine capability indices (bits of the call layer's enabled set).
enum GLCapabilityGLES : int32_t
{
    kGLCapBlend = 0,
    kGLCapColorLogicOp,
    kGLCapCullFace,
    kGLCapDebugOutput,
    kGLCapDebugOutputSynchronous,
    kGLCapDepthClamp,
    kGLCapDepthTest,
    kGLCapDither,
    kGLCapFramebufferSRGB,
    kGLCapLineSmooth,
    kGLCapMultisample,
    kGLCapPolygonOffsetFill,
    kGLCapPolygonOffsetLine,
    kGLCapPolygonOffsetPoint,
    kGLCapPolygonSmooth,
    kGLCapPrimitiveRestart,
    kGLCapPrimitiveRestartFixedIndex,
    kGLCapRasterizerDiscard,
    kGLCapSampleAlphaToCoverage,
    kGLCapSampleAlphaToOne,
    kGLCapSampleCoverage,
    kGLCapSampleShading,
    kGLCapSampleMask,
    kGLCapScissorTest,
    kGLCapStencilTest,
    kGLCapTextureCubeMapSeamless,
    kGLCapProgramPointSize,
    kGLCapabilityCount,
};

// Engine shader stages.
enum GfxShaderStageGLES : int32_t
{
    kGLStageVertex = 0,
    kGLStageTessControl = 1,
    kGLStageTessEvaluation = 2,
    kGLStageGeometry = 3,
    kGLStageFragment = 4,
    kGLStageCompute = 5,
    kGLStageCount = 6,
};

// Engine texture dimensions with a GL target.
enum GfxTextureDimensionGLES : int32_t
{
    kGLTexDim2D = 2,
    kGLTexDim3D = 3,
    kGLTexDimCube = 4,
};

// The capability-dependent tables of one call layer: 560 values, laid out as
//   0-1 framebuffer target of binding slot 0 (draw) and 1 (read); 2-4 texture target of dimension
//   2, 3, 4; 5-442 the format table (73 rows of 6); 443-504 texture format to row; 505-526 render
//   texture format to row; 527-529 depth-buffer kind to row; 530-534 vertex component types;
//   535-548 buffer targets; 549-559 object kinds for debug labels.
class GLTranslationGLES
{
public:
    static constexpr int kSize = 560;

    // Fills every table from the capabilities detected for the level.
    void Fill(const GraphicsCapabilities& caps, int32_t level);

    uint32_t FramebufferTarget(int32_t slot) const { return m_Values[kFramebufferTargets + slot]; }
    uint32_t TextureTarget(int32_t dimension) const { return m_Values[kTextureTargets + dimension - 2]; }
    const GLFormatDescGLES& FormatRow(uint32_t row) const
    {
        return reinterpret_cast<const GLFormatDescGLES*>(m_Values + kFormatTable)[row];
    }
    // The row of a texture format, its sRGB twin when sRGB is asked for; row 0 means no GL format.
    uint32_t TextureFormatRow(int32_t format, bool sRGB) const;
    // As above for render texture formats; format 21 gives 0xFFFFFFFF, which is no row.
    uint32_t RenderTextureFormatRow(int32_t format, bool sRGB) const;
    const GLFormatDescGLES& TextureFormatDesc(int32_t format, bool sRGB) const
    {
        return FormatRow(TextureFormatRow(format, sRGB));
    }
    const GLFormatDescGLES& RenderTextureFormatDesc(int32_t format, bool sRGB) const
    {
        return FormatRow(RenderTextureFormatRow(format, sRGB));
    }
    // Depth-buffer kind 0 none, 1 16-bit, 2 24-bit.
    uint32_t DepthBufferRow(int32_t kind) const { return m_Values[kDepthRows + kind]; }
    // Engine component types: float, half, unsigned byte, signed byte, 32-bit unsigned.
    uint32_t VertexComponentType(int32_t type) const { return m_Values[kVertexTypes + type]; }
    uint32_t BufferTarget(int32_t target) const { return m_Values[kBufferTargets + target]; }
    // Object kinds 0 buffer ... 10 framebuffer.
    uint32_t ObjectKind(int32_t kind) const { return m_Values[kObjectKinds + kind]; }

    const uint32_t* Values() const { return m_Values; }

private:
    static constexpr int kFramebufferTargets = 0;
    static constexpr int kTextureTargets = 2;
    static constexpr int kFormatTable = 5;
    static constexpr int kTextureFormatRows = 443;
    static constexpr int kRenderTextureFormatRows = 505;
    static constexpr int kDepthRows = 527;
    static constexpr int kVertexTypes = 530;
    static constexpr int kBufferTargets = 535;
    static constexpr int kObjectKinds = 549;

    uint32_t m_Values[kSize] = {};
};

// The sRGB form of a format row (rows without one give themselves).
uint32_t GetSRGBTwinRow(uint32_t row);
// The row of a GL internal format made outside the backend; unknown formats give row 3.
uint32_t GetRowForInternalFormat(uint32_t internalFormat);

inline bool IsDepthStencilRow(const GLFormatDescGLES& row)
{
    return (row.flags & (kGLFormatDepth | kGLFormatStencil)) == (kGLFormatDepth | kGLFormatStencil);
}
inline bool IsFloatRow(const GLFormatDescGLES& row)
{
    return (row.flags & (kGLFormatFloat32 | kGLFormatFloat16)) != 0;
}
inline bool IsIntegerRow(const GLFormatDescGLES& row)
{
    return (row.flags & kGLFormatInteger) != 0;
}

// The fixed tables, in engine order; kGLUnsupported where GL has no value.
GLenum GetGLCompareFunction(int32_t function);
GLenum GetGLStencilOperation(int32_t operation);
GLenum GetGLBlendFactor(int32_t factor);
GLenum GetGLBlendEquation(int32_t equation);
GLenum GetGLShaderStage(int32_t stage);
// The engine stage of a GL shader type; kGLUnsupported when it is none.
uint32_t GetShaderStageFromGLType(GLenum type);
const char* GetShaderStageName(int32_t stage);
GLenum GetGLTopology(int32_t topology);
GLenum GetGLReadDrawBuffer(int32_t buffer);
// Filter modes 0 point, 1 bilinear, 2 trilinear.
GLenum GetGLMinFilter(int32_t filter, bool hasMipmaps);
GLenum GetGLMagFilter(int32_t filter);
// Wrap modes 0 repeat, 1 clamp.
GLenum GetGLWrapMode(int32_t mode);
GLbitfield GetGLBlitMask(int32_t mask);
GLenum GetGLCapability(int32_t capability);
GLbitfield GetGLMemoryBarrier(int32_t barrier);
// The packed code of a vertex attribute: kind (0 float, 1 normalised, 2 integer, 3) | (components
// - 1) * 4 | component-type code (float 0, half 16, unsigned byte 48, signed byte 32, uint 64).
uint32_t GetVertexAttributeCode(int32_t kind, int32_t components, int32_t componentType);
// Red, green, blue and alpha sources of a swizzle index (GL_ZERO / GL_ONE for the constants).
const GLint* GetGLSwizzle(uint32_t index);

// A blend state in GL form: the engine's 12-byte descriptor (write mask word; colour and alpha
// source and destination factors; colour and alpha operations; alpha-to-coverage) followed by
// the translated factors and equations and a mode: bit 0 min or max, bit 1 advanced equation.
struct GLBlendStateGLES
{
    uint32_t writeMask;
    uint8_t srcColor, dstColor, srcAlpha, dstAlpha;
    uint8_t colorOp, alphaOp;
    uint8_t alphaToCoverage;
    uint8_t padding;
    uint16_t glSrcColor, glDstColor, glSrcAlpha, glDstAlpha;
    uint16_t glColorOp, glAlphaOp;
    uint8_t mode;
};
GLBlendStateGLES TranslateBlendState(const void* engineDescriptor);

// A stencil state in GL form: the engine's 12 bytes (enable, read mask, write mask, one byte not
// read here, front compare/pass/fail/depth-fail, back the same) and the eight GL values.
struct GLStencilStateGLES
{
    uint8_t enable, readMask, writeMask, reserved;
    uint8_t frontCompare, frontPass, frontFail, frontDepthFail;
    uint8_t backCompare, backPass, backFail, backDepthFail;
    uint16_t glFrontCompare, glFrontPass, glFrontFail, glFrontDepthFail;
    uint16_t glBackCompare, glBackPass, glBackFail, glBackDepthFail;
};
GLStencilStateGLES TranslateStencilState(const void* engineDescriptor);
