// A frame of 200 identical cubes (24 vertices, position, normal, colour and a texture coordinate)
// through DrawMeshBatch with dynamic batching allowed, against the same list with it disallowed
// (one draw per cube), on the OpenGL ES device of a headless OpenGL ES 3 context (llvmpipe where
// Mesa is the driver), back faces culled. A frame is the device's frame around the clear and the
// batch list, then the wait for the GPU; both sides are timed on the calling thread's CPU clock, so
// the rasteriser threads' work is left out but the driver's vertex processing on this thread is
// in, alike for both. Before timing, both frames are read back and must be the same pixels.
// "ratio" = batched / per-item. llvmpipe wakes one rasteriser thread per processor the process may
// use ("cpus") for every flush, so the affinity and LP_NUM_THREADS change the part both frames share.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkDevice.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Tests/Runtime/GfxDevice/GLES/MeshBatchCube.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <cstring>
#include <sched.h>
#include <vector>

namespace
{
constexpr int kCubes = 200;
constexpr int kColumns = 16;
constexpr int32_t kWidth = 256;
constexpr int32_t kHeight = 256;
constexpr int32_t kRenderTextureARGB32 = 0;
// Dyadic sizes and places: the CPU transform of a batch and the GPU's of a single draw give the
// same bits, so the pixels compare exactly.
constexpr float kHalfExtent = 3.0f / 64.0f;
constexpr float kCell = 1.0f / 8.0f;

void RunFrames(benchmark::State& state, GfxDeviceGLES& device)
{
    const GLEntryPointsGLES& gl = device.GetCallLayer().gl;
    RenderSurfaceBase* color = device.CreateRenderColorSurface(device.CreateTextureID(), kWidth, kHeight, 1, 1,
                                                               kTexDim2D, kRenderTextureARGB32, 0);
    RenderSurfaceBase* depth = device.CreateRenderDepthSurface(0, kWidth, kHeight, 1, kTexDim2D, 2, 0);
    device.SetRenderTarget(color, depth);
    device.SetViewport({0, 0, kWidth, kHeight});
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetProjectionMatrix(identity);

    GpuProgramOutput output;
    auto* program = MIREL_NEW(GlslGpuProgramGLES, kMemGfxDevice, kBatchTestCubeProgram,
                              std::strlen(kBatchTestCubeProgram), output, "Cubes");
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, output.GetParameters()};
    const uint8_t* buffers[kShaderTypeCount] = {};
    device.SetShadersThreadable(programs, parameters, buffers);
    const ShaderChannelBindings& bindings = program->GetChannels();

    RegisterMeshRendererClasses();
    Mesh* cube = MakeBatchTestCube(kHalfExtent);
    std::vector<MeshRenderer*> renderers(kCubes);
    std::vector<BatchInstance> items(kCubes);
    for (int i = 0; i < kCubes; ++i)
    {
        renderers[size_t(i)] = ProduceMeshRenderer(*cube);
        BatchInstance& item = items[size_t(i)];
        item.renderer = renderers[size_t(i)];
        item.worldMatrix.SetTranslate(Vector3f(-1.0f + kCell * (0.5f + float(i % kColumns)),
                                               -1.0f + kCell * (0.5f + float(i / kColumns)), 0.5f));
    }
    const BatchList batched = {items.data(), uint32_t(kCubes), true};
    const BatchList perItem = {items.data(), uint32_t(kCubes), false};

    uint32_t frame = 1;
    // A whole device frame: the buffer pool and the dynamic vertex buffer move on as in the player.
    auto drawFrame = [&](const BatchList& list) {
        device.BeginFrame();
        device.SetRenderTarget(color, depth);
        device.SetViewport({0, 0, kWidth, kHeight});
        device.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        DrawMeshBatch(list, bindings, false);
        device.EndFrame();
        gl.Finish();
        device.AdvanceDynamicVBOFrame(frame++);
    };
    auto read = [&] {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
        ImageReference image(kTexFormatRGBA32, kWidth, kHeight, kWidth * 4, pixels.data());
        device.ReadbackImage(image, 0, 0, kWidth, kHeight, 0, 0);
        return pixels;
    };

    device.ResetFrameStats();
    drawFrame(batched);
    const int32_t batchedDraws = device.GetFrameStats().drawCalls;
    const std::vector<uint8_t> batchedPixels = read();
    device.ResetFrameStats();
    drawFrame(perItem);
    const int32_t perItemDraws = device.GetFrameStats().drawCalls;
    const std::vector<uint8_t> perItemPixels = read();
    size_t lit = 0;
    for (size_t p = 0; p < batchedPixels.size(); p += 4)
        lit += batchedPixels[p + 1] != 0 ? 1 : 0;
    state.counters["batched_draws"] = double(batchedDraws);
    state.counters["per_item_draws"] = double(perItemDraws);
    state.counters["lit_pixels"] = double(lit);
    // llvmpipe runs one rasteriser thread per processor this process may use.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof(cpus), &cpus) == 0)
        state.counters["cpus"] = double(CPU_COUNT(&cpus));
    if (batchedPixels != perItemPixels || lit == 0)
        state.SkipWithError("the batched frame's pixels differ from the per-item frame's");
    else
        CompareWithReference(
            state,
            {.ours = "batched_frame", .reference = "per_item_frame", .unitsPerRound = 1,
             .unit = BenchmarkUnit::kMicroseconds, .roundsPerIteration = 5, .threadCpuTime = true},
            [&] { drawFrame(batched); }, [&] { drawFrame(perItem); });

    for (MeshRenderer* renderer : renderers)
        DestroySingleObject(renderer);
    DestroySingleObject(cube);
    MIREL_DELETE(program, kMemGfxDevice);
    {
        LogCapture quiet;
        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
    }
}

void DynamicBatchFrame(benchmark::State& state)
{
    RunOnHeadlessGLESDevice(state, [&](GfxDeviceGLES& device) { RunFrames(state, device); });
}
} // namespace

BENCHMARK(DynamicBatchFrame)->Unit(benchmark::kMillisecond)->Iterations(100);
