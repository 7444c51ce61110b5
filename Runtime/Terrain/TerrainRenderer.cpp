/*
 * Draws one terrain for one camera as a quadtree of patches, all with the same number of vertices
 * but covering larger areas at higher levels. Each frame goes through selection by distance and
 * error, then levelling against neighbours, then submission of one or more patch renderers per
 * drawn node. Selection writes each node's state, and submission compares it with the previous
 * state to decide which buffers to refresh or return. Vertex and index buffers are filled only
 * when a patch renderer is drawn. Vertex buffers are recycled through a pool, while index buffers
 * are shared by all patches with the same edge mask.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Terrain/PatchIndexLists.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <new>

namespace
{
// Storage for the patch renderers, in blocks of exactly their size. Until it runs, SubmitNode
// submits nothing.
constinit IntermediateRendererPool s_Pool("QuadTreeNodeRenderer", uint32_t(sizeof(QuadTreeNodeRenderer)));

// The values are also bit positions in the edge mask: left 1, right 2, top 4, bottom 8. Changing
// the order would pick the wrong index list for an edge.
enum Direction
{
    kLeft = 0,
    kRight = 1,
    kTop = 2,
    kBottom = 3,
};

// Buffer usages of the device: patch vertices change as the camera moves, the index lists never.
constexpr int32_t kStaticUsage = 0;
constexpr int32_t kDynamicUsage = 1;
} // namespace

TerrainRenderer::TerrainRenderer(int32_t terrainInstanceID, int32_t terrainDataInstanceID, const Vector3f& position)
    : m_Position(position), m_TerrainInstanceID(terrainInstanceID), m_TerrainData(terrainDataInstanceID)
{
    m_Nodes.set_memory_label(kMemTerrain);
    m_VertexBufferPool.set_memory_label(kMemTerrain);
    for (Vector4f& scaleOffset : m_LightmapScaleOffsets)
        scaleOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_Layout = {};
    // One interleaved vertex is a position of 12 bytes, a normal of 12 and a texture coordinate of
    // 8, which adds up to the stride of 32. AcquireVertexBuffer writes by these same offsets.
    m_Layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    m_Layout.channels[kShaderChannelNormal] = {0, 12, kChannelFormatFloat, 3};
    m_Layout.channels[kShaderChannelTexCoord0] = {0, 24, kChannelFormatFloat, 2};
    // The second coordinate set reads the first one's bytes.
    m_Layout.channels[kShaderChannelTexCoord1] = {0, 24, kChannelFormatFloat, 2};
    m_Stride = 32;
    // The level count has to be set before BuildNodes, which sizes the node array by it. Without
    // terrain data the array stays empty and the renderer draws nothing.
    if (const TerrainData* data = GetTerrainData())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    BuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    ReleaseGfxResources();
}

// The asset is looked up by id on each call and not kept as a pointer, so after its destruction
// callers get null instead of a dangling address.
TerrainData* TerrainRenderer::GetTerrainData() const
{
    Object* object = DereferenceInstanceID(m_TerrainData);
    return object != nullptr && IsDerivedFrom(*object, TerrainData::kClassID) ? static_cast<TerrainData*>(object)
                                                                              : nullptr;
}

// The arguments come as left, top, right, bottom, while the array follows Direction, with right
// before top. The pointers are not owned; CullAllTerrains sets them again for each terrain whose
// ground it draws before the levels are enforced.
void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    m_Neighbors[kLeft] = left;
    m_Neighbors[kRight] = right;
    m_Neighbors[kTop] = top;
    m_Neighbors[kBottom] = bottom;
}

void TerrainRenderer::SetLightmapIndices(uint32_t combined)
{
    // For 0x0002FFFF slot 0 gets 0xFFFF, no static lightmap, and slot 1 gets dynamic index 2.
    m_LightmapIndices[0] = uint16_t(combined & 0xFFFFu);
    m_LightmapIndices[1] = uint16_t(combined >> 16);
}

void TerrainRenderer::SetLightmapScaleOffset(int32_t slot, const Vector4f& scaleOffset)
{
    m_LightmapScaleOffsets[slot & 1] = scaleOffset;
}

const Heightmap* TerrainRenderer::GetNeighbor(const Heightmap& /*of*/, Side side) const
{
    // Side lists bottom before top, unlike Direction, so it must be translated and not used as an
    // index directly. This lookup is how FillPatchVertices, which receives this renderer, can
    // reach adjacent heightmaps.
    static constexpr int32_t kBySide[4] = {kLeft, kRight, kBottom, kTop};
    const TerrainRenderer* neighbor = m_Neighbors[kBySide[side & 3]];
    const TerrainData* data = neighbor != nullptr ? neighbor->GetTerrainData() : nullptr;
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}

