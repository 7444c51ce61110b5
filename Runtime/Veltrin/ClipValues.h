#pragma once

// The copies between a clip's sampled curve values and typed value arrays (Euler angle curves
// turned into quaternions), the clip's stored start, stop and reference values into value arrays,
// and skeleton transforms between value arrays and poses, whole or along a chain of nodes. Plain
// functions over caller-owned records; nothing allocates, and bool values are never touched.

#include "Runtime/Veltrin/MuscleClip.h"
#include "Runtime/Veltrin/Skeleton.h"
#include "Runtime/Veltrin/ValueArray.h"

#include <cstdint>

namespace veltrin::animation
{
// Which clip curves feed each entry of an output value array: per entry of its kind, the first of
// the consecutive curves (three for positions, scales and Euler angles, four for quaternions, one
// for floats and ints), -1 when none. A quaternion entry without a quaternion curve may have Euler
// angle curves in degrees with their rotation order (0 to 5). An int entry's curve value selects a
// 32-bit entry of the clip's object-reference table. The arrays are owned by the clip's entry in
// the animation set and hold at least the output's count of their kind each.
struct ClipValueIndices
{
    const int16_t* positionIndices = nullptr;
    const int16_t* quaternionIndices = nullptr;
    const int16_t* eulerIndices = nullptr;
    const int16_t* eulerOrders = nullptr;
    const int16_t* scaleIndices = nullptr;
    const int16_t* floatIndices = nullptr;
    const int16_t* intIndices = nullptr;
    // The object-reference table, addressed in steps of the caller's stride; an index at or past
    // intTableCount (or a negative or not-a-number curve value) reads 0, no object.
    const void* intTable = nullptr;
    uint32_t intTableCount = 0;
};

// A skeleton node's translation, rotation and scale entries in a value array; kNoValue where the
// node has none.
struct NodeValueIndices
{
    static constexpr uint32_t kNoValue = 0xFFFFFFFFu;
    uint32_t positionIndex = kNoValue;
    uint32_t rotationIndex = kNoValue;
    uint32_t scaleIndex = kNoValue;
};

// The rotation of three angles in degrees composed in the order (0 to 5) by its pair of sign
// vectors, through the runtime's fixed sine and cosine of the half angles; not normalised.
float4 EulerToQuaternion(const float4& degrees, int32_t order);

// Every position, quaternion, scale, float and int entry of output from the curve values: a bound
// entry is written and marked 1 in mask; an unbound one takes the default's entry and is marked
// unboundMask. intTableStride is the byte step between entries of the object-reference table.
void ValuesFromClipOutput(const ValueArray& defaults, const float* curveValues, const ClipValueIndices& indices,
                          int32_t intTableStride, ValueArray& output, ValueArrayMask& mask, bool unboundMask);
// For every position, quaternion, scale and float entry set in mask and bound to a curve: the
// clip's stored start and stop values and its reference-pose value (the start value when the clip
// stores no reference pose). The mask is not changed.
void ValuesFromClipStartStop(const ClipMuscleConstant& constant, const ClipValueIndices& indices, const ValueArrayMask& mask,
                             ValueArray& start, ValueArray& stop, ValueArray& reference);

// Node a and its ancestors below stop node b (b -1 for all of them): each node's translation,
// rotation and scale from the values, the default pose's where the node's entry has none.
// nodeMap takes a node of the skeleton to its entry in nodeIndices and in the default pose.
void ValuesToPoseChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                       const NodeValueIndices* nodeIndices, const int32_t* nodeMap, SkeletonPose& output, int32_t a, int32_t b);
// Every node's transform into the value entries node i's indices name (none skipped).
void PoseToValues(const Skeleton& skeleton, const SkeletonPose& pose, const NodeValueIndices* nodeIndices, ValueArray& values);
// Node a and its ancestors below b into the entries nodeIndices[nodeMap[node]] names.
void PoseToValuesChain(const Skeleton& skeleton, const SkeletonPose& pose, const NodeValueIndices* nodeIndices,
                       const int32_t* nodeMap, ValueArray& values, int32_t a, int32_t b);
} // namespace veltrin::animation
