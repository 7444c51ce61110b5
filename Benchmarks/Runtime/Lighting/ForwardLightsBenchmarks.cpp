// Each object's forward lights for 10,000 renderers with 8 ranked point lights each and a pixel
// light quota of 2, through BuildForwardObjectLights, against a plain loop that appends the same 8
// light references and the ambient harmonics to the same buffer and makes the same AddLightToSH
// calls the selection makes (the two lights past the four vertex slots). "ratio" = selection time /
// plain loop time; "heap_allocations_per_frame" counts what the selection allocates once the buffer
// has grown (it should be 0).
#include "Benchmarks/BenchmarkCompare.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Camera/Culling/ObjectLightLists.h"
#include "Runtime/Camera/Lights/ForwardLights.h"
#include "Runtime/Lighting/SharedLightData.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// One Scene is built up front and shared by both sides, so they walk the same nodes and the same
// ranked light entries. BuildAll and AppendAll each empty their own ForwardLightBuffer and refill
// it for all renderers in index order, which makes one call stand for one frame.
// BM_ForwardObjectLights runs both once untimed, and only then times them and counts allocations,
// so the growth of the buffers in that first frame stays out of the numbers.
constexpr int32_t kRendererCount = 10000;
// Also the stride of Scene::entries: renderer r owns entries r * 8 to r * 8 + 7, so each renderer
// must get exactly this many, in range or not.
constexpr int32_t kLightsPerRenderer = 8;
constexpr int32_t kPixelLightQuota = 2;
// Entries past the two per-pixel and four per-vertex lights go into the harmonics.
constexpr int32_t kFirstFoldedEntry = 6;

// Gives each VisibleNode a real renderer to point at while drawing nothing: no materials, layer 0
// and an empty Render. The bounds used for ranking come from the node that Scene fills, not from
// this class.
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

// Raw pointers run between the members: each ActiveLight in lights points at an object owned by
// data, and each node at one owned by renderers. The owners hold unique_ptrs, so those objects
// stay where they are while the vectors grow.
struct Scene
{
    std::vector<std::unique_ptr<SharedLightData>> data;
    ActiveLights lights;
    std::vector<std::unique_ptr<BenchmarkRenderer>> renderers;
    std::vector<VisibleNode> nodes;
    std::vector<ObjectLightEntry> entries;
    ForwardLightSettings settings;

    Scene()
    {
        std::mt19937 random(125);
        std::uniform_real_distribution<float> across(-20.0f, 20.0f);
        for (int32_t l = 0; l < kLightsPerRenderer; ++l)
        {
            data.push_back(std::make_unique<SharedLightData>(kMemDefault));
            SharedLightData& d = *data.back();
            d.m_Type = kLightPoint;
            d.m_Range = 15.0f;
            d.localToWorld.SetTranslate(Vector3f(across(random), across(random), across(random)));
            d.linearColor = ColorRGBAf(1.0f, 0.9f, 0.8f, 1.0f);
            ActiveLight record{};
            record.sharedData = &d;
            record.type = kLightPoint;
            record.cullingMask = ~0u;
            record.fade = 1.0f;
            record.luminance = 1.0f;
            const Vector3f p = d.GetPosition();
            record.positionRange[0] = p.x;
            record.positionRange[1] = p.y;
            record.positionRange[2] = p.z;
            record.positionRange[3] = d.m_Range;
            lights.lights.push_back(record);
        }
        for (int32_t r = 0; r < kRendererCount; ++r)
        {
            renderers.push_back(std::make_unique<BenchmarkRenderer>());
            VisibleNode node{};
            node.renderer = renderers.back().get();
            node.transformInfo.worldAABB =
                AABB(Vector3f(across(random), across(random), across(random)), Vector3f(0.5f, 0.5f, 0.5f));
            nodes.push_back(node);
            // The loop's ranking: importance by distance, most important first.
            const Vector3f& centre = node.transformInfo.worldAABB.m_Center;
            // Start of this renderer's run. The sort below begins here, so the runs of earlier
            // renderers keep their places.
            const size_t first = entries.size();
            for (int32_t l = 0; l < kLightsPerRenderer; ++l)
            {
                const Vector3f offset = data[size_t(l)]->GetPosition() - centre;
                // The attenuation takes the squared distance: an offset of (3, 4, 0) passes 25.
                // The 15 repeats the m_Range given to the lights above and has to change with it.
                // l indexes data and lights.lights alike, because both were filled in step.
                entries.push_back(ObjectLightEntry{l, LightImportanceAttenuation(Dot(offset, offset), 15.0f)});
            }
            std::sort(entries.begin() + std::ptrdiff_t(first), entries.end(),
                      [](const ObjectLightEntry& a, const ObjectLightEntry& b) { return a.score > b.score; });
        }
        settings.pixelLightQuota = kPixelLightQuota;
        // Both sides start from this ambient: the selection receives it through the settings,
        // AppendAll copies it into its block.
        settings.ambient.sh[0] = 0.3f;
    }
    // The destructor body runs before any member is destroyed, so the records go while the
    // SharedLightData they point to is still alive.
    ~Scene() { lights.lights.clear(); }
};