// --- Nodes ---

int32_t TerrainRenderer::NodeIndex(int32_t x, int32_t z, int32_t level) const
{
    // Levels are stored one after another from the finest, row by row. With m_Levels = 2 they hold
    // 16, 4 and 1 nodes, so node (1, 1) of level 1 is at 16 + 1 + 1 * 2 = 19. The root, at 20, is
    // the last element, which is why m_Nodes.back() starts each traversal.
    int32_t first = 0;
    for (int32_t k = 0; k < level; ++k)
        first += 1 << (2 * (m_Levels - k));
    return first + x + z * (1 << (m_Levels - level));
}

void TerrainRenderer::BuildNodes()
{
    m_Nodes.clear();
    const TerrainData* data = GetTerrainData();
    if (data == nullptr || data->GetHeightmap().GetWidth() == 0)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    size_t count = 0;
    // Sums the nodes of all levels, for example 16 + 4 + 1 = 21 for m_Levels = 2.
    for (int32_t k = 0; k <= m_Levels; ++k)
        count += size_t(1) << (2 * (m_Levels - k));
    m_Nodes.resize(count, TerrainPatchNode());
    for (int32_t level = 0; level <= m_Levels; ++level)
    {
        const int32_t side = 1 << (m_Levels - level);
        for (int32_t z = 0; z < side; ++z)
        {
            for (int32_t x = 0; x < side; ++x)
            {
                TerrainPatchNode& node = Node(x, z, level);
                node.x = x;
                node.z = z;
                node.level = level;
                node.error = heightmap.GetPrecomputedError(x, z, level);
                node.worldBounds = heightmap.GetPatchBounds(x, z, level);
                // The heightmap gives bounds relative to the terrain; distances to the camera need
                // them in world space. The position is baked in here, so a moved terrain needs a
                // new renderer.
                node.worldBounds.m_Center += m_Position;
            }
        }
    }
}

TerrainPatchNode* TerrainRenderer::FindNode(int32_t x, int32_t z, int32_t level, TerrainRenderer** owner)
{
    TerrainRenderer* renderer = this;
    // Each crossing moves one terrain over; a ring of linked terrains must not loop for ever.
    for (int32_t crossings = 0; crossings < 8; ++crossings)
    {
        // Checked again after each crossing, because a neighbouring terrain can have fewer levels
        // or no nodes.
        if (level < 0 || level > renderer->m_Levels || renderer->m_Nodes.empty())
            return nullptr;
        // The number of patches along one side at this level. With n = 4, x = -1 goes on as x = 3
        // in the left neighbour, and x = 4 as x = 0 in the right one.
        const int32_t n = 1 << (renderer->m_Levels - level);
        if (x == -1 && renderer->m_Neighbors[kLeft] != nullptr)
        {
            renderer = renderer->m_Neighbors[kLeft];
            x = n - 1;
        }
        else if (x >= 0 && x < n && z >= 0 && z < n)
        {
            // The owner is written only when a node is found. It may be another terrain's
            // renderer, and the node's parent must then be looked up there.
            if (owner != nullptr)
                *owner = renderer;
            return &renderer->Node(x, z, level);
        }
        else if (x == n && renderer->m_Neighbors[kRight] != nullptr)
        {
            renderer = renderer->m_Neighbors[kRight];
            x = 0;
        }
        else if (z == n && renderer->m_Neighbors[kTop] != nullptr)
        {
            renderer = renderer->m_Neighbors[kTop];
            z = 0;
        }
        else if (z == -1 && renderer->m_Neighbors[kBottom] != nullptr)
        {
            renderer = renderer->m_Neighbors[kBottom];
            z = n - 1;
        }
        else
            return nullptr;
    }
    return nullptr;
}

TerrainPatchNode* TerrainRenderer::FindNeighbor(const TerrainPatchNode& node, int32_t direction,
                                                TerrainRenderer** owner)
{
    // Offsets in Direction order: top is towards larger z, bottom towards smaller z.
    static constexpr int32_t kDx[4] = {-1, 1, 0, 0};
    static constexpr int32_t kDz[4] = {0, 0, 1, -1};
    return FindNode(node.x + kDx[direction], node.z + kDz[direction], node.level, owner);
}

