#pragma once

// The terrain manager: the list of active terrains, the per-camera culling that draws them, and
// what lighting and global illumination ask of terrains.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ModuleInterfaces.h"

#include <cstdint>
#include <vector>

class Camera;
class GameObject;
class Heightmap;
class Light;
class Terrain;
class TerrainData;
struct CullingParameters;
struct SceneNode;

// One per process, made by the terrain module at engine start-up and filled into the terrain
// manager slot (GetTerrainManager). Terrains join while enabled and active, in that order, each
// at most once; the terrains themselves are not owned. Main thread.
class TerrainManager final : public ITerrainManager
{
public:
    TerrainManager() = default;
    virtual ~TerrainManager() = default;
    TerrainManager(const TerrainManager&) = delete;
    TerrainManager& operator=(const TerrainManager&) = delete;

    void AddTerrain(Terrain& terrain);
    void RemoveTerrain(Terrain& terrain);
    Terrain* GetActiveTerrain() const { return m_Terrains.empty() ? nullptr : m_Terrains[0]; }
    const dynamic_array<Terrain*>& GetActiveTerrains() const { return m_Terrains; }

    // Level of detail, restriction across neighbours and submission for every terrain the camera
    // draws, in that order over all of them.
    void CullAllTerrains(Camera& camera, const CullingParameters& parameters) override;
    // The mesh trees of every terrain that draws trees and has this camera's record.
    void CollectTreeRenderers(Camera& camera, std::vector<SceneNode>& nodes, std::vector<AABB>& bounds) override;

    // The height over the world position when it lies over the terrain (edges included).
    bool GetInterpolatedHeight(const TerrainData* data, const Vector3f& terrainPosition, const Vector3f& worldPosition,
                               float& height) const;
    void* GetHeightmapPhysicsData(Heightmap& heightmap) const;
    Vector3f GetHeightmapSize(const Heightmap& heightmap) const;
    void ClearLightmapsOfAllTerrains();
    void UnloadTerrainsFromGfxDevice();
    // Buffers come back on demand when patches are drawn.
    void ReloadTerrainsToGfxDevice() {}
    // static (first, delta) and dynamic (first, delta): an index at least first and below 0xFFFE moves.
    void ShiftLightmapIndices(int32_t firstStatic, int32_t staticDelta, int32_t firstDynamic, int32_t dynamicDelta);
    // A game object "Terrain" with a transform and a terrain of the data (none for null).
    GameObject& CreateTerrainGameObject(TerrainData* data);
    // Registers again every terrain whose data does not list its game object.
    void ReattachTerrainData();

    // ITerrainManager
    void GetTerrainWorldBounds(const Object& terrain, AABB& bounds) const override;
    Mirel::Material* GetTerrainGIMaterial(const Object& terrain, int32_t& scaledTexturePropertyID) const override;
    Mesh* GetTerrainGIMesh() override;
    void GetLightmapScaleOffset(const Object& terrain, float scaleOffset[4]) const override;
    void GetDynamicLightmapScaleOffset(const Object& terrain, float scaleOffset[4]) const override;
    void GetChunkDynamicUVST(const Object& terrain, float scaleOffset[4]) const override;
    void OffsetLoadedTerrainLightmapIndices(InitializeAfterLoadQueue& queue, int32_t lightmapOffset,
                                            int32_t atlasOffset) override;
    void ApplyLightmapIndexShifts(uint64_t lightmapShift, uint64_t atlasShift) override;

private:
    dynamic_array<Terrain*> m_Terrains{kMemTerrain};
    // CullAllTerrains' work lists.
    dynamic_array<Terrain*> m_Visible{kMemTerrain};
    dynamic_array<Mirel::Material*> m_PassMaterials{kMemTerrain};
    dynamic_array<Light*> m_TreeLights{kMemTerrain};
};

// The process's manager, null outside the module's lifetime; the module sets it.
TerrainManager* GetTerrainManagerInstance();
void SetTerrainManagerInstance(TerrainManager* manager);
