#include "Runtime/GfxDevice/GLES/CallLayer/GLTranslationGLES.h"

#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <cstring>

namespace
{
constexpr uint32_t kNoRow = 0xFFFFFFFFu;

// Texture format (engine value 0 ... 61) to format row; unlisted formats have no GL format.
constexpr uint32_t kTextureFormatRowMap[62] = {
    0, 13, 18, 1, 3, 9, 25, 15, 5, 14,     // 0-9
    33, 35, 37, 17, 7, 19, 20, 21, 22, 23, // 10-19
    25, 0, 0, 24, 0, 0, 0, 0, 0, 0,        // 20-29
    39, 43, 41, 45, 49, 47, 48, 0, 0, 0,   // 30-39
    0, 57, 58, 59, 60, 51, 53, 55, 61, 63, // 40-49
    65, 67, 69, 71, 61, 63, 65, 67, 69, 71, // 50-59
    0, 0,                                  // 60-61
};

// Render texture format (engine value 0 ... 21) to format row.
constexpr uint32_t kRenderTextureFormatRowMap[22] = {
    3, 0, 21, 0, 15, 17, 16, 0, 11, 0, 0, 25, 23, 20, 22, 19, 12, 28, 27, 26, 7, kNoRow,
};

constexpr uint32_t kDepthBufferRowMap[3] = {0, 29, 30};

constexpr GLenum kCompareFunctions[9] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                         GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr GLenum kStencilOperations[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR,
                                          GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
constexpr GLenum kBlendFactors[11] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR,
                                      GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA,
                                      GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA};
// 5 ... 20 are logic operations, which GL ES has no blend equation for.
constexpr GLenum kBlendEquations[36] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    kGLUnsupported, kGLUnsupported, kGLUnsupported, kGLUnsupported, kGLUnsupported, kGLUnsupported,
    kGLUnsupported, kGLUnsupported, kGLUnsupported, kGLUnsupported, kGLUnsupported, kGLUnsupported,
    kGLUnsupported, kGLUnsupported, kGLUnsupported, kGLUnsupported,
    GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR,
    GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR,
    GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR,
};
constexpr int kFirstAdvancedEquation = 21;
constexpr GLenum kShaderStages[kGLStageCount] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER,
                                                 GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                                                 GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
constexpr const char* kShaderStageNames[kGLStageCount] = {
    "vertex shader",
    "tessellation control shader",
    "tessellation evaluation shader",
    "geometry evaluation shader",
    "fragment evaluation shader",
    "compute evaluation shader",
};
constexpr GLenum kTopologies[6] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kGLUnsupported,
                                   GL_LINES, GL_LINE_STRIP, GL_POINTS};
constexpr GLenum kReadDrawBuffers[11] = {
    GL_NONE, kGLUnsupported, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
    GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7,
};
constexpr GLenum kMinFilters[2][3] = {
    {GL_NEAREST, GL_LINEAR, kGLUnsupported},
    {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR},
};
constexpr GLenum kMagFilters[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
constexpr GLenum kWrapModes[2] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
constexpr GLbitfield kBlitMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
constexpr GLenum kCapabilities[kGLCapabilityCount] = {
    GL_BLEND, kGLColorLogicOp, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS,
    GL_DEPTH_CLAMP_EXT, GL_DEPTH_TEST, GL_DITHER, GL_FRAMEBUFFER_SRGB_EXT, kGLLineSmooth, kGLMultisample,
    GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE_NV, GL_POLYGON_OFFSET_POINT_NV, kGLPolygonSmooth,
    kGLPrimitiveRestart, GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE, kGLSampleAlphaToOne, GL_SAMPLE_COVERAGE, GL_SAMPLE_SHADING,
    GL_SAMPLE_MASK, GL_SCISSOR_TEST, GL_STENCIL_TEST, kGLTextureCubeMapSeamless, kGLProgramPointSize,
};
constexpr GLbitfield kMemoryBarriers[13] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80,
                                            0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
constexpr uint32_t kAttributeKindCodes[4] = {0, 1, 2, 3};
constexpr uint32_t kAttributeTypeCodes[5] = {0, 16, 48, 32, 64};
constexpr GLint kSwizzles[9][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE}, {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE}, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},
    {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE},
};
constexpr GLenum kBufferTargetMap[kGLBufferTargetCount] = {
    GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
    GL_PIXEL_PACK_BUFFER, GL_PIXEL_UNPACK_BUFFER, GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
    kGLParameterBuffer, kGLQueryBuffer, GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER,
    GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER,
};
constexpr GLenum kObjectKindMap[11] = {
    GL_BUFFER_OBJECT_EXT, GL_SHADER_OBJECT_EXT, GL_PROGRAM_OBJECT_EXT, GL_VERTEX_ARRAY_OBJECT_EXT,
    GL_QUERY_OBJECT_EXT, GL_PROGRAM_PIPELINE_OBJECT_EXT, GL_TRANSFORM_FEEDBACK, GL_SAMPLER,
    GL_TEXTURE, GL_RENDERBUFFER, GL_FRAMEBUFFER,
};

