// The Metal device over Vulkan on Mesa's CPU driver: what frames, passes, resolves and the final
// blit leave in the textures, read back.
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "Tests/Runtime/GfxDevice/Metal/HeadlessMetalShell.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

const char* const kFragmentSource = R"(#pragma function xlatMtlMain fragment
layout(set = 0, binding = 1, std140) uniform FragmentUniforms { vec4 tint; };
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 frag_data;
void main() { frag_data = colour * tint; }
)";

std::array<uint8_t, 4> Pixel(MTLTexture* texture, NSUInteger x, NSUInteger y)
{
    std::array<uint8_t, 4> pixel{};
    texture->getBytes(pixel.data(), 4, MTLRegionMake2D(x, y, 1, 1), 0);
    return pixel;
}

class GfxDeviceMetalVulkan : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("VK_DRIVER_FILES", MIREL_LAVAPIPE_ICD, 0);
        std::string error;
        ASSERT_TRUE(m_Shell.Open(MIREL_METAL_VULKAN_BUNDLE, 64, 64, &error)) << error;
        ASSERT_NE(m_Shell.CreateDevice(), nullptr);
    }
    void TearDown() override
    {
        if (m_Shell.gfx)
        {
            AutoreleasePool pool(*m_Shell.metal.bundle);
            for (GpuProgram* program : m_Programs)
                m_Shell.gfx->DestroyGpuProgram(program);
            if (m_Vertices)
                m_Shell.gfx->DeleteBuffer(m_Vertices);
        }
    }
    void BindTintedPrograms(const float tint[4])
    {
        GfxDeviceMetal& device = *m_Shell.gfx;
        if (m_Programs.empty())
        {
            GpuProgramOutput output;
            m_Programs.push_back(device.CreateGpuProgram(kGpuProgramMetalFirst, kVertexSource, output));
            m_Programs.push_back(device.CreateGpuProgram(kGpuProgramMetalLast, kFragmentSource, output));
            const int32_t block = m_Fragment.AddConstantBuffer("FragmentUniforms", 16);
            m_Fragment.AddValueParam(0, 0, 4, "tint", block, nullptr);
        }
        std::vector<uint8_t> stream;
        auto put = [&](const void* bytes, size_t size) {
            stream.insert(stream.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        };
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
        const uint8_t* streams[kShaderTypeCount] = {empty, stream.data()};
        device.SetShadersThreadable(programs, parameters, streams);
    }
    void DrawQuad()
    {
        GfxDeviceMetal& device = *m_Shell.gfx;
        if (m_Vertices == nullptr)
        {
            m_Vertices = device.CreateVertexBuffer();
            const float positions[8] = {-1, -1, -1, 1, 1, -1, 1, 1};
            device.UpdateBuffer(m_Vertices, 0, 0, sizeof(positions), positions, 0);
        }
        GfxRasterState noCull;
        noCull.cullMode = 0;
        device.SetRasterState(device.CreateRasterState(noCull));
        GfxDepthState always;
        always.depthFunc = 8;
        always.depthWrite = false;
        device.SetDepthState(device.CreateDepthState(always));
        VertexChannelsLayout layout{};
        layout.channels[0] = {0, 0, 0, 2};
        VertexStreamSource stream{m_Vertices, 8};
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangleStrip;
        range.vertexCount = 4;
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), 1);
    }

    HeadlessMetalShell m_Shell;
    std::vector<GpuProgram*> m_Programs;
    GpuProgramParameters m_None;
    GpuProgramParameters m_Fragment;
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
    ASSERT_NE(surface->secondTexture, nullptr);
    EXPECT_EQ(surface->texture->sampleCount(), 4u);
    const float tint[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    m_Shell.RunFrame([&](GfxDeviceMetal& gfx) {
        gfx.SetRenderTarget(colour, nullptr);
        BindTintedPrograms(tint);
        DrawQuad();
        gfx.SetBackBufferActive();
    });
    // Render-texture format 0 is stored as BGRA: red reads as (0, 0, 255, 255).
    EXPECT_EQ(surface->secondTexture->pixelFormat(), MTLPixelFormatBGRA8Unorm);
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
        setup.cubemapFace = 9;
        gfx.SetRenderTargets(setup);
        gfx.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        BindTintedPrograms(tint);
        DrawQuad();
        gfx.SetBackBufferActive();
    });
    std::array<uint8_t, 4> face5{}, face0{};
    surface->texture->getBytes(face5.data(), 4, 64, MTLRegionMake2D(8, 8, 1, 1), 0, 5);
    surface->texture->getBytes(face0.data(), 4, 64, MTLRegionMake2D(8, 8, 1, 1), 0, 0);
    EXPECT_EQ(face5, (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(face0[1], 0);
    AutoreleasePool pool(*m_Shell.metal.bundle);
    device.DestroyRenderSurface(cube);
}
