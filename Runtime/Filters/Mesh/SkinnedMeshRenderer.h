#pragma once

#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// A renderer whose mesh is deformed every frame by blend-shape weights and bones, drawn from a
// vertex buffer of its own in place of the mesh's first stream. Visible renderers are listed
// (GetVisibleSkinnedMeshCount) and skinned once a frame by UpdateSkinnedMeshes before rendering;
// a renderer drawn without having been skinned skins on demand. Bones come from "m_Bones"; a
// renderer without them but with bind poses binds to the animator on its game object or above it
// through the animation module (GetAnimationModule), which then writes its skin matrices. Without a
// module, or when binding fails, it stays unbound and is skinned by its blend shapes alone. Main
// thread; the skin jobs read only their record.
//
//   renderer.SetSharedMesh(mesh);
//   renderer.SetBlendShapeWeight(0, 100.0f);
//   UpdateSkinnedMeshes(kSkinPassRender);
//   renderer.AddToRenderNodeQueue(queue, -1, -1, 0);

class Transform;

// PrepareSkin flags.
enum SkinPrepareFlags : uint32_t
{
    kSkinKeepVertexBuffer = 1 << 0,
    kSkinIntoCPUOutput = 1 << 1,
    kSkinAllowGPU = 1 << 3,
};

// UpdateSkinnedMeshes passes.
enum SkinPass : int32_t
{
    kSkinPassCloth = 0,
    kSkinPassRender = 1,
};

class SkinnedMeshRenderer : public Renderer
{
    MIREL_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)

public:
    explicit SkinnedMeshRenderer(MemoryLabel label);
    ~SkinnedMeshRenderer() override;

    // Registers the mesh messages, the stored renames and the blend-shape binding.
    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    void DeactivateComponent(uint32_t deactivationMode) override;
    void UpdateTransformInfo() override;
    void UpdateSceneMembership() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) override;
    int32_t AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex, int32_t tagID) override;
    int32_t GetMeshSortID() const override;

    void SetSharedMesh(Mesh* mesh);
    Mesh* GetMesh() const;
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    // Instance ids of transforms; missing ones skin with the identity.
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(Transform* root);
    // The root bone, or the renderer's own transform without one.
    Transform* GetActualRootBone() const;
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool update);
    const AABB& GetLocalBounds() const { return m_AABB; }
    void SetLocalBounds(const AABB& bounds);
    bool GetBoundsDirty() const { return m_DirtyAABB; }

    // 0 past the channels or the stored weights.
    float GetBlendShapeWeight(uint32_t index) const;
    // Index past the channels (a negative one among them) logs and changes nothing.
    void SetBlendShapeWeight(uint32_t index, float weight);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    int32_t GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }

    bool IsVisible() const { return m_Visible; }
    bool IsInSkinList() const { return m_SkinListPrevious != nullptr || s_SkinListHead == this; }
    GfxBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertexBuffer; }
    const dynamic_array<uint8_t>& GetCPUSkinOutput() const { return m_CPUSkinOutput; }
    GPUSkinPoseBuffer* GetSkinPoseBuffer() const { return m_SkinPoseBuffer; }
    // The animator this renderer's bones are bound to, and the skeleton node of each bind pose.
    Component* GetBoundAnimator() const { return m_BoundAnimator; }
    const dynamic_array<uint16_t>& GetSkeletonIndices() const { return m_SkeletonIndices; }
    uint16_t GetSkeletonRootIndex() const { return m_SkeletonRootIndex; }

    // The frame's record for this renderer, or null when it cannot be skinned (flags:
    // SkinPrepareFlags).
    SkinMeshInfo* PrepareSkin(uint32_t flags);
    // PrepareSkin, with the mesh's bone buffer on the GPU path.
    SkinMeshInfo* PrepareSkinForRender(uint32_t flags);
    // Skin matrices relative to the matrix, no blend shapes, no output: for particle emission,
    // which frees the record with FreeSkinMeshInfo.
    SkinMeshInfo* PrepareSkinForParticles(const Matrix4x4f& matrix);
    // Hands the record to the device: skinned there (and freed) on the GPU, else as a geometry job
    // into the skinned vertex buffer.
    void QueueSkin(SkinMeshInfo* info, bool lastGPUSkin, GfxDevice& device);
    void WaitForSkin();
    bool SkinOnDemand();
    bool UseGPUSkinning() const;

private:
    friend void UpdateSkinnedMeshes(int32_t pass);
    friend size_t GetVisibleSkinnedMeshCount();

    void UpdateCachedMesh();
    // Binds a renderer without "m_Bones" to the animator above it; false leaves it unbound.
    bool BindToAnimator();
    // True when bound with one skeleton index per bind pose, binding now when not.
    bool EnsureAnimatorBinding();
    void ClearAnimatorBinding();
    static void OnAnimatorEvent(void* userData, Object* object, uint32_t eventKind);
    void UpdateSkinListMembership(bool active);
    void LinkSkinList();
    void UnlinkSkinList();
    bool IsActiveAndEnabled() const;
    int32_t BonesPerVertex() const;
    bool CalculateSkinMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out);
    bool GetBoneWorldMatrices(Matrix4x4f* out, size_t count);
    bool CalculateBoneBoundsMinMax(const Matrix4x4f* matrices, Vector3f& outMin, Vector3f& outMax);
    void ReleaseDeviceObjects();

    static void OnMeshDeleted(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnMeshChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void RunSkinGeometryJob(GeometryJobData* data);

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_SkeletonIndices;
    uint16_t m_SkeletonRootIndex = 0;
    Component* m_BoundAnimator = nullptr;
    int32_t m_BlendShapeChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB;
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_DirtyAABB = true;
    bool m_Visible = false;
    bool m_NeedsSkinning = false;
    uint32_t m_ChannelMask = 0;
    GfxBuffer* m_SkinnedVertexBuffer = nullptr;
    GfxDevice* m_SkinBufferDevice = nullptr;
    int32_t m_SkinnedBufferUsage = -1;
    size_t m_SkinnedBufferSize = 0;
    dynamic_array<uint8_t> m_CPUSkinOutput;
    GPUSkinPoseBuffer* m_SkinPoseBuffer = nullptr;
    // The queued geometry job; its record lives here until WaitForSkin.
    GeometryJobFence m_SkinFence = 0;
    GeometryJobData m_SkinJob;
    GeometryJobOutput m_SkinJobOutput;
    MeshUserListNode m_MeshNode {this};
    // VisibleSkinnedMeshList links.
    SkinnedMeshRenderer* m_SkinListPrevious = nullptr;
    SkinnedMeshRenderer* m_SkinListNext = nullptr;

    static SkinnedMeshRenderer* s_SkinListHead;
    static SkinnedMeshRenderer* s_SkinListTail;
};

// Skins every listed renderer once: the render pass (1) before rendering; the cloth pass (0) finds
// no cloth here and skins nothing.
void UpdateSkinnedMeshes(int32_t pass);
// How many renderers the skin list holds.
size_t GetVisibleSkinnedMeshCount();
