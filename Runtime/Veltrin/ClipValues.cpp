/*
 * Moves animation data between three forms: flat curve samples, value arrays grouped by kind, and
 * skeleton poses. The two clip functions look up each entry's first curve in ClipValueIndices and
 * send Euler curves through EulerToQuaternion, so rotations reach the value arrays as quaternions.
 * The pose functions then carry those entries to skeleton nodes or back, using NodeValueIndices to
 * pair a node with its entries. The chain variants recurse to the parent before they write, so
 * ancestors come before descendants. Apart from the lazily built sign table, no state is kept
 * between calls.
 */
#include "Runtime/Veltrin/ClipValues.h"

#include "Runtime/Veltrin/FastMath.h"

#include <cmath>
#include <cstring>

namespace veltrin::animation
{
namespace
{
// This unit's own copy of the Euler sign table, filled on first use.
const skeleton::EulerSignTable& EulerSigns()
{
    // The language serialises the initialisation of a local static, so the table is filled exactly
    // once even when several threads arrive together.
    static const skeleton::EulerSignTable table = [] {
        skeleton::EulerSignTable filled;
        skeleton::FillEulerSignTable(filled);
        return filled;
    }();
    return table;
}

// The curves supply only three components, so the caller chooses the fourth: 0 for positions and
// angles, 1 for scales.
float4 Three(const float* v, int32_t k, float w)
{
    return float4(v[k], v[k + 1], v[k + 2], w);
}

// The object reference the curve value selects; 0 (no object) outside the table.
int32_t ReadIntTable(const ClipValueIndices& indices, int32_t stride, float value)
{
    // The comparisons are negated so that a not-a-number value fails them and returns 0; a plain
    // "value < 0" test would let it reach the integer conversion, which is undefined for it. With
    // intTableCount 3, a value of 2.9 passes and is cut to entry 2, while 3.0 returns 0.
    if (!(value >= 0.0f) || !(value < float(indices.intTableCount)) || indices.intTable == nullptr)
        return 0;
    const size_t entry = size_t(uint32_t(value));
    if (entry >= indices.intTableCount)
        return 0;
    int32_t result;
    // The bytes are copied because a byte stride does not guarantee int32_t alignment. Entry 2 at
    // a stride of 12 is read from byte 24.
    std::memcpy(&result, static_cast<const uint8_t*>(indices.intTable) + entry * size_t(stride), sizeof(result));
    return result;
}

// The start, stop or reference value of curve k.
struct StoredValues
{
    // Held by reference, so the clip constant must outlive this helper.
    const ClipMuscleConstant& constant;
    float Start(int32_t k) const { return constant.m_ValueArrayDelta[size_t(k)].m_Start; }
    float Stop(int32_t k) const { return constant.m_ValueArrayDelta[size_t(k)].m_Stop; }
    float Reference(int32_t k) const
    {
        return constant.m_ValueArrayReferencePose.IsNull() ? Start(k) : constant.m_ValueArrayReferencePose[size_t(k)];
    }
};

// Gathers consecutive values through get, so one helper serves start, stop and reference. With
// count 4 the last component comes from k + 3 and w is ignored; with count 3 the value at k + 3 is
// never read, since it need not belong to this entry.
template <class Get>
float4 StoredVector(Get get, int32_t k, int32_t count, float w)
{
    return float4(get(k), get(k + 1), get(k + 2), count == 4 ? get(k + 3) : w);
}
} // namespace

float4 EulerToQuaternion(const float4& degrees, int32_t order)
{
    // The factors turn degrees into radians, halve them and express the result in whole turns: 90
    // degrees becomes 0.125.
    const float4 half = degrees * (0.017453292f * 0.5f * 0.15915494f);
    const float cx = fastmath::CosTurns(half.x), sx = fastmath::SinTurns(half.x);
    const float cy = fastmath::CosTurns(half.y), sy = fastmath::SinTurns(half.y);
    const float cz = fastmath::CosTurns(half.z), sz = fastmath::SinTurns(half.z);
    // order is used as an index as it stands, so the caller must keep it within 0 to 5.
    const float4& a = EulerSigns().signs[order][0];
    const float4& b = EulerSigns().signs[order][1];
    // Every component is a sum of two products, and the rotation order changes only their signs.
    // For 90 degrees about x alone, sy and sz are 0, which leaves about 0.707 in x and in w, each
    // times its sign from a.
    return a * float4(sx * cy * cz, sx * cy * sz, cx * cy * sz, cx * cy * cz) +
           b * float4(cx * sy * sz, cx * sy * cz, sx * sy * cz, sx * sy * sz);
}

void ValuesFromClipOutput(const ValueArray& defaults, const float* curveValues, const ClipValueIndices& indices,
                          int32_t intTableStride, ValueArray& output, ValueArrayMask& mask, bool unboundMask)
{
    const uint8_t unbound = unboundMask ? 1 : 0;
    const float* v = curveValues;
    for (uint32_t i = 0; i < output.m_PositionCount; ++i)
    {
        // k is the first of the consecutive curves: k = 6 reads v[6], v[7] and v[8].
        const int32_t k = indices.positionIndices[i];
        output.m_PositionValues[i] = k == -1 ? defaults.m_PositionValues[i] : Three(v, k, 0.0f);
        mask.m_PositionValues[i] = k == -1 ? unbound : 1;
    }
    for (uint32_t i = 0; i < output.m_QuaternionCount; ++i)
    {
        const int32_t k = indices.quaternionIndices[i];
        const int32_t e = indices.eulerIndices[i];
        // A quaternion curve wins when an entry has both kinds. Its four samples are copied as
        // they are, without normalising.
        if (k != -1)
            output.m_QuaternionValues[i] = float4(v[k], v[k + 1], v[k + 2], v[k + 3]);
        else if (e != -1)
            output.m_QuaternionValues[i] = EulerToQuaternion(Three(v, e, 0.0f), indices.eulerOrders[i]);
        else
            output.m_QuaternionValues[i] = defaults.m_QuaternionValues[i];
        mask.m_QuaternionValues[i] = k == -1 && e == -1 ? unbound : 1;
    }
    for (uint32_t i = 0; i < output.m_ScaleCount; ++i)
    {
        const int32_t k = indices.scaleIndices[i];
        output.m_ScaleValues[i] = k == -1 ? defaults.m_ScaleValues[i] : Three(v, k, 1.0f);
        mask.m_ScaleValues[i] = k == -1 ? unbound : 1;
    }
    for (uint32_t i = 0; i < output.m_FloatCount; ++i)
    {
        const int32_t k = indices.floatIndices[i];
        output.m_FloatValues[i] = k == -1 ? defaults.m_FloatValues[i] : v[k];
        mask.m_FloatValues[i] = k == -1 ? unbound : 1;
    }
    for (uint32_t i = 0; i < output.m_IntCount; ++i)
    {
        const int32_t k = indices.intIndices[i];
        // A bound entry whose curve value selects no object is still marked 1, so it yields 0 and
        // not the default.
        output.m_IntValues[i] = k == -1 ? defaults.m_IntValues[i] : ReadIntTable(indices, intTableStride, v[k]);
        mask.m_IntValues[i] = k == -1 ? unbound : 1;
    }
}

// Skipped entries keep whatever the three arrays already held, as no default is applied here. The
// loops are bounded by the counts of start, so stop, reference and mask must be at least as large.
// Int entries are not handled.
void ValuesFromClipStartStop(const ClipMuscleConstant& constant, const ClipValueIndices& indices, const ValueArrayMask& mask,
                             ValueArray& start, ValueArray& stop, ValueArray& reference)
{
    const StoredValues stored{constant};
    auto startOf = [&](int32_t k) { return stored.Start(k); };
    auto stopOf = [&](int32_t k) { return stored.Stop(k); };
    auto referenceOf = [&](int32_t k) { return stored.Reference(k); };

    for (uint32_t i = 0; i < start.m_PositionCount; ++i)
    {
        const int32_t k = indices.positionIndices[i];
        if (!mask.m_PositionValues[i] || k == -1)
            continue;
        start.m_PositionValues[i] = StoredVector(startOf, k, 3, 0.0f);
        stop.m_PositionValues[i] = StoredVector(stopOf, k, 3, 0.0f);
        reference.m_PositionValues[i] = StoredVector(referenceOf, k, 3, 0.0f);
    }
    for (uint32_t i = 0; i < start.m_QuaternionCount; ++i)
    {
        if (!mask.m_QuaternionValues[i])
            continue;
        const int32_t k = indices.quaternionIndices[i];
        const int32_t e = indices.eulerIndices[i];
        if (k != -1)
        {
            start.m_QuaternionValues[i] = StoredVector(startOf, k, 4, 0.0f);
            stop.m_QuaternionValues[i] = StoredVector(stopOf, k, 4, 0.0f);
            reference.m_QuaternionValues[i] = StoredVector(referenceOf, k, 4, 0.0f);
        }
        else if (e != -1)
        {
            const int32_t order = indices.eulerOrders[i];
            // The same conversion as for sampled curves, so these rotations are comparable with
            // the output of ValuesFromClipOutput.
            start.m_QuaternionValues[i] = EulerToQuaternion(StoredVector(startOf, e, 3, 0.0f), order);
            stop.m_QuaternionValues[i] = EulerToQuaternion(StoredVector(stopOf, e, 3, 0.0f), order);
            reference.m_QuaternionValues[i] = EulerToQuaternion(StoredVector(referenceOf, e, 3, 0.0f), order);
        }
    }
    for (uint32_t i = 0; i < start.m_ScaleCount; ++i)
    {
        const int32_t k = indices.scaleIndices[i];
        if (!mask.m_ScaleValues[i] || k == -1)
            continue;
        start.m_ScaleValues[i] = StoredVector(startOf, k, 3, 1.0f);
        stop.m_ScaleValues[i] = StoredVector(stopOf, k, 3, 1.0f);
        reference.m_ScaleValues[i] = StoredVector(referenceOf, k, 3, 1.0f);
    }
    for (uint32_t i = 0; i < start.m_FloatCount; ++i)
    {
        const int32_t k = indices.floatIndices[i];
        if (!mask.m_FloatValues[i] || k == -1)
            continue;
        start.m_FloatValues[i] = stored.Start(k);
        stop.m_FloatValues[i] = stored.Stop(k);
        reference.m_FloatValues[i] = stored.Reference(k);
    }
}

void ValuesToPoseChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                       const NodeValueIndices* nodeIndices, const int32_t* nodeMap, SkeletonPose& output, int32_t a, int32_t b)
{
    // Reaching -1 ends the walk as well, so a b that is not an ancestor of a makes the chain run
    // up to the root.
    if (a == -1 || a == b)
        return;
    // With parents 5 to 2 to 0 and b = 0, node 2 is written first, then node 5; node 0 is left
    // alone.
    ValuesToPoseChain(skeleton, defaultPose, values, nodeIndices, nodeMap, output, skeleton.m_Node[a].m_ParentId, b);
    const int32_t n = nodeMap[a];
    const NodeValueIndices& entry = nodeIndices[n];
    const xform& fallback = defaultPose.m_X[n];
    // The output is indexed by the skeleton's own node a, while the entries and the default pose
    // go by the mapped node n.
    xform& x = output.m_X[a];
    x.t = entry.positionIndex == NodeValueIndices::kNoValue ? fallback.t : values.m_PositionValues[entry.positionIndex];
    x.q = entry.rotationIndex == NodeValueIndices::kNoValue ? fallback.q : values.m_QuaternionValues[entry.rotationIndex];
    x.s = entry.scaleIndex == NodeValueIndices::kNoValue ? fallback.s : values.m_ScaleValues[entry.scaleIndex];
}

