#pragma once

#include "Game/Framework/Utilities/Collections/KeyframePair.h"
#include "Game/Persistence/ReplayMessages.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>

// Game.ReplayKeys: what the replay's component recorders do with a keyframe list, the same four
// steps for every keyframe type: whether a new sample is worth a keyframe, the indices and the pair
// of keyframes around a time, and the value between such a pair. Only the decoding of a
// keyframe's time and value differs between the types. Pure functions of their arguments; any
// thread that owns the lists.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The indices of the keyframes around a time: time(lo) <= t < time(hi) with hi = lo + 1, or
// lo = hi before the first and after the last keyframe.
struct ReplayKeyRange
{
    int32_t lo = 0;
    int32_t hi = 0;
};

class ReplayKeys final : public System::Object
{
    MIREL_CLASS(ReplayKeys, System::Object, "Game", "ReplayKeys")

    template <class T>
    using Keys = System::Collections::Generic::List<T>;
    using BoolKeys = Keys<Persistence::BoolKeyframe>;
    using FloatKeys = Keys<Persistence::FloatKeyframe>;
    using ColorKeys = Keys<Persistence::ColorKeyframe>;
    using PositionKeys = Keys<Persistence::PositionKeyframe>;
    using RotationKeys = Keys<Persistence::RotationKeyframe>;
    using ScaleKeys = Keys<Persistence::ScaleKeyframe>;
    using StringKeys = Keys<Persistence::StringKeyframe>;

    // --- Decoding ---
    static float TimeOf(const Persistence::BoolKeyframe& key) { return key.time; }
    template <class TKeyframe>
    static float TimeOf(const TKeyframe& key)
    {
        return key.time.ToFloat();
    }
    static MirelEngine::Vector3 PositionOf(const Persistence::PositionKeyframe& key)
    {
        return MirelEngine::Vector3{key.x, key.y.ToFloat(), key.z.ToFloat()};
    }

    // --- Change tests: true when the sample at `time` needs no keyframe. An empty list always
    // changes; a sample at the last keyframe's time (approximately) never does. The last value is
    // compared decoded while a raw sample is compared as sampled, so a value the packed form cannot
    // hold is a change at every sample unless a threshold absorbs the rounding. ---
    static bool IsUnchanged(Ref<BoolKeys> keys, float time, bool value);
    // A threshold of (approximately) zero compares approximately; any other compares the
    // difference with it.
    static bool IsUnchanged(Ref<FloatKeys> keys, float time, float value, float threshold);
    // Each channel approximately equal.
    static bool IsUnchanged(Ref<ColorKeys> keys, float time, MirelEngine::Color value);
    // The summed absolute x, y and z differences below the threshold.
    static bool IsUnchanged(Ref<PositionKeys> keys, float time, MirelEngine::Vector3 value, float threshold);
    // The new rotation and scale as they will be stored: the summed absolute differences of the
    // decoded components below the threshold.
    static bool IsUnchanged(Ref<RotationKeys> keys, float time, Persistence::CompressedQuaternion value,
                            float threshold);
    static bool IsUnchanged(Ref<ScaleKeys> keys, float time, Persistence::HalfVector3 value, float threshold);
    // Ordinal equality; two nulls are equal.
    static bool IsUnchanged(Ref<StringKeys> keys, float time, Ref<System::String> value);
    MIREL_METHOD_SIG(IsUnchanged, bool (*)(Ref<BoolKeys>, float, bool))
    MIREL_METHOD_SIG(IsUnchanged, bool (*)(Ref<FloatKeys>, float, float, float))
    MIREL_METHOD_SIG(IsUnchanged, bool (*)(Ref<ColorKeys>, float, MirelEngine::Color))
    MIREL_METHOD_SIG(IsUnchanged, bool (*)(Ref<PositionKeys>, float, MirelEngine::Vector3, float))
    MIREL_METHOD_SIG(IsUnchanged, bool (*)(Ref<RotationKeys>, float, Persistence::CompressedQuaternion, float))
    MIREL_METHOD_SIG(IsUnchanged, bool (*)(Ref<ScaleKeys>, float, Persistence::HalfVector3, float))
    MIREL_METHOD_SIG(IsUnchanged, bool (*)(Ref<StringKeys>, float, Ref<System::String>))

    // --- Search: a binary search over the first `count` keyframes (at least one). ---
    template <class TKeyframe>
    static ReplayKeyRange Search(const Ref<Keys<TKeyframe>>& keys, int32_t count, float time)
    {
        if (time <= TimeOf((*keys)[0]))
            return {0, 0};
        if (time >= TimeOf((*keys)[count - 1]))
            return {count - 1, count - 1};
        ReplayKeyRange range{0, count - 1};
        while (range.lo < range.hi - 1)
        {
            const int32_t mid = (range.lo + range.hi) / 2;
            if (TimeOf((*keys)[mid]) <= time)
                range.lo = mid;
            else
                range.hi = mid;
        }
        return range;
    }

    // The keyframes around the time; the first is the one at or before it (the first keyframe
    // before the list's start). An empty list raises IndexOutOfRangeException.
    template <class TKeyframe>
    static Tarnwell::KeyframePair<TKeyframe> Bracket(const Ref<Keys<TKeyframe>>& keys, float time)
    {
        const int32_t count = keys->Count();
        if (count == 0)
            Mirel::ScriptRuntime::ThrowIndexOutOfRange();
        const ReplayKeyRange range = Search(keys, count, time);
        return Tarnwell::KeyframePair<TKeyframe>((*keys)[range.lo], (*keys)[range.hi]);
    }

    // --- Blends: the value at the time between the pair, the first value when the two times are
    // (approximately) one. ---
    static float Blend(const Tarnwell::KeyframePair<Persistence::FloatKeyframe>& pair, float time);
    static MirelEngine::Color Blend(const Tarnwell::KeyframePair<Persistence::ColorKeyframe>& pair, float time);
    static MirelEngine::Vector3 Blend(const Tarnwell::KeyframePair<Persistence::PositionKeyframe>& pair, float time);
    // The engine's normalised linear blend.
    static MirelEngine::Quaternion Blend(const Tarnwell::KeyframePair<Persistence::RotationKeyframe>& pair, float time);
    static MirelEngine::Vector3 Blend(const Tarnwell::KeyframePair<Persistence::ScaleKeyframe>& pair, float time);
};
} // namespace Game
