/*
 * Builds, culls and queues the detail meshes of one terrain, with Render as the entry point. Each
 * call advances the wave clock and the call counter, walks the patch grid around the camera and
 * asks GetPatchRenderer for a record per patch and mode, building the mesh on first request.
 * Visible records are then queued with the material of their mode, and with collect set the
 * records not requested in this call are dropped. The maps in m_Patches are the shared state:
 * KeptObject has no destructor that frees its object, so every path that removes a record must
 * call Destroy on its mesh first.
 */
#include "Runtime/Terrain/Vegetation/DetailRenderer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/MeshBatch/MeshIntermediateRenderer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kHiddenRuntimeObject = 61;
// Indexed by render mode. The order must agree with Render, which can switch off mode 0 and gives
// mode 1 no waving.
constexpr const char* kDetailShaders[DetailRenderer::kModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass"};

struct DetailNames
{
    FastPropertyName cutoff{"_Cutoff"};
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName maxDistanceSqr{"_maxDistanceSqr"};
    FastPropertyName cameraPosition{"_CameraPosition"};
    FastPropertyName waveAndDistance{"_WaveAndDistance"};
    FastPropertyName wavingTint{"_WavingTint"};
    FastPropertyName cameraRight{"_CameraRight"};
    FastPropertyName cameraUp{"_CameraUp"};
};

// The names are built on the first call rather than at static initialisation, so they do not
// depend on the order in which the globals of different files are constructed.
const DetailNames& Names()
{
    static const DetailNames names;
    return names;
}

Shader* FindDetailShader(const char* name)
{
    if (ScriptMapper* mapper = GetScriptMapperManager())
        return mapper->FindShader(name);
    return ScriptMapper::FindShaderInGlobalMap(name);
}

// Vectors of length 1e-5 or less give zero instead of a division by almost nothing. (3, 0, 4) has
// length 5 and becomes (0.6, 0, 0.8).
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-5f ? v * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

// Adds up the squared gap on each axis, with nothing for an axis where the point lies between the
// faces. A box from 0 to 10 and a point at x = 13 give 9 for that axis. The result stays squared,
// so it is compared with a squared distance and needs no root.
float DistanceSqrToBox(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    const Vector3f low = box.GetMin();
    const Vector3f high = box.GetMax();
    const float v[3] = {p.x, p.y, p.z};
    const float l[3] = {low.x, low.y, low.z};
    const float h[3] = {high.x, high.y, high.z};
    for (int i = 0; i < 3; ++i)
    {
        const float d = v[i] < l[i] ? l[i] - v[i] : v[i] > h[i] ? v[i] - h[i] : 0.0f;
        sum += d * d;
    }
    return sum;
}
} // namespace

DetailRenderer::DetailRenderer(int32_t terrainDataID, const Vector3f& terrainPosition)
    : m_TerrainDataID(terrainDataID), m_TerrainPosition(terrainPosition)
{
    bool fellBack = false;
    for (int32_t mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = FindDetailShader(kDetailShaders[mode]);
        if (shader == nullptr)
        {
            // The fallback is tried for each mode by itself, so one absent shader leaves the other
            // modes with their own. If the fallback is absent too, the slot stays null and Render
            // skips that mode.
            shader = FindDetailShader("Diffuse");
            fellBack = true;
        }
        if (shader == nullptr)
            continue;
        Mirel::Material* material = Mirel::Material::CreateMaterial(*shader, kHiddenRuntimeObject);
        material->SetFloat(Names().cutoff.index, 0.375f);
        m_Materials[mode].Reset(material);
    }
    if (fellBack)
        LogMessage("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in "
                   "Graphics settings.",
                   0, __FILE__, __LINE__, kLogError, 0, 0, 0);
}

DetailRenderer::~DetailRenderer()
{
    // Letting the members go would leave the materials and meshes alive, so both are destroyed by
    // hand.
    for (KeptObject<Mirel::Material>& material : m_Materials)
        material.Destroy();
    ReleaseAllPatches();
}

