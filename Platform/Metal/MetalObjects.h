#pragma once

// The object interfaces of the Metal device layer: what a bundle's device, resources, states,
// command buffers and encoders answer, and the descriptor classes that `classNamed:` hands out.
// Both bundles (over Vulkan, and the recording fake) implement these; the engine sees only them.
//
// Reference counts follow the phone's rules: a `new...` call and `newInstance` give the caller
// one reference; other getters give an autoreleased object that lives until the innermost
// autorelease pool of the thread is drained (`AutoreleasePool`, MetalBundle.h). Objects may be
// released on any thread; each encoder, descriptor and command buffer is used by one thread at a
// time.
#include "Platform/Metal/MetalTypes.h"

#include <functional>
#include <string>
#include <string_view>

namespace MirelMetal
{
// The root of every object of a bundle.
class NSObject
{
public:
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    virtual NSObject* retain() = 0;
    virtual void release() = 0;
    // Hands one reference to the calling thread's innermost pool; returns this.
    virtual NSObject* autorelease() = 0;
    virtual NSUInteger retainCount() const = 0;
    // Whether the object answers the selector, spelt as the phone's framework spells it
    // ("supportsTextureSampleCount:"). Every selector of these interfaces answers true unless a
    // bundle says otherwise (the fake, on a test's word).
    virtual bool respondsToSelector(std::string_view selector) const = 0;

protected:
    NSObject() = default;
    virtual ~NSObject() = default;
};

template <class T> T* Retain(T* object)
{
    if (object)
        object->retain();
    return object;
}

template <class T> void Release(T* object)
{
    if (object)
        object->release();
}

template <class T> T* Autorelease(T* object)
{
    if (object)
        object->autorelease();
    return object;
}

// Keeps a strong reference in a field: retains the new object first, then releases the old one.
template <class T> void AssignStrong(T*& field, T* object)
{
    Retain(object);
    Release(field);
    field = object;
}

class NSError : public NSObject
{
public:
    virtual NSInteger code() const = 0;
    virtual std::string localizedDescription() const = 0;
    virtual std::string localizedFailureReason() const = 0;
};

// A class of a bundle, as `classNamed:` answers it: makes fresh instances of its kind.
class MetalClass
{
public:
    virtual const char* name() const = 0;
    // A new instance (one reference to the caller), as alloc and init would give.
    virtual NSObject* newInstance() const = 0;

protected:
    ~MetalClass() = default;
};

class MTLResource : public NSObject
{
public:
    virtual std::string label() const = 0;
    virtual void setLabel(std::string_view label) = 0;
};

class MTLBuffer : public MTLResource
{
public:
    // The buffer's storage, mapped for its whole life and coherent with the device: writes are
    // seen by command buffers committed after them.
    virtual void* contents() = 0;
    virtual NSUInteger length() const = 0;
};

class MTLTexture : public MTLResource
{
public:
    virtual MTLTextureType textureType() const = 0;
    virtual MTLPixelFormat pixelFormat() const = 0;
    virtual NSUInteger width() const = 0;
    virtual NSUInteger height() const = 0;
    virtual NSUInteger depth() const = 0;
    virtual NSUInteger mipmapLevelCount() const = 0;
    virtual NSUInteger sampleCount() const = 0;
    virtual NSUInteger arrayLength() const = 0;
    // Both write at once: the bytes are in the texture when the call returns. `slice` is the cube
    // face or array slice; a 3D region's depth walks bytesPerImage at a time.
    virtual void replaceRegion(const MTLRegion& region, NSUInteger mipmapLevel, NSUInteger slice, const void* bytes,
                               NSUInteger bytesPerRow, NSUInteger bytesPerImage) = 0;
    virtual void replaceRegion(const MTLRegion& region, NSUInteger mipmapLevel, const void* bytes,
                               NSUInteger bytesPerRow) = 0;
    // Reads at once what the texture holds now (command buffers still running are not waited for).
    virtual void getBytes(void* bytes, NSUInteger bytesPerRow, const MTLRegion& region, NSUInteger mipmapLevel) = 0;
    virtual void getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, const MTLRegion& region,
                          NSUInteger mipmapLevel, NSUInteger slice) = 0;
};

