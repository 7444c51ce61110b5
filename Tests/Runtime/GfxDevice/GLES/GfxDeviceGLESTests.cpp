/*
 * Drives a complete GfxDeviceGLES on a headless context and judges it by the pixels it draws, the
 * GL calls it makes and the text it logs. The fixture's Start makes the context, creates and
 * installs the device and binds a colour and a depth target; tests draw and read back through the
 * device, and TearDown undoes this in reverse. Zero-call checks show where the device skips state
 * already in force. Tests that call GL through the call layer bypass the device's own records, so
 * they restore the bindings or tell the device to rebind before relying on it again.
 */
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/Surfaces/FramebufferGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureStorageProvider.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Materials/ShaderPropertySheet.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The render texture format of the tests' colour surfaces, which are read back as four bytes a
// pixel.
constexpr int32_t kRenderTextureARGB32 = 0;

// Both stages share one text and are separated by the VERTEX and FRAGMENT defines, with a #version
// inside each block. The vertex stage passes positions through unchanged, so the tests give their
// vertices in clip space and no matrix affects them.
constexpr const char* kGreenProgram = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                                      "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                      "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 o;\n"
                                      "void main() { o = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";
// The same program in the older dialect: no #version line, attribute instead of in, and
// gl_FragColor instead of a declared output.
constexpr const char* kGreenProgramES2 = "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                         "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                         "#ifdef FRAGMENT\nprecision mediump float;\n"
                                         "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";
// Draws the value of _Color, so a pixel shows which value last reached the uniform.
constexpr const char* kColorProgram = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                                      "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                      "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                                      "uniform vec4 _Color;\nout vec4 o;\nvoid main() { o = _Color; }\n#endif\n";
constexpr const char* kColorProgramES2 = "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                                         "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                         "#ifdef FRAGMENT\nprecision mediump float;\nuniform vec4 _Color;\n"
                                         "void main() { gl_FragColor = _Color; }\n#endif\n";

// A device initialised at a level on the test's headless context (level 0: 3, else 1 where only
// ES 2 is offered) and installed as the process's device, with a colour and a depth render
// texture of the size asked for bound as its target.
class GfxDeviceGLESDevice : public HeadlessGLES
{
protected:
    // Returns null when there is no context or no device, which START_DEVICE turns into a skip. A
    // level asked for by number is never replaced by another; only level 0 falls back.
    GfxDeviceGLES* Start(int32_t level = 0, int32_t width = 64, int32_t height = 64)
    {
        m_Level = level != 0 ? level : 3;
        if (!MakeContext(m_Level))
        {
            if (level != 0 || !MakeContext(1))
                return nullptr;
            m_Level = 1;
        }
        // The map is shared by the process, so one that an earlier test made is kept.
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        {
            // Only the creation is captured, for the test that looks for the device's opening line
            // in m_InitLog.
            LogCapture capture;
            m_Device = CreateGfxDeviceGLES(m_Level == 1 ? kGfxRendererOpenGLES20 : kGfxRendererOpenGLES3x, m_Level);
            m_InitLog = capture.Text();
        }
        if (m_Device == nullptr)
            return nullptr;
        SetGfxDevice(m_Device);
        // The colour surface gets a texture id and so is backed by a texture. The depth surface
        // passes 0 and is backed by a renderbuffer, as the incomplete-framebuffer report further
        // down shows.
        m_Color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), width, height, 1, 1, kTexDim2D,
                                                     kRenderTextureARGB32, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(0, width, height, 1, kTexDim2D, 2, 0);
        m_Device->SetRenderTarget(m_Color, m_Depth);
        m_Device->SetViewport({0, 0, width, height});
        return m_Device;
    }
    // Takes things down in the order of their dependence: surfaces and program while the device
    // exists, then the device, then whatever the base class holds. A skipped test has no device
    // and goes straight to the base.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The target goes while bound: the switch to the default target is expected.
            LogCapture capture;
            m_Device->DestroyRenderSurface(m_Color);
            m_Device->DestroyRenderSurface(m_Depth);
            if (m_Program != nullptr)
                MIREL_DELETE(m_Program, kMemGfxDevice);
            // Uninstalled before it is deleted, so the process's device pointer does not outlive
            // the object.
            SetGfxDevice(nullptr);
            MIREL_DELETE(m_Device, kMemGfxDevice);
            m_Device = nullptr;
        }
        HeadlessGLES::TearDown();
    }

    // The bound target's pixels, bottom row first, through the device's read-back.
    std::vector<uint8_t> Read(int32_t width, int32_t height)
    {
        // Rows are packed, at width * 4 bytes each. If the read-back is refused, the failure is
        // recorded and the caller gets zeros.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
        ImageReference image(kTexFormatRGBA32, width, height, width * 4, pixels.data());
        EXPECT_TRUE(m_Device->ReadbackImage(image, 0, 0, width, height, 0, 0));
        return pixels;
    }
    // The four bytes of one pixel, with y counted from the bottom. In a 64-wide image, (20, 20)
    // starts at byte (20 * 64 + 20) * 4 = 5200. Coordinates are not checked against the image.
    static std::vector<uint8_t> Pixel(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y)
    {
        const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    // The constant-green program (or another of the two texts for the level) made current through
    // the device.
    void UseGreenProgram(const char* es3 = kGreenProgram, const char* es2 = kGreenProgramES2)
    {
        const char* text = m_Level == 1 ? es2 : es3;
        // Built before the parameters are asked for below, because both go through m_Output.
        m_Program = MIREL_NEW(GlslGpuProgramGLES, kMemGfxDevice, text, std::strlen(text), m_Output, "Program");
        // On failure this leaves only the helper, before any program is set; the calling test goes
        // on.
        ASSERT_TRUE(m_Program->IsSupported());
        // One object holds both stages and goes into the second slot; the remaining slots stay
        // null.
        GpuProgram* programs[kShaderTypeCount] = {nullptr, m_Program};
        const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, m_Output.GetParameters()};
        // No parameter buffers are given here. A test that needs a uniform value sends it later
        // with SetShaderProperties.
        const uint8_t* buffers[kShaderTypeCount] = {};
        m_Device->SetShadersThreadable(programs, parameters, buffers);
    }

    // A vertex buffer of 2D positions (as float3) and its declaration.
    VertexDeclaration* PositionDeclaration()
    {
        VertexChannelsLayout layout;
        // Zeroed first, so the channels that are not set below have no components.
        std::memset(&layout, 0, sizeof(layout));
        // The last value is the component count: three floats, which matches the 12-byte stride of
        // the tests' streams.
        layout.channels[kShaderChannelVertex] = {0, 0, 0, 3};
        return m_Device->GetVertexDeclaration(layout);
    }
    // The caller has to give the buffer to DeleteBuffer before TearDown deletes the device.
    GfxBuffer* Buffer(bool index, const void* data, size_t size)
    {
        GfxBuffer* buffer = index ? m_Device->CreateIndexBuffer() : m_Device->CreateVertexBuffer();
        m_Device->UpdateBuffer(buffer, 0, 0, size, data, 0);
        return buffer;
    }

    // Null until Start succeeds; TearDown uses it to tell a skipped test from one that ran.
    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    // Owned by the fixture and deleted in TearDown, before the device.
    GlslGpuProgramGLES* m_Program = nullptr;
    GpuProgramOutput m_Output;
    std::string m_InitLog;
    // The level actually obtained, which is 1 after a fallback. It decides which shader dialect is
    // used.
    int32_t m_Level = 3;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so it must expand in
