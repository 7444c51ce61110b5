// The CAMetalLayer of both bundles: drawables over textures of the layer's device.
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
    ~Layer() override
    {
        for (MTLTexture*& texture : m_Textures)
            Release(texture);
        Release(m_Device);
    }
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
    void DropTextures()
    {
        for (MTLTexture*& texture : m_Textures)
        {
            Release(texture);
            texture = nullptr;
        }
    }

    std::mutex m_Lock;
    MTLDevice* m_Device = nullptr;
    MTLPixelFormat m_Format = MTLPixelFormatBGRA8Unorm;
    CGSize m_Size;
    bool m_FramebufferOnly = true, m_WithTransaction = false, m_Asynchronously = false;
    MTLClearColor m_Background = {0, 0, 0, 0};
    MTLTexture* m_Textures[3] = {};
    unsigned m_Next = 0;
    std::function<void(MTLTexture*)> m_Present;
    std::atomic<NSUInteger> m_Presented{0};
};

class LayerDrawable final : public Counted<CAMetalDrawable>
{
public:
    LayerDrawable(Layer& layer, MTLTexture* texture) : m_Layer(layer), m_Texture(texture)
    {
        m_Layer.retain();
        m_Texture->retain();
    }
    ~LayerDrawable() override
    {
        m_Texture->release();
        m_Layer.release();
    }
    MTLTexture* texture() const override { return m_Texture; }
    void present() override
    {
        // Shown once, whether presented directly or by its command buffer.
        if (!m_Shown.exchange(true))
            m_Layer.Presented(m_Texture);
    }

private:
    Layer& m_Layer;
    MTLTexture* m_Texture;
    std::atomic<bool> m_Shown{false};
};

CAMetalDrawable* Layer::nextDrawable()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const NSUInteger width = m_Size.width >= 1 ? static_cast<NSUInteger>(m_Size.width) : 0;
    const NSUInteger height = m_Size.height >= 1 ? static_cast<NSUInteger>(m_Size.height) : 0;
    if (!m_Device || width == 0 || height == 0)
        return nullptr;
    MTLTexture*& slot = m_Textures[m_Next];
    m_Next = (m_Next + 1) % 3;
    if (slot && (slot->width() != width || slot->height() != height || slot->pixelFormat() != m_Format))
    {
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
    auto* drawable = new LayerDrawable(*this, slot);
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
