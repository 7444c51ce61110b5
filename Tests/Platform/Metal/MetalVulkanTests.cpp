// The Metal device layer over Vulkan on Mesa's CPU driver: passes with their load, store and
// resolve actions, draws, depth with stencil, decoded textures and completion, all read back.
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureDecompression.h"

#include "Tests/Platform/Metal/MetalTestScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

using namespace MirelMetal;
using namespace MetalTestScene;

namespace
{
// The callback through which the layer has compressed textures decoded by the engine. ETC2_RGB8 is
// the one format it maps; for others engineFormat is -1 and the result is false without the
// decoder being called. The size is passed twice, as the image is decoded at its own dimensions.
bool DecodeWithEngine(MTLPixelFormat format, NSUInteger width, NSUInteger height, const uint8_t* source,
                      size_t sourceSize, uint8_t* pixels)
{
    const int32_t engineFormat = format == MTLPixelFormatETC2_RGB8 ? kTexFormatETC2_RGB8 : -1;
    return engineFormat >= 0 &&
           DecompressTextureImage(engineFormat, static_cast<int32_t>(width), static_cast<int32_t>(height), source,
                                  sourceSize, static_cast<int32_t>(width), static_cast<int32_t>(height), pixels);
}

// Opening the bundle and making the device happen once for the suite, in the static members. Each
// test has its own queue and autorelease pool, so what a test autoreleases is gone before the next
// one starts.
class MetalVulkan : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The last argument 0 keeps a driver already chosen in the environment. It has to be set
        // before the device is made, because the Vulkan loader reads it when looking for drivers.
        setenv("VK_DRIVER_FILES", MIREL_LAVAPIPE_ICD, 0);
        std::string error;
        ASSERT_TRUE(s_Metal.Open(MIREL_METAL_VULKAN_BUNDLE, &error)) << error;
        s_Metal.bundle->registerTextureDecoder(MTLPixelFormatETC2_RGB8, DecodeWithEngine);
        s_Device = s_Metal.createSystemDefaultDevice();
        ASSERT_NE(s_Device, nullptr);
    }
    static void TearDownTestSuite()
    {
        Release(s_Device);
        s_Device = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_Device, nullptr);
        // Pushed before anything else is made, so it takes in the objects a test autoreleases,
        // including the textures from Texture().
        m_Pool = s_Metal.bundle->autoreleasePoolPush();
        m_Queue = s_Device->newCommandQueue();
    }
    void TearDown() override
    {
        Release(m_Queue);
        s_Metal.bundle->autoreleasePoolPop(m_Pool);
    }
    // Unlike NewTexture, this gives the reference to the test's pool, so tests do not release the
    // result. It is null when the device refuses the description, which the resolve test uses for
    // 2 samples.
    MTLTexture* Texture(MTLPixelFormat format, NSUInteger size, NSUInteger samples = 1)
    {
        MTLTexture* texture = NewTexture(s_Metal, s_Device, format, size, samples);
        if (texture)
            texture->autorelease();
        return texture;
    }
    // Commits and blocks until the work is done, so that textures may be read right after it.
    // Encoders should be ended first; the one test that leaves them open does so on purpose.
    static void RunAndWait(MTLCommandBuffer* buffer)
    {
        buffer->commit();
        buffer->waitUntilCompleted();
        EXPECT_EQ(buffer->status(), MTLCommandBufferStatusCompleted);
    }

    static MetalBundleLibrary s_Metal;
    static MTLDevice* s_Device;
    void* m_Pool = nullptr;
    MTLCommandQueue* m_Queue = nullptr;
};
MetalBundleLibrary MetalVulkan::s_Metal;
MTLDevice* MetalVulkan::s_Device = nullptr;

using Pixel = std::array<uint8_t, 4>;
} // namespace

TEST_F(MetalVulkan, PicksMesasDeviceWithSampleCountsOneAndFour)
{
    // llvmpipe is the name Mesa's CPU rasteriser reports. Exact pixel values below are expected of
    // that device.
    EXPECT_NE(s_Device->name().find("llvmpipe"), std::string::npos) << s_Device->name();
    EXPECT_TRUE(s_Device->respondsToSelector("supportsTextureSampleCount:"));
    // The list mixes the two supported counts with 2 and 8, which are refused, and with 3, which
    // is no power of two.
    for (NSUInteger count : {1u, 2u, 4u, 8u, 3u})
        EXPECT_EQ(s_Device->supportsTextureSampleCount(count), count == 1 || count == 4) << count;
}

TEST_F(MetalVulkan, ClearLoadActionReadsBackItsColour)
{
    MTLTexture* target = Texture(MTLPixelFormatRGBA8Unorm, 64);
    ASSERT_NE(target, nullptr);
    MTLCommandBuffer* buffer = m_Queue->commandBuffer();
    MTLRenderCommandEncoder* encoder =
        buffer->renderCommandEncoderWithDescriptor(ColourPass(s_Metal, target, MTLLoadActionClear, {0.2, 0.4, 0.6, 1.0}));
    ASSERT_NE(encoder, nullptr);
    // No draw is recorded: the load and store actions of the pass alone must fill the texture.
    encoder->endEncoding();
    RunAndWait(buffer);
    const std::vector<uint8_t> pixels = ReadPixels(target);
    // Channels are the clear colour times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153. The
    // probes include the corners, so a clear that covers only part of the target is noticed.
    for (NSUInteger y : {0u, 31u, 63u})
        for (NSUInteger x : {0u, 40u, 63u})
            EXPECT_EQ(PixelAt(pixels, 64, x, y), (Pixel{51, 102, 153, 255})) << x << "," << y;

    // A second pass that loads keeps the colour; one that stores nothing may not be read, so it
    // is left out.
    buffer = m_Queue->commandBuffer();
    // The clear colour given here is all zeros, so a pass that cleared instead of loading would
    // leave 0 where 51, 102 and 153 are expected.
    encoder = buffer->renderCommandEncoderWithDescriptor(ColourPass(s_Metal, target, MTLLoadActionLoad, {}));
    encoder->endEncoding();
    RunAndWait(buffer);
    EXPECT_EQ(PixelAt(ReadPixels(target), 64, 5, 5), (Pixel{51, 102, 153, 255}));
}

