// A material's steady pass set-up on the OpenGL ES device: Material::SetPassWithShader with the
// sheet built and the keys clean, against Corvan::Pass::Apply of the same pass with the same
// sheet and key, in the same run. The material's own work per call is the checks of its flags,
// the keyword merge into the context and the set-pass count. Headless OpenGL ES 3 context.
// Before timing, the heap allocations of 1000 calls after the first are counted on both sides.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkDevice.h"
#include "Runtime/BaseClasses/ClassList.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
constexpr int kCalls = 1000;
constexpr int32_t kRenderTextureARGB32 = 0;

constexpr const char* kProgram = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                                 "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                 "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\n"
                                 "uniform vec4 _Color;\nout vec4 o;\nvoid main() { o = _Color; }\n#endif\n";

// The classes the run makes: shaders and materials and their bases.
const ImplementedClass kClasses[] = {
    Abstract<Object>(),       Concrete<EditorExtension>(), Abstract<NamedObject>(),
    Concrete<TextAsset>(),    ConcreteWithMode<Shader>(),  Concrete<Mirel::Material>(),
};

void RunPasses(benchmark::State& state, GfxDeviceGLES& device)
{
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
        program->Release();
    }
    auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
    subShader->AddPass(pass);
    auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    tree->AddSubShader(subShader);
    auto* defaults = MIREL_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    defaults->SetVector(GetPropertyID("_Color"), value, true);
    tree->SetDefaultProperties(defaults);
    defaults->Release();
    tree->SelectActiveSubShader();
    Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    shader->SetRuntimeShader(tree);

    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    material->EnableKeyword("_EMISSION");
    ShaderPassContext context;
    // The first set-up builds the keys and the device programs; both sides reuse them.
    material->SetPassWithShader(pass, context, shader, 0);
    const SharedMaterialData* shared = material->PeekSharedMaterialData();
    const ShaderPropertySheet* sheet = &shared->properties;
    const int32_t key = int32_t(shared->stateKey);
    // The reference gets the keywords the material would add.
    ShaderPassContext referenceContext;
    referenceContext.keywords = shared->keywords;
    if (!Shader::GetNeedsErrorShaderQueue().empty())
        state.SkipWithError("the pass's program did not build");

    uint64_t before = GetThreadAllocationCount();
    for (int i = 0; i < kCalls; ++i)
        material->SetPassWithShader(pass, context, shader, 0);
    state.counters["heap_allocations_per_set_pass"] = double(GetThreadAllocationCount() - before) / kCalls;
    before = GetThreadAllocationCount();
    for (int i = 0; i < kCalls; ++i)
        pass->Apply(key, sheet, referenceContext, shader);
    state.counters["heap_allocations_per_apply"] = double(GetThreadAllocationCount() - before) / kCalls;

    CompareWithReference(
        state, {.ours = "set_pass", .reference = "pass_apply", .unitsPerRound = kCalls, .roundsPerIteration = 4},
        [&] {
            for (int i = 0; i < kCalls; ++i)
                material->SetPassWithShader(pass, context, shader, 0);
        },
        [&] {
            for (int i = 0; i < kCalls; ++i)
                pass->Apply(key, sheet, referenceContext, shader);
        });

    DestroySingleObject(material);
    DestroySingleObject(shader);
    Shader::ClearRepairQueues();
    LogCapture quiet;
    device.DestroyRenderSurface(color);
}

void MaterialSetPass(benchmark::State& state)
{
    static const bool registered = [] {
        RegisterClassList(kClasses, std::size(kClasses));
        InitializeClassRegistry();
        return true;
    }();
    (void)registered;
    RunOnHeadlessGLESDevice(state, [&](GfxDeviceGLES& device) { RunPasses(state, device); });
}
} // namespace

BENCHMARK(MaterialSetPass)->Unit(benchmark::kMillisecond)->Iterations(200);
