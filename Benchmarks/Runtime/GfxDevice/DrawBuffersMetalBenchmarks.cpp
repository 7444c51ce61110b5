// 1,000 DrawBuffers with unchanged state on the Metal device over the recording fake (recording
// off), against the same encoder calls issued to the fake directly: the pipeline, the constant
// block carried forward and bound for both stages, the vertex buffer and the draw. CPU per draw.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/Metal/FakeMetal.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Tests/Runtime/GfxDevice/Metal/HeadlessMetalShell.h"

#include <cstdio>
#include <cstring>

namespace
{
using namespace MirelMetal;

// Measures the CPU cost of repeated DrawBuffers calls on the Metal device against encoder calls
// issued directly to the fake. Each iteration opens a frame, makes one untimed draw to settle the
// state, times the device's loop and ends the device's frame. The direct loop then runs in a
// second pass on the same command buffer, using the device's own constant ring and vertex storage,
// before the buffer is committed.
constexpr int kDraws = 1000;

const char* const kVertexSource = R"(#pragma function xlatMtlMain vertex
layout(location = 0) in vec2 in_pos;
void main() { gl_Position = vec4(in_pos, 0.0, 1.0); }
)";
const char* const kFragmentSource = R"(#pragma function xlatMtlMain fragment
layout(set = 0, binding = 1, std140) uniform FragmentUniforms { vec4 tint; };
layout(location = 0) out vec4 frag_data;
void main() { frag_data = tint; }
)";

void DrawBuffersWithUnchangedState(benchmark::State& state)
{
    HeadlessMetalShell shell;
    std::string error;
    if (!shell.Open(MIREL_METAL_FAKE_BUNDLE, 64, 64, &error) || shell.CreateDevice() == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    // The fake exports its control object through a function looked up by name, so the symbol is
    // cast to that function type and called at once.
    auto* control = reinterpret_cast<FakeMetalControl* (*)()>(shell.metal.Symbol("MirelMetalFakeControl"))();
    control->SetRecording(false);
    GfxDeviceMetal& device = *shell.gfx;
    GpuProgramOutput output;
    GpuProgram* vertex = device.CreateGpuProgram(kGpuProgramMetalFirst, kVertexSource, output);
    GpuProgram* fragment = device.CreateGpuProgram(kGpuProgramMetalLast, kFragmentSource, output);
    GpuProgramParameters none;
    GpuProgramParameters tinted;
    // The inner call adds the 16-byte block, room for one vec4, and its result tells the value
    // which block it belongs to.
    tinted.AddValueParam(0, 0, 4, "tint", tinted.AddConstantBuffer("FragmentUniforms", 16), nullptr);
    const uint8_t empty[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    GfxBuffer* vertices = device.CreateVertexBuffer();
    const float positions[6] = {-1, -1, 0, 1, 1, -1};
    device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
    VertexChannelsLayout layout{};
    layout.channels[0] = {0, 0, 0, 2};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // The stride of 8 bytes is two floats per vertex, so the six floats in positions make the
    // three vertices of the range.
    const VertexStreamSource stream{vertices, 8};
    DrawBuffersRange range;
    range.vertexCount = 3;

    BenchmarkComparison comparison(state, {.ours = "device", .reference = "encoder", .unitsPerRound = kDraws});
    uint64_t probes = 0, draws = 0;
    for (auto _ : state)
    {
        // Autoreleased objects such as the pass descriptors below are let go at the end of each
        // iteration instead of piling up over the run.
        AutoreleasePool pool(*shell.metal.bundle);
        MetalBeginFrameFromShell(&shell.color, &shell.depth);
        device.BeginFrame();
        GpuProgram* programs[kShaderTypeCount] = {vertex, fragment};
        const GpuProgramParameters* parameters[kShaderTypeCount] = {&none, &tinted};
        const uint8_t* streams[kShaderTypeCount] = {empty, empty};
        device.SetShadersThreadable(programs, parameters, streams);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
        // What the device issued for its first draw, for the direct side to issue again.
        MTLCommandBuffer* commandBuffer = MetalCurrentCommandBuffer();
        // Read after the untimed draw, so the difference taken below covers just the kDraws timed
        // calls.
        const uint64_t probesBefore = device.PipelineProbes();
        comparison.TimeOurs([&] {
            for (int i = 0; i < kDraws; ++i)
                device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1);
        });
        probes += device.PipelineProbes() - probesBefore;
        draws += kDraws;
        // The device's frame ends before the direct side opens its encoder, because a Metal
        // command buffer allows one open encoder at a time.
        device.PresentFrame();
        device.EndFrame();

        // The direct side in a pass of its own on the same command buffer.
        auto* pass = Autorelease(NewInstance<MTLRenderPassDescriptor>(*shell.metal.bundle, "MTLRenderPassDescriptor"));
        auto* attachment = Autorelease(NewInstance<MTLRenderPassColorAttachmentDescriptor>(
            *shell.metal.bundle, "MTLRenderPassColorAttachmentDescriptor"));
        attachment->setTexture(shell.color.texture);
        pass->colorAttachments().setObject(attachment, 0);
        MTLRenderCommandEncoder* encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass);
        MTLBuffer* ring = device.ConstantRing().buffers[device.ConstantRing().slot];
        auto* contents = static_cast<uint8_t*>(ring->contents());
        MTLBuffer* storage = static_cast<BufferMetal*>(vertices)->Current();
        MTLRenderPipelineState* pipeline = nullptr;
        comparison.TimeReference([&] {
            size_t offset = 0;
            for (int i = 0; i < kDraws; ++i)
            {
                // An encoder keeps its pipeline and vertex buffer between draws, so both are set
                // for the first draw alone. The fragment buffer is bound for each draw because its
                // offset moves.
                if (i == 0)
                    encoder->setRenderPipelineState(pipeline);
                encoder->setFragmentBuffer(ring, offset, 0);
                // Carries the constants forward: draw 0 binds offset 0 and copies bytes 0 to 255
                // to 256 to 511, which draw 1 then binds. After 1,000 draws the last copy ends at
                // byte 256,256, so the ring's buffer must be at least that large.
                std::memcpy(contents + offset + 256, contents + offset, 256);
                offset += 256;
                if (i == 0)
                    encoder->setVertexBuffer(storage, 0, 1);
                encoder->drawPrimitives(MTLPrimitiveTypeTriangle, 0, 3);
            }
            benchmark::DoNotOptimize(contents);
        });
        // Encoding has to end before the command buffer is committed.
        encoder->endEncoding();
        if (MTLCommandBuffer* done = MetalEndFrameFromShell())
        {
            done->commit();
            // Waiting here keeps one iteration's command buffer from still running when the next
            // iteration begins.
            done->waitUntilCompleted();
        }
    }
    comparison.Report();
    // The test on draws avoids dividing by zero when no iteration has run.
    state.counters["pipeline_probes_per_draw"] = draws ? double(probes) / double(draws) : 0;
    device.DeleteBuffer(vertices);
    device.DestroyGpuProgram(vertex);
    device.DestroyGpuProgram(fragment);
}
} // namespace

BENCHMARK(DrawBuffersWithUnchangedState)->Unit(benchmark::kMicrosecond);
