// The Metal device over Vulkan on Mesa's CPU driver: what frames, passes, resolves and the final
// blit leave in the textures, read back.
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "Runtime/Image/ImageSize.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/GfxDevice/Metal/CubeVertices.h"
#include "Tests/Runtime/GfxDevice/Metal/HeadlessMetalShell.h"
#include "Tools/ContentBuilder/ShaderBaker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>

using namespace MirelMetal;

namespace
{
// A full-target quad coloured by the fragment stage's uniform block; attribute 2 (the colour
// channel, which the mesh lacks) reads the default (1, 1, 1, 1).
const char* const kVertexSource = R"(#pragma function xlatMtlMain vertex
layout(location = 0) in vec2 in_pos;
layout(location = 2) in vec4 in_colour;
layout(location = 0) out vec4 colour;
void main() { gl_Position = vec4(in_pos, 0.0, 1.0); colour = in_colour; }
)";

// The product is the tint itself, because the vertex stage passes on (1, 1, 1, 1) when the mesh
// has no colour. The block holds one vec4 at offset 0, which BindTintedPrograms repeats as 16
// bytes and a 4-component value at 0.
const char* const kFragmentSource = R"(#pragma function xlatMtlMain fragment
layout(set = 0, binding = 1, std140) uniform FragmentUniforms { vec4 tint; };
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 frag_data;
void main() { frag_data = colour * tint; }
)";

// Reads one texel of mip level 0 as raw bytes in the texture's own channel order, so a BGRA
// texture gives blue first. The texture must have 4 bytes per pixel, since the array and the row
// pitch are both 4.
std::array<uint8_t, 4> Pixel(MTLTexture* texture, NSUInteger x, NSUInteger y)
{
    std::array<uint8_t, 4> pixel{};
    texture->getBytes(pixel.data(), 4, MTLRegionMake2D(x, y, 1, 1), 0);
    return pixel;
}

// Programs and the vertex buffer kept in the members are freed by TearDown; a test destroys the
// surfaces and textures it creates itself.
class GfxDeviceMetalVulkan : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must run before the shell opens Vulkan, as the loader looks for drivers when it is first
        // used. The final 0 keeps a value already set in the environment.
        setenv("VK_DRIVER_FILES", MIREL_LAVAPIPE_ICD, 0);
        std::string error;
        ASSERT_TRUE(m_Shell.Open(MIREL_METAL_VULKAN_BUNDLE, 64, 64, &error)) << error;
        ASSERT_NE(m_Shell.CreateDevice(), nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp failed, and then there may be no device to
        // release anything through.
        if (m_Shell.gfx)
        {
            // Opened before the releases so that objects autoreleased by them are drained at the
            // end of this block, while the shell is still alive.
            AutoreleasePool pool(*m_Shell.metal.bundle);
            for (GpuProgram* program : m_Programs)
                m_Shell.gfx->DestroyGpuProgram(program);
            if (m_Vertices)
                m_Shell.gfx->DeleteBuffer(m_Vertices);
        }
    }
    // Creates the two programs on the first call and then binds them with the given tint. Later
    // calls reuse the programs and rebuild just the parameter stream.
    void BindTintedPrograms(const float tint[4])
    {
        GfxDeviceMetal& device = *m_Shell.gfx;
        if (m_Programs.empty())
        {
            GpuProgramOutput output;
            m_Programs.push_back(device.CreateGpuProgram(kGpuProgramMetalFirst, kVertexSource, output));
            m_Programs.push_back(device.CreateGpuProgram(kGpuProgramMetalLast, kFragmentSource, output));
            // The returned index ties the tint to its buffer; 16 is the size of the block's one
            // vec4.
            const int32_t block = m_Fragment.AddConstantBuffer("FragmentUniforms", 16);
            m_Fragment.AddValueParam(0, 0, 4, "tint", block, nullptr);
        }
        std::vector<uint8_t> stream;
        auto put = [&](const void* bytes, size_t size) {
            stream.insert(stream.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        };
        // In the stream, -1 closes a section. The first one closes an empty list of globals, then
        // position 0 and the tint's 16 bytes fill the block, -1 closes it, and the next 0 is the
        // texture count.
        const int32_t end = -1, zero = 0;
        put(&end, 4);
        put(&zero, 4);
        put(tint, 16);
        put(&end, 4);
        put(&zero, 4);
        put(&end, 4);
        const uint8_t empty[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
        GpuProgram* programs[kShaderTypeCount] = {m_Programs[0], m_Programs[1]};
        const GpuProgramParameters* parameters[kShaderTypeCount] = {&m_None, &m_Fragment};
        // Both streams are locals, so these pointers are good only until this function returns.
        const uint8_t* streams[kShaderTypeCount] = {empty, stream.data()};
        device.SetShadersThreadable(programs, parameters, streams);
    }
    // Covers the whole current target, whatever its size, with the programs bound beforehand; call
    // BindTintedPrograms first.
    void DrawQuad()
    {
        GfxDeviceMetal& device = *m_Shell.gfx;
        if (m_Vertices == nullptr)
        {
            m_Vertices = device.CreateVertexBuffer();
            // Clip-space corners in strip order: lower left, upper left, lower right, upper right.
            // The strip's two triangles share the middle two corners.
            const float positions[8] = {-1, -1, -1, 1, 1, -1, 1, 1};
            device.UpdateBuffer(m_Vertices, 0, 0, sizeof(positions), positions, 0);
        }
        GfxRasterState noCull;
        noCull.cullMode = 0;
        device.SetRasterState(device.CreateRasterState(noCull));
        GfxDepthState always;
        always.depthFunc = 8;
        // With depth writes off, the quad leaves any depth contents as they were.
        always.depthWrite = false;
        device.SetDepthState(device.CreateDepthState(always));
        // The braces zero every channel, so only channel 0 is described: offset 0, two components.
        // The colour channel stays empty, which is what makes the shader read the default.
        VertexChannelsLayout layout{};
        layout.channels[0] = {0, 0, 0, 2};
        VertexStreamSource stream{m_Vertices, 8};
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangleStrip;
        range.vertexCount = 4;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), 1);
    }

    HeadlessMetalShell m_Shell;
    // Being empty is what tells BindTintedPrograms to create its pair. A test that adds its own
    // programs first would have slots 0 and 1 bound instead.
    std::vector<GpuProgram*> m_Programs;
    GpuProgramParameters m_None;
    GpuProgramParameters m_Fragment;
    // Null until first use. DrawQuad fills it only when null, so a test that stores another mesh
    // here cannot also call DrawQuad.
    GfxBuffer* m_Vertices = nullptr;
};
} // namespace