// the test body itself.
#define START_DEVICE(...)                                                                                              \
    if (Start(__VA_ARGS__) == nullptr)                                                                                 \
    GTEST_SKIP() << "no OpenGL ES device at this level"

// The pixel checks, at levels 1, 2 and 3.
class GfxDeviceGLESAtLevel : public GfxDeviceGLESDevice, public testing::WithParamInterface<int32_t>
{
};
// Each TEST_P below runs once for each level, and a level without a device is skipped on its own.
INSTANTIATE_TEST_SUITE_P(Levels, GfxDeviceGLESAtLevel, testing::Values(1, 2, 3));
} // namespace

// The device names its API when it starts; a scissored clear fills the rectangle only, and the
// read-back returns what was drawn.
TEST_P(GfxDeviceGLESAtLevel, ScissoredClearFillsOnlyTheRectangle)
{
    START_DEVICE(GetParam());
    EXPECT_NE(m_InitLog.find("OPENGL LOG: Creating OpenGL ES "), std::string::npos) << m_InitLog;
    // Blue everywhere first, so the pixels outside the rectangle have a known colour to keep.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // Covers x and y from 16 to 31.
    m_Device->SetScissorRect({16, 16, 16, 16});
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f), 1.0f, 0);
    m_Device->DisableScissor();
    const std::vector<uint8_t> pixels = Read(64, 64);
    const std::vector<uint8_t> inside = Pixel(pixels, 64, 20, 20);
    EXPECT_EQ(inside[0], 255);
    // 0.5 * 255 = 127.5 and 0.25 * 255 = 63.75 may be rounded either way, hence the tolerance of
    // one.
    EXPECT_NEAR(inside[1], 128, 1);
    EXPECT_NEAR(inside[2], 64, 1);
    EXPECT_EQ(inside[3], 255);
    // (4, 4) lies outside in both directions. (40, 20) shares its row with the rectangle and is
    // outside in x only.
    EXPECT_EQ(Pixel(pixels, 64, 4, 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(pixels, 64, 40, 20), (std::vector<uint8_t>{0, 0, 255, 255}));
    // A screenshot of the target reads the same.
    std::vector<uint8_t> shot(64 * 64 * 4, 0);
    EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 64, 64, shot.data()));
    EXPECT_EQ(shot, pixels);
    // A region outside the image is refused, not written.
    std::vector<uint8_t> small(4 * 4, 0);
    // The buffer holds just the 2 x 2 pixels of 4 bytes, so writing the 4 x 4 region would run
    // past its end.
    ImageReference image(kTexFormatRGBA32, 2, 2, 8, small.data());
    EXPECT_FALSE(m_Device->ReadbackImage(image, 0, 0, 4, 4, 0, 0));
}

// A triangle over the whole target drawn with a GLSL program: three ranges are one draw call
// of three batches, quads count two primitives per six indices, and no declaration draws nothing.
TEST_P(GfxDeviceGLESAtLevel, DrawBuffersDrawsAndCounts)
{
    START_DEVICE(GetParam());
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    GfxRasterState noCull;
    // Cull mode 0 draws both faces, so the winding of the triangle does not matter.
    noCull.cullMode = 0;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
    UseGreenProgram();
    // One oversized triangle covers the whole clip square: its long edge, from (3, -1) to (-1, 3),
    // passes through the corner (1, 1).
    const float vertices[] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
    // The triangle's indices twice over, so that the quad draw below has the six it asks for.
    const uint16_t indices[] = {0, 1, 2, 0, 1, 2};
    GfxBuffer* vertexBuffer = Buffer(false, vertices, sizeof(vertices));
    GfxBuffer* indexBuffer = Buffer(true, indices, sizeof(indices));
    VertexDeclaration* declaration = PositionDeclaration();
    const VertexStreamSource stream = {vertexBuffer, 12};
    // The fields left at their defaults give a triangle list that starts at the first index.
    DrawBuffersRange range;
    range.indexCount = 3;
    range.vertexCount = 3;

    // The counters add up over draws, so they are set to zero before each measurement.
    m_Device->GetFrameStats() = GfxDeviceStats();
    // Three times the same range: three batches and three triangles, but one call.
    const DrawBuffersRange three[] = {range, range, range};
    m_Device->DrawBuffers(indexBuffer, &stream, 1, three, 3, declaration, 1);
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 1);
    EXPECT_EQ(m_Device->GetFrameStats().batches, 3);
    EXPECT_EQ(m_Device->GetFrameStats().triangles, 3);
    const std::vector<uint8_t> pixels = Read(64, 64);
    EXPECT_EQ(Pixel(pixels, 64, 32, 32), (std::vector<uint8_t>{0, 255, 0, 255}));

    // With nothing changed, a draw is one GL call and nothing else.
    {
        // The draw above has already put the program, buffers and vertex layout in force. Either
        // draw entry is accepted, and the total of one rules out any other GL call beside it.
        GLCallCounter counter(m_Device->GetCallLayer().gl);
        m_Device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, 1);
        EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotDrawElements) +
                      GLCallCounter::Count(GLCallCounter::kSlotDrawElementsBaseVertex),
                  1u);
        EXPECT_EQ(GLCallCounter::Total(), 1u);
    }

    m_Device->GetFrameStats() = GfxDeviceStats();
    DrawBuffersRange quads = range;
    quads.topology = kPrimitiveQuads;
    // The vertex count can stay at 3 because the six indices only name vertices 0 to 2.
    quads.indexCount = 6;
    m_Device->DrawBuffers(indexBuffer, &stream, 1, &quads, 1, declaration, 1);
    EXPECT_EQ(m_Device->GetFrameStats().primitives, 2);

    m_Device->GetFrameStats() = GfxDeviceStats();
    m_Device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, nullptr, 1);
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 0);
    m_Device->DeleteBuffer(vertexBuffer);
    m_Device->DeleteBuffer(indexBuffer);
}

