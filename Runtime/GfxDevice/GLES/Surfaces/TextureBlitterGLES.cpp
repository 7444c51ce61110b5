/*
 * Copies a texture into the current render target by drawing one triangle larger than the viewport
 * with a small shader. InitBlitter has to succeed first: it builds the program, buffers and state
 * objects, and without a program the draw does nothing. Both blit methods reduce their request to
 * a texture coordinate offset and scale and leave the drawing to DrawBlit. The region variant also
 * swaps viewport and scissor for the draw and puts them back, whereas the program and render
 * states that DrawBlit sets stay in place afterwards.
 */
#include "Runtime/GfxDevice/GLES/Surfaces/TextureBlitterGLES.h"

#include "Runtime/GfxDevice/GLES/Surfaces/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <cstdio>
#include <string>

namespace
{
// The two sets of macros let one shader body serve both GLSL dialects. This one leaves out
// DECLARE_FRAG_COLOR, so the fragment shader skips its output declaration and writes gl_FragColor.
constexpr const char* kES2Defines = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT "
                                    "varying\n#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
constexpr const char* kDefines = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define "
                                 "DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n#define "
                                 "SAMPLE_TEXTURE_2D texture\n";
// The version comes first because GLSL allows no other statement before #version. One attribute
// carries the position in xy and the texture coordinate in zw.
constexpr const char* kVertexFormat =
    "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 "
    "texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * "
    "uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
constexpr const char* kFragmentFormat =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    "
    "DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, "
    "texCoord);\n    FRAG_COLOR = %s;\n}\n";
// The step picks the curve for each channel: 0.001 lies below the threshold and gives 0.001 *
// 12.92 = 0.01292, while 1.0 gives 1.055 - 0.055 = 1.0.
constexpr const char* kLinearToSRGB = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) "
                                      "* 1.055 - vec3(0.055), step(vec3(0.003130), c));\n}\n";

// Formats twice, first to measure and then to write; the size + 1 covers the terminator
// std::string keeps behind its text. Arguments the format does not use are ignored, and a failed
// measurement gives an empty string.
std::string Format(const char* format, const char* a, const char* b, const char* c = "", const char* d = "")
{
    const int length = std::snprintf(nullptr, 0, format, a, b, c, d);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, a, b, c, d);
    return text;
}

// One triangle over the whole viewport: x, y, u, v.
constexpr float kTriangle[12] = {-1.0f, 3.0f, 0.0f, 2.0f, -1.0f, -1.0f, 0.0f, 0.0f, 3.0f, -1.0f, 2.0f, 0.0f};
constexpr uint16_t kIndices[3] = {0, 1, 2};
} // namespace