// --- Selection ---

void TerrainRenderer::UpdateLOD(const Camera& camera, int32_t maximumLOD, float pixelError, float splatDistance)
{
    UpdateLOD(camera.GetPosition(), camera.GetFieldOfView(), camera.GetNearClipPlane(),
              float(camera.GetPixelRect().height), maximumLOD, pixelError, splatDistance);
}

void TerrainRenderer::UpdateLOD(const Vector3f& cameraPosition, float fieldOfView, float nearPlane, float pixelHeight,
                                int32_t maximumLOD, float pixelError, float splatDistance)
{
    // The floor is the finest level selection may reach, 0 being full detail. A negative maximum
    // becomes 0, and one beyond the root level becomes the root level.
    m_FloorLevel = maximumLOD < 0 ? 0 : std::min(m_Levels, maximumLOD);
    // Tangent of half the field of view, with degrees turned into radians; 90 degrees gives 1.
    const float t = std::tan(fieldOfView * 0.5f / 360.0f * 2.0f * 3.1415927f);
    // The distance per unit of height error at which that error covers the allowed pixels. With a
    // tangent of 1, a height of 1000 pixels and a pixel error of 5 it is 1 / (10 / 1000) = 100. A
    // pixel error of 0 makes it infinite, and selection then goes down to the floor level
    // everywhere.
    m_DistanceScale = (nearPlane / std::fabs(nearPlane * t)) / ((2.0f * pixelError) / pixelHeight);
    m_SplatDistanceSquared = splatDistance * splatDistance;
    m_CameraPosition = cameraPosition;
    if (!m_Nodes.empty())
        SelectNodes(m_Nodes.back());
}

bool TerrainRenderer::IsSplatNear(const TerrainPatchNode& node) const
{
    // Strict, like the test in SelectNodes, so that nodes drawn through a forced split are classed
    // the same way.
    return node.worldBounds.SquaredDistanceTo(m_CameraPosition) < m_SplatDistanceSquared;
}

void TerrainRenderer::SelectNodes(TerrainPatchNode& node)
{
    const float distanceSquared = node.worldBounds.SquaredDistanceTo(m_CameraPosition);
    // With a scale of 100 and an error of 0.5 the limit is 50: a patch 60 away is drawn as it is,
    // one 40 away splits. Squares are compared to spare a root.
    const float limit = m_DistanceScale * node.error;
    // Strict: at equality, and for an error not yet recomputed (+infinity), the node splits.
    if (distanceSquared > limit * limit || node.level == m_FloorLevel)
    {
        node.state = TerrainPatchNode::kDrawn;
        // Only the near bit is replaced; the stale bits must survive, since DrawNode still has to
        // act on them.
        node.flags = uint8_t((node.flags & ~TerrainPatchNode::kNear) |
                             (distanceSquared < m_SplatDistanceSquared ? TerrainPatchNode::kNear : 0));
        // Hides whatever a finer selection of an earlier frame left below this node. Levelling and
        // the edge masks rely on everything under a drawn node being hidden.
        SetSubtreeState(node, TerrainPatchNode::kHidden);
        return;
    }
    node.state = TerrainPatchNode::kSplit;
    // The children lie one level down at doubled coordinates: node (1, 0) covers (2, 0), (3, 0),
    // (2, 1) and (3, 1).
    const int32_t level = node.level - 1;
    const int32_t x = node.x * 2;
    const int32_t z = node.z * 2;
    SelectNodes(Node(x, z, level));
    SelectNodes(Node(x + 1, z, level));
    SelectNodes(Node(x, z + 1, level));
    SelectNodes(Node(x + 1, z + 1, level));
}

// Changes the descendants, not the node itself.
void TerrainRenderer::SetSubtreeState(TerrainPatchNode& node, int32_t state)
{
    if (node.level == 0)
        return;
    const int32_t level = node.level - 1;
    const int32_t children[4][2] = {{2 * node.x, 2 * node.z},
                                    {2 * node.x + 1, 2 * node.z},
                                    {2 * node.x, 2 * node.z + 1},
                                    {2 * node.x + 1, 2 * node.z + 1}};
    for (const auto& c : children)
    {
        TerrainPatchNode& child = Node(c[0], c[1], level);
        // A child already in the state ends the descent, so its own subtree is taken to match.
        // That saves walking the whole tree each frame, and holds for hidden nodes because
        // whatever hides a node hides everything below it too.
        if (child.state != state)
        {
            child.state = state;
            SetSubtreeState(child, state);
        }
    }
}