// A renderer's sheet reaches the active program: its value is drawn, the same value again costs no
// GL call, a sheet without the program's properties changes nothing, and without a program the
// sheet is not applied.
TEST_F(GfxDeviceGLESDevice, ShaderPropertiesReachTheProgram)
{
    START_DEVICE();
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    GfxRasterState noCull;
    noCull.cullMode = 0;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
    // The helper takes any pair of texts; here the one with a uniform is needed.
    UseGreenProgram(kColorProgram, kColorProgramES2);
    const float vertices[] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
    GfxBuffer* vertexBuffer = Buffer(false, vertices, sizeof(vertices));
    VertexDeclaration* declaration = PositionDeclaration();
    const VertexStreamSource stream = {vertexBuffer, 12};
    // Only the vertex count is set, because the draws in this test pass no index buffer.
    DrawBuffersRange range;
    range.vertexCount = 3;
    // Draws the triangle with whatever value the program holds and returns the centre pixel.
    const auto drawn = [&]() {
        m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
        return Pixel(Read(64, 64), 64, 32, 32);
    };

    ShaderPropertySheet magenta(kMemTempAlloc);
    magenta.SetVector(GetPropertyID("_Color"), ShaderVector4{1.0f, 0.0f, 1.0f, 1.0f}, false);
    GLCallLayerGLES& layer = m_Device->GetCallLayer();
    {
        GLCallCounter counter(layer.gl);
        m_Device->SetShaderProperties(magenta);
        // The uniform is sent at once by SetShaderProperties, before any draw.
        EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotUniform4fv), 1u);
    }
    EXPECT_EQ(drawn(), (std::vector<uint8_t>{255, 0, 255, 255}));

    ShaderPropertySheet unrelated(kMemTempAlloc);
    unrelated.SetVector(GetPropertyID("_NotInTheProgram"), ShaderVector4{0.0f, 1.0f, 0.0f, 1.0f}, false);
    // Both sheets must cost nothing, for different reasons: magenta's value is already in the
    // program, and unrelated holds no property that the program declares.
    for (const ShaderPropertySheet* sheet : {&magenta, &unrelated})
    {
        GLCallCounter counter(layer.gl);
        m_Device->SetShaderProperties(*sheet);
        EXPECT_EQ(GLCallCounter::Total(), 0u);
    }
    // A green pixel here would mean that the unrelated value had reached the uniform.
    EXPECT_EQ(drawn(), (std::vector<uint8_t>{255, 0, 255, 255}));

    GpuProgram* none[kShaderTypeCount] = {};
    const GpuProgramParameters* noParameters[kShaderTypeCount] = {};
    const uint8_t* noBuffers[kShaderTypeCount] = {};
    // Null in all slots takes the program off the device.
    m_Device->SetShadersThreadable(none, noParameters, noBuffers);
    // White differs from the magenta sent last, so a call count of zero cannot be explained by an
    // unchanged value.
    ShaderPropertySheet white(kMemTempAlloc);
    white.SetVector(GetPropertyID("_Color"), ShaderVector4{1.0f, 1.0f, 1.0f, 1.0f}, false);
    {
        GLCallCounter counter(layer.gl);
        m_Device->SetShaderProperties(white);
        EXPECT_EQ(GLCallCounter::Total(), 0u);
    }
    m_Device->DeleteBuffer(vertexBuffer);
}

// State objects are shared per description and a setter given the state in force calls no GL;
// a zero write mask turns colour writes off with blending; the global depth bias adds to the
// state's, truncated.
TEST_F(GfxDeviceGLESDevice, StateObjectsAndSetters)
{
    START_DEVICE();
    GLCallLayerGLES& layer = m_Device->GetCallLayer();
    GfxBlendState additive;
    additive.srcBlend = 1;
    additive.dstBlend = 1;
    const DeviceBlendState* blend = m_Device->CreateBlendState(additive);
    // An equal description gives back the same pointer, so state objects can be compared by
    // address.
    EXPECT_EQ(m_Device->CreateBlendState(additive), blend);
    m_Device->SetBlendState(blend);
    // Asks GL itself, not the device's record of it.
    EXPECT_TRUE(layer.gl.IsEnabled(GL_BLEND));
    {
        GLCallCounter counter(layer.gl);
        m_Device->SetBlendState(blend);
        EXPECT_EQ(GLCallCounter::Total(), 0u);
    }

    // The blend factors stay additive, so blending can only be turned off by the zero mask.
    GfxBlendState masked = additive;
    masked.renderTargetWriteMask = 0;
    m_Device->SetBlendState(m_Device->CreateBlendState(masked));
    // Starts at ones, so a query that writes nothing fails the check below.
    GLint mask[4] = {1, 1, 1, 1};
    layer.gl.GetIntegerv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], 0);
    EXPECT_FALSE(layer.gl.IsEnabled(GL_BLEND));

    // Set before the raster state, whose own bias is added to it: 1.5 + 2.0 = 3.5, which reaches
    // GL as 3.
    m_Device->SetGlobalDepthBias(1.5f, 0.0f);
    GfxRasterState raster;
    raster.depthBias = 2.0f;
    m_Device->SetRasterState(m_Device->CreateRasterState(raster));
    GLint units = 0;
    layer.gl.GetIntegerv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(units, 3);
    // GL ignores the offset values unless this is enabled, so the units alone would prove little.
    EXPECT_TRUE(layer.gl.IsEnabled(GL_POLYGON_OFFSET_FILL));
}

