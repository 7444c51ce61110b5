/*
 * Samples keyed curves of floats, vectors and rotations as cubic segments, edits their keys and
 * transfers them in several stored forms. A sample first tries the time window of the last solved
 * segment; on a miss it finds the segment, solves four coefficients into the cache and evaluates
 * the polynomial. Sampling through Evaluate or EvaluateClamp therefore changes the curve object,
 * while EvaluateWithoutCache only reads it. Code that changes keys or wrap modes must call
 * ResetCaches, or old coefficients keep answering. The searches need keys in time order: AddKey
 * and MoveKey keep that order, while Assign and the reads take keys as they come.
 */
#include "Runtime/Math/AnimationCurve.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Serialize/TransferKinds.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// As a slope this marks a stepped segment; as the end of a cache window it lets a held value serve
// all later times.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Segments shorter than this are solved as if they were this long, so the cubic stays finite.
constexpr float kMinimumSegmentLength = 0.0001f;
// A moved key that lands this close to another key keeps its old time.
constexpr float kMoveKeySnapDistance = 0.00001f;
// The clamped range cached ahead of the first key.
constexpr float kClampCacheLead = 1000.0f;

template <class T>
using Traits = CurveValueTraits<T>;

bool IsPositiveInfinity(float f)
{
    return f == kInfinity;
}

// An all-ones exponent: infinite or NaN, tested on the bits so that no compiler mode can fold it away.
bool IsNonFinite(float f)
{
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined behaviour. For example, 1.0f is 0x3f800000, whose masked exponent differs from
    // 0x7f800000, so it counts as finite.
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return (bits & 0x7f800000u) == 0x7f800000u;
}

template <class T>
bool HasNonFiniteComponent(const T& v)
{
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (IsNonFinite(Traits<T>::Component(v, i)))
            return true;
    return false;
}

template <class T>
bool HasPositiveInfinity(const T& v)
{
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (IsPositiveInfinity(Traits<T>::Component(v, i)))
            return true;
    return false;
}

template <class T>
T EvaluateCachePolynomial(const AnimationCurveCache<T>& cache, float time)
{
    // u is the time since the segment's start, not a fraction from 0 to 1, so the coefficients
    // must be solved in the same unit, as CalculateCacheData does.
    const float u = time - cache.time;
    return cache.coeff[3] + (cache.coeff[2] + (cache.coeff[1] + cache.coeff[0] * u) * u) * u;
}

// A stepped segment holds the left value: float and vector curves per component, rotations as a
// whole, since stepping only some components of a quaternion would not be a rotation in between.
void ApplySteppedSegment(AnimationCurveCache<float>& cache, const float& m1, const float& m2, const float& value)
{
    // An infinite slope on either end steps the segment. Its coefficients were computed from that
    // infinity and are unusable, so they are replaced as a whole.
    if (IsPositiveInfinity(m1) || IsPositiveInfinity(m2))
    {
        cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = 0.0f;
        cache.coeff[3] = value;
    }
}

void ApplySteppedSegment(AnimationCurveCache<Vector3f>& cache, const Vector3f& m1, const Vector3f& m2,
                         const Vector3f& value)
{
    for (int i = 0; i < 3; ++i)
    {
        // With only m1.y infinite, y holds its left value while x and z still follow their cubics.
        if (IsPositiveInfinity(m1[i]) || IsPositiveInfinity(m2[i]))
        {
            cache.coeff[0][i] = cache.coeff[1][i] = cache.coeff[2][i] = 0.0f;
            cache.coeff[3][i] = value[i];
        }
    }
}

void ApplySteppedSegment(AnimationCurveCache<Quaternionf>& cache, const Quaternionf& m1, const Quaternionf& m2,
                         const Quaternionf& value)
{
    if (HasPositiveInfinity(m1) || HasPositiveInfinity(m2))
    {
        cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = Traits<Quaternionf>::Zero();
        cache.coeff[3] = value;
    }
}

// The first key whose time is not less than time.
template <class Container>
int LowerBound(const Container& keys, float time)
{
    // For keys at 0, 1 and 2 and time 1 this gives 1, the equal key itself, where UpperBound gives
    // 2. AddKey relies on that to spot a key at the same time.
    const auto it = std::lower_bound(keys.begin(), keys.end(), time,
                                     [](const auto& key, float t) { return key.time < t; });
    return int(it - keys.begin());
}

