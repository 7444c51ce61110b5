/*
 * Deforms a mesh by bones and blend shapes and draws the result from a vertex buffer owned by the
 * renderer. Visible, enabled renderers sit in a static linked list; UpdateSkinnedMeshes walks it,
 * has PrepareSkin gather the inputs of each into a SkinMeshInfo, and QueueSkin then runs them on
 * the GPU or as a geometry job. AddToRenderNodeQueue skins on demand if that has not happened and
 * waits for the job's fence before the buffer is drawn. Bone matrices come from the listed bone
 * transforms or, with an empty bone list, from an animator binding made on first use.
 */
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"

#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/BlendShapeBinding.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Hash.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

// Both ends are null for an empty list. Renderers join at the tail, so they are skinned in the
// order in which they entered.
SkinnedMeshRenderer* SkinnedMeshRenderer::s_SkinListHead = nullptr;
SkinnedMeshRenderer* SkinnedMeshRenderer::s_SkinListTail = nullptr;

namespace
{
constexpr AABB kZeroBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
constexpr float kScaleEpsilon = 1e-5f;
// Skinned vertex buffer usages: written by the GPU, by the CPU every frame, or streamed.
constexpr int32_t kUsageGPUWritten = 3;
constexpr int32_t kUsageDynamic = 1;
constexpr int32_t kUsageStream = 2;

// Transfers a box through a pointer, as centre and extent under the AABB type name, so that values
// read land directly in the caller's box.
struct StoredBounds
{
    AABB* value;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        StoredVector3f<> center{&value->m_Center};
        StoredVector3f<> extent{&value->m_Extent};
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(extent, "m_Extent");
    }
};

void LogObjectError(const char* message, const Object& object)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogError, object.GetInstanceID(), 0, 0);
}

// The class is checked before the cast, so an ID that names an object of another class resolves to
// null just as an empty reference does.
Mesh* ResolveMesh(PPtr<Mesh> reference)
{
    if (reference.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Mesh::kClassID) ? static_cast<Mesh*>(object) : nullptr;
}

// Has the same class check as ResolveMesh. A bone slot that yields null here gets an identity
// matrix in GetBoneWorldMatrices.
Transform* ResolveTransform(PPtr<Transform> reference)
{
    if (reference.IsNull())
        return nullptr;
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Transform::kClassID) ? static_cast<Transform*>(object) : nullptr;
}

// Every influence of the mesh names one of its bones.
bool InfluencesWithin(const dynamic_array<BoneInfluence>& weights, int32_t boneCount)
{
    // All stored indices are tested, even when the renderer uses fewer bones per vertex, so a
    // single bad one turns down the mesh. With boneCount 4, indices 0 to 3 pass while 4 and -1
    // fail. An empty weight array passes.
    for (const BoneInfluence& w : weights)
        for (int32_t index : w.boneIndex)
            if (index < 0 || index >= boneCount)
                return false;
    return true;
}

void Widen(Vector3f& low, Vector3f& high, const Vector3f& p)
{
    low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
}

// The centre is the midpoint and the extent half the size: corners (-1, 0, 2) and (3, 2, 4) give
// centre (1, 1, 3) and extent (2, 1, 1).
AABB FromMinMax(const Vector3f& low, const Vector3f& high)
{
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label) : Renderer(label, kRendererSkinnedMesh), m_AABB(kZeroBounds)
{
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // A running job uses m_SkinJob and m_SkinJobOutput inside this object, and the skin list and
    // the animator's event registration point to it, so all three are let go before the memory is.
    WaitForSkin();
    ClearAnimatorBinding();
    UnlinkSkinList();
}

void SkinnedMeshRenderer::InitializeClass()
{
    // The blend shape binding is registered even without a message handler; only the two mesh
    // notifications depend on one.
    RegisterBlendshapePropertyBinding();
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnDidModifyMesh, &SkinnedMeshRenderer::OnMeshChanged, 0);
    RegisterClassMessageHandler(kClassID, kOnDidModifyMeshDelete, &SkinnedMeshRenderer::OnMeshDeleted, 0);
}

void SkinnedMeshRenderer::CleanupClass()
{
    CleanupBlendshapePropertyBinding();
}

// One routine serves every kind of transfer, so the order, names and types of these calls are the
// stored format. The box goes through StoredBounds, and Align follows the one-byte flags.
template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 2048);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 2048);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    StoredBounds bounds{&m_AABB};
    transfer.Transfer(bounds, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(SkinnedMeshRenderer)

void SkinnedMeshRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Quality 0 leaves the number of bones per vertex to the quality settings, see BonesPerVertex.
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = kZeroBounds;
}

void SkinnedMeshRenderer::ReleaseDeviceObjects()
{
    // The job may still be writing into the vertex buffer, so it has to end before the buffer is
    // deleted.
    WaitForSkin();
    GfxDevice* device = GetGfxDevicePtr();
    // A buffer belongs to the device that created it, so another device, or none, gets no delete
    // call.
    if (m_SkinnedVertexBuffer != nullptr && device != nullptr && device == m_SkinBufferDevice)
        device->DeleteBuffer(m_SkinnedVertexBuffer);
    if (m_SkinPoseBuffer != nullptr && device != nullptr && device == m_SkinBufferDevice)
        device->DeleteSkinPoseBuffer(m_SkinPoseBuffer);
    m_SkinnedVertexBuffer = nullptr;
    m_SkinPoseBuffer = nullptr;
    // Usage -1 equals none of the usages PrepareSkin picks, so a buffer created later is sized
    // before it is used.
    m_SkinnedBufferUsage = -1;
    m_SkinnedBufferSize = 0;
}