// A view matrix resets the world matrix to identity.
TEST_F(GfxDeviceGLESDevice, ViewMatrixResetsTheWorld)
{
    START_DEVICE();
    Matrix4x4f world;
    world.SetIdentity();
    // The world moves along x and the view along y. They touch different elements, so a world
    // matrix that survived would show as 5 at (0, 3) of the world-view matrix.
    world.Get(0, 3) = 5.0f;
    m_Device->SetWorldMatrix(world);
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(1, 3) = 2.0f;
    m_Device->SetViewMatrix(view);
    EXPECT_FLOAT_EQ(m_Device->GetWorldMatrix().Get(0, 3), 0.0f);
    EXPECT_FLOAT_EQ(m_Device->GetWorldViewMatrix().Get(1, 3), 2.0f);
    EXPECT_FLOAT_EQ(m_Device->GetWorldViewMatrix().Get(0, 3), 0.0f);
}

// A grab copies the bound target's region into a render texture; a resolve without records
// reports the null buffers.
TEST_P(GfxDeviceGLESAtLevel, GrabCopiesTheTargetAndNullResolvesAreReported)
{
    // The target is wider than it is high, so a mix-up of width and height changes the picture.
    START_DEVICE(GetParam(), 100, 50);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    // The left half becomes yellow and the right half stays black, which makes a shifted or
    // mirrored copy visible.
    m_Device->SetScissorRect({0, 0, 50, 50});
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    m_Device->DisableScissor();
    const std::vector<uint8_t> source = Read(100, 50);

    RenderSurfaceBase* grabbed = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 100, 50, 1, 1,
                                                                    kTexDim2D, kRenderTextureARGB32, 0);
    // The source is whatever target is bound, so this has to come before the switch to the grabbed
    // surface.
    m_Device->GrabIntoRenderTexture(grabbed, nullptr, 0, 0, 100, 50);
    m_Device->SetRenderTarget(grabbed, m_Depth);
    EXPECT_EQ(Read(100, 50), source);
    // The test's own target is bound again first, because destroying a bound surface makes the
    // device switch to its default target.
    m_Device->SetRenderTarget(m_Color, m_Depth);
    m_Device->DestroyRenderSurface(grabbed);

    // A destination without a texture record, then no colour surfaces at all.
    RenderSurfaceBase* unbacked =
        m_Device->CreateRenderColorSurface(0, 100, 50, 1, 1, kTexDim2D, kRenderTextureARGB32, 0);
    // The first case has colour surfaces on both sides but no texture behind the destination. In
    // the other two, one side is not a colour surface; null counts as such.
    const struct
    {
        RenderSurfaceBase* source;
        RenderSurfaceBase* destination;
        const char* message;
    } resolves[] = {
        {m_Color, unbacked, "RenderTexture: Resolving NULL buffers."},
        {m_Color, m_Depth, "RenderTexture: Resolving non-color surfaces."},
        {nullptr, m_Color, "RenderTexture: Resolving non-color surfaces."},
    };
    for (const auto& resolve : resolves)
    {
        // A new capture for each case, so an earlier message cannot satisfy a later one.
        LogCapture capture;
        m_Device->ResolveColorSurface(resolve.source, resolve.destination);
        EXPECT_NE(capture.Text().find(resolve.message), std::string::npos) << capture.Text();
    }
    m_Device->DestroyRenderSurface(unbacked);
}

