/*
 * Turns a list of points, two widths and two end colours into strip blocks for the shared strip
 * code, which prepares them per camera and draws them. The points are world or local positions
 * depending on m_UseWorldSpace, and that flag decides both how the bounds are derived and whether
 * a block carries a matrix. Changing points calls TransformChanged, and UpdateTransformInfo works
 * out the box from all points while the bounds are marked dirty. A line with fewer than two points
 * yields no block.
 */
#include "Runtime/Camera/Renderers/LineRenderer.h"

#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
constexpr uint32_t kLineFieldFlags = 2048;

// The stored part of the parameters: the widths and end colours.
struct StoredLineParameters
{
    LineParameters* parameters;

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // These names are the keys of the stored data, so the mix with and without m_ has to stay
        // for existing data to load.
        transfer.Transfer(parameters->startWidth, "startWidth", kLineFieldFlags);
        transfer.Transfer(parameters->endWidth, "endWidth", kLineFieldFlags);
        transfer.Transfer(parameters->startColor, "m_StartColor", kLineFieldFlags);
        transfer.Transfer(parameters->endColor, "m_EndColor", kLineFieldFlags);
    }
};

// The strip code gets this as a callback. The type test comes first because the static_cast is
// valid only for a real LineRenderer; other renderers yield null.
StripRenderer* LineOf(BaseRenderer* renderer)
{
    return renderer->GetRendererType() == kRendererLine ? static_cast<LineRenderer*>(renderer) : nullptr;
}
} // namespace

LineRenderer::LineRenderer(MemoryLabel label) : Renderer(label, kRendererLine), m_Positions(label)
{
    // There are no points yet; ResetToDefaults or a load with enough points turns rendering on.
    SetRenderable(false);
}

LineRenderer::~LineRenderer() = default;

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", kLineFieldFlags);
    StoredLineParameters parameters{&m_Parameters};
    transfer.Transfer(parameters, "m_Parameters", kLineFieldFlags);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(LineRenderer)

void LineRenderer::InitializeClass()
{
    // The stored "m_WorldSpace" is read as "m_UseWorldSpace" through the rename table.
    GetGlobalCallbacks().visibleRenderers[kRendererLine].Register(&LineRenderer::PrepareForCamera);
}

void LineRenderer::CleanupClass()
{
    GetGlobalCallbacks().visibleRenderers[kRendererLine].Unregister(&LineRenderer::PrepareForCamera);
}

void LineRenderer::PrepareForCamera(BaseRenderer* const* renderers, uint32_t count, Camera& camera)
{
    PrepareStripsForCamera(renderers, count, camera, &LineOf);
}

void LineRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_UseWorldSpace = true;
    m_Positions.clear();
    m_Positions.reserve(2);
    // Two points are the fewest that draw; the default line runs one unit along z.
    m_Positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    m_Positions.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    m_Parameters.startColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    SetRenderable(true);
}

void LineRenderer::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    SetRenderable(m_Positions.size() > 1);
    if ((awakeMode & 1) == 0)
        TransformChanged();
}

void LineRenderer::UpdateTransformInfo()
{
    UpdateWorldMatrix();
    if (!m_BoundsDirty)
        return;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Starting inside out lets the first point replace both corners. The default points (0, 0, 0)
    // and (0, 0, 1) give centre (0, 0, 0.5) and half size (0, 0, 0.5).
    Vector3f low(kInfinity, kInfinity, kInfinity), high(-kInfinity, -kInfinity, -kInfinity);
    for (const Vector3f& p : m_Positions)
    {
        low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    const AABB box(Vector3f((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f),
                   Vector3f((high.x - low.x) * 0.5f, (high.y - low.y) * 0.5f, (high.z - low.z) * 0.5f));
    if (!m_UseWorldSpace)
    {
        m_TransformInfo.localAABB = box;
        m_TransformInfo.worldAABB = TransformAABB(box, m_TransformInfo.worldMatrix);
    }
    else
    {
        // World points already give the world box, so the local one comes from the inverse matrix.
        // A matrix without an inverse, such as one with zero scale, leaves both boxes equal.
        m_TransformInfo.worldAABB = box;
        Matrix4x4f worldToLocal;
        if (!Matrix4x4f::InvertAffine(m_TransformInfo.worldMatrix, worldToLocal))
            worldToLocal = Matrix4x4f::Identity();
        m_TransformInfo.localAABB = TransformAABB(box, worldToLocal);
    }
}

void LineRenderer::UpdateSceneMembership()
{
    Super::UpdateSceneMembership();
    if (m_BoundsDirty)
        TransformChanged();
}

StripJobBlock* LineRenderer::MakeStripBlock()
{
    const uint32_t count = uint32_t(m_Positions.size());
    if (count < 2)
        return nullptr;
    StripJobBlock* block = AllocateStripJobBlock(count);
    // The block gets its own copy of the points, so later edits to the line don't reach it.
    std::memcpy(block->points, m_Positions.data(), count * sizeof(Vector3f));
    block->params.startColor = m_Parameters.startColor;
    block->params.endColor = m_Parameters.endColor;
    block->params.startWidth = m_Parameters.startWidth;
    block->params.endWidth = m_Parameters.endWidth;
    block->params.useGradient = false;
    block->transformPoints = !m_UseWorldSpace;
    // The matrix is filled in here only for local points; whoever reads the block must look at
    // transformPoints first.
    if (block->transformPoints)
        block->worldMatrix = GetTransformInfo().worldMatrix;
    return block;
}

void LineRenderer::Render(int32_t, const ShaderChannelBindings& bindings)
{
    RenderStrip(*this, *this, bindings);
}

void LineRenderer::RenderMultiple(const BatchList& list, const ShaderChannelBindings& bindings)
{
    RenderStripBatch(list, bindings, &LineOf);
}

void LineRenderer::SetVertexCount(int count)
{
    // A negative count is reported and then empties the line, as 0 would.
    if (count < 0)
    {
        MIREL_LOG_ERROR("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!");
        count = 0;
    }
    SetInScene(true);
    if (size_t(count) > m_Positions.capacity())
        m_Positions.reserve(size_t(count));
    // Positions not set yet lie at the origin rather than holding whatever the storage held.
    m_Positions.resize(size_t(count), Vector3f(0.0f, 0.0f, 0.0f));
    // Same limit as in MakeStripBlock, which returns null below two points.
    SetRenderable(count > 1);
    TransformChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    SetInScene(true);
    // Setting a position never grows the line, so SetVertexCount has to make room first: with 2
    // points, index 2 is refused and the points stay as they are.
    if (index < 0 || size_t(index) >= m_Positions.size())
        MIREL_LOG_ERROR("LineRenderer.SetPosition index out of bounds!");
    else
        m_Positions[size_t(index)] = position;
    TransformChanged();
}

void LineRenderer::SetColors(const ColorRGBAf& start, const ColorRGBAf& end)
{
    // Colours don't affect the bounds, so TransformChanged isn't called; a strip block picks them
    // up when it is next made.
    m_Parameters.startColor = ColorRGBAfToColorRGBA32(start.r, start.g, start.b, start.a);
    m_Parameters.endColor = ColorRGBAfToColorRGBA32(end.r, end.g, end.b, end.a);
}

void LineRenderer_SetVertexCount(LineRenderer& self, int32_t count)
{
    self.SetVertexCount(count);
}

void LineRenderer_SetPosition(LineRenderer& self, int32_t index, const Vector3f& position)
{
    self.SetPosition(index, position);
}

void LineRenderer_SetColors(LineRenderer& self, const ColorRGBAf& start, const ColorRGBAf& end)
{
    self.SetColors(start, end);
}
