/*
 * Runs the GLES call layer's texture, renderbuffer and sampler calls on a live headless context
 * and compares what the layer answers with what GL reports. A test gets its layer from InitLayer
 * at a context level, skips when that is null, and calls ResetGLState before it makes objects, so
 * that the layer starts from a known state. Some tests replace an entry in the layer's gl function
 * table, or put a GLCallCounter on it, to steer or count the GL calls. The replacements are plain
 * functions and share data with the tests through file-level variables, which outlive a single
 * test.
 */
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"

#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <vector>

namespace
{
using GLTextures = HeadlessGLES;

// Rows of the translation's format table, as FormatRow takes them; they are not GL enums.
constexpr uint32_t kRowRGB = 1;
constexpr uint32_t kRowRGBA = 3;
constexpr uint32_t kRowPVRTC4 = 41;
constexpr uint32_t kRowETC = 49;

// Internal formats passed to RecordTexImage2D, in call order. A test clears this before it
// installs the recorder.
std::vector<GLint> s_TexImageFormats;
// Where RecordTexImage2D forwards to; it must be set before the recorder is installed, or the
// first call goes through null.
PFNGLTEXIMAGE2DPROC s_RealTexImage2D = nullptr;
// Notes the internal format and then makes the real call, so the texture still gets its storage.
void RecordTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                      GLenum format, GLenum type, const void* pixels)
{
    s_TexImageFormats.push_back(internalFormat);
    s_RealTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

GLint s_TileSize = 0;
// Gives s_TileSize for whatever property is queried, so a tile's width and height come out equal.
void AnswerTileSize(GLenum, GLenum, GLenum, GLsizei, GLint* value)
{
    *value = s_TileSize;
}

// The texture GL has bound to the unit's 2D target.
GLuint BoundTexture2D(GLCallLayerGLES& layer, int32_t unit)
{
    // Selects the unit through the function table, not through the layer's ActiveTexture, and
    // leaves it selected. Tests that check the active unit must do so before calling this.
    layer.gl.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
    GLint bound = 0;
    layer.gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    return GLuint(bound);
}
} // namespace

// The chain stops where a level would be smaller than the row's block; the texture's own size
// does not enter.
TEST_F(GLTextures, AllocatedMipCountStopsAtTheSmallestBlock)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    struct Case
    {
        uint32_t row;
        int32_t dimension;
        int32_t size;
        // Levels asked for.
        int32_t mips;
        // Levels the allocation should answer with.
        int32_t expected;
    };
    // The counts follow from the levels asked for: those minus log2 of the block edge, but at
    // least 1. For 8 x 8 blocks 9 - 3 = 6, for 16 x 16 blocks 9 - 4 = 5, for 4 x 4 blocks 7 - 2 =
    // 5. The last case gives 3 - 3 = 0 and so 1, although a 16 x 16 texture has two levels of at
    // least 8 x 8.
    const Case cases[] = {
        {kRowPVRTC4, kGLTexDim2D, 256, 9, 6},   // 8 x 8 blocks
        {kRowPVRTC4, kGLTexDimCube, 256, 9, 5}, // 16 x 16 for cubes
        {39, kGLTexDim2D, 256, 9, 5},           // PVRTC 2 bpp: 16 x 16
        {kRowETC, kGLTexDim2D, 64, 7, 5},       // 4 x 4 blocks
        {kRowRGBA, kGLTexDim2D, 64, 7, 7},
        {kRowRGBA, kGLTexDim2D, 64, 1, 1},
        {kRowPVRTC4, kGLTexDim2D, 16, 3, 1},    // fewer levels than the block takes
    };
    LogCapture quiet;
    for (const Case& c : cases)
    {
        // A new name for each case: immutable storage cannot be specified twice, and a texture
        // keeps the target of its first bind.
        GLuint texture = layer->GenTexture();
        EXPECT_EQ(layer->AllocateTextureStorage(texture, c.dimension, c.row, c.mips, c.size, c.size, 1), c.expected)
            << "row " << c.row << " dimension " << c.dimension;
        layer->DeleteGLTexture(texture);
    }
}