TEST_F(MetalVulkan, TriangleFromTwoFunctionLibraryShowsItsColourAtItsCentre)
{
    MTLTexture* target = Texture(MTLPixelFormatRGBA8Unorm, 64);
    DrawTriangleScene(s_Metal, s_Device, target);
    const std::vector<uint8_t> pixels = ReadPixels(target);
    // The centre of row 22 lies at clip y = 1 - 22.5 / 32, about 0.3, inside the triangle. Row 42
    // lies at about -0.33, below its base at y = 0, so an upside-down image would swap the two
    // results.
    EXPECT_EQ(PixelAt(pixels, 64, 32, 22), (Pixel{255, 0, 0, 255}));
    // Clip space's y is up: below the triangle, and in the corners, the clear colour stays.
    EXPECT_EQ(PixelAt(pixels, 64, 32, 42), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(pixels, 64, 1, 1), (Pixel{0, 0, 255, 255}));
}

TEST_F(MetalVulkan, WindingAndCullingJudgeTheTriangleAsSeen)
{
    // The scene's triangle runs clockwise: front-facing by default, so culling front faces drops it
    // and counter-clockwise winding makes it a back face.
    // Lines fill leaves the centroid empty.
    struct Case
    {
        // Cull mode, winding and fill are encoder state and not part of the pipeline, so one
        // pipeline serves all the cases.
        MTLCullMode cull;
        MTLWinding winding;
        MTLTriangleFillMode fill;
        bool drawn;
    };
    const Case cases[] = {
        {MTLCullModeBack, MTLWindingClockwise, MTLTriangleFillModeFill, true},
        {MTLCullModeFront, MTLWindingClockwise, MTLTriangleFillModeFill, false},
        {MTLCullModeBack, MTLWindingCounterClockwise, MTLTriangleFillModeFill, false},
        {MTLCullModeNone, MTLWindingCounterClockwise, MTLTriangleFillModeFill, true},
        {MTLCullModeNone, MTLWindingClockwise, MTLTriangleFillModeLines, false},
    };
    FlatColourPipeline pipeline;
    MakeFlatColourPipeline(s_Metal, s_Device, MTLPixelFormatRGBA8Unorm, 1, MTLPixelFormatInvalid,
                           MTLPixelFormatInvalid, &pipeline);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cull " << c.cull << " winding " << c.winding << " fill " << c.fill);
        // A new target for each case, so no colour from an earlier case can pass for this one's
        // result.
        MTLTexture* target = Texture(MTLPixelFormatRGBA8Unorm, 64);
        MTLCommandBuffer* buffer = m_Queue->commandBuffer();
        MTLRenderCommandEncoder* encoder =
            buffer->renderCommandEncoderWithDescriptor(ColourPass(s_Metal, target, MTLLoadActionClear, {0, 0, 0, 1}));
        encoder->setRenderPipelineState(pipeline.state);
        encoder->setCullMode(c.cull);
        encoder->setFrontFacingWinding(c.winding);
        encoder->setTriangleFillMode(c.fill);
        DrawShape(s_Device, encoder, kUpperTriangle, 3, MTLPrimitiveTypeTriangle, {0, 1, 0, 1});
        encoder->endEncoding();
        RunAndWait(buffer);
        // A dropped triangle, or one drawn only as lines, leaves the black clear colour at the
        // centroid.
        EXPECT_EQ(PixelAt(ReadPixels(target), 64, 32, 22), (c.drawn ? Pixel{0, 255, 0, 255} : Pixel{0, 0, 0, 255}));
    }
}

TEST_F(MetalVulkan, FourSamplePassResolvesIntoItsResolveTexture)
{
    MTLTexture* multisampled = Texture(MTLPixelFormatRGBA8Unorm, 64, 4);
    MTLTexture* resolved = Texture(MTLPixelFormatRGBA8Unorm, 64);
    ASSERT_NE(multisampled, nullptr);
    // The device supports 1 and 4 samples, so a texture with 2 is refused with null.
    EXPECT_EQ(Texture(MTLPixelFormatRGBA8Unorm, 64, 2), nullptr);
    FlatColourPipeline pipeline;
    // The pipeline's sample count must equal that of the texture it draws into, here 4.
    MakeFlatColourPipeline(s_Metal, s_Device, MTLPixelFormatRGBA8Unorm, 4, MTLPixelFormatInvalid,
                           MTLPixelFormatInvalid, &pipeline);
    MTLCommandBuffer* buffer = m_Queue->commandBuffer();
    // The store action resolves the samples into the second texture, and that is the only one read
    // afterwards.
    MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(ColourPass(
        s_Metal, multisampled, MTLLoadActionClear, {0, 0, 1, 1}, MTLStoreActionMultisampleResolve, resolved));
    encoder->setRenderPipelineState(pipeline.state);
    DrawShape(s_Device, encoder, kUpperTriangle, 3, MTLPrimitiveTypeTriangle, {1, 1, 0, 1});
    encoder->endEncoding();
    RunAndWait(buffer);
    const std::vector<uint8_t> pixels = ReadPixels(resolved);
    EXPECT_EQ(PixelAt(pixels, 64, 32, 22), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 64, 32, 42), (Pixel{0, 0, 255, 255}));
    // The edge of the triangle's left side is covered in part: an average of the two colours.
    int partial = 0;
    // Row 16 has its centre at clip y of about 0.48, where the triangle's left edge is at x of
    // about -0.23, inside column 24. Only some of that pixel's samples are covered, so its red
    // lies between 0 and 255, while columns well to either side are fully blue or fully yellow.
    for (NSUInteger x = 0; x < 32; ++x)
    {
        const Pixel p = PixelAt(pixels, 64, x, 16);
        partial += p[0] > 0 && p[0] < 255;
    }
    EXPECT_GE(partial, 1);
}

