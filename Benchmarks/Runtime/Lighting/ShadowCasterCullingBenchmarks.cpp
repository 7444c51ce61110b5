// The caster culling of one shadowed directional light over 100,000 renderers in the five scene
// node lists (20,000 each): its block jobs and their wait, with 0 workers and the machine's worker
// count, against one serial loop of the same per-node tests (the light's planes with the packed
// test, layer and level of detail, layer distance, the shadow-caster test); "ratio" = jobs time /
// serial time, and both must keep the same casters.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Camera/Culling/ShadowCasterCulling.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int32_t kNodeCount = 100000;
constexpr int32_t kPerList = kNodeCount / kSceneNodeListCount;

class BenchmarkRenderer : public BaseRenderer
{
public:
    BenchmarkRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int32_t, const ShaderChannelBindings&) override {}
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    PPtr<Mirel::Material> GetMaterial(int32_t) const override { return PPtr<Mirel::Material>(); }
    void UpdateTransformInfo() override { m_TransformInfo.worldMatrix.SetIdentity(); }
};

// A camera at the origin looking down +z (60 degrees, 0.3 to 100), a light shining down and
// forward, and nodes scattered around the camera: one layer masked out, an eighth casting no
// shadows, a cull distance on layer 1.
struct Scene
{
    std::vector<std::unique_ptr<BenchmarkRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> boxes;
    CullResults results;
    Camera* camera = nullptr;

    Scene()
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        camera = CreateGameObject("Camera", "Transform", "Camera", nullptr).QueryComponent<Camera>();
        camera->SetFieldOfView(60.0f);
        camera->SetNearClipPlane(0.3f);
        camera->SetFarClipPlane(100.0f);

        std::mt19937 random(136);
        std::uniform_real_distribution<float> across(-80.0f, 80.0f);
        std::uniform_real_distribution<float> depth(-40.0f, 110.0f);
        std::uniform_real_distribution<float> size(0.1f, 3.0f);
        std::uniform_int_distribution<int32_t> pick(0, 7);
        for (int32_t i = 0; i < kNodeCount; ++i)
        {
            renderers.push_back(std::make_unique<BenchmarkRenderer>());
            renderers.back()->SetCastShadows(pick(random) == 0 ? kShadowCastingOff : kShadowCastingOn);
            SceneNode node;
            node.renderer = renderers.back().get();
            node.layer = pick(random);
            nodes.push_back(node);
            boxes.push_back(AABB(Vector3f(across(random), across(random), depth(random)),
                                 Vector3f(size(random), size(random), size(random))));
        }

        CullingParameters& parameters = results.parameters;
        camera->SetupCullingPlanes(parameters);
        parameters.position = camera->GetPosition();
        parameters.cullingMask = ~(1u << 5);
        parameters.layerCullMode = kLayerCullSpherical;
        parameters.layerCullDistances[1] = 40.0f;
        parameters.renderPath = 1;
        for (int32_t k = 0; k < kSceneNodeListCount; ++k)
            parameters.sceneNodes[k] = {boxes.data() + k * kPerList, nodes.data() + k * kPerList, kPerList};
        ComputeShadowCullParams(*camera, parameters, results, results.shadowCullParams);
        // The frustum's own shadow distance; no quality level is loaded.
        results.shadowCullParams.shadowDistance = 60.0f;
        results.shadowCullParams.shadowDistanceRatio = 0.6f;
        results.shadowCullParams.shadowCullPlanes[5].distance = results.shadowCullParams.farPlaneBase + 60.0f;

        SharedLightData* light = MIREL_NEW(SharedLightData, kMemTempAlloc, kMemTempAlloc);
        light->m_Type = kLightDirectional;
        light->m_Shadows.m_Type = 1;
        light->localToWorld.SetTR(Vector3f(0, 20, 0), EulerToQuaternion(Vector3f(0.9f, 0.5f, 0.0f)));
        Matrix4x4f::Invert(light->localToWorld, light->worldToLocal);
        ActiveLight record{};
        record.sharedData = light;
        record.castsShadows = true;
        record.onScreen = true;
        record.type = kLightDirectional;
        record.lightIndex = -1;
        results.activeLights.lights.push_back(record);
        results.activeLights.groupCounts[kActiveLightsDirectional] = 1;
    }
};

// Kept to the end of the process, never destroyed: its cull results and light hold memory of the
// main thread's temporary allocator, which is gone by the time static objects are destroyed.
Scene& GetScene()
{
    static Scene* scene = new Scene;
    return *scene;
}

// The same tests, one node at a time, list after list.
int32_t SerialCasters(const ShadowCasterCullRecord& record, int32_t* out)
{
    const CullingParameters& parameters = record.parameters;
    int32_t kept = 0;
    for (const SceneNodeList& list : parameters.sceneNodes)
        for (int32_t i = 0; i < list.count; ++i)
        {
            const SceneNode& node = list.nodes[i];
            const AABB& box = list.bounds[i];
            if (IntersectAABBPackedPlanes(box, parameters.packedPlanes, parameters.packedPlaneCount) &&
                IsNodeVisibleByLayerAndLOD(node, parameters) && IsNodeWithinLayerDistance(node, box, parameters) &&
                IsShadowCasterInRange(record.casterRange, node, box))
                out[kept++] = i;
        }
    return kept;
}

void DirectionalCasterCulling(benchmark::State& state)
{
    Scene& scene = GetScene();
    const bool ownJobSystem = GetJobSystem() != nullptr;
    if (ownJobSystem)
        DestroyJobSystem();
    if (state.range(0) < 0)
        CreateJobSystem("Shadows", "Shadow worker");
    else
        CreateJobSystemWithWorkerCount(uint32_t(state.range(0)), "Shadows", "Shadow worker");
    // The light's record lives for one run, as a cull's does for one frame.
    AddShadowCasterCullRecords(scene.results, 0, 1);
    ShadowCasterCullRecord& record = *scene.results.shadowCasterRecords[0];
    std::vector<int32_t> reference(kNodeCount);
    int32_t referenceCount = 0;
    CompareWithReference(
        state, {.ours = "jobs", .reference = "serial", .unitsPerRound = double(kNodeCount)},
        [&] {
            CullDirectionalShadowCasters(1, scene.results.parameters, scene.results);
            record.SyncJobs();
            benchmark::ClobberMemory();
        },
        [&] {
            referenceCount = SerialCasters(record, reference.data());
            benchmark::ClobberMemory();
        });
    std::vector<int32_t> ours;
    for (const VisibleIndexList& list : record.casters)
        ours.insert(ours.end(), list.indices, list.indices + list.count);
    const bool same = int32_t(ours.size()) == referenceCount && std::equal(ours.begin(), ours.end(), reference.begin());
    state.counters["workers"] = double(GetJobQueueWorkerCount());
    state.counters["planes"] = double(record.parameters.cullingPlaneCount);
    state.counters["casters"] = double(referenceCount) / double(kNodeCount);
    scene.results.ReleaseShadowCasterRecords();
    DestroyJobSystem();
    if (ownJobSystem)
        CreateJobSystem("Job", "Worker");
    if (!same)
        state.SkipWithError("the caster jobs and the serial loop keep different casters");
}
BENCHMARK(DirectionalCasterCulling)->ArgName("workers")->Arg(0)->Arg(-1)->UseRealTime();
} // namespace
