/*
 * Draws the registered terrains for one camera at a time, and hands lighting code their bounds,
 * materials and lightmap placement. Culling is a chain of passes over one visible list: the first
 * brings the terrains the camera's mask lets through up to date and picks levels of detail, the
 * next two link neighbours and even out the levels between them, and the last submit ground,
 * details and trees. The level passes finish for every visible terrain before any ground is
 * submitted, because neighbours read and change each other's patches. Lightmap indices travel as
 * two 16-bit halves, static low and dynamic high.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Vegetation/DetailRenderer.h"
#include "Runtime/Terrain/Vegetation/TreeRenderer.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

namespace
{
// A plain pointer that owns nothing here: the terrain module creates the manager, stores it and
// deletes it.
TerrainManager* s_Instance = nullptr;

// The largest finite float. UpdateLOD squares it, which overflows to infinity, so every patch at a
// finite distance counts as near and gets the splat passes.
constexpr float kHeightmapOnlySplatDistance = 3.4028235e38f;

// The class check is what makes the static_cast valid; an object of another class gives null,
// which callers turn into a neutral answer.
const Terrain* AsTerrain(const Object& object)
{
    return IsDerivedFrom(object, Terrain::kClassID) ? static_cast<const Terrain*>(&object) : nullptr;
}

// Ids may name an object that is gone or of another class, and both cases give null.
Terrain* ResolveTerrain(int32_t instanceID)
{
    Object* object = DereferenceInstanceID(instanceID);
    return object != nullptr && IsDerivedFrom(*object, Terrain::kClassID) ? static_cast<Terrain*>(object) : nullptr;
}

// The render flag and the terrain's own switch must both be on.
bool DrawsHeightmap(const Terrain& terrain)
{
    return (terrain.m_RenderFlags & Terrain::kRenderHeightmap) != 0 && terrain.m_DrawHeightmap;
}

// A detail distance of 0.001 or less turns details off altogether, so no detail renderer is
// prepared for them.
bool DrawsDetails(const Terrain& terrain)
{
    return (terrain.m_RenderFlags & Terrain::kRenderDetails) != 0 && terrain.m_DrawTreesAndFoliage &&
           terrain.m_DetailObjectDistance > 0.001f;
}

bool DrawsTrees(const Terrain& terrain)
{
    return (terrain.m_RenderFlags & Terrain::kRenderTrees) != 0 && terrain.m_DrawTreesAndFoliage &&
           terrain.m_TreeDistance > 0.001f;
}

// Masking with 31 keeps the shift inside the 32-bit word. Layer 8 gives 0x100, and a terrain
// without a game object counts as layer 0, bit 1.
uint32_t LayerBit(const Terrain& terrain)
{
    const uint32_t layer = terrain.GetGameObjectPtr() != nullptr ? terrain.GetGameObject().GetLayer() : 0;
    return 1u << (layer & 31u);
}

// 16-bit index arithmetic as stored: 0xFFFE and 0xFFFF are never moved.
uint32_t OffsetIndices(uint32_t combined, int32_t staticOffset, int32_t dynamicOffset)
{
    // With 0x0005FFFF and offsets 3 and 2, the static half 0xFFFF stays and the dynamic half goes
    // from 5 to 7, giving 0x0007FFFF.
    uint32_t s = combined & 0xFFFFu;
    uint32_t d = combined >> 16;
    // The sum is cut back to 16 bits, so an overflow or a negative result cannot spill into the
    // other half.
    if (s < 0xFFFEu)
        s = uint32_t(uint16_t(int32_t(s) + staticOffset));
    if (d < 0xFFFEu)
        d = uint32_t(uint16_t(int32_t(d) + dynamicOffset));
    return s | (d << 16);
}
} // namespace

TerrainManager* GetTerrainManagerInstance()
{
    return s_Instance;
}

void SetTerrainManagerInstance(TerrainManager* manager)
{
    s_Instance = manager;
}

// The search before the insertion keeps a second call for the same terrain without effect; the
// passes would otherwise submit it twice.
void TerrainManager::AddTerrain(Terrain& terrain)
{
    if (std::find(m_Terrains.begin(), m_Terrains.end(), &terrain) == m_Terrains.end())
        m_Terrains.push_back(&terrain);
}

// A terrain that is not listed is ignored. Removing the first one makes the next in the list the
// active terrain.
void TerrainManager::RemoveTerrain(Terrain& terrain)
{
    auto it = std::find(m_Terrains.begin(), m_Terrains.end(), &terrain);
    if (it != m_Terrains.end())
        m_Terrains.erase(it);
}

void TerrainManager::CullAllTerrains(Camera& camera, const CullingParameters& parameters)
{
    // The list may not change under the passes; registration happens outside culling. The work
    // lists keep their storage from camera to camera, so a still frame allocates nothing.
    dynamic_array<Terrain*>& visible = m_Visible;
    visible.clear();
    for (Terrain* terrain : m_Terrains)
    {
        // A terrain on a layer this camera does not draw is skipped before any upkeep, so its
        // pending changes wait for a camera that does draw it.
        if ((parameters.cullingMask & LayerBit(*terrain)) == 0)
            continue;
        const Vector3f position = terrain->GetPosition();
        // Patch nodes carry world bounds computed from the position given to their renderer, so a
        // move discards the renderers of all cameras. This comes before the record is fetched
        // below, which would otherwise point at a discarded one.
        if (!(position == terrain->m_LastPosition))
        {
            terrain->m_LastPosition = position;
            terrain->RemoveAllRenderers();
        }
        terrain->GarbageCollectRenderers();
        terrain->ApplyPendingChanges();
        // Terrains without a record stay out of the visible list; that is why the heightmap passes
        // below use the record without a null check.
        Terrain::CameraRenderers* record = terrain->GetRenderersForCamera(camera, true);
        if (record == nullptr)
            continue;
        visible.push_back(terrain);
        // The base map is brought up to date here because far patches are submitted with the base
        // map material later in this call.
        if (SplatMaterials* splat = terrain->PrepareSplatMaterials())
            splat->UpdateBaseMapIfDirty();
        if (DrawsHeightmap(*terrain))
        {
            // When the heightmap is the only thing rendered, the distance limit is lifted and the
            // whole ground uses the splat passes.
            const float splatDistance =
                terrain->m_RenderFlags == Terrain::kRenderHeightmap ? kHeightmapOnlySplatDistance : terrain->m_SplatMapDistance;
            record->terrainRenderer->UpdateLOD(camera, terrain->m_HeightmapMaximumLOD, terrain->m_HeightmapPixelError,
                                               splatDistance);
        }
    }
    // Gives null for a neighbour that draws no heightmap or has no record for this camera. The
    // border is then treated as an open edge and keeps its full resolution.
    auto rendererOf = [&camera](int32_t neighborID) -> TerrainRenderer* {
        Terrain* neighbor = ResolveTerrain(neighborID);
        if (neighbor == nullptr || !DrawsHeightmap(*neighbor))
            return nullptr;
        Terrain::CameraRenderers* record = neighbor->GetRenderersForCamera(camera, false);
        return record != nullptr ? record->terrainRenderer : nullptr;
    };
    // Needs its own loop: a neighbour later in the list gets its record only in the loop above,
    // and would be missed if links were made there.
    for (Terrain* terrain : visible)
    {
        if (!DrawsHeightmap(*terrain))
            continue;
        TerrainRenderer* renderer = terrain->GetRenderersForCamera(camera, false)->terrainRenderer;
        renderer->SetNeighbors(rendererOf(terrain->m_LeftNeighbor), rendererOf(terrain->m_TopNeighbor),
                               rendererOf(terrain->m_RightNeighbor), rendererOf(terrain->m_BottomNeighbor));
    }
    // Forcing a split can change patches of a neighbouring terrain, so this must end for all
    // terrains before the first one is submitted.
    for (Terrain* terrain : visible)
    {
        if (DrawsHeightmap(*terrain))
            terrain->GetRenderersForCamera(camera, false)->terrainRenderer->EnforceNeighborLevels();
    }
    dynamic_array<Mirel::Material*>& passes = m_PassMaterials;
    for (Terrain* terrain : visible)
    {
        if (!DrawsHeightmap(*terrain))
            continue;
        // The list is shared by all terrains of the loop; without the clear, a terrain would also
        // be drawn with the materials of those before it.
        passes.clear();
        if (SplatMaterials* splat = terrain->GetSplatMaterials())
            splat->CollectPassMaterials(passes);
        // The anchor matters only when reflection probes are used; otherwise null is passed on and
        // becomes id 0.
        const Transform* anchor = terrain->m_ReflectionProbeUsage > 0 && terrain->GetGameObjectPtr() != nullptr
                                      ? terrain->GetGameObject().GetTransformPtr()
                                      : nullptr;
        const int32_t layer = int32_t(terrain->GetGameObject().GetLayer());
        terrain->GetRenderersForCamera(camera, false)
            ->terrainRenderer->Render(&camera, layer, terrain->m_CastShadows, terrain->m_ReflectionProbeUsage, anchor,
                                      passes, terrain->GetBaseMapMaterial());
    }
    for (Terrain* terrain : visible)
    {
        // Details do not depend on the heightmap being drawn, so they can appear on a terrain
        // whose ground is switched off.
        if (!DrawsDetails(*terrain))
            continue;
        Terrain::CameraRenderers* record = terrain->GetRenderersForCamera(camera, false);
        DetailRenderer* details = record != nullptr ? terrain->PrepareDetailRenderer(*record) : nullptr;
        if (details != nullptr)
            details->Render(camera, int32_t(terrain->GetGameObject().GetLayer()), terrain->m_CollectDetailPatches,
                            terrain->m_DetailObjectDistance, terrain->m_DetailObjectDensity);
    }
    for (Terrain* terrain : visible)
    {
        if (!DrawsTrees(*terrain))
            continue;
        Terrain::CameraRenderers* record = terrain->GetRenderersForCamera(camera, false);
        TreeRenderer* trees = record != nullptr ? terrain->PrepareTreeRenderer(*record) : nullptr;
        if (trees == nullptr || trees->IsEmpty())
            continue;
        const int32_t layer = int32_t(terrain->GetGameObject().GetLayer());
        LightManager* lights = GetLightManager();
        // Cleared first so that, without a light manager, the trees get an empty list and not the
        // lights of the previous terrain.
        m_TreeLights.clear();
        if (lights != nullptr)
            m_TreeLights = lights->GetLights(kLightDirectional, layer);
        trees->Render(camera, m_TreeLights, layer, terrain->m_TreeDistance, terrain->m_TreeBillboardDistance,
                      terrain->m_TreeCrossFadeLength);
    }
}

// Walks the registered terrains and not the visible list, which belongs to whichever camera was
// culled last. Records are only looked up, so a terrain or tree renderer not yet prepared for this
// camera adds nothing.
void TerrainManager::CollectTreeRenderers(Camera& camera, std::vector<SceneNode>& nodes, std::vector<AABB>& bounds)
{
    for (Terrain* terrain : m_Terrains)
    {
        if (!DrawsTrees(*terrain))
            continue;
        const Terrain::CameraRenderers* record = terrain->GetRenderersForCamera(camera, false);
        if (record != nullptr && record->treeRenderer != nullptr)
            record->treeRenderer->CollectTreeRenderers(nodes, bounds);
    }
}

// On false the height is left untouched. For a terrain at x = 100 that is 500 wide, a world x of
// 350 gives u = 0.5.
bool TerrainManager::GetInterpolatedHeight(const TerrainData* data, const Vector3f& terrainPosition,
                                           const Vector3f& worldPosition, float& height) const
{
    if (data == nullptr)
        return false;
    const Vector3f size = data->GetHeightmap().GetSize();
    const float u = (worldPosition.x - terrainPosition.x) * (1.0f / size.x);
    // The self-comparison rejects NaN, which the two range tests let through. A size of 0 makes
    // the factor infinite, so u becomes infinite or NaN and is refused either way.
    if (u > 1.0f || u < 0.0f || u != u)
        return false;
    const float v = (worldPosition.z - terrainPosition.z) * (1.0f / size.z);
    if (v > 1.0f || v < 0.0f || v != v)
        return false;
    // The heightmap's own height is relative to the terrain, so the terrain's y is added to reach
    // world space.
    height = terrainPosition.y + data->GetHeightmap().GetInterpolatedHeight(u, v);
    return true;
}

void* TerrainManager::GetHeightmapPhysicsData(Heightmap& heightmap) const
{
    return heightmap.GetPhysicsHeightField();
}

Vector3f TerrainManager::GetHeightmapSize(const Heightmap& heightmap) const
{
    return heightmap.GetSize();
}

// Asks the object system for the terrains instead of using the registered list, so it does not
// depend on registration. Persistent objects keep their lightmap settings.
void TerrainManager::ClearLightmapsOfAllTerrains()
{
    dynamic_array<Object*> terrains(kMemTempAlloc);
    Object::FindObjectsOfType(Terrain::kClassID, terrains, false);
    for (Object* object : terrains)
    {
        if (object->IsPersistent())
            continue;
        auto* terrain = static_cast<Terrain*>(object);
        // Slot 0 is the static lightmap and slot 1 the dynamic one; -1 stands for no lightmap, and
        // the tiling below is the identity, scale 1 and offset 0.
        terrain->SetLightmapIndex(-1, 0);
        terrain->SetLightmapIndex(-1, 1);
        terrain->SetLightmapTilingOffset(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), 0);
        terrain->SetLightmapTilingOffset(Vector4f(1.0f, 1.0f, 0.0f, 0.0f), 1);
    }
}

// The records and their nodes stay; the nodes are marked stale, so buffers are made again at the
// next draw.
void TerrainManager::UnloadTerrainsFromGfxDevice()
{
    for (Terrain* terrain : m_Terrains)
        for (const Terrain::CameraRenderers& record : terrain->GetCameraRenderers())
            record.terrainRenderer->ReleaseGfxResources();
}

void TerrainManager::ShiftLightmapIndices(int32_t firstStatic, int32_t staticDelta, int32_t firstDynamic,
                                          int32_t dynamicDelta)
{
    for (Terrain* terrain : m_Terrains)
    {
        int32_t s = terrain->GetLightmapIndex(0);
        int32_t d = terrain->GetLightmapIndex(1);
        // With a first index of 3 and a delta of -1, index 2 stays, 3 becomes 2 and 5 becomes 4.
        // The upper bound keeps the reserved values 0xFFFE and 0xFFFF in place.
        if (firstStatic <= s && s < 0xFFFE)
            s += staticDelta;
        if (firstDynamic <= d && d < 0xFFFE)
            d += dynamicDelta;
        // The cast to 16 bits turns -1 into 0xFFFF and keeps a negative static index from
        // overwriting the dynamic half.
        terrain->SetLightmapIndices(uint32_t(uint16_t(s)) | (uint32_t(uint16_t(d)) << 16));
    }
}

GameObject& TerrainManager::CreateTerrainGameObject(TerrainData* data)
{
    GameObject& object = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    if (Terrain* terrain = object.QueryComponent<Terrain>())
        terrain->SetTerrainData(data != nullptr ? data->GetInstanceID() : 0);
    return object;
}

void TerrainManager::ReattachTerrainData()
{
    // Iterates over a copy, since unregistering and registering may edit the manager's own list
    // during the loop.
    const dynamic_array<Terrain*> terrains(m_Terrains);
    for (Terrain* terrain : terrains)
    {
        TerrainData* data = terrain->GetTerrainData();
        if (data == nullptr || terrain->GetGameObjectPtr() == nullptr || data->HasUser(&terrain->GetGameObject()))
            continue;
        terrain->UnregisterFromManager();
        terrain->RegisterWithManager();
    }
}

// --- What lighting and global illumination ask ---

void TerrainManager::GetTerrainWorldBounds(const Object& terrain, AABB& bounds) const
{
    // For an object that is not a terrain the caller's bounds keep their old value, so they should
    // be initialized beforehand.
    if (const Terrain* t = AsTerrain(terrain))
        bounds = t->GetWorldBounds();
}

Mirel::Material* TerrainManager::GetTerrainGIMaterial(const Object& terrain, int32_t& scaledTexturePropertyID) const
{
    // Set before the class check, so the caller gets -1, no scaled texture property, for terrains
    // and other objects alike.
    scaledTexturePropertyID = -1;
    const Terrain* t = AsTerrain(terrain);
    return t != nullptr ? t->GetBaseMapMaterial() : nullptr;
}

Mesh* TerrainManager::GetTerrainGIMesh()
{
    Terrain* terrain = GetActiveTerrain();
    return terrain != nullptr ? terrain->GetQuadMesh() : nullptr;
}

void TerrainManager::GetLightmapScaleOffset(const Object& terrain, float scaleOffset[4]) const
{
    // Slot 0 holds the static placement, slot 1 the dynamic one used below. Other objects get the
    // identity, scale 1 and offset 0.
    const Terrain* t = AsTerrain(terrain);
    const Vector4f v = t != nullptr ? t->GetLightmapTilingOffset(0) : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    scaleOffset[0] = v.x;
    scaleOffset[1] = v.y;
    scaleOffset[2] = v.z;
    scaleOffset[3] = v.w;
}

void TerrainManager::GetDynamicLightmapScaleOffset(const Object& terrain, float scaleOffset[4]) const
{
    const Terrain* t = AsTerrain(terrain);
    const Vector4f v = t != nullptr ? t->GetLightmapTilingOffset(1) : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    scaleOffset[0] = v.x;
    scaleOffset[1] = v.y;
    scaleOffset[2] = v.z;
    scaleOffset[3] = v.w;
}

void TerrainManager::GetChunkDynamicUVST(const Object& terrain, float scaleOffset[4]) const
{
    const Terrain* t = AsTerrain(terrain);
    const Vector4f v = t != nullptr ? t->GetChunkDynamicUVST() : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    scaleOffset[0] = v.x;
    scaleOffset[1] = v.y;
    scaleOffset[2] = v.z;
    scaleOffset[3] = v.w;
}

void TerrainManager::OffsetLoadedTerrainLightmapIndices(InitializeAfterLoadQueue& queue, int32_t lightmapOffset,
                                                        int32_t atlasOffset)
{
    // Terrains sit in the queue's eighth bucket with the other game-object components.
    for (const InitializeAfterLoadQueue::Item& item : queue.GetBucket(7))
    {
        // The bucket holds other components too; they resolve to null and are passed over.
        Terrain* terrain = ResolveTerrain(item.instanceID);
        if (terrain != nullptr)
            terrain->SetLightmapIndices(OffsetIndices(terrain->GetLightmapIndices(), lightmapOffset, atlasOffset));
    }
}

void TerrainManager::ApplyLightmapIndexShifts(uint64_t lightmapShift, uint64_t atlasShift)
{
    // Each packed word has the first index in its low 32 bits and the signed delta in its high 32
    // bits: 0xFFFFFFFF00000003 means first 3, delta -1.
    ShiftLightmapIndices(int32_t(uint32_t(lightmapShift)), int32_t(uint32_t(lightmapShift >> 32)),
                         int32_t(uint32_t(atlasShift)), int32_t(uint32_t(atlasShift >> 32)));
}