// The number of keys whose time is not greater than time; a NaN time counts every key.
template <class Container>
int UpperBound(const Container& keys, float time)
{
    const auto it = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const auto& key) { return t < key.time; });
    return int(it - keys.begin());
}

template <class TransferFunction>
void TransferCurveValue(float& value, const char* name, TransferFunction& transfer)
{
    transfer.Transfer(value, name);
}

template <class TransferFunction>
void TransferCurveValue(Vector3f& value, const char* name, TransferFunction& transfer)
{
    StoredVector3f<> stored{&value};
    transfer.Transfer(stored, name);
}

template <class TransferFunction>
void TransferCurveValue(Quaternionf& value, const char* name, TransferFunction& transfer)
{
    StoredQuaternionf<> stored{&value};
    transfer.Transfer(stored, name);
}
} // namespace

// Modes 1 and 3 both clamp, and so does a number outside 0 to 4, so a mode set through here is one
// the samplers handle by name.
int32_t ConvertScriptWrapMode(int scriptWrapMode)
{
    switch (scriptWrapMode)
    {
    case 0:
        return kCurveWrapRepeatWithoutCache;
    case 1:
        return kCurveWrapClamp;
    case 2:
        return kCurveWrapRepeat;
    case 3:
        return kCurveWrapClamp;
    case 4:
        return kCurveWrapPingPong;
    default:
        return kCurveWrapClamp;
    }
}

template <class T>
template <class TransferFunction>
void KeyframeTpl<T>::Transfer(TransferFunction& transfer)
{
    // The order time, value, inSlope, outSlope is the stored order. The block read, the swapped
    // read, the write and the type tree of float curves repeat it by hand, so a change here must
    // be made in all of them.
    TRANSFER(time);
    TransferCurveValue(value, "value", transfer);
    TransferCurveValue(inSlope, "inSlope", transfer);
    TransferCurveValue(outSlope, "outSlope", transfer);
}

template <class T>
template <class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(m_Curve);
    TRANSFER(m_PreInfinity);
    TRANSFER(m_PostInfinity);
    TRANSFER(m_RotationOrder);
    // The caches describe the keys that were there before.
    if constexpr (TransferFunction::IsReading())
        ResetCaches();
}

template <class T>
void AnimationCurveTpl<T>::TransferRead(BinaryReadTransfer& transfer)
    requires std::is_same_v<T, float>
{
    // Four floats without padding: a member added to the key, or one of another size, would make
    // the block read below put stored bytes into the wrong fields.
    static_assert(sizeof(Keyframe) == 16, "keys are read as one block of their stored form");
    bool cut = false;
    const int32_t count = transfer.ReadBoundedCount(sizeof(Keyframe), cut);
    serialize_detail::AdoptReadLabel(m_Curve, transfer.GetMemoryLabel());
    serialize_detail::ResizeContainer(m_Curve, size_t(count));
    if (count != 0)
        transfer.ReadBytes(m_Curve.data(), size_t(count) * sizeof(Keyframe));
    if (cut)
        transfer.MarkTruncated();
    transfer.TransferBasicData(m_PreInfinity);
    transfer.TransferBasicData(m_PostInfinity);
    transfer.TransferBasicData(m_RotationOrder);
    ResetCaches();
}