// Expects that the neighbours have been linked and that their renderers have already selected
// nodes.
void TerrainRenderer::EnforceNeighborLevels()
{
    if (!m_Nodes.empty())
        EnforceNeighborLevels(m_Nodes.back());
}

void TerrainRenderer::EnforceNeighborLevels(TerrainPatchNode& node)
{
    if (node.state == TerrainPatchNode::kSplit)
    {
        const int32_t level = node.level - 1;
        EnforceNeighborLevels(Node(2 * node.x, 2 * node.z, level));
        EnforceNeighborLevels(Node(2 * node.x + 1, 2 * node.z, level));
        EnforceNeighborLevels(Node(2 * node.x, 2 * node.z + 1, level));
        EnforceNeighborLevels(Node(2 * node.x + 1, 2 * node.z + 1, level));
        return;
    }
    if (node.state != TerrainPatchNode::kDrawn)
        return;
    for (int32_t direction = 0; direction < kDirections; ++direction)
    {
        TerrainRenderer* owner = nullptr;
        TerrainPatchNode* neighbor = FindNeighbor(node, direction, &owner);
        // A neighbour that is drawn or split is at least as fine as this node and needs nothing. A
        // hidden one is covered by something coarser, unless it is a root, which has no parent to
        // look at.
        if (neighbor == nullptr || neighbor->state != TerrainPatchNode::kHidden || neighbor->level == owner->m_Levels)
            continue;
        TerrainPatchNode& parent = owner->Node(neighbor->x / 2, neighbor->z / 2, neighbor->level + 1);
        // If the parent is drawn, the difference is one level and stitching handles it. If it is
        // hidden too, the gap is two levels or more: a level 0 patch beside a level 2 patch makes
        // the latter split into four level 1 patches.
        if (parent.state == TerrainPatchNode::kHidden)
            ForceSplit(*owner, parent);
    }
}

// Makes the hidden parent drawable by splitting the node above it. If that one is hidden as well,
// the call first recurses upwards, so splits happen from coarse to fine. The new patches are
// checked against their own neighbours in turn, so one split can spread, also into other terrains.
void TerrainRenderer::ForceSplit(TerrainRenderer& renderer, TerrainPatchNode& parent)
{
    if (parent.level >= renderer.m_Levels)
        return;
    TerrainPatchNode& grand = renderer.Node(parent.x / 2, parent.z / 2, parent.level + 1);
    if (grand.state == TerrainPatchNode::kHidden)
        ForceSplit(renderer, grand);
    // Only a drawn node can be split here; after the recursion above, a node in another state is
    // left as it is.
    if (grand.state != TerrainPatchNode::kDrawn)
        return;
    const int32_t level = grand.level - 1;
    TerrainPatchNode* children[4] = {&renderer.Node(2 * grand.x, 2 * grand.z, level),
                                     &renderer.Node(2 * grand.x + 1, 2 * grand.z, level),
                                     &renderer.Node(2 * grand.x, 2 * grand.z + 1, level),
                                     &renderer.Node(2 * grand.x + 1, 2 * grand.z + 1, level)};
    for (TerrainPatchNode* child : children)
    {
        child->state = TerrainPatchNode::kDrawn;
        // Selection stopped above these children, so their near bit may date from an earlier frame
        // and is worked out again.
        child->flags = uint8_t((child->flags & ~TerrainPatchNode::kNear) |
                               (renderer.IsSplatNear(*child) ? TerrainPatchNode::kNear : 0));
        renderer.SetSubtreeState(*child, TerrainPatchNode::kHidden);
    }
    // Drawn for now, so the children's own checks see the area they stand in as covered.
    for (TerrainPatchNode* child : children)
        renderer.EnforceNeighborLevels(*child);
    grand.state = TerrainPatchNode::kSplit;
}

int32_t TerrainRenderer::ComputeEdgeMask(const TerrainPatchNode& node)
{
    // A set bit means that the edge keeps its full resolution, and 15 means all four do. If only
    // the right neighbour is hidden, the result is 1 + 4 + 8 = 13. An edge with no neighbour stays
    // full, as there is nothing to stitch to.
    int32_t mask = 0;
    for (int32_t direction = 0; direction < kDirections; ++direction)
    {
        const TerrainPatchNode* neighbor = FindNeighbor(node, direction, nullptr);
        // A hidden neighbour is covered by a coarser patch: that edge is stitched.
        if (neighbor == nullptr || neighbor->state != TerrainPatchNode::kHidden)
            mask |= 1 << direction;
    }
    return mask;
}

