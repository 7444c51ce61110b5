/*
 * Describes old terrain data as three nested types whose Transfer functions list the stored fields
 * by name and order. A tree built from a TerrainDataVersionOne walks from the asset into its
 * detail database and on into each prototype record, so the order of the transfer calls is the
 * layout itself. Reordering, renaming or dropping a call describes data that was never stored.
 */
#pragma once

// The stored layout of terrain data written before detail prototypes had their mesh switch
// (detail database and detail prototype at version 1), and the still older one without a detail
// record at all. The converting read takes such data through this layout's tree; nothing else
// produces it any more. Include from one source file per program.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstdint>
#include <vector>

struct DetailPrototypeVersionOne
{
    MIREL_DECLARE_SERIALIZE(DetailPrototype)
    static constexpr uint64_t kMinimumStoredSize = 88;

    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor;
    ColorRGBAf dryColor;
    float lightmapFactor = 1.0f;
    int32_t renderMode = 2;
};

template <class TransferFunction>
void DetailPrototypeVersionOne::Transfer(TransferFunction& transfer)
{
    TRANSFER(prototype);
    TRANSFER(prototypeTexture);
    TRANSFER(minWidth);
    TRANSFER(maxWidth);
    TRANSFER(minHeight);
    TRANSFER(maxHeight);
    TRANSFER(noiseSpread);
    TRANSFER(bendFactor);
    // The wrapper holds a pointer to the member, so a read through it lands in healthyColor. The
    // stored name is spelled out because the local has another one.
    StoredColorRGBAf healthy{&healthyColor};
    transfer.Transfer(healthy, "healthyColor");
    StoredColorRGBAf dry{&dryColor};
    transfer.Transfer(dry, "dryColor");
    TRANSFER(lightmapFactor);
    TRANSFER(renderMode);
}

struct DetailDatabaseVersionOne
{
    MIREL_DECLARE_SERIALIZE(DetailDatabase)

    std::vector<DetailPatch> m_Patches;
    // Only this list has an old element type. Patches, trees and tree prototypes use the current
    // types, so changing how those are transferred changes this old layout too.
    std::vector<DetailPrototypeVersionOne> m_DetailPrototypes;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    ColorRGBAf m_WavingGrassTint;
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    std::vector<TreeInstance> m_TreeInstances;
    std::vector<TreePrototype> m_TreePrototypes;
    std::vector<PPtr<Texture2D>> m_PreloadTextureAtlasData;
};

template <class TransferFunction>
void DetailDatabaseVersionOne::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Patches);
    TRANSFER(m_DetailPrototypes);
    TRANSFER(m_PatchCount);
    TRANSFER(m_PatchSamples);
    TRANSFER(m_RandomRotations);
    StoredColorRGBAf tint{&m_WavingGrassTint};
    // The stored name has no m_ prefix, unlike the member and its neighbours.
    transfer.Transfer(tint, "WavingGrassTint");
    TRANSFER(m_WavingGrassStrength);
    TRANSFER(m_WavingGrassAmount);
    TRANSFER(m_WavingGrassSpeed);
    TRANSFER(m_TreeInstances);
    TRANSFER(m_TreePrototypes);
    TRANSFER(m_PreloadTextureAtlasData);
}

class TerrainDataVersionOne : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(TerrainDataVersionOne, NamedObject, 156)

public:
    explicit TerrainDataVersionOne(MemoryLabel label) : NamedObject(label), m_Splats(nullptr), m_Heightmap(nullptr) {}

    // Without it, the oldest layout: splats and heightmap only.
    bool m_HasDetails = true;
    SplatDatabase m_Splats;
    DetailDatabaseVersionOne m_Details;
    Heightmap m_Heightmap;
};

template <class TransferFunction>
void TerrainDataVersionOne::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Splats, "m_SplatDatabase", kAcceptAnyTypeNameMetaFlag);
    // The flag itself is not transferred, so it must be set before the tree is built. When false,
    // the heightmap directly follows the splats.
    if (m_HasDetails)
        transfer.Transfer(m_Details, "m_DetailDatabase", kAcceptAnyTypeNameMetaFlag);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kAcceptAnyTypeNameMetaFlag);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TerrainDataVersionOne)
