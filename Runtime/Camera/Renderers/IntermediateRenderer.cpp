/*
 * Sets up renderers that live for one frame and supplies the pools their memory comes from.
 * Initialize stores the transform info once and has to run before a list takes the renderer over,
 * because the list copies its layer and bounds. A property sheet is shared by reference count with
 * render nodes and is replaced, not edited, while they hold it. Each pool counts its live blocks,
 * and that count decides whether Stop may free the pages.
 */
#include "Runtime/Camera/Renderers/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderers/IntermediateRendererList.h"
#include "Runtime/Camera/Renderers/RendererScene.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/PoolAllocator.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pages of the renderer pools: a few dozen renderers each.
constexpr uint32_t kPoolPageBytes = 16 * 1024;
constexpr float kTransformTypeTolerance = 1e-5f;

// From the lengths of the three axis columns: 0 unscaled, 1 uniformly scaled, 2 otherwise. A
// mirroring matrix is also marked odd-negative, so that the device flips the winding for it as it
// does for a mirrored transform.
int32_t ComputeTransformType(const Matrix4x4f& matrix, float tolerance)
{
    const Vector3f x = matrix.GetAxisX();
    const Vector3f y = matrix.GetAxisY();
    const Vector3f z = matrix.GetAxisZ();
    // The triple product has the determinant's sign: axes (-1, 0, 0), (0, 1, 0), (0, 0, 1) give
    // -1. Mirrored matrices leave here before the lengths are compared, so even a pure mirror
    // counts as non-uniform.
    if (Dot(Cross(x, y), z) < 0.0f)
        return kNonUniformScaleTransform | kOddNegativeScaleTransform;
    const float lengths[3] = {Magnitude(x), Magnitude(y), Magnitude(z)};
    const float shortest = *std::min_element(lengths, lengths + 3);
    const float longest = *std::max_element(lengths, lengths + 3);
    if (shortest >= 1.0f - tolerance && longest <= 1.0f + tolerance)
        return kNoScaleTransform;
    // Lengths 2, 2, 2 give the ratio 1 and count as uniform; 1, 1, 2 give 2 and do not. The zero
    // test keeps a flattened axis out of the division.
    if (shortest != 0.0f && longest / shortest < 1.0f + tolerance)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}
}

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}

IntermediateRenderer::~IntermediateRenderer()
{
    // Render nodes may still hold the sheet, so only the renderer's reference is dropped.
    if (m_Properties != nullptr)
        m_Properties->Release();
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds,
                                      PPtr<Mirel::Material> material, int32_t layer, uint8_t castShadows,
                                      bool receiveShadows)
{
    m_Material = material;
    // The unsigned cast sends negative layers to 0 as well: -1 becomes 4294967295, which fails the
    // test. GetLayerMask relies on this range for its shift.
    m_Layer = uint32_t(layer) < 32u ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;

    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = ComputeTransformType(matrix, kTransformTypeTolerance);
    m_TransformInfo.localAABB = localBounds;
    m_TransformInfo.worldAABB = TransformAABB(localBounds, matrix);

    BecameVisible();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void IntermediateRenderer::SetPropertyBlock(const ShaderPropertySheet& sheet)
{
    if (m_Properties == nullptr)
        m_Properties = MIREL_NEW(ShaderPropertySheet, kMemRenderer, kMemRenderer);
    if (sheet.GetHash() != m_Properties->GetHash())
    {
        // The renderer holds its sheet once, and once more while it is the custom properties; any
        // further holder is a render node that must keep seeing what it was given.
        const int32_t ownHolds = m_CustomProperties == m_Properties ? 2 : 1;
        if (m_Properties->GetRefCount() != ownHolds)
        {
            // Dropping the custom hold before the renderer's own leaves the sheet to the nodes
            // alone.
            if (m_CustomProperties == m_Properties)
                SetCustomProperties(nullptr);
            m_Properties->Release();
            m_Properties = MIREL_NEW(ShaderPropertySheet, kMemRenderer, kMemRenderer);
        }
        m_Properties->CopyFrom(sheet);
    }
    SetCustomProperties(m_Properties);
}

IntermediateRendererList& GetIntermediateRendererListFor(Camera* camera)
{
    return camera != nullptr ? camera->GetIntermediateRenderers() : GetRendererScene().GetIntermediateRenderers();
}

// --- Pools ---

void* IntermediateRendererPool::Allocate(size_t size)
{
    // The clamp below keeps a size above 32 bits from wrapping to a small one that would fit a
    // block.
    if (m_Pool == nullptr)
        return nullptr;
    // The pool refuses (and logs) a size above its blocks.
    void* block = m_Pool->Allocate(uint32_t(std::min<size_t>(size, UINT32_MAX)));
    if (block != nullptr)
        ++m_Live;
    return block;
}

void IntermediateRendererPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    MIREL_ASSERT(m_Pool != nullptr && m_Live > 0);
    if (m_Pool == nullptr)
        return;
    m_Pool->Deallocate(block);
    --m_Live;
}

void IntermediateRendererPool::Start()
{
    // A pool that Stop kept is taken up again here with its live count intact.
    if (m_Pool == nullptr)
        m_Pool = MIREL_NEW(PoolAllocator, kMemPoolAlloc, m_BlockSize, kPoolPageBytes, kMemRenderer);
}

void IntermediateRendererPool::Stop()
{
    if (m_Pool == nullptr)
        return;
    if (m_Live != 0)
    {
        MIREL_LOG_ERROR("The \"%s\" pool still has %u renderers at shut-down; it is kept", m_Name, m_Live);
        return;
    }
    MIREL_DELETE(m_Pool, kMemPoolAlloc);
    m_Pool = nullptr;
}

void IntermediateRendererPool::Register(RuntimeCallbackRegistry& registry)
{
    // The lambdas capture nothing and get the pool back through the last argument, so the pool
    // must outlive the registration.
    registry.Register([](void* pool) { static_cast<IntermediateRendererPool*>(pool)->Start(); },
                      [](void* pool) { static_cast<IntermediateRendererPool*>(pool)->Stop(); }, 0, this);
}
