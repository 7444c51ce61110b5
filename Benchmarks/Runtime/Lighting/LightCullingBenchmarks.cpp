// A camera's local-light culling: 1,024 spot and point lights scattered around and in front of a
// camera, through ScheduleLightCulling (one job a slice and the combine step) and the
// wait, against one serial loop doing the same per-light test: the sphere's distance outside the
// culling planes, then the screen rectangle of a visible light or the fade of a fading one. The
// work arrays are allocated once, before the timed loop, as a camera's cull allocates them once a
// step; the scheduling side allocates only its job record. "ratio" = jobs time / serial time, with
// the job system at 0 workers and at the machine's worker count ("workers" -1).
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>
#include <random>
#include <vector>

namespace
{
// LightScene sets up the engine's classes, a camera and the lights once, and keeps the culling
// inputs that both sides read. LocalLightCulling swaps in a job system with the requested worker
// count, times the jobs against SerialLightTest, and then compares the results the two left
// behind. If a job system existed beforehand, one is created again at the end. The comparison
// expects the jobs to list visible lights in the serial loop's order, which is ascending by index.
constexpr int32_t kLightCount = 1024;

// The lights and the camera, made once; the camera looks down +z, 60 degrees, from 0.3 to 100.
struct LightScene
{
    Camera* camera = nullptr;
    std::vector<Light*> lights;
    // Runs parallel to lights: spheres[i] bounds lights[i], and both sides index the two with the
    // same i.
    std::vector<Sphere> spheres;
    CullResults results;

    LightScene()
    {
        // The classes have to be registered and initialized before the objects below are made,
        // since CreateGameObject finds its components by class name.
        RegisterAllClasses();
        InitializeClassRegistry();
        // A handler may already exist in this process, so one is made only when it is missing;
        // BuildTables below dereferences it.
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        camera = CreateGameObject("Camera", "Transform", "Camera", nullptr).QueryComponent<Camera>();
        camera->SetFarClipPlane(100.0f);

        std::mt19937 random(1024);
        std::uniform_real_distribution<float> across(-70.0f, 70.0f);
        // Depths run past the far plane distance of 100 set above, and the sideways spread is wide
        // too, so that lights can end up visible, fading or neither.
        std::uniform_real_distribution<float> depth(-20.0f, 120.0f);
        std::uniform_real_distribution<float> range(1.0f, 12.0f);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int32_t i = 0; i < kLightCount; ++i)
        {
            GameObject& object = CreateGameObject("light", "Transform", nullptr);
            Transform& transform = *object.QueryComponent<Transform>();
            transform.SetPosition(Vector3f(across(random), across(random), depth(random)));
            transform.SetRotation(Normalize(Quaternionf(unit(random), unit(random), unit(random), unit(random))));
            Light& light = *static_cast<Light*>(AddComponent(object, Light::kClassID));
            // Every fourth light is a spot, which gives 256 spots and 768 points.
            light.GetWritableLightData().m_Type = i % 4 == 0 ? kLightSpot : kLightPoint;
            light.SetRange(range(random));
            lights.push_back(&light);
        }
        // A reference into results, so the planes and mask set here are the ones both sides later
        // read from the scene.
        CullingParameters& parameters = results.parameters;
        camera->SetupCullingPlanes(parameters);
        parameters.cullingMask = camera->GetCullingMask();
        ComputeShadowCullParams(*camera, parameters, results, results.shadowCullParams);
        // Scratch outputs of CollectLights. Only local and collected are kept, copied into the
        // vectors that live as long as the scene; directional and shadowFlags are dropped.
        dynamic_array<Light*> directional(kMemTempAlloc), local(kMemTempAlloc);
        dynamic_array<Sphere> collected(kMemTempAlloc);
        dynamic_array<int32_t> shadowFlags(kMemTempAlloc);
        CollectLights(*GetLightManager(), parameters, directional, local, collected, shadowFlags);
        spheres.assign(collected.begin(), collected.end());
        // Replaces the list in creation order with the collected one, so that its indices match
        // spheres. Its size then tells whether a light was filtered out.
        lights.assign(local.begin(), local.end());
    }
};

LightScene& GetLightScene()
{
    // Built on the first call rather than at program start, so the class registration in the
    // constructor runs only when this benchmark does.
    static LightScene scene;
    return scene;
}

