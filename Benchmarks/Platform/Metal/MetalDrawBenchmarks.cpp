// An indexed draw with unchanged state through the Metal layer against a raw vkCmdDrawIndexed on the
// same driver, both recorded into a pass of the same pipeline and never submitted. CPU per draw.
#include "Benchmarks/BenchmarkCompare.h"
#include "Platform/Metal/MetalBundle.h"

#include <vulkan/vulkan.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FlatColourSpirv.h"

namespace
{
using namespace MirelMetal;

// Records 1,000 identical indexed draws per round, first through the Metal layer's encoder and
// then straight into a Vulkan command buffer, and compares the thread's CPU time for each.
// RawVulkan sets up its device, image, buffer and pipeline once in Open; Begin and End then
// bracket each round's recording. The benchmark builds the matching Metal objects once and a new
// command buffer, pass and encoder per round. Both sides share the triangle and index data, and
// both make one untimed draw before the timed ones. The two set-ups must be changed together, or
// the draws stop being comparable.
constexpr int kDraws = 1000;

const char* kFlatColourSource = R"(#pragma function vprog vertex
layout(location = 0) in vec2 in_pos;
void main() { gl_Position = vec4(in_pos, 0.0, 1.0); }
#pragma function fshader fragment
layout(set = 0, binding = 1, std140) uniform FragmentUniforms { vec4 colour; };
layout(location = 0) out vec4 frag_data;
void main() { frag_data = colour; }
)";

// Three x, y pairs of 8 bytes each, which is why both vertex layouts use a stride of 8.
const float kTriangle[6] = {-0.5f, 0.0f, 0.0f, 0.9f, 0.5f, 0.0f};
const uint16_t kIndices[3] = {0, 1, 2};
const float kColour[4] = {1, 0, 0, 1};

// Anything but VK_SUCCESS counts as a failure, including Vulkan's positive status codes such as
// VK_INCOMPLETE. It only prints and reports; the caller has to stop.
bool Check(VkResult result, const char* what)
{
    if (result != VK_SUCCESS)
        std::fprintf(stderr, "%s failed: %d\n", what, static_cast<int>(result));
    return result == VK_SUCCESS;
}

// The reference: the same draw recorded with Vulkan directly.
struct RawVulkan
{
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory imageMemory = VK_NULL_HANDLE, bufferMemory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkShaderModule modules[2] = {};

    // Picks the lowest memory type whose bit is set in allowed and which has all the wanted
    // properties. With allowed 0b110 and wanted 0, type 0 is passed over and type 1 is returned.
    uint32_t Memory(uint32_t allowed, VkMemoryPropertyFlags wanted) const
    {
        VkPhysicalDeviceMemoryProperties properties;
        vkGetPhysicalDeviceMemoryProperties(physical, &properties);
        for (uint32_t i = 0; i < properties.memoryTypeCount; ++i)
            if ((allowed & (1u << i)) && (properties.memoryTypes[i].propertyFlags & wanted) == wanted)
                return i;
        return 0;
    }