// Leaves the mesh, the skin list and the animator first, then gives up the buffers. The destructor
// repeats some of these steps; they do nothing the second time, because each tests its own state
// first.
void SkinnedMeshRenderer::CleanupBeforeDestroy()
{
    m_MeshNode.Unlink();
    UnlinkSkinList();
    ClearAnimatorBinding();
    ReleaseDeviceObjects();
    Super::CleanupBeforeDestroy();
}

void SkinnedMeshRenderer::InitializeAfterLoad(int awakeMode)
{
    GfxDevice* device = GetGfxDevicePtr();
    // The pose buffer is made once and then kept. Without one UseGPUSkinning answers false and the
    // renderer skins on the CPU.
    if (m_SkinPoseBuffer == nullptr && device != nullptr)
    {
        m_SkinPoseBuffer = device->CreateSkinPoseBuffer();
        m_SkinBufferDevice = device;
    }
    Super::InitializeAfterLoad(awakeMode);
    // Loading fills in only the mesh reference. This call resolves it, links the renderer to the
    // mesh and counts the channels that the blend shape accessors check against.
    UpdateCachedMesh();
    UpdateSkinListMembership(IsActiveAndEnabled());
    MarkTransformDirty();
}

void SkinnedMeshRenderer::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    // Off the list, the renderer is no longer visited by UpdateSkinnedMeshes. The animator binding
    // goes as well and is made again on the next use through EnsureAnimatorBinding.
    UnlinkSkinList();
    ClearAnimatorBinding();
}

bool SkinnedMeshRenderer::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// --- Mesh and settings ---

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh)
{
    m_Mesh.SetInstanceID(mesh != nullptr ? mesh->GetInstanceID() : 0);
    UpdateCachedMesh();
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    // Resolves the stored reference anew instead of answering with m_CachedMesh, which changes
    // only in UpdateCachedMesh and OnMeshDeleted.
    return ResolveMesh(m_Mesh);
}

// Brings the state derived from the mesh reference in line with it. The node moves from the old
// mesh to the new one only when the mesh differs, but the channel count and the animator binding
// are renewed even for the same mesh, whose shapes or bones may have changed.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = ResolveMesh(m_Mesh);
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        TransformChanged();
        SetTransformDirty();
        m_MeshNode.Unlink();
        if (mesh != nullptr)
            mesh->AddUser(m_MeshNode);
    }
    m_BlendShapeChannelCount = mesh != nullptr ? int32_t(mesh->GetBlendShapeData().channels.size()) : 0;
    ClearAnimatorBinding();
}

void SkinnedMeshRenderer::OnMeshDeleted(Object& receiver, int32_t, MessagePayload&)
{
    auto& renderer = static_cast<SkinnedMeshRenderer&>(receiver);
    // Drops the pointer before it can dangle, while the reference in m_Mesh stays. With a channel
    // count of 0, weights read as 0 and setting one logs an error until UpdateCachedMesh counts
    // again.
    renderer.m_CachedMesh = nullptr;
    renderer.m_BlendShapeChannelCount = 0;
}

void SkinnedMeshRenderer::OnMeshChanged(Object&, int32_t, MessagePayload&)
{
}

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    // Listed bones take over from the animator, so the binding is dropped. An empty list leaves it
    // in place, because GetBoneWorldMatrices then depends on it.
    if (!m_Bones.empty())
        ClearAnimatorBinding();
}

void SkinnedMeshRenderer::SetRootBone(Transform* root)
{
    m_RootBone.SetInstanceID(root != nullptr ? root->GetInstanceID() : 0);
    SetTransformDirty();
}