// The per-light test of the jobs, one light after the other.
int32_t SerialLightTest(const LightScene& scene, LightScreenRecord* records, int32_t* visible, int32_t* fading,
                        float* fades, int32_t& fadingCount)
{
    const CullingParameters& parameters = scene.results.parameters;
    const ShadowCullParams& camera = scene.results.shadowCullParams;
    int32_t visibleCount = 0;
    // The caller passes the same variable every round, so the count has to restart here.
    fadingCount = 0;
    for (int32_t i = 0; i < kLightCount; ++i)
    {
        LightScreenRecord& record = records[i];
        // Cleared for every light, visible or not, because the final check compares all the
        // records and would otherwise see stale rectangles.
        record = LightScreenRecord{{0.0f, 0.0f, 0.0f, 0.0f}, 0};
        const Sphere& sphere = scene.spheres[size_t(i)];
        const float d =
            PointOutsidePlanesDistance(sphere.center, parameters.cullingPlanes, parameters.cullingPlaneCount);
        const float r = sphere.radius;
        // With r = 4, a distance of 3 is visible; 4 is fading with fade 1, 6 is fading with 1 - (6
        // - 4) / 4 = 0.5, and 8 lands in neither list. A zero radius never reaches the division:
        // that would need d below 0, which this first test already takes.
        if (r > d)
        {
            visible[visibleCount++] = i;
            const SharedLightData& data = scene.lights[size_t(i)]->GetLightData();
            // A light without a screen rectangle still stays in the visible list; only its record
            // says 0.
            record.valid = ComputeLightScreenRect(camera, data, data.localToWorld, record.rect) ? 1 : 0;
        }
        else if (d < 2.0f * r)
        {
            // fades runs parallel to fading, so the count moves on only after both entries are
            // written.
            fading[fadingCount] = i;
            fades[fadingCount++] = 1.0f - (d - r) / r;
        }
    }
    return visibleCount;
}

void LocalLightCulling(benchmark::State& state)
{
    LightScene& scene = GetLightScene();
    // The arrays and loops below run to kLightCount, so a shorter list would be read past its end.
    // Returning here also leaves the current job system untouched.
    if (scene.lights.size() != size_t(kLightCount))
    {
        state.SkipWithError("not every light passed the light filter");
        return;
    }
    // True when a job system was already running. It is destroyed to make room for the one under
    // test, and the flag decides whether one is created again at the end.
    const bool ownJobSystem = GetJobSystem() != nullptr;
    if (ownJobSystem)
        DestroyJobSystem();
    if (state.range(0) < 0)
        CreateJobSystem("Lights", "Light worker");
    else
        CreateJobSystemWithWorkerCount(uint32_t(state.range(0)), "Lights", "Light worker");

    std::vector<LightScreenRecord> records(kLightCount), referenceRecords(kLightCount);
    // One array holds both lists: visible lights in the first 1,024 slots, fading ones in the
    // second. Each half has room for every light, since all of them could fall into one list.
    std::vector<int32_t> indices(2 * kLightCount), referenceIndices(2 * kLightCount);
    std::vector<float> fades(kLightCount), referenceFades(kLightCount);
    VisibleIndexList visible{indices.data(), 0, kLightCount};
    VisibleIndexList fading{indices.data() + kLightCount, 0, kLightCount};
    int32_t referenceVisible = 0;
    int32_t referenceFading = 0;
    CompareWithReference(
        state, {.ours = "jobs", .reference = "serial", .unitsPerRound = double(kLightCount)},
        [&] {
            JobGroupHandle job;
            ScheduleLightCulling(job, scene.results.parameters, scene.spheres.data(), scene.lights.data(), kLightCount,
                                 records.data(), visible, fading, fades.data(), scene.results.shadowCullParams);
            // Waiting inside the timed call charges the workers' whole run to our side and makes
            // the results complete before anything reads them.
            SyncJobGroup(job);
            benchmark::ClobberMemory();
        },
        [&] {
            referenceVisible =
                SerialLightTest(scene, referenceRecords.data(), referenceIndices.data(),
                                referenceIndices.data() + kLightCount, referenceFades.data(), referenceFading);
            benchmark::ClobberMemory();
        });
    // The counts are tested first, so the memcmp runs only over lists of equal length. Rectangles
    // are compared bit for bit, without tolerance, so both sides must do the same arithmetic.
    bool same = visible.count == referenceVisible && fading.count == referenceFading &&
                std::memcmp(indices.data(), referenceIndices.data(), sizeof(int32_t) * size_t(visible.count)) == 0;
    for (int32_t i = 0; i < kLightCount && same; ++i)
        same = records[size_t(i)].valid == referenceRecords[size_t(i)].valid &&
               std::memcmp(records[size_t(i)].rect, referenceRecords[size_t(i)].rect, sizeof(float) * 4) == 0;
    // Read while the job system under test still exists; it is destroyed a few lines below.
    state.counters["workers"] = double(GetJobQueueWorkerCount());
    state.counters["visible"] = double(visible.count);
    state.counters["fading"] = double(fading.count);
    DestroyJobSystem();
    if (ownJobSystem)
        CreateJobSystem("Job", "Worker");
    // Reported after the job system is restored, so a mismatch leaves the process in the same
    // state as a match.
    if (!same)
        state.SkipWithError("the jobs and the serial loop disagree");
}
// Wall time is used because the work is spread over worker threads, which the calling thread's CPU
// time would miss.
BENCHMARK(LocalLightCulling)->ArgName("workers")->Arg(0)->Arg(-1)->UseRealTime();
} // namespace
