// The lit, textured cube of the built-in "Standard" program on the Metal device over Mesa's CPU
// driver, drawn once on the device itself and once through a threaded device client whose render
// worker replays the frame on it: both leave the same pixels.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ThreadedShaderHooks.h"
#include "Tests/Runtime/GfxDevice/Metal/CubeVertices.h"
#include "Tests/Runtime/GfxDevice/Metal/HeadlessMetalShell.h"
#include "Tools/ContentBuilder/ShaderBaker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace MirelMetal;

namespace ThreadedClientMetalTests
{
constexpr uint8_t kTexel[4] = {200, 150, 100, 255};
constexpr float kTurn = 0.5235988f;
// The values of the two stages' blocks in the order their records list them (matrices aside):
// the texture's scale and offset; the colour, the light's colour and direction, the ambient.
const std::vector<std::array<float, 4>> kVertexValues = {{1, 1, 0, 0}};
const std::vector<std::array<float, 4>> kFragmentValues = {
    {1, 1, 1, 1}, {0.8f, 0.7f, 0.6f, 1}, {0, 0, -1, 0}, {0, 0, 0, 0.2f}, {0, 0, 0, 0.25f}, {0, 0, 0, 0.1f}};

GfxDevice* MakeMetal(int32_t renderer)
{
    return renderer == kGfxRendererMetal ? CreateGfxDeviceMetal() : nullptr;
}

class ThreadedClientMetalVulkan : public testing::Test
{
protected:
    static void SetUpTestSuite() { InitShaderPropertyNames(); }

    void SetUp() override
    {
        setenv("VK_DRIVER_FILES", MIREL_LAVAPIPE_ICD, 0);
        std::string error;
        ASSERT_TRUE(m_Shell.Open(MIREL_METAL_VULKAN_BUNDLE, 64, 64, &error)) << error;
        std::ifstream in(std::string(MIREL_CONTENT_DIR) + "/Standard.programs.json");
        const ContentJson programs = ContentJson::parse(in);
        m_Records = TranslateGLSLRecordToMetal(programs[0], "Standard");
        ASSERT_GE(m_Records.size(), 2u);
    }
    void TearDown() override { InstallThreadedShaderHooks(false); }

