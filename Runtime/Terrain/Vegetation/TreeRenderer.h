#pragma once

// The trees of one terrain for one camera: each frame every tree's horizontal distance decides
// whether it draws as its mesh (tinted, scaled, bent by the wind and squashed flat while it fades
// into its billboard), as a billboard from the imposter atlas, or not at all; and the directional
// lights of its layer become the tree lights.

#include "Runtime/Camera/Renderers/SceneNode.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Terrain/Vegetation/KeptObject.h"

#include <cstdint>
#include <vector>

class Camera;
class Light;
class LegacyTreeInstanceRenderer;
class Mesh;
class PoolAllocator;
class TreeImposterAtlas;
struct TreeBillboardNode;
namespace Mirel
{
class Material;
}

// The distances of a terrain's tree settings: billboards start at S, mesh trees fade out over C
// and end at M = S + C.
struct TreeDistances
{
    float billboardStart;
    float crossFade;
    float meshDistance;
};
TreeDistances ComputeTreeDistances(float treeDistance, float billboardDistance, float crossFadeLength);
// 1 at the billboard start or nearer, 0 at the mesh distance, smooth between.
float ComputeTreeFade(const TreeDistances& distances, float horizontalDistance);

// The per-tree shader values of a mesh tree.
struct MeshTreeValues
{
    Matrix4x4f bend;
    ColorRGBAf color;
    Vector4f scale;
    Vector4f squashPlane;
    float squashAmount;
    Vector4f wind;
};
MeshTreeValues ComputeMeshTreeValues(const TreeInstance& tree, const TreeDatabase::Prototype& record,
                                     const Vector3f& world, float fade, const Vector3f& cameraForward, float squash,
                                     const Vector4f& wind, float time);

// One per terrain and camera, owned by the terrain's per-camera record. A database without a
// usable prototype leaves the renderer empty for its life. Main thread.
class TreeRenderer
{
public:
    TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // Culls the trees for the camera and queues its mesh trees and billboards; lights are the
    // directional lights of the layer (the first four light the trees).
    void Render(Camera& camera, const dynamic_array<Light*>& lights, int32_t layer, float treeDistance,
                float billboardDistance, float crossFadeLength);
    // The instances changed: the billboard tree is rebuilt, and the next Render makes the mesh
    // trees' renderers anew.
    void ReloadTrees();
    // Appends the scene node and culling bounds of every mesh tree the last Render kept, in its
    // order, for the camera's culling.
    void CollectTreeRenderers(std::vector<SceneNode>& nodes, std::vector<AABB>& bounds) const;
    void SetLightProbeRange(int32_t base, int32_t count)
    {
        m_LightProbeBase = base;
        m_LightProbeCount = count;
    }

    bool IsEmpty() const { return m_Database == nullptr; }
    // The layer of the last Render, -1 before the first.
    int32_t GetLayer() const { return m_Layer; }
    // The prototype's record while the database holds it, else null.
    const TreeDatabase::Prototype* GetPrototypeRecord(int32_t prototype) const;
    const std::vector<int32_t>& GetVisibleMeshTrees() const { return m_VisibleMeshTrees; }
    const std::vector<TreeBillboardNode*>& GetVisibleBillboardNodes() const { return m_VisibleNodes; }
    const std::vector<int32_t>& GetIndividualBillboards() const { return m_Individual; }
    TreeImposterAtlas* GetImposters() const { return m_Imposters; }
    Mirel::Material* GetBillboardMaterial() const;
    const ShaderPropertySheet& GetBillboardProperties() const { return *m_BillboardProperties; }
    // The renderer of an instance's mesh tree, null when it has none.
    LegacyTreeInstanceRenderer* GetMeshTreeRenderer(int32_t instance) const;
    // The property sheet the mesh tree of an instance was last drawn with; null for none.
    const ShaderPropertySheet* GetMeshTreeProperties(int32_t instance) const;

private:
    void CreateInstanceRenderers();
    void CreateMeshTreeRenderer(int32_t instance, Mesh& mesh);
    void DestroyInstanceRenderers();
    // Resolves every usable prototype's mesh again; a changed one reaches its trees' renderers.
    void RefreshPrototypeMeshes();
    void ReleaseBillboardMeshes();
    void DrawBillboardMesh(Camera& camera, Mesh& mesh);
    void SetBillboardCameraProperties(Camera& camera, float value);

    TreeDatabase* m_Database = nullptr;
    KeptObject<Mirel::Material> m_BillboardMaterial;
    // Shared by every billboard of the renderer.
    ShaderPropertySheet* m_BillboardProperties = nullptr;
    Vector3f m_TerrainSize = Vector3f(0.0f, 0.0f, 0.0f);
    int32_t m_Layer = -1;
    Vector3f m_TerrainPosition;
    TreeBillboardNode* m_BillboardTree = nullptr;
    std::vector<KeptObject<Mesh>> m_InstanceBillboardMeshes;
    std::vector<int32_t> m_VisibleMeshTrees;
    std::vector<TreeBillboardNode*> m_VisibleNodes;
    std::vector<TreeBillboardNode*> m_PreviousNodes;
    std::vector<int32_t> m_Individual;
    // The trees the individual billboard meshes were last built from, in their order.
    std::vector<int32_t> m_BuiltIndividual;
    TreeImposterAtlas* m_Imposters = nullptr;
    int32_t m_ColorSpace = -1;
    int32_t m_LightProbeBase = 0;
    int32_t m_LightProbeCount = 0;
    // The mesh trees' renderers live here from one rebuild to the next.
    PoolAllocator* m_RendererPool = nullptr;
    bool m_Rebuild = false;
    // Per instance: its entry in the mesh-tree nodes, -1 for none.
    std::vector<int32_t> m_InstanceRenderer;
    std::vector<SceneNode> m_MeshTreeNodes;
    std::vector<AABB> m_MeshTreeBounds;
    // Per prototype: the mesh its trees draw, null when it is unusable or does not resolve.
    std::vector<Mesh*> m_PrototypeMeshes;
};
