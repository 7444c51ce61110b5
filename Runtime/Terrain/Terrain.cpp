/*
 * Connects a terrain component to its height-field asset, to the terrain manager and to the
 * renderers that draw it. Registration adds the game object to the asset's users, and the asset
 * then reports edits through HandleDataChanged, which drops or refreshes renderers at once or
 * leaves flags for ApplyPendingChanges. Renderers live in one record per camera, found or made by
 * GetRenderersForCamera and pruned by GarbageCollectRenderers. Lightmap setters store a value
 * first and then push it into the existing records. Loading sends the asset and template
 * references through the ordinary setters, so user lists and splat materials follow.
 */
#include "Runtime/Terrain/Terrain.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Vegetation/DetailRenderer.h"
#include "Runtime/Terrain/Vegetation/TreeRenderer.h"
#include "Runtime/Transform/Transform.h"

#include <cstdio>

namespace
{
// Passed with both lightmap indices and the four stored scale-offsets in Transfer.
constexpr uint32_t kLightmapMetaFlags = 0x800001;
constexpr int32_t kCurrentVersion = 3;

// A Vector4f as stored: four floats x, y, z, w.
struct StoredVector4
{
    static const char* GetTypeString() { return "Vector4f"; }
    Vector4f* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->z, "z");
        transfer.Transfer(value->w, "w");
    }
};

