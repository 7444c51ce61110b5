#include "Runtime/Math/AnimationCurveUtility.h"

#include "Runtime/Core/Diagnostics/Assert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// How far outside [0, 1] a segment position may lie and still be interpolated.
constexpr float kSegmentTolerance = 0.00001f;
// Below this segment length the tangent is taken as vertical.
constexpr float kMinimumTangentSegment = 0.00000017453293f;
// The tangent of 89.99999 degrees.
constexpr float kVerticalTangent = 5729578.0f;
// Range bounds this close to a key use that key instead of an interpolated one.
constexpr float kKeySnapDistance = 0.001f;
// Neighbours closer than this in time give no slope.
constexpr float kMinimumSlopeSpan = 0.00001f;

template <class T>
using Traits = CurveValueTraits<T>;

// The key at time in the segment that holds it; a bound that lies in no segment (a NaN bound or a
// one-key source) is interpolated in the first one, and its key is stripped or clamped later.
template <class T>
KeyframeTpl<T> InterpolateAt(const AnimationCurveTpl<T>& curve, float time)
{
    const int left = std::max(curve.FindSegmentIndex(time), 0);
    const int right = std::min(left + 1, curve.GetKeyCount() - 1);
    return InterpolateKeyframe(curve.GetKey(left), curve.GetKey(right), time);
}
} // namespace

template <class T>
KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float time)
{
    KeyframeTpl<T> key;
    key.time = time;
    const float dt = right.time - left.time;
    const float u = (time - left.time) / dt;
    if (u < -kSegmentTolerance)
    {
        key.value = left.value;
        return key;
    }
    if (u > 1.0f + kSegmentTolerance)
    {
        key.value = right.value;
        return key;
    }

    const float u2 = u * u;
    const float u3 = u2 * u;
    const T s1 = left.outSlope * dt;
    const T s2 = right.inSlope * dt;
    key.value = left.value * (2.0f * u3 - 3.0f * u2 + 1.0f) + s1 * (u3 - 2.0f * u2 + u) + s2 * (u3 - u2) +
                right.value * (3.0f * u2 - 2.0f * u3);
    const T derivative = left.value * (6.0f * u2 - 6.0f * u) + s1 * (3.0f * u2 - 4.0f * u + 1.0f) +
                         s2 * (3.0f * u2 - 2.0f * u) + right.value * (6.0f * u - 6.0f * u2);
    if (dt > kMinimumTangentSegment)
    {
        key.inSlope = key.outSlope = derivative / dt;
    }
    else
    {
        for (int i = 0; i < Traits<T>::kComponents; ++i)
            Traits<T>::Component(key.inSlope, i) = Traits<T>::Component(key.outSlope, i) = kVerticalTangent;
    }

    // Stepped components hold the left value; a rotation is stepped as a whole.
    bool anyStepped = false;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
    {
        if (Traits<T>::Component(left.outSlope, i) == kInfinity || Traits<T>::Component(right.inSlope, i) == kInfinity)
        {
            anyStepped = true;
            Traits<T>::Component(key.value, i) = Traits<T>::Component(left.value, i);
            Traits<T>::Component(key.inSlope, i) = Traits<T>::Component(key.outSlope, i) = kInfinity;
        }
    }
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        if (anyStepped)
            key.value = left.value;
    }
    return key;
}

