// The water and the blur on the OpenGL ES device, headless, in the scenes their device suites read
// back (Tests/Game/Presentation/CameraEffectGLESScene.h) at 480 x 320:
// - a frame of the water scene (the cube, the water plane with its reflection camera rendering the
//   scene into half the camera's pixels) against the same frame with the water plane hidden, and
//   against the plane drawn without its reflection ("plane_only": what the reflection adds);
// - a frame of the frozen blur (the kept frame copied out, no scene drawn) against a frame of the
//   unfrozen blur (the scene drawn, downsampled, two rounds of blur, copied out).
// Each side's frame runs the scripts' frame and the camera's render, and waits for the device to
// finish it, so that no side's drawing spills into the other's. Timed on the benchmark thread's CPU
// clock, as the device benchmarks are: the software rasteriser's threads are left out.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkDevice.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/ScreenManagerLinux.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"
#include "Tests/TestSupport/LogCapture.h"

namespace
{
using camera_effect_gles::Scene;

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 320;

void StartProcess()
{
    static const bool started = [] {
        StartScriptAPIBenchmarkProcess("Camera effect benchmarks");
        InitializeCorvanGlobals();
        if (GetScreenManager() == nullptr)
            CreateScreenManager();
        static_cast<ScreenManagerLinux*>(GetScreenManager())->SetCurrentSize(kWidth, kHeight);
        camera_effect_gles::StartSuite();
        return true;
    }();
    (void)started;
}

// The scene's frame, finished on the device.
void FinishedFrame(Scene& scene, GfxDeviceGLES& device)
{
    scene.RenderOnly();
    device.FinishRendering();
}

template <class Body>
void OnScene(benchmark::State& state, Body&& body)
{
    StartProcess();
    RunOnHeadlessGLESDevice(state, [&](GfxDeviceGLES& device) {
        device.SetViewport({0, 0, kWidth, kHeight});
        Scene scene(kWidth, kHeight);
        scene.StartManagers();
        if (scene.Start(device))
            body(scene, device);
        else
            state.SkipWithError("a shader did not build");
        LogCapture quiet;
        scene.Stop(device);
        scene.StopManagers();
    });
}

void WaterFrame(benchmark::State& state)
{
    OnScene(state, [&](Scene& scene, GfxDeviceGLES& device) {
        scene.BuildWaterScene();
        for (int i = 0; i < 3; ++i)
            FinishedFrame(scene, device);
        BenchmarkComparison comparison(
            state, {.ours = "with_water", .reference = "without_water", .unit = BenchmarkUnit::kMicroseconds,
                    .threadCpuTime = true});
        const int planeOnly = comparison.AddReference("plane_only");
        for (auto _ : state)
        {
            scene.SetWaterActive(true);
            FinishedFrame(scene, device);
            comparison.TimeOurs([&] { FinishedFrame(scene, device); });
            scene.SetReflectionEnabled(false);
            FinishedFrame(scene, device);
            comparison.TimeReference([&] { FinishedFrame(scene, device); }, planeOnly);
            scene.SetReflectionEnabled(true);
            scene.SetWaterActive(false);
            FinishedFrame(scene, device);
            comparison.TimeReference([&] { FinishedFrame(scene, device); });
        }
        comparison.Report();
    });
}
BENCHMARK(WaterFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void FrozenBlurFrame(benchmark::State& state)
{
    OnScene(state, [&](Scene& scene, GfxDeviceGLES& device) {
        scene.BuildBlurScene(/*freeze*/ false, 2);
        for (int i = 0; i < 3; ++i)
            FinishedFrame(scene, device);
        BenchmarkComparison comparison(
            state, {.ours = "frozen", .reference = "unfrozen", .unit = BenchmarkUnit::kMicroseconds,
                    .threadCpuTime = true});
        for (auto _ : state)
        {
            // The refresh frame blurs and freezes; the frames after it copy the kept one.
            scene.SetBlurFrozen(true);
            FinishedFrame(scene, device);
            FinishedFrame(scene, device);
            comparison.TimeOurs([&] { FinishedFrame(scene, device); });
            scene.SetBlurFrozen(false);
            FinishedFrame(scene, device);
            comparison.TimeReference([&] { FinishedFrame(scene, device); });
        }
        comparison.Report();
    });
}
BENCHMARK(FrozenBlurFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
} // namespace
