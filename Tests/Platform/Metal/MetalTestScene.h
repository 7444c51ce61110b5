/*
 * Builds Metal objects through whichever bundle it is handed, from single descriptors up to a
 * finished draw. DrawTriangleScene runs the whole path: pipeline, queue, command buffer, encoder,
 * state, shape, end, commit and wait, after which the target can be read back. Ownership follows
 * Cocoa's rule: objects from Make are autoreleased, so callers need a pool open, while results of
 * new... methods are released by whoever holds them. Buffer indices tie the parts together: the
 * pipeline fetches in_pos from vertex buffer 1, and DrawShape binds its positions there.
 */
#pragma once

// A small scene both bundles draw: a library of two functions, a pipeline over a vertex buffer at
// index 1 and a fragment uniform block, and helpers for passes and read-back.
#include "Platform/Metal/MetalBundle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace MetalTestScene
{
using namespace MirelMetal;

// Positions in clip space (y up); the colour from the fragment stage's uniform block.
inline const char* kFlatColourSource = R"(// A flat-coloured shape.
#pragma function vprog vertex
layout(location = 0) in vec2 in_pos;
void main() { gl_Position = vec4(in_pos, 0.0, 1.0); }

#pragma function fshader fragment
layout(set = 0, binding = 1, std140) uniform FragmentUniforms { vec4 colour; };
layout(location = 0) out vec4 frag_data;
void main() { frag_data = colour; }
)";

// A triangle in the upper half, clockwise as seen: its centroid (0, 0.3) is pixel (32, 22) of a
// 64 x 64 target, and pixel (32, 42) lies below it.
inline const float kUpperTriangle[6] = {-0.5f, 0.0f, 0.0f, 0.9f, 0.5f, 0.0f};
// Four corners in triangle strip order: bottom left, top left, bottom right, top right. With x
// from -1 to 0 it covers columns 0 to 15 of a 32-pixel target.
inline const float kLeftHalf[8] = {-1.0f, -1.0f, -1.0f, 1.0f, 0.0f, -1.0f, 0.0f, 1.0f};
inline const float kWholeTarget[8] = {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f, 1.0f};

// NewInstance returns a reference the caller owns, and autorelease hands it to the open pool, so
// callers do not release the result. A null instance is passed on as null.
template <class T> T* Make(MetalBundleLibrary& metal, const char* className)
{
    T* made = NewInstance<T>(*metal.bundle, className);
    if (made)
        made->autorelease();
    return made;
}

// The descriptor goes with the pool, but the returned texture belongs to the caller, who must
// release or autorelease it. Any sample count above 1 switches to the multisample texture type.
inline MTLTexture* NewTexture(MetalBundleLibrary& metal, MTLDevice* device, MTLPixelFormat format, NSUInteger size,
                              NSUInteger samples = 1)
{
    auto* descriptor = Make<MTLTextureDescriptor>(metal, "MTLTextureDescriptor");
    descriptor->setTextureType(samples > 1 ? MTLTextureType2DMultisample : MTLTextureType2D);
    descriptor->setPixelFormat(format);
    descriptor->setWidth(size);
    descriptor->setHeight(size);
    descriptor->setSampleCount(samples);
    descriptor->setUsage(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget);
    return device->newTextureWithDescriptor(descriptor);
}

// Owns both objects and releases them when it leaves scope, also when an assertion ended the work
// half way, which is why the members start as null. It is filled through a pointer; a copy would
// release the same objects a second time.
struct FlatColourPipeline
{
    MTLLibrary* library = nullptr;
    MTLRenderPipelineState* state = nullptr;
    ~FlatColourPipeline()
    {
        Release(state);
        Release(library);
    }
};

// GoogleTest's ASSERT macros need a function returning void, so the result goes into `out`. A
// failed assertion leaves only this function, so a caller that depends on the pipeline checks
// out->state itself.
inline void MakeFlatColourPipeline(MetalBundleLibrary& metal, MTLDevice* device, MTLPixelFormat colour,
                                   NSUInteger samples, MTLPixelFormat depth, MTLPixelFormat stencil,
                                   FlatColourPipeline* out)
{
    NSError* error = nullptr;
    out->library = device->newLibraryWithSource(kFlatColourSource, nullptr, &error);
    ASSERT_NE(out->library, nullptr) << (error ? error->localizedFailureReason() : "");
    MTLFunction* vertex = out->library->newFunctionWithName("vprog");
    MTLFunction* fragment = out->library->newFunctionWithName("fshader");
    auto* descriptor = Make<MTLRenderPipelineDescriptor>(metal, "MTLRenderPipelineDescriptor");
    descriptor->setVertexFunction(vertex);
    descriptor->setFragmentFunction(fragment);
    // The descriptor holds its own references to the functions, so ours can go at once.
    Release(vertex);
    Release(fragment);
    auto* attachment =
        Make<MTLRenderPipelineColorAttachmentDescriptor>(metal, "MTLRenderPipelineColorAttachmentDescriptor");
    attachment->setPixelFormat(colour);
    descriptor->colorAttachments().setObject(attachment, 0);
    descriptor->setSampleCount(samples);
    descriptor->setDepthAttachmentPixelFormat(depth);
    descriptor->setStencilAttachmentPixelFormat(stencil);
    auto* vertexDescriptor = Make<MTLVertexDescriptor>(metal, "MTLVertexDescriptor");
    auto* position = Make<MTLVertexAttributeDescriptor>(metal, "MTLVertexAttributeDescriptor");
    position->setFormat(MTLVertexFormatFloat2);
    position->setOffset(0);
    // This names the entry of the layouts array that describes the buffer, so it must match the
    // index 1 used for the layout below and in DrawShape.
    position->setBufferIndex(1);
    vertexDescriptor->attributes().setObject(position, 0);
    auto* layout = Make<MTLVertexBufferLayoutDescriptor>(metal, "MTLVertexBufferLayoutDescriptor");
    // One vertex is two floats, 8 bytes.
    layout->setStride(8);
    layout->setStepFunction(MTLVertexStepFunctionPerVertex);
    layout->setStepRate(1);
    vertexDescriptor->layouts().setObject(layout, 1);
    descriptor->setVertexDescriptor(vertexDescriptor);
    descriptor->setLabel("FlatColour");
    out->state = device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    ASSERT_NE(out->state, nullptr) << (error ? error->localizedDescription() + ": " + error->localizedFailureReason()
                                             : "");
}