// A 4-sample target draws: its colour takes the samples its depth has, a clear fills it without a
// GL error, and a resolve into a single-sample target reads it back. A target whose colour and
// depth differ in samples is reported once, with its attachments, and nothing is drawn into it.
TEST_F(GfxDeviceGLESDevice, MultisampledTargetsDrawAndIncompleteOnesAreReported)
{
    START_DEVICE();
    if (!GetGraphicsCaps().hasMSAA || GetGLESCaps().maxAASamples < 4)
        GTEST_SKIP() << "no 4-sample render targets";
    GLCallLayerGLES& layer = m_Device->GetCallLayer();
    // Empties GL's error flags, since GetError returns and clears one at a time. The limit of
    // eight keeps an implementation that goes on answering with errors from hanging the test.
    const auto errors = [&layer] {
        std::vector<GLenum> raised;
        for (GLenum error = layer.gl.GetError(); error != GL_NO_ERROR && raised.size() < 8;
             error = layer.gl.GetError())
            raised.push_back(error);
        return raised;
    };
    // The single-sample target is made blue, so red found there later must come from the resolve.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // Discards errors from the setup, so the later checks see only their own.
    errors();

    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 64, 64, 1, 4, kTexDim2D, kRenderTextureARGB32, 0);
    // Four samples like the colour: GL requires the attachments of a framebuffer to agree in their
    // sample counts.
    RenderSurfaceBase* depth = m_Device->CreateRenderDepthSurface(0, 64, 64, 4, kTexDim2D, 2, 0);
    {
        LogCapture capture;
        m_Device->SetRenderTarget(color, depth);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(errors(), std::vector<GLenum>{});
        m_Device->ResolveColorSurface(color, m_Color);
        // A multisampled target cannot be read with a plain ReadPixels, so the resolved one is
        // bound for the read-back.
        m_Device->SetRenderTarget(m_Color, m_Depth);
        EXPECT_EQ(Pixel(Read(64, 64), 64, 32, 32), (std::vector<uint8_t>{255, 0, 0, 255}));
        EXPECT_EQ(errors(), std::vector<GLenum>{});
        // A complete target must leave no message at all.
        EXPECT_EQ(capture.Text(), "");
    }

    // One sample of colour over the 4-sample depth.
    GfxRasterState noCull;
    noCull.cullMode = 0;
    m_Device->SetRasterState(m_Device->CreateRasterState(noCull));
    UseGreenProgram();
    const float vertices[] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};
    GfxBuffer* vertexBuffer = Buffer(false, vertices, sizeof(vertices));
    const VertexStreamSource stream = {vertexBuffer, 12};
    DrawBuffersRange range;
    range.vertexCount = 3;
    {
        LogCapture capture;
        // The second pass binds the same mismatched pair again, to show that the report is not
        // repeated.
        for (int pass = 0; pass < 2; ++pass)
        {
            m_Device->SetRenderTarget(m_Color, depth);
            m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
            m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, PositionDeclaration(), 1);
            // Clearing or drawing into an incomplete framebuffer raises
            // GL_INVALID_FRAMEBUFFER_OPERATION, so an empty list shows that neither reached GL.
            EXPECT_EQ(errors(), std::vector<GLenum>{}) << "pass " << pass;
        }
        const std::string text = capture.Text();
        const std::string heading = "OPENGL ERROR, framebuffer fail: GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
        const size_t first = text.find(heading);
        EXPECT_NE(first, std::string::npos) << text;
        // Searches on from just after the first match. If there was none, first + 1 wraps to 0 and
        // this check passes; the one above is then the one that fails.
        EXPECT_EQ(text.find(heading, first + 1), std::string::npos) << "reported once\n" << text;
        EXPECT_NE(text.find("GL_COLOR_ATTACHMENT0 Type:GL_TEXTURE"), std::string::npos) << text;
        EXPECT_NE(text.find("GL_DEPTH_ATTACHMENT Type:GL_RENDERBUFFER"), std::string::npos) << text;
    }
    m_Device->SetRenderTarget(m_Color, m_Depth);
    // Red is what the earlier resolve left. White would come from the clear and green from the
    // draw.
    EXPECT_EQ(Pixel(Read(64, 64), 64, 32, 32), (std::vector<uint8_t>{255, 0, 0, 255})) << "nothing drawn";

    // Surfaces without storage attach nothing, and their framebuffer is not reported.
    RenderSurfaceBase* noColor =
        m_Device->CreateRenderColorSurface(0, 64, 64, 1, 1, kTexDim2D, kRenderTextureARGB32, kSurfacePlaceholder);
    RenderSurfaceBase* noDepth = m_Device->CreateRenderDepthSurface(0, 64, 64, 1, kTexDim2D, 2, kSurfacePlaceholder);
    {
        LogCapture capture;
        m_Device->SetRenderTarget(noColor, noDepth);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(capture.Text(), "");
    }
    // The placeholders are unbound before they are destroyed.
    m_Device->SetRenderTarget(m_Color, m_Depth);
    m_Device->DestroyRenderSurface(noColor);
    m_Device->DestroyRenderSurface(noDepth);
    m_Device->DeleteBuffer(vertexBuffer);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
    // Destroying the surfaces and the buffer must not raise an error either.
    EXPECT_EQ(errors(), std::vector<GLenum>{});
}

