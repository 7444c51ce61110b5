#pragma once

// The runtime form of an animation clip as one blob record: the clip's curves (Clip), its start and
// stop times, the pose change over the clip, the root and feet starting transforms, the average
// speeds, the loop and root-motion flags and the reference pose of its values. Created, read and
// written from the clip asset's chained allocator; plain data, one thread at a time.

#include "Runtime/Veltrin/Blob.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/Human/HumanPose.h"
#include "Runtime/Veltrin/Math.h"

#include <cstdint>

namespace veltrin
{
namespace animation
{
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    static constexpr uint64_t kMinimumStoredSize = 8;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Start);
        TRANSFER(m_Stop);
    }
};

// Entries of the index array: one per human property, -1 where the clip has no curve for it.
constexpr uint32_t kClipIndexCount = 155;

struct ClipMuscleConstant
{
    ClipMuscleConstant();

    HumanPose m_DeltaPose;
    xform m_StartX;
    xform m_LeftFootStartX;
    xform m_RightFootStartX;
    float4 m_AverageSpeed = float4(0.0f, 0.0f, 0.0f, 0.0f);
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    StaticVector<int32_t, kClipIndexCount> m_IndexArray;
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    static constexpr uint64_t kMinimumStoredSize = 16;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Checked once after a load, for what the evaluation reads unchecked: the curves' counts
// (ValidateClipCounts), and every entry of the index array -1 or naming a curve the clip has, with
// its stored start and stop values and, where the clip stores a reference pose, its reference
// value. False with the reason.
bool ValidateClipMuscleConstant(const ClipMuscleConstant& constant, const char*& error);
// The same, reporting a refusal as an error naming the asset.
bool CheckClipMuscleConstant(const ClipMuscleConstant& constant, const char* assetName);
} // namespace animation
} // namespace veltrin