TEST_F(MetalVulkan, CompletionHandlersRunOffTheCommittingThreadInCommitOrder)
{
    std::mutex lock;
    std::vector<int> order;
    bool onCommittingThread = false;
    const std::thread::id committer = std::this_thread::get_id();
    MTLTexture* target = Texture(MTLPixelFormatRGBA8Unorm, 16);
    MTLCommandBuffer* buffers[3];
    for (int i = 0; i < 3; ++i)
    {
        buffers[i] = m_Queue->commandBuffer();
        // All three passes clear the same texture, with red at 0, 0.5 and 1, so the value left at
        // the end tells which pass ran last.
        MTLRenderCommandEncoder* encoder = buffers[i]->renderCommandEncoderWithDescriptor(
            ColourPass(s_Metal, target, MTLLoadActionClear, {i / 2.0, 0, 0, 1}));
        encoder->endEncoding();
        buffers[i]->addCompletedHandler([&, i](MTLCommandBuffer* done) {
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(i);
            onCommittingThread |= std::this_thread::get_id() == committer;
            // The handler must be given the very buffer it was added to, not a copy or a wrapper.
            EXPECT_EQ(done, buffers[i]);
        });
    }
    for (MTLCommandBuffer* buffer : buffers)
        buffer->commit();
    // The handlers use locals by reference, so the test must not go on before the last of them has
    // run. Completion in commit order makes the last buffer the one to wait for.
    buffers[2]->waitUntilCompleted();
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
        EXPECT_FALSE(onCommittingThread);
    }
    // The last buffer's clear is what the texture holds.
    EXPECT_EQ(PixelAt(ReadPixels(target), 16, 3, 3), (Pixel{255, 0, 0, 255}));
}

TEST_F(MetalVulkan, DepthAndStencilPairClearsAndStencilTestLimitsTheDraw)
{
    const NSUInteger size = 32;
    MTLTexture* colour = Texture(MTLPixelFormatRGBA8Unorm, size);
    // Depth and stencil are two textures here, used together as one pair. The end of the test
    // relies on that pairing.
    MTLTexture* depth = Texture(MTLPixelFormatDepth32Float, size);
    MTLTexture* stencil = Texture(MTLPixelFormatStencil8, size);
    ASSERT_TRUE(colour && depth && stencil);
    FlatColourPipeline pipeline;
    MakeFlatColourPipeline(s_Metal, s_Device, MTLPixelFormatRGBA8Unorm, 1, MTLPixelFormatDepth32Float,
                           MTLPixelFormatStencil8, &pipeline);
    // Makes a pass over the three textures with the same load action for each. The clear values
    // count only when that action is a clear; with a load they are ignored.
    auto pass = [&](MTLLoadAction load) {
        MTLRenderPassDescriptor* descriptor = ColourPass(s_Metal, colour, load, {0, 0, 0, 1});
        auto* depthAttachment = Make<MTLRenderPassDepthAttachmentDescriptor>(s_Metal, "MTLRenderPassDepthAttachmentDescriptor");
        depthAttachment->setTexture(depth);
        depthAttachment->setLoadAction(load);
        depthAttachment->setStoreAction(MTLStoreActionStore);
        depthAttachment->setClearDepth(1.0);
        auto* stencilAttachment =
            Make<MTLRenderPassStencilAttachmentDescriptor>(s_Metal, "MTLRenderPassStencilAttachmentDescriptor");
        stencilAttachment->setTexture(stencil);
        stencilAttachment->setLoadAction(load);
        stencilAttachment->setStoreAction(MTLStoreActionStore);
        stencilAttachment->setClearStencil(0);
        descriptor->setDepthAttachment(depthAttachment);
        descriptor->setStencilAttachment(stencilAttachment);
        return descriptor;
    };
    // Both faces share one description, so the winding of the strips below does not affect the
    // stencil result. Operations for a failed test are left at their default, which keeps the
    // stored value.
    auto stencilState = [&](MTLCompareFunction compare, MTLStencilOperation onPass) {
        auto* face = Make<MTLStencilDescriptor>(s_Metal, "MTLStencilDescriptor");
        face->setStencilCompareFunction(compare);
        face->setDepthStencilPassOperation(onPass);
        auto* descriptor = Make<MTLDepthStencilDescriptor>(s_Metal, "MTLDepthStencilDescriptor");
        descriptor->setFrontFaceStencil(face);
        descriptor->setBackFaceStencil(face);
        return Autorelease(s_Device->newDepthStencilStateWithDescriptor(descriptor));
    };

    MTLCommandBuffer* buffer = m_Queue->commandBuffer();
    // An empty pass, to show that the clears reach both textures without a draw.
    buffer->renderCommandEncoderWithDescriptor(pass(MTLLoadActionClear))->endEncoding();
    RunAndWait(buffer);
    // Both arrays start with values the clear cannot produce, -1 and 0xEE, so bytes that getBytes
    // did not write are noticed.
    std::vector<float> depths(size * size, -1.0f);
    depth->getBytes(depths.data(), size * 4, MTLRegionMake2D(0, 0, size, size), 0);
    std::vector<uint8_t> stencils(size * size, 0xEE);
    // Stencil takes one byte a pixel, so a row is `size` bytes, against size * 4 for the depth
    // floats.
    stencil->getBytes(stencils.data(), size, MTLRegionMake2D(0, 0, size, size), 0);
    EXPECT_EQ(depths, std::vector<float>(size * size, 1.0f));
    EXPECT_EQ(stencils, std::vector<uint8_t>(size * size, 0));

    // Mark the left half with stencil 1, then draw green over everything where the stencil is 1.
    buffer = m_Queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass(MTLLoadActionLoad));
    encoder->setRenderPipelineState(pipeline.state);
    encoder->setDepthStencilState(stencilState(MTLCompareFunctionAlways, MTLStencilOperationReplace));
    // One reference value serves both states: Replace writes it in the first draw, and Equal
    // compares with it in the second.
    encoder->setStencilReferenceValue(1);
    // This draw also paints the left half red. The second must cover that with green, so red left
    // over would mean that the stencil test refused pixels it should pass.
    DrawShape(s_Device, encoder, kLeftHalf, 4, MTLPrimitiveTypeTriangleStrip, {1, 0, 0, 1});
    encoder->setDepthStencilState(stencilState(MTLCompareFunctionEqual, MTLStencilOperationKeep));
    // The strip covers the whole target, but right of the middle the stencil is still 0, not 1, so
    // the black clear colour stays there.
    DrawShape(s_Device, encoder, kWholeTarget, 4, MTLPrimitiveTypeTriangleStrip, {0, 1, 0, 1});
    encoder->endEncoding();
    RunAndWait(buffer);
    const std::vector<uint8_t> pixels = ReadPixels(colour);
    stencil->getBytes(stencils.data(), size, MTLRegionMake2D(0, 0, size, size), 0);
    // Samples every seventh row and every third column. Columns 15 and 18 are the nearest on
    // either side of the border at 16.
    for (NSUInteger y = 0; y < size; y += 7)
        for (NSUInteger x = 0; x < size; x += 3)
        {
            const bool left = x < size / 2;
            EXPECT_EQ(PixelAt(pixels, size, x, y), (left ? Pixel{0, 255, 0, 255} : Pixel{0, 0, 0, 255})) << x << "," << y;
            EXPECT_EQ(stencils[y * size + x], left ? 1 : 0) << x << "," << y;
        }

    // The stencil texture belongs to that depth texture: with another it is dropped, with a log line.
    MTLTexture* otherDepth = Texture(MTLPixelFormatDepth32Float, size);
    std::string logged;
    // The log function is a plain function pointer, so the lambda cannot capture anything and has
    // to reach the string through a static.
    static std::string* s_Logged;
    s_Logged = &logged;
    s_Metal.bundle->setLogFunction([](const char* line) { *s_Logged += line; });
    MTLRenderPassDescriptor* refused = pass(MTLLoadActionLoad);
    // Only the depth texture is exchanged; the stencil texture is still the partner of the first
    // one.
    refused->depthAttachment()->setTexture(otherDepth);
    buffer = m_Queue->commandBuffer();
    buffer->renderCommandEncoderWithDescriptor(refused)->endEncoding();
    RunAndWait(buffer);
    // Taken out before `logged` goes out of scope, or a later log line would be written through a
    // dangling pointer.
    s_Metal.bundle->setLogFunction(nullptr);
    EXPECT_NE(logged.find("the stencil attachment is dropped"), std::string::npos) << logged;
}

