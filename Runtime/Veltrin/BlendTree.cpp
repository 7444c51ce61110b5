/*
 * Turns parameter values into clip weights and a cycle length for the blend trees of a state.
 * EvaluateStateBlendTrees takes each motion set's tree, lets EvaluateBlendTree push weight from
 * the root down to the clip nodes, and hands the resulting leaves to the playables. At inner nodes
 * GetBlendWeights picks the weighting method for the blend type; direct nodes are weighted inside
 * the tree walk itself. The records in a BlendTreeWorkspaceSet are overwritten by each evaluation,
 * so a motion set's leaves must be used before its next one. The set has to be created for the
 * largest node count it will meet, because the walk writes one weight per node.
 */
#include "Runtime/Veltrin/BlendTree.h"

#include "Runtime/Veltrin/StateMachine.h"

#include <cmath>

namespace veltrin::animation
{
namespace
{
// Reports success through the return value, so that several allocations can be chained with && and
// stop at the first failure. Callers rely on the elements starting as zero or null.
template <class T>
bool NewZeroed(memory::Allocator& allocator, uint32_t count, T*& block, size_t alignment = alignof(T))
{
    bool ok = true;
    block = memory::NewArray<T>(allocator, count, ok, alignment);
    return ok;
}

// Accepts a half-built output: leaves starts as null, so CreateOutput can call this when the leaf
// array could not be made.
void DestroyOutput(BlendTreeOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    memory::Delete(allocator, output->leaves);
    memory::Delete(allocator, output);
}

// Also the cleanup path of CreateWorkspace, where the pointers after the failed allocation are
// still null from their initialisers.
void DestroyWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    memory::Delete(allocator, workspace->differenceVectors);
    memory::Delete(allocator, workspace->neighbourScratch);
    memory::Delete(allocator, workspace->childWeights);
    memory::Delete(allocator, workspace->nodeWeights);
    memory::Delete(allocator, workspace);
}

BlendTreeOutput* CreateOutput(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeOutput* output = memory::New<BlendTreeOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    if (!NewZeroed(allocator, nodeCount, output->leaves))
    {
        DestroyOutput(output, allocator);
        return nullptr;
    }
    // Set once the array exists, since EvaluateBlendTree takes this as the bound of every leaf
    // write. One leaf per node is enough, as a node yields at most one leaf.
    output->leafCapacity = nodeCount;
    return output;
}

BlendTreeWorkspace* CreateWorkspace(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspace* workspace = memory::New<BlendTreeWorkspace>(allocator);
    if (workspace == nullptr)
        return nullptr;
    bool ok = NewZeroed(allocator, nodeCount, workspace->nodeWeights) &&
              NewZeroed(allocator, nodeCount, workspace->childWeights) &&
              NewZeroed(allocator, nodeCount, workspace->neighbourScratch);
    // With no nodes the vectors stay null, and that does not count as a failure.
    if (ok && nodeCount != 0)
    {
        // Left uninitialised because the freeform weight functions fill the pair of every child
        // before they read one. The size is computed in size_t so that a large node count does not
        // wrap in 32 bits.
        workspace->differenceVectors =
            static_cast<float*>(allocator.Allocate(size_t(nodeCount) * 2 * sizeof(float), alignof(float)));
        ok = workspace->differenceVectors != nullptr;
    }
    if (!ok)
    {
        DestroyWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}
} // namespace

// Builds the three pointer arrays first and then one record of each kind per motion set. Any
// failure goes through DestroyBlendTreeWorkspaceSet, so the set must be in a destroyable state at
// every step.
BlendTreeWorkspaceSet* CreateBlendTreeWorkspaceSet(uint32_t motionSetCount, uint32_t maxNodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspaceSet* set = memory::New<BlendTreeWorkspaceSet>(allocator);
    if (set == nullptr)
        return nullptr;
    bool ok = NewZeroed(allocator, motionSetCount, set->inputs, 8) && NewZeroed(allocator, motionSetCount, set->outputs, 8) &&
              NewZeroed(allocator, motionSetCount, set->workspaces, 8);
    // The count stays 0 unless all three pointer arrays exist, because the destroy loop indexes
    // all of them. If a later record fails, the count is already full, and the slots not yet
    // reached are null from the zeroed arrays.
    set->motionSetCount = ok ? motionSetCount : 0;
    for (uint32_t i = 0; ok && i < motionSetCount; ++i)
    {
        set->inputs[i] = memory::New<BlendTreeInput>(allocator);
        set->outputs[i] = CreateOutput(maxNodeCount, allocator);
        set->workspaces[i] = CreateWorkspace(maxNodeCount, allocator);
        ok = set->inputs[i] != nullptr && set->outputs[i] != nullptr && set->workspaces[i] != nullptr;
    }
    if (!ok)
    {
        DestroyBlendTreeWorkspaceSet(set, allocator);
        return nullptr;
    }
    return set;
}

void DestroyBlendTreeWorkspaceSet(BlendTreeWorkspaceSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    // Frees the records before the arrays that hold the pointers to them.
    for (uint32_t i = 0; i < set->motionSetCount; ++i)
    {
        memory::Delete(allocator, set->inputs[i]);
        DestroyOutput(set->outputs[i], allocator);
        DestroyWorkspace(set->workspaces[i], allocator);
    }
    memory::Delete(allocator, set->workspaces);
    memory::Delete(allocator, set->outputs);
    memory::Delete(allocator, set->inputs);
    memory::Delete(allocator, set);
}

namespace
{
// Stands for "none" in several roles: a node whose clip id is this is an inner node, a direct
// child with this id has no parameter, and DataChildCount returns it when there is no matching
// data record.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kInversePi = 0.31830987f;

// The value of a parameter by id; false when it is absent or of another kind.
bool ReadFloat(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float& value)
{
    // The id leads to an entry of the constant, and the entry's m_Index then selects a slot in the
    // array of its own type, so the found position must not be used on the values directly. The
    // output is written only on success, which lets callers preload a default.
    const int32_t found = FindValueIndex(constant, id);
    if (found < 0 || values == nullptr)
        return false;
    const ValueConstant& entry = constant->m_ValueArray[uint32_t(found)];
    if (entry.m_Type != kFloatType || entry.m_Index >= values->m_FloatCount)
        return false;
    value = values->m_FloatValues[entry.m_Index];
    return true;
}

bool ReadBool(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, bool& value)
{
    const int32_t found = FindValueIndex(constant, id);
    if (found < 0 || values == nullptr)
        return false;
    const ValueConstant& entry = constant->m_ValueArray[uint32_t(found)];
    // Triggers are read from the same array as bools, so either kind can drive a bool setting.
    if ((entry.m_Type != kBoolType && entry.m_Type != kTriggerType) || entry.m_Index >= values->m_BoolCount)
        return false;
    value = values->m_BoolValues[entry.m_Index];
    return true;
}

bool IsZero(const Vector2f& p)
{
    return p.x == 0.0f && p.y == 0.0f;
}

// The 2D data holds what its blend type reads for every child and ordered pair of children.
bool Blend2dDataUsable(const Blend2dDataConstant& data, uint32_t blendType)
{
    // Held in 64 bits so that n * n cannot wrap: 65536 children would give 0 in 32 bits and pass
    // the comparison below.
    const uint64_t n = data.m_ChildCount;
    // The simple directional type reads positions only, so the pair, neighbour and magnitude
    // arrays may be absent.
    if (blendType == kBlendTreeSimpleDirectional2D)
        return true;
    if (data.m_ChildPairVectorCount < n * n || data.m_ChildPairAvgMagInvCount < n * n || data.m_ChildNeighborListCount < n)
        return false;
    for (uint32_t i = 0; i < n; ++i)
    {
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        if (list.m_Count != 0 && list.m_NeighborArray.IsNull())
            return false;
    }
    // Magnitudes are read by the freeform directional type alone.
    return blendType != kBlendTreeFreeformDirectional2D || data.m_ChildMagnitudeCount >= n;
}

void ClearWeights(float* weights, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 0.0f;
}

// The data record of an inner node's blend type, when it holds exactly the node's children.
uint32_t DataChildCount(const BlendTreeNodeConstant& node)
{
    switch (node.m_BlendType)
    {
        case kBlendTreeSimple1D:
            return node.m_Blend1dData.IsNull() ? kNone : node.m_Blend1dData->m_ChildCount;
        case kBlendTreeSimpleDirectional2D:
        case kBlendTreeFreeformDirectional2D:
        case kBlendTreeFreeformCartesian2D:
            return node.m_Blend2dData.IsNull() ? kNone : node.m_Blend2dData->m_ChildCount;
        default:
            return kNone;
    }
}
} // namespace

// Linear falloff from a child's own threshold to that of its neighbour on the side where x lies;
// thresholds must ascend. With thresholds 0, 1, 3 and x = 1.5, child 0 gets 0, child 1 gets (1.5 -
// 3) / (1 - 3) = 0.75 and child 2 gets (1.5 - 1) / (3 - 1) = 0.25.
float Weight1dChild(const float* thresholds, uint32_t count, uint32_t child, float x)
{
    const float v = thresholds[child];
    float b;
    if (x >= v)
    {
        // The last child has no upper neighbour to fade towards, so it keeps full weight from its
        // threshold on; child 0 does the same below its own.
        if (child + 1 == count)
            return 1.0f;
        if (x > thresholds[child + 1])
            return 0.0f;
        b = thresholds[child + 1];
    }
    else
    {
        if (child == 0)
            return 1.0f;
        if (x < thresholds[child - 1])
            return 0.0f;
        b = thresholds[child - 1];
    }
    // Equal neighbouring thresholds reach this point with x on both of them, which would divide 0
    // by 0.
    return v - b == 0.0f ? 1.0f : (x - b) / (v - b);
}

void GetWeights1d(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t n = data.m_ChildCount;
    if (n == 0)
        return;
    const float* t = data.m_ChildThresholdArray.Get();
    // Inputs outside the thresholds play the nearest end child in full. A NaN input becomes the
    // first threshold, since fmax returns its other argument.
    x = std::fmin(std::fmax(x, t[0]), t[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = Weight1dChild(t, n, i, x);
}

// Blends the nearest child direction on each side of the input with the child at the centre. Input
// and children are taken as vectors from the origin, and the input is written as u times one child
// plus v times the other.
void GetWeightsSimpleDirectional(const Blend2dDataConstant& data, float* weights, float x, float y)
{
    const uint32_t n = data.m_ChildCount;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    ClearWeights(weights, n);
    if (n == 0)
        return;
    if (n == 1)
    {
        weights[0] = 1.0f;
        return;
    }
    // A zero input has no direction to search along: the first child at the centre takes
    // everything, or without one all children share evenly.
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            if (IsZero(p[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
        return;
    }

    int32_t centre = -1, c = -1, e = -1;
    float maxC = -100000.0f, maxE = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsZero(p[i]))
        {
            // Two children at the centre leave the space without a direction.
            if (centre >= 0)
            {
                ClearWeights(weights, n);
                return;
            }
            centre = int32_t(i);
            continue;
        }
        const float length = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
        const float dx = p[i].x / length, dy = p[i].y / length;
        const float projection = dx * x + dy * y;
        // The sign of the cross product tells on which side of the child's direction the input
        // lies, and the largest projection on a side means the smallest angle. So c and e end up
        // as the closest children on either side; an input exactly along a child's direction
        // counts towards e.
        const float side = dx * y - dy * x;
        if (side > 0.0f)
        {
            if (projection > maxC)
            {
                maxC = projection;
                c = int32_t(i);
            }
        }
        else if (projection > maxE)
        {
            maxE = projection;
            e = int32_t(i);
        }
    }

    // g is the weight left for the centre. It stays 1 when all directions lie on one side of the
    // input, and the whole weight then goes to the centre child or is spread evenly.
    float g = 1.0f;
    if (c >= 0 && e >= 0)
    {
        const Vector2f& pc = p[c];
        const Vector2f& pe = p[e];
        // Solves input = u * pc + v * pe by Cramer's rule. With pc = (1, 0), pe = (0, 1) and input
        // (0.25, 0.5), det is 1, u = 0.25, v = 0.5 and g = 0.25.
        const float det = pc.x * pe.y - pc.y * pe.x;
        float u = (pe.y * x - pe.x * y) / det;
        float v = (pc.x * y - pc.y * x) / det;
        g = 1.0f - u - v;
        // The input lies beyond the line between the two children, so the centre drops out and the
        // pair is scaled back to a sum of 1. Input (1, 1) in the example above gives u = v = 1 and
        // g = -1, which becomes 0.5, 0.5 and 0.
        if (g < 0.0f)
        {
            g = 0.0f;
            const float s = u + v;
            u /= s;
            v /= s;
        }
        else if (g > 1.0f)
        {
            g = 1.0f;
            u = v = 0.0f;
        }
        weights[c] = u;
        weights[e] = v;
    }
    if (centre >= 0)
    {
        weights[centre] = g;
        return;
    }
    // Without a centre child the rest is added on top of every child, c and e included, which
    // keeps the sum at 1. With two children weighted 0.25 and 0.5, the remaining 0.25 makes them
    // 0.375 and 0.625.
    for (uint32_t i = 0; i < n; ++i)
        weights[i] += g / float(n);
}

// How much of child i is left when the input moves towards child j: 1 at i, falling as the input's
// offset from i projects further onto the pair's vector. The first component is an angle and the
// second a magnitude difference, the input's scaled by q. With pair (1, 0.5), q = 1 and an input
// offset of angle 0.5 and magnitude 0.25, the result is 1 - (0.125 + 0.5) / 1.25 = 0.5.
float DirectionalPairInfluence(const Blend2dDataConstant& data, const float* vectors, uint32_t i, uint32_t j, float x, float y)
{
    const uint32_t n = data.m_ChildCount;
    // Pair records are stored with j as the row and i as the column; swapping them would read the
    // vector of the opposite direction.
    const uint32_t k = j * n + i;
    const Vector2f& pair = data.m_ChildPairVectorArray[k];
    const float q = data.m_ChildPairAvgMagInvArray[k];
    const float ai = vectors[2 * i], di = vectors[2 * i + 1];
    const Vector2f* p = data.m_ChildPositionArray.Get();
    float a, b;
    // A child at the centre has no angle of its own, so the input's angle to the other child
    // replaces the stored pair angle. When i is the centre, its own angle entry is 0, and the
    // angle then affects the divisor but not the numerator.
    if (IsZero(p[i]))
    {
        a = vectors[2 * j];
        b = ai;
    }
    else if (IsZero(p[j]))
    {
        a = b = ai;
    }
    else if (pair.x == 0.0f || (x == 0.0f && y == 0.0f))
    {
        a = b = pair.x;
    }
    else
    {
        a = pair.x;
        b = ai;
    }
    return 1.0f - (pair.y * di * q + a * b) / (pair.y * pair.y + a * a);
}

void GetWeightsFreeformDirectional(const Blend2dDataConstant& data, float* weights, float* vectors, float x, float y)
{
    const uint32_t n = data.m_ChildCount;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const float* m = data.m_ChildMagnitudeArray.Get();
    const float r = std::sqrt(x * x + y * y);
    const bool centreInput = x == 0.0f && y == 0.0f;
    // Fills the vectors of all children before any weight is computed, because
    // DirectionalPairInfluence also reads the entry of the neighbour j.
    for (uint32_t i = 0; i < n; ++i)
    {
        float a = 0.0f;
        // Skipped when either vector is zero, which would make the divisor below zero; the angle
        // is then 0.
        if (!centreInput && !IsZero(p[i]))
        {
            const float length = std::sqrt(p[i].x * p[i].x + p[i].y * p[i].y);
            const float cosine = (p[i].x * x + p[i].y * y) / (r * length);
            // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN.
            a = std::acos(std::fmin(std::fmax(cosine, -1.0f), 1.0f));
            // acos gives no sign, so the cross product supplies it; pair angles are signed too and
            // have to be compared in the same sense.
            if (p[i].x * y - p[i].y * x < 0.0f)
                a = -a;
        }
        vectors[2 * i] = a;
        vectors[2 * i + 1] = r - m[i];
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Starts from the angle alone: 1 straight along the child, 0.5 at a right angle, 0 in the
        // opposite direction. Neighbours can only lower it from there.
        float weight = 1.0f - std::fabs(vectors[2 * i]) * kInversePi;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t l = 0; l < list.m_Count; ++l)
        {
            const uint32_t j = list.m_NeighborArray[l];
            if (j >= n)
                continue;
            const float h = DirectionalPairInfluence(data, vectors, i, j, x, y);
            // The final weight is a minimum over the neighbours, so one that cuts the child off
            // settles it and the rest need not be read.
            if (h <= 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = std::fmin(weight, h);
        }
        weights[i] = weight;
        sum += weight;
    }
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = sum > 0.0f ? weights[i] / sum : 1.0f / float(n);
}

// Works on plain offsets from each child, with no angles. A child's weight is the smallest of its
// falloffs towards its neighbours, and a child without neighbours keeps 1 until the scaling at the
// end.
void GetWeightsFreeformCartesian(const Blend2dDataConstant& data, float* weights, float* vectors, float x, float y)
{
    const uint32_t n = data.m_ChildCount;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    for (uint32_t i = 0; i < n; ++i)
    {
        vectors[2 * i] = x - p[i].x;
        vectors[2 * i + 1] = y - p[i].y;
    }
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float weight = 1.0f;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t l = 0; l < list.m_Count; ++l)
        {
            const uint32_t j = list.m_NeighborArray[l];
            if (j == i || j >= n)
                continue;
            const uint32_t k = j * n + i;
            const Vector2f& pair = data.m_ChildPairVectorArray[k];
            // Projects the input's offset from i onto the pair vector. With offset (0.5, 0), pair
            // (2, 0) and a stored factor of 0.25, the falloff is 1 - 1 * 0.25 = 0.75.
            const float h = 1.0f - (vectors[2 * i] * pair.x + vectors[2 * i + 1] * pair.y) * data.m_ChildPairAvgMagInvArray[k];
            if (h < 0.0f)
            {
                weight = 0.0f;
                break;
            }
            weight = std::fmin(weight, h);
        }
        weights[i] = weight;
        sum += weight;
    }
    // The fallback below writes weights[0], which exists only if there is a child.
    if (n == 0)
        return;
    if (sum == 0.0f)
    {
        ClearWeights(weights, n);
        weights[0] = 1.0f;
        return;
    }
    const float inverse = 1.0f / sum;
    for (uint32_t i = 0; i < n; ++i)
        weights[i] *= inverse;
}

void GetBlendWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x, float y)
{
    const uint32_t n = node.m_ChildCount;
    ClearWeights(childWeights, n);
    // The weight functions write as many entries as the data record counts, so a record that
    // disagrees with the node could overrun childWeights. Leaving here keeps the zeros just
    // written.
    if (DataChildCount(node) != n)
        return;
    switch (node.m_BlendType)
    {
        case kBlendTreeSimple1D:
            GetWeights1d(*node.m_Blend1dData, childWeights, x);
            break;
        case kBlendTreeSimpleDirectional2D:
            GetWeightsSimpleDirectional(*node.m_Blend2dData, childWeights, x, y);
            break;
        case kBlendTreeFreeformDirectional2D:
            if (Blend2dDataUsable(*node.m_Blend2dData, node.m_BlendType))
                GetWeightsFreeformDirectional(*node.m_Blend2dData, childWeights, workspace.differenceVectors, x, y);
            break;
        case kBlendTreeFreeformCartesian2D:
            if (Blend2dDataUsable(*node.m_Blend2dData, node.m_BlendType))
                GetWeightsFreeformCartesian(*node.m_Blend2dData, childWeights, workspace.differenceVectors, x, y);
            break;
        default:
            break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClipList& clips)
{
    // Marks every slot as the end of the list, since the walk may fill fewer leaves than the last
    // evaluation did.
    for (uint32_t l = 0; l < output.leafCapacity; ++l)
        output.leaves[l].clipID = -1;
    output.duration = 0.0f;
    const uint32_t nodeCount = tree.m_NodeCount;
    if (nodeCount == 0)
    {
        output.duration = 1.0f;
        return;
    }
    // A node no parent reaches keeps no weight from an earlier evaluation.
    ClearWeights(workspace.nodeWeights, nodeCount);
    // The root gets full weight. One forward pass then suffices as long as parents stand before
    // their children in the node array, because a node's weight is read when its index comes up.
    workspace.nodeWeights[0] = 1.0f;

    float* childWeights = workspace.childWeights;
    uint32_t leafNumber = 0, written = 0;
    float weightSum = 0.0f, duration = 0.0f;
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[i];
        const float w = workspace.nodeWeights[i];
        if (node.m_ClipID != kNone)
        {
            if (w > 0.0f)
            {
                if (written < output.leafCapacity)
                {
                    BlendTreeLeaf& leaf = output.leaves[written++];
                    leaf.weight = w;
                    leaf.clipID = int32_t(node.m_ClipID);
                    leaf.timeScale = node.m_Duration == 0.0f ? 1.0f : 1.0f / node.m_Duration;
                    leaf.cycleOffset = node.m_CycleOffset;
                    leaf.mirror = node.m_Mirror;
                    // Counts all clip nodes in array order, including those with no weight, so the
                    // index still names the right playable input. Three leaves weighted 0.25, 0
                    // and 0.75 give two entries with input indices 0 and 2.
                    leaf.inputIndex = int32_t(leafNumber);
                }
                float length = 0.0f;
                if (node.m_ClipID < clips.count && clips.clips[node.m_ClipID] != nullptr)
                    length = clips.clips[node.m_ClipID]->m_StopTime - clips.clips[node.m_ClipID]->m_StartTime;
                // m_Duration stretches the clip's length, and its inverse is the leaf's time
                // scale: a value of 2 doubles the length and halves the speed. The sign is dropped
                // here but kept in the time scale, so a cycle's length is not negative.
                duration += std::fabs(length * node.m_Duration) * w;
                weightSum += w;
            }
            ++leafNumber;
            continue;
        }
        const uint32_t n = node.m_ChildCount;
        // The workspace holds one child weight per node of the largest tree.
        if (n == 0 || n > nodeCount)
            continue;
        if (node.m_BlendType == kBlendTreeDirect)
        {
            const BlendDirectDataConstant* data = node.m_BlendDirectData.Get();
            ClearWeights(childWeights, n);
            if (data != nullptr && data->m_ChildCount >= n)
            {
                float sum = 0.0f;
                for (uint32_t k = 0; k < n; ++k)
                {
                    const uint32_t id = data->m_ChildBlendEventIDArray[k];
                    float value = 0.0f;
                    if (id != kNone && !ReadFloat(input.valuesConstant, input.values, id, value))
                        value = 0.0f;
                    childWeights[k] = std::fmax(value, 0.0f);
                    sum += value;
                }
                // Scales down only sums above 1: values 1.5 and 0.5 become 0.75 and 0.25, while
                // smaller sums stay as they are and the node passes on less than its full weight.
                if (sum > 1.0f && data->m_NormalizedBlendValues)
                    for (uint32_t k = 0; k < n; ++k)
                        childWeights[k] /= sum;
            }
        }
        else
        {
            // A missing parameter gives the children no weight rather than an earlier node's.
            float x = 0.0f, y = 0.0f;
            // A 1D node ignores the second parameter, so its absence must not silence the
            // children.
            const bool needsY = node.m_BlendType != kBlendTreeSimple1D;
            if (ReadFloat(input.valuesConstant, input.values, node.m_BlendEventID, x) &&
                (!needsY || ReadFloat(input.valuesConstant, input.values, node.m_BlendEventYID, y)))
                GetBlendWeights(node, workspace, childWeights, x, y);
            else
                ClearWeights(childWeights, n);
        }
        for (uint32_t k = 0; k < n; ++k)
            workspace.nodeWeights[node.m_ChildIndices[k]] = childWeights[k] * w;
    }
    // Partial weights are divided out so that they do not shorten the cycle: one 2 second leaf at
    // 0.25 sums to 0.5 and yields 2 again. With no weight at all the duration falls back to 1.
    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum < 1.0f)
        duration /= weightSum;
    output.duration = duration;
}