// --- Submission ---

void TerrainRenderer::Render(Camera* camera, int32_t layer, bool castShadows, int32_t reflectionProbeUsage,
                             const Transform* probeAnchor, const dynamic_array<Mirel::Material*>& passMaterials,
                             const Mirel::Material* baseMapMaterial)
{
    if (m_Nodes.empty())
        return;
    // The anchor is passed on as an instance id, with 0 for none, so patch renderers hold no
    // pointer to the transform.
    const int32_t anchorID = probeAnchor != nullptr ? probeAnchor->GetInstanceID() : 0;
    RenderNode(m_Nodes.back(), camera, layer, castShadows, reflectionProbeUsage, anchorID, passMaterials,
               baseMapMaterial);
}

void TerrainRenderer::RenderNode(TerrainPatchNode& node, Camera* camera, int32_t layer, bool castShadows,
                                 int32_t reflectionProbeUsage, int32_t anchorID,
                                 const dynamic_array<Mirel::Material*>& passMaterials,
                                 const Mirel::Material* baseMapMaterial)
{
    // The state is this frame's decision; the previous state is what the node was at the last
    // submission and tells which buffers it may hold.
    const int32_t state = node.state;
    const int32_t previous = node.previousState;
    auto eachChild = [&](auto&& visit) {
        if (node.level == 0)
            return;
        const int32_t level = node.level - 1;
        visit(Node(2 * node.x, 2 * node.z, level));
        visit(Node(2 * node.x + 1, 2 * node.z, level));
        visit(Node(2 * node.x, 2 * node.z + 1, level));
        visit(Node(2 * node.x + 1, 2 * node.z + 1, level));
    };
    if (state == TerrainPatchNode::kDrawn)
    {
        // A patch that was not drawn last time needs new bounds and vertices. One with an infinite
        // error has not had its error recomputed, so it is refreshed in every frame until that
        // happens.
        if (previous != TerrainPatchNode::kDrawn || std::isinf(node.error))
        {
            if (const TerrainData* data = GetTerrainData())
                node.localBounds = data->GetHeightmap().GetPatchBounds(node.x, node.z, node.level);
            node.flags |= TerrainPatchNode::kVerticesStale;
        }
        const int32_t mask = ComputeEdgeMask(node);
        // The edges change only which vertices are joined, so a new mask makes just the indices
        // stale and the vertex buffer is kept.
        if (mask != node.edgeMask)
        {
            node.edgeMask = mask;
            node.flags |= TerrainPatchNode::kIndicesStale;
        }
        // A near patch is submitted once per pass material, a far one once with the base map. All
        // these submissions share the node's buffers.
        if ((node.flags & TerrainPatchNode::kNear) != 0)
        {
            for (const Mirel::Material* material : passMaterials)
                SubmitNode(node, camera, layer, castShadows, reflectionProbeUsage, anchorID, material);
        }
        else
            SubmitNode(node, camera, layer, castShadows, reflectionProbeUsage, anchorID, baseMapMaterial);
        // The area was drawn by finer patches before; their vertex buffers go back to the pool.
        if (previous == TerrainPatchNode::kSplit)
            eachChild([&](TerrainPatchNode& child) { ReleaseSubtree(child); });
    }
    else if (state == TerrainPatchNode::kSplit)
    {
        // The node's own buffer returns to the pool, where patches drawn later can take it.
        if (previous == TerrainPatchNode::kDrawn)
            ReleaseNodeBuffers(node);
        eachChild([&](TerrainPatchNode& child) {
            RenderNode(child, camera, layer, castShadows, reflectionProbeUsage, anchorID, passMaterials,
                       baseMapMaterial);
        });
    }
    else
    {
        if (previous == TerrainPatchNode::kDrawn)
            ReleaseNodeBuffers(node);
        else if (previous == TerrainPatchNode::kSplit)
            eachChild([&](TerrainPatchNode& child) { ReleaseSubtree(child); });
    }
    // Stored last, because the branches above and ReleaseSubtree depend on the old value.
    node.previousState = state;
}