TEST_F(MetalVulkan, Etc2TextureSamplesTheEngineDecodersPixels)
{
    // Two 4 x 4 blocks side by side: individual mode with differing colours, and a differential one.
    const uint8_t blocks[16] = {0xF0, 0x0F, 0x80, 0x00, 0x12, 0x34, 0x56, 0x78,
                                0x3A, 0x72, 0xC5, 0x02, 0xFF, 0x00, 0xA5, 0x5A};
    auto* descriptor = Make<MTLTextureDescriptor>(s_Metal, "MTLTextureDescriptor");
    descriptor->setPixelFormat(MTLPixelFormatETC2_RGB8);
    descriptor->setWidth(8);
    descriptor->setHeight(4);
    MTLTexture* texture = Autorelease(s_Device->newTextureWithDescriptor(descriptor));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pixelFormat(), MTLPixelFormatETC2_RGB8);
    // A row here is a row of blocks: two blocks of 8 bytes each, 16 bytes for the whole texture.
    texture->replaceRegion(MTLRegionMake2D(0, 0, 8, 4), 0, blocks, 16);
    std::vector<uint8_t> expected(8 * 4 * 4);
    // The expected pixels come from the same decoder the layer was given. The test therefore
    // checks the way through upload, sampling and read-back, not whether the decoder is right.
    ASSERT_TRUE(DecompressTextureImage(kTexFormatETC2_RGB8, 8, 4, blocks, sizeof blocks, 8, 4, expected.data()));

    // Drawn over an 8 x 4 target with nearest sampling, each pixel samples its own texel.
    static const char* kSampled = R"(
#pragma function vprog vertex
layout(location = 0) in vec2 in_pos;
layout(location = 0) out vec2 texcoord;
void main() { gl_Position = vec4(in_pos, 0.0, 1.0); texcoord = vec2(in_pos.x * 0.5 + 0.5, 0.5 - in_pos.y * 0.5); }
#pragma function fshader fragment
layout(location = 0) in vec2 texcoord;
layout(set = 2, binding = 0) uniform sampler2D tex;
layout(location = 0) out vec4 frag_data;
void main() { frag_data = texture(tex, texcoord); }
)";
    // In the shader above, texcoord turns y over: clip y 1, the top of the target, becomes texture
    // row 0. Without that the drawn rows would come out in reverse order.
    NSError* error = nullptr;
    MTLLibrary* library = Autorelease(s_Device->newLibraryWithSource(kSampled, nullptr, &error));
    ASSERT_NE(library, nullptr) << (error ? error->localizedFailureReason() : "");
    auto* pipelineDescriptor = Make<MTLRenderPipelineDescriptor>(s_Metal, "MTLRenderPipelineDescriptor");
    pipelineDescriptor->setVertexFunction(Autorelease(library->newFunctionWithName("vprog")));
    pipelineDescriptor->setFragmentFunction(Autorelease(library->newFunctionWithName("fshader")));
    auto* colour = Make<MTLRenderPipelineColorAttachmentDescriptor>(s_Metal, "MTLRenderPipelineColorAttachmentDescriptor");
    colour->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    pipelineDescriptor->colorAttachments().setObject(colour, 0);
    auto* vertex = Make<MTLVertexDescriptor>(s_Metal, "MTLVertexDescriptor");
    auto* position = Make<MTLVertexAttributeDescriptor>(s_Metal, "MTLVertexAttributeDescriptor");
    position->setFormat(MTLVertexFormatFloat2);
    position->setBufferIndex(1);
    vertex->attributes().setObject(position, 0);
    // The step function is left at its default, one step for each vertex.
    auto* layout = Make<MTLVertexBufferLayoutDescriptor>(s_Metal, "MTLVertexBufferLayoutDescriptor");
    layout->setStride(8);
    vertex->layouts().setObject(layout, 1);
    pipelineDescriptor->setVertexDescriptor(vertex);
    MTLRenderPipelineState* state = Autorelease(s_Device->newRenderPipelineStateWithDescriptor(pipelineDescriptor, &error));
    ASSERT_NE(state, nullptr);
    // Nothing is set on this descriptor, because nearest filtering is the default for a Metal
    // sampler. Linear filtering could blend neighbouring texels and spoil the exact comparison.
    auto* samplerDescriptor = Make<MTLSamplerDescriptor>(s_Metal, "MTLSamplerDescriptor");
    MTLSamplerState* sampler = Autorelease(s_Device->newSamplerStateWithDescriptor(samplerDescriptor));

    // Size and usage are set and the rest is left alone. The format defaults to RGBA8Unorm, which
    // has to agree with the pipeline's colour attachment.
    auto* targetDescriptor = Make<MTLTextureDescriptor>(s_Metal, "MTLTextureDescriptor");
    targetDescriptor->setWidth(8);
    targetDescriptor->setHeight(4);
    targetDescriptor->setUsage(MTLTextureUsageRenderTarget);
    MTLTexture* target = Autorelease(s_Device->newTextureWithDescriptor(targetDescriptor));
    MTLCommandBuffer* buffer = m_Queue->commandBuffer();
    MTLRenderCommandEncoder* encoder =
        buffer->renderCommandEncoderWithDescriptor(ColourPass(s_Metal, target, MTLLoadActionClear, {0, 0, 0, 0}));
    encoder->setRenderPipelineState(state);
    // Texture and sampler at index 0 together feed the one combined sampler that the shader
    // declares at set 2, binding 0.
    encoder->setFragmentTexture(texture, 0);
    encoder->setFragmentSamplerState(sampler, 0);
    MTLBuffer* positions = Autorelease(s_Device->newBufferWithBytes(kWholeTarget, sizeof kWholeTarget, 0));
    encoder->setVertexBuffer(positions, 0, 1);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    encoder->endEncoding();
    RunAndWait(buffer);
    std::vector<uint8_t> drawn(8 * 4 * 4);
    // 8 pixels of 4 bytes make rows of 32 bytes.
    target->getBytes(drawn.data(), 32, MTLRegionMake2D(0, 0, 8, 4), 0);
    EXPECT_EQ(drawn, expected);
    // The texture reads back the decoded pixels.
    std::vector<uint8_t> held(8 * 4 * 4);
    // Although the texture still reports the ETC2 format, reading takes the row size of decoded
    // pixels, 32 bytes, and not the 16 used for the upload.
    texture->getBytes(held.data(), 32, MTLRegionMake2D(0, 0, 8, 4), 0);
    EXPECT_EQ(held, expected);
}