template <class T>
void AnimationCurveTpl<T>::TransferConvertingRead(TypeTreeConvertingRead& transfer)
    requires std::is_same_v<T, float>
{
    // Fields are looked up by name here, so one that is not found keeps what the curve already
    // had; without m_Curve the old keys stay.
    transfer.SetVersion(2);
    ConversionFunction conversion;
    if (transfer.BeginTransfer("m_Curve", "vector", &conversion, kAcceptAnyTypeNameMetaFlag) !=
        TypeTreeConvertingRead::kNotFound)
    {
        // The reader holds the count to what the remaining bytes can store.
        int32_t count = 0;
        if (transfer.BeginArrayTransfer("Array", "Array", count))
        {
            // A negative count would turn into a huge size_t in the resize below.
            count = count < 0 ? 0 : count;
            serialize_detail::AdoptReadLabel(m_Curve, transfer.GetMemoryLabel());
            serialize_detail::ResizeContainer(m_Curve, size_t(count));
            for (int32_t i = 0; i < count; ++i)
            {
                // EndTransfer pairs only with a BeginTransfer that found its field, so an element
                // that is not found skips both the read and the close.
                if (transfer.BeginTransfer("data", "Keyframe", &conversion, kAcceptAnyTypeNameMetaFlag) ==
                    TypeTreeConvertingRead::kNotFound)
                    continue;
                m_Curve[size_t(i)].Transfer(transfer);
                transfer.EndTransfer();
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    transfer.Transfer(m_RotationOrder, "m_RotationOrder");
    ResetCaches();
}

template <class T>
void AnimationCurveTpl<T>::TransferSwappedRead(SwappedBinaryReadTransfer& transfer)
    requires std::is_same_v<T, float>
{
    bool cut = false;
    const int32_t count = transfer.ReadBoundedCount(sizeof(Keyframe), cut);
    serialize_detail::AdoptReadLabel(m_Curve, transfer.GetMemoryLabel());
    serialize_detail::ResizeContainer(m_Curve, size_t(count));
    // Bytes are swapped per value, so the keys are read field by field instead of as the single
    // block TransferRead uses.
    for (Keyframe& key : m_Curve)
    {
        transfer.TransferBasicData(key.time);
        transfer.TransferBasicData(key.value);
        transfer.TransferBasicData(key.inSlope);
        transfer.TransferBasicData(key.outSlope);
    }
    if (cut)
        transfer.MarkTruncated();
    transfer.TransferBasicData(m_PreInfinity);
    transfer.TransferBasicData(m_PostInfinity);
    transfer.TransferBasicData(m_RotationOrder);
    ResetCaches();
}

template <class T>
void KeyframeTpl<T>::TransferTypeTree(TypeTreeBuildTransfer& transfer)
    requires std::is_same_v<T, float>
{
    // Only names and types matter for the tree, so a dummy float stands for each field and no key
    // is needed.
    for (const char* name : {"time", "value", "inSlope", "outSlope"})
    {
        float component = 0.0f;
        transfer.Transfer(component, name);
    }
}

template <class T>
void AnimationCurveTpl<T>::TransferTypeTree(TypeTreeBuildTransfer& transfer) const
    requires std::is_same_v<T, float>
{
    transfer.SetVersion(2);
    // Describes one element, however many keys the curve has. The nesting m_Curve, Array, data is
    // the one TransferConvertingRead opens, and the three ends close it from the inside out.
    transfer.BeginTransfer("m_Curve", "vector", nullptr, kAcceptAnyTypeNameMetaFlag);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferFlags);
    transfer.BeginTransfer("data", "Keyframe", nullptr, kNoTransferFlags);
    Keyframe::TransferTypeTree(transfer);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
    for (const char* name : {"m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
    {
        int32_t mode = 0;
        transfer.Transfer(mode, name, kAcceptAnyTypeNameMetaFlag);
    }
}

template <class T>
void AnimationCurveTpl<T>::TransferWrite(BinaryWriteTransfer& transfer) const
    requires std::is_same_v<T, float>
{
    BlockCacheWriter& writer = transfer.GetCachedWriter();
    // The order is the one TransferRead and TransferSwappedRead expect: count, keys, then the two
    // wrap modes and the rotation order. Two keys take 4 + 2 * 16 + 12 = 48 bytes.
    writer.WriteValue(int32_t(m_Curve.size()));
    for (const Keyframe& key : m_Curve)
    {
        writer.WriteValue(key.time);
        writer.WriteValue(key.value);
        writer.WriteValue(key.inSlope);
        writer.WriteValue(key.outSlope);
    }
    writer.WriteValue(m_PreInfinity);
    writer.WriteValue(m_PostInfinity);
    writer.WriteValue(m_RotationOrder);
}

// Answers the left and right key of the segment holding time; needs at least one key. The cache's
// index is only a starting guess and is range checked, so an outdated one costs a search, not a
// wrong read.
template <class T>
std::pair<int, int> AnimationCurveTpl<T>::FindIndexForSampling(const AnimationCurveCache<T>& cache, float time) const
{
    const int count = GetKeyCount();
    const int last = count - 1;
    const int hint = cache.index;
    // Sequential sampling: the neighbours of the last segment first.
    if (hint >= 0 && hint < count)
    {
        // Tries the hinted segment and the two after it. With keys at 0, 1, 2 and 3, hint 0 and
        // time 2.5, the ends 1 and 2 are not past the time but 3 is, so the answer is {2, 3}.
        if (time > m_Curve[size_t(hint)].time)
        {
            for (int i = 0; i < 3; ++i)
            {
                const int left = hint + i;
                if (left + 1 < count && time < m_Curve[size_t(left + 1)].time)
                    return {left, std::min(left + 1, last)};
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                const int left = hint - i;
                // A time equal to a key's time belongs to the segment that starts there, the same
                // choice UpperBound makes below.
                if (left >= 0 && time >= m_Curve[size_t(left)].time)
                    return {left, std::min(left + 1, last)};
            }
        }
    }
    // At least one key: keys read from outside need not be sorted, and a left index of -1 would
    // read before the array.
    const int n = std::max(UpperBound(m_Curve, time), 1);
    // At or past the last key both indices are the last key: three keys give n = 3 and {2, 2}. The
    // callers must cope with such a segment of zero length.
    return {n - 1, std::min(n, last)};
}

// Solves the cubic through both key values with the left key's outSlope and the right key's
// inSlope. Keys (0, 0) and (2, 4) with flat slopes give dt = 2, dv = 4 and coefficients -1, 3, 0,
// 0; at u = 1 that is 2, halfway up. timeOffset shifts the window but not the shape, which is how
// a repetition is cached at its real time.
template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(AnimationCurveCache<T>& cache, int left, int right,
                                              float timeOffset) const
{
    const Keyframe& l = m_Curve[size_t(left)];
    const Keyframe& r = m_Curve[size_t(right)];
    cache.index = left;
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    // Only the solving uses the lengthened dt; the window above keeps the real key times. When
    // left and right are the same key the window is empty, so it is never hit again, and the
    // sample at u = 0 is the key's value.
    float dt = r.time - l.time;
    if (dt < kMinimumSegmentLength)
        dt = kMinimumSegmentLength;
    const T dv = r.value - l.value;
    const T& m1 = l.outSlope;
    const T& m2 = r.inSlope;
    cache.coeff[0] = (m1 * dt + m2 * dt - dv * 2.0f) / (dt * dt * dt);
    cache.coeff[1] = (dv * 3.0f - m1 * 2.0f * dt - m2 * dt) / (dt * dt);
    cache.coeff[2] = m1;
    cache.coeff[3] = l.value;
    // Must come last: with an infinite slope the sums above are infinite or NaN, and this puts the
    // held left value in their place.
    ApplySteppedSegment(cache, m1, m2, l.value);
}

template <class T>
void AnimationCurveTpl<T>::SetConstantCache(AnimationCurveCache<T>& cache, float start, float end,
                                            const T& value) const
{
    // The index is left alone, so the next search still starts from the last segment found.
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = Traits<T>::Zero();
    cache.coeff[3] = value;
}

template <class T>
float AnimationCurveTpl<T>::Evaluate(float time)
    requires std::is_same_v<T, float>
{
    const int count = GetKeyCount();
    // Comes before the range arithmetic, where a single key would mean dividing by a range of
    // zero.
    if (count == 1)
        return m_Curve[0].value;
    // The window is half open, so a time equal to its end moves on to the next segment. Nothing
    // here compares the cache with the keys, which is why each change of them must reset it.
    if (m_Cache.time <= time && time < m_Cache.timeEnd)
        return EvaluateCachePolynomial(m_Cache, time);
    if (count == 0)
        return 0.0f;

    const float first = m_Curve[0].time;
    const float last = m_Curve[size_t(count - 1)].time;
    const float range = last - first;
    // Wraps time into the key range. With keys from 1 to 3 and time 6.5, 5.5 - 2 * floor(2.75) =
    // 1.5, so the sample is taken at 2.5. The result is used only by the cached repeat modes.
    const float repeated = first + ((time - first) - range * std::floor((time - first) / range));
    if (time >= last)
    {
        if (m_PostInfinity == kCurveWrapClamp)
        {
            SetConstantCache(m_Cache, last, kInfinity, m_Curve[size_t(count - 1)].value);
        }
        else if (m_PostInfinity == kCurveWrapRepeat)
        {
            // Shifted to real time, so the rest of this repetition hits the cache.
            const float sampled = std::min(std::max(repeated, first), last);
            // Rounding can push the wrapped time slightly out of the key range, hence the clamp
            // before the search. For time 6.5 sampled at 2.5 the offset is 4, so a segment from 1
            // to 3 is cached as 5 to 7.
            const std::pair<int, int> segment = FindIndexForSampling(m_Cache, sampled);
            CalculateCacheData(m_Cache, segment.first, segment.second, time - sampled);
        }
        else
        {
            // Ping-pong, the uncached repeat and unknown modes end up here and leave m_Cache as it
            // was.
            return EvaluateWithoutCache(time);
        }
    }
    else if (time < first)
    {
        if (m_PreInfinity == kCurveWrapClamp)
        {
            // The window reaches back from the asked time, so sampling that moves on towards the
            // first key, or steps back a little, stays cached: time -5 with a first key at 0
            // caches -1005 to 0.
            SetConstantCache(m_Cache, time - kClampCacheLead, first, m_Curve[0].value);
        }
        else if (m_PreInfinity == kCurveWrapRepeat)
        {
            // floor rounds down, so times before the first key wrap correctly: with keys from 0 to
            // 2, time -0.5 gives 1.5 and an offset of -2.
            const std::pair<int, int> segment = FindIndexForSampling(m_Cache, repeated);
            CalculateCacheData(m_Cache, segment.first, segment.second, time - repeated);
        }
        else
        {
            return EvaluateWithoutCache(time);
        }
    }
    else
    {
        const std::pair<int, int> segment = FindIndexForSampling(m_Cache, time);
        CalculateCacheData(m_Cache, segment.first, segment.second, 0.0f);
    }
    // Takes the unwrapped time, since the branches above have set the window in real time.
    return EvaluateCachePolynomial(m_Cache, time);
}

// Needs at least one key. Maps a time outside the keys into their range by the mode of the side it
// lies on.
template <class T>
float AnimationCurveTpl<T>::WrapTime(float time) const
    requires std::is_same_v<T, float>
{
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    // Both ends count as inside, so a time equal to the last key's is not wrapped back to the
    // first.
    if (first <= time && time <= last)
        return time;
    const float range = last - first;
    const float c = time - first;
    const int32_t mode = time < first ? m_PreInfinity : m_PostInfinity;
    switch (mode)
    {
    case kCurveWrapRepeat:
    case kCurveWrapRepeatWithoutCache:
        return first + c - range * std::floor(c / range);
    case kCurveWrapPingPong:
    {
        // d runs from -range to range over one there-and-back period, and its distance from 0
        // folds the time. With keys from 0 to 2 and time 3, d = 3 - 0 - 2 = 1, so the result is 2
        // - 1 = 1, on the way back.
        const float d = c - 2.0f * range * std::floor(c / (2.0f * range)) - range;
        return first + range - std::fabs(d);
    }
    default:
        // Clamp, and any mode read from outside that is none of the above.
        return time < first ? first : last;
    }
}

template <class T>
float AnimationCurveTpl<T>::EvaluateWithoutCache(float time) const
    requires std::is_same_v<T, float>
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (count == 0)
        return 0.0f;

    const float wrapped = WrapTime(time);
    // m_Cache only lends its index as a starting guess here; its coefficients are neither read nor
    // written.
    const std::pair<int, int> segment = FindIndexForSampling(m_Cache, wrapped);
    const Keyframe& l = m_Curve[size_t(segment.first)];
    const Keyframe& r = m_Curve[size_t(segment.second)];
    // Tested before the slopes are used, because an infinite slope times a zero weight would be
    // NaN.
    if (IsPositiveInfinity(l.outSlope) || IsPositiveInfinity(r.inSlope))
        return l.value;

    const float dt = r.time - l.time;
    float u = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;
    // Two keys at one time, or the same key twice, leave u and both scaled slopes at 0, so the sum
    // below comes to the left value.
    if (dt != 0.0f)
    {
        u = (wrapped - l.time) / dt;
        s1 = dt * l.outSlope;
        s2 = dt * r.inSlope;
    }
    const float u2 = u * u;
    const float u3 = u2 * u;
    // The same cubic as the cached one, but u runs from 0 to 1, so the slopes are multiplied by
    // dt. Keys (0, 0) and (2, 4) with flat slopes give 4 * (0.75 - 0.25) = 2 at time 1.
    return l.value * (2.0f * u3 - 3.0f * u2 + 1.0f) + s1 * (u3 - 2.0f * u2 + u) + s2 * (u3 - u2) +
           r.value * (3.0f * u2 - 2.0f * u3);
}

// Holds the end values whatever the wrap modes say. It has a cache of its own, so mixing it with
// Evaluate does not make the two throw out each other's segments.
template <class T>
T AnimationCurveTpl<T>::EvaluateClamp(float time)
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (m_ClampCache.time <= time && time < m_ClampCache.timeEnd)
        return EvaluateCachePolynomial(m_ClampCache, time);
    // Nothing to hold: the zero value, as for an empty float curve.
    if (count == 0)
        return Traits<T>::Zero();

    const Keyframe& firstKey = m_Curve[0];
    const Keyframe& lastKey = m_Curve[size_t(count - 1)];
    if (time > lastKey.time)
    {
        SetConstantCache(m_ClampCache, lastKey.time, kInfinity, lastKey.value);
        return lastKey.value;
    }
    if (time >= firstKey.time)
    {
        const std::pair<int, int> segment = FindIndexForSampling(m_ClampCache, time);
        CalculateCacheData(m_ClampCache, segment.first, segment.second, 0.0f);
        return EvaluateCachePolynomial(m_ClampCache, time);
    }
    SetConstantCache(m_ClampCache, time - kClampCacheLead, firstKey.time, firstKey.value);
    return firstKey.value;
}

// Inserts the key in time order and answers its index, or -1 when a key with exactly that time
// exists, in which case the keys stay unchanged.
template <class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    ResetCaches();
    const int index = LowerBound(m_Curve, key.time);
    const int count = GetKeyCount();
    if (index < count && m_Curve[size_t(index)].time == key.time)
        return -1;
    m_Curve.push_back(key);
    // Brings the appended key to its place and moves the later ones up by one: 0, 1, 3 with 2
    // appended and index 2 becomes 0, 1, 2, 3.
    std::rotate(m_Curve.begin() + index, m_Curve.end() - 1, m_Curve.end());
    return index;
}

// Replaces the key at index and answers its new index, or -1 when the new time is taken. key is
// read after the removal, so it must not refer to one of this curve's own keys.
template <class T>
int AnimationCurveTpl<T>::MoveKey(int index, const Keyframe& key)
    requires std::is_same_v<T, float>
{
    MIREL_ASSERT(index >= 0 && index < GetKeyCount());
    const Keyframe original = m_Curve[size_t(index)];
    const float oldTime = original.time;
    // Taken out first, so the tests below compare the new time with the other keys and not with
    // the key being moved.
    RemoveKeys(index, index + 1);

    Keyframe moved = key;
    // Gives -1 at or outside the ends of the remaining keys, or when fewer than two remain.
    // Closeness is not tested then, and only AddKey's exact comparison can refuse the key.
    const int segment = FindSegmentIndex(moved.time);
    if (segment >= 0)
    {
        const int count = GetKeyCount();
        auto near = [&](int i) { return std::fabs(m_Curve[size_t(i)].time - moved.time) <= kMoveKeySnapDistance; };
        // The bounds tests keep both neighbour indices inside the array. A key that snaps back
        // still takes the new value and slopes; only its time is the old one.
        if ((segment >= 1 && near(segment - 1)) || near(segment) || (segment + 1 < count && near(segment + 1)) ||
            near(count - 1))
            moved.time = oldTime;
    }
    const int result = AddKey(moved);
    // A refused move must not lose the key: it goes back where it was, which is still in order.
    if (result < 0)
    {
        m_Curve.push_back(original);
        std::rotate(m_Curve.begin() + index, m_Curve.end() - 1, m_Curve.end());
    }
    return result;
}

template <class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
    requires std::is_same_v<T, float>
{
    // The range is half open, so first equal to last removes nothing. With five keys, removing 1
    // to 3 moves the last two down to 1 and 2 and leaves three.
    MIREL_ASSERT(first >= 0 && first <= last && last <= GetKeyCount());
    ResetCaches();
    std::move(m_Curve.begin() + last, m_Curve.end(), m_Curve.begin() + first);
    m_Curve.resize(m_Curve.size() - size_t(last - first));
}

template <class T>
void AnimationCurveTpl<T>::GetSegmentCoefficients(int i, int j, float out[4]) const
    requires std::is_same_v<T, float>
{
    // A local cache keeps the curve's own ones untouched. out gets the highest power first, for a
    // time counted from key i; a stepped segment gives 0, 0, 0 and the held value.
    AnimationCurveCache<float> cache;
    CalculateCacheData(cache, i, j, 0.0f);
    for (int k = 0; k < 4; ++k)
        out[k] = cache.coeff[k];
}

// Widens the range it is given and does not start a new one, so the caller must initialise it; an
// empty curve leaves it unchanged.
template <class T>
void AnimationCurveTpl<T>::GetValueRange(std::pair<float, float>& range) const
    requires std::is_same_v<T, float>
{
    if (m_Curve.empty())
        return;
    auto widen = [&range](float value) {
        range.first = std::min(range.first, value);
        range.second = std::max(range.second, value);
    };
    auto cubic = [](const float c[4], float u) { return c[3] + u * (c[2] + u * (c[1] + u * c[0])); };
    widen(m_Curve[0].value);
    for (size_t i = 0; i + 1 < m_Curve.size(); ++i)
    {
        float c[4];
        GetSegmentCoefficients(int(i), int(i + 1), c);
        const float start = m_Curve[i].time;
        const float end = m_Curve[i + 1].time;
        // a, b and c[2] are the coefficients of the cubic's derivative, whose roots are where the
        // curve may turn.
        const float a = 3.0f * c[0];
        const float b = 2.0f * c[1];
        float roots[2];
        int count = 0;
        // With almost no square term the division by a would blow up, so the derivative is solved
        // as a line; if b is tiny too, there is no turn to look for.
        if (std::fabs(a) < 0.00001f)
        {
            if (std::fabs(b) > 0.00001f)
                roots[count++] = -c[2] / b;
        }
        else
        {
            // A negative discriminant means the slope never reaches zero. Keys (0, 0) and (1, 0)
            // with outSlope 1 and inSlope 0 give a = 3, b = -4 and c[2] = 1, hence a discriminant
            // of 4 and roots 1 and 1/3; the turn at 1/3 has the value 4/27.
            const float discriminant = b * b - 4.0f * a * c[2];
            if (discriminant >= 0.0f)
            {
                const float root = std::sqrt(discriminant);
                roots[count++] = (root - b) * (0.5f / a);
                roots[count++] = (-root - b) * (0.5f / a);
            }
        }
        // Roots outside the segment belong to parts of the cubic that are not drawn and would
        // widen the range wrongly.
        for (int k = 0; k < count; ++k)
            if (roots[k] >= 0.0f && start + roots[k] < end)
                widen(cubic(c, roots[k]));
        widen(cubic(c, end - start));
    }
}

template <class T>
void AnimationCurveTpl<T>::StripInvalidKeys()
{
    ResetCaches();
    const auto kept = std::remove_if(m_Curve.begin(), m_Curve.end(), [](const Keyframe& key) {
        // Slopes are not tested, since an infinite one is how a key asks for a step. The keys that
        // stay keep their order.
        return IsNonFinite(key.time) || HasNonFiniteComponent(key.value);
    });
    m_Curve.resize(size_t(kept - m_Curve.begin()));
}

// A slope is value per time, so it shrinks as time stretches: factor 2 turns a slope of 3 into
// 1.5. factor must be positive; zero would divide by zero, and a negative one would reverse the
// key order.
template <class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
    requires std::is_same_v<T, float>
{
    ResetCaches();
    for (Keyframe& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
}

// The keys are taken in the order given, without sorting or a check for equal times. A failed
// assign ends the program.
template <class T>
void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    ResetCaches();
    if (!m_Curve.assign(first, last))
        std::abort();
}

template <class T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted range marks an empty curve, and merging it with another range by minimum and
    // maximum leaves that one unchanged.
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve[0].time, m_Curve.back().time};
}

