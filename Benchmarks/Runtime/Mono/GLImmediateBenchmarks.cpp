// 30,000 vertices between one begin and end: the scripts' GL calls through their resolved call
// sites against the same immediate-mode calls made on the device directly, in one run, on the
// recording device with recording paused; "ratio" = call sites / device.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/InternalCalls/Graphics/GLBindings.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr int kVertices = 30000;
constexpr int32_t kScriptTriangles = 4;
constexpr int32_t kDeviceTriangles = 0;

void GLVertex3ThroughCallSites(benchmark::State& state)
{
    RecordingGfxDevice device;
    device.recording = false;
    SetGfxDevice(&device);
    RegisterGLBindings();
    static InternalCallSlot<void(int32_t)> s_Begin("MirelEngine.GL::Begin(System.Int32)");
    static InternalCallSlot<void(float, float, float)> s_Vertex(
        "MirelEngine.GL::Vertex3(System.Single,System.Single,System.Single)");
    static InternalCallSlot<void()> s_End("MirelEngine.GL::End()");
    s_Begin.Resolve();
    s_Vertex.Resolve();
    s_End.Resolve();

    CompareWithReference(
        state, {.ours = "call sites", .reference = "device", .unitsPerRound = kVertices},
        [&] {
            s_Begin(kScriptTriangles);
            for (int i = 0; i < kVertices; ++i)
                s_Vertex(float(i), 1.0f, 2.0f);
            s_End();
        },
        [&] {
            GfxDevice& direct = GetGfxDevice();
            direct.ImmediateBegin(kDeviceTriangles, nullptr);
            for (int i = 0; i < kVertices; ++i)
                direct.ImmediateVertex(float(i), 1.0f, 2.0f);
            direct.ImmediateEnd();
        });
    SetGfxDevice(nullptr);
}
} // namespace

BENCHMARK(GLVertex3ThroughCallSites);