// Builds everything once. With a program in place it returns true without looking at the flags, so
// the alpha and sRGB choice of the first successful call holds until DestroyBlitter.
bool TextureBlitterGLES::InitBlitter(GLCallLayerGLES& layer, GfxDevice& device, bool keepAlpha, bool convertToSRGB)
{
    if (m_Program != 0)
        return true;
    const int32_t level = GetGLESCaps().apiLevel;
    const char* version = level == 1 ? "" : level >= 6 ? "#version 150" : "#version 300 es";
    const char* defines = level == 1 ? kES2Defines : kDefines;
    const char* expression = convertToSRGB ? (keepAlpha ? "vec4(LinearToSRGB(c.rgb), c.a)"
                                                        : "vec4(LinearToSRGB(c.rgb), 1.0)")
                                           : (keepAlpha ? "c" : "vec4(c.rgb, 1.0)");
    const std::string vertexSource = Format(kVertexFormat, version, defines);
    const std::string fragmentSource =
        Format(kFragmentFormat, version, defines, convertToSRGB ? kLinearToSRGB : "", expression);

    GLuint vertex = layer.CreateShader(kGLStageVertex, vertexSource.c_str());
    GLuint fragment = layer.CreateShader(kGLStageFragment, fragmentSource.c_str());
    // A stage that did not compile would give a program that draws nothing.
    const bool vertexCompiled = layer.CheckShaderCompiled(vertex);
    const bool fragmentCompiled = layer.CheckShaderCompiled(fragment);
    if (!vertexCompiled || !fragmentCompiled)
    {
        layer.DeleteShader(vertex);
        layer.DeleteShader(fragment);
        return false;
    }
    GLuint program = layer.CreateProgram(vertex, 0, 0, 0, fragment);
    if (program == 0)
    {
        layer.DeleteShader(vertex);
        layer.DeleteShader(fragment);
        return false;
    }
    // A location takes effect only at the next link, so this must precede LinkProgram. DrawBlit
    // feeds its vertices to attribute 0.
    layer.gl.BindAttribLocation(program, 0, "vertex");
    layer.LinkProgram(program);
    // The linked program no longer needs the shader objects.
    layer.DeleteShader(vertex);
    layer.DeleteShader(fragment);
    if (!layer.CheckProgramLinked(program))
        return false;
    // Stored only after a successful link, so a failed attempt leaves 0 and a later call tries
    // again.
    m_Program = program;
    m_TexLocation = layer.gl.GetUniformLocation(program, "tex");
    m_UVLocation = layer.gl.GetUniformLocation(program, "uvOffsetAndScale");
    m_VertexBuffer = layer.CreateBuffer(kGLBufferArray, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
    m_IndexBuffer = layer.CreateBuffer(kGLBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);

    GfxDepthState depth;
    // Keeps the blit from changing the target's depth buffer.
    depth.depthWrite = false;
    depth.depthFunc = 8;
    m_Depth = device.CreateDepthState(depth);
    m_Stencil = device.CreateStencilState(GfxStencilState());
    m_Blend = device.CreateBlendState(GfxBlendState());
    GfxRasterState raster;
    raster.cullMode = 0;
    m_Raster = device.CreateRasterState(raster);
    return true;
}

void TextureBlitterGLES::DestroyBlitter(GLCallLayerGLES& layer)
{
    if (m_Program != 0)
        layer.DeleteProgram(m_Program);
    layer.DeleteGLBuffer(m_VertexBuffer);
    layer.DeleteGLBuffer(m_IndexBuffer);
    // Zero lets InitBlitter build everything anew, then with other flags if wanted.
    m_Program = 0;
    m_VertexBuffer = 0;
    m_IndexBuffer = 0;
    m_TexLocation = -1;
    m_UVLocation = -1;
    m_Depth = nullptr;
    m_Stencil = nullptr;
    m_Blend = nullptr;
    m_Raster = nullptr;
}

void TextureBlitterGLES::BlitTexture(GLCallLayerGLES& layer, GfxDevice& device, TextureId texture)
{
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    DrawBlit(layer, device, texture, whole);
}

// The source rectangle becomes fractions of the texture, so its size must not be 0. In a 1024x512
// texture, {256, 128, 512, 256} gives offset 0.25, 0.25 and scale 0.5, 0.5: the viewport shows
// coordinates 0.25 to 0.75.
void TextureBlitterGLES::BlitTextureRegion(GLCallLayerGLES& layer, GfxDevice& device, int32_t sourceWidth,
                                           int32_t sourceHeight, TextureId texture, const RectInt& source,
                                           const RectInt& destination)
{
    const float width = float(sourceWidth);
    const float height = float(sourceHeight);
    const float uv[4] = {float(source.x) / width, float(source.y) / height, float(source.width) / width,
                         float(source.height) / height};
    const bool scissor = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    const RectInt viewport = device.GetViewport();
    // The triangle fills the viewport, so the viewport alone places the result. An active scissor
    // could cut it off and is disabled for the draw.
    device.SetViewport(destination);
    device.DisableScissor();
    DrawBlit(layer, device, texture, uv);
    device.SetViewport(viewport);
    if (scissor)
        device.SetScissorRect(scissorRect);
}

void TextureBlitterGLES::DrawBlit(GLCallLayerGLES& layer, GfxDevice& device, TextureId texture,
                                  const float uvOffsetAndScale[4])
{
    if (m_Program == 0)
        return;
    layer.UseProgram(m_Program, false);
    // Four floats per vertex, x, y, u and v, matching the layout of kTriangle.
    layer.SetVertexAttribute(0, m_VertexBuffer, 0, 4, 0, 0, nullptr);
    layer.BindElementArrayBuffer(m_IndexBuffer);
    layer.BindTextureToUnit(0, FindGLTexture(texture), kGLTexDim2D);
    // The sampler is given unit 0, the unit the texture was just bound to. Uniforms go to the
    // program in use, hence UseProgram first.
    layer.gl.Uniform1i(m_TexLocation, 0);
    layer.gl.Uniform4fv(m_UVLocation, 1, uvOffsetAndScale);
    device.SetBlendState(m_Blend);
    device.SetDepthState(m_Depth);
    device.SetStencilState(m_Stencil, 0);
    device.SetRasterState(m_Raster);
    layer.DrawElements(0, 0, 3, 0, 1);
    layer.BindElementArrayBuffer(0);
}