    // The cube drawn through the device given (the Metal device, or a client in front of it) over
    // one displayed frame; the centre of the frame's colour surface read back.
    std::array<uint8_t, 4> DrawCube(GfxDevice& device, GfxDeviceClient* client)
    {
        GfxDeviceMetal& metal = *m_Shell.gfx;
        // What the shell does on the thread that holds the device.
        const auto onShell = [&](const auto& work) {
            if (client != nullptr)
                client->AcquireContextOwnership();
            {
                AutoreleasePool pool(*m_Shell.metal.bundle);
                work();
            }
            if (client != nullptr)
                client->ReleaseContextOwnership();
        };

        // The programs, their values by name in the material's sheet, and the texture.
        GpuProgramParameters parameters[2];
        GpuProgram* stages[2] = {};
        ShaderPropertySheet material(kMemMaterial);
        for (int stage = 0; stage < 2; ++stage)
        {
            GpuProgramOutput output;
            stages[stage] = device.CreateGpuProgram(stage == 0 ? kGpuProgramMetalFirst : kGpuProgramMetalLast,
                                                    m_Records[size_t(stage)]["code"].get<std::string>().c_str(),
                                                    output);
            EXPECT_TRUE(stages[stage] != nullptr && stages[stage]->IsSupported());
            const ContentJson& block = m_Records[size_t(stage)]["parameterGroups"][1];
            const int32_t buffer = parameters[stage].AddConstantBuffer(block["name"].get<std::string>().c_str(),
                                                                       block["size"].get<int32_t>());
            const std::vector<std::array<float, 4>>& values = stage == 0 ? kVertexValues : kFragmentValues;
            size_t next = 0;
            for (const ContentJson& param : block["parameters"])
            {
                const std::string name = param["name"].get<std::string>();
                if (param["matrix"].get<bool>())
                {
                    parameters[stage].AddMatrixParam(param["index"], 0, name.c_str(), 4, 4, buffer, nullptr);
                    continue;
                }
                parameters[stage].AddValueParam(param["index"], 0, param["columns"], name.c_str(), buffer, nullptr);
                if (next >= values.size())
                    continue;
                // Lights and the ambient are the device's built-in values; the rest the material's.
                const std::array<float, 4>& value = values[next++];
                const int32_t builtin = FindVectorParam(name.c_str());
                if (builtin >= 0)
                    device.GetBuiltinParamValues().Vector(builtin) = {value[0], value[1], value[2], value[3]};
                else
                    material.SetVector(GetPropertyID(name.c_str()), value.data(), false);
            }
        }
        const TextureId texture = device.CreateTextureID();
        parameters[1].AddTextureParam(0, 0, "_MainTex", kTexDim2D, nullptr);
        material.SetTextureId(GetPropertyID("_MainTex"), texture, kTexDim2D);
        std::vector<uint8_t> texels;
        for (int i = 0; i < 16; ++i)
            texels.insert(texels.end(), std::begin(kTexel), std::end(kTexel));
        device.UploadTexture2D(texture, kTexDim2D, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0);

        const std::vector<float> vertices = CubeVertices();
        GfxBuffer* buffer = device.CreateVertexBuffer();
        device.UpdateBuffer(buffer, 0, 0, vertices.size() * 4, vertices.data(), 0);

        onShell([&] { MetalBeginFrameFromShell(&m_Shell.color, &m_Shell.depth); });
        device.BeginFrame();
        Matrix4x4f identity;
        identity.SetIdentity();
        Matrix4x4f world;
        const float c = std::cos(kTurn), s = std::sin(kTurn);
        world.SetAxes(Vector3f(c, 0, -s), Vector3f(0, 1, 0), Vector3f(s, 0, c));
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(world);
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        GfxRasterState noCull;
        noCull.cullMode = 0;
        device.SetRasterState(device.CreateRasterState(noCull));
        device.SetDepthState(device.CreateDepthState(GfxDepthState()));
        const GpuProgram* programs[kShaderTypeCount] = {stages[0], stages[1]};
        GpuProgramParameters* bound[kShaderTypeCount] = {&parameters[0], &parameters[1]};
        if (client != nullptr)
            client->SetShadersWithProperties(programs, bound, &material, nullptr);
        else
        {
            // As the client binds them when it forwards: the values packed here, from the sheet.
            GpuProgramParamsStream packed[2];
            const uint8_t* blocks[kShaderTypeCount] = {};
            GpuProgram* real[kShaderTypeCount] = {stages[0], stages[1]};
            const GpuProgramParameters* constBound[kShaderTypeCount] = {&parameters[0], &parameters[1]};
            for (int stage = 0; stage < 2; ++stage)
            {
                GetThreadedShaderHooks()->prepareValues(parameters[stage], &material, nullptr, packed[stage], nullptr);
                blocks[stage] = packed[stage].Data();
            }
            metal.SetShadersThreadable(real, constBound, blocks);
        }
        VertexChannelsLayout layout{};
        layout.channels[0] = {0, 0, 0, 3};
        layout.channels[1] = {0, 12, 0, 3};
        layout.channels[3] = {0, 24, 0, 2};
        VertexStreamSource stream{buffer, 32};
        DrawBuffersRange range;
        range.vertexCount = uint32_t(vertices.size() / 8);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), 1);
        device.PresentFrame();
        device.EndFrame();
        std::array<uint8_t, 4> centre{};
        onShell([&] {
            if (MTLCommandBuffer* commands = MetalEndFrameFromShell())
            {
                commands->commit();
                commands->waitUntilCompleted();
            }
            m_Shell.color.texture->getBytes(centre.data(), 4, MTLRegionMake2D(32, 32, 1, 1), 0);
        });

        device.DeleteBuffer(buffer);
        device.DeleteTexture(texture);
        for (GpuProgram* program : stages)
            device.DestroyGpuProgram(program);
        device.FinishRendering();
        return centre;
    }

    HeadlessMetalShell m_Shell;
    std::vector<ContentJson> m_Records;
};

TEST_F(ThreadedClientMetalVulkan, TheLitCubeThroughTheRenderWorkerLeavesTheDirectDevicesPixels)
{
    // The values are packed from the sheets on the drawing thread, as the engine's start sets up.
    InstallThreadedShaderHooks(true);
    ASSERT_NE(m_Shell.CreateDevice(), nullptr);
    const std::array<uint8_t, 4> direct = DrawCube(*m_Shell.gfx, nullptr);
    // The face towards the viewer: the texel lit over the ambient.
    const float nDotL = std::cos(kTurn);
    for (size_t i = 0; i < 3; ++i)
    {
        const float lit = float(kTexel[i]) / 255.0f * (kFragmentValues[3 + i][3] + nDotL * kFragmentValues[1][i]);
        ASSERT_NEAR(direct[i], std::lround(std::min(lit, 1.0f) * 255.0f), 2) << "channel " << i;
    }
    m_Shell.DestroyDevice();

    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererMetal, kGfxClientThreaded, &MakeMetal);
    auto* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->GetWorker()->IsThreaded());
    m_Shell.gfx = static_cast<GfxDeviceMetal*>(client->GetBackendDevice());
    SetGfxDevice(client);
    const std::array<uint8_t, 4> threaded = DrawCube(*client, client);
    SetGfxDevice(nullptr);
    m_Shell.gfx = nullptr;
    MIREL_DELETE(device, kMemGfxDevice);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(threaded[i], direct[i], 1) << "channel " << i;
}
} // namespace ThreadedClientMetalTests
