#pragma once

#include <type_traits>

// The two neighbouring keyframes of a track around a playback time, which the playback
// interpolates between (or takes the first of, for stepped values). A plain value: the script
// runtime has no generic value types, so a pair lives in locals and results of the playback code,
// never in a script field; keyframes holding references stay visible to the collector there as
// every local is. Any thread that owns the keyframes.
namespace Tarnwell
{
template <class TKeyframe>
struct KeyframePair
{
    static_assert(std::is_trivially_copyable_v<TKeyframe>, "keyframes are small value records");

    KeyframePair(const TKeyframe& beforeKeyframe, const TKeyframe& afterKeyframe)
        : before(beforeKeyframe)
        , after(afterKeyframe)
    {
    }

    TKeyframe before;
    TKeyframe after;
};
} // namespace Tarnwell
