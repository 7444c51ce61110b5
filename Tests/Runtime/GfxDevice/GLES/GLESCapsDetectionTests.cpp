/*
 * Checks what capability detection writes into the process-wide graphics caps, first from Mesa's
 * real answers and then from faked ones. The first two tests get a detected layer straight from
 * InitLayer. The other two take a layer from LoadLayer, put FakeGLAnswers over its entry points,
 * and then run InitFromEntryPoints or DetectGLESCaps themselves. The caps are shared state, which
 * the first test resets before each level and the third before its desktop pass.
 */
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <cstdlib>
#include <cstring>

namespace
{
using GLESCapsDetection = HeadlessGLES;

// The ctest run under MESA_GLES_VERSION_OVERRIDE=2.0 sees ES 2.0 version strings.
int32_t ExpectedGLESVersion()
{
    // The first character alone decides: "2.0" gives 2, while an unset variable or "3.1" gives 3.
    const char* override = std::getenv("MESA_GLES_VERSION_OVERRIDE");
    return override != nullptr && override[0] == '2' ? 2 : 3;
}

// The lookup goes by the unexpanded format string, so a line is found whatever its arguments were.
// The first match wins, and an empty result means nothing was printed with that format.
std::string Printed(const LogCapture& capture, const std::string& format)
{
    for (const LogCapture::Print& print : capture.Prints())
        if (print.format == format)
            return print.text;
    return {};
}
} // namespace

// Mesa's software renderer at every ES level: the log lines, the attribute limit, the compressed
// formats it has and the ones it lacks, and the level-dependent answers.
TEST_F(GLESCapsDetection, DetectsMesaAtEveryESLevel)
{
    // Counts the levels that got a context. The test is skipped when this stays 0, so a machine
    // without the higher levels still checks the lower ones.
    int32_t detected = 0;
    for (int32_t level = 1; level <= 4; ++level)
    {
        SCOPED_TRACE(level);
        // Detection writes into the global caps, so each level starts from defaults; a flag left
        // by the level before could otherwise satisfy a check here.
        GetGraphicsCaps() = GraphicsCapabilities();
        // Has to exist before InitLayer, because the lines checked below are printed during
        // detection.
        LogCapture capture;
        GLCallLayerGLES* layer = InitLayer(level, false);
        if (layer == nullptr)
            continue;
        ++detected;
        const GraphicsCapabilities& caps = GetGraphicsCaps();
        EXPECT_EQ(caps.gles.apiLevel, level);
        // Compares addresses: the GLES caps must be the member inside the graphics caps and not a
        // second copy.
        EXPECT_EQ(&GetGLESCaps(), &caps.gles);
        EXPECT_EQ(GetCurrentGLCallLayer(), layer);
        EXPECT_TRUE(Contains(Printed(capture, "Renderer: %s\n"), "llvmpipe"));
        // The logged number follows the environment and not the level: without the override it is
        // 3 even when level is 1.
        EXPECT_EQ(Printed(capture, "GLES:     %d\n"), "GLES:     " + std::to_string(ExpectedGLESVersion()) + "\n");
        EXPECT_FALSE(Printed(capture, "Version:  %s\n").empty());
        // The extension list goes through the long-text printer, one "%s\n" line at a time.
        EXPECT_TRUE(Contains(capture.Text(), "GL_EXT_texture_compression_dxt1"));
        EXPECT_FALSE(Contains(capture.Text(), "glGetString(GL_EXTENSIONS) - failure"));

        EXPECT_EQ(caps.gles.maxVertexAttributes, 11);
        EXPECT_TRUE(caps.textureFormatSupport[10]);
        EXPECT_TRUE(caps.textureFormatSupport[11]);
        EXPECT_TRUE(caps.textureFormatSupport[12]);
        for (int format = 30; format <= 33; ++format)
            EXPECT_FALSE(caps.textureFormatSupport[format]) << format;
        EXPECT_TRUE(caps.gles.isPowerVR);
        EXPECT_TRUE(caps.gles.powerVROrMali);
        EXPECT_TRUE(caps.isGLES);
        EXPECT_EQ(caps.isES2, level == 1);
        EXPECT_EQ(caps.gles.shaderApiTagCount, 1);
        EXPECT_STREQ(caps.gles.shaderApiTags[0], level == 1 ? "gles " : "gles3 ");
        EXPECT_EQ(caps.graphicsShaderLevel, level == 1 ? 30 : level == 2 ? 40 : 50);
        EXPECT_EQ(caps.defaultChannelMask, 0x86);
        EXPECT_EQ(caps.gles.useVertexArrayObjects, level >= 3);
        EXPECT_EQ(caps.supportsComputeShaders, level >= 3);
        EXPECT_EQ(caps.gles.hasTextureBaseLevel, level != 1);
        EXPECT_TRUE(caps.supportsRenderTextures);
        EXPECT_GT(caps.maxTextureSize, 0);
        EXPECT_EQ(caps.maxTextureImageUnits, caps.maxTextureUnits);
        EXPECT_LE(caps.maxTextureUnits, 32);
        if (level >= 2)
        {
            EXPECT_EQ(caps.gles.majorVersion, 3);
            EXPECT_TRUE(caps.hasMSAA);
            EXPECT_GT(caps.gles.maxAASamples, 1);
            EXPECT_EQ(caps.gles.uploadBufferTarget, 2);
            EXPECT_TRUE(caps.supportsTransformFeedback);
        }
        else
        {
            EXPECT_EQ(caps.gles.majorVersion, 2);
            EXPECT_EQ(caps.gles.minorVersion, 0);
        }
        // The probes found the plain colour targets renderable.
        EXPECT_TRUE(caps.renderTextureFormatSupport[0]);
        // GPU skinning goes with transform feedback, which ES 2 lacks.
        EXPECT_EQ(caps.supportsGPUSkinning, level != 1);
        EXPECT_EQ(caps.supportsGPUSkinning, caps.supportsTransformFeedback);
        EXPECT_TRUE(caps.renderTextureFormatSupport[4]);
        EXPECT_EQ(caps.renderTextureFormatSupport[17], level != 1);
        // Random writes begin at level 3, together with the compute shaders checked above.
        EXPECT_EQ(caps.randomWriteFormatSupport[0], level >= 3);
    }
    if (detected == 0)
        GTEST_SKIP() << "no ES context could be made";
}

