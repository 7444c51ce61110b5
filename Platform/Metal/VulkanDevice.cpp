// The Vulkan bundle's device: instance and queue, formats, immediate work, the completion thread,
// resource creation, and the bundle's entry points.
#include "Platform/Metal/VulkanDevice.h"

#include "Platform/Metal/MetalShaderSource.h"

#include <shaderc/shaderc.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace MirelMetal
{
namespace
{
// Atomic so that setLogFunction can swap the callback while other threads are logging. While it is
// null, LayerLog writes to stderr.
std::atomic<void (*)(const char*)> g_LogFunction{nullptr};
// Guards g_Decoders, which both VulkanDevice::SetDecoder and the bundle's registerTextureDecoder
// write and DecoderFor reads.
std::mutex g_DecoderLock;
// Kept outside the device, so decoders can be registered through the bundle before a device
// exists. A later registration for the same format replaces the earlier one.
std::map<MTLPixelFormat, TextureDecoder> g_Decoders;
// Held by Create across the whole of Initialise, so two threads asking for the device at once
// cannot build two. Code that Initialise reaches must therefore not call Create.
std::mutex g_DeviceLock;
// Set once Initialise has succeeded, and null until then.
VulkanDevice* g_Device = nullptr;

// Logs and returns false for anything but VK_SUCCESS. Vulkan's positive status codes, such as
// VK_TIMEOUT, count as failures here too, so a call that may return one as a normal answer needs
// its own test.
bool Check(VkResult result, const char* what)
{
    if (result == VK_SUCCESS)
        return true;
    LayerLog("Metal: %s failed (Vulkan result %d)\n", what, static_cast<int>(result));
    return false;
}

constexpr VkComponentMapping kIdentity = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                                          VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};

// One row maps a Metal format to the Vulkan format that stores the same bits. DescribeFormat
// searches the rows from the top and stops at the first match.
struct FormatRow
{
    MTLPixelFormat metal;
    VkFormat vulkan;
    // Size of one block, which is one texel when blockEdge is 1. For BC1, 8 bytes cover 4x4
    // texels, so a 256x256 level has 64 blocks a row, 512 bytes a row and 32768 bytes in all.
    uint32_t bytes;
    // Width and height of a block in texels: 1 for plain formats, 4 for the BC family.
    uint32_t blockEdge;
    // Applied when the image is read through a view. A8 is stored as R8, so the swizzle returns
    // zero for red, green and blue and the stored byte as alpha.
    VkComponentMapping swizzle;
};

// Formats the device holds as they are. Packed 16-bit formats and A8 read through swizzles.
const FormatRow kFormats[] = {
    {MTLPixelFormatA8Unorm, VK_FORMAT_R8_UNORM, 1, 1,
     {VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_R}},
    {MTLPixelFormatR8Unorm, VK_FORMAT_R8_UNORM, 1, 1, kIdentity},
    {MTLPixelFormatR8Unorm_sRGB, VK_FORMAT_R8_SRGB, 1, 1, kIdentity},
    {MTLPixelFormatR8Snorm, VK_FORMAT_R8_SNORM, 1, 1, kIdentity},
    {MTLPixelFormatR8Uint, VK_FORMAT_R8_UINT, 1, 1, kIdentity},
    {MTLPixelFormatR8Sint, VK_FORMAT_R8_SINT, 1, 1, kIdentity},
    {MTLPixelFormatR16Unorm, VK_FORMAT_R16_UNORM, 2, 1, kIdentity},
    {MTLPixelFormatR16Float, VK_FORMAT_R16_SFLOAT, 2, 1, kIdentity},
    {MTLPixelFormatRG8Unorm, VK_FORMAT_R8G8_UNORM, 2, 1, kIdentity},
    {MTLPixelFormatB5G6R5Unorm, VK_FORMAT_R5G6B5_UNORM_PACK16, 2, 1, kIdentity},
    {MTLPixelFormatA1BGR5Unorm, VK_FORMAT_R5G5B5A1_UNORM_PACK16, 2, 1, kIdentity},
    // Red in the top four bits as in B4G4R4A4's blue: swap red and blue.
    {MTLPixelFormatABGR4Unorm, VK_FORMAT_B4G4R4A4_UNORM_PACK16, 2, 1,
     {VK_COMPONENT_SWIZZLE_B, VK_COMPONENT_SWIZZLE_G, VK_COMPONENT_SWIZZLE_R, VK_COMPONENT_SWIZZLE_A}},
    {MTLPixelFormatBGR5A1Unorm, VK_FORMAT_A1R5G5B5_UNORM_PACK16, 2, 1, kIdentity},
    {MTLPixelFormatR32Uint, VK_FORMAT_R32_UINT, 4, 1, kIdentity},
    {MTLPixelFormatR32Sint, VK_FORMAT_R32_SINT, 4, 1, kIdentity},
    {MTLPixelFormatR32Float, VK_FORMAT_R32_SFLOAT, 4, 1, kIdentity},
    {MTLPixelFormatRG16Unorm, VK_FORMAT_R16G16_UNORM, 4, 1, kIdentity},
    {MTLPixelFormatRG16Float, VK_FORMAT_R16G16_SFLOAT, 4, 1, kIdentity},
    {MTLPixelFormatRGBA8Unorm, VK_FORMAT_R8G8B8A8_UNORM, 4, 1, kIdentity},
    {MTLPixelFormatRGBA8Unorm_sRGB, VK_FORMAT_R8G8B8A8_SRGB, 4, 1, kIdentity},
    {MTLPixelFormatRGBA8Snorm, VK_FORMAT_R8G8B8A8_SNORM, 4, 1, kIdentity},
    {MTLPixelFormatRGBA8Uint, VK_FORMAT_R8G8B8A8_UINT, 4, 1, kIdentity},
    {MTLPixelFormatBGRA8Unorm, VK_FORMAT_B8G8R8A8_UNORM, 4, 1, kIdentity},
    {MTLPixelFormatBGRA8Unorm_sRGB, VK_FORMAT_B8G8R8A8_SRGB, 4, 1, kIdentity},
    {MTLPixelFormatRGB10A2Unorm, VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4, 1, kIdentity},
    {MTLPixelFormatRG11B10Float, VK_FORMAT_B10G11R11_UFLOAT_PACK32, 4, 1, kIdentity},
    {MTLPixelFormatRGB9E5Float, VK_FORMAT_E5B9G9R9_UFLOAT_PACK32, 4, 1, kIdentity},
    {MTLPixelFormatRG32Uint, VK_FORMAT_R32G32_UINT, 8, 1, kIdentity},
    {MTLPixelFormatRG32Float, VK_FORMAT_R32G32_SFLOAT, 8, 1, kIdentity},
    {MTLPixelFormatRGBA16Unorm, VK_FORMAT_R16G16B16A16_UNORM, 8, 1, kIdentity},
    {MTLPixelFormatRGBA16Float, VK_FORMAT_R16G16B16A16_SFLOAT, 8, 1, kIdentity},
    {MTLPixelFormatRGBA32Uint, VK_FORMAT_R32G32B32A32_UINT, 16, 1, kIdentity},
    {MTLPixelFormatRGBA32Float, VK_FORMAT_R32G32B32A32_SFLOAT, 16, 1, kIdentity},
    {MTLPixelFormatBC1_RGBA, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 8, 4, kIdentity},
    {MTLPixelFormatBC1_RGBA_sRGB, VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 8, 4, kIdentity},
    {MTLPixelFormatBC2_RGBA, VK_FORMAT_BC2_UNORM_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatBC2_RGBA_sRGB, VK_FORMAT_BC2_SRGB_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatBC3_RGBA, VK_FORMAT_BC3_UNORM_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatBC3_RGBA_sRGB, VK_FORMAT_BC3_SRGB_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatBC4_RUnorm, VK_FORMAT_BC4_UNORM_BLOCK, 8, 4, kIdentity},
    {MTLPixelFormatBC4_RSnorm, VK_FORMAT_BC4_SNORM_BLOCK, 8, 4, kIdentity},
    {MTLPixelFormatBC5_RGUnorm, VK_FORMAT_BC5_UNORM_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatBC5_RGSnorm, VK_FORMAT_BC5_SNORM_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatBC6H_RGBFloat, VK_FORMAT_BC6H_SFLOAT_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatBC6H_RGBUfloat, VK_FORMAT_BC6H_UFLOAT_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatBC7_RGBAUnorm, VK_FORMAT_BC7_UNORM_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatBC7_RGBAUnorm_sRGB, VK_FORMAT_BC7_SRGB_BLOCK, 16, 4, kIdentity},
    {MTLPixelFormatDepth16Unorm, VK_FORMAT_D16_UNORM, 2, 1, kIdentity},
    {MTLPixelFormatDepth32Float, VK_FORMAT_D32_SFLOAT, 4, 1, kIdentity},
    {MTLPixelFormatStencil8, VK_FORMAT_S8_UINT, 1, 1, kIdentity},
};

// Tells DescribeFormat whether decoded texels go into an sRGB or a linear RGBA8 image. It knows
// the PVRTC, EAC, ETC2 and ASTC families; another sRGB family served by a decoder has to be added
// here, or it is treated as linear.
bool IsSRGBFormat(MTLPixelFormat format)
{
    switch (format)
    {
    case MTLPixelFormatPVRTC_RGB_2BPP_sRGB:
    case MTLPixelFormatPVRTC_RGB_4BPP_sRGB:
    case MTLPixelFormatPVRTC_RGBA_2BPP_sRGB:
    case MTLPixelFormatPVRTC_RGBA_4BPP_sRGB:
    case MTLPixelFormatEAC_RGBA8_sRGB:
    case MTLPixelFormatETC2_RGB8_sRGB:
    case MTLPixelFormatETC2_RGB8A1_sRGB:
        return true;
    default:
        // A range test, which relies on the ASTC sRGB formats having consecutive values from 4x4
        // to 12x12.
        return format >= MTLPixelFormatASTC_4x4_sRGB && format <= MTLPixelFormatASTC_12x12_sRGB;
    }
}

// Block edge of the compressed families the device leaves to the engine's decoders (ASTC's
// edges vary; the decoder is handed whole regions, so only the copy granularity matters).
uint32_t DecodedBlockEdge(MTLPixelFormat format)
{
    // Also a range test over enum order, taking in the linear and sRGB PVRTC formats. They get an
    // edge of 1, so copies of them are not held to a block grid.
    if (format >= MTLPixelFormatPVRTC_RGB_2BPP && format <= MTLPixelFormatPVRTC_RGBA_4BPP_sRGB)
        return 1;
    return 4;
}

// Made on first use and kept until the process exits. Callers hold g_CompilerLock for as long as
// they use it.
shaderc_compiler_t Compiler()
{
    static shaderc_compiler_t compiler = shaderc_compiler_initialize();
    return compiler;
}
// Lets one shader compile at a time, since newLibraryWithSource may be called from several threads
// and they share one compiler object.
std::mutex g_CompilerLock;
} // namespace