TEST_F(MetalVulkan, BadSectionErrorNamesIt)
{
    NSError* error = nullptr;
    const char* source = "#pragma function vprog vertex\nvoid main() { gl_Position = vec4(0.0); }\n"
                         "#pragma function fshader fragment\nvoid main() { undeclared = 1.0; }\n";
    EXPECT_EQ(s_Device->newLibraryWithSource(source, nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->localizedDescription(), "Compilation failed in section 'fshader' (fragment)");
    // The compiler counts lines of the whole source.
    EXPECT_NE(error->localizedFailureReason().find("fshader:4:"), std::string::npos) << error->localizedFailureReason();
}

TEST_F(MetalVulkan, LayerDrawableShowsWhatItsCommandBufferRendered)
{
    auto* layer = Autorelease(NewInstance<CAMetalLayer>(*s_Metal.bundle, "CAMetalLayer"));
    layer->setDevice(s_Device);
    layer->setPixelFormat(MTLPixelFormatBGRA8Unorm);
    layer->setDrawableSize({16, 16});
    std::vector<uint8_t> shown;
    // The texture is read inside the handler, when it is presented. The wait in RunAndWait must
    // cover the handler, because `shown` is looked at right afterwards without a lock.
    layer->setPresentHandler([&](MTLTexture* texture) { shown = ReadPixels(texture); });
    CAMetalDrawable* drawable = layer->nextDrawable();
    ASSERT_NE(drawable, nullptr);
    MTLCommandBuffer* buffer = m_Queue->commandBuffer();
    buffer->renderCommandEncoderWithDescriptor(
               ColourPass(s_Metal, drawable->texture(), MTLLoadActionClear, {1.0, 0.0, 0.2, 1.0}))
        ->endEncoding();
    // Booked after the encoder has ended and before the commit, so the drawable is shown with the
    // finished clear in it.
    buffer->presentDrawable(drawable);
    RunAndWait(buffer);
    // An assertion, as PixelAt does not check its range and would read from an empty vector if the
    // handler had not run.
    ASSERT_EQ(shown.size(), 16u * 16u * 4u);
    // Blue, green, red, alpha in the drawable's format.
    EXPECT_EQ(PixelAt(shown, 16, 8, 8), (Pixel{51, 0, 255, 255}));
}

TEST_F(MetalVulkan, CubeAndVolumeTexturesKeepEachSliceAndLayer)
{
    auto* descriptor = Make<MTLTextureDescriptor>(s_Metal, "MTLTextureDescriptor");
    descriptor->setTextureType(MTLTextureTypeCube);
    descriptor->setWidth(4);
    descriptor->setHeight(4);
    // A 4 x 4 face has three levels, of 4, 2 and 1 pixels.
    descriptor->setMipmapLevelCount(3);
    MTLTexture* cube = Autorelease(s_Device->newTextureWithDescriptor(descriptor));
    ASSERT_NE(cube, nullptr);
    for (uint32_t face = 0; face < 6; ++face)
    {
        // Face 0 holds the bytes 01, face 5 the bytes 06. All four bytes of a texel are equal, so
        // channel order plays no part, and a mix-up of faces shows at once.
        const std::vector<uint32_t> texels(4 * 4, 0x01010101u * (face + 1));
        cube->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, face, texels.data(), 16, 0);
    }
    const uint32_t small = 0xAABBCCDDu;
    // Level 2 is a single texel. Writing it on face 5 must not touch level 0 of that face, which
    // the loop below reads.
    cube->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 2, 5, &small, 4, 0);
    for (uint32_t face = 0; face < 6; ++face)
    {
        uint32_t texel = 0;
        cube->getBytes(&texel, 4, 0, MTLRegionMake2D(3, 2, 1, 1), 0, face);
        EXPECT_EQ(texel, 0x01010101u * (face + 1)) << face;
    }
    uint32_t level2 = 0;
    cube->getBytes(&level2, 4, 0, MTLRegionMake2D(0, 0, 1, 1), 2, 5);
    EXPECT_EQ(level2, small);
    // A region outside the level is ignored and reads nothing.
    uint32_t untouched = 7;
    // Level 2 is one texel wide, so x = 1 lies just outside, and the 7 must survive.
    cube->getBytes(&untouched, 4, 0, MTLRegionMake2D(1, 0, 1, 1), 2, 5);
    EXPECT_EQ(untouched, 7u);

    // The descriptor is used again: width and height stay 4, while type, depth and level count are
    // set for the volume.
    descriptor->setTextureType(MTLTextureType3D);
    descriptor->setDepth(3);
    descriptor->setMipmapLevelCount(1);
    MTLTexture* volume = Autorelease(s_Device->newTextureWithDescriptor(descriptor));
    ASSERT_NE(volume, nullptr);
    // Rows of 24 bytes, images of 4 rows: the padding is skipped both ways.
    std::vector<uint32_t> padded(6 * 4 * 3, 0);
    for (uint32_t z = 0; z < 3; ++z)
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                padded[(z * 4 + y) * 6 + x] = z << 16 | y << 8 | x;
    volume->replaceRegion(MTLRegionMake3D(0, 0, 0, 4, 4, 3), 0, 0, padded.data(), 24, 96);
    std::vector<uint32_t> layer(2 * 2, 0);
    // Reads a 2 x 2 piece from x = 2, y = 1, z = 2 into tightly packed rows of 8 bytes. Every
    // texel spells its own place, so the first, z 2, y 1, x 2, is 0x20102.
    volume->getBytes(layer.data(), 8, 16, MTLRegionMake3D(2, 1, 2, 2, 2, 1), 0, 0);
    EXPECT_EQ(layer, (std::vector<uint32_t>{0x20102, 0x20103, 0x20202, 0x20203}));
}

