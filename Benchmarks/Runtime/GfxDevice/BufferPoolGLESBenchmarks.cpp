// Streaming vertex data every frame: through the buffer pool (a buffer handed back once its
// frame's fence has signalled) against a GL buffer created, filled and deleted each frame, on a
// headless OpenGL ES 3 context. The vertices start on a cache line, as a streaming source does: the
// C library's string copy on some processors runs many times slower when the destination lies 1 to
// 31 bytes past the source within a page, which a heap block just before the driver's buffers can
// give one side and not the other.
#include "Benchmarks/BenchmarkCompare.h"
#include "Benchmarks/Runtime/GfxDevice/HeadlessGLESBenchmarkContext.h"
#include "Runtime/GfxDevice/GLES/Buffers/DataBufferGLES.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
constexpr int32_t kFrameBytes = 64 * 1024;
constexpr int kFrames = 600;

void StreamVertices(benchmark::State& state)
{
    HeadlessGLESBenchmarkContext context(state);
    if (!context.Ready())
        return;
    {
        auto layer = std::make_unique<GLCallLayerGLES>();
        {
            LogCapture quiet;
            layer->Init(3);
        }
        layer->ResetGLState({});
        const GLEntryPointsGLES& gl = layer->gl;
        const std::unique_ptr<uint8_t, decltype(&std::free)> vertices(
            static_cast<uint8_t*>(std::aligned_alloc(64, kFrameBytes)), &std::free);
        std::memset(vertices.get(), 0x5A, kFrameBytes);
        auto pool = std::make_unique<BufferPoolGLES>();

        CompareWithReference(
            state,
            {.ours = "pool", .reference = "gen_data_delete", .unitsPerRound = kFrames,
             .unit = BenchmarkUnit::kMicroseconds},
            [&] {
                for (int frame = 0; frame < kFrames; ++frame)
                {
                    DataBufferGLES* buffer = pool->AcquireBuffer(kFrameBytes, kDataBufferVertexStream, false);
                    buffer->Upload(0, kFrameBytes, vertices.get());
                    buffer->RecordUse();
                    buffer->Release();
                    pool->AdvanceFrame();
                }
                gl.Finish();
            },
            [&] {
                for (int frame = 0; frame < kFrames; ++frame)
                {
                    GLuint buffer = 0;
                    gl.GenBuffers(1, &buffer);
                    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
                    gl.BufferData(GL_ARRAY_BUFFER, kFrameBytes, vertices.get(), GL_STREAM_DRAW);
                    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
                    gl.DeleteBuffers(1, &buffer);
                }
                gl.Finish();
            });
        pool.reset();
        layer.reset();
    }
}
} // namespace

BENCHMARK(StreamVertices)->Unit(benchmark::kMillisecond)->Iterations(20);
