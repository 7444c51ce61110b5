#include "Runtime/GfxDevice/GLES/Buffers/DataBufferGLES.h"

#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using Slot = GLCallCounter::Slot;

// A pool on a fresh ES 3 layer with its state reset; the pool goes before the context.
class DataBuffers : public HeadlessGLES
{
protected:
    GLCallLayerGLES* Start(int32_t level = 3)
    {
        GLCallLayerGLES* layer = InitLayer(level);
        if (layer == nullptr)
            return nullptr;
        layer->ResetGLState({});
        m_Pool = std::make_unique<BufferPoolGLES>();
        return layer;
    }
    void TearDown() override
    {
        m_Pool.reset();
        HeadlessGLES::TearDown();
    }

    // A buffer used now and released at once.
    DataBufferGLES* UsedAndReleased(int32_t size, uint32_t usage)
    {
        DataBufferGLES* buffer = m_Pool->AcquireBuffer(size, usage, false);
        buffer->EnsureSize(size);
        buffer->RecordUse();
        buffer->Release();
        return buffer;
    }
    // Frames advanced until the buffer is free again.
    void AdvanceUntilFree(size_t freeCount)
    {
        for (int i = 0; i < 8 && m_Pool->GetFreeBufferCount() < freeCount; ++i)
        {
            glFinish();
            m_Pool->AdvanceFrame();
        }
    }

    std::unique_ptr<BufferPoolGLES> m_Pool;
};

// The bytes of the buffer's storage, read through a mapping.
std::vector<uint8_t> ReadBack(GLCallLayerGLES& layer, DataBufferGLES& buffer)
{
    std::vector<uint8_t> bytes(size_t(buffer.GetSize()));
    const void* mapped = buffer.Map(0, buffer.GetSize(), GL_MAP_READ_BIT);
    if (mapped != nullptr)
        std::memcpy(bytes.data(), mapped, bytes.size());
    buffer.Unmap();
    (void)layer;
    return bytes;
}
} // namespace

// A free buffer is reused only when it is under one and a half times the size asked for, and
// the smallest that fits is taken.
TEST_F(DataBuffers, ReuseTakesTheSmallestFitUnderOneAndAHalf)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    DataBufferGLES* large = UsedAndReleased(1600, kDataBufferVertexDynamic);
    DataBufferGLES* fitting = UsedAndReleased(1400, kDataBufferVertexDynamic);
    AdvanceUntilFree(2);
    ASSERT_EQ(m_Pool->GetFreeBufferCount(), 2u);
    DataBufferGLES* otherUsage = m_Pool->AcquireBuffer(1000, kDataBufferVertexStatic, false);
    EXPECT_EQ(otherUsage->GetSize(), 1000) << "another usage's pool is not searched";
    DataBufferGLES* taken = m_Pool->AcquireBuffer(1000, kDataBufferVertexDynamic, false);
    EXPECT_EQ(taken, fitting);
    // 1600 is not below 1500: the large one stays in the pool.
    DataBufferGLES* second = m_Pool->AcquireBuffer(1000, kDataBufferVertexDynamic, false);
    EXPECT_NE(second, large);
    EXPECT_EQ(m_Pool->GetFreeBufferCount(), 1u);
    for (DataBufferGLES* buffer : {otherUsage, taken, second})
        buffer->Release();

    std::unique_ptr<BufferPoolGLES> lone = std::make_unique<BufferPoolGLES>();
    DataBufferGLES* tooLarge = lone->AcquireBuffer(1500, kDataBufferVertexDynamic, false);
    tooLarge->Release();
    ASSERT_EQ(lone->GetFreeBufferCount(), 1u);
    DataBufferGLES* fresh = lone->AcquireBuffer(1000, kDataBufferVertexDynamic, false);
    EXPECT_NE(fresh, tooLarge);
    EXPECT_EQ(fresh->GetSize(), 1000);
    fresh->Release();
}

