// Shader variant warm-up on the OpenGL ES device: the first draw of each of 20 variants of a pass
// after ShaderVariantCollection::WarmUp drew them off screen, against the first draw of 20 variants
// that were never warmed, which pays for building the device programs (the driver's compile and
// link) in the draw. Each iteration makes both shaders afresh from program texts of its own, so
// that no program is found in a cache of the driver's; the warm-up itself is not timed. Headless
// OpenGL ES 3 context. "ratio" = warmed / never warmed.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkDevice.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kVariants = 20;
constexpr int32_t kRenderTextureARGB32 = 0;

// Variant v of the shader made in round r: the constants make every text unique, and the loop
// gives the compiler some work, as real fragment programs do.
std::string VariantProgram(int round, int variant, bool never)
{
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                  "void main() { gl_Position = _glesVertex * %d.0; }\n#endif\n"
                  "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 o;\n"
                  "void main() { vec4 c = vec4(%d.0, %d.0, %d.0, 1.0);\n"
                  "  for (int k = 0; k < 16; ++k) c = sin(c * 1.5 + float(k)) + cos(c.yzwx * 0.5);\n"
                  "  o = c; }\n#endif\n",
                  variant + 1, round, variant, never ? 1 : 2);
    return text;
}

ShaderKeywordSet VariantKeywords(int variant)
{
    ShaderKeywordSet keywords;
    keywords.Enable(GetOrCreateShaderKeyword(("WARM_UP_VARIANT_" + std::to_string(variant)).c_str()));
    return keywords;
}

// One sub-shader, one pass of light mode 0 whose programs hold the 20 variants.
Corvan::RuntimeShader* MakeVariantTree(int round, bool never, std::vector<int32_t>& propertyIds)
{
    auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
    for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
    {
        auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
        for (int v = 0; v < kVariants; ++v)
        {
            const std::string text = VariantProgram(round, v, never);
            const std::vector<uint8_t> code(text.begin(), text.end());
            auto* subProgram = MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst + 3, code, &propertyIds);
            subProgram->SetKeywords(VariantKeywords(v));
            program->AddSubProgram(subProgram);
        }
        pass->state.AddStageProgram(stage, program);
        program->Release();
    }
    pass->state.PrepareStateObjects(0, nullptr, nullptr);
    auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
    subShader->AddPass(pass);
    auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    tree->AddSubShader(subShader);
    auto* defaults = MIREL_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    tree->SetDefaultProperties(defaults);
    defaults->Release();
    tree->SelectActiveSubShader();
    return tree;
}

// The first draw of every variant: the pass set up with the variant's keywords and a zeroed
// triangle drawn, then everything the device was given finished.
void DrawEveryVariant(GfxDeviceGLES& device, Shader& shader)
{
    Corvan::Pass* pass = shader.GetRuntimeShader()->GetSubShader(0).GetPass(0);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    DynamicVBO* vbo = device.GetDynamicVBO();
    VertexChannelsLayout layout{};
    layout.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    for (int v = 0; v < kVariants; ++v)
    {
        context.keywords = VariantKeywords(v);
        const ShaderChannelBindings* channels = pass->Apply(0, nullptr, context, &shader);
        DynamicVBOChunkHandle triangle;
        if (channels == nullptr || !vbo->GetChunk(12, 3, 0, kPrimitiveTriangleStrip, triangle))
            continue;
        std::memset(triangle.vertices, 0, 36);
        vbo->ReleaseChunk(triangle, 3, 0);
        vbo->DrawChunk(triangle, *channels, 1u << kShaderChannelVertex, declaration, nullptr, 0);
    }
    context.keywords.Reset();
    device.FinishRendering();
}

// Whether every variant of both stages has its device program.
bool AllProgramsBuilt(Shader& shader)
{
    Corvan::Pass* pass = shader.GetRuntimeShader()->GetSubShader(0).GetPass(0);
    for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
    {
        for (Corvan::SubProgram* variant : pass->state.GetProgram(stage)->GetVariants())
        {
            if (variant->GetGpuProgram() == nullptr || !variant->GetGpuProgram()->IsSupported())
                return false;
        }
    }
    return true;
}

void RunFirstDraws(benchmark::State& state, GfxDeviceGLES& device)
{
    RenderSurfaceBase* color =
        device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 1, 1, kTexDim2D, kRenderTextureARGB32, 0);
    device.SetRenderTarget(color, nullptr);
    device.SetViewport({0, 0, 16, 16});
    std::vector<int32_t> propertyIds;

    BenchmarkComparison comparison(state, {.ours = "warmed",
                                           .reference = "never_warmed",
                                           .unitsPerRound = kVariants,
                                           .unit = BenchmarkUnit::kMicroseconds});
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        ShaderTesting::ShaderObject warmed;
        ShaderTesting::ShaderObject never;
        warmed->SetRuntimeShader(MakeVariantTree(round, false, propertyIds));
        never->SetRuntimeShader(MakeVariantTree(round, true, propertyIds));
        auto* collection = MIREL_NEW(ShaderVariantCollection, kMemBaseObject, kMemBaseObject);
        for (int v = 0; v < kVariants; ++v)
            collection->AddVariant(*warmed, core::string(("WARM_UP_VARIANT_" + std::to_string(v)).c_str()), 0);
        collection->WarmUp();
        device.FinishRendering();
        if (!AllProgramsBuilt(*warmed))
        {
            state.SkipWithError("the warm-up did not build every variant's programs");
            MIREL_DELETE(collection, kMemBaseObject);
            break;
        }

        device.BeginFrame();
        comparison.TimeOurs([&] { DrawEveryVariant(device, *warmed); });
        comparison.TimeReference([&] { DrawEveryVariant(device, *never); });
        device.EndFrame();
        MIREL_DELETE(collection, kMemBaseObject);
        if (!AllProgramsBuilt(*never))
        {
            state.SkipWithError("the first draws did not build every variant's programs");
            break;
        }
    }
    comparison.Report();
    Shader::ClearRepairQueues();
    LogCapture quiet;
    device.DestroyRenderSurface(color);
}

void ShaderWarmUpFirstDraws(benchmark::State& state)
{
    RunOnHeadlessGLESDevice(state, [&](GfxDeviceGLES& device) { RunFirstDraws(state, device); });
}
} // namespace

BENCHMARK(ShaderWarmUpFirstDraws)->Unit(benchmark::kMillisecond)->Iterations(5);