float EvaluateStateBlendTrees(const StateConstant& state, BlendTreePlayables& playables, BlendTreeWorkspaceSet& set,
                              const ValueArrayConstant* valuesConstant, const ValueArray* values, const float* motionSetWeights,
                              const BlendTreeClipList& clips, int32_t port)
{
    // The state's own settings serve as defaults: parameter id 0 means none is bound, and a
    // parameter that cannot be read leaves them unchanged.
    bool mirror = state.m_Mirror;
    if (state.m_MirrorParamID != 0)
        ReadBool(valuesConstant, values, state.m_MirrorParamID, mirror);
    float cycleOffset = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0)
        ReadFloat(valuesConstant, values, state.m_CycleOffsetParamID, cycleOffset);
    cycleOffset = std::fmin(std::fmax(cycleOffset, 0.0f), 1.0f);
    // A mirrored state starts half a cycle later. This follows the state's mirror flag and not the
    // leaf's.
    const float mirrorOffset = mirror ? 0.5f : 0.0f;

    // Bounded by both counts, as the set may have records for fewer motion sets than the state has
    // trees.
    const uint32_t motionSets = state.m_BlendTreeCount < set.motionSetCount ? state.m_BlendTreeCount : set.motionSetCount;
    float result = 0.0f;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr)
            continue;
        BlendTreeInput& input = *set.inputs[i];
        BlendTreeOutput& output = *set.outputs[i];
        // Leaves without weight are not reported below, so inputs from an earlier evaluation would
        // keep playing if they were not cleared first.
        playables.ClearInputWeights(i, port);
        input.valuesConstant = valuesConstant;
        input.values = values;
        EvaluateBlendTree(*tree, input, output, *set.workspaces[i], clips);

        for (uint32_t l = 0; l < output.leafCapacity && output.leaves[l].clipID != -1; ++l)
        {
            const BlendTreeLeaf& leaf = output.leaves[l];
            BlendTreeClipSettings settings;
            settings.speed = state.m_Speed * leaf.timeScale;
            // Mirroring twice cancels out: a mirrored leaf in a mirrored state plays unmirrored.
            settings.mirror = mirror != leaf.mirror;
            settings.cycleOffset = mirrorOffset + cycleOffset + leaf.cycleOffset;
            settings.nameID = state.m_NameID;
            settings.pathID = state.m_PathID;
            settings.fullPathID = state.m_FullPathID;
            settings.tagID = state.m_TagID;
            settings.loop = state.m_Loop ? 1u : 0u;
            playables.SetLeafInput(i, port, leaf.inputIndex, leaf.weight, settings);
        }

        // Each later motion set with a tree takes its weight out of the earlier ones. With
        // durations 2 and 4 and weights 1 and 0.25, the result is 0.75 * 2 + 0.25 * 4 = 2.5. Sets
        // without a tree are left out, so they do not shrink the total.
        float share = 1.0f;
        for (uint32_t o = i + 1; o < motionSets; ++o)
            if (GetStateBlendTree(state, o) != nullptr)
                share *= 1.0f - motionSetWeights[o];
        result += share * output.duration * motionSetWeights[i];
    }
    return result;
}

