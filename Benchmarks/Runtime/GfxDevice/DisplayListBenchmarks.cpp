#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ThreadedShaderHooks.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <string>
#include <vector>

namespace
{
constexpr int32_t kListDraws = 500;
// Per program: values of the material, and values of the pass's sheet that a replay patches.
constexpr int32_t kMaterialValues = 12;
constexpr int32_t kPassValues = 3;

RecordingGfxDevice* g_ListBackend = nullptr;

GfxDevice* MakeListBackend(int32_t renderer)
{
    g_ListBackend = MIREL_NEW(RecordingGfxDevice, kMemGfxDevice, renderer);
    g_ListBackend->recording = false;
    return g_ListBackend;
}

class InertProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

// The draws of a scene pass: per draw its world matrix, its programs with their values (the
// material's, and the pass's camera vectors and matrix) and the draw.
struct ScenePass
{
    ScenePass() : material(kMemMaterial), pass(kMemShader)
    {
        for (int32_t i = 0; i < kMaterialValues; ++i)
        {
            const std::string name = "_ListMaterial" + std::to_string(i);
            parameters.AddValueParam(i, 0, 4, name.c_str(), -1, nullptr);
            material.SetVector(GetPropertyID(name.c_str()), ShaderVector4{float(i), 1, 2, 3}, false);
        }
        for (int32_t i = 0; i < kPassValues; ++i)
        {
            const std::string name = "_ListPass" + std::to_string(i);
            if (i == 0)
            {
                parameters.AddMatrixParam(kMaterialValues + i, 0, name.c_str(), 4, 4, -1, nullptr);
                pass.SetMatrix(GetPropertyID(name.c_str()), Matrix4x4f::Identity());
            }
            else
            {
                parameters.AddValueParam(kMaterialValues + i, 0, 4, name.c_str(), -1, nullptr);
                pass.SetVector(GetPropertyID(name.c_str()), ShaderVector4{0, float(i), 0, 1}, false);
            }
        }
    }
    void Draw(GfxDevice& device) const
    {
        const GpuProgram* programs[kShaderTypeCount] = {&vertex, &fragment};
        GpuProgramParameters* bound[kShaderTypeCount] = {&parameters, &parameters};
        Matrix4x4f world = Matrix4x4f::Identity();
        GfxBlendState opaque;
        opaque.renderTargetWriteMask = 15;
        for (int32_t draw = 0; draw < kListDraws; ++draw)
        {
            world.m_Data[12] = float(draw);
            device.SetWorldMatrix(world);
            // The pass's states, asked for again at each draw as a material pass does.
            device.SetBlendState(device.CreateBlendState(opaque));
            device.SetDepthState(device.CreateDepthState(GfxDepthState{true, 4}));
            device.SetRasterState(device.CreateRasterState(GfxRasterState{2, 0.0f, 0.0f}));
            device.SetShadersWithProperties(programs, bound, &material, &pass);
            device.DrawNullGeometry(0, 3 + draw, 1);
        }
    }
    InertProgram vertex, fragment;
    mutable GpuProgramParameters parameters;
    ShaderPropertySheet material;
    ShaderPropertySheet pass;
};

// A recorded pass of 500 draws called again with the pass's sheet, against the same draws
// written again, on a threaded client over the recording device: the calling thread's CPU time
// (the worker's replay runs on its own thread). Each round ends when the backend has run it.
void DisplayListReplay(benchmark::State& state)
{
    InitShaderPropertyNames();
    InstallThreadedShaderHooks(true);
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxClientThreaded, &MakeListBackend);
    GfxDeviceClient& client = *static_cast<GfxDeviceClient*>(device);
    ScenePass scene;
    client.BeginRecording();
    scene.Draw(client);
    ThreadedDisplayList* list = nullptr;
    if (!client.EndRecording(&list, &scene.pass) || list == nullptr)
    {
        state.SkipWithError("the pass could not be recorded");
        MIREL_DELETE(device, kMemGfxDevice);
        return;
    }
    const uint64_t lookupsBefore = client.GetStateMapLookupCount();
    CompareWithReference(
        state,
        {.ours = "replay", .reference = "record_again", .unitsPerRound = kListDraws, .threadCpuTime = true},
        [&] {
            list->Call(&scene.pass);
            client.FinishRendering();
        },
        [&] {
            scene.Draw(client);
            client.FinishRendering();
        });
    // The pass's states all come from the pre-created tables: no state-map lookup in any round.
    state.counters["state_map_lookups"] = double(client.GetStateMapLookupCount() - lookupsBefore);
    state.counters["patches_per_call"] = double(list->GetPatches().kinds[kDisplayListPatchVector].size() +
                                                list->GetPatches().kinds[kDisplayListPatchMatrix].size());
    list->Release();
    MIREL_DELETE(device, kMemGfxDevice);
    InstallThreadedShaderHooks(false);
}
BENCHMARK(DisplayListReplay)->Unit(benchmark::kMicrosecond);
} // namespace
