#pragma once

// The detail half of a terrain asset as stored: the detail patches with their per-layer object
// counts, the detail prototypes, the waving-grass settings, and (inside the same record) the tree
// lists; with the load-time refusal of patch counts that disagree with the layers they name.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>
#include <vector>

class GameObject;
class TerrainData;
class Texture2D;
class TreeDatabase;

// One detail patch: its bounds, the prototype index of each layer it uses, and per layer
// samples^2 object counts (layer i from i * samples^2, row after row).
struct DetailPatch
{
    MIREL_DECLARE_SERIALIZE(DetailPatch)
    // The bounds and two empty lists.
    static constexpr uint64_t kMinimumStoredSize = 32;

    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    std::vector<uint8_t> layerIndices;
    std::vector<uint8_t> numberOfObjects;
};

// A grass or detail-mesh kind; the defaults are those of a new prototype, kept for fields a
// stored record lacks.
struct DetailPrototype
{
    MIREL_DECLARE_SERIALIZE(DetailPrototype)
    // Two references, six floats, two colours, a float and two ints.
    static constexpr uint64_t kMinimumStoredSize = 92;

    PPtr<GameObject> prototype;
    PPtr<Texture2D> prototypeTexture;
    float minWidth = 1.0f;
    float maxWidth = 2.0f;
    float minHeight = 1.0f;
    float maxHeight = 2.0f;
    float noiseSpread = 10.0f;
    float bendFactor = 1.0f;
    ColorRGBAf healthyColor = ColorRGBAf(67.0f / 255.0f, 249.0f / 255.0f, 42.0f / 255.0f, 1.0f);
    ColorRGBAf dryColor = ColorRGBAf(205.0f / 255.0f, 188.0f / 255.0f, 26.0f / 255.0f, 1.0f);
    float lightmapFactor = 1.0f;
    int32_t renderMode = 2;
    int32_t usePrototypeMesh = 0;
};

// The stored detail record of one terrain data; its record also carries the tree lists of the
// same asset's tree database. Owned by its terrain data; main thread (filled on the loading
// thread).
class DetailDatabase
{
public:
    DetailDatabase(TerrainData* owner, TreeDatabase* trees);
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    MIREL_DECLARE_SERIALIZE(DetailDatabase)

    // Patch (x, z) is GetPatches()[z * GetPatchCount() + x].
    const std::vector<DetailPatch>& GetPatches() const { return m_Patches; }
    std::vector<DetailPatch>& GetPatches() { return m_Patches; }
    const dynamic_array<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    dynamic_array<DetailPrototype>& GetDetailPrototypes() { return m_DetailPrototypes; }
    int32_t GetPatchCount() const { return m_PatchCount; }
    int32_t GetPatchSamples() const { return m_PatchSamples; }
    const dynamic_array<Vector3f>& GetRandomRotations() const { return m_RandomRotations; }
    const ColorRGBAf& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    const dynamic_array<PPtr<Texture2D>>& GetPreloadTextureAtlasData() const { return m_PreloadTextureAtlasData; }

    // After load, before anything is sized by the stored counts: a patch list that is not
    // patch count^2 long, or a patch whose object counts are not its layers x samples^2, is
    // refused with an error against the owner (the patches are emptied, the patch count becomes
    // 0); the prototypes stay.
    void RefuseDisagreeingPatches();

private:
    TerrainData* m_Owner;
    TreeDatabase* m_Trees;
    // Patches hold lists of their own, so they are not copied bytewise.
    std::vector<DetailPatch> m_Patches;
    dynamic_array<DetailPrototype> m_DetailPrototypes;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    dynamic_array<Vector3f> m_RandomRotations;
    ColorRGBAf m_WavingGrassTint = ColorRGBAf(0.7f, 0.6f, 0.5f, 0.0f);
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    dynamic_array<PPtr<Texture2D>> m_PreloadTextureAtlasData;
};
