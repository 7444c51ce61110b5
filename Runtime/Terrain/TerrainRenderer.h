#pragma once

// A terrain's heightmap drawn for one camera: the quad tree of patches, level selection from the
// camera distance and pixel error, restriction so neighbours differ by one level at most (across
// linked terrains too), edge masks, pooled patch vertex buffers, and the one-frame patch renderers.

#include "Runtime/Camera/Renderers/IntermediateRenderer.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/IntermediateUsers.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Terrain/Heightmap.h"

#include <cstdint>

class Camera;
class TerrainData;
class Transform;
class TerrainRenderer;
class VertexFormat;
namespace Mirel
{
class Material;
}

// One patch at one level. Owned by its renderer's node array.
struct TerrainPatchNode
{
    enum State
    {
        kHidden = 0,
        kSplit = 1,
        kDrawn = 2,
    };
    enum Flags : uint8_t
    {
        kNear = 1,
        kVerticesStale = 2,
        kIndicesStale = 4,
    };

    // The shared list of the node's edge mask, owned by the renderer's cache.
    GfxBuffer* indexBuffer = nullptr;
    // The node's own 289 vertices while it is drawn.
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexStride = 0;
    DrawBuffersRange drawRange;
    AABB localBounds;
    int32_t edgeMask = -1;
    float error = 1.0f;
    int32_t state = kHidden;
    int32_t previousState = kHidden;
    int32_t x = 0;
    int32_t z = 0;
    int32_t level = 0;
    AABB worldBounds;
    uint8_t flags = 0;
};

// The patch renderer of one terrain for one camera, owned by the terrain's per-camera record.
// Per frame, in this order over every visible terrain of the camera: UpdateLOD, SetNeighbors,
// EnforceNeighborLevels, Render. Node (x, z, l) of L levels sits at x + z * 2^(L-l) after the
// nodes of every finer level; the root is the last. Main thread.
class TerrainRenderer final : public HeightmapNeighbors
{
public:
    static constexpr int32_t kPatchVertexCount = 289;

    TerrainRenderer(int32_t terrainInstanceID, int32_t terrainDataInstanceID, const Vector3f& position);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    // Static index in the low 16 bits, realtime in the high.
    void SetLightmapIndices(uint32_t combined);
    void SetLightmapScaleOffset(int32_t slot, const Vector4f& scaleOffset);
    uint16_t GetLightmapIndex(int32_t slot) const { return m_LightmapIndices[slot & 1]; }
    const Vector4f& GetLightmapScaleOffset(int32_t slot) const { return m_LightmapScaleOffsets[slot & 1]; }

    // The camera's position, field of view, near plane and pixel height, then the selection.
    void UpdateLOD(const Camera& camera, int32_t maximumLOD, float pixelError, float splatDistance);
    void UpdateLOD(const Vector3f& cameraPosition, float fieldOfView, float nearPlane, float pixelHeight,
                   int32_t maximumLOD, float pixelError, float splatDistance);
    void EnforceNeighborLevels();
    // Queues one patch renderer per drawn node and material into the camera's intermediate
    // renderers (near nodes: each pass material; far: the base-map one), and returns the buffers
    // of nodes that stopped being drawn to the pool.
    void Render(Camera* camera, int32_t layer, bool castShadows, int32_t reflectionProbeUsage,
                const Transform* probeAnchor, const dynamic_array<Mirel::Material*>& passMaterials,
                const Mirel::Material* baseMapMaterial);

    void RefreshErrors();
    void RebuildNodes();
    void ResetNodes();
    void ReleaseGfxResources();

    // With edge crossing into the linked neighbours; owner gets the renderer holding it.
    TerrainPatchNode* FindNode(int32_t x, int32_t z, int32_t level, TerrainRenderer** owner = nullptr);
    const dynamic_array<TerrainPatchNode>& GetNodes() const { return m_Nodes; }
    int32_t GetLevels() const { return m_Levels; }
    size_t GetPooledVertexBufferCount() const { return m_VertexBufferPool.size(); }
    int32_t GetTerrainDataInstanceID() const { return m_TerrainData; }
    const Vector3f& GetPosition() const { return m_Position; }
    TerrainData* GetTerrainData() const;

    // The node's draw: fills its vertices and indices when stale, then one device draw.
    void DrawNode(TerrainPatchNode& node, uint32_t channelMask);
    // The patch renderers queued from this renderer; told when it goes, so none reads its nodes.
    IntermediateUserList& GetPatchRenderers() { return m_PatchRenderers; }

