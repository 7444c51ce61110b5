/*
 * Turns the live particles of visible renderers into vertex data once per camera view and draws
 * them from a shared dynamic vertex buffer. The visible-renderers callback runs PrepareForCamera,
 * which joins the particle updates, schedules the geometry jobs and leaves the chunk, offsets and
 * counts in each prepared renderer's m_Cache. RenderMultiple draws from that cache alone, so
 * preparation has to come first; Render sees to it for a single renderer. In the other direction,
 * the particle update reaches the renderer through a link of two functions, one reading settings
 * and one delivering world bounds, and the first delivery puts the renderer in the scene.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kPivotFieldFlags = 0x200000;

// The class is checked before the cast, so an id that now belongs to an object of another class
// gives null, as a missing object does. The classID passed has to match T, since the static_cast
// relies on it.
template <class T>
T* ResolveObject(InstanceID id, ClassID classID)
{
    Object* object = DereferenceInstanceID(id);
    return object != nullptr && IsDerivedFrom(*object, classID) ? static_cast<T*>(object) : nullptr;
}

// Registered for the mesh deletion message; the payload carries the dying mesh as a plain pointer,
// and a null one is ignored.
void OnMeshDeletedMessage(Object& receiver, int32_t, MessagePayload& data)
{
    if (data.value.pointer != nullptr)
        static_cast<ParticleSystemRenderer&>(receiver).OnMeshDeleted(*static_cast<Mesh*>(data.value.pointer));
}

ParticleSystem* SystemOf(const ParticleSystemRenderer& renderer)
{
    GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
}

// Looked up through the game object on each call and not cached, so a renderer added or removed
// later is picked up. Null when the system has no game object or no renderer beside it.
ParticleSystemRenderer* RendererOf(const ParticleSystem& system)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

// What the update asks of the renderer beside a system: its mode and stretching, the extents
// that grow the drawn box, and whether it is in the renderer scene.
bool QueryRendererOfSystem(const ParticleSystem& system, ParticleRendererInfo& out)
{
    // With no renderer the result is false and the output is left untouched, so the caller must
    // not read it then.
    const ParticleSystemRenderer* renderer = RendererOf(system);
    if (renderer == nullptr)
        return false;
    const ParticleRenderSettings& settings = renderer->GetSettings();
    out.renderMode = settings.renderMode;
    out.velocityScale = settings.velocityScale;
    out.lengthScale = settings.lengthScale;
    out.maxMeshExtent = settings.maxMeshExtent;
    // The largest absolute component, so one number covers every axis: a pivot of (0.5, -2, 1)
    // gives 2.
    out.pivotExtent = std::max({std::fabs(settings.pivot.x), std::fabs(settings.pivot.y), std::fabs(settings.pivot.z)});
    out.inScene = renderer->IsInScene();
    return true;
}

void SetWorldBoundsOfSystem(ParticleSystem& system, const AABB& bounds)
{
    if (ParticleSystemRenderer* renderer = RendererOf(system))
        renderer->SetWorldBounds(bounds);
}

// The holder is static, so the cached format is looked up through the same one on every call; only
// the declaration depends on the channels the pass asks for. Returns null when there is no format.
VertexDeclaration* BillboardDeclaration(uint32_t passChannels)
{
    static VertexFormatHolder s_Holder{kBillboardChannelMask};
    VertexFormat* format = GetCachedVertexFormat(s_Holder);
    return format != nullptr ? format->GetVertexDeclaration(passChannels, nullptr) : nullptr;
}

// The id alone does not tell chunks apart; the frame tag has to match as well.
bool SameChunk(const DynamicVBOChunkHandle& a, const DynamicVBOChunkHandle& b)
{
    return a.id == b.id && a.frameTag == b.frameTag;
}
} // namespace

// ---- indices of a mesh ------------------------------------------------------------------------

bool BuildParticleMeshIndices(int32_t topology, const uint16_t* indices, uint32_t indexCount, uint32_t vertexCount,
                              dynamic_array<uint16_t>& out)
{
    // Cleared first, so each early return leaves an empty list and not the indices of a previous
    // mesh. No indices at all counts as success with nothing to draw.
    out.clear();
    if (indices == nullptr || indexCount == 0)
        return true;
    // A triangle list of 7 indices is refused as a whole; the odd one is not trimmed off.
    if (topology == kPrimitiveTriangles && indexCount % 3 != 0)
        return false;
    // Checked before the topology is looked at, so strips are covered too. One index equal to the
    // vertex count is already out of range: 4 vertices allow 0 to 3.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indices[i] >= vertexCount)
            return false;
    if (topology == kPrimitiveTriangles)
    {
        out.assign(indices, indices + indexCount);
        return true;
    }
    // Other topologies, and strips too short for one triangle, succeed with an empty list. Past
    // this line indexCount is at least 3, which keeps the subtraction in the reserve below from
    // wrapping.
    if (topology != kPrimitiveTriangleStrip || indexCount < 3)
        return true;
    out.reserve(size_t(indexCount - 2) * 3);
    for (uint32_t t = 0; t + 2 < indexCount; ++t)
    {
        uint16_t a = indices[t], b = indices[t + 1];
        const uint16_t c = indices[t + 2];
        // A triangle with a repeated index has no area; strips use them to join separate pieces.
        // It is skipped, yet t still advances, so the winding of the triangles after it stays
        // right.
        if (a == b || b == c || a == c)
            continue;
        // Every second triangle of a strip runs the other way round, so its first two corners are
        // swapped. The strip 0, 1, 2, 3 becomes 0, 1, 2 and 2, 1, 3, both facing the same side.
        if ((t & 1) != 0)
            std::swap(a, b);
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    }
    return true;
}

// ---- the component ------------------------------------------------------------------------------

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label)
    : Renderer(label, kRendererParticleSystem), m_MeshIndices{dynamic_array<uint16_t>(kMemDynamicArray),
                                                              dynamic_array<uint16_t>(kMemDynamicArray),
                                                              dynamic_array<uint16_t>(kMemDynamicArray),
                                                              dynamic_array<uint16_t>(kMemDynamicArray)},
      m_WorldBounds(AABB::Zero)
{
    // Stays off until UpdateSceneMembership finds a particle system on the same game object.
    SetRenderable(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

// Of the meshes only the references are transferred. The resolved pointers, the triangle indices
// and maxMeshExtent are derived from them by ResolveMeshes and have to be rebuilt after a load.
template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Settings.renderMode, "m_RenderMode");
    transfer.Transfer(m_Settings.sortMode, "m_SortMode");
    transfer.Transfer(m_Settings.minParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_Settings.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_Settings.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_Settings.velocityScale, "m_VelocityScale");
    transfer.Transfer(m_Settings.lengthScale, "m_LengthScale");
    transfer.Transfer(m_Settings.sortingFudge, "m_SortingFudge");
    transfer.Transfer(m_Settings.normalDirection, "m_NormalDirection");
    transfer.Transfer(m_Settings.renderAlignment, "m_RenderAlignment");
    transfer.Transfer(m_Settings.pivot, "m_Pivot", kPivotFieldFlags);
    transfer.Transfer(m_MeshReferences[0], "m_Mesh");
    transfer.Transfer(m_MeshReferences[1], "m_Mesh1");
    transfer.Transfer(m_MeshReferences[2], "m_Mesh2");
    transfer.Transfer(m_MeshReferences[3], "m_Mesh3");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ParticleSystemRenderer)

void ParticleSystemRenderer::InitializeClass()
{
    // Once, however often the class starts.
    GetGlobalCallbacks().visibleRenderers[kRendererParticleSystem].Unregister(&ParticleSystemRenderer::PrepareForCamera);
    GetGlobalCallbacks().visibleRenderers[kRendererParticleSystem].Register(&ParticleSystemRenderer::PrepareForCamera);
    // The geometry is scheduled per camera by the callback above, so the update's link needs no
    // scheduling of its own.
    ParticleRendererLink link;
    // From here on the particle update can call into this class without knowing it; CleanupClass
    // puts an empty link back.
    link.query = &QueryRendererOfSystem;
    link.setWorldBounds = &SetWorldBoundsOfSystem;
    ParticleSystem::SetRendererLink(link);
    if (GetMessageHandler() != nullptr)
        RegisterClassMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnMeshDeletedMessage, 0);
}

void ParticleSystemRenderer::CleanupClass()
{
    ParticleSystem::SetRendererLink(ParticleRendererLink());
    GetGlobalCallbacks().visibleRenderers[kRendererParticleSystem].Unregister(
        &ParticleSystemRenderer::PrepareForCamera);
}

void ParticleSystemRenderer::PrepareForCamera(BaseRenderer* const* renderers, uint32_t count, Camera& camera)
{
    // The preparation reads particle counts and may sort the stores in place, so the updates that
    // write them have to be finished first.
    ParticleSystem::SyncJobs(true);
    PrepareGeometryJobs(renderers, count, camera);
}

// Takes the user nodes off the meshes' lists, so that no mesh still refers to a renderer that is
// going away.
void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    for (MeshUserListNode& user : m_MeshUsers)
        user.Unlink();
    Super::CleanupBeforeDestroy();
}

// The references are resolved only after the base class has finished its own part of loading.
void ParticleSystemRenderer::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    ResolveMeshes();
}

// Brings loaded or edited settings into range. The comparisons are written so that a NaN fails
// them and falls to the lower bound.
void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    ParticleRenderSettings& s = m_Settings;
    s.minParticleSize = s.minParticleSize > 0.0f ? s.minParticleSize : 0.0f;
    // Negated so that a NaN maximum is caught too. A minimum of 0.5 with a maximum of 0.2 gives
    // 0.5 for both.
    if (!(s.minParticleSize < s.maxParticleSize))
        s.maxParticleSize = s.minParticleSize;
    s.normalDirection = s.normalDirection > 0.0f ? std::min(s.normalDirection, 1.0f) : 0.0f;
}

// The resolved mesh pointers are carried over the reset because the nodes in m_MeshUsers are still
// linked to those meshes. The references are cleared, so the next ResolveMeshes drops the pointers
// and unlinks the nodes together.
void ParticleSystemRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    Mesh* resolved[4];
    std::copy(std::begin(m_Settings.meshes), std::end(m_Settings.meshes), resolved);
    m_Settings = ParticleRenderSettings();
    std::copy(std::begin(resolved), std::end(resolved), m_Settings.meshes);
    for (PPtr<Mesh>& mesh : m_MeshReferences)
        mesh = PPtr<Mesh>();
    m_WorldBounds = AABB::Zero;
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->OnBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (ParticleSystem* system = SystemOf(*this))
        system->OnBecameInvisible();
}

// The world box comes from the particle update and is not computed from the transform; the local
// box is derived back from it, and only while the bounds are marked dirty.
void ParticleSystemRenderer::UpdateTransformInfo()
{
    UpdateWorldMatrix();
    if (m_BoundsDirty)
        UpdateLocalBounds();
    m_TransformInfo.worldAABB = m_WorldBounds;
}

void ParticleSystemRenderer::UpdateLocalBounds()
{
    m_TransformInfo.localAABB = GetLocalAABB();
}

// Boxes the transformed world box again, so under rotation the result can be larger than the
// particles need. Without a transform the matrix is the identity and the local box equals the
// world box.
AABB ParticleSystemRenderer::GetLocalAABB() const
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Transform>() : nullptr;
    const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::Identity();
    return TransformAABB(m_WorldBounds, worldToLocal);
}

// Having a system makes the component renderable but does not add it to the scene here;
// SetWorldBounds does that once there is a box to cull with. Without a system it is taken out of
// the scene.
void ParticleSystemRenderer::UpdateSceneMembership()
{
    if (GetGameObjectPtr() != nullptr && GetGameObject().QueryComponent<ParticleSystem>() != nullptr)
    {
        SetRenderable(true);
        TransformChanged();
    }
    else
        SetInScene(false);
    Super::UpdateSceneMembership();
}

// Called by the particle update through the renderer link.
void ParticleSystemRenderer::SetWorldBounds(const AABB& bounds)
{
    m_WorldBounds = bounds;
    SetInScene(true);
}

// Rebuilds everything derived from the mesh references. Accepted meshes are packed to the front: j
// walks the references while n counts the accepted ones, so references of none, A, none, B give A
// in slot 0 and B in slot 1. Pointer, indices and user node of one mesh share the slot n.
void ParticleSystemRenderer::ResolveMeshes()
{
    m_Settings.maxMeshExtent = 0.0f;
    int n = 0;
    for (int j = 0; j < 4; ++j)
    {
        // All slots are emptied before any is filled, so no user node is still linked when AddUser
        // receives it.
        m_Settings.meshes[j] = nullptr;
        m_MeshUsers[j].Unlink();
    }
    for (int j = 0; j < 4; ++j)
    {
        Mesh* mesh = ResolveObject<Mesh>(m_MeshReferences[j].GetInstanceID(), Mesh::kClassID);
        if (mesh == nullptr)
            continue;
        // Only meshes with exactly one submesh are accepted; others are left out without a
        // warning.
        if (mesh->GetSubMeshCount() != 1)
        {
            m_MeshIndices[j].clear();
            continue;
        }
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        // Built in a temporary, so a refused mesh leaves no partial indices in a slot.
        dynamic_array<uint16_t> indices(kMemDynamicArray);
        if (!BuildParticleMeshIndices(subMesh.topology, mesh->GetSubMeshIndices(0), subMesh.indexCount,
                                      mesh->GetVertexCount(), indices))
        {
            // Indices that do not make whole triangles of its own vertices would be drawn past them.
            MIREL_LOG_WARNING("Particle mesh has invalid indices and is not drawn");
            m_MeshIndices[j].clear();
            continue;
        }
        m_Settings.meshes[n] = mesh;
        m_MeshIndices[n].assign(indices.begin(), indices.end());
        mesh->AddUser(m_MeshUsers[n]);
        // Keeps the length of the longest extent vector, for instance 5 for an extent of (3, 4,
        // 0). The particle update reads it to grow the drawn box.
        m_Settings.maxMeshExtent = std::max(m_Settings.maxMeshExtent, Magnitude(mesh->GetBounds().m_Extent));
        ++n;
    }
}

// The same mesh may sit in several slots, so the loop does not stop at the first match. The slots
// are not packed again here; that waits for the next ResolveMeshes.
void ParticleSystemRenderer::OnMeshDeleted(Mesh& mesh)
{
    for (int j = 0; j < 4; ++j)
        if (m_Settings.meshes[j] == &mesh)
        {
            m_Settings.meshes[j] = nullptr;
            m_MeshUsers[j].Unlink();
        }
}

// ---- geometry scheduling -----------------------------------------------------------------------

void ParticleSystemRenderer::PrepareGeometryJobs(BaseRenderer* const* renderers, uint32_t count, Camera& camera)
{
    // Works in three steps: lay out each renderer's share of the mesh or billboard chunk, add one
    // shared quad list for the billboards, then schedule both groups and store the resulting chunk
    // handles in the caches. The byte offsets are added up here, before any vertex is written, so
    // they rely on the records keeping the order in which they are pushed.
    if (renderers == nullptr || count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;

    // Runs parallel to the records, so that the chunk handle, known only after scheduling, can be
    // written back to the renderer.
    struct Slot
    {
        ParticleSystemRenderer* renderer;
        ParticleGeometryJobData* job;
    };
    std::vector<GeometryJobData> billboardRecords, meshRecords;
    std::vector<Slot> billboardSlots, meshSlots;
    // One more than the renderers, for the quad list record appended after the loop.
    billboardRecords.reserve(count + 1);
    billboardSlots.reserve(count + 1);
    meshRecords.reserve(count);
    meshSlots.reserve(count);

    const GeometryJobFence billboardFence = device.AllocateGeometryJobFence();
    const GeometryJobFence meshFence = device.AllocateGeometryJobFence();
    const Matrix4x4f& worldToClip = camera.GetWorldToClipMatrix();
    const uint32_t cullingMask = camera.GetCullingMask();
    const float viewportWorldWidth = camera.GetFarPlaneWorldWidth();

    uint32_t billboardOffset = 0, meshOffset = 0, meshIndexOffset = 0, largest = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (renderers[i] == nullptr || renderers[i]->GetRendererType() != kRendererParticleSystem)
            continue;
        auto& r = *static_cast<ParticleSystemRenderer*>(renderers[i]);
        GeometryCache& cache = r.m_Cache;
        // The same view was already prepared and its chunk still holds the data, so nothing is
        // rebuilt. This is what lets Render call the preparation again cheaply. The matrix is
        // compared bit by bit; a mere difference in the sign of a zero costs a rebuild and nothing
        // else.
        if (vbo->IsChunkValid(cache.chunk) && cache.cullingMask == cullingMask &&
            std::memcmp(cache.worldToClip, worldToClip.GetPtr(), sizeof(cache.worldToClip)) == 0)
            continue;
        ParticleSystem* system = SystemOf(r);
        const uint16_t mode = r.m_Settings.renderMode;
        // A renderer without a system, or with a mode above the mesh mode, counts as having no
        // particles.
        const uint32_t n = system != nullptr && mode <= kParticleRenderMesh ? uint32_t(system->GetParticleCount()) : 0;
        // The cache is reset before the checks that can leave the loop, so a renderer that ends up
        // with nothing to draw does not keep offsets or a chunk from an earlier view.
        cache.particleCount = n;
        std::memcpy(cache.worldToClip, worldToClip.GetPtr(), sizeof(cache.worldToClip));
        cache.cullingMask = cullingMask;
        cache.meshInfo = MeshParticleDrawInfo();
        cache.chunk = DynamicVBOChunkHandle();
        if (mode == kParticleRenderMesh)
        {
            Mesh* first = r.m_Settings.meshes[0];
            if (first == nullptr || first->GetVertexCount() == 0)
                continue;
        }
        if (n == 0)
            continue;

        ParticleGeometryJobData* job = ParticleGeometryJobData::Create();
        ParticleStore& store = system->GetStore();
        // A copy, so that clearing the sort mode further down changes this job only and not the
        // renderer's own setting.
        job->settings = r.m_Settings;
        SetupGeometryConstants(r, *system, camera, job->constants, viewportWorldWidth);
        // On failure the job has not been handed to anyone yet, so it is destroyed here and the
        // renderer draws nothing for this view.
        if (!job->arrays.Allocate(n, system->GetUVModule().enabled))
        {
            ParticleGeometryJobData::Destroy(job);
            cache.particleCount = 0;
            continue;
        }
        job->reference = system->AcquireRenderReference();

        GeometryJobData record;
        record.output = &job->output;
        record.userData = job;
        if (mode == kParticleRenderMesh)
        {
            // Sorted here, before the cuts are made, so that the draws fall on the particles the fill
            // writes in its sorted order; the job then leaves the order as it is.
            if (job->settings.sortMode != kParticleSortNone)
            {
                const Matrix4x4f particleToCamera = job->constants.worldToCamera * job->constants.particleToWorld;
                Matrix4x4f cameraToParticle;
                // A matrix with no inverse, such as one from a transform scaled to zero on an
                // axis, falls back to the identity, and the sort still runs.
                if (!Matrix4x4f::InvertAffine(particleToCamera, cameraToParticle))
                    cameraToParticle = Matrix4x4f::Identity();
                SortParticles(particleToCamera, cameraToParticle, store, job->settings.sortMode);
                job->settings.sortMode = kParticleSortNone;
            }
            if (!SetupMeshParticles(r, store, job->meshInfo))
            {
                ParticleGeometryJobData::Destroy(job);
                cache.particleCount = 0;
                continue;
            }
            const MeshParticleDrawInfo& info = job->meshInfo;
            const uint32_t stride = info.stride;
            // Rounded up to a whole multiple of this mesh's stride, since renderers with different
            // strides share the chunk. An offset of 100 with a stride of 48 becomes 147 / 48 * 48
            // = 144.
            const uint32_t aligned = (meshOffset + stride - 1) / stride * stride;
            // The cuts are running totals, so the last one is the count for all draws of this
            // renderer.
            const uint32_t vertices = info.drawCount > 0 ? info.cutVertex[info.drawCount - 1] : 0;
            const uint32_t indices = info.drawCount > 0 ? info.cutIndex[info.drawCount - 1] : 0;
            record.fence = meshFence;
            record.vertexStride = stride;
            record.vertexCount = vertices;
            record.indexCount = indices;
            meshRecords.push_back(record);
            meshSlots.push_back({&r, job});
            cache.vertexByteOffset = aligned;
            cache.indexByteOffset = meshIndexOffset;
            job->constants.localSpace = system->GetMainParameters().moveWithTransform;
            cache.particleToWorld = job->constants.particleToWorld;
            cache.meshInfo = info;
            meshOffset = aligned + stride * vertices;
            // Two bytes per index, matching the 16-bit indices of the meshes.
            meshIndexOffset += 2 * indices;
        }
        else
        {
            record.fence = billboardFence;
            record.vertexStride = kBillboardVertexStride;
            // Four corners per particle and no indices of its own: 10 particles take 40 vertices.
            // The indices come from the shared quad list.
            record.vertexCount = 4 * n;
            record.indexCount = 0;
            billboardRecords.push_back(record);
            billboardSlots.push_back({&r, job});
            cache.vertexByteOffset = billboardOffset;
            cache.indexByteOffset = 0;
            cache.particleToWorld = job->constants.particleToWorld;
            billboardOffset += kBillboardVertexStride * 4 * n;
            largest = std::max(largest, n);
        }
    }

    // One quad list for every billboard draw, sized for the largest renderer.
    if (largest > 0)
    {
        ParticleGeometryJobData* job = ParticleGeometryJobData::Create();
        GeometryJobData record;
        record.fence = billboardFence;
        record.output = &job->output;
        record.userData = job;
        record.vertexStride = 1;
        record.vertexCount = 0;
        // Six indices make the two triangles of a quad, so 100 particles need 600. The count is
        // capped at one full draw, because a larger renderer is split into several draws that each
        // start the list from its beginning.
        record.indexCount = largest <= kMaxBillboardsPerDraw ? 6 * largest : 6 * kMaxBillboardsPerDraw;
        billboardRecords.push_back(record);
        billboardSlots.push_back({nullptr, job});
    }

    bool scheduled = false;
    if (!meshRecords.empty())
    {
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobs(&GeometryJob, meshRecords.data(), int32_t(meshRecords.size()),
                                              kPrimitiveTriangles, &chunk);
        // All records of one scheduling call share a chunk, so each renderer gets the same handle
        // and differs only in its offsets.
        for (Slot& slot : meshSlots)
            slot.renderer->m_Cache.chunk = chunk;
        scheduled = true;
    }
    device.SyncGeometryJob(meshFence);
    if (!billboardRecords.empty())
    {
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobs(&GeometryJob, billboardRecords.data(), int32_t(billboardRecords.size()),
                                              kPrimitiveTriangles, &chunk);
        // The quad list has a slot without a renderer, hence the test.
        for (Slot& slot : billboardSlots)
            if (slot.renderer != nullptr)
                slot.renderer->m_Cache.chunk = chunk;
        scheduled = true;
    }
    device.SyncGeometryJob(billboardFence);
    // Gives the particle systems a fence placed after this geometry work. When nothing was
    // scheduled the previous fence stays in force.
    if (scheduled)
        ParticleSystem::SetRenderFence(device.InsertCPUFence());
}

// ---- drawing ------------------------------------------------------------------------------------

void ParticleSystemRenderer::Render(int32_t, const ShaderChannelBindings& bindings)
{
    // Runs the same callback the camera would, with a list of one, so a renderer drawn on its own
    // has its geometry ready. With no current camera this is skipped, and only geometry that is
    // still valid in the cache gets drawn.
    BaseRenderer* self = this;
    CameraManager* cameras = GetCameraManagerPtr();
    if (Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr)
        GetGlobalCallbacks().visibleRenderers[kRendererParticleSystem].Invoke(&self, 1u, *camera);
    BatchInstance item;
    item.otherRenderer = this;
    BatchList list;
    list.items = &item;
    list.count = 1;
    RenderMultiple(list, bindings);
}

// Draws mesh renderers first and billboards after them, whatever their order in the list. Nothing
// is prepared here: a renderer whose chunk is no longer valid is skipped.
void ParticleSystemRenderer::RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings)
{
    if (list.items == nullptr || list.count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    // Gives null for an empty entry or a renderer of another type, which both loops below pass
    // over.
    auto rendererAt = [&](uint32_t i) -> ParticleSystemRenderer* {
        BaseRenderer* renderer = list.items[i].otherRenderer;
        return renderer != nullptr && renderer->GetRendererType() == kRendererParticleSystem
                   ? static_cast<ParticleSystemRenderer*>(renderer)
                   : nullptr;
    };

    // Mesh renderers one by one, each with its particle-to-world matrix.
    for (uint32_t i = 0; i < list.count; ++i)
    {
        ParticleSystemRenderer* r = rendererAt(i);
        if (r == nullptr || r->m_Settings.renderMode != kParticleRenderMesh)
            continue;
        const GeometryCache& cache = r->m_Cache;
        const MeshParticleDrawInfo& info = cache.meshInfo;
        if (cache.particleCount == 0 || info.meshCount == 0 || !vbo->IsChunkValid(cache.chunk))
            continue;
        device.SetWorldMatrixAndType(cache.particleToWorld, 0);
        if (r->GetCustomProperties() != nullptr)
            device.SetShaderProperties(*r->GetCustomProperties());
        for (uint32_t d = 0; d < info.drawCount; ++d)
        {
            // The cuts hold running ends, so a draw starts where the one before it ended. With
            // vertex cuts of 100 and 160 the second draw starts at vertex 100 and has 60 vertices.
            const uint32_t v0 = d == 0 ? 0 : info.cutVertex[d - 1];
            const uint32_t i0 = d == 0 ? 0 : info.cutIndex[d - 1];
            DynamicVBOChunkRange range{info.stride, cache.vertexByteOffset + info.stride * v0, info.cutVertex[d] - v0,
                                       cache.indexByteOffset + 2 * i0, info.cutIndex[d] - i0};
            if (range.indexCount == 0)
                continue;
            vbo->DrawChunk(cache.chunk, bindings, info.channelMask, info.declaration, &range, 1);
        }
    }

    // Billboards: one draw per chunk, a record per 16384 particles. Renderers built by another
    // preparation than the first one's lie in another chunk and are drawn from it.
    device.SetWorldMatrixAndType(Matrix4x4f::Identity(), 0);
    // Holds pointers into the renderers' caches, used only within this call. An entry is set to
    // null once its ranges have been collected.
    std::vector<const GeometryCache*> pending;
    pending.reserve(list.count);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        ParticleSystemRenderer* r = rendererAt(i);
        if (r == nullptr || r->m_Settings.renderMode == kParticleRenderMesh || r->m_Cache.particleCount == 0 ||
            !vbo->IsChunkValid(r->m_Cache.chunk))
            continue;
        if (r->GetCustomProperties() != nullptr)
            device.SetShaderProperties(*r->GetCustomProperties());
        pending.push_back(&r->m_Cache);
    }
    VertexDeclaration* declaration = BillboardDeclaration(bindings.channelMask);
    std::vector<DynamicVBOChunkRange> records;
    records.reserve(2 * list.count);
    size_t next = 0;
    // Each pass draws the entries that share the chunk of the first one left and notes the first
    // entry of another chunk. For chunks A, B, A the first pass draws entries 0 and 2 and
    // continues at 1; the second draws entry 1 and ends. The entry at next always matches itself,
    // so every pass makes progress.
    while (next < pending.size())
    {
        const DynamicVBOChunkHandle chunk = pending[next]->chunk;
        records.clear();
        size_t firstOther = pending.size();
        for (size_t i = next; i < pending.size(); ++i)
        {
            const GeometryCache* cache = pending[i];
            if (cache == nullptr)
                continue;
            if (!SameChunk(cache->chunk, chunk))
            {
                firstOther = std::min(firstOther, i);
                continue;
            }
            uint32_t offset = cache->vertexByteOffset;
            for (uint32_t remaining = cache->particleCount; remaining > 0;)
            {
                // With 16384 particles per draw, 40000 are split into 16384, 16384 and 7232. A
                // full draw has 65536 vertices, the most a 16-bit index can reach. The index
                // offset stays 0, where the shared quad list lies, and only the vertex offset
                // moves on.
                const uint32_t c = std::min(remaining, kMaxBillboardsPerDraw);
                records.push_back({kBillboardVertexStride, offset, 4 * c, 0, 6 * c});
                offset += kBillboardVertexStride * 4 * c;
                remaining -= c;
            }
            pending[i] = nullptr;
        }
        if (!records.empty())
            vbo->DrawChunk(chunk, bindings, kBillboardChannelMask, declaration, records.data(),
                           int32_t(records.size()));
        // Equals the size of the list when no other chunk was met, which ends the loop.
        next = firstOther;
    }
}