// A screenshot of a 2-sample back buffer taken as the shell takes it at present (the image resolved
// into the screen's framebuffer, which is bound for drawing and reading) reads the image drawn,
// without a GL error, and leaves the caller's bindings as they were.
TEST_F(GfxDeviceGLESDevice, ScreenshotOfAMultisampledBackBufferReadsWhatWasDrawn)
{
    // The test builds the shell's side with raw GL objects and then hands their names to the
    // device as its back buffer.
    START_DEVICE();
    // The blit is needed as well, because the resolve into the screen's framebuffer is done with
    // it.
    if (!GetGraphicsCaps().hasMSAA || GetGLESCaps().maxAASamples < 2 || !GetGLESCaps().hasFramebufferBlit)
        GTEST_SKIP() << "no 2-sample render targets";
    GLCallLayerGLES& layer = m_Device->GetCallLayer();
    const auto errors = [&layer] {
        std::vector<GLenum> raised;
        for (GLenum error = layer.gl.GetError(); error != GL_NO_ERROR && raised.size() < 8;
             error = layer.gl.GetError())
            raised.push_back(error);
        return raised;
    };
    constexpr uint32_t kRowRGBA8 = 3;
    // The shell's GL objects: the multisampled colour and depth in one framebuffer, the screen's
    // colour in another.
    GLuint multisampledColor = layer.CreateRenderbuffer(2, kRowRGBA8, 64, 64);
    GLuint multisampledDepth = 0, screenColor = layer.CreateRenderbuffer(1, kRowRGBA8, 64, 64);
    layer.gl.GenRenderbuffers(1, &multisampledDepth);
    layer.gl.BindRenderbuffer(GL_RENDERBUFFER, multisampledDepth);
    // Two samples to match the colour, without which the framebuffer would be incomplete.
    layer.gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, 2, GL_DEPTH24_STENCIL8, 64, 64);
    GLuint framebuffers[2] = {};
    layer.gl.GenFramebuffers(2, framebuffers);
    const GLuint multisampled = framebuffers[0], screen = framebuffers[1];
    // Bound through the layer so that its record of the bindings stays true; index 0 is the draw
    // target and 1 the read target.
    layer.BindFramebuffer(0, multisampled);
    layer.gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampledColor);
    layer.gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     multisampledDepth);
    layer.BindFramebuffer(0, screen);
    layer.gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screenColor);

    // The records carry the size and sample count of the GL objects, so these must match the
    // storage made above.
    SurfaceDescGLES desc;
    desc.width = desc.height = 64;
    desc.samples = 2;
    // Wraps a renderbuffer that already exists; the surface passes no texture. The second argument
    // tells colour from depth.
    RenderSurfaceBase* color =
        m_Device->CreateSurfaceRecord(nullptr, true, kTexDim2D, 0, multisampledColor, GL_RGBA8, 0, desc);
    RenderSurfaceBase* depth =
        m_Device->CreateSurfaceRecord(nullptr, false, kTexDim2D, 0, multisampledDepth, GL_DEPTH24_STENCIL8, 0, desc);
    // Ties the two records to the framebuffer that already holds them, so that the device draws
    // into that one.
    m_Device->RegisterFramebuffer(color, depth, multisampled);
    // Kept so that the device gets its own back buffer again at the end.
    const RenderSurfaceBase* previousColor = m_Device->GetBackBufferColorSurface();
    const RenderSurfaceBase* previousDepth = m_Device->GetBackBufferDepthSurface();
    m_Device->SetBackBufferColorDepthSurface(color, depth);
    m_Device->SetBackBufferActive();
    m_Device->SetViewport({0, 0, 64, 64});
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f, 0);
    // Puts any target setup still pending into GL now, before the raw calls below bind
    // framebuffers the device does not know about.
    m_Device->GetFramebufferManager().ApplyPendingRenderTargets();

    layer.BindFramebuffer(1, multisampled);
    layer.BindFramebuffer(0, screen);
    // Resolves the samples. In ES 3 a blit from a multisampled framebuffer must have equal source
    // and destination rectangles.
    layer.gl.BlitFramebuffer(0, 0, 64, 64, 0, 0, 64, 64, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // From here the screen is bound for both drawing and reading, which is the state the
    // screenshot has to leave behind.
    layer.BindFramebuffer(1, screen);
    EXPECT_EQ(errors(), std::vector<GLenum>{});

    std::vector<uint8_t> shot(64 * 64 * 4, 0);
    // ReadPixels on a multisampled framebuffer is a GL error, so reading the back buffer takes a
    // resolve of its own.
    EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 64, 64, shot.data()));
    EXPECT_EQ(errors(), std::vector<GLenum>{});
    // Counts the pixels that read 255, 128 give or take one, and 0. All 4096 must match, not just
    // a sample of them.
    size_t drawn = 0;
    for (size_t i = 0; i < shot.size(); i += 4)
        drawn += shot[i] == 255 && std::abs(int32_t(shot[i + 1]) - 128) <= 1 && shot[i + 2] == 0 ? 1 : 0;
    EXPECT_EQ(drawn, shot.size() / 4) << "the first pixel reads " << int(shot[0]) << " " << int(shot[1]) << " "
                                      << int(shot[2]);
    EXPECT_EQ(layer.GetBoundFramebuffer(0), screen);
    EXPECT_EQ(layer.GetBoundFramebuffer(1), screen);

    // The records are taken out of use before they are destroyed, first as the back buffer and
    // then as the target.
    m_Device->SetBackBufferColorDepthSurface(previousColor, previousDepth);
    m_Device->SetRenderTarget(m_Color, m_Depth);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
    // Unbound through the layer first: GL drops a deleted framebuffer's binding by itself, but the
    // layer's record would still name it.
    layer.BindFramebuffer(0, 0);
    layer.BindFramebuffer(1, 0);
    layer.gl.DeleteFramebuffers(2, framebuffers);
    layer.DeleteRenderbuffer(multisampledColor);
    layer.DeleteRenderbuffer(multisampledDepth);
    layer.DeleteRenderbuffer(screenColor);
    EXPECT_EQ(errors(), std::vector<GLenum>{});
}

