// 8,000 single-quad sprites (as many renderers, two sprites between them, every tenth mirrored)
// through SpriteRenderer::RenderMultiple, against a serial loop of WriteSpriteVertices writing the
// same vertices and indices (the same per-sprite tint conversion and mirrored matrices) into one
// buffer. Ours includes what the batch costs beyond the writes: the render data references, the
// fill-job chunks and records, the device's dynamic-buffer chunk and the draw call, on the
// recording device with recording paused and the dynamic buffer's frame advanced between rounds.
// Once with the job system at 0 workers (the fill jobs run inline; both sides timed on the
// thread's CPU clock) and once at the machine's worker count (wall clock).
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <vector>

namespace
{
constexpr uint32_t kSprites = 8000;

Sprite* MakeQuadSprite(float size)
{
    auto* sprite = static_cast<Sprite*>(ProduceObject(Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SharedSpriteRenderData& data = sprite->GetWritableSharedData();
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners)
        data.vertices.push_back({Vector3f(corner[0] * size, corner[1] * size, 0),
                                 Vector2f((corner[0] + 1) / 2, (corner[1] + 1) / 2)});
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        data.indices.push_back(i);
    return sprite;
}

void CompareBatch(benchmark::State& state, bool machineWorkers)
{
    StartEngineClasses();
    if (machineWorkers)
        CreateJobSystem("Mirel Job System", "Worker Thread");
    else
        CreateJobSystemWithWorkerCount(0, "Mirel Job System", "Worker Thread");
    RecordingGfxDevice device;
    device.recording = false;
    device.dynamicVBOMode = 2;
    SetGfxDevice(&device);

    Sprite* sprites[2] = {MakeQuadSprite(0.5f), MakeQuadSprite(0.25f)};
    std::vector<SpriteRenderer*> renderers;
    std::vector<BatchInstance> items(kSprites);
    for (uint32_t i = 0; i < kSprites; ++i)
    {
        auto* renderer = static_cast<SpriteRenderer*>(
            ProduceObject(SpriteRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        renderer->SetSprite(PPtr<Sprite>(sprites[i % 2]->GetInstanceID()));
        renderer->SetColor(ColorRGBAf(1.0f, float(i % 7) / 7.0f, 0.5f, 1.0f));
        renderer->SetFlipX(i % 10 == 0);
        renderers.push_back(renderer);
        items[i].worldMatrix = Matrix4x4f::Identity();
        items[i].worldMatrix.Get(0, 3) = float(i % 100);
        items[i].worldMatrix.Get(1, 3) = float(i / 100);
        items[i].otherRenderer = renderer;
    }
    ShaderChannelBindings pass;
    pass.channelMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    const BatchList list = {items.data(), kSprites, true};
    const uint32_t mask = GetSpriteChannelMask(pass.channelMask);
    std::vector<uint8_t> vertices(size_t(kSprites) * 4 * GetSpriteVertexStride(mask));
    std::vector<uint16_t> indices(size_t(kSprites) * 6);
    const bool linear = GetActiveColorSpace() == 1;
    uint32_t frame = 0;

    // Without workers both sides run on this thread alone: its CPU clock leaves out the time the
    // shared machine takes it away.
    BenchmarkComparison comparison(state, {.ours = "render_multiple",
                                           .reference = "serial_writes",
                                           .unitsPerRound = double(kSprites),
                                           .threadCpuTime = !machineWorkers});
    for (auto _ : state)
    {
        device.AdvanceDynamicVBOFrame(++frame);
        device.ClearCalls();
        comparison.TimeOurs([&] { renderers[0]->RenderMultiple(list, pass); });
        comparison.TimeReference([&] {
            uint8_t* v = vertices.data();
            uint16_t* x = indices.data();
            uint32_t base = 0;
            for (uint32_t i = 0; i < kSprites; ++i)
            {
                const SpriteRenderer& renderer = *renderers[i];
                const SharedSpriteRenderData& data = sprites[i % 2]->GetSharedData();
                Matrix4x4f matrix = items[i].worldMatrix;
                if (renderer.GetFlipX())
                {
                    Matrix4x4f scale = Matrix4x4f::Identity();
                    scale.Get(0, 0) = -1.0f;
                    matrix = matrix * scale;
                }
                WriteSpriteVertices(v, x, mask, matrix, data.vertices.data(), uint32_t(data.vertices.size()),
                                    data.indices.data(), uint32_t(data.indices.size()),
                                    ConvertSpriteTint(renderer.GetColor(), linear), base);
                base = (base + uint32_t(data.vertices.size())) % 32768;
            }
            benchmark::DoNotOptimize(vertices.data());
        });
    }
    comparison.Report();

    for (SpriteRenderer* renderer : renderers)
        DestroySingleObject(renderer);
    for (Sprite* sprite : sprites)
        DestroySingleObject(sprite);
    SetGfxDevice(nullptr);
    DestroyJobSystem();
}

void SpriteBatchAtZeroWorkers(benchmark::State& state)
{
    CompareBatch(state, false);
}

void SpriteBatchAtMachineWorkers(benchmark::State& state)
{
    CompareBatch(state, true);
}
} // namespace

BENCHMARK(SpriteBatchAtZeroWorkers)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(SpriteBatchAtMachineWorkers)->Unit(benchmark::kMicrosecond)->Iterations(300)->UseRealTime();