// Without a time manager every frame counts as 0. A record's age is then zero or negative, so
// GarbageCollectRenderers drops nothing for age, only for a camera that is gone.
int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Exact comparison without a tolerance: the smallest edit counts as a change, and a NaN component
// never matches, so such a vector is pushed to the renderers each time it is set.
bool SameVector(const Vector4f& a, const Vector4f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace

Terrain::Terrain(MemoryLabel label) : Behaviour(label)
{
    m_CameraRenderers.set_memory_label(kMemTerrain);
    // Gives first values to the settings that have no initialiser in the header. It also calls
    // DestroyQuadMesh, which relies on m_QuadMesh already being null from its header initialiser.
    Reset();
}

// The records hold plain pointers, so their renderers must be deleted here; destroying the array
// alone would leak them. The quad mesh goes earlier, in CleanupBeforeDestroy.
Terrain::~Terrain()
{
    RemoveAllRenderers();
    delete m_SplatMaterials;
}

// Leaves the terrain data, the material template, the registration state and the camera records as
// they are. A field added to the class without a header initialiser needs a value here, since the
// constructor depends on this method.
void Terrain::Reset()
{
    m_TreeDistance = 5000.0f;
    m_TreeBillboardDistance = 50.0f;
    m_TreeCrossFadeLength = 5.0f;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0f;
    m_DetailObjectDensity = 1.0f;
    m_HeightmapPixelError = 5.0f;
    m_SplatMapDistance = 1000.0f;
    m_HeightmapMaximumLOD = 0;
    m_CastShadows = true;
    m_DrawHeightmap = true;
    m_DrawTreesAndFoliage = true;
    m_ReflectionProbeUsage = 1;
    m_MaterialType = kBuiltInStandard;
    m_LegacySpecular = ColorRGBA32(127, 127, 127, 255);
    m_LegacyShininess = 0.078125f;
    m_LightmapIndex = kNoLightmap;
    m_LightmapIndexDynamic = kNoLightmap;
    // A scale of 1 and an offset of 0 is the identity, so the dynamic product in
    // GetLightmapTilingOffset starts out as (1, 1, 0, 0) too.
    m_LightmapTilingOffset = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_LightmapTilingOffsetDynamic = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_BakeLightProbesForTrees = true;
    m_DynamicUVST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_ChunkDynamicUVST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_CollectDetailPatches = true;
    m_LeftNeighbor = m_RightNeighbor = m_BottomNeighbor = m_TopNeighbor = 0;
    m_RenderFlags = kRenderHeightmap | kRenderTrees | kRenderDetails;
    DestroyQuadMesh();
}

// The quad is an engine object of its own, made by ProduceObject, so it is destroyed explicitly
// before the base class cleans up.
void Terrain::CleanupBeforeDestroy()
{
    DestroyQuadMesh();
    Super::CleanupBeforeDestroy();
}

void Terrain::DestroyQuadMesh()
{
    if (m_QuadMesh != nullptr)
        DestroySingleObject(m_QuadMesh);
    // Cleared so that a second call does nothing and GetQuadMesh builds a new mesh when next
    // asked.
    m_QuadMesh = nullptr;
}

TerrainShaderNames Terrain::GetShaderNames(int32_t materialType)
{
    switch (materialType)
    {
    case kBuiltInStandard:
        return {"Nature/Terrain/Standard", "Hidden/TerrainEngine/Splatmap/Standard-AddPass", "Diffuse"};
    case kBuiltInLegacySpecular:
        return {"Nature/Terrain/Specular", "Hidden/TerrainEngine/Splatmap/Specular-AddPass",
                "Hidden/TerrainEngine/Splatmap/Specular-Base"};
    // Takes the legacy diffuse kind, the custom kind and any unknown number read from data, so
    // each kind yields three usable names. For the custom kind the template travels separately,
    // through GetEffectiveTemplate.
    default:
        return {"Nature/Terrain/Diffuse", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass", "Diffuse"};
    }
}

// --- Manager and users ---

void Terrain::RegisterWithManager()
{
    if (TerrainManager* manager = GetTerrainManagerInstance())
        manager->AddTerrain(*this);
    // Set even when there is no manager; PrepareSplatMaterials and SetTerrainData go by this flag.
    m_IsRegistered = true;
    // Dropped so that the next PrepareSplatMaterials builds the set from the current data,
    // material kind and legacy settings.
    delete m_SplatMaterials;
    m_SplatMaterials = nullptr;
    // The asset's user is the game object, not this component; NotifyUsers finds the terrain again
    // by querying that object. UnregisterFromManager must remove the same object.
    if (TerrainData* data = GetTerrainData(); data != nullptr && GetGameObjectPtr() != nullptr)
        data->AddUser(&GetGameObject());
}

void Terrain::UnregisterFromManager()
{
    if (TerrainManager* manager = GetTerrainManagerInstance())
        manager->RemoveTerrain(*this);
    m_IsRegistered = false;
    if (TerrainData* data = GetTerrainData(); data != nullptr && GetGameObjectPtr() != nullptr)
        data->RemoveUser(&GetGameObject());
    // Frees everything built for drawing. A later registration starts empty, and the first camera
    // to look at the terrain makes its records again.
    delete m_SplatMaterials;
    m_SplatMaterials = nullptr;
    RemoveAllRenderers();
}

TerrainData* Terrain::GetTerrainData() const
{
    // Resolved afresh on every call, because the asset can be destroyed while its id is still
    // stored here. The class check keeps the cast valid if the id names some other kind of object.
    Object* object = DereferenceInstanceID(m_TerrainData.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, TerrainData::kClassID) ? static_cast<TerrainData*>(object)
                                                                              : nullptr;
}

void Terrain::SetTerrainData(TerrainData* data)
{
    SetTerrainData(data != nullptr ? data->GetInstanceID() : 0);
}

void Terrain::SetTerrainData(int32_t instanceID)
{
    // Comparing ids makes a repeated set free: without this return, setting the same asset again
    // would throw away every camera's renderers.
    if (instanceID == m_TerrainData.GetInstanceID())
        return;
    // An unregistered terrain is on no user list, so only the id changes; RegisterWithManager adds
    // the user later.
    if (m_IsRegistered && GetGameObjectPtr() != nullptr)
    {
        // Must run before m_TerrainData is overwritten, because GetTerrainData resolves the stored
        // id. In the other order the old asset would keep this object as a user.
        if (TerrainData* old = GetTerrainData())
            old->RemoveUser(&GetGameObject());
        Object* object = DereferenceInstanceID(instanceID);
        if (object != nullptr && IsDerivedFrom(*object, TerrainData::kClassID))
            static_cast<TerrainData*>(object)->AddUser(&GetGameObject());
        if (m_SplatMaterials != nullptr)
            m_SplatMaterials->SetTerrainData(instanceID);
    }
    m_TerrainData.SetInstanceID(instanceID);
    // Terrain and detail renderers were made with the old asset's id and tree renderers with its
    // tree database, so none can be kept.
    RemoveAllRenderers();
}

void Terrain::SetMaterialTemplate(int32_t instanceID)
{
    if (instanceID == m_MaterialTemplate.GetInstanceID())
        return;
    m_MaterialTemplate.SetInstanceID(instanceID);
    // Passes the effective template, which is 0 unless the kind is custom. Setting a template on a
    // built-in kind therefore stores it without using it.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplate(GetEffectiveTemplate(), GetShaderNames(m_MaterialType));
}

Vector3f Terrain::GetPosition() const
{
    if (GetGameObjectPtr() == nullptr || GetGameObject().GetTransformPtr() == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return GetGameObject().GetTransform().GetPosition();
}

AABB Terrain::GetWorldBounds() const
{
    const Vector3f position = GetPosition();
    const TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return AABB(position, Vector3f(0.0f, 0.0f, 0.0f));
    // Only the centre is moved; the transform's rotation and scale play no part. The box is a
    // copy, so the heightmap's own bounds stay unchanged.
    AABB bounds = data->GetHeightmap().GetBounds();
    bounds.m_Center += position;
    return bounds;
}

// --- Per-camera renderers ---

Terrain::CameraRenderers* Terrain::GetRenderersForCamera(Camera& camera, bool create)
{
    // Without a game object the layer counts as 0. The mask with 31 keeps the shift inside 32
    // bits, where a larger one would be undefined; layer 8 tests bit 0x100.
    const uint32_t layer = GetGameObjectPtr() != nullptr ? GetGameObject().GetLayer() : 0;
    if ((camera.GetCullingMask() & (1u << (layer & 31u))) == 0)
        return nullptr;
    const int32_t now = CurrentFrame();
    for (CameraRenderers& record : m_CameraRenderers)
    {
        if (record.cameraInstanceID == camera.GetInstanceID())
        {
            // A lookup marks the record as used even when create is false, so merely asking for it
            // keeps it from going stale.
            record.lastFrame = now;
            return &record;
        }
    }
    TerrainData* data = GetTerrainData();
    if (!create || data == nullptr)
        return nullptr;
    // Growing the array may move it, so a record pointer handed out earlier must not be held
    // across a call that can add or remove records.
    CameraRenderers& record = m_CameraRenderers.push_back();
    record = CameraRenderers();
    record.cameraInstanceID = camera.GetInstanceID();
    // Every record gets a terrain renderer here, which is why later loops call it without a null
    // test. The tree and detail renderers come on first use and do need one.
    record.terrainRenderer = new TerrainRenderer(GetInstanceID(), data->GetInstanceID(), GetPosition());
    record.terrainRenderer->SetLightmapIndices(GetLightmapIndices());
    record.terrainRenderer->SetLightmapScaleOffset(0, GetLightmapTilingOffset(0));
    record.terrainRenderer->SetLightmapScaleOffset(1, GetLightmapTilingOffset(1));
    record.lastFrame = now;
    return &record;
}

// Frees the renderers but leaves the record in the array; the caller removes it. Nulling the
// pointers makes a repeated call harmless.
void Terrain::DestroyRecord(CameraRenderers& record)
{
    delete record.terrainRenderer;
    record.terrainRenderer = nullptr;
    delete record.treeRenderer;
    record.treeRenderer = nullptr;
    delete record.detailRenderer;
    record.detailRenderer = nullptr;
}

DetailRenderer* Terrain::PrepareDetailRenderer(CameraRenderers& record)
{
    TerrainData* data = GetTerrainData();
    if (record.detailRenderer == nullptr && data != nullptr)
    {
        record.detailRenderer = new DetailRenderer(data->GetInstanceID(), GetPosition());
        // Slot 0 is the static lightmap and slot 1 the dynamic one, the same numbering as the
        // which argument of the getters.
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            record.detailRenderer->SetLightmapIndex(slot, GetLightmapIndex(slot));
            record.detailRenderer->SetLightmapScaleOffset(slot, GetLightmapTilingOffset(slot));
        }
    }
    return record.detailRenderer;
}

TreeRenderer* Terrain::PrepareTreeRenderer(CameraRenderers& record)
{
    TerrainData* data = GetTerrainData();
    if (record.treeRenderer == nullptr && data != nullptr)
        record.treeRenderer = new TreeRenderer(data->GetTreeDatabase(), GetPosition());
    return record.treeRenderer;
}

// Compacts in place: surviving records slide down over dropped ones and keep their order. With a
// limit of 100, a record last used in frame 200 survives frame 300 and goes in frame 301.
void Terrain::GarbageCollectRenderers()
{
    const int32_t now = CurrentFrame();
    size_t kept = 0;
    for (size_t i = 0; i < m_CameraRenderers.size(); ++i)
    {
        CameraRenderers& record = m_CameraRenderers[i];
        Object* camera = DereferenceInstanceID(record.cameraInstanceID);
        // Compared in 64 bits: a frame counter near its end must not wrap into "recent".
        const bool stale = int64_t(now) - int64_t(record.lastFrame) > kRendererUnusedFrames;
        if (stale || camera == nullptr)
        {
            DestroyRecord(record);
            continue;
        }
        // Copies the pointers, so the old slot may still name the same renderers. The resize below
        // cuts that tail off without deleting them; calling DestroyRecord on it would free
        // renderers still in use.
        m_CameraRenderers[kept++] = record;
    }
    m_CameraRenderers.resize_uninitialized(kept);
}

void Terrain::RemoveAllRenderers()
{
    for (CameraRenderers& record : m_CameraRenderers)
        DestroyRecord(record);
    m_CameraRenderers = dynamic_array<CameraRenderers>(kMemTerrain);
}

void Terrain::HandleDataChanged(uint32_t flags)
{
    // Details refresh at once; a reset drops everything at once.
    if ((flags & kRenderersReset) != 0)
    {
        // Returns without storing the flags: renderers made after this read the current data, so
        // nothing from this change is left to apply. Flags stored earlier stay pending.
        RemoveAllRenderers();
        return;
    }
    if ((flags & kDetailsChanged) != 0)
    {
        for (CameraRenderers& record : m_CameraRenderers)
            if (record.detailRenderer != nullptr)
                record.detailRenderer->RemoveDirtyPatches();
    }
    // Flags accumulate by OR, so many edits between two ApplyPendingChanges calls cost one
    // rebuild.
    m_PendingChangeFlags |= flags;
}

void Terrain::ApplyPendingChanges()
{
    // With the asset gone the records are emptied first, and the loops below then have nothing to
    // touch.
    if (GetTerrainData() == nullptr)
        RemoveAllRenderers();
    if ((m_PendingChangeFlags & kDelayedHeightmapChanged) != 0)
    {
        for (CameraRenderers& record : m_CameraRenderers)
            record.terrainRenderer->RefreshErrors();
    }
    if ((m_PendingChangeFlags & kHeightmapChanged) != 0)
    {
        for (CameraRenderers& record : m_CameraRenderers)
            record.terrainRenderer->RebuildNodes();
    }
    // Trees reload on a height change as well, because TerrainData::SetHeights recalculates their
    // positions from the new surface.
    if ((m_PendingChangeFlags & (kHeightmapChanged | kTreeInstancesChanged)) != 0)
    {
        for (CameraRenderers& record : m_CameraRenderers)
            if (record.treeRenderer != nullptr)
                record.treeRenderer->ReloadTrees();
    }
    if ((m_PendingChangeFlags & kHeightmapChanged) != 0)
    {
        for (CameraRenderers& record : m_CameraRenderers)
            if (record.detailRenderer != nullptr)
                record.detailRenderer->ReleaseAllPatches();
    }
    // Runs whether or not a flag is pending; the pointer stays null until PrepareSplatMaterials
    // has been called.
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->Update();
    m_PendingChangeFlags = 0;
}

// --- Lightmaps ---

void Terrain::SetLightmapIndex(int32_t index, int32_t which)
{
    // Out-of-range input falls through with this value, so after the log entry the slot holds no
    // lightmap rather than a truncated index. An index of -1 does the same without logging.
    uint16_t stored = kNoLightmap;
    if (index >= 0 && index <= 65535)
        stored = uint16_t(index);
    else if (index != -1)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "Lightmap index must be less than %d", 65535);
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, GetInstanceID(), 0, 0);
    }
    const uint32_t current = GetLightmapIndices();
    // Replaces one half and keeps the other. From 0xFFFFFFFF, setting dynamic index 3 gives
    // 0x0003FFFF: the static half still says none.
    const uint32_t combined = which == 0 ? (current & 0xFFFF0000u) | stored : (current & 0xFFFFu) | (uint32_t(stored) << 16);
    SetLightmapIndices(combined);
}