// Formats into a fixed buffer, so a message longer than 1023 characters is cut off there and still
// ends in a terminator. The text lives on this stack frame, so a log callback that wants to keep
// it must copy it.
void LayerLog(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The pointer is loaded once into a local, so the null test and the call see the same value
    // even if setLogFunction runs in between.
    if (auto* log = g_LogFunction.load())
        log(line);
    else
        std::fputs(line, stderr);
}

// Looks for a native Vulkan format first and falls back to a registered decoder. When neither
// exists the result keeps its default format, which newTextureWithDescriptor tests against
// VK_FORMAT_UNDEFINED. The answer depends on the decoders registered at the time of the call, so
// register them before making textures that need them.
FormatInfo DescribeFormat(const VulkanDevice& device, MTLPixelFormat format)
{
    FormatInfo info;
    for (const FormatRow& row : kFormats)
    {
        if (row.metal != format)
            continue;
        // Either use is enough: colour formats must be sampleable, while depth and stencil formats
        // may be attachment-only. The break leaves the table rather than returning, so a BC format
        // on a device without BC support can still be served by a decoder below.
        if (!device.SupportsFormat(row.vulkan, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) &&
            !device.SupportsFormat(row.vulkan, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT))
            break;
        info.format = row.vulkan;
        info.bytes = row.bytes;
        info.blockEdge = row.blockEdge;
        info.swizzle = row.swizzle;
        // Depth and stencil rows override the aspect mask; other formats keep the default of
        // FormatInfo. newTextureWithDescriptor later uses the mask to tell whether the image must
        // exist straight away.
        if (format == MTLPixelFormatDepth16Unorm || format == MTLPixelFormatDepth32Float)
            info.aspects = VK_IMAGE_ASPECT_DEPTH_BIT;
        else if (format == MTLPixelFormatStencil8)
            info.aspects = VK_IMAGE_ASPECT_STENCIL_BIT;
        return info;
    }
    if (device.DecoderFor(format))
    {
        // A decoded texture is stored as RGBA8. Choosing the sRGB variant for sRGB sources makes
        // the sampler convert to linear, as it would for the compressed original.
        info.format = IsSRGBFormat(format) ? VK_FORMAT_R8G8B8A8_SRGB : VK_FORMAT_R8G8B8A8_UNORM;
        // Here bytes describes the decoded texel while blockEdge still describes the compressed
        // source. A 16x16 ETC2 level thus takes 16 * 16 * 4 = 1024 bytes in the image, but its
        // uploads are cut along 4-texel blocks.
        info.bytes = 4;
        info.blockEdge = DecodedBlockEdge(format);
        info.decoded = true;
    }
    return info;
}

