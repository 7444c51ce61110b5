// The recording fake bundle: the triangle scene's call list, completion order, the answers a test
// sets, and the references it leaves.
#include "Platform/Metal/FakeMetal.h"

#include "Tests/Platform/Metal/MetalTestScene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

using namespace MirelMetal;
using namespace MetalTestScene;

namespace
{
// Each test gets a fresh fixture object and opens the fake bundle through it. The fixture also
// serves as a leak check: SetUp notes how many objects live before the device is made, and
// TearDown expects the same number once the device is gone, so a test that keeps a reference too
// many fails there.
class MetalFake : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Metal.Open(MIREL_METAL_FAKE_BUNDLE, &error)) << error;
        auto* entry = reinterpret_cast<FakeMetalControl* (*)()>(m_Metal.Symbol("MirelMetalFakeControl"));
        ASSERT_NE(entry, nullptr);
        m_Control = entry();
        // Reset comes first, so that calls and answers from an earlier test do not show up here.
        // The baseline is read before the device is created, which is why TearDown has to release
        // the device before it compares.
        m_Control->Reset();
        m_LiveBefore = m_Control->LiveObjects();
        m_Device = m_Metal.createSystemDefaultDevice();
    }
    void TearDown() override
    {
        Release(m_Device);
        // GoogleTest runs TearDown even after a failed assertion in SetUp, and then the control
        // may not have been fetched.
        if (!m_Control)
            return;
        // The completion thread gives up its reference to a buffer just after its waiters wake.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // The loop only waits and judges nothing: it stops at the first matching count or after
        // two seconds, and the expectation below decides. A real leak therefore costs the full two
        // seconds.
        while (m_Control->LiveObjects() != m_LiveBefore && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(m_Control->LiveObjects(), m_LiveBefore);
    }

    MetalBundleLibrary m_Metal;
    FakeMetalControl* m_Control = nullptr;
    MTLDevice* m_Device = nullptr;
    int64_t m_LiveBefore = 0;
};
} // namespace

TEST_F(MetalFake, TriangleSceneGivesItsCallList)
{
    {
        // The scene's autoreleased descriptors go when this scope closes. The texture comes from a
        // new... method, so it is released by hand.
        AutoreleasePool pool(*m_Metal.bundle);
        MTLTexture* target = NewTexture(m_Metal, m_Device, MTLPixelFormatRGBA8Unorm, 64);
        DrawTriangleScene(m_Metal, m_Device, target);
        target->release();
    }
    // Names are numbered by kind in order of creation. The figures follow from the scene: 339 is
    // the byte length of kFlatColourSource, 24 is three vertices of 8 bytes, and 16 is the four
    // floats of the colour. Editing the shader text or reordering calls in the scene means editing
    // this list. Setting up descriptors leaves no line of its own.
    const std::vector<std::string> golden = {
        "bundle MTLCreateSystemDefaultDevice -> device1",
        "device1 newTextureWithDescriptor: type 2 format 70 64x64x1 levels 1 samples 1 -> texture1",
        "device1 newLibraryWithSource:options:error: 339 bytes -> library1",
        "library1 newFunctionWithName: \"vprog\" -> function1",
        "library1 newFunctionWithName: \"fshader\" -> function2",
        "device1 newRenderPipelineStateWithDescriptor:error: \"FlatColour\" vprog fshader depth 0 stencil 0 samples 1 "
        "color0 format 70 blend 0 1 0 0 1 0 0 mask 15 attribute0 29 0 1 layout1 8 1 1 -> pipeline1",
        "device1 newCommandQueue -> queue1",
        "queue1 commandBuffer -> commandBuffer1",
        "commandBuffer1 renderCommandEncoderWithDescriptor: ->encoder1 color0=texture1 level 0 slice 0 load 2 store 1 "
        "clear 0 0 1 1 resolve nil",
        "encoder1 setRenderPipelineState: pipeline1",
        "encoder1 setCullMode: 2",
        "device1 newBufferWithBytes:length:options: 24 0 -> buffer1",
        "device1 newBufferWithBytes:length:options: 16 0 -> buffer2",
        "encoder1 setVertexBuffer:offset:atIndex: buffer1 0 1",
        "encoder1 setFragmentBuffer:offset:atIndex: buffer2 0 0",
        "encoder1 drawPrimitives:vertexStart:vertexCount: 3 0 3",
        "encoder1 endEncoding",
        "commandBuffer1 commit",
        "commandBuffer1 waitUntilCompleted",
    };
    EXPECT_EQ(m_Control->Calls(), golden);
}

