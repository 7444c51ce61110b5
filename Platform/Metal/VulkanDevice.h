#pragma once

// The Vulkan bundle's objects: the device over one Vulkan 1.3 queue, its resources, states,
// command buffers and encoders. Private to the bundle's sources.
//
// Images live in the general layout from creation to destruction; every pass, blit and
// immediate copy ends with a full memory barrier, and every command buffer starts with one, so
// that work on the one queue is ordered as the phone's framework orders it.
#include "Platform/Metal/MetalObjectBase.h"

#include <vulkan/vulkan.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace MirelMetal
{
class VulkanDevice;

inline constexpr uint32_t kTextureBindings = 16;
inline constexpr uint32_t kVertexBufferSlots = 8;
inline constexpr VkDeviceSize kUniformRange = 65536;

void LayerLog(const char* format, ...);

// How a Metal pixel format is held on the device.
struct FormatInfo
{
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkComponentMapping swizzle = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                  VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
    // Bytes of one texel, or of one block for block formats.
    uint32_t bytes = 0;
    uint32_t blockEdge = 1;
    // Stored as RGBA8 pixels decoded by the engine's decoder for the format.
    bool decoded = false;
    VkImageAspectFlags aspects = VK_IMAGE_ASPECT_COLOR_BIT;
};

// The device's form of a format, or a format of VK_FORMAT_UNDEFINED when it has none.
FormatInfo DescribeFormat(const VulkanDevice& device, MTLPixelFormat format);

// One image with its memory; a depth texture and the stencil texture paired with it share one.
struct ImageStorage
{
    VulkanDevice* device = nullptr;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspects = 0;
    ~ImageStorage();
};

class VulkanBuffer final : public Counted<MTLBuffer>
{
public:
    VulkanBuffer(VulkanDevice& device, VkBuffer buffer, VkDeviceMemory memory, void* mapped, NSUInteger length);
    ~VulkanBuffer() override;
    std::string label() const override { return m_Label; }
    void setLabel(std::string_view label) override { m_Label = label; }
    void* contents() override { return m_Mapped; }
    NSUInteger length() const override { return m_Length; }
    VkBuffer handle() const { return m_Buffer; }

private:
    VulkanDevice& m_Device;
    VkBuffer m_Buffer;
    VkDeviceMemory m_Memory;
    void* m_Mapped;
    NSUInteger m_Length;
    std::string m_Label;
};

class VulkanTexture final : public Counted<MTLTexture>
{
public:
    VulkanTexture(VulkanDevice& device, const MTLTextureDescriptor& descriptor, const FormatInfo& info);
    ~VulkanTexture() override;

    std::string label() const override { return m_Label; }
    void setLabel(std::string_view label) override { m_Label = label; }
    MTLTextureType textureType() const override { return m_Type; }
    MTLPixelFormat pixelFormat() const override { return m_PixelFormat; }
    NSUInteger width() const override { return m_Width; }
    NSUInteger height() const override { return m_Height; }
    NSUInteger depth() const override { return m_Depth; }
    NSUInteger mipmapLevelCount() const override { return m_Levels; }
    NSUInteger sampleCount() const override { return m_Samples; }
    NSUInteger arrayLength() const override { return 1; }
    void replaceRegion(const MTLRegion& region, NSUInteger mipmapLevel, NSUInteger slice, const void* bytes,
                       NSUInteger bytesPerRow, NSUInteger bytesPerImage) override;
    void replaceRegion(const MTLRegion& region, NSUInteger mipmapLevel, const void* bytes,
                       NSUInteger bytesPerRow) override;
    void getBytes(void* bytes, NSUInteger bytesPerRow, const MTLRegion& region, NSUInteger mipmapLevel) override;
    void getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, const MTLRegion& region,
                  NSUInteger mipmapLevel, NSUInteger slice) override;

    // The image, made on first need; a depth or stencil texture not paired by then gets one of
    // its own.
    ImageStorage& Storage();
    bool HasStorage() const { return m_Storage != nullptr; }
    // Makes one combined depth-stencil image for a 252 texture and a 253 texture that have none
    // yet; true when the two share one (now or from before).
    static bool PairDepthStencil(VulkanTexture& depth, VulkanTexture& stencil);
    // A view of one level and slice for rendering (all of the image's aspects), or of the whole
    // texture for sampling (the texture's own aspect, the format's swizzle).
    VkImageView AttachmentView(uint32_t level, uint32_t slice);
    VkImageView SampledView();
    VkImageAspectFlags OwnAspect() const { return m_Info.aspects; }
    uint32_t Layers() const { return m_Type == MTLTextureTypeCube ? 6u : 1u; }

private:
    // Copies the region between the image and tightly packed bytes; `toImage` picks the way.
    bool CheckRegion(const MTLRegion& region, NSUInteger level, NSUInteger slice, const char* what) const;
    void Transfer(bool toImage, const MTLRegion& region, uint32_t level, uint32_t slice, uint8_t* packed,
                  uint32_t texelBytes, uint32_t blockEdge);

    VulkanDevice& m_Device;
    MTLTextureType m_Type;
    MTLPixelFormat m_PixelFormat;
    FormatInfo m_Info;
    NSUInteger m_Width, m_Height, m_Depth, m_Levels, m_Samples;
    std::string m_Label;
    std::shared_ptr<ImageStorage> m_Storage;
    VulkanTexture* m_Partner = nullptr;
    std::mutex m_ViewLock;
    std::map<uint64_t, VkImageView> m_Views;
    VkImageView m_SampledView = VK_NULL_HANDLE;
};

