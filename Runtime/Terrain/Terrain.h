#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The terrain component: a game object's terrain, its drawing settings, its per-camera renderers
// and the changes its height-field asset sends it.

class Camera;
class Mesh;
class SplatMaterials;
class TerrainData;
class TerrainRenderer;
class TreeRenderer;
class DetailRenderer;
namespace Mirel
{
class Material;
}

// The shader names a material kind hands the splat materials: first pass, add pass, base map.
struct TerrainShaderNames
{
    const char* firstPass;
    const char* addPass;
    const char* baseMap;
};

// The terrain component (class id 218): draws its terrain data through the terrain manager while
// enabled and active, with one set of renderers per camera that looks at it, dropped after 100
// frames unused. Changes of the data wait for the next frame's ApplyPendingChanges, except a
// renderer reset. Main thread (the transfers run on the loading thread).
class Terrain : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(Terrain, Behaviour, 218)

public:
    enum MaterialType
    {
        kBuiltInStandard = 0,
        kBuiltInLegacyDiffuse = 1,
        kBuiltInLegacySpecular = 2,
        kCustom = 3,
    };
    enum RenderFlags
    {
        kRenderHeightmap = 1,
        kRenderTrees = 2,
        kRenderDetails = 4,
    };
    static constexpr uint16_t kNoLightmap = 0xFFFF;
    // A record unused for more frames than this is dropped.
    static constexpr int32_t kRendererUnusedFrames = 100;

    // One camera's renderers; a camera that no longer resolves drops its record.
    struct CameraRenderers
    {
        int32_t cameraInstanceID = 0;
        TerrainRenderer* terrainRenderer = nullptr;
        // Made on first use by the culling that draws trees.
        TreeRenderer* treeRenderer = nullptr;
        DetailRenderer* detailRenderer = nullptr;
        int32_t lastFrame = 0;
    };

    explicit Terrain(MemoryLabel label);
    ~Terrain() override;

    void ResetToDefaults() override { Reset(); }
    void Reset() override;
    void CleanupBeforeDestroy() override;
    void RegisterWithManager() override;
    void UnregisterFromManager() override;
    bool IsRegistered() const { return m_IsRegistered; }

    // The asset, or null when none is set or it no longer resolves to terrain data.
    TerrainData* GetTerrainData() const;
    // Moves the user registration over when registered, and drops every per-camera record.
    void SetTerrainData(int32_t instanceID);
    void SetTerrainData(TerrainData* data);
    int32_t GetMaterialTemplate() const { return m_MaterialTemplate.GetInstanceID(); }
    void SetMaterialTemplate(int32_t instanceID);

    Vector3f GetPosition() const;
    // The heightmap's bounds about the terrain's position; a zero box there without data.
    AABB GetWorldBounds() const;

    // Null when the camera does not draw the terrain's layer, or (create false, or no data) when
    // it has no record yet.
    CameraRenderers* GetRenderersForCamera(Camera& camera, bool create);
    // The record's tree renderer, made on first use; null without data.
    TreeRenderer* PrepareTreeRenderer(CameraRenderers& record);
    DetailRenderer* PrepareDetailRenderer(CameraRenderers& record);
    void GarbageCollectRenderers();
    void ApplyPendingChanges();
    // Its terrain data changed: the flags wait for the next frame (a renderer reset acts at once).
    void HandleDataChanged(uint32_t flags);
    uint32_t GetPendingChangeFlags() const { return m_PendingChangeFlags; }
    void RemoveAllRenderers();
    const dynamic_array<CameraRenderers>& GetCameraRenderers() const { return m_CameraRenderers; }

    // -1 for none; beyond 0..65535 logs and stores none. which: 0 static, 1 dynamic.
    void SetLightmapIndex(int32_t index, int32_t which);
    uint16_t GetLightmapIndex(int32_t which) const { return which == 0 ? m_LightmapIndex : m_LightmapIndexDynamic; }
    // Static index in the low 16 bits, dynamic in the high.
    void SetLightmapIndices(uint32_t combined);
    uint32_t GetLightmapIndices() const { return uint32_t(m_LightmapIndex) | (uint32_t(m_LightmapIndexDynamic) << 16); }
    void SetLightmapTilingOffset(const Vector4f& scaleOffset, int32_t which);
    // 1: the dynamic scale-offset through the extra dynamic UV scale-offset.
    Vector4f GetLightmapTilingOffset(int32_t which) const;
    const Vector4f& GetChunkDynamicUVST() const { return m_ChunkDynamicUVST; }

    Mirel::Material* GetBaseMapMaterial() const;
    SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials; }
    // The splat materials, made on first use while registered; null when not registered.
    SplatMaterials* PrepareSplatMaterials();
    // The unit quad the global illumination draws the terrain with, built on first use.
    Mesh* GetQuadMesh();

    static TerrainShaderNames GetShaderNames(int32_t materialType);
    int32_t GetMaterialType() const { return m_MaterialType; }
    void SetMaterialType(int32_t type) { m_MaterialType = type; }
    // The template for the custom kind, else none.
    int32_t GetEffectiveTemplate() const { return m_MaterialType == kCustom ? m_MaterialTemplate.GetInstanceID() : 0; }

    // Settings, as stored.
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int32_t m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    float m_DetailObjectDensity;
    float m_HeightmapPixelError;
    float m_SplatMapDistance;
    int32_t m_HeightmapMaximumLOD;
    bool m_CastShadows;
    bool m_DrawHeightmap;
    bool m_DrawTreesAndFoliage;
    int32_t m_ReflectionProbeUsage;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    bool m_BakeLightProbesForTrees;
    Vector4f m_DynamicUVST;

    // Not stored: the neighbours on the -X, +X, -Z and +Z sides (instance ids), the drawn parts and
    // the manager's last view of the position.
    int32_t m_LeftNeighbor = 0;
    int32_t m_RightNeighbor = 0;
    int32_t m_BottomNeighbor = 0;
    int32_t m_TopNeighbor = 0;
    int32_t m_RenderFlags = kRenderHeightmap | kRenderTrees | kRenderDetails;
    bool m_CollectDetailPatches = true;
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);

private:
    void DestroyRecord(CameraRenderers& record);
    void DestroyQuadMesh();

    PPtr<TerrainData> m_TerrainData;
    PPtr<Mirel::Material> m_MaterialTemplate;
    int32_t m_MaterialType;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    Vector4f m_ChunkDynamicUVST;
    bool m_IsRegistered = false;
    uint32_t m_PendingChangeFlags = 0;
    SplatMaterials* m_SplatMaterials = nullptr;
    dynamic_array<CameraRenderers> m_CameraRenderers;
    Mesh* m_QuadMesh = nullptr;
};