namespace
{
// Parts without an entry are dropped. If two nodes name the same entry, the one handled last wins.
void NodeToValues(const xform& x, const NodeValueIndices& entry, ValueArray& values)
{
    if (entry.positionIndex != NodeValueIndices::kNoValue)
        values.m_PositionValues[entry.positionIndex] = x.t;
    if (entry.rotationIndex != NodeValueIndices::kNoValue)
        values.m_QuaternionValues[entry.rotationIndex] = x.q;
    if (entry.scaleIndex != NodeValueIndices::kNoValue)
        values.m_ScaleValues[entry.scaleIndex] = x.s;
}
} // namespace

void PoseToValues(const Skeleton& skeleton, const SkeletonPose& pose, const NodeValueIndices* nodeIndices, ValueArray& values)
{
    // No node map is applied, so nodeIndices must follow this skeleton's node order and cover all
    // m_Count nodes.
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        NodeToValues(pose.m_X[i], nodeIndices[i], values);
}

void PoseToValuesChain(const Skeleton& skeleton, const SkeletonPose& pose, const NodeValueIndices* nodeIndices,
                       const int32_t* nodeMap, ValueArray& values, int32_t a, int32_t b)
{
    if (a == -1 || a == b)
        return;
    PoseToValuesChain(skeleton, pose, nodeIndices, nodeMap, values, skeleton.m_Node[a].m_ParentId, b);
    NodeToValues(pose.m_X[a], nodeIndices[nodeMap[a]], values);
}
} // namespace veltrin::animation