TEST_F(MetalVulkan, BlitCopiesRegionsAndGeneratesMips)
{
    auto* descriptor = Make<MTLTextureDescriptor>(s_Metal, "MTLTextureDescriptor");
    descriptor->setWidth(8);
    descriptor->setHeight(8);
    // An 8 x 8 texture has four levels, of 8, 4, 2 and 1 pixels, so the last is level 3.
    descriptor->setMipmapLevelCount(4);
    MTLTexture* source = Autorelease(s_Device->newTextureWithDescriptor(descriptor));
    MTLTexture* destination = Autorelease(s_Device->newTextureWithDescriptor(descriptor));
    const std::vector<uint32_t> grey(8 * 8, 0xFF808080u);
    source->replaceRegion(MTLRegionMake2D(0, 0, 8, 8), 0, grey.data(), 32);
    // In memory, low byte first, this is red 255, green 0, blue 0, alpha 255.
    const uint32_t red = 0xFF0000FFu;
    source->replaceRegion(MTLRegionMake2D(5, 6, 1, 1), 0, &red, 4);

    MTLCommandBuffer* buffer = m_Queue->commandBuffer();
    MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
    ASSERT_NE(blit, nullptr);
    // Both operations go into one encoder. The copy reads level 0, which making the smaller levels
    // leaves as it is.
    blit->generateMipmapsForTexture(source);
    // The 2 x 2 piece starts at (4, 6), so the red texel at (5, 6) lands at (1, 0) of the
    // destination, which is copied[1].
    blit->copyFromTexture(source, 0, 0, {4, 6, 0}, {2, 2, 1}, destination, 0, 0, {0, 0, 0});
    blit->endEncoding();
    RunAndWait(buffer);
    uint32_t copied[4] = {};
    destination->getBytes(copied, 8, MTLRegionMake2D(0, 0, 2, 2), 0);
    EXPECT_EQ(copied[0], 0xFF808080u);
    EXPECT_EQ(copied[1], red);
    // The last level averages the grey with the one red texel of 64.
    uint32_t last = 0;
    source->getBytes(&last, 4, MTLRegionMake2D(0, 0, 1, 1), 3);
    const uint8_t* channels = reinterpret_cast<const uint8_t*>(&last);
    // For red that is (63 * 128 + 255) / 64 = 129, for green 63 * 128 / 64 = 126. The tolerance of
    // 2 allows for rounding at each of the three halvings.
    EXPECT_NEAR(channels[0], (63 * 128 + 255) / 64, 2);
    EXPECT_NEAR(channels[1], 63 * 128 / 64, 2);
    EXPECT_EQ(channels[3], 255);
}

TEST_F(MetalVulkan, UniformBlocksFollowTheirBuffersOffsets)
{
    // One buffer, two blocks 256 bytes apart, as the engine's constant ring lays them out; the
    // second draw moves only the offset. The buffer is longer than a block's window (64 KiB) past
    // both offsets, so both draws read through one binding.
    MTLTexture* target = Texture(MTLPixelFormatRGBA8Unorm, 32);
    FlatColourPipeline pipeline;
    MakeFlatColourPipeline(s_Metal, s_Device, MTLPixelFormatRGBA8Unorm, 1, MTLPixelFormatInvalid,
                           MTLPixelFormatInvalid, &pipeline);
    // The larger offset plus the window is 256 + 65536 = 65792 bytes, which fits in the 66048
    // allocated here.
    MTLBuffer* uniforms = Autorelease(s_Device->newBufferWithLength(65536 + 512, 0));
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    // Both colours are written before any draw is recorded, so the offset alone decides which one
    // a draw sees.
    std::memcpy(static_cast<uint8_t*>(uniforms->contents()) + 256, green, sizeof green);
    std::memcpy(uniforms->contents(), red, sizeof red);
    MTLBuffer* whole = Autorelease(s_Device->newBufferWithBytes(kWholeTarget, sizeof kWholeTarget, 0));
    MTLBuffer* left = Autorelease(s_Device->newBufferWithBytes(kLeftHalf, sizeof kLeftHalf, 0));
    MTLCommandBuffer* buffer = m_Queue->commandBuffer();
    MTLRenderCommandEncoder* encoder =
        buffer->renderCommandEncoderWithDescriptor(ColourPass(s_Metal, target, MTLLoadActionClear, {0, 0, 0, 1}));
    encoder->setRenderPipelineState(pipeline.state);
    encoder->setFragmentBuffer(uniforms, 0, 0);
    encoder->setVertexBuffer(whole, 0, 1);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    // The same buffer is bound again with another offset. The first draw must keep its offset of
    // 0, although both run only after the commit.
    encoder->setFragmentBuffer(uniforms, 256, 0);
    encoder->setVertexBuffer(left, 0, 1);
    encoder->drawPrimitives(MTLPrimitiveTypeTriangleStrip, 0, 4);
    encoder->endEncoding();
    RunAndWait(buffer);
    const std::vector<uint8_t> pixels = ReadPixels(target);
    // Column 4 lies in the left half, painted green by the second draw. Column 28 was reached by
    // the first draw only and stays red.
    EXPECT_EQ(PixelAt(pixels, 32, 4, 16), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 32, 28, 16), (Pixel{255, 0, 0, 255}));
}