// The result sets the space of the skin matrices and of m_AABB. An unset or unresolved root bone
// falls back to the object's own transform; without a game object the result is null, which the
// callers treat as an identity transform.
Transform* SkinnedMeshRenderer::GetActualRootBone() const
{
    if (Transform* root = ResolveTransform(m_RootBone))
        return root;
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    GameObject* gameObject = GetGameObjectPtr();
    SetInScene(gameObject != nullptr && gameObject->IsActiveInHierarchy());
    // UpdateTransformInfo picks the source of the bounds by this flag, so a switch counts as a
    // change of the transform.
    TransformChanged();
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // With the flag clear, UpdateTransformInfo keeps the given box; otherwise it would compute one
    // from the bones or the mesh and overwrite it.
    m_DirtyAABB = false;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(uint32_t index) const
{
    // The weight array may be shorter than the channel count, since SetBlendShapeWeight grows it
    // only on demand. An index past either end reads as 0.
    if (index < uint32_t(m_BlendShapeChannelCount) && index < m_BlendShapeWeights.size())
        return m_BlendShapeWeights[index];
    return 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t index, float weight)
{
    // An index made from a negative number is huge as unsigned and fails this test. The cast in
    // the message turns it back, so 0xFFFFFFFF is printed as -1.
    if (index >= uint32_t(m_BlendShapeChannelCount))
    {
        const std::string text = "Array index (" + std::to_string(int32_t(index)) +
                                 ") is out of bounds (size=" + std::to_string(m_BlendShapeChannelCount) + ")";
        LogObjectError(text.c_str(), *this);
        return;
    }
    // The array grows to the full channel count at once: with 5 channels and no weights yet,
    // setting index 2 creates five entries, of which the other four are 0.
    if (m_BlendShapeWeights.size() < size_t(index) + 1)
        m_BlendShapeWeights.resize(size_t(m_BlendShapeChannelCount), 0.0f);
    m_BlendShapeWeights[index] = weight;
}

// The animator component's class.
constexpr ClassID kAnimatorClassID = 95;

// Finds the nearest animator and has the animation module turn the mesh's bone name hashes into
// skeleton indices. The indices, the root index and m_BoundAnimator are set together; after a
// failure m_BoundAnimator is null and the renderer counts as unbound.
bool SkinnedMeshRenderer::BindToAnimator()
{
    ClearAnimatorBinding();
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    // The indices found from the hashes are used one per bind pose later, so the two arrays must
    // have the same length.
    if (mesh->GetBoneNameHashes().size() != mesh->GetBindposes().size())
    {
        LogObjectError("Bones do not match bindpose.", *this);
        return false;
    }
    Transform* own = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransformPtr() : nullptr;
    Component* animator = nullptr;
    Transform* animatorTransform = nullptr;
    // The walk starts at the renderer's own transform, so an animator on the same object wins over
    // one further up. When one is found, animatorTransform is the transform that carries it.
    for (Transform* t = own; t != nullptr && animator == nullptr; t = t->GetParent())
        if (GameObject* owner = t->GetGameObjectPtr())
        {
            animator = owner->QueryComponentByClassId(kAnimatorClassID);
            animatorTransform = t;
        }
    IAnimation* animation = GetAnimationModule();
    if (animator == nullptr || animation == nullptr)
        return false;

    uint16_t rootIndex = 0;
    // With the animator on the same object the root index stays 0. Otherwise the root is looked up
    // by hash: the one stored in the mesh or, if that is 0, the CRC32 of this object's path
    // relative to the animator.
    if (animatorTransform != own)
    {
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        if (rootHash == 0)
        {
            const core::string path = own->CalculateTransformPath(animatorTransform);
            rootHash = CRC32Finish(CRC32Update(CRC32Init(), path.c_str(), path.size()));
        }
        if (!animation->BindSkeleton(*animator, &rootHash, 1, &rootIndex))
            return false;
    }
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    // The module writes one index per hash, so the array is sized first. On failure it is emptied
    // here, because ClearAnimatorBinding returns early while no animator is bound.
    m_SkeletonIndices.resize(hashes.size());
    if (!animation->BindSkeleton(*animator, hashes.data(), hashes.size(), m_SkeletonIndices.data()))
    {
        m_SkeletonIndices = dynamic_array<uint16_t>();
        return false;
    }
    m_SkeletonRootIndex = rootIndex;
    m_BoundAnimator = animator;
    // Registered last, so a failed attempt leaves no event behind. ClearAnimatorBinding removes it
    // with the same function and user data.
    AddEvent(*animator, &SkinnedMeshRenderer::OnAnimatorEvent, this);
    return true;
}

// Runs before each use of m_SkeletonIndices. The count matters because the jobs take their length
// from the bind poses: 30 indices for a mesh that now has 40 bind poses would be read past their
// end.
bool SkinnedMeshRenderer::EnsureAnimatorBinding()
{
    // A mesh edited in place may have changed its bind poses since the binding was made.
    if (m_BoundAnimator != nullptr && m_CachedMesh != nullptr &&
        m_SkeletonIndices.size() == m_CachedMesh->GetBindposes().size())
        return true;
    return BindToAnimator();
}

void SkinnedMeshRenderer::ClearAnimatorBinding()
{
    // m_BoundAnimator tells whether a binding exists, which makes repeated calls harmless.
    // RemoveEvent needs the pointer, so it is cleared last.
    if (m_BoundAnimator == nullptr)
        return;
    RemoveEvent(*m_BoundAnimator, &SkinnedMeshRenderer::OnAnimatorEvent, this);
    m_SkeletonIndices = dynamic_array<uint16_t>();
    m_SkeletonRootIndex = 0;
    m_BoundAnimator = nullptr;
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, uint32_t eventKind)
{
    // An animator that clears its bindings, or goes away, leaves the renderer to bind again later.
    if (eventKind == kObjectEventAnimatorClearing || eventKind == kObjectEventWillDestroy)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearAnimatorBinding();
}

// --- Skin list ---

void SkinnedMeshRenderer::LinkSkinList()
{
    // Inserting a member again would overwrite its neighbour links and break the chain, so it
    // stays where it is.
    if (IsInSkinList())
        return;
    m_SkinListPrevious = s_SkinListTail;
    m_SkinListNext = nullptr;
    if (s_SkinListTail != nullptr)
        s_SkinListTail->m_SkinListNext = this;
    else
        s_SkinListHead = this;
    s_SkinListTail = this;
}

void SkinnedMeshRenderer::UnlinkSkinList()
{
    if (!IsInSkinList())
        return;
    // A missing neighbour means that this renderer is at that end of the list, so the head or the
    // tail moves instead. For a lone member both become null.
    if (m_SkinListPrevious != nullptr)
        m_SkinListPrevious->m_SkinListNext = m_SkinListNext;
    else
        s_SkinListHead = m_SkinListNext;
    if (m_SkinListNext != nullptr)
        m_SkinListNext->m_SkinListPrevious = m_SkinListPrevious;
    else
        s_SkinListTail = m_SkinListPrevious;
    m_SkinListPrevious = m_SkinListNext = nullptr;
}

// Tests all the conditions anew instead of tracking what changed, so it can be called after a
// change to any of them. Linking a member or unlinking a non-member does nothing.
void SkinnedMeshRenderer::UpdateSkinListMembership(bool active)
{
    if (m_Visible && GetEnabled() && active)
        LinkSkinList();
    else
        UnlinkSkinList();
}

void SkinnedMeshRenderer::UpdateSceneMembership()
{
    const bool active = IsActiveAndEnabled();
    // The bounds of these renderers depend on transforms other than their own, so they are put in
    // the scene and marked dirty even if their own transform has not moved.
    if (active && (m_UpdateWhenOffscreen || !m_RootBone.IsNull()))
    {
        SetInScene(true);
        MarkTransformDirty();
    }
    UpdateSkinListMembership(active);
    Super::UpdateSceneMembership();
}

void SkinnedMeshRenderer::BecameVisible()
{
    Super::BecameVisible();
    // Set before UpdateSkinListMembership, which reads it.
    m_Visible = true;
    if (m_UpdateWhenOffscreen || !m_RootBone.IsNull())
        SetTransformDirty();
    UpdateSkinListMembership(IsActiveAndEnabled());
    // An invisible renderer is off the list and not skinned with the others, so its buffer may
    // hold an old pose. The flag makes AddToRenderNodeQueue skin on demand unless
    // UpdateSkinnedMeshes comes first; PrepareSkin clears it.
    m_NeedsSkinning = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    m_Visible = false;
    // Only the list membership ends. The vertex buffer and the animator binding are kept for the
    // next time the renderer is seen.
    UpdateSkinListMembership(IsActiveAndEnabled());
}

size_t GetVisibleSkinnedMeshCount()
{
    size_t count = 0;
    for (SkinnedMeshRenderer* r = SkinnedMeshRenderer::s_SkinListHead; r != nullptr; r = r->m_SkinListNext)
        ++count;
    return count;
}

// --- Bones and bounds ---

int32_t SkinnedMeshRenderer::BonesPerVertex() const
{
    // Quality 0 defers to the current quality level, and while no settings are loaded one bone per
    // vertex is used. For a mesh with bones PrepareSkin accepts just 1, 2 and 4.
    if (m_Quality != 0)
        return m_Quality;
    const QualitySettings* settings = GetQualitySettingsIfLoaded();
    return settings != nullptr ? settings->GetCurrent().blendWeights : 1;
}

// Fills out with bone-to-world matrices, from the animator's pose if the renderer lists no bones
// and from the listed transforms otherwise. After false the contents of out must not be used, as
// they may be partly written.
bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, size_t count)
{
    if (m_Bones.empty() && count > 0 && m_CachedMesh != nullptr && !m_CachedMesh->GetBindposes().empty())
    {
        IAnimation* animation = GetAnimationModule();
        if (!EnsureAnimatorBinding() || animation == nullptr || count > m_SkeletonIndices.size())
            return false;
        SkinMatrixJobData job;
        job.animator = m_BoundAnimator;
        job.skeletonIndices = m_SkeletonIndices.data();
        job.rootIndex = m_SkeletonRootIndex;
        job.count = int32_t(count);
        // Plain world matrices are wanted here, since the callers multiply in the bind poses and
        // the root inverse themselves.
        job.worldSpace = true;
        job.outMatrices = out;
        return animation->ComputeSkinMatrices(job);
    }
    // Fewer listed bones than requested is a failure, while surplus bones are ignored.
    if (count > m_Bones.size())
        return false;
    bool found = false;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* bone = ResolveTransform(m_Bones[i]);
        if (bone == nullptr)
        {
            // The identity keeps the slot defined when a bone is missing. The call fails only if
            // no bone resolves: with three bones, one that is present is enough.
            out[i] = Matrix4x4f::Identity();
            continue;
        }
        bone->GetCachedWorldMatrix(out[i]);
        found = true;
    }
    return found;
}

