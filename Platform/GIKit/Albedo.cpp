// The GI kit's albedo and emission helpers.
#include "Platform/GIKit/Albedo.h"

#include <cstring>

namespace GIKit
{
namespace Enlighten
{
namespace
{

uint32_t ClusterBufferSize(const InputWorkspace* workspace)
{
    if (!workspace)
        return 0;
    const uint64_t bytes = 16 + uint64_t(workspace->clusterCount) * 16;
    return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

template <class Buffer>
Buffer* CreateClusterBuffer(void* memory, const InputWorkspace* workspace)
{
    if (!memory || !workspace || ClusterBufferSize(workspace) == 0)
        return nullptr;
    Buffer* buffer = static_cast<Buffer*>(memory);
    std::memset(memory, 0, ClusterBufferSize(workspace));
    buffer->clusterCount = workspace->clusterCount;
    buffer->workspace = workspace;
    return buffer;
}

// Per cluster, the mean over its samples of scale x the texel's colour, each channel of the texel
// (bytes / 255) times alpha / 255 when rgbm is set.
template <class Buffer>
void AverageTexture(Buffer& buffer, const InputTextureDesc& texture, float scale, bool rgbm)
{
    float* colours = buffer.Colours();
    std::memset(colours, 0, size_t(buffer.clusterCount) * 16);
    const InputWorkspace* workspace = buffer.workspace;
    if (!workspace)
        return;
    const uint8_t* texels = static_cast<const uint8_t*>(texture.texels);
    constexpr float kByte = 1.0f / 255.0f;
    // The fourth float counts the samples until the division.
    for (uint32_t i = 0; i < workspace->pointCount; ++i)
    {
        const InputPoint& point = workspace->points[i];
        if (point.cluster >= buffer.clusterCount)
            continue;
        float* colour = colours + size_t(point.cluster) * 4;
        colour[3] += 1.0f;
        if (point.texelX >= texture.width || point.texelY >= texture.height)
            continue;
        const uint8_t* texel = texels + size_t(point.texelY) * size_t(texture.rowBytes) + size_t(point.texelX) * 4;
        const float factor = scale * kByte * (rgbm ? float(texel[3]) * kByte : 1.0f);
        for (int c = 0; c < 3; ++c)
            colour[c] += float(texel[c]) * factor;
    }
    for (uint32_t c = 0; c < buffer.clusterCount; ++c)
    {
        float* colour = colours + size_t(c) * 4;
        if (colour[3] > 0.0f)
            for (int k = 0; k < 3; ++k)
                colour[k] /= colour[3];
        colour[3] = 1.0f;
    }
}

// The clusters of each material switched to dynamic emission take its emissive colour.
void ApplyDynamicEmission(DynamicMaterialWorkspace& workspace, const ClusterAlbedoWorkspaceMaterialData& materialData,
                          EmissiveBuffer& emissive)
{
    uint64_t first = 0;
    for (uint32_t m = 0; m < workspace.materialCount && m < materialData.materialCount; ++m)
    {
        const uint64_t end = first + materialData.materials[m].clusters;
        const DynamicMaterial& material = workspace.Materials()[m];
        if (material.dynamicEmission)
            for (uint64_t c = first; c < end && c < emissive.clusterCount; ++c)
            {
                float* colour = emissive.Colours() + size_t(c) * 4;
                for (int k = 0; k < 3; ++k)
                    colour[k] = material.emissiveColour[k];
                colour[3] = 1.0f;
            }
        first = end;
    }
}

bool TextureUsable(const InputTextureDesc& texture)
{
    return texture.texels && texture.width > 0 && texture.height > 0 && texture.rowBytes >= texture.width * 4;
}

bool WorkspaceMatches(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    return workspace && materialData && workspace->materialCount == materialData->materialCount;
}

DynamicMaterial* FindMaterial(DynamicMaterialWorkspace* workspace,
                              const ClusterAlbedoWorkspaceMaterialData* materialData, void* lookupWorkspace,
                              const Geo::GeoGuid& materialId)
{
    if (!WorkspaceMatches(workspace, materialData) || !lookupWorkspace)
        return nullptr;
    DynamicMaterial* materials = workspace->Materials();
    for (uint32_t i = 0; i < workspace->materialCount; ++i)
        if (materials[i].id == materialId)
            return &materials[i];
    return nullptr;
}

} // namespace

uint32_t CalcInputLightingBufferSize(const InputWorkspace* workspace)
{
    if (!workspace)
        return 0;
    const uint64_t bytes = sizeof(InputLightingBuffer) + uint64_t(workspace->pointCount) * 16;
    return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

uint32_t GetInputSampleCount(const InputWorkspace* workspace)
{
    return workspace ? workspace->pointCount : 0;
}

InputLightingBuffer* CreateInputLightingBuffer(void* memory, const InputWorkspace* workspace)
{
    const uint32_t size = CalcInputLightingBufferSize(workspace);
    if (!memory || size == 0)
        return nullptr;
    std::memset(memory, 0, size);
    InputLightingBuffer* buffer = static_cast<InputLightingBuffer*>(memory);
    buffer->sampleCount = workspace->pointCount;
    return buffer;
}

bool GetInputLighting(const InputLightingBuffer* buffer, uint32_t sample, float rgba[4])
{
    if (!buffer || sample >= buffer->sampleCount)
        return false;
    std::memcpy(rgba, buffer->Values() + size_t(sample) * 4, 16);
    return true;
}

uint32_t CalcMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (!materialData)
        return 0;
    const uint64_t bytes =
        sizeof(DynamicMaterialWorkspace) + uint64_t(materialData->materialCount) * sizeof(DynamicMaterial);
    return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

uint32_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    return ClusterBufferSize(workspace);
}

uint32_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return ClusterBufferSize(workspace);
}

uint32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (!materialData)
        return 0;
    const uint64_t bytes = 16 + uint64_t(materialData->materialCount) * 16;
    return bytes > UINT32_MAX ? 0 : uint32_t(bytes);
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(void* memory,
                                                         const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    const uint32_t size = CalcMaterialWorkspaceSize(materialData);
    if (!memory || size == 0)
        return nullptr;
    std::memset(memory, 0, size);
    DynamicMaterialWorkspace* workspace = static_cast<DynamicMaterialWorkspace*>(memory);
    workspace->materialCount = materialData->materialCount;
    for (uint32_t i = 0; i < materialData->materialCount; ++i)
        workspace->Materials()[i].id = materialData->materials[i].id;
    return workspace;
}

AlbedoBuffer* CreateAlbedoBuffer(void* memory, const InputWorkspace* workspace)
{
    return CreateClusterBuffer<AlbedoBuffer>(memory, workspace);
}

EmissiveBuffer* CreateEmissiveBuffer(void* memory, const InputWorkspace* workspace)
{
    return CreateClusterBuffer<EmissiveBuffer>(memory, workspace);
}

bool DoAlbedoStep(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                  const InputTextureDesc& texture, int32_t, AlbedoBuffer* albedo)
{
    if (!WorkspaceMatches(workspace, materialData) || !albedo || !TextureUsable(texture))
        return false;
    AverageTexture(*albedo, texture, 1.0f, false);
    return true;
}

bool DoEmissiveStep(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                    const InputTextureDesc& texture, int32_t, EmissiveBuffer* emissive, int32_t scale)
{
    if (!WorkspaceMatches(workspace, materialData) || !emissive || !TextureUsable(texture))
        return false;
    AverageTexture(*emissive, texture, float(scale), true);
    ApplyDynamicEmission(*workspace, *materialData, *emissive);
    return true;
}

bool ApplyMaterialWorkspace(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                            AlbedoBuffer* albedo)
{
    return WorkspaceMatches(workspace, materialData) && albedo;
}

bool ApplyMaterialWorkspace(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                            EmissiveBuffer* emissive)
{
    if (!WorkspaceMatches(workspace, materialData) || !emissive)
        return false;
    ApplyDynamicEmission(*workspace, *materialData, *emissive);
    return true;
}

bool SetMaterialEmissiveDynamic(DynamicMaterialWorkspace* workspace,
                                const ClusterAlbedoWorkspaceMaterialData* materialData, void* lookupWorkspace,
                                const Geo::GeoGuid& materialId, const Geo::GeoGuid&, const Geo::GeoGuid&)
{
    DynamicMaterial* material = FindMaterial(workspace, materialData, lookupWorkspace, materialId);
    if (!material)
        return false;
    material->dynamicEmission = 1;
    return true;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace,
                               const ClusterAlbedoWorkspaceMaterialData* materialData, void* lookupWorkspace,
                               const Geo::GeoGuid& materialId, const Geo::GeoGuid&, const Geo::GeoGuid&,
                               const float colour[4])
{
    DynamicMaterial* material = FindMaterial(workspace, materialData, lookupWorkspace, materialId);
    if (!material)
        return false;
    std::memcpy(material->emissiveColour, colour, sizeof(material->emissiveColour));
    return true;
}

} // namespace Enlighten
} // namespace GIKit
