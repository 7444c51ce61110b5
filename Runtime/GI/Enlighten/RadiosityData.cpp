// The data of one GI system and of one probe set, and the system's on-demand buffers.
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include <cstring>

namespace Kit = GIKit::Enlighten;

namespace
{

// Builds a GI system's working buffers on first request and frees them with the rest of its data.
// Each getter that finds its own pointer null calls CreateDynamicBuffers, which rebuilds the whole
// set from the core, material data and input workspace, so these must be loaded first; otherwise
// the getter returns null. The kit's objects are constructed inside zeroed blocks allocated here,
// while the two textures are plain zeroed bytes.
void* AllocateZeroed(uint64_t bytes)
{
    // The size is 64-bit, so one too large for size_t is refused rather than cut short.
    if (bytes == 0 || bytes > SIZE_MAX)
        return nullptr;
    void* block = GEO_ALLOC(size_t(bytes), 16);
    if (block)
        std::memset(block, 0, size_t(bytes));
    return block;
}

} // namespace

uint8_t* RadiosityData::GetAlbedoTextureData()
{
    if (!albedoTextureData)
        CreateDynamicBuffers();
    return albedoTextureData;
}

uint8_t* RadiosityData::GetEmissiveTextureData()
{
    if (!emissiveTextureData)
        CreateDynamicBuffers();
    return emissiveTextureData;
}

Kit::AlbedoBuffer* RadiosityData::GetAlbedoBuffer()
{
    if (!albedoBuffer)
        CreateDynamicBuffers();
    return albedoBuffer;
}

Kit::EmissiveBuffer* RadiosityData::GetEmissiveBuffer()
{
    if (!emissiveBuffer)
        CreateDynamicBuffers();
    return emissiveBuffer;
}

Kit::DynamicMaterialWorkspace* RadiosityData::GetDynamicMaterialWorkspace()
{
    if (!dynamicMaterialWorkspace)
        CreateDynamicBuffers();
    return dynamicMaterialWorkspace;
}

bool RadiosityData::GetAlbedoSize(int32_t& width, int32_t& height) const
{
    return radSystemCore && Kit::GetOutputSize(radSystemCore, 1, width, height);
}

bool RadiosityData::CreateDynamicBuffers()
{
    if (!radSystemCore || !materialData || !inputWorkspace)
        return false;
    // Frees what an earlier partial attempt left, so pointers taken from the getters before this
    // call are no longer valid.
    ReleaseDynamicBuffers();

    if (void* memory = AllocateZeroed(Kit::CalcMaterialWorkspaceSize(materialData)))
    {
        dynamicMaterialWorkspace = Kit::CreateDynamicMaterialWorkspace(memory, materialData);
        // Without an object nobody else holds the block; with one, ReleaseDynamicBuffers frees it
        // through the object's pointer, which must therefore be the block's start.
        if (!dynamicMaterialWorkspace)
            GEO_FREE(memory);
    }
    if (void* memory = AllocateZeroed(Kit::CalcAlbedoBufferSize(inputWorkspace)))
    {
        albedoBuffer = Kit::CreateAlbedoBuffer(memory, inputWorkspace);
        if (!albedoBuffer)
            GEO_FREE(memory);
    }
    if (void* memory = AllocateZeroed(Kit::CalcEmissiveBufferSize(inputWorkspace)))
    {
        emissiveBuffer = Kit::CreateEmissiveBuffer(memory, inputWorkspace);
        if (!emissiveBuffer)
            GEO_FREE(memory);
    }
    int32_t width = 0;
    int32_t height = 0;
    if (GetAlbedoSize(width, height) && width > 0 && height > 0)
    {
        // Four bytes a texel, multiplied in 64 bits: 64 x 32 gives 8192 bytes for each texture.
        const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
        albedoTextureData = static_cast<uint8_t*>(AllocateZeroed(bytes));
        emissiveTextureData = static_cast<uint8_t*>(AllocateZeroed(bytes));
    }
    // Buffers that did succeed are kept when this is false, so a getter may still return its own;
    // one that is missing triggers another full attempt.
    return dynamicMaterialWorkspace && albedoBuffer && emissiveBuffer && albedoTextureData && emissiveTextureData;
}

void RadiosityData::ReleaseDynamicBuffers()
{
    GEO_FREE(dynamicMaterialWorkspace);
    GEO_FREE(albedoBuffer);
    GEO_FREE(emissiveBuffer);
    GEO_FREE(albedoTextureData);
    GEO_FREE(emissiveTextureData);
    dynamicMaterialWorkspace = nullptr;
    albedoBuffer = nullptr;
    emissiveBuffer = nullptr;
    albedoTextureData = nullptr;
    emissiveTextureData = nullptr;
}

void RadiosityData::Release()
{
    Kit::ReleaseInputWorkspace(inputWorkspace);
    Kit::ReleasePrecomputedVisibilityData(visibilityData);
    Kit::ReleaseRadSystemCore(radSystemCore);
    Kit::ReleaseClusterAlbedoWorkspaceMaterialData(materialData);
    // Cleared so that a getter called after Release fails the first check in CreateDynamicBuffers
    // and returns null.
    inputWorkspace = nullptr;
    visibilityData = nullptr;
    radSystemCore = nullptr;
    materialData = nullptr;
    if (directionalityTexture)
        directionalityTexture->Release();
    directionalityTexture = nullptr;
    DestroyRGBXImage(clusterImage);
    clusterImage = nullptr;
    ReleaseDynamicBuffers();
}

void ProbeSetData::Release()
{
    Kit::ReleaseRadProbeSetCore(probeSetCore);
    probeSetCore = nullptr;
    ProbeSetPositions::Destroy(positions);
    positions = nullptr;
}
