// The Vulkan bundle's command queue, command buffers and encoders.
#include "Platform/Metal/VulkanDevice.h"

#include <algorithm>

namespace MirelMetal
{
// The images used here stay in the GENERAL layout, so what the encoders must add is ordering. They
// do so coarsely, with a call at the start of a command buffer, after each begun pass and around
// blit work, and without tracking single resources.
void FullBarrier(VkCommandBuffer commands);
VkFormat AttachmentFormat(const VulkanDevice& device, MTLPixelFormat format);

namespace
{
constexpr uint32_t kSetsPerPool = 128;

VkPrimitiveTopology Topology(MTLPrimitiveType type)
{
    switch (type)
    {
    case MTLPrimitiveTypePoint:
        return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case MTLPrimitiveTypeLine:
        return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case MTLPrimitiveTypeLineStrip:
        return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case MTLPrimitiveTypeTriangleStrip:
        return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    // Triangle lists arrive here, and so does any number that is not an enumerator.
    default:
        return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

VkAttachmentLoadOp LoadOp(MTLLoadAction action)
{
    return action == MTLLoadActionLoad    ? VK_ATTACHMENT_LOAD_OP_LOAD
           : action == MTLLoadActionClear ? VK_ATTACHMENT_LOAD_OP_CLEAR
                                          : VK_ATTACHMENT_LOAD_OP_DONT_CARE;
}

// A resolve without a store gives DONT_CARE: the resolved pixels go to the resolve view, and the
// multisampled ones may be discarded.
VkAttachmentStoreOp StoreOp(MTLStoreAction action)
{
    return action == MTLStoreActionStore || action == MTLStoreActionStoreAndMultisampleResolve
               ? VK_ATTACHMENT_STORE_OP_STORE
               : VK_ATTACHMENT_STORE_OP_DONT_CARE;
}

bool Resolves(MTLStoreAction action)
{
    return action == MTLStoreActionMultisampleResolve || action == MTLStoreActionStoreAndMultisampleResolve;
}

bool IsIntegerFormat(VkFormat format)
{
    switch (format)
    {
    case VK_FORMAT_R8_UINT:
    case VK_FORMAT_R8_SINT:
    case VK_FORMAT_R32_UINT:
    case VK_FORMAT_R32_SINT:
    case VK_FORMAT_R8G8B8A8_UINT:
    case VK_FORMAT_R32G32_UINT:
    case VK_FORMAT_R32G32B32A32_UINT:
    case VK_FORMAT_S8_UINT:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---- Queue and command buffer ----------------------------------------------------------------

VulkanCommandQueue::VulkanCommandQueue(VulkanDevice& device) : m_Device(device)
{
    // The queue holds the device by reference, so this retain, paired with the release in the
    // destructor, keeps that reference valid.
    m_Device.retain();
}

VulkanCommandQueue::~VulkanCommandQueue()
{
    m_Device.release();
}

MTLCommandBuffer* VulkanCommandQueue::commandBuffer()
{
    auto* buffer = new VulkanCommandBuffer(m_Device);
    // The constructor can't return an error; it leaves the handle null instead. Such a buffer is
    // released here, and the caller gets null rather than an object that can't record.
    if (!buffer->handle())
    {
        buffer->release();
        return nullptr;
    }
    // The caller gets a reference it doesn't own and must retain the buffer to hold it beyond the
    // autorelease pool.
    buffer->autorelease();
    return buffer;
}

// Creates a pool, a fence and one command buffer, and starts recording at once. A failing step
// returns early with m_Commands null, which the encoder methods and commit() test, and the
// destructor then frees whatever was made.
VulkanCommandBuffer::VulkanCommandBuffer(VulkanDevice& device) : m_Device(device)
{
    m_Device.retain();
    // Room for a frame's drawables, so that presenting them allocates nothing.
    m_Drawables.reserve(4);
    m_Pool = m_Device.NewCommandPool();
    VkFenceCreateInfo fenceInfo = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (!m_Pool || vkCreateFence(m_Device.vk(), &fenceInfo, nullptr, &m_Fence) != VK_SUCCESS)
        return;
    VkCommandBufferAllocateInfo allocate = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = m_Pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    if (vkAllocateCommandBuffers(m_Device.vk(), &allocate, &m_Commands) != VK_SUCCESS)
    {
        m_Commands = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // Each command buffer is recorded and submitted once; there is no path back from committed to
    // recording.
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(m_Commands, &begin);
    // Recorded first, so that work submitted earlier is ordered before the commands of this
    // buffer.
    FullBarrier(m_Commands);
}

// Kept objects are released only here, so whatever the recorded commands refer to lives as long as
// the command buffer. The device goes last, because the destroy calls before it need its handle.
// Destroying the pool also frees the command buffer allocated from it.
VulkanCommandBuffer::~VulkanCommandBuffer()
{
    for (NSObject* object : m_Kept)
        object->release();
    for (MTLDrawable* drawable : m_Drawables)
        drawable->release();
    for (VkDescriptorPool pool : m_DescriptorPools)
        vkDestroyDescriptorPool(m_Device.vk(), pool, nullptr);
    if (m_Fence)
        vkDestroyFence(m_Device.vk(), m_Fence, nullptr);
    if (m_Pool)
        vkDestroyCommandPool(m_Device.vk(), m_Pool, nullptr);
    m_Device.release();
}

// Adds one reference per call and doesn't look for duplicates, so the setters compare with the
// current binding first to keep the list short. Null is ignored, which lets them pass an unbinding
// straight through.
void VulkanCommandBuffer::Keep(NSObject* object)
{
    if (object)
        m_Kept.push_back(object->retain());
}

// Hands out sets from the newest pool and opens another when its count runs out. Sets are never
// freed singly: they go with their pools in the destructor. Returns a null handle when Vulkan
// refuses, and the caller must then leave its state dirty.
VkDescriptorSet VulkanCommandBuffer::AllocateSet(VkDescriptorSetLayout layout)
{
    if (m_SetsLeft == 0)
    {
        // Sized for the worst case of either kind: if all 128 sets are uniform sets they need 128
        // * 2 = 256 buffer descriptors, and if all are texture sets, kTextureBindings samplers
        // each. The set count therefore runs out before the descriptors do.
        VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, kSetsPerPool * 2},
                                         {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kSetsPerPool * kTextureBindings}};
        VkDescriptorPoolCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        info.maxSets = kSetsPerPool;
        info.poolSizeCount = 2;
        info.pPoolSizes = sizes;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        if (vkCreateDescriptorPool(m_Device.vk(), &info, nullptr, &pool) != VK_SUCCESS)
            return VK_NULL_HANDLE;
        m_DescriptorPools.push_back(pool);
        m_SetsLeft = kSetsPerPool;
    }
    VkDescriptorSetAllocateInfo allocate = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    allocate.descriptorPool = m_DescriptorPools.back();
    allocate.descriptorSetCount = 1;
    allocate.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(m_Device.vk(), &allocate, &set) != VK_SUCCESS)
    {
        // Gives up on this pool, so that the next call creates a fresh one instead of failing on
        // the same pool again.
        m_SetsLeft = 0;
        return VK_NULL_HANDLE;
    }
    --m_SetsLeft;
    return set;
}

// Gives null without a descriptor, while another encoder is open, after commit, or when the buffer
// failed to set up. A descriptor without a usable attachment still gives an encoder, but one whose
// state calls and draws do nothing; it must be ended like any other.
MTLRenderCommandEncoder* VulkanCommandBuffer::renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor)
{
    if (!descriptor || m_OpenEncoder || m_Status.load() != MTLCommandBufferStatusNotEnqueued || !m_Commands)
        return nullptr;
    auto* encoder = new VulkanRenderEncoder(*this, *descriptor);
    // Blocks a second encoder until this one ends, since both would record into the same Vulkan
    // command buffer and a blit can't be recorded inside a render pass.
    m_OpenEncoder = true;
    m_Encoder = encoder;
    encoder->autorelease();
    return encoder;
}

MTLBlitCommandEncoder* VulkanCommandBuffer::blitCommandEncoder()
{
    if (m_OpenEncoder || m_Status.load() != MTLCommandBufferStatusNotEnqueued || !m_Commands)
        return nullptr;
    auto* encoder = new VulkanBlitEncoder(*this);
    m_OpenEncoder = true;
    m_Encoder = encoder;
    encoder->autorelease();
    return encoder;
}

// Handlers are taken only before commit. Afterwards Complete() may be walking the list, so a late
// one is dropped without a call.
void VulkanCommandBuffer::addCompletedHandler(MTLCommandBufferHandler handler)
{
    if (handler && m_Status.load() < MTLCommandBufferStatusCommitted)
        m_Handlers.push_back(std::move(handler));
}

void VulkanCommandBuffer::presentDrawable(MTLDrawable* drawable)
{
    if (drawable && m_Status.load() < MTLCommandBufferStatusCommitted)
        m_Drawables.push_back(static_cast<MTLDrawable*>(drawable->retain()));
}

// Works once: a second call finds the status changed and returns. The buffer must not be used for
// further encoders after this.
void VulkanCommandBuffer::commit()
{
    if (m_Status.load() != MTLCommandBufferStatusNotEnqueued || !m_Commands)
        return;
    // An open pass has to be closed before vkEndCommandBuffer, as Vulkan doesn't allow a command
    // buffer to end inside rendering.
    if (m_OpenEncoder && m_Encoder)
    {
        LayerLog("Metal: command buffer committed with an encoder still open; it is ended\n");
        m_Encoder->endEncoding();
    }
    vkEndCommandBuffer(m_Commands);
    // Stored before the submission, because Complete() writes the final status; storing it
    // afterwards could overwrite Completed with Committed.
    m_Status.store(MTLCommandBufferStatusCommitted);
    m_Device.Submit(*this);
}

// The order is part of the contract: final status, then handlers, then presentation, then the
// waiters. A handler can thus read the result, and a thread back from waitUntilCompleted() knows
// that the handlers have run. A handler must not wait on its own buffer, since m_Finished is still
// false while it runs. Drawables are presented after a failure too.
void VulkanCommandBuffer::Complete(bool failed)
{
    m_Status.store(failed ? MTLCommandBufferStatusError : MTLCommandBufferStatusCompleted);
    for (MTLCommandBufferHandler& handler : m_Handlers)
        handler(this);
    // Frees what the handlers captured now instead of when the buffer is destroyed; a handler that
    // captured the buffer itself would otherwise keep it alive.
    m_Handlers.clear();
    for (MTLDrawable* drawable : m_Drawables)
        drawable->present();
    {
        // The flag changes under the lock so that a waiter which has just tested it, but isn't
        // asleep yet, can't miss the notification.
        std::lock_guard<std::mutex> lock(m_WaitLock);
        m_Finished = true;
    }
    m_Done.notify_all();
}

void VulkanCommandBuffer::waitUntilCompleted()
{
    if (m_Status.load() == MTLCommandBufferStatusNotEnqueued)
        return; // never committed: nothing will complete
    std::unique_lock<std::mutex> lock(m_WaitLock);
    // The predicate covers both a completion that came before the wait, which returns at once, and
    // spurious wakeups.
    m_Done.wait(lock, [this] { return m_Finished; });
}

// ---- Render encoder ------------------------------------------------------------------------

VulkanRenderEncoder::VulkanRenderEncoder(VulkanCommandBuffer& buffer, const MTLRenderPassDescriptor& descriptor)
    : m_Buffer(buffer), m_Device(buffer.device()), m_Commands(buffer.handle())
{
    VkRenderingAttachmentInfo colors[MTLRenderPassDescriptor::kMaxColorAttachments] = {};
    uint32_t colorCount = 0;
    bool sized = false;
    // The render area is the smallest width and height over the attachments, each taken at its own
    // level. A 1024 x 512 texture at level 2 counts as 256 x 128; beside a 200 x 300 one the pass
    // is 200 x 128. An edge never falls below 1. The flag also records whether any attachment was
    // found.
    auto takeSize = [&](VulkanTexture& texture, NSUInteger level) {
        const uint32_t width = std::max<uint32_t>(1, static_cast<uint32_t>(texture.width()) >> level);
        const uint32_t height = std::max<uint32_t>(1, static_cast<uint32_t>(texture.height()) >> level);
        if (!sized || width < m_Width)
            m_Width = width;
        if (!sized || height < m_Height)
            m_Height = height;
        sized = true;
    };
    for (uint32_t i = 0; i < MTLRenderPassDescriptor::kMaxColorAttachments; ++i)
    {
        const MTLRenderPassColorAttachmentDescriptor* attachment = descriptor.colorAttachments().objectAtIndexedSubscript(i);
        VkRenderingAttachmentInfo& info = colors[i];
        info.sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
        info.imageView = VK_NULL_HANDLE;
        if (!attachment || !attachment->texture())
            continue;
        auto* texture = static_cast<VulkanTexture*>(attachment->texture());
        info.imageView = texture->AttachmentView(static_cast<uint32_t>(attachment->level),
                                                 static_cast<uint32_t>(attachment->slice));
        if (!info.imageView)
            continue;
        // The count reaches the highest used slot, not the number of attachments. With slots 0 and
        // 2 in use it is 3, and slot 1 stays in the array with a null view, which Vulkan treats as
        // unused, so shader outputs keep their indices.
        colorCount = i + 1;
        m_Buffer.Keep(texture);
        takeSize(*texture, attachment->level);
        info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        info.loadOp = LoadOp(attachment->loadAction);
        info.storeOp = StoreOp(attachment->storeAction);
        const MTLClearColor& c = attachment->clearColor;
        info.clearValue.color = {{static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                                  static_cast<float>(c.alpha)}};
        auto* resolve = static_cast<VulkanTexture*>(attachment->resolveTexture());
        // Needs the action, a target and a multisampled source together; Vulkan doesn't resolve a
        // single-sampled attachment.
        if (Resolves(attachment->storeAction) && resolve && texture->sampleCount() > 1)
        {
            info.resolveImageView = resolve->AttachmentView(static_cast<uint32_t>(attachment->resolveLevel),
                                                            static_cast<uint32_t>(attachment->resolveSlice));
            info.resolveImageLayout = VK_IMAGE_LAYOUT_GENERAL;
            // Vulkan averages only float and normalized colors. An integer format takes sample 0
            // instead: samples 3, 3, 7, 7 give 3, not 5.
            info.resolveMode = IsIntegerFormat(texture->Storage().format) ? VK_RESOLVE_MODE_SAMPLE_ZERO_BIT
                                                                          : VK_RESOLVE_MODE_AVERAGE_BIT;
            m_Buffer.Keep(resolve);
        }
    }

    const MTLRenderPassDepthAttachmentDescriptor* depth = descriptor.depthAttachment();
    const MTLRenderPassStencilAttachmentDescriptor* stencil = descriptor.stencilAttachment();
    auto* depthTexture = depth ? static_cast<VulkanTexture*>(depth->texture()) : nullptr;
    auto* stencilTexture = stencil ? static_cast<VulkanTexture*>(stencil->texture()) : nullptr;
    // Vulkan wants the same image view for depth and stencil when a pass has both, so the two
    // textures must be paired before their views and formats are read. If pairing fails, the pass
    // goes on with depth alone.
    if (depthTexture && stencilTexture && !VulkanTexture::PairDepthStencil(*depthTexture, *stencilTexture))
        stencilTexture = nullptr;
    VkRenderingAttachmentInfo depthInfo = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    VkRenderingAttachmentInfo stencilInfo = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    auto fill = [&](VkRenderingAttachmentInfo& info, VulkanTexture& texture, const MTLRenderPassAttachmentDescriptor& attachment) {
        info.imageView = texture.AttachmentView(static_cast<uint32_t>(attachment.level), static_cast<uint32_t>(attachment.slice));
        info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        info.loadOp = LoadOp(attachment.loadAction);
        info.storeOp = StoreOp(attachment.storeAction);
        m_Buffer.Keep(&texture);
        takeSize(texture, attachment.level);
    };
    if (depthTexture)
    {
        fill(depthInfo, *depthTexture, *depth);
        depthInfo.clearValue.depthStencil = {static_cast<float>(depth->clearDepth), stencil ? stencil->clearStencil : 0};
        m_DepthFormat = depthTexture->Storage().format;
    }
    if (stencilTexture)
    {
        fill(stencilInfo, *stencilTexture, *stencil);
        stencilInfo.clearValue.depthStencil = {depth ? static_cast<float>(depth->clearDepth) : 1.0f, stencil->clearStencil};
        m_StencilFormat = stencilTexture->Storage().format;
    }
    // Returning here leaves m_Began false. The state setters that record commands, as well as
    // PrepareDraw, test it, so nothing is recorded outside a pass; endEncoding() then skips the
    // Vulkan end but still reports to the command buffer.
    if (!sized)
    {
        LayerLog("Metal: render pass without an attachment is not begun\n");
        return;
    }
    VkRenderingInfo rendering = {VK_STRUCTURE_TYPE_RENDERING_INFO};
    rendering.renderArea = {{0, 0}, {m_Width, m_Height}};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = colorCount;
    rendering.pColorAttachments = colors;
    rendering.pDepthAttachment = depthTexture && depthInfo.imageView ? &depthInfo : nullptr;
    rendering.pStencilAttachment = stencilTexture && stencilInfo.imageView ? &stencilInfo : nullptr;
    vkCmdBeginRendering(m_Commands, &rendering);
    // Must be set before the defaults below, because their setters return early without it.
    m_Began = true;

    // The phone's defaults for every pass.
    setViewport({0, 0, static_cast<double>(m_Width), static_cast<double>(m_Height), 0, 1});
    setScissorRect({0, 0, m_Width, m_Height});
    setCullMode(MTLCullModeNone);
    setFrontFacingWinding(MTLWindingClockwise);
    // The bias stays enabled for the whole pass; setting it to zero is what turns it off, so
    // setDepthBias() needs no switch of its own.
    vkCmdSetDepthBiasEnable(m_Commands, VK_TRUE);
    setDepthBias(0, 0, 0);
    setDepthStencilState(nullptr);
    setStencilReferenceValue(0);
    setTriangleFillMode(MTLTriangleFillModeFill);
}

VulkanRenderEncoder::~VulkanRenderEncoder()
{
    if (!m_Ended)
        endEncoding();
}

// The flag is set first, so a repeated call or the destructor does nothing more. The barrier comes
// after the end of rendering, where Vulkan allows a general one, and the command buffer is told
// last, which lets the next encoder open.
void VulkanRenderEncoder::endEncoding()
{
    if (m_Ended)
        return;
    m_Ended = true;
    if (m_Began)
    {
        vkCmdEndRendering(m_Commands);
        FullBarrier(m_Commands);
    }
    m_Buffer.EncoderEnded();
}

void VulkanRenderEncoder::setViewport(const MTLViewport& viewport)
{
    if (!m_Began)
        return;
    // The phone's clip space has y up: a viewport of negative height maps it onto rows from the top.
    VkViewport flipped = {static_cast<float>(viewport.originX), static_cast<float>(viewport.originY + viewport.height),
                          static_cast<float>(viewport.width), -static_cast<float>(viewport.height),
                          static_cast<float>(viewport.znear), static_cast<float>(viewport.zfar)};
    // For an origin of 0 and a height of 600, the viewport starts at 600 with height -600: clip y
    // = 1 lands on row 0 and y = -1 on row 600.
    vkCmdSetViewport(m_Commands, 0, 1, &flipped);
}

void VulkanRenderEncoder::setScissorRect(const MTLScissorRect& rect)
{
    // The origin is clamped first and the size then to what remains. In a pass 800 wide, x = 700
    // with width 200 becomes width 100, and x = 900 becomes x = 800 with width 0, which draws
    // nothing. The subtractions can't wrap, as x and y are at most the pass size.
    if (!m_Began)
        return;
    // Clipped to the pass, as the phone requires of callers.
    const uint32_t x = static_cast<uint32_t>(std::min<NSUInteger>(rect.x, m_Width));
    const uint32_t y = static_cast<uint32_t>(std::min<NSUInteger>(rect.y, m_Height));
    VkRect2D scissor = {{static_cast<int32_t>(x), static_cast<int32_t>(y)},
                        {static_cast<uint32_t>(std::min<NSUInteger>(rect.width, m_Width - x)),
                         static_cast<uint32_t>(std::min<NSUInteger>(rect.height, m_Height - y))}};
    vkCmdSetScissor(m_Commands, 0, 1, &scissor);
}

void VulkanRenderEncoder::setRenderPipelineState(MTLRenderPipelineState* state)
{
    auto* pipeline = static_cast<VulkanPipelineState*>(state);
    if (pipeline == m_Pipeline)
        return;
    m_Buffer.Keep(pipeline);
    m_Pipeline = pipeline;
    // Forces the next draw to look up the Vulkan pipeline, which also depends on the topology and
    // the pass's formats and so can't be chosen here.
    m_BoundPipeline = VK_NULL_HANDLE;
    // Replaces the mask instead of adding to it. Bits for slots this pipeline doesn't read may be
    // lost, because a later pipeline marks its own slots again when it is set.
    m_DirtyVertexBuffers = pipeline ? pipeline->UsedLayouts() : 0;
}

void VulkanRenderEncoder::setDepthStencilState(MTLDepthStencilState* state)
{
    if (!m_Began)
        return;
    static const VulkanDepthStencilState kDefault;
    const auto* ds = state ? static_cast<const VulkanDepthStencilState*>(state) : &kDefault;
    // Vulkan writes no depth while the depth test is off, so a state that always passes but writes
    // depth must keep the test on. Only "always" without writing turns it off.
    const bool depthTest = ds->depthCompare != VK_COMPARE_OP_ALWAYS || ds->depthWrite;
    vkCmdSetDepthTestEnable(m_Commands, depthTest ? VK_TRUE : VK_FALSE);
    vkCmdSetDepthWriteEnable(m_Commands, ds->depthWrite ? VK_TRUE : VK_FALSE);
    vkCmdSetDepthCompareOp(m_Commands, ds->depthCompare);
    vkCmdSetStencilTestEnable(m_Commands, ds->stencilTest ? VK_TRUE : VK_FALSE);
    vkCmdSetStencilOp(m_Commands, VK_STENCIL_FACE_FRONT_BIT, ds->front.fail, ds->front.pass, ds->front.depthFail,
                      ds->front.compare);
    vkCmdSetStencilOp(m_Commands, VK_STENCIL_FACE_BACK_BIT, ds->back.fail, ds->back.pass, ds->back.depthFail,
                      ds->back.compare);
    vkCmdSetStencilCompareMask(m_Commands, VK_STENCIL_FACE_FRONT_BIT, ds->front.readMask);
    vkCmdSetStencilCompareMask(m_Commands, VK_STENCIL_FACE_BACK_BIT, ds->back.readMask);
    vkCmdSetStencilWriteMask(m_Commands, VK_STENCIL_FACE_FRONT_BIT, ds->front.writeMask);
    vkCmdSetStencilWriteMask(m_Commands, VK_STENCIL_FACE_BACK_BIT, ds->back.writeMask);
    // Null selects the static default, which outlives the pass and needs no reference.
    if (state)
        m_Buffer.Keep(state);
}

void VulkanRenderEncoder::setStencilReferenceValue(uint32_t value)
{
    if (m_Began)
        vkCmdSetStencilReference(m_Commands, VK_STENCIL_FACE_FRONT_AND_BACK, value);
}

void VulkanRenderEncoder::setCullMode(MTLCullMode mode)
{
    if (m_Began)
        vkCmdSetCullMode(m_Commands, mode == MTLCullModeFront  ? VK_CULL_MODE_FRONT_BIT
                                     : mode == MTLCullModeBack ? VK_CULL_MODE_BACK_BIT
                                                               : VK_CULL_MODE_NONE);
}

void VulkanRenderEncoder::setFrontFacingWinding(MTLWinding winding)
{
    // Both judge the winding as it shows in the target (rows from the top).
    if (m_Began)
        vkCmdSetFrontFace(m_Commands, winding == MTLWindingCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                                                            : VK_FRONT_FACE_CLOCKWISE);
}

void VulkanRenderEncoder::setDepthBias(float depthBias, float slopeScale, float clamp)
{
    if (m_Began)
        vkCmdSetDepthBias(m_Commands, depthBias, clamp, slopeScale);
}

void VulkanRenderEncoder::setTriangleFillMode(MTLTriangleFillMode mode)
{
    // The entry point is null where the device doesn't offer it; the mode is then ignored and the
    // pipeline's own polygon mode stands.
    if (m_Began && m_Device.setPolygonMode())
        m_Device.setPolygonMode()(m_Commands, mode == MTLTriangleFillModeLines ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL);
}

// Takes a new reference only when the buffer changes. Stepping an offset through one buffer, as
// happens between draws, adds nothing to the kept list.
void VulkanRenderEncoder::BindBuffer(BoundBuffer& slot, MTLBuffer* buffer, NSUInteger offset)
{
    auto* vulkan = static_cast<VulkanBuffer*>(buffer);
    if (slot.buffer != vulkan)
        m_Buffer.Keep(vulkan);
    slot.buffer = vulkan;
    slot.offset = offset;
}

void VulkanRenderEncoder::setVertexBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    if (index >= kVertexBufferSlots)
        return;
    BoundBuffer& slot = m_VertexBuffers[index];
    if (slot.buffer == buffer && slot.offset == offset)
        return;
    BindBuffer(slot, buffer, offset);
    m_DirtyVertexBuffers |= 1u << index;
    // Index 0 has two roles: the vertex stage's uniform block, or plain vertex data for a section
    // without one. Both copies are updated here, and the pipeline's used layouts decide whether
    // the slot is also bound as a vertex buffer.
    if (index == 0)
    {
        m_Uniforms[0] = slot;
        m_UniformsDirty = true;
    }
}

void VulkanRenderEncoder::setFragmentBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index)
{
    if (index != 0)
        return; // the dialect gives a fragment stage one buffer, its uniform block
    if (m_Uniforms[1].buffer == buffer && m_Uniforms[1].offset == offset)
        return;
    BindBuffer(m_Uniforms[1], buffer, offset);
    m_UniformsDirty = true;
}

// The four texture and sampler setters only record the binding and mark the stage dirty, entry 0
// for vertex and 1 for fragment. PrepareDraw writes the descriptors, so several changes between
// two draws cost one set.
void VulkanRenderEncoder::setVertexTexture(MTLTexture* texture, NSUInteger index)
{
    if (index >= kTextureBindings || m_Stages[0].textures[index] == texture)
        return;
    m_Buffer.Keep(texture);
    m_Stages[0].textures[index] = static_cast<VulkanTexture*>(texture);
    m_Stages[0].dirty = true;
}

void VulkanRenderEncoder::setFragmentTexture(MTLTexture* texture, NSUInteger index)
{
    if (index >= kTextureBindings || m_Stages[1].textures[index] == texture)
        return;
    m_Buffer.Keep(texture);
    m_Stages[1].textures[index] = static_cast<VulkanTexture*>(texture);
    m_Stages[1].dirty = true;
}

void VulkanRenderEncoder::setVertexSamplerState(MTLSamplerState* sampler, NSUInteger index)
{
    if (index >= kTextureBindings || m_Stages[0].samplers[index] == sampler)
        return;
    m_Buffer.Keep(sampler);
    m_Stages[0].samplers[index] = static_cast<VulkanSampler*>(sampler);
    m_Stages[0].dirty = true;
}

void VulkanRenderEncoder::setFragmentSamplerState(MTLSamplerState* sampler, NSUInteger index)
{
    if (index >= kTextureBindings || m_Stages[1].samplers[index] == sampler)
        return;
    m_Buffer.Keep(sampler);
    m_Stages[1].samplers[index] = static_cast<VulkanSampler*>(sampler);
    m_Stages[1].dirty = true;
}

void VulkanRenderEncoder::FlushUniforms()
{
    // A block's window is up to the driver's range from its offset. Where the whole window fits
    // after any offset, the set holds the buffer from 0 and the offset is dynamic, so moving
    // through a buffer (the engine's constant ring) rebinds the same set.
    VulkanBuffer* buffers[2];
    NSUInteger offsets[2];
    bool windowed[2];
    for (int stage = 0; stage < 2; ++stage)
    {
        buffers[stage] = m_Uniforms[stage].buffer ? m_Uniforms[stage].buffer : m_Device.dummyBuffer();
        const NSUInteger length = buffers[stage]->length();
        offsets[stage] = m_Uniforms[stage].buffer ? std::min<NSUInteger>(m_Uniforms[stage].offset, length) : 0;
        // Tells whether a full window fits behind the offset. If the range were 256 and the buffer
        // 1000 bytes long, offset 700 would fit (956) and 800 would not (1056). A buffer shorter
        // than the range fits at offset 0 only.
        windowed[stage] = offsets[stage] + std::min<NSUInteger>(kUniformRange, length) <= length;
    }
    // The offsets take no part in the test: a set with both windows at 0 serves any offset that
    // still fits.
    const bool reuse = m_UniformSet && windowed[0] && windowed[1] && buffers[0] == m_UniformSetBuffers[0] &&
                       buffers[1] == m_UniformSetBuffers[1];
    if (!reuse)
    {
        // A new set is taken rather than the old one rewritten, since a set that recorded commands
        // already use must not be updated before they finish.
        VkDescriptorSet set = m_Buffer.AllocateSet(m_Device.setLayout(0));
        // The dirty flag stays set on this path, so the next draw tries again.
        if (!set)
            return;
        VkDescriptorBufferInfo infos[2];
        VkWriteDescriptorSet writes[2] = {};
        for (uint32_t i = 0; i < 2; ++i)
        {
            const NSUInteger length = buffers[i]->length();
            if (windowed[i])
                infos[i] = {buffers[i]->handle(), 0, std::max<NSUInteger>(1, std::min<NSUInteger>(kUniformRange, length))};
            else
                infos[i] = {buffers[i]->handle(), offsets[i], std::max<NSUInteger>(1, length - offsets[i])};
            writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            writes[i].dstSet = set;
            writes[i].dstBinding = i;
            writes[i].descriptorCount = 1;
            writes[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
            writes[i].pBufferInfo = &infos[i];
        }
        vkUpdateDescriptorSets(m_Device.vk(), 2, writes, 0, nullptr);
        // A set with a fixed offset is right for this one position only. It is bound below but not
        // remembered, so the next change builds another.
        const bool reusable = windowed[0] && windowed[1];
        m_UniformSet = reusable ? set : VK_NULL_HANDLE;
        m_UniformSetBuffers[0] = reusable ? buffers[0] : nullptr;
        m_UniformSetBuffers[1] = reusable ? buffers[1] : nullptr;
        // Two offsets in binding order, vertex then fragment. An offset already in the descriptor
        // must be 0 here, or Vulkan would add it twice.
        const uint32_t dynamic[2] = {windowed[0] ? static_cast<uint32_t>(offsets[0]) : 0u,
                                     windowed[1] ? static_cast<uint32_t>(offsets[1]) : 0u};
        vkCmdBindDescriptorSets(m_Commands, VK_PIPELINE_BIND_POINT_GRAPHICS, m_Device.pipelineLayout(), 0, 1, &set, 2,
                                dynamic);
    }
    else
    {
        const uint32_t dynamic[2] = {static_cast<uint32_t>(offsets[0]), static_cast<uint32_t>(offsets[1])};
        vkCmdBindDescriptorSets(m_Commands, VK_PIPELINE_BIND_POINT_GRAPHICS, m_Device.pipelineLayout(), 0, 1,
                                &m_UniformSet, 2, dynamic);
    }
    m_UniformsDirty = false;
}

// Writes a complete set for one stage: set 1 for vertex, set 2 for fragment. Empty slots take the
// device's dummy texture and default sampler, so a shader that declares a texture nobody bound
// still reads a written descriptor. If no set is available, the stage stays dirty.
void VulkanRenderEncoder::FlushTextures(uint32_t setIndex, StageTextures& stage)
{
    VkDescriptorSet set = m_Buffer.AllocateSet(m_Device.setLayout(setIndex));
    if (!set)
        return;
    VkDescriptorImageInfo infos[kTextureBindings];
    VkWriteDescriptorSet writes[kTextureBindings] = {};
    for (uint32_t i = 0; i < kTextureBindings; ++i)
    {
        VulkanTexture* texture = stage.textures[i];
        VkImageView view = texture ? texture->SampledView() : VK_NULL_HANDLE;
        if (!view)
            view = m_Device.dummyTexture()->SampledView();
        VulkanSampler* sampler = stage.samplers[i] ? stage.samplers[i] : m_Device.defaultSampler();
        infos[i] = {sampler->handle(), view, VK_IMAGE_LAYOUT_GENERAL};
        writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        writes[i].dstSet = set;
        writes[i].dstBinding = i;
        writes[i].descriptorCount = 1;
        writes[i].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
        writes[i].pImageInfo = &infos[i];
    }
    vkUpdateDescriptorSets(m_Device.vk(), kTextureBindings, writes, 0, nullptr);
    vkCmdBindDescriptorSets(m_Commands, VK_PIPELINE_BIND_POINT_GRAPHICS, m_Device.pipelineLayout(), setIndex, 1, &set,
                            0, nullptr);
    stage.dirty = false;
}

// Brings the Vulkan state up to date just before a draw, touching only what changed. Returns
// false, and the draw is dropped, when the pass never began or has ended, or when there is no
// pipeline for this combination.
bool VulkanRenderEncoder::PrepareDraw(MTLPrimitiveType type)
{
    if (!m_Began || m_Ended || !m_Pipeline)
        return false;
    const VkPrimitiveTopology topology = Topology(type);
    if (!m_BoundPipeline || topology != m_Topology)
    {
        VkPipeline pipeline = m_Pipeline->PipelineFor(topology, m_DepthFormat, m_StencilFormat);
        if (!pipeline)
            return false;
        // Two topologies can share one Vulkan pipeline. The bind is then skipped, but the topology
        // is dynamic state and is still set below.
        if (pipeline != m_BoundPipeline)
        {
            vkCmdBindPipeline(m_Commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
            m_BoundPipeline = pipeline;
        }
        vkCmdSetPrimitiveTopology(m_Commands, topology);
        m_Topology = topology;
    }
    // Only slots the pipeline reads are bound. Others keep their dirty bit until a pipeline change
    // resets the mask.
    const uint32_t dirty = m_DirtyVertexBuffers & m_Pipeline->UsedLayouts();
    if (dirty)
    {
        for (uint32_t i = 0; i < kVertexBufferSlots; ++i)
        {
            if (!(dirty & (1u << i)))
                continue;
            const BoundBuffer& slot = m_VertexBuffers[i];
            // A slot that is read but has no buffer gets the dummy buffer at offset 0, so that
            // Vulkan finds a valid binding.
            VkBuffer handle = slot.buffer ? slot.buffer->handle() : m_Device.dummyBuffer()->handle();
            const VkDeviceSize offset = slot.buffer ? slot.offset : 0;
            vkCmdBindVertexBuffers(m_Commands, i, 1, &handle, &offset);
        }
        m_DirtyVertexBuffers &= ~dirty;
    }
    if (m_UniformsDirty)
        FlushUniforms();
    if (m_Stages[0].dirty)
        FlushTextures(1, m_Stages[0]);
    if (m_Stages[1].dirty)
        FlushTextures(2, m_Stages[1]);
    return true;
}

void VulkanRenderEncoder::drawPrimitives(MTLPrimitiveType type, NSUInteger vertexStart, NSUInteger vertexCount)
{
    // A count of zero is dropped before PrepareDraw, so pending changes wait for the next real
    // draw.
    if (vertexCount && PrepareDraw(type))
        vkCmdDraw(m_Commands, static_cast<uint32_t>(vertexCount), 1, static_cast<uint32_t>(vertexStart), 0);
}

void VulkanRenderEncoder::drawIndexedPrimitives(MTLPrimitiveType type, NSUInteger indexCount, MTLIndexType indexType,
                                                MTLBuffer* indexBuffer, NSUInteger indexBufferOffset)
{
    if (!indexBuffer || !indexCount || !PrepareDraw(type))
        return;
    auto* buffer = static_cast<VulkanBuffer*>(indexBuffer);
    const NSUInteger indexBytes = indexType == MTLIndexTypeUInt32 ? 4 : 2;
    // The offset is tested first so that the subtraction can't wrap, and the division avoids a
    // product that might overflow. With 100 bytes, offset 40 and 16-bit indices, (100 - 40) / 2 =
    // 30 indices are the most allowed.
    if (indexBufferOffset > buffer->length() || indexCount > (buffer->length() - indexBufferOffset) / indexBytes)
    {
        LayerLog("Metal: an indexed draw reads past its index buffer and is dropped\n");
        return;
    }
    // The index binding survives pipeline changes in Vulkan, so it is repeated only when the
    // buffer, offset or index type differs.
    if (buffer != m_IndexBuffer || indexBufferOffset != m_IndexOffset || indexType != m_IndexType)
    {
        if (buffer != m_IndexBuffer)
            m_Buffer.Keep(buffer);
        vkCmdBindIndexBuffer(m_Commands, buffer->handle(), indexBufferOffset,
                             indexType == MTLIndexTypeUInt32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
        m_IndexBuffer = buffer;
        m_IndexOffset = indexBufferOffset;
        m_IndexType = indexType;
    }
    vkCmdDrawIndexed(m_Commands, static_cast<uint32_t>(indexCount), 1, 0, 0, 0);
}

// ---- Blit encoder --------------------------------------------------------------------------

VulkanBlitEncoder::~VulkanBlitEncoder()
{
    if (!m_Ended)
        endEncoding();
}

void VulkanBlitEncoder::endEncoding()
{
    if (m_Ended)
        return;
    m_Ended = true;
    // Orders the last blit or copy before whatever the next encoder reads; the commands in this
    // encoder only place barriers ahead of themselves or between their own steps.
    FullBarrier(m_Buffer.handle());
    m_Buffer.EncoderEnded();
}

// Fills each level from the one above it with a linear blit, over all layers at once. Does nothing
// for null, for a single level, for a depth or stencil texture, or after the encoder has ended.
void VulkanBlitEncoder::generateMipmapsForTexture(MTLTexture* texture)
{
    auto* vulkan = static_cast<VulkanTexture*>(texture);
    if (!vulkan || m_Ended || vulkan->mipmapLevelCount() < 2 || vulkan->OwnAspect() != VK_IMAGE_ASPECT_COLOR_BIT)
        return;
    ImageStorage& storage = vulkan->Storage();
    if (!storage.image)
        return;
    m_Buffer.Keep(vulkan);
    VkCommandBuffer commands = m_Buffer.handle();
    FullBarrier(commands);
    for (uint32_t level = 1; level < vulkan->mipmapLevelCount(); ++level)
    {
        VkImageBlit blit = {};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level - 1, 0, vulkan->Layers()};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, vulkan->Layers()};
        // Halves per level and stops at 1. For a 256 x 64 texture, level 3 is 32 x 8 and level 7
        // is 2 x 1, since 64 >> 7 would be 0.
        auto edge = [](NSUInteger size, uint32_t l) { return static_cast<int32_t>(std::max<NSUInteger>(1, size >> l)); };
        blit.srcOffsets[1] = {edge(vulkan->width(), level - 1), edge(vulkan->height(), level - 1), edge(vulkan->depth(), level - 1)};
        blit.dstOffsets[1] = {edge(vulkan->width(), level), edge(vulkan->height(), level), edge(vulkan->depth(), level)};
        vkCmdBlitImage(commands, storage.image, VK_IMAGE_LAYOUT_GENERAL, storage.image, VK_IMAGE_LAYOUT_GENERAL, 1, &blit,
                       VK_FILTER_LINEAR);
        // Needed inside the loop: the next round reads the level this one has just written.
        FullBarrier(commands);
    }
}

void VulkanBlitEncoder::copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel,
                                        const MTLOrigin& sourceOrigin, const MTLSize& sourceSize, MTLTexture* destination,
                                        NSUInteger destinationSlice, NSUInteger destinationLevel,
                                        const MTLOrigin& destinationOrigin)
{
    auto* from = static_cast<VulkanTexture*>(source);
    auto* to = static_cast<VulkanTexture*>(destination);
    if (!from || !to || m_Ended || !from->Storage().image || !to->Storage().image)
        return;
    // Every axis counts, layers of a volume included (other types have one), and an empty copy
    // has nothing to do.
    auto fits = [](VulkanTexture& texture, NSUInteger level, NSUInteger slice, const MTLOrigin& origin, const MTLSize& size) {
        const NSUInteger width = std::max<NSUInteger>(1, texture.width() >> level);
        const NSUInteger height = std::max<NSUInteger>(1, texture.height() >> level);
        const NSUInteger depth = std::max<NSUInteger>(1, texture.depth() >> level);
        // The origin is tested against the edge before it is subtracted, so unsigned values can't
        // wrap, and comparing with the remainder avoids a sum that could. At level 1 of a texture
        // 128 wide the edge is 64; from x = 40 a copy may be at most 24 wide.
        return level < texture.mipmapLevelCount() && slice < texture.Layers() && size.width > 0 && size.height > 0 &&
               size.depth > 0 && origin.x < width && size.width <= width - origin.x && origin.y < height &&
               size.height <= height - origin.y && origin.z < depth && size.depth <= depth - origin.z;
    };
    // The same size is tested against both textures, as a copy doesn't scale. Vulkan also demands
    // equal sample counts.
    if (!fits(*from, sourceLevel, sourceSlice, sourceOrigin, sourceSize) ||
        !fits(*to, destinationLevel, destinationSlice, destinationOrigin, sourceSize) || from->sampleCount() != to->sampleCount())
    {
        LayerLog("Metal: a texture copy outside its textures is dropped\n");
        return;
    }
    m_Buffer.Keep(from);
    m_Buffer.Keep(to);
    VkImageCopy copy = {};
    copy.srcSubresource = {from->OwnAspect(), static_cast<uint32_t>(sourceLevel), static_cast<uint32_t>(sourceSlice), 1};
    copy.dstSubresource = {to->OwnAspect(), static_cast<uint32_t>(destinationLevel), static_cast<uint32_t>(destinationSlice), 1};
    copy.srcOffset = {static_cast<int32_t>(sourceOrigin.x), static_cast<int32_t>(sourceOrigin.y), static_cast<int32_t>(sourceOrigin.z)};
    copy.dstOffset = {static_cast<int32_t>(destinationOrigin.x), static_cast<int32_t>(destinationOrigin.y),
                      static_cast<int32_t>(destinationOrigin.z)};
    copy.extent = {static_cast<uint32_t>(sourceSize.width), static_cast<uint32_t>(sourceSize.height),
                   static_cast<uint32_t>(sourceSize.depth)};
    VkCommandBuffer commands = m_Buffer.handle();
    // Placed before the copy so that it can read what an earlier copy in this encoder wrote;
    // endEncoding() covers the result of the last one.
    FullBarrier(commands);
    vkCmdCopyImage(commands, from->Storage().image, VK_IMAGE_LAYOUT_GENERAL, to->Storage().image, VK_IMAGE_LAYOUT_GENERAL, 1,
                   &copy);
}
} // namespace MirelMetal
