/*
 * Turns a rotation curve into a CompressedAnimationCurve record and back by handing its times,
 * rotations and slopes to three PackedBitVectors. Compression packs the times first, then the
 * rotations and slopes, and copies the wrap modes and the path. Decompression checks that the
 * counts and data sizes agree before it unpacks, because the unpackers write as many items as the
 * record claims. There the time pass has to come first: it creates the keys whose rotations and
 * slopes the later loop fills in.
 */
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Serialize/TransferKinds.h"

#include <cmath>
#include <limits>

namespace
{
using QuatKey = AnimationCurveQuat::Keyframe;

// Hundredths of a second as a 32-bit count; what lies outside it (or is NaN) saturates rather than
// overflowing the conversion.
uint32_t Hundredths(float seconds)
{
    // The final conversion truncates, so 0.257 s gives 25 and times keep a resolution of 10 ms.
    const float scaled = seconds * 100.0f;
    // Negated so that NaN, which fails the comparison, takes this exit as well.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return uint32_t(scaled);
}

bool HoldsRotations(const PackedBitVector& values)
{
    // The stored form of rotations carries no bit size, only four bytes per item, so HoldsItems
    // cannot judge them.
    return values.m_Data.size() >= uint64_t(values.m_NumItems) * 4;
}

// Every count and size the decoder trusts before it writes a key.
bool RecordFits(const CompressedAnimationCurve& record)
{
    // Held in 64 bits so that 8 x keys cannot wrap and match a small slope count.
    const uint64_t keys = record.m_Times.m_NumItems;
    const uint64_t slopes = record.m_Slopes.m_NumItems;
    return record.m_Values.m_NumItems == keys && (slopes == 4 * keys || slopes == 8 * keys) &&
           record.m_Times.HoldsItems() && HoldsRotations(record.m_Values) && record.m_Slopes.HoldsItems();
}
} // namespace

template <class TransferFunction>
void CompressedAnimationCurve::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        PackedIntVector times{&m_Times};
        PackedQuatVector values{&m_Values};
        PackedFloatVector slopes{&m_Slopes};
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(times, "m_Times");
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
}
MIREL_INSTANTIATE_TRANSFERS(CompressedAnimationCurve)

void CompressCurveTimes(CompressedAnimationCurve& record, const AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    float start = 0.0f;
    // Starting from 0, the minimum moves only for negative times: with the earliest key at -0.5 s,
    // a key at 0.25 s is stored as 75.
    for (int i = 0; i < count; ++i)
        start = std::min(start, curve.GetKey(i).time);
    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    deltas.resize_uninitialized(size_t(count));
    uint32_t previous = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t t = Hundredths(curve.GetKey(i).time - start);
        // Differences stay small and so pack into fewer bits: keys at 0, 0.5 and 1.25 s give 0, 50
        // and 75. If a key lies before its predecessor, the unsigned subtraction wraps, and the
        // decoder's 32-bit sum wraps back to the right count.
        deltas[size_t(i)] = t - previous;
        previous = t;
    }
    record.m_Times.PackInts(deltas.data(), count);
}

void DecompressCurveTimes(const CompressedAnimationCurve& record, AnimationCurveQuat& curve)
{
    const uint32_t count = record.m_Times.m_NumItems;
    dynamic_array<uint32_t> deltas(kMemTempAlloc);
    deltas.resize_uninitialized(count);
    record.m_Times.UnpackInts(deltas.data());
    dynamic_array<QuatKey> keys(kMemTempAlloc);
    keys.resize(count, QuatKey());
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        sum += deltas[i];
        keys[i].time = float(double(sum) * 0.01);
    }
    curve.Assign(keys.begin(), keys.end());
}

void CompressRotationCurve(CompressedAnimationCurve& record, const AnimationCurveQuat& curve, const core::string& path)
{
    const int count = curve.GetKeyCount();
    CompressCurveTimes(record, curve);

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(size_t(count));
    // In-slopes at 4i, out-slopes at 4 x count + 4i.
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(size_t(count) * 8);
    bool inSlopeNaN = false;
    for (int i = 0; i < count; ++i)
    {
        const QuatKey& key = curve.GetKey(i);
        values[size_t(i)] = key.value;
        for (int k = 0; k < 4; ++k)
        {
            slopes[size_t(i) * 4 + k] = key.inSlope[k];
            slopes[size_t(count) * 4 + size_t(i) * 4 + k] = key.outSlope[k];
            // A single NaN component decides for the whole curve, not just for its key.
            inSlopeNaN = inSlopeNaN || std::isnan(key.inSlope[k]);
        }
    }
    record.m_Values.PackRotations(values.data(), count);
    // The in-slopes come first in the buffer, so the shorter count simply cuts off the out-slopes:
    // 10 keys pack 40 floats, or 80 with both halves.
    const int packed = inSlopeNaN ? count * 8 : count * 4;
    record.m_Slopes.PackFloats(slopes.data(), 1, 4, packed, 6, false);
    record.m_PreInfinity = curve.GetPreInfinity();
    record.m_PostInfinity = curve.GetPostInfinity();
    record.m_Path = path;
}

void DecompressRotationCurve(const CompressedAnimationCurve& record, AnimationCurveQuat& curve, core::string& path)
{
    if (RecordFits(record))
    {
        DecompressCurveTimes(record, curve);
        const uint32_t count = record.m_Values.m_NumItems;
        dynamic_array<Quaternionf> values(kMemTempAlloc);
        values.resize_uninitialized(count);
        record.m_Values.UnpackRotations(values.data());
        dynamic_array<float> slopes(kMemTempAlloc);
        slopes.resize_uninitialized(record.m_Slopes.m_NumItems);
        // A chunk count of -1 unpacks everything stored, which is why the buffer is sized by the
        // slope count and not by the keys.
        record.m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, -1);
        // Without stored out-slopes each out-slope is its in-slope.
        const size_t outOffset = record.m_Slopes.m_NumItems == uint64_t(count) * 8 ? size_t(count) * 4 : 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            QuatKey& key = curve.GetKey(int(i));
            key.value = values[i];
            for (int k = 0; k < 4; ++k)
            {
                key.inSlope[k] = slopes[size_t(i) * 4 + k];
                key.outSlope[k] = slopes[outOffset + size_t(i) * 4 + k];
            }
        }
    }
    else
    {
        MIREL_LOG_ERROR("Corrupt compressed animation curve");
        curve.Assign(nullptr, nullptr);
    }
    // Wrap modes and path are restored for a rejected record too; only its keys are lost.
    curve.SetStoredPreInfinity(record.m_PreInfinity);
    curve.SetStoredPostInfinity(record.m_PostInfinity);
    path = record.m_Path;
}
