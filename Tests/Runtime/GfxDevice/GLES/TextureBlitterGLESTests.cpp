#include "Runtime/GfxDevice/GLES/Surfaces/TextureBlitterGLES.h"

#include "Runtime/GfxDevice/GLES/Surfaces/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "GLESTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace texture_blitter_gles_tests
{
namespace
{
constexpr uint32_t kRowRGBA = 3;
constexpr TextureId kSourceId = 77;

std::vector<std::string> s_Sources;
PFNGLSHADERSOURCEPROC s_RealShaderSource = nullptr;
void RecordShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths)
{
    s_Sources.emplace_back(strings[0]);
    s_RealShaderSource(shader, count, strings, lengths);
}
void SkipCompile(GLuint)
{
}

std::vector<std::vector<float>> s_Uniform4;
PFNGLUNIFORM4FVPROC s_RealUniform4fv = nullptr;
void RecordUniform4fv(GLint location, GLsizei count, const GLfloat* values)
{
    s_Uniform4.emplace_back(values, values + 4);
    s_RealUniform4fv(location, count, values);
}

// A layer, a recording device for viewport, scissor and states, a source texture in the texture id map
// and a target framebuffer to blit into.
class TextureBlitter : public HeadlessGLES
{
protected:
    GLCallLayerGLES* Start(int32_t level)
    {
        GLCallLayerGLES* layer = InitLayer(level);
        if (layer == nullptr)
            return nullptr;
        layer->ResetGLState({});
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        m_Device = std::make_unique<RecordingGfxDevice>();
        return layer;
    }
    void TearDown() override
    {
        if (m_Layer != nullptr)
        {
            m_Blitter.DestroyBlitter(*m_Layer);
            m_Layer->DeleteGLTexture(m_Source.texture);
            m_Layer->DeleteGLTexture(m_Target);
            m_Layer->DeleteFramebuffer(m_Framebuffer, 0);
        }
        if (GetTextureIdMap() != nullptr)
            GetTextureIdMap()->Remove(kSourceId);
        m_Device.reset();
        HeadlessGLES::TearDown();
    }
    // A 4 x 4 source of one colour, and a 4 x 4 target bound for drawing.
    void MakeTextures(uint32_t color)
    {
        const std::vector<uint32_t> pixels(16, color);
        m_Source.texture = m_Layer->CreateTexture(kGLTexDim2D, kRowRGBA, 1, 4, 4, 1);
        m_Layer->UploadTextureImage(m_Source.texture, kGLTexDim2D, -1, kRowRGBA, 0, 4, 4, 1, 64, pixels.data());
        GetTextureIdMap()->Update(kSourceId, &m_Source);
        m_Target = m_Layer->CreateTexture(kGLTexDim2D, kRowRGBA, 1, 4, 4, 1);
        m_Framebuffer = m_Layer->CreateFramebuffer();
        m_Layer->BindFramebuffer(0, m_Framebuffer);
        m_Layer->BindFramebuffer(1, m_Framebuffer);
        m_Layer->gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Target, 0);
        m_Layer->gl.Viewport(0, 0, 4, 4);
        // The recording device sets no GL state: no culling, as the blitter's raster state asks.
        m_Layer->SetCullMode(0);
    }
    uint32_t ReadPixel() const
    {
        uint32_t pixel = 0;
        m_Layer->gl.ReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }

    std::unique_ptr<RecordingGfxDevice> m_Device;
    TextureBlitterGLES m_Blitter;
    TextureRecordGLES m_Source = {0};
    GLuint m_Target = 0;
    GLuint m_Framebuffer = 0;
};
} // namespace

// The blit copies the colour with opaque alpha unless alpha is kept; a later initialisation with
// other arguments rebuilds nothing.
TEST_F(TextureBlitter, CopiesWithOpaqueAlpha)
{
    GLCallLayerGLES* layer = Start(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    MakeTextures(0x80336699u);
    ASSERT_TRUE(m_Blitter.InitBlitter(*layer, *m_Device, false, false));
    const uint32_t program = m_Blitter.GetProgram();
    m_Blitter.BlitTexture(*layer, *m_Device, kSourceId);
    EXPECT_EQ(ReadPixel(), 0xFF336699u);
    EXPECT_EQ(layer->GetBoundBuffer(kGLBufferElementArray), 0u);

    EXPECT_TRUE(m_Blitter.InitBlitter(*layer, *m_Device, true, false));
    EXPECT_EQ(m_Blitter.GetProgram(), program);
    m_Blitter.BlitTexture(*layer, *m_Device, kSourceId);
    EXPECT_EQ(ReadPixel(), 0xFF336699u);
}

// A region maps to its share of the texture; the caller's viewport and scissor come back.
TEST_F(TextureBlitter, RegionScalesCoordinatesAndRestoresViewport)
{
    GLCallLayerGLES* layer = Start(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    MakeTextures(0xFF00FF00u);
    ASSERT_TRUE(m_Blitter.InitBlitter(*layer, *m_Device, false, false));
    m_Device->SetViewport({1, 2, 3, 2});
    m_Device->SetScissorRect({0, 1, 2, 3});
    s_Uniform4.clear();
    s_RealUniform4fv = layer->gl.Uniform4fv;
    layer->gl.Uniform4fv = &RecordUniform4fv;
    m_Blitter.BlitTextureRegion(*layer, *m_Device, 256, 128, kSourceId, {64, 32, 128, 64}, {0, 0, 4, 4});
    layer->gl.Uniform4fv = s_RealUniform4fv;
    ASSERT_EQ(s_Uniform4.size(), 1u);
    EXPECT_EQ(s_Uniform4[0], (std::vector<float>{0.25f, 0.25f, 0.5f, 0.5f}));
    const RectInt viewport = m_Device->GetViewport();
    EXPECT_EQ(viewport.x, 1);
    EXPECT_EQ(viewport.height, 2);
    EXPECT_TRUE(m_Device->IsScissorEnabled());
    EXPECT_EQ(m_Device->GetScissorRect().height, 3);
    EXPECT_EQ(m_Device->GetScissorRect().x, 0);
}

// A stage that does not compile is reported as a failure, and nothing is left built.
TEST_F(TextureBlitter, CompileFailureIsReported)
{
    GLCallLayerGLES* layer = Start(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->gl.CompileShader = &SkipCompile;
    LogCapture quiet;
    EXPECT_FALSE(m_Blitter.InitBlitter(*layer, *m_Device, false, false));
    EXPECT_EQ(m_Blitter.GetProgram(), 0u);
}

// On ES 2.0 the sources start with an empty version line and the attribute defines.
TEST_F(TextureBlitter, ES2SourcesHaveNoVersion)
{
    GLCallLayerGLES* layer = Start(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    s_Sources.clear();
    s_RealShaderSource = layer->gl.ShaderSource;
    layer->gl.ShaderSource = &RecordShaderSource;
    EXPECT_TRUE(m_Blitter.InitBlitter(*layer, *m_Device, false, true));
    layer->gl.ShaderSource = s_RealShaderSource;
    ASSERT_EQ(s_Sources.size(), 2u);
    EXPECT_EQ(s_Sources[0].rfind("\n#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n", 0), 0u)
        << s_Sources[0];
    EXPECT_NE(s_Sources[1].find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), 1.0);"), std::string::npos);
}
} // namespace texture_blitter_gles_tests
