/*
 * Runs GlslGpuProgramGLES on a headless ES 3 context, once with a text that links and then with
 * one that fails and one that is empty. The constructor does the whole build, so the tests
 * construct a program and then read the outcome from the program itself and from the
 * GpuProgramOutput it was given. ResetGLState comes before any program is built, and a machine
 * without an ES 3 context skips the test.
 */
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"

#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstring>
#include <string>

namespace
{
using GlslGpuProgram = HeadlessGLES;

// Both stages share one string, each with its own #version inside its #ifdef, because GLSL wants
// that directive ahead of the stage's code once the stages are separated.
constexpr const char* kProgram = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nin vec4 _glesMultiTexCoord0;\n"
                                 "out vec2 uv;\nvoid main() { uv = _glesMultiTexCoord0.xy; gl_Position = _glesVertex; }\n"
                                 "#endif\n#ifdef FRAGMENT\n#version 300 es\nin vec2 uv;\nuniform sampler2D tex;\n"
                                 "out vec4 o;\nvoid main() { o = texture(tex, uv); }\n#endif\n";
} // namespace

// The combined text is split, patched, bound and linked; its attributes feed their channels.
TEST_F(GlslGpuProgram, BuildsFromACombinedText)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    GpuProgramOutput output;
    GlslGpuProgramGLES program(kProgram, std::strlen(kProgram), output, "Test");
    EXPECT_EQ(program.implType, 6);
    ASSERT_TRUE(program.IsSupported());
    ASSERT_NE(program.GetProgram(), 0u);
    // Location and channel index differ for this attribute: it sits at location 3 but is found at
    // channels[4], while the vertex position is found at channels[0].
    EXPECT_EQ(layer->gl.GetAttribLocation(program.GetProgram(), "_glesMultiTexCoord0"), 3);
    ASSERT_NE(output.GetChannels(), nullptr);
    EXPECT_EQ(output.GetChannels()->channels[4], kShaderChannelTexCoord0);
    EXPECT_EQ(output.GetChannels()->channels[0], kShaderChannelVertex);
    ASSERT_NE(output.GetParameters(), nullptr);
    EXPECT_EQ(output.GetParameters()->GetTextureParams().size(), 1u);
}

// A stage that does not compile leaves the program unsupported with the note; an empty text
// builds nothing and counts as supported.
TEST_F(GlslGpuProgram, FailuresAndEmptySources)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    // The 16 characters are exactly "texture(tex, uv)", so the fragment line becomes "o =
    // nonsense(; }", a syntax error, while the vertex stage stays valid.
    const std::string broken = std::string(kProgram).replace(std::string(kProgram).find("texture(tex, uv)"), 16,
                                                             "nonsense(");
    GpuProgramOutput output;
    {
        LogCapture capture;
        GlslGpuProgramGLES program(broken.c_str(), broken.size(), output, nullptr);
        EXPECT_FALSE(program.IsSupported());
        EXPECT_EQ(program.GetProgram(), 0u);
        EXPECT_NE(capture.Text().find("Note: Creation of internal variant of shader '<unknown>' failed.\n"),
                  std::string::npos);
    }
    GlslGpuProgramGLES empty("", 0, output, "Empty");
    EXPECT_TRUE(empty.IsSupported());
    EXPECT_EQ(empty.GetProgram(), 0u);
}