void TerrainRenderer::ReleaseNodeBuffers(TerrainPatchNode& node)
{
    // The vertex buffer belongs to this node and goes to the pool. The index buffer is shared
    // through m_IndexBuffers, so only the pointer is dropped.
    if (node.vertexBuffer != nullptr)
        m_VertexBufferPool.push_back(node.vertexBuffer);
    node.vertexBuffer = nullptr;
    node.indexBuffer = nullptr;
    node.vertexStride = 0;
    // The stale bits can go because DrawNode also rebuilds whenever a buffer pointer is null.
    node.flags &= uint8_t(~(TerrainPatchNode::kVerticesStale | TerrainPatchNode::kIndicesStale));
}

// Follows the previous states, since selection has already overwritten the current ones with
// hidden. The previous state is what still shows where buffers were handed out.
void TerrainRenderer::ReleaseSubtree(TerrainPatchNode& node)
{
    if (node.previousState == TerrainPatchNode::kHidden)
        return;
    if (node.previousState == TerrainPatchNode::kSplit && node.level > 0)
    {
        const int32_t level = node.level - 1;
        ReleaseSubtree(Node(2 * node.x, 2 * node.z, level));
        ReleaseSubtree(Node(2 * node.x + 1, 2 * node.z, level));
        ReleaseSubtree(Node(2 * node.x, 2 * node.z + 1, level));
        ReleaseSubtree(Node(2 * node.x + 1, 2 * node.z + 1, level));
    }
    else if (node.previousState == TerrainPatchNode::kDrawn)
        ReleaseNodeBuffers(node);
    // Marks the node as holding nothing, so that it counts as newly drawn when it next appears.
    node.previousState = TerrainPatchNode::kHidden;
}

void TerrainRenderer::SubmitNode(TerrainPatchNode& node, Camera* camera, int32_t layer, bool castShadows,
                                 int32_t reflectionProbeUsage, int32_t anchorID, const Mirel::Material* material)
{
    // Checked before the allocation below, which takes its memory from this pool.
    if (!s_Pool.IsRunning())
        return;
    auto* renderer = new QuadTreeNodeRenderer();
    Matrix4x4f matrix;
    // Patch vertices and local bounds are relative to the terrain, so a translation is the whole
    // world transform.
    matrix.SetTranslate(m_Position);
    renderer->Initialize(matrix, node.localBounds, PPtr<Mirel::Material>(material != nullptr ? material->GetInstanceID() : 0),
                         layer, castShadows ? 2 : 0, true);
    // The patch renderer keeps the node's address and reads the node when it is drawn, so the node
    // array must stay in place until then.
    renderer->Setup(this, &node, reflectionProbeUsage, anchorID);
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        const uint16_t index = m_LightmapIndices[slot];
        // The 16-bit value 0xFFFF is turned back into -1; without this it would be taken for
        // lightmap 65535.
        renderer->SetLightmapIndexChecked(index == 0xFFFF ? -1 : int32_t(index), slot);
        const Vector4f& st = m_LightmapScaleOffsets[slot];
        const float scaleOffset[4] = {st.x, st.y, st.z, st.w};
        renderer->SetLightmapScaleOffset(slot, scaleOffset);
    }
    GetIntermediateRendererListFor(camera).Add(renderer);
}

// --- Buffers ---

GfxBuffer* TerrainRenderer::AcquireVertexBuffer(int32_t x, int32_t z, int32_t level)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return nullptr;
    GfxBuffer* buffer = nullptr;
    if (!m_VertexBufferPool.empty())
    {
        // First in, first out.
        buffer = m_VertexBufferPool.front();
        m_VertexBufferPool.erase(m_VertexBufferPool.begin());
    }
    else
        buffer = device->CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    const TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return buffer;
    // At a stride of 32 bytes each vertex takes 8 floats of scratch memory.
    const size_t bytes = size_t(m_Stride) * kPatchVertexCount;
    dynamic_array<float> scratch(kMemTempAlloc);
    scratch.resize(bytes / sizeof(float), 0.0f);
    float* base = scratch.data();
    // Layout offsets are in bytes and are divided by 4 for the float pointer, so normals start at
    // float 3 and texture coordinates at float 6. The renderer passes itself for access to the
    // neighbouring heightmaps.
    data->GetHeightmap().FillPatchVertices(x, z, level, base, m_Stride,
                                           base + m_Layout.channels[kShaderChannelNormal].offset / sizeof(float),
                                           m_Stride,
                                           base + m_Layout.channels[kShaderChannelTexCoord0].offset / sizeof(float),
                                           m_Stride, this);
    device->UpdateBuffer(buffer, kDynamicUsage, 0, bytes, scratch.data(), 0);
    return buffer;
}

