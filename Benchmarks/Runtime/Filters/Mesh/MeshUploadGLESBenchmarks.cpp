// The mesh's device upload: Mesh::UploadToDevice of an edited 65,000-vertex mesh of two streams
// (position and normal; colour and texture coordinate) and its indices' buffer untouched, against
// the same bytes sent by raw glBufferData into two buffers, on the same headless OpenGL ES 3
// context. Both sides copy the same 2.3 MB a round; the upload adds its bookkeeping (the
// changed-stream test, the held data, the format lookup, the buffer names). Before timing, one
// upload is counted: it must send the two streams' bytes, once each, and nothing else.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkDevice.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
constexpr uint32_t kVertices = 65000;
constexpr uint32_t kPositionNormal = kShaderChannelVertexMask | kShaderChannelNormalMask;
constexpr uint32_t kColorUV = kShaderChannelColorMask | kShaderChannelTexCoord0Mask;

Mesh* MakeTwoStreamMesh()
{
    Mesh* mesh = MIREL_NEW(Mesh, kMemBaseObject, kMemBaseObject);
    const StreamMasks split = {kPositionNormal, kColorUV, 0, 0};
    mesh->ResizeVertices(kVertices, kPositionNormal | kColorUV, 0, kDefaultChannelFormats, split);
    std::vector<Vector3f> positions(kVertices), normals(kVertices, Vector3f(0, 1, 0));
    std::vector<ColorRGBA32> colors(kVertices);
    std::vector<float> uv(2 * kVertices);
    for (uint32_t i = 0; i < kVertices; ++i)
    {
        const float x = float(i % 250), z = float(i / 250);
        positions[i] = Vector3f(x, std::sin(x * 0.1f), z);
        colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i >> 8), 128, 255);
        uv[2 * i] = x / 250.0f;
        uv[2 * i + 1] = z / 250.0f;
    }
    mesh->SetVertices(positions.data(), kVertices);
    mesh->SetNormals(normals.data(), kVertices);
    mesh->SetColors32(colors.data(), kVertices);
    mesh->SetUV(0, uv.data(), kVertices);
    std::vector<int32_t> triangles(3 * (kVertices - 2));
    for (uint32_t t = 0; t + 2 < kVertices; ++t)
        for (uint32_t k = 0; k < 3; ++k)
            triangles[3 * t + k] = int32_t(t + k);
    mesh->SetTriangles(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, 0);
    return mesh;
}

void RunUploads(benchmark::State& state, GfxDeviceGLES& device)
{
    Mesh* mesh = MakeTwoStreamMesh();
    mesh->UploadToDevice();
    const VertexData& vertices = mesh->GetVertexData();
    const StreamInfo& first = vertices.GetStream(0);
    const StreamInfo& second = vertices.GetStream(1);
    const size_t firstBytes = size_t(first.stride) * kVertices;
    const size_t secondBytes = size_t(second.stride) * kVertices;
    if (second.channelMask == 0 || mesh->GetSharedRenderingData()->streams[1].buffer == nullptr)
    {
        state.SkipWithError("the mesh did not upload two streams");
        MIREL_DELETE(mesh, kMemBaseObject);
        return;
    }

    const GLEntryPointsGLES& gl = device.GetCallLayer().gl;
    {
        GLCallCounter counter(device.GetCallLayer().gl);
        mesh->MarkDataDirty(kPositionNormal | kColorUV, false);
        mesh->UploadToDevice();
        const uint64_t sends = GLCallCounter::Count(GLCallCounter::kSlotBufferData) +
                               GLCallCounter::Count(GLCallCounter::kSlotBufferSubData);
        state.counters["gl_sends_per_upload"] = double(sends);
        if (sends != 2)
        {
            state.SkipWithError("an upload of two streams did not send exactly two");
            MIREL_DELETE(mesh, kMemBaseObject);
            return;
        }
    }
    GLuint raw[2] = {};
    gl.GenBuffers(2, raw);
    const uint8_t* bytes = vertices.GetDataPtr();
    CompareWithReference(
        state,
        {.ours = "upload_to_device",
         .reference = "gl_buffer_data",
         .unitsPerRound = double(firstBytes + secondBytes),
         .unit = BenchmarkUnit::kGigabytesPerSecond,
         .roundsPerIteration = 4},
        [&] {
            // An edit of every vertex channel marks both streams.
            mesh->MarkDataDirty(kPositionNormal | kColorUV, false);
            mesh->UploadToDevice();
        },
        [&] {
            // A target the device's call layer does not track, so its cached bindings stay true.
            gl.BindBuffer(GL_COPY_WRITE_BUFFER, raw[0]);
            gl.BufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(firstBytes), bytes + first.offset, GL_STATIC_DRAW);
            gl.BindBuffer(GL_COPY_WRITE_BUFFER, raw[1]);
            gl.BufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(secondBytes), bytes + second.offset, GL_STATIC_DRAW);
            gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
        });
    gl.DeleteBuffers(2, raw);
    MIREL_DELETE(mesh, kMemBaseObject);
}

void MeshUploadToDevice(benchmark::State& state)
{
    RunOnHeadlessGLESDevice(state, [&](GfxDeviceGLES& device) { RunUploads(state, device); });
}
} // namespace

BENCHMARK(MeshUploadToDevice)->Unit(benchmark::kMillisecond)->Iterations(50);