class VulkanSampler final : public Counted<MTLSamplerState>
{
public:
    VulkanSampler(VulkanDevice& device, VkSampler sampler, std::string label)
        : m_Device(device), m_Sampler(sampler), m_Label(std::move(label))
    {
    }
    ~VulkanSampler() override;
    std::string label() const override { return m_Label; }
    VkSampler handle() const { return m_Sampler; }

private:
    VulkanDevice& m_Device;
    VkSampler m_Sampler;
    std::string m_Label;
};

class VulkanFunction final : public Counted<MTLFunction>
{
public:
    VulkanFunction(VulkanDevice& device, std::string name, VkShaderStageFlagBits stage, VkShaderModule module)
        : m_Device(device), m_Name(std::move(name)), m_Stage(stage), m_Module(module)
    {
    }
    ~VulkanFunction() override;
    std::string name() const override { return m_Name; }
    VkShaderStageFlagBits stage() const { return m_Stage; }
    VkShaderModule module() const { return m_Module; }

private:
    VulkanDevice& m_Device;
    std::string m_Name;
    VkShaderStageFlagBits m_Stage;
    VkShaderModule m_Module;
};

class VulkanLibrary final : public Counted<MTLLibrary>
{
public:
    explicit VulkanLibrary(std::vector<VulkanFunction*> functions) : m_Functions(std::move(functions)) {}
    ~VulkanLibrary() override;
    MTLFunction* newFunctionWithName(std::string_view name) override;

private:
    std::vector<VulkanFunction*> m_Functions;
};

class VulkanDepthStencilState final : public Counted<MTLDepthStencilState>
{
public:
    struct Face
    {
        VkCompareOp compare = VK_COMPARE_OP_ALWAYS;
        VkStencilOp fail = VK_STENCIL_OP_KEEP, depthFail = VK_STENCIL_OP_KEEP, pass = VK_STENCIL_OP_KEEP;
        uint32_t readMask = 0xFF, writeMask = 0xFF;
    };
    std::string label() const override { return m_Label; }

    std::string m_Label;
    VkCompareOp depthCompare = VK_COMPARE_OP_ALWAYS;
    bool depthWrite = false;
    bool stencilTest = false;
    Face front, back;
};