void Terrain::SetLightmapIndices(uint32_t combined)
{
    if (combined == GetLightmapIndices())
        return;
    m_LightmapIndex = uint16_t(combined & 0xFFFFu);
    m_LightmapIndexDynamic = uint16_t(combined >> 16);
    for (CameraRenderers& record : m_CameraRenderers)
        record.terrainRenderer->SetLightmapIndices(combined);
}

void Terrain::SetLightmapTilingOffset(const Vector4f& scaleOffset, int32_t which)
{
    Vector4f& stored = which == 0 ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    if (SameVector(stored, scaleOffset))
        return;
    stored = scaleOffset;
    // Read back through the getter after storing, because for the dynamic slot the renderers need
    // the product with m_DynamicUVST, not the raw value.
    const Vector4f effective = GetLightmapTilingOffset(which);
    for (CameraRenderers& record : m_CameraRenderers)
        record.terrainRenderer->SetLightmapScaleOffset(which, effective);
}

Vector4f Terrain::GetLightmapTilingOffset(int32_t which) const
{
    if (which == 0)
        return m_LightmapTilingOffset;
    const Vector4f& d = m_LightmapTilingOffsetDynamic;
    const Vector4f& u = m_DynamicUVST;
    // Applies u first and d second: (uv * u.xy + u.zw) * d.xy + d.zw. With x scale 0.5 and offset
    // 0.25 in d, and scale 2 and offset 0.5 in u, the result is scale 1 and offset 0.25 + 0.5 *
    // 0.5 = 0.5.
    return Vector4f(d.x * u.x, d.y * u.y, d.z + d.x * u.z, d.w + d.y * u.w);
}