// Answers -1 for an empty curve. A tie goes to the earlier key: with keys at 0 and 2, time 1 gives
// 0.
template <class T>
int AnimationCurveTpl<T>::FindClosestKeyIndex(float time) const
{
    const int count = GetKeyCount();
    const int index = LowerBound(m_Curve, time);
    if (index == count)
        return count - 1;
    const int previous = std::max(index - 1, 0);
    if (std::fabs(time - m_Curve[size_t(previous)].time) <= std::fabs(m_Curve[size_t(index)].time - time))
        return previous;
    return index;
}

// Answers the left key's index for a time strictly between the first and last key, else -1. A time
// on an inner key belongs to the segment ending there: keys 0, 1, 2 and time 1 give 0, where
// FindIndexForSampling picks the segment starting at 1.
template <class T>
int AnimationCurveTpl<T>::FindSegmentIndex(float time) const
{
    const int count = GetKeyCount();
    if (count < 2 || time <= m_Curve[0].time || time >= m_Curve.back().time)
        return -1;
    return std::clamp(LowerBound(m_Curve, time) - 1, 0, count - 2);
}

template <class T>
void AnimationCurveTpl<T>::SetPreInfinity(int scriptWrapMode)
{
    m_PreInfinity = ConvertScriptWrapMode(scriptWrapMode);
    // A cached window may lie before the first key and hold values made under the old mode.
    ResetCaches();
}