template <class T>
bool ExtractCurveSection(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start,
                         float end)
{
    const int count = source.GetKeyCount();
    if (count == 0)
        return false;

    const std::pair<float, float> range = source.GetRange();
    const float clampedStart = std::min(std::max(start, range.first), range.second);
    const float clampedEnd = std::min(std::max(end, range.first), range.second);
    int i = source.FindClosestKeyIndex(clampedStart);
    int j = source.FindClosestKeyIndex(clampedEnd);
    if (std::fabs(clampedStart - clampedEnd) <= kKeySnapDistance)
        return false;

    dynamic_array<KeyframeTpl<T>> keys(kMemAnimation);
    if (std::fabs(clampedStart - source.GetKey(i).time) <= kKeySnapDistance)
    {
        keys.push_back(source.GetKey(i));
        ++i;
    }
    else
    {
        keys.push_back(InterpolateAt(source, clampedStart));
        if (clampedStart > source.GetKey(i).time)
            ++i;
    }

    KeyframeTpl<T> lastKey;
    if (std::fabs(clampedEnd - source.GetKey(j).time) <= kKeySnapDistance)
    {
        lastKey = source.GetKey(j);
    }
    else
    {
        lastKey = InterpolateAt(source, clampedEnd);
        if (clampedEnd > source.GetKey(j).time)
            ++j;
    }
    for (int k = i; k < j; ++k)
        keys.push_back(source.GetKey(k));
    keys.push_back(lastKey);

    // Shifted by the requested start, not the clamped one: a range that begins before the first
    // key keeps the source's timing.
    for (KeyframeTpl<T>& key : keys)
        key.time -= start;
    destination.Assign(keys.begin(), keys.end());
    destination.StripInvalidKeys();
    destination.ResetCaches();
    return destination.GetKeyCount() != 0;
}

template <class T>
void AddLoopClosingKey(AnimationCurveTpl<T>& curve, float time)
{
    if (curve.GetKeyCount() == 0)
        return;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    KeyframeTpl<T> key(time, first.value);
    key.inSlope = key.outSlope = first.outSlope;
    curve.AddKey(key);
    RecalculateSmoothTangent(curve, 0, 0.0f);
    RecalculateSmoothTangent(curve, curve.GetKeyCount() - 1, 0.0f);
}

template <class T>
void RecalculateSmoothTangent(AnimationCurveTpl<T>& curve, int index, float bias)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    MIREL_ASSERT(index >= 0 && index < count);
    // A looping curve's first and last keys are the same point, so each end looks past the other.
    const int previous = index == 0 ? count - 2 : index - 1;
    const int next = index == count - 1 ? 1 : index + 1;
    const KeyframeTpl<T>& key = curve.GetKey(index);
    const KeyframeTpl<T>& before = curve.GetKey(previous);
    const KeyframeTpl<T>& after = curve.GetKey(next);

    T left = Traits<T>::Zero();
    const float leftSpan = key.time - before.time;
    if (std::fabs(leftSpan) > kMinimumSlopeSpan)
        left = (key.value - before.value) / leftSpan;
    T right = Traits<T>::Zero();
    const float rightSpan = after.time - key.time;
    if (std::fabs(rightSpan) > kMinimumSlopeSpan)
        right = (after.value - key.value) / rightSpan;

    const T tangent = left * ((bias + 1.0f) * 0.5f) + right * ((1.0f - bias) * 0.5f);
    KeyframeTpl<T>& edited = curve.GetKey(index);
    edited.inSlope = edited.outSlope = tangent;
    curve.ResetCaches();
}

void EnsureQuaternionContinuity(AnimationCurveQuat& curve)
{
    const int count = curve.GetKeyCount();
    if (count < 2)
        return;
    KeyframeTpl<Quaternionf>& last = curve.GetKey(count - 1);
    if (Dot(last.value, curve.GetKey(count - 2).value) < 0.0f)
        last.value = -last.value;
    RecalculateSmoothTangent(curve, count - 1, 0.0f);
}

#define MIREL_INSTANTIATE_CURVE_UTILITY(T)                                                             \
    template KeyframeTpl<T> InterpolateKeyframe(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);  \
    template bool ExtractCurveSection(const AnimationCurveTpl<T>&, AnimationCurveTpl<T>&, float, float); \
    template void AddLoopClosingKey(AnimationCurveTpl<T>&, float);                                     \
    template void RecalculateSmoothTangent(AnimationCurveTpl<T>&, int, float);

MIREL_INSTANTIATE_CURVE_UTILITY(float)
MIREL_INSTANTIATE_CURVE_UTILITY(Vector3f)
MIREL_INSTANTIATE_CURVE_UTILITY(Quaternionf)

#undef MIREL_INSTANTIATE_CURVE_UTILITY
