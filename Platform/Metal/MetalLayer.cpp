// The CAMetalLayer of both bundles: drawables over textures of the layer's device. The layer keeps
// three textures and reuses a drawable whose last reference went, so a steady frame allocates
// neither.
#include "Platform/Metal/MetalObjectBase.h"

#include <mutex>

namespace MirelMetal
{
namespace
{
class LayerDrawable;

class Layer final : public Counted<CAMetalLayer>
{
public:
    ~Layer() override;
    MTLDevice* device() const override { return m_Device; }
    void setDevice(MTLDevice* device) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        AssignStrong(m_Device, device);
        DropTextures();
    }
    MTLPixelFormat pixelFormat() const override { return m_Format; }
    void setPixelFormat(MTLPixelFormat format) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Format = format;
    }
    CGSize drawableSize() const override { return m_Size; }
    void setDrawableSize(CGSize size) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Size = size;
    }
    bool framebufferOnly() const override { return m_FramebufferOnly; }
    void setFramebufferOnly(bool only) override { m_FramebufferOnly = only; }
    bool presentsWithTransaction() const override { return m_WithTransaction; }
    void setPresentsWithTransaction(bool with) override { m_WithTransaction = with; }
    bool drawsAsynchronously() const override { return m_Asynchronously; }
    void setDrawsAsynchronously(bool asynchronously) override { m_Asynchronously = asynchronously; }
    MTLClearColor backgroundColor() const override { return m_Background; }
    void setBackgroundColor(MTLClearColor colour) override { m_Background = colour; }
    CAMetalDrawable* nextDrawable() override;
    void setPresentHandler(std::function<void(MTLTexture*)> handler) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Present = std::move(handler);
    }
    NSUInteger presentedCount() const override { return m_Presented.load(); }

    // A drawable whose last reference went: kept for its texture's next frame, or deleted.
    void Recycle(LayerDrawable* drawable);

    void Presented(MTLTexture* texture)
    {
        std::function<void(MTLTexture*)> handler;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            handler = m_Present;
        }
        m_Presented.fetch_add(1);
        if (handler)
            handler(texture);
    }

private:
    void DropTextures();
    void DropFree(unsigned slot);

    std::mutex m_Lock;
    MTLDevice* m_Device = nullptr;
    MTLPixelFormat m_Format = MTLPixelFormatBGRA8Unorm;
    CGSize m_Size;
    bool m_FramebufferOnly = true, m_WithTransaction = false, m_Asynchronously = false;
    MTLClearColor m_Background = {0, 0, 0, 0};
    MTLTexture* m_Textures[3] = {};
    // Unreferenced drawables over the texture of the same slot.
    LayerDrawable* m_Free[3] = {};
    unsigned m_Next = 0;
    std::function<void(MTLTexture*)> m_Present;
    std::atomic<NSUInteger> m_Presented{0};
};

// Counted by hand: its last release hands it back to its layer instead of deleting it. While
// referenced it keeps the layer (its present reports there); a free one keeps only its texture.
class LayerDrawable final : public CAMetalDrawable
{
public:
    LayerDrawable(Layer& layer, unsigned slot, MTLTexture* texture) : m_Layer(layer), m_Slot(slot), m_Texture(texture)
    {
        CountLiveObject(1);
        m_Texture->retain();
        m_Layer.retain();
    }
    ~LayerDrawable() override
    {
        m_Texture->release();
        CountLiveObject(-1);
    }
    NSObject* retain() override
    {
        m_Count.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    void release() override
    {
        if (m_Count.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        // The layer may keep this one (and take it out again at once on another thread), and its
        // own release may end the layer with its free drawables: nothing of this one is touched after.
        Layer& layer = m_Layer;
        layer.Recycle(this);
        layer.release();
    }
    NSObject* autorelease() override
    {
        AutoreleasePoolAdd(this);
        return this;
    }
    NSUInteger retainCount() const override { return m_Count.load(std::memory_order_relaxed); }
    bool respondsToSelector(std::string_view) const override { return true; }
    MTLTexture* texture() const override { return m_Texture; }
    void present() override
    {
        // Shown once, whether presented directly or by its command buffer.
        if (!m_Shown.exchange(true))
            m_Layer.Presented(m_Texture);
    }

    unsigned Slot() const { return m_Slot; }
    // Taken out of the layer's free drawables for a new frame: one reference, not yet shown.
    void Reuse()
    {
        m_Count.store(1, std::memory_order_relaxed);
        m_Shown.store(false);
        m_Layer.retain();
    }

private:
    Layer& m_Layer;
    const unsigned m_Slot;
    MTLTexture* m_Texture;
    std::atomic<uint32_t> m_Count{1};
    std::atomic<bool> m_Shown{false};
};

Layer::~Layer()
{
    DropTextures();
    Release(m_Device);
}

void Layer::DropFree(unsigned slot)
{
    delete m_Free[slot];
    m_Free[slot] = nullptr;
}

void Layer::DropTextures()
{
    for (unsigned slot = 0; slot < 3; ++slot)
    {
        DropFree(slot);
        Release(m_Textures[slot]);
        m_Textures[slot] = nullptr;
    }
}

void Layer::Recycle(LayerDrawable* drawable)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const unsigned slot = drawable->Slot();
    if (m_Free[slot] == nullptr && m_Textures[slot] == drawable->texture())
        m_Free[slot] = drawable;
    else
        delete drawable;
}

CAMetalDrawable* Layer::nextDrawable()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const NSUInteger width = m_Size.width >= 1 ? static_cast<NSUInteger>(m_Size.width) : 0;
    const NSUInteger height = m_Size.height >= 1 ? static_cast<NSUInteger>(m_Size.height) : 0;
    if (!m_Device || width == 0 || height == 0)
        return nullptr;
    const unsigned index = m_Next;
    MTLTexture*& slot = m_Textures[index];
    m_Next = (m_Next + 1) % 3;
    if (slot && (slot->width() != width || slot->height() != height || slot->pixelFormat() != m_Format))
    {
        DropFree(index);
        slot->release();
        slot = nullptr;
    }
    if (!slot)
    {
        Counted<MTLTextureDescriptor> descriptor;
        descriptor.setPixelFormat(m_Format);
        descriptor.setWidth(width);
        descriptor.setHeight(height);
        descriptor.setUsage(MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead);
        slot = m_Device->newTextureWithDescriptor(&descriptor);
        if (!slot)
            return nullptr;
    }
    LayerDrawable* drawable = m_Free[index];
    if (drawable != nullptr)
    {
        m_Free[index] = nullptr;
        drawable->Reuse();
    }
    else
        drawable = new LayerDrawable(*this, index, slot);
    drawable->autorelease();
    return drawable;
}

class LayerClass final : public MetalClass
{
public:
    const char* name() const override { return "CAMetalLayer"; }
    NSObject* newInstance() const override { return new Layer(); }
};
} // namespace

const MetalClass* MetalLayerClass()
{
    static const LayerClass kClass;
    return &kClass;
}
} // namespace MirelMetal