void BuildAll(Scene& scene, ForwardLightBuffer& buffer)
{
    // Starting from size 0 each frame makes the objects overwrite the previous frame's bytes
    // instead of piling up behind them.
    buffer.resize_uninitialized(0);
    for (int32_t r = 0; r < kRendererCount; ++r)
        benchmark::DoNotOptimize(BuildForwardObjectLights(buffer, scene.entries.data() + r * kLightsPerRenderer,
                                                          kLightsPerRenderer, scene.lights, scene.nodes[size_t(r)],
                                                          scene.settings));
}

// The same buffer traffic without the selection: the block with the ambient, then all 8
// references, and the folded lights' harmonics.
void AppendAll(Scene& scene, ForwardLightBuffer& buffer)
{
    buffer.resize_uninitialized(0);
    for (int32_t r = 0; r < kRendererCount; ++r)
    {
        const ObjectLightEntry* list = scene.entries.data() + r * kLightsPerRenderer;
        const size_t offset = buffer.size();
        // The references begin here, right behind the block, so one object takes
        // sizeof(ForwardObjectLights) plus eight pointers.
        const size_t header = offset + sizeof(ForwardObjectLights);
        buffer.resize_uninitialized(header + kLightsPerRenderer * sizeof(const ActiveLight*), true);
        // Built on the stack and copied in at the end, once the folded lights have been added to
        // its harmonics. Until that copy the bytes at offset are uninitialized.
        ForwardObjectLights block{};
        block.ambientSH = scene.settings.ambient;
        // Taken after the resize, because growing may move the storage and leave an earlier
        // pointer dangling.
        const ActiveLight** references = reinterpret_cast<const ActiveLight**>(buffer.data() + header);
        for (int32_t j = 0; j < kLightsPerRenderer; ++j)
            references[j] = &scene.lights.lights[size_t(list[j].lightIndex)];
        // Covers entries 6 and 7, the two lowest scores of the sorted run: 2 calls a renderer,
        // 20,000 a frame.
        for (int32_t j = kFirstFoldedEntry; j < kLightsPerRenderer; ++j)
            AddLightToSH(scene.nodes[size_t(r)], *scene.lights.lights[size_t(list[j].lightIndex)].sharedData,
                         block.ambientSH, 1.0f);
        // There is no split into pixel and vertex lights on this side, so all eight references are
        // counted here.
        block.vertexLightCount = kLightsPerRenderer;
        std::memcpy(buffer.data() + offset, &block, sizeof(block));
        benchmark::DoNotOptimize(offset);
    }
}

void BM_ForwardObjectLights(benchmark::State& state)
{
    // The benchmark library may call this function several times while it settles on an iteration
    // count; a static scene is built on the first call only.
    static Scene scene;
    ForwardLightBuffer ours(kMemDefault);
    ForwardLightBuffer reference(kMemDefault);
    // A first frame grows both buffers.
    BuildAll(scene, ours);
    AppendAll(scene, reference);
    int64_t allocations = 0;
    BenchmarkComparison comparison(state,
                                   {.ours = "select", .reference = "append", .unitsPerRound = double(kRendererCount)});
    for (auto _ : state)
    {
        // Read on both sides of our call alone, so nothing AppendAll allocates is counted.
        const int64_t before = int64_t(GetThreadAllocationCount());
        comparison.TimeOurs([&] { BuildAll(scene, ours); });
        allocations += int64_t(GetThreadAllocationCount()) - before;
        comparison.TimeReference([&] { AppendAll(scene, reference); });
    }
    comparison.Report();
    state.counters["heap_allocations_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_ForwardObjectLights)->Unit(benchmark::kMillisecond);
} // namespace
