// A forward frame of 1,000 lit cubes of one material (a main directional light, the base pass of a
// lit shader) through RenderForwardLoop, against the same draws with the same world matrices
// issued as DrawBuffers from a prepared list after the same pass applied once, on the OpenGL ES
// device of a headless OpenGL ES 3 context, the scissor 1 x 1 so that the rasteriser does almost
// nothing. The shader turns batching off, so the loop draws every cube on its own as the list
// does. Both sides are timed on the calling thread's CPU clock. "ratio" = forward loop /
// prepared draws; the counters give each frame's draw calls (they must be equal).
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkDevice.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/RenderLoop/ForwardShadingRenderLoop.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Drawing/DrawPreparedSubMesh.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tests/Runtime/GfxDevice/GLES/MeshBatchCube.h"
#include "Tests/Runtime/Shaders/Parser/BinaryRecordWriter.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Builds one lit shader, material and cube mesh, then describes the same cubes twice: as render
// object entries that point at visible nodes, and as one draw record reused with each node's
// matrix. Two lambdas draw a frame from these, sharing beginFrame and endFrame, so the fixed cost
// of a frame is the same on both sides. Each runs once untimed to count its draws, and the timing
// starts only if the record was prepared and both frames drew something. Entries hold raw pointers
// to nodes, material and shader, which must outlive the last frame.
constexpr int kCubes = 1000;
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 64;
constexpr int32_t kRenderTextureARGB32 = 0;
constexpr int32_t kGLSLType = 5;

// One text holds both stages, split by the VERTEX and FRAGMENT guards, which is why the vp and fp
// programs in MakeLitShader can both use GpuProgramIndex 0.
constexpr const char kLitProgram[] =
    "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\nin vec3 _glesNormal;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 _Object2World;\nout highp vec3 n;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; n = mat3(_Object2World) * _glesNormal; }\n"
    "#endif\n#ifdef FRAGMENT\n#version 300 es\nprecision highp float;\nuniform highp vec4 _WorldSpaceLightPos0;\n"
    "uniform highp vec4 _LightColor0;\nuniform highp vec4 mirel_SHAr;\nin highp vec3 n;\nout vec4 o;\n"
    "void main() { float d = max(0.0, dot(normalize(n), _WorldSpaceLightPos0.xyz));\n"
    "  o = vec4(vec3(0.7) * (vec3(mirel_SHAr.w) + _LightColor0.rgb * d), 1.0); }\n#endif\n";

// Puts the program record into the shader's blob before parsing the text, whose GpuProgramIndex 0
// refers to that record. Returns null if the text does not build, after destroying the shader
// object; otherwise the caller has to destroy the result.
Shader* MakeLitShader(GfxDevice& device)
{
    BinaryRecordWriting::Bytes record;
    record.Header(kGLSLType).Word(0).Text(kLitProgram).Word(0);
    record.Word(2).Word(0).Word(0).Word(1).Word(2);
    record.Word(1).Text("$Globals").Word(0).Word(0).Word(0);
    auto* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
    shader->GetSubProgramBlob() = BinaryRecordWriting::Blob({record.data});
    shader->SetIsPersistent(true);
    const std::string text = "Shader \"Bench/Lit\" { SubShader { Tags { \"DisableBatching\" = \"True\" } "
                             "Pass { Tags { \"LightMode\" = \"FORWARDBASE\" } "
                             "Program \"vp\" { SubProgram \"gles3\" { GpuProgramIndex 0 } } "
                             "Program \"fp\" { SubProgram \"gles3\" { GpuProgramIndex 0 } } } } }";
    std::vector<int32_t> dependencies;
    ShaderErrors errors;
    Corvan::ParserShader* parsed = nullptr;
    Corvan::RuntimeShader* tree = ParseAndBuildShader(text.data(), text.size(), dependencies, false, parsed, errors,
                                                      device.GetRenderer(), shader);
    // The parse tree is needed only to build the runtime tree, so it is released before the error
    // check, on success and failure alike.
    Corvan::DestroyParserShader(parsed);
    if (tree == nullptr || errors.HasErrors())
    {
        DestroySingleObject(shader);
        return nullptr;
    }
    shader->SetRuntimeShader(tree);
    shader->SelectActiveSubShader();
    return shader;
}

