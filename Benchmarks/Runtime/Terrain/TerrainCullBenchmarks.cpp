// Four linked terrains of 513 x 513 samples drawn for a camera moving one unit a frame: level
// selection, restriction, queueing and drawing through the quad tree, against submitting and
// drawing every finest patch of the same terrains, in the same run. The counters "draws_ours" and
// "draws_reference" give the patches drawn per frame.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <memory>
#include <vector>

namespace
{
constexpr int32_t kLevels = 5;
constexpr float kSide = 512.0f;

struct TerrainSet
{
    std::vector<TerrainData*> data;
    std::vector<std::unique_ptr<TerrainRenderer>> renderers;

    explicit TerrainSet(const std::vector<TerrainData*>& shared) : data(shared)
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            const Vector3f position(float(i % 2) * kSide, 0.0f, float(i / 2) * kSide);
            renderers.push_back(std::make_unique<TerrainRenderer>(0, data[size_t(i)]->GetInstanceID(), position));
        }
        TerrainRenderer* r[4] = {renderers[0].get(), renderers[1].get(), renderers[2].get(), renderers[3].get()};
        // 0 1 along x, 2 3 one row further along z.
        r[0]->SetNeighbors(nullptr, r[2], r[1], nullptr);
        r[1]->SetNeighbors(r[0], r[3], nullptr, nullptr);
        r[2]->SetNeighbors(nullptr, nullptr, r[3], r[0]);
        r[3]->SetNeighbors(r[2], nullptr, nullptr, r[1]);
    }

    // One frame: returns the patches drawn.
    uint32_t Frame(const Vector3f& camera, float pixelError)
    {
        for (auto& renderer : renderers)
            renderer->UpdateLOD(camera, 60.0f, 0.3f, 768.0f, 0, pixelError, 100.0f);
        for (auto& renderer : renderers)
            renderer->EnforceNeighborLevels();
        IntermediateRendererList& list = GetRendererScene().GetIntermediateRenderers();
        list.Clear(0);
        dynamic_array<Mirel::Material*> passes;
        passes.push_back(nullptr);
        for (auto& renderer : renderers)
            renderer->Render(nullptr, 0, false, 0, nullptr, passes, nullptr);
        ShaderChannelBindings bindings;
        bindings.channelMask = 0x1B;
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            list.GetNodes()[i].renderer->Render(0, bindings);
        const uint32_t drawn = list.GetCount();
        list.Clear(0);
        return drawn;
    }
};

void CullFourTerrains(benchmark::State& state)
{
    StartEngineClasses();
    RecordingGfxDevice device;
    device.recording = false;
    SetGfxDevice(&device);
    QuadTreeNodeRenderer::GetPool().Start();
    std::vector<TerrainData*> data;
    for (int32_t t = 0; t < 4; ++t)
    {
        auto* made = static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        Heightmap& map = made->GetHeightmap();
        map.SetResolution(kLevels);
        map.SetScale(Vector3f(1.0f, 60.0f, 1.0f));
        const int32_t side = map.GetWidth();
        std::vector<float> heights(size_t(side) * size_t(side));
        for (int32_t z = 0; z < side; ++z)
            for (int32_t x = 0; x < side; ++x)
            {
                const float wx = float(x) + float(t % 2) * kSide;
                const float wz = float(z) + float(t / 2) * kSide;
                heights[size_t(z) * size_t(side) + size_t(x)] = 0.5f + 0.4f * PerlinNoise2D(wx * 0.01f, wz * 0.01f);
            }
        map.SetHeights(0, 0, side, side, heights.data(), false);
        data.push_back(made);
    }
    TerrainSet ours(data);
    TerrainSet reference(data);
    Vector3f camera(100.0f, 70.0f, 500.0f);
    uint32_t oursDrawn = 0;
    uint32_t referenceDrawn = 0;
    {
        BenchmarkComparison comparison(state, {.ours = "quadtree", .reference = "finest", .unitsPerRound = 1});
        for (auto _ : state)
        {
            // One unit a frame, back and forth over the middle of the four terrains.
            camera.x += 1.0f;
            if (camera.x > 900.0f)
                camera.x = 100.0f;
            comparison.TimeOurs([&] { oursDrawn = ours.Frame(camera, 5.0f); });
            // A vanishing pixel error splits every node down to the finest level.
            comparison.TimeReference([&] { referenceDrawn = reference.Frame(camera, 1e-9f); });
        }
        comparison.Report();
    }
    state.counters["draws_ours"] = double(oursDrawn);
    state.counters["draws_reference"] = double(referenceDrawn);
    ours.renderers.clear();
    reference.renderers.clear();
    for (TerrainData* made : data)
        DestroySingleObject(made);
    QuadTreeNodeRenderer::GetPool().Stop();
    SetGfxDevice(nullptr);
}
BENCHMARK(CullFourTerrains)->Unit(benchmark::kMillisecond);
} // namespace
