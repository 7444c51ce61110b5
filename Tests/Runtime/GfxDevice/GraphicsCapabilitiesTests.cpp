/*
 * Checks the capability record and the functions that draw conclusions from it: its defaults, the
 * deferred support derived by UpdateDerivedCaps, the minimum API check, and the mapping from shell
 * API numbers to renderer kinds. Each test fills in a local record, so no device is created and
 * the global capabilities stay untouched.
 */
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <gtest/gtest.h>

#include <string>

TEST(GraphicsCapabilitiesTests, DefaultsDescribeADeviceThatCanDoLittle)
{
    const GraphicsCapabilities caps;
    EXPECT_EQ(caps.graphicsShaderLevel, 20);
    EXPECT_EQ(caps.defaultChannelMask, 4);
    EXPECT_FLOAT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxTextureUnits, 8);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxMRTs, 1);
    EXPECT_EQ(caps.npotSupport, kNPOTNone);
    EXPECT_TRUE(caps.hasShadowSamplers);
    EXPECT_TRUE(caps.textureFormatSupport[0]);
    EXPECT_TRUE(caps.textureFormatSupport[21]);
    EXPECT_FALSE(caps.textureFormatSupport[22]);
    // Only render texture formats 7 and 9 start out supported; format 1, which legacy deferred
    // needs, has to be switched on.
    for (int format = 0; format < kRenderTextureFormatCount; ++format)
        EXPECT_EQ(caps.renderTextureFormatSupport[format], format == 7 || format == 9) << format;
    for (uint8_t byte : caps.formatCapsTable)
        EXPECT_EQ(byte, 0xFF);
    // The vertex-data defaults the mesh code relies on before any device exists.
    EXPECT_FALSE(caps.usesDeviceColorOrder);
    EXPECT_TRUE(caps.supportsHalfVertexFormat);
    EXPECT_TRUE(caps.supportsByteVertexFormat);
}

namespace
{
// A record that passes the legacy deferred check once memory suffices. Tests start from it and
// take one feature away, so a failure points at that feature.
GraphicsCapabilities DeferredCapableCaps()
{
    GraphicsCapabilities caps;
    caps.graphicsShaderLevel = 30;
    caps.supportsRenderTextures = true;
    caps.renderTextureFormatSupport[1] = true;
    caps.hasDepthCubeTextures = true;
    caps.hasTwoSidedStencil = true;
    return caps;
}
} // namespace

TEST(GraphicsCapabilitiesTests, LegacyDeferredNeedsTheFeaturesAndEnoughMemory)
{
    struct Case
    {
        int32_t memoryMB;
        bool expected;
    };
    // The limit is inclusive: 449 fails and 450 passes. A memory size of 0 passes too, so it is
    // not treated as too little.
    for (const Case c : {Case{449, false}, Case{450, true}, Case{0, true}, Case{4096, true}})
    {
        GraphicsCapabilities caps = DeferredCapableCaps();
        // Set beforehand to show that UpdateDerivedCaps overwrites the flag and does not keep an
        // earlier true.
        caps.supportsDeferred = true;
        UpdateDerivedCaps(caps, c.memoryMB);
        EXPECT_EQ(caps.supportsLegacyDeferred, c.expected) << c.memoryMB;
        EXPECT_FALSE(caps.supportsDeferred);
    }

    // Plenty of memory does not make up for missing features: the defaults fail even at 4096.
    GraphicsCapabilities defaults;
    UpdateDerivedCaps(defaults, 4096);
    EXPECT_FALSE(defaults.supportsLegacyDeferred);
    // Everything but format 1 is present, so this format alone turns the answer to false.
    GraphicsCapabilities noDepthFormat = DeferredCapableCaps();
    noDepthFormat.renderTextureFormatSupport[1] = false;
    UpdateDerivedCaps(noDepthFormat, 4096);
    EXPECT_FALSE(noDepthFormat.supportsLegacyDeferred);
}

TEST(GraphicsCapabilitiesTests, MinimumAPICheckByRendererLevelAndDriverVersion)
{
    struct Case
    {
        int32_t renderer;
        int32_t level;
        int32_t major;
        int32_t minor;
        const char* expected;
    };
    // The API level selects the required version and the driver's major and minor are held against
    // it. A high minor does not rescue a low major: 2.9 fails where 3.0 is needed. Levels 3 and 4
    // both ask for 3.1, and a version of 0.0 at level 2 gets a message of its own that quotes no
    // version.
    const Case cases[] = {
        {kGfxRendererOpenGLES20, 1, 2, 0, ""},
        {kGfxRendererOpenGLES20, 1, 1, 9,
         "OpenGL ES 2.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGfxRendererOpenGLES3x, 2, 0, 0, "Your GPU (TestGPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 2, 3, 0, ""},
        {kGfxRendererOpenGLES3x, 2, 2, 9,
         "OpenGL ES 3.0 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 2.9"},
        {kGfxRendererOpenGLES3x, 3, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 4, 3, 0,
         "OpenGL ES 3.1 is required. Your GPU (TestGPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 4, 3, 1, ""},
        {kGfxRendererOpenGLES3x, 5, 0, 0, ""},
        {kGfxRendererOpenGLCore, 6, 3, 1,
         "OpenGL 3.2 is required. Your GPU (TestGPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 6, 3, 2, ""},
        {kGfxRendererMetal, 1, 0, 0, ""},
        {kGfxRendererNull, 1, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCapabilities caps;
        // The messages quote this string, so it must be set for the expected texts to match.
        caps.rendererString = "TestGPU";
        caps.gles.apiLevel = c.level;
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        EXPECT_EQ(CheckMinimumGraphicsAPI(caps, c.renderer), c.expected)
            << c.renderer << " level " << c.level << " " << c.major << "." << c.minor;
    }
}

TEST(GraphicsCapabilitiesTests, ShellAPIsMapToRendererKinds)
{
    EXPECT_EQ(GfxRendererFromShellAPI(2), kGfxRendererOpenGLES20);
    EXPECT_EQ(GfxRendererFromShellAPI(3), kGfxRendererOpenGLES3x);
    EXPECT_EQ(GfxRendererFromShellAPI(4), kGfxRendererMetal);
    // Numbers on both sides of 2 to 4, and a negative one, fall back to the null renderer.
    for (int32_t other : {0, 1, 5, -1})
        EXPECT_EQ(GfxRendererFromShellAPI(other), kGfxRendererNull) << other;
}
