// The camera's node filter stage over 100,000 nodes (six planes, layer mask, level-of-detail state
// and spherical layer distances) on one thread: the culling jobs' chain of filters with the packed
// plane test against one plain loop testing each node with IntersectAABBPlanes and the same node
// tests; "ratio" = filter chain time / plain loop time, and both must keep the same nodes. Then the
// whole scene culling pass over the same nodes with 0, 2, 4 and 8 workers, against that plain loop
// on one thread. And the renderer culling jobs over the same 100,000 nodes cut into the five lists
// (20,000 each), with 0 workers and the machine's worker count, against one serial loop of the same
// per-node tests (layer and level of detail, the packed plane test, layer distance); both must keep
// the same nodes.
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Camera/Culling/SceneCulling.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Camera/Culling/SceneCullingJobs.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int32_t kNodeCount = 100000;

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

// A camera at the origin looking down -z, 60 degrees wide and tall, from 0.3 to 100: inner normals.
std::vector<Plane> FrustumPlanes()
{
    const float c = std::cos(0.5235988f);
    const float s = std::sin(0.5235988f);
    return {
        {{c, 0, -s}, 0}, {{-c, 0, -s}, 0}, {{0, c, -s}, 0}, {{0, -c, -s}, 0}, {{0, 0, -1}, -0.3f}, {{0, 0, 1}, 100},
    };
}

// Nodes scattered so that about a third survive: one layer masked out, a quarter of the nodes in
// level-of-detail groups of which half show the node's level, and a cull distance on layer 1.
struct Scene
{
    std::vector<std::unique_ptr<BenchmarkRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> boxes;
    uint8_t lodMasks[64];
    float lodFades[64] = {};
    LODDataView lodView;
    CullingParameters parameters;