void DestroyBlendTreeNode(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    memory::Delete(allocator, node->m_ChildIndices.Get());
    if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
    {
        memory::Delete(allocator, data->m_ChildThresholdArray.Get());
        memory::Delete(allocator, data);
    }
    if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
    {
        memory::Delete(allocator, data->m_ChildBlendEventIDArray.Get());
        memory::Delete(allocator, data);
    }
    if (Blend2dDataConstant* data = node->m_Blend2dData.Get())
    {
        memory::Delete(allocator, data->m_ChildPositionArray.Get());
        memory::Delete(allocator, data->m_ChildMagnitudeArray.Get());
        memory::Delete(allocator, data->m_ChildPairVectorArray.Get());
        memory::Delete(allocator, data->m_ChildPairAvgMagInvArray.Get());
        // The neighbour arrays hang off the list entries, so they must go before the list array
        // itself.
        for (uint32_t i = 0; i < data->m_ChildNeighborListCount; ++i)
            memory::Delete(allocator, data->m_ChildNeighborListArray[i].m_NeighborArray.Get());
        memory::Delete(allocator, data->m_ChildNeighborListArray.Get());
        memory::Delete(allocator, data);
    }
    memory::Delete(allocator, node);
}

void DestroyBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    // Frees every node through its pointer before the array holding those pointers is released.
    for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
        DestroyBlendTreeNode(tree->m_NodeArray[i].Get(), allocator);
    memory::Delete(allocator, tree->m_NodeArray.Get());
    memory::Delete(allocator, tree);
}
} // namespace veltrin::animation
