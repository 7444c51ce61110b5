// Reference counting, autorelease pools and descriptor classes of a bundle.
#include "Platform/Metal/MetalObjectBase.h"

#include <pthread.h>

#include <cstdio>
#include <vector>

namespace MirelMetal
{
namespace
{
// Each entry is one reference to give up at the pool's pop; the token of a pool is the count of
// entries at its push, plus one so that it is never null. Kept in a thread key, not in thread_local
// storage: the bundle is opened at run time, and the leak checker cannot walk the dynamic thread
// storage of such a library.
struct ThreadPools
{
    std::vector<NSObject*> autoreleased;
    size_t depth = 0;
};

pthread_key_t PoolKey()
{
    static const pthread_key_t key = [] {
        pthread_key_t made;
        pthread_key_create(&made, [](void* pools) { delete static_cast<ThreadPools*>(pools); });
        return made;
    }();
    return key;
}

ThreadPools& Pools()
{
    auto* pools = static_cast<ThreadPools*>(pthread_getspecific(PoolKey()));
    if (!pools)
    {
        pools = new ThreadPools();
        pthread_setspecific(PoolKey(), pools);
    }
    return *pools;
}
std::atomic<int64_t> g_LiveObjects{0};

template <class T> class DescriptorClass final : public MetalClass
{
public:
    explicit DescriptorClass(const char* name) : m_Name(name) {}
    const char* name() const override { return m_Name; }
    NSObject* newInstance() const override { return new Counted<T>(); }

private:
    const char* m_Name;
};

const DescriptorClass<MTLDepthStencilDescriptor> kDepthStencil("MTLDepthStencilDescriptor");
const DescriptorClass<MTLStencilDescriptor> kStencil("MTLStencilDescriptor");
const DescriptorClass<MTLRenderPipelineDescriptor> kPipeline("MTLRenderPipelineDescriptor");
const DescriptorClass<MTLRenderPipelineColorAttachmentDescriptor>
    kPipelineColor("MTLRenderPipelineColorAttachmentDescriptor");
const DescriptorClass<MTLRenderPassDescriptor> kPass("MTLRenderPassDescriptor");
const DescriptorClass<MTLRenderPassAttachmentDescriptor> kPassAttachment("MTLRenderPassAttachmentDescriptor");
const DescriptorClass<MTLRenderPassColorAttachmentDescriptor> kPassColor("MTLRenderPassColorAttachmentDescriptor");
const DescriptorClass<MTLRenderPassDepthAttachmentDescriptor> kPassDepth("MTLRenderPassDepthAttachmentDescriptor");
const DescriptorClass<MTLRenderPassStencilAttachmentDescriptor>
    kPassStencil("MTLRenderPassStencilAttachmentDescriptor");
const DescriptorClass<MTLSamplerDescriptor> kSampler("MTLSamplerDescriptor");
const DescriptorClass<MTLVertexDescriptor> kVertex("MTLVertexDescriptor");
const DescriptorClass<MTLVertexAttributeDescriptor> kVertexAttribute("MTLVertexAttributeDescriptor");
const DescriptorClass<MTLVertexBufferLayoutDescriptor> kVertexLayout("MTLVertexBufferLayoutDescriptor");
const DescriptorClass<MTLTextureDescriptor> kTexture("MTLTextureDescriptor");

const MetalClass* const kClasses[] = {
    &kDepthStencil, &kStencil, &kPipeline,  &kPipelineColor, &kPass,   &kPassAttachment,  &kPassColor,
    &kPassDepth,    &kPassStencil, &kSampler, &kVertex,     &kVertexAttribute, &kVertexLayout, &kTexture,
};
} // namespace

int64_t LiveObjectCount()
{
    return g_LiveObjects.load();
}

void CountLiveObject(int delta)
{
    g_LiveObjects.fetch_add(delta, std::memory_order_relaxed);
}

void AutoreleasePoolAdd(NSObject* object)
{
    ThreadPools& pools = Pools();
    if (pools.depth == 0)
    {
        // As on the phone: with no pool the object is never released.
        std::fprintf(stderr, "Metal: object autoreleased with no pool in place; it leaks\n");
        return;
    }
    pools.autoreleased.push_back(object);
}

void* AutoreleasePoolPushImpl()
{
    ThreadPools& pools = Pools();
    ++pools.depth;
    return reinterpret_cast<void*>(pools.autoreleased.size() + 1);
}

void AutoreleasePoolPopImpl(void* token)
{
    ThreadPools& pools = Pools();
    const size_t mark = reinterpret_cast<size_t>(token) - 1;
    // A release may autorelease further objects into this pool: drain until it is back at its mark.
    while (pools.autoreleased.size() > mark)
    {
        NSObject* object = pools.autoreleased.back();
        pools.autoreleased.pop_back();
        object->release();
    }
    if (pools.depth > 0)
        --pools.depth;
}

void ReportError(NSError** error, NSInteger code, std::string description, std::string reason)
{
    if (!error)
        return;
    auto* made = new LayerError(code, std::move(description), std::move(reason));
    made->autorelease();
    *error = made;
}

const MetalClass* MetalLayerClass();

const MetalClass* BundleClassNamed(std::string_view name)
{
    if (name == "CAMetalLayer")
        return MetalLayerClass();
    for (const MetalClass* metalClass : kClasses)
    {
        if (name == metalClass->name())
            return metalClass;
    }
    return nullptr;
}
} // namespace MirelMetal