namespace
{
// The layer's log lines while it lives.
class LayerLog
{
public:
    explicit LayerLog(MetalBundleLibrary& metal) : m_Metal(metal)
    {
        // The log function is a plain pointer without captures, so the text is reached through a
        // static. Only one LayerLog may live at a time, as a second would take over the pointer.
        // It is set before the function is installed, so the lambda does not meet a null.
        s_Text = &m_Text;
        m_Metal.bundle->setLogFunction([](const char* line) { *s_Text += line; });
    }
    ~LayerLog()
    {
        // The reverse order of the constructor: the function is taken out before its target is
        // cleared.
        m_Metal.bundle->setLogFunction(nullptr);
        s_Text = nullptr;
    }
    bool Has(const char* part) const { return m_Text.find(part) != std::string::npos; }
    const std::string& Text() const { return m_Text; }
    // Lets one test check two phases separately, without a line from the first answering for the
    // second.
    void Clear() { m_Text.clear(); }

private:
    static inline std::string* s_Text = nullptr;
    // Held by reference, so the library must outlive the log; the destructor still uses it.
    MetalBundleLibrary& m_Metal;
    std::string m_Text;
};
} // namespace

TEST_F(MetalVulkan, IndexedDrawsPastTheirIndexBufferAreDropped)
{
    // Six 16-bit indices (12 bytes) making two triangles over the whole target.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    struct Case
    {
        NSUInteger count;
        MTLIndexType type;
        NSUInteger offset;
        bool drawn;
    };
    // A draw passes when offset + count * index size stays within 12 bytes. Seven 16-bit indices
    // need 14, six from offset 2 also reach 14, and four 32-bit ones need 16. Offset 14 starts
    // behind the end, where 12 - 14 would wrap round in unsigned arithmetic. The last count is
    // 2^63 with a 64-bit NSUInteger: doubled it wraps to 0, so a check that simply multiplies
    // would let it pass.
    const Case cases[] = {
        {6, MTLIndexTypeUInt16, 0, true},
        {7, MTLIndexTypeUInt16, 0, false},
        {6, MTLIndexTypeUInt16, 2, false},
        {4, MTLIndexTypeUInt32, 0, false},
        {1, MTLIndexTypeUInt16, 14, false},
        {~NSUInteger(0) / 2 + 1, MTLIndexTypeUInt16, 0, false},
    };
    FlatColourPipeline pipeline;
    MakeFlatColourPipeline(s_Metal, s_Device, MTLPixelFormatRGBA8Unorm, 1, MTLPixelFormatInvalid,
                           MTLPixelFormatInvalid, &pipeline);
    // The buffers are only read by the draws, so all cases share them.
    MTLBuffer* positions = Autorelease(s_Device->newBufferWithBytes(kWholeTarget, sizeof kWholeTarget, 0));
    const float green[4] = {0, 1, 0, 1};
    MTLBuffer* uniforms = Autorelease(s_Device->newBufferWithBytes(green, sizeof green, 0));
    MTLBuffer* indexBuffer = Autorelease(s_Device->newBufferWithBytes(indices, sizeof indices, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " type " << c.type << " offset " << c.offset);
        // Made anew for each case, so a line logged by an earlier one cannot satisfy the check
        // below.
        LayerLog log(s_Metal);
        MTLTexture* target = Texture(MTLPixelFormatRGBA8Unorm, 16);
        MTLCommandBuffer* buffer = m_Queue->commandBuffer();
        MTLRenderCommandEncoder* encoder =
            buffer->renderCommandEncoderWithDescriptor(ColourPass(s_Metal, target, MTLLoadActionClear, {0, 0, 0, 1}));
        encoder->setRenderPipelineState(pipeline.state);
        encoder->setVertexBuffer(positions, 0, 1);
        encoder->setFragmentBuffer(uniforms, 0, 0);
        encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, c.count, c.type, indexBuffer, c.offset);
        encoder->endEncoding();
        RunAndWait(buffer);
        const std::vector<uint8_t> pixels = ReadPixels(target);
        EXPECT_EQ(PixelAt(pixels, 16, 4, 4), (c.drawn ? Pixel{0, 255, 0, 255} : Pixel{0, 0, 0, 255}));
        EXPECT_EQ(PixelAt(pixels, 16, 12, 12), (c.drawn ? Pixel{0, 255, 0, 255} : Pixel{0, 0, 0, 255}));
        // Works both ways: a dropped draw must be logged, and a valid one must not be.
        EXPECT_EQ(log.Has("an indexed draw reads past its index buffer and is dropped"), !c.drawn) << log.Text();
    }
}

