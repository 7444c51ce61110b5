// One frame of the realtime GI runtime with 64 unchanged realtime lights, an unchanged environment
// and nothing pending, against the work such a frame cannot avoid, done bare in the same run: the
// 64 light hashes, the environment hash and one empty ExecuteTasks on the runtime's own workers.
// "ratio" = runtime frame / bare work.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIChangeDetection.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Transform/Transform.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kLights = 64;
// Sixteen cores at the default share: four workers.
constexpr int kCores = 16;

void BM_GIRuntimeUnchangedFrame(benchmark::State& state)
{
    StartEngineClasses();
    auto* settings = static_cast<LightmapSettings*>(
        ProduceObject(LightmapSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    LightmapSettings* previous = GetLightmapSettings();
    SetGlobalManager(kManagerLightmapSettings, settings);
    std::vector<GameObject*> objects;
    std::vector<Light*> lights;
    for (int i = 0; i < kLights; ++i)
    {
        GameObject& object = CreateGameObject("light", "Transform", nullptr);
        objects.push_back(&object);
        Light& light = *static_cast<Light*>(AddComponent(object, Light::kClassID));
        object.GetTransform().SetPosition(Vector3f(float(i), 1.0f, 2.0f));
        light.OnTransformChanged();
        lights.push_back(&light);
    }
    {
        EnlightenRuntimeManager runtime(kCores);
        runtime.RecreateUpdateManager();
        // The first frame sends everything; the measured ones find nothing changed.
        runtime.Update();
        HLRTThreadGroup* group = runtime.GetThreadGroup();
        std::vector<GIKit::Enlighten::ThreadGroupTask> tasks(size_t(group->GetThreadCount()));
        CompareWithReference(
            state, {.ours = "runtime", .reference = "bare", .unitsPerRound = 1, .roundsPerIteration = 16},
            [&] { runtime.Update(); },
            [&] {
                for (Light* light : lights)
                    benchmark::DoNotOptimize(ComputeLightHash(*light));
                benchmark::DoNotOptimize(ComputeRealtimeEnvironmentHash());
                group->ExecuteTasks(tasks.data());
            });
    }
    for (GameObject* object : objects)
        DestroyObjectHighLevel(object);
    SetGlobalManager(kManagerLightmapSettings, previous);
    DestroySingleObject(settings);
}
BENCHMARK(BM_GIRuntimeUnchangedFrame)->Unit(benchmark::kMicrosecond);

} // namespace