GfxBuffer* TerrainRenderer::GetIndexBuffer(int32_t mask, uint32_t& count)
{
    // One buffer per edge mask, 16 in all, is built on first use and shared by every patch of this
    // renderer with that mask. A failed creation leaves the pointer null, so the next call tries
    // again.
    IndexBufferEntry& entry = m_IndexBuffers[mask & 15];
    if (entry.buffer == nullptr)
    {
        uint32_t stripCount = 0;
        const uint16_t* strip = GetPatchIndices(uint32_t(mask), stripCount);
        dynamic_array<uint16_t> list(kMemTempAlloc);
        // The stored strip is expanded into separate triangles, matching the triangle topology
        // that DrawNode sets.
        AppendStripAsTriangles16(strip, stripCount, list);
        GfxDevice* device = GetGfxDevicePtr();
        entry.buffer = device != nullptr ? device->CreateIndexBuffer() : nullptr;
        if (entry.buffer != nullptr)
            device->UpdateBuffer(entry.buffer, kStaticUsage, 0, list.size() * sizeof(uint16_t), list.data(), 0);
        entry.count = uint32_t(list.size());
    }
    count = entry.count;
    return entry.buffer;
}

void TerrainRenderer::DrawNode(TerrainPatchNode& node, uint32_t channelMask)
{
    // Buffers are filled here and not at submission. The first pass clears the stale bit, so
    // further passes of the same patch reuse the result.
    if ((node.flags & TerrainPatchNode::kVerticesStale) != 0 || node.vertexBuffer == nullptr)
    {
        // The old buffer goes to the back of the pool and the new one comes from the front, so
        // while others are waiting the buffer just given up is not the next to be overwritten.
        if (node.vertexBuffer != nullptr)
            m_VertexBufferPool.push_back(node.vertexBuffer);
        node.vertexBuffer = AcquireVertexBuffer(node.x, node.z, node.level);
        node.vertexStride = m_Stride;
        node.drawRange.firstVertex = 0;
        node.drawRange.vertexCount = kPatchVertexCount;
        node.flags &= uint8_t(~TerrainPatchNode::kVerticesStale);
    }
    if ((node.flags & TerrainPatchNode::kIndicesStale) != 0 || node.indexBuffer == nullptr)
    {
        uint32_t count = 0;
        // A negative mask means that no edges have been computed for this node yet; full edges are
        // used then.
        node.indexBuffer = GetIndexBuffer(node.edgeMask < 0 ? PatchIndexLists::kFullEdges : node.edgeMask, count);
        node.drawRange.topology = kPrimitiveTriangles;
        node.drawRange.firstIndexByte = 0;
        node.drawRange.indexCount = count;
        node.drawRange.baseVertex = 0;
        node.flags &= uint8_t(~TerrainPatchNode::kIndicesStale);
    }
    // Without a device or after a failed creation the patch is left out of this draw. The null
    // pointer makes the next draw try again.
    if (node.vertexBuffer == nullptr || node.indexBuffer == nullptr)
        return;
    // The format depends only on the layout fixed in the constructor, so it is fetched once and
    // kept until the graphics resources are released.
    if (m_VertexFormat == nullptr)
    {
        VertexFormatCache* formats = GetVertexFormatCache();
        ChannelInfoArray layout = {};
        for (int32_t c = 0; c < kShaderChannelCount; ++c)
            layout[c] = {m_Layout.channels[c].stream, m_Layout.channels[c].offset, m_Layout.channels[c].format,
                         m_Layout.channels[c].dimension};
        m_VertexFormat = formats != nullptr ? formats->GetVertexFormat(layout) : nullptr;
    }
    // Chosen per draw, since shaders may read different channels of the same vertex.
    VertexDeclaration* declaration =
        m_VertexFormat != nullptr ? m_VertexFormat->GetVertexDeclaration(channelMask, nullptr) : nullptr;
    const VertexStreamSource stream = {node.vertexBuffer, int32_t(node.vertexStride)};
    GetGfxDevice().DrawBuffers(node.indexBuffer, &stream, 1, &node.drawRange, 1, declaration, channelMask);
}

// --- Refreshes ---