TEST_F(MetalVulkan, TextureCopiesOutsideTheirTexturesAreDropped)
{
    // Sources filled with one texel value; each copy goes to a fresh zeroed texture of the same
    // shape, read back at the copy's destination origin.
    const uint32_t marker = 0xFF3366CCu;
    // Makes an 8 x 8 texture and fills every level with one value. The edge halves with the level,
    // 8 then 4, and the row and image sizes follow it. Depth is not halved, which fits the calls
    // here, as the volumes have a single level.
    auto filled = [&](MTLTextureType type, NSUInteger depth, NSUInteger levels, uint32_t value) {
        auto* descriptor = Make<MTLTextureDescriptor>(s_Metal, "MTLTextureDescriptor");
        descriptor->setTextureType(type);
        descriptor->setWidth(8);
        descriptor->setHeight(8);
        descriptor->setDepth(depth);
        descriptor->setMipmapLevelCount(levels);
        MTLTexture* texture = Autorelease(s_Device->newTextureWithDescriptor(descriptor));
        for (NSUInteger level = 0; level < levels; ++level)
        {
            const NSUInteger edge = 8 >> level;
            const std::vector<uint32_t> texels(edge * edge * depth, value);
            texture->replaceRegion(MTLRegionMake3D(0, 0, 0, edge, edge, depth), level, 0, texels.data(), edge * 4,
                                   edge * edge * 4);
        }
        return texture;
    };
    MTLTexture* flat = filled(MTLTextureType2D, 1, 2, marker);
    MTLTexture* volume = filled(MTLTextureType3D, 2, 1, marker);
    // Left unfilled, since its only case expects the copy to be refused because of its four
    // samples.
    MTLTexture* multisampled = Texture(MTLPixelFormatRGBA8Unorm, 8, 4);
    ASSERT_TRUE(flat && volume && multisampled);

    struct Case
    {
        const char* name;
        bool fromVolume;
        bool fromMultisampled;
        NSUInteger sourceSlice, sourceLevel;
        MTLOrigin sourceOrigin;
        MTLSize size;
        NSUInteger destinationSlice, destinationLevel;
        MTLOrigin destinationOrigin;
        bool copied;
    };
    // Origin plus size must stay within the level. A width of 2 from x = 7 ends at 9 of 8, and
    // depth 2 from layer 1 ends at 3 of 2. The level's own size counts, so 8 x 8 does not fit into
    // level 1, which is 4 x 4. A copy with a size of zero is dropped and logged like the rest.
    const Case cases[] = {
        {"inside", false, false, 0, 0, {6, 6, 0}, {2, 2, 1}, 0, 0, {1, 2, 0}, true},
        {"inside the last level", false, false, 0, 1, {0, 0, 0}, {4, 4, 1}, 0, 1, {0, 0, 0}, true},
        {"source width past", false, false, 0, 0, {7, 0, 0}, {2, 1, 1}, 0, 0, {0, 0, 0}, false},
        {"source origin past", false, false, 0, 0, {0, 9, 0}, {1, 1, 1}, 0, 0, {0, 0, 0}, false},
        {"source level past", false, false, 0, 2, {0, 0, 0}, {1, 1, 1}, 0, 0, {0, 0, 0}, false},
        {"source slice past", false, false, 1, 0, {0, 0, 0}, {1, 1, 1}, 0, 0, {0, 0, 0}, false},
        {"destination past", false, false, 0, 0, {0, 0, 0}, {2, 2, 1}, 0, 0, {7, 7, 0}, false},
        {"destination level past", false, false, 0, 0, {0, 0, 0}, {8, 8, 1}, 0, 1, {0, 0, 0}, false},
        {"depth on a 2D texture", false, false, 0, 0, {0, 0, 0}, {1, 1, 2}, 0, 0, {0, 0, 0}, false},
        {"layer 1 of a 2D texture", false, false, 0, 0, {0, 0, 1}, {1, 1, 1}, 0, 0, {0, 0, 0}, false},
        {"nothing to copy", false, false, 0, 0, {0, 0, 0}, {0, 1, 1}, 0, 0, {0, 0, 0}, false},
        {"volume layer 1", true, false, 0, 0, {0, 0, 1}, {2, 2, 1}, 0, 0, {3, 3, 1}, true},
        {"volume depth past", true, false, 0, 0, {0, 0, 1}, {2, 2, 2}, 0, 0, {0, 0, 0}, false},
        {"volume destination layer past", true, false, 0, 0, {0, 0, 0}, {1, 1, 1}, 0, 0, {0, 0, 2}, false},
        {"sample counts differ", false, true, 0, 0, {0, 0, 0}, {1, 1, 1}, 0, 0, {0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MTLTexture* source = c.fromMultisampled ? multisampled : c.fromVolume ? volume : flat;
        // Made before the log is opened, so that only lines from the copy itself are counted.
        MTLTexture* destination =
            c.fromVolume ? filled(MTLTextureType3D, 2, 1, 0) : filled(MTLTextureType2D, 1, 2, 0);
        LayerLog log(s_Metal);
        MTLCommandBuffer* buffer = m_Queue->commandBuffer();
        MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
        blit->copyFromTexture(source, c.sourceSlice, c.sourceLevel, c.sourceOrigin, c.size, destination,
                              c.destinationSlice, c.destinationLevel, c.destinationOrigin);
        blit->endEncoding();
        RunAndWait(buffer);
        EXPECT_EQ(log.Has("a texture copy outside its textures is dropped"), !c.copied) << log.Text();
        const MTLOrigin& at = c.destinationOrigin;
        // A dropped copy may name a level or origin that does not exist, so the read falls back to
        // level 0 and limits the origin to the last texel: destination z = 2 of a volume becomes
        // 1.
        const NSUInteger level = c.copied ? c.destinationLevel : 0;
        // 7 is neither the marker nor zero, so a read that returned nothing fails in both kinds of
        // case.
        uint32_t texel = 7;
        destination->getBytes(&texel, 4, 4, MTLRegionMake3D(std::min<NSUInteger>(at.x, 7 >> level),
                                                            std::min<NSUInteger>(at.y, 7 >> level),
                                                            c.fromVolume ? std::min<NSUInteger>(at.z, 1) : 0, 1, 1, 1),
                              level, 0);
        EXPECT_EQ(texel, c.copied ? marker : 0u);
    }
}

TEST_F(MetalVulkan, CommitEndsAnEncoderLeftOpen)
{
    LayerLog log(s_Metal);
    MTLTexture* target = Texture(MTLPixelFormatRGBA8Unorm, 16);
    MTLCommandBuffer* buffer = m_Queue->commandBuffer();
    MTLRenderCommandEncoder* encoder =
        buffer->renderCommandEncoderWithDescriptor(ColourPass(s_Metal, target, MTLLoadActionClear, {1, 0, 0, 1}));
    ASSERT_NE(encoder, nullptr);
    // A second encoder is refused while the first is open.
    EXPECT_EQ(buffer->blitCommandEncoder(), nullptr);
    // The buffer is committed without endEncoding. The refused blit encoder above must not have
    // disturbed the open one, whose clear is checked below.
    RunAndWait(buffer);
    EXPECT_TRUE(log.Has("command buffer committed with an encoder still open; it is ended")) << log.Text();
    EXPECT_EQ(PixelAt(ReadPixels(target), 16, 8, 8), (Pixel{255, 0, 0, 255}));
    // Ending it afterwards changes nothing, and the committed buffer makes no further encoder.
    encoder->endEncoding();
    // This null has another cause than the one above: no encoder is open any more, but the buffer
    // has been committed.
    EXPECT_EQ(buffer->blitCommandEncoder(), nullptr);

    // A blit encoder left open: its copy is done.
    log.Clear();
    MTLTexture* copy = Texture(MTLPixelFormatRGBA8Unorm, 16);
    buffer = m_Queue->commandBuffer();
    MTLBlitCommandEncoder* blit = buffer->blitCommandEncoder();
    ASSERT_NE(blit, nullptr);
    // Copies the whole red target into a new texture, so red in the result can only come from this
    // blit.
    blit->copyFromTexture(target, 0, 0, {0, 0, 0}, {16, 16, 1}, copy, 0, 0, {0, 0, 0});
    RunAndWait(buffer);
    EXPECT_TRUE(log.Has("command buffer committed with an encoder still open; it is ended")) << log.Text();
    EXPECT_EQ(PixelAt(ReadPixels(copy), 16, 3, 12), (Pixel{255, 0, 0, 255}));
}