// Computes rootInverse * bone world * bind pose for each bone. The bind pose takes a vertex from
// the mesh into the bone's space, the bone takes it into the world, and the root inverse into the
// space of the skinned buffer. Needs a cached mesh and one slot in out per bind pose. The slot is
// both source and result, which is why boneInRoot holds the first product.
bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out)
{
    const dynamic_array<Matrix4x4f>& bindPoses = m_CachedMesh->GetBindposes();
    if (!GetBoneWorldMatrices(out, bindPoses.size()))
        return false;
    for (size_t i = 0; i < bindPoses.size(); ++i)
    {
        Matrix4x4f boneInRoot;
        MultiplyMatrices4x4(rootInverse, out[i], boneInRoot);
        MultiplyMatrices4x4(boneInRoot, bindPoses[i], out[i]);
    }
    return true;
}

// Unites the boxes of the bones, each moved by its matrix, so the result lies in the space the
// matrices lead to: the world for offscreen updates, the root's space for m_AABB. It fails on an
// influence that names no bone or on too few boxes. If no box is usable it succeeds with both
// corners at the origin.
bool SkinnedMeshRenderer::CalculateBoneBoundsMinMax(const Matrix4x4f* matrices, Vector3f& outMin, Vector3f& outMax)
{
    const size_t bones = m_CachedMesh->GetBindposes().size();
    if (!InfluencesWithin(m_CachedMesh->GetBoneWeights(), int32_t(bones)))
        return false;
    const dynamic_array<BoneBounds>& boxes = m_CachedMesh->GetBoneBounds();
    if (boxes.size() < bones)
        return false;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The limits start inverted, so the first box sets both corners without a special case.
    outMin = Vector3f(kInfinity, kInfinity, kInfinity);
    outMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
    bool any = false;
    for (size_t i = 0; i < bones; ++i)
    {
        const BoneBounds& box = boxes[i];
        // Skips a box that is inverted in x. The negated form also catches NaN, for which every
        // comparison is false.
        if (!(box.min.x <= box.max.x))
            continue;
        const AABB world = TransformAABB(FromMinMax(box.min, box.max), matrices[i]);
        // The transformed box is axis-aligned, so its two extreme corners widen the result as much
        // as all eight would.
        Widen(outMin, outMax, world.GetMin());
        Widen(outMin, outMax, world.GetMax());
        any = true;
    }
    if (!any)
        outMin = outMax = Vector3f(0, 0, 0);
    return true;
}

