/*
 * Decides whether a sample differs enough from the last keyframe to be stored, and computes values
 * between two keyframes on playback. Each change test fetches the last keyframe through
 * LastToCompare, lets a matching time settle the matter and only then compares values. Each blend
 * first rules out a pair with equal times, then decodes both values and mixes them by BlendFactor.
 * Nothing here changes a list.
 */
#include "Game/Replay/ReplayKeys.h"

#include "Game/Framework/Utilities/Math/VectorHelpers.h"
#include "ScriptAPI/Math/Mathf.h"

#include <cmath>

namespace Game
{
namespace ME = MirelEngine;
namespace P = Persistence;

namespace
{
// The shared front of every change test: the last keyframe, or null when the sample changes
// whatever its value (an empty list).
template <class TKeyframe>
const TKeyframe* LastToCompare(const Ref<System::Collections::Generic::List<TKeyframe>>& keys)
{
    const int32_t count = keys->Count();
    if (count == 0)
        return nullptr;
    // Points into the list's own storage, so it must be used before the list is changed.
    return &(*keys)[count - 1];
}

// The differences per axis are added up: (1, 2, 3) against (1.5, 2, 2) gives 0.5 + 0 + 1 = 1.5.
// Thresholds are therefore measured against this sum and not against the straight-line distance.
float AbsoluteSum(const ME::Vector3& a, const ME::Vector3& b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

// The pair's two times are one: the first value stands, as no factor can be formed.
template <class TKeyframe>
bool AtOneTime(const Tarnwell::KeyframePair<TKeyframe>& pair)
{
    return ME::MathfApproximately(ReplayKeys::TimeOf(pair.before), ReplayKeys::TimeOf(pair.after));
}

// Where the time lies between the pair's times; unclamped, the blends clamp it.
template <class TKeyframe>
float BlendFactor(const Tarnwell::KeyframePair<TKeyframe>& pair, float time)
{
    // With keyframes at 2 and 4, time 2.5 gives 0.5 / 2 = 0.25. The blends test AtOneTime first,
    // because equal times would divide by zero here.
    const float from = ReplayKeys::TimeOf(pair.before);
    return (time - from) / (ReplayKeys::TimeOf(pair.after) - from);
}
} // namespace

bool ReplayKeys::IsUnchanged(Ref<BoolKeys> keys, float time, bool value)
{
    const P::BoolKeyframe* last = LastToCompare(keys);
    if (last == nullptr)
        return false;
    return ME::MathfApproximately(TimeOf(*last), time) || last->value == value;
}

bool ReplayKeys::IsUnchanged(Ref<FloatKeys> keys, float time, float value, float threshold)
{
    const P::FloatKeyframe* last = LastToCompare(keys);
    if (last == nullptr)
        return false;
    if (ME::MathfApproximately(TimeOf(*last), time))
        return true;
    const float lastValue = last->value.ToFloat();
    // A zero threshold needs its own case: the strict comparison below would call even an equal
    // value changed, as 0 < 0 is false.
    if (ME::MathfApproximately(threshold, 0.0f))
        return ME::MathfApproximately(lastValue, value);
    // The reference is the last stored keyframe, not the last sample, so slow drift adds up. With
    // a threshold of 0.1 and a keyframe at 0, samples of 0.04 and 0.08 are unchanged, but 0.12 is
    // a change.
    return std::fabs(lastValue - value) < threshold;
}

bool ReplayKeys::IsUnchanged(Ref<ColorKeys> keys, float time, ME::Color value)
{
    const P::ColorKeyframe* last = LastToCompare(keys);
    if (last == nullptr)
        return false;
    return ME::MathfApproximately(TimeOf(*last), time) ||
           Tarnwell::ColorHelpers::ApproximatelyEqual(last->value.ToColor(), value);
}

bool ReplayKeys::IsUnchanged(Ref<PositionKeys> keys, float time, ME::Vector3 value, float threshold)
{
    const P::PositionKeyframe* last = LastToCompare(keys);
    if (last == nullptr)
        return false;
    // The comparison is strict, so at threshold 0 even an unmoved position counts as changed
    // unless the times match.
    return ME::MathfApproximately(TimeOf(*last), time) || AbsoluteSum(PositionOf(*last), value) < threshold;
}

bool ReplayKeys::IsUnchanged(Ref<RotationKeys> keys, float time, P::CompressedQuaternion value, float threshold)
{
    const P::RotationKeyframe* last = LastToCompare(keys);
    if (last == nullptr)
        return false;
    if (ME::MathfApproximately(TimeOf(*last), time))
        return true;
    // Both sides are decoded from the packed form, so a new rotation that packs to the stored
    // value gives a sum of exactly 0, and packing error alone does not pass for movement.
    const ME::Quaternion a = last->value.ToQuaternion();
    const ME::Quaternion b = value.ToQuaternion();
    const float sum = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) + std::fabs(a.w - b.w);
    return sum < threshold;
}

bool ReplayKeys::IsUnchanged(Ref<ScaleKeys> keys, float time, P::HalfVector3 value, float threshold)
{
    const P::ScaleKeyframe* last = LastToCompare(keys);
    if (last == nullptr)
        return false;
    return ME::MathfApproximately(TimeOf(*last), time) ||
           AbsoluteSum(last->value.ToVector3(), value.ToVector3()) < threshold;
}

bool ReplayKeys::IsUnchanged(Ref<StringKeys> keys, float time, Ref<System::String> value)
{
    const P::StringKeyframe* last = LastToCompare(keys);
    if (last == nullptr)
        return false;
    return ME::MathfApproximately(TimeOf(*last), time) || System::String::Equals(last->value, value);
}

float ReplayKeys::Blend(const Tarnwell::KeyframePair<P::FloatKeyframe>& pair, float time)
{
    // Before the first and after the last keyframe Bracket pairs a keyframe with itself, so this
    // branch holds the end value there.
    if (AtOneTime(pair))
        return pair.before.value.ToFloat();
    return ME::MathfLerp(pair.before.value.ToFloat(), pair.after.value.ToFloat(), BlendFactor(pair, time));
}

ME::Color ReplayKeys::Blend(const Tarnwell::KeyframePair<P::ColorKeyframe>& pair, float time)
{
    if (AtOneTime(pair))
        return pair.before.value.ToColor();
    return ME::ColorLerp(pair.before.value.ToColor(), pair.after.value.ToColor(), BlendFactor(pair, time));
}

ME::Vector3 ReplayKeys::Blend(const Tarnwell::KeyframePair<P::PositionKeyframe>& pair, float time)
{
    if (AtOneTime(pair))
        return PositionOf(pair.before);
    // Positions are decoded before they are mixed, so the result can fall between the steps the
    // packed form can hold.
    return ME::Vector3Lerp(PositionOf(pair.before), PositionOf(pair.after), BlendFactor(pair, time));
}

ME::Quaternion ReplayKeys::Blend(const Tarnwell::KeyframePair<P::RotationKeyframe>& pair, float time)
{
    if (AtOneTime(pair))
        return pair.before.value.ToQuaternion();
    return ME::Quaternion::Lerp(pair.before.value.ToQuaternion(), pair.after.value.ToQuaternion(),
                                BlendFactor(pair, time));
}

ME::Vector3 ReplayKeys::Blend(const Tarnwell::KeyframePair<P::ScaleKeyframe>& pair, float time)
{
    if (AtOneTime(pair))
        return pair.before.value.ToVector3();
    return ME::Vector3Lerp(pair.before.value.ToVector3(), pair.after.value.ToVector3(), BlendFactor(pair, time));
}
} // namespace Game