// Clamped to its level, the device cannot sample DXT5: such a texture is decompressed to RGBA with
// one warning for the upload, which counts the RGBA bytes it sent; a cube uploads six faces of
// every level; data too short for its mips uploads the levels it holds and limits sampling to them.
TEST_F(GfxDeviceGLESDevice, TextureUploads)
{
    // Options have to be in place before the device starts, because its capabilities are settled
    // then.
    SetOptions({"-force-clamped"});
    START_DEVICE();
    GLCallLayerGLES& layer = m_Device->GetCallLayer();
    // If the format were supported, the upload would send the blocks as they are and nothing below
    // would be tested.
    ASSERT_FALSE(GetGraphicsCaps().textureFormatSupport[kTexFormatDXT5]);
    // 8 x 8 with four mips is 4 + 1 + 1 + 1 blocks, each opaque with both colours pure red.
    const uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    std::vector<uint8_t> blocks;
    // The levels smaller than 4 x 4 still take a whole block each, so the data is 7 * 16 = 112
    // bytes.
    for (int i = 0; i < 7; ++i)
        blocks.insert(blocks.end(), block, block + sizeof(block));
    const TextureId dxt = m_Device->CreateTextureID();
    const GLuint texture = m_Device->EnsureGLTexture(dxt, kTexDim2D);
    {
        LogCapture capture;
        const int32_t uploaded = m_Device->UploadTexture(texture, kTexDim2D, kTexFormatDXT5, blocks.data(),
                                                         blocks.size(), blocks.size(), 8, 8, 1, 4, 0);
        // The levels hold 64, 16, 4 and 1 texels, 85 together; at 4 bytes each that is 340,
        // against the 112 bytes given.
        EXPECT_EQ(uploaded, (64 + 16 + 4 + 1) * 4);
        const std::string warning = "WARNING: DXT texture format is not supported, decompressing texture\n";
        const std::string text = capture.Text();
        const size_t first = text.find(warning);
        EXPECT_NE(first, std::string::npos) << text;
        // Four levels were decompressed, but the warning may appear only once.
        EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << text;
    }
    GLuint framebuffer = 0;
    layer.gl.GenFramebuffers(1, &framebuffer);
    layer.gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Attached by hand to read the decompressed level 0 back.
    layer.gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(layer.gl.CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    uint8_t texel[4] = {};
    layer.gl.ReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    layer.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    layer.gl.DeleteFramebuffers(1, &framebuffer);
    // The framebuffer was bound behind the manager's back, so it is told to bind its own again.
    m_Device->GetFramebufferManager().MarkMustRebind();
    m_Device->DeleteTexture(dxt);

    // 512 has ten levels.
    size_t faceBytes = 0;
    // The sizes run 512, 256 and so on down to 1, which gives 349525 texels or 1398100 bytes for
    // one face with its mips.
    for (int32_t size = 512; size >= 1; size /= 2)
        faceBytes += size_t(size) * size_t(size) * 4;
    const std::vector<uint8_t> cube(faceBytes * 6, 128);
    const TextureId cubeId = m_Device->CreateTextureID();
    {
        GLCallCounter counter(layer.gl);
        // faceBytes is the distance from one face's data to the next; each face is stored with all
        // its levels.
        m_Device->UploadTextureCube(cubeId, cube.data(), cube.size(), faceBytes, 512, kTexFormatRGBA32, 10, 0, 0);
        // Six faces of ten levels. Which entry is used depends on how the storage was made, so the
        // two are added.
        EXPECT_EQ(GLCallCounter::Count(GLCallCounter::kSlotTexSubImage2D) +
                      GLCallCounter::Count(GLCallCounter::kSlotTexImage2D),
                  60u);
    }
    m_Device->DeleteTexture(cubeId);

    // Four levels of 8 x 8 need 340 bytes; 320 hold the first two.
    const std::vector<uint8_t> shortData(320, 7);
    const TextureId truncated = m_Device->CreateTextureID();
    {
        LogCapture capture;
        m_Device->UploadTexture2D(truncated, kTexDim2D, shortData.data(), shortData.size(), 8, 8, kTexFormatRGBA32, 4,
                                  0, 0);
        EXPECT_NE(capture.Text().find("uploading the levels it holds"), std::string::npos) << capture.Text();
    }
    // GL reads parameters from the texture bound to the active unit, so the texture is bound by
    // hand here.
    layer.gl.ActiveTexture(GL_TEXTURE0);
    layer.gl.BindTexture(GL_TEXTURE_2D, m_Device->FindTexture(truncated)->texture);
    GLint maxLevel = -1;
    layer.gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    // The index of the last level, so 1 means two levels. Without this limit the missing levels
    // would leave the texture incomplete for sampling with mips.
    EXPECT_EQ(maxLevel, 1);
    m_Device->DeleteTexture(truncated);
    // Unit 0 was changed without the device's knowledge, so its record of the state is dropped.
    m_Device->InvalidateState();

    // 32768 x 16384 DXT1 is 256 MiB of blocks and 2 GiB decompressed: refused before anything is
    // allocated or read (the mapping is never touched, so it costs no memory).
    ASSERT_FALSE(GetGraphicsCaps().textureFormatSupport[kTexFormatDXT1]);
    // DXT1 takes half a byte a texel and RGBA four, so the data grows eightfold. The result,
    // 2147483648, is one more than an int32_t can hold.
    const size_t hugeBytes = size_t(GetTextureFormatImageSize(32768, 16384, kTexFormatDXT1));
    void* huge = mmap(nullptr, hugeBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(huge, MAP_FAILED);
    const TextureId hugeId = m_Device->CreateTextureID();
    {
        LogCapture capture;
        // Other uploads return the bytes they sent; a refused one returns 0.
        EXPECT_EQ(m_Device->UploadTexture(m_Device->EnsureGLTexture(hugeId, kTexDim2D), kTexDim2D, kTexFormatDXT1,
                                          static_cast<const uint8_t*>(huge), hugeBytes, hugeBytes, 32768, 16384, 1, 1,
                                          0),
                  0);
        EXPECT_NE(capture.Text().find("needs 2147483648 bytes to convert for upload; not uploaded"), std::string::npos)
            << capture.Text();
    }
    m_Device->DeleteTexture(hugeId);
    munmap(huge, hugeBytes);
    m_Device->InvalidateState();
}

// Trilinear filtering needs mip maps; a deleted texture leaves every unit it was bound on; the
// setup in force, set again, is no switch.
TEST_F(GfxDeviceGLESDevice, TextureParamsDeletionAndUnchangedTargets)
{
    START_DEVICE();
    GLCallLayerGLES& layer = m_Device->GetCallLayer();
    const TextureId id = m_Device->CreateTextureID();
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    // The texture has a single level throughout this test.
    m_Device->UploadTexture2D(id, kTexDim2D, pixels.data(), pixels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0);
    const struct
    {
        bool hasMips;
        GLint minFilter;
    } filters[] = {{false, GL_LINEAR}, {true, GL_LINEAR_MIPMAP_LINEAR}};
    for (const auto& expected : filters)
    {
        GfxTextureParams params;
        params.filter = 2;
        // The parameter alone decides about mips here, since the texture itself does not change
        // between the two cases.
        params.hasMips = expected.hasMips;
        m_Device->SetTextureParams(id, params);
        GLint minFilter = 0;
        // Relies on SetTextureParams leaving the texture bound on the active unit.
        layer.gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(minFilter, expected.minFilter) << "with mips " << expected.hasMips;
    }

    // The sampler compare mode reaches GL: 0 compares, 1 reads plainly, 2 leaves what was set.
    if (GetGraphicsCaps().hasShadowSamplers)
    {
        // The order matters: each 2 follows a different mode, so the first must still find
        // comparison on and the second must find it off.
        const struct
        {
            int32_t compareMode;
            GLint expected;
        } compares[] = {{0, GL_COMPARE_REF_TO_TEXTURE}, {2, GL_COMPARE_REF_TO_TEXTURE}, {1, GL_NONE}, {2, GL_NONE}};
        for (const auto& expected : compares)
        {
            GfxTextureParams params;
            params.compareMode = expected.compareMode;
            m_Device->SetTextureParams(id, params);
            GLint compareMode = -1;
            layer.gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compareMode);
            EXPECT_EQ(compareMode, expected.expected) << "compare mode " << expected.compareMode;
        }
    }

    // Fetched before the deletion, after which FindTexture returns null.
    const GLuint name = m_Device->FindTexture(id)->texture;
    // The same texture on units 0 and 3.
    const GfxTextureBinding bindings[] = {{0, id, 0}, {3, id, 0}};
    m_Device->SetTextures(kShaderFragment, 2, bindings);
    // An ASSERT, because without the binding in place the check after the deletion would pass
    // without proving anything.
    ASSERT_EQ(m_Device->GetDeviceState().textureUnits[3].texture, name);
    m_Device->DeleteTexture(id);
    EXPECT_EQ(m_Device->FindTexture(id), nullptr);
    // A freed unit must look exactly like a default TextureUnit.
    for (int unit : {0, 3})
        EXPECT_EQ(m_Device->GetDeviceState().textureUnits[unit].texture, DeviceStateGLES::TextureUnit().texture);

    // The pair set below has been bound since Start, so the count must stay where it is.
    const int32_t changes = m_Device->GetFrameStats().renderTargetChanges;
    m_Device->SetRenderTarget(m_Color, m_Depth);
    EXPECT_EQ(m_Device->GetFrameStats().renderTargetChanges, changes);
}

// With placeholder surfaces bound, colour writes and the depth test are off whatever the states.
TEST_F(GfxDeviceGLESDevice, PlaceholdersTurnWritesOff)
{
    START_DEVICE();
    GLCallLayerGLES& layer = m_Device->GetCallLayer();
    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(0, 64, 64, 1, 1, kTexDim2D, kRenderTextureARGB32, kSurfacePlaceholder);
    RenderSurfaceBase* depth = m_Device->CreateRenderDepthSurface(0, 64, 64, 1, kTexDim2D, 2, kSurfacePlaceholder);
    // Bound before the states are set, so the state setters themselves have to respect the
    // placeholders.
    m_Device->SetRenderTarget(color, depth);
    m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()));
    GfxDepthState test;
    // Function 4 is GL_LEQUAL, so this state asks for a real depth test.
    test.depthFunc = 4;
    m_Device->SetDepthState(m_Device->CreateDepthState(test));
    GLint mask[4] = {1, 1, 1, 1};
    layer.gl.GetIntegerv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], 0);
    // Starts at 1, so a query that writes nothing fails the check.
    GLint depthWrite = 1;
    layer.gl.GetIntegerv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(depthWrite, 0);
    m_Device->SetRenderTarget(m_Color, m_Depth);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