// Fills m_TransformInfo with the draw matrix, the scale flags and the two boxes. The bounds come
// from the current bones when the renderer updates offscreen, and otherwise from m_AABB, which is
// computed first while it is dirty. On each path the local box is relative to the root's position
// and rotation without its scale.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Transform* root = GetActualRootBone();
    Vector3f position(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    uint8_t rootType = 0;
    if (root != nullptr)
        rootType = root->GetPositionAndRotationWithTransformType(position, rotation);
    Matrix4x4f poseMatrix;
    poseMatrix.SetTR(position, rotation);
    Mesh* mesh = m_CachedMesh;
    const bool skinned = mesh == nullptr || !mesh->GetBoneWeights().empty();
    Matrix4x4f rootWorld = Matrix4x4f::Identity();
    if (root != nullptr)
        root->GetCachedWorldMatrix(rootWorld);
    // Skinned vertices already contain the scale, because the root inverse used for them has none,
    // so the matrix may add only position and rotation; rootWorld would scale them twice. A mesh
    // without bone weights has no such step and needs the full matrix.
    if (skinned || rootType == 0)
    {
        info.worldMatrix = poseMatrix;
        // The matrix has no scale, so the scale flags are dropped. The odd negative one stays,
        // since mirrored vertices still turn the winding of the triangles around.
        info.transformType = rootType & kOddNegativeScaleTransform;
    }
    else
    {
        info.worldMatrix = rootWorld;
        const int kind = rootWorld.ClassifyScale(kScaleEpsilon);
        info.transformType = (kind == 2   ? kNonUniformScaleTransform
                              : kind == 1 ? kUniformScaleTransform
                                          : 0) |
                             (rootType & kOddNegativeScaleTransform);
    }
    // Blended normals are not unit length: shaders renormalise them.
    if (BonesPerVertex() != 1)
        info.transformType |= kNonUniformScaleTransform;

    // World matrices times bind poses lead from the mesh straight to the world, so the united box
    // is a world box and the local one is derived from it. If the matrices or boxes cannot be had,
    // control falls through to m_AABB.
    if (m_UpdateWhenOffscreen && skinned && mesh != nullptr)
    {
        const size_t bones = mesh->GetBindposes().size();
        dynamic_array<Matrix4x4f> matrices(kMemTempAlloc);
        matrices.resize(bones);
        Vector3f low, high;
        if (bones > 0 && GetBoneWorldMatrices(matrices.data(), bones))
        {
            for (size_t i = 0; i < bones; ++i)
            {
                // Copied first, because the product is written to the slot it is read from.
                const Matrix4x4f world = matrices[i];
                MultiplyMatrices4x4(world, mesh->GetBindposes()[i], matrices[i]);
            }
            if (CalculateBoneBoundsMinMax(matrices.data(), low, high))
            {
                info.worldAABB = FromMinMax(low, high);
                Matrix4x4f inverse;
                inverse.SetTRInverse(position, rotation);
                info.localAABB = TransformAABB(info.worldAABB, inverse);
                return;
            }
        }
    }
    if (m_DirtyAABB)
    {
        if (skinned)
        {
            const size_t bones = mesh != nullptr ? mesh->GetBindposes().size() : 0;
            dynamic_array<Matrix4x4f> matrices(kMemTempAlloc);
            matrices.resize(bones);
            Matrix4x4f inverse = Matrix4x4f::Identity();
            if (root != nullptr)
                inverse = root->GetWorldToLocalMatrixNoScale();
            Vector3f low, high;
            bool done = false;
            if (bones > 0 && CalculateSkinMatrices(inverse, matrices.data()))
                done = CalculateBoneBoundsMinMax(matrices.data(), low, high);
            // The flag is cleared only on success. A failure leaves a zero box for now, and the
            // next call tries again.
            if (done)
            {
                m_AABB = FromMinMax(low, high);
                m_DirtyAABB = false;
            }
            else
                m_AABB = kZeroBounds;
        }
        else
        {
            // The mesh is not null here, since a missing mesh counts as skinned.
            m_AABB = mesh->GetBounds();
            m_DirtyAABB = false;
        }
    }
    info.localAABB = m_AABB;
    // With a scaled root the box goes to the world through the full matrix and back through the
    // unscaled pose, so the scale ends up in the local box: extent 1 under an unrotated root
    // scaled by 2 becomes extent 2 in both. Without scale the pose matrix is the whole transform.
    if (rootType != 0)
    {
        info.worldAABB = TransformAABB(m_AABB, rootWorld);
        Matrix4x4f inverse;
        inverse.SetTRInverse(position, rotation);
        info.localAABB = TransformAABB(info.worldAABB, inverse);
    }
    else
        info.worldAABB = TransformAABB(m_AABB, poseMatrix);
}

// --- Skinning ---

bool SkinnedMeshRenderer::UseGPUSkinning() const
{
    const PlayerSettings* settings = GetPlayerSettings();
    return m_SkinPoseBuffer != nullptr && settings != nullptr && settings->GetGPUSkinning() &&
           GetGraphicsCaps().supportsGPUSkinning;
}

