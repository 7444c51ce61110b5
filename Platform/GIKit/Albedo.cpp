// The GI kit's albedo and emission helpers in null mode.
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
    return buffer;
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
    std::memset(albedo->Colours(), 0, size_t(albedo->clusterCount) * 16);
    return true;
}

bool DoEmissiveStep(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                    const InputTextureDesc& texture, int32_t, EmissiveBuffer* emissive, int32_t)
{
    if (!WorkspaceMatches(workspace, materialData) || !emissive || !TextureUsable(texture))
        return false;
    std::memset(emissive->Colours(), 0, size_t(emissive->clusterCount) * 16);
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
    return WorkspaceMatches(workspace, materialData) && emissive;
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