class VulkanPipelineState final : public Counted<MTLRenderPipelineState>
{
public:
    VulkanPipelineState(VulkanDevice& device, const MTLRenderPipelineDescriptor& descriptor);
    ~VulkanPipelineState() override;
    std::string label() const override { return m_Label; }
    // The pipeline for a topology class and the pass's depth and stencil formats, made on first
    // use; VK_NULL_HANDLE when the driver refuses it.
    VkPipeline PipelineFor(VkPrimitiveTopology topology, VkFormat depth, VkFormat stencil);
    // Made the common variant at creation; false when that failed (then *error says why).
    bool Build(std::string* error);
    bool UsesVertexLayout(uint32_t index) const { return (m_UsedLayouts >> index) & 1u; }
    uint32_t UsedLayouts() const { return m_UsedLayouts; }

private:
    VkPipeline Create(VkPrimitiveTopology topology, VkFormat depth, VkFormat stencil, VkResult* result);

    VulkanDevice& m_Device;
    std::string m_Label;
    VulkanFunction* m_Vertex = nullptr;
    VulkanFunction* m_Fragment = nullptr;
    std::vector<VkVertexInputAttributeDescription> m_Attributes;
    std::vector<VkVertexInputBindingDescription> m_Bindings;
    std::vector<VkFormat> m_ColorFormats;
    std::vector<VkPipelineColorBlendAttachmentState> m_Blend;
    VkFormat m_DepthFormat = VK_FORMAT_UNDEFINED, m_StencilFormat = VK_FORMAT_UNDEFINED;
    VkSampleCountFlagBits m_Samples = VK_SAMPLE_COUNT_1_BIT;
    uint32_t m_UsedLayouts = 0;
    std::mutex m_Lock;
    struct Variant
    {
        int topologyClass;
        VkFormat depth, stencil;
        VkPipeline pipeline;
    };
    std::vector<Variant> m_Variants;
};

class VulkanCommandBuffer;

class VulkanCommandQueue final : public Counted<MTLCommandQueue>
{
public:
    explicit VulkanCommandQueue(VulkanDevice& device);
    ~VulkanCommandQueue() override;
    MTLCommandBuffer* commandBuffer() override;

private:
    VulkanDevice& m_Device;
};

class VulkanRenderEncoder;
class VulkanBlitEncoder;

class VulkanCommandBuffer final : public Counted<MTLCommandBuffer>
{
public:
    explicit VulkanCommandBuffer(VulkanDevice& device);
    ~VulkanCommandBuffer() override;

    MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor) override;
    MTLBlitCommandEncoder* blitCommandEncoder() override;
    void addCompletedHandler(MTLCommandBufferHandler handler) override;
    void presentDrawable(MTLDrawable* drawable) override;
    void commit() override;
    void waitUntilCompleted() override;
    MTLCommandBufferStatus status() const override { return m_Status.load(); }
    void setLabel(std::string_view label) override { m_Label = label; }

    VkCommandBuffer handle() const { return m_Commands; }
    // Keeps an object alive until the buffer completed.
    void Keep(NSObject* object);
    VkDescriptorSet AllocateSet(VkDescriptorSetLayout layout);
    void EncoderEnded()
    {
        m_OpenEncoder = false;
        m_Encoder = nullptr;
    }
    // Run by the completion thread once the fence signalled.
    void Complete(bool failed);
    VkFence fence() const { return m_Fence; }
    VulkanDevice& device() const { return m_Device; }

private:
    VulkanDevice& m_Device;
    VkCommandPool m_Pool = VK_NULL_HANDLE;
    VkCommandBuffer m_Commands = VK_NULL_HANDLE;
    VkFence m_Fence = VK_NULL_HANDLE;
    std::vector<VkDescriptorPool> m_DescriptorPools;
    uint32_t m_SetsLeft = 0;
    std::vector<NSObject*> m_Kept;
    std::vector<MTLCommandBufferHandler> m_Handlers;
    std::vector<MTLDrawable*> m_Drawables;
    std::atomic<MTLCommandBufferStatus> m_Status{MTLCommandBufferStatusNotEnqueued};
    bool m_OpenEncoder = false;
    // The open encoder (its creator's autorelease reference keeps it until the pool drains).
    MTLCommandEncoder* m_Encoder = nullptr;
    std::string m_Label;
    std::mutex m_WaitLock;
    std::condition_variable m_Done;
    bool m_Finished = false;
};