// ---- Device set-up -------------------------------------------------------------------------

VulkanDevice* VulkanDevice::Create()
{
    // Every caller shares one device. If Initialise fails, g_Device stays null, so the next call
    // starts again with a new object.
    std::lock_guard<std::mutex> lock(g_DeviceLock);
    if (!g_Device)
    {
        auto* device = new VulkanDevice();
        if (!device->Initialise())
            return nullptr; // the half-made device is kept: its handles may be in use by the driver
        // The process's device lives to exit; the completion thread waits on it until then.
        g_Device = device;
    }
    // Gives the caller a reference of its own. The one from creation stays with g_Device, so
    // callers that balance their references cannot destroy the device under the completion thread.
    g_Device->retain();
    return g_Device;
}

bool VulkanDevice::Initialise()
{
    VkApplicationInfo application = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = "Mirel";
    application.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo instanceInfo = {VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &application;
    if (!Check(vkCreateInstance(&instanceInfo, nullptr, &m_Instance), "vkCreateInstance"))
        return false;

    // Vulkan's usual two calls: the first asks for the count, the second fills the array. With no
    // devices the loop below does nothing and m_Physical stays null.
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(m_Instance, &count, nullptr);
    std::vector<VkPhysicalDevice> physicals(count);
    vkEnumeratePhysicalDevices(m_Instance, &count, physicals.data());
    // Mesa's CPU driver first: its results are the same on every machine.
    int bestScore = -1;
    for (VkPhysicalDevice physical : physicals)
    {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(physical, &properties);
        // Devices older than 1.3 are skipped, since the feature query and device creation below
        // use the Vulkan 1.3 structures and core dynamic rendering.
        if (properties.apiVersion < VK_API_VERSION_1_3)
            continue;
        const int score = std::strstr(properties.deviceName, "llvmpipe") ? 2 : 1;
        // The test is strictly greater, so among equal scores the first one listed wins. With two
        // GPUs (1 and 1) and llvmpipe (2), llvmpipe is chosen wherever it stands in the list.
        if (score > bestScore)
        {
            bestScore = score;
            m_Physical = physical;
            m_Name = properties.deviceName;
            // Keeps the sample counts that colour attachments, depth attachments and sampled
            // textures all accept. Masks of 0x0F, 0x05 and 0x0F leave 0x05, meaning 1 and 4
            // samples.
            m_SampleCounts = properties.limits.framebufferColorSampleCounts &
                             properties.limits.framebufferDepthSampleCounts &
                             properties.limits.sampledImageColorSampleCounts;
        }
    }
    if (!m_Physical)
    {
        LayerLog("Metal: no Vulkan 1.3 device\n");
        return false;
    }
    vkGetPhysicalDeviceMemoryProperties(m_Physical, &m_Memory);

    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(m_Physical, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(m_Physical, &familyCount, families.data());
    bool found = false;
    // Takes the first family with graphics support. Vulkan guarantees that such a family also does
    // transfers, so one queue serves both draws and copies.
    for (uint32_t i = 0; i < familyCount && !found; ++i)
    {
        if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT)
        {
            m_QueueFamily = i;
            found = true;
        }
    }
    if (!found)
    {
        LayerLog("Metal: the Vulkan device has no graphics queue\n");
        return false;
    }

    uint32_t extensionCount = 0;
    vkEnumerateDeviceExtensionProperties(m_Physical, nullptr, &extensionCount, nullptr);
    std::vector<VkExtensionProperties> extensions(extensionCount);
    vkEnumerateDeviceExtensionProperties(m_Physical, nullptr, &extensionCount, extensions.data());
    bool hasState3 = false;
    for (const VkExtensionProperties& extension : extensions)
        hasState3 |= std::strcmp(extension.extensionName, VK_EXT_EXTENDED_DYNAMIC_STATE_3_EXTENSION_NAME) == 0;

    // The extension's structure is chained into the query only when the device lists the
    // extension; otherwise it keeps its zeroes and reads as unsupported.
    VkPhysicalDeviceExtendedDynamicState3FeaturesEXT state3Supported = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_3_FEATURES_EXT};
    VkPhysicalDeviceVulkan13Features supported13 = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    supported13.pNext = hasState3 ? &state3Supported : nullptr;
    VkPhysicalDeviceFeatures2 supported = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &supported13};
    vkGetPhysicalDeviceFeatures2(m_Physical, &supported);
    if (!supported13.dynamicRendering)
    {
        LayerLog("Metal: the Vulkan device lacks dynamic rendering\n");
        return false;
    }
    // Switching polygon mode while recording needs both the dynamic state and fillModeNonSolid,
    // which permits line fill at all. If either is missing, neither is enabled and
    // m_SetPolygonMode is not loaded.
    const bool polygonMode = hasState3 && state3Supported.extendedDynamicState3PolygonMode &&
                             supported.features.fillModeNonSolid;

    VkPhysicalDeviceExtendedDynamicState3FeaturesEXT state3 = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_3_FEATURES_EXT};
    state3.extendedDynamicState3PolygonMode = VK_TRUE;
    VkPhysicalDeviceVulkan13Features features13 = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    features13.dynamicRendering = VK_TRUE;
    // The chain, fillModeNonSolid and the extension count below all follow the same flag. Vulkan
    // refuses a feature structure whose feature is requested without its extension, so keep the
    // three in step.
    features13.pNext = polygonMode ? &state3 : nullptr;
    VkPhysicalDeviceFeatures2 features = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &features13};
    features.features.fillModeNonSolid = polygonMode ? VK_TRUE : VK_FALSE;
    // Optional features are passed on as the device reports them, because requesting an
    // unsupported one makes vkCreateDevice fail.
    features.features.samplerAnisotropy = supported.features.samplerAnisotropy;
    features.features.textureCompressionBC = supported.features.textureCompressionBC;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo = {VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = m_QueueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    // The name is listed whether or not it is used; with a count of 0 the driver does not read the
    // array.
    const char* enabled[] = {VK_EXT_EXTENDED_DYNAMIC_STATE_3_EXTENSION_NAME};
    VkDeviceCreateInfo deviceInfo = {VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &features};
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = polygonMode ? 1u : 0u;
    deviceInfo.ppEnabledExtensionNames = enabled;
    if (!Check(vkCreateDevice(m_Physical, &deviceInfo, nullptr, &m_Device), "vkCreateDevice"))
        return false;
    // The single queue is shared by RunNow and Submit. Vulkan wants one thread at a time on a
    // queue, hence m_QueueLock around every submission.
    vkGetDeviceQueue(m_Device, m_QueueFamily, 0, &m_Queue);
    if (polygonMode)
        m_SetPolygonMode =
            reinterpret_cast<PFN_vkCmdSetPolygonModeEXT>(vkGetDeviceProcAddr(m_Device, "vkCmdSetPolygonModeEXT"));

    // set 0: the two stages' uniform blocks; sets 1 and 2: the stages' textures.
    VkDescriptorSetLayoutBinding uniforms[2] = {};
    for (uint32_t i = 0; i < 2; ++i)
    {
        // Binding 0 belongs to the vertex stage and binding 1 to the fragment stage. The dynamic
        // type lets a draw move the offset at bind time without writing a new descriptor set.
        uniforms[i].binding = i;
        uniforms[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
        uniforms[i].descriptorCount = 1;
        uniforms[i].stageFlags = i == 0 ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
    }
    VkDescriptorSetLayoutCreateInfo layoutInfo = {VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    layoutInfo.bindingCount = 2;
    layoutInfo.pBindings = uniforms;
    if (!Check(vkCreateDescriptorSetLayout(m_Device, &layoutInfo, nullptr, &m_SetLayouts[0]), "descriptor layout"))
        return false;
    // Set 1 is for vertex textures and set 2 for fragment textures, with kTextureBindings slots
    // each. layoutInfo is reused from set 0, so the count and the pointer must both be replaced on
    // each pass.
    for (uint32_t set = 1; set <= 2; ++set)
    {
        VkDescriptorSetLayoutBinding textures[kTextureBindings] = {};
        for (uint32_t i = 0; i < kTextureBindings; ++i)
        {
            textures[i].binding = i;
            textures[i].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
            textures[i].descriptorCount = 1;
            textures[i].stageFlags = set == 1 ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT;
        }
        layoutInfo.bindingCount = kTextureBindings;
        layoutInfo.pBindings = textures;
        if (!Check(vkCreateDescriptorSetLayout(m_Device, &layoutInfo, nullptr, &m_SetLayouts[set]),
                   "descriptor layout"))
            return false;
    }
    // One layout for all pipelines, so sets bound for one pipeline stay valid when another is
    // bound. Shader set and binding numbers must agree with it.
    VkPipelineLayoutCreateInfo pipelineLayoutInfo = {VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pipelineLayoutInfo.setLayoutCount = 3;
    pipelineLayoutInfo.pSetLayouts = m_SetLayouts;
    if (!Check(vkCreatePipelineLayout(m_Device, &pipelineLayoutInfo, nullptr, &m_PipelineLayout), "pipeline layout"))
        return false;

    // The pool and fence that RunNow depends on, so they must exist before anything submits
    // immediate work. The fence starts unsignalled, the state each RunNow call expects.
    m_ImmediatePool = NewCommandPool();
    VkFenceCreateInfo fenceInfo = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (!m_ImmediatePool || !Check(vkCreateFence(m_Device, &fenceInfo, nullptr, &m_ImmediateFence), "vkCreateFence"))
        return false;

    // Stand-ins for what a draw reads but nobody bound: zero uniforms, a black texture.
    m_DummyBuffer = static_cast<VulkanBuffer*>(newBufferWithLength(kUniformRange, 0));
    // Only the size is set; format, type, level count and sample count keep the descriptor's
    // defaults.
    Counted<MTLTextureDescriptor> textureDescriptor;
    textureDescriptor.setWidth(1);
    textureDescriptor.setHeight(1);
    m_DummyTexture = static_cast<VulkanTexture*>(newTextureWithDescriptor(&textureDescriptor));
    Counted<MTLSamplerDescriptor> samplerDescriptor;
    m_DefaultSampler = static_cast<VulkanSampler*>(newSamplerStateWithDescriptor(&samplerDescriptor));
    if (!m_DummyBuffer || !m_DummyTexture || !m_DefaultSampler)
        return false;
    // Four zero bytes, passed with a row length of 4 for the single texel.
    const uint32_t black = 0;
    m_DummyTexture->replaceRegion(MTLRegionMake2D(0, 0, 1, 1), 0, &black, 4);

    // Started last, so a failed Initialise leaves no thread running on a half-made device. The
    // thread holds a bare pointer to the device and is detached, so nothing joins it.
    m_CompletionThread = std::thread([this] { CompletionLoop(); });
    m_CompletionThread.detach();
    return true;
}

// Requires every bit of wanted, and looks at optimal tiling only. Call it once per alternative
// when either of two features would do, as DescribeFormat does.
bool VulkanDevice::SupportsFormat(VkFormat format, VkFormatFeatureFlags wanted) const
{
    VkFormatProperties properties;
    vkGetPhysicalDeviceFormatProperties(m_Physical, format, &properties);
    return (properties.optimalTilingFeatures & wanted) == wanted;
}

// Bit i of allowed says whether the resource may live in memory type i. With allowed 0b0110, type
// 1 device-local and type 2 host-visible and coherent, a request for host-visible coherent memory
// returns 2. UINT32_MAX means no type fits, and callers must test for it before allocating.
uint32_t VulkanDevice::MemoryType(uint32_t allowed, VkMemoryPropertyFlags wanted) const
{
    for (uint32_t i = 0; i < m_Memory.memoryTypeCount; ++i)
    {
        if ((allowed & (1u << i)) && (m_Memory.memoryTypes[i].propertyFlags & wanted) == wanted)
            return i;
    }
    return UINT32_MAX;
}

// Transient, because the command buffers are short-lived. The pool is made without the flag for
// resetting single command buffers, so they are freed or the whole pool is reset. Failure is
// logged and the caller has to test for a null handle.
VkCommandPool VulkanDevice::NewCommandPool() const
{
    VkCommandPoolCreateInfo info = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    info.queueFamilyIndex = m_QueueFamily;
    info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    VkCommandPool pool = VK_NULL_HANDLE;
    Check(vkCreateCommandPool(m_Device, &info, nullptr, &pool), "vkCreateCommandPool");
    return pool;
}

// Makes all earlier writes visible to all later reads and writes, at every stage. It is a global
// memory barrier, so it changes no image layouts; it trades speed for not having to track each
// resource.
void FullBarrier(VkCommandBuffer commands)
{
    VkMemoryBarrier barrier = {VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
}

// Records, submits and waits in one call, for work the CPU needs finished before it goes on. The
// lock is held throughout because the pool and the fence are shared, so record must not call
// RunNow itself: the mutex is not recursive and the thread would block on itself. If no command
// buffer can be allocated, record is not called.
void VulkanDevice::RunNow(const std::function<void(VkCommandBuffer)>& record)
{
    std::lock_guard<std::mutex> lock(m_ImmediateLock);
    VkCommandBufferAllocateInfo allocate = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocate.commandPool = m_ImmediatePool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    if (!Check(vkAllocateCommandBuffers(m_Device, &allocate, &commands), "vkAllocateCommandBuffers"))
        return;
    VkCommandBufferBeginInfo begin = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commands, &begin);
    // Barriers reach across command buffers on the same queue. The first makes results of earlier
    // submissions visible to record's commands, the second makes theirs visible to whatever is
    // submitted afterwards.
    FullBarrier(commands);
    record(commands);
    FullBarrier(commands);
    vkEndCommandBuffer(commands);
    VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    {
        // Held just for the submission and not for the wait, so other threads can submit while
        // this one waits for the GPU.
        std::lock_guard<std::mutex> queueLock(m_QueueLock);
        Check(vkQueueSubmit(m_Queue, 1, &submit, m_ImmediateFence), "vkQueueSubmit");
    }
    Check(vkWaitForFences(m_Device, 1, &m_ImmediateFence, VK_TRUE, UINT64_MAX), "vkWaitForFences");
    // Resetting the fence and freeing the command buffer both require that the GPU is done with
    // them, so they come after the wait. The reset leaves the fence ready for the next call.
    vkResetFences(m_Device, 1, &m_ImmediateFence);
    vkFreeCommandBuffers(m_Device, m_ImmediatePool, 1, &commands);
}

void VulkanDevice::Submit(VulkanCommandBuffer& buffer)
{
    VkCommandBuffer commands = buffer.handle();
    VkSubmitInfo submit = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    // Taken before the buffer enters the list, because the completion thread may finish and
    // release it as soon as the lock is dropped.
    buffer.retain(); // the completion thread's reference
    // One lock over submission and the completion list, so that both keep commit order.
    std::lock_guard<std::mutex> lock(m_PendingLock);
    VkResult result;
    {
        // Lock order is m_PendingLock, then m_QueueLock. Code that holds m_QueueLock must not ask
        // for m_PendingLock, or the two could deadlock.
        std::lock_guard<std::mutex> queueLock(m_QueueLock);
        result = vkQueueSubmit(m_Queue, 1, &submit, buffer.fence());
    }
    if (!Check(result, "vkQueueSubmit"))
        vkQueueSubmit(m_Queue, 0, nullptr, buffer.fence()); // still signals, so the buffer completes
    m_Pending.push_back(&buffer);
    m_PendingReady.notify_one();
}

// Runs on the one completion thread and handles buffers strictly in commit order: if the second
// buffer finishes before the first, its completion still waits for the first. A slow Complete
// delays all the later ones.
void VulkanDevice::CompletionLoop()
{
    for (;;)
    {
        VulkanCommandBuffer* buffer;
        {
            std::unique_lock<std::mutex> lock(m_PendingLock);
            // The predicate covers both spurious wake-ups and a buffer queued before the wait
            // began, whose notification would otherwise be missed.
            m_PendingReady.wait(lock, [this] { return !m_Pending.empty(); });
            buffer = m_Pending.front();
            m_Pending.pop_front();
        }
        // The lock is released by now, so Submit can keep adding buffers during a long wait.
        VkFence fence = buffer->fence();
        const VkResult result = vkWaitForFences(m_Device, 1, &fence, VK_TRUE, UINT64_MAX);
        // This thread has no pool of its own and its loop does not end, so each buffer gets one.
        // Objects autoreleased during Complete or the final release are then freed per buffer
        // instead of piling up.
        void* pool = AutoreleasePoolPushImpl();
        buffer->Complete(result != VK_SUCCESS);
        buffer->release();
        AutoreleasePoolPopImpl(pool);
    }
}

// Makes a buffer with its own memory, mapped for as long as the memory lives. On success the
// caller owns the buffer and the memory. On a null return everything made here has been undone,
// and the value left in *memory must not be used.
VkBuffer VulkanDevice::NewHostBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkDeviceMemory* memory,
                                     void** mapped)
{
    VkBufferCreateInfo info = {VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan does not allow a buffer of size zero, so an empty request gets one byte.
    info.size = size == 0 ? 1 : size;
    info.usage = usage;
    VkBuffer buffer = VK_NULL_HANDLE;
    if (!Check(vkCreateBuffer(m_Device, &info, nullptr, &buffer), "vkCreateBuffer"))
        return VK_NULL_HANDLE;
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(m_Device, buffer, &requirements);
    VkMemoryAllocateInfo allocate = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    // Host-coherent memory needs no flush or invalidate calls, so CPU writes through the mapped
    // pointer need no further step before a submission.
    allocate.memoryTypeIndex = MemoryType(requirements.memoryTypeBits,
                                          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (allocate.memoryTypeIndex == UINT32_MAX ||
        !Check(vkAllocateMemory(m_Device, &allocate, nullptr, memory), "vkAllocateMemory"))
    {
        vkDestroyBuffer(m_Device, buffer, nullptr);
        return VK_NULL_HANDLE;
    }
    vkBindBufferMemory(m_Device, buffer, *memory, 0);
    // Mapping comes last; its failure path has to undo both the buffer and the allocation.
    if (!Check(vkMapMemory(m_Device, *memory, 0, VK_WHOLE_SIZE, 0, mapped), "vkMapMemory"))
    {
        vkDestroyBuffer(m_Device, buffer, nullptr);
        vkFreeMemory(m_Device, *memory, nullptr);
        return VK_NULL_HANDLE;
    }
    return buffer;
}

// Returns null when nothing is registered for the format. The decoder is copied out under the
// lock, so it can be called without holding it.
TextureDecoder VulkanDevice::DecoderFor(MTLPixelFormat format) const
{
    std::lock_guard<std::mutex> lock(g_DecoderLock);
    auto found = g_Decoders.find(format);
    return found == g_Decoders.end() ? nullptr : found->second;
}

void VulkanDevice::SetDecoder(MTLPixelFormat format, TextureDecoder decoder)
{
    std::lock_guard<std::mutex> lock(g_DecoderLock);
    g_Decoders[format] = decoder;
}

// ---- Device operations ---------------------------------------------------------------------

bool VulkanDevice::supportsTextureSampleCount(NSUInteger sampleCount) const
{
    // Zero needs its own test because it would pass the power-of-two check. 6 fails that check, as
    // 6 & 5 is 4. A count that passes is also its own bit in Vulkan's mask: 4 samples is bit value
    // 4, so it can be tested against m_SampleCounts directly.
    return sampleCount > 0 && sampleCount <= 64 && (sampleCount & (sampleCount - 1)) == 0 &&
           (m_SampleCounts & static_cast<uint32_t>(sampleCount)) != 0;
}

MTLBuffer* VulkanDevice::newBufferWithLength(NSUInteger length, MTLResourceOptions)
{
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;
    const VkBufferUsageFlags usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                                     VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
                                     VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VkBuffer buffer = NewHostBuffer(length, usage, &memory, &mapped);
    if (!buffer)
        return nullptr;
    std::memset(mapped, 0, length);
    return new VulkanBuffer(*this, buffer, memory, mapped, length);
}

MTLBuffer* VulkanDevice::newBufferWithBytes(const void* bytes, NSUInteger length, MTLResourceOptions options)
{
    // With null bytes or zero length the copy is skipped and the buffer keeps the zeroes from
    // newBufferWithLength.
    MTLBuffer* buffer = newBufferWithLength(length, options);
    if (buffer && bytes && length)
        std::memcpy(buffer->contents(), bytes, length);
    return buffer;
}

// Checks format, type, then sizes, logging the reason for each refusal, and returns null without
// having created anything. The caller owns the returned texture.
MTLTexture* VulkanDevice::newTextureWithDescriptor(const MTLTextureDescriptor* descriptor)
{
    if (!descriptor)
        return nullptr;
    const FormatInfo info = DescribeFormat(*this, descriptor->pixelFormat);
    if (info.format == VK_FORMAT_UNDEFINED)
    {
        LayerLog("Metal: pixel format %llu is not supported by this device\n",
                 static_cast<unsigned long long>(descriptor->pixelFormat));
        return nullptr;
    }
    const MTLTextureType type = descriptor->textureType;
    if (type != MTLTextureType2D && type != MTLTextureType2DMultisample && type != MTLTextureTypeCube &&
        type != MTLTextureType3D)
    {
        LayerLog("Metal: texture type %llu is not supported\n", static_cast<unsigned long long>(type));
        return nullptr;
    }
    // The multisample type and a sample count above 1 must come together: a plain 2D texture with
    // 4 samples is refused, and so is a multisample one with 1. Fifteen levels is the full chain
    // of the largest edge, 16384 = 2^14 down to 1. Decoded formats are uploaded from the CPU and
    // cannot be multisampled.
    if (descriptor->width == 0 || descriptor->height == 0 || descriptor->depth == 0 || descriptor->width > 16384 ||
        descriptor->height > 16384 || descriptor->depth > 2048 || descriptor->mipmapLevelCount == 0 ||
        descriptor->mipmapLevelCount > 15 || (type == MTLTextureType2DMultisample) != (descriptor->sampleCount > 1) ||
        !supportsTextureSampleCount(descriptor->sampleCount) || (info.decoded && descriptor->sampleCount > 1))
    {
        LayerLog("Metal: texture descriptor refused (%llux%llux%llu, %llu levels, %llu samples)\n",
                 static_cast<unsigned long long>(descriptor->width),
                 static_cast<unsigned long long>(descriptor->height),
                 static_cast<unsigned long long>(descriptor->depth),
                 static_cast<unsigned long long>(descriptor->mipmapLevelCount),
                 static_cast<unsigned long long>(descriptor->sampleCount));
        return nullptr;
    }
    auto* texture = new VulkanTexture(*this, *descriptor, info);
    // Depth and stencil textures wait for their first use to learn whether they share an image.
    if (info.aspects == VK_IMAGE_ASPECT_COLOR_BIT && !texture->Storage().image)
    {
        // The constructor cannot return an error, so a missing image is its sign of failure.
        // Releasing the object drops whatever it did create.
        texture->release();
        return nullptr;
    }
    return texture;
}

MTLSamplerState* VulkanDevice::newSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor)
{
    if (!descriptor)
        return nullptr;
    // Modes not listed fall back to clamping to the edge.
    auto address = [](MTLSamplerAddressMode mode) {
        switch (mode)
        {
        case MTLSamplerAddressModeMirrorClampToEdge:
            return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
        case MTLSamplerAddressModeRepeat:
            return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        case MTLSamplerAddressModeMirrorRepeat:
            return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
        case MTLSamplerAddressModeClampToZero:
            // Clamping to zero becomes a border mode, which works together with the transparent
            // black borderColor set below.
            return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
        default:
            return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        }
    };
    VkSamplerCreateInfo info = {VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    info.magFilter = descriptor->magFilter == MTLSamplerMinMagFilterLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = descriptor->minFilter == MTLSamplerMinMagFilterLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.mipmapMode = descriptor->mipFilter == MTLSamplerMipFilterLinear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                                          : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = address(descriptor->sAddressMode);
    info.addressModeV = address(descriptor->tAddressMode);
    info.addressModeW = address(descriptor->rAddressMode);
    // Values of 0 and 1 turn anisotropy off, and Vulkan then ignores maxAnisotropy. Larger values
    // are capped, so 32 becomes 16.
    info.anisotropyEnable = descriptor->maxAnisotropy > 1 ? VK_TRUE : VK_FALSE;
    info.maxAnisotropy = static_cast<float>(descriptor->maxAnisotropy > 16 ? 16 : descriptor->maxAnisotropy);
    // Without mipmaps the upper limit is 0.25 rather than 0. Nearest mip selection rounds 0.25
    // down to level 0, but a level of detail above 0 still counts as minification, so minFilter
    // applies. A limit of 0 would make every read use magFilter.
    info.minLod = 0;
    // Without a mip filter only the base level is read.
    info.maxLod = descriptor->mipFilter == MTLSamplerMipFilterNotMipmapped ? 0.25f : VK_LOD_CLAMP_NONE;
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    // Never stands for an ordinary sampler without depth comparison. The cast of the other values
    // relies on Metal and Vulkan numbering the compare functions alike, for example LessEqual as 3
    // in both.
    if (descriptor->compareFunction != MTLCompareFunctionNever)
    {
        info.compareEnable = VK_TRUE;
        info.compareOp = static_cast<VkCompareOp>(descriptor->compareFunction);
    }
    VkSampler sampler = VK_NULL_HANDLE;
    if (!Check(vkCreateSampler(m_Device, &info, nullptr, &sampler), "vkCreateSampler"))
        return nullptr;
    return new VulkanSampler(*this, sampler, descriptor->label);
}

// Splits the source into sections and turns each into one shader module wrapped in a function
// object. It is all or nothing: the first section that fails reports an error, drops the functions
// already made and returns null. Error codes 1 to 3 tell reading, compiling and module creation
// apart.
MTLLibrary* VulkanDevice::newLibraryWithSource(std::string_view source, NSObject*, NSError** error)
{
    std::vector<ShaderSection> sections;
    std::string readError;
    if (!ReadShaderSource(source, &sections, &readError))
    {
        ReportError(error, 1, "Shader source could not be read", readError);
        return nullptr;
    }
    std::vector<VulkanFunction*> functions;
    // Every early return inside the loop must call this, since the vector holds plain pointers and
    // does not release them.
    auto dropAll = [&] {
        for (VulkanFunction* function : functions)
            function->release();
    };
    for (const ShaderSection& section : sections)
    {
        const std::string text = ShaderSectionText(section);
        const bool vertex = section.stage == ShaderStage::kVertex;
        shaderc_compilation_result_t result;
        {
            // Covers the options as well as the compile, and ends before the result is examined,
            // as the result belongs to this call alone.
            std::lock_guard<std::mutex> lock(g_CompilerLock);
            shaderc_compile_options_t options = shaderc_compile_options_initialize();
            shaderc_compile_options_set_target_env(options, shaderc_target_env_vulkan, shaderc_env_version_vulkan_1_3);
            shaderc_compile_options_set_source_language(options, shaderc_source_language_glsl);
            // The section's function name is passed as the file name, so compiler messages point
            // to the section. The entry point is "main" in each section, whatever the function is
            // called.
            result = shaderc_compile_into_spv(Compiler(), text.data(), text.size(),
                                              vertex ? shaderc_vertex_shader : shaderc_fragment_shader,
                                              section.function.c_str(), "main", options);
            shaderc_compile_options_release(options);
        }
        if (shaderc_result_get_compilation_status(result) != shaderc_compilation_status_success)
        {
            // The message belongs to the result, so it has to be read before the release that
            // follows.
            ReportError(error, 2,
                        "Compilation failed in section '" + section.function + "' (" + ShaderStageName(section.stage) +
                            ")",
                        shaderc_result_get_error_message(result));
            shaderc_result_release(result);
            dropAll();
            return nullptr;
        }
        VkShaderModuleCreateInfo moduleInfo = {VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        // Vulkan counts codeSize in bytes although pCode points to 32-bit words: 5 words are given
        // as 20.
        moduleInfo.codeSize = shaderc_result_get_length(result);
        moduleInfo.pCode = reinterpret_cast<const uint32_t*>(shaderc_result_get_bytes(result));
        VkShaderModule module = VK_NULL_HANDLE;
        const VkResult made = vkCreateShaderModule(m_Device, &moduleInfo, nullptr, &module);
        // Vulkan has taken what it needs from the code by the time the call returns. Releasing
        // here, before the test, serves both the success and the failure path.
        shaderc_result_release(result);
        if (made != VK_SUCCESS)
        {
            ReportError(error, 3, "Shader module of section '" + section.function + "' could not be made",
                        "Vulkan result " + std::to_string(static_cast<int>(made)));
            dropAll();
            return nullptr;
        }
        // The function object is handed the module, so no separate clean-up for it is needed here
        // once it is in the list.
        functions.push_back(new VulkanFunction(*this, section.function,
                                               vertex ? VK_SHADER_STAGE_VERTEX_BIT : VK_SHADER_STAGE_FRAGMENT_BIT,
                                               module));
    }
    return new VulkanLibrary(std::move(functions));
}

MTLRenderPipelineState* VulkanDevice::newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor,
                                                                           NSError** error)
{
    // A vertex function is required; a missing fragment function is not refused here.
    if (!descriptor || !descriptor->vertexFunction())
    {
        ReportError(error, 4, "Render pipeline has no vertex function", "");
        return nullptr;
    }
    auto* state = new VulkanPipelineState(*this, *descriptor);
    std::string reason;
    // Building is separate from construction because it can fail and has a reason to give. A state
    // that failed is released here and does not reach the caller.
    if (!state->Build(&reason))
    {
        ReportError(error, 5, "Render pipeline could not be made", reason);
        state->release();
        return nullptr;
    }
    return state;
}

MTLDepthStencilState* VulkanDevice::newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor)
{
    if (!descriptor)
        return nullptr;
    auto* state = new VulkanDepthStencilState();
    state->m_Label = descriptor->label;
    // The masks keep values within 0 to 7, the range of both enums in Vulkan. The casts rely on
    // Metal using the same order for compare functions and stencil operations, so that 7 means
    // Always for a comparison and decrement with wrap for an operation.
    state->depthCompare = static_cast<VkCompareOp>(descriptor->depthCompareFunction & 7);
    state->depthWrite = descriptor->depthWriteEnabled;
    // Copies one face and says whether it was given. For a null descriptor, out keeps its
    // defaults.
    auto face = [](const MTLStencilDescriptor* stencil, VulkanDepthStencilState::Face& out) {
        if (!stencil)
            return false;
        out.compare = static_cast<VkCompareOp>(stencil->stencilCompareFunction & 7);
        out.fail = static_cast<VkStencilOp>(stencil->stencilFailureOperation & 7);
        out.depthFail = static_cast<VkStencilOp>(stencil->depthFailureOperation & 7);
        out.pass = static_cast<VkStencilOp>(stencil->depthStencilPassOperation & 7);
        out.readMask = stencil->readMask;
        out.writeMask = stencil->writeMask;
        return true;
    };
    // Both calls are made before the results are combined. Written as one || expression, a front
    // face would short-circuit the second call and the back face would not be copied.
    const bool front = face(descriptor->frontFaceStencil(), state->front);
    const bool back = face(descriptor->backFaceStencil(), state->back);
    // One face is enough to turn the test on for both, as Vulkan has a single enable; the face
    // that was not given then runs with its defaults.
    state->stencilTest = front || back;
    return state;
}

MTLCommandQueue* VulkanDevice::newCommandQueue()
{
    // Each call makes a new object for the caller to own, while the device underneath has a single
    // Vulkan queue.
    return new VulkanCommandQueue(*this);
}

// ---- The bundle ----------------------------------------------------------------------------

namespace
{
// Has no state of its own: its methods forward to free functions or to the globals at the top, so
// it works before any device has been created.
class VulkanBundle final : public NSBundle
{
public:
    const MetalClass* classNamed(std::string_view name) const override { return BundleClassNamed(name); }
    void* autoreleasePoolPush() override { return AutoreleasePoolPushImpl(); }
    void autoreleasePoolPop(void* token) override { AutoreleasePoolPopImpl(token); }
    // Same effect as VulkanDevice::SetDecoder, but needs no device. Textures created earlier are
    // not revisited.
    void registerTextureDecoder(MTLPixelFormat format, TextureDecoder decoder) override
    {
        std::lock_guard<std::mutex> lock(g_DecoderLock);
        g_Decoders[format] = decoder;
    }
    // Passing null sends messages back to stderr.
    void setLogFunction(void (*log)(const char*)) override { g_LogFunction.store(log); }
};
} // namespace
} // namespace MirelMetal

// C linkage keeps the exported name unmangled, so a loader can look it up by that plain name.
// Returns null when no suitable device could be set up; otherwise the caller receives a reference.
extern "C" __attribute__((visibility("default"))) MirelMetal::MTLDevice* MTLCreateSystemDefaultDevice()
{
    return MirelMetal::VulkanDevice::Create();
}

extern "C" __attribute__((visibility("default"))) MirelMetal::NSBundle* MirelMetalBundle()
{
    // Built on the first call, which C++ makes thread-safe for local statics. The object is not on
    // the heap, so callers must not delete it.
    static MirelMetal::VulkanBundle bundle;
    return &bundle;
}