template <class T>
void AnimationCurveTpl<T>::SetPostInfinity(int scriptWrapMode)
{
    m_PostInfinity = ConvertScriptWrapMode(scriptWrapMode);
    ResetCaches();
}

// The template bodies are in this .cpp, so the types other sources link against have to be
// instantiated here.
template struct KeyframeTpl<float>;
template class AnimationCurveTpl<float>;
// Member by member for the other value types: not every compiler leaves the float-only members
// out of a whole-class instantiation.
#define MIREL_INSTANTIATE_CURVE_MEMBERS(T)                                                             \
    template T AnimationCurveTpl<T>::EvaluateClamp(float);                                             \
    template int AnimationCurveTpl<T>::AddKey(const KeyframeTpl<T>&);                                  \
    template void AnimationCurveTpl<T>::StripInvalidKeys();                                            \
    template void AnimationCurveTpl<T>::Assign(const KeyframeTpl<T>*, const KeyframeTpl<T>*);          \
    template std::pair<float, float> AnimationCurveTpl<T>::GetRange() const;                           \
    template int AnimationCurveTpl<T>::FindClosestKeyIndex(float) const;                               \
    template int AnimationCurveTpl<T>::FindSegmentIndex(float) const;                                  \
    template void AnimationCurveTpl<T>::SetPreInfinity(int);                                           \
    template void AnimationCurveTpl<T>::SetPostInfinity(int);
// These curves get EvaluateClamp but not Evaluate, which is limited to float. A further member
// meant for them has to be added to the macro as well.
MIREL_INSTANTIATE_CURVE_MEMBERS(Vector3f)
MIREL_INSTANTIATE_CURVE_MEMBERS(Quaternionf)
#undef MIREL_INSTANTIATE_CURVE_MEMBERS
MIREL_INSTANTIATE_TRANSFERS(AnimationCurveTpl<float>)
MIREL_INSTANTIATE_TRANSFERS(AnimationCurveTpl<Vector3f>)
MIREL_INSTANTIATE_TRANSFERS(AnimationCurveTpl<Quaternionf>)
MIREL_INSTANTIATE_TRANSFERS(KeyframeTpl<float>)
MIREL_INSTANTIATE_TRANSFERS(KeyframeTpl<Vector3f>)
MIREL_INSTANTIATE_TRANSFERS(KeyframeTpl<Quaternionf>)

