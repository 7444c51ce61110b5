// A bound member after its first call against calling the same native function through a plain
// function pointer: Camera.fieldOfView read from script on a live camera, and the camera's
// registered get_fieldOfView native called directly with the same wrapper. The bound getter adds
// one load of its slot to the indirect call; "ratio" = bound / direct.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/ScriptAPI/ScriptAPIBenchmarkProcess.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Graphics/Camera.h"

#include <benchmark/benchmark.h>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

constexpr int kCallsPerRound = 4096;

using FieldOfViewNative = float(System::Object*);

Ref<MirelEngine::Camera>& ScriptCamera()
{
    static Ref<MirelEngine::Camera> camera = [] {
        StartScriptAPIBenchmarkProcess("Binding Benchmarks");
        GameObject& gameObject = CreateGameObject("camera", "Transform", "Camera", nullptr);
        ::Camera* native = gameObject.QueryComponent<::Camera>();
        return Ref<MirelEngine::Camera>::FromObject(ObjectToScriptingObject(native));
    }();
    return camera;
}

void BoundGetterAgainstFunctionPointer(benchmark::State& state)
{
    Ref<MirelEngine::Camera> camera = ScriptCamera();
    // Through the table once, as the call site's first call does; volatile so that the direct side
    // stays an indirect call the compiler cannot see through.
    FieldOfViewNative* volatile direct = reinterpret_cast<FieldOfViewNative*>(const_cast<void*>(
        SR::RuntimeApiResolveInternalCall("MirelEngine.Camera::get_fieldOfView()", SR::InternalCallTagOf<FieldOfViewNative>())));
    if (direct == nullptr || camera.IsNull())
    {
        state.SkipWithError("no camera or no get_fieldOfView native");
        return;
    }
    camera->get_fieldOfView(); // resolves the slot
    MirelEngine::Camera* script = camera.Get();
    float sum = 0.0f;
    CompareWithReference(
        state, {.ours = "bound_getter", .reference = "function_pointer", .unitsPerRound = kCallsPerRound},
        [&] {
            for (int i = 0; i < kCallsPerRound; ++i)
            {
                benchmark::DoNotOptimize(script);
                sum += script->get_fieldOfView();
            }
        },
        [&] {
            for (int i = 0; i < kCallsPerRound; ++i)
            {
                benchmark::DoNotOptimize(script);
                sum += direct(script);
            }
        });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BoundGetterAgainstFunctionPointer);
} // namespace