SplatMaterials* Terrain::PrepareSplatMaterials()
{
    // Made when the terrain is first drawn rather than when it registers: a terrain no camera looks
    // at needs no shaders, so a scene without them loads quietly.
    if (m_SplatMaterials == nullptr && m_IsRegistered)
        m_SplatMaterials = new SplatMaterials(m_TerrainData.GetInstanceID(), GetEffectiveTemplate(),
                                              GetShaderNames(m_MaterialType), m_LegacySpecular, m_LegacyShininess);
    return m_SplatMaterials;
}

Mirel::Material* Terrain::GetBaseMapMaterial() const
{
    return m_SplatMaterials != nullptr ? m_SplatMaterials->GetBaseMapMaterial() : nullptr;
}

Mesh* Terrain::GetQuadMesh()
{
    if (m_QuadMesh != nullptr)
        return m_QuadMesh;
    auto* mesh = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->InitializeAfterLoad(4);
    mesh->SetHideFlags(61);
    const Vector3f positions[4] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f),
                                   Vector3f(1.0f, 0.0f, 1.0f)};
    const float uvs[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    // Two triangles share the edge between vertices 1 and 2 and have the same winding. Each
    // vertex's UV equals its x and z.
    const int32_t triangles[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetUV(0, uvs, 4);
    mesh->SetTrianglesFromScript(triangles, 6, 0);
    // Stored only once the mesh is complete; the terrain owns it until DestroyQuadMesh.
    m_QuadMesh = mesh;
    return m_QuadMesh;
}

// --- Stored form ---

template <class TransferFunction>
void Terrain::Transfer(TransferFunction& transfer)
{
    // One routine serves reading, writing and reference remapping. The order of the calls is the
    // stored layout, so moving a field changes the format.
    Super::Transfer(transfer);
    transfer.SetVersion(kCurrentVersion);
    // The two references reach the members only through their setters, which keep the users and
    // the splat materials in step; the remapper sees them but replaces nothing.
    PPtr<TerrainData> terrainData = m_TerrainData;
    transfer.Transfer(terrainData, "m_TerrainData");
    const bool readTerrainData = transfer.DidReadLastField();
    transfer.Transfer(m_TreeDistance, "m_TreeDistance");
    transfer.Transfer(m_TreeBillboardDistance, "m_TreeBillboardDistance");
    transfer.Transfer(m_TreeCrossFadeLength, "m_TreeCrossFadeLength");
    transfer.Transfer(m_TreeMaximumFullLODCount, "m_TreeMaximumFullLODCount");
    transfer.Transfer(m_DetailObjectDistance, "m_DetailObjectDistance");
    transfer.Transfer(m_DetailObjectDensity, "m_DetailObjectDensity");
    transfer.Transfer(m_HeightmapPixelError, "m_HeightmapPixelError");
    transfer.Transfer(m_SplatMapDistance, "m_SplatMapDistance");
    transfer.Transfer(m_HeightmapMaximumLOD, "m_HeightmapMaximumLOD");
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_DrawHeightmap, "m_DrawHeightmap");
    transfer.Transfer(m_DrawTreesAndFoliage, "m_DrawTreesAndFoliage");
    // The bools before this take one byte each; aligning puts the next integer back on its
    // boundary.
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_MaterialType, "m_MaterialType");
    transfer.Transfer(m_LegacySpecular, "m_LegacySpecular");
    transfer.Transfer(m_LegacyShininess, "m_LegacyShininess");
    PPtr<Mirel::Material> materialTemplate = m_MaterialTemplate;
    transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    const bool readTemplate = transfer.DidReadLastField();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kLightmapMetaFlags);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", kLightmapMetaFlags);
    StoredVector4 tiling{&m_LightmapTilingOffset};
    transfer.Transfer(tiling, "m_LightmapTilingOffset", kLightmapMetaFlags);
    StoredVector4 tilingDynamic{&m_LightmapTilingOffsetDynamic};
    transfer.Transfer(tilingDynamic, "m_LightmapTilingOffsetDynamic", kLightmapMetaFlags);
    transfer.Transfer(m_BakeLightProbesForTrees, "m_BakeLightProbesForTrees");
    transfer.Align();
    StoredVector4 dynamicUVST{&m_DynamicUVST};
    transfer.Transfer(dynamicUVST, "m_DynamicUVST", kLightmapMetaFlags);
    StoredVector4 chunkDynamicUVST{&m_ChunkDynamicUVST};
    transfer.Transfer(chunkDynamicUVST, "m_ChunkDynamicUVST", kLightmapMetaFlags);

    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        bool oldKind = false;
        if constexpr (TransferFunction::IsConvertingRead())
            oldKind = transfer.IsVersionAtMost(2);
        // A reference missing from the data leaves the current one alone. When registered, the
        // setter also moves the user entry and drops the renderers.
        if (readTerrainData)
            SetTerrainData(terrainData.GetInstanceID());
        if (readTemplate)
            SetMaterialTemplate(materialTemplate.GetInstanceID());
        // Older terrains knew only the legacy diffuse material and a custom one.
        if (oldKind)
            m_MaterialType = m_MaterialTemplate.GetInstanceID() != 0 ? kCustom : kBuiltInLegacyDiffuse;
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Terrain)
