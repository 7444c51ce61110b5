#pragma once

// The grass and detail meshes of one terrain for one camera: the detail patches within the detail
// distance get their meshes built once and kept while requested, are culled by distance and
// frustum, and are queued with one of three detail materials and the frame's waving and
// billboarding values.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Terrain/Vegetation/KeptObject.h"

#include <cstdint>
#include <map>

class Camera;
class Mesh;
class TerrainData;
namespace Mirel
{
class Material;
}

// Owned by the terrain's per-camera record. Main thread, during camera culling.
class DetailRenderer
{
public:
    static constexpr int32_t kModeCount = 3;

    // One patch's mesh for one render mode.
    struct PatchRecord
    {
        KeptObject<Mesh> mesh;
        bool visible = false;
        bool empty = false;
        bool built = false;
        int32_t lastFrame = 0;
        int32_t x = 0;
        int32_t z = 0;
    };

    DetailRenderer(int32_t terrainDataID, const Vector3f& terrainPosition);
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    // collect: only patches within the distance keep their meshes; else every patch is built.
    void Render(Camera& camera, int32_t layer, bool collect, float distance, float density);
    PatchRecord& GetPatchRenderer(int32_t mode, int32_t x, int32_t z, float density);
    // Drops the records of patches the data marked dirty.
    void RemoveDirtyPatches();
    void ReleaseAllPatches();

    void SetLightmapIndex(int32_t slot, uint16_t index) { m_LightmapIndices[slot] = index; }
    void SetLightmapScaleOffset(int32_t slot, const Vector4f& scaleOffset) { m_LightmapScaleOffsets[slot] = scaleOffset; }
    const std::map<int32_t, PatchRecord>& GetPatches(int32_t mode) const { return m_Patches[mode]; }
    Mirel::Material* GetMaterial(int32_t mode) const;
    float GetWaveTime() const { return m_WaveTime; }

private:
    TerrainData* GetData() const;

    KeptObject<Mirel::Material> m_Materials[kModeCount];
    int32_t m_TerrainDataID;
    Vector3f m_TerrainSize = Vector3f(0.0f, 0.0f, 0.0f);
    uint16_t m_LightmapIndices[2] = {0xFFFF, 0xFFFF};
    Vector4f m_LightmapScaleOffsets[2] = {Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)};
    // Keyed by x + z * patch count.
    std::map<int32_t, PatchRecord> m_Patches[kModeCount];
    Vector3f m_TerrainPosition;
    float m_WaveTime = 0.0f;
    int32_t m_FrameCounter = 0;
};