namespace
{
// Supplies storage filled with red when it is told to, and notes what it was asked with.
class RedStorageProvider : public ITextureStorageProvider
{
public:
    explicit RedStorageProvider(GLCallLayerGLES& layer)
        : m_Layer(layer)
    {
    }
    // TexImage2D works on the bound texture, so the caller must have bound it to the 2D target;
    // nativeTexture is only noted. Returning false declines, and the device then makes the storage
    // itself.
    bool SupplySurfaceStorage(uint32_t nativeTexture, RenderSurfaceBase& surface) override
    {
        ++asked;
        askedTexture = nativeTexture;
        askedSurface = &surface;
        if (!supply)
            return false;
        std::vector<uint8_t> pixels(size_t(surface.width) * size_t(surface.height) * 4, 0);
        // Sets red and alpha and leaves green and blue at zero: opaque red.
        for (size_t i = 0; i < pixels.size(); i += 4)
            pixels[i] = pixels[i + 3] = 255;
        // The unsized GL_RGBA with byte data is valid at ES 2 as well as ES 3.
        m_Layer.gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface.width, surface.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                              pixels.data());
        return true;
    }
    bool supply = false;
    // Requests so far; the test sets this back to 0 before each case.
    int asked = 0;
    uint32_t askedTexture = 0;
    const RenderSurfaceBase* askedSurface = nullptr;

private:
    // Only borrowed, so the provider must not be used after the device is gone.
    GLCallLayerGLES& m_Layer;
};
} // namespace

// Surface records are the 32-byte head and three GL names. A surface flagged for provided storage
// asks the installed provider with its texture; storage the provider supplies is the surface's,
// and one it declines (or a surface without the flag) gets the device's own.
TEST_F(GfxDeviceGLESDevice, SurfaceRecordsAndProvidedStorage)
{
    START_DEVICE();
    // 32 + 3 * 4 = 44.
    EXPECT_EQ(m_Device->GetRenderSurfaceRecordSize(), 44);
    RedStorageProvider provider(m_Device->GetCallLayer());
    // The installed pointer refers to a local variable, so it has to be cleared before the test
    // ends.
    SetTextureStorageProvider(&provider);
    // Red can only come from the provider and blue only from the clear in the loop. The last case
    // is willing to supply but lacks the flag, so the provider must not even be asked.
    const struct
    {
        int32_t flags;
        bool supply;
        int asked;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {GfxDeviceGLES::kSurfaceProvidedStorage, true, 1, {255, 0, 0, 255}},
        {GfxDeviceGLES::kSurfaceProvidedStorage, false, 1, {0, 0, 255, 255}},
        {0, true, 0, {0, 0, 255, 255}},
    };
    for (const auto& c : cases)
    {
        provider.supply = c.supply;
        provider.asked = 0;
        RenderSurfaceBase* surface = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 64, 64, 1, 1,
                                                                        kTexDim2D, kRenderTextureARGB32, c.flags);
        EXPECT_EQ(provider.asked, c.asked) << "flags " << c.flags << " supplied " << c.supply;
        if (c.asked != 0)
        {
            EXPECT_EQ(provider.askedSurface, surface);
            EXPECT_EQ(provider.askedTexture, m_Device->FindTexture(surface->textureID)->texture);
        }
        m_Device->SetRenderTarget(surface, m_Depth);
        // Storage from the device has undefined contents until it is cleared. Provided storage is
        // left alone, so its red must survive being bound as a target.
        if (!c.supply || c.asked == 0)
            m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(Pixel(Read(64, 64), 64, 10, 10), c.pixel) << "flags " << c.flags << " supplied " << c.supply;
        // Unbound before it is destroyed, so the next case starts from the test's own target.
        m_Device->SetRenderTarget(m_Color, m_Depth);
        m_Device->DestroyRenderSurface(surface);
    }
    SetTextureStorageProvider(nullptr);
}
