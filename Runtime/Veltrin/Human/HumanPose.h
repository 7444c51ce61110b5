#pragma once

// Human poses: the rig-independent form a humanoid is animated in (a body transform, four limb
// goals, a look-at target, the body and finger muscles and the translation offsets), the mask that
// selects parts of a pose, and the operations on poses: initialisation, copies, masking, composition,
// weighted accumulation, layering and mirroring. Poses are plain values owned by their callers;
// nothing here allocates or fails, and one pose is touched by one thread at a time.

#include "Runtime/Veltrin/Blob.h"
#include "Runtime/Veltrin/Math.h"

#include <cstdint>

namespace veltrin
{
constexpr uint32_t kHumanGoalCount = 4;
constexpr uint32_t kHandDoFCount = 20;
constexpr uint32_t kHumanDoFCount = 52;
constexpr uint32_t kHumanTDoFCount = 7;

// One limb end point for IK. The hint starts on a 16-byte boundary after the two weights.
struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float4 m_HintT = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    static constexpr uint64_t kMinimumStoredSize = 76;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One hand: the grab transform and the 20 finger muscles (finger x 4 + finger muscle); the four
// floats after them are carried, blended and stored only.
struct HandPose
{
    xform m_GrabX;
    StaticVector<float, kHandDoFCount> m_DoFArray;
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    static constexpr uint64_t kMinimumStoredSize = 68;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The body transform is relative to the avatar's root, its translation (and the goals') in units
// of the human's scale. Goals are left foot, right foot, left hand, right hand. A new pose is the
// neutral pose (identity transforms, every muscle and offset 0).
struct HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    StaticVector<HumanGoal, kHumanGoalCount> m_GoalArray;
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    StaticVector<float, kHumanDoFCount> m_DoFArray;
    StaticVector<float4, kHumanTDoFCount> m_TDoFArray;

    static const char* GetTypeString() { return "HumanPose"; }
    static constexpr uint64_t kMinimumStoredSize = 228;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// 66 bits over the parts of a pose in three words (bit n is bit n mod 32 of word n / 32): 0 the
// body transform, 1 + i body muscle i, 53 + g goal g, 57 and 58 the left and right hand's muscles,
// 59 + i translation offset i. The bits above 65 are carried and mean nothing.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    static const char* GetTypeString() { return "HumanPoseMask"; }
    static constexpr uint64_t kMinimumStoredSize = 12;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(word0);
        TRANSFER(word1);
        TRANSFER(word2);
    }
};
inline bool operator==(const HumanPoseMask& a, const HumanPoseMask& b)
{
    return a.word0 == b.word0 && a.word1 == b.word1 && a.word2 == b.word2;
}

namespace human
{
constexpr uint32_t kMaskRootBit = 0;
constexpr uint32_t kMaskFirstMuscleBit = 1;
constexpr uint32_t kMaskFirstGoalBit = 53;
constexpr uint32_t kMaskLeftFootGoalBit = 53;
constexpr uint32_t kMaskRightFootGoalBit = 54;
constexpr uint32_t kMaskLeftHandBit = 57;
constexpr uint32_t kMaskRightHandBit = 58;
constexpr uint32_t kMaskFirstTDoFBit = 59;
constexpr uint32_t kMaskBitCount = 66;

inline bool MaskBit(const HumanPoseMask& mask, uint32_t bit)
{
    const uint32_t word = bit < 32 ? mask.word0 : bit < 64 ? mask.word1 : mask.word2;
    return ((word >> (bit & 31u)) & 1u) != 0;
}
inline void SetMaskBit(HumanPoseMask& mask, uint32_t bit, bool value)
{
    uint32_t& word = bit < 32 ? mask.word0 : bit < 64 ? mask.word1 : mask.word2;
    const uint32_t flag = 1u << (bit & 31u);
    word = value ? (word | flag) : (word & ~flag);
}
HumanPoseMask FullHumanPoseMask();
inline bool MaskHasLeftFootGoal(const HumanPoseMask& mask)
{
    return MaskBit(mask, kMaskLeftFootGoalBit);
}
inline bool MaskHasRightFootGoal(const HumanPoseMask& mask)
{
    return MaskBit(mask, kMaskRightFootGoalBit);
}

// The catalogue beside the names (HumanNames.h): the bone each translation offset moves and the
// bone whose frame it is expressed in, the muscle on each rotation axis of a bone (x the twist
// axis; -1 where the axis is fixed), and the top, middle and end bone of each goal's limb.
int32_t GetTDoFBone(int32_t tdof);
int32_t GetTDoFParentBone(int32_t tdof);
int32_t GetBoneMuscle(int32_t bone, int32_t axis);
int32_t GetGoalBone(int32_t goal, int32_t joint);

// Initialisers, copies and masks.
void InitHandPose(HandPose& pose);
void CopyHandPoseMuscles(const HandPose& source, HandPose& destination);
void InitHumanPose(HumanPose& pose);
// Transforms to identity and every muscle and offset to 0; look-at, goal weights and hints and the
// other hand fields keep their values.
void ResetHumanPose(HumanPose& pose);
// The start of a weighted accumulation: zero muscles and offsets, and transforms with zero-length
// rotations (q all 0, scale 1) to be summed into.
void ZeroHumanPose(HumanPose& pose);
// Transforms (unless musclesOnly), then every muscle and offset; weights, hints, look-at and the
// other hand fields are never copied.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly);
// Every part of the destination: the source's where the mask is set, the neutral value where not.
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask);

// Blending. Transforms are the body transform and the four goals' m_X; muscles the body's and both
// hands'; offsets the seven translation offsets. Outputs may be the same record as an input.
void AddHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b);
void SubtractHumanPose(HumanPose& out, const HumanPose& a, const HumanPose& b);
void WeightHumanPose(HumanPose& out, const HumanPose& a, float w);
void AccumulateHumanPose(HumanPose& sum, const HumanPose& a, float w);
// Fills the share the total leaves below 1 with the identity rotation and normalises; translations
// and muscles stay as accumulated.
void FinishHumanPoseAccumulation(HumanPose& sum, float totalWeight);
void BlendHumanPoseLayer(HumanPose& out, const HumanPose& layer, const HumanPoseMask& mask, float w);
void AddHumanPoseLayer(HumanPose& out, const HumanPose& layer, const HumanPoseMask& mask, float w);
// Left against right, in place; twice restores the pose.
void MirrorHumanPose(HumanPose& pose);

// Normalised, or the identity rotation for a quaternion of no length (a sum of nothing), where the
// plain normalisation would give NaN.
float4 NormalizeRotation(const float4& q);
} // namespace human
} // namespace veltrin