class VulkanRenderEncoder final : public Counted<MTLRenderCommandEncoder>
{
public:
    VulkanRenderEncoder(VulkanCommandBuffer& buffer, const MTLRenderPassDescriptor& descriptor);
    ~VulkanRenderEncoder() override;

    void endEncoding() override;
    void setLabel(std::string_view) override {}
    void setViewport(const MTLViewport& viewport) override;
    void setScissorRect(const MTLScissorRect& rect) override;
    void setRenderPipelineState(MTLRenderPipelineState* state) override;
    void setDepthStencilState(MTLDepthStencilState* state) override;
    void setStencilReferenceValue(uint32_t value) override;
    void setCullMode(MTLCullMode mode) override;
    void setFrontFacingWinding(MTLWinding winding) override;
    void setDepthBias(float depthBias, float slopeScale, float clamp) override;
    void setTriangleFillMode(MTLTriangleFillMode mode) override;
    void setVertexBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index) override;
    void setFragmentBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index) override;
    void setVertexTexture(MTLTexture* texture, NSUInteger index) override;
    void setFragmentTexture(MTLTexture* texture, NSUInteger index) override;
    void setVertexSamplerState(MTLSamplerState* sampler, NSUInteger index) override;
    void setFragmentSamplerState(MTLSamplerState* sampler, NSUInteger index) override;
    void drawPrimitives(MTLPrimitiveType type, NSUInteger vertexStart, NSUInteger vertexCount) override;
    void drawIndexedPrimitives(MTLPrimitiveType type, NSUInteger indexCount, MTLIndexType indexType,
                               MTLBuffer* indexBuffer, NSUInteger indexBufferOffset) override;

    // False when the pass could not begin (an attachment without an image); draws are then dropped.
    bool began() const { return m_Began; }

private:
    struct BoundBuffer
    {
        VulkanBuffer* buffer = nullptr;
        NSUInteger offset = 0;
    };
    struct StageTextures
    {
        VulkanTexture* textures[kTextureBindings] = {};
        VulkanSampler* samplers[kTextureBindings] = {};
        bool dirty = true;
    };
    bool PrepareDraw(MTLPrimitiveType type);
    void BindBuffer(BoundBuffer& slot, MTLBuffer* buffer, NSUInteger offset);
    void FlushUniforms();
    void FlushTextures(uint32_t set, StageTextures& stage);

    VulkanCommandBuffer& m_Buffer;
    VulkanDevice& m_Device;
    VkCommandBuffer m_Commands;
    bool m_Began = false;
    bool m_Ended = false;
    uint32_t m_Width = 0, m_Height = 0;
    VkFormat m_DepthFormat = VK_FORMAT_UNDEFINED, m_StencilFormat = VK_FORMAT_UNDEFINED;
    VulkanPipelineState* m_Pipeline = nullptr;
    VkPipeline m_BoundPipeline = VK_NULL_HANDLE;
    VkPrimitiveTopology m_Topology = VK_PRIMITIVE_TOPOLOGY_MAX_ENUM;
    BoundBuffer m_VertexBuffers[kVertexBufferSlots];
    uint32_t m_DirtyVertexBuffers = 0;
    BoundBuffer m_Uniforms[2];
    bool m_UniformsDirty = true;
    VkDescriptorSet m_UniformSet = VK_NULL_HANDLE;
    VulkanBuffer* m_UniformSetBuffers[2] = {};
    StageTextures m_Stages[2];
    VulkanBuffer* m_IndexBuffer = nullptr;
    NSUInteger m_IndexOffset = 0;
    MTLIndexType m_IndexType = MTLIndexTypeUInt16;
};

class VulkanBlitEncoder final : public Counted<MTLBlitCommandEncoder>
{
public:
    explicit VulkanBlitEncoder(VulkanCommandBuffer& buffer) : m_Buffer(buffer) {}
    ~VulkanBlitEncoder() override;
    void endEncoding() override;
    void setLabel(std::string_view) override {}
    void generateMipmapsForTexture(MTLTexture* texture) override;
    void copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel, const MTLOrigin& sourceOrigin,
                         const MTLSize& sourceSize, MTLTexture* destination, NSUInteger destinationSlice,
                         NSUInteger destinationLevel, const MTLOrigin& destinationOrigin) override;

