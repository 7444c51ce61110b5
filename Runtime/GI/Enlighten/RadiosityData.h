#pragma once

// The precomputed data of one GI system as the data store keeps it, with the albedo and emission
// buffers made on first use; and the data of one probe set. Every pointer is null when absent.
// Main thread; the solver's workers read the kit objects of live systems.
#include "Platform/GIKit/Albedo.h"
#include "Platform/GIKit/PrecomputedData.h"

#include <cstdint>

struct RGBXImage;
class ProbeSetPositions;

struct RadiosityData
{
    GIKit::Enlighten::InputWorkspace* inputWorkspace = nullptr;                   // "iws"
    GIKit::Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;        // "vis"
    GIKit::Enlighten::RadSystemCore* radSystemCore = nullptr;                     // "rsc"
    GIKit::Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr; // "caw"
    GIKit::Geo::GeoRGBXTexture* directionalityTexture = nullptr;                  // "rgb"
    RGBXImage* clusterImage = nullptr;                                            // "ecm"
    // Made on demand: output-1 width x height x 4 bytes each, and the kit's items.
    uint8_t* albedoTextureData = nullptr;
    uint8_t* emissiveTextureData = nullptr;
    GIKit::Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    GIKit::Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    GIKit::Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

    // The field; when it is null the on-demand items are made first (null when that fails).
    uint8_t* GetAlbedoTextureData();
    uint8_t* GetEmissiveTextureData();
    GIKit::Enlighten::AlbedoBuffer* GetAlbedoBuffer();
    GIKit::Enlighten::EmissiveBuffer* GetEmissiveBuffer();
    GIKit::Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    uint8_t* PeekAlbedoTextureData() const { return albedoTextureData; }
    uint8_t* PeekEmissiveTextureData() const { return emissiveTextureData; }
    // False without a core; else the size of its output 1.
    bool GetAlbedoSize(int32_t& width, int32_t& height) const;

    // Needs the core, the material data and the input workspace (else false and nothing changes);
    // remakes all five on-demand items; true when all five exist.
    bool CreateDynamicBuffers();
    // Frees everything the record holds; the record is empty afterwards.
    void Release();

private:
    void ReleaseDynamicBuffers();
};

struct ProbeSetData
{
    GIKit::Enlighten::RadProbeSetCore* probeSetCore = nullptr; // "rpc"
    ProbeSetPositions* positions = nullptr;                    // "pos"

    void Release();
};
