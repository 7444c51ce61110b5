// Draw submission through the OpenGL ES device: DrawBuffers of a 36-index mesh with unchanged
// state against the same glDrawElements issued raw on the same context, both finishing each draw,
// into a 1 x 1 scissor of a render texture on a headless OpenGL ES 3 context. Before timing, one
// draw after the first is counted: it must be one GL draw call and no other GL call.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkDevice.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <cstring>

namespace
{
// Sets up a render target, a program and a cube mesh on the device, then times DrawBuffers against
// raw glDrawElements calls. The raw loop binds nothing itself and relies on the GL state that the
// device's draws leave behind, so the warm-up draw has to come first. If the counted draw makes
// more than its one GL call, the comparison is skipped, but the cleanup at the end still runs.
constexpr int kDraws = 1000;
constexpr int32_t kRenderTextureARGB32 = 0;

// Both stages share one string, each behind its own define. There are no uniforms, so the draws
// need no constant data.
constexpr const char* kProgram = "#ifdef VERTEX\n#version 300 es\nin vec4 _glesVertex;\n"
                                 "void main() { gl_Position = _glesVertex; }\n#endif\n"
                                 "#ifdef FRAGMENT\n#version 300 es\nprecision mediump float;\nout vec4 o;\n"
                                 "void main() { o = vec4(1.0, 0.5, 0.0, 1.0); }\n#endif\n";

// A cube's corners inside the clip volume and its twelve triangles.
constexpr float kCorners[] = {-0.5f, -0.5f, 0.1f, 0.5f, -0.5f, 0.1f, 0.5f, 0.5f, 0.1f, -0.5f, 0.5f, 0.1f,
                              -0.5f, -0.5f, 0.9f, 0.5f, -0.5f, 0.9f, 0.5f, 0.5f, 0.9f, -0.5f, 0.5f, 0.9f};
// Twelve triangles of three indices, with values from 0 to 7 for the eight corners. The 16-bit
// type has to agree with GL_UNSIGNED_SHORT in the raw draw.
constexpr uint16_t kCubeIndices[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                       3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};

void RunDraws(benchmark::State& state, GfxDeviceGLES& device)
{
    const GLEntryPointsGLES& gl = device.GetCallLayer().gl;
    RenderSurfaceBase* color = device.CreateRenderColorSurface(device.CreateTextureID(), 64, 64, 1, 1, kTexDim2D,
                                                               kRenderTextureARGB32, 0);
    RenderSurfaceBase* depth = device.CreateRenderDepthSurface(0, 64, 64, 1, kTexDim2D, 2, 0);
    device.SetRenderTarget(color, depth);
    device.SetViewport({0, 0, 64, 64});
    // Keeps fragment work out of the timing. The cube spans -0.5 to 0.5, which is pixels 16 to 48
    // of the 64, so the one open corner pixel lies outside it.
    device.SetScissorRect({0, 0, 1, 1});

    GpuProgramOutput output;
    auto* program =
        MIREL_NEW(GlslGpuProgramGLES, kMemGfxDevice, kProgram, std::strlen(kProgram), output, "Benchmark");
    // One program object carries both stages, so slot 0 stays null. The parameter array has to use
    // the same slot as the program.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, program};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, output.GetParameters()};
    const uint8_t* buffers[kShaderTypeCount] = {};
    device.SetShadersThreadable(programs, parameters, buffers);

    GfxBuffer* vertices = device.CreateVertexBuffer();
    device.UpdateBuffer(vertices, 0, 0, sizeof(kCorners), kCorners, 0);
    GfxBuffer* indices = device.CreateIndexBuffer();
    device.UpdateBuffer(indices, 0, 0, sizeof(kCubeIndices), kCubeIndices, 0);
    VertexChannelsLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // The stride of 12 bytes is three floats per corner, matching the 3 components in the layout.
    // The 96 bytes of kCorners therefore hold the 8 vertices given in the range.
    const VertexStreamSource stream = {vertices, 12};
    DrawBuffersRange range;
    range.indexCount = 36;
    range.vertexCount = 8;

    // The first draw binds what the later ones reuse.
    device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, 1);
    gl.Finish();
    bool lean = false;
    {
        // The counter lives only in this block, so it is gone before the timed loops start.
        GLCallCounter counter(device.GetCallLayer().gl);
        device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, 1);
        // Either entry point counts as the draw, since the device may use the base-vertex form.
        const uint64_t draws = GLCallCounter::Count(GLCallCounter::kSlotDrawElements) +
                               GLCallCounter::Count(GLCallCounter::kSlotDrawElementsBaseVertex);
        state.counters["gl_draws_per_draw"] = double(draws);
        state.counters["gl_calls_per_draw"] = double(GLCallCounter::Total());
        // Both tests are needed: a draw with one extra bind has draws == 1 but a total of 2, and a
        // single call that is not a draw has a total of 1.
        lean = draws == 1 && GLCallCounter::Total() == 1;
        if (!lean)
            state.SkipWithError("a draw with unchanged state issued other GL calls");
    }
    if (lean)
    {
        CompareWithReference(
            state,
            {.ours = "draw_buffers", .reference = "gl_draw_elements", .unitsPerRound = kDraws,
             .unit = BenchmarkUnit::kMicroseconds},
            [&] {
                for (int draw = 0; draw < kDraws; ++draw)
                {
                    device.DrawBuffers(indices, &stream, 1, &range, 1, declaration, 1);
                    gl.Finish();
                }
            },
            [&] {
                for (int draw = 0; draw < kDraws; ++draw)
                {
                    // The null pointer is a byte offset of 0 into the bound index buffer. That
                    // buffer, the program and the vertex setup are the ones left bound by the
                    // device.
                    gl.DrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
                    gl.Finish();
                }
            });
    }

    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
    MIREL_DELETE(program, kMemGfxDevice);
    {
        // Holds back log output while the surfaces are destroyed.
        LogCapture quiet;
        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
    }
}

void DrawSubmission(benchmark::State& state)
{
    RunOnHeadlessGLESDevice(state, [&](GfxDeviceGLES& device) { RunDraws(state, device); });
}
} // namespace

BENCHMARK(DrawSubmission)->Unit(benchmark::kMillisecond)->Iterations(10);