    const Heightmap* GetNeighbor(const Heightmap& of, Side side) const override;

private:
    static constexpr int32_t kDirections = 4;

    void BuildNodes();
    int32_t NodeIndex(int32_t x, int32_t z, int32_t level) const;
    TerrainPatchNode& Node(int32_t x, int32_t z, int32_t level) { return m_Nodes[size_t(NodeIndex(x, z, level))]; }
    void SelectNodes(TerrainPatchNode& node);
    void SetSubtreeState(TerrainPatchNode& node, int32_t state);
    void EnforceNeighborLevels(TerrainPatchNode& node);
    static void ForceSplit(TerrainRenderer& renderer, TerrainPatchNode& parent);
    TerrainPatchNode* FindNeighbor(const TerrainPatchNode& node, int32_t direction, TerrainRenderer** owner);
    int32_t ComputeEdgeMask(const TerrainPatchNode& node);
    void RenderNode(TerrainPatchNode& node, Camera* camera, int32_t layer, bool castShadows,
                    int32_t reflectionProbeUsage, int32_t anchorID, const dynamic_array<Mirel::Material*>& passMaterials,
                    const Mirel::Material* baseMapMaterial);
    void SubmitNode(TerrainPatchNode& node, Camera* camera, int32_t layer, bool castShadows,
                    int32_t reflectionProbeUsage, int32_t anchorID, const Mirel::Material* material);
    void ReleaseSubtree(TerrainPatchNode& node);
    void ReleaseNodeBuffers(TerrainPatchNode& node);
    GfxBuffer* AcquireVertexBuffer(int32_t x, int32_t z, int32_t level);
    GfxBuffer* GetIndexBuffer(int32_t mask, uint32_t& count);
    bool IsSplatNear(const TerrainPatchNode& node) const;

    TerrainRenderer* m_Neighbors[kDirections] = {};
    Vector3f m_Scale;
    dynamic_array<TerrainPatchNode> m_Nodes;
    int32_t m_Levels = 0;
    Vector3f m_Position;
    Vector3f m_CameraPosition;
    int32_t m_FloorLevel = 0;
    float m_DistanceScale = 0.0f;
    float m_SplatDistanceSquared = 0.0f;
    int32_t m_TerrainInstanceID;
    int32_t m_TerrainData;
    Vector4f m_LightmapScaleOffsets[2];
    uint16_t m_LightmapIndices[2] = {0xFFFF, 0xFFFF};
    dynamic_array<GfxBuffer*> m_VertexBufferPool;
    struct IndexBufferEntry
    {
        uint32_t count = 0;
        GfxBuffer* buffer = nullptr;
    };
    IndexBufferEntry m_IndexBuffers[16];
    VertexChannelsLayout m_Layout;
    VertexFormat* m_VertexFormat = nullptr;
    uint8_t m_Stride = 32;
    // Last, so it is destroyed first and the queued patches forget this renderer before its
    // nodes go.
    IntermediateUserList m_PatchRenderers;
};

// A drawn patch for one frame, queued into a camera's intermediate renderers; made from the
// "QuadTreeNodeRenderer" pool. Its draw goes through its terrain renderer, whose patch users it
// joins, so a terrain renderer dropped first leaves it drawing nothing. Main thread.
class QuadTreeNodeRenderer final : public IntermediateRenderer
{
public:
    QuadTreeNodeRenderer() = default;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    void Setup(TerrainRenderer* renderer, TerrainPatchNode* node, int32_t reflectionProbeUsage, int32_t anchorID);
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    // Its terrain renderer went before the camera drew it: it draws nothing.
    void OnResourceDestroyed() override
    {
        m_TerrainRenderer = nullptr;
        m_Node = nullptr;
    }

    TerrainPatchNode* GetNode() const { return m_Node; }
    TerrainRenderer* GetTerrainRenderer() const { return m_TerrainRenderer; }

    static IntermediateRendererPool& GetPool();
    static void RegisterPool(RuntimeCallbackRegistry& registry);

private:
    TerrainRenderer* m_TerrainRenderer = nullptr;
    TerrainPatchNode* m_Node = nullptr;
    int32_t m_ReflectionProbeUsage = 0;
    int32_t m_ProbeAnchorID = 0;
};