Mirel::Material* DetailRenderer::GetMaterial(int32_t mode) const
{
    return m_Materials[mode].Get();
}

// The terrain data is looked up by id on every use and no pointer to it is kept, because it can be
// destroyed before this renderer. The class check must come before the static_cast, and callers
// must handle null.
TerrainData* DetailRenderer::GetData() const
{
    Object* object = DereferenceInstanceID(m_TerrainDataID);
    return object != nullptr && IsDerivedFrom(*object, TerrainData::kClassID) ? static_cast<TerrainData*>(object) : nullptr;
}

// Finds or makes the record of one patch and stamps it with the current call, which spares it from
// the clean-up at the end of Render. Mesh creation reads m_TerrainSize, which Render fills in
// first. The returned reference survives later insertions, as std::map nodes do not move, but not
// the erasure of its own record.
DetailRenderer::PatchRecord& DetailRenderer::GetPatchRenderer(int32_t mode, int32_t x, int32_t z, float density)
{
    TerrainData* data = GetData();
    const int32_t count = data != nullptr ? data->GetDetailDatabase().GetPatchCount() : 0;
    // With 16 patches a side, patch (3, 2) has key 3 + 2 * 16 = 35.
    PatchRecord& record = m_Patches[mode][x + z * count];
    // A mesh is built once, so a later call with another density returns the mesh already there
    // until the record is dropped.
    if (!record.built && data != nullptr)
    {
        record.x = x;
        record.z = z;
        record.mesh.Reset(data->GetDetailDatabase().CreatePatchMesh(x, z, m_TerrainSize, mode, density));
        // A patch that yields no mesh still counts as built, so the creation is not tried again on
        // every call.
        record.empty = !record.mesh;
        record.built = true;
    }
    record.lastFrame = m_FrameCounter;
    return record;
}

void DetailRenderer::RemoveDirtyPatches()
{
    TerrainData* data = GetData();
    if (data == nullptr)
        return;
    const DetailDatabase& details = data->GetDetailDatabase();
    for (auto& patches : m_Patches)
    {
        for (auto it = patches.begin(); it != patches.end();)
        {
            const PatchRecord& record = it->second;
            // The range tests come first, so IsPatchDirty is not asked about a patch outside the
            // present grid. Such records are dropped along with the dirty ones.
            if (record.x < details.GetPatchCount() && record.z < details.GetPatchCount() &&
                !details.IsPatchDirty(record.x, record.z))
            {
                ++it;
                continue;
            }
            it->second.mesh.Destroy();
            it = patches.erase(it);
        }
    }
}

void DetailRenderer::ReleaseAllPatches()
{
    for (auto& patches : m_Patches)
    {
        for (auto& entry : patches)
            entry.second.mesh.Destroy();
        patches.clear();
    }
}