private:
    VulkanCommandBuffer& m_Buffer;
    bool m_Ended = false;
};

class VulkanDevice final : public Counted<MTLDevice>
{
public:
    // The process's device over the first Vulkan 1.3 device (Mesa's CPU driver when present), or
    // null with a log line.
    static VulkanDevice* Create();

    std::string name() const override { return m_Name; }
    bool supportsTextureSampleCount(NSUInteger sampleCount) const override;
    MTLBuffer* newBufferWithLength(NSUInteger length, MTLResourceOptions options) override;
    MTLBuffer* newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options) override;
    MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor* descriptor) override;
    MTLSamplerState* newSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor) override;
    MTLLibrary* newLibraryWithSource(std::string_view source, NSObject* options, NSError** error) override;
    MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor,
                                                                 NSError** error) override;
    MTLDepthStencilState* newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor) override;
    MTLCommandQueue* newCommandQueue() override;

    VkDevice vk() const { return m_Device; }
    const VkPhysicalDeviceMemoryProperties& memory() const { return m_Memory; }
    bool SupportsFormat(VkFormat format, VkFormatFeatureFlags features) const;
    uint32_t MemoryType(uint32_t allowed, VkMemoryPropertyFlags wanted) const;
    // Records, submits and waits for one command buffer of immediate work.
    void RunNow(const std::function<void(VkCommandBuffer)>& record);
    // Submits a committed buffer and queues it for the completion thread.
    void Submit(VulkanCommandBuffer& buffer);
    VkCommandPool NewCommandPool() const;
    VkDescriptorSetLayout setLayout(uint32_t set) const { return m_SetLayouts[set]; }
    VkPipelineLayout pipelineLayout() const { return m_PipelineLayout; }
    VulkanBuffer* dummyBuffer() const { return m_DummyBuffer; }
    VulkanTexture* dummyTexture() const { return m_DummyTexture; }
    VulkanSampler* defaultSampler() const { return m_DefaultSampler; }
    PFN_vkCmdSetPolygonModeEXT setPolygonMode() const { return m_SetPolygonMode; }
    VkBuffer NewHostBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkDeviceMemory* memory, void** mapped);
    TextureDecoder DecoderFor(MTLPixelFormat format) const;
    void SetDecoder(MTLPixelFormat format, TextureDecoder decoder);
    uint32_t sampleCountMask() const { return m_SampleCounts; }

private:
    VulkanDevice() = default;
    bool Initialise();
    void CompletionLoop();

    VkInstance m_Instance = VK_NULL_HANDLE;
    VkPhysicalDevice m_Physical = VK_NULL_HANDLE;
    VkDevice m_Device = VK_NULL_HANDLE;
    VkQueue m_Queue = VK_NULL_HANDLE;
    uint32_t m_QueueFamily = 0;
    VkPhysicalDeviceMemoryProperties m_Memory = {};
    std::string m_Name;
    uint32_t m_SampleCounts = VK_SAMPLE_COUNT_1_BIT;
    PFN_vkCmdSetPolygonModeEXT m_SetPolygonMode = nullptr;
    VkDescriptorSetLayout m_SetLayouts[3] = {};
    VkPipelineLayout m_PipelineLayout = VK_NULL_HANDLE;
    VulkanBuffer* m_DummyBuffer = nullptr;
    VulkanTexture* m_DummyTexture = nullptr;
    VulkanSampler* m_DefaultSampler = nullptr;

    std::mutex m_QueueLock;
    std::mutex m_ImmediateLock;
    VkCommandPool m_ImmediatePool = VK_NULL_HANDLE;
    VkFence m_ImmediateFence = VK_NULL_HANDLE;

    std::mutex m_PendingLock;
    std::condition_variable m_PendingReady;
    std::deque<VulkanCommandBuffer*> m_Pending;
    std::thread m_CompletionThread;

    mutable std::mutex m_DecoderLock;
    std::map<MTLPixelFormat, TextureDecoder> m_Decoders;
};
} // namespace MirelMetal