// Gathers the inputs of one skin and fits the vertex buffer to them, but skins nothing itself. The
// caller owns a non-null result and passes it to QueueSkin or frees it. Null means that there is
// nothing to skin or that the data cannot be used. The flags allow the GPU path, leave the vertex
// buffer alone or direct the output to m_CPUSkinOutput.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(uint32_t flags)
{
    m_NeedsSkinning = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    const SharedMeshData& data = mesh->GetSharedData();
    const VertexData& vertices = data.vertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    const uint32_t stride = vertices.GetStream(0).stride;
    const uint32_t mask = vertices.GetChannelMask();
    // The skin reads positions from the start of the first stream, and stream 0 must lie inside the
    // vertex data.
    const ChannelInfo& positions = vertices.GetChannel(kShaderChannelVertex);
    // The sum is done in 64 bits so that it cannot wrap: a stride of 64 times 0x4000000 vertices
    // is 2^32, which would be 0 in 32 bits.
    if (vertexCount == 0 || (mask & 1u) == 0 || positions.stream != 0 || positions.offset != 0 ||
        positions.format != kChannelFormatFloat || positions.dimension < 3 || stride < 12 ||
        uint64_t(vertices.GetStream(0).offset) + uint64_t(stride) * vertexCount > vertices.GetDataSize())
        return nullptr;

    int32_t bones = int32_t(data.bindPoses.size());
    // The mesh's channels may have gone since the count was taken (Mesh::ClearBlendShapes): only the
    // channels it still has apply.
    const size_t channels = std::min(
        {size_t(m_BlendShapeChannelCount), m_BlendShapeWeights.size(), mesh->GetBlendShapeData().channels.size()});
    // Ends up one past the last channel whose weight exceeds the epsilon, so trailing zeros are
    // left out while those in between stay: weights 0, 50, 0, 0 give 2.
    int32_t weights = 0;
    for (size_t i = 0; i < channels; ++i)
        if (m_BlendShapeWeights[i] > kBlendShapeWeightEpsilon)
            weights = int32_t(i) + 1;

    // Bones need one influence record per vertex and, when none are listed, an animator. If either
    // is lacking, the mesh goes on with blend shapes alone instead of failing.
    bool boneSkinning = bones > 0 && data.boneWeights.size() == vertexCount;
    if (boneSkinning && m_Bones.empty())
        boneSkinning = EnsureAnimatorBinding();
    if (!boneSkinning)
        bones = 0;
    if (bones > 0 && !InfluencesWithin(data.boneWeights, bones))
    {
        LogObjectError("Bone influences do not match bones.", *this);
        return nullptr;
    }
    const int32_t bonesPerVertex = BonesPerVertex();
    if (bones > 0 && bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
        return nullptr;
    // The GPU path takes bones only; one active blend shape moves the whole mesh to the CPU.
    const bool onGPU = (flags & kSkinAllowGPU) != 0 && bones > 0 && weights == 0 && UseGPUSkinning();

    SkinMeshInfo* info = AllocSkinMeshInfo(bones, weights, weights == 0);
    if (info == nullptr)
        return nullptr;
    info->boneCount = bones;
    info->weightCount = weights;
    info->vertexCount = int32_t(vertexCount);
    info->onGPU = onGPU;
    m_ChannelMask = mask;

    if (bones > 0)
    {
        info->bonesPerVertex = bonesPerVertex;
        info->influences = mesh->GetBoneWeightsForInfluences(bonesPerVertex);
        Transform* root = GetActualRootBone();
        const Matrix4x4f inverse = root != nullptr ? root->GetWorldToLocalMatrixNoScale() : Matrix4x4f::Identity();
        bool matrices = false;
        if (info->influences != nullptr && m_Bones.empty())
        {
            // Bound to an animator: the animation module computes them from its pose.
            IAnimation* animation = GetAnimationModule();
            SkinMatrixJobData job;
            job.animator = m_BoundAnimator;
            job.skeletonIndices = m_SkeletonIndices.data();
            job.rootIndex = m_SkeletonRootIndex;
            job.count = bones;
            // These results are used as skin matrices without further products, unlike the world
            // matrices of GetBoneWorldMatrices, so the job is given the mesh data and leaves
            // worldSpace unset.
            job.meshData = &data;
            job.outMatrices = info->skinMatrices;
            matrices = animation != nullptr && animation->ComputeSkinMatrices(job);
        }
        else if (info->influences != nullptr)
            matrices = CalculateSkinMatrices(inverse, info->skinMatrices);
        if (!matrices)
        {
            // The record has not been handed out yet, so it must be freed here.
            FreeSkinMeshInfo(info);
            return nullptr;
        }
    }
    else
        info->skinMatrices = nullptr;
    if (weights > 0)
    {
        // The weights are copied because a job may read them after the renderer's own array has
        // changed.
        std::memcpy(info->blendShapeWeights, m_BlendShapeWeights.data(), sizeof(float) * size_t(weights));
        info->blendShapeData = &mesh->GetBlendShapeData();
    }
    info->input = vertices.GetDataPtr() + vertices.GetStream(0).offset;
    // The output keeps the layout of stream 0, so the skinned buffer can take that stream's place
    // in a draw.
    info->inputStride = info->outputStride = int32_t(stride);

    if ((flags & kSkinKeepVertexBuffer) == 0)
    {
        GfxDevice* device = GetGfxDevicePtr();
        if (device != nullptr)
        {
            const int32_t usage =
                onGPU ? kUsageGPUWritten : (device->GetRenderer() == 0 ? kUsageStream : kUsageDynamic);
            const size_t size = size_t(stride) * vertexCount;
            // A buffer of another device cannot be used on this one, so a new one is created. The
            // usage of -1 then forces the sizing below even if the byte size is the same.
            if (m_SkinnedVertexBuffer == nullptr || m_SkinBufferDevice != device)
            {
                m_SkinnedVertexBuffer = device->CreateVertexBuffer();
                m_SkinBufferDevice = device;
                m_SkinnedBufferUsage = -1;
            }
            // Passes a usage and a size but no data, so it is needed only when one of them
            // changes; otherwise the buffer is reused from frame to frame.
            if (m_SkinnedVertexBuffer != nullptr && (usage != m_SkinnedBufferUsage || size != m_SkinnedBufferSize))
            {
                device->UpdateBuffer(m_SkinnedVertexBuffer, usage, 0, size, nullptr, 0);
                m_SkinnedBufferUsage = usage;
                m_SkinnedBufferSize = size;
            }
        }
    }
    // The GPU path reads the mesh's device buffers, so the offsets and the CPU output below are
    // not needed for it.
    if (onGPU)
        return info;

    // Normals and tangents are skinned in place only as whole float vectors inside a vertex.
    auto channelFits = [&](int channel, int dimension) {
        const ChannelInfo& c = vertices.GetChannel(channel);
        // Twelve bytes are three floats: with a stride of 32, offset 20 just fits and offset 24
        // does not.
        return (mask & (1u << channel)) != 0 && c.stream == 0 && c.format == kChannelFormatFloat &&
               c.dimension >= dimension && uint32_t(c.offset) + 12 <= stride;
    };
    info->hasNormals = channelFits(kShaderChannelNormal, 3);
    info->normalOffset = info->hasNormals ? vertices.GetChannel(kShaderChannelNormal).offset : 0;
    info->hasTangents = channelFits(kShaderChannelTangent, 4);
    info->tangentOffset = info->hasTangents ? vertices.GetChannel(kShaderChannelTangent).offset : 0;
    if ((flags & kSkinIntoCPUOutput) != 0)
    {
        // The memory belongs to the renderer and is overwritten by the next skin that uses this
        // flag.
        m_CPUSkinOutput.resize(size_t(vertexCount) * stride);
        info->output = m_CPUSkinOutput.data();
    }
    return info;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinForRender(uint32_t flags)
{
    SkinMeshInfo* info = PrepareSkin(flags);
    // The GPU reads the influences from a device buffer, which must hold the same number of bones
    // per vertex as the record.
    if (info != nullptr && info->onGPU)
        info->boneBuffer = m_CachedMesh->GetSkinBuffer(info->bonesPerVertex);
    return info;
}

// Works like PrepareSkin for bones only: no blend shapes, no vertex buffer and no output. The
// matrices are relative to the given matrix instead of the root bone. The caller owns the result.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinForParticles(const Matrix4x4f& matrix)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return nullptr;
    const SharedMeshData& data = mesh->GetSharedData();
    const int32_t bones = int32_t(data.bindPoses.size());
    if (bones == 0 || data.boneWeights.size() != data.vertexData.GetVertexCount() ||
        (m_Bones.empty() && !EnsureAnimatorBinding()))
        return nullptr;
    if (!InfluencesWithin(data.boneWeights, bones))
    {
        LogObjectError("Bone influences do not match bones.", *this);
        return nullptr;
    }
    SkinMeshInfo* info = AllocSkinMeshInfo(bones, 0, false);
    if (info == nullptr)
        return nullptr;
    Matrix4x4f inverse;
    // A matrix without an inverse, or bones that give no matrices, end the preparation, and the
    // record goes back first.
    if (!Matrix4x4f::InvertAffine(matrix, inverse) || !CalculateSkinMatrices(inverse, info->skinMatrices))
    {
        FreeSkinMeshInfo(info);
        return nullptr;
    }
    info->boneCount = bones;
    info->bonesPerVertex = BonesPerVertex();
    info->influences = mesh->GetBoneWeightsForInfluences(info->bonesPerVertex);
    info->vertexCount = int32_t(data.vertexData.GetVertexCount());
    info->input = data.vertexData.GetDataPtr() + data.vertexData.GetStream(0).offset;
    info->inputStride = info->outputStride = data.vertexData.GetStream(0).stride;
    return info;
}

// Runs as the job that QueueSkin schedules, with the record as its user data. The mapped memory is
// known only now, so the record receives its output pointer here.
void SkinnedMeshRenderer::RunSkinGeometryJob(GeometryJobData* data)
{
    auto* info = static_cast<SkinMeshInfo*>(data->userData);
    info->mappedOutput = data->output != nullptr ? data->output->vertices : nullptr;
    // The buffer holds exactly the stream; a smaller mapping is not written.
    if (data->output != nullptr && data->output->vertexSize < size_t(info->vertexCount) * size_t(info->outputStride))
        info->mappedOutput = nullptr;
    // Called even without a mapping, because the record was queued with freeAfterSkinning and
    // nothing here frees it.
    SkinJob(info);
}

// Takes over the record on every path: the GPU path and a missing vertex buffer free it here,
// while a scheduled job has it freed after skinning.
void SkinnedMeshRenderer::QueueSkin(SkinMeshInfo* info, bool lastGPUSkin, GfxDevice& device)
{
    // The renderer has one m_SkinJob, one output and one fence, so the previous job must end
    // before they are overwritten.
    WaitForSkin();
    if (info == nullptr)
        return;
    if (info->onGPU)
    {
        // The pose goes up before SkinOnGPU, which gets the buffer through info->poseBuffer.
        device.UpdateSkinPoseBuffer(m_SkinPoseBuffer, info->skinMatrices, info->boneCount);
        MeshDrawRecord buffers;
        if (m_CachedMesh->PrepareDrawBuffers(buffers, m_ChannelMask, nullptr) && buffers.streamCount > 0)
        {
            info->source = buffers.streams[0];
            info->destination = m_SkinnedVertexBuffer;
            info->poseBuffer = m_SkinPoseBuffer;
            info->channelMask = m_ChannelMask & ((1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                                 (1u << kShaderChannelTangent));
            info->lastThisFrame = lastGPUSkin;
            device.SkinOnGPU(*info);
        }
        FreeSkinMeshInfo(info);
        return;
    }
    if (m_SkinnedVertexBuffer == nullptr)
    {
        FreeSkinMeshInfo(info);
        return;
    }
    // The job outlives this call and info->input points into the mesh data, so the record acquires
    // that data.
    info->meshData = m_CachedMesh->AcquireSharedData();
    info->output = nullptr;
    info->freeAfterSkinning = true;
    m_SkinFence = device.AllocateGeometryJobFence();
    m_SkinJob = GeometryJobData();
    m_SkinJobOutput = GeometryJobOutput();
    m_SkinJob.fence = m_SkinFence;
    m_SkinJob.output = &m_SkinJobOutput;
    m_SkinJob.userData = info;
    m_SkinJob.vertexBuffer = m_SkinnedVertexBuffer;
    m_SkinJob.vertexBytes = m_SkinnedBufferSize;
    m_SkinJob.vertexStride = uint32_t(info->outputStride);
    m_SkinJob.vertexCount = uint32_t(info->vertexCount);
    device.ScheduleGeometryJobs(&SkinnedMeshRenderer::RunSkinGeometryJob, &m_SkinJob, 1);
}

void SkinnedMeshRenderer::WaitForSkin()
{
    // Fence 0 stands for no pending job, so repeated calls return at once.
    if (m_SkinFence == 0)
        return;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SyncGeometryJob(m_SkinFence);
    m_SkinFence = 0;
}

// Skins this one renderer outside the common pass. For three renderer types the flags are 0, which
// keeps the work on the CPU; for the rest a GPU skin counts as the last one, since no others
// follow it here. True means queued, not finished, so the caller still has to wait.
bool SkinnedMeshRenderer::SkinOnDemand()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return false;
    const int32_t type = device->GetRenderer();
    const uint32_t flags = type == 11 || type == 14 || type == 17 ? 0u : uint32_t(kSkinAllowGPU);
    SkinMeshInfo* info = PrepareSkinForRender(flags);
    if (info == nullptr)
        return false;
    QueueSkin(info, flags != 0, *device);
    return true;
}

void UpdateSkinnedMeshes(int32_t pass)
{
    // No cloth simulation feeds on skinned meshes here: the cloth pass has nothing to skin.
    if (pass != kSkinPassRender)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinMeshInfo*> records(kMemTempAlloc);
    // All records are prepared before the first is queued, because only then is the last GPU skin
    // known: CPU, GPU, GPU, CPU gives 2. The index counts records, not list members, as renderers
    // without a record are left out.
    int32_t lastGPU = -1;
    for (SkinnedMeshRenderer* r = SkinnedMeshRenderer::s_SkinListHead; r != nullptr; r = r->m_SkinListNext)
    {
        SkinMeshInfo* info = r->PrepareSkinForRender(kSkinAllowGPU);
        if (info == nullptr)
            continue;
        if (info->onGPU)
            lastGPU = int32_t(records.size());
        renderers.push_back(r);
        records.push_back(info);
    }
    for (size_t i = 0; i < records.size(); ++i)
        renderers[i]->QueueSkin(records[i], int32_t(i) == lastGPU, *device);
}

// --- Drawing ---

int32_t SkinnedMeshRenderer::GetMeshSortID() const
{
    return m_CachedMesh != nullptr ? int32_t(m_CachedMesh->GetSortID()) : 0;
}

// Adds one node that draws the skinned buffer and returns its index, or a negative value on
// failure. The mesh, its device data and the skin are settled before the base class adds the node,
// so a failure in any of them leaves the queue as it was.
int32_t SkinnedMeshRenderer::AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex,
                                                  int32_t tagID)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return -1;
    // Changed vertices or indices go to the device first, because both GPU skinning and the draw
    // read the mesh's device buffers.
    if ((mesh->GetStateFlags() & (Mesh::kVerticesChanged | Mesh::kIndicesChanged)) != 0)
        mesh->UploadToDevice();
    if (mesh->GetSharedRenderingData() == nullptr)
        return -1;
    if ((m_NeedsSkinning || m_SkinnedVertexBuffer == nullptr) && !SkinOnDemand())
        return -1;
    // The draw reads m_SkinnedVertexBuffer, so a job that still writes it must end first, whether
    // it was queued just now or by UpdateSkinnedMeshes.
    WaitForSkin();
    const int32_t index = Renderer::AddToRenderNodeQueue(queue, listIndex, sceneIndex, tagID);
    if (index < 0)
        return index;
    const uint32_t offset = queue.AllocateExtraData(uint32_t(sizeof(MeshRenderData)));
    RenderNode& node = queue.nodes[index];
    node.nodeType = kRenderNodeSkinnedMeshRenderer;
    node.meshSortID = int32_t(mesh->GetSortID());
    node.staticBatchKey = 0;
    node.customDataOffset = int32_t(offset);
    MeshRenderData* data = new (queue.GetExtra<MeshRenderData>(offset)) MeshRenderData();
    FillMeshRenderData(*data, *mesh, nullptr, GetInstanceID(), m_SkinnedVertexBuffer);
    node.renderCallback = &DrawMeshRenderNode;
    // Each renderer draws from a vertex buffer of its own, so no batch routine is given.
    node.renderBatchCallback = nullptr;
    node.cleanupCallback = &CleanupMeshRenderNode;
    return index;
}

void SkinnedMeshRenderer::Render(int32_t subsetIndex, const ShaderChannelBindings& bindings)
{
    // One node of its own, drawn by the mesh node routine, so the skinned stream replaces the
    // mesh's first one as in every other draw.
    RenderNodeQueue queue;
    // Brings the same checks, on-demand skin and wait as a queued draw, so a missing mesh or a
    // failed skin simply draws nothing.
    const int32_t index = AddToRenderNodeQueue(queue, -1, -1, 0);
    if (index < 0 || queue.nodes[index].renderCallback == nullptr)
        return;
    queue.nodes[index].renderCallback(queue, uint32_t(index), bindings, subsetIndex);
}
