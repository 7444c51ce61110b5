/*
 * Checks how vertex and index buffers borrow data buffers from a shared BufferPoolGLES and hand
 * them back. A buffer's usage is mapped to a data buffer usage, and EnsureDataBuffer then keeps
 * the held buffer or swaps it, depending on size and on whether the GPU may still be reading it.
 */
#include "Runtime/GfxDevice/GLES/Buffers/DrawBufferGLES.h"

#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "GLESTestSupport.h"

#include <memory>

namespace
{
using DrawBuffers = HeadlessGLES;
} // namespace

TEST(DrawBufferUsage, MappersPickDataBufferUsages)
{
    // The three arrays run in parallel. Usages 4 and 9 map like usage 1, to 5 for indices and 1
    // for vertices; usage 3 has its own vertex entry but shares index entry 5.
    const int32_t usages[] = {0, 1, 2, 3, 4, 9};
    const uint32_t index[] = {4, 5, 6, 5, 5, 5};
    const uint32_t vertex[] = {0, 1, 2, 3, 1, 1};
    for (size_t i = 0; i < std::size(usages); ++i)
    {
        EXPECT_EQ(IndexBufferUsageMapperGLES::Map(usages[i]), index[i]) << usages[i];
        EXPECT_EQ(VertexBufferUsageMapperGLES::Map(usages[i]), vertex[i]) << usages[i];
    }
}

// Rewriting every frame alternates between data buffers instead of waiting; growing or changing
// the usage gives the old one back.
TEST_F(DrawBuffers, BorrowAndReturnDataBuffers)
{
    GLCallLayerGLES* layer = InitLayer(3);
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    layer->ResetGLState({});
    // The pool is declared outside the inner scope because the buffers in it refer to the pool and
    // must be destroyed first.
    auto pool = std::make_unique<BufferPoolGLES>();
    {
        VertexBufferGLES vertices(*pool);
        vertices.SetUsage(1);
        DataBufferGLES* first = vertices.EnsureDataBuffer(512);
        first->EnsureSize(512);
        first->RecordUse();
        pool->AdvanceFrame();
        DataBufferGLES* second = vertices.EnsureDataBuffer(512);
        EXPECT_NE(second, first) << "the first is still in flight";
        second->EnsureSize(512);
        second->RecordUse();
        // The GPU is drained, then two advances follow, as a frame's fence is made at one advance
        // and read at the next.
        layer->gl.Finish();
        pool->AdvanceFrame();
        pool->AdvanceFrame();
        EXPECT_EQ(vertices.EnsureDataBuffer(512), second) << "once its frame completed the held buffer stays";
        // A held buffer is kept for a smaller request even at twice the size, although the pool
        // would not pick 512 bytes for 256.
        EXPECT_EQ(vertices.EnsureDataBuffer(256), second);
        EXPECT_EQ(pool->GetFreeBufferCount(), 1u) << "the first is back in the pool";

        vertices.SetUsage(0);
        EXPECT_EQ(vertices.GetDataBuffer(), nullptr);
        EXPECT_EQ(vertices.GetDataUsage(), uint32_t(kDataBufferVertexStatic));

        IndexBufferGLES indices(*pool);
        EXPECT_EQ(indices.kind, kGfxBufferIndex);
        DataBufferGLES* small = indices.EnsureDataBuffer(1000);
        EXPECT_EQ(small->GetUsage(), uint32_t(kDataBufferIndexStatic));
        DataBufferGLES* large = indices.EnsureDataBuffer(2000);
        EXPECT_NE(large, small);
        EXPECT_EQ(large->GetSize(), 2000);
    }
    // Free and in-flight buffers are summed, so the check holds whichever state the returned ones
    // are in.
    EXPECT_GE(pool->GetFreeBufferCount() + pool->GetInFlightBufferCount(), 3u);
}