// Storage allocation borrows the active unit and gives it back; a second allocation of immutable
// storage issues no storage call and still answers the shortened count.
TEST_F(GLTextures, AllocationRestoresTheUnitAndSkipsImmutableStorage)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    if (!GetGLESCaps().hasTextureStorage)
        GTEST_SKIP() << "no immutable storage";
    GLuint previous = layer->GenTexture();
    // Unit 2 is the state to be handed back. A unit other than 0 tells a restore from a plain
    // reset.
    layer->BindTextureToUnit(2, previous, kGLTexDim2D);

    GLCallCounter counter(layer->gl);
    // Seven levels are the whole chain of 64 x 64: 64, 32, 16, 8, 4, 2, 1.
    GLuint texture = layer->CreateTexture(kGLTexDim2D, kRowRGBA, 7, 64, 64, 1);
    // TexStorage2D takes the level count, so one call covers all seven levels.
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotTexStorage2D), 1u);
    EXPECT_EQ(layer->GetActiveTextureUnit(), 2);
    EXPECT_EQ(layer->GetUnitTexture(2), previous);
    EXPECT_EQ(BoundTexture2D(*layer, 2), previous);
    GLint levels = 0;
    layer->BindTextureToUnit(2, texture, kGLTexDim2D);
    // GL keeps the level count of immutable storage, which shows what the allocation really
    // passed.
    layer->gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
    EXPECT_EQ(levels, 7);

    GLCallCounter::Reset();
    // The ETC row shortens the answer to 7 - 2 = 5, while the texture keeps the seven RGBA levels
    // it already has.
    EXPECT_EQ(layer->AllocateTextureStorage(texture, kGLTexDim2D, kRowETC, 7, 64, 64, 1), 5);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotTexStorage2D), 0u);
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotTexParameteri), 0u);
    layer->DeleteGLTexture(texture);
    layer->DeleteGLTexture(previous);
}

