// The copy of the shell's frame texture into its drawable: a full-target textured quad, with one
// pipeline for the drawable's pixel format.
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"

using namespace MirelMetal;

namespace
{
// Copies a texture over the whole of the shell's drawable with its own shader, quad and render
// pass, apart from the state caching of DrawBuffers. FinalBlitPrepare must run first: it builds
// the shared objects once, makes a pipeline for the target's pixel format and remembers the
// target. FinalBlitDraw then draws into that target, or does nothing if any piece is missing. All
// of the objects live in m_FinalBlit, and ReleaseAll returns it to its unprepared state.
const char* const kFinalBlitSource = R"(// The final blit.
#pragma function vprog vertex
layout(location = 0) in vec4 in_pos;
layout(location = 0) out vec2 texcoord;
void main()
{
    gl_Position = vec4(in_pos.x, in_pos.y, 0.0, 1.0);
    texcoord = vec2(in_pos.z, in_pos.w);
}

#pragma function fshader fragment
layout(set = 2, binding = 0) uniform sampler2D tex;
layout(location = 0) in vec2 texcoord;
layout(location = 0) out vec4 frag_data;
void main() { frag_data = texture(tex, texcoord); }
)";

// Each vertex is x, y, u, v. The top left corner (-1, 1) has texture coordinate (0, 0) and the
// bottom left (0, 1), because v runs downwards in Metal textures.
const float kQuad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
} // namespace

void MetalFinalBlit::ReleaseAll()
{
    Release(vertexFunction);
    Release(fragmentFunction);
    Release(vertexBuffer);
    Release(indexBuffer);
    Release(pipeline);
    Release(vertexDescriptor);
    *this = MetalFinalBlit();
}

// Returns false only when the shader functions are unavailable. True does not promise a pipeline:
// the target may have no texture yet or the build may have failed, and FinalBlitDraw checks for
// both.
bool GfxDeviceMetal::FinalBlitPrepare(RenderSurfaceBase* target)
{
    MetalFinalBlit& blit = m_FinalBlit;
    auto* surface = static_cast<MetalRenderSurface*>(target);
    AutoreleasePool pool(*m_Bundle);
    if (blit.vertexFunction == nullptr)
    {
        NSError* error = nullptr;
        MTLLibrary* library = m_Device->newLibraryWithSource(kFinalBlitSource, nullptr, &error);
        if (library == nullptr)
        {
            LogPrintf("%s\n%s\n\n", error ? error->localizedDescription().c_str() : "<unknown>",
                      error ? error->localizedFailureReason().c_str() : "");
            // vertexFunction is still null here, so the next call compiles again.
            return false;
        }
        blit.vertexFunction = library->newFunctionWithName("vprog");
        blit.fragmentFunction = library->newFunctionWithName("fshader");
        library->release();
        // Retained so that the buffers outlive the pool opened above; ReleaseAll gives them back.
        blit.vertexBuffer = Retain(NewBuffer(kQuad, sizeof(kQuad)));
        blit.indexBuffer = Retain(NewBuffer(kQuadIndices, sizeof(kQuadIndices)));
        blit.vertexDescriptor = NewInstance<MTLVertexDescriptor>(*m_Bundle, "MTLVertexDescriptor");
        auto* attribute = Autorelease(NewInstance<MTLVertexAttributeDescriptor>(*m_Bundle, "MTLVertexAttributeDescriptor"));
        attribute->setFormat(MTLVertexFormatFloat4);
        attribute->setOffset(0);
        // This quad uses buffer index 0, without the shift by one used for mesh streams, and
        // FinalBlitDraw binds it there.
        attribute->setBufferIndex(0);
        blit.vertexDescriptor->attributes().setObject(attribute, 0);
        auto* layout =
            Autorelease(NewInstance<MTLVertexBufferLayoutDescriptor>(*m_Bundle, "MTLVertexBufferLayoutDescriptor"));
        layout->setStride(16);
        layout->setStepFunction(MTLVertexStepFunctionPerVertex);
        layout->setStepRate(1);
        blit.vertexDescriptor->layouts().setObject(layout, 0);
    }
    if (blit.vertexFunction == nullptr || blit.fragmentFunction == nullptr)
        return false;
    if (surface == nullptr || surface->texture == nullptr)
    {
        blit.lastTarget = surface;
        return true;
    }
    const MTLPixelFormat format = surface->texture->pixelFormat();
    // The pixel format is the only input that varies, so another target of the same format reuses
    // the pipeline. A null pipeline fails this test, so a failed build is tried again on the next
    // call.
    if (blit.pipeline && blit.lastFormat == format)
    {
        blit.lastTarget = surface;
        return true;
    }
    auto* descriptor = Autorelease(NewInstance<MTLRenderPipelineDescriptor>(*m_Bundle, "MTLRenderPipelineDescriptor"));
    // The blit pass has a colour attachment only, and the pipeline's formats must agree with that.
    descriptor->setDepthAttachmentPixelFormat(MTLPixelFormatInvalid);
    descriptor->setStencilAttachmentPixelFormat(MTLPixelFormatInvalid);
    descriptor->setSampleCount(1);
    auto* attachment = Autorelease(NewInstance<MTLRenderPipelineColorAttachmentDescriptor>(
        *m_Bundle, "MTLRenderPipelineColorAttachmentDescriptor"));
    attachment->setPixelFormat(format);
    attachment->setBlendingEnabled(false);
    descriptor->colorAttachments().setObject(attachment, 0);
    descriptor->setVertexFunction(blit.vertexFunction);
    descriptor->setFragmentFunction(blit.fragmentFunction);
    descriptor->setVertexDescriptor(blit.vertexDescriptor);
    descriptor->setLabel("Final Blit");
    NSError* error = nullptr;
    Release(blit.pipeline);
    blit.pipeline = m_Device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    ++blit.pipelinesMade;
    if (blit.pipeline == nullptr)
        LogPrintf("Metal: Error creating pipeline state: %s\n%s\n", error ? error->localizedDescription().c_str() : "",
                  error ? error->localizedFailureReason().c_str() : "");
    blit.lastFormat = format;
    blit.lastTarget = surface;
    return true;
}

