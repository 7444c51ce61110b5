// Pass application on the OpenGL ES device: Corvan::Pass::Apply of a pass whose state is all
// literal (so no key is hashed) against the same device calls made by hand with the sub-programs
// already chosen: the parameter blocks filled into a buffer, SetShadersThreadable, the blend,
// depth, raster and stencil setters. Headless OpenGL ES 3 context. Before timing, the heap
// allocations of 1000 applications after the first are counted.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkDevice.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/DeviceClear.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// The same count serves as the allocation loop's length and as the units of a timed round, so both
// results are per single application.
constexpr int kApplies = 1000;
constexpr int32_t kRenderTextureARGB32 = 0;

// Both stages are given this whole text, and the VERTEX and FRAGMENT guards separate their parts.
// The one uniform, _Color, gives the parameter fill a value to fetch from the material.
constexpr const char* kProgram = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                                 "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                 "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                                 "uniform vec4 _Color;\nout vec4 o;\nvoid main() { o = _Color; }\n#endif\n";

void RunApplies(benchmark::State& state, GfxDeviceGLES& device)
{
    // Neither timed side draws anything, so the target can be tiny. It is there to give the device
    // a bound surface and viewport.
    RenderSurfaceBase* color =
        device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 1, 1, kTexDim2D, kRenderTextureARGB32, 0);
    device.SetRenderTarget(color, nullptr);
    device.SetViewport({0, 0, 16, 16});

    std::vector<int32_t> propertyIds;
    const std::vector<uint8_t> code(kProgram, kProgram + std::strlen(kProgram));
    auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
    for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
    {
        auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
        program->AddSubProgram(MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst + 3, code, &propertyIds));
        pass->state.AddStageProgram(stage, program);
        // The pass keeps the program alive from here on: it is read back through GetProgram below,
        // after this function has given up its own reference.
        program->Release();
    }
    ShaderPassContext context;
    // This has to run before GetStateObjects()[0] is read below, since the hand-made side takes
    // its blend, depth, raster and stencil states from there.
    pass->state.PrepareStateObjects(0, nullptr, &context.properties);
    ShaderPropertySheet material(kMemShader);
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    material.SetVector(GetPropertyID("_Color"), value, false);
    ShaderTesting::ShaderObject shaderObject;
    Shader& shader = *shaderObject;

    // The first application makes the device programs; the hand-made side reuses them.
    pass->Apply(0, &material, context, &shader);
    // Stages for which the pass has no program stay null here. The two that were added hold one
    // variant each, so element 0 is the one Apply has to settle on as well.
    Corvan::SubProgram* chosen[kGpuProgramStageCount] = {};
    for (int32_t stage = 0; stage < kGpuProgramStageCount; ++stage)
    {
        Corvan::Program* program = pass->state.GetProgram(stage);
        chosen[stage] = program != nullptr ? program->GetVariants()[0] : nullptr;
    }
    const Corvan::PassStateObjects& objects = pass->state.GetStateObjects()[0];
    // SkipWithError marks the run as failed but does not return, so control still goes on down to
    // the cleanup at the end.
    if (chosen[Corvan::kShaderStageFragment]->GetGpuProgram() == nullptr ||
        !chosen[Corvan::kShaderStageFragment]->GetGpuProgram()->IsSupported() ||
        !Shader::GetNeedsErrorShaderQueue().empty())
        state.SkipWithError("the pass's program did not build");

    // Read after the first Apply, so that building the device programs does not count towards the
    // steady cost.
    const uint64_t before = GetThreadAllocationCount();
    for (int i = 0; i < kApplies; ++i)
        pass->Apply(0, &material, context, &shader);
    // The conversion to double comes before the division, so rare allocations still show: 3 in
    // 1000 applications give 0.003, not 0.
    state.counters["heap_allocations_per_apply"] = double(GetThreadAllocationCount() - before) / kApplies;

    GpuProgramParamsStream buffer;
    CompareWithReference(
        state, {.ours = "pass_apply", .reference = "by_hand", .unitsPerRound = kApplies, .roundsPerIteration = 4},
        [&] {
            for (int i = 0; i < kApplies; ++i)
                pass->Apply(0, &material, context, &shader);
        },
        [&] {
            for (int i = 0; i < kApplies; ++i)
            {
                GpuProgram* programs[kGpuProgramStageCount];
                const GpuProgramParameters* parameters[kGpuProgramStageCount];
                const uint8_t* blocks[kGpuProgramStageCount];
                // One stream serves every hand-made application, so it is emptied first; otherwise
                // the blocks of earlier applications would pile up in it.
                buffer.Clear();
                FillGpuProgramParameterBlocks(buffer, programs, parameters, blocks, chosen, &material,
                                              &context.properties);
                // The arrays are indexed by stage from 0, but the device is handed them from entry
                // 1 on, so entry 0 of each is left out.
                device.SetShadersThreadable(programs + 1, parameters + 1, blocks + 1);
                device.SetBlendState(objects.blend);
                device.SetDepthState(objects.depth);
                device.SetRasterState(objects.raster);
                device.SetStencilState(objects.stencil, 0);
            }
        });

    pass->Release();
    Shader::ClearRepairQueues();
    // Locals are destroyed in reverse order, so this capture covers the surface's destruction and
    // ends before the shader object and the material go.
    LogCapture quiet;
    device.DestroyRenderSurface(color);
}

void PassApply(benchmark::State& state)
{
    RunOnHeadlessGLESDevice(state, [&](GfxDeviceGLES& device) { RunApplies(state, device); });
}
} // namespace

// The count is fixed: 200 iterations of 4 rounds of 1000 applications make 800,000 applications a
// side.
BENCHMARK(PassApply)->Unit(benchmark::kMillisecond)->Iterations(200);