// A buffer released in the frame that used it stays out of the free pools until that frame has
// completed: a fence of the frame with sync objects, four frames later without.
TEST_F(DataBuffers, ReleasedInFlightWaitsForItsFrame)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    ASSERT_TRUE(GetGLESCaps().hasSyncObjects);
    DataBufferGLES* buffer = UsedAndReleased(256, kDataBufferVertexStream);
    EXPECT_EQ(m_Pool->GetInFlightBufferCount(), 1u);
    DataBufferGLES* meanwhile = m_Pool->AcquireBuffer(256, kDataBufferVertexStream, false);
    EXPECT_NE(meanwhile, buffer);
    // The frame's fence is made at this advance and read at the next one.
    m_Pool->AdvanceFrame();
    EXPECT_EQ(m_Pool->GetInFlightBufferCount(), 1u);
    glFinish();
    m_Pool->AdvanceFrame();
    EXPECT_EQ(m_Pool->GetInFlightBufferCount(), 0u);
    EXPECT_EQ(m_Pool->AcquireBuffer(256, kDataBufferVertexStream, false), buffer);
    buffer->Release();
    meanwhile->Release();

    GetGLESCaps().hasSyncObjects = false;
    BufferPoolGLES unfenced;
    DataBufferGLES* other = unfenced.AcquireBuffer(256, kDataBufferVertexStream, false);
    other->RecordUse();
    other->Release();
    for (int frame = 0; frame < 3; ++frame)
    {
        unfenced.AdvanceFrame();
        EXPECT_EQ(unfenced.GetInFlightBufferCount(), 1u) << "frame " << frame;
    }
    unfenced.AdvanceFrame();
    EXPECT_EQ(unfenced.GetInFlightBufferCount(), 0u);
    EXPECT_EQ(unfenced.GetFreeBufferCount(), 1u);
}

// Idle free buffers go at collections (every tenth frame): large ones after 9 idle frames,
// small ones after 59.
TEST_F(DataBuffers, CollectionDeletesIdleBuffersBySize)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    GetGLESCaps().hasSyncObjects = false;
    struct Case
    {
        int32_t size;
        uint32_t idleFrames;
    };
    for (const Case c : {Case{300000, 9}, Case{600, 59}})
    {
        BufferPoolGLES pool;
        // Start right after a collection, so that the first at least `idleFrames` later counts.
        while (pool.GetCurrentFrame() % 10 != 0)
            pool.AdvanceFrame();
        DataBufferGLES* buffer = pool.AcquireBuffer(c.size, kDataBufferVertexDynamic, false);
        buffer->EnsureSize(c.size);
        buffer->RecordUse();
        const uint32_t used = pool.GetCurrentFrame();
        buffer->Release();
        uint32_t deletedAt = 0;
        while (deletedAt == 0 && pool.GetCurrentFrame() < used + 200)
        {
            pool.AdvanceFrame();
            if (pool.GetFreeBufferCount() + pool.GetInFlightBufferCount() == 0)
                deletedAt = pool.GetCurrentFrame();
        }
        const uint32_t firstCollection = (used + c.idleFrames + 9) / 10 * 10;
        EXPECT_EQ(deletedAt, firstCollection) << c.size << " bytes";
    }
}

// An unknown usage is reported, falls back to dynamic data and still holds data.
TEST_F(DataBuffers, InvalidUsageIsReportedAndStillWorks)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    DataBufferGLES* buffer = nullptr;
    {
        LogCapture capture;
        buffer = m_Pool->AcquireBuffer(16, 11, false);
        EXPECT_EQ(capture.Text(), "ERROR: Invalid DataBufferGLES usage: 11");
    }
    EXPECT_EQ(buffer->GetGLUsage(), GLenum(GL_DYNAMIC_DRAW));
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    buffer->Upload(0, 16, data);
    EXPECT_EQ(ReadBack(*layer, *buffer), std::vector<uint8_t>(data, data + 16));
    buffer->RecordUse();
    buffer->Release();
    glFinish();
    m_Pool->AdvanceFrame();
    m_Pool->AdvanceFrame();
    EXPECT_EQ(m_Pool->GetInFlightBufferCount() + m_Pool->GetFreeBufferCount(), 0u);
}