void GfxDeviceMetal::FinalBlitDraw(TextureId source)
{
    MetalFinalBlit& blit = m_FinalBlit;
    // Metal allows one open encoder per command buffer, so the current pass must end before the
    // blit's encoder is created.
    EndPass(false, false);
    MTLTexture* sourceTexture = TextureOf(source);
    // Nothing to draw with, or into: the drawable keeps what it has.
    if (blit.pipeline == nullptr || blit.lastTarget == nullptr || blit.lastTarget->texture == nullptr ||
        sourceTexture == nullptr)
        return;
    EnsureCommandBuffer();
    if (m_CommandBuffer == nullptr)
        return;
    AutoreleasePool pool(*m_Bundle);
    auto* pass = Autorelease(NewInstance<MTLRenderPassDescriptor>(*m_Bundle, "MTLRenderPassDescriptor"));
    auto* attachment = Autorelease(NewInstance<MTLRenderPassColorAttachmentDescriptor>(
        *m_Bundle, "MTLRenderPassColorAttachmentDescriptor"));
    attachment->setTexture(blit.lastTarget->texture);
    // The quad covers every pixel, so loading the old contents would be wasted work.
    attachment->setLoadAction(MTLLoadActionDontCare);
    attachment->setStoreAction(MTLStoreActionStore);
    pass->colorAttachments().setObject(attachment, 0);
    MTLRenderCommandEncoder* encoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(pass);
    if (encoder == nullptr)
        return;
    encoder->setRenderPipelineState(blit.pipeline);
    encoder->setCullMode(MTLCullModeNone);
    encoder->setVertexBuffer(blit.vertexBuffer, 0, 0);
    encoder->setFragmentTexture(sourceTexture, 0);
    // Linear filtering, clamped to the edges.
    const uint8_t samplerKey[8] = {0, 0, 0, 0, 1, 1, 0, 0};
    uint64_t key;
    // Copying the bytes packs them into the 64-bit key without an unaligned or aliased read.
    std::memcpy(&key, samplerKey, 8);
    encoder->setFragmentSamplerState(GetSampler(key), 0);
    encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 6, MTLIndexTypeUInt16, blit.indexBuffer, 0);
    encoder->endEncoding();
    // The blit ran on an encoder of its own, so the state remembered from earlier draws must not
    // be taken as set on the next one.
    InvalidateState();
}
