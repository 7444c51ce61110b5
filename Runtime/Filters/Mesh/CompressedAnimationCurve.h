#pragma once

// Rotation curves packed for compressed animation clips, and the codec between the two.

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>

// One rotation curve of a compressed clip: key times as delta-coded hundredths of a second, one
// 32-bit rotation per key, 6-bit slopes (in-slopes, and the out-slopes when they are kept), the two
// wrap modes and the animated object's path. Stored as "CompressedAnimationCurve"; a temporary of
// the clip's write or read, on the thread that transfers the clip.
struct CompressedAnimationCurve
{
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    // The path's length, the three vectors' counts and data sizes, the two modes.
    static constexpr uint64_t kMinimumStoredSize = 52;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string m_Path;
    PackedBitVector m_Times;
    PackedBitVector m_Values;
    PackedBitVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;
};

template <>
struct SerializeTraits<CompressedAnimationCurve>
{
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return CompressedAnimationCurve::kMinimumStoredSize; }
    template <class TransferFunction>
    static void Transfer(CompressedAnimationCurve& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Fills a fresh record from the curve and its path. Times before 0 shift the curve so that its
// earliest key is at 0. The out-slopes are kept only when an in-slope component is NaN; otherwise
// they decode equal to the in-slopes.
void CompressRotationCurve(CompressedAnimationCurve& record, const AnimationCurveQuat& curve, const core::string& path);
// Rebuilds the curve's keys, wrap modes and the path. A record whose parts do not fit together (a
// rotation count other than the time count, a slope count other than 4 or 8 per key, data shorter
// than its items) logs "Corrupt compressed animation curve" and gives a curve without keys.
void DecompressRotationCurve(const CompressedAnimationCurve& record, AnimationCurveQuat& curve, core::string& path);

// The time part of each: "m_Times" from the key times, and the curve's keys (m_Times.m_NumItems of
// them, values and slopes zero) from "m_Times". The decoder expects a record whose "m_Times" holds
// its items (PackedBitVector::HoldsItems).
void CompressCurveTimes(CompressedAnimationCurve& record, const AnimationCurveQuat& curve);
void DecompressCurveTimes(const CompressedAnimationCurve& record, AnimationCurveQuat& curve);
