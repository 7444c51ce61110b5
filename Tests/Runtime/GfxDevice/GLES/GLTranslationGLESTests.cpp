/*
 * Checks the tables that turn engine numbers and format rows into GL constants, without any GL
 * context. The capability-dependent part is a GLTranslationGLES, which the tests fill from a
 * hand-set GraphicsCapabilities and a context level before querying it. The free lookup functions
 * take no capabilities and are compared with fixed constants. Blend and stencil records go in as
 * 12 raw bytes and come out as GL state.
 */
#include "Runtime/GfxDevice/GLES/CallLayer/GLTranslationGLES.h"

#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Returns the tables by value, so each call gives an independent set and a test can hold those of
// two levels side by side.
GLTranslationGLES Filled(const GraphicsCapabilities& caps, int32_t level)
{
    GLTranslationGLES tables;
    tables.Fill(caps, level);
    return tables;
}
} // namespace

TEST(GLTranslation, ReverseLookupOfInternalFormats)
{
    struct Case
    {
        uint32_t internalFormat;
        uint32_t row;
    };
    // The lookup is not a strict inverse of FormatRow. GL_R8, GL_RG8 and GL_COMPRESSED_SRGB8_ETC2
    // all answer 3, the row of GL_RGBA8, although row 13 is itself GL_R8 on the ES 3 tables below.
    const Case cases[] = {
        {GL_R8, 3}, {GL_R16_EXT, 19}, {GL_RG8, 3}, {GL_RGBA8, 3}, {GL_COMPRESSED_SRGB8_ETC2, 3},
        {GL_RGB8, 1}, {GL_SRGB8_ALPHA8, 4}, {GL_ALPHA, 13}, {GL_DEPTH24_STENCIL8, 30},
        {GL_DEPTH_COMPONENT16, 29}, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 37}, {GL_ETC1_RGB8_OES, 49},
        {GL_COMPRESSED_SIGNED_RG11_EAC, 60}, {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 72},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRowForInternalFormat(c.internalFormat), c.row) << std::hex << c.internalFormat;
}