// The rows whose sRGB form is the next row.
bool HasSRGBTwinAfter(uint32_t row)
{
    switch (row)
    {
    case 1: case 3: case 5: case 7: case 9:
    case 33: case 35: case 37: case 39: case 41: case 43: case 45:
    case 49: case 51: case 53: case 55:
        return true;
    default:
        return row >= 61 && row <= 72 && (row % 2) == 1;
    }
}

void FillFormatTable(GLFormatDescGLES* rows, const GraphicsCapabilities& caps, int32_t level)
{
    const GLESCapabilities& gles = caps.gles;
    const uint32_t S = gles.hasTextureStorage ? uint32_t(kGLFormatImmutableStorage) : 0u;
    const bool es2 = level == 1;
    const bool sized = !es2 || gles.hasTextureStorage;
    const GLenum halfFloat = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const bool sRGB = gles.hasSRGB;
    const bool bgraMode = gles.textureSwizzleSupport == 1;
    const bool swizzleMode = gles.textureSwizzleSupport == 2;
    const uint32_t D = gles.vivanteFamily ? uint32_t(kGLFormatCompressed) : S + kGLFormatCompressed;
    const uint32_t C = S + kGLFormatCompressed;
    const uint32_t C4 = S + kGLFormatCompressed + kGLFormatMinMip4x4;

    const GLenum rgbInternal = sized ? GL_RGB8 : GL_RGB;
    const GLenum srgbInternal = sRGB ? (sized ? GL_SRGB8 : GL_SRGB_EXT) : rgbInternal;
    const GLenum srgbFormat = sRGB && !sized ? GL_SRGB_EXT : GL_RGB;
    const GLenum rgbaInternal = sized ? GL_RGBA8 : GL_RGBA;
    const GLenum srgbaInternal = sRGB ? (sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT) : rgbaInternal;
    const GLenum srgbaFormat = sRGB && !sized ? GL_SRGB_ALPHA_EXT : GL_RGBA;
    const GLenum bgraInternal =
        bgraMode ? (gles.isDesktop ? GL_RGBA8 : (gles.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA_EXT)) : rgbaInternal;
    const GLenum bgraFormat = bgraMode ? GL_BGRA_EXT : GL_RGBA;
    const uint32_t alphaFlags = level > 1 && gles.hasTextureStorage && gles.textureSwizzleSupport != 0
                                    ? uint32_t(kGLFormatImmutableStorage)
                                    : 0u;
    const GLenum depth16 = gles.hasNVDepthNonlinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    GLFormatDescGLES depth24 = {depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                                S + kGLFormatDepth + kGLFormatStencil, 4, 3};
    if (gles.hasPackedDepthStencil)
        depth24 = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, depth24.flags, 4, 3};
    else if (gles.hasDepth24)
        depth24 = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, depth24.flags, 4, 3};
    const bool srgbCompressed = gles.hasSRGBCompressed;
    const bool srgbPVRTC = gles.hasPVRTCsRGB;

    const GLFormatDescGLES table[kGLFormatRowCount] = {
        {0, 0, 0, 0, 0, 0},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3},
        {srgbInternal, srgbFormat, GL_UNSIGNED_BYTE, S, 3, 3},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4},
        {srgbaInternal, srgbaFormat, GL_UNSIGNED_BYTE, S, 4, 4},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 5, 3},
        {srgbInternal, srgbFormat, GL_UNSIGNED_BYTE, S, 5, 3},
        {bgraInternal, bgraFormat, GL_UNSIGNED_BYTE, S, 6, 4},
        {srgbaInternal, bgraFormat, GL_UNSIGNED_BYTE, S, 6, 4},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4},
        {sized ? GLenum(GL_SRGB8_ALPHA8) : GLenum(GL_SRGB_ALPHA_EXT), GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 1, 1},
        {swizzleMode ? GLenum(GL_R8) : GLenum(GL_ALPHA), swizzleMode ? GLenum(GL_RED) : GLenum(GL_ALPHA),
         GL_UNSIGNED_BYTE, alphaFlags, 7, 1},
        {GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2},
        {GL_R16F, GL_RED, halfFloat, S + kGLFormatFloat16, 1, 2},
        {GL_RG16F, GL_RG, halfFloat, S + kGLFormatFloat16, 2, 4},
        {GL_RGBA16F, GL_RGBA, halfFloat, S + kGLFormatFloat16, 4, 8},
        {GL_R32F, GL_RED, GL_FLOAT, S + kGLFormatFloat32, 1, 4},
        {GL_RG32F, GL_RG, GL_FLOAT, S + kGLFormatFloat32, 2, 8},
        {GL_RGB32F, GL_RGB, GL_FLOAT, S + kGLFormatFloat32, 3, 12},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT, S + kGLFormatFloat32, 4, 16},
        {GL_R32I, GL_RED_INTEGER, GL_INT, S + kGLFormatInteger, 1, 4},
        {GL_RG32I, GL_RG_INTEGER, GL_INT, S + kGLFormatInteger, 2, 8},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S + kGLFormatInteger, 4, 16},
        {depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S + kGLFormatDepth, 4, 2},
        depth24,
        {GL_STENCIL_INDEX8, 0, 0, S + kGLFormatStencil, 4, 1},
        {0x8ED1, 0, 0, S, 4, 0},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, D, 3, 8},
        {srgbCompressed ? GLenum(GL_COMPRESSED_SRGB_S3TC_DXT1_EXT) : GLenum(GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 0, 0, D, 3, 8},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, D, 4, 16},
        {srgbCompressed ? GLenum(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT) : GLenum(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), 0, 0, D, 4, 16},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, D, 4, 16},
        {srgbCompressed ? GLenum(GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT) : GLenum(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), 0, 0, D, 4, 16},
        {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, C, 3, 32},
        {srgbPVRTC ? GLenum(GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT) : GLenum(GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG), 0, 0, C, 3, 32},
        {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, C, 3, 32},
        {srgbPVRTC ? GLenum(GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT) : GLenum(GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG), 0, 0, C, 3, 32},
        {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, C, 4, 32},
        {srgbPVRTC ? GLenum(GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT) : GLenum(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG), 0, 0, C, 4, 32},
        {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, C, 4, 32},
        {srgbPVRTC ? GLenum(GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT) : GLenum(GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG), 0, 0, C, 4, 32},
        {GL_ATC_RGB_AMD, 0, 0, C, 3, 8},
        {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, C, 4, 16},
        {es2 ? GLenum(GL_ETC1_RGB8_OES) : GLenum(GL_COMPRESSED_RGB8_ETC2), 0, 0, C4, 3, 16},
        {es2 ? GLenum(GL_ETC1_RGB8_OES) : GLenum(GL_COMPRESSED_SRGB8_ETC2), 0, 0, C4, 3, 16},
        {GL_COMPRESSED_RGB8_ETC2, 0, 0, C4, 3, 8},
        {GL_COMPRESSED_SRGB8_ETC2, 0, 0, C4, 3, 8},
        {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, C4, 4, 8},
        {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, C4, 4, 8},
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, C4, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, C4, 4, 16},
        {GL_COMPRESSED_R11_EAC, 0, 0, C4, 1, 8},
        {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, C4, 1, 8},
        {GL_COMPRESSED_RG11_EAC, 0, 0, C4, 2, 16},
        {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, C4, 2, 16},
        {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, C, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 0, 0, C, 4, 16},
    };
    std::memcpy(rows, table, sizeof(table));
}
} // namespace