void TerrainRenderer::RefreshErrors()
{
    const TerrainData* data = GetTerrainData();
    // Applies to hidden nodes as well, because the next selection may draw any of them. If the
    // terrain data is gone, the old errors stay.
    for (TerrainPatchNode& node : m_Nodes)
    {
        if (data != nullptr)
            node.error = data->GetHeightmap().GetPrecomputedError(node.x, node.z, node.level);
        node.flags |= TerrainPatchNode::kVerticesStale;
    }
}

// Forgets the last selection while keeping the nodes: with both states hidden, every patch drawn
// next counts as new and gets fresh bounds and vertices.
void TerrainRenderer::ResetNodes()
{
    for (TerrainPatchNode& node : m_Nodes)
    {
        if (node.state == TerrainPatchNode::kDrawn)
            ReleaseNodeBuffers(node);
        node.state = TerrainPatchNode::kHidden;
        node.previousState = TerrainPatchNode::kHidden;
    }
}

// Needed when the heightmap's resolution changes. Buffers return to the pool before BuildNodes
// clears the array, and the level count is read again before it sizes the new one.
void TerrainRenderer::RebuildNodes()
{
    ResetNodes();
    // A node that had been drawn before a reset (a previous state of 2 from an earlier frame) may
    // still hold a buffer: the rebuilt array must not lose it.
    for (TerrainPatchNode& node : m_Nodes)
        ReleaseNodeBuffers(node);
    if (const TerrainData* data = GetTerrainData())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    BuildNodes();
}

// The renderer stays usable afterwards: the nodes keep their states, and stale bits and null
// pointers make DrawNode create everything again.
void TerrainRenderer::ReleaseGfxResources()
{
    GfxDevice* device = GetGfxDevicePtr();
    for (TerrainPatchNode& node : m_Nodes)
    {
        // Buffers held by nodes are moved into the pool first, so the loop over the pool deletes
        // each vertex buffer, used or waiting.
        if (node.vertexBuffer != nullptr)
            m_VertexBufferPool.push_back(node.vertexBuffer);
        node.vertexBuffer = nullptr;
        // Many nodes can point to the same index buffer; all let go of it before it is deleted
        // once through its table entry.
        node.indexBuffer = nullptr;
        node.flags |= TerrainPatchNode::kVerticesStale | TerrainPatchNode::kIndicesStale;
    }
    if (device != nullptr)
    {
        for (GfxBuffer* buffer : m_VertexBufferPool)
            device->DeleteBuffer(buffer);
        for (IndexBufferEntry& entry : m_IndexBuffers)
        {
            if (entry.buffer != nullptr)
                device->DeleteBuffer(entry.buffer);
            entry.buffer = nullptr;
        }
    }
    m_VertexBufferPool = dynamic_array<GfxBuffer*>(kMemTerrain);
    m_VertexFormat = nullptr;
}

// --- Patch renderer ---

void* QuadTreeNodeRenderer::operator new(size_t size)
{
    void* block = s_Pool.Allocate(size);
    // A throwing operator new may not return null, since the constructor would then run on a null
    // address.
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void QuadTreeNodeRenderer::operator delete(void* block)
{
    s_Pool.Deallocate(block);
}

IntermediateRendererPool& QuadTreeNodeRenderer::GetPool()
{
    return s_Pool;
}

void QuadTreeNodeRenderer::RegisterPool(RuntimeCallbackRegistry& registry)
{
    s_Pool.Register(registry);
}

void QuadTreeNodeRenderer::Setup(TerrainRenderer* renderer, TerrainPatchNode* node, int32_t reflectionProbeUsage,
                                 int32_t anchorID)
{
    m_TerrainRenderer = renderer;
    m_Node = node;
    // Links this patch renderer into the terrain renderer's list of those that use it. With no
    // renderer it is taken out of whatever list it was in.
    if (renderer != nullptr)
        renderer->GetPatchRenderers().Add(m_UserNode);
    else
        m_UserNode.Unlink();
    m_ReflectionProbeUsage = reflectionProbeUsage;
    m_ProbeAnchorID = anchorID;
}

void QuadTreeNodeRenderer::Render(int32_t /*subsetIndex*/, const ShaderChannelBindings& bindings)
{
    // Either pointer may be null after Setup, and there is then nothing to draw.
    if (m_TerrainRenderer == nullptr || m_Node == nullptr)
        return;
    // Set before the draw call, so that they are in effect for this patch.
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderProperties(*m_CustomProperties);
    m_TerrainRenderer->DrawNode(*m_Node, bindings.channelMask);
}