// Three buffers with two handlers each are committed in turn. Handler h of buffer i pushes i * 2 +
// h, so buffer 1's second handler pushes 3, and the sorted list 0 to 5 proves both the order of
// the buffers and the order of handlers within one buffer.
TEST_F(MetalFake, CompletesBuffersOnItsThreadInCommitOrder)
{
    AutoreleasePool pool(*m_Metal.bundle);
    MTLCommandQueue* queue = m_Device->newCommandQueue();
    std::mutex lock;
    std::vector<int> order;
    bool onCommittingThread = false;
    const std::thread::id committer = std::this_thread::get_id();
    MTLCommandBuffer* buffers[3];
    for (int i = 0; i < 3; ++i)
    {
        buffers[i] = queue->commandBuffer();
        for (int handler = 0; handler < 2; ++handler)
            buffers[i]->addCompletedHandler([&, i, handler](MTLCommandBuffer*) {
                std::lock_guard<std::mutex> guard(lock);
                order.push_back(i * 2 + handler);
                // The flag is or-ed, so a single handler run on the committing thread is enough to
                // fail the test.
                onCommittingThread |= std::this_thread::get_id() == committer;
            });
    }
    for (MTLCommandBuffer* buffer : buffers)
        buffer->commit();
    // Waiting for the last buffer covers the earlier ones, because they complete in commit order.
    // The wait also keeps the locals captured by reference alive until the handlers are done with
    // them.
    buffers[2]->waitUntilCompleted();
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_FALSE(onCommittingThread);
    }
    EXPECT_EQ(buffers[0]->status(), MTLCommandBufferStatusCompleted);
    queue->release();
}

TEST_F(MetalFake, AnswersWhatTheTestSets)
{
    EXPECT_TRUE(m_Device->respondsToSelector("supportsTextureSampleCount:"));
    EXPECT_TRUE(m_Device->supportsTextureSampleCount(4));
    EXPECT_FALSE(m_Device->supportsTextureSampleCount(2));
    // Bit n of the mask stands for sample count n: here 1, 2 and 8 are set, so 8 is now supported
    // and the default 4 no longer is.
    m_Control->SetSupportedSampleCounts((1u << 1) | (1u << 2) | (1u << 8));
    // This changes only what respondsToSelector says. The method itself still answers, as the
    // query for 8 samples shows.
    m_Control->SetAnswersSelector("supportsTextureSampleCount:", false);
    EXPECT_FALSE(m_Device->respondsToSelector("supportsTextureSampleCount:"));
    EXPECT_TRUE(m_Device->supportsTextureSampleCount(8));
    EXPECT_FALSE(m_Device->supportsTextureSampleCount(4));
    m_Control->Reset();
    EXPECT_TRUE(m_Device->respondsToSelector("supportsTextureSampleCount:"));
    // Reset empties the call list, and the respondsToSelector question asked since then adds no
    // line to it.
    EXPECT_EQ(m_Control->Calls(), (std::vector<std::string>{}));
}

TEST_F(MetalFake, BadSectionErrorNamesItAndTexturesKeepTheirBytes)
{
    AutoreleasePool pool(*m_Metal.bundle);
    NSError* error = nullptr;
    EXPECT_EQ(m_Device->newLibraryWithSource("#pragma function vprog vertex\nvoid main(){}\n#pragma function "
                                             "fshader compute\nvoid main(){}\n",
                                             nullptr, &error),
              nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedDescription(), "Shader source could not be read");
    EXPECT_EQ(error->localizedFailureReason(), "line 3: section 'fshader' has an unknown stage 'compute'");

    MTLTexture* texture = NewTexture(m_Metal, m_Device, MTLPixelFormatRGBA8Unorm, 4);
    const uint32_t pixels[2] = {0x11223344u, 0x55667788u};
    // Two pixels of 4 bytes make a row of 8 bytes. An origin away from (0, 0) shows that the
    // region is applied both when writing and when reading.
    texture->replaceRegion(MTLRegionMake2D(1, 2, 2, 1), 0, pixels, 8);
    uint32_t back[2] = {};
    texture->getBytes(back, 8, MTLRegionMake2D(1, 2, 2, 1), 0);
    EXPECT_EQ(back[0], pixels[0]);
    EXPECT_EQ(back[1], pixels[1]);
    texture->release();
}