// On ES 2.0 without immutable storage the pixel format is the internal format.
TEST_F(GLTextures, ES2AllocatesWithThePixelFormat)
{
    GLCallLayerGLES* layer = InitLayer(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    layer->ResetGLState({});
    // The recorder sees TexImage2D only; storage made through TexStorage2D would leave its list
    // empty.
    if ((layer->Translation().FormatRow(kRowRGB).flags & kGLFormatImmutableStorage) != 0)
        GTEST_SKIP() << "the implementation offers immutable storage at ES 2";
    s_TexImageFormats.clear();
    s_RealTexImage2D = layer->gl.TexImage2D;
    layer->gl.TexImage2D = &RecordTexImage2D;
    GLuint texture = layer->CreateTexture(kGLTexDim2D, kRowRGB, 1, 8, 8, 1);
    // Put back before the ASSERT below, which leaves the test on failure and would otherwise leave
    // the recorder in the table.
    layer->gl.TexImage2D = s_RealTexImage2D;
    ASSERT_EQ(s_TexImageFormats.size(), 1u);
    EXPECT_EQ(s_TexImageFormats[0], GL_RGB);
    layer->DeleteGLTexture(texture);
}

// Pixels uploaded to a level come back through a framebuffer.
TEST_F(GLTextures, UploadedPixelsReadBack)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    GLuint texture = layer->CreateTexture(kGLTexDim2D, kRowRGBA, 1, 4, 2, 1);
    std::vector<uint32_t> pixels(8);
    // Each texel gets its own value, so a shifted row or column shows. The largest, 7 * 0x102030 =
    // 0x70E150, stays within 24 bits and leaves the top byte at 0xFF.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(i * 0x102030u);
    // 32 is the level's size in bytes: 4 x 2 texels of 4 bytes.
    layer->UploadTextureImage(texture, kGLTexDim2D, -1, kRowRGBA, 0, 4, 2, 1, 32, pixels.data());
    const uint32_t changed = 0xFF00FF00u;
    // Replaces the single texel at (3, 1), which is index 1 * 4 + 3 = 7 in pixels.
    layer->UploadTextureSubImage(texture, kGLTexDim2D, kRowRGBA, 0, 3, 1, 0, 1, 1, 1, 4, &changed);
    pixels[7] = changed;

    // OpenGL ES has no call that reads a texture image directly, so the texture is attached to a
    // framebuffer and read from there.
    GLuint framebuffer = 0;
    layer->gl.GenFramebuffers(1, &framebuffer);
    layer->gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    layer->gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(layer->gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    std::vector<uint32_t> read(8);
    layer->gl.ReadPixels(0, 0, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    EXPECT_EQ(read, pixels);
    layer->gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    layer->gl.DeleteFramebuffers(1, &framebuffer);
    layer->DeleteGLTexture(texture);
}

// Deleting a texture bound on two units unbinds it from both and leaves the active unit alone.
TEST_F(GLTextures, DeleteUnbindsEveryUnitHoldingIt)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    GLuint texture = layer->GenTexture();
    GLuint other = layer->GenTexture();
    // Units 0 and 3 hold the doomed texture, unit 2 another one, and the active unit 1 neither, so
    // each effect of the deletion can be told apart.
    layer->BindTextureToUnit(0, texture, kGLTexDim2D);
    layer->BindTextureToUnit(3, texture, kGLTexDim2D);
    layer->BindTextureToUnit(2, other, kGLTexDim2D);
    layer->ActiveTexture(1);
    // DeleteGLTexture overwrites its argument, so the name is kept for the question to GL below.
    const GLuint name = texture;

    layer->DeleteGLTexture(texture);
    EXPECT_EQ(texture, kGLUnsetName);
    EXPECT_EQ(layer->GetActiveTextureUnit(), 1);
    EXPECT_EQ(layer->GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(layer->GetUnitTexture(0), 0u);
    EXPECT_EQ(layer->GetUnitTexture(3), 0u);
    EXPECT_EQ(layer->GetUnitTexture(2), other);
    // These come after the checks of the active unit because BoundTexture2D changes it.
    EXPECT_EQ(BoundTexture2D(*layer, 3), 0u);
    EXPECT_EQ(BoundTexture2D(*layer, 2), other);
    EXPECT_FALSE(glIsTexture(name));

    // Neither 0 nor kGLUnsetName names a texture, so deleting them must not reach GL.
    GLCallCounter counter(layer->gl);
    GLuint none = 0;
    GLuint unset = kGLUnsetName;
    layer->DeleteGLTexture(none);
    layer->DeleteGLTexture(unset);
    EXPECT_EQ(GLCallCounter::Total(), 0u);
    layer->ResetGLState({});
    layer->DeleteGLTexture(other);
}

// Sizes that are not whole tiles fail with the tile size named; -1 imposes nothing.
TEST_F(GLTextures, SparseStorageWantsWholeTiles)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    // Tile sizes now come from s_TileSize, so the result does not depend on what the
    // implementation offers.
    layer->gl.GetInternalformativ = &AnswerTileSize;
    s_TileSize = 256;
    GLint tileWidth = 0;
    GLint tileHeight = 0;
    int32_t tail = 0;
    {
        LogCapture capture;
        EXPECT_FALSE(layer->CreateSparseTextureStorage(kGLTexDim2D, kRowRGBA, 1, 300, 256, tileWidth, tileHeight, tail));
        EXPECT_NE(capture.Text().find("Sparse textures on OpenGL must be multiple of tile size. Tile size for this "
                                      "format is 256x256; trying to create texture of size 300x256"),
                  std::string::npos)
            << capture.Text();
    }
    // The tile size is handed back even though the call failed.
    EXPECT_EQ(tileWidth, 256);

    GLCallCounter counter(layer->gl);
    s_TileSize = -1;
    GLuint texture = layer->GenTexture();
    // CreateSparseTextureStorage takes no texture name; it works on the texture bound to the
    // target.
    layer->BindTexture(texture, kGLTexDim2D);
    LogCapture quiet;
    EXPECT_TRUE(layer->CreateSparseTextureStorage(kGLTexDim2D, kRowRGBA, 1, 300, 256, tileWidth, tileHeight, tail));
    EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotTexStorage2D), 1u);
    layer->DeleteGLTexture(texture);
}

// Renderbuffers and samplers: created with their storage and parameters, deleted to -1.
TEST_F(GLTextures, RenderbuffersAndSamplers)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    GLuint renderbuffer = layer->CreateRenderbuffer(1, kRowRGBA, 16, 8);
    // Renderbuffer parameters can only be queried from the one that is bound.
    layer->gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLint width = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(width, 16);
    // Starts at -1 so that a query that writes nothing does not pass for 0.
    GLint bound = -1;
    layer->gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    layer->DeleteRenderbuffer(renderbuffer);
    EXPECT_EQ(renderbuffer, kGLUnsetName);
    layer->gl.GetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    GLuint sampler = layer->CreateSampler(1, 1, 0);
    GLint wrap = 0;
    GLint minFilter = 0;
    // A sampler object holds its own parameters, so they are read from it without a texture.
    glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_S, &wrap);
    glGetSamplerParameteriv(sampler, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(minFilter, GL_LINEAR);
    layer->DeleteSampler(sampler);
    EXPECT_EQ(sampler, kGLUnsetName);
}