    // Creates everything that stays the same between rounds, in order of dependence: instance,
    // device, image and view, buffer, shader modules, pipeline, command buffer. It has to succeed
    // before Begin is called.
    bool Open()
    {
        VkApplicationInfo application = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
        // Dynamic rendering is core from 1.3, so its commands can be called here without loading
        // an extension.
        application.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo instanceInfo = {VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        instanceInfo.pApplicationInfo = &application;
        if (!Check(vkCreateInstance(&instanceInfo, nullptr, &instance), "vkCreateInstance"))
            return false;
        // Room for one device is offered, so the first one listed is taken. The result goes
        // unchecked because a machine with several devices answers VK_INCOMPLETE, which is no
        // failure here; a count of 0 means there is none.
        uint32_t count = 1;
        vkEnumeratePhysicalDevices(instance, &count, &physical);
        if (count == 0)
            return false;
        // The feature has to be switched on through the device's pNext chain, or
        // vkCmdBeginRendering and a pipeline without a render pass are not allowed.
        VkPhysicalDeviceVulkan13Features features13 = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        features13.dynamicRendering = VK_TRUE;
        const float priority = 1;
        // The queue family index stays 0, as it does in the command pool further down; a pool may
        // only name a family the device was created with.
        VkDeviceQueueCreateInfo queue = {VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        queue.queueCount = 1;
        queue.pQueuePriorities = &priority;
        VkDeviceCreateInfo deviceInfo = {VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &features13};
        deviceInfo.queueCreateInfoCount = 1;
        deviceInfo.pQueueCreateInfos = &queue;
        if (!Check(vkCreateDevice(physical, &deviceInfo, nullptr, &device), "vkCreateDevice"))
            return false;

        VkImageCreateInfo imageInfo = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        imageInfo.imageType = VK_IMAGE_TYPE_2D;
        imageInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
        imageInfo.extent = {64, 64, 1};
        imageInfo.mipLevels = imageInfo.arrayLayers = 1;
        imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
        imageInfo.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        vkCreateImage(device, &imageInfo, nullptr, &image);
        VkMemoryRequirements requirements;
        vkGetImageMemoryRequirements(device, image, &requirements);
        VkMemoryAllocateInfo allocate = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        allocate.allocationSize = requirements.size;
        // No property is asked for, since the CPU never maps the image: any type the image allows
        // will do.
        allocate.memoryTypeIndex = Memory(requirements.memoryTypeBits, 0);
        vkAllocateMemory(device, &allocate, nullptr, &imageMemory);
        vkBindImageMemory(device, image, imageMemory, 0);
        VkImageViewCreateInfo viewInfo = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        viewInfo.image = image;
        viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
        viewInfo.format = imageInfo.format;
        viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCreateImageView(device, &viewInfo, nullptr, &view);

        VkBufferCreateInfo bufferInfo = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        // One buffer serves both purposes: the positions fill bytes 0 to 23 and the indices bytes
        // 64 to 69.
        bufferInfo.size = 256;
        bufferInfo.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
        vkCreateBuffer(device, &bufferInfo, nullptr, &buffer);
        vkGetBufferMemoryRequirements(device, buffer, &requirements);
        allocate.allocationSize = requirements.size;
        // Host-visible memory is needed here because the data is written through a mapping.
        allocate.memoryTypeIndex = Memory(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        vkAllocateMemory(device, &allocate, nullptr, &bufferMemory);
        vkBindBufferMemory(device, buffer, bufferMemory, 0);
        void* mapped = nullptr;
        vkMapMemory(device, bufferMemory, 0, VK_WHOLE_SIZE, 0, &mapped);
        std::memcpy(mapped, kTriangle, sizeof kTriangle);
        // The offset of 64 is repeated in Begin, where the index buffer is bound; the two must
        // stay equal.
        std::memcpy(static_cast<uint8_t*>(mapped) + 64, kIndices, sizeof kIndices);

        const uint32_t* code[2] = {kFlatColourVertex, kFlatColourFragment};
        // The sizes are taken from the arrays by name, in bytes as codeSize expects. Through
        // code[i] sizeof would give the size of a pointer.
        const size_t sizes[2] = {sizeof kFlatColourVertex, sizeof kFlatColourFragment};
        for (int i = 0; i < 2; ++i)
        {
            VkShaderModuleCreateInfo moduleInfo = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
            moduleInfo.codeSize = sizes[i];
            moduleInfo.pCode = code[i];
            vkCreateShaderModule(device, &moduleInfo, nullptr, &modules[i]);
        }
        // The fragment stage's block is not bound: the reference's draws are only recorded.
        VkDescriptorSetLayoutBinding binding = {1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, VK_SHADER_STAGE_FRAGMENT_BIT};
        VkDescriptorSetLayoutCreateInfo setInfo = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        setInfo.bindingCount = 1;
        setInfo.pBindings = &binding;
        VkDescriptorSetLayout setLayout;
        vkCreateDescriptorSetLayout(device, &setInfo, nullptr, &setLayout);
        VkPipelineLayoutCreateInfo layoutInfo = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        layoutInfo.setLayoutCount = 1;
        layoutInfo.pSetLayouts = &setLayout;
        vkCreatePipelineLayout(device, &layoutInfo, nullptr, &layout);

        VkPipelineShaderStageCreateInfo stages[2] = {};
        for (int i = 0; i < 2; ++i)
        {
            stages[i].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
            stages[i].stage = i == 0 ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
            stages[i].module = modules[i];
            stages[i].pName = "main";
        }
        // The positions come in at binding 1, not 0, to match the buffer index the Metal side
        // uses. The attribute below reads location 0 from that binding, and Begin binds the buffer
        // there.
        VkVertexInputBindingDescription vertexBinding = {1, 8, VK_VERTEX_INPUT_RATE_VERTEX};
        VkVertexInputAttributeDescription attribute = {0, 1, VK_FORMAT_R32G32_SFLOAT, 0};
        VkPipelineVertexInputStateCreateInfo vertexInput = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
        vertexInput.vertexBindingDescriptionCount = 1;
        vertexInput.pVertexBindingDescriptions = &vertexBinding;
        vertexInput.vertexAttributeDescriptionCount = 1;
        vertexInput.pVertexAttributeDescriptions = &attribute;
        VkPipelineInputAssemblyStateCreateInfo assembly = {VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
        assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        VkPipelineViewportStateCreateInfo viewport = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
        // The counts are required even though the rectangles themselves are dynamic and set in
        // Begin.
        viewport.viewportCount = viewport.scissorCount = 1;
        VkPipelineRasterizationStateCreateInfo raster = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
        // A zero width is not valid, and other widths than 1 need a device feature. The fields
        // left at zero mean filled triangles without culling.
        raster.lineWidth = 1;
        VkPipelineMultisampleStateCreateInfo multisample = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
        multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        VkPipelineColorBlendAttachmentState blendAttachment = {};
        // 15 is red, green, blue and alpha together (1 + 2 + 4 + 8). Left at zero, the pipeline
        // would write no colour.
        blendAttachment.colorWriteMask = 15;
        VkPipelineColorBlendStateCreateInfo blend = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
        blend.attachmentCount = 1;
        blend.pAttachments = &blendAttachment;
        const VkDynamicState dynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
        VkPipelineDynamicStateCreateInfo dynamicInfo = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
        dynamicInfo.dynamicStateCount = 2;
        dynamicInfo.pDynamicStates = dynamic;
        const VkFormat format = VK_FORMAT_R8G8B8A8_UNORM;
        // Takes the place of a render pass: it is chained into the pipeline's info and names the
        // attachment format, which must be that of the view used in Begin.
        VkPipelineRenderingCreateInfo rendering = {VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachmentFormats = &format;
        VkGraphicsPipelineCreateInfo pipelineInfo = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &rendering};
        pipelineInfo.stageCount = 2;
        pipelineInfo.pStages = stages;
        pipelineInfo.pVertexInputState = &vertexInput;
        pipelineInfo.pInputAssemblyState = &assembly;
        pipelineInfo.pViewportState = &viewport;
        pipelineInfo.pRasterizationState = &raster;
        pipelineInfo.pMultisampleState = &multisample;
        pipelineInfo.pColorBlendState = &blend;
        pipelineInfo.pDynamicState = &dynamicInfo;
        pipelineInfo.layout = layout;
        if (!Check(vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline),
                   "vkCreateGraphicsPipelines"))
            return false;

        VkCommandPoolCreateInfo poolInfo = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        // Without this flag End could not reset the command buffer on its own.
        poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        vkCreateCommandPool(device, &poolInfo, nullptr, &pool);
        VkCommandBufferAllocateInfo commandInfo = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        commandInfo.commandPool = pool;
        commandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        commandInfo.commandBufferCount = 1;
        return Check(vkAllocateCommandBuffers(device, &commandInfo, &commands), "vkAllocateCommandBuffers");
    }

    // A pass with the pipeline and buffers bound and one draw made, as the layer's pass is.
    void Begin()
    {
        VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        vkBeginCommandBuffer(commands, &begin);
        VkRenderingAttachmentInfo colour = {VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
        colour.imageView = view;
        colour.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        VkRenderingInfo rendering = {VK_STRUCTURE_TYPE_RENDERING_INFO};
        rendering.renderArea = {{0, 0}, {64, 64}};
        rendering.layerCount = 1;
        rendering.colorAttachmentCount = 1;
        rendering.pColorAttachments = &colour;
        vkCmdBeginRendering(commands, &rendering);
        // The negative height turns y upwards, as in Metal. Pixel y is 32 - 32 * y, so the vertex
        // at y = 0.9 lands at 3.2, near the top.
        VkViewport viewport = {0, 64, 64, -64, 0, 1};
        VkRect2D scissor = {{0, 0}, {64, 64}};
        vkCmdSetViewport(commands, 0, 1, &viewport);
        vkCmdSetScissor(commands, 0, 1, &scissor);
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(commands, 1, 1, &buffer, &offset);
        // The indices start at byte 64 of the buffer that also holds the positions, where Open
        // copied them.
        vkCmdBindIndexBuffer(commands, buffer, 64, VK_INDEX_TYPE_UINT16);
        // This draw is made before the timing starts, so the cost of the first draw after the
        // binds stays out of the result.
        vkCmdDrawIndexed(commands, 3, 1, 0, 0, 0);
    }

    // Closes the recording and throws it away, so the next round's Begin starts from an empty
    // command buffer. The pass has to end before the command buffer does.
    void End()
    {
        vkCmdEndRendering(commands);
        vkEndCommandBuffer(commands);
        vkResetCommandBuffer(commands, 0);
    }
};

// Sets both sides up once, then records one pass of each per iteration, timing only the repeated
// draws. Pass creation, state setting and clean-up stay outside the timed lambdas.
void IndexedDrawWithUnchangedState(benchmark::State& state)
{
    // The last argument keeps a value already set in the environment. The call has to come before
    // either side opens Vulkan, as the loader reads the variable to choose its driver.
    setenv("VK_DRIVER_FILES", MIREL_LAVAPIPE_ICD, 0);
    MetalBundleLibrary metal;
    std::string error;
    RawVulkan raw;
    // The raw side is opened only if the bundle did open. When the raw side is the one that fails,
    // error is normally still empty, hence the fallback text.
    if (!metal.Open(MIREL_METAL_VULKAN_BUNDLE, &error) || !raw.Open())
    {
        state.SkipWithError(error.empty() ? "no Vulkan device" : error.c_str());
        return;
    }
    // Declared after metal, so it is destroyed first, while the bundle is still there.
    AutoreleasePool outer(*metal.bundle);
    MTLDevice* device = metal.createSystemDefaultDevice();
    MTLLibrary* library = device->newLibraryWithSource(kFlatColourSource, nullptr, nullptr);
    auto* descriptor = NewInstance<MTLRenderPipelineDescriptor>(*metal.bundle, "MTLRenderPipelineDescriptor");
    MTLFunction* vertex = library->newFunctionWithName("vprog");
    MTLFunction* fragment = library->newFunctionWithName("fshader");
    descriptor->setVertexFunction(vertex);
    descriptor->setFragmentFunction(fragment);
    auto* colour = NewInstance<MTLRenderPipelineColorAttachmentDescriptor>(*metal.bundle,
                                                                          "MTLRenderPipelineColorAttachmentDescriptor");
    colour->setPixelFormat(MTLPixelFormatRGBA8Unorm);
    descriptor->colorAttachments().setObject(colour, 0);
    auto* vertexDescriptor = NewInstance<MTLVertexDescriptor>(*metal.bundle, "MTLVertexDescriptor");
    auto* position = NewInstance<MTLVertexAttributeDescriptor>(*metal.bundle, "MTLVertexAttributeDescriptor");
    position->setFormat(MTLVertexFormatFloat2);
    // Buffer index 1 has to agree in three places: here, in the layout's slot below and in
    // setVertexBuffer inside the loop.
    position->setBufferIndex(1);
    vertexDescriptor->attributes().setObject(position, 0);
    auto* layout = NewInstance<MTLVertexBufferLayoutDescriptor>(*metal.bundle, "MTLVertexBufferLayoutDescriptor");
    layout->setStride(8);
    vertexDescriptor->layouts().setObject(layout, 1);
    descriptor->setVertexDescriptor(vertexDescriptor);
    MTLRenderPipelineState* pipeline = device->newRenderPipelineStateWithDescriptor(descriptor, nullptr);
    // Only the size is set. The format stays at the descriptor's default, which has to agree with
    // the RGBA8Unorm given to the pipeline.
    auto* textureDescriptor = NewInstance<MTLTextureDescriptor>(*metal.bundle, "MTLTextureDescriptor");
    textureDescriptor->setWidth(64);
    textureDescriptor->setHeight(64);
    MTLTexture* target = device->newTextureWithDescriptor(textureDescriptor);
    MTLBuffer* positions = device->newBufferWithBytes(kTriangle, sizeof kTriangle, 0);
    MTLBuffer* indices = device->newBufferWithBytes(kIndices, sizeof kIndices, 0);
    MTLBuffer* uniforms = device->newBufferWithBytes(kColour, sizeof kColour, 0);
    MTLCommandQueue* queue = device->newCommandQueue();

    // A round counts as 1,000 units, so the figures are per draw: 200 microseconds for a round
    // would be 200 nanoseconds a draw. Thread CPU time leaves out work done on other threads.
    BenchmarkComparison comparison(state, {.ours = "layer",
                                           .reference = "vkCmdDrawIndexed",
                                           .unitsPerRound = kDraws,
                                           .threadCpuTime = true});
    for (auto _ : state)
    {
        // Drained at the end of each iteration, so the autoreleased command buffer and encoder do
        // not pile up over the run.
        AutoreleasePool pool(*metal.bundle);
        MTLCommandBuffer* buffer = queue->commandBuffer();
        auto* pass = NewInstance<MTLRenderPassDescriptor>(*metal.bundle, "MTLRenderPassDescriptor");
        auto* attachment = NewInstance<MTLRenderPassColorAttachmentDescriptor>(*metal.bundle,
                                                                              "MTLRenderPassColorAttachmentDescriptor");
        attachment->setTexture(target);
        attachment->setLoadAction(MTLLoadActionClear);
        attachment->setStoreAction(MTLStoreActionStore);
        pass->colorAttachments().setObject(attachment, 0);
        MTLRenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass);
        encoder->setRenderPipelineState(pipeline);
        encoder->setVertexBuffer(positions, 0, 1);
        encoder->setFragmentBuffer(uniforms, 0, 0);
        // The untimed first draw, the counterpart of the one in Begin. The timed draws repeat it
        // with no state set in between.
        encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 3, MTLIndexTypeUInt16, indices, 0);
        comparison.TimeOurs([&] {
            for (int i = 0; i < kDraws; ++i)
                encoder->drawIndexedPrimitives(MTLPrimitiveTypeTriangle, 3, MTLIndexTypeUInt16, indices, 0);
        });
        // An encoder has to be ended before it goes away, even though this command buffer is never
        // committed.
        encoder->endEncoding();
        // Made with NewInstance rather than autoreleased, so these two are released by hand in
        // every round.
        attachment->release();
        pass->release();

        raw.Begin();
        comparison.TimeReference([&] {
            for (int i = 0; i < kDraws; ++i)
                vkCmdDrawIndexed(raw.commands, 3, 1, 0, 0, 0);
        });
        raw.End();
    }
    comparison.Report();

    // Releases the objects made during set-up, in reverse order of creation with the device last.
    // An object added to the set-up needs a place in this list too.
    for (NSObject* object : std::initializer_list<NSObject*>{queue, uniforms, indices, positions, target, textureDescriptor,
                                                             pipeline, layout, position, vertexDescriptor, colour, fragment,
                                                             vertex, descriptor, library, device})
        object->release();
}
BENCHMARK(IndexedDrawWithUnchangedState)->Unit(benchmark::kMicrosecond);
} // namespace
