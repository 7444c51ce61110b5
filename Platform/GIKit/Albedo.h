#pragma once

// The GI kit's albedo and emission helpers: the dynamic material workspace, the albedo and
// emissive buffers of a system, their sizes, the steps that fill them from the host's rendered
// textures, and the dynamic emission of one material; and the copy of a system's input lighting.
//
// A cluster's albedo is the mean of the albedo texture at its samples' texels (bytes / 255); its
// emission the mean of the emissive texture there, read as RGBM with the step's scale as range
// (scale x alpha x rgb). Material i covers the clusters after those of materials 0 .. i - 1; a
// material switched to dynamic emission gives its clusters its emissive colour instead.
#include "Platform/GIKit/PrecomputedData.h"

#include <cstdint>

namespace GIKit
{
namespace Enlighten
{

// Per-cluster colours of a system, four floats each; made in a block of CalcAlbedoBufferSize bytes
// over the input workspace it was made for (which must outlive it).
struct AlbedoBuffer
{
    uint32_t clusterCount;
    uint32_t reserved;
    const InputWorkspace* workspace;
    float* Colours() { return reinterpret_cast<float*>(this + 1); }
    const float* Colours() const { return reinterpret_cast<const float*>(this + 1); }
};

struct EmissiveBuffer
{
    uint32_t clusterCount;
    uint32_t reserved;
    const InputWorkspace* workspace;
    float* Colours() { return reinterpret_cast<float*>(this + 1); }
    const float* Colours() const { return reinterpret_cast<const float*>(this + 1); }
};
static_assert(sizeof(AlbedoBuffer) == 16 && sizeof(EmissiveBuffer) == 16);

// A copy of a system's input lighting: four floats per input sample (the direct light and the
// environment the sample received in the last step). Made in a block of
// CalcInputLightingBufferSize bytes.
struct InputLightingBuffer
{
    uint32_t sampleCount;
    uint32_t reserved[3];
    float* Values() { return reinterpret_cast<float*>(this + 1); }
    const float* Values() const { return reinterpret_cast<const float*>(this + 1); }
};

struct DynamicMaterial
{
    Geo::GeoGuid id;
    float emissiveColour[4];
    uint32_t dynamicEmission;
    uint32_t reserved[3];
};

// One entry per material of the material data.
struct DynamicMaterialWorkspace
{
    uint32_t materialCount;
    uint32_t reserved[3];
    DynamicMaterial* Materials() { return reinterpret_cast<DynamicMaterial*>(this + 1); }
};

// A host texture handed to the albedo and emissive steps.
struct InputTextureDesc
{
    const void* texels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
};

// Sizes in bytes; 0 without the object.
uint32_t CalcMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
uint32_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
uint32_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
uint32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
uint32_t CalcInputLightingBufferSize(const InputWorkspace* workspace);
// The number of input samples of the workspace; 0 without one.
uint32_t GetInputSampleCount(const InputWorkspace* workspace);

// Each lays its object out in memory of the size above (16-byte aligned); null when either
// argument is null.
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(void* memory,
                                                         const ClusterAlbedoWorkspaceMaterialData* materialData);
AlbedoBuffer* CreateAlbedoBuffer(void* memory, const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(void* memory, const InputWorkspace* workspace);
// All zeros until a copy is made into it (MultithreadCpuUpdateManager::EnqueueCopyInputLighting).
InputLightingBuffer* CreateInputLightingBuffer(void* memory, const InputWorkspace* workspace);
// Sample i's lighting (red, green, blue, 1); false past the buffer's samples.
bool GetInputLighting(const InputLightingBuffer* buffer, uint32_t sample, float rgba[4]);

// The albedo and emissive steps from a rendered texture of the system's output size; false on a
// missing object, a texture without texels or with a pitch below its width, or buffers of another
// material data. Samples whose texel lies outside the texture count as black.
bool DoAlbedoStep(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                  const InputTextureDesc& texture, int32_t flags, AlbedoBuffer* albedo);
bool DoEmissiveStep(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                    const InputTextureDesc& texture, int32_t flags, EmissiveBuffer* emissive, int32_t scale);
// The material workspace's dynamic values applied to a buffer.
bool ApplyMaterialWorkspace(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                            AlbedoBuffer* albedo);
bool ApplyMaterialWorkspace(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                            EmissiveBuffer* emissive);

// Dynamic emission of one material, found by its id through a lookup workspace of
// CalcMaterialGuidsLookupWorkspaceSize bytes; false when the material data has no such material.
// The two further GUIDs narrow the match; all ones matches every instance.
bool SetMaterialEmissiveDynamic(DynamicMaterialWorkspace* workspace,
                                const ClusterAlbedoWorkspaceMaterialData* materialData, void* lookupWorkspace,
                                const Geo::GeoGuid& materialId, const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh);
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace,
                               const ClusterAlbedoWorkspaceMaterialData* materialData, void* lookupWorkspace,
                               const Geo::GeoGuid& materialId, const Geo::GeoGuid& instance, const Geo::GeoGuid& mesh,
                               const float colour[4]);

} // namespace Enlighten
} // namespace GIKit