TEST_F(MetalFake, LayerHandsOutDrawablesThatItsCommandBuffersPresent)
{
    AutoreleasePool pool(*m_Metal.bundle);
    auto* layer = NewInstance<CAMetalLayer>(*m_Metal.bundle, "CAMetalLayer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->nextDrawable(), nullptr); // no device yet
    layer->setDevice(m_Device);
    layer->setPixelFormat(MTLPixelFormatBGRA8Unorm_sRGB);
    layer->setDrawableSize({40, 30});
    std::mutex lock;
    std::vector<MTLTexture*> shown;
    layer->setPresentHandler([&](MTLTexture* texture) {
        std::lock_guard<std::mutex> guard(lock);
        shown.push_back(texture);
    });
    CAMetalDrawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->texture()->width(), 40u);
    EXPECT_EQ(drawable->texture()->height(), 30u);
    EXPECT_EQ(drawable->texture()->pixelFormat(), MTLPixelFormatBGRA8Unorm_sRGB);
    MTLCommandQueue* queue = m_Device->newCommandQueue();
    MTLCommandBuffer* buffer = queue->commandBuffer();
    buffer->presentDrawable(drawable);
    // presentDrawable only books the presentation; the count moves once the buffer has been
    // committed and completed.
    EXPECT_EQ(layer->presentedCount(), 0u);
    buffer->commit();
    buffer->waitUntilCompleted();
    EXPECT_EQ(layer->presentedCount(), 1u);
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(shown, (std::vector<MTLTexture*>{drawable->texture()}));
    }
    // Three textures in turn; a new size makes new ones.
    MTLTexture* first = drawable->texture();
    // With the drawable above these make three, so the fourth comes round to the first texture.
    layer->nextDrawable();
    layer->nextDrawable();
    EXPECT_EQ(layer->nextDrawable()->texture(), first);
    layer->setDrawableSize({20, 10});
    EXPECT_EQ(layer->nextDrawable()->texture()->width(), 20u);
    queue->release();
    layer->release();
}

// A drawable whose last reference went is handed out again for its texture, unshown; one still
// held is not, and a held drawable keeps its layer after the caller let the layer go.
TEST_F(MetalFake, LayerReusesTheDrawablesNoOneHolds)
{
    auto* layer = NewInstance<CAMetalLayer>(*m_Metal.bundle, "CAMetalLayer");
    layer->setDevice(m_Device);
    layer->setDrawableSize({8, 8});
    std::vector<CAMetalDrawable*> first;
    {
        AutoreleasePool pool(*m_Metal.bundle);
        for (int i = 0; i < 3; ++i)
            first.push_back(layer->nextDrawable());
        // One drawable is kept past the end of the pool, and another is presented directly,
        // without a command buffer.
        first[1]->retain();
        first[0]->present();
    }
    EXPECT_EQ(layer->presentedCount(), 1u);
    CAMetalDrawable* held = first[1];
    {
        AutoreleasePool pool(*m_Metal.bundle);
        // The turn is back at the first texture. Its drawable lost its last reference with the
        // pool, so the same object comes back and can be presented anew.
        CAMetalDrawable* again = layer->nextDrawable();
        EXPECT_EQ(again, first[0]);
        EXPECT_EQ(again->retainCount(), 1u); // the pool's, as for a new one
        again->present();
        EXPECT_EQ(layer->presentedCount(), 2u) << "a reused drawable is shown again";
        // Next in turn is the texture of the held drawable. That object is still in use, so a
        // different drawable wraps the same texture.
        CAMetalDrawable* other = layer->nextDrawable();
        EXPECT_NE(other, held);
        EXPECT_EQ(other->texture(), held->texture());
    }
    // The caller's reference goes here, but the held drawable keeps the layer alive for the
    // present below. TearDown's count then shows that the layer went with the drawable.
    layer->release();
    // The held drawable still presents into its layer, which goes with it.
    held->present();
    held->release();
}