// Under "-force-clamped" an ES 2.0 device takes nothing from its extensions.
TEST_F(GLESCapsDetection, ClampedLevelOneTakesNoOptionalFormats)
{
    // The option must be in place before InitLayer, which runs the detection. Its mixed case is
    // part of the check, since the switch has to be recognised in this spelling as well.
    SetOptions({"-Force-Clamped"});
    if (InitLayer(1) == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.gles.forceClamped);
    // The first test finds formats 10 to 12 on Mesa at every level it can make, so on that driver
    // their absence here comes from the clamp.
    for (int format : {10, 11, 12, 30, 31, 32, 33, 35, 36})
        EXPECT_FALSE(caps.textureFormatSupport[format]) << format;
    for (int format = 48; format <= 59; ++format)
        EXPECT_FALSE(caps.textureFormatSupport[format]) << format;
    // The clamped values are the neutral ones: 1 stands for no anisotropy, and below for a single
    // sample, where 0 might be expected.
    EXPECT_EQ(caps.maxAnisotropy, 1);
    EXPECT_FALSE(caps.hasAnisoFilter);
    EXPECT_FALSE(caps.hasMSAA);
    EXPECT_FALSE(caps.hasMSAARenderToTexture);
    EXPECT_EQ(caps.gles.maxAASamples, 1);
    EXPECT_FALSE(caps.hasS3TC);
}

