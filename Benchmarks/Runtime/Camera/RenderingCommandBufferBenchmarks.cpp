// A command buffer of 1,000 SetGlobalFloat and 100 DrawMesh commands (no property blocks) against
// the same global sheet writes, world matrices, pass set-ups, empty sheets and sub-mesh draws made
// directly, on a recording device that keeps no record. The buffer's side also counts its
// allocations: none may be made beyond the one temporary sheet per DrawMesh.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/CommandBufferExecution.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Runtime/Camera/CommandBufferWriter.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <string>
#include <vector>

namespace
{
// Replays one prepared command buffer and then a hand-written loop of the same calls, timing the
// two in turn in every benchmark iteration. The setup installs a device whose programs do nothing,
// then builds a one-pass shader, a material and a quad that both sides draw. Both sides also write
// the same names and values into the same global pass context, so neither gets different state to
// work on. The buffer's allocations are counted around its own run only, and the average per run
// decides whether the benchmark ends in an error.
constexpr int32_t kFloats = 1000;
constexpr int32_t kMeshes = 100;

// Applying the program is a no-op, so a pass set-up measures the engine's own work on both sides.
class RunnableProgram : public GpuProgram
{
public:
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};

class ProgramDevice : public RecordingGfxDevice
{
public:
    // Ignores the stage and the source and makes a new program each time, which is why MakeShader
    // can pass a single placeholder byte as code.
    GpuProgram* CreateGpuProgram(int32_t, const char*, GpuProgramOutput&) override { return new RunnableProgram; }
};

// One sub-shader of one pass with a vertex and a fragment program.
Shader* MakeShader()
{
    auto* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
    auto* subShader = MIREL_NEW(Corvan::SubShader, kMemShader);
    auto* pass = MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal);
    std::vector<int32_t> ids;
    const std::vector<uint8_t> code = {'c'};
    for (int32_t stage : {Corvan::kShaderStageVertex, Corvan::kShaderStageFragment})
    {
        auto* program = MIREL_NEW(Corvan::Program, kMemShader, 1, stage);
        program->AddSubProgram(MIREL_NEW(Corvan::SubProgram, kMemShader, kGpuProgramGLSLFirst + 3, code, &ids));
        pass->state.AddStageProgram(stage, program);
        // Gives up this function's own reference, so it has to follow AddStageProgram.
        program->Release();
    }
    subShader->AddPass(pass);
    tree->AddSubShader(subShader);
    tree->SetDefaultProperties(MIREL_NEW(ShaderPropertySheet, kMemShader, kMemShader));
    tree->SelectActiveSubShader();
    Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    shader->SetRuntimeShader(tree);
    return shader;
}

void CommandBufferAgainstDirectCalls(benchmark::State& state)
{
    StartEngineClasses();
    ProgramDevice device;
    device.recording = false;
    SetGfxDevice(&device);
    Shader* shader = MakeShader();
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // A 2 by 2 quad in the z = 0 plane; the six indices below split it into two triangles that
    // share the diagonal from corner 0 to corner 2.
    const Vector3f corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->SetVertices(corners, 4);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetTrianglesFromScript(triangles, 6, 0);

    std::vector<int32_t> names;
    // Building the strings and looking up their ids happens here, outside the timed part.
    for (int32_t i = 0; i < kFloats; ++i)
        names.push_back(GetPropertyID(("_BenchFloat" + std::to_string(i)).c_str()));
    CommandBufferWriter writer;
    for (int32_t i = 0; i < kFloats; ++i)
    {
        writer.SetGlobalFloat(names[size_t(i)], float(i));
        // 1000 / 100 gives a stride of 10, so a draw follows floats 0, 10, up to 990: 100 draws.
        // kMeshes must divide kFloats evenly: 300 meshes would give a stride of 3 and 334 draws.
        if (i % (kFloats / kMeshes) == 0)
            writer.DrawMesh(mesh->GetInstanceID(), material->GetInstanceID(), 0, 0);
    }
    RenderingCommandBuffer* buffer = writer.Make("bench");
    ShaderPassContext& context = GetGlobalShaderPassContext();
    Matrix4x4f identity;
    identity.SetIdentity();
    // Both sides' first run adds the names to the sheet and makes the mesh's buffers.
    ExecuteCommandBuffer(*buffer, context);

    uint64_t allocations = 0;
    BenchmarkComparison comparison(state, {.ours = "command_buffer",
                                           .reference = "direct",
                                           .unitsPerRound = kFloats + kMeshes});
    for (auto _ : state)
    {
        // Sampled right around our side, so allocations made by the reference loop stay out of the
        // count.
        const uint64_t before = GetThreadAllocationCount();
        comparison.TimeOurs([&] { ExecuteCommandBuffer(*buffer, context); });
        allocations += GetThreadAllocationCount() - before;
        comparison.TimeReference([&] {
            // One sheet serves all 100 draws of the round.
            ShaderPropertySheet empty(kMemTempAlloc);
            for (int32_t i = 0; i < kFloats; ++i)
            {
                context.properties.SetFloat(names[size_t(i)], false, float(i));
                if (i % (kFloats / kMeshes) == 0)
                {
                    device.SetWorldMatrixAndType(identity, 1);
                    // A null result skips the draw, and the reference would then do less work than
                    // it is meant to.
                    if (const ShaderChannelBindings* bindings = material->SetPass(0, context, 0))
                    {
                        device.SetShaderProperties(empty);
                        DrawMeshSubset(*bindings, *mesh, 0, nullptr);
                    }
                }
            }
        });
    }
    comparison.Report();
    // This is a per-run figure only while TimeOurs calls its lambda once per iteration.
    const double perRun = double(allocations) / double(state.iterations());
    state.counters["allocations_per_run"] = perRun;
    // The average has no slack: with 100 allocations in every run, one extra in 10 runs gives
    // 100.1 and fails.
    if (perRun > double(kMeshes))
        state.SkipWithError("the buffer allocated beyond one temporary sheet per DrawMesh");

    buffer->Release();
    DestroySingleObject(mesh);
    // The material was created from the shader, so it goes first.
    DestroySingleObject(material);
    DestroySingleObject(shader);
    // The device is a local variable, so the global pointer is cleared before it goes out of
    // scope, and only after the objects above are destroyed.
    SetGfxDevice(nullptr);
}
BENCHMARK(CommandBufferAgainstDirectCalls)->Unit(benchmark::kMicrosecond);
} // namespace
