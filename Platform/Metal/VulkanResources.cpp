// The Vulkan bundle's resources: buffers, textures with their images and views, samplers,
// functions and libraries, and render pipeline states.
#include "Platform/Metal/VulkanDevice.h"

#include <algorithm>
#include <cstring>

namespace MirelMetal
{
void FullBarrier(VkCommandBuffer commands);

// Runs when the last texture sharing this storage lets go, since storages are held by shared_ptr.
// Both handles are tested because MakeImage hands back a storage with null handles when creation
// or allocation fails. The image goes before the memory it is bound to.
ImageStorage::~ImageStorage()
{
    if (image)
        vkDestroyImage(device->vk(), image, nullptr);
    if (memory)
        vkFreeMemory(device->vk(), memory, nullptr);
}

// Takes over the buffer and its memory: the destructor frees both, so the caller must not. mapped
// has to point into that same memory and is good for as long as this object lives.
VulkanBuffer::VulkanBuffer(VulkanDevice& device, VkBuffer buffer, VkDeviceMemory memory, void* mapped,
                           NSUInteger length)
    : m_Device(device), m_Buffer(buffer), m_Memory(memory), m_Mapped(mapped), m_Length(length)
{
}

VulkanBuffer::~VulkanBuffer()
{
    vkDestroyBuffer(m_Device.vk(), m_Buffer, nullptr);
    // Freeing the memory also ends its mapping, so no vkUnmapMemory is needed, but pointers into
    // the mapped bytes are dead from here on.
    vkFreeMemory(m_Device.vk(), m_Memory, nullptr);
}

VulkanSampler::~VulkanSampler()
{
    vkDestroySampler(m_Device.vk(), m_Sampler, nullptr);
}

VulkanFunction::~VulkanFunction()
{
    vkDestroyShaderModule(m_Device.vk(), m_Module, nullptr);
}

// The library holds one reference to each function. A function that was handed out by
// newFunctionWithName carries a further reference, so it can outlive the library.
VulkanLibrary::~VulkanLibrary()
{
    for (VulkanFunction* function : m_Functions)
        function->release();
}

// Searches the functions in order, so the first one wins if a name occurs twice. The result
// carries a reference the caller has to release; an unknown name gives null.
MTLFunction* VulkanLibrary::newFunctionWithName(std::string_view name)
{
    for (VulkanFunction* function : m_Functions)
    {
        if (function->name() == name)
            return static_cast<MTLFunction*>(function->retain());
    }
    return nullptr;
}

// ---- Textures ------------------------------------------------------------------------------

namespace
{
// Creates the image, gives it its own memory and moves it into the layout that all later commands
// here name. The result is never a null pointer: on failure it is a storage whose image is null,
// which callers must test before use. aspects covers the whole image, so a combined depth and
// stencil image passes both bits.
std::shared_ptr<ImageStorage> MakeImage(VulkanDevice& device, VkFormat format, VkImageAspectFlags aspects,
                                        MTLTextureType type, NSUInteger width, NSUInteger height, NSUInteger depth,
                                        NSUInteger levels, NSUInteger samples)
{
    VkImageCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = type == MTLTextureType3D ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    info.format = format;
    // Depth counts as extent for 3D textures and is forced to 1 for the others, as Vulkan demands
    // of 2D images. A cube is a 2D image with six layers, so its faces are reached through the
    // slice number.
    info.extent = {static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                   type == MTLTextureType3D ? static_cast<uint32_t>(depth) : 1u};
    info.mipLevels = static_cast<uint32_t>(levels);
    info.arrayLayers = type == MTLTextureTypeCube ? 6u : 1u;
    // Vulkan's sample flags have the value of the count they stand for, so 4 samples is simply the
    // bit with value 4. The count must therefore be a power of two.
    info.samples = static_cast<VkSampleCountFlagBits>(samples);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Sampling and copying both ways are asked for every image, as any texture may be bound,
    // filled by replaceRegion or read by getBytes. Attachment use is added below just where the
    // format supports it, because asking for an unsupported usage makes the creation invalid.
    info.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    const bool depthStencil = (aspects & (VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT)) != 0;
    if (depthStencil && device.SupportsFormat(format, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT))
        info.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    else if (!depthStencil && device.SupportsFormat(format, VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT))
        info.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    // Without this flag Vulkan does not allow the cube view that SampledView makes over the six
    // layers.
    if (type == MTLTextureTypeCube)
        info.flags = VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    auto storage = std::make_shared<ImageStorage>();
    storage->device = &device;
    storage->format = format;
    storage->aspects = aspects;
    if (vkCreateImage(device.vk(), &info, nullptr, &storage->image) != VK_SUCCESS)
    {
        LayerLog("Metal: vkCreateImage failed for a %ux%u image of format %d\n", info.extent.width,
                 info.extent.height, static_cast<int>(format));
        // A failed vkCreateImage leaves the output handle unspecified, so it is reset; the null is
        // what marks the storage as failed for the callers and the destructor.
        storage->image = VK_NULL_HANDLE;
        return storage;
    }
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(device.vk(), storage->image, &requirements);
    VkMemoryAllocateInfo allocate = {VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = device.MemoryType(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // Device-local memory is a preference. When no allowed type has that property, any type the
    // image accepts will do.
    if (allocate.memoryTypeIndex == UINT32_MAX)
        allocate.memoryTypeIndex = device.MemoryType(requirements.memoryTypeBits, 0);
    if (vkAllocateMemory(device.vk(), &allocate, nullptr, &storage->memory) != VK_SUCCESS)
    {
        LayerLog("Metal: no memory for a %ux%u image\n", info.extent.width, info.extent.height);
        // The image is destroyed here and its handle cleared, or the storage's destructor would
        // destroy it a second time.
        vkDestroyImage(device.vk(), storage->image, nullptr);
        storage->image = VK_NULL_HANDLE;
        storage->memory = VK_NULL_HANDLE;
        return storage;
    }
    // The memory has to be bound before the commands below touch the image. Offset 0 is always
    // aligned, as the allocation belongs to this image alone.
    vkBindImageMemory(device.vk(), storage->image, storage->memory, 0);
    // Into the general layout for good, with defined (zero) contents.
    device.RunNow([&](VkCommandBuffer commands) {
        VkImageMemoryBarrier barrier = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        barrier.srcAccessMask = 0;
        barrier.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
        // Coming from the undefined layout discards whatever the memory held, which is fine for an
        // image nobody has written yet. The wait is for the transfer stage, where the clear takes
        // place.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = storage->image;
        // The transition covers every level and layer at once. Later views and copies pick single
        // levels and slices and rely on all of them being in the general layout already.
        barrier.subresourceRange = {aspects, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
        vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                             nullptr, 0, nullptr, 1, &barrier);
        VkImageSubresourceRange range = {aspects, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
        // Multisampled images skip the clear and just change layout. Block-compressed ones skip it
        // too, since vkCmdClearColorImage does not accept compressed formats; their blocks are
        // undefined until replaceRegion writes them.
        if (samples == 1)
        {
            if (depthStencil)
            {
                VkClearDepthStencilValue zero = {0.0f, 0};
                vkCmdClearDepthStencilImage(commands, storage->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
            }
            else if (!(format >= VK_FORMAT_BC1_RGB_UNORM_BLOCK && format <= VK_FORMAT_BC7_SRGB_BLOCK))
            {
                VkClearColorValue zero = {};
                vkCmdClearColorImage(commands, storage->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
            }
        }
    });
    return storage;
}
} // namespace

// Records the shape and creates no Vulkan object. The image waits for the first call of Storage,
// which leaves room for PairDepthStencil to install a shared image first.
VulkanTexture::VulkanTexture(VulkanDevice& device, const MTLTextureDescriptor& descriptor, const FormatInfo& info)
    : m_Device(device), m_Type(descriptor.textureType), m_PixelFormat(descriptor.pixelFormat), m_Info(info),
      m_Width(descriptor.width), m_Height(descriptor.height),
      m_Depth(descriptor.textureType == MTLTextureType3D ? descriptor.depth : 1), m_Levels(descriptor.mipmapLevelCount),
      m_Samples(descriptor.sampleCount)
{
}

// The views go before m_Storage, a member that is released after this body, because a view must
// not outlive its image. A paired texture may keep the image alive through its own reference.
VulkanTexture::~VulkanTexture()
{
    for (auto& [key, view] : m_Views)
        vkDestroyImageView(m_Device.vk(), view, nullptr);
    if (m_SampledView)
        vkDestroyImageView(m_Device.vk(), m_SampledView, nullptr);
    // The survivor of a pair must not keep a pointer to a dead texture. It still owns the combined
    // image, so it goes on working, but since its storage is set it can no longer be paired with
    // another texture.
    if (m_Partner)
        m_Partner->m_Partner = nullptr;
}

// Makes the image on first use and returns the same storage ever after. A failed storage is kept
// as well, so creation is not tried again; callers test the image handle instead of expecting an
// error.
ImageStorage& VulkanTexture::Storage()
{
    if (!m_Storage)
        m_Storage = MakeImage(m_Device, m_Info.format, m_Info.aspects, m_Type, m_Width, m_Height, m_Depth, m_Levels,
                              m_Samples);
    return *m_Storage;
}

// Gives a depth and a stencil texture one combined image, as Vulkan takes depth and stencil
// attachments from a single view when both are in use. It must come before anything that calls
// Storage on either texture, such as an upload or a view, because an image that exists cannot be
// swapped. False means the stencil attachment cannot be used with this depth texture.
bool VulkanTexture::PairDepthStencil(VulkanTexture& depth, VulkanTexture& stencil)
{
    // Pairs stay together, so repeated passes with the same two textures end here. Both pointers
    // are compared, which rules out a texture that is paired with somebody else.
    if (depth.m_Partner == &stencil && stencil.m_Partner == &depth && depth.m_Storage)
        return true;
    const bool shapesMatch = depth.m_Width == stencil.m_Width && depth.m_Height == stencil.m_Height &&
                             depth.m_Samples == stencil.m_Samples && depth.m_Levels == stencil.m_Levels &&
                             depth.m_Type == stencil.m_Type;
    if (depth.m_PixelFormat != MTLPixelFormatDepth32Float || stencil.m_PixelFormat != MTLPixelFormatStencil8 ||
        depth.m_Storage || stencil.m_Storage || !shapesMatch)
    {
        LayerLog("Metal: a depth texture and a stencil texture render together only as a Depth32Float and a "
                 "Stencil8 texture of one size, first used together; the stencil attachment is dropped\n");
        return false;
    }
    std::shared_ptr<ImageStorage> shared =
        MakeImage(depth.m_Device, VK_FORMAT_D32_SFLOAT_S8_UINT, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT,
                  depth.m_Type, depth.m_Width, depth.m_Height, 1, depth.m_Levels, depth.m_Samples);
    // Neither texture has been changed yet, so after a failure each can still make an image of its
    // own later.
    if (!shared->image)
        return false;
    // Both textures own the storage jointly and the partner pointers are plain ones, so neither
    // texture keeps the other alive. No views need to be dropped: views are made from Storage, and
    // neither texture had one.
    depth.m_Storage = shared;
    stencil.m_Storage = shared;
    depth.m_Partner = &stencil;
    stencil.m_Partner = &depth;
    return true;
}

// Returns the view of one level and one slice for rendering, made on first request and kept until
// the texture dies. The caller does not own it. Null means the image or the view could not be
// made, and a failed view is not cached, so the next call tries again.
VkImageView VulkanTexture::AttachmentView(uint32_t level, uint32_t slice)
{
    ImageStorage& storage = Storage();
    if (!storage.image)
        return VK_NULL_HANDLE;
    std::lock_guard<std::mutex> lock(m_ViewLock);
    // Level in the upper half, slice in the lower: level 2 of slice 3 becomes 0x0000000200000003,
    // so no two pairs share a key.
    const uint64_t key = (uint64_t(level) << 32) | slice;
    auto found = m_Views.find(key);
    if (found != m_Views.end())
        return found->second;
    VkImageViewCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = storage.image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = storage.format;
    // The aspects come from the storage and not from the texture's own format. For a paired
    // texture the view thus covers depth and stencil together, whichever of the two it was
    // requested from. A 3D image has a single array layer, hence layer 0.
    info.subresourceRange = {storage.aspects, level, 1, m_Type == MTLTextureType3D ? 0 : slice, 1};
    VkImageView view = VK_NULL_HANDLE;
    if (vkCreateImageView(m_Device.vk(), &info, nullptr, &view) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    m_Views.emplace(key, view);
    return view;
}

// Returns the one view shaders sample through, covering all levels and layers. It is kept apart
// from the attachment views because it carries a swizzle and the full view type, while an
// attachment view must have an identity swizzle.
VkImageView VulkanTexture::SampledView()
{
    ImageStorage& storage = Storage();
    if (!storage.image)
        return VK_NULL_HANDLE;
    std::lock_guard<std::mutex> lock(m_ViewLock);
    if (m_SampledView)
        return m_SampledView;
    VkImageViewCreateInfo info = {VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    info.image = storage.image;
    info.viewType = m_Type == MTLTextureTypeCube ? VK_IMAGE_VIEW_TYPE_CUBE
                    : m_Type == MTLTextureType3D ? VK_IMAGE_VIEW_TYPE_3D
                                                 : VK_IMAGE_VIEW_TYPE_2D;
    info.format = storage.format;
    info.components = m_Info.swizzle;
    // Here the aspects are the texture's own. In a combined image the depth texture must show
    // depth alone and the stencil texture stencil alone, since a sampled view may not select both.
    info.subresourceRange = {m_Info.aspects, 0, VK_REMAINING_MIP_LEVELS, 0, VK_REMAINING_ARRAY_LAYERS};
    if (vkCreateImageView(m_Device.vk(), &info, nullptr, &m_SampledView) != VK_SUCCESS)
        m_SampledView = VK_NULL_HANDLE;
    return m_SampledView;
}

namespace
{
// The bytes of a region of a decoded format packed as the format packs it.
uint64_t DecodedSourceBytes(MTLPixelFormat format, uint64_t width, uint64_t height)
{
    // Rounds each side up to whole blocks. A 20x20 region with 8x8 blocks of 16 bytes gives 3 * 3
    // * 16 = 144 bytes.
    auto blocks = [&](uint64_t edgeX, uint64_t edgeY, uint64_t bytes) {
        return ((width + edgeX - 1) / edgeX) * ((height + edgeY - 1) / edgeY) * bytes;
    };
    switch (format)
    {
    case MTLPixelFormatPVRTC_RGB_2BPP:
    case MTLPixelFormatPVRTC_RGB_2BPP_sRGB:
    case MTLPixelFormatPVRTC_RGBA_2BPP:
    case MTLPixelFormatPVRTC_RGBA_2BPP_sRGB:
        // PVRTC data has a least size of two by two blocks, here 16x8 pixels, and 2 bits per pixel
        // is a quarter of a byte. An 8x8 level therefore still takes 16 * 8 / 4 = 32 bytes.
        return std::max<uint64_t>(width, 16) * std::max<uint64_t>(height, 8) / 4;
    case MTLPixelFormatPVRTC_RGB_4BPP:
    case MTLPixelFormatPVRTC_RGB_4BPP_sRGB:
    case MTLPixelFormatPVRTC_RGBA_4BPP:
    case MTLPixelFormatPVRTC_RGBA_4BPP_sRGB:
        // The 4-bit blocks are 4x4 pixels, so the floor is 8x8, and each pixel takes half a byte:
        // a 4x4 level counts as 8 * 8 / 2 = 32 bytes.
        return std::max<uint64_t>(width, 8) * std::max<uint64_t>(height, 8) / 2;
    case MTLPixelFormatEAC_R11Unorm:
    case MTLPixelFormatEAC_R11Snorm:
    case MTLPixelFormatETC2_RGB8:
    case MTLPixelFormatETC2_RGB8_sRGB:
    case MTLPixelFormatETC2_RGB8A1:
    case MTLPixelFormatETC2_RGB8A1_sRGB:
        return blocks(4, 4, 8);
    default:
        break;
    }
    if ((format >= MTLPixelFormatASTC_4x4_sRGB && format <= MTLPixelFormatASTC_12x12_sRGB) ||
        (format >= MTLPixelFormatASTC_4x4_LDR && format <= MTLPixelFormatASTC_12x12_LDR))
    {
        // Indexed by the distance from the first ASTC value of the family. Metal's numbering
        // leaves out one value after 6x6, and the doubled 8x5 entry fills that place; without it
        // every larger block size would be read one entry too early.
        static const uint8_t kEdges[15][2] = {{4, 4}, {5, 4}, {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 5},  {8, 6},
                                              {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};
        const NSUInteger index = format - (format >= MTLPixelFormatASTC_4x4_LDR ? MTLPixelFormatASTC_4x4_LDR
                                                                                  : MTLPixelFormatASTC_4x4_sRGB);
        const uint8_t* edge = kEdges[index];
        return blocks(edge[0], edge[1], 16);
    }
    // Whatever is left is counted as 4x4 blocks of 16 bytes, such as ETC2 with full alpha. A new
    // decoded format with other blocks needs its own case above.
    return blocks(4, 4, 16);
}
} // namespace

// Gatekeeper for both replaceRegion and getBytes: Transfer does no range checks of its own. Empty
// regions are refused as well, and so are multisampled textures, which Vulkan cannot copy to or
// from a buffer.
bool VulkanTexture::CheckRegion(const MTLRegion& region, NSUInteger level, NSUInteger slice, const char* what) const
{
    // Each level halves the size, rounding down but never below 1: a width of 20 is 5 at level 2
    // and 1 at level 5.
    const NSUInteger width = std::max<NSUInteger>(1, m_Width >> level);
    const NSUInteger height = std::max<NSUInteger>(1, m_Height >> level);
    const NSUInteger depth = std::max<NSUInteger>(1, m_Depth >> level);
    // Each origin is tested before the size is compared with what remains, so the subtraction
    // cannot wrap and no sum can overflow. On a level 16 wide, origin 12 with width 4 passes as 4
    // <= 4, and width 5 is refused.
    const bool inside = level < m_Levels && slice < Layers() && region.size.width > 0 && region.size.height > 0 &&
                        region.size.depth > 0 && region.origin.x < width && region.size.width <= width - region.origin.x &&
                        region.origin.y < height && region.size.height <= height - region.origin.y &&
                        region.origin.z < depth && region.size.depth <= depth - region.origin.z && m_Samples == 1;
    if (!inside)
        LayerLog("Metal: %s outside the texture (level %llu, slice %llu) is ignored\n", what,
                 static_cast<unsigned long long>(level), static_cast<unsigned long long>(slice));
    return inside;
}

// Moves one region between tightly packed bytes and the image through a temporary host-visible
// buffer. texelBytes is the size of a block when blockEdge is above 1, otherwise of a texel.
// packed must hold columns * rows * depth of these; it is read when toImage is set and written
// when it is not. If the image or the buffer is missing it returns quietly and leaves packed
// alone.
void VulkanTexture::Transfer(bool toImage, const MTLRegion& region, uint32_t level, uint32_t slice, uint8_t* packed,
                             uint32_t texelBytes, uint32_t blockEdge)
{
    ImageStorage& storage = Storage();
    if (!storage.image)
        return;
    const uint64_t columns = (region.size.width + blockEdge - 1) / blockEdge;
    const uint64_t rows = (region.size.height + blockEdge - 1) / blockEdge;
    const VkDeviceSize size = columns * rows * region.size.depth * texelBytes;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;
    VkBuffer staging = m_Device.NewHostBuffer(size, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                              &memory, &mapped);
    if (!staging)
        return;
    if (toImage)
        std::memcpy(mapped, packed, size);
    VkBufferImageCopy copy = {};
    // The aspect is the texture's own, as a buffer copy may name just one; this is how a paired
    // depth or stencil texture reaches its half of the combined image.
    copy.imageSubresource = {m_Info.aspects, level, m_Type == MTLTextureType3D ? 0 : slice, 1};
    copy.imageOffset = {static_cast<int32_t>(region.origin.x), static_cast<int32_t>(region.origin.y),
                        static_cast<int32_t>(region.origin.z)};
    // Block formats copy whole blocks, also where a region ends at the edge of a small level.
    const uint32_t levelWidth = std::max<uint32_t>(1, static_cast<uint32_t>(m_Width) >> level);
    const uint32_t levelHeight = std::max<uint32_t>(1, static_cast<uint32_t>(m_Height) >> level);
    // On a level 6 wide with 4x4 blocks, a region of 6 gives 2 columns. The extent is min(8, 6) =
    // 6, because a copy may not leave the level, while the row length below stays 8, as buffer
    // rows are counted in whole blocks.
    copy.imageExtent = {std::min<uint32_t>(static_cast<uint32_t>(columns * blockEdge), levelWidth - copy.imageOffset.x),
                        std::min<uint32_t>(static_cast<uint32_t>(rows * blockEdge), levelHeight - copy.imageOffset.y),
                        static_cast<uint32_t>(region.size.depth)};
    copy.bufferRowLength = static_cast<uint32_t>(columns * blockEdge);
    copy.bufferImageHeight = static_cast<uint32_t>(rows * blockEdge);
    // RunNow has to be finished with the commands when it returns: the bytes are read from the
    // mapping and the buffer is destroyed right after.
    m_Device.RunNow([&](VkCommandBuffer commands) {
        if (toImage)
            vkCmdCopyBufferToImage(commands, staging, storage.image, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
        else
            vkCmdCopyImageToBuffer(commands, storage.image, VK_IMAGE_LAYOUT_GENERAL, staging, 1, &copy);
    });
    if (!toImage)
        std::memcpy(packed, mapped, size);
    vkDestroyBuffer(m_Device.vk(), staging, nullptr);
    vkFreeMemory(m_Device.vk(), memory, nullptr);
}

// Uploads a region after repacking it into tight rows, either by decoding it to 4-byte pixels or
// by copying its rows. Calls with null bytes or a bad region change nothing. bytesPerRow counts a
// row of blocks in compressed formats, and zero for either stride means tightly packed.
void VulkanTexture::replaceRegion(const MTLRegion& region, NSUInteger mipmapLevel, NSUInteger slice, const void* bytes,
                                  NSUInteger bytesPerRow, NSUInteger bytesPerImage)
{
    if (!bytes || !CheckRegion(region, mipmapLevel, slice, "replaceRegion"))
        return;
    const auto* source = static_cast<const uint8_t*>(bytes);
    const uint32_t edge = m_Info.blockEdge;
    const uint64_t columns = (region.size.width + edge - 1) / edge;
    const uint64_t rows = (region.size.height + edge - 1) / edge;
    if (m_Info.decoded)
    {
        // The engine's decoder turns the region's blocks into pixels; 3D and cube regions walk
        // their images one at a time.
        TextureDecoder decoder = m_Device.DecoderFor(m_PixelFormat);
        if (!decoder)
            return;
        const uint64_t natural = DecodedSourceBytes(m_PixelFormat, region.size.width, region.size.height);
        // Without a row size the image is as its format packs it.
        const uint64_t imageBytes = bytesPerImage ? bytesPerImage : bytesPerRow ? bytesPerRow * rows : natural;
        std::vector<uint8_t> pixels(region.size.width * region.size.height * 4 * region.size.depth);
        for (uint64_t z = 0; z < region.size.depth; ++z)
        {
            const uint64_t available = imageBytes;
            // Each slice lands width * height * 4 bytes after the previous one. If one slice is
            // refused the whole upload is dropped, so the texture never receives part of a region.
            if (!decoder(m_PixelFormat, region.size.width, region.size.height, source + z * imageBytes,
                         static_cast<size_t>(available), pixels.data() + z * region.size.width * region.size.height * 4))
            {
                LayerLog("Metal: the decoder of pixel format %llu refused a %llux%llu region\n",
                         static_cast<unsigned long long>(m_PixelFormat),
                         static_cast<unsigned long long>(region.size.width),
                         static_cast<unsigned long long>(region.size.height));
                return;
            }
        }
        // The pixels are uncompressed now, so the transfer runs with 4 bytes per texel and an edge
        // of 1, whatever block size the source had.
        Transfer(true, region, static_cast<uint32_t>(mipmapLevel), static_cast<uint32_t>(slice), pixels.data(), 4, 1);
        return;
    }
    const uint64_t packedRow = columns * m_Info.bytes;
    const uint64_t rowStride = bytesPerRow ? bytesPerRow : packedRow;
    const uint64_t imageStride = bytesPerImage ? bytesPerImage : rowStride * rows;
    // Overlapping source rows make no sense, and the copy below always reads packedRow bytes from
    // each row.
    if (rowStride < packedRow)
    {
        LayerLog("Metal: replaceRegion with %llu bytes per row for rows of %llu bytes is ignored\n",
                 static_cast<unsigned long long>(rowStride), static_cast<unsigned long long>(packedRow));
        return;
    }
    std::vector<uint8_t> packed(packedRow * rows * region.size.depth);
    // Drops the padding between rows and images. For 10x10 pixels in 4x4 blocks of 8 bytes, a
    // packed row is 3 * 8 = 24 bytes; with 32 bytes per row in the source, row 2 is read at 64 and
    // written at 48.
    for (uint64_t z = 0; z < region.size.depth; ++z)
        for (uint64_t y = 0; y < rows; ++y)
            std::memcpy(packed.data() + (z * rows + y) * packedRow, source + z * imageStride + y * rowStride, packedRow);
    Transfer(true, region, static_cast<uint32_t>(mipmapLevel), static_cast<uint32_t>(slice), packed.data(),
             m_Info.bytes, edge);
}

void VulkanTexture::replaceRegion(const MTLRegion& region, NSUInteger mipmapLevel, const void* bytes,
                                  NSUInteger bytesPerRow)
{
    replaceRegion(region, mipmapLevel, 0, bytes, bytesPerRow, 0);
}

// The reverse of replaceRegion: the region is fetched tightly packed and then spread over the
// caller's strides. Padding between the rows is left untouched, and null bytes, a bad region or
// too small a row stride write nothing.
void VulkanTexture::getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, const MTLRegion& region,
                             NSUInteger mipmapLevel, NSUInteger slice)
{
    if (!bytes || !CheckRegion(region, mipmapLevel, slice, "getBytes"))
        return;
    // Decoded textures read back their pixels; others their own bytes.
    const uint32_t edge = m_Info.decoded ? 1 : m_Info.blockEdge;
    const uint32_t texelBytes = m_Info.decoded ? 4 : m_Info.bytes;
    const uint64_t columns = (region.size.width + edge - 1) / edge;
    const uint64_t rows = (region.size.height + edge - 1) / edge;
    const uint64_t packedRow = columns * texelBytes;
    const uint64_t rowStride = bytesPerRow ? bytesPerRow : packedRow;
    const uint64_t imageStride = bytesPerImage ? bytesPerImage : rowStride * rows;
    if (rowStride < packedRow)
        return;
    // The vector starts as zeros, so if Transfer cannot get its image or buffer the caller
    // receives zeros.
    std::vector<uint8_t> packed(packedRow * rows * region.size.depth);
    Transfer(false, region, static_cast<uint32_t>(mipmapLevel), static_cast<uint32_t>(slice), packed.data(),
             texelBytes, edge);
    auto* destination = static_cast<uint8_t*>(bytes);
    for (uint64_t z = 0; z < region.size.depth; ++z)
        for (uint64_t y = 0; y < rows; ++y)
            std::memcpy(destination + z * imageStride + y * rowStride, packed.data() + (z * rows + y) * packedRow,
                        packedRow);
}

void VulkanTexture::getBytes(void* bytes, NSUInteger bytesPerRow, const MTLRegion& region, NSUInteger mipmapLevel)
{
    getBytes(bytes, bytesPerRow, 0, region, mipmapLevel, 0);
}

// ---- Pipelines -----------------------------------------------------------------------------

namespace
{
// Formats missing from this list become undefined, which Build later reports as an error naming
// the attribute. Adding a case is all a new format needs.
VkFormat VertexFormat(MTLVertexFormat format)
{
    switch (format)
    {
    case MTLVertexFormatUChar2:
        return VK_FORMAT_R8G8_UINT;
    case MTLVertexFormatUChar4:
        return VK_FORMAT_R8G8B8A8_UINT;
    case MTLVertexFormatUChar2Normalized:
        return VK_FORMAT_R8G8_UNORM;
    case MTLVertexFormatUChar4Normalized:
        return VK_FORMAT_R8G8B8A8_UNORM;
    case MTLVertexFormatUChar4Normalized_BGRA:
        return VK_FORMAT_B8G8R8A8_UNORM;
    case MTLVertexFormatShort2Normalized:
        return VK_FORMAT_R16G16_SNORM;
    case MTLVertexFormatShort4Normalized:
        return VK_FORMAT_R16G16B16A16_SNORM;
    case MTLVertexFormatHalf:
        return VK_FORMAT_R16_SFLOAT;
    case MTLVertexFormatHalf2:
        return VK_FORMAT_R16G16_SFLOAT;
    case MTLVertexFormatHalf3:
        return VK_FORMAT_R16G16B16_SFLOAT;
    case MTLVertexFormatHalf4:
        return VK_FORMAT_R16G16B16A16_SFLOAT;
    case MTLVertexFormatFloat:
        return VK_FORMAT_R32_SFLOAT;
    case MTLVertexFormatFloat2:
        return VK_FORMAT_R32G32_SFLOAT;
    case MTLVertexFormatFloat3:
        return VK_FORMAT_R32G32B32_SFLOAT;
    case MTLVertexFormatFloat4:
        return VK_FORMAT_R32G32B32A32_SFLOAT;
    case MTLVertexFormatInt:
        return VK_FORMAT_R32_SINT;
    case MTLVertexFormatUInt:
        return VK_FORMAT_R32_UINT;
    default:
        return VK_FORMAT_UNDEFINED;
    }
}

// The table follows the numeric order of Metal's blend factors, so entries must not be moved.
// Values past its end, such as the dual-source factors, fall back to ONE.
VkBlendFactor BlendFactor(MTLBlendFactor factor)
{
    static const VkBlendFactor kTable[] = {
        VK_BLEND_FACTOR_ZERO,
        VK_BLEND_FACTOR_ONE,
        VK_BLEND_FACTOR_SRC_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR,
        VK_BLEND_FACTOR_SRC_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
        VK_BLEND_FACTOR_DST_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR,
        VK_BLEND_FACTOR_DST_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA,
        VK_BLEND_FACTOR_SRC_ALPHA_SATURATE,
        VK_BLEND_FACTOR_CONSTANT_COLOR,
        VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR,
        VK_BLEND_FACTOR_CONSTANT_ALPHA,
        VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_ALPHA,
    };
    return factor < std::size(kTable) ? kTable[factor] : VK_BLEND_FACTOR_ONE;
}

// Groups topologies as Vulkan does: with a dynamic topology, a pipeline may draw those of the
// class it was created with. Strips and lists of one kind can therefore share a pipeline, and the
// class is what the variants are keyed by.
int TopologyClass(VkPrimitiveTopology topology)
{
    switch (topology)
    {
    case VK_PRIMITIVE_TOPOLOGY_POINT_LIST:
        return 0;
    case VK_PRIMITIVE_TOPOLOGY_LINE_LIST:
    case VK_PRIMITIVE_TOPOLOGY_LINE_STRIP:
        return 1;
    default:
        return 2;
    }
}
} // namespace

// A decoded format gives undefined because its image holds unpacked pixels and not the format the
// descriptor names, so it is no render target.
VkFormat AttachmentFormat(const VulkanDevice& device, MTLPixelFormat format)
{
    if (format == MTLPixelFormatInvalid)
        return VK_FORMAT_UNDEFINED;
    const FormatInfo info = DescribeFormat(device, format);
    return info.decoded ? VK_FORMAT_UNDEFINED : info.format;
}

// Translates the descriptor into the Vulkan state every variant shares. It makes no pipeline and
// reports no errors; Build does both, and has to be called before the object is used for drawing.
VulkanPipelineState::VulkanPipelineState(VulkanDevice& device, const MTLRenderPipelineDescriptor& descriptor)
    : m_Device(device), m_Label(descriptor.label)
{
    // References are kept because later variants still need the shader modules, long after the
    // descriptor may be gone.
    m_Vertex = static_cast<VulkanFunction*>(Retain(descriptor.vertexFunction()));
    m_Fragment = static_cast<VulkanFunction*>(Retain(descriptor.fragmentFunction()));
    if (const MTLVertexDescriptor* vertex = descriptor.vertexDescriptor())
    {
        for (uint32_t i = 0; i < MTLVertexDescriptor::kMaxAttributes; ++i)
        {
            const MTLVertexAttributeDescriptor* attribute = vertex->attributes().objectAtIndexedSubscript(i);
            if (!attribute || attribute->format == MTLVertexFormatInvalid)
                continue;
            m_Attributes.push_back({i, static_cast<uint32_t>(attribute->bufferIndex), VertexFormat(attribute->format),
                                    static_cast<uint32_t>(attribute->offset)});
            // One bit per buffer index, so several attributes in one buffer lead to a single
            // binding: indices 0, 0 and 2 give the mask 5 and the bindings 0 and 2.
            m_UsedLayouts |= 1u << attribute->bufferIndex;
        }
        for (uint32_t j = 0; j < MTLVertexDescriptor::kMaxLayouts; ++j)
        {
            if (!(m_UsedLayouts & (1u << j)))
                continue;
            const MTLVertexBufferLayoutDescriptor* layout = vertex->layouts().objectAtIndexedSubscript(j);
            VkVertexInputBindingDescription binding = {j, 0, VK_VERTEX_INPUT_RATE_VERTEX};
            // A used buffer without a layout keeps the defaults set above: stride 0, stepped per
            // vertex.
            if (layout)
            {
                // A constant step reads the same element for every vertex: stride 0.
                binding.stride =
                    layout->stepFunction == MTLVertexStepFunctionConstant ? 0 : static_cast<uint32_t>(layout->stride);
                binding.inputRate = layout->stepFunction == MTLVertexStepFunctionPerInstance
                                        ? VK_VERTEX_INPUT_RATE_INSTANCE
                                        : VK_VERTEX_INPUT_RATE_VERTEX;
            }
            m_Bindings.push_back(binding);
        }
    }
    // Finds the highest attachment in use, as the list must keep its gaps. With 0 and 2 set, three
    // entries follow and the middle one is undefined; closing the gap would send the shader's
    // output 2 to the wrong target.
    int lastColor = -1;
    for (int i = 0; i < MTLRenderPipelineDescriptor::kMaxColorAttachments; ++i)
    {
        const auto* color = descriptor.colorAttachments().objectAtIndexedSubscript(i);
        if (color && color->pixelFormat != MTLPixelFormatInvalid)
            lastColor = i;
    }
    for (int i = 0; i <= lastColor; ++i)
    {
        const auto* color = descriptor.colorAttachments().objectAtIndexedSubscript(i);
        VkPipelineColorBlendAttachmentState blend = {};
        m_ColorFormats.push_back(color ? AttachmentFormat(device, color->pixelFormat) : VK_FORMAT_UNDEFINED);
        if (color)
        {
            blend.blendEnable = color->blendingEnabled ? VK_TRUE : VK_FALSE;
            blend.srcColorBlendFactor = BlendFactor(color->sourceRGBBlendFactor);
            blend.dstColorBlendFactor = BlendFactor(color->destinationRGBBlendFactor);
            // Metal and Vulkan number add, subtract, reverse subtract, min and max alike from 0 to
            // 4, so the value passes straight through.
            blend.colorBlendOp = static_cast<VkBlendOp>(color->rgbBlendOperation & 7);
            blend.srcAlphaBlendFactor = BlendFactor(color->sourceAlphaBlendFactor);
            blend.dstAlphaBlendFactor = BlendFactor(color->destinationAlphaBlendFactor);
            blend.alphaBlendOp = static_cast<VkBlendOp>(color->alphaBlendOperation & 7);
            // The phone's mask has red in bit 3; Vulkan's in bit 0.
            const NSUInteger mask = color->writeMask;
            // A mask of 12, red and green, turns into 1 | 2 = 3.
            blend.colorWriteMask = ((mask & 8) ? VK_COLOR_COMPONENT_R_BIT : 0) | ((mask & 4) ? VK_COLOR_COMPONENT_G_BIT : 0) |
                                   ((mask & 2) ? VK_COLOR_COMPONENT_B_BIT : 0) | ((mask & 1) ? VK_COLOR_COMPONENT_A_BIT : 0);
        }
        // Pushed once per turn like m_ColorFormats, also for a missing attachment, whose zeroed
        // state writes nothing. Create depends on both lists having the same length.
        m_Blend.push_back(blend);
    }
    const bool depth = descriptor.depthAttachmentPixelFormat == MTLPixelFormatDepth32Float;
    const bool stencil = descriptor.stencilAttachmentPixelFormat == MTLPixelFormatStencil8;
    // Depth with stencil is one image (VulkanTexture::PairDepthStencil).
    if (depth && stencil)
        m_DepthFormat = m_StencilFormat = VK_FORMAT_D32_SFLOAT_S8_UINT;
    else
    {
        m_DepthFormat = AttachmentFormat(device, descriptor.depthAttachmentPixelFormat);
        m_StencilFormat = AttachmentFormat(device, descriptor.stencilAttachmentPixelFormat);
    }
    m_Samples = static_cast<VkSampleCountFlagBits>(descriptor.sampleCount ? descriptor.sampleCount : 1);
}

VulkanPipelineState::~VulkanPipelineState()
{
    for (const Variant& variant : m_Variants)
        if (variant.pipeline)
            vkDestroyPipeline(m_Device.vk(), variant.pipeline, nullptr);
    Release(m_Vertex);
    Release(m_Fragment);
}

// Checks what the constructor collected and creates the first variant, so a bad pipeline shows up
// at creation and not at the first draw. Every failure writes a text to error, which must not be
// null. It takes no lock and has to finish before other threads can call PipelineFor.
bool VulkanPipelineState::Build(std::string* error)
{
    for (const VkVertexInputAttributeDescription& attribute : m_Attributes)
    {
        if (attribute.format == VK_FORMAT_UNDEFINED)
        {
            *error = "vertex attribute " + std::to_string(attribute.location) + " has an invalid format";
            return false;
        }
    }
    if (m_Vertex->stage() != VK_SHADER_STAGE_VERTEX_BIT || (m_Fragment && m_Fragment->stage() != VK_SHADER_STAGE_FRAGMENT_BIT))
    {
        *error = "a function is of the wrong stage";
        return false;
    }
    VkResult result = VK_SUCCESS;
    VkPipeline pipeline = Create(VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST, m_DepthFormat, m_StencilFormat, &result);
    if (!pipeline)
    {
        *error = "the driver refused the pipeline (Vulkan result " + std::to_string(static_cast<int>(result)) + ")";
        return false;
    }
    // Class 2 is what TopologyClass gives for the triangle list used above, so the first triangle
    // draw with these formats finds this entry.
    m_Variants.push_back({2, m_DepthFormat, m_StencilFormat, pipeline});
    return true;
}

// Finds the pipeline for a draw, creating it when the topology class or the pass's depth and
// stencil formats are new. The formats are those of the actual pass, which may differ from the
// descriptor's. The state object owns the result; null means the draw has to be left out.
VkPipeline VulkanPipelineState::PipelineFor(VkPrimitiveTopology topology, VkFormat depth, VkFormat stencil)
{
    const int topologyClass = TopologyClass(topology);
    // Held during creation as well, so two threads asking for the same variant do not both build
    // it; the second waits and then finds it.
    std::lock_guard<std::mutex> lock(m_Lock);
    for (const Variant& variant : m_Variants)
    {
        if (variant.topologyClass == topologyClass && variant.depth == depth && variant.stencil == stencil)
            return variant.pipeline;
    }
    VkResult result = VK_SUCCESS;
    VkPipeline pipeline = Create(topology, depth, stencil, &result);
    if (!pipeline)
        LayerLog("Metal: pipeline '%s' cannot draw this topology into this pass (Vulkan result %d)\n", m_Label.c_str(),
                 static_cast<int>(result));
    // A failure is stored like a success. Later draws get the null straight away, without another
    // attempt or another log line.
    m_Variants.push_back({topologyClass, depth, stencil, pipeline});
    return pipeline;
}

// Builds one pipeline from the shared state and the three things that vary. It neither stores the
// result nor locks. The create info points at locals and members, all of which live until the
// Vulkan call returns.
VkPipeline VulkanPipelineState::Create(VkPrimitiveTopology topology, VkFormat depth, VkFormat stencil, VkResult* result)
{
    VkPipelineShaderStageCreateInfo stages[2] = {};
    uint32_t stageCount = 0;
    // Present stages are packed from the front, so a pipeline without a fragment function, as for
    // depth alone, has a stage count of 1 and no hole in the array.
    for (VulkanFunction* function : {m_Vertex, m_Fragment})
    {
        if (!function)
            continue;
        VkPipelineShaderStageCreateInfo& stage = stages[stageCount++];
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stage.stage = function->stage();
        stage.module = function->module();
        stage.pName = "main";
    }
    VkPipelineVertexInputStateCreateInfo vertexInput = {VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(m_Bindings.size());
    vertexInput.pVertexBindingDescriptions = m_Bindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(m_Attributes.size());
    vertexInput.pVertexAttributeDescriptions = m_Attributes.data();
    VkPipelineInputAssemblyStateCreateInfo assembly = {VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = topology;
    VkPipelineViewportStateCreateInfo viewport = {VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    // The counts are fixed while the rectangles themselves are dynamic, which is why no pointers
    // are given.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster = {VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample = {VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // The sample count is baked in and not part of the variant key, so the pass must have the
    // count the descriptor named.
    multisample.rasterizationSamples = m_Samples;
    VkPipelineDepthStencilStateCreateInfo depthStencil = {VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    VkPipelineColorBlendStateCreateInfo blend = {VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = static_cast<uint32_t>(m_Blend.size());
    blend.pAttachments = m_Blend.data();
    // Everything listed here is ignored in the structures above and must be set on the command
    // buffer before drawing. That keeps the variants few: cull mode, depth and stencil settings do
    // not each need a pipeline.
    std::vector<VkDynamicState> dynamic = {
        VK_DYNAMIC_STATE_VIEWPORT,          VK_DYNAMIC_STATE_SCISSOR,           VK_DYNAMIC_STATE_CULL_MODE,
        VK_DYNAMIC_STATE_FRONT_FACE,        VK_DYNAMIC_STATE_DEPTH_BIAS,        VK_DYNAMIC_STATE_DEPTH_BIAS_ENABLE,
        VK_DYNAMIC_STATE_DEPTH_TEST_ENABLE, VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE, VK_DYNAMIC_STATE_DEPTH_COMPARE_OP,
        VK_DYNAMIC_STATE_STENCIL_TEST_ENABLE, VK_DYNAMIC_STATE_STENCIL_OP,      VK_DYNAMIC_STATE_STENCIL_COMPARE_MASK,
        VK_DYNAMIC_STATE_STENCIL_WRITE_MASK, VK_DYNAMIC_STATE_STENCIL_REFERENCE, VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY,
    };
    // Without the extension's function the polygon mode stays at the fill chosen above, and other
    // modes cannot be set per draw.
    if (m_Device.setPolygonMode())
        dynamic.push_back(VK_DYNAMIC_STATE_POLYGON_MODE_EXT);
    VkPipelineDynamicStateCreateInfo dynamicInfo = {VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamicInfo.dynamicStateCount = static_cast<uint32_t>(dynamic.size());
    dynamicInfo.pDynamicStates = dynamic.data();
    // Dynamic rendering: the attachment formats stand in for a render pass object, and this
    // structure reaches the driver through the pNext pointer of the create info. The formats must
    // match those of the pass the pipeline draws in.
    VkPipelineRenderingCreateInfo rendering = {VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    rendering.colorAttachmentCount = static_cast<uint32_t>(m_ColorFormats.size());
    rendering.pColorAttachmentFormats = m_ColorFormats.data();
    rendering.depthAttachmentFormat = depth;
    rendering.stencilAttachmentFormat = stencil;
    VkGraphicsPipelineCreateInfo info = {VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &rendering};
    info.stageCount = stageCount;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamicInfo;
    info.layout = m_Device.pipelineLayout();
    VkPipeline pipeline = VK_NULL_HANDLE;
    *result = vkCreateGraphicsPipelines(m_Device.vk(), VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    return *result == VK_SUCCESS ? pipeline : VK_NULL_HANDLE;
}
} // namespace MirelMetal
