#pragma once

#include "Runtime/Camera/Renderers/RenderNodeQueue.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// What culling and drawing see of anything drawable: renderer types, shadow modes and the base renderer.

class ShaderPropertySheet;
class Transform;
namespace Mirel
{
class Material;
}

// Renderer types; the type travels in every node and splits draw batches.
enum RendererType : uint8_t
{
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 4,
    kRendererParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererIntermediate = 10,
};

enum ShadowCastingMode : uint8_t
{
    kShadowCastingOff = 0,
    kShadowCastingOn = 1,
    kShadowCastingTwoSided = 2,
    kShadowCastingShadowsOnly = 3,
};

constexpr uint16_t kNoLightmapIndex = 0xFFFF;

// The renderer's cached world data; a render loop may copy it as one block.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    // Bit set from the transform; bit 2 is an odd negative scale, which flips the winding.
    int32_t transformType;
};

class BaseRenderer;

// One visible renderer of a camera's frame, with the snapshot of its world data the loops and the
// draw batcher draw from; the culling fills them.
struct VisibleNode
{
    TransformInfo transformInfo;
    BaseRenderer* renderer;
    // 0 when the node has no level-of-detail group.
    float lodFade;
    // Spot or point lights beyond the screen-rectangle groups reach it.
    bool hasAdditionalLights;
};

// What the culling and drawing code sees of anything drawable: lightmap placement, shadow flags, a
// cached world matrix and bounds, per-renderer shader properties and a sorting key. A visible
// renderer becomes a flat RenderNode through AddToRenderNodeQueue. Main thread (or a culling job
// that owns the queue it fills).
class BaseRenderer
{
public:
    explicit BaseRenderer(uint8_t rendererType);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws one sub-set with the pass already applied.
    virtual void Render(int32_t subsetIndex, const ShaderChannelBindings& bindings) = 0;
    // Appends this renderer's node and returns its index, or -1 when there is nothing to draw.
    virtual int32_t AddToRenderNodeQueue(RenderNodeQueue& queue, int32_t listIndex, int32_t sceneIndex, int32_t tagID);
    virtual bool CanBatch() const { return false; }
    // Draws several nodes of this renderer type that share a material pass.
    virtual void RenderMultiple(const BatchList& /*list*/, const ShaderChannelBindings& /*bindings*/) {}
    virtual void BecameVisible() { m_IsVisibleInScene = true; }
    virtual void BecameInvisible() { m_IsVisibleInScene = false; }
    // A camera that sees the renderer is about to draw it: the owner's "OnWillRenderObject".
    virtual void SendWillRenderObject() {}
    virtual int32_t GetLayer() const = 0;
    // Distance bias for transparent sorting.
    virtual float GetSortingFudge() const { return 0.0f; }
    virtual int32_t GetMaterialCount() const = 0;
    virtual PPtr<Mirel::Material> GetMaterial(int32_t index) const = 0;
    virtual int32_t GetSubsetIndex(int32_t index) const { return index; }
    virtual int32_t GetStaticBatchKey() const { return 0; }
    virtual int32_t GetMeshSortID() const { return 0; }
    virtual uint16_t GetSortValue() const { return 0; }
    // Recomputes m_TransformInfo from the owner.
    virtual void UpdateTransformInfo() = 0;
    // The renderer scene moved this renderer's node (its handle is its node index); -1 when it left.
    virtual void SetSceneHandle(int32_t /*handle*/) {}
    // Its destruction waits for the end of the walk that holds it (DeferredDestruction.h): walks
    // skip it from now on.
    virtual bool IsDestructionPending() const { return false; }

    // The world or local bounds, refreshed first when a dirty flag is set.
    void GetWorldAABB(AABB& out);
    void GetLocalAABB(AABB& out);
    const TransformInfo& GetTransformInfo();

    uint8_t GetRendererType() const { return m_RendererType; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }

    // which: 0 baked, 1 realtime. The stored index, 0xFFFF given as -1.
    int32_t GetLightmapIndex(int32_t which) const;
    // -1 or a value below 65536 is stored (-1 as 0xFFFF); anything else logs and stores 0xFFFF.
    void SetLightmapIndexChecked(int32_t value, int32_t which);
    void SetLightmapScaleOffset(int32_t which, const float scaleOffset[4]);
    const float* GetLightmapScaleOffset(int32_t which) const { return which == 0 ? m_LightmapST : m_DynamicLightmapST; }

    uint8_t GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }
    int32_t GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
    void SetReflectionProbeUsage(int32_t usage) { m_ReflectionProbeUsage = usage; }
    int32_t GetLightProbeUsage() const { return m_LightProbeUsage; }
    void SetLightProbeUsage(int32_t usage) { m_LightProbeUsage = usage; }
    PPtr<Transform> GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(PPtr<Transform> anchor) { m_ProbeAnchor = anchor; }
    // Usage 1: the probe cell the last interpolation found (-1 none yet); usage 2: the probe used.
    int32_t GetLightProbeIndex() const { return m_LightProbeIndex; }
    void SetLightProbeIndex(int32_t index) { m_LightProbeIndex = index; }

    // ((layer value + 0x8000) << 16) + (order + 0x8000), each half kept to 16 bits.
    uint32_t GetSortingKey() const { return m_SortingKey; }
    void SetSortingKey(int32_t layerValue, int32_t order);

    // Holds one reference to the sheet (null clears it).
    void SetCustomProperties(ShaderPropertySheet* properties);
    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }

    void SetTransformDirty() { m_TransformDirty = true; }
    void SetBoundsDirty() { m_BoundsDirty = true; }

protected:
    void RefreshTransformInfo();

    float m_LightmapST[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float m_DynamicLightmapST[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    uint16_t m_LightmapIndex = kNoLightmapIndex;
    uint16_t m_DynamicLightmapIndex = kNoLightmapIndex;
    uint8_t m_RendererType;
    uint8_t m_CastShadows = kShadowCastingOn;
    bool m_ReceiveShadows = true;
    bool m_IsVisibleInScene = false;
    int32_t m_ReflectionProbeUsage = 0;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    TransformInfo m_TransformInfo{};
    ShaderPropertySheet* m_CustomProperties = nullptr;
    uint32_t m_SortingKey = 0x80008000u;
    int32_t m_LightProbeUsage = 0;
    PPtr<Transform> m_ProbeAnchor;
    int32_t m_LightProbeIndex = -1;
};