TEST(GLTranslation, RowsFollowTheCapabilities)
{
    GraphicsCapabilities es2;
    es2.has3DTextures = false;
    const GLTranslationGLES tables = Filled(es2, 1);
    EXPECT_EQ(tables.TextureTarget(kGLTexDim2D), GLenum(GL_TEXTURE_2D));
    // A target the device lacks answers with this marker, not with 0.
    EXPECT_EQ(tables.TextureTarget(kGLTexDim3D), 0xBEEFBEEFu);
    EXPECT_EQ(tables.TextureTarget(kGLTexDimCube), GLenum(GL_TEXTURE_CUBE_MAP));
    // ES 2.0 without storage: row 3 stays sized, row 4 without sRGB is the unsized RGBA.
    EXPECT_EQ(tables.FormatRow(3).internalFormat, GLenum(GL_RGBA8));
    EXPECT_EQ(tables.FormatRow(4).internalFormat, GLenum(GL_RGBA));
    EXPECT_EQ(tables.FormatRow(4).format, GLenum(GL_RGBA));
    // GL_HALF_FLOAT_OES and the GL_HALF_FLOAT of ES 3 are different numbers, so the type must
    // follow the level.
    EXPECT_EQ(tables.FormatRow(21).type, GLenum(GL_HALF_FLOAT_OES));
    EXPECT_EQ(tables.FormatRow(49).internalFormat, GLenum(GL_ETC1_RGB8_OES));
    EXPECT_EQ(tables.VertexComponentType(1), GLenum(GL_HALF_FLOAT_OES));
    // Index 0 is the draw target and 1 the read target. ES 2.0 has one framebuffer binding, so
    // both give the same enum.
    EXPECT_EQ(tables.FramebufferTarget(0), GLenum(GL_FRAMEBUFFER));
    EXPECT_EQ(tables.FramebufferTarget(1), GLenum(GL_FRAMEBUFFER));
    // All bits set means that there is no row for this render texture format.
    EXPECT_EQ(tables.RenderTextureFormatRow(21, false), 0xFFFFFFFFu);
    EXPECT_EQ(tables.RenderTextureFormatRow(21, true), 0xFFFFFFFFu);
    // Texture formats are numbered apart from rows: format 3 with the sRGB flag gives row 2, which
    // is the twin of row 1 in SRGBTwins.
    EXPECT_EQ(tables.TextureFormatRow(4, true), 4u);
    EXPECT_EQ(tables.TextureFormatRow(3, true), 2u);
    EXPECT_EQ(tables.TextureFormatRow(21, false), 0u);
    EXPECT_EQ(tables.DepthBufferRow(2), 30u);
    // Without packed depth-stencil, row 30 falls back to the 16-bit depth format but still counts
    // as depth-stencil. The row, not its internal format, tells whether stencil was meant.
    EXPECT_EQ(tables.FormatRow(30).internalFormat, GLenum(GL_DEPTH_COMPONENT16));
    EXPECT_TRUE(IsDepthStencilRow(tables.FormatRow(30)));
    EXPECT_FALSE(IsDepthStencilRow(tables.FormatRow(29)));

    GraphicsCapabilities es3;
    es3.gles.hasSRGB = true;
    es3.gles.hasTextureStorage = true;
    es3.gles.hasPackedDepthStencil = true;
    es3.gles.hasMSAAResolve = true;
    es3.gles.textureSwizzleSupport = 2;
    const GLTranslationGLES es3Tables = Filled(es3, 3);
    EXPECT_EQ(es3Tables.TextureTarget(kGLTexDim3D), GLenum(GL_TEXTURE_3D));
    EXPECT_EQ(es3Tables.FormatRow(4).internalFormat, GLenum(GL_SRGB8_ALPHA8));
    // Compares the whole word, so a stray extra flag fails as well.
    EXPECT_EQ(es3Tables.FormatRow(3).flags, uint32_t(kGLFormatImmutableStorage));
    // Row 13 is the one that GL_ALPHA looks up to; with swizzle support set it is stored in the
    // red channel instead.
    EXPECT_EQ(es3Tables.FormatRow(13).internalFormat, GLenum(GL_R8));
    EXPECT_EQ(es3Tables.FormatRow(30).internalFormat, GLenum(GL_DEPTH24_STENCIL8));
    EXPECT_EQ(es3Tables.FormatRow(21).type, GLenum(GL_HALF_FLOAT));
    EXPECT_TRUE(IsFloatRow(es3Tables.FormatRow(21)));
    EXPECT_TRUE(IsIntegerRow(es3Tables.FormatRow(26)));
    EXPECT_EQ(es3Tables.FormatRow(49).flags, uint32_t(kGLFormatImmutableStorage | kGLFormatCompressed | kGLFormatMinMip4x4));
    EXPECT_EQ(es3Tables.FramebufferTarget(0), GLenum(GL_DRAW_FRAMEBUFFER));
    EXPECT_EQ(es3Tables.FramebufferTarget(1), GLenum(GL_READ_FRAMEBUFFER));
    EXPECT_EQ(es3Tables.VertexComponentType(1), GLenum(GL_HALF_FLOAT));
    EXPECT_EQ(es3Tables.BufferTarget(kGLBufferCopyWrite), GLenum(GL_COPY_WRITE_BUFFER));
    EXPECT_EQ(es3Tables.ObjectKind(10), GLenum(GL_FRAMEBUFFER));

    // A later ES 2.0 layer in the same process gets its own answers, not the first layer's.
    EXPECT_EQ(Filled(es2, 1).VertexComponentType(1), GLenum(GL_HALF_FLOAT_OES));
    EXPECT_EQ(Filled(es2, 1).FramebufferTarget(0), GLenum(GL_FRAMEBUFFER));
}

TEST(GLTranslation, SRGBTwins)
{
    // Pairs of a row and its twin. A row that is already the sRGB one answers itself, as 2 does,
    // and so does a row without a twin, such as 11.
    const uint32_t cases[][2] = {{1, 2}, {2, 2}, {3, 4}, {9, 10}, {11, 11}, {12, 12}, {33, 34}, {45, 46},
                                 {47, 47}, {49, 50}, {55, 56}, {57, 57}, {61, 62}, {62, 62}, {71, 72}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSRGBTwinRow(c[0]), c[1]) << c[0];
}