void DetailRenderer::Render(Camera& camera, int32_t layer, bool collect, float distance, float density)
{
    // Written so that a negative or NaN density ends up as 0 and one above 1 as 1.
    density = density > 0.0f ? std::min(density, 1.0f) : 0.0f;
    TerrainData* data = GetData();
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    // The player is always in play mode, so grass always waves.
    const TimeManager* time = GetTimeManager();
    // The time is accumulated rather than computed from the clock, so a change of strength alters
    // the speed from now on without a jump in phase. A step of 0.02 s at strength 0.5 adds 0.0005.
    m_WaveTime += (time != nullptr ? time->GetDeltaTime() : 0.0f) * details.GetWavingGrassStrength() * 0.05f;
    // Counts calls of Render, not engine frames. Records requested below get this value as
    // lastFrame.
    ++m_FrameCounter;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int32_t P = details.GetPatchCount();
    // The patch range below divides by both sizes and clamps to P - 1, so it needs a real grid and
    // positive sides.
    if (P <= 0 || m_TerrainSize.x <= 0.0f || m_TerrainSize.z <= 0.0f)
        return;
    // Comes before the atlas, the empty flags and the patch meshes are read, so that they are
    // taken after any update.
    details.UpdateIfDirty();
    const DetailNames& names = Names();
    for (const KeptObject<Mirel::Material>& kept : m_Materials)
        if (Mirel::Material* material = kept.Get(); material != nullptr && material->HasProperty(names.mainTex.index))
            material->SetTexture(names.mainTex.index, details.GetAtlas());
    const Transform* transform = camera.GetGameObjectPtr() != nullptr ? camera.GetGameObject().GetTransformPtr() : nullptr;
    // Camera position relative to the terrain corner, the space in which the patch bounds are
    // kept.
    const Vector3f rel = (transform != nullptr ? transform->GetPosition() : camera.GetPosition()) - m_TerrainPosition;
    const float D2 = distance * distance;
    // With 16 patches on a side of 160, rel.x = 42 and a distance of 25, cx = floor(4.2 + 0.5) = 4
    // and rx = ceil(2.5) + 1 = 4, so columns 0 to 8 are visited. For a camera far off the terrain
    // the clamps leave a border column, whose patches the exact distance test then rejects.
    const int32_t cx = int32_t(std::floor(float(P) * rel.x / m_TerrainSize.x + 0.5f));
    const int32_t cz = int32_t(std::floor(float(P) * rel.z / m_TerrainSize.z + 0.5f));
    const int32_t rx = int32_t(std::ceil(float(P) * distance / m_TerrainSize.x)) + 1;
    const int32_t rz = int32_t(std::ceil(float(P) * distance / m_TerrainSize.z)) + 1;
    const int32_t xmax = std::min(P - 1, std::max(0, cx + rx));
    const int32_t zmax = std::min(P - 1, std::max(0, cz + rz));
    const int32_t xmin = std::min(P - 1, std::max(0, cx - rx));
    const int32_t zmin = std::min(P - 1, std::max(0, cz - rz));
    Plane planes[6];
    ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);
    bool used[kModeCount] = {true, true, true};
    Shader* billboardShader = m_Materials[0] ? m_Materials[0]->GetShader() : nullptr;
    used[0] = billboardShader != nullptr && billboardShader != Shader::GetErrorShader() && billboardShader->IsSupported();
    // Two spaces meet here: the distance is measured in terrain space, while the frustum planes
    // are in world space, so the box is moved by the terrain position for the second test. A mesh
    // that no longer exists makes the record invisible.
    auto test = [&](PatchRecord& record) {
        if (record.empty || !record.mesh)
        {
            record.visible = false;
            return;
        }
        const AABB& bounds = record.mesh.Get()->GetBounds();
        record.visible = DistanceSqrToBox(rel, bounds) <= D2 &&
                         IntersectAABBPlanes(AABB(bounds.m_Center + m_TerrainPosition, bounds.m_Extent), planes, 6);
    };
    // Without collect the loops cover the whole grid, so that every patch with content gets its
    // mesh whatever its distance. Visibility is still limited by distance and frustum.
    for (int32_t z = collect ? zmin : 0; z <= (collect ? zmax : P - 1); ++z)
    {
        for (int32_t x = collect ? xmin : 0; x <= (collect ? xmax : P - 1); ++x)
        {
            if (details.IsPatchEmpty(x, z))
                continue;
            for (int32_t mode = 0; mode < kModeCount; ++mode)
            {
                if (!used[mode])
                    continue;
                PatchRecord& record = GetPatchRenderer(mode, x, z, density);
                if (!collect && (z > zmax || x > xmax))
                    record.visible = false;
                else
                    test(record);
            }
        }
    }
    // Camera axes for billboards: up is the world up seen flat in the camera's view.
    Vector3f up(0.0f, 1.0f, 0.0f);
    Vector3f back(0.0f, 0.0f, -1.0f);
    if (transform != nullptr)
    {
        // Dropping the camera-space z keeps the up axis in the view plane. For a camera looking
        // straight down nothing is left, so up and then right become zero rather than NaN.
        Vector3f w = transform->InverseTransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
        w.z = 0.0f;
        up = NormalizeOrZero(transform->TransformDirection(w));
        back = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    }
    // The order of the operands sets the sign: (0, 0, -1) crossed with (0, 1, 0) gives (1, 0, 0).
    const Vector3f right = NormalizeOrZero(Cross(back, up));
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.Reserve(6);
    Matrix4x4f matrix;
    matrix.SetTranslate(m_TerrainPosition);
    for (int32_t mode = 0; mode < kModeCount; ++mode)
    {
        Mirel::Material* material = m_Materials[mode].Get();
        if (material == nullptr)
            continue;
        // One sheet serves all modes and is refilled for each. Only the wave amount differs
        // between them.
        sheet.Clear(true);
        sheet.SetFloat(names.maxDistanceSqr.index, false, D2);
        // The fourth component is the inverse squared distance, with 0 standing in when the
        // distance is 0 to avoid dividing by it.
        const float position[4] = {rel.x, rel.y, rel.z, D2 > 0.0f ? 1.0f / D2 : 0.0f};
        sheet.SetVector(names.cameraPosition.index, position, false);
        const float wave[4] = {m_WaveTime, details.GetWavingGrassSpeed() * 0.4f,
                               mode == 1 ? 0.0f : details.GetWavingGrassAmount() * 6.0f, D2};
        sheet.SetVector(names.waveAndDistance.index, wave, false);
        const ColorRGBAf& tint = details.GetWavingGrassTint();
        const float tintValue[4] = {tint.r, tint.g, tint.b, tint.a};
        sheet.SetVector(names.wavingTint.index, tintValue, true);
        const float rightValue[4] = {right.x, right.y, right.z, 0.0f};
        sheet.SetVector(names.cameraRight.index, rightValue, false);
        const float upValue[4] = {up.x, up.y, up.z, 0.0f};
        sheet.SetVector(names.cameraUp.index, upValue, false);
        // The hash covers the values set above, so it has to follow the last of them.
        sheet.ComputeHash();
        for (auto& entry : m_Patches[mode])
        {
            PatchRecord& record = entry.second;
            Mesh* mesh = record.mesh.Get();
            if (!record.visible || mesh == nullptr)
                continue;
            MeshIntermediateRenderer* renderer = CreateMeshIntermediateRenderer(
                matrix, mesh, PPtr<Mirel::Material>(material->GetInstanceID()), layer, kShadowCastingOff,
                true, 0, &camera);
            if (renderer == nullptr)
                return;
            renderer->SetPropertyBlock(sheet);
            for (int32_t slot = 0; slot < 2; ++slot)
            {
                const uint16_t index = m_LightmapIndices[slot];
                // The stored index is unsigned, with 0xFFFF for no lightmap, while the renderer
                // takes a signed index with -1 for none.
                renderer->SetLightmapIndexChecked(index == 0xFFFF ? -1 : int32_t(index), slot);
                const Vector4f& st = m_LightmapScaleOffsets[slot];
                const float scaleOffset[4] = {st.x, st.y, st.z, st.w};
                renderer->SetLightmapScaleOffset(slot, scaleOffset);
            }
        }
    }
    if (!collect)
        return;
    for (auto& patches : m_Patches)
    {
        for (auto it = patches.begin(); it != patches.end();)
        {
            // Records requested in this call carry exactly the current counter. Older ones belong
            // to patches that were out of range, empty or of an unused mode.
            if (it->second.lastFrame >= m_FrameCounter)
            {
                ++it;
                continue;
            }
            it->second.mesh.Destroy();
            it = patches.erase(it);
        }
    }
}