class MTLSamplerState : public NSObject
{
public:
    virtual std::string label() const = 0;
};

class MTLFunction : public NSObject
{
public:
    virtual std::string name() const = 0;
};

class MTLLibrary : public NSObject
{
public:
    // The function of that name, or nil (one reference to the caller).
    virtual MTLFunction* newFunctionWithName(std::string_view name) = 0;
};

class MTLRenderPipelineState : public NSObject
{
public:
    virtual std::string label() const = 0;
};

class MTLDepthStencilState : public NSObject
{
public:
    virtual std::string label() const = 0;
};

// ---- Descriptors: plain values, made through their bundle's classes -------------------------

// The base of every descriptor: the bundle's class supplies the reference count.
class MetalDescriptor : public NSObject
{
};

class MTLTextureDescriptor : public MetalDescriptor
{
public:
    MTLTextureType textureType = MTLTextureType2D;
    MTLPixelFormat pixelFormat = MTLPixelFormatRGBA8Unorm;
    NSUInteger width = 1, height = 1, depth = 1, mipmapLevelCount = 1, sampleCount = 1, arrayLength = 1;
    MTLTextureUsage usage = MTLTextureUsageShaderRead;
    MTLResourceOptions resourceOptions = 0;

    void setTextureType(MTLTextureType v) { textureType = v; }
    void setPixelFormat(MTLPixelFormat v) { pixelFormat = v; }
    void setWidth(NSUInteger v) { width = v; }
    void setHeight(NSUInteger v) { height = v; }
    void setDepth(NSUInteger v) { depth = v; }
    void setMipmapLevelCount(NSUInteger v) { mipmapLevelCount = v; }
    void setSampleCount(NSUInteger v) { sampleCount = v; }
    void setArrayLength(NSUInteger v) { arrayLength = v; }
    void setUsage(MTLTextureUsage v) { usage = v; }
};

class MTLSamplerDescriptor : public MetalDescriptor
{
public:
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest, magFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    NSUInteger maxAnisotropy = 1;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge, tAddressMode = MTLSamplerAddressModeClampToEdge,
                          rAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLCompareFunction compareFunction = MTLCompareFunctionNever;
    std::string label;

    void setMinFilter(MTLSamplerMinMagFilter v) { minFilter = v; }
    void setMagFilter(MTLSamplerMinMagFilter v) { magFilter = v; }
    void setMipFilter(MTLSamplerMipFilter v) { mipFilter = v; }
    void setMaxAnisotropy(NSUInteger v) { maxAnisotropy = v; }
    void setSAddressMode(MTLSamplerAddressMode v) { sAddressMode = v; }
    void setTAddressMode(MTLSamplerAddressMode v) { tAddressMode = v; }
    void setRAddressMode(MTLSamplerAddressMode v) { rAddressMode = v; }
    void setCompareFunction(MTLCompareFunction v) { compareFunction = v; }
    void setLabel(std::string_view v) { label = v; }
};

class MTLStencilDescriptor : public MetalDescriptor
{
public:
    MTLCompareFunction stencilCompareFunction = MTLCompareFunctionAlways;
    MTLStencilOperation stencilFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthStencilPassOperation = MTLStencilOperationKeep;
    uint32_t readMask = 0xFF, writeMask = 0xFF;

    void setStencilCompareFunction(MTLCompareFunction v) { stencilCompareFunction = v; }
    void setStencilFailureOperation(MTLStencilOperation v) { stencilFailureOperation = v; }
    void setDepthFailureOperation(MTLStencilOperation v) { depthFailureOperation = v; }
    void setDepthStencilPassOperation(MTLStencilOperation v) { depthStencilPassOperation = v; }
    void setReadMask(uint32_t v) { readMask = v; }
    void setWriteMask(uint32_t v) { writeMask = v; }
};

class MTLDepthStencilDescriptor : public MetalDescriptor
{
public:
    MTLCompareFunction depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    std::string label;

