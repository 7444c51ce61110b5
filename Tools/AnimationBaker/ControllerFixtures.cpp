#include "Tools/AnimationBaker/ControllerFixtures.h"

#include "Tools/AnimationBaker/BakerRecords.h"

#include <cmath>

namespace animationbaker
{
using namespace veltrin;
using namespace veltrin::animation;

namespace
{
// Every node carries all three data records; only its blend type's is read.
BlendTreeNodeConstant* Node(memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = Record<BlendTreeNodeConstant>(allocator);
    node->m_Blend1dData = Record<Blend1dDataConstant>(allocator);
    node->m_Blend2dData = Record<Blend2dDataConstant>(allocator);
    node->m_BlendDirectData = Record<BlendDirectDataConstant>(allocator);
    return node;
}

float Length(const Vector2f& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// The angle from a to b, negative when b lies clockwise of a.
float SignedAngle(const Vector2f& a, const Vector2f& b)
{
    const float la = Length(a), lb = Length(b);
    if (la == 0.0f || lb == 0.0f)
        return 0.0f;
    const float cosine = std::fmin(std::fmax((a.x * b.x + a.y * b.y) / (la * lb), -1.0f), 1.0f);
    const float angle = std::acos(cosine);
    return a.x * b.y - a.y * b.x < 0.0f ? -angle : angle;
}
} // namespace

BlendTreeNodeConstant* BuildLeafNode(memory::Allocator& allocator, uint32_t clip, float duration, float cycleOffset, bool mirror)
{
    BlendTreeNodeConstant* node = Node(allocator);
    node->m_ClipID = clip;
    node->m_Duration = duration;
    node->m_CycleOffset = cycleOffset;
    node->m_Mirror = mirror;
    return node;
}

BlendTreeNodeConstant* Build1dNode(memory::Allocator& allocator, uint32_t parameter, const std::vector<uint32_t>& children,
                                   const std::vector<float>& thresholds)
{
    BlendTreeNodeConstant* node = Node(allocator);
    node->m_BlendType = kBlendTreeSimple1D;
    node->m_BlendEventID = parameter;
    Fill(allocator, node->m_ChildCount, node->m_ChildIndices, children, 4);
    Fill(allocator, node->m_Blend1dData->m_ChildCount, node->m_Blend1dData->m_ChildThresholdArray, thresholds, 4);
    return node;
}

BlendTreeNodeConstant* Build2dNode(memory::Allocator& allocator, uint32_t blendType, uint32_t x, uint32_t y,
                                   const std::vector<uint32_t>& children, const std::vector<Vector2f>& positions)
{
    BlendTreeNodeConstant* node = Node(allocator);
    node->m_BlendType = blendType;
    node->m_BlendEventID = x;
    node->m_BlendEventYID = y;
    Fill(allocator, node->m_ChildCount, node->m_ChildIndices, children, 4);

    const size_t n = positions.size();
    std::vector<float> magnitudes(n);
    for (size_t i = 0; i < n; ++i)
        magnitudes[i] = Length(positions[i]);
    std::vector<Vector2f> pairs(n * n);
    std::vector<float> inverses(n * n);
    const bool directional = blendType == kBlendTreeFreeformDirectional2D;
    for (size_t i = 0; i < n; ++i)
    {
        for (size_t j = 0; j < n; ++j)
        {
            const size_t k = j * n + i;
            if (i == j)
                continue;
            if (directional)
            {
                const float average = 0.5f * (magnitudes[i] + magnitudes[j]);
                const float inverse = average == 0.0f ? 0.0f : 1.0f / average;
                pairs[k] = Vector2f{SignedAngle(positions[i], positions[j]), (magnitudes[j] - magnitudes[i]) * inverse};
                inverses[k] = inverse;
            }
            else
            {
                const Vector2f d{positions[j].x - positions[i].x, positions[j].y - positions[i].y};
                const float squared = d.x * d.x + d.y * d.y;
                pairs[k] = d;
                inverses[k] = squared == 0.0f ? 0.0f : 1.0f / squared;
            }
        }
    }

    Blend2dDataConstant& data = *node->m_Blend2dData;
    Fill(allocator, data.m_ChildCount, data.m_ChildPositionArray, positions, 4);
    Fill(allocator, data.m_ChildMagnitudeCount, data.m_ChildMagnitudeArray, magnitudes, 4);
    Fill(allocator, data.m_ChildPairVectorCount, data.m_ChildPairVectorArray, pairs, 4);
    Fill(allocator, data.m_ChildPairAvgMagInvCount, data.m_ChildPairAvgMagInvArray, inverses, 4);
    bool ok;
    MotionNeighborList* lists = memory::NewArray<MotionNeighborList>(allocator, n, ok, 8);
    if (!ok)
        Exhausted();
    for (size_t i = 0; i < n; ++i)
    {
        std::vector<uint32_t> others;
        for (size_t j = 0; j < n; ++j)
            if (j != i)
                others.push_back(uint32_t(j));
        Fill(allocator, lists[i].m_Count, lists[i].m_NeighborArray, others, 4);
    }
    data.m_ChildNeighborListCount = uint32_t(n);
    data.m_ChildNeighborListArray = lists;
    return node;
}

BlendTreeNodeConstant* BuildDirectNode(memory::Allocator& allocator, const std::vector<uint32_t>& children,
                                       const std::vector<uint32_t>& parameters, bool normalized)
{
    BlendTreeNodeConstant* node = Node(allocator);
    node->m_BlendType = kBlendTreeDirect;
    Fill(allocator, node->m_ChildCount, node->m_ChildIndices, children, 4);
    Fill(allocator, node->m_BlendDirectData->m_ChildCount, node->m_BlendDirectData->m_ChildBlendEventIDArray, parameters, 4);
    node->m_BlendDirectData->m_NormalizedBlendValues = normalized;
    return node;
}

BlendTreeConstant* BuildBlendTree(memory::Allocator& allocator, const std::vector<BlendTreeNodeConstant*>& nodes)
{
    BlendTreeConstant* tree = Record<BlendTreeConstant>(allocator);
    FillPointers(allocator, tree->m_NodeCount, tree->m_NodeArray, nodes);
    return tree;
}
} // namespace animationbaker