static_assert(sizeof(GLFormatDescGLES) == 6 * sizeof(uint32_t), "format rows are six values");
static_assert(sizeof(GLStencilStateGLES) == 28, "stencil state layout");

void GLTranslationGLES::Fill(const GraphicsCapabilities& caps, int32_t level)
{
    const GLESCapabilities& gles = caps.gles;
    // Computed from this layer's capabilities every time: a later device at another level (or
    // with separate read and draw framebuffers where the first had none) must not inherit the
    // first device's answers.
    const GLenum drawTarget = gles.hasMSAAResolve ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    const GLenum readTarget = gles.hasMSAAResolve ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_Values[kFramebufferTargets + 0] = drawTarget;
    m_Values[kFramebufferTargets + 1] = readTarget;
    m_Values[kTextureTargets + 0] = GL_TEXTURE_2D;
    m_Values[kTextureTargets + 1] = caps.has3DTextures ? GL_TEXTURE_3D : kGLUnsupported;
    m_Values[kTextureTargets + 2] = GL_TEXTURE_CUBE_MAP;
    FillFormatTable(reinterpret_cast<GLFormatDescGLES*>(m_Values + kFormatTable), caps, level);
    std::memcpy(m_Values + kTextureFormatRows, kTextureFormatRowMap, sizeof(kTextureFormatRowMap));
    std::memcpy(m_Values + kRenderTextureFormatRows, kRenderTextureFormatRowMap, sizeof(kRenderTextureFormatRowMap));
    std::memcpy(m_Values + kDepthRows, kDepthBufferRowMap, sizeof(kDepthBufferRowMap));
    const uint32_t vertexTypes[5] = {GL_FLOAT, level == 1 ? GLenum(GL_HALF_FLOAT_OES) : GLenum(GL_HALF_FLOAT),
                                     GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    std::memcpy(m_Values + kVertexTypes, vertexTypes, sizeof(vertexTypes));
    std::memcpy(m_Values + kBufferTargets, kBufferTargetMap, sizeof(kBufferTargetMap));
    std::memcpy(m_Values + kObjectKinds, kObjectKindMap, sizeof(kObjectKindMap));
}

uint32_t GLTranslationGLES::TextureFormatRow(int32_t format, bool sRGB) const
{
    const uint32_t row = m_Values[kTextureFormatRows + format];
    return sRGB ? GetSRGBTwinRow(row) : row;
}

uint32_t GLTranslationGLES::RenderTextureFormatRow(int32_t format, bool sRGB) const
{
    const uint32_t row = m_Values[kRenderTextureFormatRows + format];
    return sRGB ? GetSRGBTwinRow(row) : row;
}

uint32_t GetSRGBTwinRow(uint32_t row)
{
    if (HasSRGBTwinAfter(row))
        return row + 1;
    return row;
}

uint32_t GetRowForInternalFormat(uint32_t internalFormat)
{
    switch (internalFormat)
    {
    case GL_RGB8: return 1;
    case GL_SRGB8: return 2;
    case GL_SRGB_ALPHA_EXT: case GL_SRGB8_ALPHA8: return 4;
    case GL_BGRA8_EXT: return 7;
    case GL_RGB10_A2: return 11;
    case GL_ALPHA: case GL_ALPHA8_EXT: return 13;
    case kGLAlpha16: return 14;
    case GL_RGB565: return 15;
    case GL_RGB5_A1: return 16;
    case GL_RGBA4: return 17;
    case GL_R16_EXT: case GL_R16F: return 19;
    case GL_RG16F: return 20;
    case GL_RGBA16F: return 21;
    case GL_R32F: return 22;
    case GL_RG32F: return 23;
    case GL_RGB32F: return 24;
    case GL_RGBA32F: return 25;
    case GL_DEPTH_COMPONENT16: case GL_DEPTH_COMPONENT16_NONLINEAR_NV: return 29;
    case GL_DEPTH_COMPONENT24: case GL_DEPTH24_STENCIL8: return 30;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: return 33;
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT: return 34;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return 35;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT: return 36;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return 37;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT: return 38;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG: return 39;
    case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT: return 40;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG: return 41;
    case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT: return 42;
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG: return 43;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT: return 44;
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG: return 45;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT: return 46;
    case GL_ATC_RGB_AMD: return 47;
    case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD: return 48;
    case GL_ETC1_RGB8_OES: return 49;
    case GL_COMPRESSED_RGB8_ETC2: return 51;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: return 53;
    case GL_COMPRESSED_RGBA8_ETC2_EAC: return 55;
    case GL_COMPRESSED_R11_EAC: return 57;
    case GL_COMPRESSED_SIGNED_R11_EAC: return 58;
    case GL_COMPRESSED_RG11_EAC: return 59;
    case GL_COMPRESSED_SIGNED_RG11_EAC: return 60;
    case GL_COMPRESSED_RGBA_ASTC_4x4_KHR: return 61;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR: return 62;
    case GL_COMPRESSED_RGBA_ASTC_5x5_KHR: return 63;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR: return 64;
    case GL_COMPRESSED_RGBA_ASTC_6x6_KHR: return 65;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR: return 66;
    case GL_COMPRESSED_RGBA_ASTC_8x8_KHR: return 67;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR: return 68;
    case GL_COMPRESSED_RGBA_ASTC_10x10_KHR: return 69;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR: return 70;
    case GL_COMPRESSED_RGBA_ASTC_12x12_KHR: return 71;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR: return 72;
    default: return 3;
    }
}

GLenum GetGLCompareFunction(int32_t function) { return kCompareFunctions[function]; }
GLenum GetGLStencilOperation(int32_t operation) { return kStencilOperations[operation]; }
GLenum GetGLBlendFactor(int32_t factor) { return kBlendFactors[factor]; }
GLenum GetGLBlendEquation(int32_t equation) { return kBlendEquations[equation]; }
GLenum GetGLShaderStage(int32_t stage) { return kShaderStages[stage]; }

uint32_t GetShaderStageFromGLType(GLenum type)
{
    for (int32_t stage = 0; stage < kGLStageCount; ++stage)
        if (kShaderStages[stage] == type)
            return uint32_t(stage);
    return kGLUnsupported;
}

const char* GetShaderStageName(int32_t stage) { return kShaderStageNames[stage]; }
GLenum GetGLTopology(int32_t topology) { return kTopologies[topology]; }
GLenum GetGLReadDrawBuffer(int32_t buffer) { return kReadDrawBuffers[buffer]; }
GLenum GetGLMinFilter(int32_t filter, bool hasMipmaps) { return kMinFilters[hasMipmaps ? 1 : 0][filter]; }
GLenum GetGLMagFilter(int32_t filter) { return kMagFilters[filter]; }
GLenum GetGLWrapMode(int32_t mode) { return kWrapModes[mode]; }
GLbitfield GetGLBlitMask(int32_t mask) { return kBlitMasks[mask]; }
GLenum GetGLCapability(int32_t capability) { return kCapabilities[capability]; }
GLbitfield GetGLMemoryBarrier(int32_t barrier) { return kMemoryBarriers[barrier]; }

uint32_t GetVertexAttributeCode(int32_t kind, int32_t components, int32_t componentType)
{
    return kAttributeKindCodes[kind] | uint32_t(components - 1) * 4u | kAttributeTypeCodes[componentType];
}

const GLint* GetGLSwizzle(uint32_t index) { return kSwizzles[index]; }

GLBlendStateGLES TranslateBlendState(const void* engineDescriptor)
{
    GLBlendStateGLES state = {};
    std::memcpy(&state, engineDescriptor, 12);
    state.glSrcColor = uint16_t(GetGLBlendFactor(state.srcColor));
    state.glDstColor = uint16_t(GetGLBlendFactor(state.dstColor));
    state.glSrcAlpha = uint16_t(GetGLBlendFactor(state.srcAlpha));
    state.glDstAlpha = uint16_t(GetGLBlendFactor(state.dstAlpha));
    state.glColorOp = uint16_t(GetGLBlendEquation(state.colorOp));
    state.glAlphaOp = uint16_t(GetGLBlendEquation(state.alphaOp));
    const auto isMinMax = [](uint8_t op) { return op == 3 || op == 4; };
    const auto isAdvanced = [](uint8_t op) { return op >= kFirstAdvancedEquation && op <= 35; };
    state.mode = uint8_t((isMinMax(state.colorOp) || isMinMax(state.alphaOp) ? 1 : 0) |
                         (isAdvanced(state.colorOp) || isAdvanced(state.alphaOp) ? 2 : 0));
    return state;
}

GLStencilStateGLES TranslateStencilState(const void* engineDescriptor)
{
    GLStencilStateGLES state = {};
    std::memcpy(&state, engineDescriptor, 12);
    state.glFrontCompare = uint16_t(GetGLCompareFunction(state.frontCompare));
    state.glFrontPass = uint16_t(GetGLStencilOperation(state.frontPass));
    state.glFrontFail = uint16_t(GetGLStencilOperation(state.frontFail));
    state.glFrontDepthFail = uint16_t(GetGLStencilOperation(state.frontDepthFail));
    state.glBackCompare = uint16_t(GetGLCompareFunction(state.backCompare));
    state.glBackPass = uint16_t(GetGLStencilOperation(state.backPass));
    state.glBackFail = uint16_t(GetGLStencilOperation(state.backFail));
    state.glBackDepthFail = uint16_t(GetGLStencilOperation(state.backDepthFail));
    return state;
}