// `resolve` matters for a multisampled target with a resolve store action; the default null suits
// plain passes. The pass and its attachment both live in the caller's pool.
inline MTLRenderPassDescriptor* ColourPass(MetalBundleLibrary& metal, MTLTexture* target, MTLLoadAction load,
                                           MTLClearColor clear, MTLStoreAction store = MTLStoreActionStore,
                                           MTLTexture* resolve = nullptr)
{
    auto* pass = Make<MTLRenderPassDescriptor>(metal, "MTLRenderPassDescriptor");
    auto* colour = Make<MTLRenderPassColorAttachmentDescriptor>(metal, "MTLRenderPassColorAttachmentDescriptor");
    colour->setTexture(target);
    colour->setLoadAction(load);
    colour->setStoreAction(store);
    colour->setClearColor(clear);
    colour->setResolveTexture(resolve);
    pass->colorAttachments().setObject(colour, 0);
    return pass;
}

// Draws a shape of `vertices` (pairs of floats) in `colour` with the encoder's current state.
inline void DrawShape(MTLDevice* device, MTLRenderCommandEncoder* encoder, const float* vertices, NSUInteger vertexCount,
                      MTLPrimitiveType type, std::array<float, 4> colour)
{
    // 8 bytes for each vertex, so three vertices copy 24 bytes. The caller's array has to hold
    // vertexCount pairs.
    MTLBuffer* positions = device->newBufferWithBytes(vertices, vertexCount * 8, 0);
    MTLBuffer* uniforms = device->newBufferWithBytes(colour.data(), sizeof colour, 0);
    encoder->setVertexBuffer(positions, 0, 1);
    // Fragment buffer index 0 feeds the uniform block that the shader declares at set 0, binding
    // 1.
    encoder->setFragmentBuffer(uniforms, 0, 0);
    encoder->drawPrimitives(type, 0, vertexCount);
    // The encoder keeps what it was given until its buffer completed.
    positions->release();
    uniforms->release();
}

// The texture's RGBA8 pixels (4 bytes each).
inline std::vector<uint8_t> ReadPixels(MTLTexture* texture)
{
    std::vector<uint8_t> pixels(texture->width() * texture->height() * 4);
    // Rows are packed without padding and only level 0 is read. The work drawing into the texture
    // must have completed first.
    texture->getBytes(pixels.data(), texture->width() * 4, MTLRegionMake2D(0, 0, texture->width(), texture->height()), 0);
    return pixels;
}

// Rows run from the top. Pixel (32, 22) of a 64-wide image starts at byte (22 * 64 + 32) * 4 =
// 5760. Coordinates are not checked, so they must lie inside the image.
inline std::array<uint8_t, 4> PixelAt(const std::vector<uint8_t>& pixels, NSUInteger width, NSUInteger x, NSUInteger y)
{
    const uint8_t* p = pixels.data() + (y * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The triangle scene of both bundles' tests: a cleared 64 x 64 target, the upper triangle in red
// with back faces culled, committed and waited for.
inline void DrawTriangleScene(MetalBundleLibrary& metal, MTLDevice* device, MTLTexture* target)
{
    FlatColourPipeline pipeline;
    MakeFlatColourPipeline(metal, device, target->pixelFormat(), 1, MTLPixelFormatInvalid, MTLPixelFormatInvalid,
                           &pipeline);
    // A failed assertion inside the helper returned only from the helper, so the result is tested
    // again before it is used.
    ASSERT_NE(pipeline.state, nullptr);
    MTLCommandQueue* queue = device->newCommandQueue();
    MTLCommandBuffer* buffer = queue->commandBuffer();
    MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(
        ColourPass(metal, target, MTLLoadActionClear, MTLClearColorMake(0, 0, 1, 1)));
    ASSERT_NE(encoder, nullptr);
    encoder->setRenderPipelineState(pipeline.state);
    encoder->setCullMode(MTLCullModeBack);
    DrawShape(device, encoder, kUpperTriangle, 3, MTLPrimitiveTypeTriangle, {1, 0, 0, 1});
    encoder->endEncoding();
    buffer->commit();
    // The wait comes before the pipeline's destructor and the queue's release, and lets callers
    // read the target straight after the call.
    buffer->waitUntilCompleted();
    queue->release();
}
} // namespace MetalTestScene
