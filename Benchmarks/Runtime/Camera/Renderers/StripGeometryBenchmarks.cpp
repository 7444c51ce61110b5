// The strip builder over 100,000 points against a loop that transforms the same points by the two
// matrices, evaluates the same width and gradient and writes the vertex pairs (without the
// camera-facing side vector and its normalisation); and a second pass of one camera over 1,000
// prepared lines (each drawn through its Render, the cache checked and kept) against the same
// 1,000 chunk draws issued directly, on the recording device with recording paused.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/EngineClasses.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Renderers/LineRenderer.h"
#include "Runtime/Camera/Renderers/StripGeometry.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <vector>

namespace
{
constexpr int kPoints = 100000;
constexpr int kLines = 1000;

void BuildLineStripPoints(benchmark::State& state)
{
    std::vector<Vector3f> points(kPoints);
    // The points run in rows of 100, with a depth cycling from 5 to 11. Point 250 gets x = 50, y =
    // 2 * 0.01 = 0.02 and z = 5 + 5 = 10.
    for (int i = 0; i < kPoints; ++i)
        points[size_t(i)] = Vector3f(float(i % 100), float(i / 100) * 0.01f, 5.0f + float(i % 7));
    // Both sides write two vertices per point into this same buffer, 200,000 in all.
    std::vector<StripVertex> out(size_t(kPoints) * 2);
    LineParameters params;
    params.outVertices = out.data();
    params.useGradient = true;
    // Five different packed values, so the gradient is not constant; the largest multiple,
    // 0x11223344 * 5 = 0x55AB0054, still fits in 32 bits.
    for (uint32_t i = 0; i < 5; ++i)
        params.gradient[i] = 0x11223344u * (i + 1);
    params.startWidth = 1.0f;
    params.endWidth = 0.25f;
    // The two x translations are opposite, so what the first matrix shifts the second shifts back.
    // Changing one alone would move the written strip away from its points.
    params.worldToCamera.Get(0, 3) = -3.0f;
    params.cameraToWorld.Get(0, 3) = 3.0f;

    CompareWithReference(
        state, {.ours = "build", .reference = "transform_and_write", .unitsPerRound = double(kPoints)},
        [&] {
            BuildLineStrip(params, points.data(), kPoints);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            StripVertex* o = out.data();
            const float last = float(kPoints - 1);
            for (int n = 0; n < kPoints; ++n)
            {
                // Runs from exactly 0 at the first point to exactly 1 at the last; the division
                // needs at least two points.
                const float t = float(n) / last;
                const float s = 1.0f - t;
                const Vector3f v = params.worldToCamera.MultiplyPoint3(points[size_t(n)]);
                // Half of the interpolated width, since it is applied once to each side. At t =
                // 0.5 the width is 0.5 * 1 + 0.5 * 0.25 = 0.625 and h is 0.3125.
                const float h = (s * params.startWidth + t * params.endWidth) * 0.5f;
                const ColorRGBA32 color =
                    ColorRGBA32::FromUInt32(EvaluatePackedGradient(params.gradient, uint32_t(t * 262143.0f)));
                o[0].position = params.cameraToWorld.MultiplyPoint3(Vector3f(v.x - h, v.y, v.z));
                o[0].color = color;
                o[0].uv[0] = t;
                o[0].uv[1] = 1.0f;
                o[1].position = params.cameraToWorld.MultiplyPoint3(Vector3f(v.x + h, v.y, v.z));
                o[1].color = color;
                o[1].uv[0] = t;
                o[1].uv[1] = 0.0f;
                o += 2;
            }
            benchmark::DoNotOptimize(out.data());
        });
}

void SecondPassOverPreparedLines(benchmark::State& state)
{
    StartEngineClasses();
    // A manager that already exists is used and left in place; only one created here is released
    // at the end.
    const bool ownCameraManager = GetCameraManagerPtr() == nullptr;
    if (ownCameraManager)
        CreateCameraManager();
    RecordingGfxDevice device;
    device.recording = false;
    device.dynamicVBOMode = 2;
    device.dynamicVBOMinVertexBytes = 8u << 20;
    SetGfxDevice(&device);

    GameObject& cameraObject = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera& camera = *cameraObject.QueryComponent<Camera>();
    camera.SetWorldToCameraMatrix(Matrix4x4f::Identity());
    GetCameraManager().SetCurrentCameraID(camera.GetInstanceID());
    std::vector<GameObject*> objects;
    std::vector<BaseRenderer*> lines;
    for (int i = 0; i < kLines; ++i)
    {
        GameObject& object = CreateGameObject("Line", "Transform", "LineRenderer", nullptr);
        objects.push_back(&object);
        auto& line = *object.QueryComponent<LineRenderer>();
        // The count is set first because SetPosition addresses points by index. Each line has
        // eight points along x, and the lines are 0.01 apart in y.
        line.SetVertexCount(8);
        for (int p = 0; p < 8; ++p)
            line.SetPosition(p, Vector3f(float(p), float(i) * 0.01f, 5.0f));
        lines.push_back(&line);
    }
    ShaderChannelBindings pass;
    // The pass, the format holder, the declaration and the direct draws must all use this same
    // channel mask.
    pass.channelMask = kStripChannelMask;
    static VertexFormatHolder s_Format{kStripChannelMask};
    VertexFormat* format = GetCachedVertexFormat(s_Format);
    VertexDeclaration* declaration =
        format != nullptr ? format->GetVertexDeclaration(kStripChannelMask, nullptr) : nullptr;
    DynamicVBO* vbo = device.GetDynamicVBO();
    uint32_t frame = 0;

    BenchmarkComparison comparison(state, {.ours = "second_pass",
                                           .reference = "chunk_draws",
                                           .unitsPerRound = double(kLines),
                                           .threadCpuTime = true});
    for (auto _ : state)
    {
        // A new frame, and the first pass that builds: untimed.
        device.AdvanceDynamicVBOFrame(++frame);
        // Must follow the frame advance and precede both timings: Render is meant to find this
        // geometry ready, and the reference reads its chunk, offset and vertex count straight from
        // the cache.
        LineRenderer::PrepareForCamera(lines.data(), uint32_t(lines.size()), camera);
        comparison.TimeOurs([&] {
            for (BaseRenderer* line : lines)
                line->Render(0, pass);
        });
        comparison.TimeReference([&] {
            for (BaseRenderer* line : lines)
            {
                // The cast holds because only LineRenderer components were put into the list. The
                // reference runs after Render, so it relies on the cache still describing the
                // prepared chunk.
                const StripGeometryCache& cache = static_cast<LineRenderer*>(line)->GetStripCache();
                DynamicVBOChunkRange range;
                range.stride = kStripVertexStride;
                range.firstVertex = cache.m_ChunkByteOffset;
                range.vertexCount = cache.m_PreparedVertexCount;
                vbo->DrawChunk(cache.m_GeometryChunk, pass, kStripChannelMask, declaration, &range, 1);
            }
        });
    }
    comparison.Report();

    // The manager stores the camera by ID, so the ID is reset before the camera object is
    // destroyed. The objects go while the device is still set, and the device pointer is cleared
    // before the local device ends.
    GetCameraManager().SetCurrentCameraID(0);
    for (GameObject* object : objects)
        DestroyObjectHighLevel(object);
    DestroyObjectHighLevel(&cameraObject);
    SetGfxDevice(nullptr);
    if (ownCameraManager)
        ReleaseCameraManager();
}
} // namespace

BENCHMARK(BuildLineStripPoints)->Unit(benchmark::kMicrosecond);
// The count is fixed at 200 because every round also prepares all the lines untimed, which a count
// chosen from the measured time would not take into account.
BENCHMARK(SecondPassOverPreparedLines)->Unit(benchmark::kMicrosecond)->Iterations(200);