// Fixed driver answers: vendor flags from the renderer, the desktop level clamp, version strings,
// the sample limit and the default framebuffer's bits.
TEST_F(GLESCapsDetection, FollowsTheDriversStrings)
{
    // LoadLayer leaves detection to the test, so the fakes can go into the entry points first. A
    // real context is needed all the same.
    GLCallLayerGLES* layer = LoadLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    FakeGLAnswers::Install(layer->gl);

    FakeGLAnswers::renderer = "Adreno (TM) 530";
    // What follows "OpenGL ES 3.0 " is expected back whole as the driver version, spaces and
    // brackets included.
    FakeGLAnswers::version = "OpenGL ES 3.0 V@145.0 (GIT@I2 ab) driver build";
    FakeGLAnswers::integers = {{GL_MAX_VERTEX_ATTRIBS, 16}, {GL_RED_BITS, 5}, {GL_GREEN_BITS, 6}, {GL_BLUE_BITS, 5}};
    {
        LogCapture capture;
        layer->InitFromEntryPoints(3);
    }
    GraphicsCapabilities& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.gles.isAdreno);
    EXPECT_TRUE(caps.gles.adrenoFamily);
    // Having uniform buffers and using them are separate answers: this renderer reports them, yet
    // they must stay unused.
    EXPECT_TRUE(caps.gles.hasUniformBuffers);
    EXPECT_FALSE(caps.gles.useUniformBuffers);
    EXPECT_TRUE(caps.gles.isPowerVR);
    EXPECT_FALSE(caps.gles.isMali);
    // The driver reports 16 attributes, and 11 must come out, the same limit the first test
    // expects from Mesa.
    EXPECT_EQ(caps.gles.maxVertexAttributes, 11);
    EXPECT_EQ(caps.gles.glesVersion, 3);
    EXPECT_EQ(caps.driverVersionString, "V@145.0 (GIT@I2 ab) driver build");
    EXPECT_EQ(caps.graphicsDeviceVersion, FakeGLAnswers::version);
    EXPECT_EQ(caps.gles.defaultFramebufferFormat, 4);

    // A desktop request on a 4.1 context runs at 4.1's level; a bare version gets "OpenGL ".
    GetGraphicsCaps() = GraphicsCapabilities();
    FakeGLAnswers::renderer = "Mali-T880";
    FakeGLAnswers::version = "4.1 Desktop Driver";
    // Assigning the map drops the earlier answers, so the attribute count and colour bits set
    // above no longer apply.
    FakeGLAnswers::integers = {{GL_MAJOR_VERSION, 4}, {GL_MINOR_VERSION, 1}, {GL_MAX_SAMPLES, 0}};
    int32_t level = 13;
    {
        LogCapture capture;
        // The level goes in as the request and comes back as what was granted: 13 goes in and, for
        // a 4.1 context, 9 comes out.
        DetectGLESCaps(*layer, caps, level);
    }
    EXPECT_EQ(level, 9);
    EXPECT_EQ(caps.gles.apiLevel, 9);
    EXPECT_EQ(caps.graphicsShaderLevel, 41);
    EXPECT_TRUE(caps.gles.isDesktop);
    EXPECT_TRUE(caps.gles.isMali);
    EXPECT_TRUE(caps.gles.bindBuffersToOwnTarget);
    EXPECT_STREQ(caps.gles.shaderApiTags[0], "glcore ");
    EXPECT_EQ(caps.graphicsDeviceVersion, "OpenGL 4.1 Desktop Driver");
    EXPECT_EQ(caps.driverVersionString, "n/a");
    EXPECT_EQ(caps.gles.glesVersion, 0);
    EXPECT_FALSE(caps.hasMSAA);
    // The driver's answer of 0 samples is raised to 1, which counts as no MSAA.
    EXPECT_EQ(caps.gles.maxAASamples, 1);

    // Desktop requests against the versions a context may report.
    struct Case
    {
        GLint major, minor;
        int32_t requested, expected;
    };
    // The result is the smaller of the request and the level of the context's version. A 3.2
    // context asked for 13 gives 6, while a 4.5 context asked for 8 keeps 8, because a request
    // below the context's level is not raised.
    const Case cases[] = {{3, 2, 13, 6}, {3, 3, 13, 7}, {4, 5, 13, 13}, {4, 5, 8, 8}, {5, 0, 12, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " asked " << c.requested);
        // The caps are not reset between cases, since the returned level is the one thing checked.
        FakeGLAnswers::integers = {{GL_MAJOR_VERSION, c.major}, {GL_MINOR_VERSION, c.minor}};
        // Set again for each case, because the call below overwrites it.
        level = c.requested;
        LogCapture capture;
        DetectGLESCaps(*layer, caps, level);
        EXPECT_EQ(level, c.expected);
    }
}

// An implementation without extensions logs the failure line.
TEST_F(GLESCapsDetection, EmptyExtensionListLogsTheFailureLine)
{
    GLCallLayerGLES* layer = LoadLayer(1);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 2 context";
    FakeGLAnswers::Install(layer->gl);
    FakeGLAnswers::extensions = "";
    LogCapture capture;
    layer->InitFromEntryPoints(1);
    EXPECT_TRUE(Contains(capture.Text(), "glGetString(GL_EXTENSIONS) - failure\n"));
    // The first test finds format 10 on the real driver at this level, so a false here shows that
    // the answer came from the extension string.
    EXPECT_FALSE(GetGraphicsCaps().textureFormatSupport[10]);
    EXPECT_FALSE(GetGraphicsCaps().has3DTextures);
}