    ~MTLDepthStencilDescriptor() override
    {
        Release(m_Front);
        Release(m_Back);
    }
    void setDepthCompareFunction(MTLCompareFunction v) { depthCompareFunction = v; }
    void setDepthWriteEnabled(bool v) { depthWriteEnabled = v; }
    void setLabel(std::string_view v) { label = v; }
    // Nil: the face does not test the stencil.
    MTLStencilDescriptor* frontFaceStencil() const { return m_Front; }
    MTLStencilDescriptor* backFaceStencil() const { return m_Back; }
    void setFrontFaceStencil(MTLStencilDescriptor* v) { AssignStrong(m_Front, v); }
    void setBackFaceStencil(MTLStencilDescriptor* v) { AssignStrong(m_Back, v); }

private:
    MTLStencilDescriptor* m_Front = nullptr;
    MTLStencilDescriptor* m_Back = nullptr;
};

class MTLVertexAttributeDescriptor : public MetalDescriptor
{
public:
    MTLVertexFormat format = MTLVertexFormatInvalid;
    NSUInteger offset = 0, bufferIndex = 0;

    void setFormat(MTLVertexFormat v) { format = v; }
    void setOffset(NSUInteger v) { offset = v; }
    void setBufferIndex(NSUInteger v) { bufferIndex = v; }
};

class MTLVertexBufferLayoutDescriptor : public MetalDescriptor
{
public:
    NSUInteger stride = 0;
    MTLVertexStepFunction stepFunction = MTLVertexStepFunctionPerVertex;
    NSUInteger stepRate = 1;

    void setStride(NSUInteger v) { stride = v; }
    void setStepFunction(MTLVertexStepFunction v) { stepFunction = v; }
    void setStepRate(NSUInteger v) { stepRate = v; }
};

// An indexed array of descriptors that keeps a reference to each element it holds.
template <class T, int N> class DescriptorArray
{
public:
    static constexpr int kCount = N;
    DescriptorArray() = default;
    DescriptorArray(const DescriptorArray&) = delete;
    DescriptorArray& operator=(const DescriptorArray&) = delete;
    ~DescriptorArray()
    {
        for (T* element : m_Elements)
            Release(element);
    }
    // Nil for an index out of range or not set.
    T* objectAtIndexedSubscript(NSUInteger index) const { return index < N ? m_Elements[index] : nullptr; }
    void setObject(T* object, NSUInteger index)
    {
        if (index < N)
            AssignStrong(m_Elements[index], object);
    }

private:
    T* m_Elements[N] = {};
};

class MTLVertexDescriptor : public MetalDescriptor
{
public:
    static constexpr int kMaxAttributes = 16;
    static constexpr int kMaxLayouts = 8;
    DescriptorArray<MTLVertexAttributeDescriptor, kMaxAttributes>& attributes() { return m_Attributes; }
    DescriptorArray<MTLVertexBufferLayoutDescriptor, kMaxLayouts>& layouts() { return m_Layouts; }
    const DescriptorArray<MTLVertexAttributeDescriptor, kMaxAttributes>& attributes() const { return m_Attributes; }
    const DescriptorArray<MTLVertexBufferLayoutDescriptor, kMaxLayouts>& layouts() const { return m_Layouts; }

private:
    DescriptorArray<MTLVertexAttributeDescriptor, kMaxAttributes> m_Attributes;
    DescriptorArray<MTLVertexBufferLayoutDescriptor, kMaxLayouts> m_Layouts;
};

class MTLRenderPipelineColorAttachmentDescriptor : public MetalDescriptor
{
public:
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactorOne, destinationRGBBlendFactor = MTLBlendFactorZero;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactorOne, destinationAlphaBlendFactor = MTLBlendFactorZero;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperationAdd, alphaBlendOperation = MTLBlendOperationAdd;
    MTLColorWriteMask writeMask = MTLColorWriteMaskAll;