TEST(GLTranslation, FixedTables)
{
    EXPECT_EQ(GetGLCompareFunction(0), GLenum(GL_ALWAYS));
    EXPECT_EQ(GetGLCompareFunction(4), GLenum(GL_LEQUAL));
    EXPECT_EQ(GetGLStencilOperation(7), GLenum(GL_DECR_WRAP));
    EXPECT_EQ(GetGLBlendFactor(10), GLenum(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(GetGLBlendEquation(4), GLenum(GL_MAX));
    // Equations 5 and 21 show that the numbering has a gap: 5 has no GL equation, while 21 is one
    // of the advanced ones.
    EXPECT_EQ(GetGLBlendEquation(5), kGLUnsupported);
    EXPECT_EQ(GetGLBlendEquation(21), GLenum(GL_MULTIPLY_KHR));
    EXPECT_EQ(GetGLBlendEquation(35), GLenum(GL_HSL_LUMINOSITY_KHR));
    EXPECT_EQ(GetGLTopology(2), kGLUnsupported);
    EXPECT_EQ(GetGLTopology(5), GLenum(GL_POINTS));
    EXPECT_EQ(GetGLReadDrawBuffer(10), GLenum(GL_COLOR_ATTACHMENT7));
    // Filter 2 needs mip maps for minification and has no GL value without them. Magnification
    // never uses mips, so there 2 is plain GL_LINEAR.
    EXPECT_EQ(GetGLMinFilter(2, false), kGLUnsupported);
    EXPECT_EQ(GetGLMinFilter(2, true), GLenum(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(GetGLMagFilter(2), GLenum(GL_LINEAR));
    // The mask has one bit for each buffer: 3 is 1 | 2, colour and depth.
    EXPECT_EQ(GetGLBlitMask(3), GLbitfield(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    EXPECT_EQ(GetGLCapability(kGLCapProgramPointSize), 0x8642u);
    EXPECT_EQ(GetGLCapability(kGLCapScissorTest), GLenum(GL_SCISSOR_TEST));
    EXPECT_EQ(GetGLMemoryBarrier(12), 0x2000u);
    EXPECT_EQ(GetShaderStageFromGLType(GL_FRAGMENT_SHADER), uint32_t(kGLStageFragment));
    EXPECT_EQ(GetShaderStageFromGLType(GL_TEXTURE_2D), kGLUnsupported);
    EXPECT_STREQ(GetShaderStageName(kGLStageGeometry), "geometry evaluation shader");
    EXPECT_EQ(GetVertexAttributeCode(1, 4, 2), 1u | 12u | 48u);
    // Entry 3 is the alpha component, which this swizzle reads from red.
    EXPECT_EQ(GetGLSwizzle(7)[3], GL_RED);
}

TEST(GLTranslation, StateRecords)
{
    // Byte 0 is the write mask, bytes 4 and 5 are the colour factors and byte 9 is the alpha
    // equation. The 10 in byte 5 becomes GL_ONE_MINUS_SRC_ALPHA, as in FixedTables.
    const uint8_t blend[12] = {0xF, 0, 0, 0, 5, 10, 1, 0, 0, 3, 1, 0};
    const GLBlendStateGLES b = TranslateBlendState(blend);
    EXPECT_EQ(b.writeMask, 0xFu);
    EXPECT_EQ(b.glSrcColor, GL_SRC_ALPHA);
    EXPECT_EQ(b.glDstColor, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(b.glAlphaOp, GL_MIN);
    EXPECT_EQ(b.mode, 1);
    // Byte 8 is the colour equation. Its 21 is an advanced equation, and that moves the mode from
    // 1 to 2.
    const uint8_t advanced[12] = {0xF, 0, 0, 0, 1, 0, 1, 0, 21, 0, 0, 0};
    EXPECT_EQ(TranslateBlendState(advanced).mode, 2);

    // Byte 1 is the read mask. Bytes 4 to 7 describe the front face as compare, pass, fail and
    // depth fail, and bytes 8 to 11 the back face in the same order.
    const uint8_t stencil[12] = {1, 0xF0, 0x0F, 9, 3, 2, 1, 0, 8, 6, 7, 5};
    const GLStencilStateGLES s = TranslateStencilState(stencil);
    EXPECT_EQ(s.readMask, 0xF0);
    EXPECT_EQ(s.glFrontCompare, GL_EQUAL);
    EXPECT_EQ(s.glFrontPass, GL_REPLACE);
    EXPECT_EQ(s.glFrontFail, GL_ZERO);
    EXPECT_EQ(s.glBackCompare, GL_ALWAYS);
    EXPECT_EQ(s.glBackDepthFail, GL_INVERT);
}