TEST_F(GfxDeviceMetalVulkan, CreationNamesTheDeviceAndItsSampleCounts)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.rendererString, m_Shell.device->name());
    EXPECT_EQ(caps.renderTextureSampleMask[0], 16);
}

TEST_F(GfxDeviceMetalVulkan, FramesStartClearAndDrawsReachTheDrawable)
{
    // Nothing is drawn, so the texture shows what starting a frame leaves: zero in all channels,
    // alpha included.
    m_Shell.RunFrame([](GfxDeviceMetal&) {});
    EXPECT_EQ(Pixel(m_Shell.color.texture, 10, 10), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    const float tint[4] = {0.0f, 0.5f, 1.0f, 1.0f};
    m_Shell.RunFrame([&](GfxDeviceMetal&) {
        BindTintedPrograms(tint);
        DrawQuad();
    }, MTLPixelFormatRGBA8Unorm);
    // The missing colour attribute read (1, 1, 1, 1); the blit copied the frame to the drawable.
    const std::array<uint8_t, 4> drawn = Pixel(m_Shell.color.texture, 32, 32);
    EXPECT_EQ(drawn[0], 0);
    // 0.5 * 255 is 127.5, which may round either way, hence the tolerance of 1.
    EXPECT_NEAR(drawn[1], 128, 1);
    EXPECT_EQ(drawn[2], 255);
    EXPECT_EQ(Pixel(m_Shell.drawable.texture, 32, 32), drawn);
}

TEST_F(GfxDeviceMetalVulkan, MultisampledSurfacesResolveIntoTheirResolveTexture)
{
    GfxDeviceMetal& device = *m_Shell.gfx;
    const TextureId id = device.CreateTextureID();
    RenderSurfaceBase* colour = device.CreateRenderColorSurface(id, 32, 32, 1, 4, kTexDim2D, 0, 0);
    auto* surface = static_cast<MetalRenderSurface*>(colour);
    // A surface with 4 samples carries two textures: the multisampled one that is drawn to and a
    // second one that receives the resolve.
    ASSERT_NE(surface->secondTexture, nullptr);
    EXPECT_EQ(surface->texture->sampleCount(), 4u);
    const float tint[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        gfx.SetRenderTarget(colour, nullptr);
        BindTintedPrograms(tint);
        DrawQuad();
        // Puts back the target that the frame begins with, the one drawn to by tests that set no
        // target.
        gfx.SetBackBufferActive();
    });
    // Render-texture format 0 is stored as BGRA: red reads as (0, 0, 255, 255).
    EXPECT_EQ(surface->secondTexture->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    // The quad covers all the samples of this pixel, so their average is exactly the tint and
    // needs no tolerance.
    EXPECT_EQ(Pixel(surface->secondTexture, 16, 16), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    AutoreleasePool pool(*m_Shell.metal.bundle);
    device.DestroyRenderSurface(colour);
}

TEST_F(GfxDeviceMetalVulkan, CubeFacesPastTheLastRenderToTheLastSlice)
{
    GfxDeviceMetal& device = *m_Shell.gfx;
    const TextureId id = device.CreateTextureID();
    RenderSurfaceBase* cube = device.CreateRenderColorSurface(id, 16, 16, 1, 1, kTexDimCube, 7, 0);
    auto* surface = static_cast<MetalRenderSurface*>(cube);
    ASSERT_NE(surface->texture, nullptr);
    const float tint[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        RenderTargetSetup setup;
        setup.color[0] = cube;
        setup.colorCount = 1;
        // Faces run from 0 to 5, so 9 is out of range and is expected to land on slice 5.
        setup.cubemapFace = 9;
        gfx.SetRenderTargets(setup);
        // Clears the chosen face first, so that the green found there can come only from the quad.
        gfx.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        BindTintedPrograms(tint);
        DrawQuad();
        gfx.SetBackBufferActive();
    });
    std::array<uint8_t, 4> face5{}, face0{};
    // The last two arguments are the mip level and the slice. Green sits in the same byte in RGBA
    // and BGRA, so the check does not depend on the channel order.
    surface->texture->getBytes(face5.data(), 4, 64, MTLRegionMake2D(8, 8, 1, 1), 0, 5);
    surface->texture->getBytes(face0.data(), 4, 64, MTLRegionMake2D(8, 8, 1, 1), 0, 0);
    EXPECT_EQ(face5, (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(face0[1], 0);
    AutoreleasePool pool(*m_Shell.metal.bundle);
    device.DestroyRenderSurface(cube);
}

// The built-in "Standard" program's Metal records, as the baker derives them, draw the lit,
// textured cube of the OpenGL ES device's pixel check: turned 30 degrees about y, lit along +z over
// the probe's ambient, presented through the final blit; the centre pixel is the texel lit as the
// OpenGL ES device lights it (within 2 of 255).
TEST_F(GfxDeviceMetalVulkan, TheStandardProgramLightsTheTexturedCubeAsTheOpenGLESDeviceDoes)
{
    constexpr uint8_t kTexel[4] = {200, 150, 100, 255};
    constexpr float kLight[3] = {0.8f, 0.7f, 0.6f};
    constexpr float kAmbient[3] = {0.2f, 0.25f, 0.1f};
    constexpr float kTurn = 0.5235988f;
    std::ifstream in(std::string(MIREL_CONTENT_DIR) + "/Standard.programs.json");
    const ContentJson programs = ContentJson::parse(in);
    const std::vector<ContentJson> records = TranslateGLSLRecordToMetal(programs[0], "Standard");

    GfxDeviceMetal& device = *m_Shell.gfx;
    GpuProgramParameters parameters[2];
    GpuProgram* stages[2] = {};
    // Index 0 is the vertex stage and 1 the fragment stage, in the records, programs, parameters
    // and streams alike.
    for (int stage = 0; stage < 2; ++stage)
    {
        GpuProgramOutput output;
        stages[stage] = device.CreateGpuProgram(stage == 0 ? kGpuProgramMetalFirst : kGpuProgramMetalLast,
                                                records[size_t(stage)]["code"].get<std::string>().c_str(), output);
        // Stored before the assertion, so that TearDown frees the program even if the test stops
        // there.
        m_Programs.push_back(stages[stage]);
        ASSERT_TRUE(stages[stage]->IsSupported());
        // As the shader builder reads the record: the block's values at their offsets, built-in
        // matrices bound where they lie.
        const ContentJson& block = records[size_t(stage)]["parameterGroups"][1];
        const int32_t buffer =
            parameters[stage].AddConstantBuffer(block["name"].get<std::string>().c_str(), block["size"].get<int32_t>());
        for (const ContentJson& param : block["parameters"])
        {
            const std::string name = param["name"].get<std::string>();
            if (param["matrix"].get<bool>())
                parameters[stage].AddMatrixParam(param["index"], 0, name.c_str(), 4, 4, buffer, nullptr);
            else
                parameters[stage].AddValueParam(param["index"], 0, param["columns"], name.c_str(), buffer, nullptr);
        }
    }

    const TextureId texture = device.CreateTextureID();
    // All 16 texels are equal, so the sampled colour does not depend on texture coordinates or
    // filtering.
    std::vector<uint8_t> texels;
    for (int i = 0; i < 16; ++i)
        texels.insert(texels.end(), std::begin(kTexel), std::end(kTexel));
    device.UploadTexture2D(texture, kTexDim2D, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0);

    // The stage streams: no globals, the block's values by position, then the textures.
    const auto streamOf = [](const std::vector<std::array<float, 4>>& values, std::vector<int32_t> textures) {
        std::vector<uint8_t> stream;
        const auto put = [&stream](const void* bytes, size_t size) {
            stream.insert(stream.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        };
        const int32_t end = -1;
        put(&end, 4);
        // Positions follow the order of the list, not names, so values must be listed in the order
        // of the block's non-matrix parameters. Textures come as flat groups of three integers.
        // Six values and one texture give 4 + 6 * 20 + 4 + 4 + 12 = 144 bytes.
        for (size_t i = 0; i < values.size(); ++i)
        {
            const int32_t position = int32_t(i);
            put(&position, 4);
            put(values[i].data(), 16);
        }
        put(&end, 4);
        const int32_t count = int32_t(textures.size() / 3);
        put(&count, 4);
        put(textures.data(), textures.size() * 4);
        return stream;
    };
    const std::vector<uint8_t> vertexStream = streamOf({{1, 1, 0, 0}}, {});
    // The light travels along +z, so the vector towards it is (0, 0, -1). Each ambient vector has
    // zero in xyz and its channel's level in w, which makes the ambient the same for every normal.
    const std::vector<uint8_t> fragmentStream =
        streamOf({{1, 1, 1, 1},
                  {kLight[0], kLight[1], kLight[2], 1},
                  {0, 0, -1, 0},
                  {0, 0, 0, kAmbient[0]},
                  {0, 0, 0, kAmbient[1]},
                  {0, 0, 0, kAmbient[2]}},
                 {0, 0, int32_t(texture)});

    const std::vector<float> vertices = CubeVertices();
    m_Vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(m_Vertices, 0, 0, vertices.size() * 4, vertices.data(), 0);

    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        Matrix4x4f identity;
        identity.SetIdentity();
        Matrix4x4f world;
        const float c = std::cos(kTurn), s = std::sin(kTurn);
        world.SetAxes(Vector3f(c, 0, -s), Vector3f(0, 1, 0), Vector3f(s, 0, c));
        gfx.SetProjectionMatrix(identity);
        gfx.SetViewMatrix(identity);
        gfx.SetWorldMatrix(world);
        // Culling is off below, so near and far faces are both drawn; depth cleared to 1 lets the
        // depth test keep the nearer one.
        gfx.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        GfxRasterState noCull;
        noCull.cullMode = 0;
        gfx.SetRasterState(gfx.CreateRasterState(noCull));
        gfx.SetDepthState(gfx.CreateDepthState(GfxDepthState()));
        const GpuProgramParameters* bound[kShaderTypeCount] = {&parameters[0], &parameters[1]};
        const uint8_t* streams[kShaderTypeCount] = {vertexStream.data(), fragmentStream.data()};
        gfx.SetShadersThreadable(stages, bound, streams);
        // Each vertex is 8 floats: three at byte 0, three at 12 and two at 24, for a stride of 32.
        // Channel 2, the colour, is skipped.
        VertexChannelsLayout layout{};
        layout.channels[0] = {0, 0, 0, 3};
        layout.channels[1] = {0, 12, 0, 3};
        layout.channels[3] = {0, 24, 0, 2};
        VertexStreamSource stream{m_Vertices, 32};
        DrawBuffersRange range;
        range.vertexCount = uint32_t(vertices.size() / 8);
        gfx.DrawBuffers(nullptr, &stream, 1, &range, 1, gfx.GetVertexDeclaration(layout), 1);
    }, MTLPixelFormatRGBA8Unorm);

    // Read from the drawable, so the final blit is checked too; the bytes must be in RGBA order to
    // match kTexel by index.
    const std::array<uint8_t, 4> centre = Pixel(m_Shell.drawable.texture, 32, 32);
    // The face towards the viewer has normal (0, 0, -1), which the turn makes (-s, 0, -c). Its dot
    // product with the vector to the light is c, about 0.866.
    const float nDotL = std::cos(kTurn);
    for (int i = 0; i < 3; ++i)
    {
        // For red: 200 / 255 * (0.2 + 0.866 * 0.8) is about 0.700, which gives 179. Green comes to
        // 128 and blue to 62, so the clamp to 1 does not act on these inputs.
        const float lit = float(kTexel[i]) / 255.0f * (kAmbient[i] + nDotL * kLight[i]);
        EXPECT_NEAR(centre[size_t(i)], std::lround(std::min(lit, 1.0f) * 255.0f), 2) << "channel " << i;
    }
    EXPECT_NEAR(centre[3], kTexel[3], 2);
    AutoreleasePool pool(*m_Shell.metal.bundle);
    device.DeleteTexture(texture);
}