    Scene()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> across(-60.0f, 60.0f);
        std::uniform_real_distribution<float> depth(-110.0f, 5.0f);
        std::uniform_real_distribution<float> size(0.1f, 3.0f);
        std::uniform_int_distribution<int32_t> layer(0, 7);
        std::uniform_int_distribution<int32_t> group(0, 63);
        for (int32_t g = 0; g < 64; ++g)
            lodMasks[g] = uint8_t(g % 2 == 0 ? 0x01 : 0x02);
        lodView = LODDataView{lodMasks, lodFades, 64};
        for (int32_t i = 0; i < kNodeCount; ++i)
        {
            renderers.push_back(std::make_unique<BenchmarkRenderer>());
            SceneNode node;
            node.renderer = renderers.back().get();
            node.layer = layer(random);
            if (i % 4 == 0)
            {
                node.lodIndexA = uint16_t(group(random));
                node.lodMask = 0x01;
            }
            nodes.push_back(node);
            boxes.push_back(AABB(Vector3f(across(random), across(random), depth(random)),
                                 Vector3f(size(random), size(random), size(random))));
        }
        const std::vector<Plane> planes = FrustumPlanes();
        SetCullingPlanes(parameters, planes.data(), 6);
        parameters.cullingMask = ~(1u << 5);
        parameters.layerCullMode = kLayerCullSpherical;
        parameters.layerCullDistances[1] = 40.0f;
        parameters.lodData = &lodView;
        parameters.lodDataCount = 1;
        parameters.sceneNodes[1] = {boxes.data(), nodes.data(), kNodeCount};
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

// The same tests one node at a time, the planes one at a time.
int32_t PlainLoop(const Scene& scene, const Plane* planes, int32_t* out)
{
    const CullingParameters& parameters = scene.parameters;
    int32_t kept = 0;
    for (int32_t i = 0; i < kNodeCount; ++i)
    {
        const SceneNode& node = scene.nodes[size_t(i)];
        const AABB& box = scene.boxes[size_t(i)];
        if ((parameters.cullingMask & (1u << node.layer)) == 0 || node.renderer == nullptr || node.disabled)
            continue;
        if (node.lodMask != 0 && (scene.lodMasks[node.lodIndexA] & node.lodMask) == 0)
            continue;
        if (!IntersectAABBPlanes(box, planes, 6))
            continue;
        const float distance = parameters.layerCullDistances[node.layer];
        if (distance != 0.0f)
        {
            const Vector3f offset = box.m_Center - parameters.position;
            if (Dot(offset, offset) > distance * distance)
                continue;
        }
        out[kept++] = i;
    }
    return kept;
}

void NodeFilterStage(benchmark::State& state)
{
    const Scene& scene = GetScene();
    const std::vector<Plane> planes = FrustumPlanes();
    std::vector<int32_t> ours(kNodeCount), reference(kNodeCount);
    VisibleIndexList list{ours.data(), 0, kNodeCount};
    int32_t referenceCount = 0;
    CompareWithReference(
        state, {.ours = "filters", .reference = "plain", .unitsPerRound = double(kNodeCount)},
        [&] {
            CullSceneNodeBlock(scene.parameters, 1, 0, kNodeCount, list);
            benchmark::ClobberMemory();
        },
        [&] {
            referenceCount = PlainLoop(scene, planes.data(), reference.data());
            benchmark::ClobberMemory();
        });
    if (list.count != referenceCount || !std::equal(ours.begin(), ours.begin() + list.count, reference.begin()))
    {
        state.SkipWithError("the filter chain and the plain loop keep different nodes");
        return;
    }
    state.counters["visible"] = double(list.count) / double(kNodeCount);
}
BENCHMARK(NodeFilterStage);

Camera& GetCamera()
{
    static Camera* camera = [] {
        RegisterAllClasses();
        InitializeClassRegistry();
        if (GetMessageHandler() == nullptr)
            MessageRegistry::Initialize();
        RunClassInitCallbacks();
        GetMessageHandler()->BuildTables();
        return CreateGameObject("Camera", "Transform", "Camera", nullptr).QueryComponent<Camera>();
    }();
    return *camera;
}

void SceneCullingPass(benchmark::State& state)
{
    const Scene& scene = GetScene();
    Camera& camera = GetCamera();
    const std::vector<Plane> planes = FrustumPlanes();
    std::vector<int32_t> reference(kNodeCount);
    const bool ownJobSystem = GetJobSystem() != nullptr;
    if (ownJobSystem)
        DestroyJobSystem();
    CreateJobSystemWithWorkerCount(uint32_t(state.range(0)), "Culling", "Culling worker");
    size_t visible = 0;
    CompareWithReference(
        state,
        {.ours = "pass",
         .reference = "plain",
         .unitsPerRound = double(kNodeCount),
         .unit = BenchmarkUnit::kNanoseconds},
        [&] {
            CullResults results;
            results.parameters = scene.parameters;
            results.InitOcclusion();
            results.AllocateIndexLists(results.parameters);
            RunSceneCullingPass(results.parameters, camera, results);
            results.SyncJobs();
            visible = results.visibleNodes.size();
            benchmark::ClobberMemory();
        },
        [&] {
            PlainLoop(scene, planes.data(), reference.data());
            benchmark::ClobberMemory();
        });
    DestroyJobSystem();
    if (ownJobSystem)
        CreateJobSystem("Job", "Worker");
    state.counters["visible"] = double(visible) / double(kNodeCount);
}
BENCHMARK(SceneCullingPass)->ArgName("workers")->Arg(0)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

// The same tests, one node at a time, over the five lists.
int32_t SerialFiveLists(const CullingParameters& parameters, int32_t* out)
{
    int32_t kept = 0;
    for (const SceneNodeList& list : parameters.sceneNodes)
        for (int32_t i = 0; i < list.count; ++i)
        {
            const SceneNode& node = list.nodes[i];
            const AABB& box = list.bounds[i];
            if (IsNodeVisibleByLayerAndLOD(node, parameters) &&
                IntersectAABBPackedPlanes(box, parameters.packedPlanes, parameters.packedPlaneCount) &&
                IsNodeWithinLayerDistance(node, box, parameters))
                out[kept++] = i;
        }
    return kept;
}

void RendererCullingFiveLists(benchmark::State& state)
{
    const Scene& scene = GetScene();
    constexpr int32_t kPerList = kNodeCount / kSceneNodeListCount;
    CullingParameters parameters = scene.parameters;
    for (int32_t k = 0; k < kSceneNodeListCount; ++k)
        parameters.sceneNodes[k] = {scene.boxes.data() + k * kPerList, scene.nodes.data() + k * kPerList, kPerList};
    std::vector<int32_t> storage(kNodeCount), reference(kNodeCount);
    VisibleIndexList lists[kSceneNodeListCount];
    const bool ownJobSystem = GetJobSystem() != nullptr;
    if (ownJobSystem)
        DestroyJobSystem();
    if (state.range(0) < 0)
        CreateJobSystem("Culling", "Culling worker");
    else
        CreateJobSystemWithWorkerCount(uint32_t(state.range(0)), "Culling", "Culling worker");
    int32_t referenceCount = 0;
    CompareWithReference(
        state, {.ours = "jobs", .reference = "serial", .unitsPerRound = double(kNodeCount)},
        [&] {
            for (int32_t k = 0; k < kSceneNodeListCount; ++k)
                lists[k] = {storage.data() + k * kPerList, 0, kPerList};
            JobGroupHandle fence;
            ScheduleSceneCullingJobs(fence, JobGroupHandle(), parameters, lists);
            SyncJobGroup(fence);
            benchmark::ClobberMemory();
        },
        [&] {
            referenceCount = SerialFiveLists(parameters, reference.data());
            benchmark::ClobberMemory();
        });
    // The serial loop's indices run list by list from each list's start, as the lists hold them.
    std::vector<int32_t> ours;
    for (const VisibleIndexList& list : lists)
        ours.insert(ours.end(), list.indices, list.indices + list.count);
    const bool same = int32_t(ours.size()) == referenceCount && std::equal(ours.begin(), ours.end(), reference.begin());
    state.counters["workers"] = double(GetJobQueueWorkerCount());
    state.counters["visible"] = double(referenceCount) / double(kNodeCount);
    DestroyJobSystem();
    if (ownJobSystem)
        CreateJobSystem("Job", "Worker");
    if (!same)
        state.SkipWithError("the culling jobs and the serial loop keep different nodes");
}
BENCHMARK(RendererCullingFiveLists)->ArgName("workers")->Arg(0)->Arg(-1)->UseRealTime();
} // namespace