// Sets up the scene on the given device, measures both kinds of frame and tears the scene down
// again. The engine classes are started first because the shader and renderers are produced as
// engine objects.
void RunFrames(benchmark::State& state, GfxDeviceGLES& device)
{
    StartEngineClasses();
    InitializeCorvanGlobals();
    const GLEntryPointsGLES& gl = device.GetCallLayer().gl;
    RenderSurfaceBase* color = device.CreateRenderColorSurface(device.CreateTextureID(), kWidth, kHeight, 1, 1,
                                                               kTexDim2D, kRenderTextureARGB32, 0);
    RenderSurfaceBase* depth = device.CreateRenderDepthSurface(0, kWidth, kHeight, 1, kTexDim2D, 2, 0);

    Shader* shader = MakeLitShader(device);
    if (shader == nullptr)
    {
        state.SkipWithError("the lit shader did not build");
        return;
    }
    Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, 0);
    Mesh* cube = MakeBatchTestCube(0.02f);

    // The cubes in a 40 x 25 grid in front of the identity view, each its own renderer.
    std::vector<MeshRenderer*> renderers(kCubes);
    dynamic_array<VisibleNode> nodes(kMemTempAlloc);
    // Sized once, before any entry takes a node's address: growing the array later could move the
    // nodes and leave the entries' visibleNode pointers dangling. The new elements hold no valid
    // values until the loop assigns VisibleNode{} to each.
    nodes.resize_uninitialized(kCubes);
    RenderObjectList list(kMemTempAlloc);
    for (int i = 0; i < kCubes; ++i)
    {
        MeshRenderer* renderer = ProduceMeshRenderer(*cube);
        renderers[size_t(i)] = renderer;
        renderer->SetMaterialCount(1);
        renderer->SetMaterialAt(PPtr<Mirel::Material>(material->GetInstanceID()), 0);
        VisibleNode& node = nodes[size_t(i)];
        node = VisibleNode{};
        // The column is i % 40 and the row i / 40. Cube 41 is in column 1, row 1, at (-0.925,
        // -0.895); the last, 999, is in column 39, row 24, at (0.975, 0.945). With identity view
        // and projection these are clip coordinates, so every centre lies within -1..1.
        node.transformInfo.worldMatrix.SetTranslate(
            Vector3f(-0.975f + 0.05f * float(i % 40), -0.975f + 0.08f * float(i / 40), 0.5f));
        node.transformInfo.worldAABB =
            AABB(node.transformInfo.worldMatrix.GetPosition(), Vector3f(0.02f, 0.02f, 0.02f));
        node.transformInfo.transformType = 0;
        node.renderer = renderer;
        RenderObjectEntry entry{};
        entry.material = material;
        entry.renderQueue = 2000;
        entry.subshaderIndex = kRenderObjectSubshaderMask;
        entry.lightmapIndex = 0xFFFF;
        entry.dynamicLightmapIndex = 0xFFFF;
        entry.visibleNode = &node;
        entry.shader = shader;
        list.push_back(entry);
    }

    // One directional light, the main light of every cube.
    auto* lightData = MIREL_NEW(SharedLightData, kMemTempAlloc, kMemTempAlloc);
    lightData->m_Type = kLightDirectional;
    lightData->ComputeDerivedValues(false);
    CullResults results;
    results.parameters.renderPath = 1;
    ActiveLight& light = results.activeLights.lights.push_back();
    light = ActiveLight{};
    light.sharedData = lightData;
    // The active light gets a reference of its own, apart from the one this function gives back
    // with Release() after activeLights.Clear().
    lightData->AddRef();
    light.type = kLightDirectional;
    light.cullingMask = ~0u;
    results.activeLights.hasMainLight = true;

    CameraRenderLoop loop;
    loop.camera = nullptr;
    loop.cullResults = &results;
    loop.shadowCullData = nullptr;
    loop.shadowMapCache = nullptr;
    loop.viewMatrix.SetIdentity();
    loop.skipQueueCallbacks = true;
    loop.queueRange[0] = 0;
    loop.queueRange[1] = CameraRenderLoop::kLastOpaqueQueue + 1;

    // The reference's prepared list: each cube's world matrix and the mesh's draw record.
    MeshDrawRecord record;
    Corvan::Pass* pass = shader->GetRuntimeShader()->GetSubShader(0).GetPass(0);
    ShaderPassContext& context = GetGlobalShaderPassContext();
    // The pass is applied once ahead of the frames because PrepareDrawBuffers needs the channel
    // mask from its bindings. If there are none, the && stops before reading them and prepared
    // stays false. One record is enough for all cubes, as they share a mesh and differ only in
    // their matrix.
    const ShaderChannelBindings* bindings = material->SetPassWithShader(pass, context, shader, 0);
    const bool prepared = bindings != nullptr && cube->PrepareDrawBuffers(record, bindings->channelMask, nullptr, 0);

    // Captured by reference, so both kinds of frame draw their numbers from one rising sequence
    // and none is used twice.
    uint32_t frame = 1;
    auto beginFrame = [&] {
        device.BeginFrame();
        device.SetRenderTarget(color, depth);
        device.SetViewport({0, 0, kWidth, kHeight});
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
        device.SetScissorRect({0, 0, 1, 1});
    };
    auto endFrame = [&] {
        device.DisableScissor();
        device.EndFrame();
        // glFinish returns only when the frame's commands are complete, so no work runs on into
        // the other side's frame, and the dynamic buffers advance after that.
        gl.Finish();
        device.AdvanceDynamicVBOFrame(frame++);
    };
    auto forwardFrame = [&] {
        beginFrame();
        RenderForwardLoop(loop, list, true, false, results.activeLights, false, 0);
        endFrame();
    };
    auto preparedFrame = [&] {
        beginFrame();
        // Applied once per frame, outside the loop, so that each draw changes only the world
        // matrix. Null bindings skip the draws, which the check for zero preparedDraws catches in
        // the untimed frame.
        const ShaderChannelBindings* applied = material->SetPassWithShader(pass, context, shader, 0);
        if (applied != nullptr)
            for (const VisibleNode& node : nodes)
            {
                device.SetWorldMatrixAndType(node.transformInfo.worldMatrix, 0);
                DrawPreparedSubMesh(record, *cube, *applied, 0);
            }
        endFrame();
    };

    // The statistics are reset before each untimed frame, so each count covers that frame alone.
    device.ResetFrameStats();
    forwardFrame();
    const int32_t forwardDraws = device.GetFrameStats().drawCalls;
    device.ResetFrameStats();
    preparedFrame();
    const int32_t preparedDraws = device.GetFrameStats().drawCalls;
    state.counters["forward_draws"] = double(forwardDraws);
    state.counters["prepared_draws"] = double(preparedDraws);
    // Only empty frames are rejected here; a difference between the two counts shows in the
    // counters.
    if (!prepared || forwardDraws == 0 || preparedDraws == 0)
        state.SkipWithError("the frames drew nothing");
    else
        CompareWithReference(state,
                             {.ours = "forward_frame",
                              .reference = "prepared_draws",
                              .unitsPerRound = 1,
                              .unit = BenchmarkUnit::kMicroseconds,
                              .roundsPerIteration = 5,
                              .threadCpuTime = true},
                             forwardFrame, preparedFrame);

    // Users go before what they use: the renderers before their mesh and material, and the
    // material before its shader.
    results.activeLights.Clear();
    lightData->Release();
    for (MeshRenderer* renderer : renderers)
        DestroySingleObject(renderer);
    DestroySingleObject(cube);
    DestroySingleObject(material);
    DestroySingleObject(shader);
    {
        // The block ends the log capture right after the two surfaces are destroyed.
        LogCapture quiet;
        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
    }
}

void ForwardLitCubesFrame(benchmark::State& state)
{
    RunOnHeadlessGLESDevice(state, [&](GfxDeviceGLES& device) { RunFrames(state, device); });
}
} // namespace

// With 20 iterations of 5 rounds, each side is timed over 100 rounds.
BENCHMARK(ForwardLitCubesFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