    void setPixelFormat(MTLPixelFormat v) { pixelFormat = v; }
    void setBlendingEnabled(bool v) { blendingEnabled = v; }
    void setSourceRGBBlendFactor(MTLBlendFactor v) { sourceRGBBlendFactor = v; }
    void setDestinationRGBBlendFactor(MTLBlendFactor v) { destinationRGBBlendFactor = v; }
    void setSourceAlphaBlendFactor(MTLBlendFactor v) { sourceAlphaBlendFactor = v; }
    void setDestinationAlphaBlendFactor(MTLBlendFactor v) { destinationAlphaBlendFactor = v; }
    void setRgbBlendOperation(MTLBlendOperation v) { rgbBlendOperation = v; }
    void setAlphaBlendOperation(MTLBlendOperation v) { alphaBlendOperation = v; }
    void setWriteMask(MTLColorWriteMask v) { writeMask = v; }
};

class MTLRenderPipelineDescriptor : public MetalDescriptor
{
public:
    static constexpr int kMaxColorAttachments = 8;
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    NSUInteger sampleCount = 1;
    std::string label;

    ~MTLRenderPipelineDescriptor() override
    {
        Release(m_VertexFunction);
        Release(m_FragmentFunction);
        Release(m_VertexDescriptor);
    }
    void setDepthAttachmentPixelFormat(MTLPixelFormat v) { depthAttachmentPixelFormat = v; }
    void setStencilAttachmentPixelFormat(MTLPixelFormat v) { stencilAttachmentPixelFormat = v; }
    void setSampleCount(NSUInteger v) { sampleCount = v; }
    void setLabel(std::string_view v) { label = v; }
    MTLFunction* vertexFunction() const { return m_VertexFunction; }
    MTLFunction* fragmentFunction() const { return m_FragmentFunction; }
    MTLVertexDescriptor* vertexDescriptor() const { return m_VertexDescriptor; }
    void setVertexFunction(MTLFunction* v) { AssignStrong(m_VertexFunction, v); }
    void setFragmentFunction(MTLFunction* v) { AssignStrong(m_FragmentFunction, v); }
    void setVertexDescriptor(MTLVertexDescriptor* v) { AssignStrong(m_VertexDescriptor, v); }
    DescriptorArray<MTLRenderPipelineColorAttachmentDescriptor, kMaxColorAttachments>& colorAttachments()
    {
        return m_ColorAttachments;
    }
    const DescriptorArray<MTLRenderPipelineColorAttachmentDescriptor, kMaxColorAttachments>& colorAttachments() const
    {
        return m_ColorAttachments;
    }

private:
    MTLFunction* m_VertexFunction = nullptr;
    MTLFunction* m_FragmentFunction = nullptr;
    MTLVertexDescriptor* m_VertexDescriptor = nullptr;
    DescriptorArray<MTLRenderPipelineColorAttachmentDescriptor, kMaxColorAttachments> m_ColorAttachments;
};

class MTLRenderPassAttachmentDescriptor : public MetalDescriptor
{
public:
    NSUInteger level = 0, slice = 0, depthPlane = 0;
    NSUInteger resolveLevel = 0, resolveSlice = 0;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionDontCare;

    ~MTLRenderPassAttachmentDescriptor() override
    {
        Release(m_Texture);
        Release(m_ResolveTexture);
    }
    MTLTexture* texture() const { return m_Texture; }
    MTLTexture* resolveTexture() const { return m_ResolveTexture; }
    void setTexture(MTLTexture* v) { AssignStrong(m_Texture, v); }
    void setResolveTexture(MTLTexture* v) { AssignStrong(m_ResolveTexture, v); }
    void setLevel(NSUInteger v) { level = v; }
    void setSlice(NSUInteger v) { slice = v; }
    void setDepthPlane(NSUInteger v) { depthPlane = v; }
    void setResolveLevel(NSUInteger v) { resolveLevel = v; }
    void setResolveSlice(NSUInteger v) { resolveSlice = v; }
    void setLoadAction(MTLLoadAction v) { loadAction = v; }
    void setStoreAction(MTLStoreAction v) { storeAction = v; }

private:
    MTLTexture* m_Texture = nullptr;
    MTLTexture* m_ResolveTexture = nullptr;
};

class MTLRenderPassColorAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    MTLClearColor clearColor = {0, 0, 0, 1};
    void setClearColor(const MTLClearColor& v) { clearColor = v; }
};

class MTLRenderPassDepthAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    double clearDepth = 1.0;
    void setClearDepth(double v) { clearDepth = v; }
};

class MTLRenderPassStencilAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    uint32_t clearStencil = 0;
    void setClearStencil(uint32_t v) { clearStencil = v; }
};

class MTLRenderPassDescriptor : public MetalDescriptor
{
public:
    static constexpr int kMaxColorAttachments = 8;
    ~MTLRenderPassDescriptor() override
    {
        Release(m_Depth);
        Release(m_Stencil);
    }
    DescriptorArray<MTLRenderPassColorAttachmentDescriptor, kMaxColorAttachments>& colorAttachments()
    {
        return m_ColorAttachments;
    }
    const DescriptorArray<MTLRenderPassColorAttachmentDescriptor, kMaxColorAttachments>& colorAttachments() const
    {
        return m_ColorAttachments;
    }
    MTLRenderPassDepthAttachmentDescriptor* depthAttachment() const { return m_Depth; }
    MTLRenderPassStencilAttachmentDescriptor* stencilAttachment() const { return m_Stencil; }
    void setDepthAttachment(MTLRenderPassDepthAttachmentDescriptor* v) { AssignStrong(m_Depth, v); }
    void setStencilAttachment(MTLRenderPassStencilAttachmentDescriptor* v) { AssignStrong(m_Stencil, v); }

private:
    DescriptorArray<MTLRenderPassColorAttachmentDescriptor, kMaxColorAttachments> m_ColorAttachments;
    MTLRenderPassDepthAttachmentDescriptor* m_Depth = nullptr;
    MTLRenderPassStencilAttachmentDescriptor* m_Stencil = nullptr;
};

// ---- Commands ----------------------------------------------------------------------------

class MTLCommandEncoder : public NSObject
{
public:
    virtual void endEncoding() = 0;
    virtual void setLabel(std::string_view label) = 0;
};

class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    virtual void setViewport(const MTLViewport& viewport) = 0;
    virtual void setScissorRect(const MTLScissorRect& rect) = 0;
    virtual void setRenderPipelineState(MTLRenderPipelineState* state) = 0;
    virtual void setDepthStencilState(MTLDepthStencilState* state) = 0;
    virtual void setStencilReferenceValue(uint32_t value) = 0;
    virtual void setCullMode(MTLCullMode mode) = 0;
    virtual void setFrontFacingWinding(MTLWinding winding) = 0;
    virtual void setDepthBias(float depthBias, float slopeScale, float clamp) = 0;
    virtual void setTriangleFillMode(MTLTriangleFillMode mode) = 0;
    virtual void setVertexBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index) = 0;
    virtual void setFragmentBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index) = 0;
    virtual void setVertexTexture(MTLTexture* texture, NSUInteger index) = 0;
    virtual void setFragmentTexture(MTLTexture* texture, NSUInteger index) = 0;
    virtual void setVertexSamplerState(MTLSamplerState* sampler, NSUInteger index) = 0;
    virtual void setFragmentSamplerState(MTLSamplerState* sampler, NSUInteger index) = 0;
    virtual void drawPrimitives(MTLPrimitiveType type, NSUInteger vertexStart, NSUInteger vertexCount) = 0;
    virtual void drawIndexedPrimitives(MTLPrimitiveType type, NSUInteger indexCount, MTLIndexType indexType,
                                       MTLBuffer* indexBuffer, NSUInteger indexBufferOffset) = 0;
};

class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    virtual void generateMipmapsForTexture(MTLTexture* texture) = 0;
    virtual void copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel,
                                 const MTLOrigin& sourceOrigin, const MTLSize& sourceSize, MTLTexture* destination,
                                 NSUInteger destinationSlice, NSUInteger destinationLevel,
                                 const MTLOrigin& destinationOrigin) = 0;
};