// Uploads allocate lazily, partial uploads land at their offset, and a cleared acquire of a
// reused buffer reads back as zeros.
TEST_F(DataBuffers, UploadsAndClearedReuse)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    GLCallCounter counter(layer->gl);
    DataBufferGLES* buffer = m_Pool->AcquireBuffer(8, kDataBufferVertexStatic, false);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotGenBuffers), 0u);
    const uint8_t tail[4] = {9, 8, 7, 6};
    buffer->Upload(4, 4, tail);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotGenBuffers), 1u);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotBufferData), 1u);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotBufferSubData), 1u);
    EXPECT_EQ(buffer->GetWriteFrame(), m_Pool->GetCurrentFrame());
    const std::vector<uint8_t> bytes = ReadBack(*layer, *buffer);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()), std::vector<uint8_t>(tail, tail + 4));

    const uint8_t whole[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    buffer->Upload(0, 8, whole);
    buffer->Release();
    ASSERT_EQ(m_Pool->GetFreeBufferCount(), 1u);
    GLCallCounter::Reset();
    DataBufferGLES* cleared = m_Pool->AcquireBuffer(8, kDataBufferVertexStatic, true);
    ASSERT_EQ(cleared, buffer);
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotGenBuffers), 0u);
    EXPECT_EQ(ReadBack(*layer, *cleared), std::vector<uint8_t>(8, 0));
    cleared->Release();
}

// Deleting a buffer unbinds it first from the cached bindings holding it.
TEST_F(DataBuffers, DeleteUnbindsCachedBindings)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    GLuint buffer = layer->CreateBuffer(kGLBufferArray, 64, nullptr, GL_DYNAMIC_DRAW);
    const GLuint name = buffer;
    layer->BindUniformBufferBase(5, buffer);
    layer->BindElementArrayBuffer(buffer);
    layer->elementArrayBindingChanged = false;
    layer->DeleteGLBuffer(buffer);
    EXPECT_EQ(buffer, kGLUnsetName);
    EXPECT_EQ(layer->GetUniformBufferBase(5), 0u);
    EXPECT_EQ(layer->GetBoundBuffer(kGLBufferElementArray), 0u);
    EXPECT_TRUE(layer->elementArrayBindingChanged);
    GLint bound = -1;
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 5, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsBuffer(name));
}

// Uniform blocks: unchanged writes leave a block clean, commits upload only dirty blocks and
// rename a block whose buffer is still in flight.
TEST_F(DataBuffers, UniformBlocksUploadOnlyChanges)
{
    GLCallLayerGLES* layer = Start();
    if (layer == nullptr)
        GTEST_SKIP() << "no ES 3 context";
    UniformBufferSetGLES set(*m_Pool);
    set.AddBlock(3, 32);
    set.AddBlock(3, 32);
    ASSERT_EQ(set.GetBlockCount(), 1u);
    const int32_t index = set.FindBlock(3, 2, 32);
    ASSERT_EQ(index, 0);
    EXPECT_EQ(set.FindBlock(3, -1, 16), -1);
    const float value = 1.0f;
    set.SetBlockData(index, 4, &value, 4);
    set.CommitBlocks();
    EXPECT_FALSE(set.IsBlockDirty(index));
    DataBufferGLES* first = set.GetBlockBuffer(index);
    EXPECT_EQ(layer->GetUniformBufferBase(2), first->GetBuffer());

    GLCallCounter counter(layer->gl);
    set.SetBlockData(index, 4, &value, 4);
    const float same[2] = {0.0f, 1.0f};
    set.SetBlockData(index, 0, same, 8);
    EXPECT_FALSE(set.IsBlockDirty(index));
    set.CommitBlocks();
    EXPECT_EQ(GLCallCounter::Count(Slot::kSlotBufferData) + GLCallCounter::Count(Slot::kSlotBufferSubData), 0u);

    set.RecordBlocksUsed();
    const float other = 2.0f;
    set.SetBlockData(index, 4, &other, 4);
    EXPECT_TRUE(set.IsBlockDirty(index));
    set.CommitBlocks();
    DataBufferGLES* renamed = set.GetBlockBuffer(index);
    EXPECT_NE(renamed, first);
    EXPECT_EQ(layer->GetUniformBufferBase(2), renamed->GetBuffer());
    const std::vector<uint8_t> bytes = ReadBack(*layer, *renamed);
    float read = 0.0f;
    std::memcpy(&read, bytes.data() + 4, 4);
    EXPECT_EQ(read, 2.0f);
    EXPECT_EQ(m_Pool->GetInFlightBufferCount(), 1u);
    set.ClearBlocks();
}