class MTLDrawable : public NSObject
{
public:
    virtual void present() = 0;
};

class MTLDevice;

// A drawable of a CAMetalLayer: one of the layer's textures, shown when presented.
class CAMetalDrawable : public MTLDrawable
{
public:
    virtual MTLTexture* texture() const = 0;
};

struct CGSize
{
    double width = 0, height = 0;
};

// The layer a view draws into, without a window here: it hands out drawables of its size and pixel
// format, and a host sees each presented texture through the present handler. The main thread
// sets it up; `nextDrawable` and presents may come from any one thread at a time.
class CAMetalLayer : public NSObject
{
public:
    virtual MTLDevice* device() const = 0;
    virtual void setDevice(MTLDevice* device) = 0;
    virtual MTLPixelFormat pixelFormat() const = 0;
    virtual void setPixelFormat(MTLPixelFormat format) = 0;
    virtual CGSize drawableSize() const = 0;
    virtual void setDrawableSize(CGSize size) = 0;
    virtual bool framebufferOnly() const = 0;
    virtual void setFramebufferOnly(bool only) = 0;
    virtual bool presentsWithTransaction() const = 0;
    virtual void setPresentsWithTransaction(bool with) = 0;
    virtual bool drawsAsynchronously() const = 0;
    virtual void setDrawsAsynchronously(bool asynchronously) = 0;
    // Opaque background as red, green, blue, alpha.
    virtual MTLClearColor backgroundColor() const = 0;
    virtual void setBackgroundColor(MTLClearColor colour) = 0;
    // Autoreleased; nil without a device or with an empty size. The layer cycles through three
    // textures, made anew when the size or format changed.
    virtual CAMetalDrawable* nextDrawable() = 0;
    // Called with each presented drawable's texture, on the thread that presents it.
    virtual void setPresentHandler(std::function<void(MTLTexture*)> handler) = 0;
    virtual NSUInteger presentedCount() const = 0;
};

class MTLCommandBuffer;
// Called once the buffer's work is done, on a thread of the layer, never the committing one.
using MTLCommandBufferHandler = std::function<void(MTLCommandBuffer*)>;

class MTLCommandBuffer : public NSObject
{
public:
    // Autoreleased; nil while another encoder of this buffer is open or after commit.
    virtual MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor) = 0;
    virtual MTLBlitCommandEncoder* blitCommandEncoder() = 0;
    // Handlers run in the order they were added, and buffers complete in the order they were
    // committed to their queue.
    virtual void addCompletedHandler(MTLCommandBufferHandler handler) = 0;
    virtual void presentDrawable(MTLDrawable* drawable) = 0;
    virtual void commit() = 0;
    // Returns once the buffer completed and its handlers ran.
    virtual void waitUntilCompleted() = 0;
    virtual MTLCommandBufferStatus status() const = 0;
    virtual void setLabel(std::string_view label) = 0;
};

class MTLCommandQueue : public NSObject
{
public:
    // Autoreleased.
    virtual MTLCommandBuffer* commandBuffer() = 0;
};

class MTLDevice : public NSObject
{
public:
    virtual std::string name() const = 0;
    virtual bool supportsTextureSampleCount(NSUInteger sampleCount) const = 0;
    virtual MTLBuffer* newBufferWithLength(NSUInteger length, MTLResourceOptions options) = 0;
    virtual MTLBuffer* newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options) = 0;
    virtual MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor* descriptor) = 0;
    virtual MTLSamplerState* newSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor) = 0;
    // Compiles the shader dialect (MetalShaderSource.h); options are not read. On failure
    // nil, and *error (when asked for) an autoreleased error naming the failing section.
    virtual MTLLibrary* newLibraryWithSource(std::string_view source, NSObject* options, NSError** error) = 0;
    virtual MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor,
                                                                         NSError** error) = 0;
    virtual MTLDepthStencilState* newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor) = 0;
    virtual MTLCommandQueue* newCommandQueue() = 0;
};
} // namespace MirelMetal
